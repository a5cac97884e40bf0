// The farm overview's MPR page: the farm's recording sessions within the date range with their
// progress, the session and batch-entry dialogs, the sample orders and sample form, and the
// report menu (print, mail, publish, results overview).

#include "fClient.Farms.h"

#include "cxtvnButton.h"
#include "cxtvnDateEdit.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "uClient.BusyManager.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.MPR.Datasource.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"
#include "uClient.ScreenRest.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uPlatformTypes.h"
#include "uRestObjects.MailLog.h"
#include "uRestObjects.ResultFile.h"
#include "RestServer.Objects.h"

#include <QAction>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QTabWidget>

#include <algorithm>

namespace {

// Shows one farm's recording sessions in a sorted grid and starts the work done on the focused
// one. SetUpMPRPage must run first, as it creates the model, proxy, menu and archive reader the
// rest relies on. LoadMPRs fills the grid and records in FMPRFarmID whose sessions it lists; the
// dialogs then reload through it and put the focus back. FocusedMPRID gives the actions their
// session, with 0 for none. Requests for orders, forms, reports and mail answer later and test a
// guarded screen pointer first, and archives they bring end in ShowArchive.
bool HasCapability(quint8 ACode)
{
    const auto rights = GetRightsManager();
    return rights && rights->HasCapability(ACode);
}

// A date editor's day as the session list's bounds: ISO 8601 at midnight, written as it is.
QString BoundText(const TcxtvnDateEdit *AEditor)
{
    const QDate day = krd::DayNumberDate(AEditor->Date());
    // The 5th of March 2024 becomes 2024-03-05T00:00:00.000Z. The editor must hold a date, which
    // LoadMPRs checks before calling.
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", day.year(), day.month(), day.day(), 0, 0, 0, 0);
}

// Wide enough for the longest date of the short format, besides its drop-down button.
void FitDateEdit(TcxtvnDateEdit *AEdit)
{
    // Each month is measured on its 28th, a two-digit day that every month has, so the longest
    // text is found whatever the font or date format.
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, AEdit->fontMetrics().horizontalAdvance(
                                      TcxtvnDateEdit::DateText(DateFromQt(QDate(2028, month, 28)).Value)));
    const int button = AEdit->sizeHint().height();
    // The button is taken to be as wide as the editor is high. With a widest text of 70, a height
    // of 22 and an average character of 6, the width is 70 + 22 + 12 + 8 = 112.
    AEdit->setFixedWidth(widest + button + AEdit->fontMetrics().averageCharWidth() * 2 + 8);
}

} // namespace

