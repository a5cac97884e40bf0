/*
 * Shows the racks of one MPRID in a grid, takes new numbers and deletions, and posts the rows back
 * to the address they were read from. The first show runs Load, which fills the grid's model; cell
 * edits write straight into the shared TRackData records, and Save serializes those same records.
 * When a post gets no answer, Save keeps the racks before and after it, and the next Save lets
 * ResolveUnanswered compare them with the stored racks before sending. SetMPRID has to be called
 * before the dialog is shown, because Load reads the id when it starts.
 */
#include "fClient.EditRackNumber.h"

#include "cxtvnEditors.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.UnansweredCreate.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"

#include "ui_fClient_EditRackNumber.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>

#include <algorithm>

namespace {

// Rack numbers are whole numbers from 0 up: no sign, no letters are taken while typing.
class TRackNumberEdit : public TcxSpinEdit
{
public:
    explicit TRackNumberEdit(QWidget *AParent) : TcxSpinEdit(AParent)
    {
        Properties()->ValueType = vtInt;
        Properties()->MinValue = 0;
        Properties()->MaxValue = 99999;
    }
    // Refuses a wrong character at the keystroke: "-5" is Invalid at its minus sign. Blanks around
    // the number are trimmed for this check only, and an empty text has no character to refuse, so
    // the base class decides on both.
    QValidator::State validate(QString &AInput, int &APos) const override
    {
        for (QChar c : AInput.trimmed())
            if (!c.isDigit())
                return QValidator::Invalid;
        return TcxSpinEdit::validate(AInput, APos);
    }
};

// The spin editor of the "New" column; an emptied editor posts null.
class TRackNumberDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new TRackNumberEdit(AParent);
        editor->setFrame(false);
        return editor;
    }
    // Reads the model's Variant so that null and 0 stay apart: 0 is a valid rack number, while a
    // rack without a new number has to open an empty editor. With the text selected, the first key
    // typed replaces the old number.
    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
    {
        auto *editor = static_cast<TRackNumberEdit *>(AEditor);
        const Variant value = AIndex.data(TtvnGridModel::ValueRole).value<Variant>();
        if (value.IsEmptyOrNull())
            editor->Clear();
        else
            editor->SetValue(value.ToInt64());
        editor->selectAll();
    }
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override
    {
        auto *editor = static_cast<TRackNumberEdit *>(AEditor);
        // Takes the typed text into Value first; read without this, Value could still be the
        // number from before the typing.
        editor->PostEditValue();
        const Variant value = editor->Value();
        AModel->setData(AIndex, value.IsEmptyOrNull() ? QVariant() : QVariant(value.ToInt64()), Qt::EditRole);
    }
};

} // namespace

// Starts with an empty list, not a null one, because Save dereferences Data() without a check.
TdsRacksData::TdsRacksData(QObject *AParent)
    : TtvnGridModel(AParent), FData(std::make_shared<TObjectList<TRackData>>())
{
}

// Shares the given list, so edits in the grid change the caller's records too. Null becomes an
// empty list, which keeps Data() dereferenceable after a failed load. The swap has to stay between
// the two reset calls, or views would keep indexes into the old rows.
void TdsRacksData::SetData(IList<TRackData> AData)
{
    beginResetModel();
    FData = AData ? std::move(AData) : std::make_shared<TObjectList<TRackData>>();
    endResetModel();
}

int TdsRacksData::RowCount() const
{
    return FData ? int(FData->size()) : 0;
}

Variant TdsRacksData::GetValue(int ARow, int AItemCode) const
{
    if (ARow < 0 || ARow >= RowCount())
        return Variant::Null();
    const TRackData &rack = *(*FData)[size_t(ARow)];
    switch (AItemCode) {
    case icCurrent: return rack.CurrentNR.AsVariant();
    case icNew: return rack.NewNR.AsVariant();
    case icDelete: return rack.Delete.AsVariant();
    default: return Variant::Null();
    }
}

