/*
 * Merges validation results, compares texts by the numbers in them, and checks, splits and formats
 * life numbers, with a few small lookups beside. Only the validation result gathers state; the
 * other helpers work on their arguments. FormatLifeNumber joins country and number and, for
 * Sweden, passes them to SplitLifeNumber. That picks a rule by the first two letters, turns it
 * into a start and a length, and cuts herd, animal and check part around them.
 */
#include "uKRD.Global.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <string_view>

// ---------------------------------------------------------------------------------------
// Validation results.

void TKRDValidateResult::AppendKind(TValidateResultKind AKind)
{
    // Relies on the enum being ordered by severity: a warning followed by vrkOK stays a warning.
    if (AKind >= Kind)
        Kind = AKind;
}

// A message already contained in the collected text is not added again, so merging the same answer
// twice shows it once. The test looks for a substring: "Saved" after "Saved with remarks" adds
// nothing.
void TKRDValidateResult::AppendMessage(const QString &AMessage)
{
    if (Message.isEmpty())
        Message = AMessage;
    else if (!AMessage.isEmpty() && !Message.contains(AMessage, Qt::CaseSensitive))
        Message += QStringLiteral("\r\n") + AMessage;
}

void TKRDValidateResult::AppendValidate(const TKRDValidateResult &AValidate)
{
    AppendKind(AValidate.Kind);
    AppendMessage(AValidate.Message);
}

TMsgDlgType ValidateKindToDialogType(TValidateResultKind AKind)
{
    switch (AKind) {
    case vrkWarning:
        return mtWarning;
    case vrkConfirm:
        return mtConfirmation;
    case vrkError:
        return mtError;
    case vrkOK:
    case vrkQuestion:
        break;
    }
    // Plain success, questions and values outside the enum end up here.
    return mtInformation;
}

void RegisterKRDGlobalClasses()
{
    RegisterValidateEnvelope<TSerializableObject>();
}

// ---------------------------------------------------------------------------------------
// Natural comparison.

namespace {

int Sign(int AValue)
{
    // Brings a comparison result of any size down to -1, 0 or 1.
    return (AValue > 0) - (AValue < 0);
}

int CompareOrdinal(QStringView A, QStringView B)
{
    // Compares by character code, so "B" comes before "a".
    return Sign(A.compare(B, Qt::CaseSensitive));
}

// Length of the first run: digits, or anything else, whichever the text starts with.
qsizetype FirstRunLength(QStringView AText)
{
    if (AText.isEmpty())
        return 0;
    const bool digits = AText.at(0).isDigit();
    // A non-empty text gives at least 1, which keeps the recursion in CompareNaturalView moving.
    // Both "12ab" and "ab12" give 2.
    qsizetype i = 1;
    while (i < AText.size() && AText.at(i).isDigit() == digits)
        ++i;
    return i;
}

// A run of decimal digits as a number. Digits of other scripts count by their value.
double RunNumber(QStringView ARun)
{
    // Fifteen digits stay below 2^53 (about 9.007e15), up to which a double holds every whole
    // number.
    if (ARun.size() <= 15) {   // exact in a double either way; no text needed
        qint64 value = 0;
        for (QChar c : ARun)
            value = value * 10 + c.digitValue();
        return double(value);
    }
    // Longer runs could overflow the integer, so they are rewritten in ASCII digits and parsed,
    // with the rounding of a double.
    QString ascii;
    ascii.reserve(ARun.size());
    for (QChar c : ARun)
        ascii.append(QChar(char16_t(u'0' + c.digitValue())));
    return ascii.toDouble();
}

// Compares the leading runs and goes on to the rest only when they are equal. For "file2" and
// "file10" the runs "file" match, then 2 < 10 gives -1, where a plain comparison would put
// "file10" first.
int CompareNaturalView(QStringView S1, QStringView S2)
{
    const qsizetype run1 = FirstRunLength(S1);
    const qsizetype run2 = FirstRunLength(S2);
    const QStringView first1 = S1.left(run1);
    const QStringView first2 = S2.left(run2);

    int result;
    if (!first1.isEmpty() && !first2.isEmpty() && first1.at(0).isDigit() && first2.at(0).isDigit()) {
        const double n1 = RunNumber(first1);
        const double n2 = RunNumber(first2);
        result = n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
    } else {
        // Also taken when just one side starts with a digit or a text is empty; an empty text
        // comes before any other.
        result = CompareOrdinal(first1, first2);
    }
    if (result != 0)
        return result;

    // A text of one run (or of one character) has no rest.
    if (run1 == S1.size() || run2 == S2.size())
        return CompareOrdinal(S1, S2);
    // Both rests are non-empty here, and each step shortens both texts, so the recursion ends.
    return CompareNaturalView(S1.mid(run1), S2.mid(run2));
}

} // namespace

