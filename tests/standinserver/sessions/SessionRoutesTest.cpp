// The session, batch-entry and rack resources over real HTTP against the demo world (today is
// 2020-11-20): new sessions from the farm's settings, the save's refusals, rows by milking
// date, the batch save's refusal of a doubled rack position, removing animals and racks.

#include "../world/WorldTestSupport.h"

#include <QJsonDocument>

using namespace StandInTest;

namespace {

// Gives midnight with a literal UTC suffix and converts no time zone, so the calendar day goes out
// unchanged: 20 November 2020 becomes 2020-11-20T00:00:00.000Z.
QString QueryDay(const QDate &ADate)
{
    return ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z");
}

// An array stays an array and everything else is sent as an object; a plain number or string would
// therefore go out as an empty object.
QByteArray Body(const QJsonValue &AValue)
{
    return AValue.isArray() ? QJsonDocument(AValue.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(AValue.toObject()).toJson(QJsonDocument::Compact);
}

// Fixture that pairs two views of the same data: its helpers go through HTTP as a client would,
// while the tests read or prepare records directly through Store(). A refusal by a business rule
// comes back as status 200 with a Kind other than 0, so tests check both.
class SessionRoutesTest : public TWorldTest
{
protected:
    // With today at 2020-11-20 this is 2020-09-23, the milking date of session 1.
    QDate Mpr1Day() const { return Day().addDays(-58); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a bad
    // status the test goes on with whatever array the answer holds, so callers check the size
    // before they index.
    QJsonArray Rows(qint64 AMPRID, const QDate &ADay)
    {
        const THttpResult result = Call("GET", QStringLiteral("/mpr/animals"),
                                        {{QStringLiteral("MPRID"), QString::number(AMPRID)},
                                         {QStringLiteral("DATE"), QueryDay(ADay)}});
        EXPECT_EQ(result.Status, 200) << result.Body.toStdString();
        return result.Array();
    }
    // Counts the entries as the log resource reports them, so it also covers reading the log back.
    // An answer without Entries counts as 0.
    int LogCount(qint64 AMPRID)
    {
        const THttpResult log = Call("GET", QStringLiteral("/mpr/log"), {{QStringLiteral("MPRID"), QString::number(AMPRID)}});
        EXPECT_EQ(log.Status, 200);
        return log.Object().value(QStringLiteral("Entries")).toArray().size();
    }
    // The form travels inside a Data member and is posted as admin. The result is returned
    // unchecked, because some callers expect a refusal.
    THttpResult SaveSession(const QJsonObject &ASession)
    {
        return Call("POST", QStringLiteral("/mpr/editform"), {}, QStringLiteral("admin"),
                    Body(QJsonObject{{QStringLiteral("Data"), ASession}}));
    }
};

TEST_F(SessionRoutesTest, NewSessionCopiesTheFarmSettings)
{
    // MPRID 0 asks for a form for a session that does not exist yet, which is why the farm has to
    // be given as well.
    const THttpResult result = Call("GET", QStringLiteral("/mpr/editform"),
                                    {{QStringLiteral("MPRID"), QStringLiteral("0")}, {QStringLiteral("FARMID"), QStringLiteral("1")}});
    ASSERT_EQ(result.Status, 200);
    const QJsonObject form = result.Object();
    const QJsonObject settings = Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), 1);
    // The expected values come from the farm's stored settings and not from constants, so the demo
    // data can change without touching this list. The key is printed to tell which member differs.
    for (const char *key : {"MilkingsCount", "BOTTLEFILLING", "MILK_PRODUCTION", "SamplerID", "MilkTests", "RESULT_GROUPINGS",
                            "SamplingInputMethod", "MilkingSource"})
        EXPECT_EQ(form.value(QLatin1String(key)), settings.value(QLatin1String(key))) << key;
    // The start is a full timestamp: the milking time 05:30 placed on today's date.
    EXPECT_EQ(form.value(QStringLiteral("MILKING1_START")).toString(), QStringLiteral("2020-11-20T05:30:00.000"));
    EXPECT_EQ(form.value(QStringLiteral("FarmID")).toInt(), 1);
    EXPECT_EQ(form.value(QStringLiteral("MPRID")).toInt(), 0);
    // The settings record's own id must not travel along with the copied values.
    EXPECT_FALSE(form.contains(QStringLiteral("SettingID")));
    EXPECT_FALSE(form.value(QStringLiteral("MPRGroupingCodes")).toArray().isEmpty());
    EXPECT_EQ(form.value(QStringLiteral("SamplerName")).toString(), QStringLiteral("Jan de Vries (car 1)"));

    // Three different refusals: a new session without a farm is a bad request, an unknown session
    // is not found, and an existing session is forbidden to a user without access to it.
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr/editform"), {{QStringLiteral("MPRID"), QStringLiteral("0")}}).Status, 400);
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr/editform"), {{QStringLiteral("MPRID"), QStringLiteral("999")}}).Status, 404);
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr/editform"), {{QStringLiteral("MPRID"), QStringLiteral("1")}}, QStringLiteral("vandijk")).Status,
              403);
}

