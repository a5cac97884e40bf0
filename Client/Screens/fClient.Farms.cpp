/*
 * Shows one farm at a time on four tab pages (farm data, sample settings, animals and MPR) and
 * starts the server jobs that refresh its data. LoadFarmsList fetches the list, ShowFarm moves the
 * focus, and ShowCurrentPage loads the page in view, with LoadFarm serving the first two pages.
 * FCurrentID, FCurrentIndex, FShownFarmID and FMPRID hold what is in focus, and most methods
 * depend on them. A job runs from BeginJob through StartJobRequest to Progress and EndJob, tied
 * together by one channel text that is both subscribed on the web socket and sent to the server.
 * Page loads are synchronous, while the farm list and the jobs answer later through a guarded
 * pointer, because the form may be gone by then.
 */
#include "fClient.Farms.h"

#include "IvJsonDic.h"
#include "Shared.JobProgress.h"
#include "Shared.TDIManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "Shared.WebSocketManager.h"
#include "cxtvnButton.h"
#include "cxtvnDateEdit.h"
#include "cxtvnPanel.h"
#include "cxtvnEditors.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.BusyManager.h"
#include "uClient.Clock.h"
#include "uClient.Codes.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.MPR.Datasource.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"
#include "uClient.ScreenRest.h"
#include "uEditorValueUtility.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.FarmOverview.h"
#include "uRestObjects.MilkYields.h"
#include "uRestObjects.PreFarmSettings.h"
#include "uRestObjects.ResultFile.h"
#include "uRestObjects.Worker.h"

#include "ui_fClient_Farms.h"
#include "ui_fClient_Farms_Animals.h"
#include "ui_fClient_Farms_MPR.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "%s" replaced in order.
QString FormatS(QString AFormat, const QStringList &AArgs)
{
    // With "Farm %s: %s" and the arguments 123 and "Done", the first pass fills the first place
    // and the second pass the next, giving "Farm 123: Done". The search starts at the front again
    // each time, so the order of the arguments is the order of the places.
    for (const QString &arg : AArgs) {
        const int at = AFormat.indexOf(QLatin1String("%s"));
        // Arguments beyond the last "%s" are dropped. The other way round, places without an
        // argument stay in the text as "%s".
        if (at < 0)
            break;
        AFormat.replace(at, 2, arg);
    }
    return AFormat;
}

// Null becomes empty text, so captions and comparisons can use the result without a check of their
// own. A caller that must tell null from empty has to ask the nullable itself.
QString TextOf(const QXNullable<QString> &AValue)
{
    return AValue.HasValue() ? AValue.Value() : QString();
}

// Null becomes 0. LoadFarm compares the result with the codes 1, 2 and 3, so a setting that was
// never filled in matches none of them.
qint32 IntOf(const QXNullable<qint32> &AValue)
{
    return AValue.HasValue() ? AValue.Value() : 0;
}

// The caption of a farm: "Name (UBN)", null parts as empty text.
QString FarmCaption(const QXNullable<QString> &AName, const QXNullable<QString> &AUBN)
{
    // A null name with UBN 123 gives " (123)", and with both null the caption is " ()". The
    // brackets stay in either case.
    return TextOf(AName) + QStringLiteral(" (") + TextOf(AUBN) + QLatin1Char(')');
}

// Turns a stored code into its readable text by looking it up in a code list. LoadFarm passes the
// lists that came in the same answer as the farm, so nothing has to be loaded beforehand.
QString Describe(const TCodeList &AList, const QXNullable<qint32> &ACode)
{
    return TKRDCodeListUtility::FindDescription(AList, ACode, clfDescription1);
}

// A read-only editor that still shows its value plainly (no grey text, no focus by mouse).
void MakeReadOnlyCheck(QWidget *AEditor)
{
    // Disabling the editor would draw it grey, so it is made passive instead. Both settings are
    // needed: the first keeps clicks away, the second keeps the Tab key from reaching it, after
    // which the space bar could still change a check box.
    AEditor->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    AEditor->setFocusPolicy(Qt::NoFocus);
}

} // namespace

// The return value is the button the user chose, which callers compare with mrOk or mrYes. It uses
// no member of the form, so the asynchronous answers can call it with nothing but their guarded
// pointer.
int TFrmClientFarms::ShowScreenMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType AType,
                                       const QList<TMessageDialogButton> &AButtons, TMessageDialogButton ADefault)
{
    return ShowMessageDialog(ACaption, AMessage, AType, AButtons, ADefault, false, 460, true);
}

