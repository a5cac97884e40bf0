// The logic of the recording-session payloads: placing the milkings on dates, the milking
// times the yields read, the status list, the farm settings' EMM flag, the report mail's
// copy, the public files made from a result file, what the constructors create, and the
// keys a session repeats from its parent.

#include "PayloadFixture.h"

#include "uRestObjects.FarmSettings.h"
#include "uRestObjects.MailLog.h"
#include "uRestObjects.MPR.h"
#include "uRestObjects.MilkYields.h"
#include "uRestObjects.Planning.h"
#include "uRestObjects.ResultFile.h"

#include <QDate>
#include <QDateTime>

#include <optional>

using namespace payloadtest;

namespace {

// "yyyy-MM-dd HH:mm", or "HH:mm" for a time of day on day 0; nullptr is null.
QXNullable<TDateTime> At(const char *AText)
{
    // Gives a null member, which is different from "00:00", a real value at midnight on day 0.
    if (!AText)
        return nullptr;
    const QString text = QString::fromLatin1(AText);
    // Five characters can only be the short form. Day 0 of a TDateTime is 1899-12-30, so the value
    // is just the fraction of a day: "06:00" becomes 0.25.
    if (text.size() == 5)
        return TDateTime(krd::EncodeDayNumber(QDate(1899, 12, 30), QTime::fromString(text, QStringLiteral("HH:mm"))));
    // The first ten characters are the date and the time starts at index 11, after the space. In
    // "2020-05-12 06:00" that gives "2020-05-12" and "06:00".
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm"));
    // Reports a mistyped literal by its text, so that an error in a table row is not mistaken for
    // a wrong result of the payload.
    EXPECT_TRUE(date.isValid() && time.isValid()) << AText;
    return TDateTime(krd::EncodeDayNumber(date, time));
}

// Turns a member into text to the minute, so comparisons don't depend on the last bits of a
// fractional day and a failure shows readable dates. Null gives "null", which keeps it apart from
// day 0, shown as "1899-12-30 00:00".
QString Text(const QXNullable<TDateTime> &AValue)
{
    if (!AValue.HasValue())
        return QStringLiteral("null");
    const double day = AValue.Value().Value;
    return krd::DayNumberDate(day).toString(Qt::ISODate) + QLatin1Char(' ')
        + krd::DayNumberTime(day).toString(QStringLiteral("HH:mm"));
}

// Sends the expected literal through the same conversion as the actual value. The short form thus
// gains its date: "06:00" is compared as "1899-12-30 06:00", and nullptr as "null".
QString Text(const char *AExpected)
{
    return Text(At(AExpected));
}

TDate Day(int AYear, int AMonth, int ADay)
{
    return DateFromQt(QDate(AYear, AMonth, ADay));
}

// Start and end of the three milkings as literals for At(), in the order the tables write them;
// nullptr stands for a null member.
struct Milkings
{
    const char *Start1, *End1, *Start2, *End2, *Start3, *End3;
};

// Assigns all six members, including the null ones, so nothing is left over from an earlier fill
// of the same session.
void SetMilkings(TMPR &AMPR, const Milkings &AValues)
{
    AMPR.MILKING1_START = At(AValues.Start1);
    AMPR.MILKING1_END = At(AValues.End1);
    AMPR.MILKING2_START = At(AValues.Start2);
    AMPR.MILKING2_END = At(AValues.End2);
    AMPR.MILKING3_START = At(AValues.Start3);
    AMPR.MILKING3_END = At(AValues.End3);
}

// Checks all six members, also those a call should have left alone. The label tells which one
// differs, since the texts by themselves don't.
void ExpectMilkings(const TMPR &AMPR, const Milkings &AExpected)
{
    EXPECT_EQ(Text(AMPR.MILKING1_START), Text(AExpected.Start1)) << "milking 1 start";
    EXPECT_EQ(Text(AMPR.MILKING1_END), Text(AExpected.End1)) << "milking 1 end";
    EXPECT_EQ(Text(AMPR.MILKING2_START), Text(AExpected.Start2)) << "milking 2 start";
    EXPECT_EQ(Text(AMPR.MILKING2_END), Text(AExpected.End2)) << "milking 2 end";
    EXPECT_EQ(Text(AMPR.MILKING3_START), Text(AExpected.Start3)) << "milking 3 start";
    EXPECT_EQ(Text(AMPR.MILKING3_END), Text(AExpected.End3)) << "milking 3 end";
}

} // namespace