TEST_F(SessionRoutesTest, SaveRefusesNoDateAndASecondSessionOnADayAndLogsEachSave)
{
    QJsonObject session = Call("GET", QStringLiteral("/mpr/editform"),
                               {{QStringLiteral("MPRID"), QStringLiteral("0")}, {QStringLiteral("FARMID"), QStringLiteral("1")}})
                              .Object();
    // Taken before the posts, so that the later count shows how many of them were stored.
    const int sessions = Store().Array(QStringLiteral("mprs")).size();
    // One attempt to save the form with another date; Kind is the expected answer, 0 for saved and
    // 4 for refused.
    struct Case
    {
        const char *Name;
        QJsonValue Date;
        int Kind;
    };
    // The two refused dates come before the accepted one. The last case is 2020-11-22, two days
    // after today.
    const Case cases[] = {{"no date", QJsonValue::Null, 4},
                          {"day of MPR 1", StandInDateText(Mpr1Day()), 4},
                          {"free day", StandInDateText(Day().addDays(2)), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // insert replaces the date of the previous case, so the three posts differ in nothing
        // else.
        session.insert(QStringLiteral("MCDate"), c.Date);
        const THttpResult result = SaveSession(session);
        ASSERT_EQ(result.Status, 200);
        EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), c.Kind);
    }
    // Three posts but one new session: the refused ones left nothing behind.
    EXPECT_EQ(Store().Array(QStringLiteral("mprs")).size(), sessions + 1);
    // NextId gives the id the next new session would get, so one less is the session just created.
    const qint64 id = Store().NextId(QStringLiteral("mprs"), QStringLiteral("MPRID")) - 1;
    // One entry, for the accepted save alone.
    EXPECT_EQ(LogCount(id), 1);
    // Saving it again keeps its id and adds a log entry.
    QJsonObject saved = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(id));
    saved.insert(QStringLiteral("Equipment"), QStringLiteral("New parlour"));
    // The session still has its own date here, so Kind 0 also shows that the check for a second
    // session on a day does not count the session against itself.
    const THttpResult again = SaveSession(saved);
    EXPECT_EQ(again.Object().value(QStringLiteral("Kind")).toInt(), 0);
    EXPECT_EQ(again.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("MPRID")).toInt(), id);
    EXPECT_EQ(Store().Array(QStringLiteral("mprs")).size(), sessions + 1);
    EXPECT_EQ(LogCount(id), 2);
}

TEST_F(SessionRoutesTest, AddMissingAnimalsCreatesTheRows)
{
    QJsonObject session = Call("GET", QStringLiteral("/mpr/editform"),
                               {{QStringLiteral("MPRID"), QStringLiteral("0")}, {QStringLiteral("FARMID"), QStringLiteral("2")}})
                              .Object();
    // A new session needs a date or the save is refused; this one is 2020-11-21.
    session.insert(QStringLiteral("MCDate"), StandInDateText(Day().addDays(1)));
    session.insert(QStringLiteral("AddMissingAnimals"), true);
    const THttpResult result = SaveSession(session);
    ASSERT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 0) << result.Body.toStdString();
    // The id is taken from the answer, since the posted form still had none.
    const qint64 id = result.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("MPRID")).toInteger();
    const QJsonArray rows = Rows(id, Day().addDays(1));
    ASSERT_EQ(rows.size(), 5);   // farm 2 has animals 9 to 13
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        // Numbering starts at 1 and follows ascending animal ids: the first row is number 1 with
        // animal 9, the last is number 5 with animal 13.
        EXPECT_EQ(row.value(QStringLiteral("ItemNR")).toInt(), i + 1);
        EXPECT_EQ(row.value(QStringLiteral("AnimalID")).toInt(), 9 + i);
    }
}

