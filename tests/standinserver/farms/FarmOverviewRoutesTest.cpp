// The farm overview's resources of the stand-in server over loopback HTTP: the overview form,
// session progress, account mail, uploads by content, EMM reload, rack positions, and the farm
// jobs whose end changes the world.

#include "../StandInTestSupport.h"

#include <QUrlQuery>

using namespace StandInTest;

namespace {

// Values of the Kind member in an answer's body. They are separate from the HTTP status: many
// refusals below come as status 200 with KindError, so a test has to check both.
constexpr int KindOK = 0;
constexpr int KindWarning = 1;
constexpr int KindError = 4;

// Adds to the server fixture requests with one query parameter, the envelope for uploads, and
// direct reads of the server's log and store. The tests take many expected values from the store
// instead of writing them out, so they follow the demo data when it changes.
class FarmOverviewRoutesTest : public TServerTest
{
protected:
    // AUser serves as both name and password, so this helper works for accounts whose password
    // equals their name. setQuery replaces the whole query of the URL, so a query written into
    // APath would be lost.
    THttpResult GetWith(const QString &APath, const QString &AName, const QString &AValue,
                        const QString &AUser = QStringLiteral("admin"))
    {
        QUrl url = Url(APath);
        url.setQuery(QUrlQuery{{AName, AValue}});
        return Send(FManager, "GET", url, {}, BasicAuth(AUser, AUser));
    }
    // The parameter travels in the query and the body stays empty, unlike Post, which sends a JSON
    // body. The call is made as admin.
    THttpResult PostWith(const QString &APath, const QString &AName, const QString &AValue)
    {
        QUrl url = Url(APath);
        url.setQuery(QUrlQuery{{AName, AValue}});
        return Send(FManager, "POST", url, {}, BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    }
    // Wraps a request's content the way the upload resources expect it: the content sits under
    // Data, beside a Kind of 0 and an empty Message.
    static QJsonObject Envelope(const QJsonObject &AData)
    {
        return QJsonObject{{QStringLiteral("Kind"), 0}, {QStringLiteral("Message"), QString()}, {QStringLiteral("Data"), AData}};
    }
    // The log entries of uploads to the resource.
    QList<QJsonObject> Uploads(const QString &APath)
    {
        QList<QJsonObject> result;
        // Keeps the order of the log, which callers rely on when they take last() as the upload
        // just made.
        for (const QJsonObject &entry : Server().Log())
            if (entry.value(QStringLiteral("upload")).toString() == APath)
                result.append(entry);
        return result;
    }
    // The latest dated session of the farm not after the server's today, from the store.
    qint64 LatestSessionOf(qint64 AFarmID)
    {
        // Stays 0 when the farm has no session with a valid date up to today, so 0 means "none" to
        // the callers.
        qint64 id = 0;
        QDate best;
        for (const QJsonValue &value : Server().Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject session = value.toObject();
            if (session.value(QStringLiteral("FarmID")).toInteger() != AFarmID)
                continue;
            // The first ten characters are the date part, so a value with a time, such as
            // 2024-05-01T08:00:00, is read as 2024-05-01. Text that is no date gives an invalid
            // QDate and is skipped below.
            const QDate day = QDate::fromString(session.value(QStringLiteral("MCDate")).toString().left(10), Qt::ISODate);
            // With >= a later entry wins over an earlier one of the same day: for two sessions
            // dated today, the one further on in the store is returned. A session dated tomorrow
            // is passed over, even if it is the newest.
            if (day.isValid() && day <= Server().Today() && (!best.isValid() || day >= best)) {
                best = day;
                id = session.value(QStringLiteral("MPRID")).toInteger();
            }
        }
        return id;
    }
};

TEST_F(FarmOverviewRoutesTest, OverviewFormCarriesFarmSettingsCodesSessionsAndProgress)
{
    const THttpResult answer = GetWith(QStringLiteral("/farms/overviewform"), QStringLiteral("FARMID"), QStringLiteral("1"));
    ASSERT_EQ(answer.Status, 200) << answer.Body.toStdString();
    const QJsonObject form = answer.Object();
    // The form is compared with the stored farm and settings records, read straight from the
    // store, so the test checks the mapping and not particular demo values.
    const QJsonObject farm = Server().Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), 1);
    const QJsonObject settings = Server().Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), 1);
    EXPECT_EQ(form.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TFarmOverviewForm"));
    EXPECT_EQ(form.value(QStringLiteral("UBN")), farm.value(QStringLiteral("UBN")));
    EXPECT_EQ(form.value(QStringLiteral("name")), farm.value(QStringLiteral("name")));
    // The form spells some members differently from the settings record: MILKINGSCOUNT comes from
    // MilkingsCount and Milking_Source from MilkingSource. JSON member names are case-sensitive,
    // so both spellings matter.
    EXPECT_EQ(form.value(QStringLiteral("MILKINGSCOUNT")), settings.value(QStringLiteral("MilkingsCount")));
    EXPECT_EQ(form.value(QStringLiteral("Milking_Source")), settings.value(QStringLiteral("MilkingSource")));
    EXPECT_EQ(form.value(QStringLiteral("MILKING1_START")), settings.value(QStringLiteral("MILKING1_START")));
    EXPECT_FALSE(form.value(QStringLiteral("CountryCodes")).toArray().isEmpty());
    EXPECT_FALSE(form.value(QStringLiteral("SamplingInputCodes")).toArray().isEmpty());

    // Sessions oldest first; the progress is that of the latest not after today.
    const QJsonArray list = form.value(QStringLiteral("MPRList")).toArray();
    // With fewer than two sessions the loop below would compare nothing and the order would go
    // untested.
    ASSERT_GE(list.size(), 2);
    // The dates are compared as text, which gives the order in time because ISO dates put the year
    // first. Two sessions on the same day are allowed.
    for (int i = 1; i < list.size(); ++i)
        EXPECT_LE(list[i - 1].toObject().value(QStringLiteral("MCDate")).toString(),
                  list[i].toObject().value(QStringLiteral("MCDate")).toString());
    const QJsonObject progress = form.value(QStringLiteral("MPRProgress")).toObject();
    // The last session in the list may lie in the future, so the expected one is worked out from
    // the store against the server's own today.
    EXPECT_EQ(progress.value(QStringLiteral("MPRID")).toInteger(), LatestSessionOf(1));
    EXPECT_FALSE(progress.value(QStringLiteral("ProgressLines")).toArray().isEmpty());
}