// Writes one cell into the rack's record and tells whether it was taken. "Current" falls to the
// default case and is refused. An empty value or a blank text such as "  " makes the field null;
// for "Delete", a number counts as true unless it is 0.
bool TdsRacksData::SetValue(int ARow, int AItemCode, const Variant &AValue)
{
    if (ARow < 0 || ARow >= RowCount())
        return false;
    TRackData &rack = *(*FData)[size_t(ARow)];
    const bool empty = AValue.IsEmptyOrNull() || (AValue.Type() == TVarType::String && AValue.String().trimmed().isEmpty());
    try {
        switch (AItemCode) {
        // The conversion runs before the assignment, so when it throws, NewNR still holds its old
        // number.
        case icNew: rack.NewNR = empty ? QXNullable<qint32>() : QXNullable<qint32>(AValue.ToInt32()); return true;
        case icDelete:
            rack.Delete = empty ? QXNullable<bool>()
                                : QXNullable<bool>(AValue.Type() == TVarType::Bool ? AValue.Bool() : AValue.ToInt64() != 0);
            return true;
        default: return false;
        }
    } catch (...) {
        return false;   // no number: the cell keeps its value
    }
}

TfrmEditRackNumbers::TfrmEditRackNumbers(QWidget *AParent)
    : TfrmBaseEdit(AParent), ui(std::make_unique<Ui::TfrmEditRackNumbers>())
{
    setObjectName(QStringLiteral("frmEditRackNumbers"));
    setWindowTitle(QStringLiteral("Edit rack numbers"));
    auto *page = new QWidget;
    ui->setupUi(page);
    pcBase->addTab(page, QStringLiteral("General"));
    grdRacks = ui->grdRacks;
    resize(305, 420);

    FdsRacks = new TdsRacksData(this);
    FdsRacks->setObjectName(QStringLiteral("FdsRacks"));
    TtvnGridColumn current(TdsRacksData::icCurrent, Translate(QStringLiteral("Current")));
    TtvnGridColumn target(TdsRacksData::icNew, Translate(QStringLiteral("New")));
    target.Editable = true;
    TtvnGridColumn remove(TdsRacksData::icDelete, Translate(QStringLiteral("Delete")), QString(), TtvnGridColumnKind::ckCheck);
    remove.Editable = true;
    FdsRacks->SetColumns({current, target, remove});
    grdRacks->setModel(FdsRacks);
    grdRacks->BandedHeader()->SetBandRowVisible(false);
    grdRacks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdRacks->horizontalHeader()->setSectionsMovable(false);
    grdRacks->verticalHeader()->hide();
    // ColumnOfItemCode can only find the column after SetColumns. A view does not own its
    // delegates, so the grid is passed as the parent that deletes this one.
    grdRacks->setItemDelegateForColumn(FdsRacks->ColumnOfItemCode(TdsRacksData::icNew), new TRackNumberDelegate(grdRacks));

    // Save posts and closes only when the server took the racks.
    SetButtonModalResult(btnSave, mrNone);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditRackNumbers::Save);
}

TfrmEditRackNumbers::~TfrmEditRackNumbers() = default;

// A window can get more than one show event. FShown limits the load to the first, so that a later
// one does not replace numbers already typed.
void TfrmEditRackNumbers::showEvent(QShowEvent *AEvent)
{
    TfrmBaseEdit::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        Load();
    }
}

void TfrmEditRackNumbers::Load()
{
    // The pointer turns null when the dialog is destroyed, so an answer that comes later leaves
    // the deleted form alone.
    QPointer<TfrmEditRackNumbers> self(this);
    const qint64 id = FMPRID;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/racknumbers"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(id)); })
        ->Get([self, id](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            // Set before the list is looked at, so it also turns true when the load failed.
            self->FLoaded = true;
            QString failure;
            IList<TRackData> list = LoadedList<TRackData>(*AResult, failure);
            // Another session's racks saved back here would become this session's.
            DropListOfAnother(list, id, [](const TRackData &ARack) { return ARack.MPRID; }, &failure);
            if (list) {
                self->FdsRacks->SetData(list);
                return;
            }
            self->FdsRacks->SetData(nullptr);
            // Only a 404 counts as "this session has no racks" and leaves Save enabled. A list
            // dropped as another session's arrives here with its own status, for example 200, and
            // so disables Save like a failed load.
            if (AResult->GetHTTPStatus() != 404) {
                // A list that failed to load is never saved back as empty.
                self->btnSave->setEnabled(false);
                if (!failure.isEmpty())
                    ShowMessageDialog(self->Translate(QStringLiteral("Rack numbers")),
                                      self->Translate(QStringLiteral("Error: ")) + failure, mtError, {mdbOK}, mdbOK, false, 460,
                                      true);
                return;
            }
            ShowMessageDialog(self->Translate(QStringLiteral("Rack numbers")),
                              self->Translate(QStringLiteral("No rack numbers found.")), mtInformation, {mdbOK}, mdbOK,
                              false, 460, true);
        });
}

