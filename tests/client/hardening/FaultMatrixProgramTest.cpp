// The real program against the stand-in server with every fault it can inject on each request of
// the start-up: no crash, no hang past the request deadline, and once the fault is cleared the
// program logs in. The program runs unattended (KRD_UNATTENDED=1: message boxes go to stderr and
// take their default button) with a request deadline of 2 s (KRD_REQUEST_DEADLINE=2).

#include "ProgramTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int DeadlineSeconds = 2;
// No output and no request for this long: the program waits for someone (a dialog) or for an
// answer that does not come. Longer than the deadline, so a synchronous wait is not taken for it.
constexpr int QuietMs = DeadlineSeconds * 1000 + 1500;
// From the program's first request to settled: the rights read twice and the banner, each at
// most at the deadline, the quiet time, and room for a busy machine.
constexpr int SettleBoundMs = 3 * DeadlineSeconds * 1000 + QuietMs + 10000;
constexpr int HardLimitMs = 45000;

enum class TOutcome { Menu, Ended, Idle, Hung };

const char *OutcomeName(TOutcome AOutcome)
{
    switch (AOutcome) {
    case TOutcome::Menu: return "menu open";
    case TOutcome::Ended: return "ended";
    case TOutcome::Idle: return "idle";
    default: return "hung";
    }
}

struct TRun
{
    TOutcome Outcome = TOutcome::Hung;
    qint64 ElapsedMs = 0;
    qint64 FirstRequestMs = -1;   // when the server saw the program's first request
    QProcess::ExitStatus ExitStatus = QProcess::NormalExit;
    int ExitCode = 0;
    QString Errors;   // stderr
};

struct TFaultKind
{
    const char *Name;
    std::function<void(TStandInFault &)> Apply;
};

class FaultMatrixProgramTest : public TProgramTest
{
protected:

    TStandInServer &Server() { return FServer->Server(); }

    // Starts the program and watches it until it has opened its menu, ended, or gone quiet.
    TRun Run()
    {
        QProcess process;
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("KRD_UNATTENDED"), QStringLiteral("1"));
        extra.insert(QStringLiteral("KRD_REQUEST_DEADLINE"), QString::number(DeadlineSeconds));
        PrepareProgram(process, extra);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardOutputFile(QProcess::nullDevice());

        TRun run;
        QElapsedTimer clock;
        clock.start();
        process.start();
        if (!process.waitForStarted(10000)) {
            run.Errors = process.errorString();
            return run;
        }
        // Quiet counts only once the program has asked the server something: a slow start of a
        // sanitized build on a busy machine is no idle program.
        qint64 lastActivity = -1;
        int requests = Server().Log().size();
        for (;;) {
            const bool finished = process.waitForFinished(50);
            const QByteArray output = process.readAllStandardError();
            const int logged = Server().Log().size();
            if (!output.isEmpty())
                run.Errors += QString::fromUtf8(output);
            if (logged != requests) {
                requests = logged;
                lastActivity = clock.elapsed();
                if (run.FirstRequestMs < 0)
                    run.FirstRequestMs = lastActivity;
            } else if (!output.isEmpty() && lastActivity >= 0) {
                lastActivity = clock.elapsed();
            }
            run.ElapsedMs = clock.elapsed();
            if (finished || process.state() == QProcess::NotRunning) {
                run.Outcome = TOutcome::Ended;
                run.ExitStatus = process.exitStatus();
                run.ExitCode = process.exitCode();
                break;
            }
            if (run.Errors.contains(QLatin1String("krd-menu-open"))) {
                run.Outcome = TOutcome::Menu;
                break;
            }
            if (lastActivity >= 0 && run.ElapsedMs - lastActivity > QuietMs) {
                run.Outcome = TOutcome::Idle;
                break;
            }
            if (run.ElapsedMs > HardLimitMs)
                break;
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        return run;
    }

};