TEST_F(FarmOverviewRoutesTest, OverviewFormAnswersByFarm)
{
    // Each row is one request: the farm asked for, the user asking, the expected status, and
    // whether the form has progress. HasProgress counts just for rows with status 200.
    const struct
    {
        QString FarmID;
        QString User;
        int Status;
        bool HasProgress;
    } cases[] = {
        {QStringLiteral("2"), QStringLiteral("admin"), 200, true},
        {QStringLiteral("4"), QStringLiteral("admin"), 200, false},   // no sessions: no progress
        {QStringLiteral("99"), QStringLiteral("admin"), 404, false},
        {QStringLiteral("x"), QStringLiteral("admin"), 400, false},
        {QStringLiteral("2"), QStringLiteral("farmer"), 403, false},  // another farm's user
        {QStringLiteral("1"), QStringLiteral("farmer"), 200, true},
    };
    for (const auto &c : cases) {
        // Names the farm and user in a failure message, since all rows share the same checks.
        SCOPED_TRACE((c.FarmID + QLatin1Char(' ') + c.User).toStdString());
        const THttpResult answer = GetWith(QStringLiteral("/farms/overviewform"), QStringLiteral("FARMID"), c.FarmID, c.User);
        EXPECT_EQ(answer.Status, c.Status);
        if (c.Status == 200) {
            // Tests that the member is present, not what it holds: a farm without sessions gets a
            // form with no MPRProgress at all, rather than an empty one.
            EXPECT_EQ(answer.Object().contains(QStringLiteral("MPRProgress")), c.HasProgress);
        }
    }
}

