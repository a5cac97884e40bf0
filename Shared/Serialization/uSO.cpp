#include "uSO.h"

#include "uSO.ReadChecks.h"

#include <QDateTime>
#include <QTimeZone>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#ifdef KRD_HAVE_SIMDJSON
#include <simdjson.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

constexpr qint64 MSecsPerDay = 86400000;
constexpr qint64 UnixDateDelta = 25569;   // day number of 1970-01-01
// Beyond this a day number has no calendar date we print (and ms counts would overflow).
constexpr double MaxDayMagnitude = 1.0e9;
// The calendar the texts can hold: 0001-01-01 to 9999-12-31 (day numbers).
constexpr qint64 FirstCalendarDay = -693593;
constexpr qint64 LastCalendarDay = 2958465;
constexpr qint64 FirstCalendarMs = FirstCalendarDay * MSecsPerDay;
constexpr qint64 LastCalendarMs = (LastCalendarDay + 1) * MSecsPerDay - 1;
// Zone offsets in use reach from -12:00 to +14:00.
constexpr int MaxZoneOffsetMinutes = 14 * 60;
constexpr unsigned ParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

// ---------------------------------------------------------------------------------------
// Calendar arithmetic (proleptic Gregorian), day numbers counted from 1899-12-30.

void CivilFromDayNumber(qint64 ADay, int &AYear, int &AMonth, int &ADayOfMonth)
{
    const qint64 z = ADay - UnixDateDelta + 719468;   // days since 0000-03-01
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    ADayOfMonth = int(doy - (153 * mp + 2) / 5 + 1);
    AMonth = int(mp < 10 ? mp + 3 : mp - 9);
    AYear = int(yoe + era * 400 + (AMonth <= 2 ? 1 : 0));
}

qint64 DayNumberFromCivil(int AYear, int AMonth, int ADay)
{
    const qint64 y = qint64(AYear) - (AMonth <= 2 ? 1 : 0);
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (AMonth > 2 ? AMonth - 3 : AMonth + 9) + 2) / 5 + ADay - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + UnixDateDelta;
}

bool IsLeapYear(int AYear)
{
    return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0);
}

int DaysInMonth(int AYear, int AMonth)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return AMonth == 2 && IsLeapYear(AYear) ? 29 : days[AMonth - 1];
}

// The date's day number; EConvertError for an impossible date.
qint64 EncodeDate(int AYear, int AMonth, int ADay)
{
    if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 || ADay > DaysInMonth(AYear, AMonth))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return DayNumberFromCivil(AYear, AMonth, ADay);
}

// Milliseconds of the day; EConvertError for an impossible time.
qint64 EncodeTime(int AHour, int AMinute, int ASecond, int AMSec)
{
    if (AHour >= 24 || AMinute >= 60 || ASecond >= 60 || AMSec >= 1000)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return ((qint64(AHour) * 60 + AMinute) * 60 + ASecond) * 1000 + AMSec;
}

// A day number split at the millisecond: the date's day number and the time of day
// (counted forward also for negative day numbers, as the platform does).
struct TSplitDateTime
{
    qint64 Day = 0;
    qint64 MSecOfDay = 0;

    // Milliseconds on a straight time line (for zone conversions).
    qint64 Linear() const { return Day * MSecsPerDay + MSecOfDay; }
};

TSplitDateTime SplitDayNumber(double AValue)
{
    if (!std::isfinite(AValue) || std::fabs(AValue) > MaxDayMagnitude)
        throw EConvertError(QStringLiteral("Invalid date-time value"));
    // Rounded to the millisecond as a whole, so 23:59:59.9996 becomes the next midnight.
    const qint64 total = qint64(std::nearbyint(AValue * double(MSecsPerDay)));
    TSplitDateTime split;
    split.Day = total / MSecsPerDay;
    split.MSecOfDay = (total < 0 ? -total : total) % MSecsPerDay;
    return split;
}

TSplitDateTime SplitLinear(qint64 ALinear)
{
    TSplitDateTime split;
    split.Day = ALinear >= 0 ? ALinear / MSecsPerDay : -((-ALinear + MSecsPerDay - 1) / MSecsPerDay);
    split.MSecOfDay = ALinear - split.Day * MSecsPerDay;
    return split;
}

double EncodeSplit(const TSplitDateTime &ASplit)
{
    const double time = double(ASplit.MSecOfDay) / double(MSecsPerDay);
    return ASplit.Day >= 0 ? double(ASplit.Day) + time : double(ASplit.Day) - time;
}

// A moment before 0001-01-01 becomes its first millisecond, one after 9999-12-31 its last:
// no text of ours carries a year the reader cannot read back.
qint64 ClampToCalendar(qint64 ALinear)
{
    return qBound(FirstCalendarMs, ALinear, LastCalendarMs);
}

TSplitDateTime SplitForWriting(double AValue)
{
    if (std::isnan(AValue))
        throw EConvertError(QStringLiteral("Invalid date-time value"));
    const double bounded = qBound(double(FirstCalendarDay - 2), AValue, double(LastCalendarDay + 2));
    return SplitLinear(ClampToCalendar(SplitDayNumber(bounded).Linear()));
}

// The local zone. Asking the system for local time re-reads the zone file on every call
// when TZ is unset, so the zone is looked up once per thread and again only when TZ changes.
const QTimeZone *LocalZone()
{
    struct TCache
    {
        bool Filled = false;
        bool HadTz = false;
        std::string Tz;
        QTimeZone Zone;
    };
    thread_local TCache cache;
    const char *tz = std::getenv("TZ");
    if (!cache.Filled || cache.HadTz != (tz != nullptr) || (tz && cache.Tz != tz)) {
        cache.Filled = true;
        cache.HadTz = tz != nullptr;
        cache.Tz = tz ? tz : "";
        cache.Zone = QTimeZone::systemTimeZone();
    }
    return cache.Zone.isValid() ? &cache.Zone : nullptr;
}

