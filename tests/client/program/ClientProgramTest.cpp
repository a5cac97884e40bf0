// The real program against the stand-in server: a logged-in start, and a second start that
// only wakes the first one.

#include "ProgramTestSupport.h"
#include "uStandInSafety.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Both processes are members, so TearDown can end them however the test left off.
class ClientProgramTest : public TProgramTest
{
protected:
    void TearDown() override
    {
        // The first copy is still running even when the test passes. Both must be gone before the
        // base class takes its part down.
        for (QProcess *process : {&FFirst, &FSecond})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        TProgramTest::TearDown();
    }

    void Prepare(QProcess &AProcess)
    {
        PrepareProgram(AProcess);
        // The program's error output appears in the test's own, which helps when a start fails on
        // a build machine.
        AProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    // Takes the path without its prefix: "/version" looks for "/restapi/V1/version". One logged
    // request is enough.
    bool Requested(const QByteArray &AVerb, const QString &APath)
    {
        return !FServer->Server().Requests(AVerb, QStringLiteral("/restapi/V1") + APath).isEmpty();
    }

    QProcess FFirst;
    QProcess FSecond;
};

TEST_F(ClientProgramTest, StartsLoggedInAndASecondCopyOnlyWakesTheFirst)
{
    Prepare(FFirst);
    FFirst.start();
    ASSERT_TRUE(FFirst.waitForStarted(10000));
    // The three signs may come in any order; the wait ends when all of them are there.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return Requested("GET", QStringLiteral("/company/editform")) && Requested("GET", QStringLiteral("/version"))
                && !FServer->Server().IdentificationTexts().isEmpty();
        },
        30000))
        << "the program did not get through its start";

    // Exactly one login is expected, so a repeated one fails the test too.
    const QList<QJsonObject> logins = FServer->Server().Requests("POST", QStringLiteral("/restapi/V1/login"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"ClassName\":\"TKRDLoginRequest\",\"ClientType\":0}"));
    // The expected value goes through the same function that gives the logged form of the header,
    // so it is not compared as raw text.
    EXPECT_EQ(logins[0].value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString(),
              StandInLoggedAuthorization("Basic " + QByteArray("admin:admin").toBase64()));
    EXPECT_TRUE(Requested("GET", QStringLiteral("/group")));
    EXPECT_TRUE(FServer->Server().IdentificationTexts().first().startsWith(
        QStringLiteral("{action: \"identification\", data: {computername:\"")));
    EXPECT_EQ(FFirst.state(), QProcess::Running);

    // The second copy ends at once and asks the server nothing.
    const int requests = FServer->Server().Requests().size();
    Prepare(FSecond);
    QElapsedTimer clock;
    clock.start();
    FSecond.start();
    // Had the second copy stayed open as a program of its own, this wait would run out after 20
    // seconds and fail.
    ASSERT_TRUE(FSecond.waitForFinished(20000));
    EXPECT_EQ(FSecond.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FSecond.exitCode(), 0);
    // Leaves a late request time to reach the server before the count is compared with the one
    // taken before the second start.
    QTest::qWait(200);
    EXPECT_EQ(FServer->Server().Requests().size(), requests);
    EXPECT_EQ(FFirst.state(), QProcess::Running);
}

} // namespace