TEST_F(FarmOverviewRoutesTest, ProgressLinesFollowTheSessionsCodes)
{
    // A session with one code done, one not applicable and one open.
    QJsonObject session = Server().Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 3);
    // Stops here if the demo data has no session 3, because the changes below would otherwise
    // store a record without its other members.
    ASSERT_FALSE(session.isEmpty());
    // The numbers are codes: 1 is listed as done, 2 as not applicable, and the third code is in
    // neither list. That gives the three states checked below: true, absent and false.
    session.insert(QStringLiteral("ProgressItems"), QJsonArray{1});
    session.insert(QStringLiteral("NullableProgressCodes"), QJsonArray{2});
    // Writes the changed session back under its MPRID. This has to come before the request, as the
    // server works out the progress from the stored record.
    Server().Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);

    const THttpResult answer = GetWith(QStringLiteral("/mpr/progress"), QStringLiteral("MPRID"), QStringLiteral("3"));
    ASSERT_EQ(answer.Status, 200);
    const QJsonArray lines = answer.Object().value(QStringLiteral("ProgressLines")).toArray();
    const QJsonArray codes = session.value(QStringLiteral("ProgressItemCodes")).toArray();
    // There is one line for each code of the session, in the same order, which is what lets the
    // checks below pair lines and codes by index.
    ASSERT_EQ(lines.size(), codes.size());
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].toObject().value(QStringLiteral("Complete")).toBool());
    // A null member is left out of the answer: the reader sees null.
    EXPECT_TRUE(lines[1].toObject().value(QStringLiteral("Complete")).isUndefined());
    // Compared with a JSON false and not through toBool(), which also gives false for a missing
    // member and so could not tell an open code from one that is not applicable.
    EXPECT_EQ(lines[2].toObject().value(QStringLiteral("Complete")), QJsonValue(false));
    EXPECT_EQ(lines[0].toObject().value(QStringLiteral("Description")), codes[0].toObject().value(QStringLiteral("description1")));
    EXPECT_EQ(answer.Object().value(QStringLiteral("MPRID")).toInteger(), 3);

    EXPECT_EQ(GetWith(QStringLiteral("/mpr/progress"), QStringLiteral("MPRID"), QStringLiteral("999")).Status, 404);
}

TEST_F(FarmOverviewRoutesTest, MailAccountNeedsTheFarmsAddress)
{
    const THttpResult ok = Post(QStringLiteral("/user/farm"),
                                QJsonObject{{QStringLiteral("UBN"), QStringLiteral("1234567")},
                                            {QStringLiteral("Email"), QStringLiteral("farm1@example.org")}});
    ASSERT_EQ(ok.Status, 200);
    EXPECT_EQ(ok.Object().value(QStringLiteral("Kind")).toInt(), KindOK);
    EXPECT_TRUE(ok.Object().value(QStringLiteral("Message")).toString().contains(QStringLiteral("farm1@example.org")));
    const THttpResult none = Post(QStringLiteral("/user/farm"), QJsonObject{{QStringLiteral("UBN"), QStringLiteral("1234567")}});
    ASSERT_EQ(none.Status, 200);
    // A missing address is reported inside a normal answer: status 200 with KindError in the body.
    EXPECT_EQ(none.Object().value(QStringLiteral("Kind")).toInt(), KindError);
    // This body has no address either, yet the answer is 403 and not a 200 with KindError: the
    // user's rights are decided before the content is looked at.
    EXPECT_EQ(Post(QStringLiteral("/user/farm"), QJsonObject{{QStringLiteral("UBN"), QStringLiteral("1")}},
                   QStringLiteral("viewer"), QStringLiteral("viewer")).Status, 403);
}

