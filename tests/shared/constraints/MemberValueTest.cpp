// Reading members and public properties as variants, arrays as one text, and the cell
// value held by a property.

#include "ConstraintTestObjects.h"

#include "uExceptions.h"
#include "uFormatSettings.h"

namespace {

// The values count from 0, so vkThird is read as 2.
enum class TValueKind : quint8 { vkFirst, vkSecond, vkThird };

// Carries plain, nullable, array and object members side by side. The plain ones have telling
// defaults, while nullables start null and arrays and pointers start empty, so a test can compare
// the unset and the set state of one object.
class TValueSample : public TSerializableObject
{
    KRD_SERIALIZABLE(TValueSample, TSerializableObject, "uConstraintTestObjects")
public:
    QXNullable<qint64> ID;
    qint32 Count = -12;
    qint64 Big = Q_INT64_C(8000000000);
    QString Name = QStringLiteral("Bessie");
    double Weight = 612.5;
    // The raw value counts ten-thousandths: 123456 is 12.3456.
    Currency Price = Currency::FromRaw(123456);
    TDateTime Born = TDateTime(45000.75);
    TDate Day = TDate(45001.0);
    TTime At = TTime(0.25);
    bool Alive = true;
    TValueKind Kind = TValueKind::vkThird;
    // Written in small letters on purpose: the text read back has capitals, so the expected value
    // cannot be a mere copy of this one.
    TGUID Guid = QUuid(QStringLiteral("{0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3}"));
    QXNullable<QString> NName;
    QXNullable<qint32> NCount;
    QXNullable<double> NWeight;
    QXNullable<Currency> NPrice;
    QXNullable<TGUID> NGuid;
    QXNullable<TDateTime> NBorn;
    QXNullable<TDate> NDay;
    QXNullable<bool> NAlive;
    std::vector<qint32> Numbers;
    std::vector<QString> Tags;
    std::vector<double> Weights;
    std::vector<Currency> Prices;
    std::vector<TValueKind> Kinds;
    std::vector<std::unique_ptr<TValueSample>> Children;
    std::unique_ptr<TSORestBaseCellValue> Cell;
    std::unique_ptr<TValueSample> Parent;
    std::unique_ptr<TSerializableStream> Photo;

    // A property that is no member.
    QString Title() const { return Name + QStringLiteral(" (") + QString::number(Count) + QLatin1Char(')'); }

private:
    // The text given to Add is the name a value is looked up by, and it need not match the C++
    // member, as \"cellValue\" for Cell shows. The order counts too: the property cache test
    // expects ID to be the first member listed.
    static void DefineMembers(TMemberTable<TValueSample> &t)
    {
        t.Add("ID", &TValueSample::ID).Key();
        t.Add("Count", &TValueSample::Count);
        t.Add("Big", &TValueSample::Big);
        t.Add("Name", &TValueSample::Name);
        t.Add("Weight", &TValueSample::Weight);
        t.Add("Price", &TValueSample::Price);
        t.Add("Born", &TValueSample::Born);
        t.Add("Day", &TValueSample::Day);
        t.Add("At", &TValueSample::At);
        t.Add("Alive", &TValueSample::Alive);
        t.Add("Kind", &TValueSample::Kind);
        t.Add("Guid", &TValueSample::Guid);
        t.Add("NName", &TValueSample::NName);
        t.Add("NCount", &TValueSample::NCount);
        t.Add("NWeight", &TValueSample::NWeight);
        t.Add("NPrice", &TValueSample::NPrice);
        t.Add("NGuid", &TValueSample::NGuid);
        t.Add("NBorn", &TValueSample::NBorn);
        t.Add("NDay", &TValueSample::NDay);
        t.Add("NAlive", &TValueSample::NAlive);
        t.Add("Numbers", &TValueSample::Numbers);
        t.Add("Tags", &TValueSample::Tags);
        t.Add("Weights", &TValueSample::Weights);
        t.Add("Prices", &TValueSample::Prices);
        t.Add("Kinds", &TValueSample::Kinds);
        t.Add("Children", &TValueSample::Children);
        t.Add("cellValue", &TValueSample::Cell);
        t.Add("Parent", &TValueSample::Parent);
        t.Add("Photo", &TValueSample::Photo);
    }
    // Properties declared here can be read through GetPropertyValue in addition to the members.
    // Title is computed by a method, and TheCount reaches the same field as Count.
    static void DefineProperties(TPropertyTable<TValueSample> &t)
    {
        t.Add("Title", &TValueSample::Title);
        t.Add("TheCount", &TValueSample::Count);   // a second name for a member
    }
};

// A member or property name with the variant expected for it; a default Variant() stands for
// unassigned.
struct TValueCase
{
    const char *Name;
    Variant Expected;
};

// Turns an exception into its message so that it can be compared like any other value. An
// exception of another type passes through and fails the test.
QString ThrownMessage(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const Exception &e) {
        return e.Message();
    }
    // Returning a marker instead of an empty text keeps \"nothing was thrown\" apart from an
    // exception with an empty message.
    return QStringLiteral("<nothing thrown>");
}

