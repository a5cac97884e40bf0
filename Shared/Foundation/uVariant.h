#pragma once
// The tagged value through which optional values, grid data sources and editors
// exchange values. Unlike QVariant it tells Empty (never assigned) from Null
// (assigned "no value").

#include "uPlatformTypes.h"

#include <QString>
#include <QVariant>
#include <variant>

enum class TVarType { Empty, Null, Int32, Int64, Double, Currency, Date, String, Bool };

class Variant
{
public:
    Variant() = default;   // Empty
    static Variant Null();
    Variant(qint32 value);
    Variant(qint64 value);
    Variant(double value);
    Variant(Currency value);
    Variant(TDateTime value);   // a date variant
    Variant(const QString &value);
    Variant(const char *value);
    Variant(bool value);

    TVarType Type() const { return FType; }
    bool IsEmpty() const { return FType == TVarType::Empty; }
    bool IsNull() const { return FType == TVarType::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    bool IsNumeric() const;   // Int32, Int64, Double, Currency

    // Raw access to the held value; throws EInvalidCast ("Invalid class typecast")
    // when the variant holds another type.
    qint32 Int32() const;
    qint64 Int64() const;
    double Double() const;
    ::Currency Curr() const;
    TDateTime Date() const;
    QString String() const;
    bool Bool() const;

    // The platform's conversions, by the process-wide format settings.
    // ToString: Empty and Null give ""; numbers and dates their locale text; Bool "True"/"False".
    QString ToString() const;
    // Numbers (and numeric text) to a number; throw EVariantError/EConvertError when impossible.
    qint64 ToInt64() const;
    qint32 ToInt32() const;
    double ToDouble() const;

    // Identical type and value (Double compared exactly). For tests and change detection.
    bool SameAs(const Variant &other) const;

    QVariant ToQVariant() const;   // Empty and Null give an invalid QVariant
    static Variant FromQVariant(const QVariant &value);

private:
    TVarType FType = TVarType::Empty;
    std::variant<std::monostate, qint32, qint64, double, ::Currency, TDateTime, QString, bool> FValue;
};
