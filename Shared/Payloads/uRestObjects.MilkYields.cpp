/*
 * Finds, adds and totals the yields of one animal, and registers the payload classes of this unit.
 * Two orders exist side by side: that of the Yields array and that of the starts, on which
 * positions rest. SortYields, which also runs when FillYield adds a yield, reorders the array
 * itself, while the position lookups sort a separate list of indexes. FillYieldByMilking writes
 * through the same lookup as YieldByMilking, so the milking numbers stored here steer later
 * lookups. The pointers handed out stay owned by the Yields array.
 */
#include "uRestObjects.MilkYields.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A yield without a start counts as starting at day 0. A start that is not a number
// does too, so the sort always has a strict weak ordering.
double StartOf(const TMPRYield &AYield)
{
    const double start = AYield.Start.GetValueOrDefault().Value;
    return std::isnan(start) ? 0.0 : start;
}

// The indexes of AYields in the order SortYields would give them, the array left as it is.
std::vector<size_t> IndexesByStart(const std::vector<std::unique_ptr<TMPRYield>> &AYields)
{
    // Starts of 0.75, none and 0.25 begin as 0, 1, 2 and come out as 1, 2, 0: the yield without a
    // start counts as 0 and leads.
    std::vector<size_t> indexes(AYields.size());
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = i;
    std::stable_sort(indexes.begin(), indexes.end(),
                     [&AYields](size_t A, size_t B) { return StartOf(*AYields[A]) < StartOf(*AYields[B]); });
    return indexes;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TMPRDailyYield

void TMPRDailyYield::SortYields()
{
    // Stable, so that yields with equal starts keep their places and the numbers FillYield derives
    // from those places do not swap.
    std::stable_sort(Yields.begin(), Yields.end(),
                     [](const std::unique_ptr<TMPRYield> &A, const std::unique_ptr<TMPRYield> &B) {
                         return StartOf(*A) < StartOf(*B);
                     });
}

TMPRYield *TMPRDailyYield::FillYield(bool ACalculateMilkings, TDateTime AStart)
{
    for (const std::unique_ptr<TMPRYield> &yield : Yields) {
        // The day numbers are compared exactly, without a tolerance: a start that differs by a
        // rounding step counts as another yield. An AStart of 0 also matches a yield without a
        // start, which is then returned with its start still null.
        if (StartOf(*yield) == AStart.Value)
            return yield.get();
    }

    auto created = std::make_unique<TMPRYield>();
    created->Start = AStart;
    // Taken before the move below. Adding to the vector and sorting it move the owning pointers,
    // not the yield itself, so this address stays good until the yield is removed.
    TMPRYield *result = created.get();
    Yields.push_back(std::move(created));
    SortYields();
    // Numbers change only when a yield was added, as a match has returned above. With starts 0.25
    // and 0.75 numbered 1 and 2, adding 0.5 gives the new yield 2 and the one at 0.75 becomes 3.
    if (ACalculateMilkings) {
        for (size_t i = 0; i < Yields.size(); ++i)
            Yields[i]->Milking = qint32(i + 1);
    }
    return result;
}

TMPRYield *TMPRDailyYield::FillYield(const QXNullable<double> &AYield, bool ACalculateMilkings, TDateTime AStart)
{
    TMPRYield *result = FillYield(ACalculateMilkings, AStart);
    // Overwrites the amount of an existing yield too; a null AYield clears it.
    result->Yield = AYield;
    return result;
}

bool TMPRDailyYield::YieldByMilking(qint32 AMilking, TMPRYield *&AYield, const IMPRMilkTimes *ATimes)
{
    // A stored number wins over time and position, even when the yield starts outside the
    // session's times for that milking.
    for (const std::unique_ptr<TMPRYield> &yield : Yields) {
        if (yield->Milking.HasValue() && yield->Milking.Value() == AMilking) {
            AYield = yield.get();
            return true;
        }
    }
    // Once the session has milk times, their answer is final: a milking without a yield in its
    // window gives false and is not looked up by position.
    if (ATimes && ATimes->HasMilkTimes())
        return YieldByMilkingTime(AMilking, ATimes, AYield);
    AYield = YieldOnPos(AMilking);
    return AYield != nullptr;
}

bool TMPRDailyYield::YieldByMilkingTime(qint32 AMilking, const IMPRMilkTimes *ATimes, TMPRYield *&AYield) const
{
    // Cleared first, so the caller gets nullptr with every false result and not a pointer left
    // from an earlier call.
    AYield = nullptr;
    if (!ATimes)
        return false;
    const NullableDateTime from = ATimes->MilkingStart(AMilking);
    const NullableDateTime to = ATimes->MilkingEnd(AMilking);
    if (from.IsNull() || to.IsNull())
        return false;
    for (const std::unique_ptr<TMPRYield> &yield : Yields) {
        const double start = StartOf(*yield);
        // Whole day numbers are compared, date included. With a window from 45000.25 to 45000.5, a
        // start of 45000.5 still matches and 45001.25 does not. A yield without a start takes part
        // as 0.
        if (start >= from.Value().Value && start <= to.Value().Value) {
            AYield = yield.get();
            return true;
        }
    }
    return false;
}

TMPRYield *TMPRDailyYield::YieldOnPos(qint32 APosition)
{
    // The test for less than 1 has to stand on its own: 0 would pass the size test and then wrap
    // around when 1 is subtracted from it.
    if (APosition < 1 || size_t(APosition) > Yields.size())
        return nullptr;
    // Reading must not reorder: the array is what a save sends back.
    return Yields[IndexesByStart(Yields)[size_t(APosition) - 1]].get();
}

bool TMPRDailyYield::FillYieldByMilking(qint32 AMilking, const QXNullable<double> &AYield, const IMPRMilkTimes *ATimes)
{
    // The lookup already falls back to the milking's time or position; a second round of
    // the same fallbacks could not find anything else.
    TMPRYield *found = nullptr;
    if (!YieldByMilking(AMilking, found, ATimes))
        return false;
    // A yield found by time or position may carry another number or none. Storing AMilking makes
    // the next lookup find it by number; no second yield gets that number, since the fallbacks run
    // only when none had it.
    found->Milking = AMilking;
    found->Yield = AYield;
    return true;
}

QXNullable<double> TMPRDailyYield::GetYield(qint32 AMilking) const
{
    if (AMilking < 1 || size_t(AMilking) > Yields.size())
        return {};
    // Array order can differ from start order: with starts 0.75 and 0.25, 1 gives the yield of
    // 0.75 here, while YieldOnPos(1) gives the one of 0.25.
    return Yields[size_t(AMilking) - 1]->Yield;
}

bool TMPRDailyYield::CheckDoubleYieldTime(qint32 AMilking, TDateTime ATime) const
{
    const QTime time = krd::DayNumberTime(ATime.Value);
    if (!time.isValid())
        return false;
    for (const std::unique_ptr<TMPRYield> &yield : Yields) {
        if (yield->Start.IsNull())
            continue;
        const QTime start = krd::DayNumberTime(yield->Start.Value().Value);
        // QTime holds no date, so 45000.25 and 45001.25, both 06:00, count as the same time. The
        // yield of AMilking itself is passed over, so checking a milking against its own start is
        // no clash.
        if (start.isValid() && start.msecsSinceStartOfDay() == time.msecsSinceStartOfDay()
            && yield->Milking.GetValueOrDefault(0) != AMilking)
            return true;
    }
    return false;
}

void TMPRDailyYield::ClearOrders()
{
    FreeArrayObjects(Orders);
}

TDateTime TMPRDailyYield::MilkingStart() const
{
    if (Yields.empty())
        return TDateTime(0.0);
    // Starts from a real yield and not from 0, as 0 would stay the minimum for all later starts.
    // Every yield is visited because the array need not be sorted.
    double earliest = StartOf(*Yields.front());
    for (const std::unique_ptr<TMPRYield> &yield : Yields)
        earliest = std::min(earliest, StartOf(*yield));
    return TDateTime(earliest);
}

TDateTime TMPRDailyYield::LastMilkingStart() const
{
    bool found = false;
    double latest = 0.0;
    for (const std::unique_ptr<TMPRYield> &yield : Yields) {
        // A start that is not a number must be skipped: taken as the first latest, it would stay,
        // because no comparison with it is true.
        if (yield->Start.IsNull() || std::isnan(yield->Start.Value().Value))
            continue;
        const double start = yield->Start.Value().Value;
        // The found flag lets the first start replace the initial 0 even when it is below 0. For
        // starts none, 0.25 and 0.75 the result is 0.75, while MilkingStart gives 0.
        if (!found || start > latest)
            latest = start;
        found = true;
    }
    return TDateTime(latest);
}

double TMPRDailyYield::Milk() const
{
    double total = 0.0;
    for (const std::unique_ptr<TMPRYield> &yield : Yields)
        total += yield->Yield.GetValueOrDefault(0.0);
    return total;
}

// ---------------------------------------------------------------------------------------
// TMPRDailyYieldForm

bool TMPRDailyYieldForm::FindFirstSampledYield(TMPRYield *&AYield)
{
    AYield = nullptr;
    for (const size_t index : IndexesByStart(Yields)) {
        // Only the presence of a result object counts; what it holds is not looked at.
        if (Yields[index]->MCResult) {
            AYield = Yields[index].get();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// TRackData

TRackData::TRackData()
{
    // A new object says false here instead of null; the other fields are left as they are by
    // default.
    Delete = false;
}

void RegisterRestObjectsMilkYieldsClasses()
{
    RegisterPayloadClass<TMPRYield>();
    RegisterPayloadClass<TBaseMPRDailyYield>();
    RegisterPayloadClass<TMPRDailyYield>();
    RegisterPayloadClass<TMPRDailyYieldForm>();
    RegisterPayloadClass<TMPRDailyYieldPostForm>();
    RegisterPayloadClass<TRackData>();
    // These two also travel in a validate envelope, which needs a registration of its own.
    RegisterValidateEnvelope<TMPRDailyYield>();
    RegisterValidateEnvelope<TRackData>();
}
