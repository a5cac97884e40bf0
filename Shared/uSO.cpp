/*
 * Converts serializable objects to JSON text or RapidJSON trees and back, driven by the cached
 * field list of each class. Writing goes through TObjectWriter, which sends SAX events to a text
 * writer or a document; reading parses into a document, from which TObjectReader fetches one key
 * per field. Dates pass through JsonUtils, which works on whole milliseconds split into day and
 * time of day and takes zone offsets from a per-thread cache. Global settings such as
 * JsonCompactOutput, JsonKeyStyle and JsonIgnoreParseErrors are read while a call runs, so they
 * have to be set before it.
 */
#include "uSO.h"

#include <QDateTime>
#include <QTimeZone>

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr qint64 MSecsPerDay = 86400000;
constexpr qint64 UnixDateDelta = 25569;   // day number of 1970-01-01
// Beyond this a day number has no calendar date we print (and ms counts would overflow).
constexpr double MaxDayMagnitude = 1.0e9;
// The calendar the texts can hold: 0001-01-01 to 9999-12-31 (day numbers).
constexpr qint64 FirstCalendarDay = -693593;
constexpr qint64 LastCalendarDay = 2958465;
constexpr qint64 FirstCalendarMs = FirstCalendarDay * MSecsPerDay;
// The last millisecond of the last day, not its midnight: one day further minus 1 ms, so
// 9999-12-31 23:59:59.999 still lies inside the range that ClampToCalendar keeps.
constexpr qint64 LastCalendarMs = (LastCalendarDay + 1) * MSecsPerDay - 1;
// Zone offsets in use reach from -12:00 to +14:00.
constexpr int MaxZoneOffsetMinutes = 14 * 60;
// Full precision makes the parser round a decimal text to the nearest double; without it the
// shortest texts from FormatDouble might not read back to the same value. The iterative mode keeps
// the parse state on RapidJSON's own stack, so deeply nested text does not use up the call stack
// while parsing.
constexpr unsigned ParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

// ---------------------------------------------------------------------------------------
// Calendar arithmetic (proleptic Gregorian), day numbers counted from 1899-12-30.

void CivilFromDayNumber(qint64 ADay, int &AYear, int &AMonth, int &ADayOfMonth)
{
    // Years are counted from 1 March, which puts the leap day at the end of a year and lets one
    // formula cover the month lengths. Day 25569 gives z = 719468, era 4 (blocks of 400 years),
    // doe 135080, yoe 369, doy 306 and mp 10, which is 1 January; the year is 369 + 4 * 400 + 1 =
    // 1970.
    const qint64 z = ADay - UnixDateDelta + 719468;   // days since 0000-03-01
    // Integer division cuts towards zero, so a negative z is first moved down by 146096 to land in
    // the block it lies in: z = -1 gives era -1 and doe 146096, the last day of that block.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // From March on, the month lengths repeat every five months with 153 days (31, 30, 31, 30,
    // 31), so this finds the month as 0 for March up to 11 for February.
    const qint64 mp = (5 * doy + 2) / 153;
    ADayOfMonth = int(doy - (153 * mp + 2) / 5 + 1);
    AMonth = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they get one year added.
    AYear = int(yoe + era * 400 + (AMonth <= 2 ? 1 : 0));
}

// The inverse of CivilFromDayNumber, with the same March-based year: 1970-01-01 becomes y 1969,
// era 4, yoe 369, doy 306 and doe 135080, which adds up to 25569. The input is not checked, and a
// day past the end of its month would run on into the next; EncodeDate does the checking first.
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
    // AMonth has to be 1 to 12, as it indexes the table directly.
    return AMonth == 2 && IsLeapYear(AYear) ? 29 : days[AMonth - 1];
}

// The date's day number; EConvertError for an impossible date.
qint64 EncodeDate(int AYear, int AMonth, int ADay)
{
    // The order of the tests matters: || stops at the first one that holds, so DaysInMonth is
    // reached only with a month that its table has. 29 February passes for 2000 but not for 1900,
    // by the rules for 100 and 400 years in IsLeapYear.
    if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 || ADay > DaysInMonth(AYear, AMonth))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return DayNumberFromCivil(AYear, AMonth, ADay);
}

// Milliseconds of the day; EConvertError for an impossible time.
qint64 EncodeTime(int AHour, int AMinute, int ASecond, int AMSec)
{
    // Upper limits are enough here, since JSONToDateTime takes the parts from runs of digits and
    // they cannot be negative. An hour of 24 and a leap second of 60 are refused.
    if (AHour >= 24 || AMinute >= 60 || ASecond >= 60 || AMSec >= 1000)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    // 13:05:07.250 gives ((13 * 60 + 5) * 60 + 7) * 1000 + 250 = 47107250.
    return ((qint64(AHour) * 60 + AMinute) * 60 + ASecond) * 1000 + AMSec;
}

// A day number split at the millisecond: the date's day number and the time of day
// (counted forward also for negative day numbers, as the platform does).
struct TSplitDateTime
{
    // Day may be negative, while MSecOfDay stays between 0 and 86399999. The day number -1.25 is
    // held as Day -1 and 21600000 ms, which is 06:00 on 29 December 1899.
    qint64 Day = 0;
    qint64 MSecOfDay = 0;