void TFrmClientFarms::SetUpMPRPage()
{
    FMPRModel = new TMPRGridModel(this);
    FMPRModel->SetTranslator([this](const QString &AText) { return Translate(AText); });
    FMPRProxy = new TtvnGridSortProxy(this);
    FMPRProxy->setSourceModel(FMPRModel);

    // The model goes in before the selection signal is connected below, because setModel gives the
    // view a new selection model and a connection to the old one would be lost.
    grdtvMPR->setModel(FMPRProxy);
    // Row numbers of the source would read as nonsense once sorted.
    grdtvMPR->verticalHeader()->hide();
    for (TcxtvnDateEdit *edit : {deMPRStart, deMPREnd})
        FitDateEdit(edit);
    grdtvMPR->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdtvMPR->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdtvMPR->setSelectionMode(QAbstractItemView::SingleSelection);
    grdtvMPR->BandedHeader()->setSectionsMovable(false);
    for (const QString &band : {QStringLiteral("General"), QStringLiteral("Log"), QStringLiteral("Progress")})
        grdtvMPR->BandedHeader()->SetBandCaption(band, Translate(band));
    grdtvMPR->setSortingEnabled(true);
    // Enabling sorting already sorts by the header's current column, so the order wanted at the
    // start, latest date first, is set after it.
    grdtvMPR->sortByColumn(FMPRModel->ColumnOfItemCode(TMPRGridModel::icDate), Qt::DescendingOrder);

    connect(grdtvMPR, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { EditMPR(); });
    connect(grdtvMPR->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // While another page is in front or btnNewMPR is disabled, a row change leaves the buttons
        // as they are, so it cannot enable them behind the back of a disabled page.
        if (pgctrlMain->currentWidget() == tsMPR && btnNewMPR->isEnabled()) {
            const bool has = FocusedMPRID() != 0;
            for (QPushButton *button : std::initializer_list<QPushButton *>{btnBatchEntry, btnPreviewSampleform, btnHistory, btnEditMPR})
                button->setEnabled(has);
            btnEditMPR->setDefault(has);
        }
    });
    grdtvMPR->SetOpenButton(btnEditMPR);
    connect(btnEditMPR, &QPushButton::clicked, this, &TFrmClientFarms::EditMPR);
    connect(btnNewMPR, &QPushButton::clicked, this, &TFrmClientFarms::NewMPR);
    connect(btnBatchEntry, &QPushButton::clicked, this, &TFrmClientFarms::BatchEntry);
    connect(btnPreviewSampleform, &QPushButton::clicked, this, &TFrmClientFarms::PreviewSampleForm);
    connect(btnSampleOrders, &QPushButton::clicked, actnSendSampleOrders, &QAction::trigger);
    // The lambda drops the checked flag that triggered carries; connected directly, the flag would
    // convert to a session id. The call without an argument takes the focused session.
    connect(actnSendSampleOrders, &QAction::triggered, this, [this] { SendSampleOrders(); });

    // A changed date reloads the farm's sessions; an emptied one loads nothing.
    for (TcxtvnDateEdit *edit : {deMPRStart, deMPREnd})
        connect(edit, &TcxtvnDateEdit::EditValueChanged, this, [this] {
            if (FCurrentID > 0 && deMPRStart->HasDate() && deMPREnd->HasDate())
                LoadMPRs(FCurrentID);
        });

    pmnOutputKind = new QMenu(this);
    pmnOutputKind->setObjectName(QStringLiteral("pmnOutputKind"));
    // Drawn as the screen's own: white Tahoma 11 pt on grey, dark red under the mouse; the
    // padding gives text width + 30 and text height + 4.
    pmnOutputKind->setStyleSheet(QStringLiteral(
        "QMenu { background: rgb(128,128,128); font-family: Tahoma; font-size: 11pt; padding: 0px; border: 0px; }"
        "QMenu::item { color: white; background: rgb(128,128,128); padding: 2px 26px 2px 4px; margin: 0px; }"
        "QMenu::item:selected { background: rgb(139,0,0); }"));
    // Connected once to the menu rather than to its entries, so it keeps working each time
    // BuildOutputKindMenu clears and refills them. The entry's tag travels in the action's data.
    connect(pmnOutputKind, &QMenu::triggered, this, [this](QAction *AAction) { OutputKindClicked(AAction->data().toInt()); });
    btnHistory->setMenu(pmnOutputKind);

    ppArchiveReader1 = NewReportArchiveReader(this);
    ppArchiveReader1->setObjectName(QStringLiteral("ppArchiveReader1"));
}

// Reads the id through the source row, since the sorted view's row numbers differ from the
// model's. An empty or null id becomes 0, which callers take as no session focused.
qint64 TFrmClientFarms::FocusedMPRID() const
{
    const Variant id = FMPRModel->GetValue(grdtvMPR->FocusedSourceRow(), TMPRGridModel::icID);
    return id.IsEmptyOrNull() ? 0 : id.ToInt64();
}

