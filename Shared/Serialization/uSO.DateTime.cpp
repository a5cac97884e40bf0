// The date-time texts: day numbers counted from 1899-12-30 to and from ISO 8601 text.

#include "uSO.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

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

} // namespace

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