// Offset of local time from UTC (seconds) at an instant (ms since 1970 UTC).
bool LocalOffsetAtInstant(qint64 AEpochMs, int &AOffset)
{
    if (const QTimeZone *zone = LocalZone()) {
        AOffset = zone->offsetFromUtc(QDateTime::fromMSecsSinceEpoch(AEpochMs, Qt::UTC));
        return true;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(AEpochMs, Qt::LocalTime);
    if (!local.isValid())
        return false;
    AOffset = local.offsetFromUtc();
    return true;
}

// A time alone has no date to take an offset from; it takes the one in force now (never
// the local mean time of 30 December 1899, which would move it by odd minutes and seconds).
bool LocalOffsetNow(int &AOffset)
{
    return LocalOffsetAtInstant(QDateTime::currentMSecsSinceEpoch(), AOffset);
}

// A time of day (ms, any sign or size) wrapped into one day.
qint64 WrapToDay(qint64 AMs)
{
    return ((AMs % MSecsPerDay) + MSecsPerDay) % MSecsPerDay;
}

// Offset of local time from UTC (seconds) at a local wall-clock time; false when the
// system cannot convert it (a time skipped by a clock change). A time that occurs twice
// takes its first occurrence, so the same value always gives the same text.
bool LocalOffsetAtLocal(const TSplitDateTime &ALocal, int &AOffset)
{
    constexpr qint64 Limit = qint64(MaxDayMagnitude) * MSecsPerDay;
    const qint64 linear = ALocal.Linear();
    if (linear > Limit || linear < -Limit)
        return false;
    const qint64 wall = linear - UnixDateDelta * MSecsPerDay;   // the wall time read as if UTC
    constexpr qint64 Probe = 14 * 3600 * 1000;
    int before = 0, after = 0;
    if (!LocalOffsetAtInstant(wall - Probe, before) || !LocalOffsetAtInstant(wall + Probe, after))
        return false;
    // The larger offset belongs to the earlier instant.
    const int candidates[2] = {qMax(before, after), qMin(before, after)};
    for (int offset : candidates) {
        int actual = 0;
        if (LocalOffsetAtInstant(wall - qint64(offset) * 1000, actual) && actual == offset) {
            AOffset = offset;
            return true;
        }
    }
    return false;
}

// UTC milliseconds on the straight time line -> local day number within the calendar (the
// UTC value when the system cannot convert it).
double UtcLinearToLocal(qint64 AUtcLinear)
{
    constexpr qint64 Limit = qint64(MaxDayMagnitude) * MSecsPerDay;
    qint64 local = AUtcLinear;
    int offset = 0;
    if (AUtcLinear <= Limit && AUtcLinear >= -Limit
        && LocalOffsetAtInstant(AUtcLinear - UnixDateDelta * MSecsPerDay, offset))
        local = AUtcLinear + qint64(offset) * 1000;
    return EncodeSplit(SplitLinear(ClampToCalendar(local)));
}

char *PutDigits(char *AOut, qint64 AValue, int AMinDigits)
{
    char tmp[24];
    int n = 0;
    const bool negative = AValue < 0;
    quint64 v = negative ? quint64(0) - quint64(AValue) : quint64(AValue);
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        *AOut++ = '-';
    for (int i = n; i < AMinDigits; ++i)
        *AOut++ = '0';
    while (n)
        *AOut++ = tmp[--n];
    return AOut;
}

// "%.4d-%.2d-%.2d"
char *PutDate(char *AOut, qint64 ADay)
{
    int y, m, d;
    CivilFromDayNumber(ADay, y, m, d);
    AOut = PutDigits(AOut, y, 4);
    *AOut++ = '-';
    AOut = PutDigits(AOut, m, 2);
    *AOut++ = '-';
    return PutDigits(AOut, d, 2);
}

// "%.2d:%.2d:%.2d.%d": milliseconds without leading zeros.
char *PutTime(char *AOut, qint64 AMSecOfDay)
{
    const qint64 ms = AMSecOfDay % 1000;
    const qint64 s = AMSecOfDay / 1000;
    AOut = PutDigits(AOut, s / 3600, 2);
    *AOut++ = ':';
    AOut = PutDigits(AOut, (s / 60) % 60, 2);
    *AOut++ = ':';
    AOut = PutDigits(AOut, s % 60, 2);
    *AOut++ = '.';
    return PutDigits(AOut, ms, 1);
}

// ---------------------------------------------------------------------------------------
// Text helpers.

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

// Shortest text that reads back to the same double, '.' as separator.
int FormatDouble(double AValue, char *ABuffer)
{
    // "-0" would read back as the integer 0.
    if (AValue == 0 && std::signbit(AValue)) {
        std::memcpy(ABuffer, "-0.0", 4);
        return 4;
    }
    const auto result = std::to_chars(ABuffer, ABuffer + 32, AValue);
    return int(result.ptr - ABuffer);
}

// Empty, white space only, or "null" in any case.
bool IsNullText(const char *AText, size_t ALength)
{
    size_t b = 0, e = ALength;
    while (b < e && (AText[b] == ' ' || AText[b] == '\t' || AText[b] == '\r' || AText[b] == '\n'))
        ++b;
    while (e > b && (AText[e - 1] == ' ' || AText[e - 1] == '\t' || AText[e - 1] == '\r' || AText[e - 1] == '\n'))
        --e;
    if (b == e)
        return true;
    return e - b == 4 && (AText[b] | 0x20) == 'n' && (AText[b + 1] | 0x20) == 'u' && (AText[b + 2] | 0x20) == 'l'
        && (AText[b + 3] | 0x20) == 'l';
}

// The first character that is not JSON white space ('\0' when there is none).
char FirstNonBlank(const char *AText, size_t ALength)
{
    for (size_t i = 0; i < ALength; ++i)
        if (AText[i] != ' ' && AText[i] != '\t' && AText[i] != '\r' && AText[i] != '\n')
            return AText[i];
    return '\0';
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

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

[[noreturn]] void ThrowCast(const TJsonValue &AValue, const char *ATarget)
{
    throw EJsonCastError(QStringLiteral("Cannot read a JSON %1 as %2").arg(TypeNameOf(AValue), QLatin1String(ATarget)));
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

using namespace krd::json;

// ---------------------------------------------------------------------------------------
// JsonUtils

int JsonUtils::DateTimeToJSON(double AValue, TJsonDateTimeFormat ADateTimeFormat,
                              TJsonDateTimeBehavior ADateTimeBehavior, char *ABuffer)
{
    TJsonDateTimeBehavior behavior = ADateTimeBehavior == dtbUseGlobal ? JsonDefaultDateTimeBehavior
                                                                       : ADateTimeBehavior;
    if (behavior == dtbUseGlobal)
        behavior = dtbNormal;
    TSplitDateTime value = SplitForWriting(AValue);
    char *out = ABuffer;
    const bool timeAlone = ADateTimeFormat == dtfTime;

    if (behavior == dtbNormalAsUTC) {
        int offset = 0;
        if (timeAlone) {
            if (LocalOffsetNow(offset))
                value.MSecOfDay = WrapToDay(value.MSecOfDay - qint64(offset) * 1000);
        } else if (LocalOffsetAtLocal(value, offset)) {
            value = SplitLinear(ClampToCalendar(value.Linear() - qint64(offset) * 1000));
        }
        if (!timeAlone) {
            out = PutDate(out, value.Day);
            *out++ = 'T';
        }
        out = PutTime(out, value.MSecOfDay);
        *out++ = 'Z';
        return int(out - ABuffer);
    }

    switch (ADateTimeFormat) {
    case dtfDateTime:
        out = PutDate(out, value.Day);
        *out++ = 'T';
        out = PutTime(out, value.MSecOfDay);
        break;
    case dtfDate:
        return int(PutDate(out, value.Day) - ABuffer);
    case dtfTime:
        out = PutTime(out, value.MSecOfDay);
        break;
    }
    if (behavior == dtbNormal) {
        int offset = 0;
        // An offset with seconds (the local mean time of old dates) cannot be written in hours
        // and minutes; the value then goes as local time, which reads back exactly.
        const bool known = timeAlone ? LocalOffsetNow(offset) : LocalOffsetAtLocal(value, offset);
        if (known && offset % 60 == 0 && std::abs(offset) <= MaxZoneOffsetMinutes * 60) {
            if (offset == 0) {
                *out++ = 'Z';
            } else {
                *out++ = offset < 0 ? '-' : '+';
                const int minutes = (offset < 0 ? -offset : offset) / 60;
                out = PutDigits(out, minutes / 60, 2);
                *out++ = ':';
                out = PutDigits(out, minutes % 60, 2);
            }
        }
    }
    return int(out - ABuffer);
}

QString JsonUtils::DateTimeToJSON(TDateTime AValue, TJsonDateTimeFormat ADateTimeFormat,
                                  TJsonDateTimeBehavior ADateTimeBehavior)
{
    char buffer[DateTimeTextMax];
    const int n = DateTimeToJSON(AValue.Value, ADateTimeFormat, ADateTimeBehavior, buffer);
    return QString::fromLatin1(buffer, n);
}

double JsonUtils::JSONToDateTime(const char *AText, size_t ALength, TJsonDateTimeFormat ADateTimeFormat)
{
    if (ALength == 0)
        return 0;
    // A time alone is read as the time part of a date-time text.
    std::string prefixed;
    if (ADateTimeFormat == dtfTime) {
        prefixed.reserve(ALength + 1);
        prefixed.push_back('T');
        prefixed.append(AText, ALength);
        AText = prefixed.data();
        ALength = prefixed.size();
    }
    const char *p = AText;
    const char *const end = AText + ALength;
    auto at = [&](const char *q) { return q < end ? *q : '\0'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto digits = [&](int AMax) {
        int value = 0;
        for (int i = 0; i < AMax && isDigit(at(p)); ++i, ++p)
            value = value * 10 + (*p - '0');
        return value;
    };

    if (ALength >= 6 && std::memcmp(AText, "/Date(", 6) == 0) {
        // "/Date(<ms since 1970 UTC>[+-zone])/"
        p = AText + 6;
        quint64 ms = 0;
        while (isDigit(at(p)))
            ms = ms * 10 + quint64(*p++ - '0');
        if (at(p) == '+' || at(p) == '-') {
            ++p;
            while (isDigit(at(p)))
                ++p;
        }
        if (end - p != 2 || p[0] != ')' || p[1] != '/')
            return 0;
        if (ms > quint64(MaxDayMagnitude) * quint64(MSecsPerDay))
            return EncodeSplit(SplitLinear(LastCalendarMs));
        return UtcLinearToLocal(qint64(ms) + UnixDateDelta * MSecsPerDay);
    }

    TSplitDateTime value;   // 30 December 1899 without a date part
    const bool timeAlone = at(p) == 'T';
    if (!timeAlone) {
        if (at(p) == '-')   // skipped: it does not make the year negative
            ++p;
        const int year = digits(4);
        if (isDigit(at(p))) {
            // A longer year is a date all the same, one the calendar cannot hold; digits
            // without a dash are no date at all.
            const char *q = p;
            while (isDigit(at(q)))
                ++q;
            if (at(q) == '-')
                throw EConvertError(QStringLiteral("Invalid argument to date encode"));
            return 0;
        }
        if (at(p) != '-')
            return 0;
        ++p;
        const int month = digits(2);
        if (at(p) != '-')
            return 0;
        ++p;
        const int day = digits(2);
        value.Day = EncodeDate(year, month, day);
    }
    if (at(p) == 'T') {
        ++p;
        const int hour = digits(2);
        if (at(p) == ':') {
            ++p;
            const int minute = digits(2);
            int second = 0, msec = 0;
            if (at(p) == ':') {
                ++p;
                second = digits(2);
                if (at(p) == '.') {
                    ++p;
                    msec = digits(3);
                }
            }
            value.MSecOfDay = EncodeTime(hour, minute, second, msec);
            const char zone = at(p);
            if (zone == 'Z' || zone == '+' || zone == '-') {
                qint64 offset = 0;
                if (zone != 'Z') {
                    ++p;
                    const int offsetHours = digits(2);
                    if (at(p) == ':')
                        ++p;
                    const int offsetMinutes = digits(2);
                    if (offsetMinutes >= 60 || offsetHours * 60 + offsetMinutes > MaxZoneOffsetMinutes)
                        throw EConvertError(QStringLiteral("Invalid time zone offset"));
                    offset = (qint64(offsetHours) * 60 + offsetMinutes) * 60000;
                }
                const qint64 utc = zone == '-' ? value.Linear() + offset : value.Linear() - offset;
                if (timeAlone) {
                    int local = 0;
                    if (!LocalOffsetNow(local))
                        local = 0;
                    value.MSecOfDay = WrapToDay(utc + qint64(local) * 1000);
                    return EncodeSplit(value);
                }
                return UtcLinearToLocal(utc);
            }
        }
    }
    return EncodeSplit(value);
}

TDateTime JsonUtils::JSONToDateTime(const QString &Value, TJsonDateTimeFormat ADateTimeFormat)
{
    const QByteArray text = Value.toUtf8();
    return TDateTime(JSONToDateTime(text.constData(), size_t(text.size()), ADateTimeFormat));
}

// ---------------------------------------------------------------------------------------
// Writer

namespace {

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

void CheckDeclared(const TBaseSerializableObject &AObject, const TClassInfo &AClass)
{
    if (typeid(AObject) != AClass.TypeInfo())
        throw Exception(QStringLiteral("A class derived from %1 lacks its KRD_SERIALIZABLE declaration (%2)")
                            .arg(AClass.ClassName(), QString::fromLatin1(typeid(AObject).name())));
}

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

// ---------------------------------------------------------------------------------------
// Reader

namespace {

TGUID GuidFromText(std::string_view AText)
{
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
    bool ok = AText.size() == 38 && AText[0] == '{' && AText[37] == '}' && AText[9] == '-' && AText[14] == '-'
        && AText[19] == '-' && AText[24] == '-';
    quint8 bytes[16] = {};
    int invalid = 0;
    for (int b = 0; ok && b < 16; ++b) {
        const int hi = hexValue[static_cast<unsigned char>(AText[starts[b]])];
        const int lo = hexValue[static_cast<unsigned char>(AText[starts[b] + 1])];
        invalid |= hi | lo;
        bytes[b] = quint8(hi * 16 + lo);
    }
    if (!ok || invalid < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value")
                                .arg(QString::fromUtf8(AText.data(), qsizetype(AText.size()))));
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

// Keys are a few bytes: compared in line rather than by a call, by two overlapping words
// (never reading past either text), so the length decides one branch instead of a loop.
Q_ALWAYS_INLINE bool SameShortText(const char *a, const char *b, size_t ALength)
{
    const auto same = [a, b, ALength](auto AWord) {
        decltype(AWord) a0, b0, a1, b1;
        std::memcpy(&a0, a, sizeof(AWord));
        std::memcpy(&b0, b, sizeof(AWord));
        std::memcpy(&a1, a + ALength - sizeof(AWord), sizeof(AWord));
        std::memcpy(&b1, b + ALength - sizeof(AWord), sizeof(AWord));
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    };
    if (ALength >= 8)
        return ALength <= 16 ? same(quint64()) : std::memcmp(a, b, ALength) == 0;
    if (ALength >= 4)
        return same(quint32());
    if (ALength == 0)
        return true;
    return a[0] == b[0] && a[ALength / 2] == b[ALength / 2] && a[ALength - 1] == b[ALength - 1];
}

bool NameIs(const TJsonValue &AName, const QByteArray &AKey)
{
    return AName.GetStringLength() == rapidjson::SizeType(AKey.size())
        && std::memcmp(AName.GetString(), AKey.constData(), size_t(AKey.size())) == 0;
}

class TObjectReader
{
public:
    explicit TObjectReader(bool AIgnoreMissing)
        : FIgnoreMissing(AIgnoreMissing), FClassNameKey(JsonKeyStyle == 2 ? "className" : "ClassName")
    {
    }

    void ReadObject(TBaseSerializableObject &AObject, const TJsonValue &AJson)
    {
        if (!AJson.IsObject())
            ThrowCast(AJson, "an object");
        const TClassInfo &classInfo = AObject.ClassType();
        CheckDeclared(AObject, classInfo);
        auto cursor = AJson.MemberBegin();
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(classInfo).SerializableFields())
            ReadMember(field, AObject, Find(AJson, field.JsonFieldNameUtf8(), cursor));
    }

    // The member's value, or nullptr when the key is absent. Members usually come in table
    // order, so the search starts after the last hit.
    static const TJsonValue *Find(const TJsonValue &AJson, const QByteArray &AKey, TJsonValue::ConstMemberIterator &ACursor)
    {
        const auto end = AJson.MemberEnd();
        if (ACursor != end && NameIs(ACursor->name, AKey)) {
            const TJsonValue *value = &ACursor->value;
            ++ACursor;
            return value;
        }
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

    template <class T>
    static T &As(void *AAddress)
    {
        return *static_cast<T *>(AAddress);
    }

    // Scalar and nullable members: a missing value resets (or keeps) the member.
    template <class T, class FRead>
    void Scalar(void *p, const TJsonValue *AValue, const T &AReset, FRead ARead)
    {
        if (!AValue || AValue->IsNull()) {
            if (!FIgnoreMissing)
                As<T>(p) = AReset;
        } else {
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
            As<QXNullable<T>>(p) = QXNullable<T>(ARead(*AValue));
        }
    }

    // The member at p holds what reading it as missing would leave there (when missing
    // members are reset): then a fresh object needs no reset. Kinds not checked here answer
    // false and keep their reset.
    static bool IsResetState(const TRttiCachedField &AField, const void *p)
    {
        bool reset = false;
        const bool scalar = krd::so::WithValueType(AField.ValueType(), [p, &reset](auto AType) {
            using T = typename decltype(AType)::type;
            const T &value = *static_cast<const T *>(p);
            if constexpr (krd::so::IsNullable<T>::value) {
                reset = value.IsNull();
            } else if constexpr (std::is_same_v<T, QString>) {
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
            return (accessor.ElementType == rftClass || accessor.ElementType == rftEnumeration)
                && accessor.ArrayCount(p) == 0;
        case rftUnknown:
        case rftNullableUInt64:
            return true;   // reading leaves these alone
        default:
            return false;
        }
    }

    static double Trunc(double AValue) { return std::trunc(AValue); }
    static double Frac(double AValue) { return AValue - std::trunc(AValue); }

    void ReadMember(const TRttiCachedField &AField, TBaseSerializableObject &AObject, const TJsonValue *AValue)
    {
        ReadMemberAt(AField, AField.Address(&AObject), AValue);
    }

    // The member at p, its storage in the object being read.
    void ReadMemberAt(const TRttiCachedField &AField, void *p, const TJsonValue *AValue)
    {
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
        if (EqualsIgnoreCaseAscii(AJsonName, declaredName))
            return Lookup(TRttiCacheList::GetClass(declaredName), declaredName);
        if (const TClassInfo *chosen = TRttiCacheList::GetClass(AJsonName))
            return *chosen;
        return Lookup(TRttiCacheList::GetClass(declaredName), AJsonName);
    }

    // The class of an array element: the one named when registered, else the declared one.
    static const TClassInfo &ElementClass(const TClassInfo &ADeclared, std::string_view AJsonName)
    {
        const TClassInfo *chosen = AJsonName.empty() ? nullptr : TRttiCacheList::GetClass(AJsonName);
        return chosen ? *chosen : ADeclared;
    }

    std::unique_ptr<TSerializableObject> ReadElement(const TClassInfo &ADeclared, const TJsonValue &AElement)
    {
        if (!AElement.IsObject())
            ThrowCast(AElement, "an object (array element)");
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
        if (FIgnoreMissing && !AValue)
            return;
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
        accessor.SetObject(p, std::move(object));
    }

    void ReadStream(const TRttiCachedField &AField, void *p, const TJsonValue *AValue)
    {
        const TMemberAccessor &accessor = AField.RttiField();
        if (FIgnoreMissing && !AValue)
            return;
        accessor.FreeStream(p);
        if (!AValue || AValue->IsNull())
            return;
        const std::string_view text = Text(*AValue);
        accessor.NewStream(p)->SetFromJson(text.data(), qsizetype(text.size()));
    }

    template <class E, class FRead>
    void ReadElements(void *p, const TJsonValue *AArray, FRead ARead)
    {
        std::vector<E> values;
        if (AArray) {
            values.reserve(AArray->Size());
            for (const TJsonValue &element : AArray->GetArray())
                values.push_back(ARead(element));
        }
        As<std::vector<E>>(p) = std::move(values);
    }

    void ReadArray(const TRttiCachedField &AField, void *p, const TJsonValue *AValue)
    {
        const TMemberAccessor &accessor = AField.RttiField();
        // Old element objects go first, so a failing read leaves no freed objects behind.
        if (accessor.ElementType == rftClass)
            accessor.ArrayClear(p);
        // An absent key reads as an empty array; any other value that is not an array, null
        // included, fails the read.
        const TJsonValue *array = AValue;
        if (array && !array->IsArray())
            ThrowCast(*array, "an array");

        switch (accessor.ElementType) {
        case rftClass: {
            if (!array)
                return;
            const TClassInfo &declared = *accessor.DeclaredClass();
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
            throw EJsonException(QStringLiteral("Array element type not supported"));
        }
    }

    const char *ClassNameKey() const { return FClassNameKey; }

    // For a reader that reads many objects of one list: a member whose short text equals its
    // text in the object read before shares that text's storage. Lists repeat codes (a
    // country, a colour) in every element; sharing them spares an allocation each.
    void ShareRepeatedTexts() { FLastTexts = std::make_unique<std::array<TLastText, 64>>(); }

private:
    struct TLastText
    {
        const TRttiCachedField *Field = nullptr;
        std::string Utf8;
        QString Text;
        int Misses = 0;   // a member whose texts differ each time stops being compared
    };

    QString MemberText(const TRttiCachedField &AField, const TJsonValue &AValue)
    {
        if (!FLastTexts || !AValue.IsString() || AValue.GetStringLength() > 32)
            return AsString(AValue);
        const char *text = AValue.GetString();
        const size_t length = AValue.GetStringLength();
        TLastText &last = (*FLastTexts)[(reinterpret_cast<quintptr>(&AField) / sizeof(TRttiCachedField)) % FLastTexts->size()];
        if (last.Field == &AField) {
            if (last.Utf8.size() == length && SameShortText(last.Utf8.data(), text, length))
                return last.Text;
            if (++last.Misses > 8)
                return AsString(AValue);
        } else {
            last.Misses = 0;
        }
        last.Field = &AField;
        last.Utf8.assign(text, length);
        last.Text = AsString(AValue);
        return last.Text;
    }

    bool FIgnoreMissing;
    const char *FClassNameKey;
    std::string FScratch;
    std::unique_ptr<std::array<TLastText, 64>> FLastTexts;
};

// Parses into ADocument; nullptr for "null" or blank text and for invalid text while
// JsonIgnoreParseErrors (EJsonParserError otherwise).
const TJsonValue *ParseText(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    if (IsNullText(AText, ALength))
        return nullptr;
    ADocument.Parse<ParseFlags>(AText, ALength);
    if (ADocument.HasParseError()) {
        if (JsonIgnoreParseErrors)
            return nullptr;
        throw EJsonParserError(QStringLiteral("%1 (offset %2)")
                                   .arg(QString::fromUtf8(rapidjson::GetParseError_En(ADocument.GetParseError())))
                                   .arg(ADocument.GetErrorOffset()));
    }
    return &ADocument;
}

const TJsonValue *ParseObject(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    const TJsonValue *root = ParseText(AText, ALength, ADocument);
    return root && root->IsObject() ? root : nullptr;
}

const TJsonValue *ParseArray(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    const TJsonValue *root = ParseText(AText, ALength, ADocument);
    if (root && !root->IsArray()) {
        if (JsonIgnoreParseErrors)
            return nullptr;
        ThrowCast(*root, "an array");
    }
    return root;
}

// Builds one JSON value from parser events (the strings stay in the parsed text). Reused:
// its first block of memory is its own, so small values cost no allocation.
class TValueBuilder
{
public:
    TValueBuilder() : FAllocator(FBuffer, sizeof(FBuffer)) {}

    void Reset()
    {
        FValues.clear();
        FStarts.clear();
        FAllocator.Clear();
    }
    void Put(TJsonValue &&AValue) { FValues.push_back(std::move(AValue)); }
    void PutString(const char *AText, rapidjson::SizeType ALength)
    {
        FValues.emplace_back(rapidjson::StringRef(AText, ALength));
    }
    void Start() { FStarts.push_back(FValues.size()); }
    void EndArray()
    {
        const size_t first = FStarts.back();
        FStarts.pop_back();
        TJsonValue array(rapidjson::kArrayType);
        array.Reserve(rapidjson::SizeType(FValues.size() - first), FAllocator);
        for (size_t i = first; i < FValues.size(); ++i)
            array.PushBack(FValues[i], FAllocator);
        FValues.resize(first);
        FValues.push_back(std::move(array));
    }
    void EndObject()
    {
        const size_t first = FStarts.back();
        FStarts.pop_back();
        TJsonValue object(rapidjson::kObjectType);
        for (size_t i = first; i + 1 < FValues.size(); i += 2)
            object.AddMember(FValues[i], FValues[i + 1], FAllocator);
        FValues.resize(first);
        FValues.push_back(std::move(object));
    }
    const TJsonValue &Result() const { return FValues.back(); }

private:
    char FBuffer[4096];
    TJsonAllocator FAllocator;
    std::vector<TJsonValue> FValues;
    std::vector<size_t> FStarts;
};

#ifdef KRD_HAVE_SIMDJSON
// Walks a JSON text for the commas between the elements of its root array, so a long list
// can be parsed a piece at a time. It only tracks strings and nesting: each piece's parse
// checks the rest.
struct TScanState
{
    qint64 Depth;
    bool InString;
    bool Escaped;
};

// One byte; true on a comma between root elements.
inline bool ScanStep(TScanState &AState, char AChar)
{
    if (AState.InString) {
        if (AState.Escaped)
            AState.Escaped = false;
        else if (AChar == '\\')
            AState.Escaped = true;
        else if (AChar == '"')
            AState.InString = false;
        return false;
    }
    switch (AChar) {
    case '"':
        AState.InString = true;
        break;
    case '{':
    case '[':
        ++AState.Depth;
        break;
    case '}':
    case ']':
        --AState.Depth;
        break;
    case ',':
        return AState.Depth == 1;
    default:
        break;
    }
    return false;
}

// Bits set few per block: counted one by one.
inline int SparseBitCount(quint64 ABits)
{
    int count = 0;
    for (; ABits; ABits &= ABits - 1)
        ++count;
    return count;
}

// The 64-byte blocks from APos while a whole one ends by AEnd: the bits of quotes, backslashes,
// opening and closing brackets ('[' and '{' differ by one bit, as do ']' and '}') of each,
// then the strings they open and close (each bit from an opening quote up to its closing one)
// and the nesting outside them. A block with a backslash goes byte by byte.
#define KRD_SCAN_BLOCKS(BLOCK_BITS, PREFIX_XOR, BIT_COUNT)                                          \
    while (APos + 64 <= AEnd) {                                                                     \
        const char *p = AText + APos;                                                               \
        quint64 quote, escape, open, close;                                                         \
        BLOCK_BITS                                                                                  \
        if (escape || AState.Escaped) {                                                             \
            for (const char *e = p + 64; p < e; ++p)                                                \
                ScanStep(AState, *p);                                                               \
        } else {                                                                                    \
            quint64 inside = PREFIX_XOR(quote);                                                     \
            if (AState.InString)                                                                    \
                inside = ~inside;                                                                   \
            AState.Depth += BIT_COUNT(open & ~inside) - BIT_COUNT(close & ~inside);                 \
            AState.InString = (inside >> 63) != 0;                                                  \
        }                                                                                           \
        APos += 64;                                                                                 \
    }                                                                                               \
    return APos;

inline quint64 PrefixXor(quint64 ABits)
{
    for (int shift = 1; shift < 64; shift *= 2)
        ABits ^= ABits << shift;
    return ABits;
}

#if defined(__SSE2__)
size_t ScanBlocks(const char *AText, size_t APos, size_t AEnd, TScanState &AState)
{
    KRD_SCAN_BLOCKS(
        {
            quote = escape = open = close = 0;
            for (int i = 0; i < 4; ++i) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
                const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
                const int at = 16 * i;
                quote |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))))) << at;
                escape |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))))) << at;
                open |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{'))))) << at;
                close |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))))) << at;
            }
        },
        PrefixXor, SparseBitCount)
}
#else
size_t ScanBlocks(const char *AText, size_t APos, size_t AEnd, TScanState &AState)
{
    for (; APos + 64 <= AEnd; ++APos)
        ScanStep(AState, AText[APos]);
    return APos;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define KRD_SCAN_AVX2
__attribute__((target("avx2,pclmul,popcnt"))) size_t ScanBlocksAvx2(const char *AText, size_t APos, size_t AEnd,
                                                                     TScanState &AState)
{
    const auto prefixXor = [](quint64 ABits) __attribute__((target("avx2,pclmul,popcnt"))) {
        return quint64(_mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_set_epi64x(0, qint64(ABits)), _mm_set1_epi8(char(0xFF)), 0)));
    };
    const auto count = [](quint64 ABits) __attribute__((target("avx2,pclmul,popcnt"))) { return int(_mm_popcnt_u64(ABits)); };
    KRD_SCAN_BLOCKS(
        {
            const auto bits = [](__m256i AEqual) __attribute__((target("avx2,pclmul,popcnt"))) {
                return quint64(quint32(_mm256_movemask_epi8(AEqual)));
            };
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
            const __m256i lowFolded = _mm256_or_si256(low, _mm256_set1_epi8(0x20));
            const __m256i highFolded = _mm256_or_si256(high, _mm256_set1_epi8(0x20));
            quote = bits(_mm256_cmpeq_epi8(low, _mm256_set1_epi8('"')))
                    | bits(_mm256_cmpeq_epi8(high, _mm256_set1_epi8('"'))) << 32;
            escape = bits(_mm256_cmpeq_epi8(low, _mm256_set1_epi8('\\')))
                     | bits(_mm256_cmpeq_epi8(high, _mm256_set1_epi8('\\'))) << 32;
            open = bits(_mm256_cmpeq_epi8(lowFolded, _mm256_set1_epi8('{')))
                   | bits(_mm256_cmpeq_epi8(highFolded, _mm256_set1_epi8('{'))) << 32;
            close = bits(_mm256_cmpeq_epi8(lowFolded, _mm256_set1_epi8('}')))
                    | bits(_mm256_cmpeq_epi8(highFolded, _mm256_set1_epi8('}'))) << 32;
        },
        prefixXor, count)
}
#endif
#undef KRD_SCAN_BLOCKS

