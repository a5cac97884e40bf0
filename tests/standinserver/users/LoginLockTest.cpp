// The login lock kept in the user record: five failed logins in a row set "FailedLogins" back
// to 0 and "NextAttempt" a minute ahead, and every login before "NextAttempt" is refused.

#include "../StandInTestSupport.h"
#include "uStandInWorld.h"

using namespace StandInTest;

namespace {

QJsonObject UserRecord(TStandInServer &AServer, const QString &AName)
{
    return AServer.Store().FindUser(AName);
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