// The rows pin how times turn into dates. With starts 17:00 and 06:00 and test date 05-12, milking
// 1 goes to 05-11 and milking 2 stays on 05-12. With 06:00 and 17:00 both stay, so a late milking
// 2 doesn't move back by itself. An end with an earlier time than its start falls on the following
// day: 22:00 to 00:30 ends on 05-13.
TEST_F(PayloadTest, ReFillMilkingDatesPutsTheMilkingsAroundTheTestDate)
{
    // An optional, so that rows can also say std::nullopt for a session without a test date.
    const std::optional<TDate> may12 = Day(2020, 5, 12);
    struct
    {
        const char *Name;
        // Together with the milking source this decides whether anything is recomputed. Value 2
        // with source 1 or with no source leaves the members as they are; 2 with source 4
        // recomputes them, and so do the rows with null or 1.
        QXNullable<qint32> MilkProduction;
        QXNullable<qint32> MilkingSource;
        // Limits how many milkings are placed. With 1 or null, milkings 2 and 3 keep their old
        // contents and their morning starts don't push milking 1 to the day before.
        QXNullable<qint32> MilkingsCount;
        std::optional<TDate> MCDate;
        Milkings Before;
        // Slots beyond the count repeat the text of Before, date included, so the table also
        // proves that they weren't touched. A null inside the count does change: it is read as
        // midnight, so an 18:00 start on 05-12 with a null end gets 05-13 00:00.
        Milkings After;
    } cases[] = {
        {"evening and morning milking: the evening one was the day before", nullptr, 1, 2, may12,
         {"17:00", "18:30", "06:00", "07:15", nullptr, nullptr},
         {"2020-05-11 17:00", "2020-05-11 18:30", "2020-05-12 06:00", "2020-05-12 07:15", nullptr, nullptr}},
        {"a single evening milking ends after midnight", nullptr, nullptr, 1, may12,
         {"22:00", "00:30", "1999-01-01 08:00", "1999-01-01 09:00", nullptr, nullptr},
         {"2020-05-12 22:00", "2020-05-13 00:30", "1999-01-01 08:00", "1999-01-01 09:00", nullptr, nullptr}},
        {"stored date parts are replaced", 1, 2, 2, may12,
         {"2019-02-03 17:00", "2019-02-03 18:30", "2001-07-08 06:00", "2001-07-08 07:15", nullptr, nullptr},
         {"2020-05-11 17:00", "2020-05-11 18:30", "2020-05-12 06:00", "2020-05-12 07:15", nullptr, nullptr}},
        {"a morning first milking keeps the whole day on the test date", nullptr, nullptr, 3, may12,
         {"05:00", "06:00", "13:00", "14:00", "21:00", "22:00"},
         {"2020-05-12 05:00", "2020-05-12 06:00", "2020-05-12 13:00", "2020-05-12 14:00", "2020-05-12 21:00",
          "2020-05-12 22:00"}},
        {"milking 3 never moves back, even when milkings 1 and 2 do", nullptr, nullptr, 3, may12,
         {"14:00", "15:00", "20:00", "21:00", "06:00", "07:00"},
         {"2020-05-11 14:00", "2020-05-11 15:00", "2020-05-11 20:00", "2020-05-11 21:00", "2020-05-12 06:00",
          "2020-05-12 07:00"}},
        {"an evening milking 2 after a morning milking 1 stays on the test date", nullptr, nullptr, 2, may12,
         {"06:00", "07:00", "17:00", "18:00", nullptr, nullptr},
         {"2020-05-12 06:00", "2020-05-12 07:00", "2020-05-12 17:00", "2020-05-12 18:00", nullptr, nullptr}},
        {"without a morning milking nothing moves back; a late milking 3 ends the next day", nullptr, nullptr, 3,
         may12, {"12:00", "13:00", "18:00", "19:00", "23:00", "01:00"},
         {"2020-05-12 12:00", "2020-05-12 13:00", "2020-05-12 18:00", "2020-05-12 19:00", "2020-05-12 23:00",
          "2020-05-13 01:00"}},
        {"the morning flag ignores milkings beyond the day's count", nullptr, nullptr, 1, may12,
         {"17:00", "18:00", "06:00", "07:00", "05:00", "06:00"},
         {"2020-05-12 17:00", "2020-05-12 18:00", "06:00", "07:00", "05:00", "06:00"}},
        {"no milkings per day recomputes milking 1 only", nullptr, nullptr, nullptr, may12,
         {"17:00", "18:00", "06:00", "07:00", nullptr, nullptr},
         {"2020-05-12 17:00", "2020-05-12 18:00", "06:00", "07:00", nullptr, nullptr}},
        {"nulls become midnight; a null end after an evening start is the next midnight", nullptr, nullptr, 3, may12,
         {nullptr, nullptr, "18:00", nullptr, nullptr, "04:00"},
         {"2020-05-12 00:00", "2020-05-12 00:00", "2020-05-12 18:00", "2020-05-13 00:00", "2020-05-12 00:00",
          "2020-05-12 04:00"}},
        {"a null milking 2 start does not set the morning flag", nullptr, nullptr, 2, may12,
         {"17:00", "18:00", nullptr, nullptr, nullptr, nullptr},
         {"2020-05-12 17:00", "2020-05-12 18:00", "2020-05-12 00:00", "2020-05-12 00:00", nullptr, nullptr}},
        {"a morning flag from milking 2 with a null milking 1 start moves nothing back", nullptr, nullptr, 2, may12,
         {nullptr, "23:00", "07:00", "08:00", nullptr, nullptr},
         {"2020-05-12 00:00", "2020-05-12 23:00", "2020-05-12 07:00", "2020-05-12 08:00", nullptr, nullptr}},
        {"day production without milkings keeps what it holds", 2, 1, 2, may12,
         {"2001-01-01 17:00", nullptr, "06:00", "07:15", nullptr, nullptr},
         {"2001-01-01 17:00", nullptr, "06:00", "07:15", nullptr, nullptr}},
        {"day production without a milking source keeps what it holds", 2, nullptr, 1, may12,
         {"17:00", "18:00", nullptr, nullptr, nullptr, nullptr},
         {"17:00", "18:00", nullptr, nullptr, nullptr, nullptr}},
        {"day production from milking source 4 is recomputed", 2, 4, 2, may12,
         {"17:00", "18:30", "06:00", "07:15", nullptr, nullptr},
         {"2020-05-11 17:00", "2020-05-11 18:30", "2020-05-12 06:00", "2020-05-12 07:15", nullptr, nullptr}},
        {"a session without a date uses today", nullptr, nullptr, 2, std::nullopt,
         {"17:00", "18:30", "06:00", "07:15", nullptr, nullptr},
         {"2021-03-03 17:00", "2021-03-03 18:30", "2021-03-04 06:00", "2021-03-04 07:15", nullptr, nullptr}},
        {"a session without a date ends after midnight the next day", nullptr, nullptr, 1, std::nullopt,
         {"22:00", "00:30", nullptr, nullptr, nullptr, nullptr},
         {"2021-03-04 22:00", "2021-03-05 00:30", nullptr, nullptr, nullptr, nullptr}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMPR mpr;
        mpr.MILK_PRODUCTION = c.MilkProduction;
        mpr.MilkingSource = c.MilkingSource;
        mpr.MilkingsCount = c.MilkingsCount;
        // Without a date in the row, the member stays null as constructed, and the call must fall
        // back on the date it is given.
        if (c.MCDate)
            mpr.MCDate = *c.MCDate;
        SetMilkings(mpr, c.Before);
        // Passes a fixed "today", which makes the rows without a test date repeatable: 17:00
        // followed by a 06:00 milking gives 2021-03-03 and 2021-03-04. In the other rows a date in
        // 2021 would show that the fallback was used wrongly.
        mpr.ReFillMilkingDates(Day(2021, 3, 4));
        ExpectMilkings(mpr, c.After);
        // The test date itself is left alone.
        EXPECT_EQ(mpr.MCDate.HasValue(), c.MCDate.has_value());
    }
}

// The second call reads members that already carry dates. It has to start from the time of day
// again; moving the stored date back once more would put milking 1 on 12-29.
TEST_F(PayloadTest, ReFillMilkingDatesTwiceGivesTheSameDates)
{
    TMPR mpr;
    mpr.MilkingsCount = 3;
    mpr.MCDate = Day(2020, 12, 31);
    SetMilkings(mpr, {"14:00", "15:00", "20:00", "21:00", "06:00", "07:00"});
    // Called without an argument, which makes no difference here because the session has its own
    // test date.
    mpr.ReFillMilkingDates();
    const QString first = Text(mpr.MILKING1_START) + Text(mpr.MILKING2_END) + Text(mpr.MILKING3_END);
    // Three texts joined without a separator, one from each milking, hence "14:002020-12-30".
    // Milkings 1 and 2 fall on the day before the test date and milking 3 on the date itself.
    EXPECT_EQ(first, QStringLiteral("2020-12-30 14:002020-12-30 21:002020-12-31 07:00"));
    mpr.ReFillMilkingDates();
    EXPECT_EQ(Text(mpr.MILKING1_START) + Text(mpr.MILKING2_END) + Text(mpr.MILKING3_END), first);
}

TEST_F(PayloadTest, ReFillMilkingDatesWithoutADateTakesTodaysDate)
{
    TMPR mpr;
    mpr.MilkingsCount = 1;
    SetMilkings(mpr, {"06:00", "07:00", nullptr, nullptr, nullptr, nullptr});
    // The date is taken before and after the call because midnight may pass in between; either day
    // is then a correct answer.
    const QDate before = QDate::currentDate();
    mpr.ReFillMilkingDates();
    const QDate after = QDate::currentDate();
    // The first Value() unwraps the nullable, the second Value is the day number within the
    // TDateTime. The time is checked apart from the date, since it doesn't depend on today.
    const QDate placed = krd::DayNumberDate(mpr.MILKING1_START.Value().Value);
    EXPECT_TRUE(placed == before || placed == after) << qPrintable(placed.toString(Qt::ISODate));
    EXPECT_EQ(krd::DayNumberTime(mpr.MILKING1_START.Value().Value), QTime(6, 0));
}

TEST_F(PayloadTest, SessionOffersItsMilkingTimesToTheYields)
{
    TMPR mpr;
    mpr.MCDate = Day(2020, 5, 12);
    SetMilkings(mpr, {"2020-05-11 17:00", "2020-05-11 18:30", "2020-05-12 06:00", "2020-05-12 07:15",
                      "2020-05-12 12:00", nullptr});
    // Works through the interface, the view of the session that offers the milking times, rather
    // than through the members of TMPR.
    const IMPRMilkTimes &times = mpr;
    // Numbers 2 and 3 pick their own milking; the others tried, 0, 4 and -2, give milking 1 rather
    // than null or a failure. The null end of milking 3 is passed on as null.
    struct
    {
        qint32 Number;
        const char *Start;
        const char *End;
    } cases[] = {
        {1, "2020-05-11 17:00", "2020-05-11 18:30"}, {2, "2020-05-12 06:00", "2020-05-12 07:15"},
        {3, "2020-05-12 12:00", nullptr},           {0, "2020-05-11 17:00", "2020-05-11 18:30"},
        {4, "2020-05-11 17:00", "2020-05-11 18:30"}, {-2, "2020-05-11 17:00", "2020-05-11 18:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Number);
        EXPECT_EQ(Text(times.MilkingStart(c.Number)), Text(c.Start));
        EXPECT_EQ(Text(times.MilkingEnd(c.Number)), Text(c.End));
    }

    // Of the sources tried, 3 is the one without milking times, and 1 and 2 are the ones with the
    // EMM flag. Null behaves like 0: times, but no flag.
    struct
    {
        QXNullable<qint32> Source;
        bool HasTimes;
        bool EMM;
    } sources[] = {{nullptr, true, false}, {0, true, false}, {1, true, true}, {2, true, true},
                   {3, false, false},      {4, true, false}};
    for (const auto &s : sources) {
        SCOPED_TRACE(qPrintable(s.Source.AsString()));
        // The same session is reused and just its source changes, so differing answers can't come
        // from the milking times set above.
        mpr.MilkingSource = s.Source;
        EXPECT_EQ(times.HasMilkTimes(), s.HasTimes);
        EXPECT_EQ(mpr.EMM(), s.EMM);
        // The farm settings must give the same EMM answer as a session for the same source.
        TFarmSettings settings;
        settings.MilkingSource = s.Source;
        EXPECT_EQ(settings.EMM(), s.EMM);
    }
}

// The number of milkings per day selects the last one: 2 gives milking 2 and 3 gives milking 3,
// while null, 1 and 4 give milking 1. The second end is left null on purpose. Here it reads as
// "1899-12-30 00:00", unlike MilkingEnd(), which hands a null on as null.
TEST_F(PayloadTest, LastMilkingFollowsTheMilkingsPerDay)
{
    TMPR mpr;
    SetMilkings(mpr, {"2020-05-11 17:00", "2020-05-11 18:30", "2020-05-12 06:00", nullptr, "2020-05-12 12:00",
                      "2020-05-12 13:00"});
    struct
    {
        QXNullable<qint32> Count;
        const char *Start;
        const char *End;
    } cases[] = {
        {nullptr, "2020-05-11 17:00", "2020-05-11 18:30"}, {1, "2020-05-11 17:00", "2020-05-11 18:30"},
        {2, "2020-05-12 06:00", "1899-12-30 00:00"},       {3, "2020-05-12 12:00", "2020-05-12 13:00"},
        {4, "2020-05-11 17:00", "2020-05-11 18:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Count.AsString()));
        mpr.MilkingsCount = c.Count;
        // Always with a value: a null member reads as day 0.
        EXPECT_EQ(Text(mpr.LastMilkingStart()), Text(c.Start));
        EXPECT_EQ(Text(mpr.LastMilkingEnd()), Text(c.End));
    }
}

// The rows pin a comparison of calendar dates, without the time: 23:59 on the test date gives
// false. A start on 05-13 at 00:00 against 05-12 gives true, so a later date counts as well as an
// earlier one.
TEST_F(PayloadTest, MilkingDayEarlierComparesTheStartsDateWithTheTestDate)
{
    struct
    {
        // A null test date or start takes part as day 0. Two nulls are therefore equal and give
        // false, a null start against 2020-05-12 gives true, and "00:30", itself on day 0, matches
        // a missing test date.
        std::optional<TDate> MCDate;
        const char *Start1;
        const char *Start2;
        bool Earlier1;
        bool Earlier2;
    } cases[] = {
        {Day(2020, 5, 12), "2020-05-11 17:00", "2020-05-12 06:00", true, false},
        {Day(2020, 5, 12), "2020-05-12 23:59", "2020-05-13 00:00", false, true},
        {std::nullopt, nullptr, nullptr, false, false},
        {Day(2020, 5, 12), nullptr, "2020-05-12 00:00", true, false},
        {std::nullopt, "2020-05-12 06:00", "00:30", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Start1 ? c.Start1 : "null") + " / " + (c.Start2 ? c.Start2 : "null"));
        TMPR mpr;
        if (c.MCDate)
            mpr.MCDate = *c.MCDate;
        mpr.MILKING1_START = At(c.Start1);
        mpr.MILKING2_START = At(c.Start2);
        EXPECT_EQ(mpr.Milking1DayEarlier(), c.Earlier1);
        EXPECT_EQ(mpr.Milking2DayEarlier(), c.Earlier2);
    }
}

TEST_F(PayloadTest, OnlySessionsOfTheOwnSourcesAreInternal)
{
    // A fresh session is internal without further settings, because its constructor sets source 7,
    // as the constructor test below shows.
    EXPECT_TRUE(TMPR().IsInternalMPR());
    // Null, 0, 5 and 7 count as own sources; 1, 3, 6 and -7 do not. The values on both sides of 6
    // are internal, so the rule is a list and not a range.
    struct
    {
        QXNullable<qint64> Source;
        bool Internal;
    } cases[] = {{nullptr, true}, {0, true}, {5, true}, {7, true}, {1, false}, {3, false}, {6, false}, {-7, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Source.AsString()));
        TMPR mpr;
        // Assigned also when the row holds null, which replaces the source 7 set by the
        // constructor.
        mpr.SourceID = c.Source;
        EXPECT_EQ(mpr.IsInternalMPR(), c.Internal);
    }
}

TEST_F(PayloadTest, SetStatusKeepsOneCopyAndRemovesEveryCopy)
{
    TMPR mpr;
    // Loads a list that already holds 4 twice, a state SetStatus() is not expected to build itself
    // but must cope with when it is read from JSON.
    Deserialize::FromJSon(&mpr, QStringLiteral(R"({"ProgressItems":[4,2,4,9]})"), false);
    EXPECT_TRUE(mpr.HasStatus(4));
    EXPECT_FALSE(mpr.HasStatus(3));

    // Setting a status that is present changes nothing, and the existing double 4 is not tidied up
    // either. A new status goes to the end, once, even when set twice.
    mpr.SetStatus(2, true);
    EXPECT_EQ(mpr.ProgressItems, (std::vector<qint32>{4, 2, 4, 9}));
    mpr.SetStatus(3, true);
    mpr.SetStatus(3, true);
    EXPECT_EQ(mpr.ProgressItems, (std::vector<qint32>{4, 2, 4, 9, 3}));
    // Clearing removes both copies of 4 and keeps the others in order. With one copy left behind,
    // HasStatus(4) would still be true.
    mpr.SetStatus(4, false);
    EXPECT_EQ(mpr.ProgressItems, (std::vector<qint32>{2, 9, 3}));
    EXPECT_FALSE(mpr.HasStatus(4));
    // Clearing a status that is not there leaves the list unchanged.
    mpr.SetStatus(4, false);
    EXPECT_EQ(mpr.ProgressItems, (std::vector<qint32>{2, 9, 3}));
    mpr.SetStatus(255, true);
    EXPECT_TRUE(mpr.HasStatus(255));
    // Read without a source, so the session's default source went.
    EXPECT_EQ(JsonKeys(Json(mpr)), (QStringList{"ClassName", "ProgressItems"}));
}

// Null members and empty arrays leave no key, so TFarmSettingsForm with its many lists writes
// "ClassName" alone. What remains comes from plain strings, written even when empty, from the
// default "SourceID" and from the "Report" object.
TEST_F(PayloadTest, ConstructorsCreateOnlyWhatIsAlwaysWritten)
{
    struct
    {
        // Owned by the row, which makes the rows impossible to copy; the loop below therefore
        // takes them by reference.
        std::unique_ptr<TSerializableObject> Object;
        // The order counts: own keys come before the parent's. For TMPREditForm that means its
        // four "Descr" keys, then the three descriptions of TMPRResult, then "SourceID" of TMPR.
        QStringList Keys;
    } cases[] = {
        {std::make_unique<TMPR>(), {"ClassName", "SourceID"}},
        {std::make_unique<TMPRResult>(),
         {"ClassName", "ResearchDescription", "CC_FreqDescription", "Milk_MethodDescription", "SourceID"}},
        {std::make_unique<TMPREditForm>(),
         {"ClassName", "FARMNAMEDescr", "UBNDescr", "MILK_METHODDescr", "MC_FREQDescr", "ResearchDescription",
          "CC_FreqDescription", "Milk_MethodDescription", "SourceID"}},
        {std::make_unique<TFarmSettingsForm>(), {"ClassName"}},
        {std::make_unique<TMPRBasic>(), {"ClassName"}},
        {std::make_unique<TMailSendItem>(), {"ClassName"}},
        {std::make_unique<TResultFile>(), {"ClassName"}},
        {std::make_unique<TCallbackResultFile>(), {"ClassName", "WSCallbackID"}},
        {std::make_unique<TPublicResultFile>(), {"ClassName"}},
        {std::make_unique<TPublicTextFile>(), {"ClassName"}},
        {std::make_unique<TPlanningReport>(), {"ClassName", "Report"}},
        {std::make_unique<TPlanningItemsForm>(), {"ClassName"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Object->ClassName()));
        EXPECT_EQ(JsonKeys(Json(*c.Object)), c.Keys);
    }
    // The key lists show that something is written but not its value, so the default source and
    // the state of the created report are checked on the objects themselves.
    TMPREditForm form;
    ASSERT_TRUE(form.SourceID.HasValue());
    EXPECT_EQ(form.SourceID.Value(), 7);
    TPlanningReport report;
    ASSERT_NE(report.Report, nullptr);
    // The report file exists from the start but has no stream yet, so code that reads the content
    // has to check for null first.
    EXPECT_EQ(report.Report->FileContent, nullptr);
}

TEST_F(PayloadTest, AnEditOfTheDerivedRepeatedKeySurvivesARoundTrip)
{
    // The session repeats the settings' "Equipment"; the mail item the row's "MCDate".
    {
        std::unique_ptr<TMPR> mpr =
            Deserialize::CreateFromJSon<TMPR>(QStringLiteral(R"({"Equipment":"Lely","MCDate":"2020-05-12"})"), false);
        ASSERT_TRUE(mpr);
        EXPECT_EQ(mpr->Equipment, QXNullable<QString>("Lely"));
        // The cast reaches the parent's member, which the session's member of the same name hides.
        // Reading one key has to fill both.
        EXPECT_EQ(static_cast<TBaseFarmSettings &>(*mpr).Equipment, QXNullable<QString>("Lely"));

        // Changes the session's member and leaves "Lely" in the parent's. The two now differ,
        // which shows which of them is written.
        mpr->Equipment = "DeLaval";
        const QByteArray json = Json(*mpr);
        // The key must appear once. Reading it back then gives "DeLaval" in both members, so the
        // parent's stale "Lely" was not the value written.
        EXPECT_EQ(JsonKeys(json).count(QStringLiteral("Equipment")), 1) << json.constData();
        TMPR copy;
        Deserialize::FromJSonUtf8(&copy, json, false);
        EXPECT_EQ(copy.Equipment, QXNullable<QString>("DeLaval"));
        EXPECT_EQ(static_cast<TBaseFarmSettings &>(copy).Equipment, QXNullable<QString>("DeLaval"));

        // Cleared in the session: the key is left out and both read back null.
        copy.Equipment = nullptr;
        // The parent's member of the copy still holds "DeLaval" at this point. If it were written
        // in place of the cleared one, the old name would come back here.
        TMPR cleared;
        Deserialize::FromJSonUtf8(&cleared, Json(copy), false);
        EXPECT_FALSE(cleared.Equipment.HasValue());
        EXPECT_FALSE(static_cast<TBaseFarmSettings &>(cleared).Equipment.HasValue());
    }
    {
        std::unique_ptr<TMailSendItem> item = Deserialize::CreateFromJSon<TMailSendItem>(
            QStringLiteral(R"({"MCDate":"2020-05-12","MPRID":5})"), false);
        ASSERT_TRUE(item);
        EXPECT_EQ(static_cast<TMPRBasic &>(*item).MCDate, QXNullable<TDate>(Day(2020, 5, 12)));

        item->MCDate = Day(2021, 1, 2);
        const QByteArray json = Json(*item);
        // "MCDate" stands before "MPRID" because it is written at the place of the item's own
        // member; the row's copy adds no second key.
        EXPECT_EQ(JsonKeys(json), (QStringList{"ClassName", "MCDate", "MPRID"}));
        TMailSendItem copy;
        Deserialize::FromJSonUtf8(&copy, json, false);
        EXPECT_EQ(copy.MCDate, QXNullable<TDate>(Day(2021, 1, 2)));
        EXPECT_EQ(static_cast<TMPRBasic &>(copy).MCDate, QXNullable<TDate>(Day(2021, 1, 2)));
    }
}

TEST_F(PayloadTest, MailItemCopiesOnlyTheMembersTheItemHas)
{
    // Filled with old values throughout, so that a member the copy skips can be told from one it
    // overwrites.
    TMailSendItem target;
    target.FarmName = "Old farm";
    target.Email = "old@farm.nl";
    target.EmailAdditional = "extra@farm.nl";
    target.Language = "nl";
    target.Send_EDINRS = 1;
    target.Send_MPR = 1;
    target.Send_SampleForm = 1;
    target.MailTypeVal = 1;
    target.MPRID = 10;
    target.FarmID = 20;
    target.MCDate = Day(2020, 1, 1);
    target.CompanyID = 30;

    // Email, EmailAdditional, Send_EDINRS, Send_SampleForm and FarmID stay null here. The copy
    // must pass over them and keep the target's values instead of clearing them.
    TMailSendItem item;
    item.FarmName = "New farm";
    item.Language = "en";
    item.Send_MPR = 2;
    item.MailTypeVal = 2;
    item.MPRID = 11;
    item.MCDate = Day(2021, 2, 2);
    item.CompanyID = 99;                                  // not a member the copy takes
    item.LastIenR = TDateTime(44000.5);                   // nor this
    item.ANIMALCOUNT = 80;                                // nor the row's others
    // Gives the hidden date of the row a different value. The target's own date must become
    // 2021-02-02, and its hidden one must still be null at the end, which shows that this 2019
    // date is not copied.
    static_cast<TMPRBasic &>(item).MCDate = Day(2019, 9, 9);

    target.CopyFrom(item);
    EXPECT_EQ(target.FarmName, QXNullable<QString>("New farm"));
    EXPECT_EQ(target.Email, QXNullable<QString>("old@farm.nl"));
    EXPECT_EQ(target.EmailAdditional, QXNullable<QString>("extra@farm.nl"));
    EXPECT_EQ(target.Language, QXNullable<QString>("en"));
    EXPECT_EQ(target.Send_EDINRS, QXNullable<qint32>(1));
    EXPECT_EQ(target.Send_MPR, QXNullable<qint32>(2));
    EXPECT_EQ(target.Send_SampleForm, QXNullable<qint32>(1));
    EXPECT_EQ(target.MailTypeVal, QXNullable<qint32>(2));
    // MailType() follows the copied number, 2, without a step of its own.
    EXPECT_EQ(target.MailType(), tmtSampleForm);
    EXPECT_EQ(target.MPRID, QXNullable<qint64>(11));
    EXPECT_EQ(target.FarmID, QXNullable<qint64>(20));
    EXPECT_EQ(target.MCDate, QXNullable<TDate>(Day(2021, 2, 2)));
    EXPECT_EQ(target.CompanyID, QXNullable<qint64>(30));
    EXPECT_FALSE(target.LastIenR.HasValue());
    EXPECT_FALSE(target.ANIMALCOUNT.HasValue());
    EXPECT_FALSE(static_cast<TMPRBasic &>(target).MCDate.HasValue());
}

// Numbers outside 0 to 3 have to give tmtNone. The row with 257 guards the order of work: cut down
// to one byte it would become 1 and pass for tmtResults, so the range must be checked on the full
// number.
TEST_F(PayloadTest, MailTypeReadsTheStoredOrdinal)
{
    struct
    {
        QXNullable<qint32> Value;
        TMailType Type;
    } cases[] = {{nullptr, tmtNone}, {0, tmtNone},  {1, tmtResults}, {2, tmtSampleForm},
                 {3, tmtAccount},    {4, tmtNone}, {-1, tmtNone},   {257, tmtNone}};
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Value.AsString()));
        TMailSendItem item;
        item.MailTypeVal = c.Value;
        EXPECT_EQ(item.MailType(), c.Type);
    }
}

