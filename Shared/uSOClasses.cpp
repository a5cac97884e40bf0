/*
 * Supports serializable objects at run time: describing classes and their members, finding classes
 * by name, carrying binary data as base64, comparing JSON trees and tracking edits. A class
 * description starts out with functions only; its field list is built on first request, joined
 * with the parent's fields and cached. One lock guards the name registry and the building of those
 * caches. Comparison and edit snapshots work on JSON trees from Serialize, so they see only what
 * is written there. An editor needs StartEditing before IsModified, and the snapshot lasts until
 * editing is cancelled, ended or restarted.
 */
#include "uSOClasses.h"

#include "uExceptions.h"
#include "uSO.h"

#include <QFile>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

// ---------------------------------------------------------------------------------------
// Member accessors: operations a kind does not have are programming errors.

namespace {
// Being noreturn, it lets the accessors below that have a result type end without a return
// statement.
[[noreturn]] void WrongKind(const char *AOperation)
{
    throw Exception(QStringLiteral("Member accessor: %1 does not apply to this member kind").arg(QLatin1String(AOperation)));
}
} // namespace

qint64 TMemberAccessor::GetOrdinal(const void *) const { WrongKind("GetOrdinal"); }
void TMemberAccessor::SetOrdinal(void *, qint64) const { WrongKind("SetOrdinal"); }
size_t TMemberAccessor::ArrayCount(const void *) const { WrongKind("ArrayCount"); }
qint64 TMemberAccessor::ArrayOrdinal(const void *, size_t) const { WrongKind("ArrayOrdinal"); }
void TMemberAccessor::ArraySetOrdinals(void *, const std::vector<qint64> &) const { WrongKind("ArraySetOrdinals"); }
TSerializableObject *TMemberAccessor::ArrayObject(const void *, size_t) const { WrongKind("ArrayObject"); }
void TMemberAccessor::ArrayClear(void *) const { WrongKind("ArrayClear"); }
// The vector comes in by rvalue reference and nothing is moved out of it, so the caller still owns
// the objects after the throw.
void TMemberAccessor::ArrayStoreObjects(void *, std::vector<std::unique_ptr<TSerializableObject>> &&) const
{
    WrongKind("ArrayStoreObjects");
}
// Returns null instead of throwing, so callers can ask this without knowing the member kind first.
const TClassInfo *TMemberAccessor::DeclaredClass() const { return nullptr; }
TSerializableObject *TMemberAccessor::GetObject(const void *) const { WrongKind("GetObject"); }
// The object is taken by value, so it is destroyed when the exception leaves.
void TMemberAccessor::SetObject(void *, std::unique_ptr<TSerializableObject>) const { WrongKind("SetObject"); }
TSerializableStream *TMemberAccessor::GetStream(const void *) const { WrongKind("GetStream"); }
void TMemberAccessor::FreeStream(void *) const { WrongKind("FreeStream"); }
TSerializableStream *TMemberAccessor::NewStream(void *) const { WrongKind("NewStream"); }

// ---------------------------------------------------------------------------------------
// Member declarations

TMemberDeclaration &TMemberDeclaration::Key(bool AIsKeyField)
{
    FField.FIsKeyField = AIsKeyField;
    return *this;
}

TMemberDeclaration &TMemberDeclaration::DBField(const char *ADBFieldName)
{
    FField.FDBFieldName = QString::fromUtf8(ADBFieldName);
    return *this;
}

