// The yields of one animal's day: finding and creating yields by start, placing a milking
// by number, by the session's milking times or by position, the double-time check and the
// totals.

#include "PayloadFixture.h"

#include "uRestObjects.MilkYields.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Day 0 is 2024-03-10; the yields of a recording day may run past midnight.
TDateTime At(int ADay, int AHour, int AMinute, int ASecond = 0, int AMSec = 0)
{
    // addDays keeps the date part valid for any day offset: At(1, 1, 0) is 01:00 on 2024-03-11,
    // later than At(0, 18, 0).
    return DateTimeFromQt(QDateTime(QDate(2024, 3, 10).addDays(ADay), QTime(AHour, AMinute, ASecond, AMSec)));
}

// The session's milking times, as a recording session gives them.
class TTestMilkTimes : public IMPRMilkTimes
{
public:
    // Independent of Times, so a test can keep the windows filled and still report that the
    // session has none.
    bool Has = true;
    // Start and end of the window by milking number. Either side may be empty, which is how the
    // tests describe a window with a missing bound.
    std::map<qint32, std::pair<NullableDateTime, NullableDateTime>> Times;

    NullableDateTime MilkingStart(qint32 AMilkingNumber) const override
    {
        // find instead of operator[], which would insert an entry and is not available in a const
        // method. An unknown milking number gives an empty time, just like a known one whose bound
        // is missing.
        auto it = Times.find(AMilkingNumber);
        return it == Times.end() ? NullableDateTime() : it->second.first;
    }
    NullableDateTime MilkingEnd(qint32 AMilkingNumber) const override
    {
        auto it = Times.find(AMilkingNumber);
        return it == Times.end() ? NullableDateTime() : it->second.second;
    }
    bool HasMilkTimes() const override { return Has; }
};

// A yield as a test sets it up; "Yield" tells the yields apart.
struct YieldSpec
{
    // May be empty. Several lookups then treat the yield as lying at 0.0, the zero point of
    // TDateTime, which is before any date used here.
    NullableDateTime Start;
    QXNullable<qint32> Milking;
    double Yield;
};

// Appends in the order given and neither sorts nor numbers, so a test decides the array order
// itself. Each yield is a separate heap object owned by the day, and its address stays the same
// when the array is reordered.
void AddYields(TMPRDailyYield &ADay, const std::vector<YieldSpec> &ASpecs)
{
    for (const YieldSpec &s : ASpecs) {
        auto yield = std::make_unique<TMPRYield>();
        yield->Start = s.Start;
        yield->Milking = s.Milking;
        yield->Yield = s.Yield;
        ADay.Yields.push_back(std::move(yield));
    }
}

// The "Yield" of each element, in array order.
std::vector<double> YieldOrder(const TMPRDailyYield &ADay)
{
    // An empty "Yield" is shown as -1, a value no test stores, so it cannot be confused with a
    // real amount.
    std::vector<double> order;
    for (const auto &yield : ADay.Yields)
        order.push_back(yield->Yield.GetValueOrDefault(-1));
    return order;
}

std::vector<QXNullable<qint32>> MilkingNumbers(const TMPRDailyYield &ADay)
{
    std::vector<QXNullable<qint32>> numbers;
    for (const auto &yield : ADay.Yields)
        numbers.push_back(yield->Milking);
    return numbers;
}

// Shared empty values, so the tables can say that a number or a start is missing.
const QXNullable<qint32> NoNumber;
const NullableDateTime NoStart;

} // namespace