namespace {

// The racks the rows hold now, and those they ask for (renamed, deleted ones gone), sorted.
QList<int> RacksBefore(const QJsonArray &ARows)
{
    QList<int> racks;
    for (const QJsonValue &row : ARows)
        if (row.toObject().value(QStringLiteral("CurrentNR")).isDouble())
            racks << row.toObject().value(QStringLiteral("CurrentNR")).toInt();
    // Sorted, so that two lists compare equal whatever order the rows came in: rows 7 and 3 give
    // {3, 7}.
    std::sort(racks.begin(), racks.end());
    return racks;
}

QList<int> RacksAfter(const QJsonArray &ARows)
{
    QList<int> racks;
    for (const QJsonValue &value : ARows) {
        const QJsonObject row = value.toObject();
        // Delete is looked at before NewNR, so a row with both counts as deleted. Rows 1 to 2, 3
        // deleted and 5 untouched give {2, 5}, where RacksBefore gives {1, 3, 5}.
        if (!row.value(QStringLiteral("CurrentNR")).isDouble() || row.value(QStringLiteral("Delete")).toBool())
            continue;
        racks << (row.value(QStringLiteral("NewNR")).isDouble() ? row.value(QStringLiteral("NewNR")).toInt()
                                                                : row.value(QStringLiteral("CurrentNR")).toInt());
    }
    std::sort(racks.begin(), racks.end());
    return racks;
}

} // namespace

// Compares the racks stored now with the two lists kept from the unanswered save. With 3 renamed
// to 4 beside rack 1, the lists are {1, 3} and {1, 4}: reading {1, 3} means the save was not done,
// {1, 4} that it was, and anything else is put to the user. If the read fails, FUnanswered stays
// set and the next Save looks again.
int TfrmEditRackNumbers::ResolveUnanswered()
{
    const QString caption = Translate(QStringLiteral("Rack numbers"));
    std::shared_ptr<IRestResult> result;
    const qint64 id = FMPRID;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/racknumbers"))
        ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(id)); })
        ->SetResultProc([](const std::shared_ptr<IRestResult> &AResult) { AResult->SetErrorHandled(true); })
        ->Get(result);
    QString failure;
    IList<TRackData> stored = LoadedList<TRackData>(result, failure);
    DropListOfAnother(stored, id, [](const TRackData &ARack) { return ARack.MPRID; }, &failure);
    if (!stored) {
        // What the server holds cannot be told: nothing is sent over it.
        ShowMessageDialog(caption, Translate(QStringLiteral("Error: ")) + failure, mtError, {mdbOK}, mdbOK, false, 460, true);
        return -1;
    }
    QList<int> racks;
    for (const auto &rack : *stored)
        if (rack && rack->CurrentNR.HasValue())
            racks << rack->CurrentNR.Value();
    std::sort(racks.begin(), racks.end());
    // Swapping racks 1 and 2 gives {1, 2} on both sides. Equal lists prove nothing, so neither
    // shortcut below may be taken.
    const bool changed = FSentBefore != FSentAfter;
    if (changed && racks == FSentBefore) {
        FUnanswered = false;   // nothing was done: the same change goes again
        return 0;
    }
    if (changed && racks == FSentAfter) {
        // Done already: sent again, a rename would be done twice.
        FUnanswered = false;
        // Makes Execute report a change even if the user cancels the dialog afterwards.
        FStored = true;
        ShowMessageDialog(caption, Translate(QStringLiteral("The rack numbers were saved.")), mtInformation, {mdbOK}, mdbOK,
                          false, 460, true);
        return 1;
    }
    // A swap looks the same before and after, and another change may have come between.
    if (ShowMessageDialog(caption,
                          Translate(QStringLiteral("The server did not answer the last save in time; the racks may have "
                                                   "been changed already. Send the changes again?")),
                          mtWarning, {mdbYes, mdbNo}, mdbNo, false, 460, true)
        == mrYes) {
        FUnanswered = false;
        return 0;
    }
    // The racks as they are stored, to start again from.
    FUnanswered = false;
    // Replaces what the user typed; the return value then keeps Save from posting.
    FdsRacks->SetData(stored);
    return -1;
}