// Loads the sessions while the caller waits, so the grid is already refilled or empty on return
// and callers can restore the focus at once.
void TFrmClientFarms::LoadMPRs(qint64 AFarmID)
{
    FMPRModel->SetSessions({});
    // Set before anything can fail, so FMPRFarmID names the requested farm even when the grid
    // stays empty, and NewMPR then creates the session for that farm.
    FMPRFarmID = AFarmID;
    // Run once on the emptied grid, which covers the early returns, and again after a fill, before
    // the columns are sized.
    const auto hideCellCount = [this] {
        grdtvMPR->BandedHeader()->SetColumnVisible(FMPRModel->ColumnOfItemCode(TMPRGridModel::icCCFreq),
                                                   !HasCapability(KRDCapability::KODA));
    };
    hideCellCount();
    if (!deMPRStart->HasDate() || !deMPREnd->HasDate())
        return;
    const QString start = BoundText(deMPRStart);
    const QString end = BoundText(deMPREnd);
    const std::shared_ptr<IRestResult> result =
        GetOfFarm(QStringLiteral("/mpr"), AFarmID, {{QStringLiteral("START"), start}, {QStringLiteral("END"), end}});
    if (result && result->GetSuccessful()) {
        IList<TMPRResult> list;
        try {
            list = ReadList<TMPRResult>(*result);
        } catch (...) {
            // An answer that cannot be parsed becomes a null list and takes the same error path as
            // a list dropped for belonging to another farm.
            list.reset();
        }
        QString another;
        // Checks the sessions against the farm asked for. When the list is dropped, another holds
        // the text to show, and it goes before the general failure text below.
        DropListOfAnother(list, AFarmID, [](const TMPRResult &ASession) { return ASession.FarmID; }, &another);
        if (list) {
            // Painting is held back until rows, column visibility and widths are all in place, so
            // the steps between do not flicker.
            grdtvMPR->setUpdatesEnabled(false);
            FMPRModel->SetSessions(list);
            hideCellCount();
            grdtvMPR->resizeColumnsToContents();
            grdtvMPR->setUpdatesEnabled(true);
        } else {
            // No sessions of before stay under this farm.
            FMPRModel->SetSessions(std::make_shared<TObjectList<TMPRResult>>());
            ShowScreenMessage(Translate(QStringLiteral("MPR")),
                              Translate(QStringLiteral("Error: ")) + (another.isEmpty() ? FailureText(*result) : another), mtError);
        }
        return;
    }
    // A 404 is treated as a lost server rather than as an empty list, so the controls are disabled
    // too.
    if (result && result->GetHTTPStatus() == 404) {
        EnableControls(false);
        ShowScreenMessage(Translate(QStringLiteral("Server")), Translate(QStringLiteral("Connection to server lost!")), mtError);
    } else if (result && !result->GetContent().trimmed().isEmpty() && !ReportedByMainWindow(result->GetHTTPStatus())) {
        // A refusal's own message says what failed.
        result->SetErrorHandled(true);
        ShowScreenMessage(Translate(QStringLiteral("MPR")), Translate(QStringLiteral("Error: ")) + FailureText(*result), mtError);
    } else {
        // Reached with no result, with a blank body, or with a status the main window reports
        // itself.
        ShowScreenMessage(Translate(QStringLiteral("MPR")), Translate(QStringLiteral("There is no data!")), mtInformation);
    }
}

void TFrmClientFarms::RefreshMPRs()
{
    // The keeper must be made before the reload, which empties the grid and with it the focused
    // row it is to bring back.
    const TtvnGridRowKeeper keeper(grdtvMPR);
    LoadMPRs(FCurrentID);
    keeper.Restore();
    if (window()->isVisible())
        grdtvMPR->setFocus();
    EnableControls(true);
}

void TFrmClientFarms::EditMPR()
{
    // A copy, not the grid's own value, because ExecuteEditMPR can write to its id argument, as
    // NewMPR relies on.
    qint64 id = FocusedMPRID();
    if (id == 0)
        return;
    // The session dialog carries the farm of the listed sessions.
    const qint64 farm = FMPRFarmID;
    if (farm <= 0)
        return;
    const TtvnGridRowKeeper keeper(grdtvMPR);
    qint64 farmId = farm;
    ExecuteEditMPR(id, farmId);
    // Reloads the farm whose sessions were listed, held in a local since before the dialog, rather
    // than whatever FCurrentID says now.
    LoadMPRs(farm);
    keeper.Restore(false);
    grdtvMPR->setFocus();
}

void TFrmClientFarms::NewMPR()
{
    const qint64 farm = FMPRFarmID;
    if (farm <= 0)
        return;
    const TtvnGridRowKeeper keeper(grdtvMPR);
    // The old row loses the focus while a new session is entered; the keeper made just before
    // remembers it in case nothing is saved.
    grdtvMPR->setCurrentIndex(QModelIndex());
    // An id of 0 asks the dialog for a new session. It writes the new id back, so a value still 0
    // afterwards means none was created.
    qint64 id = 0;
    qint64 farmId = farm;
    ExecuteEditMPR(id, farmId);
    if (id != 0) {
        LoadMPRs(farm);
        // The new session may fall outside the date range and so be missing from the reloaded
        // list; then no row is focused here.
        const int row = FMPRModel->FindRow(TMPRGridModel::icID, Variant(id));
        if (row >= 0)
            grdtvMPR->FocusSourceRow(row);
    } else {
        // Nothing was created, so the list is not read again and only the former focus comes back.
        keeper.Restore(false);
    }
    EnableControls(true);
}

