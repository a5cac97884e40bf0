// Every route that changes the world or starts work refuses the read-only accounts (403) and
// changes nothing; the server's log holds no credentials and no passwords, keeps only a head of
// large bodies, and its file is the owner's; a request that trickles in is cut off at its
// overall time, however steadily its bytes arrive.

#include "../StandInTestSupport.h"
#include "uStandInSafety.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace StandInTest;

namespace {

struct TWriteCase
{
    const char *Verb;
    const char *Path;
    const char *Query;   // "NAME=VALUE", or empty
};

// Every write route of the stand-in server, with a body it would otherwise act on or refuse.
const TWriteCase WriteCases[] = {
    {"POST", "/sampler", ""},
    {"DELETE", "/sampler", "SAMPLERID=1"},
    {"POST", "/farms/animals/editform", ""},
    {"POST", "/farms/editform", ""},
    {"POST", "/farms/settingsform", ""},
    {"DELETE", "/farms", "FARMID=1"},
    {"POST", "/external/farm/update", "FARMID=1"},
    {"POST", "/farms/animals", "FARMID=1"},
    {"POST", "/mpr/publish", "MPRID=1"},
    {"POST", "/mpr/mail", ""},
    {"POST", "/labresults/orders", "MPRID=1"},
    {"POST", "/user/farm", "FARMID=1"},
    {"POST", "/mcresult", ""},
    {"POST", "/EMM", ""},
    {"POST", "/vms", ""},
    {"POST", "/emm/reload", ""},
    {"POST", "/crvracks", "MPRID=1"},
    {"POST", "/farms/refreshanimals", ""},
    {"POST", "/farms/refreshmilkings", ""},
    {"POST", "/farms/refreshmprs", ""},
    {"POST", "/labresults/synchronize", "WSCallbackID=c1"},
    {"POST", "/basisrund", ""},
    {"POST", "/worker/terminate", ""},
    {"POST", "/mpr/editform", ""},
    {"POST", "/mpr/dropyieldsnosample", "MPRID=1"},
    {"POST", "/mpr/animals", "MPRID=1"},
    {"POST", "/mpr/animals/delete", "MPRID=1"},
    {"POST", "/mpr/racknumbers", "MPRID=1"},
    {"DELETE", "/mpr", "MPRID=1"},
    {"POST", "/mpr/report", ""},
    {"POST", "/settings", ""},
    {"POST", "/conceptionservices", ""},
    {"DELETE", "/conceptionservices", "ID=1"},
    {"POST", "/company/editform", ""},
    {"POST", "/user", ""},
    {"DELETE", "/user", "USERID=2"},
    {"POST", "/group", ""},
    {"DELETE", "/group", "GROUPID=2"},
    // Not a write, but it carries the services' passwords.
    {"GET", "/conceptionservices", ""},
};

class WriteRightsAndLogTest : public TServerTest
{
protected:
    // Every document of the store, as one text: a refused request leaves it as it was.
    QByteArray World()
    {
        QJsonObject all;
        for (const QString &name : Server().Store().Names())
            all.insert(name, Server().Store().Value(name));
        return QJsonDocument(all).toJson(QJsonDocument::Compact);
    }
    THttpResult Call(const TWriteCase &ACase, const QString &AUser)
    {
        QUrl url = Url(QString::fromLatin1(ACase.Path));
        if (*ACase.Query)
            url.setQuery(QString::fromLatin1(ACase.Query));
        // A body the route would act on: the farm, session and record ids of the demo world.
        const QJsonObject body{{QStringLiteral("Data"), QJsonObject{{QStringLiteral("ID"), 1},
                                                                    {QStringLiteral("Name"), QStringLiteral("x")}}},
                               {QStringLiteral("FarmID"), 1},
                               {QStringLiteral("MPRID"), 1},
                               {QStringLiteral("WSCallBackID"), QStringLiteral("c1")},
                               {QStringLiteral("WorkerID"), QStringLiteral("{00000000-0000-0000-0000-000000000001}")}};
        const QByteArray bytes = QByteArray(ACase.Verb) == "GET" ? QByteArray()
                                                                 : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return Send(FManager, ACase.Verb, url, bytes, BasicAuth(AUser, AUser));
    }
};

TEST_F(WriteRightsAndLogTest, EveryWriteRouteRefusesTheReadOnlyAccounts)
{
    const QByteArray before = World();
    for (const char *user : {"viewer", "farmer"}) {
        for (const TWriteCase &c : WriteCases) {
            SCOPED_TRACE(::testing::Message() << user << " " << c.Verb << " " << c.Path);
            const THttpResult result = Call(c, QString::fromLatin1(user));
            EXPECT_EQ(result.Status, 403) << result.Body.constData();
            EXPECT_EQ(World(), before);
            EXPECT_EQ(Server().RunningJobCount(), 0);
        }
    }
    // The rights are checked, not the routes broken: the administrator reads the services.
    EXPECT_EQ(Call({"GET", "/conceptionservices", ""}, QStringLiteral("admin")).Status, 200);
}

// Routes that take a POST only to read: a search or a report asked for with a body.
const char *const ReadsByPost[] = {
    "POST /login",           "POST /mcresult/overviewreport", "POST /mpr/overview/icarfrequency", "POST /mpr/preview",
    "POST /planning/planned", "POST /planning/unplanned",      "POST /planning/report",
};

TEST_F(WriteRightsAndLogTest, TheTableHoldsEveryWriteRouteOfTheServer)
{
    QStringList listed;
    for (const TWriteCase &c : WriteCases)
        listed << QString::fromLatin1(c.Verb) + QLatin1Char(' ') + QString::fromLatin1(c.Path);
    for (const char *read : ReadsByPost)
        listed << QString::fromLatin1(read);
    const QStringList routes = Server().RouteNames();
    EXPECT_GT(routes.size(), 40);
    for (const QString &route : routes) {
        if (route.startsWith(QLatin1String("GET ")))
            continue;
        EXPECT_TRUE(listed.contains(route)) << route.toStdString() << " is checked for the write right by no case";
    }
}

TEST_F(WriteRightsAndLogTest, TheLogHoldsNoPasswordAndNoCredentials)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString logFile = folder.filePath(QStringLiteral("standin.log"));
    TStandInOptions options;
    options.DataFolder = TStandInServer::DemoDataFolder();
    options.LogFile = logFile;
    TStandInServerThread logged(options);
    QString error;
    ASSERT_TRUE(logged.Start(&error)) << error.toStdString();

