#pragma once
// The serialisable object model: member tables, class registry, base classes, the
// Base64 stream member and the edit snapshot with its JSON comparison.
//
// How to declare a payload class
// ------------------------------
//   enum class TFarmKind : quint8 { fkNormal, fkTest };   // written as its ordinal
//
//   class TFarm : public TBaseRestObject
//   {
//       KRD_SERIALIZABLE(TFarm, TBaseRestObject, "uRestObjects.Farm")
//   public:
//       TFarm();                                 // optional: the class's "Create"
//
//       // Members are public fields named as the property. Kinds by C++ type:
//       //   qint32, qint64, QString, double, Currency, bool, TGUID, any enum,
//       //   TDateTime, TDate, TTime, QXNullable<one of the ten>,
//       //   std::unique_ptr<TSerializableObject descendant or TSerializableStream>,
//       //   std::vector<qint32 | qint64 | QString | double | Currency | TDateTime | TDate | enum>,
//       //   std::vector<std::unique_ptr<TSerializableObject descendant>>.
//       // Anything else (int16, quint8, float, raw pointers, TTime arrays) does not compile.
//       QXNullable<qint64> FarmID;
//       QXNullable<QString> Name;
//       QXNullable<qint32> StartYear;
//       TFarmKind Kind = TFarmKind::fkNormal;
//       std::vector<qint32> Rights;
//       std::unique_ptr<TSampler> Sampler;              // owned nested object
//       std::vector<std::unique_ptr<TSOQXCode>> Codes;  // owned array of objects
//       std::unique_ptr<TSerializableStream> FileContent;
//
//       // A property with logic keeps its field private (F-prefixed) behind accessors.
//       qint32 FailedLogins() const { return FFailedLogins; }
//       void SetFailedLogins(qint32 AValue);
//
//   private:
//       qint32 FFailedLogins = 0;
//
//       // The class's own members in declaration order, each key written out; the
//       // parent's members follow by themselves. May be private: the class info is a friend.
//       static void DefineMembers(TMemberTable<TFarm> &t)
//       {
//           t.Add("FarmID", &TFarm::FarmID).Key().DBField("FARMID");
//           t.Add("Name", &TFarm::Name).DBField("NAME");
//           t.Add("StartYear", &TFarm::StartYear).Constraints(2000, 2200, true, false);
//           t.Add("Kind", &TFarm::Kind);
//           t.Add("Rights", &TFarm::Rights);
//           t.Add("Sampler", &TFarm::Sampler);
//           t.Add("Codes", &TFarm::Codes);
//           t.Add("FileContent", &TFarm::FileContent);
//           t.Add("FailedLogins", &TFarm::FFailedLogins);
//       }
//   };
//
//   // In the unit's source, called at start (no self-registering statics):
//   void RegisterFarmClasses() { RegisterSerializableClass<TFarm>(); ... }
//
// Rules:
// - KRD_SERIALIZABLE(Class, Parent, "unit") comes first in the class body and leaves the
//   access at private. "unit" is the unit's name; the class name is exactly "Class".
// - DefineMembers takes TMemberTable<ThisClass>& and adds only members declared in this
//   class (the parent's come from the parent's table; the compiler checks both). A class
//   without members of its own declares no DefineMembers.
// - A key repeated in the chain (e.g. "MCDate" in class and parent, same type): written
//   once from this class's member, read into both.
// - The default constructor is the virtual constructor: readers create nested objects and
//   array elements through it, so what it sets up exists on those too. Owned members are
//   unique_ptr/vector<unique_ptr>: no destructor is needed to free them.
// - Every member is also a public property named as its key (GetPropertyValue). A class
//   may declare further properties in an optional static
//   DefineProperties(TPropertyTable<ThisClass> &t): t.Add("Title", &TFarm::Title) for a
//   const getter or a public field.
// - Hooks: override DoBeforeSerialize, DoAfterSerialize, DoBeforeDeserialize,
//   DoAfterDeserialize (when they run: uSO.h). Copying is Assign (through JSON).
// - Generic classes: KRD_SERIALIZABLE_GENERIC(TKRDRestValidate, TSOBaseObjectRestValidate<T>,
//   "uKRD.Global", T) names TKRDRestValidate<TFarm> "TKRDRestValidate<uRestObjects.Farm.TFarm>".
// - Register every class that a "ClassName" member can name and every declared class of
//   a nested object member (reading a nested object looks its class up by name).

#include "uColor.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uVariant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <rapidjson/fwd.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class TBaseSerializableObject;
class TSerializableObject;
class TSerializableStream;
class TClassInfo;
class TRttiFieldCache;
class TRttiPropertyCache;
class TSORestBaseCellValue;
template <class T> class TMemberTable;
template <class T> class TPropertyTable;

// The JSON tree: RapidJSON's UTF-8 value and document (the document owns its allocator).
using TJsonValue = rapidjson::Value;
using TJsonDocument = rapidjson::Document;
using TJsonAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;

// How a date-time member is written (see JsonUtils in uSO.h).
enum TJsonDateTimeBehavior : quint8 { dtbUseGlobal, dtbNormal, dtbNormalAsUTC, dtbNoTZ };

// The member kind that every reader and writer switches on.
enum TRttiFieldType : quint8 {
    rftUnknown,
    rftInteger,
    rftInt64,
    rftString,
    rftFloat,
    rftCurrency,
    rftDateTime,
    rftDate,
    rftTime,
    rftBoolean,
    rftEnumeration,
    rftDynArray,
    rftClass,
    rftGuid,
    rftSerializableStream,
    rftNullableString,
    rftNullableInt64,
    rftNullableUInt64,
    rftNullableInteger,
    rftNullableDouble,
    rftNullableCurrency,
    rftNullableGuid,
    rftNullableDateTime,
    rftNullableDate,
    rftNullableTime,
    rftNullableBoolean,
};

enum TRestConstraintType : quint8 { rcRequired, rcReadonly, rcMin, rcMax };

