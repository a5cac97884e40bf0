#pragma once
// The farm overview: the client's main working screen. One farm is in focus and shown on four
// pages (farm data, sample settings, animals, recording sessions); the screen keeps the farm
// list for navigation and search, creates farms, and starts the long server jobs whose
// progress arrives on push channels.

#include "uClient.FarmOverviewActions.h"
#include "fClient.Base.h"
#include "uMessagePresenter.h"
#include "uPlatformTypes.h"
#include "uSO.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeView;
class QVBoxLayout;
class TcxCheckBox;
class TcxCheckComboBox;
class TcxComboBox;
class TcxMemo;
class TcxRadioGroup;
class TcxSpinEdit;
class TcxTextEdit;
class TcxTimeEdit;
class TcxtvnButton;
class TcxtvnDateEdit;
class TFarmSearch;
class TMPRProgress;
class QMenu;
class TAnimalDatasource;
class TMPRGridModel;
class TReportArchiveReader;
class TRestAction;
class TResultFile;
class IRestResult;
class TtvnGridSortProxy;
class TtvnGridView;

namespace Ui {
class TFrmClientFarms;
class TFrmClientFarmsAnimals;
class TFrmClientFarmsMPR;
}

// Ties a running job's worker id to the button that started it.
class TWorkerButtonNode
{
public:
    TWorkerButtonNode(QPushButton *AButton, const TGUID &AWorkerID) : FButton(AButton), FWorkerID(AWorkerID) {}

    QPushButton *Button() const { return FButton; }
    TGUID WorkerID() const { return FWorkerID; }

private:
    QPointer<QPushButton> FButton;
    TGUID FWorkerID;
};