namespace {
// A maximum of 0 means no upper limit, and bounds that are equal or reversed set no limit at all.
// For example, (1, 10) gives rcMin and rcMax, (5, 0) gives rcMin only, and (5, 5) gives neither.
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
    FField.FRestConstraintTypes = RangeConstraints(AMin, AMax, AIsRequired, AIsReadonly);
    // The bounds are stored even when their flags were left out, so FRestConstraintTypes must be
    // consulted before either is used.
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

// Each Constraints overload replaces the whole flag set and both bounds, so the last call in a
// chain decides.
TMemberDeclaration &TMemberDeclaration::Constraints(bool AIsRequired, bool AIsReadonly)
{
    TRestConstraintTypes types;
    if (AIsRequired)
        types.Include(rcRequired);
    if (AIsReadonly)
        types.Include(rcReadonly);
    FField.FRestConstraintTypes = types;
    // The stored pair 1 and 0 is a reversed range with neither rcMin nor rcMax set.
    // RangeConstraints is not used for it because its zero maximum would switch rcMin on.
    FField.FRestConstraintMin = Variant(qint32(1));
    FField.FRestConstraintMax = Variant(qint32(0));
    return *this;
}

// ---------------------------------------------------------------------------------------
// Class descriptions

TClassInfo::TClassInfo(QString AClassName, QString AUnitName, TParentFunc AParent, TCreateFunc ACreate,
                       TDefineFunc ADefineMembers, const std::type_info &ATypeInfo, bool AOverridesAfterSerialize)
    : FClassName(std::move(AClassName)), FClassNameUtf8(FClassName.toUtf8()), FUnitName(std::move(AUnitName)),
      FParent(AParent), FCreate(ACreate), FDefineMembers(ADefineMembers), FTypeInfo(ATypeInfo),
      FOverridesAfterSerialize(AOverridesAfterSerialize)
{
}

QString TClassInfo::QualifiedClassName() const
{
    return FUnitName.isEmpty() ? FClassName : FUnitName + QLatin1Char('.') + FClassName;
}

// A class counts as inheriting from itself. Classes are matched by the address of their
// description, so there must be exactly one TClassInfo per class.
bool TClassInfo::InheritsFrom(const TClassInfo &AClass) const
{
    for (const TClassInfo *c = this; c; c = c->ClassParent()) {
        if (c == &AClass)
            return true;
    }
    return false;
}

// The result is null for a class described without a create function, as TBaseSerializableObject
// is below.
std::unique_ptr<TSerializableObject> TClassInfo::CreateInstance() const
{
    return std::unique_ptr<TSerializableObject>(FCreate ? FCreate() : nullptr);
}

const TClassInfo &TBaseSerializableObject::StaticClassInfo()
{
    // Root of the parent chain: it has no parent, no create function and no members. The static
    // keeps its address fixed, which InheritsFrom and the field cache map depend on.
    static const TClassInfo info(QStringLiteral("TBaseSerializableObject"), QStringLiteral("uSOClasses"), nullptr,
                                 nullptr, nullptr, typeid(TBaseSerializableObject), false);
    return info;
}

// Returns the first match, and since a class's own fields precede inherited ones, the most derived
// member wins. The pointer handed out refers into this cache's list.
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

// ---------------------------------------------------------------------------------------
// Registry and caches

namespace {

// The lock is recursive because GetFieldCache calls itself for the parent class while holding it.
// FieldCaches owns the caches, while each TClassInfo keeps only a plain pointer to its own. The
// transparent comparator lets Classes be searched with a string_view without building a
// std::string.
struct TRegistry
{
    std::recursive_mutex Lock;
    std::map<std::string, const TClassInfo *, std::less<>> Classes;
    std::map<const TClassInfo *, std::unique_ptr<TRttiFieldCache>> FieldCaches;
};

TRegistry &Registry()
{
    // Built on first use, so classes can register during static initialization whatever the order
    // of the source files.
    static TRegistry registry;
    return registry;
}

// Changes only the first letter, and only if it is ASCII: style 1 turns "name" into "Name", style
// 2 turns "Name" into "name". It runs while a cache is built, so a later change of JsonKeyStyle
// does not reach classes already cached.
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

const TRttiFieldCache &TRttiCacheList::GetFieldCache(const TClassInfo &AClass)
{
    // Once a cache is published this load is the whole cost. The acquire pairs with the release
    // store at the end, so a reader that sees the pointer also sees the finished field list.
    if (const TRttiFieldCache *cache = AClass.FFieldCache.load(std::memory_order_acquire))
        return *cache;

    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    // Checked again under the lock, because another thread may have built the cache while this one
    // waited.
    if (const TRttiFieldCache *cache = AClass.FFieldCache.load(std::memory_order_acquire))
        return *cache;

    // The cache stays local until it is complete. If defining the members throws, the partial list
    // is discarded and the next call starts again.
    auto cache = std::make_unique<TRttiFieldCache>();
    cache->FRttiType = &AClass;
    std::vector<TRttiCachedField> &fields = cache->FRttiFieldList;
    if (AClass.FDefineMembers) {
        AClass.FDefineMembers(fields);
        for (TRttiCachedField &field : fields) {
            field.FJsonFieldName = StyledKey(field.FJsonFieldName);
            field.FJsonKey = field.FJsonFieldName.toUtf8();
        }
    }
    if (const TClassInfo *parent = AClass.ClassParent()) {
        // The parent's keys are already styled, so they are copied after the loop above. Appending
        // them keeps the class's own fields in front, which Find, GetKeyField and the shadow check
        // below rely on.
        const std::vector<TRttiCachedField> &inherited = GetFieldCache(*parent).SerializableFields();
        fields.insert(fields.end(), inherited.begin(), inherited.end());
    }
    // A key repeated in the chain is written once, from the most derived member.
    for (size_t i = 0; i < fields.size(); ++i) {
        // Inherited entries bring along the flag from the parent's cache, so it is worked out
        // afresh for this class. With own keys A, B and inherited B, C the list is A, B, B, C, and
        // only the second B is shadowed.
        fields[i].FShadowed = false;
        for (size_t j = 0; j < i; ++j) {
            if (fields[j].FJsonKey == fields[i].FJsonKey) {
                fields[i].FShadowed = true;
                break;
            }
        }
    }

    const TRttiFieldCache *result = cache.get();
    // Moving the unique_ptr does not move the cache itself, so result stays valid.
    registry.FieldCaches[&AClass] = std::move(cache);
    // Must come last: from here on other threads can read the cache without taking the lock.
    AClass.FFieldCache.store(result, std::memory_order_release);
    return *result;
}

// If both a class and its ancestor declare a key, the class's own is found first. The result is
// null when no field in the chain is a key.
const TRttiCachedField *TRttiCacheList::GetKeyField(const TClassInfo &AClass)
{
    for (const TRttiCachedField &field : GetFieldCache(AClass).SerializableFields()) {
        if (field.IsKeyField())
            return &field;
    }
    return nullptr;
}

// The name must match the registered UTF-8 bytes exactly, including case; an unknown name gives
// null.
const TClassInfo *TRttiCacheList::GetClass(std::string_view AClassNameUtf8)
{
    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    const auto it = registry.Classes.find(AClassNameUtf8);
    return it == registry.Classes.end() ? nullptr : it->second;
}

const TClassInfo *TRttiCacheList::GetClass(const QString &AClassName)
{
    // The string_view below points into this array, which therefore has to live until the lookup
    // returns.
    const QByteArray name = AClassName.toUtf8();
    return GetClass(std::string_view(name.constData(), size_t(name.size())));
}

void TRttiCacheList::RegisterClass(const TClassInfo &AClass)
{
    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    // A second class with the same name replaces the first. Only the address is kept, so the
    // description must exist for as long as it is registered.
    registry.Classes[AClass.ClassNameUtf8().toStdString()] = &AClass;
}

void TRttiCacheList::UnregisterClass(const TClassInfo &AClass)
{
    TRegistry &registry = Registry();
    std::lock_guard<std::recursive_mutex> guard(registry.Lock);
    const auto it = registry.Classes.find(AClass.ClassNameUtf8().toStdString());
    // The entry is removed only if it still belongs to this class; a class that has since taken
    // over the name stays registered. The field cache is left in place.
    if (it != registry.Classes.end() && it->second == &AClass)
        registry.Classes.erase(it);
}

void RegisterSOClasses()
{
    RegisterSerializableClass<TSerializableObject>();
}

// ---------------------------------------------------------------------------------------
// TSerializableObject

QXNullable<qint64> TSerializableObject::KeyFieldValue() const
{
    const TRttiCachedField *key = TRttiCacheList::GetKeyField(*this);
    if (!key)
        return QXNullable<qint64>();
    // Address yields an untyped pointer, so each cast below must match the member type that
    // ValueType reports.
    const void *p = key->Address(this);
    switch (key->ValueType()) {
    case rftNullableInt64:
        return *static_cast<const QXNullable<qint64> *>(p);
    case rftNullableInteger:
        return qint64(static_cast<const QXNullable<qint32> *>(p)->Value());
    case rftInteger:
        return qint64(*static_cast<const qint32 *>(p));
    case rftInt64:
        return *static_cast<const qint64 *>(p);
    default:
        // A key of another type is a declaration error and throws, whereas a class without a key
        // just returns a default-constructed value.
        throw Exception(QStringLiteral("Invalid Key Field Type"));
    }
}

void TSerializableObject::Assign(TSerializableObject &ASource)
{
    // Copies by way of a JSON tree, so only what Serialize writes to it is carried over.
    const TJsonDocument tree = Serialize::ToJsonObject(ASource, true, false);
    // Missing members are reset, so members the source leaves out do not survive.
    Deserialize::DoProcessJSon(this, tree, false);
}

// ---------------------------------------------------------------------------------------
// TSerializableStream

void TSerializableStream::SetData(const QByteArray &AData)
{
    FData = AData;
    FPosition = 0;
}

// Negative positions become 0. A position past the end is accepted: Read then returns 0, and Write
// enlarges the data.
void TSerializableStream::SetPosition(qint64 APosition)
{
    FPosition = qMax<qint64>(0, APosition);
}

qint64 TSerializableStream::Read(char *ABuffer, qint64 ACount)
{
    // With 10 bytes and position 8, a request for 5 yields 2. At position 12 the remainder is -2,
    // which is raised to 0.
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
    // Existing bytes are overwritten and the array grows only as needed: 5 bytes written at
    // position 8 of 10 make the size 13.
    if (FPosition + ACount > FData.size())
        FData.resize(FPosition + ACount);   // a gap after the end is zero-filled by resize
    // data() is called after the resize, which may have moved the buffer.
    std::memcpy(FData.data() + FPosition, ABuffer, size_t(ACount));
    FPosition += ACount;
    return ACount;
}

void TSerializableStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

// If the file cannot be opened, the current data and position are kept.
bool TSerializableStream::LoadFromFile(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    SetData(file.readAll());
    return true;
}

bool TSerializableStream::SaveToFile(const QString &AFileName) const
{
    QFile file(AFileName);
    // Opening for writing truncates an existing file. The result is true only if the write
    // accepted the full length.
    return file.open(QIODevice::WriteOnly) && file.write(FData) == FData.size();
}

// Breaks the base64 text into lines of 76 characters with CRLF between them and none at the end.
// For example, 60 bytes encode to 80 characters, giving 76, a line break and 4, or 82 in all.
// Calling it also rewinds the stream.
QByteArray TSerializableStream::GetForJsonUtf8()
{
    FPosition = 0;
    const QByteArray base64 = FData.toBase64();
    constexpr qsizetype LineLength = 76;
    if (base64.size() <= LineLength)
        return base64;
    QByteArray text;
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
    // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(GetForJsonUtf8());
}

// The input is wrapped without copying and decoded before the call returns, so the caller's buffer
// is needed only that long.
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
    SetFromJson(text.constData(), text.size());
}

// ---------------------------------------------------------------------------------------
// JSON comparison

namespace {

using namespace krd::json;

// How the comparison reads a value: by the JSON type of the side it starts from.
enum class TJsonKind { Text, Int32, Int64, Double, Boolean, Array, Object, Other };

// Integers get the narrowest kind that fits: 5 is Int32 and 3000000000 is Int64. The unsigned test
// has to follow the signed ones, because it also accepts small non-negative numbers.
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
        // The view returned by AsUtf8 may point into scratch, so scratch has to outlive the
        // comparison.
        std::string scratch;
        const std::string_view y = AsUtf8(Y, scratch);
        return y == std::string_view(X.GetString(), X.GetStringLength());
    }
    case TJsonKind::Int32: return AsInt32(Y) == X.GetInt();
    case TJsonKind::Int64: return AsInt64(Y) == X.GetInt64();
    // Doubles are compared exactly, with no tolerance.
    case TJsonKind::Double: return AsDouble(Y) == X.GetDouble();
    case TJsonKind::Boolean: return AsBoolean(Y) == X.GetBool();
    default: return true;
    }
}