// A set of TRestConstraintType in one byte (bit n = ordinal n).
class TRestConstraintTypes
{
public:
    constexpr TRestConstraintTypes() = default;
    constexpr TRestConstraintTypes(std::initializer_list<TRestConstraintType> types)
    {
        for (TRestConstraintType t : types)
            Include(t);
    }
    static constexpr TRestConstraintTypes FromBits(quint8 bits) { TRestConstraintTypes s; s.FBits = bits; return s; }
    constexpr bool Contains(TRestConstraintType t) const { return (FBits >> t) & 1u; }
    constexpr void Include(TRestConstraintType t) { FBits = quint8(FBits | (1u << t)); }
    constexpr void Exclude(TRestConstraintType t) { FBits = quint8(FBits & ~(1u << t)); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr quint8 Bits() const { return FBits; }
    constexpr bool operator==(const TRestConstraintTypes &) const = default;

private:
    quint8 FBits = 0;
};

// ---------------------------------------------------------------------------------------
// Member kinds derived from the C++ type.

namespace krd::so {

template <class> inline constexpr bool AlwaysFalse = false;

template <class M> struct IsUniquePtr : std::false_type {};
template <class E> struct IsUniquePtr<std::unique_ptr<E>> : std::true_type { using Element = E; };
template <class M> struct IsVector : std::false_type {};
template <class E> struct IsVector<std::vector<E>> : std::true_type { using Element = E; };
template <class M> struct IsNullable : std::false_type {};
template <class E> struct IsNullable<QXNullable<E>> : std::true_type { using Element = E; };

// Calls AFunc with std::type_identity<C++ type> of a scalar or nullable kind; false for
// the other kinds (arrays, objects, streams, enumerations, unknown).
template <class F>
bool WithValueType(TRttiFieldType AKind, F &&AFunc)
{
    switch (AKind) {
    case rftInteger: AFunc(std::type_identity<qint32>{}); return true;
    case rftInt64: AFunc(std::type_identity<qint64>{}); return true;
    case rftString: AFunc(std::type_identity<QString>{}); return true;
    case rftFloat: AFunc(std::type_identity<double>{}); return true;
    case rftCurrency: AFunc(std::type_identity<Currency>{}); return true;
    case rftDateTime: AFunc(std::type_identity<TDateTime>{}); return true;
    case rftDate: AFunc(std::type_identity<TDate>{}); return true;
    case rftTime: AFunc(std::type_identity<TTime>{}); return true;
    case rftBoolean: AFunc(std::type_identity<bool>{}); return true;
    case rftGuid: AFunc(std::type_identity<TGUID>{}); return true;
    case rftNullableString: AFunc(std::type_identity<QXNullable<QString>>{}); return true;
    case rftNullableInt64: AFunc(std::type_identity<QXNullable<qint64>>{}); return true;
    case rftNullableInteger: AFunc(std::type_identity<QXNullable<qint32>>{}); return true;
    case rftNullableDouble: AFunc(std::type_identity<QXNullable<double>>{}); return true;
    case rftNullableCurrency: AFunc(std::type_identity<QXNullable<Currency>>{}); return true;
    case rftNullableGuid: AFunc(std::type_identity<QXNullable<TGUID>>{}); return true;
    case rftNullableDateTime: AFunc(std::type_identity<QXNullable<TDateTime>>{}); return true;
    case rftNullableDate: AFunc(std::type_identity<QXNullable<TDate>>{}); return true;
    case rftNullableTime: AFunc(std::type_identity<QXNullable<TTime>>{}); return true;
    case rftNullableBoolean: AFunc(std::type_identity<QXNullable<bool>>{}); return true;
    default: return false;
    }
}

template <class M> inline constexpr bool IsEnumArray = false;
template <class E> inline constexpr bool IsEnumArray<std::vector<E>> = std::is_enum_v<E>;
template <class M> inline constexpr bool IsObjectArray = false;
template <class E> inline constexpr bool IsObjectArray<std::vector<std::unique_ptr<E>>> = true;
template <class M> inline constexpr bool IsObjectPtr = false;
template <class E> inline constexpr bool IsObjectPtr<std::unique_ptr<E>> = std::is_base_of_v<TSerializableObject, E>;
template <class M> inline constexpr bool IsStreamPtr = false;
template <class E> inline constexpr bool IsStreamPtr<std::unique_ptr<E>> = std::is_base_of_v<TSerializableStream, E>;

template <class E>
constexpr TRttiFieldType NullableKind()
{
    if constexpr (std::is_same_v<E, QString>) return rftNullableString;
    else if constexpr (std::is_same_v<E, qint64>) return rftNullableInt64;
    else if constexpr (std::is_same_v<E, qint32>) return rftNullableInteger;
    else if constexpr (std::is_same_v<E, double>) return rftNullableDouble;
    else if constexpr (std::is_same_v<E, Currency>) return rftNullableCurrency;
    else if constexpr (std::is_same_v<E, TGUID>) return rftNullableGuid;
    else if constexpr (std::is_same_v<E, TDateTime>) return rftNullableDateTime;
    else if constexpr (std::is_same_v<E, TDate>) return rftNullableDate;
    else if constexpr (std::is_same_v<E, TTime>) return rftNullableTime;
    else if constexpr (std::is_same_v<E, bool>) return rftNullableBoolean;
    else static_assert(AlwaysFalse<E>, "no member kind for this QXNullable");
}

// Kind of a scalar (non-array, non-object) type; rftUnknown when it has none.
template <class M>
constexpr TRttiFieldType ScalarKind()
{
    if constexpr (std::is_same_v<M, bool>) return rftBoolean;
    else if constexpr (std::is_same_v<M, qint32>) return rftInteger;
    else if constexpr (std::is_same_v<M, qint64>) return rftInt64;
    else if constexpr (std::is_same_v<M, QString>) return rftString;
    else if constexpr (std::is_same_v<M, double>) return rftFloat;
    else if constexpr (std::is_same_v<M, Currency>) return rftCurrency;
    else if constexpr (std::is_same_v<M, TDateTime>) return rftDateTime;
    else if constexpr (std::is_same_v<M, TDate>) return rftDate;
    else if constexpr (std::is_same_v<M, TTime>) return rftTime;
    else if constexpr (std::is_same_v<M, TGUID>) return rftGuid;
    else if constexpr (std::is_enum_v<M>) return rftEnumeration;
    else return rftUnknown;
}

// Kind of an element of a std::vector member. Arrays of TTime are left out on purpose:
// their elements are written as date-time text, which a time reader cannot read back.
template <class E>
constexpr TRttiFieldType ArrayElementKind()
{
    if constexpr (IsUniquePtr<E>::value) {
        static_assert(std::is_base_of_v<TSerializableObject, typename IsUniquePtr<E>::Element>,
                      "an array of objects holds std::unique_ptr of a TSerializableObject descendant");
        return rftClass;
    } else {
        static_assert(std::is_same_v<E, qint32> || std::is_same_v<E, qint64> || std::is_same_v<E, QString>
                          || std::is_same_v<E, double> || std::is_same_v<E, Currency>
                          || std::is_same_v<E, TDateTime> || std::is_same_v<E, TDate> || std::is_enum_v<E>,
                      "array element type not supported (use qint32, qint64, QString, double, Currency, "
                      "TDateTime, TDate, an enum or std::unique_ptr<object>)");
        return ScalarKind<E>();
    }
}

template <class M>
constexpr TRttiFieldType MemberKind()
{
    if constexpr (IsNullable<M>::value) {
        return NullableKind<typename IsNullable<M>::Element>();
    } else if constexpr (IsVector<M>::value) {
        (void)ArrayElementKind<typename IsVector<M>::Element>();
        return rftDynArray;
    } else if constexpr (IsUniquePtr<M>::value) {
        using E = typename IsUniquePtr<M>::Element;
        if constexpr (std::is_base_of_v<TSerializableObject, E>) return rftClass;
        else if constexpr (std::is_base_of_v<TSerializableStream, E>) return rftSerializableStream;
        else static_assert(AlwaysFalse<M>, "an object member is std::unique_ptr of a TSerializableObject "
                                           "or TSerializableStream descendant");
    } else {
        constexpr TRttiFieldType kind = ScalarKind<M>();
        static_assert(kind != rftUnknown, "no member kind for this C++ type (use qint32 for Integer, qint64 "
                                          "for Int64, QString, double, Currency, TDateTime/TDate/TTime, bool, "
                                          "TGUID, an enum, QXNullable<...>, std::vector or std::unique_ptr)");
        return kind;
    }
}

} // namespace krd::so

// ---------------------------------------------------------------------------------------
// Member accessors: type-erased reach into one member of an object.

class TMemberAccessor
{
public:
    TMemberAccessor(TRttiFieldType valueType, TRttiFieldType elementType)
        : ValueType(valueType), ElementType(elementType) {}
    virtual ~TMemberAccessor() = default;

