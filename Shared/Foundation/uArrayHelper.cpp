/*
 * Expands a format template from a list of tagged arguments. TFormatter walks the template, parses
 * each placeholder, takes the arguments it needs through one shared cursor and converts the value
 * by its type letter. Floating-point and currency values first become a TDecimal, a string of
 * decimal digits with an exponent, so that rounding and layout work on digits rather than on
 * binary fractions. Errors leave as EConvertError, and no partial text is returned.
 */
#include "uArrayHelper.h"

#include "uExceptions.h"
#include "uFormatSettings.h"
#include "uString.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

void FinalizeConstArray(TConstArray &AArray)
{
    // clear destroys the held values; shrink_to_fit then asks for the memory back, which clear
    // alone would keep as capacity.
    AArray.clear();
    AArray.shrink_to_fit();
}

namespace {

// Widths and precisions above this are refused rather than filling memory.
constexpr int CMaxFieldSize = 65535;

// A decimal value: 0.Digits x 10^Exponent; Digits has no leading or trailing zeros and
// is empty for zero.
struct TDecimal
{
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;

    void Normalize()
    {
        // Stripping a leading zero moves the point, so the exponent drops with it; trailing zeros
        // carry no value. "00120" with exponent 3 becomes "12" with exponent 1, still 1.2.
        const size_t first = Digits.find_first_not_of('0');
        if (first == std::string::npos) {
            Digits.clear();
            Exponent = 0;
            return;
        }
        Digits.erase(0, first);
        Exponent -= int(first);
        Digits.erase(Digits.find_last_not_of('0') + 1);
    }

    // Keeps `keep` leading digits, rounding half away from zero.
    void RoundTo(int keep)
    {
        if (keep >= int(Digits.size()))
            return;
        // A negative count means the value lies below a tenth of the last kept place and vanishes:
        // 0.004 at one decimal has exponent -2, so keep is -1. A count of 0 still goes on, because
        // the first digit can round up: 0.06 at one decimal becomes 0.1.
        if (keep < 0) {
            Digits.clear();
            Exponent = 0;
            return;
        }
        const bool up = Digits[size_t(keep)] >= '5';
        Digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            // The carry runs left through the nines. 9.996 kept to three digits turns 999 into
            // 000, gets a 1 in front and a higher exponent, and Normalize leaves "1" with exponent
            // 2, which is 10.
            while (i >= 0 && Digits[size_t(i)] == '9')
                Digits[size_t(i--)] = '0';
            if (i >= 0) {
                ++Digits[size_t(i)];
            } else {
                Digits.insert(Digits.begin(), '1');
                ++Exponent;
            }
        }
        Normalize();
    }

    char DigitAt(int index) const   // index 0 is the first digit after "0."
    {
        // Positions outside the stored digits read as zero, so callers can lay out 1200 from "12"
        // or pad decimals without checking bounds.
        return index >= 0 && index < int(Digits.size()) ? Digits[size_t(index)] : '0';
    }
};

TDecimal DecimalFromDouble(double value)
{
    TDecimal d;
    // signbit also sees the sign of -0.0; Sign later hides it because a zero has no digits. The
    // value must be finite here, which FloatText ensures.
    d.Negative = std::signbit(value);
    if (value == 0.0)
        return d;
    // 17 significant digits identify every double.
    const QByteArray text = QByteArray::number(std::fabs(value), 'e', 16);   // d.dddde[+-]xx
    const qsizetype e = text.indexOf('e');
    d.Digits = text.left(1).toStdString() + text.mid(2, e - 2).toStdString();
    // The text has one digit before the point while TDecimal has none, hence the plus one: 1500 is
    // 1.5e+03 and becomes "15" with exponent 4. Later rounding sees the stored binary value, so
    // 2.675, held as 2.6749999999999998, gives 2.67 at two decimals.
    d.Exponent = text.mid(e + 1).toInt() + 1;
    d.Normalize();
    return d;
}