class TRootArrayScan
{
public:
    TRootArrayScan(const char *AText, size_t ALength) : FText(AText), FLength(ALength) {}

    // Moves to the first comma between root elements at or after ATarget: true with Pos()
    // on it, false when the text ends first.
    bool NextBoundary(size_t ATarget)
    {
        // Whole blocks before the target only change the nesting: counted 64 bytes at a time.
        const size_t blockEnd = qMin(ATarget, FLength);
        if (FPos + 64 <= blockEnd) {
#if defined(KRD_SCAN_AVX2)
            static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul")
                                     && __builtin_cpu_supports("popcnt");
            FPos = avx2 ? ScanBlocksAvx2(FText, FPos, blockEnd, FState) : ScanBlocks(FText, FPos, blockEnd, FState);
#else
            FPos = ScanBlocks(FText, FPos, blockEnd, FState);
#endif
        }
        for (; FPos < FLength; ++FPos)
            if (ScanStep(FState, FText[FPos]) && FPos >= ATarget)
                return true;
        return false;
    }

    size_t Pos() const { return FPos; }
    void Skip() { ++FPos; }

private:
    const char *FText;
    size_t FLength;
    size_t FPos = 0;
    TScanState FState{0, false, false};
};
#endif

// Reads straight from the parser's events into the objects, without a tree of the whole
// text. It handles the usual shapes (nested objects that name their class first, arrays of
// objects, scalars); any other value of a member is gathered into a small tree and read by
// TObjectReader, so every rule stays the one place it is written. Anything unusual at the
// top, and every failure, makes Read return false: the caller then reads the text again
// through the tree, which gives the errors and results it always gave.
class TStreamReader
{
public:
    using Ch = char;