TEST_F(SessionRoutesTest, AddMissingAnimalsCountsThemInTheSession)
{
    // The farm overview opens the batch entry only for a session with animals.
    struct TCase
    {
        const char *Name;
        qint64 MPRID;   // 0: a new session of FarmID
        qint64 FarmID;
        int Animals;
    };
    // Covers both ways into the feature: creating a session and saving an existing one that has no
    // rows yet.
    const TCase cases[] = {
        {"a new session of farm 2", 0, 2, 5},
        {"farm 1's coming session without rows", 3, 1, 8},
    };
    for (const TCase &c : cases) {
        // The farm is sent in both cases; it is needed for MPRID 0, where no stored session can
        // supply it.
        QJsonObject session = Call("GET", QStringLiteral("/mpr/editform"),
                                   {{QStringLiteral("MPRID"), QString::number(c.MPRID)},
                                    {QStringLiteral("FARMID"), QString::number(c.FarmID)}})
                                  .Object();
        ASSERT_FALSE(session.isEmpty()) << c.Name;
        // Only the new session gets a date; the existing one keeps its own.
        if (c.MPRID == 0)
            session.insert(QStringLiteral("MCDate"), StandInDateText(Day().addDays(2)));
        // Starts from 0, so the expected count cannot simply be the posted value coming back; it
        // has to follow from the animals added.
        session.insert(QStringLiteral("ANIMALCOUNT"), 0);
        session.insert(QStringLiteral("AddMissingAnimals"), true);
        const THttpResult result = SaveSession(session);
        ASSERT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 0) << c.Name << result.Body.toStdString();
        const QJsonObject saved = result.Object().value(QStringLiteral("Data")).toObject();
        const qint64 id = saved.value(QStringLiteral("MPRID")).toInteger();
        EXPECT_EQ(saved.value(QStringLiteral("ANIMALCOUNT")).toInt(), c.Animals) << c.Name;
        // The answer alone could be right while the record is not, so the stored session is
        // checked too, and the farm's session list after that.
        EXPECT_EQ(Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), double(id)).value(QStringLiteral("ANIMALCOUNT")).toInt(),
                  c.Animals)
            << c.Name;
        // A period of a hundred years, so the date of the session cannot keep it out of the list.
        const THttpResult sessions = Call("GET", QStringLiteral("/mpr"),
                                          {{QStringLiteral("FARMID"), QString::number(c.FarmID)},
                                           {QStringLiteral("START"), QStringLiteral("2000-01-01T00:00:00.000Z")},
                                           {QStringLiteral("END"), QStringLiteral("2100-01-01T00:00:00.000Z")}});
        // Without this flag a session missing from the list would skip the expectation in the loop
        // and pass unnoticed.
        bool listed = false;
        for (const QJsonValue &value : sessions.Array())
            if (value.toObject().value(QStringLiteral("MPRID")).toInteger() == id) {
                listed = true;
                EXPECT_EQ(value.toObject().value(QStringLiteral("ANIMALCOUNT")).toInt(), c.Animals) << c.Name;
            }
        EXPECT_TRUE(listed) << c.Name;
    }
}