int CompareNatural(const QString &S1, const QString &S2)
{
    return CompareNaturalView(S1, S2);
}

// ---------------------------------------------------------------------------------------
// Country codes.

namespace {

// ISO 3166-1 alpha-2 of its time (with FX, TP, YU, AN), the United Kingdom as UK.
constexpr std::array<std::string_view, 239> CountryCodes = {
    "AF", "AL", "DZ", "AS", "AD", "AO", "AI", "AQ", "AG", "AR", "AM", "AW", "AU", "AT", "AZ", "BS", "BH", "BD",
    "BB", "BY", "BE", "BZ", "BJ", "BM", "BT", "BO", "BA", "BW", "BV", "BR", "IO", "BN", "BG", "BF", "BI", "KH",
    "CM", "CA", "CV", "KY", "CF", "TD", "CL", "CN", "CX", "CC", "CO", "KM", "CG", "CD", "CK", "CR", "CI", "HR",
    "CU", "CY", "CZ", "DK", "DJ", "DM", "DO", "TP", "EC", "EG", "SV", "GQ", "ER", "EE", "ET", "FK", "FO", "FJ",
    "FI", "FR", "FX", "GF", "PF", "TF", "GA", "GM", "GE", "DE", "GH", "GI", "GR", "GL", "GD", "GP", "GU", "GT",
    "GN", "GW", "GY", "HT", "HM", "VA", "HN", "HK", "HU", "IS", "IN", "ID", "IR", "IQ", "IE", "IL", "IT", "JM",
    "JP", "JO", "KZ", "KE", "KI", "KP", "KR", "KW", "KG", "LA", "LV", "LB", "LS", "LR", "LY", "LI", "LT", "LU",
    "MO", "MK", "MG", "MW", "MY", "MV", "ML", "MT", "MH", "MQ", "MR", "MU", "YT", "MX", "FM", "MD", "MC", "MN",
    "MS", "MA", "MZ", "MM", "NA", "NR", "NP", "NL", "AN", "NC", "NZ", "NI", "NE", "NG", "NU", "NF", "MP", "NO",
    "OM", "PK", "PW", "PA", "PG", "PY", "PE", "PH", "PN", "PL", "PT", "PR", "QA", "RE", "RO", "RU", "RW", "KN",
    "LC", "VC", "WS", "SM", "ST", "SA", "SN", "SC", "SL", "SG", "SK", "SI", "SB", "SO", "ZA", "GS", "ES", "LK",
    "SH", "PM", "SD", "SR", "SJ", "SZ", "SE", "CH", "SY", "TW", "TJ", "TZ", "TH", "TG", "TK", "TO", "TT", "TN",
    "TR", "TM", "TC", "TV", "UG", "UA", "AE", "UK", "US", "UM", "UY", "UZ", "VU", "VE", "VN", "VG", "VI", "WF",
    "EH", "YE", "YU", "ZM", "ZW"};

// Trim as the platform does: blanks and control characters at both ends.
QString TrimControls(const QString &AText)
{
    qsizetype start = 0;
    qsizetype end = AText.size();
    // Everything up to code 32 goes, tabs and line breaks included; a no-break space (code 160)
    // stays.
    while (start < end && AText.at(start).unicode() <= u' ')
        ++start;
    while (end > start && AText.at(end - 1).unicode() <= u' ')
        --end;
    return AText.mid(start, end - start);
}

} // namespace

// Blanks around the code are ignored but case is not: " NL " is accepted, "nl" is not.
bool IsCountryCode(const QString &AText)
{
    const QString code = TrimControls(AText);
    if (code.size() != 2)
        return false;
    const char16_t a = code.at(0).unicode();
    const char16_t b = code.at(1).unicode();
    return std::any_of(CountryCodes.begin(), CountryCodes.end(),
                       [a, b](std::string_view c) { return char16_t(c[0]) == a && char16_t(c[1]) == b; });
}

// ---------------------------------------------------------------------------------------
// Life numbers. Positions below are 1-based, as the rules are written.