    TStreamReader(bool AIgnoreMissing)
        : FTree(AIgnoreMissing), FClassNameKey(FTree.ClassNameKey()), FClassNameKeyLength(std::strlen(FClassNameKey))
    {
        FTree.ShareRepeatedTexts();
    }

    // The text's root object into AObject (which the caller discards on failure).
    bool ReadObject(const char *AText, size_t ALength, TSerializableObject &AObject)
    {
        FRootObject = &AObject;
        return Run(AText, ALength);
    }

    // The text's root array into AItems: each element a new AElementClass with its
    // DoBeforeDeserialize run, a null element one as created.
    bool ReadList(const char *AText, size_t ALength, const TClassInfo &AElementClass,
                  std::vector<std::unique_ptr<TSerializableObject>> &AItems)
    {
        FListClass = &AElementClass;
        FListItems = &AItems;
        return Run(AText, ALength);
    }

    // Handler events.
    bool Null() { return Scalar(TJsonValue()); }
    bool Bool(bool b) { return Scalar(TJsonValue(b)); }
    bool Int(int i) { return Scalar(TJsonValue(i)); }
    bool Uint(unsigned i) { return Scalar(TJsonValue(i)); }
    bool Int64(int64_t i) { return Scalar(TJsonValue(i)); }
    bool Uint64(uint64_t i) { return Scalar(TJsonValue(i)); }
    bool Double(double d) { return Scalar(TJsonValue(d)); }
    bool RawNumber(const char *, rapidjson::SizeType, bool) { return false; }
    bool String(const char *AText, rapidjson::SizeType ALength, bool)
    {
        if (FMode == mNormal && FPending != pNone && FPendingSawClassName)
            return PendingClassName(AText, ALength);
        return Scalar(TJsonValue(rapidjson::StringRef(AText, ALength)), AText, ALength);
    }
    bool Key(const char *AText, rapidjson::SizeType ALength, bool)
    {
        if (FMode == mSkip)
            return true;
        if (FMode == mCapture) {
            FCapture.PutString(AText, ALength);
            return true;
        }
        if (FPending != pNone) {
            if (!FPendingSawClassName && std::string_view(AText, ALength) == FClassNameKey) {
                FPendingSawClassName = true;
                return true;
            }
            StartPendingCapture();
            FCapture.PutString(AText, ALength);
            return true;
        }
        if (FFrames.empty() || FFrames.back().Kind != TFrame::fkObject)
            return false;
        TFrame &frame = FFrames.back();
        const std::vector<std::string_view> &keys = frame.Cache->Keys();
        // The objects of a list mostly give their keys in one order: first try the member
        // that followed the last one in the object before.
        const qint32 guess = frame.Layout->Successor[frame.Next];
        if (guess >= 0 && keys[size_t(guess)].size() == ALength && SameShortText(keys[size_t(guess)].data(), AText, ALength)) {
            frame.Field = guess;
        } else if (ALength == FClassNameKeyLength && SameShortText(FClassNameKey, AText, ALength)) {
            frame.Field = frame.Layout->ClassNameField;
        } else {
            // Keys mostly come in table order (some left out): try the next few.
            frame.Field = -1;
            for (size_t i = frame.Next, e = qMin(keys.size(), frame.Next + 8); i < e; ++i) {
                if (keys[i].size() == ALength && SameShortText(keys[i].data(), AText, ALength)
                    && !Field(frame, int(i)).IsShadowed()) {
                    frame.Field = int(i);
                    break;
                }
            }
            // The first member with the key is the one that counts.
            if (frame.Field < 0)
                frame.Field = frame.Cache->IndexOfKey(std::string_view(AText, ALength));
            if (frame.Field >= 0)
                frame.Layout->Successor[frame.Next] = frame.Field;
        }
        if (frame.Field >= 0) {
            frame.Next = size_t(frame.Field) + 1;
            // A key given twice: the first one counts.
            quint8 &seen = FSeen[frame.SeenOffset + size_t(frame.Field)];
            if (seen)
                frame.Field = -1;
            else
                for (int i = frame.Field; i >= 0; i = frame.Cache->NextWithSameKey(i))
                    FSeen[frame.SeenOffset + size_t(i)] = 1;
        }
        return true;
    }
    // Deeper nesting than payloads have stops the read (the tree's way reads it): RapidJSON's
    // reader recurses once per level.
    bool StartObject() { return ++FNesting <= MaxNesting && Start(true); }
    bool StartArray() { return ++FNesting <= MaxNesting && Start(false); }
    bool EndObject(rapidjson::SizeType ACount)
    {
        --FNesting;
        return End(true, ACount);
    }
    bool EndArray(rapidjson::SizeType ACount)
    {
        --FNesting;
        return End(false, ACount);
    }

private:
    enum TMode : quint8 { mNormal, mSkip, mCapture };
    // A nested object has begun and its class is not chosen yet: for a member or an element.
    enum TPending : quint8 { pNone, pMember, pElement };