TEST_F(FarmOverviewRoutesTest, UploadsAreDecodedAndAnsweredByContent)
{
    const struct
    {
        QString Path;
        // The raw bytes, before Base64. The robot row gives its length, 9, because its content
        // starts with a zero byte, where a plain C string would end. The 9 bytes include the
        // literal's closing zero.
        QByteArray Content;
        // For /mcresult the text decides the kind: a file starting with WARNING gives 1, one
        // starting with ERROR gives 4, and ordinary rows give 0. Empty content is an error for
        // both resources.
        int Kind;
    } cases[] = {
        {QStringLiteral("/mcresult"), QByteArray("barcode;fat\n1;4.1\n2;4.3\n"), KindOK},
        {QStringLiteral("/mcresult"), QByteArray("WARNING: one barcode unknown\n"), KindWarning},
        {QStringLiteral("/mcresult"), QByteArray("ERROR\n"), KindError},
        {QStringLiteral("/mcresult"), QByteArray(), KindError},
        {QStringLiteral("/vms"), QByteArray("\x00\x01robot\xff", 9), KindOK},
        {QStringLiteral("/vms"), QByteArray(), KindError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.Path + QLatin1Char(' ') + QString::fromLatin1(c.Content)).toStdString());
        // The log grows through the loop and several rows use the same path, so the new upload is
        // recognised by the count going up by one.
        const int before = Uploads(c.Path).size();
        QJsonObject file{{QStringLiteral("FarmID"), 1}, {QStringLiteral("FileName"), QStringLiteral("file.txt")}};
        // An empty file is sent as a missing FileContent member, not as an empty string.
        if (!c.Content.isEmpty())
            file.insert(QStringLiteral("FileContent"), QString::fromLatin1(c.Content.toBase64()));
        const THttpResult answer = Post(c.Path, Envelope(file));
        ASSERT_EQ(answer.Status, 200) << answer.Body.toStdString();
        EXPECT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), c.Kind);
        EXPECT_FALSE(answer.Object().value(QStringLiteral("Message")).toString().isEmpty());
        const QList<QJsonObject> uploads = Uploads(c.Path);
        // Refused uploads are logged too, so the count rises by one for the rows with KindError as
        // well.
        ASSERT_EQ(uploads.size(), before + 1);
        // The log holds the decoded content, encoded again as Base64 for JSON. Comparing bytes
        // shows that zero bytes and bytes above 127 survive. For an empty upload both sides are
        // empty.
        EXPECT_EQ(QByteArray::fromBase64(uploads.last().value(QStringLiteral("bytes")).toString().toLatin1()), c.Content);
        // The robot file names the farm's latest session.
        if (c.Path == QLatin1String("/vms") && c.Kind == KindOK) {
            // The file was sent for farm 1, so the session named in the answer must be that farm's
            // latest one up to today.
            EXPECT_EQ(answer.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("MPRID")).toInteger(),
                      LatestSessionOf(1));
        }
    }
    // A farm without sessions has nothing to read a robot file into.
    const THttpResult none = Post(QStringLiteral("/vms"),
                                  Envelope(QJsonObject{{QStringLiteral("FarmID"), 4},
                                                       {QStringLiteral("FileContent"), QStringLiteral("YQ==")}}));
    // The content sent is not empty, so the error comes from farm 4 having no session, not from
    // the file.
    EXPECT_EQ(none.Object().value(QStringLiteral("Kind")).toInt(), KindError);
    EXPECT_FALSE(none.Object().value(QStringLiteral("Data")).toObject().contains(QStringLiteral("MPRID")));
}

TEST_F(FarmOverviewRoutesTest, EmmUploadKeepsItsText)
{
    // Unlike the other uploads, this one travels as plain text and not as Base64. The é checks
    // that characters outside ASCII survive the trip through JSON.
    const QString text = QStringLiteral("Koe;Melk\nCafé;12,5\n");
    const THttpResult answer = Post(QStringLiteral("/EMM"), Envelope(QJsonObject{{QStringLiteral("FileContent"), text}}));
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), KindOK);
    // Exactly one entry is expected, so first() below is the upload just made.
    ASSERT_EQ(Uploads(QStringLiteral("/EMM")).size(), 1);
    EXPECT_EQ(Uploads(QStringLiteral("/EMM")).first().value(QStringLiteral("text")).toString(), text);
    const THttpResult empty = Post(QStringLiteral("/EMM"), Envelope(QJsonObject{}));
    EXPECT_EQ(empty.Object().value(QStringLiteral("Kind")).toInt(), KindError);
}

TEST_F(FarmOverviewRoutesTest, ReloadAndRackPositionsNeedAKnownSession)
{
    // Both resources must answer alike: 200 for a stored session, 404 for a number that is not
    // stored, and 400 for a value that is no number.
    for (const QString &path : {QStringLiteral("/emm/reload"), QStringLiteral("/crvracks")}) {
        SCOPED_TRACE(path.toStdString());
        const THttpResult ok = PostWith(path, QStringLiteral("MPRID"), QStringLiteral("1"));
        ASSERT_EQ(ok.Status, 200);
        EXPECT_EQ(ok.Object().value(QStringLiteral("Kind")).toInt(), KindOK);
        EXPECT_FALSE(ok.Object().value(QStringLiteral("Message")).toString().isEmpty());
        EXPECT_EQ(PostWith(path, QStringLiteral("MPRID"), QStringLiteral("999")).Status, 404);
        EXPECT_EQ(PostWith(path, QStringLiteral("MPRID"), QStringLiteral("")).Status, 400);
    }
}

