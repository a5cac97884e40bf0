/*
 * Keeps one value under a type tag and converts it to numbers, text and QVariant. Constructors set
 * the tag and the matching std::variant alternative together; the std::get calls rely on that
 * pair, since a mismatch would throw std::bad_variant_access. The strict getters demand the exact
 * tag, while the To conversions switch on it and leave rounding and failure messages to the
 * helpers at the top. ToInt32 narrows what ToInt64 returns, so both round alike.
 */
#include "uVariant.h"

#include "uExceptions.h"
#include "uFormatSettings.h"

#include <cmath>
#include <limits>

namespace {

QString TypeName(TVarType type)
{
    switch (type) {
    case TVarType::Empty: return QStringLiteral("Empty");
    case TVarType::Null: return QStringLiteral("Null");
    case TVarType::Int32: return QStringLiteral("Integer");
    case TVarType::Int64: return QStringLiteral("Int64");
    case TVarType::Double: return QStringLiteral("Double");
    case TVarType::Currency: return QStringLiteral("Currency");
    case TVarType::Date: return QStringLiteral("Date");
    case TVarType::String: return QStringLiteral("String");
    case TVarType::Bool: return QStringLiteral("Boolean");
    }
    return QString();
}

[[noreturn]] void RaiseInvalidCast()
{
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

// Being [[noreturn]], it may end a case label without break or return; otherwise Null would fall
// through into the Int32 branch.
[[noreturn]] void RaiseCannotConvert(TVarType from, const QString &to)
{
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(TypeName(from), to));
}

[[noreturn]] void RaiseOverflow(TVarType from, const QString &to)
{
    throw EVariantError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)").arg(TypeName(from), to));
}

// Rounds half to even, as the platform's variant conversion of floats to integers.
qint64 RoundToInt64(double value, TVarType from)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // 2^63 is the first value out of range; NaN fails both tests.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        RaiseOverflow(from, QStringLiteral("Int64"));
    // The cast comes after the range test because converting an out-of-range double to an integer
    // is undefined behaviour.
    return static_cast<qint64>(rounded);
}

qint64 CurrencyToInt64(Currency value)
{
    const qint64 raw = value.Raw();
    qint64 units = raw / Currency::Scale;
    // Division truncates towards zero and the remainder keeps the sign of raw. For -0.75 units is
    // 0 and has lost the sign, so the correction below takes it from raw and gives -1.
    const qint64 remainder = raw % Currency::Scale;
    const qint64 twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice > Currency::Scale || (twice == Currency::Scale && (units % 2) != 0))
        units += raw < 0 ? -1 : 1;
    return units;
}

} // namespace

// Changes just the tag; FValue stays at std::monostate, as in an Empty variant, so a branch for
// Null must not call std::get with a value type.
Variant Variant::Null()
{
    Variant v;
    v.FType = TVarType::Null;
    return v;
}

Variant::Variant(qint32 value) : FType(TVarType::Int32), FValue(value) {}
Variant::Variant(qint64 value) : FType(TVarType::Int64), FValue(value) {}
Variant::Variant(double value) : FType(TVarType::Double), FValue(value) {}
Variant::Variant(::Currency value) : FType(TVarType::Currency), FValue(value) {}
Variant::Variant(TDateTime value) : FType(TVarType::Date), FValue(value) {}
Variant::Variant(const QString &value) : FType(TVarType::String), FValue(value) {}
// Without this overload a string literal would choose the bool constructor, because pointer to
// bool is a standard conversion and beats the user-defined one to QString.
Variant::Variant(const char *value) : FType(TVarType::String), FValue(QString::fromUtf8(value)) {}
Variant::Variant(bool value) : FType(TVarType::Bool), FValue(value) {}

bool Variant::IsNumeric() const
{
    switch (FType) {
    case TVarType::Int32:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
        return true;
    default:
        return false;
    }
}

// The strict getters neither widen nor convert: an Int64 variant holding 5 throws here, while
// ToInt32 returns 5.
qint32 Variant::Int32() const
{
    if (FType != TVarType::Int32)
        RaiseInvalidCast();
    return std::get<qint32>(FValue);
}

qint64 Variant::Int64() const
{
    if (FType != TVarType::Int64)
        RaiseInvalidCast();
    return std::get<qint64>(FValue);
}

double Variant::Double() const
{
    if (FType != TVarType::Double)
        RaiseInvalidCast();
    return std::get<double>(FValue);
}

::Currency Variant::Curr() const
{
    if (FType != TVarType::Currency)
        RaiseInvalidCast();
    return std::get<::Currency>(FValue);
}

TDateTime Variant::Date() const
{
    if (FType != TVarType::Date)
        RaiseInvalidCast();
    return std::get<TDateTime>(FValue);
}

QString Variant::String() const
{
    if (FType != TVarType::String)
        RaiseInvalidCast();
    return std::get<QString>(FValue);
}

bool Variant::Bool() const
{
    if (FType != TVarType::Bool)
        RaiseInvalidCast();
    return std::get<bool>(FValue);
}

QString Variant::ToString() const
{
    switch (FType) {
    case TVarType::Empty:
    case TVarType::Null:
        return QString();
    case TVarType::Int32: return QString::number(std::get<qint32>(FValue));
    case TVarType::Int64: return QString::number(std::get<qint64>(FValue));
    case TVarType::Double: return FloatToStr(std::get<double>(FValue));
    case TVarType::Currency: return CurrToStr(std::get<::Currency>(FValue));
    case TVarType::Date: return DateTimeToStr(std::get<TDateTime>(FValue));
    case TVarType::String: return std::get<QString>(FValue);
    case TVarType::Bool: return std::get<bool>(FValue) ? QStringLiteral("True") : QStringLiteral("False");
    }
    return QString();
}