    struct TLayout;

    struct TFrame
    {
        enum TKind : quint8 { fkObject, fkObjectArray, fkList };
        TKind Kind = fkObject;
        TBaseSerializableObject *Object = nullptr;
        std::unique_ptr<TSerializableObject> Owned;   // a new object not stored yet
        const TRttiFieldCache *Cache = nullptr;
        TLayout *Layout = nullptr;
        const ptrdiff_t *Offsets = nullptr;            // of the members, in Cache's order
        const std::vector<qint32> *Resets = nullptr;   // the members reset when left out
        size_t SeenOffset = 0;
        int Field = -1;                                // the member of the current key
        size_t Next = 0;                               // the member expected next
        // Where a finished object goes: a member of the frame below (ParentField) or the
        // items of the array frame below.
        const TRttiCachedField *ParentField = nullptr;
        // Arrays of objects.
        const TRttiCachedField *ArrayField = nullptr;
        std::vector<std::unique_ptr<TSerializableObject>> Items;
    };

#ifdef KRD_HAVE_SIMDJSON
    // simdjson's parse, then its tree handed over as the events RapidJSON's reader gives
    // (numbers by the same constructors, so they read alike). Text it refuses goes to
    // RapidJSON's reader, which decides as the tree's parse does.
    bool Feed(simdjson::dom::element AValue)
    {
        using simdjson::dom::element_type;
        switch (AValue.type()) {
        case element_type::ARRAY: {
            if (!StartArray())
                return false;
            rapidjson::SizeType count = 0;
            for (simdjson::dom::element element : simdjson::dom::array(AValue)) {
                if (!Feed(element))
                    return false;
                ++count;
            }
            return EndArray(count);
        }
        case element_type::OBJECT: {
            if (!StartObject())
                return false;
            rapidjson::SizeType count = 0;
            for (simdjson::dom::key_value_pair member : simdjson::dom::object(AValue)) {
                if (!Key(member.key.data(), rapidjson::SizeType(member.key.size()), false) || !Feed(member.value))
                    return false;
                ++count;
            }
            return EndObject(count);
        }
        case element_type::INT64:
            return Int64(AValue.get_int64().value_unsafe());
        case element_type::UINT64:
            return Uint64(AValue.get_uint64().value_unsafe());
        case element_type::DOUBLE: {
            const double value = AValue.get_double().value_unsafe();
            if (value == 0 && std::signbit(value))
                return false;   // "-0" is an integer to RapidJSON
            return Double(value);
        }
        case element_type::STRING: {
            const std::string_view text = AValue.get_string().value_unsafe();
            return String(text.data(), rapidjson::SizeType(text.size()), false);
        }
        case element_type::BOOL:
            return Bool(AValue.get_bool().value_unsafe());
        case element_type::NULL_VALUE:
            return Null();
        }
        return false;
    }

