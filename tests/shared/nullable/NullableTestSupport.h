#pragma once
// Samples and helpers shared by the optional-value tests: two distinct values per value
// type, the type's column in the tables, and a text probe of a value.

#include "uExceptions.h"
#include "uFormatSettings.h"
#include "uNullable.h"

#include <gtest/gtest.h>

#include <ostream>

template <typename T>
void PrintTo(const QXNullable<T> &n, std::ostream *os)
{
    if (n.IsNull()) {
        *os << "null";
        return;
    }
    if constexpr (std::is_same_v<T, TGUID>)
        *os << GuidToString(n.Value()).toStdString();
    else
        *os << n.AsVariant().ToString().toStdString();
}

namespace nullable_test {

using AllTypes = ::testing::Types<QString, qint64, qint32, double, Currency, TGUID, TDateTime, TDate, TTime, bool>;

// Column of a type in the tables below, in the order of AllTypes.
template <typename T>
constexpr int Column()
{
    if constexpr (std::is_same_v<T, QString>) return 0;
    else if constexpr (std::is_same_v<T, qint64>) return 1;
    else if constexpr (std::is_same_v<T, qint32>) return 2;
    else if constexpr (std::is_same_v<T, double>) return 3;
    else if constexpr (std::is_same_v<T, Currency>) return 4;
    else if constexpr (std::is_same_v<T, TGUID>) return 5;
    else if constexpr (std::is_same_v<T, TDateTime>) return 6;
    else if constexpr (std::is_same_v<T, TDate>) return 7;
    else if constexpr (std::is_same_v<T, TTime>) return 8;
    else return 9;
}

// Two different set values per type, A "greater" than B where T is ordered.
template <typename T>
struct Samples;
template <> struct Samples<QString> { static QString A() { return QStringLiteral("b"); } static QString B() { return QStringLiteral("a"); } };
template <> struct Samples<qint64> { static qint64 A() { return 7; } static qint64 B() { return 3; } };
template <> struct Samples<qint32> { static qint32 A() { return 7; } static qint32 B() { return 3; } };
template <> struct Samples<double> { static double A() { return 7.5; } static double B() { return 3.25; } };
template <> struct Samples<Currency> { static Currency A() { return Currency::FromRaw(75000); } static Currency B() { return Currency::FromRaw(32500); } };
template <> struct Samples<TGUID> {
    static TGUID A() { return TGUID(QStringLiteral("{f0e1d2c3-b4a5-4697-8889-7a6b5c4d3e2f}")); }
    static TGUID B() { return TGUID(QStringLiteral("{01234567-89ab-4cde-8f01-23456789abcd}")); }
};
template <> struct Samples<TDateTime> { static TDateTime A() { return TDateTime(45121.5); } static TDateTime B() { return TDateTime(45000.25); } };
template <> struct Samples<TDate> { static TDate A() { return TDate(45121); } static TDate B() { return TDate(45000); } };
template <> struct Samples<TTime> { static TTime A() { return TTime(0.75); } static TTime B() { return TTime(0.25); } };
template <> struct Samples<bool> { static bool A() { return true; } static bool B() { return false; } };

// A set value as comparable text: numbers in round-trip form, text as it is, Boolean as
// "True"/"False".
template <typename T>
QString Probe(const QXNullable<T> &n)
{
    const T &v = n.Value();
    if constexpr (std::is_same_v<T, QString>)
        return v;
    else if constexpr (std::is_same_v<T, bool>)
        return v ? QStringLiteral("True") : QStringLiteral("False");
    else if constexpr (std::is_same_v<T, TGUID>)
        return GuidToString(v);
    else if constexpr (std::is_same_v<T, Currency>)
        return QString::number(v.ToDouble(), 'g', 17);
    else if constexpr (krd::nullable::IsDayNumber<T>)
        return QString::number(v.Value, 'g', 17);
    else if constexpr (std::is_same_v<T, double>)
        return QString::number(v, 'g', 17);
    else
        return QString::number(v);
}

// The message of the exception of type E that f throws, or a marker text.
template <typename E = Exception, typename F>
QString MessageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.Message();
    } catch (...) {
        return QStringLiteral("<other exception>");
    }
    return QStringLiteral("<no exception>");
}

// Fixed settings so that text forms do not depend on the machine's locale.
inline TFormatSettings FixedSettings()
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    fs.ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    fs.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return fs;
}

inline const QString NoValue = QStringLiteral("Invalid operation, QXNullable type has no value.");
inline const QString NotSupported = QStringLiteral("Type of T not supported in operator overloading");
inline const QString InvalidCast = QStringLiteral("Invalid class typecast");

} // namespace nullable_test