// The message prints the types next to the texts, because a qint32 and a qint64 holding 7 look the
// same as text.
void ExpectSame(const Variant &AActual, const Variant &AExpected)
{
    EXPECT_TRUE(AActual.SameAs(AExpected)) << "type " << int(AActual.Type()) << " '" << AActual.ToString().toStdString()
                                           << "', expected type " << int(AExpected.Type()) << " '"
                                           << AExpected.ToString().toStdString() << "'";
}

} // namespace

TEST(MemberValueTest, GetFieldValueByKind)
{
    TValueSample sample;
    // Lookup ignores case, and an unknown name yields an unassigned variant instead of an
    // exception. That makes it look the same as a null nullable, as the entries for NoSuchMember
    // and ID show.
    const TValueCase set[] = {
        {"count", Variant(qint32(-12))},   // the key is found without regard to case
        {"BIG", Variant(Q_INT64_C(8000000000))},
        {"Name", Variant(QStringLiteral("Bessie"))},
        {"Weight", Variant(612.5)},
        {"Price", Variant(Currency::FromRaw(123456))},
        {"Born", Variant(45000.75)},   // date kinds as plain numbers
        {"Day", Variant(45001.0)},
        {"At", Variant(0.25)},
        {"Alive", Variant(true)},
        {"Kind", Variant(qint64(2))},
        {"Guid", Variant(QStringLiteral("{0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3}"))},
        {"ID", Variant()},   // null nullables are unassigned
        {"NName", Variant()},
        {"NGuid", Variant()},
        {"NoSuchMember", Variant()},
    };
    for (const TValueCase &c : set) {
        SCOPED_TRACE(c.Name);
        ExpectSame(sample.GetFieldValue(QString::fromUtf8(c.Name)), c.Expected);
    }

    // Nullable values take the variant form of their value.
    sample.ID = 4;
    sample.NName = QStringLiteral("Clara");
    sample.NCount = 7;
    sample.NWeight = 1.5;
    sample.NPrice = Currency::FromInt(2);
    sample.NGuid = sample.Guid;
    sample.NBorn = TDateTime(100.5);
    sample.NDay = TDate(200.0);
    sample.NAlive = false;
    // The variant type can differ between a nullable member and its plain partner. Count gives a
    // qint32 but NCount a qint64, and Born gives a plain number but NBorn a TDateTime, whereas
    // NDay stays a plain number like Day.
    const TValueCase nullables[] = {
        {"ID", Variant(qint64(4))},
        {"NName", Variant(QStringLiteral("Clara"))},
        {"NCount", Variant(qint64(7))},
        {"NWeight", Variant(1.5)},
        {"NPrice", Variant(Currency::FromInt(2))},
        {"NGuid", Variant(QStringLiteral("{0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3}"))},
        {"NBorn", Variant(TDateTime(100.5))},
        {"NDay", Variant(200.0)},
        {"NAlive", Variant(false)},
    };
    for (const TValueCase &c : nullables) {
        SCOPED_TRACE(c.Name);
        ExpectSame(sample.GetFieldValue(QString::fromUtf8(c.Name)), c.Expected);
    }

    // Arrays, objects and streams have no variant form here. The exception depends on the kind of
    // the member and not on its content, for all four are still empty or null at this point.
    for (const char *name : {"Numbers", "Children", "cellValue", "Photo"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ThrownMessage([&] { (void)sample.GetFieldValue(QString::fromUtf8(name)); }),
                  QStringLiteral("Unsupported type"));
    }
}