    // simdjson's tree takes about 14 times its text. The parser kept per thread reads texts up
    // to KeptLimit, so what it keeps between reads stays near 2 MB; texts up to FastParserLimit
    // get a parser of their own, given back at once (at most about 15 MB while it reads). A
    // larger text goes to RapidJSON's reader, which needs one copy of the text beside the
    // objects read.
    static constexpr size_t KeptLimit = 128 * 1024;
    static constexpr size_t FastParserLimit = 1024 * 1024;

    // A list too long for the kept parser is parsed a run of elements at a time, each run
    // wrapped in brackets of its own: the kept parser serves every run, and a run's strings
    // are used up before the next is parsed (what is kept of a text is copied).
    static constexpr size_t RunTarget = KeptLimit / 2;

    bool RunSimdjsonPieces(const char *AText, size_t ALength, simdjson::dom::parser &AKept, std::vector<char> &AKeptBuffer)
    {
        if (AKept.capacity() < KeptLimit && AKept.allocate(KeptLimit) != simdjson::SUCCESS)
            return false;
        std::unique_ptr<simdjson::dom::parser> ownParser;
        std::vector<char> ownBuffer;
        TRootArrayScan scan(AText, ALength);
        if (!StartArray())
            return false;
        rapidjson::SizeType count = 0;
        size_t start = 0;
        for (bool first = true;; first = false) {
            const bool more = scan.NextBoundary(start + RunTarget);
            const size_t end = more ? scan.Pos() : ALength;
            // The first run holds the root's own opening bracket, the last its closing one.
            const size_t length = (first ? 0 : 1) + (end - start) + (more ? 1 : 0);
            simdjson::dom::parser *parser = &AKept;
            std::vector<char> *buffer = &AKeptBuffer;
            if (length > KeptLimit) {
                // An element longer than a run: a parser of its own, given back at once.
                if (length > FastParserLimit)
                    return false;
                ownParser = std::make_unique<simdjson::dom::parser>();
                parser = ownParser.get();
                buffer = &ownBuffer;
            }
            if (buffer->size() < length + simdjson::SIMDJSON_PADDING)
                buffer->resize(length + simdjson::SIMDJSON_PADDING);
            char *out = buffer->data();
            if (!first)
                *out++ = '[';
            std::memcpy(out, AText + start, end - start);
            out += end - start;
            if (more)
                *out++ = ']';
            std::memset(out, 0, simdjson::SIMDJSON_PADDING);
            simdjson::dom::element root;
            simdjson::dom::array elements;
            if (parser->parse(reinterpret_cast<const uint8_t *>(buffer->data()), length, false).get(root) != simdjson::SUCCESS
                || root.get_array().get(elements) != simdjson::SUCCESS)
                return false;
            // "[]" between two commas is no element: the text is not a list.
            if (elements.begin() == elements.end())
                return false;
            for (simdjson::dom::element element : elements) {
                if (!Feed(element))
                    return false;
                ++count;
            }
            ownParser.reset();
            ownBuffer = std::vector<char>();
            if (!more)
                break;
            scan.Skip();
            start = scan.Pos();
        }
        return EndArray(count) && FDone;
    }

    bool RunSimdjson(const char *AText, size_t ALength)
    {
        // The text is copied into a buffer with the zeroed tail the parser reads past the end.
        thread_local simdjson::dom::parser keptParser;
        thread_local std::vector<char> keptBuffer;
        thread_local bool keptInUse = false;   // a hook may read JSON while its object is read
        std::unique_ptr<simdjson::dom::parser> ownParser;
        std::vector<char> ownBuffer;
        simdjson::dom::parser *parser = &keptParser;
        std::vector<char> *buffer = &keptBuffer;
        const bool useKept = ALength <= KeptLimit && !keptInUse;
        struct TInUse
        {
            bool &Flag;
            const bool Set;
            ~TInUse()
            {
                if (Set)
                    Flag = false;
            }
        } inUse{keptInUse, useKept};
        if (!useKept && FListItems && !keptInUse && FirstNonBlank(AText, ALength) == '[') {
            keptInUse = true;
            TInUse pieces{keptInUse, true};
            try {
                return RunSimdjsonPieces(AText, ALength, keptParser, keptBuffer);
            } catch (...) {
                return false;
            }
        }
        if (!useKept && ALength > FastParserLimit)
            return false;
        if (useKept) {
            keptInUse = true;
        } else {
            ownParser = std::make_unique<simdjson::dom::parser>();
            parser = ownParser.get();
            buffer = &ownBuffer;
        }
        if (buffer->size() < ALength + simdjson::SIMDJSON_PADDING)
            buffer->resize(ALength + simdjson::SIMDJSON_PADDING);
        std::memcpy(buffer->data(), AText, ALength);
        std::memset(buffer->data() + ALength, 0, simdjson::SIMDJSON_PADDING);
        simdjson::dom::element root;
        if (parser->parse(reinterpret_cast<const uint8_t *>(buffer->data()), ALength, false).get(root)
            != simdjson::SUCCESS)
            return false;
        try {
            return Feed(root) && FDone;
        } catch (...) {
            return false;
        }
    }
#endif

    // Drops what a failed attempt left, for the next one.
    void Restart()
    {
        FFrames.clear();
        FSeen.clear();
        FMode = mNormal;
        FDepth = 0;
        FPending = pNone;
        FPendingSawClassName = false;
        FDone = false;
        FNesting = 0;
        if (FListItems)
            FListItems->clear();
    }

    bool Run(const char *AText, size_t ALength)
    {
        // A byte order mark is passed over as the tree's parse does.
        size_t skip = 0;
        for (const unsigned char mark : {0xEFu, 0xBBu, 0xBFu})
            if (skip < ALength && static_cast<unsigned char>(AText[skip]) == mark)
                ++skip;
#ifdef KRD_HAVE_SIMDJSON
        if (JsonFastParser && (ALength - skip <= FastParserLimit || FListItems)) {
            if (RunSimdjson(AText + skip, ALength - skip))
                return true;
            // An object filled in part cannot be taken back: the caller starts again with a new one.
            if (FRootObject)
                return false;
            Restart();
        }
#endif
        return RunRapidJson(AText + skip, ALength - skip);
    }

    bool RunRapidJson(const char *AText, size_t ALength)
    {
        // Parsed in place in a copy: strings need no copy of their own and stay valid to the end.
        FText.reset(new char[ALength + 1]);
        std::memcpy(FText.get(), AText, ALength);
        FText[ALength] = '\0';
        rapidjson::Reader reader;
        rapidjson::InsituStringStream stream(FText.get());
        try {
            // The recursive parse, faster than the iterative one; the handler bounds its depth.
            constexpr unsigned flags = (ParseFlags & ~unsigned(rapidjson::kParseIterativeFlag)) | rapidjson::kParseInsituFlag;
            const rapidjson::ParseResult result = reader.Parse<flags>(stream, *this);
            return !result.IsError() && FDone;
        } catch (...) {
            return false;
        }
    }

    const TRttiCachedField &Field(const TFrame &AFrame, int AIndex) const
    {
        return AFrame.Cache->SerializableFields()[size_t(AIndex)];
    }

    // Where each member lies from the start of an object of the class: the same in every
    // object of one class (the cache is the object's exact class), so a list asks each
    // member's accessor once instead of once per object.
    struct TLayout
    {
        const TRttiFieldCache *Cache = nullptr;
        std::vector<ptrdiff_t> Offsets;
        // The members that a new object of the class does not hold at their reset values:
        // only these need a reset when the text leaves them out. Known once such an object
        // has been seen.
        std::vector<qint32> FreshResets;
        bool FreshKnown = false;
        std::vector<qint32> AllMembers;   // what any other object resets
        // After the member before (slot 0: at the start), the member whose key came next
        // last time, or -1.
        std::vector<qint32> Successor;
        int ClassNameField = -1;   // the member keyed as the class name, if any
    };