TEST_F(SessionRoutesTest, ASaveKeepsTheSessionsProgressCodes)
{
    // Saved as the session dialog sends it (with the combo lists), and without the progress codes.
    for (const bool withCodes : {true, false}) {
        // Read again in each pass. The list must not be empty, or losing the codes could not be
        // told from keeping them.
        const QJsonArray before = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2).value(QStringLiteral("ProgressItemCodes")).toArray();
        ASSERT_FALSE(before.isEmpty());
        QJsonObject session = Call("GET", QStringLiteral("/mpr/editform"), {{QStringLiteral("MPRID"), QStringLiteral("2")}}).Object();
        if (!withCodes)
            session.remove(QStringLiteral("ProgressItemCodes"));
        // The flag is formatted as a number, giving "Parlour 1" and then "Parlour 0". The changing
        // text proves that each save was really stored, and not that the codes survived because
        // nothing was written.
        session.insert(QStringLiteral("Equipment"), QStringLiteral("Parlour %1").arg(withCodes));
        const THttpResult result = SaveSession(session);
        ASSERT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 0) << result.Body.toStdString();
        const QJsonObject stored = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2);
        EXPECT_EQ(stored.value(QStringLiteral("Equipment")).toString(), QStringLiteral("Parlour %1").arg(withCodes));
        EXPECT_EQ(stored.value(QStringLiteral("ProgressItemCodes")).toArray(), before) << withCodes;
        EXPECT_FALSE(stored.contains(QStringLiteral("MCFrequencies"))) << "combo lists are not stored";
        // The farm overview still shows the session's progress band.
        const THttpResult progress = Call("GET", QStringLiteral("/mpr/progress"), {{QStringLiteral("MPRID"), QStringLiteral("2")}});
        ASSERT_EQ(progress.Status, 200);
        // One line for each code, so a lost code would show up here as a shorter band.
        EXPECT_EQ(progress.Object().value(QStringLiteral("ProgressLines")).toArray().size(), before.size()) << withCodes;
    }
    // A new session starts with the whole band.
    QJsonObject fresh = Call("GET", QStringLiteral("/mpr/editform"),
                             {{QStringLiteral("MPRID"), QStringLiteral("0")}, {QStringLiteral("FARMID"), QStringLiteral("1")}})
                            .Object();
    // With the codes taken out of the form, the server has to supply them itself; the expected
    // value is the complete code list.
    fresh.remove(QStringLiteral("ProgressItemCodes"));
    fresh.insert(QStringLiteral("MCDate"), StandInDateText(Day().addDays(3)));
    const THttpResult created = SaveSession(fresh);
    ASSERT_EQ(created.Object().value(QStringLiteral("Kind")).toInt(), 0) << created.Body.toStdString();
    // Kept as a double because it goes straight into Find as a JSON number.
    const double id = created.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("MPRID")).toDouble();
    EXPECT_EQ(Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), id).value(QStringLiteral("ProgressItemCodes")).toArray(),
              Store().Object(QStringLiteral("codelists")).value(QStringLiteral("ProgressItemCodes")).toArray());
}

TEST_F(SessionRoutesTest, RowsOfADateCarryTheCodeLists)
{
    const QJsonArray rows = Rows(1, Mpr1Day());
    // The size is asserted before first(), which needs a row.
    ASSERT_EQ(rows.size(), 8);
    const QJsonObject first = rows.first().toObject();
    EXPECT_EQ(first.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TMPRDailyYieldForm"));
    EXPECT_EQ(first.value(QStringLiteral("MCNullRemStatCodes")).toArray(), (QJsonArray{1, 50, 51, 52}));
    EXPECT_EQ(first.value(QStringLiteral("MCRemarkCodes")).toArray().size(), 3);
    EXPECT_EQ(first.value(QStringLiteral("ConfirmedCount")).toInt(), 1);
    // A day on which the session has no milking gives an empty list and status 200, as Rows
    // checks; only a date that cannot be read is a bad request.
    EXPECT_TRUE(Rows(1, Mpr1Day().addDays(1)).isEmpty());
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr/animals"),
                   {{QStringLiteral("MPRID"), QStringLiteral("1")}, {QStringLiteral("DATE"), QStringLiteral("yesterday")}})
                  .Status,
              400);
}