// The order of the steps matters: the widgets are created first, then the member pointers are set,
// then the actions, signals and pages are built on those pointers, and the farm list is requested
// last. The answer to that request calls ShowFarm, which needs all of the earlier steps done.
TFrmClientFarms::TFrmClientFarms(QWidget *AParent)
    : TfrmClientBase(AParent), ui(std::make_unique<Ui::TFrmClientFarms>()),
      uiAnimals(std::make_unique<Ui::TFrmClientFarmsAnimals>()), uiMPR(std::make_unique<Ui::TFrmClientFarmsMPR>())
{
    // Creates the tabs that the two other forms are set into, so it must run before their setupUi
    // calls.
    ui->setupUi(this);
    // The Animals and MPR pages have forms of their own, set into their tabs.
    uiAnimals->setupUi(ui->tsAnimals);
    uiMPR->setupUi(ui->tsMPR);
    setObjectName(QStringLiteral("FrmClientFarms"));

    // From here on the members are plain aliases of widgets that belong to the Qt widget tree, so
    // nothing deletes them by hand. They must be set before BuildActions, ConnectControls and the
    // page set-up, which use the members and not the ui objects.
    pnlNavigator = ui->pnlNavigator;
    pnlSearch = ui->pnlSearch;
    imgSearch = ui->imgSearch;
    edSearch = ui->edSearch;
    // The screen opens ready to type a search.
    setFocusProxy(edSearch);
    imgClearCloseSearch = ui->imgClearCloseSearch;
    btnPrior = ui->btnPrior;
    btnNext = ui->btnNext;
    lblFarmNameUBN = ui->lblFarmNameUBN;
    btnNewFarm = ui->btnNewFarm;
    pgctrlMain = ui->pgctrlMain;
    tsFarmData = ui->tsFarmData;
    tsSampleSettings = ui->tsSampleSettings;
    tsAnimals = ui->tsAnimals;
    tsMPR = ui->tsMPR;
    pnlProgressBar = ui->pnlProgressBar;

    edtUBN = ui->edtUBN;
    edtFarmName = ui->edtFarmName;
    edtPrefix = ui->edtPrefix;
    edtStreetName = ui->edtStreetName;
    edtStreetNumber = ui->edtStreetNumber;
    edtPostalCode = ui->edtPostalCode;
    edtPlace = ui->edtPlace;
    edtCountry = ui->edtCountry;
    edtPhoneNumber = ui->edtPhoneNumber;
    edtEmail = ui->edtEmail;
    edtLanguage = ui->edtLanguage;
    dePrevMilkTest = ui->dePrevMilkTest;
    deNextMilkTest = ui->deNextMilkTest;
    cbMPRProgress = ui->cbMPRProgress;
    cgProgressItems = ui->cgProgressItems;
    memComment = ui->memComment;
    btnMailAccount = ui->btnMailAccount;
    btnEditFarm = ui->btnEditFarm;
    btnEditComment = ui->btnEditComment;
    btnEnterMilkYields = ui->btnEnterMilkYields;
    btnUploadEMM = ui->btnUploadEMM;
    btnReloadEMM = ui->btnReloadEMM;
    btnUploadRobot = ui->btnUploadRobot;
    btnUploadSampleFile = ui->btnUploadSampleFile;
    btnCheckLabFiles = ui->btnCheckLabFiles;
    btnSyncMilkings = ui->btnSyncMilkings;
    btnSyncPositions = ui->btnSyncPositions;
    lgSyncMilkings = ui->lgSyncMilkings;
    lgCRV = ui->lgCRV;
    liCheckNewLabFiles = ui->liCheckNewLabFiles;

    edtSampler = ui->edtSampler;
    edtRecognized = ui->edtRecognized;
    chkEdiNrs = ui->chkEdiNrs;
    chkPaper = ui->chkPaper;
    chkMail = ui->chkMail;
    edtMilkingSource = ui->edtMilkingSource;
    chkEMM = ui->chkEMM;
    edtSendSampleForm = ui->edtSendSampleForm;
    edtSendEdiNrs = ui->edtSendEdiNrs;
    edtSendMPRResult = ui->edtSendMPRResult;
    speNoMilkingsDay = ui->speNoMilkingsDay;
    edtBottleFilling = ui->edtBottleFilling;
    edtFrequencyCellCount = ui->edtFrequencyCellCount;
    sedtMCFreq = ui->sedtMCFreq;
    chkAlternend = ui->chkAlternend;
    edtHerdLevel = ui->edtHerdLevel;
    edtResearch = ui->edtResearch;
    edtMilkMethod = ui->edtMilkMethod;
    edtSampleFormSorting = ui->edtSampleFormSorting;
    edtSampleFormOverview = ui->edtSampleFormOverview;
    edtSamplingInput = ui->edtSamplingInput;
    edtResultAnimal = ui->edtResultAnimal;
    cbMCResultFormOverview = ui->cbMCResultFormOverview;
    edtMCResultFormSorting = ui->edtMCResultFormSorting;
    edtMCResultForm = ui->edtMCResultForm;
    rgICAR = ui->rgICAR;
    lblEquipment = ui->lblEquipment;
    edtDryoffDays = ui->edtDryoffDays;
    lgMilkingTimes = ui->lgMilkingTimes;
    teMilking1Start = ui->teMilking1Start;
    teMilking1End = ui->teMilking1End;
    teMilking2Start = ui->teMilking2Start;
    teMilking2End = ui->teMilking2End;
    teMilking3Start = ui->teMilking3Start;
    teMilking3End = ui->teMilking3End;
    btnEditSettings = ui->btnEditSettings;

    btnRefresh = uiAnimals->btnRefresh;
    deTesterCheckDate = uiAnimals->deTesterCheckDate;
    btnNewAnimal = uiAnimals->btnNewAnimal;
    btnEditAnimal = uiAnimals->btnEditAnimal;
    btnSaveAnimals = uiAnimals->btnSaveAnimals;
    grdtvAnimals = uiAnimals->grdtvAnimals;

    deMPRStart = uiMPR->deMPRStart;
    deMPREnd = uiMPR->deMPREnd;
    btnSynchronizeMPR = uiMPR->btnSynchronizeMPR;
    btnNewMPR = uiMPR->btnNewMPR;
    btnEditMPR = uiMPR->btnEditMPR;
    btnBatchEntry = uiMPR->btnBatchEntry;
    btnPreviewSampleform = uiMPR->btnPreviewSampleform;
    btnHistory = uiMPR->btnHistory;
    btnSampleOrders = uiMPR->btnSampleOrders;
    liMPRSync = uiMPR->liMPRSync;
    liSampleOrders = uiMPR->liSampleOrders;
    grdtvMPR = uiMPR->grdtvMPR;

    // Look: white text on the grey screen, dark-red page buttons (grey when disabled, with dark
    // text that still reads).
    pnlNavigator->setObjectName(QStringLiteral("pnlNavigator"));
    // The rules find their widgets by object name and by class, so renaming a widget silently
    // drops its look. The button rules reach only buttons that sit inside a QTabWidget.
    setStyleSheet(QStringLiteral(
        "#pnlNavigator { background: rgb(128,128,128); }"
        "#lblFarmNameUBN { color: white; }"
        "QTabWidget QPushButton { background: rgb(139,0,0); color: white; border: 1px solid rgb(96,0,0);"
        "  padding: 4px 12px; }"
        "QTabWidget QPushButton:disabled { background: rgb(160,160,160); color: rgb(48,48,48);"
        "  border-color: rgb(140,140,140); }"
        "QTabWidget QPushButton:focus { border: 1px solid white; }"));
    QFont labelFont(QStringLiteral("Tahoma"));
    labelFont.setPixelSize(19);
    lblFarmNameUBN->setFont(labelFont);
    QFont searchFont(QStringLiteral("Tahoma"));
    searchFont.setPixelSize(15);
    searchFont.setBold(true);
    edSearch->setFont(searchFont);
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
    imgSearch->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(icon, icon));
    imgClearCloseSearch->setPixmap(style()->standardIcon(QStyle::SP_LineEditClearButton).pixmap(icon, icon));
    imgClearCloseSearch->setCursor(Qt::PointingHandCursor);
    imgClearCloseSearch->hide();
    // The two images get no click signal here. A mouse press on them arrives in eventFilter, which
    // focuses the search box for the first and empties it for the second.
    imgSearch->installEventFilter(this);
    imgClearCloseSearch->installEventFilter(this);
    // Navigation stays off until a farm has been loaded; EnableControls, called at the end of
    // LoadFarm, switches it on.
    btnPrior->setEnabled(false);
    btnNext->setEnabled(false);
    btnNewFarm->setEnabled(false);
    edSearch->setEnabled(false);
    btnPrior->setToolTip(QStringLiteral("Previous farm (Ctrl: first farm)"));
    btnNext->setToolTip(QStringLiteral("Next farm (Ctrl: last farm)"));

    // The read-only editors of both pages.
    for (QWidget *page : {tsFarmData, tsSampleSettings}) {
        // The search goes through all depths of the page, so it also reaches the line edits that
        // Qt places inside spin boxes.
        for (auto *edit : page->findChildren<QLineEdit *>())
            edit->setReadOnly(true);
        for (auto *spin : page->findChildren<QAbstractSpinBox *>()) {
            spin->setReadOnly(true);
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        }
        // A QCheckBox has no read-only mode, so it is cut off from mouse and focus instead.
        for (auto *check : page->findChildren<QCheckBox *>())
            MakeReadOnlyCheck(check);
    }
    MakeReadOnlyCheck(cbMCResultFormOverview);
    MakeReadOnlyCheck(rgICAR);
    memComment->setReadOnly(true);
    // Three columns for three items put the choices side by side in one row.
    rgICAR->SetColumns(3);
    rgICAR->SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    rgICAR->setTitle(QString());
    // Room for the buttons' row however the style draws an untitled group.
    rgICAR->setMinimumHeight(rgICAR->fontMetrics().height() * 2 + 10);
    // The settings need more height than a small window gives: they scroll rather than
    // squeeze their editors.
    {
        auto *scroll = new QScrollArea(tsSampleSettings);
        scroll->setObjectName(QStringLiteral("sbSampleSettings"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // replaceWidget hands back the layout item it took out, and the caller owns that item.
        // Deleting it does not delete the panel, which the scroll area takes over in the next
        // step.
        delete ui->lytSampleSettings->replaceWidget(ui->pnlSampleColumns, scroll);
        scroll->setWidget(ui->pnlSampleColumns);
        scroll->viewport()->setAutoFillBackground(false);
        // setWidget switches this property on for the widget it receives, so it has to be switched
        // off after that call for the page's own background to show through.
        ui->pnlSampleColumns->setAutoFillBackground(false);
    }
    // So do the farm data: the tabs take the height of their tallest page, and the sessions'
    // buttons must stay in sight on a small screen.
    ui->sbFarmData->viewport()->setAutoFillBackground(false);
    ui->pnlFarmDataColumns->setAutoFillBackground(false);
    speNoMilkingsDay->setMinimumWidth(60);
    // The milk-test dates show without a drop-down button.
    for (TcxtvnDateEdit *edit : {dePrevMilkTest, deNextMilkTest})
        for (QAction *action : edit->actions())
            action->setVisible(false);
    cgProgressItems->layout()->setSpacing(2);
    cgProgressItems->setStyleSheet(QStringLiteral(
        "QGroupBox#cgProgressItems { background: rgb(128,128,128); color: white; border: 1px solid rgb(96,96,96);"
        "  margin-top: 1.2em; padding-top: 0.4em; }"
        "QGroupBox#cgProgressItems::title { subcontrol-origin: margin; left: 6px; color: black; }"
        "QCheckBox { color: white; }"));

    // The busy overlay lives in the bottom strip, so the page and its "Stop" button stay usable.
    BusyPanel()->setParent(pnlProgressBar);
    BusyPanel()->hide();
    // The bar runs as a marquee, which draws no text: the text stands beside it.
    lblBusyText = new QLabel(BusyPanel());
    lblBusyText->setObjectName(QStringLiteral("lblBusyText"));
    lblBusyText->setStyleSheet(QStringLiteral("color: white;"));
    // ShowBusyText receives texts that are translated already, so the label is marked to be left
    // alone by the translator.
    lblBusyText->setProperty("krdNoTranslate", true);
    // No layout manages the busy overlay. eventFilter watches the strip for resizes and calls
    // PlaceBusyPanel, without which the overlay would keep its former size.
    pnlProgressBar->installEventFilter(this);

    // The search result list floats over the page, below the search box.
    tlSearchResult = new QTreeView(this);
    tlSearchResult->setObjectName(QStringLiteral("tlSearchResult"));
    FillFarmSearchTree(tlSearchResult, nullptr, QString(), QString());   // its model, empty
    tlSearchResult->setHeaderHidden(true);
    tlSearchResult->setRootIsDecorated(false);
    tlSearchResult->setItemsExpandable(false);
    tlSearchResult->setIndentation(style()->pixelMetric(QStyle::PM_SmallIconSize));
    tlSearchResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tlSearchResult->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tlSearchResult->setUniformRowHeights(true);
    tlSearchResult->setStyleSheet(QStringLiteral("QTreeView { outline: 0; }"));
    tlSearchResult->hide();
    // The list and the search box share one key handler: eventFilter sends key presses of either
    // to SearchKey, which learns from the object it gets which of the two had the focus.
    tlSearchResult->installEventFilter(this);
    edSearch->installEventFilter(this);

    // LoadFarmsList starts this timer when the server has no farms. The new-farm dialog then opens
    // from the event loop a second later and not from within the handling of the answer.
    tmNewFarm = new QTimer(this);
    tmNewFarm->setObjectName(QStringLiteral("tmNewFarm"));
    tmNewFarm->setInterval(1000);
    connect(tmNewFarm, &QTimer::timeout, this, [this] {
        // Stopped before the call because the timer repeats: NewFarm opens a dialog, and the timer
        // would otherwise fire again each second while that dialog is open.
        tmNewFarm->stop();
        NewFarm();
    });

    BuildActions();
    new TIvTranslator(this);
    // Texts the screen sets itself stay as set.
    lblFarmNameUBN->setProperty("krdNoTranslate", true);
    lblEquipment->setProperty("krdNoTranslate", true);
    lblFarmNameUBN->setText(Translate(QStringLiteral("<Empty>")));
    edSearch->setPlaceholderText(Translate(QStringLiteral("Search...")));
    btnHistory->setText(QStringLiteral("\u25BC   ") + Translate(QStringLiteral("Historical MPR")));
    tsMPR->setToolTip(Translate(QStringLiteral("Melk Productie Registratie")));
    pgctrlMain->setTabToolTip(pgctrlMain->indexOf(tsMPR), Translate(QStringLiteral("Melk Productie Registratie")));
    // Must come before ConnectControls. Once the signal is connected, a change of page runs
    // PageChanged, which works on pages that are not set up at this point.
    pgctrlMain->setCurrentWidget(tsFarmData);
    // The farm data page is the one page open at the start. LoadFarm enables the other three after
    // it has read a farm, so they cannot be entered without one.
    for (QWidget *page : {tsSampleSettings, tsAnimals, tsMPR})
        pgctrlMain->setTabEnabled(pgctrlMain->indexOf(page), false);

    AlignCaptions();
    ConnectControls();
    SetUpAnimalsPage();
    SetUpMPRPage();
    ApplyCapabilities();

    // The session period: from two years before the end, two months after today.
    {
        // On 15 March the period runs to 15 May and starts on 15 May two years earlier. QDate cuts
        // a day that does not exist, so on 31 December the end is the last day of February.
        const QDate end = ClientToday().addMonths(2);
        const QDate start = end.addMonths(-24);
        // Both editors are held before the first date is set and released after the second, so
        // keep the Begin and End calls paired when changing this block.
        deMPREnd->Properties()->BeginUpdate();
        deMPRStart->Properties()->BeginUpdate();
        deMPREnd->SetDate(DateFromQt(end).Value);
        deMPRStart->SetDate(DateFromQt(start).Value);
        deMPRStart->Properties()->EndUpdate();
        deMPREnd->Properties()->EndUpdate();
    }

    // -1 means that no farm is in focus. No list entry matches it, so the first answer of
    // LoadFarmsList moves the focus to the first farm.
    FCurrentID = -1;
    // The sort order goes to the server as query parameters, so it must be set before the first
    // LoadFarmsList call.
    FOrder = 0;
    FOrderField = QStringLiteral("UBN");
    LoadFarmsList();

    // Without a web socket manager the screen still works, but no progress of jobs reaches it. The
    // destructor removes the same pair of handlers, so the two places must be changed together.
    if (const auto sockets = GetWebSocketManager())
        sockets->AddConnectionEvents(TWebSocketNotifyEvent(this, &TFrmClientFarms::WebSocketConnected),
                                     TWebSocketNotifyEvent(this, &TFrmClientFarms::WebSocketDisconnected));
}

// Takes back what the web socket manager holds on this form: the connection events and the
// progress callback of each channel still in FChannels. A callback left behind would call into a
// destroyed object. The REST answers need no such step, as they check a QPointer first.
TFrmClientFarms::~TFrmClientFarms()
{
    FFarmsList.reset();
    if (const auto sockets = GetWebSocketManager()) {
        sockets->RemoveConnectionEvents(TWebSocketNotifyEvent(this, &TFrmClientFarms::WebSocketConnected),
                                        TWebSocketNotifyEvent(this, &TFrmClientFarms::WebSocketDisconnected));
        // Jobs still running report to nobody.
        for (const QString &channel : std::as_const(FChannels))
            sockets->Unsubscribe(channel, TWebSocketCallBackProc(this, &TFrmClientFarms::Progress));
    }
    FChannels.clear();
}

// Ties actions and buttons both ways: a click triggers the action, and a change of the action is
// copied to the button. Code that wants to switch one of these buttons on or off must therefore
// set the action. EnableControls does touch the buttons directly and copies the action states back
// afterwards.
void TFrmClientFarms::BuildActions()
{
    const auto makeAction = [this](const QString &AName, const QString &ACaption, QPushButton *AButton) {
        auto *action = new QAction(ACaption, this);
        action->setObjectName(AName);
        // An action may come without a button; actnSendSampleOrders is made that way and gets no
        // button connection here.
        if (AButton) {
            connect(AButton, &QPushButton::clicked, action, &QAction::trigger);
            // The button is the context object of the connection, so Qt drops the connection when
            // the button is destroyed and the lambda cannot run on a dead pointer.
            connect(action, &QAction::changed, AButton, [action, AButton] { AButton->setEnabled(action->isEnabled()); });
        }
        return action;
    };
    actnUploadEMM = makeAction(QStringLiteral("actnUploadEMM"), QStringLiteral("Upload EMM file"), btnUploadEMM);
    actnUploadRobot = makeAction(QStringLiteral("actnUploadRobot"), QStringLiteral("Upload robot file"), btnUploadRobot);
    actnReloadEMM = makeAction(QStringLiteral("actnReloadEMM"), QStringLiteral("Reload EMM file"), btnReloadEMM);
    actnSendSampleOrders = makeAction(QStringLiteral("actnSendSampleOrders"), QStringLiteral("Send sample orders"), nullptr);
    actnSyncMPRPositions =
        makeAction(QStringLiteral("actnSyncMPRPositions"), QStringLiteral("Synchronize positions"), btnSyncPositions);
    // New actions are enabled, so this emits the changed signal and greys the linked buttons as
    // well. It works because makeAction has already connected that signal.
    for (QAction *action : {actnUploadEMM, actnUploadRobot, actnReloadEMM, actnSyncMPRPositions})
        action->setEnabled(false);
    connect(actnUploadEMM, &QAction::triggered, this, &TFrmClientFarms::UploadEMMFile);
    connect(actnUploadRobot, &QAction::triggered, this, &TFrmClientFarms::UploadRobotFile);
    connect(actnReloadEMM, &QAction::triggered, this, &TFrmClientFarms::ReloadEMMFile);
    // FMPRID is read at the moment of the trigger, so the request is for the session selected then
    // and not for the one known when the action was made.
    connect(actnSyncMPRPositions, &QAction::triggered, this, [this] { LoadCRVRackPositions(FMPRID); });
}

// Collects the caption labels per parent widget and gives each group one width. With captions of
// 40, 75 and 60 pixels under one parent, all three become 75 wide and the editors beside them line
// up.
void TFrmClientFarms::AlignCaptions()
{
    // The captions of the items that share a column get the width of the widest one.
    QHash<QWidget *, QList<QLabel *>> columns;
    // Items are recognised by an object name that starts with "li", in lower case. An item named
    // otherwise keeps its own caption width.
    for (QWidget *item : findChildren<QWidget *>(QRegularExpression(QStringLiteral("^li")))) {
        QLayout *layout = item->layout();
        if (!layout || layout->count() < 2)
            continue;
        // An item counts when its layout has at least two entries and the first is a label. Items
        // belong to the same column when they have the same parent widget.
        if (auto *caption = qobject_cast<QLabel *>(layout->itemAt(0)->widget()))
            columns[item->parentWidget()].append(caption);
    }
    for (const QList<QLabel *> &captions : std::as_const(columns)) {
        int width = 0;
        for (QLabel *caption : captions)
            width = std::max(width, caption->sizeHint().width());
        for (QLabel *caption : captions) {
            // The minimum width alone would let the layout stretch some captions further, so the
            // horizontal policy is fixed too.
            caption->setMinimumWidth(width);
            caption->setSizePolicy(QSizePolicy::Fixed, caption->sizePolicy().verticalPolicy());
        }
    }
}

void TFrmClientFarms::ConnectControls()
{
    connect(btnPrior, &QPushButton::clicked, this, [this] { NavigatorClicked(false); });
    connect(btnNext, &QPushButton::clicked, this, [this] { NavigatorClicked(true); });
    connect(btnNewFarm, &QPushButton::clicked, this, &TFrmClientFarms::NewFarm);
    // Runs for typed text and also when code changes or clears the box. That is why a click on the
    // clear image needs nothing more than clearing the text: the result list and the image follow
    // from here.
    connect(edSearch, &QLineEdit::textChanged, this, [this](const QString &AText) {
        FillSearchResult(AText);
        imgClearCloseSearch->setVisible(!AText.isEmpty());
    });
    connect(tlSearchResult, &QTreeView::doubleClicked, this, [this] { SelectSearchResult(); });
    connect(pgctrlMain, &QTabWidget::currentChanged, this, &TFrmClientFarms::PageChanged);
    connect(cbMPRProgress, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int AIndex) {
        // Index -1 comes when the combo box has no selection, and id 0 stands for a session that
        // came without an id. Neither can be loaded, so the current session stays as it is.
        if (AIndex < 0 || !cbMPRProgress->ItemHasObject(AIndex))
            return;
        const qint64 id = cbMPRProgress->ItemObject(AIndex);
        if (id == 0)
            return;
        // The chosen session is set before its progress is loaded, so the buttons act on the
        // user's choice even when that request fails.
        SetMPRID(id);
        LoadMPRProgress(FMPRID);
    });
    // The number goes to the edit dialog as its tab: 0 from the farm data, 1 from the settings and
    // 3 from the comment.
    connect(btnEditFarm, &QPushButton::clicked, this, [this] { EditFarmClicked(0); });
    connect(btnEditSettings, &QPushButton::clicked, this, [this] { EditFarmClicked(1); });
    connect(btnEditComment, &QPushButton::clicked, this, [this] { EditFarmClicked(3); });
    connect(btnMailAccount, &QPushButton::clicked, this, &TFrmClientFarms::MailAccount);
    // The change of page reaches PageChanged, which loads the sessions, so no call to load them is
    // needed here.
    connect(btnEnterMilkYields, &QPushButton::clicked, this, [this] { pgctrlMain->setCurrentWidget(tsMPR); });
    connect(btnUploadSampleFile, &QPushButton::clicked, this, &TFrmClientFarms::UploadSampleFile);
    connect(btnCheckLabFiles, &QPushButton::clicked, this, &TFrmClientFarms::InitiateDBLabResultsRefresh);
    connect(btnSyncMilkings, &QPushButton::clicked, this, &TFrmClientFarms::SyncMilkingsClicked);
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmClientFarms::RefreshAnimalsClicked);
    connect(btnSynchronizeMPR, &QPushButton::clicked, this, &TFrmClientFarms::SynchronizeMPRClicked);
}

