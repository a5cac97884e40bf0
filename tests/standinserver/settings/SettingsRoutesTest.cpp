// The administration resources over real HTTP against the demo world: system settings and
// their validation, conception services, the completion and ICAR frequency overviews and
// saving a company.

#include "../world/WorldTestSupport.h"

#include <QJsonDocument>

using namespace StandInTest;

namespace {

// An array stays an array and everything else is sent as an object; a plain number or string would
// go out as an empty object.
QByteArray JsonText(const QJsonValue &AValue)
{
    return AValue.isArray() ? QJsonDocument(AValue.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(AValue.toObject()).toJson(QJsonDocument::Compact);
}

// The suffix is literal text and no time zone is converted, so the server gets the same calendar
// day the test computed with.
QString QueryDay(const QDate &ADate)
{
    return ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z");
}

// Reads the first ten characters and ignores the time: "2020-11-20T05:30:00.000" gives 20 November
// 2020. A missing or null value gives an invalid date, which compares as earlier than every valid
// one; the tests below rely on that.
QDate DateOf(const QJsonValue &AValue)
{
    return QDate::fromString(AValue.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Answers leave null members out.
QJsonValue Sent(const QJsonValue &AValue)
{
    // Stored values go through this before they are compared with an answer; otherwise a stored
    // null would differ from the member left out.
    return StandInStripNulls(AValue);
}

// A missing or non-numeric id becomes 0, the same value that marks a new record in a post.
qint64 Id(const QJsonValue &AValue)
{
    return static_cast<qint64>(AValue.toDouble());
}

} // namespace

// Fixture for the administration tests. They post through HTTP and then look in the store, since
// an answer alone does not show what was kept.
class TSettingsRoutesTest : public TWorldTest
{
protected:
    // Reads the store afresh on each call, so it gives the state before or after a post depending
    // on where it is called.
    QJsonObject Setting(qint64 AID) { return Store().Find(QStringLiteral("settings"), QStringLiteral("ID"), double(AID)); }

    // Wraps the list in a Settings member and posts it as admin; callers judge the status and Kind
    // themselves.
    THttpResult PostSettings(const QJsonArray &ASettings)
    {
        return Call("POST", QStringLiteral("/settings"), {}, QStringLiteral("admin"),
                    JsonText(QJsonObject{{QStringLiteral("Settings"), ASettings}}));
    }
};

TEST_F(TSettingsRoutesTest, SettingsAreListedPerEnvironmentWithTheirTypes)
{
    // The environment is passed as the text True or False; other text is refused, as the last
    // check shows.
    for (const bool test : {false, true}) {
        const THttpResult result =
            Call("GET", QStringLiteral("/settings"), {{QStringLiteral("TESTMODE"), test ? QStringLiteral("True") : QStringLiteral("False")}});
        ASSERT_EQ(result.Status, 200);
        const QJsonObject form = result.Object();
        EXPECT_EQ(form.value(QStringLiteral("Codelist")),
                  Sent(Store().Object(QStringLiteral("codelists")).value(QStringLiteral("Codelist"))));
        // Counted from the store, so the demo data can grow without changing the test. A setting
        // without IsTest counts as not being a test setting.
        int expected = 0;
        for (const QJsonValue &value : Store().Array(QStringLiteral("settings")))
            expected += value.toObject().value(QStringLiteral("IsTest")).toBool() == test ? 1 : 0;
        const QJsonArray settings = form.value(QStringLiteral("Settings")).toArray();
        EXPECT_EQ(settings.size(), expected);
        // Guards against a match of two empty lists, which would leave the loop below without
        // anything to check.
        EXPECT_GT(expected, 0);
        for (const QJsonValue &value : settings)
            EXPECT_EQ(value.toObject().value(QStringLiteral("IsTest")).toBool(), test);
    }
    EXPECT_EQ(Call("GET", QStringLiteral("/settings"), {{QStringLiteral("TESTMODE"), QStringLiteral("maybe")}}).Status, 400);
}

TEST_F(TSettingsRoutesTest, SavedSettingsAreCheckedAgainstTheirType)
{
    // One value posted for one setting. Kind 0 means saved, 1 saved with a warning and 4 refused,
    // so Stored is false just where Kind is 4.
    struct TCase
    {
        const char *Name;
        qint64 ID;
        QJsonValue Value;
        int Kind;        // of the answer
        bool Stored;     // the value is stored
    };
    // The cases run in order against one store and build on each other. Setting 2 first becomes
    // "35", keeps that through the two refused values, and is then set to null.
    const TCase cases[] = {
        {"a number for a number", 2, QStringLiteral("35"), 0, true},
        {"text for a number", 2, QStringLiteral("four weeks"), 4, false},
        {"a fraction for a number", 2, QStringLiteral("2.5"), 4, false},
        {"null for a number (the default)", 2, QJsonValue(QJsonValue::Null), 0, true},
        {"yes/no takes 1", 3, QStringLiteral("1"), 0, true},
        {"yes/no refuses 2", 3, QStringLiteral("2"), 4, false},
        {"text for text", 4, QStringLiteral("anything"), 0, true},
        {"another mail server", 1, QStringLiteral("mail.example"), 0, true},
        {"the mail server emptied", 1, QJsonValue(QJsonValue::Null), 1, true},
    };
    for (const TCase &c : cases) {
        // Read in each pass, because an earlier case may have changed the setting; a refused value
        // has to leave exactly this state.
        const QJsonObject before = Setting(c.ID);
        QJsonObject posted = before;
        posted.insert(QStringLiteral("SettingStrValue"), c.Value);
        const THttpResult result = PostSettings({posted});
        ASSERT_EQ(result.Status, 200) << c.Name;
        const QJsonObject answer = result.Object();
        EXPECT_EQ(answer.value(QStringLiteral("Kind")).toInt(), c.Kind) << c.Name;
        // A warning or refusal must tell the user something; for a plain success the message is
        // not checked.
        if (c.Kind != 0) {
            EXPECT_FALSE(answer.value(QStringLiteral("Message")).toString().isEmpty()) << c.Name;
        }
        const QJsonValue now = Setting(c.ID).value(QStringLiteral("SettingStrValue"));
        // For "2.5" the store must still hold "35" from the first case, while an accepted null
        // must really replace the old text.
        EXPECT_EQ(now, c.Stored ? c.Value : before.value(QStringLiteral("SettingStrValue"))) << c.Name;
        if (c.Stored) {
            const QJsonArray saved =
                answer.value(QStringLiteral("Data")).toObject().value(QStringLiteral("Settings")).toArray();
            ASSERT_EQ(saved.size(), 1) << c.Name;
            // The expected value is wrapped in an object so that Sent can drop a null member. For
            // a null case both sides then become undefined and match, whether the answer leaves
            // the member out or sends null.
            EXPECT_EQ(Sent(saved.at(0)).toObject().value(QStringLiteral("SettingStrValue")),
                      Sent(QJsonObject{{QStringLiteral("SettingStrValue"), c.Value}}).toObject().value(QStringLiteral("SettingStrValue")))
                << c.Name;
        }
    }
    // One bad value refuses the whole save.
    QJsonObject good = Setting(4);
    good.insert(QStringLiteral("SettingStrValue"), QStringLiteral("kept out"));
    QJsonObject bad = Setting(2);
    bad.insert(QStringLiteral("SettingStrValue"), QStringLiteral("x"));
    // The acceptable setting comes first on purpose: a server that stored values while still
    // checking the rest would already have written "kept out" when it reached the bad one.
    EXPECT_EQ(PostSettings({good, bad}).Object().value(QStringLiteral("Kind")).toInt(), 4);
    EXPECT_NE(Setting(4).value(QStringLiteral("SettingStrValue")).toString(), QStringLiteral("kept out"));
    // Valid JSON of the wrong shape, an array where an object is needed, is a bad request and not
    // a refusal with a Kind.
    EXPECT_EQ(Call("POST", QStringLiteral("/settings"), {}, QStringLiteral("admin"), "[1]").Status, 400);
}

TEST_F(TSettingsRoutesTest, ConceptionServicesAreListedSavedAndDeleted)
{
    const QJsonArray stored = Store().Array(QStringLiteral("conceptionservices"));
    const THttpResult list = Call("GET", QStringLiteral("/conceptionservices"));
    ASSERT_EQ(list.Status, 200);
    // Both sides have to be QJsonValue for the comparison, so the array is wrapped. This checks
    // the order of the services as well as their contents.
    EXPECT_EQ(QJsonValue(list.Array()), Sent(stored));
    const QJsonObject first = stored.at(0).toObject();
    const THttpResult one =
        Call("GET", QStringLiteral("/conceptionservices"), {{QStringLiteral("ID"), QString::number(Id(first.value(QStringLiteral("ID"))))}});
    ASSERT_EQ(one.Status, 200);
    EXPECT_EQ(QJsonValue(one.Object()), Sent(first));
    // An id that is well formed but unknown is not found; one that is no number is a bad request.
    EXPECT_EQ(Call("GET", QStringLiteral("/conceptionservices"), {{QStringLiteral("ID"), QStringLiteral("999")}}).Status, 404);
    EXPECT_EQ(Call("GET", QStringLiteral("/conceptionservices"), {{QStringLiteral("ID"), QStringLiteral("one")}}).Status, 400);

    // A new service (id 0) gets the next id; the cipher text is kept as it came.
    const qint64 next = Store().NextId(QStringLiteral("conceptionservices"), QStringLiteral("ID"));
    const QJsonObject posted{{QStringLiteral("ID"), 0},
                             {QStringLiteral("Name"), QStringLiteral("Stier & Co")},
                             {QStringLiteral("Username"), QStringLiteral("sc")},
                             {QStringLiteral("Password"), QStringLiteral("c2UtxbD3ZKJfgLrppn==")},
                             {QStringLiteral("URL"), QJsonValue(QJsonValue::Null)}};
    const THttpResult saved = Call("POST", QStringLiteral("/conceptionservices"), {}, QStringLiteral("admin"), JsonText(posted));
    ASSERT_EQ(saved.Status, 200);
    EXPECT_EQ(saved.Object().value(QStringLiteral("Kind")).toInt(), 0);
    EXPECT_EQ(Id(saved.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ID"))), next);
    // Looks the record up by the expected id, so this fails too if the service was stored under
    // another one.
    const QJsonObject kept = Store().Find(QStringLiteral("conceptionservices"), QStringLiteral("ID"), double(next));
    EXPECT_EQ(kept.value(QStringLiteral("Password")).toString(), QStringLiteral("c2UtxbD3ZKJfgLrppn=="));
    EXPECT_EQ(kept.value(QStringLiteral("Name")).toString(), QStringLiteral("Stier & Co"));

    // Refused: no name, or an id that does not exist; nothing is stored.
    for (const QJsonObject &refused : {QJsonObject{{QStringLiteral("ID"), 0}, {QStringLiteral("Name"), QStringLiteral("  ")}},
                                       QJsonObject{{QStringLiteral("ID"), 0}},
                                       QJsonObject{{QStringLiteral("ID"), 999}, {QStringLiteral("Name"), QStringLiteral("Ghost")}}}) {
        // Counted in each pass, right before the post, to show that a refused service adds no
        // record. The ghost has a usable name, so its refusal can only come from the id.
        const qsizetype count = Store().Array(QStringLiteral("conceptionservices")).size();
        const THttpResult result = Call("POST", QStringLiteral("/conceptionservices"), {}, QStringLiteral("admin"), JsonText(refused));
        ASSERT_EQ(result.Status, 200);
        EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 4);
        EXPECT_FALSE(result.Object().value(QStringLiteral("Message")).toString().isEmpty());
        EXPECT_EQ(Store().Array(QStringLiteral("conceptionservices")).size(), count);
    }

    // Deletes the service created above. Repeating the call gives 404, so a delete is not silently
    // accepted twice.
    EXPECT_EQ(Call("DELETE", QStringLiteral("/conceptionservices"), {{QStringLiteral("ID"), QString::number(next)}}).Status, 200);
    EXPECT_TRUE(Store().Find(QStringLiteral("conceptionservices"), QStringLiteral("ID"), double(next)).isEmpty());
    EXPECT_EQ(Call("DELETE", QStringLiteral("/conceptionservices"), {{QStringLiteral("ID"), QString::number(next)}}).Status, 404);
}

TEST_F(TSettingsRoutesTest, CompletionOverviewListsTheSessionsOfThePeriod)
{
    const QDate today = Day();
    const QJsonObject codes = Store().Object(QStringLiteral("codelists"));
    // Three periods, each wider than the one before: with today at 2020-11-20 they are 3 to 17
    // November, 21 September to today, and three years back to one year ahead, which takes in
    // planned sessions.
    for (const auto &range : {std::pair{today.addDays(-17), today.addDays(-3)}, std::pair{today.addDays(-60), today},
                              std::pair{today.addYears(-3), today.addYears(1)}}) {
        const THttpResult result = Call("GET", QStringLiteral("/mpr/overview/completion"),
                                        {{QStringLiteral("STARTDATE"), QueryDay(range.first)},
                                         {QStringLiteral("ENDDATE"), QueryDay(range.second)}});
        ASSERT_EQ(result.Status, 200);
        const QJsonObject form = result.Object();
        // The answer repeats the requested period, and both dates must come back without shifting
        // by a day.
        EXPECT_EQ(DateOf(form.value(QStringLiteral("StartDate"))), range.first);
        EXPECT_EQ(DateOf(form.value(QStringLiteral("EndDate"))), range.second);
        EXPECT_EQ(form.value(QStringLiteral("ProgressCodeList")), Sent(codes.value(QStringLiteral("ProgressCodeList"))));
        // The expected sessions are worked out here independently, straight from the store.
        QList<qint64> expected;
        for (const QJsonValue &value : Store().Array(QStringLiteral("mprs"))) {
            const QDate date = DateOf(value.toObject().value(QStringLiteral("MCDate")));
            // Both ends of the period count. A session without a readable date is left out,
            // because an invalid date is earlier than the start.
            if (date >= range.first && date <= range.second)
                expected << Id(value.toObject().value(QStringLiteral("MPRID")));
        }
        QList<qint64> ids;
        for (const QJsonValue &value : form.value(QStringLiteral("Items")).toArray()) {
            const QJsonObject item = value.toObject();
            ids << Id(item.value(QStringLiteral("MPRID")));
            const QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), item.value(QStringLiteral("MPRID")));
            // Items are compared with the stored session they name, so a progress list attached to
            // the wrong session would be noticed.
            EXPECT_EQ(item.value(QStringLiteral("ProgressItems")).toArray(), session.value(QStringLiteral("ProgressItems")).toArray());
            // The codes to show are those that are not null for the session.
            for (const QJsonValue &code : session.value(QStringLiteral("NullableProgressCodes")).toArray())
                EXPECT_FALSE(item.value(QStringLiteral("ProgressItemsToShow")).toArray().contains(code));
            const QJsonObject farm = Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), item.value(QStringLiteral("FarmID")));
            // The UBN is not part of the session check; it is looked up through the item's farm.
            EXPECT_EQ(item.value(QStringLiteral("UBN")), farm.value(QStringLiteral("UBN")));
        }
        // Sorting takes the order of the items out of the comparison. Lists rather than sets are
        // compared, so a session listed twice would still fail.
        std::sort(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
    }
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr/overview/completion"),
                   {{QStringLiteral("STARTDATE"), QStringLiteral("yesterday")}, {QStringLiteral("ENDDATE"), QueryDay(today)}})
                  .Status,
              400);
}