TEST_F(PayloadTest, FillYieldFindsOrAddsTheYieldOfAStart)
{
    struct
    {
        const char *Name;
        std::vector<YieldSpec> Existing;
        // The call at index i stores i + 1, so the amount left in a yield tells which call wrote
        // it last.
        std::vector<TDateTime> Starts;   // FillYield with these, in turn; Yield := index + 1
        bool Calculate;
        std::vector<double> ExpectedOrder;   // by the "Yield" given to each call (or the existing one's)
        std::vector<QXNullable<qint32>> ExpectedMilkings;
    } cases[] = {
        {"three milkings numbered by start", {}, {At(0, 18, 0), At(0, 6, 0), At(0, 12, 0)}, true,
         {2, 3, 1}, {1, 2, 3}},
        {"no numbering without calculate", {}, {At(0, 18, 0), At(0, 6, 0), At(0, 12, 0)}, false,
         {2, 3, 1}, {NoNumber, NoNumber, NoNumber}},
        {"the date counts", {}, {At(1, 5, 0), At(0, 18, 0), At(0, 6, 0)}, true, {3, 2, 1}, {1, 2, 3}},
        {"same start twice", {}, {At(0, 6, 0), At(0, 6, 0)}, true, {2}, {1}},
        {"a millisecond apart", {}, {At(0, 6, 0, 0, 1), At(0, 6, 0)}, true, {2, 1}, {1, 2}},
        {"a found yield renumbers nothing", {{At(0, 18, 0), 7, 50}, {At(0, 6, 0), 9, 60}}, {At(0, 18, 0)}, true,
         {1, 60}, {7, 9}},
        {"a yield without a start sorts first", {{NoStart, NoNumber, 50}}, {At(0, 6, 0)}, true, {50, 1}, {1, 2}},
        {"a yield without a start is the yield of day 0", {{NoStart, 4, 50}}, {TDateTime(0.0)}, true, {1}, {4}},
    };
    // For the first case the calls store 1 at 18:00, 2 at 06:00 and 3 at 12:00. Adding a yield
    // sorts by start, which gives 2, 3, 1, and with Calculate set the milkings become 1, 2, 3.
    // Without it the array is still sorted but the numbers stay empty. When the start is found,
    // neither happens: 18:00 stays in front of 06:00, with their numbers 7 and 9.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMPRDailyYield day;
        AddYields(day, c.Existing);
        for (size_t i = 0; i < c.Starts.size(); ++i) {
            TMPRYield *yield = day.FillYield(QXNullable<double>(double(i + 1)), c.Calculate, c.Starts[i]);
            ASSERT_NE(yield, nullptr);
            EXPECT_EQ(yield->Yield, QXNullable<double>(double(i + 1)));
            // Compares as the lookup does, with a missing start counted as 0.0. That is why
            // TDateTime(0.0) finds the yield without a start instead of adding a second one.
            const bool wasThere = std::any_of(c.Existing.begin(), c.Existing.end(), [&](const YieldSpec &s) {
                return s.Start.GetValueOrDefault().Value == c.Starts[i].Value;
            });
            // Start is checked only when the call had to create the yield; an existing yield
            // without a start can be found through 0.0 while its own Start is empty.
            if (!wasThere) {
                EXPECT_EQ(yield->Start, NullableDateTime(c.Starts[i]));
            }
        }
        EXPECT_EQ(YieldOrder(day), c.ExpectedOrder);
        EXPECT_EQ(MilkingNumbers(day), c.ExpectedMilkings);
    }
}

TEST_F(PayloadTest, FillYieldGivesTheSameObjectForTheSameStart)
{
    TMPRDailyYield day;
    // This overload takes no amount and leaves Yield empty. The evening yield is alone at this
    // point; adding the morning yield next sorts it to second place and renumbers it to 2. Both
    // pointers stay usable, since sorting moves the owning pointers and not the objects.
    TMPRYield *evening = day.FillYield(true, At(0, 18, 0));
    TMPRYield *morning = day.FillYield(true, At(0, 6, 0));
    EXPECT_NE(evening, morning);
    EXPECT_EQ(evening->Milking, QXNullable<qint32>(2));
    EXPECT_EQ(morning->Milking, QXNullable<qint32>(1));
    EXPECT_TRUE(evening->Yield.IsNull());

    EXPECT_EQ(day.FillYield(QXNullable<double>(11.5), false, At(0, 18, 0)), evening);
    EXPECT_EQ(evening->Yield, QXNullable<double>(11.5));
    // An empty amount is stored like any other and clears the 11.5 from before; it does not mean
    // "leave unchanged".
    EXPECT_EQ(day.FillYield(QXNullable<double>(), false, At(0, 18, 0)), evening);
    EXPECT_TRUE(evening->Yield.IsNull());
    EXPECT_EQ(day.Yields.size(), 2u);
}