TEST_F(SessionRoutesTest, BatchSaveRefusesADoubledRackPositionAndWarnsOfUnconfirmedRows)
{
    QJsonArray rows = Rows(1, Mpr1Day());
    // Posts as staff. AConfirmed is the flag for the whole batch and is separate from each row's
    // own MilkYieldsConfirmed.
    auto post = [&](const QJsonArray &ARows, bool AConfirmed) {
        return Call("POST", QStringLiteral("/mpr/animals"), {}, QStringLiteral("staff"),
                    Body(QJsonObject{{QStringLiteral("Yields"), ARows}, {QStringLiteral("Confirmed"), AConfirmed}}));
    };
    // Row 3 takes row 2's first position.
    QJsonObject third = rows.at(2).toObject();
    // Qt's JSON classes return copies, so a changed yield has to be put back level by level: yield
    // into yields, yields into the row, the row into the batch.
    QJsonArray yields = third.value(QStringLiteral("Yields")).toArray();
    QJsonObject yield = yields.at(0).toObject();
    yield.insert(QStringLiteral("ROW_NR"), 3);
    yields.replace(0, yield);
    third.insert(QStringLiteral("Yields"), yields);
    // Works on a copy, because the unchanged rows are posted again further down.
    QJsonArray doubled = rows;
    doubled.replace(2, third);
    THttpResult result = post(doubled, true);
    ASSERT_EQ(result.Status, 200);
    EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 4);
    // The answer names the row at fault: ID 3 is the changed one.
    EXPECT_EQ(result.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ID")).toInt(), 3);
    // Only the doubled position counts: a stored row not posted holds it as well.
    result = post(QJsonArray{third}, true);
    EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 4);

    // The first row is reopened and gets a sampling order, so that the next post has something to
    // warn about and something new to store.
    QJsonObject open = rows.at(0).toObject();
    open.insert(QStringLiteral("MilkYieldsConfirmed"), false);
    QJsonArray order{QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TAnimalSamplingOrder")}, {QStringLiteral("OrderType"), 2}}};
    open.insert(QStringLiteral("Orders"), order);
    rows.replace(0, open);
    result = post(rows, false);
    // Kind 1 is a warning and not a refusal: the checks after this find the changes in the store.
    // The count is 1 because only the first row was reopened.
    EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 1);
    EXPECT_EQ(result.Object().value(QStringLiteral("Message")).toString(), QStringLiteral("1 rows are not confirmed."));
    const QJsonObject stored = Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), 1);
    EXPECT_FALSE(stored.value(QStringLiteral("MilkYieldsConfirmed")).toBool());
    EXPECT_EQ(stored.value(QStringLiteral("Orders")).toArray().first().toObject().value(QStringLiteral("OrderType")).toInt(), 2);
    // The code lists that came with the row were posted back with it and must be dropped before
    // storing.
    EXPECT_FALSE(stored.contains(QStringLiteral("MCRemarkCodes")));

    open.insert(QStringLiteral("MilkYieldsConfirmed"), true);
    rows.replace(0, open);
    // The same batch with the row confirmed again gives no warning.
    EXPECT_EQ(post(rows, true).Object().value(QStringLiteral("Kind")).toInt(), 0);
}

TEST_F(SessionRoutesTest, RemovingAnimalsAndDroppingUnsampledYields)
{
    // Animal 9 belongs to farm 2 and has no row in session 1, so three requested removals give two
    // removed animals, and 8 rows become 6.
    const QJsonArray body{QJsonObject{{QStringLiteral("AnimalID"), 2}, {QStringLiteral("MPRID"), 1}},
                          QJsonObject{{QStringLiteral("AnimalID"), 5}, {QStringLiteral("MPRID"), 1}},
                          QJsonObject{{QStringLiteral("AnimalID"), 9}, {QStringLiteral("MPRID"), 1}}};
    const THttpResult removed = Call("POST", QStringLiteral("/mpr/animals/delete"), {}, QStringLiteral("staff"), Body(body));
    ASSERT_EQ(removed.Status, 200);
    EXPECT_EQ(removed.Body, QByteArray("2 animals removed"));
    EXPECT_EQ(Rows(1, Mpr1Day()).size(), 6);
    // Session 2, milked 26 days before today on 2020-10-25, keeps its 8 rows: the removal applies
    // to the given session, not to the animal everywhere.
    EXPECT_EQ(Rows(2, Day().addDays(-26)).size(), 8);

    // Take the sample of one yield away: dropping removes exactly that yield.
    QJsonObject row = Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), 1);
    QJsonArray yields = row.value(QStringLiteral("Yields")).toArray();
    QJsonObject yield = yields.at(1).toObject();
    // A yield counts as unsampled once its rack, row and barcode are null. The row used is ID 1,
    // which the removal above left in place.
    for (const char *key : {"RACK_NUMBER", "ROW_NR", "Barcode"})
        yield.insert(QLatin1String(key), QJsonValue::Null);
    yields.replace(1, yield);
    row.insert(QStringLiteral("Yields"), yields);
    // Written directly to the store, which skips the checks of the batch save.
    Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"), row);
    const THttpResult dropped = Call("POST", QStringLiteral("/mpr/dropyieldsnosample"), {{QStringLiteral("MPRID"), QStringLiteral("1")}});
    EXPECT_EQ(dropped.Object().value(QStringLiteral("Message")).toString(), QStringLiteral("1 yields removed"));
    // One of the row's two yields is left; the row itself stays.
    EXPECT_EQ(Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), 1).value(QStringLiteral("Yields")).toArray().size(), 1);
    // The same body that staff could post is forbidden to a viewer.
    EXPECT_EQ(Call("POST", QStringLiteral("/mpr/animals/delete"), {}, QStringLiteral("viewer"), Body(body)).Status, 403);
}

