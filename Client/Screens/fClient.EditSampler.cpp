/*
 * Lists the samplers, hands the chosen one to a callback, and in edit mode adds, renames and
 * deletes them. Buttons only trigger actions, which UpdateActions enables from the focused row and
 * the mode. SaveSampler and SelectSampler share one path: commit the open editor, collect the
 * edited records, post them one by one, reload the list and find the sampler again by its id.
 * LoadSamplers replaces the records, so code that goes on after it must look a sampler up again
 * and not use an older pointer.
 */
#include "fClient.EditSampler.h"

#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.Sampler.Datasource.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uSO.h"
#include "tvnGridView.h"

#include "ui_fClient_EditSampler.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A push button that follows an action: a click triggers it, its enabled state follows it.
void BindButton(QPushButton *AButton, QAction *AAction)
{
    QObject::connect(AButton, &QPushButton::clicked, AAction, &QAction::trigger);
    QObject::connect(AAction, &QAction::changed, AButton, [AButton, AAction] { AButton->setEnabled(AAction->isEnabled()); });
    // The changed signal reports later changes only, so the state the action has now is copied
    // once by hand.
    AButton->setEnabled(AAction->isEnabled());
}

void ShowSamplerError(const TfrmBaseEdit &AForm, const QString &AText)
{
    ShowMessageDialog(AForm.Translate(QStringLiteral("Sampler")), AForm.Translate(QStringLiteral("Error: ")) + AText,
                      mtError, {mdbOK}, mdbOK, false, 460, true);
}

} // namespace

TfrmEditSampler::TfrmEditSampler(QWidget *AParent) : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditSampler>())
{
    setObjectName(QStringLiteral("frmEditSampler"));
    setWindowTitle(QStringLiteral("Samplers"));
    auto *content = new QWidget(this);
    ui->setupUi(content);
    // The list fills the form; the base's page control and bottom bar give way to the
    // dialog's own two rows of buttons, which take Cancel and Save over.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(0, content, 1);
    pcBase->hide();
    Panel1->hide();
    // Hiding a panel hides its children too, so both buttons have to move into this layout to stay
    // visible.
    ui->lytBottom->addWidget(btnCancel, 0, 2);
    ui->lytBottom->addWidget(btnSave, 1, 1);
    // Keeps Save from closing the dialog; the click only triggers the save action.
    SetButtonModalResult(btnSave, mrNone);
    resize(264, 355);

    grdSamplers = ui->grdSamplers;
    btnEdit = ui->btnEdit;
    btnOk = ui->btnOk;
    btnNew = ui->btnNew;
    btnDelete = ui->btnDelete;

    FdsSamplers = new TdsSamplers(this);
    grdSamplers->setModel(FdsSamplers);
    grdSamplers->BandedHeader()->SetBandRowVisible(false);
    // The id column is hidden but stays in the model, where FindRow looks samplers up by it.
    grdSamplers->BandedHeader()->SetColumnVisible(FdsSamplers->ColumnOfItemCode(TdsSamplers::icSamplerID), false);
    grdSamplers->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdSamplers->verticalHeader()->hide();
    grdSamplers->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSamplers->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSamplers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The focused row is the choice: confirming a name leaves it focused.
    grdSamplers->setProperty("EnterStays", true);

    actnSelectSampler = new QAction(QStringLiteral("Ok"), this);
    actnSelectSampler->setObjectName(QStringLiteral("actnSelectSampler"));
    actnNewSampler = new QAction(QStringLiteral("New"), this);
    actnNewSampler->setObjectName(QStringLiteral("actnNewSampler"));
    actnSaveSampler = new QAction(QStringLiteral("Save"), this);
    actnSaveSampler->setObjectName(QStringLiteral("actnSaveSampler"));
    actnDeleteSampler = new QAction(QStringLiteral("Delete"), this);
    actnDeleteSampler->setObjectName(QStringLiteral("actnDeleteSampler"));
    connect(actnSelectSampler, &QAction::triggered, this, &TfrmEditSampler::SelectSampler);
    connect(actnNewSampler, &QAction::triggered, this, &TfrmEditSampler::NewSampler);
    connect(actnSaveSampler, &QAction::triggered, this, [this] { SaveSampler(); });
    connect(actnDeleteSampler, &QAction::triggered, this, &TfrmEditSampler::DeleteSampler);
    BindButton(btnOk, actnSelectSampler);
    BindButton(btnNew, actnNewSampler);
    BindButton(btnSave, actnSaveSampler);
    BindButton(btnDelete, actnDeleteSampler);

    connect(btnEdit, &QPushButton::toggled, this, &TfrmEditSampler::SetEditMode);
    connect(grdSamplers, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &AIndex) {
        if (AIndex.isValid())
            SelectSampler();
    });
    // Has to come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would miss the focus changes.
    connect(grdSamplers->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmEditSampler::UpdateActions);
    connect(FdsSamplers, &QAbstractItemModel::modelReset, this, &TfrmEditSampler::UpdateActions);
    connect(FdsSamplers, &QAbstractItemModel::rowsInserted, this, &TfrmEditSampler::UpdateActions);
    connect(FdsSamplers, &QAbstractItemModel::rowsRemoved, this, &TfrmEditSampler::UpdateActions);

    // Comes last because it ends in UpdateActions, which needs the actions, the buttons and the
    // model to exist.
    SetEditMode(false);
}