    TLayout &Layout(const TRttiFieldCache &ACache, TBaseSerializableObject &AObject)
    {
        for (TLayout &layout : FLayouts)
            if (layout.Cache == &ACache)
                return layout;
        // Kept in a list whose elements never move: frames point into them.
        TLayout &layout = FLayouts.emplace_front();
        layout.Cache = &ACache;
        layout.Offsets.reserve(ACache.SerializableFields().size());
        for (const TRttiCachedField &field : ACache.SerializableFields())
            layout.Offsets.push_back(static_cast<char *>(field.Address(&AObject)) - reinterpret_cast<char *>(&AObject));
        layout.AllMembers.resize(ACache.SerializableFields().size());
        std::iota(layout.AllMembers.begin(), layout.AllMembers.end(), 0);
        layout.Successor.assign(ACache.SerializableFields().size() + 1, -1);
        layout.ClassNameField = ACache.IndexOfKey(std::string_view(FClassNameKey, FClassNameKeyLength));
        return layout;
    }

    // Taken from the first new object of the class in this read, before anything is read
    // into it: objects are built alike, so it holds for the others. A class with a
    // DoBeforeDeserialize of its own may set members per object and is not trusted.
    const std::vector<qint32> &FreshResets(TLayout &ALayout, TBaseSerializableObject &AObject, const TClassInfo &AClass)
    {
        if (AClass.OverridesBeforeDeserialize())
            return ALayout.AllMembers;
        if (!ALayout.FreshKnown) {
            const std::vector<TRttiCachedField> &fields = ALayout.Cache->SerializableFields();
            for (size_t i = 0; i < fields.size(); ++i)
                if (!TObjectReader::IsResetState(fields[i], reinterpret_cast<const char *>(&AObject) + ALayout.Offsets[i]))
                    ALayout.FreshResets.push_back(qint32(i));
            ALayout.FreshKnown = true;
        }
        return ALayout.FreshResets;
    }

    void *MemberAddress(const TFrame &AFrame, int AIndex) const
    {
        return reinterpret_cast<char *>(AFrame.Object) + AFrame.Offsets[AIndex];
    }

    // AFresh: the object was made by this read and nothing is read into it yet.
    void PushObject(TBaseSerializableObject &AObject, std::unique_ptr<TSerializableObject> AOwned,
                    const TRttiCachedField *AParentField, bool AFresh)
    {
        const TClassInfo &classInfo = AObject.ClassType();
        CheckDeclared(AObject, classInfo);
        TFrame &frame = FFrames.emplace_back();
        frame.Kind = TFrame::fkObject;
        frame.Object = &AObject;
        frame.Owned = std::move(AOwned);
        frame.Cache = &TRttiCacheList::GetFieldCache(classInfo);
        TLayout &layout = Layout(*frame.Cache, AObject);
        frame.Layout = &layout;
        frame.Offsets = layout.Offsets.data();
        frame.Resets = AFresh ? &FreshResets(layout, AObject, classInfo) : &layout.AllMembers;
        frame.SeenOffset = FSeen.size();
        frame.ParentField = AParentField;
        FSeen.resize(FSeen.size() + frame.Cache->SerializableFields().size(), 0);
    }

    // A value of the current key that TObjectReader reads (every field that has the key).
    void ReadCurrent(const TJsonValue &AValue)
    {
        TFrame &frame = FFrames.back();
        for (int i = frame.Field; i >= 0; i = frame.Cache->NextWithSameKey(i))
            FTree.ReadMemberAt(Field(frame, i), MemberAddress(frame, i), &AValue);
        frame.Field = -1;
    }

    bool Scalar(const TJsonValue &AValue, const char *AText = nullptr, rapidjson::SizeType ALength = 0)
    {
        switch (FMode) {
        case mSkip:
            if (FDepth == 0)
                FMode = mNormal;
            return true;
        case mCapture:
            if (AValue.IsString())
                FCapture.PutString(AText, ALength);
            else
                FCapture.Put(TJsonValue(AValue, FScratchAllocator));
            if (FDepth == 0)
                FinishCapture();
            return true;
        case mNormal:
            break;
        }
        if (FPending != pNone) {
            StartPendingCapture();
            return Scalar(AValue, AText, ALength);
        }
        if (FFrames.empty())
            return false;   // a bare scalar at the top
        TFrame &frame = FFrames.back();
        switch (frame.Kind) {
        case TFrame::fkObject:
            if (frame.Field >= 0)
                ReadCurrent(AValue);
            return true;
        case TFrame::fkList:
            if (!AValue.IsNull())
                return false;
            FListItems->push_back(FListClass->CreateInstance());
            return FListItems->back() != nullptr;
        case TFrame::fkObjectArray:
            return false;   // an element that is not an object
        }
        return false;
    }

    bool Start(bool AObject)
    {
        if (FMode != mNormal) {
            ++FDepth;
            if (FMode == mCapture)
                FCapture.Start();
            return true;
        }
        if (FPending != pNone) {
            StartPendingCapture();
            return Start(AObject);
        }
        if (FFrames.empty()) {
            if (FDone)
                return false;
            if (AObject && FRootObject) {
                PushObject(*FRootObject, nullptr, nullptr, false);
                return true;
            }
            if (!AObject && FListClass) {
                FFrames.emplace_back().Kind = TFrame::fkList;
                return true;
            }
            return false;
        }
        TFrame &frame = FFrames.back();
        switch (frame.Kind) {
        case TFrame::fkList: {
            if (!AObject)
                return false;
            std::unique_ptr<TSerializableObject> item = FListClass->CreateInstance();
            if (!item)
                return false;
            item->DoBeforeDeserialize();
            TSerializableObject &object = *item;
            PushObject(object, std::move(item), nullptr, true);
            return true;
        }
        case TFrame::fkObjectArray:
            if (!AObject)
                return false;
            FPending = pElement;
            FPendingSawClassName = false;
            return true;
        case TFrame::fkObject:
            break;
        }
        if (frame.Field < 0) {
            FMode = mSkip;
            FDepth = 1;
            return true;
        }
        const TRttiCachedField &field = Field(frame, frame.Field);
        const bool single = frame.Cache->NextWithSameKey(frame.Field) < 0;
        if (single && AObject && field.ValueType() == rftClass) {
            FPending = pMember;
            FPendingSawClassName = false;
            return true;
        }
        if (single && !AObject && field.ValueType() == rftDynArray && field.RttiField().ElementType == rftClass) {
            field.RttiField().ArrayClear(field.Address(frame.Object));
            frame.Field = -1;
            TFrame &array = FFrames.emplace_back();
            array.Kind = TFrame::fkObjectArray;
            array.ArrayField = &field;
            return true;
        }
        BeginCapture(ctMember);
        return Start(AObject);
    }

    bool End(bool AObject, rapidjson::SizeType ACount)
    {
        if (FMode != mNormal) {
            --FDepth;
            if (FMode == mCapture) {
                if (AObject)
                    FCapture.EndObject();
                else
                    FCapture.EndArray();
                if (FDepth == 0)
                    FinishCapture();
            } else if (FDepth == 0) {
                FMode = mNormal;
            }
            return true;
        }
        if (FPending != pNone) {   // "{}": read through the tree
            StartPendingCapture();
            return End(AObject, ACount);
        }
        if (FFrames.empty())
            return false;
        TFrame &frame = FFrames.back();
        if (frame.Kind == TFrame::fkObject) {
            // Members the text left out: reset, or kept while missing members are ignored.
            const std::vector<TRttiCachedField> &fields = frame.Cache->SerializableFields();
            const quint8 *seen = FSeen.data() + frame.SeenOffset;
            for (const qint32 i : *frame.Resets)
                if (!seen[i])
                    FTree.ReadMemberAt(fields[size_t(i)], MemberAddress(frame, i), nullptr);
            FSeen.resize(frame.SeenOffset);
            std::unique_ptr<TSerializableObject> owned = std::move(frame.Owned);
            const TRttiCachedField *parentField = frame.ParentField;
            FFrames.pop_back();
            if (FFrames.empty()) {
                FDone = true;
                return true;
            }
            TFrame &below = FFrames.back();
            if (below.Kind == TFrame::fkList)
                FListItems->push_back(std::move(owned));
            else if (below.Kind == TFrame::fkObjectArray)
                below.Items.push_back(std::move(owned));
            else
                parentField->RttiField().SetObject(parentField->Address(below.Object), std::move(owned));
            return true;
        }
        if (frame.Kind == TFrame::fkObjectArray) {
            const TRttiCachedField &field = *frame.ArrayField;
            std::vector<std::unique_ptr<TSerializableObject>> items = std::move(frame.Items);
            FFrames.pop_back();
            field.RttiField().ArrayStoreObjects(field.Address(FFrames.back().Object), std::move(items));
            return true;
        }
        FFrames.pop_back();   // the list
        FDone = true;
        return true;
    }

    // The pending object's first member was its class name.
    // The class a nested object's class name chooses, remembered for the next objects of the
    // list: they mostly name the same few classes.
    const TClassInfo &ChosenClass(const TClassInfo &ADeclared, TPending AKind, std::string_view AName)
    {
        for (const TClassChoice &choice : FClassChoices)
            if (choice.Declared == &ADeclared && choice.Kind == AKind && choice.Name == AName)
                return *choice.Chosen;
        const TClassInfo &chosen = AKind == pMember ? TObjectReader::MemberClass(ADeclared, AName)
                                                    : TObjectReader::ElementClass(ADeclared, AName);
        TClassChoice &choice = FClassChoices[FNextClassChoice++ % FClassChoices.size()];
        choice.Declared = &ADeclared;
        choice.Kind = AKind;
        choice.Name.assign(AName);
        choice.Chosen = &chosen;
        return chosen;
    }