TEST_F(TSettingsRoutesTest, IcarFrequencyFilterDataAndCounts)
{
    const THttpResult filter = Call("GET", QStringLiteral("/mpr/overview/icarfrequency"));
    ASSERT_EQ(filter.Status, 200);
    const int startMonth = filter.Object().value(QStringLiteral("StartMonth")).toInt();
    // A missing StartMonth reads as 0 and stops the test here; the season dates below need a real
    // month.
    ASSERT_GE(startMonth, 1);
    ASSERT_LE(startMonth, 12);
    EXPECT_GE(filter.Object().value(QStringLiteral("VacationMonthCodeList")).toArray().size(), 12);

    // The numbers are QJsonValue so that a case can send null in place of one. MPRType is null in
    // all requests, and vacation months are included unless the caller says otherwise.
    auto request = [](const QJsonValue &AYear, const QJsonValue &AStart, const QJsonValue &AEnd, bool AVacation = true) {
        return JsonText(QJsonObject{{QStringLiteral("StartYear"), AYear},
                                    {QStringLiteral("StartNumber"), AStart},
                                    {QStringLiteral("EndNumber"), AEnd},
                                    {QStringLiteral("MPRType"), QJsonValue(QJsonValue::Null)},
                                    {QStringLiteral("IncludeVacationMonth"), AVacation}});
    };
    // A request that must be turned away with status 400; the name is printed when it is not.
    struct TBad
    {
        const char *Name;
        QJsonValue Year, Start, End;
    };
    // Each case breaks one rule and keeps the other values acceptable, so a missing check cannot
    // hide behind another. The years 1999 and 2201 lie just outside the limits, as do positions 0
    // and 13.
    const TBad bad[] = {
        {"year before 2000", 1999, 1, 12}, {"year after 2200", 2201, 1, 12}, {"start 0", 2020, 0, 3},
        {"end 13", 2020, 1, 13},           {"start after end", 2020, 5, 4},  {"no year", QJsonValue(QJsonValue::Null), 1, 2},
    };
    for (const TBad &c : bad)
        EXPECT_EQ(Call("POST", QStringLiteral("/mpr/overview/icarfrequency"), {}, QStringLiteral("admin"), request(c.Year, c.Start, c.End)).Status,
                  400)
            << c.Name;

    // Season positions from the start month: the whole season and its first two months, of the
    // season that holds today.
    const QDate today = Day();
    // A season is named after the year it starts in. In November 2020 a start month of 9 gives
    // season 2020, while a start month of 12 has not come round yet and gives 2019.
    const int seasonYear = today.month() >= startMonth ? today.year() : today.year() - 1;
    const QDate seasonStart(seasonYear, startMonth, 1);
    // These are positions within the season, not calendar months. The pair 2 and 2 checks a single
    // month that is not the first.
    for (const auto &[first, last] : {std::pair{1, 12}, std::pair{1, 2}, std::pair{2, 2}}) {
        for (const bool vacation : {true, false}) {
            const QDate from = seasonStart.addMonths(first - 1);
            // The last day is found by going to the month after the period and one day back. For a
            // season starting on 2020-09-01, positions 1 to 2 give 1 September to 1 November less
            // a day, so 31 October; leap years and month lengths need no care.
            const QDate to = seasonStart.addMonths(last).addDays(-1);
            const THttpResult result = Call("POST", QStringLiteral("/mpr/overview/icarfrequency"), {}, QStringLiteral("admin"),
                                            request(seasonYear, first, last, vacation));
            ASSERT_EQ(result.Status, 200);
            const QJsonArray items = result.Object().value(QStringLiteral("Items")).toArray();
            // A farm without sessions in the period still gets an item, so the count always equals
            // the number of farms.
            EXPECT_EQ(items.size(), Store().Array(QStringLiteral("farms")).size());
            for (const QJsonValue &value : items) {
                const QJsonObject item = value.toObject();
                const QJsonObject farm = Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), item.value(QStringLiteral("FarmID")));
                // A farm without a vacation month gives 0, which matches no month, so none of its
                // sessions are skipped.
                const int vacationMonth = farm.value(QStringLiteral("VacationMonth")).toInt();
                int number = 0;
                // Starts out invalid, which is earlier than any real date, so std::max takes the
                // first session found. It stays invalid when none is found.
                QDate lastDate;
                for (const QJsonValue &session : Store().Array(QStringLiteral("mprs"))) {
                    const QJsonObject s = session.toObject();
                    const QDate date = DateOf(s.value(QStringLiteral("MCDate")));
                    if (s.value(QStringLiteral("FarmID")) != item.value(QStringLiteral("FarmID")) || date < from || date > to)
                        continue;
                    // Leaves out the farm's vacation month when the request says so. This affects
                    // the last date as well as the number, because both are updated after it.
                    if (!vacation && date.month() == vacationMonth)
                        continue;
                    ++number;
                    lastDate = std::max(lastDate, date);
                }
                EXPECT_EQ(item.value(QStringLiteral("Number")).toInt(), number) << first << "-" << last;
                EXPECT_EQ(item.value(QStringLiteral("UBN")), farm.value(QStringLiteral("UBN")));
                // A farm with no counted sessions has no last date, and the member is then absent
                // from the answer, not null.
                if (lastDate.isValid()) {
                    EXPECT_EQ(DateOf(item.value(QStringLiteral("LastMCDate"))), lastDate);
                } else {
                    EXPECT_TRUE(item.value(QStringLiteral("LastMCDate")).isUndefined());
                }
            }
        }
    }
}

