/*
 * Checks typed text, reads numbers from it, and turns bytes into strings and back. One 32-entry
 * table drives the Windows-1252 codec in both directions: DecodeByte reads it directly, and
 * writing uses a reverse lookup built from DecodeByte. File bytes without a byte-order mark take
 * that same decoding path.
 */
#include "uString.h"

#include "uExceptions.h"
#include "uFormatSettings.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <array>
#include <optional>

namespace {

// Upper-case letters are listed explicitly instead of matching case-insensitively:
// caseless matching in UTF mode would also accept characters such as U+017F and
// U+212A, which fold to 's' and 'k'.
const QString CEmailPattern = QStringLiteral(
    "[a-zA-Z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[a-zA-Z0-9!#$%&'*+/=?^_`{|}~-]+)*"
    "@(?:[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?\\.)+[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?");

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes.
constexpr std::array<char16_t, 32> CCp1252High = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

char16_t DecodeByte(uchar byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return char16_t(byte);
    // Byte 0x80 gives U+20AC, while 0x81 finds a 0 and stays U+0081.
    const char16_t mapped = CCp1252High[byte - 0x80];
    return mapped != 0 ? mapped : char16_t(byte);
}

const QHash<char16_t, char> &HighEncodeTable()
{
    // Built once, on first use, by inverting DecodeByte, so the two directions cannot drift apart;
    // the undefined bytes get entries too, which keeps them reversible.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int b = 0x80; b < 0xA0; ++b)
            t.insert(DecodeByte(uchar(b)), char(b));
        return t;
    }();
    return table;
}

} // namespace

bool IsValidEmail(const QString &AText)
{
    // Anchoring makes the pattern cover the whole trimmed text, so an address inside a longer
    // sentence does not match.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(CEmailPattern));
    return re.match(AText.trimmed()).hasMatch();
}

bool IsIntegerText(const QString &AText)
{
    qint64 value = 0;
    return TryStrToInt64(AText, value);
}

double TextToFloat(const QString &AText, bool AUseLocaleChar, bool AUseDefault, double ADefault)
{
    const TFormatSettings &fs = FormatSettings();
    QString text = AText.trimmed();
    text.remove(QLatin1Char(' '));
    if (const qsizetype pos = text.indexOf(QLatin1Char('%')); pos >= 0)
        text.remove(pos, 1);
    if (AUseLocaleChar) {
        if (const qsizetype pos = text.indexOf(fs.ThousandSeparator); pos >= 0)
            text.remove(pos, 1);
    } else {
        // With "." as decimal separator, "12,5 %" arrives here as "12,5" and becomes "12.5"; the
        // second search then finds that same "." and leaves it unchanged.
        if (const qsizetype pos = text.indexOf(QLatin1Char(',')); pos >= 0)
            text[pos] = fs.DecimalSeparator;
        if (const qsizetype pos = text.indexOf(QLatin1Char('.')); pos >= 0)
            text[pos] = fs.DecimalSeparator;
    }
    double value = 0.0;
    if (TryStrToFloat(text, value, fs))
        return value;
    if (AUseDefault)
        return ADefault;
    // The message quotes the text after clean-up, not as it was typed.
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

QByteArray ToAnsi(const QString &AText)
{
    QByteArray result;
    result.reserve(AText.size());
    const auto &high = HighEncodeTable();
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText.at(i).unicode();
        // Both halves are consumed for a single '?'; an unpaired surrogate falls through to the
        // last branch.
        if (QChar::isHighSurrogate(c) && i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate()) {
            result.append('?');
            ++i;
        } else if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            // Here code and byte are equal. U+0080 to U+009F must go through the table instead:
            // U+0080 ends as '?', because byte 0x80 means U+20AC.
            result.append(char(c));
        } else if (const auto it = high.constFind(c); it != high.constEnd()) {
            result.append(*it);
        } else {
            result.append('?');
        }
    }
    return result;
}

QString FromAnsi(const QByteArray &ABytes)
{
    // The characters start uninitialised, so the loop has to write each one.
    QString result(ABytes.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = 0; i < ABytes.size(); ++i)
        out[i] = QChar(DecodeByte(uchar(ABytes.at(i))));
    return result;
}

QString TextFromFileBytes(const QByteArray &ABytes)
{
    // Without an expected first character only a byte-order mark selects an encoding.
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(ABytes);
    if (!encoding)
        return FromAnsi(ABytes);
    QStringDecoder decoder(*encoding);
    return decoder.decode(ABytes);
}

QString FormatText(const QString &AFormat, const QStringList &AValues)
{
    QString result;
    qsizetype from = 0;
    for (const QString &value : AValues) {
        const qsizetype at = AFormat.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        result += QStringView(AFormat).mid(from, at - from);
        result += value;
        // Searching resumes in the format, never in the inserted value: "%s-%s" with "a%s" and "b"
        // gives "a%s-b". Surplus values are dropped.
        from = at + 2;
    }
    result += QStringView(AFormat).mid(from);
    return result;
}
