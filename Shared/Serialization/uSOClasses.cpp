/*
 * Describes serializable classes at run time and builds the generic object operations on those
 * descriptions. Each class has a static TClassInfo; TRttiCacheList turns it, on first use, into a
 * field cache and a property cache that list the class's own members before the inherited ones.
 * Field lookup by name, key copy, weighted sums, constraint checks and cell values all walk these
 * caches and reach the data through a member accessor and an untyped address, so the stored kind
 * must match the real C++ type. Assignment, comparison and edit snapshots go through JSON trees
 * instead.
 */
#include "uSOClasses.h"

#include "uColorToHtml.h"
#include "uExceptions.h"
#include "uFormatSettings.h"
#include "uSO.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>

// ---------------------------------------------------------------------------------------
// Member accessors: operations a kind does not have are programming errors.

namespace {
// Being noreturn, it lets the value-returning defaults below consist of this one call, with no
// dummy result to return.
[[noreturn]] void WrongKind(const char *AOperation)
{
    throw Exception(QStringLiteral("Member accessor: %1 does not apply to this member kind").arg(QLatin1String(AOperation)));
}
} // namespace

// These defaults form the whole accessor interface; an accessor overrides the operations its kind
// supports, and calling one it left alone throws with the operation's name.
qint64 TMemberAccessor::GetOrdinal(const void *) const { WrongKind("GetOrdinal"); }
void TMemberAccessor::SetOrdinal(void *, qint64) const { WrongKind("SetOrdinal"); }
size_t TMemberAccessor::ArrayCount(const void *) const { WrongKind("ArrayCount"); }
qint64 TMemberAccessor::ArrayOrdinal(const void *, size_t) const { WrongKind("ArrayOrdinal"); }
void TMemberAccessor::ArraySetOrdinals(void *, const std::vector<qint64> &) const { WrongKind("ArraySetOrdinals"); }
TSerializableObject *TMemberAccessor::ArrayObject(const void *, size_t) const { WrongKind("ArrayObject"); }
void TMemberAccessor::ArrayClear(void *) const { WrongKind("ArrayClear"); }
void TMemberAccessor::ArrayStoreObjects(void *, std::vector<std::unique_ptr<TSerializableObject>> &&) const
{
    WrongKind("ArrayStoreObjects");
}
// Answers null instead of throwing, so this question can be put to an accessor of any kind.
const TClassInfo *TMemberAccessor::DeclaredClass() const { return nullptr; }
TSerializableObject *TMemberAccessor::GetObject(const void *) const { WrongKind("GetObject"); }
void TMemberAccessor::SetObject(void *, std::unique_ptr<TSerializableObject>) const { WrongKind("SetObject"); }
TSerializableStream *TMemberAccessor::GetStream(const void *) const { WrongKind("GetStream"); }
void TMemberAccessor::FreeStream(void *) const { WrongKind("FreeStream"); }
TSerializableStream *TMemberAccessor::NewStream(void *) const { WrongKind("NewStream"); }

// ---------------------------------------------------------------------------------------
// Member declarations

TMemberDeclaration &TMemberDeclaration::Key(bool AIsKeyField)
{
    // Like the other declaration methods, it writes into the field description and returns this
    // declaration, so calls can be chained in one expression.
    FField.FIsKeyField = AIsKeyField;
    return *this;
}

TMemberDeclaration &TMemberDeclaration::DBField(const char *ADBFieldName)
{
    FField.FDBFieldName = QString::fromUtf8(ADBFieldName);
    return *this;
}

namespace {
// Works out which limits apply from the pair itself. A zero AMax means no upper limit: (1, 0)
// checks a minimum of 1 alone, and (0, 10) checks both ends. A pair such as (5, 5), not ascending
// and with a non-zero maximum, switches on neither limit. The required and readonly flags are
// independent of the range.
template <class T>
TRestConstraintTypes RangeConstraints(T AMin, T AMax, bool AIsRequired, bool AIsReadonly)
{
    TRestConstraintTypes types;
    if (AMin < AMax || AMax == 0)
        types.Include(rcMin);
    if (AMax != 0 && AMin < AMax)
        types.Include(rcMax);
    if (AIsRequired)
        types.Include(rcRequired);
    if (AIsReadonly)
        types.Include(rcReadonly);
    return types;
}
} // namespace

TMemberDeclaration &TMemberDeclaration::Constraints(qint32 AMin, qint32 AMax, bool AIsRequired, bool AIsReadonly)
{
    // Replaces the whole constraint set, so the last Constraints call in a chain decides. The
    // bounds are stored even when their flag is off; the flags tell whether they count.
    FField.FRestConstraintTypes = RangeConstraints(AMin, AMax, AIsRequired, AIsReadonly);
    FField.FRestConstraintMin = Variant(AMin);
    FField.FRestConstraintMax = Variant(AMax);
    return *this;
}

TMemberDeclaration &TMemberDeclaration::Constraints(double AMin, double AMax, bool AIsRequired, bool AIsReadonly)
{
    FField.FRestConstraintTypes = RangeConstraints(AMin, AMax, AIsRequired, AIsReadonly);
    FField.FRestConstraintMin = Variant(AMin);
    FField.FRestConstraintMax = Variant(AMax);
    return *this;
}

TMemberDeclaration &TMemberDeclaration::Constraints(bool AIsRequired, bool AIsReadonly)
{
    // Sets the flags without a range: 1 and 0 are stored as bounds, but rcMin and rcMax stay out
    // of the set, so the validator does not look at them.
    TRestConstraintTypes types;
    if (AIsRequired)
        types.Include(rcRequired);
    if (AIsReadonly)
        types.Include(rcReadonly);
    FField.FRestConstraintTypes = types;
    FField.FRestConstraintMin = Variant(qint32(1));
    FField.FRestConstraintMax = Variant(qint32(0));
    return *this;
}

// ---------------------------------------------------------------------------------------
// Class descriptions

TClassInfo::TClassInfo(QString AClassName, QString AUnitName, TParentFunc AParent, TCreateFunc ACreate,
                       TDefineFunc ADefineMembers, const std::type_info &ATypeInfo, bool AOverridesAfterSerialize,
                       TDefinePropertiesFunc ADefineProperties, bool AOverridesBeforeDeserialize)
    : FClassName(std::move(AClassName)), FClassNameUtf8(FClassName.toUtf8()), FUnitName(std::move(AUnitName)),
      FParent(AParent), FCreate(ACreate), FDefineMembers(ADefineMembers), FTypeInfo(ATypeInfo),
      FOverridesAfterSerialize(AOverridesAfterSerialize), FOverridesBeforeDeserialize(AOverridesBeforeDeserialize),
      FDefineProperties(ADefineProperties)
{
}

QString TClassInfo::QualifiedClassName() const
{
    // A class without a unit name gets no leading dot.
    return FUnitName.isEmpty() ? FClassName : FUnitName + QLatin1Char('.') + FClassName;
}

// Walks up the parent chain and compares addresses, not names, so it relies on each class having a
// single TClassInfo object. A class counts as inheriting from itself.
bool TClassInfo::InheritsFrom(const TClassInfo &AClass) const
{
    for (const TClassInfo *c = this; c; c = c->ClassParent()) {
        if (c == &AClass)
            return true;
    }
    return false;
}

// Gives an empty pointer for a class registered without a create function, such as the root class
// below, so callers must test the result.
std::unique_ptr<TSerializableObject> TClassInfo::CreateInstance() const
{
    return std::unique_ptr<TSerializableObject>(FCreate ? FCreate() : nullptr);
}

const TClassInfo &TBaseSerializableObject::StaticClassInfo()
{
    // The root of the class tree, with no parent, create function or members. As a function-local
    // static it is built once, on first use, which keeps it independent of the order in which
    // static objects are initialised.
    static const TClassInfo info(QStringLiteral("TBaseSerializableObject"), QStringLiteral("uSOClasses"), nullptr,
                                 nullptr, nullptr, typeid(TBaseSerializableObject), false);
    return info;
}

// Linear search that ignores case. The first match wins, and since own members come before
// inherited ones, that is the most derived member. IndexOfKey is the exact-case counterpart. On
// failure ACachedField is set to null, so no stale pointer is left behind.
bool TRttiFieldCache::Find(const QString &AJsonFieldName, const TRttiCachedField *&ACachedField) const
{
    for (const TRttiCachedField &field : FRttiFieldList) {
        if (field.JsonFieldName().compare(AJsonFieldName, Qt::CaseInsensitive) == 0) {
            ACachedField = &field;
            return true;
        }
    }
    ACachedField = nullptr;
    return false;
}

