// The writer: objects to JSON text (straight, without a tree) or to a JSON tree.

#include "uSO.Internal.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

using namespace krd::so::detail;

namespace {

// UTF-16 -> UTF-8 into a reused buffer; a lone surrogate becomes U+FFFD.
void ToUtf8(const QString &AText, std::string &AOut)
{
    const qsizetype n = AText.size();
    AOut.resize(size_t(n) * 3);
    const char16_t *src = reinterpret_cast<const char16_t *>(AText.utf16());
    char *out = AOut.data();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = src[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    AOut.resize(size_t(out - AOut.data()));
}

// RapidJSON output stream that writes straight into the QByteArray handed to the caller.
class TByteArrayOutput
{
public:
    using Ch = char;

    explicit TByteArrayOutput(size_t AInitial = 64 * 1024) { Grow(qMax<size_t>(AInitial, 256)); }
    size_t Used() const { return size_t(FCursor - FData.data()); }
    void Put(char AChar)
    {
        if (Q_UNLIKELY(FCursor == FEnd))
            Grow(1);
        *FCursor++ = AChar;
    }
    void PutUnsafe(char AChar) { *FCursor++ = AChar; }
    void Reserve(size_t ACount)
    {
        if (size_t(FEnd - FCursor) < ACount)
            Grow(ACount);
    }
    // Room for ACount bytes written straight through the pointer; Commit takes the end.
    char *Claim(size_t ACount)
    {
        Reserve(ACount);
        return FCursor;
    }
    void Commit(char *AEnd) { FCursor = AEnd; }
    void Flush() {}
    QByteArray Take()
    {
        const qsizetype used = FCursor - FData.data();
        FData.resize(used);
        if (FData.capacity() > 2 * used + 64 * 1024)   // do not hand a caller a mostly empty block
            FData.squeeze();
        FCursor = FEnd = nullptr;
        return std::move(FData);
    }

private:
    void Grow(size_t ACount)
    {
        const qsizetype used = FCursor ? FCursor - FData.data() : 0;
        FData.resize(qMax<qsizetype>(FData.size() * 2, used + qsizetype(ACount)));   // new bytes are not filled
        FCursor = FData.data() + used;
        FEnd = FData.data() + FData.size();
    }

    QByteArray FData;
    char *FCursor = nullptr;
    char *FEnd = nullptr;
};

// Upper-case hex digits, as the writers print them (\u00XX escapes, GUIDs).
constexpr char HexDigits[] = "0123456789ABCDEF";

// A JSON string: quoted, with '"', '\\' and control characters escaped as RapidJSON's writer
// does (\b \t \n \f \r, else \u00XX); other bytes, UTF-8 included, as they are.
void PutString(TByteArrayOutput &AOut, const char *AText, size_t ALength)
{
    static constexpr auto escape = [] {
        std::array<char, 256> table{};
        for (int c = 0; c < 0x20; ++c)
            table[size_t(c)] = 'u';
        table['\b'] = 'b';
        table['\t'] = 't';
        table['\n'] = 'n';
        table['\f'] = 'f';
        table['\r'] = 'r';
        table['"'] = '"';
        table['\\'] = '\\';
        return table;
    }();
    char *out = AOut.Claim(2 + ALength * 6);
    *out++ = '"';
    const char *const end = AText + ALength;
    // Runs without a byte to escape are copied 16 and 8 bytes at a time.
#if defined(__SSE2__)
    while (end - AText >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(AText));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);   // below 0x20
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
        if (_mm_movemask_epi8(_mm_or_si128(control, special)) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
        AText += 16;
        out += 16;
    }
#endif
    while (end - AText >= 8) {
        quint64 word;
        std::memcpy(&word, AText, 8);
        constexpr quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        const quint64 quote = word ^ (ones * '"'), backslash = word ^ (ones * '\\');
        const quint64 found = ((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash);
        if (found & highs)
            break;
        std::memcpy(out, AText, 8);
        AText += 8;
        out += 8;
    }
    while (AText != end) {
        const unsigned char c = static_cast<unsigned char>(*AText++);
        if (Q_LIKELY(!escape[c])) {
            *out++ = char(c);   // most texts are a few bytes: a call to copy them costs more
            continue;
        }
        *out++ = '\\';
        *out++ = escape[c];
        if (escape[c] == 'u') {
            *out++ = '0';
            *out++ = '0';
            *out++ = HexDigits[c >> 4];
            *out++ = HexDigits[c & 0xF];
        }
    }
    *out++ = '"';
    AOut.Commit(out);
}

// Found by the writer through argument-dependent lookup: one capacity check per value.
inline void PutReserve(TByteArrayOutput &AStream, size_t ACount) { AStream.Reserve(ACount); }
inline void PutUnsafe(TByteArrayOutput &AStream, char AChar) { AStream.PutUnsafe(AChar); }

// RapidJSON's writer with numbers printed as the shortest text that reads back exactly, and
// strings written by one tight loop: the same text as RapidJSON's own escaping.
template <class TBase>
class TJsonTextWriter : public TBase
{
    static constexpr bool Compact = std::is_same_v<TBase, rapidjson::Writer<TByteArrayOutput>>;

public:
    explicit TJsonTextWriter(TByteArrayOutput &AOut) : TBase(AOut) {}
    bool String(const char *AText, rapidjson::SizeType ALength, bool ACopy = false)
    {
        if constexpr (!Compact) {
            return TBase::String(AText, ALength, ACopy);
        } else {
            TBase::Prefix(rapidjson::kStringType);
            PutString(*TBase::os_, AText, ALength);
            return TBase::EndValue(true);
        }
    }
    bool Key(const char *AText, rapidjson::SizeType ALength, bool ACopy = false)
    {
        return String(AText, ALength, ACopy);
    }
    bool Double(double AValue)
    {
        if (!std::isfinite(AValue))
            throw EJsonException(QStringLiteral("NaN and infinite numbers have no JSON form"));
        char buffer[40];
        return TBase::RawValue(buffer, size_t(FormatDouble(AValue, buffer)), rapidjson::kNumberType);
    }
};

using TCompactWriter = TJsonTextWriter<rapidjson::Writer<TByteArrayOutput>>;
using TPrettyWriter = TJsonTextWriter<rapidjson::PrettyWriter<TByteArrayOutput>>;

// Writes objects as SAX events into a RapidJSON handler: a text writer or a document.
template <class THandler>
class TObjectWriter
{
public:
    TObjectWriter(THandler &AHandler, bool AIncludeNoStore, bool AAlwaysSerializeClassName)
        : FHandler(AHandler), FIncludeNoStore(AIncludeNoStore),
          FWriteClassName(AAlwaysSerializeClassName || JsonAlwaysWriteClassName),
          FClassNameKey(JsonKeyStyle == 2 ? "className" : "ClassName")
    {
    }

    void WriteObject(TSerializableObject &AObject)
    {
        AObject.DoBeforeSerialize();
        const TClassInfo &classInfo = AObject.ClassType();
        CheckDeclared(AObject, classInfo);
        if (!classInfo.OverridesAfterSerialize()) {
            WriteBody(AObject, classInfo);
            return;
        }
        // The hook gets the object's own node, so this object goes through a tree.
        TJsonDocument node;
        auto generate = [&](TJsonDocument &AHandler) {
            TObjectWriter<TJsonDocument> writer(AHandler, FIncludeNoStore, FWriteClassName);
            writer.WriteBody(AObject, classInfo);
            return true;
        };
        node.Populate(generate);
        AObject.DoAfterSerialize(node, node.GetAllocator());
        node.Accept(FHandler);
    }

    void WriteBody(TSerializableObject &AObject, const TClassInfo &AClass)
    {
        const TClassInfo *outer = FCurrentClass;
        FCurrentClass = &AClass;
        FHandler.StartObject();
        rapidjson::SizeType count = 0;
        if (FWriteClassName) {
            FHandler.Key(FClassNameKey, rapidjson::SizeType(std::strlen(FClassNameKey)), false);
            const QByteArray &name = AClass.ClassNameUtf8();
            FHandler.String(name.constData(), rapidjson::SizeType(name.size()), false);
            ++count;
        }
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(AClass).SerializableFields()) {
            if (field.IsShadowed() || (field.HasNoStoreAttribute() && !FIncludeNoStore))
                continue;
            if (WriteMember(field, AObject))
                ++count;
        }
        FHandler.EndObject(count);
        FCurrentClass = outer;
    }

private:
    void Key(const TRttiCachedField &AField)
    {
        const QByteArray &key = AField.JsonFieldNameUtf8();
        FHandler.Key(key.constData(), rapidjson::SizeType(key.size()), false);
    }

    void String(const QString &AText)
    {
        ToUtf8(AText, FScratch);
        FHandler.String(FScratch.data(), rapidjson::SizeType(FScratch.size()), true);
    }

    void Number(double AValue, const TRttiCachedField &AField)
    {
        if (!std::isfinite(AValue))
            throw EJsonException(QStringLiteral("Member \"%1\" of %2: NaN and infinite numbers have no JSON form")
                                     .arg(AField.JsonFieldName(), FCurrentClass ? FCurrentClass->ClassName() : QString()));
        FHandler.Double(AValue);
    }

    void Integer(qint64 AValue)
    {
        if (AValue >= std::numeric_limits<int>::min() && AValue <= std::numeric_limits<int>::max())
            FHandler.Int(int(AValue));
        else
            FHandler.Int64(AValue);
    }

    void Date(double AValue, TJsonDateTimeFormat AFormat, const TRttiCachedField &AField)
    {
        char buffer[JsonUtils::DateTimeTextMax];
        const int n = JsonUtils::DateTimeToJSON(AValue, AFormat, AField.JsonDateTimeBehavior(), buffer);
        FHandler.String(buffer, rapidjson::SizeType(n), true);
    }

    void Guid(const QUuid &AGuid)
    {
        char text[38];
        char *out = text;
        auto put = [&](quint64 AValue, int ADigits) {
            for (int shift = (ADigits - 1) * 4; shift >= 0; shift -= 4)
                *out++ = HexDigits[(AValue >> shift) & 0xF];
        };
        *out++ = '{';
        put(AGuid.data1, 8);
        *out++ = '-';
        put(AGuid.data2, 4);
        *out++ = '-';
        put(AGuid.data3, 4);
        *out++ = '-';
        put(AGuid.data4[0], 2);
        put(AGuid.data4[1], 2);
        *out++ = '-';
        for (int i = 2; i < 8; ++i)
            put(AGuid.data4[i], 2);
        *out++ = '}';
        FHandler.String(text, 38, true);
    }

    static double Trunc(double AValue) { return std::trunc(AValue); }
    static double Frac(double AValue) { return AValue - std::trunc(AValue); }

    template <class T>
    static const T &As(const void *AAddress)
    {
        return *static_cast<const T *>(AAddress);
    }

    template <class T>
    static const QXNullable<T> &Nullable(const void *AAddress)
    {
        return *static_cast<const QXNullable<T> *>(AAddress);
    }

    // True when the member was written.
    bool WriteMember(const TRttiCachedField &AField, TSerializableObject &AObject)
    {
        const void *p = AField.Address(&AObject);
        switch (AField.ValueType()) {
        case rftInteger:
            Key(AField);
            FHandler.Int(As<qint32>(p));
            return true;
        case rftInt64:
            Key(AField);
            FHandler.Int64(As<qint64>(p));
            return true;
        case rftString:
            Key(AField);
            String(As<QString>(p));
            return true;
        case rftFloat:
            Key(AField);
            Number(As<double>(p), AField);
            return true;
        case rftCurrency:
            Key(AField);
            Number(As<Currency>(p).ToDouble(), AField);
            return true;
        case rftDateTime:
            Key(AField);
            Date(As<TDateTime>(p).Value, dtfDateTime, AField);
            return true;
        case rftDate:
            Key(AField);
            Date(Trunc(As<TDate>(p).Value), dtfDate, AField);
            return true;
        case rftTime:
            Key(AField);
            Date(Frac(As<TTime>(p).Value), dtfTime, AField);
            return true;
        case rftBoolean:
            Key(AField);
            FHandler.Bool(As<bool>(p));
            return true;
        case rftEnumeration:
            Key(AField);
            Integer(AField.RttiField().GetOrdinal(p));
            return true;
        case rftDynArray:
            return WriteArray(AField, p);
        case rftClass: {
            TSerializableObject *child = AField.RttiField().GetObject(p);
            if (!child)
                return false;
            Key(AField);
            WriteObject(*child);
            return true;
        }
        case rftGuid:
            Key(AField);
            Guid(As<TGUID>(p));
            return true;
        case rftSerializableStream: {
            TSerializableStream *stream = AField.RttiField().GetStream(p);
            if (!stream)
                return false;
            Key(AField);
            const QByteArray text = stream->GetForJsonUtf8();
            FHandler.String(text.constData(), rapidjson::SizeType(text.size()), true);
            return true;
        }
        case rftNullableString: {
            const auto &v = Nullable<QString>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            String(v.Value());
            return true;
        }
        case rftNullableInt64: {
            const auto &v = Nullable<qint64>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            FHandler.Int64(v.Value());
            return true;
        }
        case rftNullableInteger: {
            const auto &v = Nullable<qint32>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            FHandler.Int(v.Value());
            return true;
        }
        case rftNullableDouble: {
            const auto &v = Nullable<double>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            Number(v.Value(), AField);
            return true;
        }
        case rftNullableCurrency: {
            const auto &v = Nullable<Currency>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            Number(v.Value().ToDouble(), AField);
            return true;
        }
        case rftNullableGuid: {
            const auto &v = Nullable<TGUID>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            Guid(v.Value());
            return true;
        }
        case rftNullableDateTime: {
            const auto &v = Nullable<TDateTime>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            Date(v.Value().Value, dtfDateTime, AField);
            return true;
        }
        case rftNullableDate: {
            const auto &v = Nullable<TDate>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            Date(Trunc(v.Value().Value), dtfDate, AField);
            return true;
        }
        case rftNullableTime: {
            const auto &v = Nullable<TTime>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            Date(Frac(v.Value().Value), dtfTime, AField);
            return true;
        }
        case rftNullableBoolean: {
            const auto &v = Nullable<bool>(p);
            if (v.IsNull())
                return false;
            Key(AField);
            FHandler.Bool(v.Value());
            return true;
        }
        case rftUnknown:
        case rftNullableUInt64:
            return false;
        }
        return false;
    }

    template <class E, class F>
    void WriteElements(const void *AArray, F AWriteOne)
    {
        const auto &values = As<std::vector<E>>(AArray);
        for (const E &value : values)
            AWriteOne(value);
    }

    bool WriteArray(const TRttiCachedField &AField, const void *p)
    {
        const TMemberAccessor &accessor = AField.RttiField();
        const size_t count = accessor.ArrayCount(p);
        if (count == 0)
            return false;
        Key(AField);
        FHandler.StartArray();
        switch (accessor.ElementType) {
        case rftClass:
            for (size_t i = 0; i < count; ++i) {
                TSerializableObject *element = accessor.ArrayObject(p, i);
                if (!element)
                    throw EJsonException(QStringLiteral("Array \"%1\" holds a nil object").arg(AField.JsonFieldName()));
                WriteObject(*element);
            }
            break;
        case rftInteger:
            WriteElements<qint32>(p, [&](qint32 v) { FHandler.Int(v); });
            break;
        case rftInt64:
            WriteElements<qint64>(p, [&](qint64 v) { FHandler.Int64(v); });
            break;
        case rftString:
            WriteElements<QString>(p, [&](const QString &v) { String(v); });
            break;
        case rftFloat:
            WriteElements<double>(p, [&](double v) { Number(v, AField); });
            break;
        case rftCurrency:
            WriteElements<Currency>(p, [&](Currency v) { Number(v.ToDouble(), AField); });
            break;
        case rftDateTime:
            WriteElements<TDateTime>(p, [&](TDateTime v) { Date(v.Value, dtfDateTime, AField); });
            break;
        case rftDate:
            WriteElements<TDate>(p, [&](TDate v) { Date(v.Value, dtfDateTime, AField); });
            break;
        case rftEnumeration:
            for (size_t i = 0; i < count; ++i)
                FHandler.Int64(accessor.ArrayOrdinal(p, i));
            break;
        default:
            throw EJsonException(QStringLiteral("Array Element type not supported"));
        }
        FHandler.EndArray(rapidjson::SizeType(count));
        return true;
    }

    THandler &FHandler;
    bool FIncludeNoStore;
    bool FWriteClassName;
    const char *FClassNameKey;
    const TClassInfo *FCurrentClass = nullptr;   // for error messages
    std::string FScratch;
};

template <class TWriter>
void WriteObjectText(TSerializableObject &AObject, TByteArrayOutput &AOut, bool AIncludeNoStore,
                     bool AAlwaysSerializeClassName)
{
    TWriter writer(AOut);
    TObjectWriter<TWriter>(writer, AIncludeNoStore, AAlwaysSerializeClassName).WriteObject(AObject);
}

template <class TWriter>
void WriteArrayText(TSerializableObject *const *AItems, size_t ACount, TByteArrayOutput &AOut,
                    bool AIncludeNoStore, bool AAlwaysSerializeClassName)
{
    TWriter writer(AOut);
    TObjectWriter<TWriter> objects(writer, AIncludeNoStore, AAlwaysSerializeClassName);
    writer.StartArray();
    for (size_t i = 0; i < ACount; ++i) {
        if (!AItems[i])
            throw EJsonException(QStringLiteral("The list to write holds a nil object"));
        objects.WriteObject(*AItems[i]);
        // Elements of a list are alike: size the output once from the first one (with an
        // eighth to spare) instead of doubling and copying it all the way up.
        if (i == 0 && ACount > 2) {
            const size_t first = AOut.Used();
            AOut.Reserve(first * (ACount - 1) + first * ACount / 8 + 16);
        }
    }
    writer.EndArray(rapidjson::SizeType(ACount));
}

} // namespace

