// The login lock kept in the user record: five failed logins in a row set "FailedLogins" back
// to 0 and "NextAttempt" a minute ahead, and every login before "NextAttempt" is refused. The
// row and the lock belong to the address the logins came from.

#include "../StandInTestSupport.h"
#include "uStandInWorld.h"

using namespace StandInTest;

namespace {

QJsonObject UserRecord(TStandInServer &AServer, const QString &AName)
{
    return AServer.Store().FindUser(AName);
}

// The status of one login sent on a connection of its own from AFrom, an address of the
// loopback range (127.0.0.0/8 all reaches this machine); 0 when none came.
int LoginFrom(quint16 APort, const QString &AFrom, const QString &AUser, const QString &APassword)
{
    TRawClient client;
    if (!client.Socket().bind(QHostAddress(AFrom), 0) || !client.Connect(APort))
        return 0;
    const QByteArray body = R"({"ClassName":"TKRDLoginRequest","ClientType":0})";
    client.Write("POST /restapi/V1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + BasicAuth(AUser, APassword)
                 + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\n\r\n" + body);
    const QByteArray answer = client.ReadAnswers(1);
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

} // namespace

TEST_F(TServerTest, FiveFailedLoginsInARowLockTheLoginUntilNextAttempt)
{
    const QJsonObject body{{QStringLiteral("ClassName"), QStringLiteral("TKRDLoginRequest")}, {QStringLiteral("ClientType"), 0}};
    const auto login = [&](const QString &APassword) {
        return Post(QStringLiteral("/login"), body, QStringLiteral("staff"), APassword).Status;
    };
    const QString unlocked = UserRecord(Server(), QStringLiteral("staff")).value(QStringLiteral("NextAttempt")).toString();

    // Four in a row count; a good login ends the row.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(login(QStringLiteral("wrong")), 401);
        EXPECT_EQ(UserRecord(Server(), QStringLiteral("staff")).value(QStringLiteral("FailedLogins")).toInt(), i);
    }
    EXPECT_EQ(UserRecord(Server(), QStringLiteral("staff")).value(QStringLiteral("NextAttempt")).toString(), unlocked);
    EXPECT_EQ(login(QStringLiteral("staff")), 200);
    EXPECT_EQ(UserRecord(Server(), QStringLiteral("staff")).value(QStringLiteral("FailedLogins")).toInt(), 0);

    // The fifth in a row locks for a minute.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(login(QStringLiteral("wrong")), 401);
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject locked = UserRecord(Server(), QStringLiteral("staff"));
    EXPECT_EQ(locked.value(QStringLiteral("FailedLogins")).toInt(), 0);
    const std::optional<QDateTime> next = StandInParseDateTime(locked.value(QStringLiteral("NextAttempt")).toString());
    ASSERT_TRUE(next.has_value()) << locked.value(QStringLiteral("NextAttempt")).toString().toStdString();
    EXPECT_NEAR(now.msecsTo(*next), 60 * 1000, 5000);

    // Before it, even the right password is refused, as any wrong login is (and what is tried
    // then does not count); other users log in as before.
    const THttpResult refused = Send(FManager, "POST", Url(QStringLiteral("/login")), "{}",
                                     BasicAuth(QStringLiteral("staff"), QStringLiteral("staff")));
    EXPECT_EQ(refused.Status, 401);
    EXPECT_EQ(refused.Header("WWW-Authenticate"), QByteArray("Basic realm=\"restapi\""));
    EXPECT_EQ(Get(QStringLiteral("/version"), QStringLiteral("staff"), QStringLiteral("staff")).Status, 401);
    EXPECT_EQ(login(QStringLiteral("wrong")), 401);
    EXPECT_EQ(UserRecord(Server(), QStringLiteral("staff")).value(QStringLiteral("FailedLogins")).toInt(), 0);
    EXPECT_EQ(Get(QStringLiteral("/version")).Status, 200);
    EXPECT_EQ(Server().Requests("POST", QStringLiteral("/login")).last().value(QStringLiteral("status")).toInt(), 401);

    // Once "NextAttempt" has passed, the right password logs in again.
    QJsonObject passed = locked;
    passed.insert(QStringLiteral("NextAttempt"), StandInDateTimeText(now.addSecs(-1)));
    Server().Store().Upsert(QStringLiteral("users"), QStringLiteral("Id"), passed);
    EXPECT_EQ(login(QStringLiteral("staff")), 200);
}

TEST_F(TServerTest, ALockFromOneAddressKeepsTheRightPasswordOutFromThereOnly)
{
    const quint16 port = FThread->Port();
    const QString stranger = QStringLiteral("127.0.0.2");
    const QString admin = QStringLiteral("admin");

    // Failures from two addresses do not add up: four from each lock neither.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(LoginFrom(port, stranger, admin, QStringLiteral("wrong")), 401);
        ASSERT_EQ(LoginFrom(port, QStringLiteral("127.0.0.3"), admin, QStringLiteral("wrong")), 401);
    }
    EXPECT_EQ(LoginFrom(port, QStringLiteral("127.0.0.3"), admin, admin), 200);

    // The fifth from the stranger's address locks the admin there, for a minute.
    ASSERT_EQ(LoginFrom(port, stranger, admin, QStringLiteral("wrong")), 401);
    EXPECT_EQ(LoginFrom(port, stranger, admin, admin), 401);
    const std::optional<QDateTime> next =
        StandInParseDateTime(UserRecord(Server(), admin).value(QStringLiteral("NextAttempt")).toString());
    ASSERT_TRUE(next.has_value());
    EXPECT_NEAR(QDateTime::currentDateTime().msecsTo(*next), 60 * 1000, 5000);

    // Elsewhere the right password logs in, through the client's own requests too, and what is
    // tried elsewhere neither ends nor extends the stranger's lock.
    EXPECT_EQ(LoginFrom(port, QStringLiteral("127.0.0.1"), admin, admin), 200);
    EXPECT_EQ(Post(QStringLiteral("/login"), QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDLoginRequest")},
                                                         {QStringLiteral("ClientType"), 0}})
                  .Status,
              200);
    EXPECT_EQ(LoginFrom(port, QStringLiteral("127.0.0.3"), admin, admin), 200);
    EXPECT_EQ(LoginFrom(port, QStringLiteral("127.0.0.1"), admin, QStringLiteral("wrong")), 401);
    EXPECT_EQ(LoginFrom(port, stranger, admin, admin), 401);
    EXPECT_EQ(Get(QStringLiteral("/version"), admin, admin).Status, 200);

    // Moving "NextAttempt" back ends the lock there too.
    QJsonObject passed = UserRecord(Server(), admin);
    passed.insert(QStringLiteral("NextAttempt"), StandInDateTimeText(QDateTime::currentDateTime().addSecs(-1)));
    Server().Store().Upsert(QStringLiteral("users"), QStringLiteral("Id"), passed);
    EXPECT_EQ(LoginFrom(port, stranger, admin, admin), 200);
}