namespace {

// Mixes in one byte at a time. The cast to quint8 keeps bytes above 127 from being sign-extended,
// so UTF-8 keys hash the same whether char is signed or not. BuildKeyIndex and IndexOfKey must
// share this function, or stored keys would not be found.
size_t KeyHash(std::string_view AKey)
{
    size_t hash = 14695981039346656037ull;
    for (const char c : AKey)
        hash = (hash ^ quint8(c)) * 1099511628211ull;
    return hash;
}

} // namespace

// Looks a key up in an open-addressing hash table with linear probing, comparing bytes exactly. A
// slot holds the field index plus one, so 0 can mean empty. The result is the first field with
// that key; later fields with the same key hang on FSameKeyNext. The result is -1 when the key is
// unknown or the index has not been built.
int TRttiFieldCache::IndexOfKey(std::string_view AKeyUtf8) const
{
    if (FKeySlots.empty())
        return -1;
    // The table size is a power of two, so masking replaces the modulo and also wraps the probe
    // around at the end.
    const size_t mask = FKeySlots.size() - 1;
    // The loop has no end condition of its own: it stops because BuildKeyIndex keeps at least half
    // of the slots empty, so a probe meets a 0 sooner or later.
    for (size_t slot = KeyHash(AKeyUtf8) & mask;; slot = (slot + 1) & mask) {
        const qint32 entry = FKeySlots[slot];
        if (entry == 0)
            return -1;
        const QByteArray &key = FRttiFieldList[size_t(entry - 1)].JsonFieldNameUtf8();
        if (size_t(key.size()) == AKeyUtf8.size() && std::memcmp(key.constData(), AKeyUtf8.data(), AKeyUtf8.size()) == 0)
            return entry - 1;
    }
}

// Builds the hash table for IndexOfKey. It must run after the field list is final, because the
// slots refer to fields by position. Fields sharing a key take one slot, and the rest are linked
// in list order.
void TRttiFieldCache::BuildKeyIndex()
{
    const size_t count = FRttiFieldList.size();
    FSameKeyNext.assign(count, -1);
    size_t slots = 8;
    // At least two slots per field: 4 fields get 8 slots, 5 fields need 10 and get 16. This leaves
    // the empty slots that end a probe.
    while (slots < count * 2)
        slots *= 2;
    FKeySlots.assign(slots, 0);
    for (size_t i = 0; i < count; ++i) {
        const QByteArray &key = FRttiFieldList[i].JsonFieldNameUtf8();
        const std::string_view view(key.constData(), size_t(key.size()));
        // Searches the table while it is still being filled, so it finds just the fields placed
        // before this one.
        const int first = IndexOfKey(view);
        if (first >= 0) {
            // Goes to the tail of the chain so that the order stays most derived first. Only the
            // first field of a chain has a slot.
            int last = first;
            while (FSameKeyNext[size_t(last)] >= 0)
                last = FSameKeyNext[size_t(last)];
            FSameKeyNext[size_t(last)] = qint32(i);
            continue;
        }
        size_t slot = KeyHash(view) & (slots - 1);
        while (FKeySlots[slot] != 0)
            slot = (slot + 1) & (slots - 1);
        FKeySlots[slot] = qint32(i + 1);
    }
    // One entry per field in the same order, repeated keys included, so a position here is also a
    // position in the field list.
    FKeys.clear();
    for (const TRttiCachedField &field : FRttiFieldList)
        FKeys.emplace_back(field.JsonFieldNameUtf8().constData(), size_t(field.JsonFieldNameUtf8().size()));
}

// The same case-blind, first-match search as for fields. GetPropertyCache puts declared properties
// ahead of plain members, so a declared one is found first.
bool TRttiPropertyCache::Find(const QString &APropertyName, const TRttiCachedProperty *&AProperty) const
{
    for (const TRttiCachedProperty &property : FRttiPropertyList) {
        if (property.Name().compare(APropertyName, Qt::CaseInsensitive) == 0) {
            AProperty = &property;
            return true;
        }
    }
    AProperty = nullptr;
    return false;
}

// ---------------------------------------------------------------------------------------
// Registry and caches

namespace {

// Owns the caches and the name table, all behind one lock. The lock is recursive because building
// a field cache asks for the parent's, and building a property cache asks for the field cache, on
// the same thread. The unique_ptr values keep each cache at a fixed address while the maps grow,
// so the pointers published in TClassInfo stay valid.
struct TRegistry
{
    std::recursive_mutex Lock;
    // The transparent std::less<> lets GetClass search with a string_view, without building a
    // std::string first.
    std::map<std::string, const TClassInfo *, std::less<>> Classes;
    std::map<const TClassInfo *, std::unique_ptr<TRttiFieldCache>> FieldCaches;
    std::map<const TClassInfo *, std::unique_ptr<TRttiPropertyCache>> PropertyCaches;
};

TRegistry &Registry()
{
    // Created on first use, so classes may register themselves during static initialisation,
    // before other globals here are ready.
    static TRegistry registry;
    return registry;
}

// Adjusts the first letter of a key: style 1 makes it a capital, style 2 a small letter, and style
// 0 keeps the key. Only ASCII letters change, by the fixed distance of 32: 'n' is 110 and becomes
// 78, 'N'. The style is read while a field cache is being built, so a later change does not reach
// caches that already exist.
QString StyledKey(const QString &AKey)
{
    if (AKey.isEmpty() || JsonKeyStyle == 0)
        return AKey;
    QString key = AKey;
    const char16_t first = key.at(0).unicode();
    if (JsonKeyStyle == 1 && first >= u'a' && first <= u'z')
        key[0] = QChar(char16_t(first - 32));
    else if (JsonKeyStyle == 2 && first >= u'A' && first <= u'Z')
        key[0] = QChar(char16_t(first + 32));
    return key;
}

} // namespace

// Returns the field cache, building it on the first request. Uses double-checked locking: the
// usual path is one atomic load, and the lock is taken only while the cache is missing.
const TRttiFieldCache &TRttiCacheList::GetFieldCache(const TClassInfo &AClass)
{
    // Acquire pairs with the release store at the end, so a thread that sees the pointer also sees
    // the finished cache behind it.
    if (const TRttiFieldCache *cache = AClass.FFieldCache.load(std::memory_order_acquire))
        return *cache;

    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    // Another thread may have built the cache while this one waited for the lock; without this
    // second look it would be replaced and references already handed out would dangle.
    if (const TRttiFieldCache *cache = AClass.FFieldCache.load(std::memory_order_acquire))
        return *cache;

    auto cache = std::make_unique<TRttiFieldCache>();
    cache->FRttiType = &AClass;
    std::vector<TRttiCachedField> &fields = cache->FRttiFieldList;
    if (AClass.FDefineMembers) {
        AClass.FDefineMembers(fields);
        for (TRttiCachedField &field : fields) {
            // Only the class's own keys are styled here. Inherited fields are copied from the
            // parent's cache, where this has already been done. The UTF-8 key must be derived
            // after the styling, since the hash index and the shadow test use it.
            field.FJsonFieldName = StyledKey(field.FJsonFieldName);
            field.FJsonKey = field.FJsonFieldName.toUtf8();
        }
    }
    if (const TClassInfo *parent = AClass.ClassParent()) {
        // Recursion up the parent chain. Appending the inherited fields after the own ones gives
        // the most-derived-first order that Find, GetKeyField and the shadow test depend on.
        const std::vector<TRttiCachedField> &inherited = GetFieldCache(*parent).SerializableFields();
        fields.insert(fields.end(), inherited.begin(), inherited.end());
    }
    // A key repeated in the chain is written once, from the most derived member.
    for (size_t i = 0; i < fields.size(); ++i) {
        // Set again for each field, because copies from the parent carry the flag worked out for
        // the parent's list. With own member B and inherited A and B, the list is B, A, B and the
        // last one is marked.
        fields[i].FShadowed = false;
        for (size_t j = 0; j < i; ++j) {
            if (fields[j].FJsonKey == fields[i].FJsonKey) {
                fields[i].FShadowed = true;
                break;
            }
        }
    }

    // Needs the complete list with its final keys, so it comes after the parent's fields have been
    // added.
    cache->BuildKeyIndex();

    const TRttiFieldCache *result = cache.get();
    // Ownership passes to the registry before the pointer is published; moving the unique_ptr does
    // not move the cache, so result stays valid.
    registry.FieldCaches[&AClass] = std::move(cache);
    AClass.FFieldCache.store(result, std::memory_order_release);
    return *result;
}

