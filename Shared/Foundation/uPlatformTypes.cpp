#include "uPlatformTypes.h"

#include "uExceptions.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// Julian day of 1899-12-30, day number 0.
constexpr qint64 DayZeroJulian = 2415019;
// Beyond this the day number no longer maps to a calendar date Qt can hold.
constexpr double MaxDayMagnitude = 1.0e11;

// Exact half-even rounding of value * 10000. The double product's rounding error is
// recovered with fma, which is exact while the product has a fraction left (below 2^52);
// beyond that an 80-bit long double holds the product exactly where there is one.
long double ScaledRoundHalfEven(double value)
{
    const double p = value * 10000.0;
    if constexpr (std::numeric_limits<long double>::digits >= 64) {
        if (!(std::fabs(p) < 0x1p52))
            return std::nearbyintl(static_cast<long double>(value) * 10000.0L);
    }
    const double e = std::fma(value, 10000.0, -p);   // value * 10000 == p + e exactly
    double r = std::nearbyint(p);
    const double f = p - r;
    if (f == 0.5 && e > 0)
        r += 1;
    else if (f == -0.5 && e < 0)
        r -= 1;
    else if (f == 0 && std::fabs(e) >= 0.5)
        r += std::nearbyint(e);
    return r;
}

struct DecodedDayNumber
{
    QDate Date;
    qint64 MSecs = 0;   // time of day, 0 .. MSecsPerDay - 1
};

DecodedDayNumber Decode(double value)
{
    DecodedDayNumber result;
    if (!std::isfinite(value) || std::fabs(value) > MaxDayMagnitude)
        return result;
    const double whole = std::trunc(value);
    // The fraction is the time of day counted forward, also for negative day numbers.
    const double fraction = std::fabs(value - whole);
    qint64 msecs = static_cast<qint64>(std::nearbyint(fraction * double(MSecsPerDay)));
    qint64 days = static_cast<qint64>(whole);
    QDate date = QDate::fromJulianDay(DayZeroJulian + days);
    if (msecs >= MSecsPerDay) {
        // Rounded up to midnight: the next calendar day.
        msecs -= MSecsPerDay;
        date = date.addDays(1);
    }
    result.Date = date;
    result.MSecs = msecs;
    return result;
}

} // namespace

Currency Currency::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("Invalid floating point value for a currency"));
    const long double scaled = ScaledRoundHalfEven(value);
    // 2^63: the first value a signed 64-bit count cannot hold.
    constexpr long double Limit = 9223372036854775808.0L;
    if (scaled >= Limit || scaled < -Limit)
        throw EConvertError(QStringLiteral("Floating point value out of the currency range"));
    return FromRaw(static_cast<qint64>(scaled));
}

namespace krd {

double EncodeDayNumber(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return 0.0;
    const double days = double(date.toJulianDay() - DayZeroJulian);
    const double fraction = time.isValid() ? double(time.msecsSinceStartOfDay()) / double(MSecsPerDay) : 0.0;
    return days >= 0 ? days + fraction : days - fraction;
}

QDate DayNumberDate(double value)
{
    return Decode(value).Date;
}

QTime DayNumberTime(double value)
{
    const DecodedDayNumber decoded = Decode(value);
    if (!decoded.Date.isValid())
        return QTime();
    return QTime::fromMSecsSinceStartOfDay(int(decoded.MSecs));
}

} // namespace krd

TDateTime DateTimeFromQt(const QDateTime &value)
{
    if (!value.isValid())
        return TDateTime();
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    return TDateTime(krd::EncodeDayNumber(local.date(), local.time()));
}

QDateTime DateTimeToQt(TDateTime value)
{
    const DecodedDayNumber decoded = Decode(value.Value);
    if (!decoded.Date.isValid())
        return QDateTime();
    return QDateTime(decoded.Date, QTime::fromMSecsSinceStartOfDay(int(decoded.MSecs)), Qt::LocalTime);
}

TDate DateFromQt(const QDate &value)
{
    return TDate(krd::EncodeDayNumber(value, QTime()));
}

QDate DateToQt(TDate value)
{
    return krd::DayNumberDate(value.Value);
}

TTime TimeFromQt(const QTime &value)
{
    if (!value.isValid())
        return TTime();
    return TTime(double(value.msecsSinceStartOfDay()) / double(MSecsPerDay));
}

QTime TimeToQt(TTime value)
{
    return krd::DayNumberTime(value.Value);
}

QString GuidToString(const TGUID &guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}