// Hides what the user has no right to. For the milkings group this is not the last word: LoadFarm
// shows or hides it again per farm, but only for users who have the capability.
void TFrmClientFarms::ApplyCapabilities()
{
    const auto rights = GetRightsManager();
    // Without a rights manager each question is answered with no, so all five groups stay hidden.
    const auto has = [&rights](quint8 ACode) { return rights && rights->HasCapability(ACode); };
    lgSyncMilkings->setVisible(has(KRDCapability::MilkingsSync));
    liCheckNewLabFiles->setVisible(has(KRDCapability::CheckNewFiles));
    liMPRSync->setVisible(has(KRDCapability::SessionSync));
    liSampleOrders->setVisible(has(KRDCapability::SampleOrders));
    lgCRV->setVisible(has(KRDCapability::CRVPositions));
}

// The settings whose visibility depends on the user's rights. DoShow passes each of them to
// IsSampleSettingVisible, so a setting has to be listed here for a rule there to have effect.
QList<QWidget *> TFrmClientFarms::SampleSettingItems() const
{
    return {ui->liRecognized,          ui->liFrequencyCellCount, ui->liResearch,      ui->liSampleFormOverview,
            ui->liMCFreq,              ui->liResultAnimal,       ui->liMCResultForm,  ui->liMCResultFormOverview,
            ui->liSamplingInput};
}

// Without the KODA capability all nine listed items are visible. With it just two remain, the
// sampling input and the overview of the result form, and the other seven are hidden.
bool TFrmClientFarms::IsSampleSettingVisible(QWidget *AItem) const
{
    if (AItem == ui->liSamplingInput)
        return true;
    const auto rights = GetRightsManager();
    const bool koda = rights && rights->HasCapability(KRDCapability::KODA);
    if (AItem == ui->liMCResultFormOverview)
        return true;
    return !koda;
}

// A form can be shown many times, but DoShow must run just once. The flag is set before the call,
// so a show event that arrives during DoShow does not start it again.
void TFrmClientFarms::showEvent(QShowEvent *AEvent)
{
    TfrmClientBase::showEvent(AEvent);
    if (!FShownOnce) {
        FShownOnce = true;
        DoShow();
    }
}

void TFrmClientFarms::DoShow()
{
    // Usually the farm list has not arrived yet at this point. FCurrentID is then -1 and the call
    // returns without loading; the page is filled later, when LoadFarmsList calls ShowFarm.
    ShowCurrentPage(false);
    deTesterCheckDate->setVisible(TesterUI());
    BuildOutputKindMenu();
    for (QWidget *item : SampleSettingItems())
        item->setVisible(IsSampleSettingVisible(item));
}

// Places the overlay again after the base class has changed the state, so it fits the strip at
// whatever size the strip has by then.
void TFrmClientFarms::SetFormIsBusy(bool Value)
{
    TfrmClientBase::SetFormIsBusy(Value);
    PlaceBusyPanel();
}

void TFrmClientFarms::PlaceBusyPanel()
{
    // The overlay fills the strip; its bar sits in the middle at the strip's height.
    TcxtvnPanel *panel = BusyPanel();
    QWidget *strip = pnlProgressBar;
    panel->setGeometry(strip->rect());
    QProgressBar *bar = BusyProgressBar();
    // The bar takes half the strip or its own preferred width if that is more, but leaves at least
    // 8 pixels. With a strip of 600 by 24 and a preferred width of 120, the bar becomes 300 by 20
    // and stands at x 150, y 2.
    const int width = std::min(strip->width() - 8, std::max(bar->sizeHint().width(), strip->width() / 2));
    const int height = std::max(0, strip->height() - 4);
    bar->setGeometry((strip->width() - width) / 2, 2, width, height);
    // The text gets the room left of the bar. With the bar at x 150 it starts at 6 and is 138
    // wide, so it ends 6 pixels before the bar. The lower limit of 0 avoids a negative width on a
    // narrow strip.
    lblBusyText->setGeometry(6, 0, std::max(0, bar->x() - 12), strip->height());
}

// The base class and the label must receive the same text, since the label is the one that shows
// it. TLoadBusy reads the label back to restore the former text, so a text set in the base class
// alone would be lost.
void TFrmClientFarms::ShowBusyText(const QString &AText)
{
    SetBusyText(AText);
    lblBusyText->setText(AText);
}

