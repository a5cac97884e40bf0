/*
 * Lets tests handle payload objects through their cached field tables instead of naming each
 * member. TMemberFiller walks such a table and writes values through untyped addresses, IsWritten
 * tells which members should reach the JSON, and ExpectSameMembers walks the table again to
 * compare two objects. The second half checks the tables themselves: hand-written lists of keys
 * and kinds are compared with what the registry holds. All lookups by name need the payload
 * classes to be registered first. A new field kind has to be added to the filler, the writer's
 * prediction and the comparison together.
 */
#pragma once
// Filling and comparing any serialisable object through its member table, for the
// registry-wide round trip. Every member gets a value of its kind that differs from its
// reset value and from every other member's, so a member mapped to the wrong key or
// dropped on the way shows up.

#include "RestServer.Objects.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Registry.h"
#include "uSO.h"
#include "uSOClasses.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace payloadtest {

// Nested objects and array elements deeper than this stay empty (menus nest themselves).
inline constexpr int MaxDepth = 3;

// One counter feeds all the values, so a filler used for several objects goes on counting and
// gives them different contents. Booleans and enumerations are the exception: they get a fixed
// value, and two of them mapped to each other's key would not show.
class TMemberFiller
{
public:
    // The object passed in has depth 0. Children are created while the depth is below MaxDepth, so
    // objects at depths 1, 2 and 3 are filled and those at depth 3 get no children of their own.
    void Fill(TSerializableObject &AObject, int ADepth = 0)
    {
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(AObject).SerializableFields())
            FillMember(AObject, field, ADepth);
    }

    // The accented letter and the euro sign need several bytes in UTF-8, and the quote and
    // backslash need escaping in JSON, so each text also tests the encoding.
    QString Text() { return QStringLiteral("Text %1 \u00e9\u20ac\"\\").arg(Next()); }
    qint32 Int32() { return 100 + Next(); }
    // Above the 32-bit range, which ends at 4294967295 even without a sign, so a value cut to 32
    // bits on the way shows up.
    qint64 Int64() { return Q_INT64_C(5000000000) + Next(); }
    // A half is exact in binary, so the comparison can use plain equality.
    double Float() { return Next() + 0.5; }
    // The first call gives the raw value 11234 and the second 21234. The low four digits are never
    // zero, so lost decimal places would show.
    Currency Money() { return Currency::FromRaw(qint64(Next()) * 10000 + 1234); }
    TDateTime DateTime()
    {
        // Taken once because both the day and the milliseconds depend on it. The first call gives
        // 2 January 2021, 07:08:09.001, and the latest possible day is 1 March, before summer time
        // starts in Amsterdam.
        const int n = Next();
        // Winter dates at whole milliseconds: no zone change in between.
        return TDateTime(krd::EncodeDayNumber(QDate(2021, 1, 1).addDays(n % 60), QTime(7, 8, 9, n % 1000)));
    }
    // Whole day numbers, so dates can be compared exactly.
    TDate Date() { return TDate(40000 + Next()); }
    // Day number 0 is 30 December 1899, so only the part of the day remains. The hour runs from 1
    // to 22 and is never midnight, the time of an empty value; the first call gives 02:30:15.250.
    // The times repeat after 22 steps of the counter.
    TTime Time() { return TTime(krd::EncodeDayNumber(QDate(1899, 12, 30), QTime(1 + Next() % 22, 30, 15, 250))); }
    // Only the last two hexadecimal digits change, from 01 on the first call, so the values repeat
    // after 256 steps.
    TGUID Guid() { return QUuid(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662%1}").arg(Next() % 256, 2, 16, QChar(u'0'))); }
    QByteArray Bytes()
    {
        // Each byte is 37 higher than the one before, modulo 256: 1, 38, 75 and so on for the
        // first call. As 37 is odd, the 100 bytes all differ, and a lost or moved byte cannot go
        // unnoticed.
        QByteArray data;
        const int n = Next();
        for (int i = 0; i < 100; ++i)   // longer than one Base64 line
            data.append(char((i * 37 + n) & 0xFF));
        return data;
    }

private:
    // Counts before returning, so the first number is 1 and zero is not handed out.
    int Next() { return ++FSeed; }

    // The value's type selects the nullable type the address is cast to, so it has to be exactly
    // the member's type. Passing an int where the member holds a qint64 would compile and write
    // through the wrong type.
    template <class E>
    void FillNullable(void *AAddress, const E &AValue)
    {
        *static_cast<QXNullable<E> *>(AAddress) = AValue;
    }

    // The address carries no type, so each case must cast to the C++ type that its kind stands
    // for. The compiler cannot check this; a wrong pairing overwrites memory next to the member.
    void FillMember(TSerializableObject &AObject, const TRttiCachedField &AField, int ADepth)
    {
        void *p = AField.Address(&AObject);
        const TMemberAccessor &a = AField.RttiField();
        switch (AField.ValueType()) {
        case rftInteger: *static_cast<qint32 *>(p) = Int32(); break;
        case rftInt64: *static_cast<qint64 *>(p) = Int64(); break;
        case rftString: *static_cast<QString *>(p) = Text(); break;
        case rftFloat: *static_cast<double *>(p) = Float(); break;
        case rftCurrency: *static_cast<Currency *>(p) = Money(); break;
        case rftDateTime: *static_cast<TDateTime *>(p) = DateTime(); break;
        case rftDate: *static_cast<TDate *>(p) = Date(); break;
        case rftTime: *static_cast<TTime *>(p) = Time(); break;
        case rftBoolean: *static_cast<bool *>(p) = true; break;
        // The second value of the enumeration, so it differs from ordinal 0. It relies on the
        // enumeration having at least two values.
        case rftEnumeration: a.SetOrdinal(p, 1); break;
        case rftGuid: *static_cast<TGUID *>(p) = Guid(); break;
        case rftNullableString: FillNullable(p, Text()); break;
        case rftNullableInt64: FillNullable(p, Int64()); break;
        case rftNullableInteger: FillNullable(p, Int32()); break;
        case rftNullableDouble: FillNullable(p, Float()); break;
        case rftNullableCurrency: FillNullable(p, Money()); break;
        case rftNullableGuid: FillNullable(p, Guid()); break;
        case rftNullableDateTime: FillNullable(p, DateTime()); break;
        case rftNullableDate: FillNullable(p, Date()); break;
        case rftNullableTime: FillNullable(p, Time()); break;
        case rftNullableBoolean: FillNullable(p, false); break;   // set, so still not the reset value
        case rftSerializableStream: a.NewStream(p)->SetData(Bytes()); break;
        case rftClass: {
            // The child is an instance of the declared class itself, not of a class derived from
            // it. Where no class is declared, or it cannot be created, the member stays as it was.
            const TClassInfo *cls = a.DeclaredClass();
            if (ADepth < MaxDepth && cls && cls->CanCreate()) {
                std::unique_ptr<TSerializableObject> child = cls->CreateInstance();
                Fill(*child, ADepth + 1);
                a.SetObject(p, std::move(child));
            }
            break;
        }
        case rftDynArray: FillArray(p, a, ADepth); break;
        // Left alone, in line with IsWritten, which reports these two kinds as not written, and
        // ExpectSameMembers, which does not compare them.
        case rftUnknown:
        case rftNullableUInt64: break;
        }
    }

    // Two elements, made by separate calls and therefore different for the counted kinds, so a
    // lost element or a changed order shows. The new vector replaces whatever the member held.
    template <class E, class F>
    void FillVector(void *AAddress, F AMake)
    {
        std::vector<E> values;
        values.push_back(AMake());
        values.push_back(AMake());
        *static_cast<std::vector<E> *>(AAddress) = std::move(values);
    }

    void FillArray(void *p, const TMemberAccessor &a, int ADepth)
    {
        switch (a.ElementType) {
        case rftInteger: FillVector<qint32>(p, [this] { return Int32(); }); break;
        case rftInt64: FillVector<qint64>(p, [this] { return Int64(); }); break;
        case rftString: FillVector<QString>(p, [this] { return Text(); }); break;
        case rftFloat: FillVector<double>(p, [this] { return Float(); }); break;
        case rftCurrency: FillVector<Currency>(p, [this] { return Money(); }); break;
        case rftDateTime: FillVector<TDateTime>(p, [this] { return DateTime(); }); break;
        case rftDate: FillVector<TDate>(p, [this] { return Date(); }); break;
        // Ordinal 0 stands between two ones, so an element dropped because it has the first value
        // changes the array.
        case rftEnumeration: a.ArraySetOrdinals(p, {1, 0, 1}); break;
        case rftClass: {
            const TClassInfo *cls = a.DeclaredClass();
            if (ADepth < MaxDepth && cls && cls->CanCreate()) {
                std::vector<std::unique_ptr<TSerializableObject>> items;
                for (int i = 0; i < 2; ++i) {
                    items.push_back(cls->CreateInstance());
                    Fill(*items.back(), ADepth + 1);
                }
                // Ownership of the filled elements passes to the member.
                a.ArrayStoreObjects(p, std::move(items));
            }
            break;
        }
        // Reports an element kind the filler does not know. Without this the array would stay
        // empty and the round trip would pass without testing it.
        default: ADD_FAILURE() << "array element kind " << int(a.ElementType) << " not covered"; break;
        }
    }

    // The last number handed out. It is never reset, so equal contents need a new filler and the
    // same order of calls.
    int FSeed = 0;
};