// Builds the property list with the same locking scheme as GetFieldCache. Declared properties come
// first, from the most derived class upwards, followed by one property for each member that is not
// shadowed and whose name is still free.
const TRttiPropertyCache &TRttiCacheList::GetPropertyCache(const TClassInfo &AClass)
{
    if (const TRttiPropertyCache *cache = AClass.FPropertyCache.load(std::memory_order_acquire))
        return *cache;

    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    if (const TRttiPropertyCache *cache = AClass.FPropertyCache.load(std::memory_order_acquire))
        return *cache;

    auto cache = std::make_unique<TRttiPropertyCache>();
    cache->FRttiType = &AClass;
    std::vector<TRttiCachedProperty> &properties = cache->FRttiPropertyList;
    // Parents are walked here because each define function adds only to the list it is given; the
    // order makes a derived declaration win over an inherited one with the same name.
    for (const TClassInfo *c = &AClass; c; c = c->ClassParent()) {
        if (c->FDefineProperties)
            c->FDefineProperties(properties);
    }
    // Every member is a public property named as its key, unless a declared one has the name.
    for (const TRttiCachedField &field : GetFieldCache(AClass).SerializableFields()) {
        const TRttiCachedProperty *existing = nullptr;
        // The search ignores case, so a declared property "total" also keeps out a member with the
        // key "Total". It sees the members added earlier in this loop as well.
        if (field.IsShadowed() || cache->Find(field.JsonFieldName(), existing))
            continue;
        TRttiCachedProperty &property = properties.emplace_back();
        property.FValueType = field.ValueType();
        property.FName = field.JsonFieldName();
        property.FRttiProperty = field.FRttiField;
        // The accessor is captured on its own, so the reader does not refer to the loop's field.
        // It passes the member's own address to the callback, without a copy of the value.
        property.FRead = [accessor = field.FRttiField](const TBaseSerializableObject *AObject,
                                                       const std::function<void(const void *)> &AUse) {
            AUse(accessor->Address(AObject));
        };
    }

    const TRttiPropertyCache *result = cache.get();
    registry.PropertyCaches[&AClass] = std::move(cache);
    AClass.FPropertyCache.store(result, std::memory_order_release);
    return *result;
}

// Returns the first key in the list, so a key declared in a derived class takes precedence over an
// inherited one. Null means the class has no key.
const TRttiCachedField *TRttiCacheList::GetKeyField(const TClassInfo &AClass)
{
    for (const TRttiCachedField &field : GetFieldCache(AClass).SerializableFields()) {
        if (field.IsKeyField())
            return &field;
    }
    return nullptr;
}

// Exact, case-sensitive lookup by the unqualified class name. Returns null for a name that is not
// registered.
const TClassInfo *TRttiCacheList::GetClass(std::string_view AClassNameUtf8)
{
    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    const auto it = registry.Classes.find(AClassNameUtf8);
    return it == registry.Classes.end() ? nullptr : it->second;
}

const TClassInfo *TRttiCacheList::GetClass(const QString &AClassName)
{
    // The local byte array must outlive the call, because the view passed on points into it.
    const QByteArray name = AClassName.toUtf8();
    return GetClass(std::string_view(name.constData(), size_t(name.size())));
}

// Stores the address, so AClass must stay alive as long as it is registered. A second class with
// the same name replaces the first.
void TRttiCacheList::RegisterClass(const TClassInfo &AClass)
{
    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    registry.Classes[AClass.ClassNameUtf8().toStdString()] = &AClass;
}

void TRttiCacheList::UnregisterClass(const TClassInfo &AClass)
{
    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    const auto it = registry.Classes.find(AClass.ClassNameUtf8().toStdString());
    // Removes the entry only if it still belongs to this class. If another class has since
    // registered under the same name, its entry stays.
    if (it != registry.Classes.end() && it->second == &AClass)
        registry.Classes.erase(it);
}

// Puts the base class and the cell formatting classes into the name table, so that GetClass can
// find them.
void RegisterSOClasses()
{
    RegisterSerializableClass<TSerializableObject>();
    RegisterSerializableClass<TSORestBaseColor>();
    RegisterSerializableClass<TSORestBaseFont>();
    RegisterSerializableClass<TSORestBaseCellFrame>();
    RegisterSerializableClass<TSORestBaseCellValue>();
}

// ---------------------------------------------------------------------------------------
// TSerializableObject

QXNullable<qint64> TSerializableObject::KeyFieldValue() const
{
    // Reads the key as a 64-bit value whatever its declared integer width. An empty result means
    // either that the class has no key or that its key is null. A key of a non-integer kind
    // throws.
    const TRttiCachedField *key = TRttiCacheList::GetKeyField(*this);
    if (!key)
        return QXNullable<qint64>();
    const void *p = key->Address(this);
    switch (key->ValueType()) {
    case rftNullableInt64:
        return *static_cast<const QXNullable<qint64> *>(p);
    case rftNullableInteger: {
        // A null key is no key, whatever its width.
        const auto &key32 = *static_cast<const QXNullable<qint32> *>(p);
        return key32.HasValue() ? QXNullable<qint64>(qint64(key32.Value())) : QXNullable<qint64>();
    }
    case rftInteger:
        return qint64(*static_cast<const qint32 *>(p));
    case rftInt64:
        return *static_cast<const qint64 *>(p);
    default:
        throw Exception(QStringLiteral("Invalid Key Field Type"));
    }
}

// Copies through a JSON tree, which is complete before the first member of this object changes.
void TSerializableObject::Assign(TSerializableObject &ASource)
{
    const TJsonDocument tree = Serialize::ToJsonObject(ASource, true, false);
    // Members the source leaves out (null, nil) keep their values.
    Deserialize::DoProcessJSon(this, tree, true);
}

void TSerializableObject::ObjectToVariant(const TSerializableObject *AObject, Variant &AValue) const
{
    (void)AObject;
    (void)AValue;
    // GetPropertyValue comes here for class-typed properties. This implementation has no variant
    // form for an object, so it throws, even for a null one.
    throw Exception(QStringLiteral("Unsupported value type"));
}

// ---------------------------------------------------------------------------------------
// Member values as variants, key copy and the weighted value operations

namespace {

// An unchecked cast: the caller must pick T from the field's kind, because nothing here can detect
// a mismatch.
template <class T>
const T &As(const void *AValue)
{
    return *static_cast<const T *>(AValue);
}

template <class T>
T &As(void *AValue)
{
    return *static_cast<T *>(AValue);
}

bool IsNullableKind(TRttiFieldType AKind)
{
    // Relies on the order of TRttiFieldType: the nullable kinds must stay between
    // rftNullableString and rftNullableBoolean. A kind inserted in that range is treated as
    // nullable.
    return AKind >= rftNullableString && AKind <= rftNullableBoolean && AKind != rftNullableUInt64;
}

bool NullableHasValue(TRttiFieldType AKind, const void *AValue)
{
    bool hasValue = false;
    // WithValueType calls the lambda with a tag for the C++ type behind AKind. The constexpr test
    // keeps HasValue from being compiled for plain types, for which the result stays false.
    krd::so::WithValueType(AKind, [&](auto type) {
        using T = typename decltype(type)::type;
        if constexpr (krd::so::IsNullable<T>::value)
            hasValue = As<T>(AValue).HasValue();
    });
    return hasValue;
}

template <class T>
Variant NullableToVariant(const void *AValue)
{
    const QXNullable<T> &value = As<QXNullable<T>>(AValue);
    return value.HasValue() ? value.AsVariant() : Variant();
}

// A value of kind AKind as a variant; Empty for a null nullable.
Variant ValueToVariant(TRttiFieldType AKind, const void *AValue, const TMemberAccessor &AAccessor)
{
    // Dates and times become their underlying number, enumerations their ordinal and GUIDs their
    // text. The accessor is needed only for enumerations, whose C++ type is not known here. Arrays
    // and objects fall to the default and throw, so GetPropertyValue handles them before calling
    // this.
    switch (AKind) {
    case rftInteger: return Variant(As<qint32>(AValue));
    case rftInt64: return Variant(As<qint64>(AValue));
    case rftString: return Variant(As<QString>(AValue));
    case rftFloat: return Variant(As<double>(AValue));
    case rftDateTime: return Variant(As<TDateTime>(AValue).Value);
    case rftDate: return Variant(As<TDate>(AValue).Value);
    case rftTime: return Variant(As<TTime>(AValue).Value);
    case rftCurrency: return Variant(As<Currency>(AValue));
    case rftBoolean: return Variant(As<bool>(AValue));
    case rftEnumeration: return Variant(AAccessor.GetOrdinal(AValue));
    case rftGuid: return Variant(GuidToString(As<TGUID>(AValue)));
    case rftNullableString: return NullableToVariant<QString>(AValue);
    case rftNullableInt64: return NullableToVariant<qint64>(AValue);
    case rftNullableInteger: return NullableToVariant<qint32>(AValue);
    case rftNullableDouble: return NullableToVariant<double>(AValue);
    case rftNullableCurrency: return NullableToVariant<Currency>(AValue);
    case rftNullableDateTime: return NullableToVariant<TDateTime>(AValue);
    case rftNullableDate: return NullableToVariant<TDate>(AValue);
    case rftNullableTime: return NullableToVariant<TTime>(AValue);
    case rftNullableBoolean: return NullableToVariant<bool>(AValue);
    case rftNullableGuid: {
        const QXNullable<TGUID> &guid = As<QXNullable<TGUID>>(AValue);
        return guid.HasValue() ? Variant(GuidToString(guid.Value())) : Variant();
    }
    default: throw Exception(QStringLiteral("Unsupported type"));
    }
}

// Joins the elements onto AText. The separator depends on whether there is text yet, not on the
// position, so leading empty elements leave no trace: "", "a", "", "b" gives a, two separators,
// then b.
template <class E, class F>
void AppendElements(const void *AArray, QString &AText, F &&AToText)
{
    for (const E &element : As<std::vector<E>>(AArray)) {
        const QString text = AToText(element);
        if (!AText.isEmpty())
            AText += JsonArraySeparator;
        AText += text;
    }
}

// An array as one text: numbers and texts, each after the separator once there is text.
QString ArrayToText(TRttiFieldType AElementKind, const void *AArray)
{
    QString text;
    switch (AElementKind) {
    case rftInteger: AppendElements<qint32>(AArray, text, [](qint32 v) { return QString::number(v); }); break;
    case rftInt64: AppendElements<qint64>(AArray, text, [](qint64 v) { return QString::number(v); }); break;
    case rftString: AppendElements<QString>(AArray, text, [](const QString &v) { return v; }); break;
    case rftFloat: AppendElements<double>(AArray, text, [](double v) { return FloatToStr(v); }); break;
    case rftCurrency: AppendElements<Currency>(AArray, text, [](Currency v) { return FloatToStr(v.ToDouble()); }); break;
    case rftDateTime: AppendElements<TDateTime>(AArray, text, [](TDateTime v) { return FloatToStr(v.Value); }); break;
    case rftDate: AppendElements<TDate>(AArray, text, [](TDate v) { return FloatToStr(v.Value); }); break;
    default: break;   // enumerations and objects add nothing
    }
    return text;
}

// Half to even, as the platform's Round; a result beyond Int64 is an error, not a wrap.
qint64 RoundToInt64(long double AValue)
{
    // Uses the current rounding mode, which is half to even by default: 2.5 becomes 2 and 3.5
    // becomes 4.
    const long double rounded = std::nearbyintl(AValue);
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    // The upper bound is exclusive because 2 to the power 63 is one more than the largest Int64.
    if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L))
        throw Exception(QStringLiteral("Invalid floating point operation"));
    return qint64(rounded);
}