QByteArray Serialize::ToJsonUtf8(TSerializableObject *AObject, bool AIncludeNoStore, bool AAlwaysSerializeClassName)
{
    if (!AObject)
        return QByteArray();
    // Objects written one by one tend to be of one size: start from the last one's.
    static std::atomic<size_t> lastSize{4096};
    TByteArrayOutput out(qMin<size_t>(lastSize.load(std::memory_order_relaxed) + 256, 64 * 1024 * 1024));
    if (JsonCompactOutput)
        WriteObjectText<TCompactWriter>(*AObject, out, AIncludeNoStore, AAlwaysSerializeClassName);
    else
        WriteObjectText<TPrettyWriter>(*AObject, out, AIncludeNoStore, AAlwaysSerializeClassName);
    lastSize.store(out.Used(), std::memory_order_relaxed);
    return out.Take();
}

QString Serialize::ToJson(TSerializableObject *AObject, bool AIncludeNoStore, bool AAlwaysSerializeClassName)
{
    if (!AObject)
        return QString();
    return QString::fromUtf8(ToJsonUtf8(AObject, AIncludeNoStore, AAlwaysSerializeClassName));
}

void Serialize::ToJson(TSerializableObject &AObject, TJsonDocument &AJSonObject, bool AIncludeNoStore,
                       bool AAlwaysSerializeClassName)
{
    auto generate = [&](TJsonDocument &AHandler) {
        TObjectWriter<TJsonDocument>(AHandler, AIncludeNoStore, AAlwaysSerializeClassName).WriteObject(AObject);
        return true;
    };
    AJSonObject.Populate(generate);
}