// JSON null counts as no array and gives a null pointer; any other type that is not an array
// throws.
const TJsonValue *AsArray(const TJsonValue &AValue)
{
    if (AValue.IsNull())
        return nullptr;
    if (!AValue.IsArray())
        throw EJsonCastError(QStringLiteral("Cannot read a JSON value as an array"));
    return &AValue;
}

const TJsonValue *AsObject(const TJsonValue &AValue)
{
    if (AValue.IsNull())
        return nullptr;
    if (!AValue.IsObject())
        throw EJsonCastError(QStringLiteral("Cannot read a JSON value as an object"));
    return &AValue;
}

// Checks each member of X against Y and does not notice members found only in Y; Compare covers
// those with a second pass. A null pointer and JSON null both mean no object: two of them are
// equal, one alone is a field difference.
TCompareResult CompareOneWay(const TJsonValue *X, const TJsonValue *Y, bool AFlat)
{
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
        // Members are looked up by name, so their order in the two trees does not matter.
        const auto other = Y->FindMember(member->name);
        if (other == Y->MemberEnd())
            return crFieldDiff;
        const TJsonValue &x = member->value;
        const TJsonValue &y = other->value;
        const TJsonKind kind = KindOf(x);
        if (kind == TJsonKind::Array) {
            // In a flat comparison a nested array or object only has to be present under the same
            // name; its content is not looked at.
            if (AFlat)
                continue;
            const TJsonValue *yArray = AsArray(y);
            // A null array counts as empty, so [] and null are equal here.
            const rapidjson::SizeType yCount = yArray ? yArray->Size() : 0;
            // This check also protects the element loop: if yArray is null, the loop is reached
            // only with an empty x and never dereferences it.
            if (x.Size() != yCount)
                return crValueDiff;
            for (rapidjson::SizeType i = 0; i < x.Size(); ++i) {
                const TJsonValue &xe = x[i];
                const TJsonKind elementKind = KindOf(xe);
                if (elementKind == TJsonKind::Object) {
                    // Nested objects go through the two-way Compare, so members found only in Y's
                    // element are noticed too. Both directions repeat at each level, so the work
                    // doubles with each level of nesting.
                    const TCompareResult r = TJsonComparer::Compare(&xe, AsObject((*yArray)[i]), AFlat);
                    if (r != crEqual)
                        return r;
                } else if (elementKind != TJsonKind::Array && elementKind != TJsonKind::Other) {
                    // Only scalars get here. Arrays directly inside arrays, nulls and large
                    // unsigned numbers are passed over.
                    if (!SameScalar(elementKind, xe, (*yArray)[i]))
                        return crValueDiff;
                }
            }
        } else if (kind == TJsonKind::Object) {
            if (AFlat)
                continue;
            // If y is null, Compare receives no object and reports a field difference, unlike the
            // array case above.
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

TCompareResult TJsonComparer::Compare(const TJsonValue *AObject1, const TJsonValue *AObject2, bool AFlatPropertiesOnly)
{
    const TCompareResult result = CompareOneWay(AObject1, AObject2, AFlatPropertiesOnly);
    if (result != crEqual)
        return result;
    // The second pass finds what only AObject2 has: {"a":1} against {"a":1,"b":2} passes the first
    // time and fails here on "b". It also reads values by the types of AObject2.
    return CompareOneWay(AObject2, AObject1, AFlatPropertiesOnly);
}

TCompareResult TJsonComparer::Compare(TSerializableObject *AObject1, TSerializableObject *AObject2,
                                      bool AFlatPropertiesOnly)
{
    TJsonDocument tree1, tree2;
    if (AObject1)
        Serialize::ToJson(*AObject1, tree1, false, false);
    if (AObject2)
        Serialize::ToJson(*AObject2, tree2, false, false);
    // A missing object is passed as null rather than as its unused tree, so two missing objects
    // are equal and one alone is a field difference.
    return Compare(AObject1 ? &tree1 : nullptr, AObject2 ? &tree2 : nullptr, AFlatPropertiesOnly);
}

// ---------------------------------------------------------------------------------------
// Edit snapshot

TSerializableObjectEditor::TSerializableObjectEditor(TSerializableObject *ASerializableObject)
    : FSerializableObject(ASerializableObject)
{
}

TSerializableObjectEditor::~TSerializableObjectEditor() = default;

// While a snapshot exists further calls do nothing, so the earliest state remains the reference.
void TSerializableObjectEditor::StartEditing()
{
    if (FStartEditingObject)
        return;
    auto snapshot = std::make_unique<TJsonDocument>();
    Serialize::ToJson(*FSerializableObject, *snapshot, false, false);
    // Stored only after serializing has succeeded; an exception leaves the editor as not started.
    FStartEditingObject = std::move(snapshot);
}

bool TSerializableObjectEditor::IsModified()
{
    if (!FStartEditingObject)
        throw Exception(QStringLiteral("StartEditing not called!"));
    TJsonDocument current;
    // Uses the same flags as the snapshot, so both trees are written under the same settings. A
    // value changed and then changed back counts as unmodified.
    Serialize::ToJson(*FSerializableObject, current, false, false);
    return TJsonComparer::Compare(FStartEditingObject.get(), &current, false) != crEqual;
}

void TSerializableObjectEditor::RestartEditing()
{
    // The old snapshot has to go first, since StartEditing returns early while one exists.
    FStartEditingObject.reset();
    StartEditing();
}

void TSerializableObjectEditor::CancelEditing()
{
    if (!FStartEditingObject)
        return;
    // The snapshot is dropped only after it has been written back, so it is still there if
    // restoring throws.
    Deserialize::FromJSon(FSerializableObject, FStartEditingObject.get(), false);
    FStartEditingObject.reset();
}

// Keeps the object's current values and gives up the way back: CancelEditing then does nothing,
// and IsModified throws until StartEditing is called again.
void TSerializableObjectEditor::EndEditing()
{
    FStartEditingObject.reset();
}
