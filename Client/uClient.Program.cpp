// The program: registrations, the container with the shell's managers, one running copy,
// and the main window.

#include "uClient.Program.h"
#include "tvnFocusFrameStyle.h"

#include "Shared.ManagerContainer.h"
#include "Shared.TranslationManager.h"
#include "cxtvnEditRegistry.h"
#include "dClient.Main.Menu.h"
#include "fClient.Farms.h"
#include "fClient.Main.h"
#include "fClient.GroupManagement.h"
#include "fClient.Menu.h"
#include "fClient.Planning.h"
#include "fClient.Printing.h"
#include "fClient.UserManagement.h"
#include "fClient.EditCompanies.h"
#include "fClient.MPRCompletion.Overview.h"
#include "fClient.SystemSettings.h"
#include "tvnActionMenu.h"
#include "tvnStatusBar.h"
#include "tvnThemes.h"
#include "uClient.Application.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RegisterManagers.h"
#include "uClient.RegisterScreens.h"
#include "uClient.Style.PLQ.h"
#include "uGeneral.h"
#include "uHeap.h"
#include "uKRD.Global.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Registry.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QScopeGuard>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#ifdef KRD_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

QString LockFileName(const QString &AName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + AName + QStringLiteral(".lock");
}

// Tells the running copy to come to the front.
void ActivateRunningCopy(const QString &AName)
{
    QLocalSocket socket;
    socket.connectToServer(AName);
    if (socket.waitForConnected(1000)) {
        socket.write("activate");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}

// Runs without anyone at the screen (end-to-end tests): every message box is written to
// stderr and answered with its default button, and the opened menu is reported.
class TUnattendedPresenter final : public TRecordingMessagePresenter
{
public:
    int MessageDialog(const TMessageDialogRequest &ARequest) override
    {
        Report(ARequest.Caption, ARequest.Message);
        Records.clear();
        return TRecordingMessagePresenter::MessageDialog(ARequest);
    }
    void ShowMessage(const QString &AText) override { Report(QString(), AText); }
    int ShowMessageBox(const QString &AText, const QString &ACaption, int AFlags) override
    {
        Report(ACaption, AText);
        Records.clear();
        return TRecordingMessagePresenter::ShowMessageBox(AText, ACaption, AFlags);
    }

    static void Report(const QString &ACaption, const QString &AText)
    {
        QString text = AText;
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        std::fprintf(stderr, "krd-message: %s: %s\n", qUtf8Printable(ACaption), qUtf8Printable(text));
        std::fflush(stderr);
    }
};

// What the first painted menu needs and the GUI thread need not do itself runs on threads of
// its own while the window is built and the user logs in: the font configuration (dozens of
// files to parse; the library keeps one, whoever reads it first), the index of the picture
// readers (every plug-in file is opened to list them), the menu icons and the threads of
// the global pool.
class TStartUpWarmUp
{
public:
    void BeforeApplication()
    {
#ifdef KRD_HAVE_FONTCONFIG
        FThreads.emplace_back([] { FcInit(); });
#endif
    }
    void AfterApplication()
    {
        FThreads.emplace_back([] { QImageReader::supportedImageFormats(); });
        TdmClientMenu::PrepareIcons();
        // Qt fills large areas on the threads of the global pool: started here, they are
        // ready for the first paint instead of being made during it.
        FThreads.emplace_back([] {
            QThreadPool *pool = QThreadPool::globalInstance();
            // Each task holds its thread until all have one, so the pool makes them all; a
            // fill uses one thread per 64 lines, so 16 serve a screen-high panel.
            const int count = std::min(pool->maxThreadCount(), 16);
            const auto started = std::make_shared<std::latch>(count);
            for (int i = 0; i < count; ++i)
                pool->start([started] { started->arrive_and_wait(); });
            started->wait();
        });
    }
    // The threads use the application's fonts and plug-ins: called before the application
    // ends, also when the program ends at once (a second copy).
    void Finish()
    {
        for (std::thread &thread : FThreads)
            if (thread.joinable())
                thread.join();
        TdmClientMenu::WaitForPreparedIcons();
    }
    ~TStartUpWarmUp() { Finish(); }

private:
    std::vector<std::thread> FThreads;
};

bool Unattended()
{
    return qEnvironmentVariableIntValue("KRD_UNATTENDED") == 1;
}

} // namespace

void RegisterClientUnits()
{
    RegisterThemeClasses();
    RegisterStatusBarPanelClasses();
    RegisterActionMenuItemClasses();
    RegisterAllSerializableClasses();
    RegisterClientMenuForm();
    RegisterWorkingScreens();
    RegisterDialogLaunchers();
    RegisterComponentEditors();
    RegisterKRDStylePainter();
}

int RunClientProgram(int &argc, char **argv, const std::function<void(TfrmClientMain &)> &AOnWindow)
{
    KeepFreedHeapForReuse();
    TStartUpWarmUp warmUp;
    warmUp.BeforeApplication();
    TClientApplication application(argc, argv);
    warmUp.AfterApplication();
    const auto finishWarmUp = qScopeGuard([&warmUp] { warmUp.Finish(); });   // before the application ends
    const QString name = ClientTypeName(0);

    RegisterClientUnits();

    CreateManagerContainer();
    RegisterManagers(*GetManagerContainer());

    // One running copy: a second start brings the first one to the front and ends.
    QLockFile lock(LockFileName(name));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        ActivateRunningCopy(name);
        FreeManagerContainer();
        return 0;
    }
    QLocalServer activation;
    QLocalServer::removeServer(name);
    activation.listen(name);

    QApplication::setApplicationName(name);
    InstallFocusFrameStyle();
    if (Unattended())
        SetMessagePresenter(std::make_shared<TUnattendedPresenter>());
    int result = 0;
    {
        TfrmClientMain window(CmdLineParams());
        if (Unattended())
            QObject::connect(window.tmrOpenMenuDelay, &QTimer::timeout, &window, [] {
                std::fprintf(stderr, "krd-menu-open\n");
                std::fflush(stderr);
            });
        QObject::connect(&activation, &QLocalServer::newConnection, &window, [&activation, &window] {
            while (QLocalSocket *socket = activation.nextPendingConnection())
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            window.ActivateFromAnotherCopy();
        });
        if (!window.StartFailed()) {
            if (AOnWindow)
                AOnWindow(window);
            window.showMaximized();
            result = QApplication::exec();
        }
    }
    TTranslationManager::ReleaseInstance();
    // What the units registered at start, taken back in reverse order.
    UnRegisterMPRCompletionOverviewForm();
    UnRegisterEditCompaniesForm();
    UnRegisterSystemSettingsForm();
    UnRegisterPrintingForm();
    UnRegisterClientPlanningForm();
    UnregisterKRDStylePainter();
    return result;
}
