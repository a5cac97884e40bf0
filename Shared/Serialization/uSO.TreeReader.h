/*
 * Fills an object's members from a parsed JSON object, guided by the cached field table of the
 * object's class. TObjectReader::ReadObject finds each field's key and passes the value, or
 * nullptr for an absent key, to ReadMember, which converts it by the field's value type; nested
 * objects and array elements lead back to ReadObject. The flag given to the constructor decides
 * whether missing scalar members are kept or reset. All text goes through one scratch string, so a
 * view from Text must be used up before the next text is read.
 */
#pragma once
// Private to the parts of the JSON layer: the reader of a JSON tree into an object. The
// streamed reader hands it every value it does not read itself, so its rules are written once.

#include "uSO.Internal.h"

#include <QUuid>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace krd::so::detail {

using namespace krd::json;

// Accepts only the 38-character form with braces and dashes, with hex digits in either case;
// anything else throws EConvertError.
inline TGUID GuidFromText(std::string_view AText)
{
    // Built at compile time: each hex digit's character maps to its value and every other byte to
    // -1.
    static constexpr auto hexValue = [] {
        std::array<qint8, 256> table{};
        table.fill(-1);
        for (int c = 0; c < 10; ++c)
            table[size_t('0' + c)] = qint8(c);
        for (int c = 0; c < 6; ++c)
            table[size_t('A' + c)] = table[size_t('a' + c)] = qint8(10 + c);
        return table;
    }();
    // Where each byte's two digits begin in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    static constexpr quint8 starts[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
    // The length is tested first, so the fixed positions after it are never read in a shorter
    // text.
    bool ok = AText.size() == 38 && AText[0] == '{' && AText[37] == '}' && AText[9] == '-' && AText[14] == '-'
        && AText[19] == '-' && AText[24] == '-';
    quint8 bytes[16] = {};
    int invalid = 0;
    for (int b = 0; ok && b < 16; ++b) {
        // The cast matters where char is signed: a byte above 127 would otherwise give a wrong
        // index instead of 128 to 255.
        const int hi = hexValue[static_cast<unsigned char>(AText[starts[b]])];
        const int lo = hexValue[static_cast<unsigned char>(AText[starts[b] + 1])];
        // A -1 sets the sign bit and no later OR clears it, so one test after the loop finds a bad
        // digit anywhere. Valid digits stay within 0 to 15: "7F" gives 7 * 16 + 15 = 127.
        invalid |= hi | lo;
        bytes[b] = quint8(hi * 16 + lo);
    }
    if (!ok || invalid < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value")
                                .arg(QString::fromUtf8(AText.data(), qsizetype(AText.size()))));
    // The bytes are in the order of the text, most significant first in each group, which is the
    // order fromRfc4122 expects.
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

// Keys are a few bytes: compared in line rather than by a call, by two overlapping words
// (never reading past either text), so the length decides one branch instead of a loop.
Q_ALWAYS_INLINE bool SameShortText(const char *a, const char *b, size_t ALength)
{
    // Compares the first word and the word that ends at the last byte. For 11 bytes and an 8-byte
    // word these are bytes 0 to 7 and 3 to 10, so the overlap covers everything. ALength must be
    // at least the word size; memcpy allows unaligned texts.
    const auto same = [a, b, ALength](auto AWord) {
        decltype(AWord) a0, b0, a1, b1;
        std::memcpy(&a0, a, sizeof(AWord));
        std::memcpy(&b0, b, sizeof(AWord));
        std::memcpy(&a1, a + ALength - sizeof(AWord), sizeof(AWord));
        std::memcpy(&b1, b + ALength - sizeof(AWord), sizeof(AWord));
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    };
    // Two 8-byte words cover at most 16 bytes; a longer text would leave a gap in the middle,
    // hence memcmp.
    if (ALength >= 8)
        return ALength <= 16 ? same(quint64()) : std::memcmp(a, b, ALength) == 0;
    if (ALength >= 4)
        return same(quint32());
    if (ALength == 0)
        return true;
    // For one to three bytes, first, middle and last are all of them: length 3 compares 0, 1, 2;
    // length 2 compares 0, 1, 1; length 1 compares byte 0 three times.
    return a[0] == b[0] && a[ALength / 2] == b[ALength / 2] && a[ALength - 1] == b[ALength - 1];
}

// Exact and case-sensitive. Comparing the lengths first keeps memcmp inside both texts.
inline bool NameIs(const TJsonValue &AName, const QByteArray &AKey)
{
    return AName.GetStringLength() == rapidjson::SizeType(AKey.size())
        && std::memcmp(AName.GetString(), AKey.constData(), size_t(AKey.size())) == 0;
}

// Keeps nothing about the object being read, so one reader can read many objects in turn and
// recurse into nested ones. Reading changes the scratch string and the remembered texts, so two
// threads must not use one reader at the same time.
class TObjectReader
{
public:
    // The key style is taken once, so a later change of JsonKeyStyle does not affect this reader.
    explicit TObjectReader(bool AIgnoreMissing)
        : FIgnoreMissing(AIgnoreMissing), FClassNameKey(JsonKeyStyle == 2 ? "className" : "ClassName")
    {
    }

    // The field table drives the read, so JSON members without a matching field are ignored. If a
    // member throws, the ones before it keep their new values.
    void ReadObject(TBaseSerializableObject &AObject, const TJsonValue &AJson)
    {
        if (!AJson.IsObject())
            ThrowCast(AJson, "an object");
        const TClassInfo &classInfo = AObject.ClassType();
        CheckDeclared(AObject, classInfo);
        // The cursor belongs to this call, so reading a nested object in between does not move it.
        auto cursor = AJson.MemberBegin();
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(classInfo).SerializableFields())
            ReadMember(field, AObject, Find(AJson, field.JsonFieldNameUtf8(), cursor));
    }

    // The member's value, or nullptr when the key is absent. Members usually come in table
    // order, so the search starts after the last hit.
    static const TJsonValue *Find(const TJsonValue &AJson, const QByteArray &AKey, TJsonValue::ConstMemberIterator &ACursor)
    {
        const auto end = AJson.MemberEnd();
        // With fields A, B, C and JSON keys A, X, C: A hits at the cursor, which moves to X; B
        // misses there and in the full scan, and the cursor stays; C misses at X, is found by the
        // scan, and the cursor moves to the end. For a repeated key, the one at the cursor wins,
        // otherwise the first.
        if (ACursor != end && NameIs(ACursor->name, AKey)) {
            const TJsonValue *value = &ACursor->value;
            ++ACursor;
            return value;
        }
        // Starts from the first member again, since the key may lie before the cursor. Each absent
        // key costs one such full scan.
        for (auto it = AJson.MemberBegin(); it != end; ++it) {
            if (NameIs(it->name, AKey)) {
                ACursor = it + 1;
                return &it->value;
            }
        }
        return nullptr;
    }

    std::string_view Text(const TJsonValue &AValue) { return AsUtf8(AValue, FScratch); }

    double DateValue(const TJsonValue &AValue, TJsonDateTimeFormat AFormat)
    {
        const std::string_view text = Text(AValue);
        return JsonUtils::JSONToDateTime(text.data(), text.size(), AFormat);
    }

    // The cast is unchecked: T must be exactly the type stored at the address, which the callers
    // take from the field's value type.
    template <class T>
    static T &As(void *AAddress)
    {
        return *static_cast<T *>(AAddress);
    }

    // Scalar and nullable members: a missing value resets (or keeps) the member.
    template <class T, class FRead>
    void Scalar(void *p, const TJsonValue *AValue, const T &AReset, FRead ARead)
    {
        // JSON null counts as absent here, so with FIgnoreMissing both keep the old value.
        // ReadClass and ReadStream differ: there null clears the member.
        if (!AValue || AValue->IsNull()) {
            if (!FIgnoreMissing)
                As<T>(p) = AReset;
        } else {
            // The conversion finishes before the assignment, so a value that cannot be converted
            // leaves the member as it was.
            As<T>(p) = ARead(*AValue);
        }
    }

    template <class T, class FRead>
    void NullableMember(void *p, const TJsonValue *AValue, FRead ARead)
    {
        if (!AValue || AValue->IsNull()) {
            if (!FIgnoreMissing)
                As<QXNullable<T>>(p).Clear();
        } else {
            // A zero or false in the JSON becomes a set value; only null or an absent key leads to
            // Clear.
            As<QXNullable<T>>(p) = QXNullable<T>(ARead(*AValue));
        }
    }

    // The member at p holds what reading it as missing would leave there (when missing
    // members are reset): then a fresh object needs no reset. Kinds not checked here answer
    // false and keep their reset.
    static bool IsResetState(const TRttiCachedField &AField, const void *p)
    {
        // Must agree with the resets in ReadMemberAt: answering true for a member that a reset
        // would change would leave a stale value in it.
        bool reset = false;
        const bool scalar = krd::so::WithValueType(AField.ValueType(), [p, &reset](auto AType) {
            using T = typename decltype(AType)::type;
            const T &value = *static_cast<const T *>(p);
            if constexpr (krd::so::IsNullable<T>::value) {
                reset = value.IsNull();
            } else if constexpr (std::is_same_v<T, QString>) {
                // Tests for null, not empty: the reset writes a null QString, so an empty but
                // non-null text still needs it.
                reset = value.isNull();
            } else {
                static_assert(std::is_trivially_copyable_v<T>);
                const T zero{};   // bit for bit, so -0.0 is not 0.0
                reset = std::memcmp(&value, &zero, sizeof(T)) == 0;
            }
        });
        if (scalar)
            return reset;
        const TMemberAccessor &accessor = AField.RttiField();
        switch (AField.ValueType()) {
        case rftEnumeration:
            return accessor.GetOrdinal(p) == 0;
        case rftClass:
            return accessor.GetObject(p) == nullptr;
        case rftSerializableStream:
            return accessor.GetStream(p) == nullptr;
        case rftDynArray:
            // Arrays of other element types answer false even when empty.
            return (accessor.ElementType == rftClass || accessor.ElementType == rftEnumeration)
                && accessor.ArrayCount(p) == 0;
        case rftUnknown:
        case rftNullableUInt64:
            return true;   // reading leaves these alone
        default:
            return false;
        }
    }

    // Split a date-time number into its whole part and its fraction, both with the sign of the
    // number: 1.75 gives 1 and 0.75, -1.25 gives -1 and -0.25.
    static double Trunc(double AValue) { return std::trunc(AValue); }
    static double Frac(double AValue) { return AValue - std::trunc(AValue); }

    void ReadMember(const TRttiCachedField &AField, TBaseSerializableObject &AObject, const TJsonValue *AValue)
    {
        ReadMemberAt(AField, AField.Address(&AObject), AValue);
    }

    // The member at p, its storage in the object being read.
    void ReadMemberAt(const TRttiCachedField &AField, void *p, const TJsonValue *AValue)
    {
        // Each case must name the C++ type that the member really has, because the address is
        // untyped. There is no default, so a value type without a case would leave its member
        // untouched.
        switch (AField.ValueType()) {
        case rftInteger:
            Scalar<qint32>(p, AValue, 0, [](const TJsonValue &v) { return AsInt32(v); });
            break;
        case rftInt64:
            Scalar<qint64>(p, AValue, 0, [](const TJsonValue &v) { return AsInt64(v); });
            break;
        case rftString:
            Scalar<QString>(p, AValue, QString(), [&](const TJsonValue &v) { return MemberText(AField, v); });
            break;
        case rftFloat:
            Scalar<double>(p, AValue, 0.0, [](const TJsonValue &v) { return AsDouble(v); });
            break;
        case rftCurrency:
            Scalar<Currency>(p, AValue, Currency(), [](const TJsonValue &v) { return Currency::FromDouble(AsDouble(v)); });
            break;
        case rftDateTime:
            Scalar<TDateTime>(p, AValue, TDateTime(), [this](const TJsonValue &v) {
                return TDateTime(DateValue(v, dtfDateTime));
            });
            break;
        case rftDate:
            Scalar<TDate>(p, AValue, TDate(), [this](const TJsonValue &v) {
                // The fraction is cut off, so a date given with a time of day keeps only its whole
                // part.
                return TDate(Trunc(DateValue(v, dtfDate)));
            });
            break;
        case rftTime:
            Scalar<TTime>(p, AValue, TTime(), [this](const TJsonValue &v) {
                return TTime(Frac(DateValue(v, dtfTime)));
            });
            break;
        case rftBoolean:
            Scalar<bool>(p, AValue, false, [](const TJsonValue &v) { return AsBoolean(v); });
            break;
        case rftEnumeration:
            // The enumeration's own C++ type is not known here, so Scalar cannot be used; the
            // accessor writes the ordinal. The rule for missing values is the same as in Scalar.
            if (!AValue || AValue->IsNull()) {
                if (!FIgnoreMissing)
                    AField.RttiField().SetOrdinal(p, 0);
            } else {
                AField.RttiField().SetOrdinal(p, AsInt64(*AValue));
            }
            break;
        case rftDynArray:
            ReadArray(AField, p, AValue);
            break;
        case rftClass:
            ReadClass(AField, p, AValue);
            break;
        case rftGuid:
            Scalar<TGUID>(p, AValue, TGUID(), [this](const TJsonValue &v) { return GuidFromText(Text(v)); });
            break;
        case rftSerializableStream:
            ReadStream(AField, p, AValue);
            break;
        case rftNullableString:
            NullableMember<QString>(p, AValue, [&](const TJsonValue &v) { return MemberText(AField, v); });
            break;
        case rftNullableInt64:
            NullableMember<qint64>(p, AValue, [](const TJsonValue &v) { return AsInt64(v); });
            break;
        case rftNullableInteger:
            NullableMember<qint32>(p, AValue, [](const TJsonValue &v) { return AsInt32(v); });
            break;
        case rftNullableDouble:
            NullableMember<double>(p, AValue, [](const TJsonValue &v) { return AsDouble(v); });
            break;
        case rftNullableCurrency:
            NullableMember<Currency>(p, AValue, [](const TJsonValue &v) { return Currency::FromDouble(AsDouble(v)); });
            break;
        case rftNullableGuid:
            NullableMember<TGUID>(p, AValue, [this](const TJsonValue &v) { return GuidFromText(Text(v)); });
            break;
        case rftNullableDateTime:
            NullableMember<TDateTime>(p, AValue, [this](const TJsonValue &v) {
                return TDateTime(DateValue(v, dtfDateTime));
            });
            break;
        case rftNullableDate:
            NullableMember<TDate>(p, AValue, [this](const TJsonValue &v) {
                return TDate(Trunc(DateValue(v, dtfDate)));
            });
            break;
        case rftNullableTime:
            NullableMember<TTime>(p, AValue, [this](const TJsonValue &v) {
                return TTime(Frac(DateValue(v, dtfTime)));
            });
            break;
        case rftNullableBoolean:
            NullableMember<bool>(p, AValue, [](const TJsonValue &v) { return AsBoolean(v); });
            break;
        case rftUnknown:
        case rftNullableUInt64:
            break;
        }
    }

    // The class-name member of a nested JSON object as UTF-8 ("" without one).
    std::string_view JsonClassName(const TJsonValue &AJson)
    {
        // Only the key of this reader's style is looked up: with "className" in use, a member
        // called "ClassName" is not found.
        const auto it = AJson.FindMember(FClassNameKey);
        if (it == AJson.MemberEnd())
            return {};
        return Text(it->value);
    }

    // The class of a nested object member: the declared one when the JSON names it (in any
    // case) or names none that is registered; else the one named.
    static const TClassInfo &MemberClass(const TClassInfo &ADeclared, std::string_view AJsonName)
    {
        const std::string_view declaredName(ADeclared.ClassNameUtf8().constData(), size_t(ADeclared.ClassNameUtf8().size()));
        // With TShape declared and TCircle registered, "tshape" gives TShape, "TCircle" gives
        // TCircle, and an unregistered name falls through to TShape.
        if (EqualsIgnoreCaseAscii(AJsonName, declaredName))
            return Lookup(TRttiCacheList::GetClass(declaredName), declaredName);
        if (const TClassInfo *chosen = TRttiCacheList::GetClass(AJsonName))
            return *chosen;
        // The declared class is looked up, but an exception reports the name from the JSON. Unlike
        // ElementClass, this fallback needs the declared class to be in the cache.
        return Lookup(TRttiCacheList::GetClass(declaredName), AJsonName);
    }

    // The class of an array element: the one named when registered, else the declared one.
    static const TClassInfo &ElementClass(const TClassInfo &ADeclared, std::string_view AJsonName)
    {
        // An element without a class name skips the lookup and takes the declared class directly.
        const TClassInfo *chosen = AJsonName.empty() ? nullptr : TRttiCacheList::GetClass(AJsonName);
        return chosen ? *chosen : ADeclared;
    }

    std::unique_ptr<TSerializableObject> ReadElement(const TClassInfo &ADeclared, const TJsonValue &AElement)
    {
        if (!AElement.IsObject())
            ThrowCast(AElement, "an object (array element)");
        // The class name is used up before ReadObject reads further text. Until it is returned the
        // object is owned here, so a failing member frees it.
        std::unique_ptr<TSerializableObject> object = Create(ElementClass(ADeclared, JsonClassName(AElement)), ADeclared);
        ReadObject(*object, AElement);
        return object;
    }

    static const TClassInfo &Lookup(const TClassInfo *AClass, std::string_view AReportedName)
    {
        if (!AClass)
            throw Exception(QStringLiteral("Class \"%1\" not in class cache")
                                .arg(QString::fromUtf8(AReportedName.data(), qsizetype(AReportedName.size()))));
        return *AClass;
    }

    static std::unique_ptr<TSerializableObject> Create(const TClassInfo &AClass, const TClassInfo &ADeclared)
    {
        // The JSON may choose the class, so it must descend from the declared one; otherwise a
        // member or array would hold an object of the wrong type. Tested first, so nothing is
        // constructed for a class that does not fit.
        if (!AClass.InheritsFrom(ADeclared))
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
        std::unique_ptr<TSerializableObject> object = AClass.CreateInstance();
        if (!object)
            throw Exception(QStringLiteral("Class \"%1\" cannot be created").arg(AClass.ClassName()));
        return object;
    }

    void ReadClass(const TRttiCachedField &AField, void *p, const TJsonValue *AValue)
    {
        const TMemberAccessor &accessor = AField.RttiField();
        // Only an absent key keeps the old object; an explicit null goes on and clears it.
        if (FIgnoreMissing && !AValue)
            return;
        // The old object is dropped before the value is looked at, so JSON is never merged into
        // it, and a read that fails later leaves the member null.
        accessor.SetObject(p, nullptr);
        if (!AValue || AValue->IsNull())
            return;
        if (!AValue->IsObject())
            ThrowCast(*AValue, "an object");

        const TClassInfo &declared = *accessor.DeclaredClass();
        // A view into the JSON (or the scratch text): used before anything else reads text.
        const std::string_view jsonName = JsonClassName(*AValue);
        std::unique_ptr<TSerializableObject> object = Create(MemberClass(declared, jsonName), declared);
        ReadObject(*object, *AValue);
        // Stored only once completely read, so the member never holds a half-filled object;
        // ownership passes to it here.
        accessor.SetObject(p, std::move(object));
    }

    void ReadStream(const TRttiCachedField &AField, void *p, const TJsonValue *AValue)
    {
        const TMemberAccessor &accessor = AField.RttiField();
        // As in ReadClass, an absent key can keep the old stream, but null drops it.
        if (FIgnoreMissing && !AValue)
            return;
        accessor.FreeStream(p);
        if (!AValue || AValue->IsNull())
            return;
        const std::string_view text = Text(*AValue);
        // The view may point into the scratch string, so it is handed on before any other text is
        // read.
        accessor.NewStream(p)->SetFromJson(text.data(), qsizetype(text.size()));
    }

    template <class E, class FRead>
    void ReadElements(void *p, const TJsonValue *AArray, FRead ARead)
    {
        // Collected apart from the member: if an element fails to convert, the old array stays
        // whole. A null AArray stores an empty one.
        std::vector<E> values;
        if (AArray) {
            values.reserve(AArray->Size());
            for (const TJsonValue &element : AArray->GetArray())
                values.push_back(ARead(element));
        }
        As<std::vector<E>>(p) = std::move(values);
    }

    // FIgnoreMissing plays no part here, so an absent key empties the array even when other
    // missing members are kept.
    void ReadArray(const TRttiCachedField &AField, void *p, const TJsonValue *AValue)
    {
        const TMemberAccessor &accessor = AField.RttiField();
        // Old element objects go first, so a failing read leaves no freed objects behind.
        if (accessor.ElementType == rftClass)
            accessor.ArrayClear(p);
        // An absent key reads as an empty array; any other value that is not an array, null
        // included, fails the read.
        const TJsonValue *array = AValue;
        // For class elements the array is already cleared when this throws; arrays of plain values
        // still hold their old contents.
        if (array && !array->IsArray())
            ThrowCast(*array, "an array");

        switch (accessor.ElementType) {
        case rftClass: {
            // Nothing to store: the array was cleared above.
            if (!array)
                return;
            const TClassInfo &declared = *accessor.DeclaredClass();
            // Owns the elements until all are read. If the third of five fails, the first two are
            // freed and the member stays empty.
            std::vector<std::unique_ptr<TSerializableObject>> items;
            items.reserve(array->Size());
            for (const TJsonValue &element : array->GetArray())
                items.push_back(ReadElement(declared, element));
            accessor.ArrayStoreObjects(p, std::move(items));
            return;
        }
        case rftInteger:
            ReadElements<qint32>(p, array, [](const TJsonValue &v) { return AsInt32(v); });
            return;
        case rftInt64:
            ReadElements<qint64>(p, array, [](const TJsonValue &v) { return AsInt64(v); });
            return;
        case rftString:
            // Uses AsString rather than MemberText, so texts in arrays are not shared between
            // objects.
            ReadElements<QString>(p, array, [](const TJsonValue &v) { return AsString(v); });
            return;
        case rftFloat:
            ReadElements<double>(p, array, [](const TJsonValue &v) { return AsDouble(v); });
            return;
        case rftCurrency:
            ReadElements<Currency>(p, array, [](const TJsonValue &v) { return Currency::FromDouble(AsDouble(v)); });
            return;
        case rftDateTime:
            ReadElements<TDateTime>(p, array, [this](const TJsonValue &v) { return TDateTime(DateValue(v, dtfDateTime)); });
            return;
        case rftDate:
            ReadElements<TDate>(p, array, [this](const TJsonValue &v) { return TDate(DateValue(v, dtfDate)); });
            return;
        case rftEnumeration: {
            // Gathered as 64-bit ordinals because the element type is known only to the accessor.
            // An absent key passes an empty list.
            std::vector<qint64> ordinals;
            if (array) {
                ordinals.reserve(array->Size());
                for (const TJsonValue &element : array->GetArray())
                    ordinals.push_back(AsInt64(element));
            }
            accessor.ArraySetOrdinals(p, ordinals);
            return;
        }
        default:
            // Reached even when the key is absent, so a field with such an element type fails
            // whether or not the JSON mentions it.
            throw EJsonException(QStringLiteral("Array element type not supported"));
        }
    }

    const char *ClassNameKey() const { return FClassNameKey; }

    // For a reader that reads many objects of one list: a member whose short text equals its
    // text in the object read before shares that text's storage. Lists repeat codes (a
    // country, a colour) in every element; sharing them spares an allocation each.
    void ShareRepeatedTexts() { FLastTexts = std::make_unique<std::array<TLastText, 64>>(); }

private:
    // One slot of the table of remembered texts, holding the last text of one field both as raw
    // bytes for comparing and as the QString to share.
    struct TLastText
    {
        // Compared by address only, so the cached fields must stay where they are while the reader
        // is in use; nullptr marks an unused slot.
        const TRttiCachedField *Field = nullptr;
        std::string Utf8;
        QString Text;
        int Misses = 0;   // a member whose texts differ each time stops being compared
    };

    QString MemberText(const TRttiCachedField &AField, const TJsonValue &AValue)
    {
        // Sharing applies only after ShareRepeatedTexts, and only to strings of at most 32 bytes;
        // everything else is converted afresh.
        if (!FLastTexts || !AValue.IsString() || AValue.GetStringLength() > 32)
            return AsString(AValue);
        const char *text = AValue.GetString();
        const size_t length = AValue.GetStringLength();
        // The address divided by the field size numbers the fields, so neighbours in memory get
        // different slots. Fields 64 apart collide: 1000 and 1064 both give slot 40, and the check
        // of Field below tells them apart.
        TLastText &last = (*FLastTexts)[(reinterpret_cast<quintptr>(&AField) / sizeof(TRttiCachedField)) % FLastTexts->size()];
        if (last.Field == &AField) {
            // Returning a QString copy shares its storage; Qt detaches it on the first write, so
            // changing one object's text does not alter another's.
            if (last.Utf8.size() == length && SameShortText(last.Utf8.data(), text, length))
                return last.Text;
            // Hits do not lower the count. The first eight misses replace the remembered text;
            // from the ninth on the slot keeps the one it has, which can still match, and other
            // texts are converted without being stored.
            if (++last.Misses > 8)
                return AsString(AValue);
        } else {
            // Another field takes over the slot and starts with a fresh count.
            last.Misses = 0;
        }
        last.Field = &AField;
        last.Utf8.assign(text, length);
        last.Text = AsString(AValue);
        return last.Text;
    }

    bool FIgnoreMissing;
    // Points to a string literal, so there is nothing to free.
    const char *FClassNameKey;
    std::string FScratch;
    // Null until ShareRepeatedTexts is called, so a reader of single objects does not pay for the
    // table.
    std::unique_ptr<std::array<TLastText, 64>> FLastTexts;
};

} // namespace krd::so::detail
