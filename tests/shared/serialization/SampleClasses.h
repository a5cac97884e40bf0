/*
 * Gives the serialiser tests classes whose members can be read and written by key. A static
 * DefineMembers in each class pairs the keys with member pointers, and the macro at the top of
 * each class names its parent and unit. RegisterSampleClasses has to run before a test reads
 * nested objects, because the class names found in JSON are looked up among the registered
 * classes. TSampleHooked keeps its log and TSampleStamped its counter in function-local statics,
 * so both outlive single objects and are shared by all tests in the process.
 */
#pragma once
// Small payload-like classes that exercise every member kind of the serialiser.

#include "uSO.h"
#include "uSOClasses.h"

#include <QStringList>

// Read from JSON as a number: 0 is skCow, 1 is skHeifer and 2 is skBull. A new value put in the
// middle would change what existing numbers mean. A missing member resets to skCow, the zero
// value.
enum class TSampleKind : quint8 { skCow, skHeifer, skBull };

// A code-list row: the nested object and array element of the samples.
class TSampleCode : public TSerializableObject
{
    KRD_SERIALIZABLE(TSampleCode, TSerializableObject, "uSampleObjects")
public:
    qint32 Code = 0;
    QXNullable<QString> Description;

    // The key string is what the JSON must hold, so renaming a field leaves the format alone,
    // while changing the string does not.
    static void DefineMembers(TMemberTable<TSampleCode> &t)
    {
        t.Add("Code", &TSampleCode::Code).Key().DBField("CODE");
        t.Add("Description", &TSampleCode::Description).DBField("DESCRIPTION");
    }
};

// A descendant, named in "ClassName" to be read in place of its parent.
class TSampleCodeEx : public TSampleCode
{
    KRD_SERIALIZABLE(TSampleCodeEx, TSampleCode, "uSampleObjects")
public:
    QXNullable<qint32> Extra;

    // Adds just the new member. Code still comes from the parent's table, so a JSON object for
    // this class may hold "Code" and "Extra" side by side.
    static void DefineMembers(TMemberTable<TSampleCodeEx> &t) { t.Add("Extra", &TSampleCodeEx::Extra); }
};

// The base record with an audit member and a key its descendant repeats.
class TSampleRecord : public TSerializableObject
{
    KRD_SERIALIZABLE(TSampleRecord, TSerializableObject, "uSampleObjects")
public:
    QXNullable<TDateTime> Created;
    QXNullable<TDate> MCDate;   // the descendant has "MCDate" too

    static void DefineMembers(TMemberTable<TSampleRecord> &t)
    {
        t.Add("Created", &TSampleRecord::Created);
        t.Add("MCDate", &TSampleRecord::MCDate);
    }
};

// One member of every kind.
class TSampleAnimal : public TSampleRecord
{
    KRD_SERIALIZABLE(TSampleAnimal, TSampleRecord, "uSampleObjects")
public:
    QXNullable<qint64> AnimalID;
    qint32 Count = 0;
    qint64 Big = 0;
    QString Name;
    double Weight = 0;
    Currency Price;
    TDateTime Born;
    TDate Day;
    TTime At;
    bool Alive = false;
    TSampleKind Kind = TSampleKind::skCow;
    TGUID Guid;
    // Arrays cannot be left as they were by a read: an absent key empties them even when other
    // absent members are kept.
    std::vector<QString> Tags;
    std::vector<qint32> Numbers;
    std::vector<qint64> BigNumbers;
    std::vector<TSampleKind> Kinds;
    std::vector<double> Weights;
    std::vector<TDateTime> Moments;
    // Owned, and null until set. The object may be a TSampleCodeEx; the class name in the JSON is
    // then what lets a read create the same class again.
    std::unique_ptr<TSampleCode> Breed;
    std::vector<std::unique_ptr<TSampleCode>> Codes;
    std::unique_ptr<TSerializableStream> Photo;
    // The nullable members from here on can tell null from zero or empty text. The plain ones
    // above cannot: a null that resets Count leaves an ordinary 0.
    QXNullable<QString> NName;
    QXNullable<qint64> NBig;
    QXNullable<qint32> NCount;
    QXNullable<double> NWeight;
    QXNullable<Currency> NPrice;
    QXNullable<TGUID> NGuid;
    QXNullable<TDateTime> NBorn;
    QXNullable<TDate> NDay;
    QXNullable<TTime> NAt;
    QXNullable<bool> NAlive;
    // Hides the parent's field in C++ as well: plain MCDate means this one, and the other is
    // reached as TSampleRecord::MCDate. They are separate storage and may differ.
    QXNullable<TDate> MCDate;   // repeats the parent's key