// An Integer member takes the low 32 bits, as the platform's assignment does.
qint32 ToInteger(qint64 AValue)
{
    // Going through unsigned types keeps the low bits without a range check: 4294967297 becomes 1,
    // and 2147483648 becomes -2147483648.
    return qint32(quint32(quint64(AValue)));
}

// ARaw counts raw Currency units, not whole amounts. Callers compute with Raw() values and round
// once, to the smallest unit the type can hold.
Currency RoundToCurrency(long double ARaw)
{
    return Currency::FromRaw(RoundToInt64(ARaw));
}

// Members that AddUpValues and DivideValues leave alone.
bool IsSkippedByValueOperations(const TRttiCachedField &AField, const QStringList &AExcludedFields)
{
    // Summing or dividing a key would change the object's identity. Excluded names must match the
    // styled JSON key exactly, including case, unlike the lookup in Find.
    return AField.IsKeyField() || AField.RestConstraintTypes().Contains(rcReadonly)
           || AExcludedFields.contains(AField.JsonFieldName(), Qt::CaseSensitive);
}

bool IsIntegerKeyKind(TRttiFieldType AKind)
{
    return AKind == rftInteger || AKind == rftInt64 || AKind == rftNullableInteger || AKind == rftNullableInt64;
}

[[noreturn]] void RaiseKeyCast()
{
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

// Widens an integer key to a nullable 64-bit value, the common form that WriteIntegerKey takes.
// The default branch assumes rftNullableInt64, so the kind must have passed IsIntegerKeyKind
// first.
QXNullable<qint64> ReadIntegerKey(TRttiFieldType AKind, const void *AValue)
{
    switch (AKind) {
    case rftInteger: return qint64(As<qint32>(AValue));
    case rftInt64: return As<qint64>(AValue);
    case rftNullableInteger: {
        const QXNullable<qint32> &key = As<QXNullable<qint32>>(AValue);
        return key.HasValue() ? QXNullable<qint64>(qint64(key.Value())) : QXNullable<qint64>();
    }
    default: return As<QXNullable<qint64>>(AValue);
    }
}

// Integer keys of other widths or nullability: the value must fit the target.
void WriteIntegerKey(TRttiFieldType AKind, void *ATarget, const QXNullable<qint64> &AKey)
{
    // A null key counts as fitting, since a nullable 32-bit target can take it; the targets that
    // cannot hold null test for that themselves.
    const bool fits32 = !AKey.HasValue() || (AKey.Value() >= std::numeric_limits<qint32>::min()
                                             && AKey.Value() <= std::numeric_limits<qint32>::max());
    switch (AKind) {
    case rftInteger:
        // A plain Integer can hold neither null nor a wider value: 3000000000 lies above
        // 2147483647 and raises the cast error, leaving the target as it was.
        if (!AKey.HasValue() || !fits32)
            RaiseKeyCast();
        As<qint32>(ATarget) = qint32(AKey.Value());
        break;
    case rftInt64:
        if (!AKey.HasValue())
            RaiseKeyCast();
        As<qint64>(ATarget) = AKey.Value();
        break;
    case rftNullableInteger:
        if (!fits32)
            RaiseKeyCast();
        As<QXNullable<qint32>>(ATarget) = AKey.HasValue() ? QXNullable<qint32>(qint32(AKey.Value())) : QXNullable<qint32>();
        break;
    default:
        As<QXNullable<qint64>>(ATarget) = AKey;
        break;
    }
}

} // namespace

// The name is matched without regard to case, and an unknown name gives an empty variant, the same
// as a null value. An array or object member throws, as ValueToVariant has no case for it;
// GetPropertyValue handles those kinds.
Variant TSerializableObject::GetFieldValue(const QString &AJsonFieldName) const
{
    const TRttiCachedField *field = nullptr;
    if (!TRttiCacheList::GetFieldCache(*this).Find(AJsonFieldName, field))
        return Variant();
    return ValueToVariant(field->ValueType(), field->Address(this), field->RttiField());
}

Variant TSerializableObject::GetPropertyValue(const QString &APropertyName) const
{
    const TRttiCachedProperty *property = nullptr;
    if (!TRttiCacheList::GetPropertyCache(*this).Find(APropertyName, property))
        return Variant();
    Variant result;
    // The value is converted inside the callback, so nothing here uses the AValue pointer after
    // Read has returned.
    property->Read(this, [&](const void *AValue) {
        switch (property->ValueType()) {
        case rftDynArray: result = Variant(ArrayToText(property->ElementType(), AValue)); break;
        // The virtual-style split by kind ends here for objects: the conversion is left to
        // ObjectToVariant, and its exception passes through Read to the caller.
        case rftClass: ObjectToVariant(property->RttiProperty().GetObject(AValue), result); break;
        default: result = ValueToVariant(property->ValueType(), AValue, property->RttiProperty()); break;
        }
    });
    return result;
}

// Returns false for an unknown property, a property that is not an object, a null object and an
// object of another class; ACellValue is then null. On success it points to the object the
// property holds, and the caller does not become its owner.
bool TSerializableObject::GetPropertyCellValue(const QString &APropertyName, TSORestBaseCellValue *&ACellValue) const
{
    ACellValue = nullptr;
    const TRttiCachedProperty *property = nullptr;
    if (!TRttiCacheList::GetPropertyCache(*this).Find(APropertyName, property) || property->ValueType() != rftClass)
        return false;
    property->Read(this, [&](const void *AValue) {
        TSerializableObject *object = property->RttiProperty().GetObject(AValue);
        // The declared type of the property may be a base class, so the actual class of the object
        // is tested before the downcast.
        if (object && object->InheritsFrom(TSORestBaseCellValue::StaticClassInfo()))
            ACellValue = static_cast<TSORestBaseCellValue *>(object);
    });
    return ACellValue != nullptr;
}