TEST_F(SessionRoutesTest, RacksAreRenamedAndDeletedUnlessTheNewNumberIsInUse)
{
    // Session 2 gets a second rack: rows 1-4 in rack 3, rows 5-8 in rack 2.
    for (int id = 9; id <= 16; ++id) {
        // Rows 9 to 16 are the eight rows of session 2. The split falls after 12: row 12 goes to
        // rack 3 and row 13 to rack 2.
        QJsonObject row = Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), id);
        ASSERT_FALSE(row.isEmpty()) << id;
        QJsonArray yields = row.value(QStringLiteral("Yields")).toArray();
        for (int y = 0; y < yields.size(); ++y) {
            QJsonObject yield = yields.at(y).toObject();
            yield.insert(QStringLiteral("RACK_NUMBER"), id <= 12 ? 3 : 2);
            yields.replace(y, yield);
        }
        row.insert(QStringLiteral("Yields"), yields);
        Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"), row);
    }
    THttpResult result = Call("GET", QStringLiteral("/mpr/racknumbers"), {{QStringLiteral("MPRID"), QStringLiteral("2")}});
    ASSERT_EQ(result.Status, 200);
    QJsonArray racks = result.Array();
    ASSERT_EQ(racks.size(), 2);
    // The racks come in ascending order, and NewNR starts out equal to the current number, so an
    // entry posted back untouched asks for no change.
    EXPECT_EQ(racks.at(0).toObject().value(QStringLiteral("CurrentNR")).toInt(), 2);
    EXPECT_EQ(racks.at(1).toObject().value(QStringLiteral("NewNR")).toInt(), 3);

    // 3 -> 2 collides with rack 2 staying.
    QJsonObject three = racks.at(1).toObject();
    three.insert(QStringLiteral("NewNR"), 2);
    racks.replace(1, three);
    result = Call("POST", QStringLiteral("/mpr/racknumbers"), {}, QStringLiteral("staff"), Body(racks));
    EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 4);

    // Both changes go in one post: 3 becomes 5, which is free, and 2 is deleted.
    three.insert(QStringLiteral("NewNR"), 5);
    racks.replace(1, three);
    QJsonObject two = racks.at(0).toObject();
    two.insert(QStringLiteral("Delete"), true);
    racks.replace(0, two);
    result = Call("POST", QStringLiteral("/mpr/racknumbers"), {}, QStringLiteral("staff"), Body(racks));
    EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 0) << result.Body.toStdString();
    result = Call("GET", QStringLiteral("/mpr/racknumbers"), {{QStringLiteral("MPRID"), QStringLiteral("2")}});
    // Rack 5 alone remains, which shows the rename and the deletion together.
    ASSERT_EQ(result.Array().size(), 1);
    EXPECT_EQ(result.Array().at(0).toObject().value(QStringLiteral("CurrentNR")).toInt(), 5);
    // Row 16 was in rack 2. Deleting the rack clears the position but keeps the yield: with the
    // yield gone the lookup would give undefined, and isNull() is false for that.
    const QJsonObject deleted = Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), 16);
    EXPECT_TRUE(deleted.value(QStringLiteral("Yields")).toArray().at(0).toObject().value(QStringLiteral("ROW_NR")).isNull());
}

} // namespace