    static void DefineMembers(TMemberTable<TSampleAnimal> &t)
    {
        t.Add("AnimalID", &TSampleAnimal::AnimalID).Key().DBField("ANIMALID");
        // These values do not limit reading or writing: the round trip test carries a Count of -7
        // both ways.
        t.Add("Count", &TSampleAnimal::Count).Constraints(1, 12, true, false);
        t.Add("Big", &TSampleAnimal::Big);
        t.Add("Name", &TSampleAnimal::Name);
        t.Add("Weight", &TSampleAnimal::Weight);
        t.Add("Price", &TSampleAnimal::Price);
        t.Add("Born", &TSampleAnimal::Born);
        t.Add("Day", &TSampleAnimal::Day);
        t.Add("At", &TSampleAnimal::At);
        t.Add("Alive", &TSampleAnimal::Alive);
        t.Add("Kind", &TSampleAnimal::Kind);
        t.Add("Guid", &TSampleAnimal::Guid);
        t.Add("Tags", &TSampleAnimal::Tags);
        t.Add("Numbers", &TSampleAnimal::Numbers);
        t.Add("BigNumbers", &TSampleAnimal::BigNumbers);
        t.Add("Kinds", &TSampleAnimal::Kinds);
        t.Add("Weights", &TSampleAnimal::Weights);
        t.Add("Moments", &TSampleAnimal::Moments);
        t.Add("Breed", &TSampleAnimal::Breed);
        t.Add("Codes", &TSampleAnimal::Codes);
        t.Add("Photo", &TSampleAnimal::Photo);
        t.Add("NName", &TSampleAnimal::NName);
        t.Add("NBig", &TSampleAnimal::NBig);
        t.Add("NCount", &TSampleAnimal::NCount);
        t.Add("NWeight", &TSampleAnimal::NWeight);
        t.Add("NPrice", &TSampleAnimal::NPrice);
        t.Add("NGuid", &TSampleAnimal::NGuid);
        t.Add("NBorn", &TSampleAnimal::NBorn);
        t.Add("NDay", &TSampleAnimal::NDay);
        t.Add("NAt", &TSampleAnimal::NAt);
        t.Add("NAlive", &TSampleAnimal::NAlive);
        // A read fills both fields from this key. A write uses this field alone, and when it is
        // null the key is left out even if the parent's field has a value.
        t.Add("MCDate", &TSampleAnimal::MCDate);
    }
};

// A registered class unrelated to TSampleCode.
class TSampleOther : public TSerializableObject
{
    KRD_SERIALIZABLE(TSampleOther, TSerializableObject, "uSampleObjects")
public:
    QString Text;

    static void DefineMembers(TMemberTable<TSampleOther> &t) { t.Add("Text", &TSampleOther::Text); }
};

// A generic envelope like the validate envelope: named after its argument's unit and class.
template <class T>
class TSampleEnvelope : public TSerializableObject
{
    KRD_SERIALIZABLE_GENERIC(TSampleEnvelope, TSerializableObject, "uSampleGlobal", T)
public:
    // With TSerializableObject as T this can hold an object of any registered class the JSON
    // names.
    std::unique_ptr<T> Data;
    std::vector<qint32> CheckFields;

private:
    // Private members and table: the class info is a friend.
    QString FMessage;

    static void DefineMembers(TMemberTable<TSampleEnvelope> &t)
    {
        // The key need not match the field name: the JSON says "Message" while the field is
        // FMessage.
        t.Add("Message", &TSampleEnvelope::FMessage);
        t.Add("Data", &TSampleEnvelope::Data).Constraints(true, false);
        t.Add("CheckFields", &TSampleEnvelope::CheckFields);
    }

public:
    const QString &Message() const { return FMessage; }
    void SetMessage(const QString &AValue) { FMessage = AValue; }
};

// Records its hooks, in order, into a shared log.
class TSampleHooked : public TSerializableObject
{
    KRD_SERIALIZABLE(TSampleHooked, TSerializableObject, "uSampleObjects")
public:
    // Created on first use and shared by all instances, so a parent and its child would write to
    // the same list. The fixture clears it before each test.
    static QStringList &Log()
    {
        static QStringList log;
        return log;
    }

    QString Name;
    // A unique_ptr to the class itself is allowed while the class is still incomplete; a direct
    // member of its own type would not compile.
    std::unique_ptr<TSampleHooked> Child;

    void DoBeforeSerialize() override { Log() << QStringLiteral("BeforeSerialize ") + Name; }
    void DoAfterSerialize(TJsonValue &AJsonObject, TJsonAllocator &AAllocator) override
    {
        Log() << QStringLiteral("AfterSerialize ") + Name;
        // The hook may change the node it was given.
        AJsonObject.AddMember("Written", TJsonValue(true), AAllocator);
    }
    // Logs the name held before the read, which is empty for a new object.
    void DoBeforeDeserialize() override { Log() << QStringLiteral("BeforeDeserialize ") + Name; }
    // The members are filled by now. Reading {"Name":"n"} into a new object therefore logs an
    // empty name before and "n" after.
    void DoAfterDeserialize(const TJsonValue &) override { Log() << QStringLiteral("AfterDeserialize ") + Name; }

    static void DefineMembers(TMemberTable<TSampleHooked> &t)
    {
        t.Add("Name", &TSampleHooked::Name);
        t.Add("Child", &TSampleHooked::Child);
    }
};