TEST_F(FaultMatrixProgramTest, EveryFaultOnEveryStartUpRequest)
{
    const QList<TFaultKind> kinds = {
        {"status 401", [](TStandInFault &F) { F.Status = 401; }},
        {"status 403", [](TStandInFault &F) { F.Status = 403; }},
        {"status 404", [](TStandInFault &F) { F.Status = 404; }},
        {"status 500", [](TStandInFault &F) {
             F = TStandInFault::Exception(F.Verb, F.Path, QStringLiteral("Database is down"), QStringLiteral("trace"));
         }},
        {"html page", [](TStandInFault &F) {
             F = TStandInFault::StatusHtml(F.Verb, F.Path, 200, QStringLiteral("<html><body>Maintenance</body></html>"));
         }},
        {"dropped before the answer", [](TStandInFault &F) { F.Drop = TStandInDelivery::dBeforeAnswer; }},
        {"dropped in the body", [](TStandInFault &F) { F.Drop = TStandInDelivery::dMidBody; }},
        {"gzip", [](TStandInFault &F) { F.Encoding = TStandInEncoding::Gzip; }},
        {"raw deflate", [](TStandInFault &F) { F.Encoding = TStandInEncoding::RawDeflate; }},
        {"damaged gzip", [](TStandInFault &F) { F.Encoding = TStandInEncoding::CorruptGzip; }},
        {"damaged deflate", [](TStandInFault &F) { F.Encoding = TStandInEncoding::CorruptDeflate; }},
        {"delayed 1 s", [](TStandInFault &F) { F.DelayMs = 1000; }},
        {"stalled", [](TStandInFault &F) { F.DelayMs = 60000; }},
        {"trickling", [](TStandInFault &F) {
             F.SlowBytes = 8;
             F.SlowIntervalMs = 400;
         }},
    };
    const QPair<QByteArray, QString> requests[] = {
        {"POST", QStringLiteral("/login")},
        {"GET", QStringLiteral("/group")},
        {"GET", QStringLiteral("/version")},
        {"GET", QStringLiteral("/company/editform")},
    };
    for (const auto &request : requests) {
        for (const TFaultKind &kind : kinds) {
            SCOPED_TRACE(::testing::Message() << request.first.constData() << " " << request.second.toStdString()
                                              << ": " << kind.Name);
            Server().ClearFaults();
            Server().ClearLog();
            TStandInFault fault;
            fault.Verb = request.first;
            fault.Path = request.second;
            kind.Apply(fault);
            Server().AddFault(fault);

            const TRun run = Run();
            EXPECT_NE(run.Outcome, TOutcome::Hung) << run.Errors.toStdString();
            EXPECT_GE(run.FirstRequestMs, 0) << run.Errors.toStdString();
            EXPECT_LT(run.ElapsedMs - run.FirstRequestMs, SettleBoundMs) << OutcomeName(run.Outcome);
            EXPECT_FALSE(run.Errors.contains(QLatin1String("AddressSanitizer"))) << run.Errors.toStdString();
            EXPECT_FALSE(run.Errors.contains(QLatin1String("runtime error"))) << run.Errors.toStdString();
            if (run.Outcome == TOutcome::Ended) {
                EXPECT_EQ(run.ExitStatus, QProcess::NormalExit) << run.Errors.toStdString();
                EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
            }
            // A login is sent once, whatever became of it.
            EXPECT_LE(Server().Requests("POST", QStringLiteral("/restapi/V1/login")).size(), 1);
            // A fault after the login never keeps the program from its menu.
            if (request.second != QLatin1String("/login")) {
                EXPECT_EQ(run.Outcome, TOutcome::Menu) << OutcomeName(run.Outcome) << "\n" << run.Errors.toStdString();
            }
            // An answer the login cannot use is no login.
            const bool usable = QByteArray(kind.Name) == "gzip" || QByteArray(kind.Name) == "raw deflate"
                             || QByteArray(kind.Name) == "delayed 1 s";
            if (request.second == QLatin1String("/login") && !usable) {
                EXPECT_NE(run.Outcome, TOutcome::Menu) << run.Errors.toStdString();
            }
        }
        // The fault cleared, the program logs in.
        SCOPED_TRACE(::testing::Message() << "cleared after " << request.second.toStdString());
        Server().ClearFaults();
        Server().ClearLog();
        const TRun run = Run();
        EXPECT_EQ(run.Outcome, TOutcome::Menu) << OutcomeName(run.Outcome) << "\n" << run.Errors.toStdString();
        EXPECT_EQ(Server().Requests("POST", QStringLiteral("/restapi/V1/login")).size(), 1);
        EXPECT_FALSE(Server().Requests("GET", QStringLiteral("/restapi/V1/company/editform")).isEmpty());
        EXPECT_FALSE(run.Errors.contains(QLatin1String("krd-message"))) << run.Errors.toStdString();
    }
}

} // namespace
