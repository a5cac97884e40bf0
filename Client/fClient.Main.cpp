/*
 * Builds the main window and leads the client from login to the tile menu and, at the end, through
 * the closing of its tabs. The constructor prepares the widgets, the tab manager and the language;
 * the first show event logs in, shows the splash and fetches the server's data. A timer started
 * there opens the menu, and the push connection follows once the window has painted. FStartFailed,
 * FLoginFailed and FEnding record that the program is ending, so that closeEvent then lets the
 * window go without questions.
 */
#include "fClient.Main.h"

#include "tvnWindowFit.h"

#include "Login.Form.h"
#include "Shared.ManagerContainer.h"
#include "Shared.TDIManager.h"
#include "Shared.TranslationManager.h"
#include "Shared.WebSocketManager.h"
#include "Splash.Form.h"
#include "tvnLookAndFeel.h"
#include "tvnStatusBar.h"
#include "uClient.BusyManager.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.TDIManager.h"
#include "uColor.h"
#include "uGeneral.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"
#include "uPicture.h"
#include "uRestObjects.Company.h"
#include "uSO.h"
#include "uString.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

// Calls AAction once, right after the first paint of AWindow (or after AMaxWaitMs when no
// paint comes): work the first screen does not need waits until it is on the screen.
class TAfterFirstPaint : public QObject
{
public:
    // As a child of AWindow this object goes with the window, together with its timer and its
    // queued call, so AAction may use the window. It deletes itself after firing, so callers need
    // not keep the pointer.
    TAfterFirstPaint(QWidget *AWindow, std::function<void()> AAction, int AMaxWaitMs)
        : QObject(AWindow), FWindow(AWindow), FAction(std::move(AAction))
    {
        // The filter sits on the application because paint events go to the child widgets too, not
        // only to the window.
        qApp->installEventFilter(this);
        QTimer::singleShot(AMaxWaitMs, this, [this] { Fire(); });
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // A window's widgets paint in one pass: queued, the action runs after all of them.
        if (AEvent->type() == QEvent::Paint && AWatched->isWidgetType()
            && static_cast<QWidget *>(AWatched)->window() == FWindow) {
            // Removed at the first match, so the other widgets of the same paint pass do not queue
            // further calls.
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] { Fire(); }, Qt::QueuedConnection);
        }
        // The filter only watches: false lets the event go on to its receiver.
        return false;
    }

private:
    void Fire()
    {
        qApp->removeEventFilter(this);
        // The paint and the timer can both lead here. FAction is emptied before the call, so the
        // action runs once, even if it enters an event loop in which the timer expires.
        if (std::function<void()> action = std::exchange(FAction, nullptr))
            action();
        deleteLater();
    }

    QWidget *FWindow;
    std::function<void()> FAction;
};


const QString ApplicationCaption = QStringLiteral("Client App");

QIcon BarGlyph(bool ABack)
{
    // The coordinates below are laid out for this 35 x 35 square, which is also the size of the
    // bar's buttons and of their icons.
    QPixmap glyph(35, 35);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (ABack) {
        painter.drawPolyline(QPolygonF({QPointF(21, 9), QPointF(12, 17.5), QPointF(21, 26)}));
    } else {
        painter.drawLine(QPointF(11, 11), QPointF(24, 24));
        painter.drawLine(QPointF(24, 11), QPointF(11, 24));
    }
    return QIcon(glyph);
}

int ShowMainMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType AType, bool AQuestion)
{
    return AQuestion ? ShowMessageDialog(ACaption, AMessage, AType, {mdbYes, mdbNo}, mdbYes, false, 460, true)
                     : ShowMessageDialog(ACaption, AMessage, AType, {mdbOK}, mdbOK, false, 460, true);
}

} // namespace

int LanguageIdOfArguments(const QStringList &AArguments)
{
    // Three outcomes: no such parameter gives 1043, a number is taken as it is, and text that is
    // not a number, such as "abc", gives -1 instead of passing for the default.
    const std::optional<QString> value = FindCmdLineValue(QStringLiteral("/LANGUAGE:"), AArguments);
    if (!value)
        return 1043;
    bool ok = false;
    const int language = value->toInt(&ok);
    return ok ? language : -1;
}

QString IdentificationMessage(const QString &AComputerName)
{
    // Not strict JSON, as the server reads it: unquoted keys, blanks after the colons of
    // "action" and "data" and after the comma.
    return QStringLiteral("{action: \"identification\", data: {computername:\"") + AComputerName
         + QStringLiteral("\", clienttype:\"CLIENT\"}}");
}