// Set the session through this method and not through FMPRID directly, so that the action and the
// group for rack positions follow. 0 means no session and switches both off.
void TFrmClientFarms::SetMPRID(qint64 Value)
{
    FMPRID = Value;
    actnSyncMPRPositions->setEnabled(Value != 0);
    lgCRV->setEnabled(Value != 0);
}

// ---------------------------------------------------------------------------------------------
// Farm list and navigation

void TFrmClientFarms::LoadFarmsList(const std::function<void()> &AProc)
{
    // The old list is dropped at once, so between the request and its answer there is no list at
    // all. IndexOfFarm, Next and Prior check for that. AProc runs after the new list is in place
    // and its farm is shown; it is not called when loading fails.
    FFarmsList.reset();
    const QString field = FOrderField;
    const qint64 order = FOrder;
    // The answer may arrive after the screen was closed. The QPointer is null by then, and the
    // answer is ignored.
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/searchlist"))
        ->SetQueryParams([field, order](const IQueryParams &AParams) {
            AParams->Add(QStringLiteral("OrderField"), field);
            AParams->Add(QStringLiteral("Order"), QString::number(order));
        })
        ->GetASync([self, AProc](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            TFrmClientFarms &form = *self;
            const int status = AResult->GetHTTPStatus();
            if (status == 200 || status == 204) {
                IList<TFarmSearch> list;
                // A body that cannot be parsed may throw. It is turned into a null list, so that
                // the status below can tell an unreadable answer (200) from one that has no
                // content (204).
                try {
                    list = ReadList<TFarmSearch>(*AResult);
                } catch (...) {
                    list.reset();
                }
                if (!list && status == 200) {
                    // An unreadable list is no empty one: it must not start the new-farm flow.
                    AResult->SetErrorHandled(true);
                    form.EnableControls(false);
                    ShowScreenMessage(form.Translate(QStringLiteral("Farms")),
                                      form.Translate(QStringLiteral("The farm list could not be loaded.")) + QLatin1Char('\n')
                                          + FailureText(*AResult),
                                      mtError);
                    // FFarmsList stays null here and the farm in focus is not changed, so a later
                    // successful call can pick it up again.
                    return;
                }
                // Only status 204 gets here without a list: no content means that there are no
                // farms.
                if (!list)
                    list = std::make_shared<TObjectList<TFarmSearch>>();
                form.FFarmsList = list;
                // From now on ShowMPRTabFarm acts at once. Until this flag is set it just stores
                // the farm it was asked for.
                form.FFarmsListLoaded = true;
                if (list->empty()) {
                    // No farm in focus: nothing to show or edit until one is made.
                    form.FCurrentID = -1;
                    form.FCurrentIndex = -1;
                    form.FShownFarmID = 0;
                    form.lblFarmNameUBN->setText(form.Translate(QStringLiteral("<Empty>")));
                    form.ClearPages();
                    for (QWidget *page : {form.tsSampleSettings, form.tsAnimals, form.tsMPR})
                        form.pgctrlMain->setTabEnabled(form.pgctrlMain->indexOf(page), false);
                    form.EnableControls(false);
                    form.tmNewFarm->start();
                } else {
                    // A farm requested through ShowMPRTabFarm goes before the farm in focus. With
                    // farm 7 wanted and a list of farms 3 and 5, 7 is not found and farm 3 is
                    // shown. A first entry without an id gives -1, which is no farm.
                    qint64 farm = form.FPendingMPRTabFarmID > 0 ? form.FPendingMPRTabFarmID : form.FCurrentID;
                    // The focus follows the farm's id; a farm that is gone gives the first.
                    if (form.IndexOfFarm(farm) < 0)
                        farm = list->front()->ID.HasValue() ? list->front()->ID.Value() : -1;
                    form.ShowFarm(farm);
                }
                // The form is checked again because ShowFarm makes synchronous requests and may
                // show messages, during which the screen can be closed.
                if (AProc && self)
                    AProc();
                if (self && form.FPendingMPRTabFarmID > 0) {
                    const qint64 pending = form.FPendingMPRTabFarmID;
                    // Cleared before it is used, so a later reload of the list does not jump to
                    // this farm again. With an empty list the request is dropped.
                    form.FPendingMPRTabFarmID = 0;
                    if (!form.FFarmsList->empty())
                        form.ShowMPRTabFarm(pending);
                }
            } else if (status == 404) {
                AResult->SetErrorHandled(true);
                form.EnableControls(false);
                ShowScreenMessage(form.Translate(QStringLiteral("Server")),
                                  form.Translate(QStringLiteral("Connection to server lost!")), mtError);
            } else if (!ReportedByMainWindow(status)) {
                // Reached only for a status that the main window does not report itself, so the
                // user gets one message and not two.
                AResult->SetErrorHandled(true);
                ShowScreenMessage(form.Translate(QStringLiteral("Farms")),
                                  form.Translate(QStringLiteral("The farm list could not be loaded.")) + QLatin1Char('\n')
                                      + FailureText(*AResult),
                                  mtError);
            }
        });
}

// Shows the busy strip for the lifetime of the object. When a job already has the form busy, or
// the form is hidden, it changes nothing, and the destructor then has nothing to undo.
TFrmClientFarms::TLoadBusy::TLoadBusy(TFrmClientFarms &AForm) : FForm(AForm)
{
    if (FForm.FormIsBusy() || !FForm.isVisible())
        return;
    FShown = true;
    FFormerText = FForm.lblBusyText->text();
    FForm.ShowBusyText(FForm.Translate(QStringLiteral("Please Wait...")));
    FForm.SetFormIsBusy(true);
    // Painted straight away, because the synchronous request that follows keeps the event loop
    // from painting the strip.
    FForm.pnlProgressBar->repaint();
}

// Undoes just what the constructor did. Without the check, a page load during a running job would
// end that job's busy display.
TFrmClientFarms::TLoadBusy::~TLoadBusy()
{
    if (!FShown)
        return;
    FForm.SetFormIsBusy(false);
    FForm.ShowBusyText(FFormerText);
}