// A new object that holds none of its members at the value reading them as missing leaves.
class TSampleDefaults : public TSerializableObject
{
    KRD_SERIALIZABLE(TSampleDefaults, TSerializableObject, "uSampleObjects")
public:
    // The member initialisers run before this body, so Photo already exists when it is given data.
    // Codes is filled here because a vector of unique_ptr cannot take its elements from a braced
    // list, which would have to copy them.
    TSampleDefaults()
    {
        Codes.push_back(std::make_unique<TSampleCode>());
        Photo->SetData(QByteArray("photo"));
    }

    qint32 Count = 7;
    QString Name = QStringLiteral("default");
    QString Empty = QStringLiteral("");   // empty, not null
    // Equal to 0.0 under ==, and different only in its sign bit, so a plain comparison with zero
    // does not tell it from a reset member.
    double Weight = -0.0;
    // The raw value counts ten-thousandths, so this is 0.0001, the smallest amount above zero.
    Currency Price = Currency::FromRaw(1);
    TDateTime Born = TDateTime(1.5);
    bool Alive = true;
    TSampleKind Kind = TSampleKind::skBull;
    TGUID Guid = QUuid::fromString(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}"));
    std::vector<TSampleKind> Kinds{TSampleKind::skBull};
    std::vector<qint32> Numbers{1};
    std::unique_ptr<TSampleCode> Breed = std::make_unique<TSampleCode>();
    std::vector<std::unique_ptr<TSampleCode>> Codes;
    std::unique_ptr<TSerializableStream> Photo = std::make_unique<TSerializableStream>();
    QXNullable<qint32> NCount = 3;
    QXNullable<QString> NName = QStringLiteral("n");
    QXNullable<qint32> Plain;   // null, as reading a missing member leaves it
    // Empty in a new object. A default child here would construct a child of its own, and so on
    // without end.
    std::vector<std::unique_ptr<TSampleDefaults>> Children;

    static void DefineMembers(TMemberTable<TSampleDefaults> &t)
    {
        t.Add("Count", &TSampleDefaults::Count);
        t.Add("Name", &TSampleDefaults::Name);
        t.Add("Empty", &TSampleDefaults::Empty);
        t.Add("Weight", &TSampleDefaults::Weight);
        t.Add("Price", &TSampleDefaults::Price);
        t.Add("Born", &TSampleDefaults::Born);
        t.Add("Alive", &TSampleDefaults::Alive);
        t.Add("Kind", &TSampleDefaults::Kind);
        t.Add("Guid", &TSampleDefaults::Guid);
        t.Add("Kinds", &TSampleDefaults::Kinds);
        t.Add("Numbers", &TSampleDefaults::Numbers);
        t.Add("Breed", &TSampleDefaults::Breed);
        t.Add("Codes", &TSampleDefaults::Codes);
        t.Add("Photo", &TSampleDefaults::Photo);
        t.Add("NCount", &TSampleDefaults::NCount);
        t.Add("NName", &TSampleDefaults::NName);
        t.Add("Plain", &TSampleDefaults::Plain);
        t.Add("Children", &TSampleDefaults::Children);
    }
};

// Its before-read hook gives every second object read a stamp.
class TSampleStamped : public TSerializableObject
{
    KRD_SERIALIZABLE(TSampleStamped, TSerializableObject, "uSampleObjects")
public:
    // Counts over all objects and tests. Nothing in this class sets it back, so a test that needs
    // a known stamp has to assign the counter through the returned reference first.
    static int &Counter()
    {
        static int counter = 0;
        return counter;
    }

    QString Name;
    QXNullable<qint32> Stamp;

    // The counter rises before it is tested: starting from 0, reads 1 and 3 leave Stamp alone,
    // while reads 2 and 4 set it to 2 and 4. As the members are filled afterwards, a "Stamp" in
    // the JSON replaces this value, and a read that resets missing members clears it.
    void DoBeforeDeserialize() override
    {
        if (++Counter() % 2 == 0)
            Stamp = Counter();
    }

    static void DefineMembers(TMemberTable<TSampleStamped> &t)
    {
        t.Add("Name", &TSampleStamped::Name);
        t.Add("Stamp", &TSampleStamped::Stamp);
    }
};

// Registered here for the tests; the program registers its classes at start the same way.
inline void RegisterSampleClasses()
{
    RegisterSOClasses();
    RegisterSerializableClass<TSampleCode>();
    RegisterSerializableClass<TSampleCodeEx>();
    RegisterSerializableClass<TSampleRecord>();
    RegisterSerializableClass<TSampleAnimal>();
    RegisterSerializableClass<TSampleOther>();
    RegisterSerializableClass<TSampleHooked>();
    RegisterSerializableClass<TSampleDefaults>();
    RegisterSerializableClass<TSampleStamped>();
    // Each instantiation of the template is a class of its own and needs its own registration.
    RegisterSerializableClass<TSampleEnvelope<TSampleCode>>();
    RegisterSerializableClass<TSampleEnvelope<TSerializableObject>>();
}
