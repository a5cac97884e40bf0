// Start-up, process by process: from starting the program until the tile menu has been
// painted (logged in as admin against the stand-in server with the demo data), against a
// bare Qt window from its start until its first paint, and against the fair anchor: a Qt
// Widgets + Network program that sends the same login, rights and company requests to the
// same server and then paints one window of the main window's size. Each iteration starts a new process
// (this program in a child mode, or the bare program) and times it until the child reports
// the paint, so the times are wall-clock: run on a quiet machine, with repetitions.
// Offscreen: QT_QPA_PLATFORM=offscreen build-release/bench/startup --benchmark_repetitions=5
// On X (a virtual screen): QT_QPA_PLATFORM=xcb xvfb-run -a build-release/bench/startup --benchmark_repetitions=5

#include "BenchRatio.h"

#include "fClient.Main.h"
#include "uClient.Program.h"
#include "uClient.TDIManager.h"
#include "uStandInServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Child side: at the end of the paint pass that satisfies AReady, prints "painted" and ends
// the process. The report is posted with high priority, so it runs before any work the
// program itself queued for after its first paint.
class TPaintReporter : public QObject
{
public:
    TPaintReporter(QWidget *AWindow, std::function<bool()> AReady) : FWindow(AWindow), FReady(std::move(AReady))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool event(QEvent *AEvent) override
    {
        if (AEvent->type() != ReportEvent)
            return QObject::event(AEvent);
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && AWatched->isWidgetType()
            && static_cast<QWidget *>(AWatched)->window() == FWindow && FReady()) {
            qApp->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(ReportEvent), Qt::HighEventPriority);
        }
        return false;
    }

private:
    static constexpr QEvent::Type ReportEvent = QEvent::Type(QEvent::User + 1);
    QWidget *FWindow;
    std::function<bool()> FReady;
};

int RunBareChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1024, 768);
    TPaintReporter reporter(&window, [] { return true; });
    window.show();
    return application.exec();
}

// The program itself, as ClientApp runs it, logging in at once.
int RunClientChild(int argc, char **argv)
{
    std::unique_ptr<TPaintReporter> reporter;
    return RunClientProgram(argc, argv, [&reporter](TfrmClientMain &AWindow) {
        QTimer::singleShot(20000, [] { std::_Exit(3); });
        reporter = std::make_unique<TPaintReporter>(
            &AWindow, [] { return GetTDIManager() && GetTDIManager()->GetTabCount() == 1; });
    });
}

QString Self;
QString ServerText;
QString SettingsFolder;

// Starts the child, returns the seconds until it reported its paint (or -1).
double TimeChild(const QString &AProgram, const QStringList &AArguments)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings, the lock of the running copy and the credentials file stay in a folder of its own;
    // a message box would wait for ever, so the program answers them itself.
    environment.insert(QStringLiteral("LOCALAPPDATA"), SettingsFolder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), SettingsFolder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), SettingsFolder);
    environment.insert(QStringLiteral("KRD_UNATTENDED"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    // A copy ended by the benchmark leaves its lock behind; a user's copy removes it at its end.
    QFile::remove(SettingsFolder + QStringLiteral("/ClientApp.lock"));
    child.start(AProgram, AArguments);
    while (child.waitForReadyRead(20000)) {
        if (child.readAll().contains("painted")) {
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            child.waitForFinished(5000);
            return seconds;
        }
    }
    child.kill();
    child.waitForFinished(5000);
    return -1;
}

void Measure(benchmark::State &state, const QString &AProgram, const QStringList &AArguments = {})
{
    for (auto _ : state) {
        const double seconds = TimeChild(AProgram, AArguments);
        if (seconds < 0) {
            state.SkipWithError("the child did not paint");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--bare-child")
        return RunBareChild(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--client-child")
        return RunClientChild(argc, argv);

    QCoreApplication application(argc, argv);
    Self = QCoreApplication::applicationFilePath();
    QTemporaryDir folder;
    SettingsFolder = folder.path();
    TStandInOptions options;
    options.DataFolder = QStringLiteral(KRD_DEMO_DATA_DIR);
    TStandInServerThread server(options);
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "stand-in server: %s\n", qPrintable(error));
        return 1;
    }
    ServerText = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());

    // Three anchors: a bare window in this program (the same libraries to load, so the ratio is
    // the work of the program's own start), a program that links Qt Widgets alone, and the
    // fair anchor (the same requests, then one window).
    benchmark::RegisterBenchmark("startup/bare_window", [](benchmark::State &state) {
        Measure(state, Self, {QStringLiteral("--bare-child")});
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    benchmark::RegisterBenchmark("startup/bare_program", [](benchmark::State &state) {
        Measure(state, QCoreApplication::applicationDirPath() + QStringLiteral("/startup_bare"));
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    benchmark::RegisterBenchmark("startup/fair_anchor", [](benchmark::State &state) {
        Measure(state, QCoreApplication::applicationDirPath() + QStringLiteral("/startup_anchor"),
                {ServerText, QStringLiteral("admin"), QStringLiteral("admin")});
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    benchmark::RegisterBenchmark("startup/tile_menu", [](benchmark::State &state) {
        Measure(state, Self, {QStringLiteral("--client-child"), QStringLiteral("/server:") + ServerText,
                        QStringLiteral("/username:admin"), QStringLiteral("/password:admin"),
                        QStringLiteral("/autologin"), QStringLiteral("/ns")});
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Only the real-time ratio means something: the CPU time is this (waiting) process's.
    reporter.PrintRatios({{"startup/tile_menu/iterations:10/manual_time", "startup/bare_window/iterations:10/manual_time"},
                          {"startup/tile_menu/iterations:10/manual_time", "startup/bare_program/iterations:10/manual_time"},
                          {"startup/tile_menu/iterations:10/manual_time", "startup/fair_anchor/iterations:10/manual_time"}},
                         "Ratios (start to the painted tile menu / an anchor's start to its first paint), real time:");
    return 0;
}
