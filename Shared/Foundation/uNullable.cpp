/*
 * Supplies the conversions, texts, errors and comparison for nullable values of ten types, and
 * instantiates QXNullable for the same types. Each FromVariant has three outcomes: false for Empty
 * or Null with the output untouched, true with the output set, or an exception when the variant
 * holds an unsuitable kind or an out-of-range value. Code that calls it must therefore look at the
 * result before using the output.
 */
#include "uNullable.h"

#include "uExceptions.h"
#include "uFormatSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace krd::nullable {

void RaiseNoValue()
{
    throw Exception(QStringLiteral("Invalid operation, QXNullable type has no value."));
}

// A null operation is allowed and leaves out the part in parentheses.
void RaiseNotSupported(const char *operation)
{
    QString message = QStringLiteral("Type of T not supported in operator overloading");
    if (operation)
        message += QStringLiteral(" (%1)").arg(QLatin1String(operation));
    throw Exception(message);
}

void RaiseNotFloat()
{
    throw Exception(QStringLiteral("Type of T must be a float"));
}

void RaiseNonNullPointer()
{
    throw Exception(QStringLiteral("Cannot assign non-null pointer to nullable type."));
}

void RaiseInvalidCast()
{
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

namespace {

// The integer content of an integer variant; raises for every other kind.
qint64 IntegerContent(const Variant &v)
{
    switch (v.Type()) {
    case TVarType::Int32: return v.Int32();
    case TVarType::Int64: return v.Int64();
    default: RaiseInvalidCast();
    }
}

// The number of a numeric or date variant as a double (integers, every float kind).
double FloatContent(const Variant &v)
{
    switch (v.Type()) {
    case TVarType::Int32: return v.Int32();
    case TVarType::Int64: return double(v.Int64());
    case TVarType::Double: return v.Double();
    case TVarType::Currency: return v.Curr().ToDouble();
    case TVarType::Date: return v.Date().Value;
    default: RaiseInvalidCast();
    }
}

// Serves the three date and time types. Numbers are accepted beside date variants, because
// ToVariant writes TDate and TTime as plain doubles and they must be readable again.
template <typename D>
bool DayNumberFromVariant(const Variant &v, D &out)
{
    if (v.IsEmptyOrNull())
        return false;
    out = D(FloatContent(v));
    return true;
}

} // namespace

bool FromVariant(const Variant &v, QString &out)
{
    if (v.IsEmptyOrNull())
        return false;
    // Nothing is turned into text here: an Int32 5 raises instead of giving "5".
    if (v.Type() != TVarType::String)
        RaiseInvalidCast();
    out = v.String();
    return true;
}

bool FromVariant(const Variant &v, qint64 &out)
{
    if (v.IsEmptyOrNull())
        return false;
    out = IntegerContent(v);
    return true;
}

bool FromVariant(const Variant &v, qint32 &out)
{
    if (v.IsEmptyOrNull())
        return false;
    const qint64 value = IntegerContent(v);
    // Checked before the cast, so an Int64 of 3000000000 raises instead of wrapping to a negative
    // number.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        RaiseInvalidCast();
    out = qint32(value);
    return true;
}

bool FromVariant(const Variant &v, double &out)
{
    if (v.IsEmptyOrNull())
        return false;
    out = FloatContent(v);
    return true;
}

bool FromVariant(const Variant &v, Currency &out)
{
    if (v.IsEmptyOrNull())
        return false;
    switch (v.Type()) {
    case TVarType::Currency:
        out = v.Curr();
        return true;
    case TVarType::Int32:
    case TVarType::Int64: {
        // Integers convert exactly, as long as the count of ten-thousandths fits.
        const qint64 units = IntegerContent(v);
        // With ten-thousandths the limit is 922337203685477 whole units; one more would overflow
        // the 64-bit count.
        constexpr qint64 Limit = std::numeric_limits<qint64>::max() / Currency::Scale;
        if (units > Limit || units < -Limit)
            RaiseInvalidCast();
        out = Currency::FromInt(units);
        return true;
    }
    default: {
        const double number = FloatContent(v);
        // A number that Currency refuses is reported as EInvalidCast, so callers see the same
        // exception as for an unsuitable kind.
        try {
            out = Currency::FromDouble(number);
        } catch (const EConvertError &) {
            RaiseInvalidCast();
        }
        return true;
    }
    }
}

// Only the absence of a value can be read for a GUID; any content raises, just as ToVariant raises
// for every GUID.
bool FromVariant(const Variant &v, TGUID &)
{
    if (v.IsEmptyOrNull())
        return false;
    RaiseInvalidCast();
}

bool FromVariant(const Variant &v, TDateTime &out) { return DayNumberFromVariant(v, out); }
bool FromVariant(const Variant &v, TDate &out) { return DayNumberFromVariant(v, out); }
bool FromVariant(const Variant &v, TTime &out) { return DayNumberFromVariant(v, out); }

bool FromVariant(const Variant &v, bool &out)
{
    if (v.IsEmptyOrNull())
        return false;
    if (v.Type() != TVarType::Bool)
        RaiseInvalidCast();
    out = v.Bool();
    return true;
}

// Integers and Booleans give the same text under every locale. The float, currency, date and time
// forms follow the current FormatSettings(), so their texts are for display and can change with
// the user's settings.
QString Text(const QString &v) { return v; }
QString Text(qint64 v) { return QString::number(v); }
QString Text(qint32 v) { return QString::number(v); }
QString Text(double v) { return FloatToStr(v); }
QString Text(Currency v) { return CurrToStr(v); }
QString Text(const TGUID &v) { return GuidToString(v); }
QString Text(TDateTime v) { return DateTimeToStr(v); }
QString Text(TDate v) { return DateToStr(v); }
QString Text(TTime v) { return TimeToStr(v); }
QString Text(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
QString Text(double v, int digits) { return FormatFloatDigits(v, digits); }
QString Text(Currency v, int digits) { return FormatCurrDigits(v, digits); }

Variant ToVariant(const QString &v) { return Variant(v); }
Variant ToVariant(qint64 v) { return Variant(v); }
// Widened, so the variant's type is Int64 and not Int32. FromVariant for qint32 takes both kinds
// and checks the range, so the value survives the way back.
Variant ToVariant(qint32 v) { return Variant(qint64(v)); }
Variant ToVariant(double v) { return Variant(v); }
Variant ToVariant(Currency v) { return Variant(v); }
Variant ToVariant(const TGUID &) { RaiseInvalidCast(); }
Variant ToVariant(TDateTime v) { return Variant(v); }
// Date-only and time-only values travel as plain day numbers, not as date variants.
Variant ToVariant(TDate v) { return Variant(v.Value); }
Variant ToVariant(TTime v) { return Variant(v.Value); }
Variant ToVariant(bool v) { return Variant(v); }

bool SameDouble(double a, double b)
{
    // Identical values are equal also where the tolerance arithmetic breaks down (infinities).
    if (a == b)
        return true;
    // Opposite infinities would pass the tolerance test (inf <= inf).
    if (std::isinf(a) || std::isinf(b))
        return false;
    // The tolerance is 1e-12 of the smaller magnitude, but at least 1e-12. Around 1000000 it is
    // 1e-6, so a difference of 5e-7 still counts as equal; near zero the floor applies, so 0
    // equals 1e-13. A NaN fails each test and equals nothing, itself included.
    const double tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tolerance;
}

} // namespace krd::nullable

// Explicit instantiation compiles the class's ordinary members for each type even if nothing calls
// them, so a member that does not suit one of these types fails the build here.
template class QXNullable<QString>;
template class QXNullable<qint64>;
template class QXNullable<qint32>;
template class QXNullable<double>;
template class QXNullable<Currency>;
template class QXNullable<TGUID>;
template class QXNullable<TDateTime>;
template class QXNullable<TDate>;
template class QXNullable<TTime>;
template class QXNullable<bool>;