// Asks for data of one farm and waits for the answer. The result can be null or unsuccessful, and
// callers such as LoadFarm must check for both. AMore adds further query parameters after the farm
// id.
std::shared_ptr<IRestResult> TFrmClientFarms::GetOfFarm(const QString &AURI, qint64 AFarmID,
                                                         const QList<QPair<QString, QString>> &AMore)
{
    std::shared_ptr<IRestResult> result;
    // Must be a named object: it keeps the busy strip up until the method returns, while an
    // unnamed one would be destroyed before the request starts.
    const TLoadBusy busy(*this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(AURI)
        ->SetQueryParams([AFarmID, AMore](const IQueryParams &AParams) {
            AParams->Add(QStringLiteral("FARMID"), QString::number(AFarmID));
            for (const auto &[name, value] : AMore)
                AParams->Add(name, value);
        })
        ->Get(result);
    return result;
}

// The position in the list, or -1 when there is no list or no such farm. Entries without an id are
// skipped but still count: in a list with ids 4, null and 9, farm 9 is at 2. A position is valid
// only until the list is read again.
qint64 TFrmClientFarms::IndexOfFarm(qint64 AFarmID) const
{
    if (FFarmsList)
        for (size_t i = 0; i < FFarmsList->size(); ++i) {
            const auto &farm = (*FFarmsList)[i];
            if (farm->ID.HasValue() && farm->ID.Value() == AFarmID)
                return qint64(i);
        }
    return -1;
}

// Puts the UBN in front of a message about a farm that is not in focus, such as "Farm 123: Done".
// The text stays as it is for the farm in focus, where the name would say nothing new, and for a
// farm the list does not hold.
QString TFrmClientFarms::NameFarm(qint64 AFarmID, const QString &AText) const
{
    const qint64 index = IndexOfFarm(AFarmID);
    if (AFarmID == FCurrentID || index < 0)
        return AText;
    return FormatS(Translate(QStringLiteral("Farm %s: %s")), {TextOf((*FFarmsList)[size_t(index)]->UBN), AText});
}

// Removes everything that belongs to the former farm from all pages, so none of it can stand under
// another farm's caption. The data source and the model must exist, which is why the constructor
// sets up both pages before it asks for the list.
void TFrmClientFarms::ClearPages()
{
    ClearEditors();   // the progress and its session with them
    FUBN.clear();
    // An empty list takes the place of the rows, not a null one, so the data source still has a
    // list to work on.
    FAnimalDataSource->SetAnimalList(std::make_shared<TObjectList<TAnimal>>());
    FAnimalDataSource->SetAnimalListModified(false);
    // 0 marks the animal rows as belonging to no farm, as FMPRFarmID does below for the sessions.
    FAnimalsFarmID = 0;
    FRefusedAnimalRow = -1;
    FMPRModel->SetSessions(std::make_shared<TObjectList<TMPRResult>>());
    FMPRFarmID = 0;
    grdtvAnimals->setCurrentIndex(QModelIndex());
    grdtvMPR->setCurrentIndex(QModelIndex());
}

// Moves the focus to a farm and loads the page in view; an id of 0 or less means no farm. When
// LeaveAnimals refuses, nothing has been changed yet and the former farm stays.
void TFrmClientFarms::ShowFarm(qint64 AFarmID)
{
    // Unsaved animal edits belong to the farm shown now.
    if (!LeaveAnimals())
        return;
    // The farm already shown keeps its rows while it is read again, for example after a job has
    // finished. Any other farm, or none, starts with empty pages.
    if (AFarmID <= 0 || AFarmID != FShownFarmID)
        ClearPages();
    // The two ids write "none" differently: ShowFarm(-1) gives 0 here and -1 in FCurrentID, while
    // ShowFarm(12) gives 12 in both. They can also differ for a while: NewFarm sets FCurrentID
    // ahead of the reload, and FShownFarmID still naming the former farm is what makes the check
    // above empty the pages.
    FShownFarmID = std::max<qint64>(AFarmID, 0);
    FCurrentID = AFarmID > 0 ? AFarmID : -1;
    // -1 when the list is being read again or does not hold the farm yet. The focus itself still
    // stands, as FCurrentID carries it.
    FCurrentIndex = IndexOfFarm(AFarmID);
    if (FCurrentIndex >= 0) {
        const auto &farm = (*FFarmsList)[size_t(FCurrentIndex)];
        lblFarmNameUBN->setText(FarmCaption(farm->Name, farm->UBN));
    } else {
        lblFarmNameUBN->setText(Translate(QStringLiteral("<Empty>")));
    }
    if (FCurrentID <= 0)
        return;
    // The page in view waits for its rows on a synchronous request, which paints nothing: the
    // new caption and the emptied pages are painted first.
    if (isVisible())
        repaint();
    // A farm the list does not hold yet is named by its own data.
    if (FCurrentIndex < 0 && pgctrlMain->currentWidget() != tsFarmData && pgctrlMain->currentWidget() != tsSampleSettings)
        LoadFarm(FCurrentID);
    ShowCurrentPage(false);
}

// Loads the page in view afresh from the server, on a change of page, on the first show and from
// ShowFarm. Without a farm in focus it leaves the page as it is.
void TFrmClientFarms::ShowCurrentPage(bool)
{
    if (!LeaveAnimals())
        return;
    if (FCurrentID <= 0)
        return;
    btnSaveAnimals->setVisible(pgctrlMain->currentWidget() == tsAnimals);
    // The list may have been read again since the last call, so the farm's position is looked up
    // by its id and not reused.
    FCurrentIndex = IndexOfFarm(FCurrentID);
    if (FCurrentIndex >= 0) {
        const auto &farm = (*FFarmsList)[size_t(FCurrentIndex)];
        lblFarmNameUBN->setText(FarmCaption(farm->Name, farm->UBN));
    }
    QWidget *page = pgctrlMain->currentWidget();
    if (page == tsFarmData || page == tsSampleSettings)
        LoadFarm(FCurrentID);
    else if (page == tsAnimals)
        RefreshAnimals();
    else if (page == tsMPR)
        RefreshMPRs();
}

void TFrmClientFarms::PageChanged(int)
{
    // The result list floats over the pages and does not belong to one of them, so it has to be
    // closed when another page comes up.
    SetSearchVisible(false);
    ShowCurrentPage(false);
}

void TFrmClientFarms::ShowMPRTabFarm(qint64 AFarmID)
{
    // A screen just opened gets its list later: the request waits for it.
    if (!FFarmsListLoaded) {
        // Just one request is kept. A second one that comes before the list has arrived replaces
        // the first.
        FPendingMPRTabFarmID = AFarmID;
        return;
    }
    // The page changes quietly: the farm's own way loads it.
    if (pgctrlMain->currentWidget() != tsMPR) {
        if (!LeaveAnimals())
            return;
        // Without the blocker the change of page would reach PageChanged and load the sessions of
        // the former farm, just before ShowFarm loads those of the requested one.
        const QSignalBlocker blocker(pgctrlMain);
        pgctrlMain->setCurrentWidget(tsMPR);
        // PageChanged would normally close the search, but its signal is blocked here, so it is
        // done by hand.
        SetSearchVisible(false);
    }
    ShowFarm(AFarmID);
}

void TFrmClientFarms::NavigatorClicked(bool ANext)
{
    const bool control = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    if (ANext)
        Next(control);
    else
        Prior(control);
}

// In a list of 5 farms, position 1 goes to 2, and with Ctrl to 4. At position 4 there is no next
// farm, so the same farm is read again. When the farm in focus is not in the list, its position is
// -1 and the step leads to the first farm.
void TFrmClientFarms::Next(bool AControl)
{
    if (!FFarmsList || FFarmsList->empty())
        return;
    const qint64 count = qint64(FFarmsList->size());
    qint64 index = FCurrentIndex;
    if (AControl)
        index = count - 1;
    else if (FCurrentIndex + 1 < count)
        index = std::max<qint64>(FCurrentIndex + 1, 0);
    if (index < 0) {
        ShowFarm(FCurrentID);
        return;
    }
    const auto &farm = (*FFarmsList)[size_t(index)];
    ShowFarm(farm->ID.HasValue() ? farm->ID.Value() : -1);
}

// Position 2 goes to 1, and with Ctrl to 0. At position 0 the same farm is read again. The upper
// limit keeps a position beyond the end inside the list: 9 in a list of 5 gives 4.
void TFrmClientFarms::Prior(bool AControl)
{
    if (!FFarmsList || FFarmsList->empty())
        return;
    qint64 index = FCurrentIndex;
    if (AControl)
        index = 0;
    else if (FCurrentIndex - 1 >= 0)
        index = std::min<qint64>(FCurrentIndex - 1, qint64(FFarmsList->size()) - 1);
    // Reached when the farm in focus is not in the list and Ctrl was not held. There is no farm
    // before it, so the one in focus is shown again by its id.
    if (index < 0) {
        ShowFarm(FCurrentID);
        return;
    }
    const auto &farm = (*FFarmsList)[size_t(index)];
    ShowFarm(farm->ID.HasValue() ? farm->ID.Value() : -1);
}

void TFrmClientFarms::NewFarm()
{
    // Unsaved animal edits are the shown farm's: asked about before another farm is made.
    if (!LeaveAnimals())
        return;
    // The returned id decides: a farm created before its settings were refused and the
    // dialog cancelled exists on the server all the same.
    qint64 id = 0;
    ExecuteEditFarm(id, 0);
    if (id <= 0) {
        // No farm was made and none is in focus, which is the case of an empty list.
        if (FCurrentID == -1) {
            ShowScreenMessage(Translate(QStringLiteral("New Farm")),
                              Translate(QStringLiteral("There is no data. Please add a farm!")), mtInformation);
            // LoadFarmsList had switched off the navigator's buttons because the list was empty.
            // Without this line the user would have no way left to add a farm.
            btnNewFarm->setEnabled(true);
        }
        return;
    }
    // The list read again shows the new farm on every page.
    FCurrentID = id;
    const QPointer<TFrmClientFarms> self(this);
    // The question has to wait for the new list, because AskRetrieveAnimalRegistration looks the
    // new farm up in it. FCurrentID already holds the new id, so the reload puts that farm in
    // focus by itself.
    LoadFarmsList([self] {
        if (self)
            self->AskRetrieveAnimalRegistration();
    });
    // This runs before the list has arrived. Next and Prior can be clicked in that time, but they
    // return at once while there is no list.
    EnableControls(true);
}

// Offers to fetch the animals of a farm that was just made, and starts the same job as the refresh
// button. It ends without a job when the user declines, when the farm is not in the list or when
// it has no UBN.
void TFrmClientFarms::AskRetrieveAnimalRegistration()
{
    const auto rights = GetRightsManager();
    const QString source = rights && rights->HasCapability(KRDCapability::KODA) ? QStringLiteral("KODA")
                                                                                 : QStringLiteral("I&R");
    const int answer = ShowScreenMessage(
        source, FormatS(Translate(QStringLiteral("Do you want to retrieve animal registration information from %s")), {source}),
        mtConfirmation, {mdbOK, mdbCancel}, mdbOK);
    if (answer != mrOk)
        return;
    FCurrentIndex = -1;
    if (FCurrentID > 0 && FFarmsList) {
        for (size_t i = 0; i < FFarmsList->size(); ++i)
            if ((*FFarmsList)[i]->ID.HasValue() && (*FFarmsList)[i]->ID.Value() == FCurrentID) {
                FCurrentIndex = qint64(i);
                break;
            }
    }
    if (FCurrentIndex < 0)
        return;
    const TFarmSearch &farm = *(*FFarmsList)[size_t(FCurrentIndex)];
    if (!farm.UBN.HasValue())
        return;
    // The page is changed before the controls are switched off, because EnableControls works on
    // the page in view and locks the other tabs only when that page is the animals page.
    pgctrlMain->setCurrentWidget(tsAnimals);
    EnableControls(false);
    // The external id goes first and the UBN is used when there is none. RefreshAnimalsClicked
    // chooses in the same way, so change both together.
    const QString target = farm.ExternalID.HasValue() ? QString::number(farm.ExternalID.Value()) : farm.UBN.Value();
    // Leaves the channel of the new job in FLastCallBackGuid. The insert below depends on that, so
    // no other job may be started in between.
    InitiateDBAnimalRefresh(target, farm.ID.HasValue() ? farm.ID.Value() : 0);
    // The controls come back when this job ends, however it ends.
    FReenableChannels.insert(FLastCallBackGuid);
}

// Switches the buttons of the page in view, the navigator and the search box. On the animals page
// it also switches the other tabs, so the user cannot leave while a job has locked the screen.
// Some buttons then get their own state back, which is why the order of the blocks matters.
void TFrmClientFarms::EnableControls(bool AEnabled)
{
    QWidget *page = pgctrlMain->currentWidget();
    const auto enableButtons = [AEnabled](QWidget *APage) {
        for (QPushButton *button : APage->findChildren<QPushButton *>())
            button->setEnabled(AEnabled);
    };
    if (page == tsFarmData || page == tsSampleSettings)
        enableButtons(page);
    if (page == tsAnimals) {
        enableButtons(page);
        for (QWidget *other : {tsFarmData, tsSampleSettings, tsMPR})
            pgctrlMain->setTabEnabled(pgctrlMain->indexOf(other), AEnabled);
        // Editing needs a selected animal. The page's buttons were just switched as a group, so
        // the edit button is switched off again when no row is selected.
        const bool hasAnimal = grdtvAnimals->currentIndex().isValid();
        if (!hasAnimal) {
            btnEditAnimal->setEnabled(false);
            btnEditAnimal->setDefault(false);
        } else {
            btnEditAnimal->setDefault(true);
        }
    }
    if (page == tsMPR) {
        enableButtons(page);
        // These four buttons act on a selected session, so without one they go off again even when
        // AEnabled is true.
        const bool hasSession = grdtvMPR->currentIndex().isValid();
        if (!hasSession) {
            for (QPushButton *button : {btnBatchEntry, btnPreviewSampleform, btnHistory, btnEditMPR})
                button->setEnabled(false);
            btnEditMPR->setDefault(false);
        } else {
            btnEditMPR->setDefault(true);
        }
    }
    for (QPushButton *button : pnlNavigator->findChildren<QPushButton *>())
        button->setEnabled(AEnabled);
    edSearch->setEnabled(AEnabled);
    // Stays usable whatever was asked for, because during a job the same button reads "Stop" and
    // is the way to end it.
    btnRefresh->setEnabled(true);
    // The group switch above went past the actions, so the four linked buttons get their actions'
    // states back. For a farm whose milking source is not 1, the EMM buttons thus stay off
    // although the page was enabled. The actions emit nothing here, since their own state did not
    // change.
    btnUploadEMM->setEnabled(actnUploadEMM->isEnabled());
    btnUploadRobot->setEnabled(actnUploadRobot->isEnabled());
    btnReloadEMM->setEnabled(actnReloadEMM->isEnabled());
    btnSyncPositions->setEnabled(actnSyncMPRPositions->isEnabled());
}

// Handles events of the search box, the result list, the two images and the busy strip. Returning
// true ends the event there, as for the image clicks. A resize of the strip is used and then
// passed on to the base class.
bool TFrmClientFarms::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if ((AObject == edSearch || AObject == tlSearchResult) && AEvent->type() == QEvent::KeyPress)
        return SearchKey(AObject, static_cast<QKeyEvent *>(AEvent));
    if (AEvent->type() == QEvent::MouseButtonPress) {
        if (AObject == imgSearch) {
            edSearch->setFocus();
            return true;
        }
        if (AObject == imgClearCloseSearch) {
            edSearch->clear();
            return true;
        }
    }
    if (AObject == pnlProgressBar && AEvent->type() == QEvent::Resize)
        PlaceBusyPanel();
    return TfrmClientBase::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------
// Server jobs

QString TFrmClientFarms::BeginJob(const QString &ABusyText)
{
    // A fresh GUID in upper case without braces names the job. The same text is subscribed on the
    // web socket and sent to the server, and the sets and maps of running jobs use it as their
    // key.
    QString channel = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    SetFormIsBusy(true);
    ShowBusyText(Translate(ABusyText));
    return channel;
}

// Forgets a job, whether it finished, failed or did not start. The controls are switched on just
// for a job that had locked them, which its entry in FReenableChannels tells. Ending the busy
// state is left to the caller.
void TFrmClientFarms::EndJob(const QString &AChannel)
{
    if (const auto sockets = GetWebSocketManager())
        sockets->Unsubscribe(AChannel, TWebSocketCallBackProc(this, &TFrmClientFarms::Progress));
    FChannels.remove(AChannel);
    FChannelFarms.remove(AChannel);
    if (FReenableChannels.remove(AChannel))
        EnableControls(true);
}

// Links the started worker to the button that started it. From then on ButtonHasWorker finds the
// pair, the button reads "Stop", and its next click ends the worker.
void TFrmClientFarms::WorkerStarted(QPushButton *AButton, const std::shared_ptr<IRestResult> &AResult)
{
    const auto response = ReadRecord<TKRDWorkerResponse>(*AResult);
    if (!response)
        return;
    // A job that ended before its start was answered has no worker left to show.
    if (FEndedWorkers.contains(response->WorkerID))
        return;
    FWorkers.push_back(std::make_unique<TWorkerButtonNode>(AButton, response->WorkerID));
    SetWorkerButtonLabel(AButton);
}

// The pattern of the farm jobs: BeginJob gives the channel, FChannelFarms remembers the farm, and
// StartJobRequest subscribes and posts. The farm is remembered because the user may have moved to
// another one by the time the job ends.
void TFrmClientFarms::InitiateDBAnimalRefresh(const QString &ATarget, qint64 AFarmID)
{
    const QString channel = BeginJob(QStringLiteral("Refreshing Animals"));
    FChannelFarms.insert(channel, AFarmID);
    TWebServiceSyncParams params;
    params.TargetType = wssAnimals;
    params.FarmID = AFarmID;
    params.TargetID = ATarget;
    params.UseTestURL = TestMode();
    params.WSCallBackID = channel;
    // The date limit is sent only when the tester controls are in use and a date is filled in.
    // Otherwise the parameter keeps its default.
    if (TesterUI() && deTesterCheckDate->HasDate())
        params.PreviousCheckDate = TDate{deTesterCheckDate->Date()};
    StartJobRequest(QStringLiteral("/farms/refreshanimals"), Serialize::ToJson(&params), channel, btnRefresh);
}

// Follows the same steps as the animal refresh, but asks for a forced update and ties the worker
// to its own button, so both kinds of job can be stopped separately.
void TFrmClientFarms::InitiateDBMilkingsRefresh(const QString &ATarget, qint64 AFarmID)
{
    const QString channel = BeginJob(QStringLiteral("Refreshing Milkings"));
    FChannelFarms.insert(channel, AFarmID);
    TWebServiceSyncParams params;
    params.TargetType = wssMilkings;
    params.FarmID = AFarmID;
    params.TargetID = ATarget;
    params.UseTestURL = TestMode();
    params.WSCallBackID = channel;
    params.ForceUpdate = true;
    StartJobRequest(QStringLiteral("/farms/refreshmilkings"), Serialize::ToJson(&params), channel, btnSyncMilkings);
}

// Sends a period along with the job. No button is passed, so this job cannot be stopped from the
// screen.
void TFrmClientFarms::InitiateDBMPRRefresh(const QString &ATarget, qint64 AFarmID, const QDate &APreviousCheckDate,
                                           const QDate &ACheckDate)
{
    const QString channel = BeginJob(QStringLiteral("Refreshing MPR"));
    FChannelFarms.insert(channel, AFarmID);
    TWebServiceSyncParams params;
    params.TargetType = wssMPRS;
    params.FarmID = AFarmID;
    params.TargetID = ATarget;
    params.UseTestURL = TestMode();
    params.WSCallBackID = channel;
    params.PreviousCheckDate = DateFromQt(APreviousCheckDate);
    params.CheckDate = DateFromQt(ACheckDate);
    StartJobRequest(QStringLiteral("/farms/refreshmprs"), Serialize::ToJson(&params), channel, nullptr);
}

// This job concerns no single farm, so it gets no entry in FChannelFarms, and Progress reloads
// whichever farm is in focus when it ends. The empty body makes StartJobRequest put the channel in
// the query.
void TFrmClientFarms::InitiateDBLabResultsRefresh()
{
    const QString channel = BeginJob(QStringLiteral("Refreshing lab results"));
    StartJobRequest(QStringLiteral("/labresults/synchronize"), QString(), channel, nullptr);
}

void TFrmClientFarms::StartJobRequest(const QString &APath, const QString &ABody, const QString &AChannel,
                                      QPushButton *AWorkerButton)
{
    // Subscribed before the request is posted, so that a job which reports at once does not send
    // its first message to nobody.
    if (const auto sockets = GetWebSocketManager())
        sockets->Subscribe(AChannel, TWebSocketCallBackProc(this, &TFrmClientFarms::Progress));
    FChannels.insert(AChannel);
    FLastCallBackGuid = AChannel;
    const QPointer<TFrmClientFarms> self(this);
    // The button needs a guard of its own, as it is used when the answer arrives. The plain
    // pointer captured beside it just tells whether the job has a button at all.
    const QPointer<QPushButton> button(AWorkerButton);
    TRestAction *action = GetRestActionManager()->NewAction()->SetRestURI(APath);
    if (ABody.isEmpty()) {
        // The lab results take their channel in the query and go with the busy window.
        action->SetQueryParams([AChannel](const IQueryParams &AParams) {
            AParams->Add(QStringLiteral("WSCallbackID"), AChannel);
        });
        action->SetBusyManager(GetBusyManager());
    } else {
        action->SetContent(ABody);
    }
    action->PostASync([self, button, AChannel, AWorkerButton](const std::shared_ptr<IRestResult> &AResult) {
        if (!self)
            return;
        // A body is read only from a successful answer. A missing response and a null worker id
        // both mean that no job was started.
        const auto response = AResult->GetSuccessful() ? ReadRecord<TKRDWorkerResponse>(*AResult) : nullptr;
        if (!response || response->WorkerID.isNull()) {
            // Nothing will report on the channel: the screen must not stay busy, and the user
            // hears that the job did not start.
            self->SetFormIsBusy(false);
            // Removes the subscription made before the post. It also gives back the controls that
            // AskRetrieveAnimalRegistration locked for this job.
            self->EndJob(AChannel);
            if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
                AResult->SetErrorHandled(true);
                ShowScreenMessage(self->Translate(QStringLiteral("Progress")),
                                  self->Translate(QStringLiteral("Error: ")) + FailureText(*AResult), mtError);
            }
            return;
        }
        if (AWorkerButton && button)
            self->WorkerStarted(button, AResult);
    });
}