    const QString secret = QStringLiteral("Zeer-Geheim-42");
    const QJsonObject user{{QStringLiteral("Data"),
                            QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDUser")},
                                        {QStringLiteral("UserName"), QStringLiteral("newcomer")},
                                        {QStringLiteral("Email"), QStringLiteral("newcomer@example.com")},
                                        {QStringLiteral("GROUPID"), 2},
                                        {QStringLiteral("Password"), secret}}}};
    const THttpResult saved = Send(FManager, "POST", logged.Url(QStringLiteral("/user")),
                                   QJsonDocument(user).toJson(QJsonDocument::Compact),
                                   BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    ASSERT_EQ(saved.Status, 200) << saved.Body.constData();
    // The new account works: the password reached the store whole.
    EXPECT_EQ(Send(FManager, "GET", logged.Url(QStringLiteral("/version")), {}, BasicAuth(QStringLiteral("newcomer"), secret)).Status,
              200);
    // A large body is logged by its head and size.
    const QByteArray large(3 * 1024 * 1024, 'a');
    Send(FManager, "POST", logged.Url(QStringLiteral("/settings")), "\"" + large + "\"",
         BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));

    const QByteArray credentials[] = {
        BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")).mid(6),
        BasicAuth(QStringLiteral("newcomer"), secret).mid(6),
    };
    QByteArray memory;
    for (const QJsonObject &entry : logged.Server().Log())
        memory += QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    for (const QByteArray &text : {memory, written}) {
        EXPECT_FALSE(text.contains(secret.toUtf8()));
        for (const QByteArray &credential : credentials)
            EXPECT_FALSE(text.contains(credential)) << credential.constData();
        EXPECT_LT(text.size(), 1024 * 1024);
    }
    // What was sent can still be told: the user, the body's other members, a fingerprint.
    const QList<QJsonObject> posts = logged.Server().Requests("POST", QStringLiteral("/user"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().value(QStringLiteral("user")).toString(), QStringLiteral("admin"));
    EXPECT_TRUE(posts.first().value(QStringLiteral("body")).toString().contains(QStringLiteral("newcomer@example.com")));
    EXPECT_EQ(posts.first().value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString(),
              StandInLoggedAuthorization(BasicAuth(QStringLiteral("admin"), QStringLiteral("admin"))));
    const QList<QJsonObject> settings = logged.Server().Requests("POST", QStringLiteral("/settings"));
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(settings.first().value(QStringLiteral("bodySize")).toDouble(), double(large.size() + 2));
    EXPECT_TRUE(settings.first().value(QStringLiteral("bodyCut")).toBool());

    EXPECT_EQ(QFile::permissions(logFile) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                             | QFileDevice::WriteOther | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(WriteRightsAndLogTest, ATricklingRequestIsCutOffAtItsOverallTime)
{
    const int former = StandInRequestTimeoutMs();
    SetStandInRequestTimeoutMs(1500);
    // A byte every 200 ms never lets the idle timer run out; the request's clock does.
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    const QByteArray request = "GET /restapi/V1/version HTTP/1.1\r\nHost: x\r\nX-Padding: "
                             + QByteArray(200, 'p') + "\r\n\r\n";
    QElapsedTimer clock;
    clock.start();
    bool closed = false;
    for (int i = 0; i < request.size() && clock.elapsed() < 10000; ++i) {
        client.Write(request.mid(i, 1));
        if (client.WaitClosed(200)) {
            closed = true;
            break;
        }
    }
    const qint64 elapsed = clock.elapsed();
    SetStandInRequestTimeoutMs(former);
    EXPECT_TRUE(closed);
    EXPECT_GE(elapsed, 1200);
    EXPECT_LT(elapsed, 6000);
    EXPECT_TRUE(client.Received().startsWith("HTTP/1.1 408")) << client.Received().constData();
    // A request that arrives in time is answered as ever.
    EXPECT_EQ(Get(QStringLiteral("/version")).Status, 200);
}

} // namespace