TEST_F(PayloadTest, YieldOnPosFindsByStartWithoutReorderingTheYields)
{
    // Each amount equals the rank of its start, so position n has to return the yield with amount
    // n, although the array holds them as 3, 1, 2.
    const std::vector<YieldSpec> specs = {
        {At(0, 18, 0), NoNumber, 3}, {At(0, 6, 0), NoNumber, 1}, {At(0, 12, 0), NoNumber, 2}};
    struct
    {
        // Counted from 1. Zero, negative positions and positions past the last yield give a null
        // pointer.
        qint32 Position;
        double Expected;   // 0: nothing
    } cases[] = {{0, 0}, {4, 0}, {-1, 0}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Position);
        TMPRDailyYield day;
        AddYields(day, specs);
        TMPRYield *yield = day.YieldOnPos(c.Position);
        if (c.Expected == 0) {
            EXPECT_EQ(yield, nullptr);
        } else {
            ASSERT_NE(yield, nullptr);
            EXPECT_EQ(yield->Yield, QXNullable<double>(c.Expected));
        }
        // Reading leaves the stored order, which a save sends back, as it was.
        EXPECT_EQ(YieldOrder(day), (std::vector<double>{3, 1, 2}));
    }
}

TEST_F(PayloadTest, GetYieldReadsTheArrayAsItStands)
{
    TMPRDailyYield day;
    AddYields(day, {{At(0, 18, 0), NoNumber, 3}, {At(0, 6, 0), NoNumber, 1}, {At(0, 12, 0), NoNumber, 2}});
    // Empties the 12:00 yield at array position 3. GetYield(3) then returns empty just as
    // positions 0 and 4 do, so an empty result does not tell a missing yield from one without an
    // amount.
    day.Yields[2]->Yield.Clear();
    EXPECT_EQ(day.GetYield(1), QXNullable<double>(3));
    EXPECT_EQ(day.GetYield(2), QXNullable<double>(1));
    EXPECT_TRUE(day.GetYield(3).IsNull());   // the yield itself is empty
    EXPECT_TRUE(day.GetYield(0).IsNull());
    EXPECT_TRUE(day.GetYield(4).IsNull());
    EXPECT_EQ(YieldOrder(day), (std::vector<double>{3, 1, -1}));

    // The lookup by position does not change what GetYield sees.
    ASSERT_NE(day.YieldOnPos(2), nullptr);
    // The two methods count differently: the second by start is the 12:00 yield at the end of the
    // array, while GetYield(2) returns the 06:00 one stored second.
    EXPECT_EQ(day.YieldOnPos(2), day.Yields[2].get());   // the second by start
    EXPECT_EQ(day.GetYield(1), QXNullable<double>(3));
    EXPECT_EQ(day.GetYield(2), QXNullable<double>(1));
    EXPECT_TRUE(day.GetYield(3).IsNull());
}

