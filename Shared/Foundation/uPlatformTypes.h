#pragma once
// Value types shared by payloads, optional values and editors: Currency, the three
// day-number types and the GUID. They mirror the server's own representation, so the
// JSON form and all arithmetic stay exact.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QUuid>
#include <compare>
#include <cstdint>

// A signed 64-bit count of ten-thousandths: exact money and milk-value arithmetic.
class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(qint64 raw) { Currency c; c.FRaw = raw; return c; }
    static constexpr Currency FromInt(qint64 units) { return FromRaw(qint64(quint64(units) * quint64(Scale))); }
    // Rounds half to even to the nearest ten-thousandth; throws EConvertError when out of range or not finite.
    static Currency FromDouble(double value);

    constexpr qint64 Raw() const { return FRaw; }
    double ToDouble() const { return double(FRaw) / double(Scale); }

    // Wrapping add and subtract, like the platform's 64-bit arithmetic.
    constexpr Currency operator+(Currency o) const { return FromRaw(qint64(quint64(FRaw) + quint64(o.FRaw))); }
    constexpr Currency operator-(Currency o) const { return FromRaw(qint64(quint64(FRaw) - quint64(o.FRaw))); }
    constexpr Currency operator-() const { return FromRaw(qint64(0 - quint64(FRaw))); }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    qint64 FRaw = 0;
};

namespace krd {
enum class DayNumberKind { DateTime, Date, Time };

// Days since 1899-12-30 with the time of day as fraction. Distinct C++ types for
// TDateTime, TDate and TTime keep the JSON writer and editors from mixing them up.
template <DayNumberKind Kind>
struct DayNumber
{
    double Value = 0.0;

    constexpr DayNumber() = default;
    constexpr explicit DayNumber(double value) : Value(value) {}
    constexpr auto operator<=>(const DayNumber &) const = default;
};

// Day number <-> Qt. For negative day numbers the fraction is still the time of day
// counted forward (-1.25 is 1899-12-29 06:00), as the platform does.
double EncodeDayNumber(const QDate &date, const QTime &time);
QDate DayNumberDate(double value);
QTime DayNumberTime(double value);   // rounded to the millisecond
} // namespace krd

using TDateTime = krd::DayNumber<krd::DayNumberKind::DateTime>;
using TDate = krd::DayNumber<krd::DayNumberKind::Date>;
using TTime = krd::DayNumber<krd::DayNumberKind::Time>;

// The day number of the empty date: editors show it as "no date" and read it back as null.
inline constexpr double EmptyDate = -700000.0;

// An invalid Qt value gives day 0; a day number that is not finite (or beyond any
// calendar) gives an invalid Qt value.
TDateTime DateTimeFromQt(const QDateTime &value);   // local wall-clock time, no zone
QDateTime DateTimeToQt(TDateTime value);            // Qt::LocalTime
TDate DateFromQt(const QDate &value);
QDate DateToQt(TDate value);
TTime TimeFromQt(const QTime &value);
QTime TimeToQt(TTime value);

using TGUID = QUuid;
// "{8-4-4-4-12}" in upper case, the form the server reads and writes.
QString GuidToString(const TGUID &guid);