TEST_F(PayloadTest, PublicFilesTakeTheSessionDatesAndTypeButNoName)
{
    TResultFile file;
    file.ID = 1;
    file.MPRID = 2;
    file.FarmID = 3;
    file.ResultType = 6;
    file.Created = TDateTime(44000.25);
    file.Updated = TDateTime(44001.75);
    file.User = 4;
    file.FileName = "report.pdf";
    file.Printed = true;
    file.FileContent = std::make_unique<TSerializableStream>();
    // The length is given because the bytes contain a zero, at which a plain C string would end
    // after "%PDF".
    file.FileContent->SetData(QByteArray("%PDF\x00\xff", 6));
    // Leaves the stream in the middle, so a copy that starts from the current position would lose
    // the first three bytes.
    file.FileContent->SetPosition(3);

    TPublicResultFile result(file);
    EXPECT_EQ(result.MPRID, file.MPRID);
    EXPECT_EQ(result.ResultType, file.ResultType);
    EXPECT_EQ(result.Created, file.Created);
    EXPECT_EQ(result.Updated, file.Updated);
    // The source has a file name, so its absence is a choice of the constructor and not a lack of
    // data; the key is missing from the JSON below too.
    EXPECT_FALSE(result.FileName.HasValue());
    ASSERT_NE(result.FileContent, nullptr);
    EXPECT_EQ(result.FileContent->Data(), QByteArray("%PDF\x00\xff", 6));
    // A copy: the result file's bytes may change afterwards.
    file.FileContent->SetData(QByteArray("other"));
    EXPECT_EQ(result.FileContent->Data(), QByteArray("%PDF\x00\xff", 6));
    EXPECT_EQ(JsonKeys(Json(result)),
              (QStringList{"ClassName", "FileContent", "MPRID", "ResultType", "Created", "Updated"}));

    TPublicBaseFile base(file);
    EXPECT_FALSE(base.FileName.HasValue());
    EXPECT_EQ(base.MPRID, QXNullable<qint64>(2));

    // A result file without a stream. The binary version still gets a stream, of size 0, while the
    // text version keeps a null content, so callers have to treat the two differently.
    TResultFile empty;
    empty.MPRID = 8;
    TPublicResultFile withoutContent(empty);
    ASSERT_NE(withoutContent.FileContent, nullptr);
    EXPECT_EQ(withoutContent.FileContent->Size(), 0);
    TPublicTextFile textWithoutContent(empty);
    EXPECT_FALSE(textWithoutContent.FileContent.HasValue());
    EXPECT_EQ(textWithoutContent.MPRID, QXNullable<qint64>(8));
}