    // The member's storage in AObject (the C++ type that belongs to ValueType).
    virtual void *Address(TBaseSerializableObject *AObject) const = 0;
    const void *Address(const TBaseSerializableObject *AObject) const
    {
        return Address(const_cast<TBaseSerializableObject *>(AObject));
    }

    // Enumerations: the member's (or element's) ordinal.
    virtual qint64 GetOrdinal(const void *AEnum) const;
    virtual void SetOrdinal(void *AEnum, qint64 AOrdinal) const;

    // Arrays of enumerations and of objects (arrays of other scalars are std::vector<E>
    // of the element kind's C++ type and are reached through Address directly).
    virtual size_t ArrayCount(const void *AArray) const;
    virtual qint64 ArrayOrdinal(const void *AArray, size_t AIndex) const;
    virtual void ArraySetOrdinals(void *AArray, const std::vector<qint64> &AOrdinals) const;
    virtual TSerializableObject *ArrayObject(const void *AArray, size_t AIndex) const;
    virtual void ArrayClear(void *AArray) const;
    // Takes the elements (each already known to be of the element class or a descendant).
    virtual void ArrayStoreObjects(void *AArray, std::vector<std::unique_ptr<TSerializableObject>> &&AItems) const;

    // Object and stream members: the declared class and the owned object.
    virtual const TClassInfo *DeclaredClass() const;
    virtual TSerializableObject *GetObject(const void *AMember) const;
    virtual void SetObject(void *AMember, std::unique_ptr<TSerializableObject> AValue) const;
    virtual TSerializableStream *GetStream(const void *AMember) const;
    virtual void FreeStream(void *AMember) const;
    virtual TSerializableStream *NewStream(void *AMember) const;   // frees the old one

    const TRttiFieldType ValueType;
    const TRttiFieldType ElementType;   // arrays: the element kind (rftClass for objects)
};

// ---------------------------------------------------------------------------------------
// Member tables (caches).

class TRttiCachedMember
{
public:
    TRttiFieldType ValueType() const { return FValueType; }

protected:
    TRttiFieldType FValueType = rftUnknown;
};

class TRttiCachedField : public TRttiCachedMember
{
public:
    const QString &JsonFieldName() const { return FJsonFieldName; }
    const QByteArray &JsonFieldNameUtf8() const { return FJsonKey; }
    const QString &DBFieldName() const { return FDBFieldName; }
    const TMemberAccessor &RttiField() const { return *FRttiField; }
    bool HasNoStoreAttribute() const { return FHasNoStoreAttribute; }
    bool IsKeyField() const { return FIsKeyField; }
    TJsonDateTimeBehavior JsonDateTimeBehavior() const { return FJsonDateTimeBehavior; }
    TRestConstraintTypes RestConstraintTypes() const { return FRestConstraintTypes; }
    const Variant &RestConstraintMin() const { return FRestConstraintMin; }
    const Variant &RestConstraintMax() const { return FRestConstraintMax; }
    bool HasRestConstraintsAttribute() const { return !FRestConstraintTypes.IsEmpty(); }
    bool RestConstraintsIsRequired() const { return FRestConstraintTypes.Contains(rcRequired); }
    bool RestConstraintsIsReadonly() const { return FRestConstraintTypes.Contains(rcReadonly); }
    // A more derived member of the same class chain has the same key: the writer leaves
    // this one out, the reader still fills it.
    bool IsShadowed() const { return FShadowed; }

    // The member's storage in an object of the class (or a descendant).
    void *Address(TBaseSerializableObject *AObject) const { return FRttiField->Address(AObject); }
    const void *Address(const TBaseSerializableObject *AObject) const { return FRttiField->Address(AObject); }

private:
    friend class TMemberDeclaration;
    friend class TRttiCacheList;
    template <class T> friend class TMemberTable;

    QString FJsonFieldName;
    QByteArray FJsonKey;   // UTF-8 of FJsonFieldName, for the JSON tree
    QString FDBFieldName;
    std::shared_ptr<const TMemberAccessor> FRttiField;
    bool FHasNoStoreAttribute = false;
    bool FIsKeyField = false;
    TJsonDateTimeBehavior FJsonDateTimeBehavior = dtbUseGlobal;
    TRestConstraintTypes FRestConstraintTypes;
    Variant FRestConstraintMin = Variant(qint32(0));
    Variant FRestConstraintMax = Variant(qint32(0));
    bool FShadowed = false;
};

class TRttiFieldCache
{
public:
    const TClassInfo &RttiType() const { return *FRttiType; }
    // Own members first, then each ancestor's, in declaration order.
    const std::vector<TRttiCachedField> &SerializableFields() const { return FRttiFieldList; }
    // By JSON key, without regard to case.
    bool Find(const QString &AJsonFieldName, const TRttiCachedField *&ACachedField) const;
    // By the exact UTF-8 key: the index of the first member with it, or -1. Members that
    // share the key (a key repeated in the chain) follow through NextWithSameKey.
    int IndexOfKey(std::string_view AKeyUtf8) const;
    int NextWithSameKey(int AIndex) const { return FSameKeyNext[size_t(AIndex)]; }
    // The members' keys side by side, for a reader that tries the next few in order.
    const std::vector<std::string_view> &Keys() const { return FKeys; }

private:
    friend class TRttiCacheList;
    void BuildKeyIndex();
    const TClassInfo *FRttiType = nullptr;
    std::vector<TRttiCachedField> FRttiFieldList;
    std::vector<qint32> FKeySlots;      // open addressing: member index + 1, 0 = free
    std::vector<qint32> FSameKeyNext;   // per member: the next one with the same key, or -1
    std::vector<std::string_view> FKeys;   // into the members' keys
};

// One public property: every member (named as its key) and the properties a class
// declares in DefineProperties (see TPropertyTable).
class TRttiCachedProperty : public TRttiCachedMember
{
public:
    using TReadFunc = std::function<void(const TBaseSerializableObject *, const std::function<void(const void *)> &)>;