void TFrmClientFarms::BatchEntry()
{
    const int row = grdtvMPR->FocusedSourceRow();
    const qint64 id = FocusedMPRID();
    // The animal count is read before the id is tested, but it is used only once a session is
    // known to be focused.
    const Variant count = FMPRModel->GetValue(row, TMPRGridModel::icAnimalCount);
    if (id == 0)
        return;
    if (count.IsEmptyOrNull() || count.ToInt64() <= 0) {
        // Not silently: the user would click again and again.
        ShowScreenMessage(Translate(QStringLiteral("Batch entry")),
                        Translate(QStringLiteral("This MPR has no animals yet. Enter the animal count in the MPR first.")),
                        mtInformation);
        return;
    }
    const QPointer<TFrmClientFarms> self(this);
    const TtvnGridRowKeeper keeper(grdtvMPR);
    // The second callback passes the id explicitly, so the orders belong to the session being
    // entered, whatever the grid has focused by then. It sends them only with the sample orders
    // capability.
    ExecuteEditMPRAnimals(
        id, [] {},
        [self, id] {
            if (self && HasCapability(KRDCapability::SampleOrders))
                self->SendSampleOrders(id);
        });
    // The dialog may outlast the screen, so no member is touched before this test.
    if (!self)
        return;
    // The reload empties the grid: the session stays focused for the next click.
    LoadMPRs(FCurrentID);
    // Row numbers can change with a reload, so the session is found by its id. If it is gone or
    // cannot be focused, the keeper's row is used instead.
    const int again = FMPRModel->FindRow(TMPRGridModel::icID, Variant(id));
    if (again < 0 || !grdtvMPR->FocusSourceRow(again))
        keeper.Restore(false);
    grdtvMPR->setFocus();
}

// An AMPRID of 0 means the focused session, as from the button; with none focused, nothing is
// sent. BatchEntry passes its own id and skips the grid checks.
void TFrmClientFarms::SendSampleOrders(qint64 AMPRID)
{
    if (AMPRID == 0) {
        if (FMPRModel->RowCount() == 0)
            return;
        AMPRID = FocusedMPRID();
        if (AMPRID == 0)
            return;
    }
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/labresults/orders"))
        ->SetQueryParams([AMPRID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(AMPRID)); })
        ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            const QString caption = self->Translate(QStringLiteral("Orders"));
            if (!AResult->GetSuccessful()) {
                // Marked as handled because this callback shows its own message for the failure.
                AResult->SetErrorHandled(true);
                ShowScreenMessage(caption, self->Translate(QStringLiteral("Something went wrong")), mtError);
                return;
            }
            const auto answer =
                ReadRecord<TKRDRestValidate<TSerializableObject>>(*AResult);
            if (answer)
                ShowScreenMessage(caption, answer->Message, mtInformation);
        });
}

void TFrmClientFarms::PreviewSampleForm()
{
    const QString caption = Translate(QStringLiteral("Preview sampleform"));
    // An empty list and a list without a focused row get different messages, as only the second
    // can be put right by selecting a session.
    if (FMPRModel->RowCount() == 0) {
        ShowScreenMessage(caption, Translate(QStringLiteral("MPR not present!")), mtInformation);
        return;
    }
    const qint64 id = FocusedMPRID();
    if (id == 0) {
        ShowScreenMessage(caption,
                        Translate(QStringLiteral("Before you can see the preview of the sampleform, you need to select an MPR!")),
                        mtInformation);
        return;
    }
    DownloadSampleForm(id);
}

