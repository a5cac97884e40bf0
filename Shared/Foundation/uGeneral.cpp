/*
 * Converts variants to numbers, orders them for sorting, and answers questions about the program's
 * version, host and command line. To compare two variants, the code first ranks their kinds, then
 * compares within the kind; numbers of different kinds go through TExactNumber, so no rounding to
 * double can make unequal values look equal. The command-line functions each have a form that
 * takes a parameter list and one that passes it the result of CmdLineParams.
 */
#include "uGeneral.h"

#include "uFormatSettings.h"
#include "uString.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

#include <cmath>
#include <limits>

namespace {

// Parses in 64 bits and narrows only after a range check, so "$FFFFFFFF" is read as 4294967295 and
// gives nullopt instead of wrapping to -1.
std::optional<qint32> TextToInt32(const QString &text)
{
    qint64 value = 0;
    if (!TryStrToInt64(text, value))
        return std::nullopt;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

// ---- exact comparison of numbers of different kinds ----

// sign * Magnitude * 2^Exponent / 10000: holds every Int32, Int64, Currency and
// finite double exactly (magnitudes stay below 2^77).
struct TExactNumber
{
    enum Kind { Finite, PlusInfinity, MinusInfinity, NaN } Class = Finite;
    int Sign = 0;
    unsigned __int128 Magnitude = 0;
    int Exponent = 0;
};

TExactNumber FromInt64(qint64 value)
{
    TExactNumber n;
    n.Sign = value < 0 ? -1 : (value > 0 ? 1 : 0);
    // Negating in unsigned arithmetic keeps the smallest Int64 defined: its magnitude becomes
    // 2^63, which a qint64 cannot hold.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    n.Magnitude = (unsigned __int128)magnitude * 10000u;
    return n;
}

// The raw value already counts ten-thousandths, so unlike the other two conversions this one does
// not multiply by 10000.
TExactNumber FromCurrency(Currency value)
{
    TExactNumber n;
    const qint64 raw = value.Raw();
    n.Sign = raw < 0 ? -1 : (raw > 0 ? 1 : 0);
    n.Magnitude = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    return n;
}

TExactNumber FromDouble(double value)
{
    TExactNumber n;
    if (std::isnan(value)) {
        n.Class = TExactNumber::NaN;
    } else if (std::isinf(value)) {
        n.Class = value > 0 ? TExactNumber::PlusInfinity : TExactNumber::MinusInfinity;
    } else if (value != 0.0) {
        // For 1.5, frexp gives 0.75 and exponent 1. The magnitude is then 0.75 * 2^53 * 10000 and
        // the exponent -52, which makes 15000, the same as the Currency 1.5. Zero of either sign
        // skips this branch and keeps Sign 0.
        int exponent = 0;
        const double fraction = std::frexp(std::fabs(value), &exponent);   // [0.5, 1)
        const auto mantissa = quint64(std::ldexp(fraction, 53));            // exact
        n.Sign = value < 0 ? -1 : 1;
        n.Magnitude = (unsigned __int128)mantissa * 10000u;
        n.Exponent = exponent - 53;
    }
    return n;
}

int BitLength(unsigned __int128 value)
{
    int bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

int Compare3(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Compares the position of the highest bit first, which also bounds the later shift; without that
// test, 1 against 1e-300 would shift beyond 128 bits. Example: Int32 3 is 30000 with exponent 0,
// length 15; Double 2.5 is 6250 * 2^53 with exponent -51, length 66 - 51 = 15. The lengths tie, so
// 30000 << 51 is compared with 25000 << 51, giving 1.
int CompareMagnitudes(const TExactNumber &a, const TExactNumber &b)   // both non-zero
{
    const int lengthA = BitLength(a.Magnitude) + a.Exponent;
    const int lengthB = BitLength(b.Magnitude) + b.Exponent;
    if (lengthA != lengthB)
        return Compare3(lengthA, lengthB);
    // Same binary length: shifting the one with the larger exponent down to the other's
    // exponent gives it the other's bit length, which fits.
    if (a.Exponent >= b.Exponent)
        return Compare3(a.Magnitude << (a.Exponent - b.Exponent), b.Magnitude);
    return Compare3(a.Magnitude, b.Magnitude << (b.Exponent - a.Exponent));
}

int ClassOrder(TExactNumber::Kind kind)
{
    switch (kind) {
    case TExactNumber::MinusInfinity: return 0;
    case TExactNumber::Finite: return 1;
    case TExactNumber::PlusInfinity: return 2;
    case TExactNumber::NaN: return 3;
    }
    return 3;
}

int CompareExact(const TExactNumber &a, const TExactNumber &b)
{
    if (a.Class != b.Class)
        return Compare3(ClassOrder(a.Class), ClassOrder(b.Class));
    if (a.Class != TExactNumber::Finite)
        return 0;
    if (a.Sign != b.Sign)
        return Compare3(a.Sign, b.Sign);
    // Two zeros must stop here, because CompareMagnitudes relies on a highest set bit in both
    // numbers.
    if (a.Sign == 0)
        return 0;
    const int magnitude = CompareMagnitudes(a, b);
    return a.Sign > 0 ? magnitude : -magnitude;
}

// The default branch reads a Double, so callers must pass only variants that KindRank places among
// the numbers.
TExactNumber ExactNumber(const Variant &v)
{
    switch (v.Type()) {
    case TVarType::Int32: return FromInt64(v.Int32());
    case TVarType::Int64: return FromInt64(v.Int64());
    case TVarType::Currency: return FromCurrency(v.Curr());
    default: return FromDouble(v.Double());
    }
}

int CompareDoubles(double a, double b)   // NaN after every other value
{
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    // NaN answers false to both < and >, so Compare3 alone would call it equal to everything and
    // break the sort order. Comparing the two flags puts it last and makes two NaNs equal.
    if (nanA || nanB)
        return Compare3(nanA, nanB);
    return Compare3(a, b);
}

int KindRank(const Variant &v)
{
    switch (v.Type()) {
    case TVarType::Empty:
    case TVarType::Null: return 0;
    case TVarType::Int32:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency: return 1;
    case TVarType::Date: return 2;
    case TVarType::Bool: return 3;
    case TVarType::String: return 4;
    }
    return 5;
}

// Missing parts count as 0, so "1.2" gives 1, 2, 0, 0, while "1..2" fails on its empty part. On
// failure the array may be partly filled, so callers must use it only after true.
bool ParseVersion(const QString &text, qint32 (&parts)[4])
{
    const QStringList items = text.split(QLatin1Char('.'));
    if (text.isEmpty() || items.size() > 4)
        return false;
    for (int i = 0; i < 4; ++i)
        parts[i] = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        bool ok = false;
        const uint value = items[i].toUInt(&ok);
        if (!ok || value > 0xFFFF)   // each part is one 16-bit word of the version
            return false;
        parts[i] = qint32(value);
    }
    return true;
}

} // namespace

qint32 VarToInt(const Variant &V)
{
    return VarToIntDef(V, 0);
}

// The conversion goes through the variant's text, so the text "2.5" gives ADefault; it is neither
// rounded nor cut to 2.
qint32 VarToIntDef(const Variant &V, qint32 ADefault)
{
    return TextToInt32(V.ToString()).value_or(ADefault);
}

double VarToFloat(const Variant &V)
{
    return TextToFloat(V.ToString(), false, true, 0.0);
}

qint32 VarToIntegerDef(const Variant &V, qint32 ADefault)
{
    if (V.IsNull())
        return ADefault;
    return V.ToInt32();
}

int CompareVariants(const Variant &A, const Variant &B)
{
    const int rankA = KindRank(A);
    const int rankB = KindRank(B);
    if (rankA != rankB)
        return Compare3(rankA, rankB);
    // Equal ranks mean that B belongs to the same group as A, so switching on A's type alone is
    // enough for dates, Booleans and texts.
    switch (A.Type()) {
    case TVarType::Empty:
    case TVarType::Null:
        return 0;
    case TVarType::Date:
        return CompareDoubles(A.Date().Value, B.Date().Value);
    case TVarType::Bool:
        return Compare3(A.Bool(), B.Bool());
    case TVarType::String: {
        const QString a = A.String();
        const QString b = B.String();
        if (const int collated = QString::localeAwareCompare(a, b); collated != 0)
            return collated < 0 ? -1 : 1;
        // Collation can report 0 for texts that differ, so the code units decide and 0 is left for
        // identical texts only.
        return Compare3(QString::compare(a, b, Qt::CaseSensitive), 0);
    }
    default:
        break;
    }
    // Whole numbers with whole numbers and doubles with doubles compare as they are (sorting
    // a column compares these); mixed kinds exactly.
    const bool wholeA = A.Type() == TVarType::Int32 || A.Type() == TVarType::Int64;
    const bool wholeB = B.Type() == TVarType::Int32 || B.Type() == TVarType::Int64;
    if (wholeA && wholeB)
        return Compare3(A.Type() == TVarType::Int32 ? qint64(A.Int32()) : A.Int64(),
                        B.Type() == TVarType::Int32 ? qint64(B.Int32()) : B.Int64());
    if (A.Type() == TVarType::Double && B.Type() == TVarType::Double)
        return CompareDoubles(A.Double(), B.Double());
    // Converted to double, the Int64 9007199254740993 and the Double 9007199254740992 would be
    // equal; the exact comparison returns 1.
    return CompareExact(ExactNumber(A), ExactNumber(B));
}

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool GetFileVersion(const QString &AFileName, qint32 &AMajor, qint32 &AMinor, qint32 &ARelease, qint32 &ABuild)
{
    // Clearing the outputs before the first test means that each early return leaves them at 0.
    AMajor = AMinor = ARelease = ABuild = 0;
#ifdef KRD_VERSION_TEXT
    if (AFileName.isEmpty() || !QCoreApplication::instance())
        return false;
    // The canonical path resolves symbolic links, so a link to the executable matches too. It is
    // empty for a file that does not exist, hence the test for an empty target.
    const QString target = QFileInfo(AFileName).canonicalFilePath();
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (target.isEmpty() || target != own)
        return false;
    qint32 parts[4];
    if (!ParseVersion(QStringLiteral(KRD_VERSION_TEXT), parts))
        return false;
    AMajor = parts[0];
    AMinor = parts[1];
    ARelease = parts[2];
    ABuild = parts[3];
    return true;
#else
    Q_UNUSED(AFileName);
    return false;
#endif
}

QString GetFileVersionText(const QString &AFileName, bool AShort)
{
    qint32 major = 0, minor = 0, release = 0, build = 0;
    if (!GetFileVersion(AFileName, major, minor, release, build))
        return QString();
    if (AShort)
        return QStringLiteral("%1.%2").arg(major).arg(minor);
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

QStringList CmdLineParams()
{
    // QCoreApplication holds the arguments, so before the application object exists the list is
    // empty and no switch is found.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().mid(1);
}

bool FindCmdLineSwitch(const QString &ASwitch)
{
    return FindCmdLineSwitch(ASwitch, CmdLineParams());
}

bool FindCmdLineSwitch(const QString &ASwitch, const QStringList &AParams)
{
    for (const QString &param : AParams) {
        if (param.size() < 2 || (param[0] != QLatin1Char('-') && param[0] != QLatin1Char('/')))
            continue;
        // The whole rest of the parameter must match: "-FontTest" is the switch "fonttest", but
        // "-fonttest1" is not.
        if (QStringView(param).mid(1).compare(ASwitch, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QString> FindCmdLineValue(const QString &APrefix)
{
    return FindCmdLineValue(APrefix, CmdLineParams());
}

std::optional<QString> FindCmdLineValue(const QString &APrefix, const QStringList &AParams)
{
    std::optional<QString> result;
    for (const QString &param : AParams) {
        // The loop does not stop at a match, so "/server:a" followed by "/server:b" gives "b". A
        // bare "/server:" gives an empty string, which differs from nullopt.
        if (param.startsWith(APrefix, Qt::CaseInsensitive))
            result = param.mid(APrefix.size());
    }
    return result;
}