    const QString &Name() const { return FName; }
    TRttiFieldType ElementType() const { return FRttiProperty->ElementType; }
    // Reaches ordinals, array elements and objects of the value that Read hands out.
    const TMemberAccessor &RttiProperty() const { return *FRttiProperty; }
    // Calls AUse with the address of AObject's value, held as the C++ type of its kind
    // (a temporary for a property read through a getter).
    void Read(const TBaseSerializableObject *AObject, const std::function<void(const void *)> &AUse) const
    {
        FRead(AObject, AUse);
    }

private:
    friend class TRttiCacheList;
    template <class T> friend class TPropertyTable;
    QString FName;
    std::shared_ptr<const TMemberAccessor> FRttiProperty;
    TReadFunc FRead;
};

class TRttiPropertyCache
{
public:
    const TClassInfo &RttiType() const { return *FRttiType; }
    // Declared properties (most derived class first), then the members not named already.
    const std::vector<TRttiCachedProperty> &Properties() const { return FRttiPropertyList; }
    // By name, without regard to case.
    bool Find(const QString &APropertyName, const TRttiCachedProperty *&AProperty) const;

private:
    friend class TRttiCacheList;
    const TClassInfo *FRttiType = nullptr;
    std::vector<TRttiCachedProperty> FRttiPropertyList;
};

// Fluent attributes of one member, returned by TMemberTable::Add.
class TMemberDeclaration
{
public:
    explicit TMemberDeclaration(TRttiCachedField &AField) : FField(AField) {}
    // The record's key member.
    TMemberDeclaration &Key(bool AIsKeyField = true);
    // The database column (kept for readers that share the classes; the client ignores it).
    TMemberDeclaration &DBField(const char *ADBFieldName);
    // Range and flags: rcMin when AMin < AMax or AMax = 0, rcMax when AMax <> 0 and AMin < AMax.
    TMemberDeclaration &Constraints(qint32 AMin, qint32 AMax, bool AIsRequired, bool AIsReadonly);
    TMemberDeclaration &Constraints(double AMin, double AMax, bool AIsRequired, bool AIsReadonly);
    TMemberDeclaration &Constraints(bool AIsRequired, bool AIsReadonly);

private:
    TRttiCachedField &FField;
};

namespace krd::so {

template <class T, class M>
class TFieldAccessor : public TMemberAccessor
{
public:
    explicit TFieldAccessor(M T::*AMember, TRttiFieldType AKind, TRttiFieldType AElementKind)
        : TMemberAccessor(AKind, AElementKind), FMember(AMember) {}
    void *Address(TBaseSerializableObject *AObject) const override
    {
        return &(static_cast<T *>(AObject)->*FMember);
    }

    qint64 GetOrdinal(const void *AEnum) const override
    {
        if constexpr (std::is_enum_v<M>)
            return qint64(*static_cast<const M *>(AEnum));
        else
            return TMemberAccessor::GetOrdinal(AEnum);
    }
    void SetOrdinal(void *AEnum, qint64 AOrdinal) const override
    {
        if constexpr (std::is_enum_v<M>)
            *static_cast<M *>(AEnum) = static_cast<M>(AOrdinal);
        else
            TMemberAccessor::SetOrdinal(AEnum, AOrdinal);
    }

    size_t ArrayCount(const void *AArray) const override
    {
        if constexpr (IsVector<M>::value)
            return static_cast<const M *>(AArray)->size();
        else
            return TMemberAccessor::ArrayCount(AArray);
    }
    qint64 ArrayOrdinal(const void *AArray, size_t AIndex) const override
    {
        if constexpr (IsEnumArray<M>)
            return qint64((*static_cast<const M *>(AArray))[AIndex]);
        else
            return TMemberAccessor::ArrayOrdinal(AArray, AIndex);
    }
    void ArraySetOrdinals(void *AArray, const std::vector<qint64> &AOrdinals) const override
    {
        if constexpr (IsEnumArray<M>) {
            using E = typename IsVector<M>::Element;
            M values;
            values.reserve(AOrdinals.size());
            for (qint64 o : AOrdinals)
                values.push_back(static_cast<E>(o));
            *static_cast<M *>(AArray) = std::move(values);
        } else {
            TMemberAccessor::ArraySetOrdinals(AArray, AOrdinals);
        }
    }
    TSerializableObject *ArrayObject(const void *AArray, size_t AIndex) const override
    {
        if constexpr (IsObjectArray<M>)
            return (*static_cast<const M *>(AArray))[AIndex].get();
        else
            return TMemberAccessor::ArrayObject(AArray, AIndex);
    }
    void ArrayClear(void *AArray) const override
    {
        if constexpr (IsVector<M>::value)
            static_cast<M *>(AArray)->clear();
        else
            TMemberAccessor::ArrayClear(AArray);
    }
    void ArrayStoreObjects(void *AArray, std::vector<std::unique_ptr<TSerializableObject>> &&AItems) const override
    {
        if constexpr (IsObjectArray<M>) {
            using E = typename IsUniquePtr<typename IsVector<M>::Element>::Element;
            M values;
            values.reserve(AItems.size());
            for (auto &item : AItems)
                values.emplace_back(static_cast<E *>(item.release()));
            *static_cast<M *>(AArray) = std::move(values);
        } else {
            TMemberAccessor::ArrayStoreObjects(AArray, std::move(AItems));
        }
    }

    const TClassInfo *DeclaredClass() const override;
    TSerializableObject *GetObject(const void *AMember) const override
    {
        if constexpr (IsObjectPtr<M>)
            return static_cast<const M *>(AMember)->get();
        else
            return TMemberAccessor::GetObject(AMember);
    }
    void SetObject(void *AMember, std::unique_ptr<TSerializableObject> AValue) const override
    {
        if constexpr (IsObjectPtr<M>) {
            using E = typename IsUniquePtr<M>::Element;
            static_cast<M *>(AMember)->reset(static_cast<E *>(AValue.release()));
        } else {
            TMemberAccessor::SetObject(AMember, std::move(AValue));
        }
    }
    TSerializableStream *GetStream(const void *AMember) const override
    {
        if constexpr (IsStreamPtr<M>)
            return static_cast<const M *>(AMember)->get();
        else
            return TMemberAccessor::GetStream(AMember);
    }
    void FreeStream(void *AMember) const override
    {
        if constexpr (IsStreamPtr<M>)
            static_cast<M *>(AMember)->reset();
        else
            TMemberAccessor::FreeStream(AMember);
    }
    TSerializableStream *NewStream(void *AMember) const override
    {
        if constexpr (IsStreamPtr<M>) {
            using E = typename IsUniquePtr<M>::Element;
            M &member = *static_cast<M *>(AMember);
            member.reset();
            member = std::make_unique<E>();
            return member.get();
        } else {
            return TMemberAccessor::NewStream(AMember);
        }
    }

private:
    M T::*FMember;
};

} // namespace krd::so

// The member table of class T, filled by T::DefineMembers.
template <class T>
class TMemberTable
{
public:
    explicit TMemberTable(std::vector<TRttiCachedField> &AFields) : FFields(AFields) {}