// Fetches the sample form of one session and prints it. The id must be a real one;
// PreviewSampleForm has already turned away 0.
void TFrmClientFarms::DownloadSampleForm(qint64 AMPRID)
{
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/farms/sampleform"))
        ->SetQueryParams([AMPRID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(AMPRID)); })
        ->GetASync([self, AMPRID](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            if (!AResult->GetSuccessful()) {
                AResult->SetErrorHandled(true);
                ShowScreenMessage(self->Translate(QStringLiteral("Preview sampleform")),
                                self->Translate(QStringLiteral("Sampleform not found.")), mtInformation);
                return;
            }
            auto file = ReadRecord<TResultFile>(*AResult);
            // Another session's sample form printed for this one would go to the wrong farm;
            // a form that names no session is this one's.
            QString another;
            // The getter answers with AMPRID itself when the form names no session. For session
            // 42, a form without an id counts as 42 and is kept, while one naming 57 is dropped
            // and fills another.
            DropRecordOfAnother(
                file, AMPRID,
                [AMPRID](const TResultFile &AFile) { return AFile.MPRID.HasValue() ? AFile.MPRID : QXNullable<qint64>(AMPRID); },
                &another);
            if (file && file->FileContent)
                self->ShowArchive(file->FileContent->Data());
            else
                ShowScreenMessage(self->Translate(QStringLiteral("MPR")), another.isEmpty() ? FailureText(*AResult) : another,
                                  mtError);
        });
}

// One reader serves the sample forms, session reports and results overviews. The archive is
// cleared only after Print, which needs it, so none is left in the reader for the next report.
void TFrmClientFarms::ShowArchive(const QByteArray &AArchive)
{
    ppArchiveReader1->SetArchive(AArchive);
    ppArchiveReader1->Print();
    ppArchiveReader1->ClearArchive();
}

void TFrmClientFarms::BuildOutputKindMenu()
{
    // Emptied first, so building the menu again after a change of rights does not double its
    // entries.
    pmnOutputKind->clear();
    // The caption is translated but the tag is not, so OutputKindClicked works the same in every
    // language.
    const auto add = [this](const char *ACaption, int ATag) {
        QAction *action = pmnOutputKind->addAction(Translate(QString::fromLatin1(ACaption)));
        action->setData(ATag);
    };
    add("Print report", 0);
    // Leaving an entry out does not renumber the others: without this right the sampleform mail
    // still carries tag 2.
    if (HasCapability(KRDCapability::ReportByEmail))
        add("Send report by email", 1);
    add("Send sampleform by email", 2);
    if (TesterUI())
        add("Print results overview", 3);
}

void TFrmClientFarms::OutputKindClicked(int ATag)
{
    // The session is taken when the entry is chosen, not when the menu was built, and without one
    // the choice does nothing.
    const qint64 id = FocusedMPRID();
    if (id == 0)
        return;
    switch (ATag) {
    case 0: PrintMPRReport(true, id); break;
    // For the two mail entries the menu tag is also the mail type sent to the server, so these
    // numbers must stay in step with SendMPRMail.
    case 1: SendMPRMail(1, id); break;
    case 2: SendMPRMail(2, id); break;
    case 3: PrintMCResultsReport(id); break;
    default: break;
    }
}