TEST_F(PayloadTest, YieldByMilkingByNumberThenTimeThenPosition)
{
    // Morning 05:00-09:00, evening 16:00-20:00; milking 3 has no end.
    TTestMilkTimes times;
    times.Times[1] = {At(0, 5, 0), At(0, 9, 0)};
    times.Times[2] = {At(0, 16, 0), At(0, 20, 0)};
    times.Times[3] = {At(0, 21, 0), NoStart};
    // A copy with the same windows, so only HasMilkTimes() differs between the two sessions and
    // decides whether time or position is used.
    TTestMilkTimes withoutTimes = times;
    withoutTimes.Has = false;

    // In array order 20:00, 05:00, 12:00; by start 05:00, 12:00, 20:00. Milking 2 therefore gives
    // 20:00 by its time window, and 12:00 by position.
    const std::vector<YieldSpec> unnumbered = {
        {At(0, 20, 0), NoNumber, 20}, {At(0, 5, 0), NoNumber, 5}, {At(0, 12, 0), NoNumber, 12}};

    struct
    {
        const char *Name;
        std::vector<YieldSpec> Yields;
        const IMPRMilkTimes *Times;
        qint32 Milking;
        double Expected;   // 0: none found
    } cases[] = {
        {"number first, in array order",
         {{At(0, 18, 0), 2, 18}, {At(0, 6, 0), 2, 6}, {At(0, 12, 0), 1, 12}}, &times, 2, 18},
        {"number before time", {{At(0, 6, 0), 2, 6}, {At(0, 18, 0), NoNumber, 18}}, &times, 2, 6},
        {"time: the start of the window included", unnumbered, &times, 1, 5},
        {"time: the end of the window included", unnumbered, &times, 2, 20},
        {"time: nothing in the window", {{At(0, 12, 0), NoNumber, 12}}, &times, 1, 0},
        {"time: a bound missing", unnumbered, &times, 3, 0},
        {"time: a milking the session does not have", unnumbered, &times, 4, 0},
        {"time: the first in array order",
         {{At(0, 8, 0), NoNumber, 8}, {At(0, 6, 0), NoNumber, 6}}, &times, 1, 8},
        {"position when the session has no milk times", unnumbered, &withoutTimes, 2, 12},
        {"position without times", unnumbered, nullptr, 1, 5},
        {"position beyond the yields", unnumbered, nullptr, 4, 0},
        {"a number of another milking is passed over", {{At(0, 6, 0), 1, 6}, {At(0, 18, 0), 3, 18}}, nullptr, 2, 18},
        {"no yields", {}, &times, 1, 0},
    };
    // A matching number wins over everything else. Without one, a session with milk times decides
    // by its window alone and does not fall back to position: a single 12:00 yield is not returned
    // for milking 1, although it is the first. Position is used only without times, and it ignores
    // numbers: with yields numbered 1 and 3, milking 2 gets the second by start, the one numbered
    // 3.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMPRDailyYield day;
        AddYields(day, c.Yields);
        TMPRYield sentinel;
        // Starts at a yield outside the day, so a lookup that fails without setting the result to
        // null is noticed.
        TMPRYield *found = &sentinel;   // must be overwritten
        const bool result = day.YieldByMilking(c.Milking, found, c.Times);
        EXPECT_EQ(result, c.Expected != 0);
        if (c.Expected == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Yield, QXNullable<double>(c.Expected));
        }
        // A lookup that finds nothing must not add a yield for the milking.
        EXPECT_EQ(day.Yields.size(), c.Yields.size());
    }
}

TEST_F(PayloadTest, YieldByMilkingTimeNeedsBothBoundsAndIncludesThem)
{
    TTestMilkTimes times;
    times.Times[1] = {At(0, 5, 0), At(0, 9, 0)};
    times.Times[2] = {NoStart, At(0, 20, 0)};
    TMPRDailyYield day;
    // Both dated yields lie exactly on the end of a window, 09:00 for milking 1 and 20:00 for
    // milking 2. Only the first can be found, because milking 2 has no start and a window with one
    // bound matches nothing.
    AddYields(day, {{At(0, 9, 0), NoNumber, 9}, {At(0, 20, 0), NoNumber, 20}, {NoStart, NoNumber, 0.5}});

    TMPRYield *found = nullptr;
    ASSERT_TRUE(day.YieldByMilkingTime(1, &times, found));
    EXPECT_EQ(found, day.Yields[0].get());
    EXPECT_FALSE(day.YieldByMilkingTime(2, &times, found));
    EXPECT_EQ(found, nullptr);
    // Without a session there are no windows to search, and the call returns false instead of
    // failing.
    EXPECT_FALSE(day.YieldByMilkingTime(1, nullptr, found));

    // A yield without a start is placed at day 0.
    times.Times[3] = {NullableDateTime(TDateTime(-1.0)), NullableDateTime(TDateTime(0.0))};
    // The window runs from -1.0 to 0.0 and its end is included, so the yield without a start,
    // counted as 0.0, falls inside it.
    ASSERT_TRUE(day.YieldByMilkingTime(3, &times, found));
    EXPECT_EQ(found, day.Yields[2].get());
    EXPECT_EQ(YieldOrder(day), (std::vector<double>{9, 20, 0.5}));   // no sorting
}

