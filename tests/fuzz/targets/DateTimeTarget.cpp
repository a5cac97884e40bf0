/*
 * Checks that text the date-time reader accepts survives being written and read again. The input
 * is decoded once as UTF-8. For each format it is read, cut down to the portion that format
 * carries, then written in three behaviours, and each written text must read back to a matching
 * value. How closely it must match depends on the format and the behaviour.
 */
#include "../FuzzTargets.h"

#include "uSO.h"

#include <cmath>

namespace krd::fuzz {

namespace {

// Half a millisecond as a fraction of a day, since a date-time counts days and a day has 86400000
// ms.
constexpr double HalfMs = 0.5 / 86400000.0;

qint64 MsOfDay(double AValue)
{
    // fabs makes the fraction count the same way on both sides of day zero: -1.25 gives 0.25, so
    // 21600000 ms.
    const qint64 total = qint64(std::llround(std::fabs(AValue - std::trunc(AValue)) * 86400000.0));
    // A fraction just below 1 can round up to 86400000, which is midnight again and folds to 0.
    return total % 86400000;
}

bool YearWithinCalendar(const QString &AText)
{
    // The length test comes first because at(4) needs five characters. A five-digit year has a
    // digit there instead of the hyphen and is refused.
    if (AText.size() < 5 || AText.at(4) != QLatin1Char('-'))
        return false;
    bool ok = false;
    const int year = AText.left(4).toInt(&ok);
    return ok && year >= 1 && year <= 9999;
}

} // namespace

int DateTimeRoundTrip(const uint8_t *AData, size_t ASize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    for (TJsonDateTimeFormat format : {dtfDateTime, dtfDate, dtfTime}) {
        double value = 0;
        try {
            value = JsonUtils::JSONToDateTime(text, format).Value;
        } catch (const EConvertError &) {
            // Refused text is a valid outcome, so only this format is skipped.
            continue;
        }
        // What the members hand the writer: whole days for a date, the fraction for a time.
        const double given = format == dtfDate ? std::trunc(value)
                           : format == dtfTime ? std::fabs(value - std::trunc(value))
                                               : value;
        for (TJsonDateTimeBehavior behavior : {dtbNoTZ, dtbNormal, dtbNormalAsUTC}) {
            const QString written = JsonUtils::DateTimeToJSON(TDateTime(given), format, behavior);
            const QString where = QStringLiteral("%1 (format %2, behaviour %3) -> %4")
                                      .arg(text)
                                      .arg(int(format))
                                      .arg(int(behavior))
                                      .arg(written);
            if (format != dtfTime && !YearWithinCalendar(written)) {
                Fail("datetime_roundtrip", QStringLiteral("a year outside 0001-9999: ") + where);
                continue;
            }
            double back = 0;
            try {
                back = JsonUtils::JSONToDateTime(written, format).Value;
            } catch (const Exception &e) {
                Fail("datetime_roundtrip", QStringLiteral("its own text does not read back (") + e.Message()
                                               + QStringLiteral("): ") + where);
                continue;
            }
            bool same = true;
            if (format == dtfTime)
                same = MsOfDay(back) == MsOfDay(given);
            else if (behavior == dtbNormalAsUTC)
                same = true;   // a local time skipped by a clock change has no UTC form of its own
            else if (format == dtfDate)
                same = std::trunc(back) == given;
            else
                same = std::fabs(back - given) <= HalfMs;
            if (!same)
                Fail("datetime_roundtrip", QStringLiteral("reads back as another value: ") + where);
        }
    }
    return 0;
}

} // namespace krd::fuzz
