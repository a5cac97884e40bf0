// The StandInServer program as the demo starts it: first line, credentials, log file.

#include "../StandInTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace StandInTest;

namespace {

// Runs the built server as a separate process and judges it from outside, by its output, HTTP
// answers, log file and exit code. The first test takes the address from the program's first
// output line, sends three requests there, stops the process and then compares the log with what
// was sent. The second starts the program once per bad argument pair and expects it to give up by
// itself. Both find the executable through the same path helper and are skipped when it is absent.
QString ProgramPath()
{
    // The build puts the program beside the tests' folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../StandInServer/StandInServer");
}

} // namespace

TEST(StandInServerProgram, PrintsItsAddressAnswersVersionAndLogsEveryRequest)
{
    if (!QFileInfo::exists(ProgramPath()))
        GTEST_SKIP() << "program not built at " << ProgramPath().toStdString();
    // Declared before the process, so it is destroyed after it: an early return ends the program
    // before its log folder is removed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath(QStringLiteral("x.log"));

    QProcess process;
    process.start(ProgramPath(), {QStringLiteral("--data"), TStandInServer::DemoDataFolder(), QStringLiteral("--log"), log,
                                  QStringLiteral("--user"), QStringLiteral("extra:s3cret:x")});
    ASSERT_TRUE(process.waitForStarted(WaitMs));
    // Waits for a whole line, since a partial read could cut the port short.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.canReadLine(); }, WaitMs)) << process.readAllStandardError().toStdString();
    const QString first = QString::fromUtf8(process.readLine()).trimmed();
    ASSERT_TRUE(first.startsWith(QStringLiteral("listening on http://127.0.0.1:"))) << first.toStdString();
    const QUrl base(first.mid(static_cast<int>(strlen("listening on "))));
    // QUrl gives -1 when the URL has no port, so this catches that as well as 0.
    ASSERT_GT(base.port(), 0);

    QNetworkAccessManager manager;
    QUrl version = base;
    version.setPath(QStringLiteral("/restapi/V1/version"));
    const THttpResult answered = Send(manager, "GET", version, {}, BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_EQ(answered.Status, 200);
    EXPECT_TRUE(answered.Object().contains(QStringLiteral("VERSION")));
    EXPECT_EQ(Send(manager, "GET", version).Status, 401);
    // --user NAME:PASSWORD splits at the first colon.
    EXPECT_EQ(Send(manager, "GET", version, {}, BasicAuth(QStringLiteral("extra"), QStringLiteral("s3cret:x"))).Status, 200);

    process.terminate();
    // The log is read only after the exit, when the program can add nothing more.
    ASSERT_TRUE(process.waitForFinished(WaitMs));

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Without the trim, a final newline would yield an empty fourth element.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    QList<int> statuses;
    for (const QByteArray &line : lines) {
        // A line that is not a JSON object gives an empty object, which fails the checks below.
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(entry.value(QStringLiteral("verb")).toString(), QStringLiteral("GET"));
        EXPECT_EQ(entry.value(QStringLiteral("path")).toString(), QStringLiteral("/restapi/V1/version"));
        EXPECT_TRUE(entry.value(QStringLiteral("query")).isObject());
        EXPECT_TRUE(entry.value(QStringLiteral("headers")).isObject());
        EXPECT_TRUE(entry.contains(QStringLiteral("body")));
        statuses.append(entry.value(QStringLiteral("status")).toInt());
    }
    // In the order sent: admin, no credentials, extra. The refused request is logged too.
    EXPECT_EQ(statuses, (QList<int>{200, 401, 200}));
}

TEST(StandInServerProgram, RefusesBadArguments)
{
    if (!QFileInfo::exists(ProgramPath()))
        GTEST_SKIP() << "program not built";
    const QStringList bad[] = {{QStringLiteral("--port"), QStringLiteral("70000")},
                               {QStringLiteral("--host"), QStringLiteral("not-an-address")},
                               {QStringLiteral("--user"), QStringLiteral("nocolon")},
                               {QStringLiteral("--data"), QStringLiteral("/nonexistent/folder")}};
    for (const QStringList &arguments : bad) {
        QProcess process;
        process.start(ProgramPath(), arguments);
        // A program that accepted the arguments would keep serving, and this wait would time out.
        ASSERT_TRUE(process.waitForFinished(WaitMs)) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_NE(process.exitCode(), 0) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(process.readAllStandardOutput().startsWith("listening")) << arguments.join(QLatin1Char(' ')).toStdString();
    }
}