    // Declares one member with its JSON key; the kind follows from the member's type.
    template <class C, class M>
    TMemberDeclaration Add(const char *AJsonKey, M C::*AMember)
    {
        static_assert(std::is_same_v<C, T>, "DefineMembers lists only the class's own members; the parent's "
                                            "members come from the parent's DefineMembers");
        constexpr TRttiFieldType kind = krd::so::MemberKind<M>();
        TRttiFieldType elementKind = rftUnknown;
        if constexpr (kind == rftDynArray)
            elementKind = krd::so::ArrayElementKind<typename krd::so::IsVector<M>::Element>();
        TRttiCachedField &field = FFields.emplace_back();
        field.FValueType = kind;
        field.FJsonFieldName = QString::fromUtf8(AJsonKey);
        field.FRttiField = std::make_shared<krd::so::TFieldAccessor<T, M>>(AMember, kind, elementKind);
        return TMemberDeclaration(field);
    }

private:
    std::vector<TRttiCachedField> &FFields;
};

namespace krd::so {

// The accessor of a value that a getter returns: only enumerations need one (ordinals).
template <class R>
class TValueAccessor : public TMemberAccessor
{
public:
    TValueAccessor() : TMemberAccessor(MemberKind<R>(), rftUnknown) {}
    void *Address(TBaseSerializableObject *) const override
    {
        throw std::logic_error("a property read through a getter has no storage");
    }
    qint64 GetOrdinal(const void *AEnum) const override
    {
        if constexpr (std::is_enum_v<R>)
            return qint64(*static_cast<const R *>(AEnum));
        else
            return TMemberAccessor::GetOrdinal(AEnum);
    }
};

} // namespace krd::so

// The public properties that class T adds to its members, filled by an optional static
// T::DefineProperties(TPropertyTable<T> &). Members are properties already (named as
// their keys); declare only properties that are not members, such as computed values.
template <class T>
class TPropertyTable
{
public:
    explicit TPropertyTable(std::vector<TRttiCachedProperty> &AProperties) : FProperties(AProperties) {}

    // A public field of any member type.
    template <class C, class M>
        requires(!std::is_function_v<M>)
    void Add(const char *AName, M C::*AField)
    {
        static_assert(std::is_same_v<C, T>, "DefineProperties lists only the class's own properties");
        constexpr TRttiFieldType kind = krd::so::MemberKind<M>();
        TRttiFieldType elementKind = rftUnknown;
        if constexpr (kind == rftDynArray)
            elementKind = krd::so::ArrayElementKind<typename krd::so::IsVector<M>::Element>();
        std::shared_ptr<const TMemberAccessor> accessor =
            std::make_shared<krd::so::TFieldAccessor<T, M>>(AField, kind, elementKind);
        TRttiCachedProperty &property = Append(AName, kind);
        property.FRttiProperty = accessor;
        property.FRead = [accessor](const TBaseSerializableObject *AObject, const std::function<void(const void *)> &AUse) {
            AUse(accessor->Address(AObject));
        };
    }

    // A value read through a const getter (scalars and QXNullable values).
    template <class C, class R>
    void Add(const char *AName, R (C::*AGetter)() const)
    {
        static_assert(std::is_base_of_v<C, T>, "the getter belongs to the class or an ancestor");
        using V = std::remove_cvref_t<R>;
        constexpr TRttiFieldType kind = krd::so::MemberKind<V>();
        static_assert(kind != rftDynArray && kind != rftClass && kind != rftSerializableStream,
                      "array and object properties are declared by their field");
        TRttiCachedProperty &property = Append(AName, kind);
        property.FRttiProperty = std::make_shared<krd::so::TValueAccessor<V>>();
        property.FRead = [AGetter](const TBaseSerializableObject *AObject, const std::function<void(const void *)> &AUse) {
            const V value = (static_cast<const T *>(AObject)->*AGetter)();
            AUse(&value);
        };
    }

private:
    TRttiCachedProperty &Append(const char *AName, TRttiFieldType AKind)
    {
        TRttiCachedProperty &property = FProperties.emplace_back();
        property.FValueType = AKind;
        property.FName = QString::fromUtf8(AName);
        return property;
    }

    std::vector<TRttiCachedProperty> &FProperties;
};

// ---------------------------------------------------------------------------------------
// Class descriptions: the C++ stand-in for the platform's class references.

class TClassInfo
{
public:
    using TCreateFunc = TSerializableObject *(*)();
    using TDefineFunc = void (*)(std::vector<TRttiCachedField> &);
    using TParentFunc = const TClassInfo &(*)();
    using TDefinePropertiesFunc = void (*)(std::vector<TRttiCachedProperty> &);

    TClassInfo(QString AClassName, QString AUnitName, TParentFunc AParent, TCreateFunc ACreate,
               TDefineFunc ADefineMembers, const std::type_info &ATypeInfo, bool AOverridesAfterSerialize,
               TDefinePropertiesFunc ADefineProperties = nullptr, bool AOverridesBeforeDeserialize = false);
    TClassInfo(const TClassInfo &) = delete;
    TClassInfo &operator=(const TClassInfo &) = delete;

    // "TFarm"; a generic instance with its argument: "TKRDRestValidate<uRestObjects.Farm.TFarm>".
    const QString &ClassName() const { return FClassName; }
    const QByteArray &ClassNameUtf8() const { return FClassNameUtf8; }
    const QString &UnitName() const { return FUnitName; }
    // "uRestObjects.Farm.TFarm": the form a generic argument takes.
    QString QualifiedClassName() const;
    const TClassInfo *ClassParent() const { return FParent ? &FParent() : nullptr; }
    bool InheritsFrom(const TClassInfo &AClass) const;
    // The virtual constructor; nullptr for a class that cannot be created (abstract).
    std::unique_ptr<TSerializableObject> CreateInstance() const;
    bool CanCreate() const { return FCreate != nullptr; }
    const std::type_info &TypeInfo() const { return FTypeInfo; }
    // The class (or an ancestor) overrides DoAfterSerialize, so it must be written through a tree.
    bool OverridesAfterSerialize() const { return FOverridesAfterSerialize; }
    // The class (or an ancestor) overrides DoBeforeDeserialize.
    bool OverridesBeforeDeserialize() const { return FOverridesBeforeDeserialize; }

    template <class C, class P>
    static TClassInfo Make(const char *AUnitName, QString AClassName);

private:
    // Friends of every serialisable class, so DefineMembers and constructors may be private.
    template <class C>
    static void DefineOwnMembers(std::vector<TRttiCachedField> &AFields)
    {
        TMemberTable<C> table(AFields);
        C::DefineMembers(table);
    }
    template <class C>
    static void DefineOwnProperties(std::vector<TRttiCachedProperty> &AProperties)
    {
        TPropertyTable<C> table(AProperties);
        C::DefineProperties(table);
    }
    template <class C>
    static TSerializableObject *CreateObject()
    {
        return new C();
    }