TEST(MemberValueTest, GetPropertyValueOfMembersAndDeclaredProperties)
{
    TValueSample sample;
    // State and temporary ID are set to values that differ from one another and from the key, so a
    // mix-up between the three would be noticed.
    sample.SetObjectState(TSerializableObject::osDeleted);
    sample.SetTempID(QXNullable<qint64>(-3));
    sample.ID = 99;
    // ObjectState, TempID and KeyFieldValue are found although neither table of the class lists
    // them. KeyFieldValue follows the member marked as key, hence the 99 given to ID. Title is
    // built from Name and Count: \"Bessie\" and -12 give \"Bessie (-12)\".
    const TValueCase cases[] = {
        {"name", Variant(QStringLiteral("Bessie"))},
        {"Kind", Variant(qint64(2))},
        {"title", Variant(QStringLiteral("Bessie (-12)"))},
        {"TheCount", Variant(qint32(-12))},
        {"ObjectState", Variant(qint64(TSerializableObject::osDeleted))},
        {"TempID", Variant(qint64(-3))},
        {"KeyFieldValue", Variant(qint64(99))},
        {"NName", Variant()},
        {"NoSuchProperty", Variant()},
    };
    for (const TValueCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectSame(sample.GetPropertyValue(QString::fromUtf8(c.Name)), c.Expected);
    }

    // Objects go through ObjectToVariant, which converts none.
    EXPECT_EQ(ThrownMessage([&] { (void)sample.GetPropertyValue(QStringLiteral("Parent")); }),
              QStringLiteral("Unsupported value type"));
    // The same message is expected with an object in place as with the null pointer before, so a
    // null object is not read as an unassigned value.
    sample.Parent = std::make_unique<TValueSample>();
    EXPECT_EQ(ThrownMessage([&] { (void)sample.GetPropertyValue(QStringLiteral("parent")); }),
              QStringLiteral("Unsupported value type"));
}

TEST(MemberValueTest, ArrayPropertyAsOneText)
{
    // A decimal comma makes the use of the format settings visible: 1.5 becomes \"1,5\". The
    // separator between elements is independent of it, so 1.5, 2.0 and -0.25 read \"1,5, 2,
    // -0,25\".
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = QLatin1Char(',');
    TFormatSettingsScope scope(settings);

    TValueSample sample;
    // An empty array yields an empty text, not an unassigned variant as a null nullable does.
    ExpectSame(sample.GetPropertyValue(QStringLiteral("Numbers")), Variant(QString()));
    sample.Numbers = {1, -2, 300};
    // A separator is added once the result holds some text. The first empty tag leaves it empty,
    // \"a\" follows without a separator, the second empty tag adds \", \", and \"b c\" adds
    // another: \"a, , b c\".
    sample.Tags = {QString(), QStringLiteral("a"), QString(), QStringLiteral("b c")};
    sample.Weights = {1.5, 2.0, -0.25};
    sample.Prices = {Currency::FromRaw(15000)};
    // Kinds and Children are filled so that their empty text comes from the element kind and not
    // from an empty array.
    sample.Kinds = {TValueKind::vkSecond, TValueKind::vkThird};
    sample.Children.push_back(std::make_unique<TValueSample>());
    const TValueCase cases[] = {
        {"Numbers", Variant(QStringLiteral("1, -2, 300"))},
        {"Tags", Variant(QStringLiteral("a, , b c"))},   // no separator before the first text
        {"Weights", Variant(QStringLiteral("1,5, 2, -0,25"))},
        {"Prices", Variant(QStringLiteral("1,5"))},
        {"Kinds", Variant(QString())},   // enumerations and objects add nothing
        {"Children", Variant(QString())},
    };
    for (const TValueCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectSame(sample.GetPropertyValue(QString::fromUtf8(c.Name)), c.Expected);
    }

    sample.Tags = {QStringLiteral("x")};
    // The separator is a global read at the time of the call, so a change takes effect on the next
    // property read.
    JsonArraySeparator = QStringLiteral(" | ");
    sample.Numbers = {4, 5};
    // The result is kept in a variable so that the shared separator can be put back before
    // anything is compared; other array texts count on \", \".
    const Variant joined = sample.GetPropertyValue(QStringLiteral("Numbers"));
    JsonArraySeparator = QStringLiteral(", ");
    ExpectSame(joined, Variant(QStringLiteral("4 | 5")));
}