// Copies the key of another object into this one. The classes and the key names may differ; only
// the key kinds must agree or both be integers. If either class has no key, nothing changes.
void TSerializableObject::SetID(const TSerializableObject &ANewObject)
{
    const TRttiCachedField *source = TRttiCacheList::GetKeyField(ANewObject);
    if (!source)
        return;
    const TRttiCachedField *target = TRttiCacheList::GetKeyField(*this);
    if (!target)
        return;
    const void *from = source->Address(&ANewObject);
    void *to = target->Address(this);
    if (source->ValueType() == target->ValueType()) {
        if (source->ValueType() == rftEnumeration) {
            // The C++ type of an enumeration is known only to its accessor, so the value travels
            // as an ordinal, read by the source's accessor and written by the target's.
            target->RttiField().SetOrdinal(to, source->RttiField().GetOrdinal(from));
            return;
        }
        // Both sides have the same kind, so one type tag serves both casts. False means that
        // WithValueType has no C++ type for this kind.
        const bool copied = krd::so::WithValueType(source->ValueType(), [&](auto type) {
            using T = typename decltype(type)::type;
            As<T>(to) = As<T>(from);
        });
        if (!copied)
            throw Exception(QStringLiteral("Invalid Key Field Type"));
    } else if (IsIntegerKeyKind(source->ValueType()) && IsIntegerKeyKind(target->ValueType())) {
        // Widths or nullability differ: the value goes through a nullable 64-bit form, and
        // WriteIntegerKey raises if the target cannot hold it.
        WriteIntegerKey(target->ValueType(), to, ReadIntegerKey(source->ValueType(), from));
    } else {
        RaiseKeyCast();
    }
}

void TSerializableObject::AddUpValues(const TSerializableObject &AObject, double AWeight,
                                      const QStringList &AExcludedFields)
{
    // Each field description is used to address both objects, which is valid only if they have the
    // same layout. A derived class is therefore refused as well.
    if (&AObject.ClassType() != &ClassType())
        throw Exception(QStringLiteral("Adding type mismatch"));
    // Where long double is wider than double, this spares large 64-bit integers the rounding that
    // a double needs above 2 to the power 53.
    const long double weight = AWeight;
    for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(*this).SerializableFields()) {
        if (IsSkippedByValueOperations(field, AExcludedFields))
            continue;
        void *self = field.Address(this);
        const void *other = field.Address(&AObject);
        switch (field.ValueType()) {
        case rftInteger:
            // The sum is rounded once, after weighting: 10 + 0.5 * 5 is 12.5 and gives 12, while
            // 11 + 0.5 * 5 is 13.5 and gives 14. A result beyond Int64 throws; one beyond 32 bits
            // keeps its low bits.
            As<qint32>(self) = ToInteger(RoundToInt64(As<qint32>(self) + weight * As<qint32>(other)));
            break;
        case rftInt64:
            As<qint64>(self) = RoundToInt64(As<qint64>(self) + weight * As<qint64>(other));
            break;
        case rftFloat:
            As<double>(self) = As<double>(self) + AWeight * As<double>(other);
            break;
        case rftCurrency:
            // Works on the raw units of both amounts, so the weighted result is rounded to the
            // smallest unit and not to whole amounts.
            As<Currency>(self) = RoundToCurrency(As<Currency>(self).Raw() + weight * As<Currency>(other).Raw());
            break;
        case rftNullableInt64: {
            const QXNullable<qint64> &o = As<QXNullable<qint64>>(other);
            QXNullable<qint64> &s = As<QXNullable<qint64>>(self);
            // A null on the other side adds nothing and leaves this value as it is, even if that
            // is null. A null on this side starts from the default value, so null plus 2 * 3 gives
            // 6.
            if (o.HasValue())
                s = RoundToInt64(s.GetValueOrDefault() + weight * o.Value());
            break;
        }
        case rftNullableInteger: {
            const QXNullable<qint32> &o = As<QXNullable<qint32>>(other);
            QXNullable<qint32> &s = As<QXNullable<qint32>>(self);
            if (o.HasValue())
                s = ToInteger(RoundToInt64(s.GetValueOrDefault() + weight * o.Value()));
            break;
        }
        case rftNullableDouble: {
            const QXNullable<double> &o = As<QXNullable<double>>(other);
            QXNullable<double> &s = As<QXNullable<double>>(self);
            if (o.HasValue())
                s = AWeight * o.Value() + s.GetValueOrDefault();
            break;
        }
        case rftNullableCurrency: {
            const QXNullable<Currency> &o = As<QXNullable<Currency>>(other);
            QXNullable<Currency> &s = As<QXNullable<Currency>>(self);
            if (o.HasValue())
                s = RoundToCurrency(weight * o.Value().Raw() + s.GetValueOrDefault().Raw());
            break;
        }
        // Texts, dates, flags, arrays, objects and the other kinds not listed keep their values.
        default:
            break;
        }
    }
}