    friend class TRttiCacheList;
    QString FClassName;
    QByteArray FClassNameUtf8;
    QString FUnitName;
    TParentFunc FParent;
    TCreateFunc FCreate;
    TDefineFunc FDefineMembers;
    const std::type_info &FTypeInfo;
    bool FOverridesAfterSerialize;
    bool FOverridesBeforeDeserialize;
    TDefinePropertiesFunc FDefineProperties;
    mutable std::atomic<const TRttiFieldCache *> FFieldCache{nullptr};
    mutable std::atomic<const TRttiPropertyCache *> FPropertyCache{nullptr};
};

// Declares the class's description; first in the class body. See the top of this file.
#define KRD_SERIALIZABLE(AClass, AParent, AUnit)                                                  \
public:                                                                                           \
    using inherited = AParent;                                                                    \
    friend class ::TClassInfo;                                                                    \
    static const ::TClassInfo &StaticClassInfo()                                                  \
    {                                                                                             \
        static const ::TClassInfo info = ::TClassInfo::Make<AClass, AParent>(AUnit, QStringLiteral(#AClass)); \
        return info;                                                                              \
    }                                                                                             \
    const ::TClassInfo &ClassType() const override { return StaticClassInfo(); }                  \
                                                                                                  \
private:

// A generic class with one type argument, named "AName<unit.Arg>".
#define KRD_SERIALIZABLE_GENERIC(AName, AParent, AUnit, AArg)                                     \
public:                                                                                           \
    using inherited = AParent;                                                                    \
    friend class ::TClassInfo;                                                                    \
    static const ::TClassInfo &StaticClassInfo()                                                  \
    {                                                                                             \
        static const ::TClassInfo info = ::TClassInfo::Make<AName, AParent>(                      \
            AUnit, QStringLiteral(#AName "<") + AArg::StaticClassInfo().QualifiedClassName() + QLatin1Char('>')); \
        return info;                                                                              \
    }                                                                                             \
    const ::TClassInfo &ClassType() const override { return StaticClassInfo(); }                  \
                                                                                                  \
private:

// ---------------------------------------------------------------------------------------
// Base classes.

// Root of every serialisable object. Objects are owned and freed explicitly.
class TBaseSerializableObject
{
public:
    TBaseSerializableObject() = default;
    virtual ~TBaseSerializableObject() = default;
    TBaseSerializableObject(const TBaseSerializableObject &) = delete;
    TBaseSerializableObject &operator=(const TBaseSerializableObject &) = delete;

    static const TClassInfo &StaticClassInfo();
    virtual const TClassInfo &ClassType() const { return StaticClassInfo(); }
    const QString &ClassName() const { return ClassType().ClassName(); }
    bool InheritsFrom(const TClassInfo &AClass) const { return ClassType().InheritsFrom(AClass); }

    static void DefineMembers(TMemberTable<TBaseSerializableObject> &) {}
    static void DefineProperties(TPropertyTable<TBaseSerializableObject> &) {}
};

// Receives the failures of constraint validation (ValidateRestConstraints). APath is the
// dotted path of the failing member ("Data.StartYear").
class IRestConstraintsValidatorFailCallback
{
public:
    virtual ~IRestConstraintsValidatorFailCallback() = default;
    virtual void ObjectMissing() = 0;
    virtual void ArrayAboveMax(const QString &APath, qint32 AMax) = 0;
    virtual void ArrayBelowMin(const QString &APath, qint32 AMin) = 0;
    virtual void IntegerAboveMax(const QString &APath, qint32 AMax) = 0;
    virtual void IntegerBelowMin(const QString &APath, qint32 AMin) = 0;
    virtual void FloatAboveMax(const QString &APath, double AMax) = 0;
    virtual void FloatBelowMin(const QString &APath, double AMin) = 0;
    virtual void ReadonlySet(const QString &APath) = 0;
    virtual void RequiredMissing(const QString &APath) = 0;
    virtual void TextAboveMax(const QString &APath, qint32 AMax) = 0;
    virtual void TextBelowMin(const QString &APath, qint32 AMin) = 0;
};
using IRestConstraintsValidatorFailCallbackPtr = std::shared_ptr<IRestConstraintsValidatorFailCallback>;

// Base of every payload class.
class TSerializableObject : public TBaseSerializableObject
{
    KRD_SERIALIZABLE(TSerializableObject, TBaseSerializableObject, "uSOClasses")
public:
    enum TObjectState : quint8 { osNone, osNewOrModified, osDeleted };

    TSerializableObject() = default;

    TObjectState ObjectState() const { return FObjectState; }
    void SetObjectState(TObjectState AValue) { FObjectState = AValue; }
    const QXNullable<qint64> &TempID() const { return FTempID; }
    void SetTempID(const QXNullable<qint64> &AValue) { FTempID = AValue; }

    // The key member's value: null without a key member or with a null nullable key;
    // plain integer keys give their value; other key kinds fail with "Invalid Key Field Type".
    QXNullable<qint64> KeyFieldValue() const;

    // The member with this JSON key (without regard to case) as a variant; Empty when no
    // member matches or the member is null. Arrays, objects and streams fail with
    // "Unsupported type".
    Variant GetFieldValue(const QString &AJsonFieldName) const;
    // The public property of this name (without regard to case) as a variant: an array
    // gives its elements as one text joined by JsonArraySeparator, an object goes through
    // ObjectToVariant; Empty when no property matches.
    Variant GetPropertyValue(const QString &APropertyName) const;
    // True with the cell value when the named property holds one; else false and nullptr.
    bool GetPropertyCellValue(const QString &APropertyName, TSORestBaseCellValue *&ACellValue) const;

    // Copies ANewObject's key value into this object's key member. Nothing happens when
    // ANewObject has no key member; the value is dropped when this object has none.
    void SetID(const TSerializableObject &ANewObject);

    // Adds AWeight times AObject's numeric members to this object's: plain integers are
    // rounded half to even, nullable members change only where AObject has a value. Key
    // members, read-only members and the keys in AExcludedFields (exact case) are left
    // alone. AObject must be of exactly this class ("Adding type mismatch").
    void AddUpValues(const TSerializableObject &AObject, double AWeight, const QStringList &AExcludedFields = {});
    // Divides the same members by ADivider; integers are rounded half to even and nulls
    // stay null. A divider of 0 (or NaN) fails before any member changes.
    void DivideValues(double ADivider, const QStringList &AExcludedFields = {});

    // True when this object and its nested objects satisfy their constraints. On the first
    // failure AFailCallback (may be null) hears of it, APropertyName becomes the dotted path
    // of the failing member and the result is false. On entry APropertyName is the path prefix
    // (normally empty); it is left as it was on success. Required and read-only members are
    // checked only when ACheckTypes holds rcRequired or rcReadonly.
    bool ValidateRestConstraints(QString &APropertyName, const IRestConstraintsValidatorFailCallbackPtr &AFailCallback,
                                 TRestConstraintTypes ACheckTypes) const;
    // The same on a possibly missing object: no object reports ObjectMissing and is false.
    static bool ValidateRestConstraints(const TSerializableObject *AObject, QString &APropertyName,
                                        const IRestConstraintsValidatorFailCallbackPtr &AFailCallback,
                                        TRestConstraintTypes ACheckTypes);

    // Hooks; empty here. When they run: uSO.h.
    virtual void DoBeforeSerialize() {}
    virtual void DoBeforeDeserialize() {}
    virtual void DoBeforePatch() {}
    // The JSON object just written; strings added to it are allocated with AAllocator.
    virtual void DoAfterSerialize(TJsonValue &AJsonObject, TJsonAllocator &AAllocator)
    {
        (void)AJsonObject;
        (void)AAllocator;
    }
    virtual void DoAfterDeserialize(const TJsonValue &AJsonObject) { (void)AJsonObject; }
    virtual void DoAfterPatch(const TJsonValue &AJsonObject) { (void)AJsonObject; }

    // Makes this object a copy of ASource through JSON. No deserialisation hook runs;
    // members that ASource does not write (nulls, empty arrays, nil objects) are reset.
    virtual void Assign(TSerializableObject &ASource);

protected:
    // A member object as a variant; no object converts here ("Unsupported value type").
    virtual void ObjectToVariant(const TSerializableObject *AObject, Variant &AValue) const;

private:
    TObjectState FObjectState = osNone;
    QXNullable<qint64> FTempID;

    static void DefineProperties(TPropertyTable<TSerializableObject> &t)
    {
        t.Add("ObjectState", &TSerializableObject::ObjectState);
        t.Add("TempID", &TSerializableObject::TempID);
        t.Add("KeyFieldValue", &TSerializableObject::KeyFieldValue);
    }
};

// ---------------------------------------------------------------------------------------
// The registry and the member-table caches (process-wide, one lock).

class TRttiCacheList
{
public:
    static const TRttiFieldCache &GetFieldCache(const TClassInfo &AClass);
    static const TRttiFieldCache &GetFieldCache(const TBaseSerializableObject &AObject)
    {
        return GetFieldCache(AObject.ClassType());
    }
    // The class's public properties, built and stored on first request.
    static const TRttiPropertyCache &GetPropertyCache(const TClassInfo &AClass);
    static const TRttiPropertyCache &GetPropertyCache(const TBaseSerializableObject &AObject)
    {
        return GetPropertyCache(AObject.ClassType());
    }
    // The first member flagged as key, or nullptr.
    static const TRttiCachedField *GetKeyField(const TClassInfo &AClass);
    static const TRttiCachedField *GetKeyField(const TBaseSerializableObject &AObject)
    {
        return GetKeyField(AObject.ClassType());
    }
    // The class registered under exactly this name (case-sensitive), or nullptr.
    static const TClassInfo *GetClass(const QString &AClassName);
    static const TClassInfo *GetClass(std::string_view AClassNameUtf8);
    // An equal name replaces the earlier entry.
    static void RegisterClass(const TClassInfo &AClass);
    static void UnregisterClass(const TClassInfo &AClass);
};

template <class T>
void RegisterSerializableClass()
{
    TRttiCacheList::RegisterClass(T::StaticClassInfo());
}

// Registers the classes of this unit (TSerializableObject and the cell formatting classes).
void RegisterSOClasses();

// ---------------------------------------------------------------------------------------
// Byte stream member; in JSON one string of Base64 text.

class TSerializableStream
{
public:
    TSerializableStream() = default;
    virtual ~TSerializableStream() = default;
    TSerializableStream(const TSerializableStream &) = delete;
    TSerializableStream &operator=(const TSerializableStream &) = delete;

    const QByteArray &Data() const { return FData; }
    void SetData(const QByteArray &AData);
    qint64 Size() const { return FData.size(); }
    qint64 Position() const { return FPosition; }
    void SetPosition(qint64 APosition);
    // Reads up to ACount bytes from the position; the number read.
    qint64 Read(char *ABuffer, qint64 ACount);
    // Writes at the position (growing the stream); the number written.
    qint64 Write(const char *ABuffer, qint64 ACount);
    void Clear();
    bool LoadFromFile(const QString &AFileName);
    bool SaveToFile(const QString &AFileName) const;

    // Rewinds and gives all bytes as Base64 with CR LF after every 76 characters.
    QString GetForJson();
    QByteArray GetForJsonUtf8();
    // Rewinds, decodes the Base64 text (line breaks ignored) from position 0, rewinds.
    void SetFromJson(const QString &AData);
    void SetFromJson(const char *AData, qsizetype ALength);

private:
    QByteArray FData;
    qint64 FPosition = 0;
};

// ---------------------------------------------------------------------------------------
// Cell formatting: colour, font, frame and value of one grid cell.

class TSORestBaseColor : public TSerializableObject
{
    KRD_SERIALIZABLE(TSORestBaseColor, TSerializableObject, "uSOClasses")
public:
    QXNullable<qint32> Color;   // TColor: red in the low byte; negative = a system colour
    QXNullable<QString> Html;

    // Sets the colour and its HTML text.
    void SetColor(TColor AColor);
    // A new colour set from aBaseColor's colour (which must have a value); nullptr for nullptr.
    static std::unique_ptr<TSORestBaseColor> CreateFrom(const TSORestBaseColor *aBaseColor);

private:
    static void DefineMembers(TMemberTable<TSORestBaseColor> &t)
    {
        t.Add("Color", &TSORestBaseColor::Color);
        t.Add("Html", &TSORestBaseColor::Html);
    }
};

class TSORestBaseFont : public TSerializableObject
{
    KRD_SERIALIZABLE(TSORestBaseFont, TSerializableObject, "uSOClasses")
public:
    std::unique_ptr<TSORestBaseColor> Color;
    bool Underline = false;
    bool Italic = false;
    bool StrikeOut = false;
    bool Bold = false;

    // Creates the colour when missing.
    void SetColor(TColor AColor);
    // A copy (colour and flags); nullptr for nullptr.
    static std::unique_ptr<TSORestBaseFont> CreateFrom(const TSORestBaseFont *aBaseFont);

private:
    static void DefineMembers(TMemberTable<TSORestBaseFont> &t)
    {
        t.Add("Color", &TSORestBaseFont::Color);
        t.Add("Underline", &TSORestBaseFont::Underline);
        t.Add("Italic", &TSORestBaseFont::Italic);
        t.Add("StrikeOut", &TSORestBaseFont::StrikeOut);
        t.Add("Bold", &TSORestBaseFont::Bold);
    }
};

class TSORestBaseCellFrame : public TSerializableObject
{
    KRD_SERIALIZABLE(TSORestBaseCellFrame, TSerializableObject, "uSOClasses")
public:
    std::unique_ptr<TSORestBaseColor> Color;
    bool Bottom = false;
    bool Left = false;
    bool Right = false;
    bool Top = false;
    QXNullable<qint32> Width;

    // Creates the colour when missing.
    void SetColor(TColor AColor);
    // A copy (colour, sides and width); nullptr for nullptr.
    static std::unique_ptr<TSORestBaseCellFrame> CreateFrom(const TSORestBaseCellFrame *aBaseCellFrame);

private:
    static void DefineMembers(TMemberTable<TSORestBaseCellFrame> &t)
    {
        t.Add("Color", &TSORestBaseCellFrame::Color);
        t.Add("Bottom", &TSORestBaseCellFrame::Bottom);
        t.Add("Left", &TSORestBaseCellFrame::Left);
        t.Add("Right", &TSORestBaseCellFrame::Right);
        t.Add("Top", &TSORestBaseCellFrame::Top);
        t.Add("Width", &TSORestBaseCellFrame::Width);
    }
};

class TSORestBaseCellValue : public TSerializableObject
{
    KRD_SERIALIZABLE(TSORestBaseCellValue, TSerializableObject, "uSOClasses")
public:
    std::unique_ptr<TSORestBaseColor> CellColor;
    std::unique_ptr<TSORestBaseFont> Font;
    QXNullable<QString> Hint;
    std::unique_ptr<TSORestBaseCellFrame> InnerBorder;
    QXNullable<qint32> UIStyleID;

    // Makes this cell's format a copy of aBaseCellValue's.
    void Fill(const TSORestBaseCellValue &aBaseCellValue);
    // Each creates the colour or font when missing.
    void SetCellColor(TColor AColor);
    void SetFontColor(TColor AColor);
    void SetFontBold(bool AValue);
    void SetFontItalic(bool AValue);
    void SetFontStrikeOut(bool AValue);
    void SetFontUnderline(bool AValue);

private:
    TSORestBaseFont &EnsureFont();

    static void DefineMembers(TMemberTable<TSORestBaseCellValue> &t)
    {
        t.Add("CellColor", &TSORestBaseCellValue::CellColor);
        t.Add("Font", &TSORestBaseCellValue::Font);
        t.Add("Hint", &TSORestBaseCellValue::Hint);
        t.Add("InnerBorder", &TSORestBaseCellValue::InnerBorder);
        t.Add("uiStyleId", &TSORestBaseCellValue::UIStyleID);
    }
};

// ---------------------------------------------------------------------------------------
// Array helpers available to every payload class.

template <class T>
void FreeArrayObjects(std::vector<std::unique_ptr<T>> &AArray)
{
    AArray.clear();
}

template <class T>
void RemoveArrayValue(std::vector<T> &AArray, const T &AValue)
{
    std::erase(AArray, AValue);
}

// ---------------------------------------------------------------------------------------
// Edit snapshot and JSON comparison.

enum TCompareResult : quint8 { crEqual, crValueDiff, crFieldDiff };

class TJsonComparer
{
public:
    // Two-way structural comparison; nullptr (or a JSON null) is "no object".
    static TCompareResult Compare(const TJsonValue *AObject1, const TJsonValue *AObject2, bool AFlatPropertiesOnly);
    // Writes both objects (no forced class name) and compares the trees.
    static TCompareResult Compare(TSerializableObject *AObject1, TSerializableObject *AObject2,
                                  bool AFlatPropertiesOnly);
};

class ISerializableObjectEditor
{
public:
    virtual ~ISerializableObjectEditor() = default;
    virtual bool IsModified() = 0;
    virtual void StartEditing() = 0;
    virtual void RestartEditing() = 0;
    virtual void CancelEditing() = 0;
    virtual void EndEditing() = 0;
};

// Keeps a JSON snapshot of an object (not owned) to tell changes and to undo them.
class TSerializableObjectEditor : public ISerializableObjectEditor
{
public:
    explicit TSerializableObjectEditor(TSerializableObject *ASerializableObject);
    ~TSerializableObjectEditor() override;

    bool IsModified() override;       // throws "StartEditing not called!" without a snapshot
    void StartEditing() override;     // keeps an existing snapshot
    void RestartEditing() override;
    void CancelEditing() override;    // reads the snapshot back (hooks run), drops it
    void EndEditing() override;

    bool HasSnapshot() const { return FStartEditingObject != nullptr; }

private:
    std::unique_ptr<TJsonDocument> FStartEditingObject;
    TSerializableObject *FSerializableObject;
};

// ---------------------------------------------------------------------------------------
// Template definitions.

template <class T, class M>
const TClassInfo *krd::so::TFieldAccessor<T, M>::DeclaredClass() const
{
    if constexpr (IsObjectPtr<M>)
        return &IsUniquePtr<M>::Element::StaticClassInfo();
    else if constexpr (IsObjectArray<M>)
        return &IsUniquePtr<typename IsVector<M>::Element>::Element::StaticClassInfo();
    else
        return nullptr;
}

template <class C, class P>
TClassInfo TClassInfo::Make(const char *AUnitName, QString AClassName)
{
    static_assert(std::is_base_of_v<P, C>, "the parent named in KRD_SERIALIZABLE must be the class's base");
    static_assert(std::is_base_of_v<TSerializableObject, C>, "serialisable classes derive from TSerializableObject");

    // DefineMembers is optional: a class without one inherits the parent's function, which
    // is then not called for this class.
    TDefineFunc define = nullptr;
    using TOwn = void (*)(TMemberTable<C> &);
    using TInherited = decltype(&P::DefineMembers);
    if constexpr (std::is_same_v<decltype(&C::DefineMembers), TOwn>)
        define = &TClassInfo::DefineOwnMembers<C>;
    else
        static_assert(std::is_same_v<decltype(&C::DefineMembers), TInherited>,
                      "DefineMembers takes TMemberTable<ThisClass>&");

    // DefineProperties is optional as well.
    TDefinePropertiesFunc defineProperties = nullptr;
    if constexpr (std::is_same_v<decltype(&C::DefineProperties), void (*)(TPropertyTable<C> &)>)
        defineProperties = &TClassInfo::DefineOwnProperties<C>;

    TCreateFunc create = nullptr;
    if constexpr (!std::is_abstract_v<C> && requires { new C(); })
        create = &TClassInfo::CreateObject<C>;

    constexpr bool overrides =
        !std::is_same_v<decltype(&C::DoAfterSerialize), void (TSerializableObject::*)(TJsonValue &, TJsonAllocator &)>;
    constexpr bool overridesBeforeDeserialize =
        !std::is_same_v<decltype(&C::DoBeforeDeserialize), void (TSerializableObject::*)()>;

    return TClassInfo(std::move(AClassName), QString::fromUtf8(AUnitName), &P::StaticClassInfo, create, define,
                      typeid(C), overrides, defineProperties, overridesBeforeDeserialize);
}