// Asks the server to stop a worker and reports how that went. The callers do not wait for the
// answer: they remove the worker and reset the button at once.
void TFrmClientFarms::TerminateWorker(const TGUID &AWorkerID)
{
    TKRDWorkerTerminate terminate;
    terminate.WorkerID = AWorkerID;
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/worker/terminate"))
        ->SetContentJson(&terminate)
        ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            AResult->SetErrorHandled(true);
            if (AResult->GetSuccessful())
                ShowScreenMessage(self->Translate(QStringLiteral("Worker")),
                                  self->Translate(QStringLiteral("Worker terminated")), mtInformation);
            else
                ShowScreenMessage(self->Translate(QStringLiteral("Worker")),
                                  self->Translate(QStringLiteral("Something went wrong")), mtError);
        });
}

// The node stays owned by FWorkers, so the pointer is valid only until that entry is erased.
// Callers that erase it copy the worker id first.
TWorkerButtonNode *TFrmClientFarms::ButtonHasWorker(QPushButton *AButton) const
{
    for (const auto &node : FWorkers)
        if (node->Button() == AButton)
            return node.get();
    return nullptr;
}

// Works out the text from FWorkers and not from an argument, so it must be called after an entry
// was added or erased, not before.
void TFrmClientFarms::SetWorkerButtonLabel(QPushButton *AButton)
{
    if (!AButton)
        return;
    if (ButtonHasWorker(AButton))
        AButton->setText(Translate(QStringLiteral("Stop")));
    else if (AButton == btnSyncMilkings)
        AButton->setText(Translate(QStringLiteral("Synchronize milkings")));
    else
        AButton->setText(Translate(QStringLiteral("Synchronize")));
}

void TFrmClientFarms::RemoveWorker(const QString &AWorkerID)
{
    // The id as the start answer gave it, in the standard text form, letter for letter: a
    // worker named otherwise is not this screen's.
    const TGUID worker = QUuid::fromString(AWorkerID);
    if (worker.isNull() || GuidToString(worker) != AWorkerID)
        return;
    // Noted even when no button is linked to the worker. A short job can end before its start was
    // answered, and WorkerStarted then finds the id here and leaves the button alone.
    FEndedWorkers.insert(worker);
    for (auto it = FWorkers.begin(); it != FWorkers.end(); ++it) {
        if ((*it)->WorkerID() != worker)
            continue;
        QPushButton *button = (*it)->Button();
        // The button was taken out first because erasing destroys the node. The label is set
        // afterwards, when ButtonHasWorker no longer finds the pair.
        FWorkers.erase(it);
        SetWorkerButtonLabel(button);
        return;
    }
}

// Receives each message of a running job. An error ends the job, a normal message updates the busy
// text, and the finished mark ends the job and reloads the farm. A text that cannot be decoded is
// ignored, and the job goes on.
void TFrmClientFarms::Progress(const QString &AChannel, const QString &AText)
{
    const std::optional<TJobProgressMessage> message = TJobProgressMessage::Decode(AText);
    if (!message)
        return;
    if (!message->Error.isEmpty()) {
        SetFormIsBusy(false);
        EndJob(AChannel);
        // All cleaning up is done before the message box opens, so the screen is already free and
        // the button has its normal text while the user reads the error.
        RemoveWorker(message->WorkerID);
        ShowScreenMessage(Translate(QStringLiteral("Progress")),
                          FormatS(Translate(QStringLiteral("Farm %s: %s")), {message->UBN, message->Error}), mtError);
        return;
    }
    ShowBusyText(FormatS(Translate(QStringLiteral("Farm %s: %s")), {message->UBN, message->Message}));
    if (message->Finished) {
        SetFormIsBusy(false);
        // Must be read before EndJob, which removes the entry. 0 stands for a job without a farm,
        // such as the refresh of the lab results.
        const qint64 farm = FChannelFarms.value(AChannel, 0);
        EndJob(AChannel);
        // The job's farm is read again; a job of a farm no longer shown leaves the pages be.
        if (farm <= 0 || farm == FCurrentID)
            ShowFarm(FCurrentID);
        RemoveWorker(message->WorkerID);
    }
}

void TFrmClientFarms::WebSocketConnected(QObject *)
{
}

// Without the connection no message can end the busy state, so it is ended here. The channels stay
// registered.
void TFrmClientFarms::WebSocketDisconnected(QObject *)
{
    if (FormIsBusy())
        SetFormIsBusy(false);
}