void TfrmEditRackNumbers::Save()
{
    if (grdRacks->IsEditing())
        grdRacks->setFocus();   // posts the open editor
    // The rows as they are, without class names.
    QJsonArray rows = QJsonDocument::fromJson(Serialize::ListToJsonUtf8(*FdsRacks->Data(), true, false)).array();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The array hands out a copy of the object, so the changed row has to be put back with
        // replace.
        QJsonObject row = rows.at(i).toObject();
        row.remove(QStringLiteral("ClassName"));
        rows.replace(i, row);
    }
    if (FUnanswered) {
        const int outcome = ResolveUnanswered();
        if (outcome < 0)
            return;
        // The change the lost answer was for is stored: done, or the stored racks to go on from.
        if (outcome > 0) {
            // Unchanged rows are exactly what the server already stored, so the dialog can close.
            // Otherwise the rows still carry CurrentNR values from before the stored change, 3
            // where the rack is now 4, and must not be posted; Load replaces them.
            if (rows == FSentRows) {
                done(mrOk);
                return;
            }
            Load();
            return;
        }
    }
    // Keeps a second click from starting another save before this one is finished.
    btnSave->setEnabled(false);
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/racknumbers"))
        ->SetContentJson(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)))
        ->SetContentType(QStringLiteral("application/json"))
        ->Post(result);
    btnSave->setEnabled(true);
    const QString caption = Translate(QStringLiteral("Rack numbers"));
    if (!result || !result->GetSuccessful()) {
        if (result && AnswerNeverCame(*result)) {
            // The server may have renamed the racks: the next Save looks before it sends.
            FUnanswered = true;
            // Kept from the rows as sent, not from the grid, which the user may go on editing
            // before the next Save.
            FSentRows = rows;
            FSentBefore = RacksBefore(rows);
            FSentAfter = RacksAfter(rows);
            ShowMessageDialog(caption, FailureText(*result), mtError, {mdbOK}, mdbOK, false, 460, true);
            return;
        }
        ShowMessageDialog(caption, Translate(QStringLiteral("Failed!")), mtError, {mdbOK}, mdbOK, false, 460, true);
        return;   // stays open with the user's changes
    }
    // A successful HTTP status is not enough: the body carries the server's verdict. Its message
    // is shown for each kind, but only an OK kind closes the dialog; with another kind the typed
    // rows stay for correction.
    const auto answer = ReadRecord<TKRDRestValidate<TSerializableObject>>(*result);
    if (!answer) {
        ShowMessageDialog(caption, Translate(QStringLiteral("Failed!")), mtError, {mdbOK}, mdbOK, false, 460, true);
        return;
    }
    ShowMessageDialog(caption, answer->Message, ValidateKindToDialogType(answer->Kind), {mdbOK}, mdbOK, false, 460, true);
    if (IsOkKind(answer->Kind)) {
        FStored = true;
        done(mrOk);
    }
}

bool TfrmEditRackNumbers::Execute(qint64 AMPRID)
{
    TfrmEditRackNumbers dialog(QApplication::activeWindow());
    dialog.SetMPRID(AMPRID);
    const bool ok = dialog.exec() == mrOk;
    // The dialog can be cancelled after a change was found to be stored, and the caller still has
    // to learn of it.
    return ok || dialog.Stored();
}

// Puts Execute into the launcher table, through which callers can open the dialog without knowing
// its class.
void RegisterEditRackNumbersDialog()
{
    DialogLaunchers().EditRackNumbers = &TfrmEditRackNumbers::Execute;
}