TfrmClientMain::TfrmClientMain(const QStringList &AArguments, QWidget *AParent)
    : TfrmBaseMain(AParent), FArguments(AArguments)
{
    BuildForm();

    FTestMode = FindCmdLineSwitch(QStringLiteral("testmode"), FArguments);
    // This setting is shared by the whole program, so it is made before the first show event logs
    // in and exchanges data with the server.
    JsonDefaultDateTimeBehavior = dtbNoTZ;

    // The tab manager is given the page panel, so BuildForm has to run before this, and
    // GetTDIManager() is used only after it.
    InitializeTDIManager(pnlPageControl);
    if (TTDITabControl *tabs = GetTDIManager()->GetTabControl())
        tabs->SetShowCloseButton(false);

    const int language = LanguageIdOfArguments(FArguments);
    EnsureTempFolder();
    const std::shared_ptr<ITranslationManager> translations = GetTranslationManager();
    if (translations->LoadDictionary(QCoreApplication::applicationDirPath() + QStringLiteral("/Language.udic"), language)) {
        // The handle is kept so that the destructor can take the handler off again.
        FLanguageHandle = translations->GetOnLanguageChanged().Add([](QObject *) {});
    } else {
        ShowMainMessage(Translate(QStringLiteral("Translation")), Translate(QStringLiteral("Unable to open language file!")),
                        mtError, false);
        // A constructor cannot keep its caller from showing the window. With this flag showEvent
        // skips the login until the queued exit takes effect.
        FStartFailed = true;
        EndApplication();
    }

    InstallServerFailureHandlers();
}

TfrmClientMain::~TfrmClientMain()
{
    // A QThread must not be destroyed while it runs, so it is waited for. The call it has queued
    // on the application tests its guarded pointer and does nothing once this window is gone.
    if (FTlsWarmUp) {
        FTlsWarmUp->wait();
        delete FTlsWarmUp;
    }
    if (FLanguageHandle)
        GetTranslationManager()->GetOnLanguageChanged().Remove(FLanguageHandle);
    // The tabs and their screens go before the managers they use.
    delete pnlPageControl;
    pnlPageControl = nullptr;
    // Comes last: removing the language handler and deleting the screens above still need the
    // managers.
    FreeManagerContainer();
}