TEST_F(PayloadTest, FillYieldByMilkingNumbersTheFoundYieldAndCreatesNone)
{
    TTestMilkTimes times;
    times.Times[1] = {At(0, 5, 0), At(0, 9, 0)};
    times.Times[2] = {At(0, 16, 0), At(0, 20, 0)};
    struct
    {
        const char *Name;
        const IMPRMilkTimes *Times;
        qint32 Milking;
        // Also the hour of the expected yield's start, which lets the loop below recognise it
        // after its amount has been overwritten.
        double Found;   // 0: none
    } cases[] = {
        {"by time", &times, 2, 17}, {"by position", nullptr, 2, 12}, {"by number", nullptr, 3, 12},
        {"nothing by time", &times, 4, 0}, {"nothing by position", nullptr, 4, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMPRDailyYield day;
        AddYields(day, {{At(0, 17, 0), NoNumber, 17}, {At(0, 6, 0), NoNumber, 6}, {At(0, 12, 0), 3, 12}});
        // The yield is located as in YieldByMilking and then given both the amount and the milking
        // number. By position, milking 2 is the second of 06:00, 12:00 and 17:00; that 12:00 yield
        // had number 3 and leaves with number 2.
        const bool found = day.FillYieldByMilking(c.Milking, QXNullable<double>(99.5), c.Times);
        EXPECT_EQ(found, c.Found != 0);
        ASSERT_EQ(day.Yields.size(), 3u);
        int filled = 0;
        for (const auto &yield : day.Yields) {
            // No yield starts with 99.5, so this amount marks the ones the call has filled.
            if (yield->Yield != QXNullable<double>(99.5))
                continue;
            ++filled;
            EXPECT_EQ(yield->Milking, QXNullable<qint32>(c.Milking));
            EXPECT_EQ(yield->Start, NullableDateTime(At(0, int(c.Found), 0)));
        }
        // Exactly one yield may change, and none when nothing was found.
        EXPECT_EQ(filled, c.Found != 0 ? 1 : 0);
    }
}

TEST_F(PayloadTest, CheckDoubleYieldTimeComparesTheTimeOfDayOfOtherMilkings)
{
    struct
    {
        const char *Name;
        std::vector<YieldSpec> Yields;
        qint32 Milking;
        TDateTime Time;
        bool Expected;
    } cases[] = {
        {"same time, other milking", {{At(0, 6, 0), 1, 1}}, 2, At(0, 6, 0), true},
        {"same time on another date", {{At(0, 6, 0), 1, 1}}, 2, At(3, 6, 0), true},
        {"the same milking", {{At(0, 6, 0), 1, 1}}, 1, At(0, 6, 0), false},
        {"a millisecond apart", {{At(0, 6, 0, 0, 1), 1, 1}}, 2, At(0, 6, 0), false},
        {"to the millisecond", {{At(0, 6, 7, 8, 9), 1, 1}}, 2, At(1, 6, 7, 8, 9), true},
        {"no number counts as 0", {{At(0, 6, 0), NoNumber, 1}}, 0, At(0, 6, 0), false},
        {"no number against milking 1", {{At(0, 6, 0), NoNumber, 1}}, 1, At(0, 6, 0), true},
        {"a yield without a start is passed over", {{NoStart, 1, 1}}, 2, TDateTime(0.0), false},
        {"one of several", {{At(0, 6, 0), 2, 1}, {At(0, 18, 0), 1, 2}}, 2, At(0, 18, 0), true},
        {"no yields", {}, 1, At(0, 6, 0), false},
    };
    // A clash needs an equal time of day, to the millisecond, and a different milking number; the
    // date is ignored, so 06:00 three days later still clashes. An empty number counts as 0: it is
    // the same milking as 0 but another one than 1. A yield without a start never clashes here,
    // not even with TDateTime(0.0), unlike in FillYield, where it is found by that value.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMPRDailyYield day;
        AddYields(day, c.Yields);
        EXPECT_EQ(day.CheckDoubleYieldTime(c.Milking, c.Time), c.Expected);
    }
}