TJsonDocument Serialize::ToJsonObject(TSerializableObject &AObject, bool AIncludeNoStore,
                                      bool AAlwaysSerializeClassName)
{
    TJsonDocument document;
    ToJson(AObject, document, AIncludeNoStore, AAlwaysSerializeClassName);
    return document;
}

TJsonDocument Serialize::ObjectsToJsonArray(TSerializableObject *const *AItems, size_t ACount, bool AIncludeNoStore,
                                            bool AAlwaysSerializeClassName)
{
    TJsonDocument document;
    auto generate = [&](TJsonDocument &AHandler) {
        TObjectWriter<TJsonDocument> objects(AHandler, AIncludeNoStore, AAlwaysSerializeClassName);
        AHandler.StartArray();
        for (size_t i = 0; i < ACount; ++i) {
            if (!AItems[i])
                throw EJsonException(QStringLiteral("The list to write holds a nil object"));
            objects.WriteObject(*AItems[i]);
        }
        AHandler.EndArray(rapidjson::SizeType(ACount));
        return true;
    };
    document.Populate(generate);
    return document;
}

QByteArray Serialize::ObjectsToJsonText(TSerializableObject *const *AItems, size_t ACount, bool AIncludeNoStore,
                                        bool AAlwaysSerializeClassName)
{
    TByteArrayOutput out;
    if (JsonCompactOutput)
        WriteArrayText<TCompactWriter>(AItems, ACount, out, AIncludeNoStore, AAlwaysSerializeClassName);
    else
        WriteArrayText<TPrettyWriter>(AItems, ACount, out, AIncludeNoStore, AAlwaysSerializeClassName);
    return out.Take();
}

QByteArray Serialize::PrintJson(const TJsonValue &AValue, bool ACompact)
{
    TByteArrayOutput out;
    if (ACompact) {
        TCompactWriter writer(out);
        AValue.Accept(writer);
    } else {
        TPrettyWriter writer(out);
        AValue.Accept(writer);
    }
    return out.Take();
}