void TfrmClientMain::BuildForm()
{
    setObjectName(QStringLiteral("frmClientMain"));
    setWindowTitle(ApplicationCaption);
    // Shown maximized, the window comes back to this size, and without a window manager it
    // keeps it: on a small screen or at a large scale it is the screen's.
    resize(QSize(1008, 729).boundedTo(AvailableClientSize(this)));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(clGray));
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    panelTop = new QWidget(this);
    panelTop->setObjectName(QStringLiteral("panelTop"));
    panelTop->setFixedHeight(100);
    panelTop->setAutoFillBackground(true);
    QPalette top = panelTop->palette();
    top.setColor(QPalette::Window, ToQColor(TColor(139)));
    panelTop->setPalette(top);
    auto *topLayout = new QHBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    imgBannerLeft = new QLabel(panelTop);
    imgBannerLeft->setObjectName(QStringLiteral("imgBannerLeft"));
    imgBannerRight = new QLabel(panelTop);
    imgBannerRight->setObjectName(QStringLiteral("imgBannerRight"));
    topLayout->addWidget(imgBannerLeft, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the banners at the left and right edges.
    topLayout->addStretch(1);
    topLayout->addWidget(imgBannerRight, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(panelTop);

    pnlTopBar = new QWidget(this);
    pnlTopBar->setObjectName(QStringLiteral("pnlTopBar"));
    pnlTopBar->setFixedHeight(36);
    auto *barLayout = new QHBoxLayout(pnlTopBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    const auto barButton = [this](const QString &AName, bool ABack) {
        auto *button = new QToolButton(pnlTopBar);
        button->setObjectName(AName);
        button->setFixedSize(35, 35);
        button->setAutoRaise(true);
        // A click on a bar button leaves the keyboard focus where it is in the active screen.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(BarGlyph(ABack));
        button->setIconSize(QSize(35, 35));
        return button;
    };
    imgBack = barButton(QStringLiteral("imgBack"), true);
    imgClose = barButton(QStringLiteral("imgClose"), false);
    lblTopBarCaption = new QLabel(pnlTopBar);
    lblTopBarCaption->setObjectName(QStringLiteral("lblTopBarCaption"));
    lblTopBarCaption->setAlignment(Qt::AlignCenter);
    lblTopBarCaption->setProperty("krdNoTranslate", true);
    QFont barFont(QStringLiteral("Tahoma"));
    barFont.setPixelSize(19);
    lblTopBarCaption->setFont(barFont);
    lblTopBarCaption->setStyleSheet(QStringLiteral("color: white;"));
    barLayout->addWidget(imgBack);
    barLayout->addWidget(lblTopBarCaption, 1);
    barLayout->addWidget(imgClose);
    layout->addWidget(pnlTopBar);
    connect(imgBack, &QToolButton::clicked, this, [this] { BackClicked(QApplication::keyboardModifiers()); });
    connect(imgClose, &QToolButton::clicked, this, [this] { CloseClicked(); });

    pnlPageControl = new QWidget(this);
    pnlPageControl->setObjectName(QStringLiteral("pnlPageControl"));
    // Stretch 1 gives the page area the height that the two fixed bars leave. The status bar takes
    // none while it is hidden.
    layout->addWidget(pnlPageControl, 1);

    tvnStatusBar = new TtvnStatusBar(this);
    tvnStatusBar->setObjectName(QStringLiteral("tvnStatusBar"));
    auto *progressPanel = new TtvnProgressPanel(tvnStatusBar);
    progressPanel->SetName(QStringLiteral("tvnStatusBarProgressPanel"));
    progressPanel->SetParent(tvnStatusBar);
    layout->addWidget(tvnStatusBar);
    tvnStatusBar->hide();

    tvnLookAndFeelController = new TtvnLookAndFeelController(this);
    tvnLookAndFeelController->SetName(QStringLiteral("tvnLookAndFeelController"));

    tmrOpenMenuDelay = new QTimer(this);
    tmrOpenMenuDelay->setObjectName(QStringLiteral("tmrOpenMenuDelay"));
    // The timer fires from the event loop and not inside start(), so FirstShow can go on with the
    // theme and the server's data after starting it.
    tmrOpenMenuDelay->setInterval(1);
    tmrOpenMenuDelay->setSingleShot(true);
    connect(tmrOpenMenuDelay, &QTimer::timeout, this, [this] {
        tmrOpenMenuDelay->stop();
        // The waiter must be in place before the menu is opened, so that the paint showing the
        // menu can trigger it.
        ConnectPushAfterPaint();
        ShowMenu();
        setVisible(true);
    });
}

void TfrmClientMain::EnsureTempFolder()
{
    const QString folder = QDir::tempPath();
    // mkpath is tried only when the folder is missing. A failure is reported, but the start goes
    // on.
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        ShowMainMessage(Translate(ApplicationCaption), FormatText(Translate(QStringLiteral("Cannot create the folder '%s'.")), {folder}),
                        mtError, false);
}

void TfrmClientMain::EndApplication()
{
    // Set at once, because a close event may arrive before the queued exit runs and must not ask
    // the user again.
    FEnding = true;
    // exit() has no effect before the event loop runs, and this method can be called from the
    // constructor. Queued on the application, the call is carried out once the loop runs.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TfrmClientMain::showEvent(QShowEvent *AEvent)
{
    TfrmBaseMain::showEvent(AEvent);
    if (FShown || FStartFailed)
        return;
    // Set before the start proceeds, so that a show event arriving while the login is open does
    // not begin a second start.
    FShown = true;
    // The window's own size where it fits; on a small screen or at a large scale the screen's.
    FitWindowToScreen(this);
    FirstShow();
}

void TfrmClientMain::FirstShow()
{
    if (!DoUserLogin())
        return;
    // This title lasts until the server's version arrives; SetVersionInfo then builds a new one
    // and adds the marker again.
    if (FTestMode)
        setWindowTitle(QStringLiteral("%1 [%2]").arg(windowTitle(), QStringLiteral("TESTMODE")));
    TfrmSplash::ShowSplash(FArguments);
    tmrOpenMenuDelay->start();
    tvnLookAndFeelController->SetTheme(QStringLiteral("TtvnThemeKRD"));
    tvnLookAndFeelController->SetBlend(false);
    // The version is requested asynchronously and may arrive later. The company layout is read
    // from a result that is filled when the call returns, so the splash is closed only after that
    // step.
    SetVersionInfo();
    LoadCompanyLayout();
    TfrmSplash::CloseSplash();
    // A window not yet on the screen comes up in front; raised before that, the window system
    // reports a change of its place back and the frame is asked for again. It is raised once
    // it is shown.
    if (windowHandle() && windowHandle()->isExposed())
        raise();
    else
        new TAfterFirstPaint(this, [this] { raise(); }, 1000);
    activateWindow();
}

bool TfrmClientMain::DoUserLogin()
{
    if (!TfrmLogin::Execute(FArguments)) {
        FLoginFailed = true;
        // Login runs inside the window's show event; queued, the hiding waits until the event loop
        // takes over again.
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
        EndApplication();
        return false;
    }
    // The push connection (with, for TLS, the loading of the TLS backend) follows once the
    // tile menu is on the screen.
    const std::shared_ptr<IKRDRestActionManager> rest = GetRestActionManager();
    const QString server = rest->GetServer();
    const auto port = rest->GetPort();
    const bool tls = rest->GetProto().toLower() == QStringLiteral("https://");
    FConnectPush = [server, port, tls] {
        GetWebSocketManager()->Connect(server, port, QStringLiteral("restapi"),
                                       [] { return IdentificationMessage(GetLocalComputerName()); }, tls);
    };
    return true;
}

void TfrmClientMain::ConnectPushAfterPaint()
{
    // Taking the function out makes it good for one connection: without a new login a later call
    // finds it empty and returns.
    std::function<void()> connectPush = std::exchange(FConnectPush, nullptr);
    if (!connectPush)
        return;
    new TAfterFirstPaint(this, [this, connectPush = std::move(connectPush)] {
        // The push connection loads the TLS backend, ws:// or not: it is loaded first on a
        // thread of its own, so the menu on the screen stays responsive. Nothing before the
        // first menu needs it (a plain http login does not load it).
        if (FTlsWarmUp) {   // a later login: loaded already
            // wait() returns at once for a finished thread and otherwise holds until the loading
            // is done, so the connection is not made before that.
            FTlsWarmUp->wait();
            connectPush();
            return;
        }
        const QPointer<TfrmClientMain> self(this);
        FTlsWarmUp = QThread::create([self, connectPush] {
            QSslSocket::supportsSsl();
            // This returns to the application's thread, where the window may be used. The window
            // can be gone by then, so the guarded pointer is tested inside the queued call and not
            // on the worker thread.
            QMetaObject::invokeMethod(qApp, [self, connectPush] {
                if (self)
                    connectPush();
            }, Qt::QueuedConnection);
        });
        FTlsWarmUp->start();
    }, 1000);
}

void TfrmClientMain::SetVersionInfo()
{
    // The answer can arrive after the window was destroyed, so the callback holds a guarded
    // pointer instead of this.
    const QPointer<TfrmClientMain> self(this);
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/version"))->GetASync(
        [self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self || !AResult)
                return;
            const QJsonDocument document = QJsonDocument::fromJson(AResult->GetContentUtf8());
            if (!document.isObject())
                return;
            // The title stays as it is unless the answer is a JSON object with a text under
            // VERSION; a number there is passed over as well.
            const QJsonValue version = document.object().value(QStringLiteral("VERSION"));
            if (!version.isString())
                return;
            // The client's file version fills the first %s and the server's version the second, so
            // a translation has to keep that order.
            QString caption = FormatText(self->Translate(QStringLiteral("Client: %s Server: %s")),
                                         {GetFileVersionText(QCoreApplication::applicationFilePath(), false),
                                          version.toString()});
            // The test-mode marker stays in the caption.
            if (self->TestMode())
                caption = QStringLiteral("%1 [%2]").arg(caption, QStringLiteral("TESTMODE"));
            self->setWindowTitle(caption);
        });
}

void TfrmClientMain::LoadCompanyLayout()
{
    try {
        // An answer that cannot be decoded raises here: the banner stays, the start goes on.
        std::shared_ptr<IRestResult> result;
        GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/company/editform"))->Get(result);
        if (!result || !result->GetSuccessful())
            return;
        const std::unique_ptr<TCompanyEditFormFull> company =
            Deserialize::CreateFromJSonUtf8<TCompanyEditFormFull>(result->GetContentUtf8(), true);
        if (!company)
            return;
        // Entries of the kind without data are skipped and the first one with data is used. When
        // there is none, the null pixmap returned leaves the banner label unchanged.
        const auto picture = [&company](qint32 AKind) -> QPixmap {
            for (const auto &value : company->MetaValues)
                if (value->Kind == AKind && value->Data && value->Data->Size() > 0)
                    return QPixmap::fromImage(PictureFromBytes(value->Data->Data()));
            return QPixmap();
        };
        const QPixmap left = picture(101);
        if (!left.isNull())
            imgBannerLeft->setPixmap(left);
        const QPixmap right = picture(102);
        if (!right.isNull())
            imgBannerRight->setPixmap(right);
        TCompanyMetaValue *colour = nullptr;
        // The text is tested for being empty before it is converted, so a missing or blank colour
        // keeps the panel as BuildForm painted it.
        if (company->GetMetaValue(103, colour) && !colour->Value.GetValueOrDefault().isEmpty()) {
            const TColor value = StringToColor(colour->Value.Value());
            // A converted value of 0 counts as no colour and is not applied.
            if (value != 0) {
                QPalette top = panelTop->palette();
                top.setColor(QPalette::Window, ToQColor(value));
                panelTop->setPalette(top);
            }
        }
    } catch (const std::exception &) {
        ShowMessageBox(QStringLiteral("Logo load failed!"), QString(), mbxOK | mbxIconError);
    }
}

void TfrmClientMain::ShowMenu()
{
    GetTDIManager()->OpenFormByID(0, false);
}

void TfrmClientMain::AfterTabChange()
{
    // Cleared first, so the caption stays empty on tab 0, the menu, and when no tab is selected.
    lblTopBarCaption->clear();
    const std::shared_ptr<ITDIManager> tdi = GetTDIManager();
    TTDITabControl *tabs = tdi->GetTabControl();
    if (tabs && tabs->TabIndex() > 0)
        lblTopBarCaption->setText(tabs->TabDrawnCaption(tabs->TabIndex()));
}

bool TfrmClientMain::ActiveScreenBusy() const
{
    // The container can be absent or not built yet; no screen counts as busy then, and the tab
    // manager is not asked.
    if (!GetManagerContainer() || !GetManagerContainer()->Built())
        return false;
    // The cast gives null when there is no active form or when it is not a TfrmClientBase, and
    // neither blocks the buttons or the closing.
    auto *screen = qobject_cast<TfrmClientBase *>(GetTDIManager()->GetActiveForm());
    return screen && screen->FormIsBusy();
}

void TfrmClientMain::BackClicked(Qt::KeyboardModifiers AModifiers)
{
    if (ActiveScreenBusy())
        return;
    TTDITabControl *tabs = GetTDIManager()->GetTabControl();
    if (!tabs || tabs->TabCount() == 0)
        return;
    // With tab 3 active, a plain click selects tab 2 and a click with Ctrl selects tab 0. On tab 0
    // a plain click does nothing.
    if (AModifiers & Qt::ControlModifier)
        tabs->SelectTabByUser(0);
    else if (tabs->TabIndex() > 0)
        tabs->SelectTabByUser(tabs->TabIndex() - 1);
}

void TfrmClientMain::CloseClicked()
{
    if (ActiveScreenBusy())
        return;
    const std::shared_ptr<ITDIManager> tdi = GetTDIManager();
    TTDITabControl *tabs = tdi->GetTabControl();
    const bool onMenu = tabs && tabs->TabIndex() == 0;
    // On the menu tab the button offers to end the program; otherwise it asks the manager to close
    // the active tab.
    if (onMenu) {
        if (ShowMainMessage(QStringLiteral("ClientApp"), Translate(QStringLiteral("Are you sure you want to exit?")),
                            mtConfirmation, true) == mrYes) {
            FEnding = true;
            EndApplication();
        }
        return;
    }
    tdi->CloseActiveTab(false);
}

void TfrmClientMain::closeEvent(QCloseEvent *AEvent)
{
    // Either the ending is already decided or the managers are gone. The last test also protects
    // the code below, which needs the container.
    if (FEnding || FLoginFailed || FStartFailed || !GetManagerContainer()) {
        AEvent->accept();
        return;
    }
    // Tested before the question, so the user is not asked about an exit that a busy screen would
    // then refuse.
    if (ActiveScreenBusy()) {
        AEvent->ignore();
        return;
    }
    if (ShowMainMessage(Translate(ApplicationCaption), Translate(QStringLiteral("Are you sure you want to exit?")),
                        mtConfirmation, true) != mrYes) {
        AEvent->ignore();
        return;
    }
    const std::shared_ptr<ITDIManager> tdi = GetTDIManager();
    tdi->CloseAllTabs(false, false, -1);
    // Tabs left after the call mean that not all of them could be closed, as when a screen keeps
    // its unsaved edits, and the window then stays open too.
    if (tdi->GetTabCount() > 0) {
        AEvent->ignore();
        return;
    }
    // Set only once all tabs are gone: after a refusal the next close request has to ask again.
    FEnding = true;
    AEvent->accept();
}

void TfrmClientMain::ActivateFromAnotherCopy()
{
    // raise() does not restore a minimized window, so it is brought back to normal first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
