// Start-up, process by process: from starting the program until the tile menu has been
// painted (logged in as admin against the stand-in server with the demo data), against a
// bare Qt program from its start until its window's first paint. Each iteration starts a
// new process (this program, in a child mode) and times it until the child reports the
// paint, so the times are wall-clock: run on a quiet machine, with repetitions.
// Offscreen: QT_QPA_PLATFORM=offscreen build-release/bench/startup --benchmark_repetitions=5

#include "BenchRatio.h"

#include "Shared.ManagerContainer.h"
#include "fClient.Main.h"
#include "fClient.Menu.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Registry.h"
#include "uStandInServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Child side: prints "painted" and ends the process at the first paint that satisfies AReady.
class TPaintReporter : public QObject
{
public:
    TPaintReporter(QWidget *AWindow, std::function<bool()> AReady) : FWindow(AWindow), FReady(std::move(AReady))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && AWatched->isWidgetType()
            && static_cast<QWidget *>(AWatched)->window() == FWindow && FReady()) {
            qApp->removeEventFilter(this);
            // After this paint pass: the window is on the screen then.
            QMetaObject::invokeMethod(qApp, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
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

int RunClientChild(int argc, char **argv, const QString &AServer)
{
    QApplication application(argc, argv);
    const QByteArray folder = qgetenv("LOCALAPPDATA");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLocal8Bit(folder));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromLocal8Bit(folder));
    auto presenter = std::make_shared<TRecordingMessagePresenter>();
    TMessagePresenterScope presenterScope(presenter);
    RegisterAllSerializableClasses();
    RegisterClientMenuForm();
    CreateManagerContainer();
    RegisterManagers(*GetManagerContainer());
    TfrmClientMain window({QStringLiteral("/server:") + AServer, QStringLiteral("/username:admin"),
                           QStringLiteral("/password:admin"), QStringLiteral("/autologin"), QStringLiteral("/ns")});
    if (window.StartFailed())
        return 2;
    TPaintReporter reporter(&window, [] { return GetTDIManager() && GetTDIManager()->GetTabCount() == 1; });
    window.show();
    QTimer::singleShot(20000, [] { std::_Exit(3); });
    return application.exec();
}

QString Self;
QString ServerText;
QString SettingsFolder;

// Starts the child, returns the seconds until it reported its paint (or -1).
double TimeChild(const QStringList &AArguments)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCALAPPDATA"), SettingsFolder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(Self, AArguments);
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

void Measure(benchmark::State &state, const QStringList &AArguments)
{
    for (auto _ : state) {
        const double seconds = TimeChild(AArguments);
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
    if (argc >= 3 && std::string(argv[1]) == "--client-child")
        return RunClientChild(argc, argv, QString::fromLocal8Bit(argv[2]));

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

    benchmark::RegisterBenchmark("startup/bare_window", [](benchmark::State &state) {
        Measure(state, {QStringLiteral("--bare-child")});
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    benchmark::RegisterBenchmark("startup/tile_menu", [](benchmark::State &state) {
        Measure(state, {QStringLiteral("--client-child"), ServerText});
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Only the real-time ratio means something: the CPU time is this (waiting) process's.
    reporter.PrintRatios({{"startup/tile_menu/iterations:10/manual_time", "startup/bare_window/iterations:10/manual_time"}},
                         "Ratio (start to the painted tile menu / a bare window's start to its first paint), real time:");
    return 0;
}