// Divides the same set of members that AddUpValues adds to. After several weighted AddUpValues
// calls, dividing by the total weight turns the sums into weighted means, with integers and
// currencies rounded at each step.
void TSerializableObject::DivideValues(double ADivider, const QStringList &AExcludedFields)
{
    // Checked first, so a bad divider changes no member.
    if (ADivider == 0 || std::isnan(ADivider))
        throw Exception(QStringLiteral("Cannot divide the values by %1").arg(ADivider));
    const long double divider = ADivider;
    for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(*this).SerializableFields()) {
        if (IsSkippedByValueOperations(field, AExcludedFields))
            continue;
        void *self = field.Address(this);
        switch (field.ValueType()) {
        case rftInteger:
            // Rounds half to even: 7 / 2 is 3.5 and gives 4, 5 / 2 is 2.5 and gives 2.
            As<qint32>(self) = ToInteger(RoundToInt64(As<qint32>(self) / divider));
            break;
        case rftInt64:
            As<qint64>(self) = RoundToInt64(As<qint64>(self) / divider);
            break;
        case rftFloat:
            As<double>(self) = As<double>(self) / ADivider;
            break;
        case rftCurrency:
            As<Currency>(self) = RoundToCurrency(As<Currency>(self).Raw() / divider);
            break;
        case rftNullableInt64: {
            QXNullable<qint64> &s = As<QXNullable<qint64>>(self);
            // A null stays null: there is no value to divide, and turning it into zero would make
            // it look like a result.
            if (s.HasValue())
                s = RoundToInt64(s.Value() / divider);
            break;
        }
        case rftNullableInteger: {
            QXNullable<qint32> &s = As<QXNullable<qint32>>(self);
            if (s.HasValue())
                s = ToInteger(RoundToInt64(s.Value() / divider));
            break;
        }
        case rftNullableDouble: {
            QXNullable<double> &s = As<QXNullable<double>>(self);
            if (s.HasValue())
                s = s.Value() / ADivider;
            break;
        }
        case rftNullableCurrency: {
            QXNullable<Currency> &s = As<QXNullable<Currency>>(self);
            if (s.HasValue())
                s = RoundToCurrency(s.Value().Raw() / divider);
            break;
        }
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Constraint validation

namespace {

// Checks an object tree depth first and stops at the first failure. Validate handles one object
// and calls itself through ValidateArray and ValidateObject for nested ones. The failing check
// tells the callback, if there is one, and the false result then unwinds to the top.
class TConstraintValidator
{
public:
    TConstraintValidator(const IRestConstraintsValidatorFailCallbackPtr &ACallback, TRestConstraintTypes ACheckTypes)
        : FCallback(ACallback.get()), FCheckTypes(ACheckTypes)
    {
    }

    // False on the first failure, with AFailPath the failing member's path.
    bool Validate(const TSerializableObject &AObject, const QString &APrefix, QString &AFailPath) const
    {
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(AObject).SerializableFields()) {
            const TRttiFieldType kind = field.ValueType();
            // Arrays and objects are visited even without constraints of their own, because
            // members further down may have some.
            if (kind != rftDynArray && kind != rftClass && !field.HasRestConstraintsAttribute())
                continue;
            // Builds a dotted path: the prefix "Order" and the member "Items" give "Order.Items".
            const QString path = APrefix.isEmpty() ? field.JsonFieldName() : APrefix + QLatin1Char('.') + field.JsonFieldName();
            const void *value = field.Address(&AObject);
            bool valid = true;
            if (kind == rftDynArray)
                valid = ValidateArray(field, value, path, AFailPath);
            else if (kind == rftClass)
                valid = ValidateObject(field, value, path, AFailPath);
            else
                valid = ValidateValue(field, value, path);
            if (!valid) {
                // A failure deeper down has already stored its longer path, which must not be
                // overwritten on the way up. This needs AFailPath to be empty when the top-level
                // call starts.
                if (AFailPath.isEmpty())
                    AFailPath = path;
                return false;
            }
        }
        return true;
    }

private:
    // A check runs only if the caller asked for it and the member declares it.
    bool Checked(const TRttiCachedField &AField, TRestConstraintType AType) const
    {
        return FCheckTypes.Contains(AType) && AField.RestConstraintTypes().Contains(AType);
    }

    bool ValidateArray(const TRttiCachedField &AField, const void *AValue, const QString &APath, QString &AFailPath) const
    {
        const TMemberAccessor &accessor = AField.RttiField();
        const size_t count = accessor.ArrayCount(AValue);
        if (Checked(AField, rcRequired) && count == 0) {
            if (FCallback)
                FCallback->RequiredMissing(APath);
            return false;
        }
        // A readonly member must arrive unset, so any element at all is a failure.
        if (Checked(AField, rcReadonly) && count > 0) {
            if (FCallback)
                FCallback->ReadonlySet(APath);
            return false;
        }
        // Here the limits apply to the number of elements, and only if the caller asked for them;
        // ValidateValue applies a scalar's range without that request. With a minimum of 1 an
        // empty array fails even if it is not required.
        if (Checked(AField, rcMin) && Below(count, AField.RestConstraintMin())) {
            if (FCallback)
                FCallback->ArrayBelowMin(APath, AField.RestConstraintMin().ToInt32());
            return false;
        }
        if (Checked(AField, rcMax) && Above(count, AField.RestConstraintMax())) {
            if (FCallback)
                FCallback->ArrayAboveMax(APath, AField.RestConstraintMax().ToInt32());
            return false;
        }
        // Elements of simple kinds have no constraints of their own, so only arrays of objects are
        // entered.
        if (accessor.ElementType != rftClass)
            return true;
        for (size_t i = 0; i < count; ++i) {
            if (const TSerializableObject *element = accessor.ArrayObject(AValue, i)) {
                // Elements share the array's path without an index, so a bad Price in any row of
                // Items is reported as "Items.Price". Null elements are passed over.
                if (!Validate(*element, APath, AFailPath))
                    return false;
            }
        }
        return true;
    }

    bool ValidateObject(const TRttiCachedField &AField, const void *AValue, const QString &APath, QString &AFailPath) const
    {
        const TSerializableObject *object = AField.RttiField().GetObject(AValue);
        if (Checked(AField, rcRequired) && !object) {
            if (FCallback)
                FCallback->RequiredMissing(APath);
            return false;
        }
        if (Checked(AField, rcReadonly) && object) {
            if (FCallback)
                FCallback->ReadonlySet(APath);
            return false;
        }
        // An absent object that is not required is valid; there is nothing below it to check.
        return !object || Validate(*object, APath, AFailPath);
    }

    bool ValidateValue(const TRttiCachedField &AField, const void *AValue, const QString &APath) const
    {
        const TRttiFieldType kind = AField.ValueType();
        const bool nullable = IsNullableKind(kind);
        // A plain value always counts as present, which is why the required and readonly checks
        // below concern nullable kinds only.
        const bool hasValue = !nullable || NullableHasValue(kind, AValue);
        if (Checked(AField, rcRequired) && nullable && !hasValue) {
            if (FCallback)
                FCallback->RequiredMissing(APath);
            return false;
        }
        if (Checked(AField, rcReadonly) && nullable && hasValue) {
            if (FCallback)
                FCallback->ReadonlySet(APath);
            return false;
        }
        // A null that is allowed passes without a range check. Everything below may read the
        // nullable's value.
        if (!hasValue)
            return true;

        // The range follows the member's own constraints, whatever was asked for.
        const TRestConstraintTypes own = AField.RestConstraintTypes();
        const Variant &min = AField.RestConstraintMin();
        const Variant &max = AField.RestConstraintMax();
        switch (kind) {
        case rftInteger:
        case rftInt64:
        case rftNullableInteger:
        case rftNullableInt64: {
            // All four integer kinds are widened to one type, so a single pair of comparisons
            // serves them. The bounds themselves are allowed: with a range of 1 to 10, both 1 and
            // 10 pass.
            const long double value = IntegerValue(kind, AValue);
            if (own.Contains(rcMin) && Below(value, min)) {
                if (FCallback)
                    FCallback->IntegerBelowMin(APath, min.ToInt32());
                return false;
            }
            if (own.Contains(rcMax) && Above(value, max)) {
                if (FCallback)
                    FCallback->IntegerAboveMax(APath, max.ToInt32());
                return false;
            }
            return true;
        }
        case rftString:
        case rftNullableString: {
            const QString &text = kind == rftString ? As<QString>(AValue) : As<QXNullable<QString>>(AValue).Value();
            // QString counts UTF-16 code units, so a character outside the basic plane, such as an
            // emoji, counts as two towards the limits.
            const long double length = text.length();
            if (own.Contains(rcMin) && Below(length, min)) {
                if (FCallback)
                    FCallback->TextBelowMin(APath, min.ToInt32());
                return false;
            }
            if (own.Contains(rcMax) && Above(length, max)) {
                if (FCallback)
                    FCallback->TextAboveMax(APath, max.ToInt32());
                return false;
            }
            return true;
        }
        case rftFloat:
        case rftCurrency:
        case rftNullableDouble:
        case rftNullableCurrency: {
            // Currency bounds are compared as doubles too, because the floating-point form of
            // Constraints stores them as doubles.
            const double value = FloatValue(kind, AValue);
            if (own.Contains(rcMin) && value < min.ToDouble()) {
                if (FCallback)
                    FCallback->FloatBelowMin(APath, min.ToDouble());
                return false;
            }
            if (own.Contains(rcMax) && value > max.ToDouble()) {
                if (FCallback)
                    FCallback->FloatAboveMax(APath, max.ToDouble());
                return false;
            }
            return true;
        }
        default:
            return true;
        }
    }

    // Compared in extended precision: exact for every 64-bit integer and a double bound.
    static bool Below(long double AValue, const Variant &ABound) { return AValue < BoundValue(ABound); }
    static bool Above(long double AValue, const Variant &ABound) { return AValue > BoundValue(ABound); }
    // Reads an integer bound through ToInt64, so that it does not pass through double on the way;
    // any other bound is read as a double.
    static long double BoundValue(const Variant &ABound)
    {
        if (ABound.Type() == TVarType::Int32 || ABound.Type() == TVarType::Int64)
            return static_cast<long double>(ABound.ToInt64());
        return ABound.ToDouble();
    }

    // The nullable cases call Value() without a test, so callers must have made sure that there is
    // a value. The same holds for FloatValue.
    static long double IntegerValue(TRttiFieldType AKind, const void *AValue)
    {
        switch (AKind) {
        case rftInteger: return As<qint32>(AValue);
        case rftInt64: return As<qint64>(AValue);
        case rftNullableInteger: return As<QXNullable<qint32>>(AValue).Value();
        default: return As<QXNullable<qint64>>(AValue).Value();
        }
    }

    static double FloatValue(TRttiFieldType AKind, const void *AValue)
    {
        switch (AKind) {
        case rftFloat: return As<double>(AValue);
        case rftCurrency: return As<Currency>(AValue).ToDouble();
        case rftNullableDouble: return As<QXNullable<double>>(AValue).Value();
        default: return As<QXNullable<Currency>>(AValue).Value().ToDouble();
        }
    }

    // Not owned: the validator is created for a single call, during which the caller's pointer
    // keeps the callback alive.
    IRestConstraintsValidatorFailCallback *FCallback;
    TRestConstraintTypes FCheckTypes;
};

} // namespace

// APropertyName works both ways. On entry it is the prefix for reported paths and may be empty; on
// failure it receives the path of the failing member; on success it is unchanged. With "Order"
// passed in, a failing Price in Items gives "Order.Items.Price".
bool TSerializableObject::ValidateRestConstraints(QString &APropertyName,
                                                  const IRestConstraintsValidatorFailCallbackPtr &AFailCallback,
                                                  TRestConstraintTypes ACheckTypes) const
{
    QString failPath;
    if (TConstraintValidator(AFailCallback, ACheckTypes).Validate(*this, APropertyName, failPath))
        return true;
    APropertyName = failPath;
    return false;
}

// Form for an object that may be null: a missing object is itself a failure, reported through
// ObjectMissing, and APropertyName keeps its value.
bool TSerializableObject::ValidateRestConstraints(const TSerializableObject *AObject, QString &APropertyName,
                                                  const IRestConstraintsValidatorFailCallbackPtr &AFailCallback,
                                                  TRestConstraintTypes ACheckTypes)
{
    if (!AObject) {
        if (AFailCallback)
            AFailCallback->ObjectMissing();
        return false;
    }
    return AObject->ValidateRestConstraints(APropertyName, AFailCallback, ACheckTypes);
}

// ---------------------------------------------------------------------------------------
// Cell formatting

void TSORestBaseColor::SetColor(TColor AColor)
{
    // Color and Html describe the same colour in two forms. Setting them together here keeps them
    // in step; assigning one directly would not update the other.
    Color = AColor;
    Html = ColorToHtml(AColor);
}

std::unique_ptr<TSORestBaseColor> TSORestBaseColor::CreateFrom(const TSORestBaseColor *aBaseColor)
{
    if (!aBaseColor)
        return nullptr;
    auto color = std::make_unique<TSORestBaseColor>();
    // Html is worked out again from the colour instead of being copied, so the two forms agree in
    // the copy whatever the source held.
    color->SetColor(aBaseColor->Color.Value());
    return color;
}

void TSORestBaseFont::SetColor(TColor AColor)
{
    // The nested colour object is created on first use, so an unset colour stays null.
    if (!Color)
        Color = std::make_unique<TSORestBaseColor>();
    Color->SetColor(AColor);
}

// Makes a deep copy: the colour becomes a new object owned by the new font, so later changes to
// one font do not show in the other. A null source gives a null copy.
std::unique_ptr<TSORestBaseFont> TSORestBaseFont::CreateFrom(const TSORestBaseFont *aBaseFont)
{
    if (!aBaseFont)
        return nullptr;
    auto font = std::make_unique<TSORestBaseFont>();
    font->Color = TSORestBaseColor::CreateFrom(aBaseFont->Color.get());
    font->Underline = aBaseFont->Underline;
    font->Italic = aBaseFont->Italic;
    font->StrikeOut = aBaseFont->StrikeOut;
    font->Bold = aBaseFont->Bold;
    return font;
}

void TSORestBaseCellFrame::SetColor(TColor AColor)
{
    if (!Color)
        Color = std::make_unique<TSORestBaseColor>();
    Color->SetColor(AColor);
}

// A deep copy like the font's, with a colour object of its own and null for a null source.
std::unique_ptr<TSORestBaseCellFrame> TSORestBaseCellFrame::CreateFrom(const TSORestBaseCellFrame *aBaseCellFrame)
{
    if (!aBaseCellFrame)
        return nullptr;
    auto frame = std::make_unique<TSORestBaseCellFrame>();
    frame->Color = TSORestBaseColor::CreateFrom(aBaseCellFrame->Color.get());
    frame->Bottom = aBaseCellFrame->Bottom;
    frame->Left = aBaseCellFrame->Left;
    frame->Right = aBaseCellFrame->Right;
    frame->Top = aBaseCellFrame->Top;
    frame->Width = aBaseCellFrame->Width;
    return frame;
}

void TSORestBaseCellValue::Fill(const TSORestBaseCellValue &aBaseCellValue)
{
    // Copies first: aBaseCellValue may be this object.
    std::unique_ptr<TSORestBaseColor> cellColor = TSORestBaseColor::CreateFrom(aBaseCellValue.CellColor.get());
    std::unique_ptr<TSORestBaseFont> font = TSORestBaseFont::CreateFrom(aBaseCellValue.Font.get());
    std::unique_ptr<TSORestBaseCellFrame> innerBorder = TSORestBaseCellFrame::CreateFrom(aBaseCellValue.InnerBorder.get());
    // The parts are replaced, not merged: a part that is null in the source becomes null here. All
    // copies exist before the first move, so if creating one throws, this object is unchanged.
    CellColor = std::move(cellColor);
    Font = std::move(font);
    InnerBorder = std::move(innerBorder);
    Hint = aBaseCellValue.Hint;
    UIStyleID = aBaseCellValue.UIStyleID;
}

void TSORestBaseCellValue::SetCellColor(TColor AColor)
{
    if (!CellColor)
        CellColor = std::make_unique<TSORestBaseColor>();
    CellColor->SetColor(AColor);
}

// Gives the setters below a font to write to, creating it on the first call. The reference is
// valid until Font is replaced, for example by Fill.
TSORestBaseFont &TSORestBaseCellValue::EnsureFont()
{
    if (!Font)
        Font = std::make_unique<TSORestBaseFont>();
    return *Font;
}

// Each of these setters creates the font if needed, even for a false value, so afterwards Font is
// no longer null.
void TSORestBaseCellValue::SetFontColor(TColor AColor) { EnsureFont().SetColor(AColor); }
void TSORestBaseCellValue::SetFontBold(bool AValue) { EnsureFont().Bold = AValue; }
void TSORestBaseCellValue::SetFontItalic(bool AValue) { EnsureFont().Italic = AValue; }
void TSORestBaseCellValue::SetFontStrikeOut(bool AValue) { EnsureFont().StrikeOut = AValue; }
void TSORestBaseCellValue::SetFontUnderline(bool AValue) { EnsureFont().Underline = AValue; }

// ---------------------------------------------------------------------------------------
// TSerializableStream

void TSerializableStream::SetData(const QByteArray &AData)
{
    FData = AData;
    // New contents are read from the start; an old position could lie past their end.
    FPosition = 0;
}

void TSerializableStream::SetPosition(qint64 APosition)
{
    // Negative positions become 0. A position past the end is kept: Read then returns 0, and Write
    // enlarges the data to reach it.
    FPosition = qMax<qint64>(0, APosition);
}

qint64 TSerializableStream::Read(char *ABuffer, qint64 ACount)
{
    // Limits the count to what is left. With 10 bytes and position 8, a request for 5 gives 2; at
    // position 12 the remainder is -2 and the lower bound turns it into 0.
    const qint64 n = qBound<qint64>(0, qMin(ACount, FData.size() - FPosition), ACount);
    if (n > 0) {
        std::memcpy(ABuffer, FData.constData() + FPosition, size_t(n));
        FPosition += n;
    }
    return n;
}

qint64 TSerializableStream::Write(const char *ABuffer, qint64 ACount)
{
    if (ACount <= 0)
        return 0;
    // Overwrites existing bytes first and grows only as far as needed: 5 bytes written at position
    // 8 of 10 replace two bytes and extend the data to 13.
    if (FPosition + ACount > FData.size())
        FData.resize(FPosition + ACount);   // a gap after the end is zero-filled by resize
    // The non-const data() detaches the byte array, so a copy still shared with the caller of
    // SetData is not changed.
    std::memcpy(FData.data() + FPosition, ABuffer, size_t(ACount));
    FPosition += ACount;
    return ACount;
}

void TSerializableStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

bool TSerializableStream::LoadFromFile(const QString &AFileName)
{
    QFile file(AFileName);
    // If the file cannot be opened, the present data and position stay as they are.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    SetData(file.readAll());
    return true;
}

bool TSerializableStream::SaveToFile(const QString &AFileName) const
{
    QFile file(AFileName);
    // Writes all the data whatever the position is, replacing an existing file. A short write
    // counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(FData) == FData.size();
}

// Encodes all the data as Base64 in lines of 76 characters separated by CR LF, with no break after
// the last line. 57 bytes give 76 characters and stay on one line; 60 bytes give 80, split into 76
// and 4. The position is rewound, so this is not a read-only call.
QByteArray TSerializableStream::GetForJsonUtf8()
{
    FPosition = 0;
    const QByteArray base64 = FData.toBase64();
    constexpr qsizetype LineLength = 76;
    if (base64.size() <= LineLength)
        return base64;
    QByteArray text;
    // Room for one line break per full line, which is enough: 80 characters reserve 82. The loop
    // then appends without reallocating.
    text.reserve(base64.size() + base64.size() / LineLength * 2);
    for (qsizetype i = 0; i < base64.size(); i += LineLength) {
        if (i > 0)
            text.append("\r\n", 2);
        text.append(base64.constData() + i, qMin(LineLength, base64.size() - i));
    }
    return text;
}

QString TSerializableStream::GetForJson()
{
    // Base64 and the line breaks are plain ASCII, so the conversion loses nothing.
    return QString::fromLatin1(GetForJsonUtf8());
}

// fromRawData wraps the caller's buffer without copying it. Decoding produces a new array, so the
// buffer is needed only during the call.
void TSerializableStream::SetFromJson(const char *AData, qsizetype ALength)
{
    FPosition = 0;
    // The default decoding skips characters outside the alphabet (the line breaks).
    FData = QByteArray::fromBase64(QByteArray::fromRawData(AData, ALength));
    FPosition = 0;
}

void TSerializableStream::SetFromJson(const QString &AData)
{
    const QByteArray text = AData.toLatin1();
    // Passes the length along, so the text is not measured again. The local array lives until
    // decoding is done.
    SetFromJson(text.constData(), text.size());
}

// ---------------------------------------------------------------------------------------
// JSON comparison

namespace {

using namespace krd::json;

// How the comparison reads a value: by the JSON type of the side it starts from.
enum class TJsonKind { Text, Int32, Int64, Double, Boolean, Array, Object, Other };

// Chooses the narrowest type that holds the number, so the order of the tests matters: a small
// integer also satisfies IsInt64. 5 is Int32, 3000000000 is Int64 and 1.5 is Double. Only values
// above the Int64 range reach the unsigned test.
TJsonKind KindOf(const TJsonValue &AValue)
{
    switch (AValue.GetType()) {
    case rapidjson::kStringType: return TJsonKind::Text;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return TJsonKind::Boolean;
    case rapidjson::kArrayType: return TJsonKind::Array;
    case rapidjson::kObjectType: return TJsonKind::Object;
    case rapidjson::kNumberType:
        if (AValue.IsInt())
            return TJsonKind::Int32;
        if (AValue.IsInt64())
            return TJsonKind::Int64;
        if (AValue.IsUint64())
            return TJsonKind::Other;   // unsigned 64-bit: not compared
        return TJsonKind::Double;
    case rapidjson::kNullType: return TJsonKind::Other;
    }
    return TJsonKind::Other;
}

// Scalars: equal when Y read as X's type equals X. Throws the conversion error.
bool SameScalar(TJsonKind AKind, const TJsonValue &X, const TJsonValue &Y)
{
    switch (AKind) {
    case TJsonKind::Text: {
        // Backing storage for AsUtf8; it must live as long as y, which may point into it.
        std::string scratch;
        const std::string_view y = AsUtf8(Y, scratch);
        return y == std::string_view(X.GetString(), X.GetStringLength());
    }
    case TJsonKind::Int32: return AsInt32(Y) == X.GetInt();
    case TJsonKind::Int64: return AsInt64(Y) == X.GetInt64();
    // Compares exactly, without a tolerance, so the smallest change in a double counts as a
    // difference.
    case TJsonKind::Double: return AsDouble(Y) == X.GetDouble();
    case TJsonKind::Boolean: return AsBoolean(Y) == X.GetBool();
    default: return true;
    }
}

// A JSON null is read as no array, which the caller counts as an empty one. Any other type is an
// error, not a difference.
const TJsonValue *AsArray(const TJsonValue &AValue)
{
    if (AValue.IsNull())
        return nullptr;
    if (!AValue.IsArray())
        throw EJsonCastError(QStringLiteral("Cannot read a JSON value as an array"));
    return &AValue;
}

// A JSON null becomes a null pointer, which the comparison then reports as crFieldDiff against a
// real object.
const TJsonValue *AsObject(const TJsonValue &AValue)
{
    if (AValue.IsNull())
        return nullptr;
    if (!AValue.IsObject())
        throw EJsonCastError(QStringLiteral("Cannot read a JSON value as an object"));
    return &AValue;
}

// Checks that each member of X exists in Y with an equal value. Members found only in Y go
// unnoticed: {a:1} against {a:1, b:2} is equal in this direction, which is why Compare runs it
// both ways.
TCompareResult CompareOneWay(const TJsonValue *X, const TJsonValue *Y, bool AFlat)
{
    // A JSON null and a null pointer mean the same here: two of them are equal, and one against an
    // object is a field difference.
    if (X && X->IsNull())
        X = nullptr;
    if (Y && Y->IsNull())
        Y = nullptr;
    if (!X && !Y)
        return crEqual;
    if (!X || !Y)
        return crFieldDiff;
    if (!X->IsObject() || !Y->IsObject())
        throw EJsonCastError(QStringLiteral("Cannot compare JSON values that are not objects"));

    for (auto member = X->MemberBegin(); member != X->MemberEnd(); ++member) {
        const auto other = Y->FindMember(member->name);
        if (other == Y->MemberEnd())
            return crFieldDiff;
        const TJsonValue &x = member->value;
        const TJsonValue &y = other->value;
        const TJsonKind kind = KindOf(x);
        if (kind == TJsonKind::Array) {
            // A flat comparison ignores the contents of arrays and objects, but the key itself
            // must still be present in Y, as tested above.
            if (AFlat)
                continue;
            const TJsonValue *yArray = AsArray(y);
            // Makes a null in Y equal to an empty array in X.
            const rapidjson::SizeType yCount = yArray ? yArray->Size() : 0;
            if (x.Size() != yCount)
                return crValueDiff;
            for (rapidjson::SizeType i = 0; i < x.Size(); ++i) {
                const TJsonValue &xe = x[i];
                const TJsonKind elementKind = KindOf(xe);
                // Elements are matched by position, so the same elements in another order count as
                // different. yArray cannot be null in this loop: the sizes are equal and X has at
                // least one element.
                if (elementKind == TJsonKind::Object) {
                    const TCompareResult r = TJsonComparer::Compare(&xe, AsObject((*yArray)[i]), AFlat);
                    if (r != crEqual)
                        return r;
                } else if (elementKind != TJsonKind::Array && elementKind != TJsonKind::Other) {
                    if (!SameScalar(elementKind, xe, (*yArray)[i]))
                        return crValueDiff;
                }
            }
        } else if (kind == TJsonKind::Object) {
            if (AFlat)
                continue;
            // Nested objects go through the public Compare, so each level is checked in both
            // directions.
            const TCompareResult r = TJsonComparer::Compare(&x, AsObject(y), AFlat);
            if (r != crEqual)
                return r;
        } else if (kind != TJsonKind::Other) {
            if (!SameScalar(kind, x, y))
                return crValueDiff;
        }
    }
    return crEqual;
}

} // namespace

// The second pass finds the members that only AObject2 has. The result is the first difference
// met, so it does not tell whether there are others of another kind.
TCompareResult TJsonComparer::Compare(const TJsonValue *AObject1, const TJsonValue *AObject2, bool AFlatPropertiesOnly)
{
    const TCompareResult result = CompareOneWay(AObject1, AObject2, AFlatPropertiesOnly);
    if (result != crEqual)
        return result;
    return CompareOneWay(AObject2, AObject1, AFlatPropertiesOnly);
}

// Turns both objects into JSON trees with the same options and compares those. A null object is
// passed on as a null pointer: two nulls are equal, and one null is a field difference.
TCompareResult TJsonComparer::Compare(TSerializableObject *AObject1, TSerializableObject *AObject2,
                                      bool AFlatPropertiesOnly)
{
    TJsonDocument tree1, tree2;
    if (AObject1)
        Serialize::ToJson(*AObject1, tree1, false, false);
    if (AObject2)
        Serialize::ToJson(*AObject2, tree2, false, false);
    return Compare(AObject1 ? &tree1 : nullptr, AObject2 ? &tree2 : nullptr, AFlatPropertiesOnly);
}

// ---------------------------------------------------------------------------------------
// Edit snapshot

TSerializableObjectEditor::TSerializableObjectEditor(TSerializableObject *ASerializableObject)
    : FSerializableObject(ASerializableObject)
{
}

TSerializableObjectEditor::~TSerializableObjectEditor() = default;

// Takes the snapshot that IsModified and CancelEditing work from. A second call while editing
// keeps the first snapshot, so the starting point does not move. The editor holds only a pointer
// to the object, which must outlive it.
void TSerializableObjectEditor::StartEditing()
{
    if (FStartEditingObject)
        return;
    auto snapshot = std::make_unique<TJsonDocument>();
    Serialize::ToJson(*FSerializableObject, *snapshot, false, false);
    // Stored only after serialization has succeeded, so an exception does not leave a partial
    // snapshot that would look like a running edit.
    FStartEditingObject = std::move(snapshot);
}

// Serializes the current state with the same options as the snapshot and compares the trees in
// full depth. Setting a member back to its old value therefore counts as unmodified.
bool TSerializableObjectEditor::IsModified()
{
    if (!FStartEditingObject)
        throw Exception(QStringLiteral("StartEditing not called!"));
    TJsonDocument current;
    Serialize::ToJson(*FSerializableObject, current, false, false);
    return TJsonComparer::Compare(FStartEditingObject.get(), &current, false) != crEqual;
}

void TSerializableObjectEditor::RestartEditing()
{
    // The old snapshot must go first, because StartEditing does nothing while one exists.
    FStartEditingObject.reset();
    StartEditing();
}

// Writes the snapshot back into the same object and ends the edit. Without a snapshot it does
// nothing. If reading the snapshot back throws, the snapshot is kept.
void TSerializableObjectEditor::CancelEditing()
{
    if (!FStartEditingObject)
        return;
    Deserialize::FromJSon(FSerializableObject, FStartEditingObject.get(), false);
    FStartEditingObject.reset();
}

// Accepts the changes by dropping the snapshot. IsModified throws after this until StartEditing is
// called again.
void TSerializableObjectEditor::EndEditing()
{
    FStartEditingObject.reset();
}