TEST_F(FarmOverviewRoutesTest, FinishedJobsChangeTheWorld)
{
    // Reads the store anew on each call, so it can serve as the condition of a wait. The key is a
    // parameter because animals spell it FARMID and sessions FarmID.
    const auto countOf = [this](const QString &ADocument, const QString &AKey, qint64 AFarmID) {
        int count = 0;
        for (const QJsonValue &value : Server().Store().Array(ADocument))
            if (value.toObject().value(AKey).toInteger() == AFarmID)
                ++count;
        return count;
    };
    // Farm 4 must start without animals, so that a count of 1 later can come from the job alone.
    ASSERT_EQ(countOf(QStringLiteral("animals"), QStringLiteral("FARMID"), 4), 0);
    const int sessions = countOf(QStringLiteral("mprs"), QStringLiteral("FarmID"), 4);

    TPushClient client;
    const QString channel = QStringLiteral("5A0B2C3D4E5F40718293A4B5C6D7E8F9");
    // The client subscribes before the first job is posted, so that messages the job sends early
    // are not missed.
    ASSERT_TRUE(OpenAndSubscribe(client, channel));
    // Reckoned from the server's today and not the machine's, as the server uses its own date to
    // tell past sessions from coming ones.
    const QString checkDate = Server().Today().addDays(7).toString(Qt::ISODate);
    const THttpResult animals = Post(QStringLiteral("/farms/refreshanimals"),
                                     QJsonObject{{QStringLiteral("WSCallBackID"), channel}, {QStringLiteral("FarmID"), 4},
                                                 {QStringLiteral("TargetID"), QStringLiteral("4567890")}});
    ASSERT_EQ(animals.Status, 200);
    // fromString gives a null id for text that is not a UUID, so this checks the form of WorkerID
    // as well as its presence.
    EXPECT_FALSE(QUuid::fromString(animals.Object().value(QStringLiteral("WorkerID")).toString()).isNull());
    // The answer to the POST does not mean the job has ended, so the store is polled for up to
    // WaitMs. qWaitFor keeps the event loop running meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countOf(QStringLiteral("animals"), QStringLiteral("FARMID"), 4) == 1; }, WaitMs));

    const THttpResult mprs = Post(QStringLiteral("/farms/refreshmprs"),
                                  QJsonObject{{QStringLiteral("WSCallBackID"), channel}, {QStringLiteral("FarmID"), 4},
                                              {QStringLiteral("CheckDate"), checkDate}});
    ASSERT_EQ(mprs.Status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return countOf(QStringLiteral("mprs"), QStringLiteral("FarmID"), 4) == sessions + 1; }, WaitMs));
    const THttpResult form = GetWith(QStringLiteral("/farms/overviewform"), QStringLiteral("FARMID"), QStringLiteral("4"));
    const QJsonArray list = form.Object().value(QStringLiteral("MPRList")).toArray();
    ASSERT_FALSE(list.isEmpty());
    // The list runs from oldest to newest, so the session a week ahead must be its last entry.
    EXPECT_EQ(list.last().toObject().value(QStringLiteral("MCDate")).toString(), checkDate);

    // A failing job changes nothing.
    TStandInJobScript failing;
    failing.Fail = true;
    failing.IntervalMs = 5;
    // Replaces the job's script for this path, so it has to be set before the next POST and after
    // the successful run above.
    Server().SetJobScript(QStringLiteral("/farms/refreshanimals"), failing);
    const int animalCount = Server().Store().Array(QStringLiteral("animals")).size();
    // The channel already holds messages of the first two jobs. This count marks where those of
    // the failing job begin.
    const int published = client.Published(channel).size();
    ASSERT_EQ(Post(QStringLiteral("/farms/refreshanimals"),
                   QJsonObject{{QStringLiteral("WSCallBackID"), channel}, {QStringLiteral("FarmID"), 2}}).Status, 200);
    // Both conditions are needed: a new message shows that this job ran, and a running count of 0
    // shows that it is over. Checking the store earlier could miss a change still to come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server().RunningJobCount() == 0 && client.Published(channel).size() > published; }, WaitMs));
    // Counts the animals of all farms, so an addition to any farm, not just farm 2, would fail the
    // test.
    EXPECT_EQ(Server().Store().Array(QStringLiteral("animals")).size(), animalCount);
}

} // namespace