namespace {

// Characters from position APos (1-based), at most ACount of them; a start before the
// text counts from its first character.
QString Copy(const QString &AText, qsizetype APos, qsizetype ACount)
{
    // The part before the text uses up some of the count: position 0 with count 3 gives the first
    // two characters.
    if (APos < 1) {
        ACount += APos - 1;
        APos = 1;
    }
    // A negative count must not reach mid, which takes -1 as "up to the end".
    if (ACount <= 0 || APos > AText.size())
        return QString();
    return AText.mid(APos - 1, ACount);
}

bool IsAsciiDigit(QChar AChar)
{
    // Narrower than QChar::isDigit, which also accepts the digits of other scripts.
    return AChar >= u'0' && AChar <= u'9';
}

// The character at 1-based APos is a digit (false outside the text).
bool DigitAt(const QString &AText, qsizetype APos)
{
    return APos >= 1 && APos <= AText.size() && IsAsciiDigit(AText.at(APos - 1));
}

QString PadLeft(const QString &AText, qsizetype AWidth)
{
    // "123" at width 6 becomes "000123"; a longer text is returned whole, never cut.
    return AText.size() >= AWidth ? AText : QString(AWidth - AText.size(), u'0') + AText;
}

// Has three outcomes. True means the parts are filled in. False with ALength set leaves the
// cutting to the caller, by AStart and ALength. False with ALength untouched means the number
// cannot be split, so the caller must pass it in as 0.
bool SplitSwedish(const QString &AText, QString &ACountry, QString &AHerd, QString &AAnimal, QString &ACheck,
                  qsizetype &AStart, qsizetype &ALength)
{
    const qsizetype n = AText.size();
    if (AText.contains(u'-') || AText.contains(u' ')) {
        QString copy = AText;
        // Puts the separator after the country where it was left out: "SE123456-1234-5" becomes
        // "SE-123456-1234-5" and gives four parts.
        if (DigitAt(copy, 3))
            copy.insert(2, u'-');
        QStringList parts;
        QString part;
        for (QChar c : copy) {
            if (c == u'-' || c == u' ') {
                parts << part;
                part.clear();
            } else {
                part.append(c);
            }
        }
        parts << part;
        bool result = false;
        if (parts.size() >= 2)
            ACountry = TrimControls(parts.at(0)).toUpper();
        if (parts.size() >= 3) {
            // Short parts get their leading zeros back: "SE 1234-56-7" gives herd "001234", animal
            // "0056" and check "7".
            AHerd = PadLeft(parts.at(1), 6);
            AAnimal = PadLeft(parts.at(2), 4);
            result = true;
        }
        if (parts.size() >= 4)
            ACheck = parts.at(3);
        return result;
    }
    // Two characters of country, six of herd, four of animal and one of check: "SE12345612345"
    // gives "123456", "1234" and "5".
    if (n == 13) {
        AHerd = Copy(AText, 3, 6);
        AAnimal = Copy(AText, 9, 4);
        ACheck = Copy(AText, 13, 1);
        return true;
    }
    // With 14 characters the animal number is at 10 to 13 and the last is the check; otherwise the
    // last four characters are the animal number.
    AStart = n == 14 ? n - 4 : n - 3;
    ALength = 4;
    return false;
}

} // namespace