TDecimal DecimalFromCurrency(Currency value)
{
    TDecimal d;
    d.Negative = value.Raw() < 0;
    // Negating in unsigned arithmetic gives the right magnitude for the lowest 64-bit value too,
    // where a signed negation would overflow.
    const quint64 magnitude = d.Negative ? 0 - quint64(value.Raw()) : quint64(value.Raw());
    d.Digits = std::to_string(magnitude);
    // Raw counts ten-thousandths, so the point sits four digits from the end: 12.5 is 125000, six
    // digits, exponent 2. No double is involved, so the amount stays exact.
    d.Exponent = int(d.Digits.size()) - 4;
    d.Normalize();
    return d;
}

QString SpecialText(double value)
{
    // NaN has to be tested first: it compares false with everything and would otherwise come out
    // as INF.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Callers round first, so a negative value that rounds to nothing loses its sign: -0.001 at two
// decimals prints 0.00.
QString Sign(const TDecimal &d) { return d.Negative && !d.Digits.empty() ? QStringLiteral("-") : QString(); }

// Fixed notation with `decimals` decimals, optionally grouped by thousands.
QString FixedText(TDecimal d, int decimals, bool thousands, const TFormatSettings &fs)
{
    // RoundTo counts from the first stored digit, so the integer digits are added to the decimals.
    // The decimal is passed by value, and the caller's copy stays unrounded.
    d.RoundTo(d.Exponent + decimals);
    QString intPart;
    if (d.Exponent <= 0) {
        intPart = QStringLiteral("0");
    } else {
        for (int i = 0; i < d.Exponent; ++i)
            intPart.append(QLatin1Char(d.DigitAt(i)));
    }
    if (thousands) {
        // Working from the right keeps the remaining positions valid: 1234567 gets separators at 4
        // and then at 1. Stopping at 0 avoids one in front of 123.
        for (qsizetype pos = intPart.size() - 3; pos > 0; pos -= 3)
            intPart.insert(pos, fs.ThousandSeparator);
    }
    QString result = Sign(d) + intPart;
    if (decimals > 0) {
        result.append(fs.DecimalSeparator);
        // The index is negative for the zeros after the point. 0.05 has exponent -1, so
        // DigitAt(-1) gives 0 and DigitAt(0) gives 5.
        for (int i = 0; i < decimals; ++i)
            result.append(QLatin1Char(d.DigitAt(d.Exponent + i)));
    }
    return result;
}

// Scientific notation with `precision` significant digits and an exponent of at least
// three digits with its sign: 1.5E+003.
QString ExponentText(TDecimal d, int precision, const TFormatSettings &fs)
{
    d.RoundTo(precision);
    QString result = Sign(d);
    result.append(QLatin1Char(d.DigitAt(0)));
    if (precision > 1) {
        result.append(fs.DecimalSeparator);
        for (int i = 1; i < precision; ++i)
            result.append(QLatin1Char(d.DigitAt(i)));
    }
    // One digit stands before the point, so the printed exponent is one lower than the stored one.
    // Zero has no first digit and prints as E+000.
    const int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
    result.append(exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+"));
    result.append(QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QLatin1Char('0')));
    return result;
}

// The shortest form with at most `precision` significant digits: fixed while the
// integer part has no more digits than the precision and the value is at least
// 0.00001, otherwise scientific (1E20, 1.5E-7).
QString GeneralText(TDecimal d, int precision, const TFormatSettings &fs)
{
    // Rounding comes before the choice of notation because it can lengthen the integer part: 999.5
    // at precision 3 becomes 1000, whose four digits exceed the precision, and prints as 1E3.
    d.RoundTo(precision);
    if (d.Digits.empty())
        return QStringLiteral("0");
    const int count = int(d.Digits.size());
    QString result = Sign(d);
    // The lower bound is 0.00001, stored as "1" with exponent -4; the branch below writes those
    // four zeros ahead of the digits.
    if (d.Exponent <= precision && d.Exponent >= -4) {
        if (d.Exponent <= 0) {
            result.append(QLatin1Char('0')).append(fs.DecimalSeparator);
            result.append(QString(-d.Exponent, QLatin1Char('0')));
            result.append(QString::fromStdString(d.Digits));
        } else {
            for (int i = 0; i < d.Exponent; ++i)
                result.append(QLatin1Char(d.DigitAt(i)));
            if (count > d.Exponent) {
                result.append(fs.DecimalSeparator);
                result.append(QString::fromStdString(d.Digits.substr(size_t(d.Exponent))));
            }
        }
        return result;
    }
    result.append(QLatin1Char(d.Digits[0]));
    if (count > 1)
        result.append(fs.DecimalSeparator).append(QString::fromStdString(d.Digits.substr(1)));
    result.append(QLatin1Char('E')).append(QString::number(d.Exponent - 1));
    return result;
}

// Money: the number with thousands separators, placed in the default locale's
// currency pattern (symbol position, sign position).
QString MoneyText(const TDecimal &d, int decimals, const TFormatSettings &fs)
{
    TDecimal magnitude = d;
    magnitude.Negative = false;
    const QString number = FixedText(magnitude, decimals, true, fs);
    TDecimal rounded = d;
    rounded.RoundTo(d.Exponent + decimals);
    // The sign is judged on the rounded amount, so a small negative that shows as zero does not
    // take the negative pattern.
    const bool negative = d.Negative && !rounded.Digits.empty();
    const QLocale locale;
    // Formats 1 or -1 without decimals to learn where the locale puts symbol and sign, then swaps
    // the digit for the real number: "($1)" becomes "($1,234.50)". If the pattern holds no single
    // "1", as with other digit shapes, the plain form below is used.
    const QString pattern = locale.toCurrencyString(negative ? -1.0 : 1.0, locale.currencySymbol(), 0);
    if (const qsizetype pos = pattern.indexOf(QLatin1Char('1')); pos >= 0 && pattern.count(QLatin1Char('1')) == 1)
        return QString(pattern).replace(pos, 1, number);
    return (negative ? QStringLiteral("-") : QString()) + locale.currencySymbol() + QLatin1Char(' ') + number;
}

// Serves one Run: the argument cursor is not rewound. The template and the arguments are held by
// reference and must outlive the object, while the settings are copied so that one text uses the
// same separators throughout.
class TFormatter
{
public:
    TFormatter(const QString &format, const TConstArray &args)
        : FFormat(format), FArgs(args), FSettings(FormatSettings()) {}

    QString Run()
    {
        QString result;
        const qsizetype n = FFormat.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = FFormat.at(i++);
            if (c != QLatin1Char('%')) {
                result.append(c);
                continue;
            }
            if (i < n && FFormat.at(i) == QLatin1Char('%')) {
                result.append(QLatin1Char('%'));
                ++i;
                continue;
            }
            // Placeholder moves i past what it reads. A lone "%" at the end of the template finds
            // no type letter there and throws.
            result.append(Placeholder(i));
        }
        return result;
    }

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(FFormat));
    }

    const TVarRec &NextArg()
    {
        // The cursor can be negative, because an index given as "*:" comes straight from an
        // argument.
        if (FNext < 0 || FNext >= qsizetype(FArgs.size()))
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(FFormat));
        return FArgs[size_t(FNext++)];
    }

    // Digits or "*"; nullopt when neither is there.
    std::optional<int> Number(qsizetype &i)
    {
        const qsizetype n = FFormat.size();
        if (i < n && FFormat.at(i) == QLatin1Char('*')) {
            ++i;
            const TVarRec &arg = NextArg();
            // Only the Integer tag is accepted here, so a 64-bit argument for "*" is refused. The
            // result may be negative, and the caller decides what that means.
            if (arg.Type() != TVarRecType::Integer)
                Invalid();
            return arg.AsInteger();
        }
        if (i >= n || FFormat.at(i).unicode() < '0' || FFormat.at(i).unicode() > '9')
            return std::nullopt;
        qint64 value = 0;
        while (i < n && FFormat.at(i).unicode() >= '0' && FFormat.at(i).unicode() <= '9') {
            value = value * 10 + (FFormat.at(i++).unicode() - '0');
            // Checked after each digit, so a long run of digits is refused before the value can
            // overflow.
            if (value > CMaxFieldSize)
                Invalid();
        }
        return int(value);
    }

    QString Placeholder(qsizetype &i)
    {
        const qsizetype n = FFormat.size();
        // A leading number is an index if a colon follows and otherwise the width, so it is read
        // before its role is known.
        std::optional<int> first = Number(i);
        if (first && i < n && FFormat.at(i) == QLatin1Char(':')) {
            ++i;
            // The index moves the shared cursor and later placeholders go on from there: "%1:s %s"
            // takes arguments 1 and 2, counted from 0.
            FNext = *first;
            first.reset();
        }
        bool left = false;
        if (!first && i < n && FFormat.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        std::optional<int> width = first ? first : Number(i);
        std::optional<int> precision;
        if (i < n && FFormat.at(i) == QLatin1Char('.')) {
            ++i;
            // A point without digits means precision 0, so "%.f" prints no decimals.
            precision = Number(i).value_or(0);
        }
        if (i >= n)
            Invalid();
        const char16_t type = FFormat.at(i++).toLower().unicode();
        // A negative width can only come from "*" and asks for left alignment, as "-" does.
        if (width && *width < 0) {
            left = true;
            width = -*width;
        }
        if ((width && *width > CMaxFieldSize) || (precision && (*precision < 0 || *precision > CMaxFieldSize)))
            Invalid();
        // The value is taken last: "%*.*f" consumes the width, the precision and then the number.
        // It is also taken before the letter is checked, so a missing argument is reported ahead
        // of an unknown type.
        QString text = Convert(type, precision, NextArg());
        // Width only pads; longer text is never cut.
        if (width && text.size() < *width) {
            const QString pad(*width - text.size(), QLatin1Char(' '));
            text = left ? text + pad : pad + text;
        }
        return text;
    }

    QString Convert(char16_t type, std::optional<int> precision, const TVarRec &arg)
    {
        switch (type) {
        case u'd':
        case u'u':
        case u'x':
            return IntegerText(type, precision, arg);
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm':
            return FloatText(type, precision, arg);
        case u'p':
            return PointerText(arg);
        case u's':
            return StringText(precision, arg);
        default:
            Invalid();
        }
    }

    QString IntegerText(char16_t type, std::optional<int> precision, const TVarRec &arg)
    {
        // The value as a 64-bit pattern, and the width of the type it came from.
        quint64 bits = 0;
        bool is32 = false;
        bool isUnsigned = false;
        switch (arg.Type()) {
        case TVarRecType::Integer:
            // Widening through qint64 extends the sign, so the negative test below works on the
            // same 64 bits for both signed sizes.
            bits = quint64(qint64(arg.AsInteger()));
            is32 = true;
            break;
        case TVarRecType::Int64:
            bits = quint64(arg.AsInt64());
            break;
        case TVarRecType::UInt64:
            bits = arg.AsUInt64();
            isUnsigned = true;
            break;
        case TVarRecType::Variant: {
            const Variant &v = arg.AsVariant();
            if (v.Type() == TVarType::Int32) {
                bits = quint64(qint64(v.Int32()));
                is32 = true;
            } else if (v.Type() == TVarType::Int64) {
                bits = quint64(v.Int64());
            } else {
                Invalid();
            }
            break;
        }
        default:
            Invalid();
        }
        QString digits;
        bool negative = false;
        if (type == u'd' && !isUnsigned && qint64(bits) < 0) {
            negative = true;
            digits = QString::number(0 - bits);   // magnitude, also of the lowest value
        } else {
            // Without the mask the sign extension would show: an Integer of -1 prints as FFFFFFFF
            // with x, while an Int64 of -1 prints sixteen F digits.
            if (type != u'd' && is32)
                bits &= 0xFFFFFFFFu;   // a negative Integer as its 32-bit pattern
            digits = type == u'x' ? QString::number(bits, 16).toUpper() : QString::number(bits);
        }
        // Zeros are added before the sign, so the minimum counts digits alone: -5 with "%.3d"
        // gives -005.
        if (precision && digits.size() < *precision)
            digits.prepend(QString(*precision - digits.size(), QLatin1Char('0')));
        return negative ? QLatin1Char('-') + digits : digits;
    }

    QString FloatText(char16_t type, std::optional<int> precision, const TVarRec &arg)
    {
        TDecimal d;
        double special = 0.0;
        bool finite = true;
        // NaN and the infinities have no decimal digits, so they are set aside and returned as
        // words after the switch. Precision has no effect on them, but Placeholder still pads them
        // to the width.
        auto fromDouble = [&](double value) {
            if (!std::isfinite(value)) {
                finite = false;
                special = value;
            } else {
                d = DecimalFromDouble(value);
            }
        };
        // An Integer or Int64 argument is not converted: "%f" with a plain 1 throws. Currency,
        // direct or inside a Variant, skips the double to keep its exact digits.
        switch (arg.Type()) {
        case TVarRecType::Extended:
            fromDouble(arg.AsExtended());
            break;
        case TVarRecType::Currency:
            d = DecimalFromCurrency(arg.AsCurrency());
            break;
        case TVarRecType::Variant: {
            const Variant &v = arg.AsVariant();
            if (v.Type() == TVarType::Currency)
                d = DecimalFromCurrency(v.Curr());
            else if (v.IsNumeric())
                fromDouble(v.ToDouble());
            else
                Invalid();
            break;
        }
        default:
            Invalid();
        }
        if (!finite)
            return SpecialText(special);
        switch (type) {
        case u'e':
            // Significant digits need at least one, so precision 0 counts as 1 for e and g. The
            // decimals of f, n and m may be 0 and need only the upper limit, since Placeholder has
            // already refused negative precisions.
            return ExponentText(d, std::clamp(precision.value_or(15), 1, 18), FSettings);
        case u'g':
            return GeneralText(d, std::clamp(precision.value_or(15), 1, 18), FSettings);
        case u'f':
            return FixedText(d, std::min(precision.value_or(2), 18), false, FSettings);
        case u'n':
            return FixedText(d, std::min(precision.value_or(2), 18), true, FSettings);
        default:
            return MoneyText(d, std::min(precision.value_or(2), 18), FSettings);
        }
    }

    QString PointerText(const TVarRec &arg)
    {
        quintptr address = 0;
        switch (arg.Type()) {
        case TVarRecType::Pointer:
            address = quintptr(arg.AsPointer());
            break;
        case TVarRecType::Object:
            address = quintptr(arg.AsObject());
            break;
        case TVarRecType::Class:
            address = quintptr(arg.AsClass());
            break;
        case TVarRecType::Interface:
            address = quintptr(arg.AsInterface().get());
            break;
        default:
            Invalid();
        }
        // Padded to two hexadecimal digits per byte of a pointer, so a null pointer prints as a
        // full row of zeros.
        return QStringLiteral("%1").arg(quint64(address), int(sizeof(void *) * 2), 16, QLatin1Char('0')).toUpper();
    }

    QString StringText(std::optional<int> precision, const TVarRec &arg)
    {
        QString text;
        switch (arg.Type()) {
        case TVarRecType::String:
            text = arg.AsString();
            break;
        case TVarRecType::AnsiString:
            text = QString::fromUtf8(arg.AsAnsiString());
            break;
        case TVarRecType::Char:
            // A single char is decoded through FromAnsi, whereas 8-bit strings are read as UTF-8,
            // in which a lone byte above 127 would be invalid.
            text = FromAnsi(QByteArray(1, arg.AsChar()));
            break;
        case TVarRecType::WideChar:
            text = QString(arg.AsWideChar());
            break;
        case TVarRecType::Variant:
            text = arg.AsVariant().ToString();
            break;
        default:
            Invalid();
        }
        // The limit counts UTF-16 units, not visible characters. It applies before the padding, so
        // "%5.2s" of "abc" gives three spaces and "ab".
        if (precision && text.size() > *precision)
            text.truncate(*precision);
        return text;
    }

    const QString &FFormat;
    const TConstArray &FArgs;
    const TFormatSettings FSettings;
    qsizetype FNext = 0;
};

} // namespace

QString Format(const QString &AFormat, const TConstArray &AArgs)
{
    // Surplus arguments are ignored, because Run ends with the template and does not compare the
    // cursor with the list size.
    return TFormatter(AFormat, AArgs).Run();
}