    bool PendingClassName(const char *AText, rapidjson::SizeType ALength)
    {
        const std::string_view name(AText, ALength);
        const TPending pending = FPending;
        FPending = pNone;
        TFrame &frame = FFrames.back();
        if (pending == pMember) {
            const TRttiCachedField &field = Field(frame, frame.Field);
            const TMemberAccessor &accessor = field.RttiField();
            void *address = field.Address(frame.Object);
            accessor.SetObject(address, nullptr);
            const TClassInfo &declared = *accessor.DeclaredClass();
            std::unique_ptr<TSerializableObject> object = TObjectReader::Create(ChosenClass(declared, pMember, name), declared);
            frame.Field = -1;
            TSerializableObject &target = *object;
            PushObject(target, std::move(object), &field, true);
        } else {
            const TClassInfo &declared = *frame.ArrayField->RttiField().DeclaredClass();
            std::unique_ptr<TSerializableObject> object = TObjectReader::Create(ChosenClass(declared, pElement, name), declared);
            TSerializableObject &target = *object;
            PushObject(target, std::move(object), nullptr, true);
        }
        // The class name may be a member too.
        return Key(FClassNameKey, rapidjson::SizeType(FClassNameKeyLength), true)
            && String(AText, ALength, true);
    }

    enum TCaptureTarget : quint8 { ctMember, ctElement };

    void BeginCapture(TCaptureTarget ATarget)
    {
        FMode = mCapture;
        FDepth = 0;
        FCaptureTarget = ATarget;
        FCapture.Reset();
    }

    // The pending object goes through the tree after all: replay what was taken.
    void StartPendingCapture()
    {
        BeginCapture(FPending == pMember ? ctMember : ctElement);
        FPending = pNone;
        ++FDepth;
        FCapture.Start();
        if (FPendingSawClassName)
            FCapture.PutString(FClassNameKey, rapidjson::SizeType(FClassNameKeyLength));
    }

    void FinishCapture()
    {
        FMode = mNormal;
        TFrame &frame = FFrames.back();
        if (FCaptureTarget == ctMember) {
            ReadCurrent(FCapture.Result());
        } else {
            const TClassInfo &declared = *frame.ArrayField->RttiField().DeclaredClass();
            frame.Items.push_back(FTree.ReadElement(declared, FCapture.Result()));
        }
    }

    TObjectReader FTree;
    const char *FClassNameKey;
    size_t FClassNameKeyLength;
    std::unique_ptr<char[]> FText;
    TSerializableObject *FRootObject = nullptr;
    const TClassInfo *FListClass = nullptr;
    std::vector<std::unique_ptr<TSerializableObject>> *FListItems = nullptr;
    std::vector<TFrame> FFrames;
    std::forward_list<TLayout> FLayouts;
    std::vector<quint8> FSeen;
    TMode FMode = mNormal;
    int FDepth = 0;
    TPending FPending = pNone;
    bool FPendingSawClassName = false;
    TCaptureTarget FCaptureTarget = ctMember;
    TValueBuilder FCapture;
    TJsonAllocator FScratchAllocator{256};   // scalars are copied without it
    struct TClassChoice
    {
        const TClassInfo *Declared = nullptr;
        TPending Kind = pNone;
        std::string Name;
        const TClassInfo *Chosen = nullptr;
    };
    std::array<TClassChoice, 8> FClassChoices;
    size_t FNextClassChoice = 0;
    bool FDone = false;
    static constexpr int MaxNesting = 256;
    int FNesting = 0;
};

} // namespace

namespace {

// Filled at start, before any read; read only after.
std::vector<TReadCheck> &ReadCheckList()
{
    static std::vector<TReadCheck> list;
    return list;
}

} // namespace

void RegisterReadCheck(TReadCheck ACheck)
{
    ReadCheckList().push_back(std::move(ACheck));
}

bool ReadChecks::Apply(const TSerializableObject &AObject)
{
    for (const TReadCheck &check : ReadCheckList())
        if (check.Applies(AObject))
            return true;
    return false;
}

void ReadChecks::Run(TSerializableObject &AObject, const TJsonValue &AJson)
{
    for (const TReadCheck &check : ReadCheckList())
        if (check.Applies(AObject))
            check.Check(AObject, AJson);
}

void Deserialize::DoProcessJSon(TBaseSerializableObject *ASerializableObject, const TJsonValue &AJsonObject,
                                bool AIgnoreMissingJSonFields)
{
    if (!ASerializableObject)
        throw Exception(QStringLiteral("No object to read into"));
    TObjectReader(AIgnoreMissingJSonFields).ReadObject(*ASerializableObject, AJsonObject);
    if (auto *object = dynamic_cast<TSerializableObject *>(ASerializableObject))
        ReadChecks::Run(*object, AJsonObject);
}

void Deserialize::FromJSon(TSerializableObject *ASerializableObject, const TJsonValue *AJsonObject,
                           bool AIgnoreMissingJSonFields)
{
    if (!AJsonObject)
        return;
    if (!ASerializableObject)
        throw Exception(QStringLiteral("No object to read into"));
    ASerializableObject->DoBeforeDeserialize();
    DoProcessJSon(ASerializableObject, *AJsonObject, AIgnoreMissingJSonFields);
    ASerializableObject->DoAfterDeserialize(*AJsonObject);
}

void Deserialize::FromJSonUtf8(TSerializableObject *ASerializableObject, const QByteArray &AJsonText,
                               bool AIgnoreMissingJSonFields)
{
    const size_t length = size_t(AJsonText.size());
    if (length == 4 && EqualsIgnoreCaseAscii(std::string_view(AJsonText.constData(), 4), "null"))
        return;
    TJsonDocument document;
    document.Parse<ParseFlags>(AJsonText.constData(), length);
    if (document.HasParseError()) {
        if (JsonIgnoreParseErrors)
            return;
        throw EJsonParserError(QStringLiteral("%1 (offset %2)")
                                   .arg(QString::fromUtf8(rapidjson::GetParseError_En(document.GetParseError())))
                                   .arg(document.GetErrorOffset()));
    }
    if (!document.IsObject()) {
        if (JsonIgnoreParseErrors)
            return;
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    }
    FromJSon(ASerializableObject, &document, AIgnoreMissingJSonFields);
}

void Deserialize::FromJSon(TSerializableObject *ASerializableObject, const QString &AJsonString,
                           bool AIgnoreMissingJSonFields)
{
    FromJSonUtf8(ASerializableObject, AJsonString.toUtf8(), AIgnoreMissingJSonFields);
}

const TJsonValue *Deserialize::ParseObjectText(const QByteArray &AJson, TJsonDocument &ADocument)
{
    return ParseObject(AJson.constData(), size_t(AJson.size()), ADocument);
}

const TJsonValue *Deserialize::ParseObjectText(const QString &AJson, TJsonDocument &ADocument)
{
    return ParseObjectText(AJson.toUtf8(), ADocument);
}

const TJsonValue *Deserialize::ParseArrayText(const QByteArray &AJson, TJsonDocument &ADocument)
{
    return ParseArray(AJson.constData(), size_t(AJson.size()), ADocument);
}

const TJsonValue *Deserialize::ParseArrayText(const QString &AJson, TJsonDocument &ADocument)
{
    return ParseArrayText(AJson.toUtf8(), ADocument);
}

const TJsonValue *Deserialize::ParseObjectText(const char *AJson, size_t ALength, TJsonDocument &ADocument)
{
    return ParseObject(AJson, ALength, ADocument);
}

const TJsonValue *Deserialize::ParseArrayText(const char *AJson, size_t ALength, TJsonDocument &ADocument)
{
    return ParseArray(AJson, ALength, ADocument);
}

Deserialize::TStreamResult Deserialize::StreamObject(const char *AJson, size_t ALength, TSerializableObject &AObject,
                                                     bool AIgnoreMissingJSonFields)
{
    if (IsNullText(AJson, ALength))
        return srNoValue;
    // A checked class needs the JSON it was read from: the tree's way.
    if (ReadChecks::Apply(AObject))
        return srRetry;
    TStreamReader reader(AIgnoreMissingJSonFields);
    return reader.ReadObject(AJson, ALength, AObject) ? srRead : srRetry;
}

Deserialize::TStreamResult Deserialize::StreamList(const char *AJson, size_t ALength, const TClassInfo &AElementClass,
                                                   std::vector<std::unique_ptr<TSerializableObject>> &AItems)
{
    if (IsNullText(AJson, ALength))
        return srNoValue;
    TStreamReader reader(false);
    if (reader.ReadList(AJson, ALength, AElementClass, AItems))
        return srRead;
    AItems.clear();
    return srRetry;
}

void Deserialize::CheckListElement(const TJsonValue &AElement)
{
    if (!AElement.IsObject())
        ThrowCast(AElement, "an object (list element)");
}