// A byte order mark selects UTF-8 or either UTF-16 order and does not end up in the text. Without
// one, each byte is read as Windows-1252: C3 A9 becomes two letters, although it would be a single
// one in UTF-8.
TEST_F(PayloadTest, PublicTextFileDecodesByTheByteOrderMarkElseWindows1252)
{
    struct
    {
        const char *Name;
        // Lengths are given where bytes are written as escapes, since the UTF-16 rows contain
        // zeros. The split literals are needed as well: a hex escape takes in all hex digits that
        // follow, so "\xbf" directly before "caf" would swallow those letters.
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {"0x80 is the euro sign", QByteArray("\x80", 1), QStringLiteral("\u20ac")},
        {"Windows-1252 letters", QByteArray("caf\xe9 \x9f\x8a\x93x\x94", 10),
         QStringLiteral("caf\u00e9 \u0178\u0160\u201cx\u201d")},
        {"undefined bytes stay their own value", QByteArray("\x81\x8d\x8f\x90\x9d", 5),
         QStringLiteral("\u0081\u008d\u008f\u0090\u009d")},
        {"UTF-8 without a mark is read byte by byte", QByteArray("\xc3\xa9", 2), QStringLiteral("\u00c3\u00a9")},
        {"UTF-8 mark", QByteArray("\xef\xbb\xbf" "caf\xc3\xa9 \xe2\x82\xac", 12), QStringLiteral("caf\u00e9 \u20ac")},
        {"UTF-16 little-endian mark", QByteArray("\xff\xfe" "A\x00\xac\x20", 6), QStringLiteral("A\u20ac")},
        {"UTF-16 big-endian mark", QByteArray("\xfe\xff\x00" "A\x20\xac", 6), QStringLiteral("A\u20ac")},
        {"line breaks are kept", QByteArray("a\r\nb\n"), QStringLiteral("a\r\nb\n")},
        {"an empty file is empty text", QByteArray(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Has a name and a session number besides the bytes, so the checks below can show that the
        // number is taken over and the name is not.
        TResultFile file;
        file.MPRID = 12;
        file.FileName = "emm.csv";
        file.FileContent = std::make_unique<TSerializableStream>();
        file.FileContent->SetData(c.Bytes);
        file.FileContent->SetPosition(file.FileContent->Size());   // the whole file, wherever it stands
        TPublicTextFile text(file);
        // Holds for the empty file too: a stream without bytes gives an empty text with a value,
        // whereas a missing stream gives null, as the test before this one expects.
        ASSERT_TRUE(text.FileContent.HasValue());
        EXPECT_EQ(text.FileContent.Value(), c.Text);
        EXPECT_FALSE(text.FileName.HasValue());
        EXPECT_EQ(text.MPRID, QXNullable<qint64>(12));
    }
}

TEST_F(PayloadTest, PlanningReportOwnsItsReportFile)
{
    // Neither the report nor the nested file names its class in this JSON, so reading must manage
    // without "ClassName".
    std::unique_ptr<TPlanningReport> report = Deserialize::CreateFromJSon<TPlanningReport>(
        QStringLiteral(R"({"SamplerID":0,"Report":{"FileName":"planning.pdf","FileContent":"JVBERg=="},)"
                       R"("StartDate":"2020-05-01","EndDate":"2020-05-31"})"),
        false);
    ASSERT_TRUE(report);
    // The nested objects are asserted one after the other, because each check goes one pointer
    // deeper than the last.
    ASSERT_NE(report->Report, nullptr);
    EXPECT_EQ(report->Report->FileName, QStringLiteral("planning.pdf"));
    ASSERT_NE(report->Report->FileContent, nullptr);
    // The content travels as base64 text but is held as raw bytes.
    EXPECT_EQ(report->Report->FileContent->Data(), QByteArray("%PDF"));
    // A sampler number of 0 is a value and must not be read as null.
    EXPECT_EQ(report->SamplerID, QXNullable<qint64>(0));
    EXPECT_EQ(report->EndDate, QXNullable<TDate>(Day(2020, 5, 31)));
}