TfrmEditSampler::~TfrmEditSampler() = default;

// Both setters run before exec, since showing the form loads the list and focuses the current
// sampler. An ACurrent of 0 means that no sampler is focused by id. The callback runs while exec
// is still open, and not at all when the user cancels.
void TfrmEditSampler::Execute(qint64 ACurrent, TSelectProc ASelected)
{
    TfrmEditSampler form;
    form.SetOnSelect(std::move(ASelected));
    form.SetCurrentID(ACurrent);
    form.exec();
}

bool TfrmEditSampler::EditMode() const
{
    return FdsSamplers->Editing();
}

void TfrmEditSampler::SetEditMode(bool AValue)
{
    FdsSamplers->SetEditing(AValue);
    grdSamplers->setEditTriggers(AValue ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                              QAbstractItemView::SelectedClicked
                                        : QAbstractItemView::NoEditTriggers);
    // Setting the button emits toggled, which calls this method again. The check ends that after
    // one round and lets the mode be changed from code as well as by a click.
    if (btnEdit->isChecked() != AValue)
        btnEdit->setChecked(AValue);
    btnNew->setVisible(AValue);
    btnSave->setVisible(AValue);
    btnDelete->setVisible(AValue);
    UpdateActions();
}

void TfrmEditSampler::showEvent(QShowEvent *AEvent)
{
    TfrmBaseEdit::showEvent(AEvent);
    LoadSamplers();
}

// Gives the row in the model, not in the view, and -1 when nothing is focused or the row lies
// outside the current data.
int TfrmEditSampler::FocusedRow() const
{
    const int row = grdSamplers->FocusedSourceRow();
    return row >= 0 && row < FdsSamplers->RowCount() ? row : -1;
}

void TfrmEditSampler::FocusSampler(qint64 AID)
{
    const int row = FdsSamplers->FindRow(TdsSamplers::icSamplerID, Variant(AID));
    if (row >= 0)
        grdSamplers->FocusSourceRow(row);
}

// Ok needs just a focused row, so a sampler can be chosen outside edit mode. Save follows the
// focused row too, although SaveSampler posts the edited rows wherever the focus is.
void TfrmEditSampler::UpdateActions()
{
    const bool focused = FocusedRow() >= 0;
    const bool editing = EditMode();
    actnDeleteSampler->setEnabled(focused && editing);
    actnSaveSampler->setEnabled(focused && editing);
    actnNewSampler->setEnabled(editing);
    actnSelectSampler->setEnabled(focused);
}

void TfrmEditSampler::LoadSamplers()
{
    FdsSamplers->SetData(nullptr);
    IList<TSampler> list;
    QString failure;
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/samplerlist"))->Get(
        [&list, &failure](const std::shared_ptr<IRestResult> &AResult) { list = LoadedList<TSampler>(*AResult, failure); });
    FdsSamplers->SetData(list);
    if (!failure.isEmpty())
        ShowSamplerError(*this, failure);
    // Each reload focuses the sampler the dialog was opened with; callers that want another one
    // focused call FocusSampler afterwards.
    if (FCurrentID != 0)
        FocusSampler(FCurrentID);
    UpdateActions();
}

// Emitting the delegate's commitData makes the view write the editor's text into the model while
// the editor stays open. It has to run before Edited() is asked, or the name being typed would be
// missing from the rows to save.
void TfrmEditSampler::CommitOpenEditor()
{
    // A name still in its editor is what the user means to save.
    if (!grdSamplers->IsEditing())
        return;
    const QModelIndex index = grdSamplers->currentIndex();
    if (QWidget *editor = grdSamplers->indexWidget(index))
        Q_EMIT grdSamplers->itemDelegateForIndex(index)->commitData(editor);
}