TEST_F(PayloadTest, MilkingStartLastMilkingStartAndMilk)
{
    struct
    {
        const char *Name;
        std::vector<YieldSpec> Yields;
        double First;
        double Last;
        double Milk;
    } cases[] = {
        {"no yields", {}, 0, 0, 0},
        {"in any order", {{At(0, 12, 0), 1, 10.5}, {At(0, 6, 0), 2, 4}, {At(1, 1, 0), 3, 0.25}},
         At(0, 6, 0).Value, At(1, 1, 0).Value, 14.75},
        {"a yield without a start counts as 0 first, never last",
         {{At(0, 12, 0), 1, 3}, {NoStart, 2, 4}}, 0, At(0, 12, 0).Value, 7},
        {"no starts at all", {{NoStart, 1, 3}, {NoStart, 2, 4}}, 0, 0, 7},
    };
    // Starts decide, not milking numbers or array order: in the second case the first start is
    // 06:00, of milking 2, and the last is 01:00 on the next day. A missing start counts as 0, so
    // it pulls the first start down to 0 but cannot become the last while another yield has a
    // date. The milk is the plain sum, 10.5 + 4 + 0.25 = 14.75.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMPRDailyYield day;
        AddYields(day, c.Yields);
        EXPECT_EQ(day.MilkingStart().Value, c.First);
        EXPECT_EQ(day.LastMilkingStart().Value, c.Last);
        EXPECT_DOUBLE_EQ(day.Milk(), c.Milk);
        EXPECT_EQ(day.HasYields(), !c.Yields.empty());
    }
    TMPRDailyYield day;
    AddYields(day, {{At(0, 6, 0), 1, 3}, {At(0, 7, 0), 2, 4}});
    // A yield without an amount adds nothing to the total, leaving the 4 of the other one.
    day.Yields[0]->Yield.Clear();
    EXPECT_DOUBLE_EQ(day.Milk(), 4);
}

// Many yields with equal and missing starts: the sort keeps every yield and orders them.
TEST_F(PayloadTest, SortingManyYieldsWithEqualAndMissingStarts)
{
    TMPRDailyYield day;
    // A fixed seed gives the same 200 yields on each run, so a failure can be repeated.
    quint32 seed = 12345;
    std::set<const TMPRYield *> all;
    for (int i = 0; i < 200; ++i) {
        // The multiplication overflows on purpose of the sequence; for an unsigned type the result
        // simply wraps around, which is well defined.
        seed = seed * 1103515245u + 12345u;
        auto yield = std::make_unique<TMPRYield>();
        // Seeds divisible by 7 leave the start empty. The others get one of three days and one of
        // four hours, 0, 6, 12 or 18, so at most twelve different starts are spread over the
        // yields and ties are frequent.
        if (seed % 7 != 0)
            yield->Start = At(int(seed >> 8) % 3, int(seed >> 12) % 4 * 6, 0);
        all.insert(yield.get());
        day.Yields.push_back(std::move(yield));
    }
    // Every position read before sorting is the yield the sort then puts there.
    std::vector<const TMPRYield *> before(day.Yields.size());
    for (size_t i = 0; i < day.Yields.size(); ++i)
        before[i] = day.Yields[i].get();
    std::vector<const TMPRYield *> byPosition;
    for (qint32 position = 1; position <= 200; ++position)
        byPosition.push_back(day.YieldOnPos(position));
    // Two hundred lookups by position must leave the array untouched.
    for (size_t i = 0; i < day.Yields.size(); ++i)
        EXPECT_EQ(day.Yields[i].get(), before[i]);
    day.SortYields();
    std::set<const TMPRYield *> after;
    for (size_t i = 0; i < day.Yields.size(); ++i) {
        after.insert(day.Yields[i].get());
        // The lookup and the sort have to agree on yields with equal starts too, so comparing the
        // addresses is stricter than comparing the starts.
        EXPECT_EQ(day.Yields[i].get(), byPosition[i]);
        if (i > 0) {
            EXPECT_LE(day.Yields[i - 1]->Start.GetValueOrDefault().Value,
                      day.Yields[i]->Start.GetValueOrDefault().Value);
        }
    }
    // Equal sets of addresses show that no yield was lost, doubled or replaced during the sort.
    EXPECT_EQ(after, all);
    // A missing start sorts as 0, before every real date, which also makes MilkingStart() return
    // 0.
    EXPECT_TRUE(day.Yields.front()->Start.IsNull());
    EXPECT_EQ(day.MilkingStart().Value, 0.0);
}