    // Milliseconds on a straight time line (for zone conversions).
    qint64 Linear() const { return Day * MSecsPerDay + MSecOfDay; }
};

TSplitDateTime SplitDayNumber(double AValue)
{
    // NaN, infinity and oversized values have to be turned away before the cast below, as
    // converting them to an integer is undefined. Within 1e9 days the product stays below 8.7e16
    // and fits 64 bits.
    if (!std::isfinite(AValue) || std::fabs(AValue) > MaxDayMagnitude)
        throw EConvertError(QStringLiteral("Invalid date-time value"));
    // Rounded to the millisecond as a whole, so 23:59:59.9996 becomes the next midnight.
    const qint64 total = qint64(std::nearbyint(AValue * double(MSecsPerDay)));
    TSplitDateTime split;
    // The quotient is cut towards zero and the time taken from the absolute value. For -1.25 the
    // total is -108000000, which gives Day -1 and 21600000 ms; EncodeSplit undoes this by
    // subtracting the time from a negative day.
    split.Day = total / MSecsPerDay;
    split.MSecOfDay = (total < 0 ? -total : total) % MSecsPerDay;
    return split;
}

TSplitDateTime SplitLinear(qint64 ALinear)
{
    TSplitDateTime split;
    // Here the day is rounded down, because on the straight line time runs forward on both sides
    // of zero: -1 ms gives Day -1 and 86399999 ms, the last millisecond of 29 December 1899.
    split.Day = ALinear >= 0 ? ALinear / MSecsPerDay : -((-ALinear + MSecsPerDay - 1) / MSecsPerDay);
    split.MSecOfDay = ALinear - split.Day * MSecsPerDay;
    return split;
}

double EncodeSplit(const TSplitDateTime &ASplit)
{
    const double time = double(ASplit.MSecOfDay) / double(MSecsPerDay);
    // The fraction of a negative day number counts away from zero, so Day -1 at 06:00 becomes
    // -1.25. Adding the time would give -0.75, which SplitDayNumber reads as day 0 at 18:00.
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
    // NaN has no order that qBound could use, so it throws here. Infinite and oversized values are
    // bounded instead and come out as the first or last millisecond of the calendar.
    if (std::isnan(AValue))
        throw EConvertError(QStringLiteral("Invalid date-time value"));
    // Two days of margin keep the time of day on the edge days: -693593.5 is noon of 0001-01-01
    // and would lose its noon if the bound were -693593 itself. ClampToCalendar then makes the
    // exact cut.
    const double bounded = qBound(double(FirstCalendarDay - 2), AValue, double(LastCalendarDay + 2));
    return SplitLinear(ClampToCalendar(SplitDayNumber(bounded).Linear()));
}

// The local zone. Asking the system for local time re-reads the zone file on every call
// when TZ is unset, so the zone is looked up once per thread and again only when TZ changes.
const QTimeZone *LocalZone()
{
    // Whether TZ was set is kept apart from its text, so a change between set and unset refreshes
    // the zone just as a changed text does. Each thread fills its own copy, and the returned
    // pointer leads into that copy.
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
    // The cached zone answers first. Qt's own local time is the fallback when no valid zone was
    // found, and only on that path can the function report failure.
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
    // The second remainder is for negative input, where % keeps the sign: -3600000, an hour before
    // midnight, becomes 82800000, which is 23:00.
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
    // A real offset lies between -12 and +14 hours, so the instant looked for lies between the two
    // probes, and a clock change close to the wall time shows up as two different offsets.
    constexpr qint64 Probe = 14 * 3600 * 1000;
    int before = 0, after = 0;
    if (!LocalOffsetAtInstant(wall - Probe, before) || !LocalOffsetAtInstant(wall + Probe, after))
        return false;
    // The larger offset belongs to the earlier instant.
    const int candidates[2] = {qMax(before, after), qMin(before, after)};
    // An offset counts only if it is in force at the instant it leads to. Take clocks going from
    // +01:00 to +02:00 at 01:00 UTC: the skipped 02:30 tries 00:30 UTC, where +01:00 still holds,
    // then 01:30 UTC, where +02:00 holds, and fails. When they go back at 01:00 UTC, 02:30 occurs
    // twice and +02:00 matches first, at 00:30 UTC.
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
    // A value beyond the limit is not shifted; it lies far outside the calendar, so
    // ClampToCalendar moves it to the first or last millisecond in any case.
    if (AUtcLinear <= Limit && AUtcLinear >= -Limit
        && LocalOffsetAtInstant(AUtcLinear - UnixDateDelta * MSecsPerDay, offset))
        local = AUtcLinear + qint64(offset) * 1000;
    return EncodeSplit(SplitLinear(ClampToCalendar(local)));
}

// Writes at least AMinDigits digits, filled up with zeros, and returns the position behind them,
// so calls can be chained. 7 with two digits gives 07, and 0 still gives one digit because the
// loop body runs before its test. No terminating zero is written.
char *PutDigits(char *AOut, qint64 AValue, int AMinDigits)
{
    char tmp[24];
    int n = 0;
    const bool negative = AValue < 0;
    // Negating as unsigned also works for the smallest qint64, whose positive counterpart does not
    // fit the signed type.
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
    // 5 ms goes out as ".5"; JSONToDateTime reads these digits as a plain count of milliseconds,
    // not as a decimal fraction, and gets 5 again.
    return PutDigits(AOut, ms, 1);
}