// The button has two tasks: with a worker linked to it a click stops that worker, otherwise it
// starts a refresh of the animals.
void TFrmClientFarms::RefreshAnimalsClicked()
{
    if (TWorkerButtonNode *node = ButtonHasWorker(btnRefresh)) {
        // Copied, because the node is destroyed by the erase below while the id is still needed.
        const TGUID worker = node->WorkerID();
        TerminateWorker(worker);
        FEndedWorkers.insert(worker);
        FWorkers.erase(std::find_if(FWorkers.begin(), FWorkers.end(), [node](const auto &AItem) { return AItem.get() == node; }));
        SetWorkerButtonLabel(btnRefresh);
        // Stopping may end a job that was started for a new farm, with the controls locked. No
        // finishing message is waited for, so they are released here.
        EnableControls(true);
        return;
    }
    // The target of the job comes from the list entry, so the farm must have a valid position in
    // the list. A farm in focus that the list does not hold cannot be refreshed.
    if (FCurrentIndex < 0 || !FFarmsList || FCurrentIndex >= qint64(FFarmsList->size()))
        return;
    const TFarmSearch &farm = *(*FFarmsList)[size_t(FCurrentIndex)];
    if (!farm.UBN.HasValue())
        return;
    const QString target = farm.ExternalID.HasValue() ? QString::number(farm.ExternalID.Value()) : farm.UBN.Value();
    InitiateDBAnimalRefresh(target, farm.ID.HasValue() ? farm.ID.Value() : 0);
}

// Works like the animals button, but takes its target from FUBN. LoadFarm fills that text and
// ClearPages empties it, so it belongs to the farm that was last read.
void TFrmClientFarms::SyncMilkingsClicked()
{
    if (TWorkerButtonNode *node = ButtonHasWorker(btnSyncMilkings)) {
        const TGUID worker = node->WorkerID();
        TerminateWorker(worker);
        FEndedWorkers.insert(worker);
        FWorkers.erase(std::find_if(FWorkers.begin(), FWorkers.end(), [node](const auto &AItem) { return AItem.get() == node; }));
        SetWorkerButtonLabel(btnSyncMilkings);
        return;
    }
    InitiateDBMilkingsRefresh(FUBN, FCurrentID);
}

void TFrmClientFarms::SynchronizeMPRClicked()
{
    const QDate today = ClientToday();
    // The period starts today and ends a week later: a click on the 10th sends the 10th as the
    // previous check date and the 17th as the check date.
    InitiateDBMPRRefresh(FUBN, FCurrentID, today, today.addDays(7));
}

// ---------------------------------------------------------------------------------------------
// Farm data and sample settings

void TFrmClientFarms::LoadFarm(qint64 AFarmID)
{
    // Reads one farm and fills both the data page and the settings page from a single answer. It
    // first deals with a failed or foreign answer, then fills the editors, and last switches on
    // the actions that suit the farm. It does not change the focus, which is the task of ShowFarm.
    if (AFarmID <= 0)
        return;
    QMap<QString, QString> languages;
    // The keys are in lower case because the farm's own language code is lowered before the
    // lookup: "NL" finds the entry "nl".
    if (const auto translations = GetTranslationManager()) {
        for (int i = 0; i < translations->GetLanguageCount(); ++i)
            if (const TIvLanguage *language = translations->GetLanguage(i))
                languages.insert(language->ISOLanguage.toLower(), language->NativeName);
    }
    const std::shared_ptr<IRestResult> result = GetOfFarm(QStringLiteral("/farms/overviewform"), AFarmID);
    // An answer that cannot be read fails like a refused one: nothing of the former farm may
    // stay on screen under this farm's caption.
    auto form = result && result->GetSuccessful()
                    ? ReadRecord<TFarmOverviewForm>(*result)
                    : nullptr;
    // Another farm's overview (or one without its farm) is not this farm's.
    DropRecordOfAnother(form, AFarmID, [](const TFarmOverviewForm &AForm) { return AForm.ID; });
    if (!form) {
        lblFarmNameUBN->setText(Translate(QStringLiteral("<Empty>")));
        FUBN.clear();
        ClearEditors();
        // Three kinds of failure differ in what stays usable. An answer that arrived but gave no
        // usable farm leaves navigation and search open, a 404 locks them too, and any other
        // failure leaves the controls as they were.
        if (result && result->GetSuccessful()) {
            // No action on a farm that is not shown; the way to another farm stays open.
            EnableControls(false);
            for (QPushButton *button : pnlNavigator->findChildren<QPushButton *>())
                button->setEnabled(true);
            edSearch->setEnabled(true);
            ShowScreenMessage(Translate(QStringLiteral("Farms")),
                              Translate(QStringLiteral("The farm could not be loaded.")) + QLatin1Char('\n')
                                  + FailureText(*result),
                              mtError);
        } else if (result && result->GetHTTPStatus() == 404) {
            EnableControls(false);
            ShowScreenMessage(Translate(QStringLiteral("Server")), Translate(QStringLiteral("Connection to server lost!")),
                              mtError);
        } else {
            ShowScreenMessage(Translate(QStringLiteral("Farms")), Translate(QStringLiteral("There is no data!")),
                              mtInformation);
        }
        return;
    }
    // Runs when the method ends, after the actions further down have their states. EnableControls
    // copies those states to the buttons, so an earlier call would give the buttons the states of
    // the former farm.
    const auto finish = qScopeGuard([this] {
        for (QWidget *page : {tsAnimals, tsSampleSettings, tsMPR})
            pgctrlMain->setTabEnabled(pgctrlMain->indexOf(page), true);
        EnableControls(true);
    });
    lblFarmNameUBN->setText(FarmCaption(form->name, form->UBN));
    // Kept for the jobs that refresh milkings and MPR, which send this text as their target.
    FUBN = TextOf(form->UBN);

    TEditorValueUtility::SetEditorValue(edtUBN, form->UBN);
    TEditorValueUtility::SetEditorValue(edtFarmName, form->name);
    TEditorValueUtility::SetEditorValue(edtPrefix, form->Prefix);
    TEditorValueUtility::SetEditorValue(edtStreetName, form->StreetName);
    TEditorValueUtility::SetEditorValue(edtStreetNumber, form->StreetNumber);
    TEditorValueUtility::SetEditorValue(edtPostalCode, form->PostalCode);
    TEditorValueUtility::SetEditorValue(edtPlace, form->Place);
    TEditorValueUtility::SetEditorValue(edtPhoneNumber, form->PhoneNumber);
    TEditorValueUtility::SetEditorValue(edtEmail, form->Email);
    TEditorValueUtility::SetEditorValue(memComment, form->Comment);
    edtCountry->setText(Describe(form->CountryCodes, form->CountryCode));
    // A language the dictionary does not know shows nothing, not the former farm's.
    const QString language = TextOf(form->Language).toLower();
    edtLanguage->setText(!language.isEmpty() && languages.contains(language) ? languages.value(language) : QString());

    edtSendSampleForm->setText(Describe(form->SendPreferenceCodes, form->Send_SampleForm));
    edtSendEdiNrs->setText(Describe(form->SendPreferenceCodes, form->Send_EDINRS));
    edtSendMPRResult->setText(Describe(form->SendPrefPrintableCodes, form->Send_MPR));

    // A farm without sessions has no progress: empty, session 0.
    ShowMPRProgress(form->MPRProgress.get());

    {
        // Filling the list and choosing an item would otherwise run the handler of the combo box,
        // which requests the progress that this answer has already brought.
        const QSignalBlocker blocker(cbMPRProgress);
        cbMPRProgress->clear();
        const qint64 progressId =
            form->MPRProgress && form->MPRProgress->MPRID.HasValue() ? form->MPRProgress->MPRID.Value() : 0;
        const QDate today = ClientToday();
        QDate previous;
        QDate next;
        for (const auto &session : form->MPRList) {
            const qint64 id = session->MPRID.HasValue() ? session->MPRID.Value() : 0;
            const QDate day = session->MCDate.HasValue() ? DateToQt(session->MCDate.Value()) : QDate();
            cbMPRProgress->AddItem(day.isValid() ? TcxtvnDateEdit::DateText(DateFromQt(day).Value) : QString(), id);
            // The check for 0 keeps a session without an id from matching a farm without progress,
            // where both ids are 0.
            if (id == progressId && id != 0) {
                cbMPRProgress->SetItemIndex(cbMPRProgress->count() - 1);
                SetMPRID(id);
            }
            // A session without a date is no milk test.
            if (!day.isValid())
                continue;
            // The previous test is the latest one up to and including today, the next is the
            // earliest after today. On the 10th, with sessions on the 3rd, 10th, 17th and 24th,
            // they are the 10th and the 17th. The sessions may come in any order.
            if (day <= today && (!previous.isValid() || day > previous))
                previous = day;
            if (day > today && (!next.isValid() || day < next))
                next = day;
        }
        if (previous.isValid())
            dePrevMilkTest->SetDate(DateFromQt(previous).Value);
        else
            dePrevMilkTest->Clear();
        if (next.isValid())
            deNextMilkTest->SetDate(DateFromQt(next).Value);
        else
            deNextMilkTest->Clear();
    }

    const qint32 milkings = IntOf(form->MILKINGSCOUNT);
    TEditorValueUtility::SetEditorValue(speNoMilkingsDay, form->MILKINGSCOUNT);
    // Milking source 3 hides the whole group of times. A source that is null counts as 0 and
    // leaves the group visible.
    lgMilkingTimes->setVisible(IntOf(form->Milking_Source) != 3);
    // One pair of times shows per milking: with a count of 2 the first and second pair are visible
    // and the third is hidden. A null count is taken as 0 and hides all three.
    ui->liMilking1Start->setVisible(milkings > 0);
    ui->liMilking1End->setVisible(milkings > 0);
    ui->liMilking2Start->setVisible(milkings > 1);
    ui->liMilking2End->setVisible(milkings > 1);
    ui->liMilking3Start->setVisible(milkings > 2);
    ui->liMilking3End->setVisible(milkings > 2);
    TEditorValueUtility::SetEditorValue(teMilking1Start, form->MILKING1_START);
    TEditorValueUtility::SetEditorValue(teMilking2Start, form->MILKING2_START);
    TEditorValueUtility::SetEditorValue(teMilking3Start, form->MILKING3_START);
    TEditorValueUtility::SetEditorValue(teMilking1End, form->MILKING1_END);
    TEditorValueUtility::SetEditorValue(teMilking2End, form->MILKING2_END);
    TEditorValueUtility::SetEditorValue(teMilking3End, form->MILKING3_END);
    TEditorValueUtility::SetEditorValue(chkEMM, form->MM);
    lblEquipment->setText(TextOf(form->Equipment));
    TEditorValueUtility::SetEditorValue(rgICAR, form->ICAR);

    edtFrequencyCellCount->setText(Describe(form->FreqCellCountCodes, form->CCFREQ));
    TEditorValueUtility::SetEditorValue(chkAlternend, form->ALTERNEND);
    edtBottleFilling->setText(Describe(form->BottleFillingCodes, form->BOTTLEFILLING));
    edtResearch->setText(Describe(form->ResearchCodes, form->RESEARCH));
    edtMilkMethod->setText(Describe(form->MilkproductionCodes, form->MILK_PRODUCTION));
    edtSampleFormSorting->setText(Describe(form->SampleFormSortingCodes, form->SFORM_SORTING));
    edtSampleFormOverview->setText(Describe(form->SampleFormOverviewCodes, form->SFORM_OVERVIEW));
    TEditorValueUtility::SetEditorValue(sedtMCFreq, form->MCFREQ);
    edtResultAnimal->setText(Describe(form->AnimalOverviewCodes, form->RESULT_ANIMAL));
    // The old items go first, then the list is filled, then the farm's groupings are ticked. The
    // order is fixed, because an item can be ticked only once it is in the list.
    cbMCResultFormOverview->ClearItems();
    TKRDCodeListUtility::Fill(form->MPRGroupingCodes, cbMCResultFormOverview, false, clfDescription1, {}, true);
    SetCheckedItems(cbMCResultFormOverview, form->RESULT_GROUPINGS, false);
    edtMCResultFormSorting->setText(Describe(form->MPRSortingCodes, form->RESULT_SORTING));
    edtMCResultForm->setText(Describe(form->SampleFormGroupCodes, form->RESULT_FORM));
    edtHerdLevel->setText(Describe(form->HerdLevelCodes, form->HerdLevel));
    edtRecognized->setText(Describe(form->RecognitionCodes, form->RECOGNIZED));
    edtMilkingSource->setText(Describe(form->MilkingSourceCodes, form->Milking_Source));
    TEditorValueUtility::SetEditorValue(edtDryoffDays, form->DryPeriod);
    edtSamplingInput->setText(Describe(form->SamplingInputCodes, form->SamplingInputMethod));

    // Uploading and reloading EMM files goes with milking source 1, and the robot file with milk
    // production 2. A null setting gives 0, so these actions are then off.
    actnUploadEMM->setEnabled(IntOf(form->Milking_Source) == 1);
    actnReloadEMM->setEnabled(IntOf(form->Milking_Source) == 1);
    actnUploadRobot->setEnabled(IntOf(form->MILK_PRODUCTION) == 2);
    const auto rights = GetRightsManager();
    // Only for a user with the capability is the group shown or hidden per farm, visible at
    // milking source 2. For others it stays hidden, as ApplyCapabilities left it.
    if (rights && rights->HasCapability(KRDCapability::MilkingsSync))
        lgSyncMilkings->setVisible(IntOf(form->Milking_Source) == 2);
    TEditorValueUtility::SetEditorValue(edtSampler, form->SamplerName);
    // The sampler is hidden at ICAR value 1. For any other value, null included, it is shown.
    ui->liSampler->setVisible(IntOf(form->ICAR) != 1);
}

