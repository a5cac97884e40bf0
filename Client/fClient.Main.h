#pragma once
// The main window: banner, a bar with back and close buttons and the active screen's caption,
// and the tab host. Its first showing logs in, connects the push channel, shows the splash,
// loads the version and the company banner and opens the tile menu as the first tab.

#include "Shared.TDIManager.Intf.h"
#include "fClient.Base.Main.h"
#include "fClient.Base.h"

#include <QStringList>

class QThread;

#include <functional>

class QLabel;
class QTimer;
class QToolButton;
class TtvnLookAndFeelController;
class TtvnStatusBar;

// The language id of the arguments: 1043 unless one begins with "/LANGUAGE:" (any case); then
// the rest as a number, -1 when it is none. The last such argument wins.
int LanguageIdOfArguments(const QStringList &AArguments);
// The text the push connection sends after every connect to say who we are.
QString IdentificationMessage(const QString &AComputerName);

class TfrmClientMain : public TfrmBaseMain, public ITDIManagerChangeNotification, public IClientMainForm
{
    Q_OBJECT
public:
    // AArguments: the command line, without the program.
    explicit TfrmClientMain(const QStringList &AArguments, QWidget *AParent = nullptr);
    ~TfrmClientMain() override;

    bool TestMode() const { return FTestMode; }
    // The language file could not be read: the program ends without showing the window.
    bool StartFailed() const { return FStartFailed; }
    // The login was cancelled or failed: the program ends.
    bool LoginFailed() const { return FLoginFailed; }

    // IClientMainForm
    void ShowMenu() override;
    TtvnLookAndFeelController *LookAndFeelController() override { return tvnLookAndFeelController; }
    // ITDIManagerChangeNotification
    void BeforeTabChange() override {}
    void AfterTabChange() override;

    bool DoUserLogin();
    void SetVersionInfo();
    void LoadCompanyLayout();
    void EnsureTempFolder();
    // Another copy of the program was started: come to the front.
    void ActivateFromAnotherCopy();

    // The bar's buttons, as a click with the given keys gives them.
    void BackClicked(Qt::KeyboardModifiers AModifiers);
    void CloseClicked();

    QWidget *panelTop = nullptr;
    QLabel *imgBannerLeft = nullptr;
    QLabel *imgBannerRight = nullptr;
    QWidget *pnlTopBar = nullptr;
    QLabel *lblTopBarCaption = nullptr;
    QToolButton *imgBack = nullptr;
    QToolButton *imgClose = nullptr;
    QWidget *pnlPageControl = nullptr;
    // At the bottom with one progress panel; hidden.
    TtvnStatusBar *tvnStatusBar = nullptr;
    TtvnLookAndFeelController *tvnLookAndFeelController = nullptr;
    QTimer *tmrOpenMenuDelay = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void BuildForm();
    void FirstShow();
    bool ActiveScreenBusy() const;
    void EndApplication();
    // Runs the push connection set up by the login once the window has painted.
    void ConnectPushAfterPaint();

    QStringList FArguments;
    bool FTestMode = false;
    bool FStartFailed = false;
    bool FLoginFailed = false;
    bool FShown = false;
    bool FEnding = false;
    int FLanguageHandle = 0;
    std::function<void()> FConnectPush;
    QThread *FTlsWarmUp = nullptr;
};
