// The conversions of a JSON value read as another type (krd::json).

#include "uSO.Internal.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

using namespace krd::so::detail;

namespace {

QString TypeNameOf(const TJsonValue &AValue)
{
    switch (AValue.GetType()) {
    case rapidjson::kNullType: return QStringLiteral("null");
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return QStringLiteral("Boolean");
    case rapidjson::kObjectType: return QStringLiteral("object");
    case rapidjson::kArrayType: return QStringLiteral("array");
    case rapidjson::kStringType: return QStringLiteral("string");
    case rapidjson::kNumberType: return QStringLiteral("number");
    }
    return QStringLiteral("value");
}

[[noreturn]] void ThrowTextCast(const TJsonValue &AValue, const char *ATarget)
{
    throw EJsonCastError(QStringLiteral("Cannot read the JSON text \"%1\" as %2")
                             .arg(QString::fromUtf8(AValue.GetString(), AValue.GetStringLength()),
                                  QLatin1String(ATarget)));
}

qint64 TruncToInt64(double AValue, const TJsonValue &ASource)
{
    // 2^63 is the first value that no longer fits.
    if (!(AValue > -9223372036854775808.0 - 1.0 && AValue < 9223372036854775808.0))
        ThrowCast(ASource, "an integer (out of range)");
    return qint64(std::trunc(AValue));
}

// Numeric text: an integer, or a floating-point number.
bool ParseNumberText(const char *AText, size_t ALength, qint64 *AInt, double *ADouble, bool &AIsInt)
{
    const char *end = AText + ALength;
    const char *begin = AText;
    if (begin != end && *begin == '+')
        ++begin;
    qint64 i = 0;
    auto ri = std::from_chars(begin, end, i);
    if (ri.ec == std::errc() && ri.ptr == end && begin != end) {
        AIsInt = true;
        if (AInt)
            *AInt = i;
        if (ADouble)
            *ADouble = double(i);
        return true;
    }
    double d = 0;
    auto rd = std::from_chars(begin, end, d);
    if (rd.ec == std::errc() && rd.ptr == end && begin != end) {
        AIsInt = false;
        if (ADouble)
            *ADouble = d;
        return true;
    }
    return false;
}

} // namespace

namespace krd::so::detail {

[[noreturn]] void ThrowCast(const TJsonValue &AValue, const char *ATarget)
{
    throw EJsonCastError(QStringLiteral("Cannot read a JSON %1 as %2").arg(TypeNameOf(AValue), QLatin1String(ATarget)));
}

} // namespace krd::so::detail

// ---------------------------------------------------------------------------------------
// The library's conversions between JSON value types.

namespace krd::json {

qint64 AsInt64(const TJsonValue &AValue)
{
    if (AValue.IsInt64())
        return AValue.GetInt64();
    if (AValue.IsUint64())
        return qint64(AValue.GetUint64());   // wraps, like a 64-bit cast
    if (AValue.IsDouble())
        return TruncToInt64(AValue.GetDouble(), AValue);
    if (AValue.IsBool())
        return AValue.GetBool() ? 1 : 0;
    if (AValue.IsNull())
        return 0;
    if (AValue.IsString()) {
        qint64 i = 0;
        double d = 0;
        bool isInt = false;
        if (!ParseNumberText(AValue.GetString(), AValue.GetStringLength(), &i, &d, isInt))
            ThrowTextCast(AValue, "an integer");
        return isInt ? i : TruncToInt64(d, AValue);
    }
    ThrowCast(AValue, "an integer");
}

qint32 AsInt32(const TJsonValue &AValue)
{
    if (AValue.IsInt())
        return AValue.GetInt();
    return qint32(quint32(quint64(AsInt64(AValue))));   // cut to 32 bits
}

double AsDouble(const TJsonValue &AValue)
{
    if (AValue.IsNumber())
        return AValue.GetDouble();
    if (AValue.IsBool())
        return AValue.GetBool() ? 1 : 0;
    if (AValue.IsNull())
        return 0;
    if (AValue.IsString()) {
        double d = 0;
        bool isInt = false;
        if (!ParseNumberText(AValue.GetString(), AValue.GetStringLength(), nullptr, &d, isInt))
            ThrowTextCast(AValue, "a number");
        return d;
    }
    ThrowCast(AValue, "a number");
}

bool AsBoolean(const TJsonValue &AValue)
{
    if (AValue.IsBool())
        return AValue.GetBool();
    if (AValue.IsNumber())
        return AValue.GetDouble() != 0;
    if (AValue.IsNull())
        return false;
    if (AValue.IsString()) {
        const std::string_view text(AValue.GetString(), AValue.GetStringLength());
        if (EqualsIgnoreCaseAscii(text, "true"))
            return true;
        if (EqualsIgnoreCaseAscii(text, "false"))
            return false;
        double d = 0;
        bool isInt = false;
        if (!ParseNumberText(text.data(), text.size(), nullptr, &d, isInt))
            ThrowTextCast(AValue, "a Boolean");
        return d != 0;
    }
    ThrowCast(AValue, "a Boolean");
}

// The value as UTF-8 text: a string as it is, a number or Boolean as its JSON text.
std::string_view AsUtf8(const TJsonValue &AValue, std::string &AScratch)
{
    if (AValue.IsString())
        return std::string_view(AValue.GetString(), AValue.GetStringLength());
    char buffer[40];
    if (AValue.IsInt64()) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, AValue.GetInt64());
        AScratch.assign(buffer, r.ptr);
    } else if (AValue.IsUint64()) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, AValue.GetUint64());
        AScratch.assign(buffer, r.ptr);
    } else if (AValue.IsDouble()) {
        AScratch.assign(buffer, size_t(FormatDouble(AValue.GetDouble(), buffer)));
    } else if (AValue.IsBool()) {
        AScratch = AValue.GetBool() ? "true" : "false";
    } else if (AValue.IsNull()) {
        AScratch.clear();
    } else {
        ThrowCast(AValue, "text");
    }
    return AScratch;
}

QString AsString(const TJsonValue &AValue)
{
    if (AValue.IsString())
        return QString::fromUtf8(AValue.GetString(), AValue.GetStringLength());
    std::string scratch;
    const std::string_view text = AsUtf8(AValue, scratch);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace krd::json