// True when the member holds something the writer writes (used to predict the keys).
inline bool IsWritten(const TSerializableObject &AObject, const TRttiCachedField &AField)
{
    // Arrays count when they have elements, objects and streams when they exist, nullables when
    // they have a value. The remaining plain kinds are always written, even when they hold false,
    // zero or an empty text.
    const void *p = AField.Address(&AObject);
    const TMemberAccessor &a = AField.RttiField();
    switch (AField.ValueType()) {
    case rftUnknown:
    case rftNullableUInt64: return false;
    case rftDynArray: return a.ArrayCount(p) > 0;
    case rftClass: return a.GetObject(p) != nullptr;
    case rftSerializableStream: return a.GetStream(p) != nullptr;
    case rftNullableString: return static_cast<const QXNullable<QString> *>(p)->HasValue();
    case rftNullableInt64: return static_cast<const QXNullable<qint64> *>(p)->HasValue();
    case rftNullableInteger: return static_cast<const QXNullable<qint32> *>(p)->HasValue();
    case rftNullableDouble: return static_cast<const QXNullable<double> *>(p)->HasValue();
    case rftNullableCurrency: return static_cast<const QXNullable<Currency> *>(p)->HasValue();
    case rftNullableGuid: return static_cast<const QXNullable<TGUID> *>(p)->HasValue();
    case rftNullableDateTime: return static_cast<const QXNullable<TDateTime> *>(p)->HasValue();
    case rftNullableDate: return static_cast<const QXNullable<TDate> *>(p)->HasValue();
    case rftNullableTime: return static_cast<const QXNullable<TTime> *>(p)->HasValue();
    case rftNullableBoolean: return static_cast<const QXNullable<bool> *>(p)->HasValue();
    default: return true;
    }
}