TEST_F(TSettingsRoutesTest, CompanySaveChecksTheNameAndKeepsIgnoredValues)
{
    const QJsonObject company = Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), 1.0);
    const QJsonArray meta = company.value(QStringLiteral("MetaValues")).toArray();
    // The test below uses the first two values, one to be ignored and one to be changed.
    ASSERT_GE(meta.size(), 2);
    const QJsonObject other = Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), 2.0);

    auto post = [&](const QJsonObject &ABody) {
        return Call("POST", QStringLiteral("/company/editform"), {}, QStringLiteral("admin"), JsonText(ABody));
    };
    // Refused: no name, a blank name, another company's name (in other case).
    for (const QJsonValue &name : {QJsonValue(QJsonValue::Null), QJsonValue(QStringLiteral(" ")),
                                   QJsonValue(other.value(QStringLiteral("CompanyName")).toString().toUpper())}) {
        // Starts from the complete stored company in each pass, so the name is the only thing
        // wrong with it.
        QJsonObject body = company;
        body.insert(QStringLiteral("CompanyName"), name);
        const THttpResult result = post(body);
        ASSERT_EQ(result.Status, 200);
        EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 4);
        // Compares the whole record, so a refused save may not have changed any other member
        // either.
        EXPECT_EQ(Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), 1.0), company);
    }

    // The first value ignored with changed contents keeps what is stored; the second takes the
    // new text.
    QJsonArray posted;
    // The ignored entry carries a null Data and a different Value; neither may reach the store.
    // This matters for a client that does not have the contents and sends the entry back only to
    // keep it.
    QJsonObject ignored = meta.at(0).toObject();
    ignored.insert(QStringLiteral("Ignore"), true);
    ignored.insert(QStringLiteral("Data"), QJsonValue(QJsonValue::Null));
    ignored.insert(QStringLiteral("Value"), QStringLiteral("not taken"));
    QJsonObject changed = meta.at(1).toObject();
    changed.insert(QStringLiteral("Ignore"), false);
    changed.insert(QStringLiteral("Value"), QStringLiteral("taken"));
    posted << ignored << changed;
    // The posted list holds just these two entries, and the store must afterwards hold exactly
    // two.
    QJsonObject body = company;
    body.insert(QStringLiteral("MetaValues"), posted);
    const THttpResult saved = post(body);
    ASSERT_EQ(saved.Status, 200);
    EXPECT_EQ(saved.Object().value(QStringLiteral("Kind")).toInt(), 0);
    const QJsonArray now =
        Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), 1.0).value(QStringLiteral("MetaValues")).toArray();
    ASSERT_EQ(now.size(), 2);
    // Compared through Sent, so a null member and a missing one count as equal.
    EXPECT_EQ(Sent(now.at(0)).toObject().value(QStringLiteral("Data")), Sent(meta.at(0)).toObject().value(QStringLiteral("Data")));
    EXPECT_EQ(Sent(now.at(0)).toObject().value(QStringLiteral("Value")), Sent(meta.at(0)).toObject().value(QStringLiteral("Value")));
    EXPECT_EQ(now.at(1).toObject().value(QStringLiteral("Value")).toString(), QStringLiteral("taken"));
    // The answer brings the code list along with the saved company, so the form can be shown again
    // from it.
    EXPECT_FALSE(saved.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ValueTypeCodelist")).toArray().isEmpty());

    // A new company gets the next id and is listed.
    const qint64 next = Store().NextId(QStringLiteral("companies"), QStringLiteral("ID"));
    const THttpResult created = post(QJsonObject{{QStringLiteral("ID"), 0},
                                                 {QStringLiteral("CompanyName"), QStringLiteral("Fresh Herds")},
                                                 {QStringLiteral("MetaValues"), QJsonArray{QJsonObject{{QStringLiteral("Kind"), 1},
                                                                                                       {QStringLiteral("Value"), QStringLiteral("Fresh")}}}}});
    ASSERT_EQ(created.Status, 200);
    EXPECT_EQ(Id(created.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ID"))), next);
    // Id and name have to match in the same entry; finding each of them in different companies
    // would not count.
    bool listed = false;
    for (const QJsonValue &value : Call("GET", QStringLiteral("/company")).Array())
        listed = listed || (Id(value.toObject().value(QStringLiteral("ID"))) == next
                            && value.toObject().value(QStringLiteral("CompanyName")).toString() == QStringLiteral("Fresh Herds"));
    EXPECT_TRUE(listed);
}