// ---------------------------------------------------------------------------------------
// Text helpers.

// UTF-16 -> UTF-8 into a reused buffer; a lone surrogate becomes U+FFFD.
void ToUtf8(const QString &AText, std::string &AOut)
{
    const qsizetype n = AText.size();
    // Three bytes per UTF-16 unit are enough: a single unit takes at most three, and a surrogate
    // pair takes four for its two units. Sizing once up front lets the loop write through a bare
    // pointer without tests.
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
            // Both halves have to be there and in order. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600, and the extra ++i steps over the second half.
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
    // Cuts the worst-case size back to the bytes really written, since callers take the length
    // from the string.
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
    // ABuffer needs at least 32 bytes. The longest such text of a double has 24 characters, so
    // to_chars cannot run out of room and its error code is not looked at. A whole number comes
    // out without a decimal point: 1.0 is written as 1.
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
    // OR with 0x20 turns an upper-case ASCII letter into its lower-case form, so "NULL" and "Null"
    // count as well.
    return e - b == 4 && (AText[b] | 0x20) == 'n' && (AText[b + 1] | 0x20) == 'u' && (AText[b + 2] | 0x20) == 'l'
        && (AText[b + 3] | 0x20) == 'l';
}

// Folds A to Z only and compares other bytes as they are. UTF-8 text outside ASCII therefore has
// to match byte for byte, and the locale plays no part.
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

// Being [[noreturn]], it can stand as the last statement of the As functions, which then need no
// return value for the types they refuse.
[[noreturn]] void ThrowCast(const TJsonValue &AValue, const char *ATarget)
{
    throw EJsonCastError(QStringLiteral("Cannot read a JSON %1 as %2").arg(TypeNameOf(AValue), QLatin1String(ATarget)));
}

// Quotes the text that failed, where ThrowCast names only the JSON type. AValue has to be a
// string, as GetString is called without a test.
[[noreturn]] void ThrowTextCast(const TJsonValue &AValue, const char *ATarget)
{
    throw EJsonCastError(QStringLiteral("Cannot read the JSON text \"%1\" as %2")
                             .arg(QString::fromUtf8(AValue.GetString(), AValue.GetStringLength()),
                                  QLatin1String(ATarget)));
}

// The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2. The range test is a negated
// condition so that NaN, which fails both comparisons, ends in the exception too.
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
    // std::from_chars accepts a minus but no plus, so a leading plus is stepped over by hand. It
    // skips no blanks either: a number with spaces around it is refused.
    if (begin != end && *begin == '+')
        ++begin;
    qint64 i = 0;
    auto ri = std::from_chars(begin, end, i);
    // The whole text has to be used up. "12.5" stops at the point, and an integer beyond 64 bits
    // reports an error; both then get a second chance as a double below.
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