TEST(MemberValueTest, GetPropertyCellValue)
{
    TValueSample sample;
    // Any non-null address will do as a starting value. It is never dereferenced; it proves that
    // the call itself writes null when there is no cell value.
    TSORestBaseCellValue *cell = reinterpret_cast<TSORestBaseCellValue *>(&sample);
    EXPECT_FALSE(sample.GetPropertyCellValue(QStringLiteral("cellValue"), cell));
    EXPECT_EQ(cell, nullptr);

    sample.Cell = std::make_unique<TSORestBaseCellValue>();
    // The pointer handed out is the one sample.Cell holds, so the object remains the owner and the
    // caller must not delete it.
    EXPECT_TRUE(sample.GetPropertyCellValue(QStringLiteral("CELLVALUE"), cell));
    EXPECT_EQ(cell, sample.Cell.get());

    // Another object, a value or an unknown name hold no cell value.
    sample.Parent = std::make_unique<TValueSample>();
    for (const char *name : {"Parent", "Count", "Numbers", "NoSuchProperty"}) {
        SCOPED_TRACE(name);
        // The pointer is made non-null again in each round; otherwise the null left by the round
        // before would hide a call that does not touch it.
        cell = sample.Cell.get();
        EXPECT_FALSE(sample.GetPropertyCellValue(QString::fromUtf8(name), cell));
        EXPECT_EQ(cell, nullptr);
    }
}

TEST(MemberValueTest, PropertyCacheListsDeclaredPropertiesBeforeMembers)
{
    const TRttiPropertyCache &cache = TRttiCacheList::GetPropertyCache(TValueSample::StaticClassInfo());
    // The second request must return the very same cache object, not an equal copy, which is why
    // the addresses are compared.
    EXPECT_EQ(&cache, &TRttiCacheList::GetPropertyCache(TValueSample::StaticClassInfo()));
    QStringList names;
    for (const TRttiCachedProperty &property : cache.Properties())
        names << property.Name();
    const qsizetype members = qsizetype(TRttiCacheList::GetFieldCache(TValueSample::StaticClassInfo()).SerializableFields().size());
    // Two declared properties and three common ones come before the members, which makes 5. This
    // is an ASSERT because the positions used below have no meaning if the count is off.
    ASSERT_EQ(names.size(), members + 5);
    EXPECT_EQ(names.mid(0, 5), (QStringList{QStringLiteral("Title"), QStringLiteral("TheCount"),
                                            QStringLiteral("ObjectState"), QStringLiteral("TempID"),
                                            QStringLiteral("KeyFieldValue")}));
    EXPECT_EQ(names.at(5), QStringLiteral("ID"));
    const TRttiCachedProperty *property = nullptr;
    // The search ignores case here as well. It must succeed before the test goes on, since
    // property is dereferenced next.
    ASSERT_TRUE(cache.Find(QStringLiteral("numbers"), property));
    EXPECT_EQ(property->ValueType(), rftDynArray);
    // For an array the cache keeps the element type apart from the value type, so qint32 elements
    // show as rftInteger beneath rftDynArray.
    EXPECT_EQ(property->ElementType(), rftInteger);
}