// Asks for a session's report, which may come back as the raw archive or as a validate record
// holding the file. Both forms are handled, and the farm is read again after either.
void TFrmClientFarms::PrintMPRReport(bool APrint, qint64 AMPRID)
{
    TKRDRestValidate<TResultFile> body;
    body.Data = std::make_unique<TResultFile>();
    body.Data->MPRID = AMPRID;
    body.Data->Printed = !APrint;
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/preview"))
        ->SetQueryParams([](const IQueryParams &AParams) { AParams->Add(QStringLiteral("OUTPUT"), QStringLiteral("RAW")); })
        ->SetContent(Serialize::ToJson(&body))
        ->SetBusyManager(GetBusyManager())
        ->PostASync([self, APrint, farm = FCurrentID](const std::shared_ptr<IRestResult> &AResult) {
            if (!self || !AResult->GetSuccessful())
                return;
            // Only the start of the content type is compared, so a value with parameters after it,
            // such as application/octet-stream; charset=binary, still counts as the raw archive.
            if (AResult->GetContentType().startsWith(QLatin1String("application/octet-stream"), Qt::CaseInsensitive)) {
                self->ShowArchive(AResult->GetContentBytes());
            } else if (const auto answer =
                           ReadRecord<TKRDRestValidate<TResultFile>>(*AResult)) {
                const QString caption = self->Translate(QStringLiteral("MPR"));
                // A message appears only when the kind is not an OK one; a good answer goes
                // straight to its report.
                if (!IsOkKind(answer->Kind))
                    ShowScreenMessage(caption, answer->Message, ValidateKindToDialogType(answer->Kind));
                // An answer without its file carries nothing to show or publish.
                if (answer->Data) {
                    if (APrint && answer->Data->FileContent)
                        self->ShowArchive(answer->Data->FileContent->Data());
                    // The screen is tested before the question and again after it, since either
                    // the report or the question may outlive it. The tests run left to right, so
                    // the question comes only for result type 6, and No is its default.
                    if (self && answer->Data->ResultType.HasValue() && answer->Data->ResultType.Value() == 6
                        && ShowScreenMessage(caption, self->Translate(QStringLiteral("Publish MPR results?")),
                                           ValidateKindToDialogType(answer->Kind), {mdbYes, mdbNo}, mdbNo) == mrYes
                        && self)
                        self->PublishMPR(answer->Data->MPRID.HasValue() ? answer->Data->MPRID.Value() : 0);
                }
            }
            // Farm was captured when the request was sent, so a user who has since moved to
            // another farm does not have that page reloaded.
            if (self && self->FCurrentID == farm)
                self->LoadFarm(farm);
        });
}

void TFrmClientFarms::PublishMPR(qint64 AMPRID)
{
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/publish"))
        ->SetQueryParams([AMPRID](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(AMPRID)); })
        ->SetBusyManager(GetBusyManager())
        ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
            // Success is silent; only a failed request goes on to look for the server's reason.
            if (!self || AResult->GetSuccessful())
                return;
            const auto answer = ReadRecord<TSOBaseRestValidate>(*AResult);
            if (!answer)
                return;
            // Marked as handled only once a record could be read. A failure without one returns
            // above with its error still unhandled, as there is no message to show here.
            AResult->SetErrorHandled(true);
            if (answer->Kind != vrkOK)
                ShowScreenMessage(self->Translate(QStringLiteral("Publish MPR")), answer->Message,
                                ValidateKindToDialogType(answer->Kind));
        });
}

// Has the server mail something for the session; no file passes through the client. AMailType is 1
// for the report and 2 for the sampleform, as chosen in the menu.
void TFrmClientFarms::SendMPRMail(quint8 AMailType, qint64 AMPRID)
{
    TKRDRestValidate<TMailSendItem> body;
    body.Data = std::make_unique<TMailSendItem>();
    body.Data->MPRID = AMPRID;
    body.Data->MailTypeVal = AMailType;
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/mail"))
        ->SetContent(Serialize::ToJson(&body))
        ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            const QString caption = self->Translate(QStringLiteral("Mail"));
            // A failed request gets a general message and is marked as handled, while a successful
            // one that cannot be read shows FailureText instead.
            if (!AResult->GetSuccessful()) {
                AResult->SetErrorHandled(true);
                ShowScreenMessage(caption, self->Translate(QStringLiteral("Something went wrong")), mtError);
                return;
            }
            const auto answer = ReadRecord<TKRDRestValidate<TMailSendItem>>(*AResult);
            if (answer)
                ShowScreenMessage(caption, answer->Message, mtInformation);
            else
                ShowScreenMessage(caption, FailureText(*AResult), mtError);
        });
}

void TFrmClientFarms::PrintMCResultsReport(qint64 AMPRID)
{
    // The file record is sent bare here, not inside a validate record as in PrintMPRReport, and
    // the answer is read back in the same bare form.
    TResultFile body;
    body.MPRID = AMPRID;
    const QPointer<TFrmClientFarms> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mcresult/overviewreport"))
        ->SetContent(Serialize::ToJson(&body))
        ->SetBusyManager(GetBusyManager())
        ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self || !AResult->GetSuccessful())
                return;
            const auto file = ReadRecord<TResultFile>(*AResult);
            // A record without file content has nothing to print, so it is reported in the same
            // way as an unreadable answer.
            if (file && file->FileContent)
                self->ShowArchive(file->FileContent->Data());
            else
                ShowScreenMessage(self->Translate(QStringLiteral("MPR")), FailureText(*AResult), mtError);
        });
}