// True needs a listed country and a non-empty animal number. The outputs are written before the
// outcome is known, so after False they may hold the country or other parts and should not be used
// as a result.
bool SplitLifeNumber(const QString &ALifeNumber, QString &ACountry, QString &AHerd, QString &AAnimalNumber,
                     QString &ACheck)
{
    // A reference, not a copy: the outputs are overwritten while it is still read, so none of them
    // may be the string passed in.
    const QString &s = ALifeNumber;
    const qsizetype n = s.size();
    ACountry = Copy(s, 1, 2).toUpper();
    AHerd.clear();
    AAnimalNumber.clear();
    ACheck.clear();

    qsizetype p = 0;   // start of the animal number
    qsizetype l = 0;   // its length
    const QString &c = ACountry;
    if (c == u"SE") {
        if (SplitSwedish(s, ACountry, AHerd, AAnimalNumber, ACheck, p, l))
            return true;
        if (l == 0)
            return false;
    } else if (c == u"BE" || c == u"FI" || c == u"FR" || c == u"LU" || c == u"PT" || c == u"ES" || c == u"NO"
               || c == u"RO") {
        // The last four characters, with no check part: "BE123456789" gives herd "12345" and
        // animal "6789".
        p = n - 3;
        l = 4;
    } else if (c == u"DK" || c == u"DE") {
        p = n - 4;
        l = 5;
    } else if (c == u"EL") {
        p = n >= 11 ? n - 4 : n - 3;
        l = n >= 11 ? 5 : 4;
    } else if (c == u"IE") {
        // A closing letter belongs to the animal number, which is then five characters long
        // instead of four.
        const bool digit = DigitAt(s, n);
        p = digit ? n - 3 : n - 4;
        l = digit ? 4 : 5;
    } else if (c == u"IT") {
        // A digit in fourth place from the end means a six-character animal number, anything else
        // a three-character one.
        const bool digit = DigitAt(s, n - 3);
        p = digit ? n - 5 : n - 2;
        l = digit ? 6 : 3;
    } else if (c == u"NL" || c == u"PL" || c == u"CH") {
        // The last character is the check: "NL123456789" gives "1234", "5678" and "9".
        p = n - 4;
        l = 4;
    } else if (c == u"AT") {
        // The last three characters are the check: "AT123456789" gives "12", "3456" and "789".
        p = n - 6;
        l = 4;
    } else if (c == u"CZ") {
        // Counted from the front: character 3 is the herd, 4 to 9 the animal, and what follows the
        // check.
        p = 4;
        l = 6;
    } else if (c == u"UK" && Copy(s, 4, 1) == u"9") {
        // Up to five digits just before the last character that is not a digit.
        qsizetype last = n;
        // In "UKD912345A1" this stops at the "A"; the five digits before it are the animal number
        // "12345", leaving herd "D9" and check "A1".
        while (last >= 1 && IsAsciiDigit(s.at(last - 1)))
            --last;
        qsizetype count = 0;
        for (qsizetype i = last - 1; i >= 1 && count < 5 && IsAsciiDigit(s.at(i - 1)); --i)
            ++count;
        if (count == 0)
            return false;
        p = last - count;
        l = count;
    } else if (c == u"UK") {
        // The trailing digits (at most six) are the animal number; no check part.
        qsizetype count = 0;
        // "UK123456701234" gives animal "701234" and, from what is left after the country, herd
        // "123456".
        while (count < 6 && count < n && IsAsciiDigit(s.at(n - 1 - count)))
            ++count;
        if (count == 0)
            return false;
        const qsizetype start = n - count + 1;
        if (start < 3)
            return false;
        AHerd = Copy(s, 3, start - 3);
        AAnimalNumber = Copy(s, start, count);
        return IsCountryCode(ACountry) && !AAnimalNumber.isEmpty();
    } else {
        return false;
    }

    // A number too short for its rule would have the animal number start inside the
    // country code: it is not split.
    if (p < 3 || l == 0)
        return false;
    AHerd = Copy(s, 3, p - 3);
    AAnimalNumber = Copy(s, p, l);
    // The count n is more than can remain, so this takes the whole rest, or nothing when the
    // animal number ends the text.
    ACheck = Copy(s, p + l, n);
    return IsCountryCode(ACountry) && !AAnimalNumber.isEmpty();
}

// An unknown country gives an empty text. "SE" with "12345612345" becomes "SE-123456-1234-5", or
// "SE-123456-1234" without the check; a Swedish number that cannot be split, and any other
// country, gets the plain form "NL 123456789".
QString FormatLifeNumber(const QString &ACountry, const QString &ANumber, bool AWithCheck)
{
    if (!IsCountryCode(ACountry))
        return QString();
    QString country, herd, animal, check;
    if (ACountry == u"SE" && SplitLifeNumber(ACountry + ANumber, country, herd, animal, check)) {
        if (AWithCheck)
            return QStringLiteral("%1-%2-%3-%4").arg(country, herd, animal, check);
        return QStringLiteral("%1-%2-%3").arg(country, herd, animal);
    }
    return QStringLiteral("%1 %2").arg(ACountry, ANumber);
}

// ---------------------------------------------------------------------------------------
// Client types, bottle filling.

QString ClientTypeName(qint32 AClientType)
{
    // Any value other than 1, 0 included, counts as the client application.
    return AClientType == 1 ? QStringLiteral("ResultsUploader") : QStringLiteral("ClientApp");
}

bool IsResultsUploaderName(const QString &AName)
{
    // Compares with the name made above, so the spelling is kept in one place; case matters.
    return AName == ClientTypeName(1);
}

// Filling 0 uses positions 1 and 2, fillings 1 to 3 just the position of the same number, and 4
// accepts every position without checking its range. An unknown filling uses none.
bool MilkingPositionUsed(qint32 ABottleFilling, qint32 AMilkingPosition)
{
    switch (ABottleFilling) {
    case 0:
        return AMilkingPosition == 1 || AMilkingPosition == 2;
    case 1:
        return AMilkingPosition == 1;
    case 2:
        return AMilkingPosition == 2;
    case 3:
        return AMilkingPosition == 3;
    case 4:
        return true;
    default:
        return false;
    }
}