class TFrmClientFarms : public TfrmClientBase, public IFarmOverviewActions
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmClientFarms(QWidget *AParent = nullptr);
    ~TFrmClientFarms() override;

    // IFarmOverviewActions
    void ShowMPRTabFarm(qint64 AFarmID) override;

    void SetFormIsBusy(bool Value) override;

    qint64 CurrentID() const { return FCurrentID; }
    void SetCurrentID(qint64 Value) { FCurrentID = Value; }
    qint64 CurrentIndex() const { return FCurrentIndex; }
    void SetCurrentIndex(qint64 Value) { FCurrentIndex = Value; }
    qint64 MPRID() const { return FMPRID; }
    // Enables the rack positions only for a session.
    void SetMPRID(qint64 Value);
    QString LastCallBackGuid() const { return FLastCallBackGuid; }
    QString UBN() const { return FUBN; }
    const IList<TFarmSearch> &FarmsList() const { return FFarmsList; }
    const std::vector<std::unique_ptr<TWorkerButtonNode>> &Workers() const { return FWorkers; }
    // The channels of jobs the screen still follows.
    QStringList OpenChannels() const { return FChannels.values(); }

    // The farm list (asynchronous); AProc runs once it is in.
    void LoadFarmsList(const std::function<void()> &AProc = {});
    // The one way to show a farm (another one, or the same one again): the former farm's rows
    // leave every page and its session is forgotten, the caption names the farm, and the page
    // in view loads it. Unsaved animal edits are asked about first; cancelled, nothing changes.
    void ShowFarm(qint64 AFarmID);
    // Loads the farm in focus on the active page.
    void ShowCurrentPage(bool AFarmChanged);
    void EnableControls(bool AEnabled);

    // Farm data and sample settings pages.
    void LoadFarm(qint64 AFarmID);
    void LoadMPRProgress(qint64 AMPRID);
    void ShowMPRProgress(const TMPRProgress *AProgress);
    bool IsSampleSettingVisible(QWidget *AItem) const;

    // Server jobs.
    void InitiateDBAnimalRefresh(const QString &ATarget, qint64 AFarmID);
    void InitiateDBMilkingsRefresh(const QString &ATarget, qint64 AFarmID);
    void InitiateDBMPRRefresh(const QString &ATarget, qint64 AFarmID, const QDate &APreviousCheckDate,
                              const QDate &ACheckDate);
    void InitiateDBLabResultsRefresh();
    void TerminateWorker(const TGUID &AWorkerID);
    TWorkerButtonNode *ButtonHasWorker(QPushButton *AButton) const;
    void SetWorkerButtonLabel(QPushButton *AButton);
    // A job channel's message.
    void Progress(const QString &AChannel, const QString &AText);
    void WebSocketConnected(QObject *ASender);
    void WebSocketDisconnected(QObject *ASender);

    void AskRetrieveAnimalRegistration();

    // Search (fClient.Farms.Search.cpp).
    void FillSearchResult(const QString &AText);
    void ShowSearchResult();
    void SelectSearchResult();

    // Navigation (Ctrl: first or last).
    void Prior(bool AControl);
    void Next(bool AControl);
    void NewFarm();

    // The components, by their form names.
    QWidget *pnlNavigator = nullptr;
    QWidget *pnlSearch = nullptr;
    QLabel *imgSearch = nullptr;
    QLineEdit *edSearch = nullptr;
    QLabel *imgClearCloseSearch = nullptr;
    TcxtvnButton *btnPrior = nullptr;
    TcxtvnButton *btnNext = nullptr;
    QLabel *lblFarmNameUBN = nullptr;
    TcxtvnButton *btnNewFarm = nullptr;
    QTreeView *tlSearchResult = nullptr;
    QTabWidget *pgctrlMain = nullptr;
    QWidget *tsFarmData = nullptr;
    QWidget *tsSampleSettings = nullptr;
    QWidget *tsAnimals = nullptr;
    QWidget *tsMPR = nullptr;
    QWidget *pnlProgressBar = nullptr;
    QLabel *lblBusyText = nullptr;
    QTimer *tmNewFarm = nullptr;

    // Farm data.
    TcxTextEdit *edtUBN = nullptr;
    TcxTextEdit *edtFarmName = nullptr;
    TcxTextEdit *edtPrefix = nullptr;
    TcxTextEdit *edtStreetName = nullptr;
    TcxTextEdit *edtStreetNumber = nullptr;
    TcxTextEdit *edtPostalCode = nullptr;
    TcxTextEdit *edtPlace = nullptr;
    TcxTextEdit *edtCountry = nullptr;
    TcxTextEdit *edtPhoneNumber = nullptr;
    TcxTextEdit *edtEmail = nullptr;
    TcxTextEdit *edtLanguage = nullptr;
    TcxtvnDateEdit *dePrevMilkTest = nullptr;
    TcxtvnDateEdit *deNextMilkTest = nullptr;
    TcxComboBox *cbMPRProgress = nullptr;
    QWidget *cgProgressItems = nullptr;
    TcxMemo *memComment = nullptr;
    TcxtvnButton *btnMailAccount = nullptr;
    TcxtvnButton *btnEditFarm = nullptr;
    TcxtvnButton *btnEditComment = nullptr;
    TcxtvnButton *btnEnterMilkYields = nullptr;
    TcxtvnButton *btnUploadEMM = nullptr;
    TcxtvnButton *btnReloadEMM = nullptr;
    TcxtvnButton *btnUploadRobot = nullptr;
    TcxtvnButton *btnUploadSampleFile = nullptr;
    TcxtvnButton *btnCheckLabFiles = nullptr;
    TcxtvnButton *btnSyncMilkings = nullptr;
    TcxtvnButton *btnSyncPositions = nullptr;
    QWidget *lgSyncMilkings = nullptr;
    QWidget *lgCRV = nullptr;
    QWidget *liCheckNewLabFiles = nullptr;

    // Sample settings.
    TcxTextEdit *edtSampler = nullptr;
    TcxTextEdit *edtRecognized = nullptr;
    TcxCheckBox *chkEdiNrs = nullptr;
    TcxCheckBox *chkPaper = nullptr;
    TcxCheckBox *chkMail = nullptr;
    TcxTextEdit *edtMilkingSource = nullptr;
    TcxCheckBox *chkEMM = nullptr;
    TcxTextEdit *edtSendSampleForm = nullptr;
    TcxTextEdit *edtSendEdiNrs = nullptr;
    TcxTextEdit *edtSendMPRResult = nullptr;
    TcxSpinEdit *speNoMilkingsDay = nullptr;
    TcxTextEdit *edtBottleFilling = nullptr;
    TcxTextEdit *edtFrequencyCellCount = nullptr;
    TcxSpinEdit *sedtMCFreq = nullptr;
    TcxCheckBox *chkAlternend = nullptr;
    TcxTextEdit *edtHerdLevel = nullptr;
    TcxTextEdit *edtResearch = nullptr;
    TcxTextEdit *edtMilkMethod = nullptr;
    TcxTextEdit *edtSampleFormSorting = nullptr;
    TcxTextEdit *edtSampleFormOverview = nullptr;
    TcxTextEdit *edtSamplingInput = nullptr;
    TcxTextEdit *edtResultAnimal = nullptr;
    TcxCheckComboBox *cbMCResultFormOverview = nullptr;
    TcxTextEdit *edtMCResultFormSorting = nullptr;
    TcxTextEdit *edtMCResultForm = nullptr;
    TcxRadioGroup *rgICAR = nullptr;
    QLabel *lblEquipment = nullptr;
    TcxSpinEdit *edtDryoffDays = nullptr;
    QWidget *lgMilkingTimes = nullptr;
    TcxTimeEdit *teMilking1Start = nullptr;
    TcxTimeEdit *teMilking1End = nullptr;
    TcxTimeEdit *teMilking2Start = nullptr;
    TcxTimeEdit *teMilking2End = nullptr;
    TcxTimeEdit *teMilking3Start = nullptr;
    TcxTimeEdit *teMilking3End = nullptr;
    TcxtvnButton *btnEditSettings = nullptr;

    // Animals and sessions (from their pages' own forms).
    TcxtvnButton *btnRefresh = nullptr;
    TcxtvnDateEdit *deTesterCheckDate = nullptr;
    TcxtvnButton *btnNewAnimal = nullptr;
    TcxtvnButton *btnEditAnimal = nullptr;
    TcxtvnButton *btnSaveAnimals = nullptr;
    TcxtvnDateEdit *deMPRStart = nullptr;
    TcxtvnDateEdit *deMPREnd = nullptr;
    TcxtvnButton *btnSynchronizeMPR = nullptr;
    TcxtvnButton *btnNewMPR = nullptr;
    TcxtvnButton *btnEditMPR = nullptr;
    TcxtvnButton *btnBatchEntry = nullptr;
    TcxtvnButton *btnPreviewSampleform = nullptr;
    TcxtvnButton *btnHistory = nullptr;
    TcxtvnButton *btnSampleOrders = nullptr;
    QWidget *liMPRSync = nullptr;
    QWidget *liSampleOrders = nullptr;

    // The actions of the farm data page.
    QAction *actnUploadEMM = nullptr;
    QAction *actnUploadRobot = nullptr;
    QAction *actnReloadEMM = nullptr;
    QAction *actnSendSampleOrders = nullptr;
    QAction *actnSyncMPRPositions = nullptr;

    // Animals page (fClient.Farms.Animals.cpp).
    TtvnGridView *grdtvAnimals = nullptr;
    TAnimalDatasource *AnimalDataSource() const { return FAnimalDataSource; }
    void LoadAnimals(qint64 AFarmID);
    // Saves the whole animal list; true when the server took it.
    bool PostAnimals();
    void RefreshAnimals();
    // Unsaved grid edits: asks to save them. False when the user cancelled or the save was
    // refused or failed (the edits and their flag stay).
    bool AskSaveAnimals();
    void EditAnimal();
    void NewAnimal();

    // MPR page (fClient.Farms.MPR.cpp).
    TtvnGridView *grdtvMPR = nullptr;
    TMPRGridModel *MPRModel() const { return FMPRModel; }
    QMenu *pmnOutputKind = nullptr;
    TReportArchiveReader *ppArchiveReader1 = nullptr;
    void LoadMPRs(qint64 AFarmID);
    void RefreshMPRs();
    void EditMPR();
    void NewMPR();
    void BatchEntry();
    // The sample orders of a session (0: the focused one).
    void SendSampleOrders(qint64 AMPRID = 0);
    void PreviewSampleForm();
    void DownloadSampleForm(qint64 AMPRID);
    void BuildOutputKindMenu();
    void OutputKindClicked(int ATag);
    void PrintMPRReport(bool APrint, qint64 AMPRID);
    void PublishMPR(qint64 AMPRID);
    void SendMPRMail(quint8 AMailType, qint64 AMPRID);
    void PrintMCResultsReport(qint64 AMPRID);
    // The session id of the focused row (0 when none).
    qint64 FocusedMPRID() const;

    // The eight items whose visibility follows capability 11.
    QList<QWidget *> SampleSettingItems() const;