TEST_F(PayloadTest, FirstYieldAndFirstSampledYieldOfABatchRow)
{
    TMPRDailyYieldForm row;
    TMPRYield sentinel;
    TMPRYield *found = &sentinel;   // must be overwritten
    EXPECT_EQ(row.FirstYield(), nullptr);
    EXPECT_FALSE(row.FindFirstSampledYield(found));
    EXPECT_EQ(found, nullptr);

    AddYields(row, {{At(0, 18, 0), NoNumber, 18}, {At(0, 12, 0), NoNumber, 12}, {At(0, 6, 0), NoNumber, 6}});
    // FirstYield takes the front of the array, here the 18:00 yield, and does not look for the
    // earliest start. No yield has an MCResult yet, so the search for a sampled one still fails
    // and sets the result to null.
    EXPECT_EQ(row.FirstYield()->Yield, QXNullable<double>(18));   // as the array stands
    EXPECT_FALSE(row.FindFirstSampledYield(found));
    EXPECT_EQ(found, nullptr);

    TMPRDailyYieldForm sampled;
    AddYields(sampled, {{At(0, 18, 0), NoNumber, 18}, {At(0, 12, 0), NoNumber, 12}, {At(0, 6, 0), NoNumber, 6}});
    // A yield counts as sampled once it has an MCResult, even an empty one. The 18:00 and 12:00
    // yields get one and the 06:00 yield does not, so the right answer is neither the first in the
    // array nor the earliest of the day.
    sampled.Yields[0]->MCResult = std::make_unique<TMCResultItem>();
    sampled.Yields[1]->MCResult = std::make_unique<TMCResultItem>();
    EXPECT_EQ(sampled.FirstYield()->Yield, QXNullable<double>(18));
    ASSERT_TRUE(sampled.FindFirstSampledYield(found));
    EXPECT_EQ(found->Yield, QXNullable<double>(12));   // the earliest sampled one
    EXPECT_EQ(sampled.FirstYield()->Yield, QXNullable<double>(18));   // the lookup left the order
}

TEST_F(PayloadTest, ClearOrdersEmptiesOnlyTheOrders)
{
    TMPRDailyYield day;
    AddYields(day, {{At(0, 6, 0), 1, 1}});
    for (int type : {1, 2}) {
        auto order = std::make_unique<TAnimalSamplingOrder>();
        order->OrderType = type;
        day.Orders.push_back(std::move(order));
    }
    day.ClearOrders();
    EXPECT_TRUE(day.Orders.empty());
    EXPECT_EQ(day.Yields.size(), 1u);
    // An emptied array leaves no "Orders" key at all in the written text, not even an empty list.
    EXPECT_EQ(QString::fromUtf8(Serialize::ToJsonUtf8(&day)).contains(QStringLiteral("Orders")), false);
}
