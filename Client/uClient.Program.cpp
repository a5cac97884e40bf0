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
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString LockFileName(const QString &AName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + AName + QStringLiteral(".lock");
}

// The running copy's mark: a lock on a file, held until the process ends. The system lets go
// of it however the process ends, so no stale mark is left to judge, and nothing has to be
// written to the disk first.
class TRunningCopyLock
{
public:
    explicit TRunningCopyLock(const QString &AFileName)
    {
        FHandle = ::open(QFile::encodeName(AFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FHandle >= 0 && ::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
            FHeldByAnother = errno == EWOULDBLOCK;
            ::close(FHandle);
            FHandle = -1;
        }
    }
    // The file stays: removed, a copy that opened it just before could take the lock on a
    // file no later copy sees.
    ~TRunningCopyLock()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TRunningCopyLock(const TRunningCopyLock &) = delete;
    TRunningCopyLock &operator=(const TRunningCopyLock &) = delete;

    // Another copy holds it (a file that cannot be made at all does not stop this copy).
    bool HeldByAnother() const { return FHeldByAnother; }

private:
    int FHandle = -1;
    bool FHeldByAnother = false;
};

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
    TClientApplication application(argc, argv);
    const QString name = ClientTypeName(0);

    RegisterClientUnits();

    CreateManagerContainer();
    RegisterManagers(*GetManagerContainer());

    // One running copy: a second start brings the first one to the front and ends.
    const TRunningCopyLock lock(LockFileName(name));
    if (lock.HeldByAnother()) {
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
    UnRegisterWorkingScreens();
    UnregisterKRDStylePainter();
    return result;
}