// Sends one sampler and returns the record the server answered with, or null when it was not
// saved. ASampler keeps its name, but may be given an id here when an earlier save turns out to be
// stored.
std::unique_ptr<TSampler> TfrmEditSampler::PostSampler(TSampler &ASampler)
{
    // A new sampler whose last save got no answer may be stored already: saved as new again,
    // it would be stored twice; a sampler of that name that existed before is never taken for it.
    const QString name = ASampler.SamplerNAME.GetValueOrDefault().trimmed();
    if (!ASampler.SamplerID.HasValue()) {
        const qint64 stored = FUnanswered.BeforeCreate(
            name, {QStringLiteral("/samplerlist"),
                   [](const TSampler &ASaved, const QString &AName) { return SameName(ASaved.SamplerNAME.GetValueOrDefault(), AName); },
                   [](const TSampler &ASaved) { return ASaved.SamplerID.GetValueOrDefault(0); }});
        // A negative result stops the save. A positive one is the id of the sampler stored by the
        // unanswered save, so this post becomes an update of it; 0 leaves it a new sampler.
        if (stored < 0)
            return nullptr;
        if (stored > 0)
            ASampler.SamplerID = stored;
    }
    // Read only now, because the step above may have given the sampler its id.
    const bool isNew = !ASampler.SamplerID.HasValue();
    TKRDRestValidate<TSampler> envelope;
    envelope.Data = std::make_unique<TSampler>();
    // The envelope owns and deletes its Data, so it gets a copy; the record itself stays with the
    // grid's list.
    envelope.Data->Assign(ASampler);
    // A new sampler's answer may name none of the samplers listed.
    QSet<qint64> known;
    // Filled for a new sampler only; an existing one is checked against savedID. With samplers 3
    // and 4 listed, an answer that names 4 for a new sampler is refused.
    for (int row = 0; isNew && row < FdsSamplers->RowCount(); ++row)
        if (const TSampler *listed = FdsSamplers->Item(row); listed && listed->SamplerID.HasValue())
            known.insert(listed->SamplerID.Value());
    const qint64 savedID = ASampler.SamplerID.GetValueOrDefault(0);
    std::unique_ptr<TSampler> saved;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/sampler"))
        ->SetContentJson(Serialize::ToJson(&envelope))
        ->SetContentType(QStringLiteral("application/json"))
        ->Post([this, &saved, isNew, &name, &known, savedID](const std::shared_ptr<IRestResult> &AResult) {
            // Comes before the checks that return early, so that a create that failed or got no
            // answer is noted as well.
            if (isNew)
                FUnanswered.Note(AResult.get(),
                                 [name](const TSampler &AStored) { return SameName(AStored.SamplerNAME.GetValueOrDefault(), name); });
            if (!AResult->GetSuccessful()) {
                // Statuses the main window reports are not shown a second time here; the result is
                // null all the same.
                if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
                    AResult->SetErrorHandled(true);
                    ShowSamplerError(*this, FailureText(*AResult));
                }
                return;
            }
            std::unique_ptr<TKRDRestValidate<TSampler>> answer =
                ReadRecord<TKRDRestValidate<TSampler>>(*AResult);
            if (!answer) {
                ShowSamplerError(*this, FailureText(*AResult));
                return;
            }
            if (!AnswerSaysSaved(answer.get(), *AResult)) {
                ShowSamplerError(*this, AnswerFailureText(answer.get(), *AResult));
                return;
            }
            // PostSamplers reads the id of the returned record without a check, so an answer
            // without one counts as a failure.
            if (!answer->Data || !answer->Data->SamplerID.HasValue()) {
                ShowSamplerError(*this, UnreadableAnswerText());
                return;
            }
            if (QString another; SaveAnsweredForAnother(answer->Data->SamplerID.Value(), savedID, known, another)) {
                ShowSamplerError(*this, another);
                return;
            }
            saved = std::move(answer->Data);
        });
    return saved;
}

// Stops at the first sampler that is not saved. If the second of three fails, the first has its id
// and is no longer marked as edited, while the other two keep their typed names for the next try.
// Callers must not reload after false, since that would drop those names.
bool TfrmEditSampler::PostSamplers(const std::vector<TSampler *> &ATargets, qint64 &ALastID)
{
    bool saved = false;
    for (TSampler *sampler : ATargets) {
        std::unique_ptr<TSampler> stored = PostSampler(*sampler);
        if (!stored) {
            // The refused name stays as typed; those saved before it keep their new ids.
            if (saved)
                FdsSamplers->DataChanged();
            return false;
        }
        // The row now names the stored sampler: saving it again does not create it twice.
        sampler->SamplerID = stored->SamplerID;
        // Without this the sampler would stay among the edited ones and be posted again by the
        // next save.
        FdsSamplers->ForgetEdit(sampler);
        ALastID = stored->SamplerID.Value();
        saved = true;
    }
    return true;
}