protected:
    bool HasUnsavedChanges() override;
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    // The screen's message box: width 460, styled, Close not kept enabled.
    static int ShowScreenMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType AType,
                                 const QList<TMessageDialogButton> &AButtons = {mdbOK},
                                 TMessageDialogButton ADefault = mdbOK);
    void DoShow();
    void BuildActions();
    void ConnectControls();
    void AlignCaptions();
    void ApplyCapabilities();
    void PageChanged(int AIndex);
    void NavigatorClicked(bool ANext);
    // Starts a job: channel, busy text, subscription; returns the channel.
    QString BeginJob(const QString &ABusyText);
    // A job's start failed or it ended: the busy state goes, the channel is left.
    void EndJob(const QString &AChannel);
    void RemoveWorker(const QString &AWorkerID);
    void WorkerStarted(QPushButton *AButton, const std::shared_ptr<IRestResult> &AResult);
    // Subscribes the channel and posts the start; AWorkerButton gets the worker's node.
    void StartJobRequest(const QString &APath, const QString &ABody, const QString &AChannel,
                         QPushButton *AWorkerButton);
    void ClearEditors();
    // While it lives, the busy strip shows (a job's busy strip stays as it is), painted at once:
    // a synchronous load paints nothing until its answer. The strip is a part of the screen, so
    // it takes the focus from no editor, as a window of its own would.
    class TLoadBusy
    {
    public:
        explicit TLoadBusy(TFrmClientFarms &AForm);
        ~TLoadBusy();
        TLoadBusy(const TLoadBusy &) = delete;
        TLoadBusy &operator=(const TLoadBusy &) = delete;

    private:
        TFrmClientFarms &FForm;
        bool FShown = false;
        QString FFormerText;
    };
    // Reads one of AFarmID's lists (AMore: further query parameters) while the busy strip shows.
    std::shared_ptr<IRestResult> GetOfFarm(const QString &AURI, qint64 AFarmID,
                                           const QList<QPair<QString, QString>> &AMore = {});
    // Empties every page of the shown farm's rows and forgets its session.
    void ClearPages();
    // The list position of a farm (-1 when it is not listed).
    qint64 IndexOfFarm(qint64 AFarmID) const;
    // An answer's message for a farm that is no longer shown names that farm.
    QString NameFarm(qint64 AFarmID, const QString &AText) const;
    void PlaceBusyPanel();
    // The busy text, also beside the bar.
    void ShowBusyText(const QString &AText);

    // Search (fClient.Farms.Search.cpp).
    void SetSearchVisible(bool AVisible);
    bool SearchKey(QObject *AObject, class QKeyEvent *AEvent);

    // Page buttons.
    void EditFarmClicked(int ATab);
    void MailAccount();
    void LoadCRVRackPositions(qint64 AMPRID);
    void SyncMilkingsClicked();
    void RefreshAnimalsClicked();
    void SynchronizeMPRClicked();

    // File uploads (fClient.Farms.Files.cpp).
    void UploadSampleFile();
    void UploadEMMFile();
    void UploadRobotFile();
    void ReloadEMMFile();
    // Asks for a file and reads it (its name without the folder, its bytes); null when none was
    // chosen or it could not be read (reported under ACaption).
    std::unique_ptr<TResultFile> ReadFileToUpload(const QString &ACaption);
    // Posts an upload with the screen busy (ABusyWindow: and the busy window); AShowAnswer tells
    // the answer, then the farm is read again.
    void PostUpload(TRestAction *AAction, const QString &ABusyText, bool ABusyWindow,
                    const std::function<void(const IRestResult &)> &AShowAnswer);

    void SetUpAnimalsPage();
    void SetUpMPRPage();
    // Before the screen shows another farm or page: unsaved animal edits are saved or let go.
    // False when cancelled or their save was refused: the screen is back on the edited farm's
    // animals.
    bool LeaveAnimals();
    void ShowArchive(const QByteArray &AArchive);
    // Focuses the animal of a refused save and opens its number.
    void FocusRefusedAnimal();

    TAnimalDatasource *FAnimalDataSource = nullptr;
    TtvnGridSortProxy *FAnimalProxy = nullptr;
    qint64 FAnimalsFarmID = 0;   // the farm of the animal list
    qint64 FMPRFarmID = 0;       // the farm of the session list
    qint64 FShownFarmID = 0;     // the farm whose rows the pages hold
    int FRefusedAnimalRow = -1;  // the animal a refused save named
    TMPRGridModel *FMPRModel = nullptr;
    TtvnGridSortProxy *FMPRProxy = nullptr;

    std::unique_ptr<Ui::TFrmClientFarms> ui;
    // The Animals and MPR pages' forms, set into their tabs.
    std::unique_ptr<Ui::TFrmClientFarmsAnimals> uiAnimals;
    std::unique_ptr<Ui::TFrmClientFarmsMPR> uiMPR;
    std::vector<std::unique_ptr<TWorkerButtonNode>> FWorkers;
    qint64 FCurrentID = 0;
    qint64 FMPRID = 0;
    QString FUBN;
    qint64 FCurrentIndex = -1;
    qint64 FOrder = 0;
    QString FOrderField;
    IList<TFarmSearch> FFarmsList;
    bool FFarmsListLoaded = false;
    qint64 FPendingMPRTabFarmID = 0;   // asked for before the farm list was in
    QString FLastCallBackGuid;
    QSet<QString> FChannels;
    QSet<QString> FReenableChannels;   // jobs after which the controls are enabled again
    QHash<QString, qint64> FChannelFarms;   // the farm of a job's channel (none: every farm)
    QSet<QUuid> FEndedWorkers;         // workers whose job ended (or was stopped)
    bool FShownOnce = false;
};

// The item role of a search result's farm id (a root node has none).
inline constexpr int FarmSearchIdRole = Qt::UserRole + 1;
// Fills the tree's model (set on the tree at its first fill) with the farms whose UBN or name
// holds AText (without regard to case, by the locale's rules), under one expanded root with the
// caption; nothing for an empty text. A text that grew from the one the tree was filled for
// narrows the rows it has. Returns the number of farms listed.
int FillFarmSearchTree(QTreeView *ATree, const IList<TFarmSearch> &AFarms, const QString &AText,
                       const QString &ARootCaption);

// Registers the farm overview by its class name.
void RegisterClientFarmsForm();
void UnRegisterClientFarmsForm();
