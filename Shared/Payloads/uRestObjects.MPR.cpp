/*
 * Works out on which calendar days a session's milkings took place, and answers questions about
 * its times, source and progress statuses. Moments are day numbers, with the day in the whole part
 * and the time of day in the fraction. ReFillMilkingDates sends the milkings through PlaceMilking,
 * which keeps the time of day and replaces the date. The DayEarlier methods compare those dates
 * with the test date, so they mean something only after that step.
 */
#include "uRestObjects.MPR.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// The hour (0 to 23) of a value's time of day; null reads as midnight.
int HourOf(const QXNullable<TDateTime> &AValue)
{
    const QTime time = krd::DayNumberTime(AValue.GetValueOrDefault().Value);
    // hour() of an invalid QTime is -1, so the fallback keeps the result within 0 to 23.
    return time.isValid() ? time.hour() : 0;
}

// Noon belongs to the evening half: 11:59 gives true, 12:00 false. Null counts as morning, so a
// caller that must tell it apart tests HasValue first.
bool InMorning(const QXNullable<TDateTime> &AValue)
{
    return HourOf(AValue) < 12;
}

// The date of ADay with the time of day of ATime (null: midnight).
TDateTime OnDay(double ADay, const QXNullable<TDateTime> &ATime)
{
    return TDateTime(krd::EncodeDayNumber(krd::DayNumberDate(ADay), krd::DayNumberTime(ATime.GetValueOrDefault().Value)));
}

// Puts one milking on ADay; an evening start with a morning end ends the next day.
void PlaceMilking(double ADay, QXNullable<TDateTime> &AStart, QXNullable<TDateTime> &AEnd)
{
    AStart = OnDay(ADay, AStart);
    // AStart already has its new date, but its hour is unchanged. A start at 23:00 with an end at
    // 00:30 gives ADay + 1; 18:00 to 20:00 stays on ADay. A null end reads as midnight, so after
    // an evening start it also moves on.
    const double endDay = (HourOf(AStart) >= 12 && InMorning(AEnd)) ? ADay + 1.0 : ADay;
    AEnd = OnDay(endDay, AEnd);
}

// Returns a reference to one of its arguments, so they must outlive the result.
const QXNullable<TDateTime> &Pick(qint32 ANumber, const QXNullable<TDateTime> &A1, const QXNullable<TDateTime> &A2,
                                  const QXNullable<TDateTime> &A3)
{
    switch (ANumber) {
    case 2: return A2;
    case 3: return A3;
    default: return A1;
    }
}

double DatePart(double AValue)
{
    // 45000.75 becomes 45000, so two times on the same day compare equal.
    return std::trunc(AValue);
}

} // namespace

TMPR::TMPR()
    : SourceID(7)
{
}

void TMPR::ReFillMilkingDates()
{
    ReFillMilkingDates(DateFromQt(QDate::currentDate()));
}

void TMPR::ReFillMilkingDates(TDate AToday)
{
    // Sessions that record the day's production without milkings keep what they hold,
    // except those of milking source 4.
    if (MILK_PRODUCTION.GetValueOrDefault(0) == 2 && MilkingSource.GetValueOrDefault(0) != 4)
        return;

    // Null counts as 0, which places milking 1 only. The morning flag is taken before any placing,
    // because PlaceMilking turns a null start into a set midnight.
    const qint32 count = MilkingsCount.GetValueOrDefault(0);
    // With a morning milking in the day, an evening first milking took place the day before
    // the test (and so did an evening second milking after it).
    const bool morning = (MILKING1_START.HasValue() && InMorning(MILKING1_START))
        || (count > 1 && MILKING2_START.HasValue() && InMorning(MILKING2_START))
        || (count > 2 && MILKING3_START.HasValue() && InMorning(MILKING3_START));
    const bool firstInEvening = !InMorning(MILKING1_START);
    const double testDay = MCDate.HasValue() ? MCDate.Value().Value : AToday.Value;

    // With starts at 18:00 and 06:00 and a test on the 10th, milking 1 goes to the 9th and milking
    // 2 to the 10th. With 06:00 and 18:00 both stay on the 10th.
    PlaceMilking(morning && firstInEvening ? testDay - 1.0 : testDay, MILKING1_START, MILKING1_END);
    if (count > 1) {
        // Starts at 14:00, 22:00 and 06:00 put milkings 1 and 2 on the day before and milking 3 on
        // the test day.
        const bool back = morning && firstInEvening && !InMorning(MILKING2_START);
        PlaceMilking(back ? testDay - 1.0 : testDay, MILKING2_START, MILKING2_END);
    }
    if (count > 2)
        PlaceMilking(testDay, MILKING3_START, MILKING3_END);
}

NullableDateTime TMPR::MilkingStart(qint32 AMilkingNumber) const
{
    return Pick(AMilkingNumber, MILKING1_START, MILKING2_START, MILKING3_START);
}

NullableDateTime TMPR::MilkingEnd(qint32 AMilkingNumber) const
{
    return Pick(AMilkingNumber, MILKING1_END, MILKING2_END, MILKING3_END);
}

bool TMPR::HasMilkTimes() const
{
    return MilkingSource.GetValueOrDefault(0) != 3;
}

NullableDateTime TMPR::LastMilkingStart() const
{
    return Pick(MilkingsCount.GetValueOrDefault(0), MILKING1_START, MILKING2_START, MILKING3_START).GetValueOrDefault();
}

NullableDateTime TMPR::LastMilkingEnd() const
{
    return Pick(MilkingsCount.GetValueOrDefault(0), MILKING1_END, MILKING2_END, MILKING3_END).GetValueOrDefault();
}

bool TMPR::Milking1DayEarlier() const
{
    return DatePart(MILKING1_START.GetValueOrDefault().Value) != DatePart(MCDate.GetValueOrDefault().Value);
}

bool TMPR::Milking2DayEarlier() const
{
    return DatePart(MILKING2_START.GetValueOrDefault().Value) != DatePart(MCDate.GetValueOrDefault().Value);
}

bool TMPR::IsInternalMPR() const
{
    if (!SourceID.HasValue())
        return true;
    const qint64 source = SourceID.Value();
    return source == 0 || source == 7 || source == 5;
}

void TMPR::SetStatus(quint8 AStatus, bool AOn)
{
    if (AOn) {
        // Keeps a code from being listed twice when it is switched on again.
        if (!HasStatus(AStatus))
            ProgressItems.push_back(AStatus);
    } else {
        RemoveArrayValue(ProgressItems, qint32(AStatus));
    }
}

bool TMPR::HasStatus(quint8 AStatus) const
{
    return std::find(ProgressItems.begin(), ProgressItems.end(), qint32(AStatus)) != ProgressItems.end();
}

void RegisterRestObjectsMPRClasses()
{
    RegisterPayloadClass<TMPR>();
    RegisterPayloadClass<TMPRResult>();
    RegisterPayloadClass<TMPREditForm>();
    RegisterPayloadClass<TMPRBasic>();
    RegisterPayloadClass<TMPRLogEntry>();
    RegisterPayloadClass<TMPRLogEntriesForm>();
    RegisterPayloadClass<TMPRCompletionOverview>();
    RegisterPayloadClass<TMPRCompletionOverviewForm>();
    RegisterPayloadClass<TMPRICARFrequencyOverview>();
    RegisterPayloadClass<TMPRICARFrequencyOverviewRequest>();
    RegisterPayloadClass<TMPRICARFrequencyOverviewForm>();
    RegisterPayloadClass<TMPRICARFrequencyOverviewFormRequestData>();
    RegisterValidateEnvelope<TMPREditForm>();
}