// Null counts as 0 and a Boolean as 1 or 0. A fraction is cut off, in a number as well as in
// numeric text: "12.5" gives 12. An object or array throws EJsonCastError.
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
    // Keeps the low 32 bits without a range check: 4294967297 becomes 1. Values that are not
    // numbers follow the rules of AsInt64.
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
    // The two words are tried before numbers. "TRUE", "1" and "0.5" are true, "0" is false, and a
    // text that is neither a word nor a number throws.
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
    // The returned view points into AValue or into AScratch and holds only as long as that stays
    // unchanged; a second call with the same scratch may overwrite the first result. Null gives
    // empty text, while an object or array throws.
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
        // FormatDouble fills buffer and returns the length before assign copies from it, as
        // arguments are evaluated before the call.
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
    // The global default may itself be dtbUseGlobal, which names no behaviour; it then ends as
    // dtbNormal.
    if (behavior == dtbUseGlobal)
        behavior = dtbNormal;
    TSplitDateTime value = SplitForWriting(AValue);
    // No terminating zero is written, so the returned length is the only end mark. The buffer has
    // to hold DateTimeTextMax characters, which is what the callers below allocate.
    char *out = ABuffer;
    const bool timeAlone = ADateTimeFormat == dtfTime;

    // The UTC form moves the local time by its offset and marks it with Z. dtfDate is written with
    // its time here: local midnight at +02:00 is 22:00 of the day before in UTC, and only with the
    // time can the reader get back to the right day.
    if (behavior == dtbNormalAsUTC) {
        int offset = 0;
        if (timeAlone) {
            // A time alone has no day to carry into, so 00:30 at +02:00 wraps around to 22:30.
            if (LocalOffsetNow(offset))
                value.MSecOfDay = WrapToDay(value.MSecOfDay - qint64(offset) * 1000);
        } else if (LocalOffsetAtLocal(value, offset)) {
            // Clamped a second time, since the shift can leave the calendar: 0001-01-01 00:00
            // minus a positive offset would fall into the year before.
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

    // The local forms: 25569.5 as dtfDateTime gives 1970-01-01T12:00:00.0, to which dtbNormal adds
    // the offset below. A plain date returns at once and gets no offset, which makes sense only
    // beside a time.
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
    // With another behaviour the text ends without a zone, and JSONToDateTime takes such a text as
    // local time. The same happens for a wall time skipped by a clock change, for which
    // LocalOffsetAtLocal finds no offset.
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
                // The sign is already written, so the minutes come from the absolute value: -12600
                // seconds gives 210 minutes and the text -03:30.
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

// Text without the shape of a date reads as 0, such as empty text, a missing dash or a broken
// "/Date(" form. A well-formed text with an impossible part, such as month 13, throws
// EConvertError instead. The result is local time, and a text without a zone is taken to be local
// already.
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
        // AText now leads into prefixed, which is why that string is declared outside this block
        // and lives until the function returns.
        AText = prefixed.data();
        ALength = prefixed.size();
    }
    const char *p = AText;
    const char *const end = AText + ALength;
    // Reading at or behind the end gives a zero character, which is neither a digit nor a
    // separator, so the steps below that use it need no length tests of their own.
    auto at = [&](const char *q) { return q < end ? *q : '\0'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Takes up to AMax digits and moves p behind them; without a digit it gives 0 and p stays
    // where it is. The small limits used below keep the value far from overflow.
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
        // The milliseconds already count in UTC, so a zone behind them changes nothing and is
        // skipped.
        if (at(p) == '+' || at(p) == '-') {
            ++p;
            while (isDigit(at(p)))
                ++p;
        }
        if (end - p != 2 || p[0] != ')' || p[1] != '/')
            return 0;
        // Tested before the cast to qint64 and before the days up to 1970 are added, so a huge
        // count ends as the last millisecond of the calendar.
        if (ms > quint64(MaxDayMagnitude) * quint64(MSecsPerDay))
            return EncodeSplit(SplitLinear(LastCalendarMs));
        return UtcLinearToLocal(qint64(ms) + UnixDateDelta * MSecsPerDay);
    }

    TSplitDateTime value;   // 30 December 1899 without a date part
    // A leading T means there is no date part, as with the T put in front for dtfTime; Day then
    // stays 0.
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
        // Fewer than four year digits are taken as they stand: "99-" means the year 99, not 1999.
        if (at(p) != '-')
            return 0;
        ++p;
        const int month = digits(2);
        if (at(p) != '-')
            return 0;
        ++p;
        const int day = digits(2);
        // Throws for a date the calendar does not have; 0000-00-00 ends here too, as year 0 is
        // below the range.
        value.Day = EncodeDate(year, month, day);
    }
    if (at(p) == 'T') {
        ++p;
        const int hour = digits(2);
        // Without a colon after the hour the time is left out altogether, and the date comes back
        // at midnight.
        if (at(p) == ':') {
            ++p;
            const int minute = digits(2);
            int second = 0, msec = 0;
            if (at(p) == ':') {
                ++p;
                second = digits(2);
                if (at(p) == '.') {
                    ++p;
                    // A count of milliseconds, as PutTime writes it: ".5" is 5 ms and ".050" is 50
                    // ms.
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
                    // The colon is optional: "+0200" and "+02:00" both give 120 minutes, or
                    // 7200000 ms.
                    if (at(p) == ':')
                        ++p;
                    const int offsetMinutes = digits(2);
                    // The limit of 14 hours holds for both signs and is the same one the writer
                    // uses, so the offsets it writes are accepted here.
                    if (offsetMinutes >= 60 || offsetHours * 60 + offsetMinutes > MaxZoneOffsetMinutes)
                        throw EConvertError(QStringLiteral("Invalid time zone offset"));
                    offset = (qint64(offsetHours) * 60 + offsetMinutes) * 60000;
                }
                // A zone ahead of UTC is taken off and one behind it added: 10:00+02:00 is 08:00
                // UTC, and 10:00-03:30 is 13:30 UTC.
                const qint64 utc = zone == '-' ? value.Linear() + offset : value.Linear() - offset;
                // Without a date the offset in force now is used, and the result stays within one
                // day: 23:30Z at +02:00 is 84600000 + 7200000 ms, wrapped to 5400000, which is
                // 01:30. If that offset cannot be found, the UTC time is returned.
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

    // Starts with 64 KB, so shorter texts are written without growing the array.
    TByteArrayOutput() { Grow(64 * 1024); }
    void Put(char AChar)
    {
        // One comparison covers a full buffer as well as the state after Take, in which both
        // pointers are null.
        if (Q_UNLIKELY(FCursor == FEnd))
            Grow(1);
        *FCursor++ = AChar;
    }
    // Writes without a test, so a Reserve for enough characters has to come first; RapidJSON's
    // writer does that through PutReserve.
    void PutUnsafe(char AChar) { *FCursor++ = AChar; }
    void Reserve(size_t ACount)
    {
        if (size_t(FEnd - FCursor) < ACount)
            Grow(ACount);
    }
    void Flush() {}
    // Ends the writing: the array is cut to the characters written and moved out. The pointers are
    // cleared because the memory they lead into now belongs to the caller.
    QByteArray Take()
    {
        FData.resize(FCursor - FData.data());
        FCursor = FEnd = nullptr;
        return std::move(FData);
    }

private:
    void Grow(size_t ACount)
    {
        // The position is kept as an offset, because resize may move the data and leave FCursor
        // pointing into the old block. At least doubling the size keeps the number of moves small
        // for long texts.
        const qsizetype used = FCursor ? FCursor - FData.data() : 0;
        FData.resize(qMax<qsizetype>(FData.size() * 2, used + qsizetype(ACount)));   // new bytes are not filled
        FCursor = FData.data() + used;
        FEnd = FData.data() + FData.size();
    }

    QByteArray FData;
    char *FCursor = nullptr;
    char *FEnd = nullptr;
};

// Found by the writer through argument-dependent lookup: one capacity check per value.
inline void PutReserve(TByteArrayOutput &AStream, size_t ACount) { AStream.Reserve(ACount); }
// As plain functions these two win over RapidJSON's general templates, whose PutReserve does
// nothing and whose PutUnsafe goes through Put with its test for each character.
inline void PutUnsafe(TByteArrayOutput &AStream, char AChar) { AStream.PutUnsafe(AChar); }

// RapidJSON's writer with numbers printed as the shortest text that reads back exactly.
template <class TBase>
class TJsonTextWriter : public TBase
{
public:
    explicit TJsonTextWriter(TByteArrayOutput &AOut) : TBase(AOut) {}
    // Hides the Double of the base class and does not override it, as RapidJSON's handlers are not
    // virtual. This works because TObjectWriter and Accept know the handler by its concrete type;
    // a call through TBase would print numbers in RapidJSON's own way.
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

// A derived class without its own declaration would report the class info of its base, and its own
// members would be left out without notice. Comparing the real C++ type with the one in the class
// info turns that into an exception, on writing as well as on reading.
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
    // The key style and the class-name switch are read once here, so changing the globals later
    // does not affect a writer already made. The handler is held by reference and has to outlive
    // the writer.
    TObjectWriter(THandler &AHandler, bool AIncludeNoStore, bool AAlwaysSerializeClassName)
        : FHandler(AHandler), FIncludeNoStore(AIncludeNoStore),
          FWriteClassName(AAlwaysSerializeClassName || JsonAlwaysWriteClassName),
          FClassNameKey(JsonKeyStyle == 2 ? "className" : "ClassName")
    {
    }

    void WriteObject(TSerializableObject &AObject)
    {
        // The hook runs before the first field is read, so what it changes in the object still
        // reaches the output.
        AObject.DoBeforeSerialize();
        const TClassInfo &classInfo = AObject.ClassType();
        CheckDeclared(AObject, classInfo);
        // Without the after hook the fields go straight to the output, and no tree has to be
        // built.
        if (!classInfo.OverridesAfterSerialize()) {
            WriteBody(AObject, classInfo);
            return;
        }
        // The hook gets the object's own node, so this object goes through a tree.
        TJsonDocument node;
        // The inner writer sends its events into node instead of FHandler. It calls WriteBody and
        // not WriteObject, which would run the before hook again and start another tree without
        // end.
        auto generate = [&](TJsonDocument &AHandler) {
            TObjectWriter<TJsonDocument> writer(AHandler, FIncludeNoStore, FWriteClassName);
            writer.WriteBody(AObject, classInfo);
            return true;
        };
        node.Populate(generate);
        // Runs when the tree is complete and has not reached the output yet, so the hook can still
        // add or change members. It gets the allocator that belongs to node, and node lives until
        // Accept has replayed the finished tree into FHandler.
        AObject.DoAfterSerialize(node, node.GetAllocator());
        node.Accept(FHandler);
    }

    void WriteBody(TSerializableObject &AObject, const TClassInfo &AClass)
    {
        // WriteBody is entered again for nested objects, so the class is put back at the end;
        // otherwise an error about a later member would name the class of the child.
        const TClassInfo *outer = FCurrentClass;
        FCurrentClass = &AClass;
        FHandler.StartObject();
        // The count has to match the members sent, since the EndObject of a document takes that
        // many key and value pairs off its stack. That is why WriteMember reports whether it wrote
        // something.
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
        // The last argument, false, lets a document keep the pointer instead of copying the key.
        // The bytes of the field name therefore have to outlive a document built from them.
        FHandler.Key(key.constData(), rapidjson::SizeType(key.size()), false);
    }

    void String(const QString &AText)
    {
        // FScratch is overwritten by the next string, so the handler is told to copy, by true as
        // the last argument.
        ToUtf8(AText, FScratch);
        FHandler.String(FScratch.data(), rapidjson::SizeType(FScratch.size()), true);
    }

    void Number(double AValue, const TRttiCachedField &AField)
    {
        // The text writer makes the same test, but a document would take NaN without complaint,
        // and only here can the message name the member and its class.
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
        // The text has 38 characters: two braces, four dashes and 32 upper-case hex digits, the
        // form that GuidFromText requires.
        static constexpr char hex[] = "0123456789ABCDEF";
        char text[38];
        char *out = text;
        // Takes the hex digits from the top down: 0x1F with two digits is shifted by 4 and then by
        // 0, which gives 1 and F. Working on numbers and not on raw memory keeps the text
        // independent of the machine's byte order.
        auto put = [&](quint64 AValue, int ADigits) {
            for (int shift = (ADigits - 1) * 4; shift >= 0; shift -= 4)
                *out++ = hex[(AValue >> shift) & 0xF];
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

    // Both parts keep the sign: -1.25 gives -1 and -0.25, and SplitDayNumber reads the latter as
    // 06:00, the same time of day that -1.25 stands for.
    static double Trunc(double AValue) { return std::trunc(AValue); }
    static double Frac(double AValue) { return AValue - std::trunc(AValue); }

    // T has to be the exact type of the member, since a cast from a void pointer checks nothing.
    // The switch on ValueType is what pairs the two, here and in TObjectReader, so a new case has
    // to name the right type.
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
        // A case sends its key only when a value is sure to follow, as a key alone would leave the
        // output malformed. The cases without a value therefore return false before calling Key.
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
            // The time of day is cut off so that the UTC form, which writes a date together with a
            // time, starts from local midnight.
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
            // A nil child is left out and not written as null. ReadClass sets the member to nil
            // when the key is absent, unless missing fields are ignored.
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
            // text ends with this block, so a document has to make its own copy of it.
            const QByteArray text = stream->GetForJsonUtf8();
            FHandler.String(text.constData(), rapidjson::SizeType(text.size()), true);
            return true;
        }
        case rftNullableString: {
            // A null value leaves out its key, here and in the nullable cases below.
            // NullableMember clears the member again when the key is absent, unless missing fields
            // are ignored.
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
        // These types are neither written nor counted, and ReadMember passes over them as well.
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
        // An empty array is left out. ReadArray gives an empty array for an absent key, so it
        // still comes back the same.
        if (count == 0)
            return false;
        Key(AField);
        FHandler.StartArray();
        switch (accessor.ElementType) {
        case rftClass:
            for (size_t i = 0; i < count; ++i) {
                // A nil element is refused because ReadArray accepts nothing but objects in such
                // an array and would fail on a null.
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
            // Date elements go out as date-time texts, unlike a single date member. Reading copes
            // with both, as JSONToDateTime treats dtfDate and dtfDateTime alike.
            WriteElements<TDate>(p, [&](TDate v) { Date(v.Value, dtfDateTime, AField); });
            break;
        case rftEnumeration:
            for (size_t i = 0; i < count; ++i)
                FHandler.Int64(accessor.ArrayOrdinal(p, i));
            break;
        default:
            throw EJsonException(QStringLiteral("Array Element type not supported"));
        }
        // As with EndObject, a document takes this many elements off its stack, so each pass of
        // the loops above has to send exactly one value.
        FHandler.EndArray(rapidjson::SizeType(count));
        return true;
    }

    THandler &FHandler;
    bool FIncludeNoStore;
    bool FWriteClassName;
    const char *FClassNameKey;
    const TClassInfo *FCurrentClass = nullptr;   // for error messages
    // Shared by the strings of one writer to save allocations; its content holds only until the
    // next String call.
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
        // A nil entry fails the whole list, as dropping it would shift the later entries to other
        // positions without notice.
        if (!AItems[i])
            throw EJsonException(QStringLiteral("The list to write holds a nil object"));
        objects.WriteObject(*AItems[i]);
    }
    writer.EndArray(rapidjson::SizeType(ACount));
}

} // namespace

QByteArray Serialize::ToJsonUtf8(TSerializableObject *AObject, bool AIncludeNoStore, bool AAlwaysSerializeClassName)
{
    // No object gives an empty array of bytes and not the JSON text null.
    if (!AObject)
        return QByteArray();
    TByteArrayOutput out;
    if (JsonCompactOutput)
        WriteObjectText<TCompactWriter>(*AObject, out, AIncludeNoStore, AAlwaysSerializeClassName);
    else
        WriteObjectText<TPrettyWriter>(*AObject, out, AIncludeNoStore, AAlwaysSerializeClassName);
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
    // Populate runs this with the document as the handler. When it returns true, the value left on
    // the document's stack becomes the new root and replaces what the document held before.
    auto generate = [&](TJsonDocument &AHandler) {
        TObjectWriter<TJsonDocument>(AHandler, AIncludeNoStore, AAlwaysSerializeClassName).WriteObject(AObject);
        return true;
    };
    AJSonObject.Populate(generate);
}

TJsonDocument Serialize::ToJsonObject(TSerializableObject &AObject, bool AIncludeNoStore,
                                      bool AAlwaysSerializeClassName)
{
    // A RapidJSON document can be moved but not copied, so the tree and the memory it lives in
    // pass to the caller together.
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
            // Skipping a nil here would break the count given to EndArray, by which the document
            // takes the elements off its stack.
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
        // The tree goes through the same writer as objects do, so doubles come out in their
        // shortest form and a NaN in the tree throws.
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
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    // The size test comes first, so that && keeps the index tests from reading past a shorter
    // text.
    bool ok = AText.size() == 38 && AText[0] == '{' && AText[37] == '}' && AText[9] == '-' && AText[14] == '-'
        && AText[19] == '-' && AText[24] == '-';
    quint8 bytes[16] = {};
    int b = 0;
    for (size_t i = 1; ok && i < 37; ++i) {
        // The dashes were checked above and are only stepped over. Digits are taken in pairs, with
        // the ++i below and the one of the loop making a step of two; the groups have even
        // lengths, so no pair reaches across a dash.
        if (i == 9 || i == 14 || i == 19 || i == 24)
            continue;
        const int hi = hexValue(AText[i]);
        const int lo = hexValue(AText[i + 1]);
        if (hi < 0 || lo < 0) {
            ok = false;
            break;
        }
        bytes[b++] = quint8(hi * 16 + lo);
        ++i;
    }
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value")
                                .arg(QString::fromUtf8(AText.data(), qsizetype(AText.size()))));
    // The bytes stand in text order with the highest first, as fromRfc4122 expects: a text that
    // starts with 01020304 gives data1 = 0x01020304.
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

bool NameIs(const TJsonValue &AName, const QByteArray &AKey)
{
    // The lengths are compared first, so memcmp stays within both names.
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
        // The fields drive the reading, not the keys. JSON members that no field asks for are
        // ignored, and a field without a key reaches ReadMember with nullptr, where it is reset or
        // kept.
        auto cursor = AJson.MemberBegin();
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(classInfo).SerializableFields())
            ReadMember(field, AObject, Find(AJson, field.JsonFieldNameUtf8(), cursor));
    }

private:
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
        // Out of order, the search starts again at the first member. With the keys B, A, C and the
        // fields A, B, C, a scan finds A at position 1 and sets the cursor on C, then B at 0, then
        // C at 2. The result is the same, only slower.
        for (auto it = AJson.MemberBegin(); it != end; ++it) {
            if (NameIs(it->name, AKey)) {
                ACursor = it + 1;
                return &it->value;
            }
        }
        return nullptr;
    }

    // The view may lead into FScratch, so it is good only until the next call of Text.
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
        // A null in the JSON counts as missing. ARead finishes before the assignment, so a value
        // that cannot be converted throws and leaves the old one in place.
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

    static double Trunc(double AValue) { return std::trunc(AValue); }
    static double Frac(double AValue) { return AValue - std::trunc(AValue); }

    void ReadMember(const TRttiCachedField &AField, TBaseSerializableObject &AObject, const TJsonValue *AValue)
    {
        void *p = AField.Address(&AObject);
        switch (AField.ValueType()) {
        case rftInteger:
            Scalar<qint32>(p, AValue, 0, [](const TJsonValue &v) { return AsInt32(v); });
            break;
        case rftInt64:
            Scalar<qint64>(p, AValue, 0, [](const TJsonValue &v) { return AsInt64(v); });
            break;
        case rftString:
            Scalar<QString>(p, AValue, QString(), [](const TJsonValue &v) { return AsString(v); });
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
                // The text may carry a time and a zone, as the UTC form does. It is converted to
                // local time before the cut, so the local day is what remains.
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
            // Handled apart from Scalar because the member is stored through its accessor and not
            // through a known C++ type. The reset value is ordinal 0, and the number read is
            // passed on without a check against the enumeration's values.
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
            NullableMember<QString>(p, AValue, [](const TJsonValue &v) { return AsString(v); });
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
        // The key has to match exactly and follows the key style in force when the reader was
        // made; an object written under the other style shows no class name here.
        const auto it = AJson.FindMember(FClassNameKey);
        if (it == AJson.MemberEnd())
            return {};
        return Text(it->value);
    }

    static const TClassInfo &Lookup(const TClassInfo *AClass, std::string_view AReportedName)
    {
        // Turns a nullptr from the class cache into an exception with the class name, so callers
        // can use the reference without a test.
        if (!AClass)
            throw Exception(QStringLiteral("Class \"%1\" not in class cache")
                                .arg(QString::fromUtf8(AReportedName.data(), qsizetype(AReportedName.size()))));
        return *AClass;
    }

    static std::unique_ptr<TSerializableObject> Create(const TClassInfo &AClass, const TClassInfo &ADeclared)
    {
        // The class may have been named by the JSON text, so it is checked before anything is
        // created; a class that does not descend from the declared one would put an object of the
        // wrong type behind the member.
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
        // With missing fields ignored, an absent key keeps the present child, but a null in the
        // JSON still removes it. Scalar members differ: they are kept in both cases.
        if (FIgnoreMissing && !AValue)
            return;
        // The member is set to nil first, and the new child is stored only once it has been read
        // completely. A read that throws therefore leaves nil and no half-filled object.
        accessor.SetObject(p, nullptr);
        if (!AValue || AValue->IsNull())
            return;
        if (!AValue->IsObject())
            ThrowCast(*AValue, "an object");

        const TClassInfo &declared = *accessor.DeclaredClass();
        const std::string_view declaredName(declared.ClassNameUtf8().constData(), size_t(declared.ClassNameUtf8().size()));
        // A view into the JSON (or the scratch text): used before anything else reads text.
        const std::string_view jsonName = JsonClassName(*AValue);
        const TClassInfo *chosen;
        // The declared class is accepted under its name in any ASCII case. Another name can pick a
        // derived class; one the class cache does not know falls back to the declared class, and
        // if that is not in the cache either, the message reports the name from the JSON.
        if (EqualsIgnoreCaseAscii(jsonName, declaredName)) {
            chosen = &Lookup(TRttiCacheList::GetClass(declaredName), declaredName);
        } else {
            chosen = TRttiCacheList::GetClass(jsonName);
            if (!chosen)
                chosen = &Lookup(TRttiCacheList::GetClass(declaredName), jsonName);
        }
        std::unique_ptr<TSerializableObject> object = Create(*chosen, declared);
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
        // The view may lie in FScratch; it is used up by SetFromJson before another text is read.
        const std::string_view text = Text(*AValue);
        accessor.NewStream(p)->SetFromJson(text.data(), qsizetype(text.size()));
    }

    template <class E, class FRead>
    void ReadElements(void *p, const TJsonValue *AArray, FRead ARead)
    {
        // The elements are collected in a new vector and moved in at the end, so one that cannot
        // be converted leaves the old content of the member. Without an array the vector stays
        // empty and clears the member.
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
            // Owns the elements until the whole array has been read. An exception in between frees
            // them, and ArrayStoreObjects takes them over in one step.
            std::vector<std::unique_ptr<TSerializableObject>> items;
            items.reserve(array->Size());
            for (const TJsonValue &element : array->GetArray()) {
                if (!element.IsObject())
                    ThrowCast(element, "an object (array element)");
                const TClassInfo *chosen = nullptr;
                // An element may name its own class, as a single child does, but an unknown or
                // absent name leads to the declared class without a look into the class cache. A
                // known class that does not descend from it throws in Create.
                const std::string_view name = JsonClassName(element);
                if (!name.empty())
                    chosen = TRttiCacheList::GetClass(name);
                std::unique_ptr<TSerializableObject> object = Create(chosen ? *chosen : declared, declared);
                ReadObject(*object, element);
                items.push_back(std::move(object));
            }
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
            // The time of day is kept, unlike with a single date member, which matches the
            // date-time texts that WriteArray sends for these elements.
            ReadElements<TDate>(p, array, [this](const TJsonValue &v) { return TDate(DateValue(v, dtfDate)); });
            return;
        case rftEnumeration: {
            // The ordinals are gathered as 64-bit numbers and handed over together, since only the
            // accessor knows the element type. An absent key hands over an empty list.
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

    bool FIgnoreMissing;
    const char *FClassNameKey;
    std::string FScratch;
};

// Parses into ADocument; nullptr for "null" or blank text and for invalid text while
// JsonIgnoreParseErrors (EJsonParserError otherwise).
const TJsonValue *ParseText(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    // Tested before parsing, because RapidJSON reports blank text as an error and knows null only
    // in lower case.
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
    // The root is the document itself, so the pointer is good only while ADocument lives and is
    // not parsed into again.
    return &ADocument;
}

const TJsonValue *ParseObject(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    // Valid text with another root, such as an array or a number, gives nullptr without an
    // exception, whatever JsonIgnoreParseErrors says. ParseArray is stricter and throws for a
    // wrong root.
    const TJsonValue *root = ParseText(AText, ALength, ADocument);
    return root && root->IsObject() ? root : nullptr;
}

const TJsonValue *ParseArray(const char *AText, size_t ALength, TJsonDocument &ADocument)
{
    const TJsonValue *root = ParseText(AText, ALength, ADocument);
    if (root && !root->IsArray()) {
        // The setting covers a root of the wrong type as well as broken text.
        if (JsonIgnoreParseErrors)
            return nullptr;
        ThrowCast(*root, "an array");
    }
    return root;
}

} // namespace

void Deserialize::DoProcessJSon(TBaseSerializableObject *ASerializableObject, const TJsonValue &AJsonObject,
                                bool AIgnoreMissingJSonFields)
{
    if (!ASerializableObject)
        throw Exception(QStringLiteral("No object to read into"));
    // Reads the members only. The hooks before and after belong to FromJSon, so a direct caller
    // goes without them.
    TObjectReader(AIgnoreMissingJSonFields).ReadObject(*ASerializableObject, AJsonObject);
}

void Deserialize::FromJSon(TSerializableObject *ASerializableObject, const TJsonValue *AJsonObject,
                           bool AIgnoreMissingJSonFields)
{
    // Tested before the object, so without JSON there is nothing to do, even when there is no
    // object to read into.
    if (!AJsonObject)
        return;
    if (!ASerializableObject)
        throw Exception(QStringLiteral("No object to read into"));
    // The after hook gets the same JSON and can look at members no field asks for. If a value
    // cannot be read, the after hook does not run, and the members read so far keep their new
    // values. TObjectReader fills nested objects without calling these hooks on them.
    ASerializableObject->DoBeforeDeserialize();
    DoProcessJSon(ASerializableObject, *AJsonObject, AIgnoreMissingJSonFields);
    ASerializableObject->DoAfterDeserialize(*AJsonObject);
}

void Deserialize::FromJSonUtf8(TSerializableObject *ASerializableObject, const QByteArray &AJsonText,
                               bool AIgnoreMissingJSonFields)
{
    const size_t length = size_t(AJsonText.size());
    // Accepts exactly four characters in any case. Unlike in ParseText, null with blanks around it
    // goes to the parser and then counts as a root that is not an object.
    if (length == 4 && EqualsIgnoreCaseAscii(std::string_view(AJsonText.constData(), 4), "null"))
        return;
    TJsonDocument document;
    document.Parse<ParseFlags>(AJsonText.constData(), length);
    if (document.HasParseError()) {
        // With errors ignored the object stays as it was: no hook has run and no member has been
        // reset.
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
    // The UTF-8 text is gone when this returns, but Parse copies strings into ADocument, so the
    // returned value does not depend on it.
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

void Deserialize::CheckListElement(const TJsonValue &AElement)
{
    // Holds a list element to the same rule that ReadArray applies to its object elements: null,
    // numbers and nested arrays throw EJsonCastError.
    if (!AElement.IsObject())
        ThrowCast(AElement, "an object (list element)");
}