std::unique_ptr<TSampler> TfrmEditSampler::SaveSampler()
{
    CommitOpenEditor();
    // The rows typed in, whichever row the focus went on to; without any, the focused row.
    std::vector<TSampler *> targets = FdsSamplers->Edited();
    if (targets.empty()) {
        TSampler *focused = FdsSamplers->Item(FocusedRow());
        if (!focused)
            return nullptr;
        targets.push_back(focused);
    }
    qint64 last = 0;
    if (!PostSamplers(targets, last))
        return nullptr;
    LoadSamplers();
    FocusSampler(last);
    TSampler *shown = FdsSamplers->Item(FdsSamplers->FindRow(TdsSamplers::icSamplerID, Variant(last)));
    // The caller gets a copy, because the listed record belongs to the data source and goes with
    // the next reload. If the reloaded list lacks the sampler, the copy carries just its id.
    auto result = std::make_unique<TSampler>();
    if (shown)
        result->Assign(*shown);
    else
        result->SamplerID = last;
    return result;
}

void TfrmEditSampler::DeleteSampler()
{
    const int row = FocusedRow();
    const TSampler *sampler = FdsSamplers->Item(row);
    if (!sampler)
        return;
    // A sampler without an id was never confirmed as stored, so its row is removed here without
    // asking or calling the server.
    if (!sampler->SamplerID.HasValue()) {
        FdsSamplers->Delete(row);
        UpdateActions();
        return;
    }
    // The list may be loaded again while the question is open: the sampler is held by its id.
    const qint64 id = sampler->SamplerID.Value();
    sampler = nullptr;
    // The form may be gone when the question closes. Self is therefore tested before FdsSamplers
    // is touched, and the row is searched again because a reload may have removed the sampler.
    QPointer<TfrmEditSampler> self(this);
    if (ShowMessageDialog(Translate(QStringLiteral("Delete sampler")),
                          Translate(QStringLiteral("This will delete the sampler and any reference to it")),
                          mtConfirmation, {mdbOK, mdbCancel}, mdbCancel, false, 460, true) != mrOk
        || !self || FdsSamplers->FindRow(TdsSamplers::icSamplerID, Variant(id)) < 0)
        return;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/sampler"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("SAMPLERID"), QString::number(id)); })
        ->DeleteASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            if (!AResult->GetSuccessful() && !ReportedByMainWindow(AResult->GetHTTPStatus())) {
                AResult->SetErrorHandled(true);
                ShowSamplerError(*self, FailureText(*AResult));
            }
            // Tested again, since the form can be closed while the error message is open. The
            // reload also follows a failed delete, so the list shows what the server holds.
            if (self)
                self->LoadSamplers();
        });
}

void TfrmEditSampler::NewSampler()
{
    if (!EditMode())
        return;
    const int count = FdsSamplers->Append();
    // Append returns the new row count: with 4 rows before, it gives 5 and the new row is 4. The
    // index is mapped because the view's rows need not match the model's.
    const QModelIndex index = grdSamplers->MapFromSource(
        FdsSamplers->index(count - 1, FdsSamplers->ColumnOfItemCode(TdsSamplers::icSamplerNAME)));
    grdSamplers->setCurrentIndex(index);
    grdSamplers->edit(index);
    UpdateActions();
}

void TfrmEditSampler::SelectSampler()
{
    // FSelected lets the choice through once, so a further double click or Ok does not call the
    // callback again.
    if (!FOnSelect || FSelected || !FdsSamplers->Data())
        return;
    CommitOpenEditor();
    TSampler *focused = FdsSamplers->Item(FocusedRow());
    if (!focused)
        return;
    // The choice is the focused row, whichever rows were typed in before it: those are saved
    // first, the chosen one too when it is new, and it is found again by its id after the reload.
    std::vector<TSampler *> targets = FdsSamplers->Edited();
    // A new row nobody typed in is not among the edited ones, but needs an id before it can be
    // chosen. The search keeps a row that was typed in from being posted twice.
    if (!focused->SamplerID.HasValue() && std::find(targets.begin(), targets.end(), focused) == targets.end())
        targets.push_back(focused);
    if (!targets.empty()) {
        qint64 last = 0;
        if (!PostSamplers(targets, last))
            return;
        // Read before the reload, which replaces the record focused points to. The id is there by
        // now, either from the start or set by PostSamplers.
        const qint64 chosenID = focused->SamplerID.Value();
        LoadSamplers();
        FocusSampler(chosenID);
        focused = FdsSamplers->Item(FdsSamplers->FindRow(TdsSamplers::icSamplerID, Variant(chosenID)));
        if (!focused)
            return;
    }
    // Set before the callback, so that a second trigger while it runs is ignored.
    FSelected = true;
    FOnSelect(*focused);
    done(mrOk);
}

// Puts Execute into the launcher table, so that callers can open the dialog without knowing its
// class.
void RegisterEditSamplerDialog()
{
    DialogLaunchers().EditSampler = &TfrmEditSampler::Execute;
}