// Day numbers survive the text form to the millisecond.
inline bool SameDay(double A, double B)
{
    // Half a millisecond as a part of a day. Rounding from the text form stays below it, while two
    // times a full millisecond apart count as different.
    return std::fabs(A - B) < 0.5 / 86400000.0;
}

// Two nulls are equal, and a null never equals a value. Value is read only once both sides are
// known to have one.
template <class D>
bool SameNullableDay(const void *A, const void *B)
{
    const auto &a = *static_cast<const QXNullable<D> *>(A);
    const auto &b = *static_cast<const QXNullable<D> *>(B);
    return a.HasValue() == b.HasValue() && (!a.HasValue() || SameDay(a.Value().Value, b.Value().Value));
}

// E must be the member's actual type, since both addresses are cast without a check. Nullables and
// whole vectors use it too, through their own equality.
template <class E>
bool SameAs(const void *A, const void *B)
{
    return *static_cast<const E *>(A) == *static_cast<const E *>(B);
}

// Compares every member the two objects' tables list (both objects of one class);
// failures name the member by its path.
inline void ExpectSameMembers(const TSerializableObject &AExpected, const TSerializableObject &AActual,
                              const QString &APath)
{
    // The rest reads both objects through the expected object's table, which is valid only for the
    // same class. This fatal check leaves the function before an address is taken in an object of
    // another class.
    ASSERT_EQ(AExpected.ClassName(), AActual.ClassName()) << qPrintable(APath);
    for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(AExpected).SerializableFields()) {
        // A repeated key is written from the derived member only; reading fills both.
        if (field.IsShadowed())
            continue;
        // The path grows with each level, as in TSOQXCode.description1, and array elements add
        // their index, such as [0].
        const QString path = APath + QLatin1Char('.') + field.JsonFieldName();
        const void *e = field.Address(&AExpected);
        const void *g = field.Address(&AActual);
        const TMemberAccessor &a = field.RttiField();
        bool same = true;
        switch (field.ValueType()) {
        case rftInteger: same = SameAs<qint32>(e, g); break;
        case rftInt64: same = SameAs<qint64>(e, g); break;
        case rftString: same = SameAs<QString>(e, g); break;
        case rftFloat: same = SameAs<double>(e, g); break;
        case rftCurrency: same = SameAs<Currency>(e, g); break;
        case rftDateTime: same = SameDay(static_cast<const TDateTime *>(e)->Value, static_cast<const TDateTime *>(g)->Value); break;
        // Dates hold whole day numbers and are compared exactly; only kinds with a time of day
        // need the tolerance.
        case rftDate: same = SameAs<TDate>(e, g); break;
        case rftTime: same = SameDay(static_cast<const TTime *>(e)->Value, static_cast<const TTime *>(g)->Value); break;
        case rftBoolean: same = SameAs<bool>(e, g); break;
        case rftEnumeration: same = a.GetOrdinal(e) == a.GetOrdinal(g); break;
        case rftGuid: same = SameAs<TGUID>(e, g); break;
        case rftNullableString: same = SameAs<QXNullable<QString>>(e, g); break;
        case rftNullableInt64: same = SameAs<QXNullable<qint64>>(e, g); break;
        case rftNullableInteger: same = SameAs<QXNullable<qint32>>(e, g); break;
        case rftNullableDouble: same = SameAs<QXNullable<double>>(e, g); break;
        case rftNullableCurrency: same = SameAs<QXNullable<Currency>>(e, g); break;
        case rftNullableGuid: same = SameAs<QXNullable<TGUID>>(e, g); break;
        case rftNullableDateTime: same = SameNullableDay<TDateTime>(e, g); break;
        case rftNullableDate: same = SameAs<QXNullable<TDate>>(e, g); break;
        case rftNullableTime: same = SameNullableDay<TTime>(e, g); break;
        case rftNullableBoolean: same = SameAs<QXNullable<bool>>(e, g); break;
        case rftSerializableStream: {
            const TSerializableStream *se = a.GetStream(e);
            const TSerializableStream *sg = a.GetStream(g);
            // Both streams must be missing or both present, and the data is read only in the
            // second case.
            same = (se == nullptr) == (sg == nullptr) && (!se || se->Data() == sg->Data());
            break;
        }
        case rftClass: {
            const TSerializableObject *oe = a.GetObject(e);
            const TSerializableObject *og = a.GetObject(g);
            // One missing object is a difference at this member. When both exist, the nested call
            // reports its own failures under the longer path, and this member is not reported a
            // second time.
            same = (oe == nullptr) == (og == nullptr);
            if (same && oe)
                ExpectSameMembers(*oe, *og, path);
            break;
        }
        case rftDynArray: {
            // Must come before the element loops. They run to the expected count and use the same
            // index on the actual array, so a shorter one would be read past its end.
            same = a.ArrayCount(e) == a.ArrayCount(g);
            if (!same)
                break;
            switch (a.ElementType) {
            case rftInteger: same = SameAs<std::vector<qint32>>(e, g); break;
            case rftInt64: same = SameAs<std::vector<qint64>>(e, g); break;
            case rftString: same = SameAs<std::vector<QString>>(e, g); break;
            case rftFloat: same = SameAs<std::vector<double>>(e, g); break;
            case rftCurrency: same = SameAs<std::vector<Currency>>(e, g); break;
            case rftDate: same = SameAs<std::vector<TDate>>(e, g); break;
            case rftDateTime: {
                // Elements are compared one by one because the vector's own equality has no
                // tolerance for the rounding of the text form.
                const auto &ve = *static_cast<const std::vector<TDateTime> *>(e);
                const auto &vg = *static_cast<const std::vector<TDateTime> *>(g);
                for (size_t i = 0; i < ve.size(); ++i)
                    same = same && SameDay(ve[i].Value, vg[i].Value);
                break;
            }
            case rftEnumeration:
                for (size_t i = 0; i < a.ArrayCount(e); ++i)
                    same = same && a.ArrayOrdinal(e, i) == a.ArrayOrdinal(g, i);
                break;
            case rftClass:
                for (size_t i = 0; i < a.ArrayCount(e); ++i)
                    ExpectSameMembers(*a.ArrayObject(e, i), *a.ArrayObject(g, i),
                                      path + QStringLiteral("[%1]").arg(i));
                break;
            // An element kind without a case counts as a difference, so an unknown kind cannot
            // pass as equal.
            default: same = false; break;
            }
            break;
        }
        case rftUnknown:
        case rftNullableUInt64: break;
        }
        EXPECT_TRUE(same) << "member " << qPrintable(path) << " differs after the round trip";
    }
}