// Empties the editors of both pages by their class and not by name, so an editor added to these
// pages later is covered if its class is among those searched for. The remaining controls follow
// one by one, and the session falls back to 0 at the end.
void TFrmClientFarms::ClearEditors()
{
    for (QWidget *page : {tsFarmData, tsSampleSettings}) {
        for (auto *edit : page->findChildren<TcxCustomTextEdit *>())
            edit->clear();
        for (auto *edit : page->findChildren<TcxtvnDateEdit *>())
            edit->Clear();
        for (auto *spin : page->findChildren<TcxSpinEdit *>())
            spin->Clear();
        for (auto *time : page->findChildren<TcxTimeEdit *>())
            time->Clear();
        for (auto *check : page->findChildren<QCheckBox *>())
            check->setCheckState(Qt::Unchecked);
        for (auto *memo : page->findChildren<TcxMemo *>())
            memo->Clear();
    }
    lblEquipment->clear();
    rgICAR->SetItemIndex(-1);
    cbMCResultFormOverview->ClearItems();
    {
        const QSignalBlocker blocker(cbMPRProgress);
        cbMPRProgress->clear();
    }
    ShowMPRProgress(nullptr);
}

// Builds the list of progress check boxes anew and makes their session the current one. A null
// argument leaves the group empty with session 0, which ClearEditors relies on.
void TFrmClientFarms::ShowMPRProgress(const TMPRProgress *AProgress)
{
    // Deleting a check box also takes it out of the layout. They are deleted at once and not
    // later, so old and new lines do not stand together in the group.
    for (QCheckBox *check : cgProgressItems->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly))
        delete check;
    if (AProgress) {
        for (const auto &line : AProgress->ProgressLines) {
            // "I&R" is text, not a mnemonic.
            auto *check = new TcxCheckBox(TextOf(line->Description).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                          cgProgressItems);
            check->setProperty("krdNoTranslate", true);
            MakeReadOnlyCheck(check);
            // A step can have three states: done, not done and unknown. A null value is shown as
            // partly checked, so it is not mistaken for a step that is not done.
            if (!line->Complete.HasValue())
                check->setCheckState(Qt::PartiallyChecked);
            else
                check->setCheckState(line->Complete.Value() ? Qt::Checked : Qt::Unchecked);
            cgProgressItems->layout()->addWidget(check);
        }
    }
    // Comes last and for null as well, so the session the buttons act on matches the lines on
    // screen.
    SetMPRID(AProgress && AProgress->MPRID.HasValue() ? AProgress->MPRID.Value() : 0);
}

// Fetches the progress of one session and waits for the answer. It is used when the user picks a
// session and after rack positions were loaded.
void TFrmClientFarms::LoadMPRProgress(qint64 AMPRID)
{
    // Only a session of the shown farm: another farm's would become the one the buttons act on.
    bool listed = false;
    for (int i = 0; i < cbMPRProgress->count() && !listed; ++i)
        listed = cbMPRProgress->ItemHasObject(i) && cbMPRProgress->ItemObject(i) == AMPRID;
    if (!listed || AMPRID <= 0)
        return;
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/progress"))
        ->SetQueryParams([AMPRID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(AMPRID)); })
        ->Get(result);
    // Receives the reason when the answer cannot be used or belongs to another session. If neither
    // a progress nor a reason comes back, the lines on screen stay as they are, without a message.
    QString failure;
    auto progress = result ? LoadedRecord<TMPRProgress>(*result, failure) : nullptr;
    // Another session's progress would make that session the one the buttons act on.
    DropRecordOfAnother(progress, AMPRID, [](const TMPRProgress &AProgress) { return AProgress.MPRID; }, &failure);
    if (progress)
        ShowMPRProgress(progress.get());
    else if (!failure.isEmpty())
        ShowScreenMessage(Translate(QStringLiteral("MPR")), Translate(QStringLiteral("Error: ")) + failure, mtError);
}

// Opens the edit dialog, which can change the id it is given: 0 afterwards means that the farm was
// deleted, and any other id is the farm to show. A refused or cancelled dialog returns false, and
// nothing is read again.
void TFrmClientFarms::EditFarmClicked(int ATab)
{
    if (FCurrentID == -1)
        return;
    const qint64 former = FCurrentID;
    qint64 id = FCurrentID;
    if (!ExecuteEditFarm(id, ATab))
        return;
    if (id == 0) {
        // The farm was deleted: the focus goes to another farm of the list, and nothing of
        // the deleted one stays while the list is read again.
        qint64 next = -1;
        // Takes the first farm that is not the deleted one: from 3, 5 and 8, deleting 3 gives 5
        // and deleting 5 gives 3. When there is no other farm, -1 stays and ShowFarm empties the
        // pages.
        if (FFarmsList)
            for (const auto &farm : *FFarmsList)
                if (farm->ID.HasValue() && farm->ID.Value() != former) {
                    next = farm->ID.Value();
                    break;
                }
        // Also sets FCurrentID, so the reload below puts the focus on this farm and does not look
        // for the deleted one.
        ShowFarm(next);
    } else if (id != former) {
        ShowFarm(id);
    }
    // Saved or deleted: the list and the farm in focus are read again.
    LoadFarmsList();
}

void TFrmClientFarms::MailAccount()
{
    const QString text = Translate(QStringLiteral("Are you sure?")) + QLatin1Char('\n')
                         + Translate(QStringLiteral("This action will reset the password of the farmuser."));
    // The answer "No" is the default, since agreeing resets a password. Anything but "Yes" ends
    // here.
    if (ShowScreenMessage(Translate(QStringLiteral("Mail account")), text, mtConfirmation, {mdbYes, mdbNo}, mdbNo) != mrYes)
        return;
    TFarm farm;
    // The three values come from the editors on the page, so what is sent is what the user sees
    // for the farm that was last loaded.
    farm.UBN = TEditorValueUtility::GetEditorValue<NullableString>(edtUBN);
    farm.Email = TEditorValueUtility::GetEditorValue<NullableString>(edtEmail);
    farm.PhoneNumber = TEditorValueUtility::GetEditorValue<NullableString>(edtPhoneNumber);
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/user/farm"))
        ->SetContentJson(&farm)
        ->SetBusyManager(GetBusyManager())
        ->SetShowProgressOnBusyController(true)
        ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            AResult->SetErrorHandled(true);
            const QString caption = self->Translate(QStringLiteral("Farm user"));
            if (!AResult->GetSuccessful()) {
                ShowScreenMessage(caption, self->Translate(QStringLiteral("Connection error")), mtError);
                return;
            }
            // A successful request does not yet mean that the account was made: the body carries
            // its own verdict. OK and error are shown with the server's text, and any other kind
            // shows nothing.
            const auto answer = ReadRecord<TKRDRestValidate<TFarm>>(*AResult);
            if (!answer) {
                ShowScreenMessage(caption, FailureText(*AResult), mtError);
                return;
            }
            if (answer->Kind == vrkOK)
                ShowScreenMessage(caption, answer->Message, mtInformation);
            else if (answer->Kind == vrkError)
                ShowScreenMessage(caption, answer->Message, mtError);
        });
}

void TFrmClientFarms::LoadCRVRackPositions(qint64 AMPRID)
{
    // Remembered at the start, because the user may move to another farm before the answer comes.
    // NameFarm then adds the farm's UBN to the message, and the check at the end keeps the
    // progress of the farm now shown from being replaced.
    const qint64 farm = FCurrentID;
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/crvracks"))
        ->SetQueryParams([AMPRID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(AMPRID)); })
        ->PostASync([self, AMPRID, farm](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            AResult->SetErrorHandled(true);
            const QString caption = self->Translate(QStringLiteral("Racks"));
            const auto answer = AResult->GetSuccessful()
                                    ? ReadRecord<TKRDRestValidate<TRackData>>(*AResult)
                                    : nullptr;
            if (answer)
                ShowScreenMessage(caption, self->NameFarm(farm, answer->Message), ValidateKindToDialogType(answer->Kind));
            else
                ShowScreenMessage(caption, self->NameFarm(farm, self->Translate(QStringLiteral("Something went wrong"))),
                                  mtError);
            // Only the session still shown takes its progress again.
            if (self && self->FShownFarmID == farm && self->FMPRID == AMPRID)
                self->LoadMPRProgress(AMPRID);
        });
}

void RegisterClientFarmsForm()
{
    RegisterFormClass<TFrmClientFarms>();
}

void UnRegisterClientFarmsForm()
{
    UnRegisterFormClass<TFrmClientFarms>();
}