qint64 Variant::ToInt64() const
{
    switch (FType) {
    case TVarType::Empty: return 0;
    case TVarType::Null: RaiseCannotConvert(FType, QStringLiteral("Int64"));
    case TVarType::Int32: return std::get<qint32>(FValue);
    case TVarType::Int64: return std::get<qint64>(FValue);
    case TVarType::Double: return RoundToInt64(std::get<double>(FValue), FType);
    case TVarType::Currency: return CurrencyToInt64(std::get<::Currency>(FValue));
    case TVarType::Date: return RoundToInt64(std::get<TDateTime>(FValue).Value, FType);
    case TVarType::String: {
        const QString &text = std::get<QString>(FValue);
        // The integer parse goes first to keep every digit: as a double, "9007199254740993" would
        // turn into 9007199254740992.
        qint64 result = 0;
        if (TryStrToInt64(text, result))
            return result;
        // Text in float form converts too, rounded like a double.
        double number = 0;
        if (TryStrToFloat(text, number))
            return RoundToInt64(number, FType);
        // Reached when neither parse succeeds; float text beyond the qint64 range has already
        // raised EVariantError in RoundToInt64.
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    // The platform's variant Boolean is -1 when true.
    case TVarType::Bool: return std::get<bool>(FValue) ? -1 : 0;
    }
    return 0;
}

qint32 Variant::ToInt32() const
{
    // Tested here so that the message names Integer; ToInt64 would name Int64.
    if (FType == TVarType::Null)
        RaiseCannotConvert(FType, QStringLiteral("Integer"));
    const qint64 value = ToInt64();
    // Checked after rounding: a Double of 2147483647.4 fits, but 2147483647.5 rounds to the even
    // 2147483648 and overflows.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        RaiseOverflow(FType, QStringLiteral("Integer"));
    return qint32(value);
}

double Variant::ToDouble() const
{
    switch (FType) {
    case TVarType::Empty: return 0;
    case TVarType::Null: RaiseCannotConvert(FType, QStringLiteral("Double"));
    case TVarType::Int32: return std::get<qint32>(FValue);
    // Whole numbers beyond 2^53 may lose their lowest digits here.
    case TVarType::Int64: return double(std::get<qint64>(FValue));
    case TVarType::Double: return std::get<double>(FValue);
    case TVarType::Currency: return std::get<::Currency>(FValue).ToDouble();
    case TVarType::Date: return std::get<TDateTime>(FValue).Value;
    case TVarType::String: {
        const QString &text = std::get<QString>(FValue);
        double result = 0;
        if (TryStrToFloat(text, result))
            return result;
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    case TVarType::Bool: return std::get<bool>(FValue) ? -1.0 : 0.0;
    }
    return 0;
}

// No conversion takes place: Int32 5 differs from Int64 5, and Empty differs from Null.
bool Variant::SameAs(const Variant &other) const
{
    if (FType != other.FType)
        return false;
    switch (FType) {
    case TVarType::Empty:
    case TVarType::Null:
        return true;
    case TVarType::Double:
        // Exact, bit for bit in effect: NaN matches NaN, 0 matches -0.
        return std::get<double>(FValue) == std::get<double>(other.FValue)
               || (std::isnan(std::get<double>(FValue)) && std::isnan(std::get<double>(other.FValue)));
    default:
        return FValue == other.FValue;
    }
}

// Not reversible for all types: sent back through FromQVariant, Empty returns as Null and Currency
// as Double.
QVariant Variant::ToQVariant() const
{
    switch (FType) {
    case TVarType::Empty:
    case TVarType::Null:
        return QVariant();
    case TVarType::Int32: return QVariant(std::get<qint32>(FValue));
    case TVarType::Int64: return QVariant(qlonglong(std::get<qint64>(FValue)));
    case TVarType::Double: return QVariant(std::get<double>(FValue));
    case TVarType::Currency: return QVariant(std::get<::Currency>(FValue).ToDouble());
    case TVarType::Date: return QVariant(DateTimeToQt(std::get<TDateTime>(FValue)));
    case TVarType::String: return QVariant(std::get<QString>(FValue));
    case TVarType::Bool: return QVariant(std::get<bool>(FValue));
    }
    return QVariant();
}

Variant Variant::FromQVariant(const QVariant &value)
{
    // Handled before the switch, as an invalid QVariant has no type to match and would reach the
    // throw. No path here yields Empty.
    if (!value.isValid() || value.isNull())
        return Null();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Variant(qint32(value.toInt()));
    // An unsigned int can exceed qint32, and long is 32 or 64 bits wide depending on the platform,
    // so these widen to Int64.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Variant(qint64(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Values above 9223372036854775807 do not fit Int64 and become a Double, which keeps their
        // magnitude but not each digit.
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            return Variant(qint64(u));
        return Variant(double(u));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return Variant(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray:
        return Variant(value.toString());
    case QMetaType::QDate:
        // A pure date or time is rebuilt as TDateTime from its Value, so QDate, QTime and
        // QDateTime end up under the one Date tag.
        return Variant(TDateTime(DateFromQt(value.toDate()).Value));
    case QMetaType::QTime:
        return Variant(TDateTime(TimeFromQt(value.toTime()).Value));
    case QMetaType::QDateTime:
        return Variant(DateTimeFromQt(value.toDateTime()));
    default:
        break;
    }
    // Types without a counterpart, such as QStringList, end here rather than turning silently into
    // Null.
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (Variant)")
                            .arg(QString::fromLatin1(value.typeName())));
}