// The member keys of a written JSON object, in order.
inline QStringList JsonKeys(const QByteArray &AJson)
{
    // Only the top level is listed; the keys of nested objects are not included. Text that does
    // not parse, or is not an object, gives an empty list, which callers cannot tell from an empty
    // object.
    TJsonDocument doc;
    doc.Parse(AJson.constData(), size_t(AJson.size()));
    QStringList keys;
    if (doc.HasParseError() || !doc.IsObject())
        return keys;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
        keys << QString::fromUtf8(it->name.GetString(), it->name.GetStringLength());
    return keys;
}

// ---------------------------------------------------------------------------------------
// Member tables of the payload classes: keys in order, kinds, repeated keys, key member,
// and what arrays and nested objects hold.

struct Member
{
    // Points to text that is not copied, so it must outlive the table; the tables use string
    // literals.
    const char *Key;
    TRttiFieldType Kind;
};
using Members = std::vector<Member>;

// A class's members are its own followed by each parent's.
inline Members Join(std::initializer_list<Members> AParts)
{
    // The parts are copied in the order given, so the class's own members must come first.
    // TSampler's two followed by the three audit members make five.
    Members all;
    for (const Members &part : AParts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The audit members every stored record ends with.
inline const Members &BaseRestObjectMembers()
{
    static const Members m = {
        {"Created", rftNullableDateTime}, {"Updated", rftNullableDateTime}, {"User", rftNullableInt64}};
    return m;
}

// The trailing defaults let an entry stop after its member list when the class has neither a key
// member nor shadowed members.
struct ClassCase
{
    const char *ClassName;
    Members Expected;                      // own members first, then each parent's
    const char *KeyMember = "";            // "" when the class has none
    // The index is part of the entry because a repeated key occurs twice in the table, and the key
    // alone would not say which of the two is meant.
    std::set<std::string> Shadowed = {};   // "key@index" of the members written from a derived one
};

// Gives nullptr for a name that is not registered. Generic classes need their full registered
// name, including the unit of the argument.
inline const TClassInfo *ClassNamed(const char *AName)
{
    return TRttiCacheList::GetClass(QString::fromLatin1(AName));
}

// The member of that exact key, nullptr when the class or the key is not there.
inline const TRttiCachedField *FieldOf(const char *AClassName, const char *AKey)
{
    const TClassInfo *cls = ClassNamed(AClassName);
    const TRttiCachedField *field = nullptr;
    // The class is tested first, so the field table is never asked for through a null pointer.
    if (!cls || !TRttiCacheList::GetFieldCache(*cls).Find(QString::fromLatin1(AKey), field))
        return nullptr;
    return field;
}

// Looks for the same class object, not for an equal name. A class can be found by name and still
// be missing from the catalogue, so ExpectEnvelope checks both.
inline bool IsCatalogued(const TClassInfo *AClass)
{
    const auto &catalogue = RegisteredPayloadClasses();
    return std::find(catalogue.begin(), catalogue.end(), AClass) != catalogue.end();
}

// Keys in order, the kind of each member, which members are shadowed and the key member.
inline void ExpectClassMembers(const ClassCase &ACase)
{
    SCOPED_TRACE(ACase.ClassName);
    const TClassInfo *cls = ClassNamed(ACase.ClassName);
    ASSERT_NE(cls, nullptr);
    const auto &fields = TRttiCacheList::GetFieldCache(*cls).SerializableFields();
    QStringList keys, expectedKeys;
    for (const TRttiCachedField &f : fields)
        keys << f.JsonFieldName();
    for (const Member &m : ACase.Expected)
        expectedKeys << QString::fromLatin1(m.Key);
    // Comparing complete lists catches missing, extra and reordered members at once. It has to be
    // fatal: the loop below uses one index for both tables and needs them to be equally long.
    ASSERT_EQ(keys, expectedKeys);
    for (size_t i = 0; i < fields.size(); ++i) {
        // Builds the same form as the Shadowed entries, such as Created@6 for the first audit
        // member of TKRDGroup, and also names the member in failure messages.
        const std::string at = std::string(ACase.Expected[i].Key) + "@" + std::to_string(i);
        EXPECT_EQ(fields[i].ValueType(), ACase.Expected[i].Kind) << at;
        // Works in both directions: a listed member must be shadowed, and one that is not listed
        // must not be.
        EXPECT_EQ(fields[i].IsShadowed(), ACase.Shadowed.count(at) == 1) << at;
    }
    const TRttiCachedField *key = TRttiCacheList::GetKeyField(*cls);
    // A class without a key member gives an empty text, which matches the default of KeyMember. An
    // unexpected key member therefore fails as well.
    EXPECT_EQ(key ? key->JsonFieldName() : QString(), QString::fromLatin1(ACase.KeyMember));
}

// Describes one expected member in full. ElementType is looked at only when Kind is rftDynArray,
// so for other kinds its value has no effect.
struct MemberKindCase
{
    const char *ClassName;
    const char *Key;
    TRttiFieldType Kind;
    TRttiFieldType ElementType;   // arrays only
    const char *DeclaredClass;    // objects and arrays of objects, "" otherwise
};

// One member: its exact key, its kind, an array's element kind and the class it holds,
// which reading must find again by name.
inline void ExpectMemberKind(const MemberKindCase &ACase)
{
    SCOPED_TRACE(std::string(ACase.ClassName) + "." + ACase.Key);
    const TRttiCachedField *field = FieldOf(ACase.ClassName, ACase.Key);
    // Fatal, because everything after it goes through the pointer. It also covers a class that is
    // not registered, since FieldOf gives nullptr for that too.
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->JsonFieldName(), QString::fromLatin1(ACase.Key));
    EXPECT_EQ(field->ValueType(), ACase.Kind);
    if (ACase.Kind == rftDynArray) {
        EXPECT_EQ(field->RttiField().ElementType, ACase.ElementType);
    }
    const TClassInfo *declared = field->RttiField().DeclaredClass();
    // An empty expected name means that the member declares no class, so a class where none is
    // expected fails.
    EXPECT_EQ(declared ? declared->ClassName() : QString(), QString::fromLatin1(ACase.DeclaredClass));
    if (declared) {
        // The lookup must lead back to the very same class object. A class that is declared but
        // not registered, or a second one under the same name, fails here.
        EXPECT_EQ(TRttiCacheList::GetClass(declared->ClassName()), declared);
    }
}

// A shorter form of MemberKindCase for arrays, where the member's own kind needs no mention.
struct ElementCase
{
    const char *ClassName;
    const char *Key;
    TRttiFieldType ElementType;
    const char *ElementClass;   // "" for arrays of plain values
};

inline void ExpectArrayElements(const ElementCase &ACase)
{
    // Fills in rftDynArray as the kind, so a member that is not an array fails as well as one with
    // other elements.
    ExpectMemberKind({ACase.ClassName, ACase.Key, rftDynArray, ACase.ElementType, ACase.ElementClass});
}

// An answer envelope registered under its own name, in the catalogue, and a validate answer.
// Returns the class, nullptr (after a failure) when it is not registered.
inline const TClassInfo *ExpectEnvelope(const char *AName)
{
    const TClassInfo *cls = ClassNamed(AName);
    // A non-fatal check followed by an explicit return, because gtest's fatal assertions work only
    // in functions that return void.
    EXPECT_NE(cls, nullptr) << AName;
    if (!cls)
        return nullptr;
    EXPECT_EQ(cls->ClassName(), QString::fromLatin1(AName));
    // Inheritance is checked on the class description, so no envelope has to be created for it.
    EXPECT_TRUE(cls->InheritsFrom(TSOBaseRestValidate::StaticClassInfo())) << AName;
    EXPECT_TRUE(IsCatalogued(cls)) << AName;
    return cls;
}

} // namespace payloadtest
