/*
 * Shows the user groups in a sortable, searchable grid with one column per right, and lets the
 * user create, edit and delete them. RefreshGroups empties the grid and asks the server for the
 * list; GroupsLoaded turns the answer into model rows and puts the focus back. Edits and deletions
 * do not touch the rows themselves: they go to the server and the list is read again. The view
 * sits on a sorting and filtering proxy, so the row numbers passed between the methods,
 * FRecordIndex among them, are rows of the source model and not positions on the screen.
 */
#include "fClient.GroupManagement.h"

#include "ui_fClient_GroupManagement.h"

#include "RestServer.ActionManager.h"
#include "Shared.TDIManager.Intf.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.UserScreens.h"
#include "uFormatSettings.h"
#include "uMessageDialog.h"
#include "uRestObjects.Group.h"
#include "uSO.h"

#include <QPointer>

namespace {

// One grid column for one right; its place in RightColumns is its place in the grid, after the
// name.
struct TRightColumn
{
    // Kept in English as the band's key; the constructor translates the caption shown for it
    // later.
    const char *Band;
    const char *Caption;
    // Serves as both the column's item code and the number looked up in a group's Rights. It must
    // differ from the model's ic codes, or GetValue returns that field instead, and stay below
    // icId, or data() does not centre the mark.
    qint32 Code;
};

// The rights as the grid compares them.
constexpr TRightColumn RightColumns[] = {
    {"Users rights", "Users", 10},      {"Users rights", "Create", 11},     {"Users rights", "Update", 12},
    {"Users rights", "Delete", 13},     {"Users rights", "Update any", 14}, {"Users rights", "Delete any", 15},
    {"Users rights", "View any", 16},   {"Users rights", "Groups", 17},     {"Farms rights", "Farms", 20},
    {"Farms rights", "Create", 21},     {"Farms rights", "Update", 22},     {"Farms rights", "Delete", 23},
    {"Farms rights", "Update all", 24}, {"Farms rights", "Delete all", 25}, {"Farms rights", "View all", 101},
    {"Farms rights", "View FHRS", 102}, {"Farms rights", "View CRV", 103},  {"Farms rights", "View KRD", 104},
};

} // namespace

// ---- model ----------------------------------------------------------------------------------

TGroupGridModel::TGroupGridModel(QObject *AParent)
    : TtvnGridModel(AParent)
{
}

// Replaces the whole list, so a row number kept from before may now name another group. The reset
// also makes the view drop its current row and selection.
void TGroupGridModel::SetRows(std::vector<TGroupGridRow> ARows)
{
    beginResetModel();
    FRows = std::move(ARows);
    endResetModel();
}

// Gives null for a row out of range and for an empty name. With Rights holding 10 and 21, item
// code 21 gives the mark, 22 gives null, and icRights gives the text "10,21".
Variant TGroupGridModel::GetValue(int ARow, int AItemCode) const
{
    if (ARow < 0 || ARow >= RowCount())
        return Variant::Null();
    const TGroupGridRow &row = FRows[size_t(ARow)];
    switch (AItemCode) {
    case icId: return Variant(row.Id);
    case icName: return row.Name.isEmpty() ? Variant::Null() : Variant(row.Name);
    case icEnabled: return Variant(row.Enabled);
    case icRights: {
        QStringList codes;
        for (qint32 code : row.Rights)
            codes.append(QString::number(code));
        return Variant(codes.join(QLatin1Char(',')));
    }
    case icUpdated: return row.Updated;
    case icCreated: return row.Created;
    // A code that is no field is taken for a right's code.
    default:
        return row.Rights.contains(AItemCode) ? Variant(RightMark()) : Variant::Null();
    }
}

TtvnGridRowStyle TGroupGridModel::RowStyle(int ARow) const
{
    return ARow >= 0 && ARow < RowCount() && !FRows[size_t(ARow)].Enabled ? TtvnGridRowStyle::rsGrey
                                                                          : TtvnGridRowStyle::rsNormal;
}

// The alignment is answered before the row style is looked at, so marks in disabled rows are
// centred too. Roles not handled here go to the base class.
QVariant TGroupGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (AIndex.isValid() && ARole == Qt::TextAlignmentRole && Column(AIndex.column()).ItemCode < icId)
        return int(Qt::AlignCenter);
    // Disabled groups: menu-bar background and grey text.
    if (AIndex.isValid() && RowStyle(AIndex.row()) == TtvnGridRowStyle::rsGrey) {
        if (ARole == Qt::BackgroundRole)
            return DisabledRowBackground();
        if (ARole == Qt::ForegroundRole)
            return DisabledRowText();
    }
    return TtvnGridModel::data(AIndex, ARole);
}

// ---- screen ---------------------------------------------------------------------------------

TfrmClientGroupManageMain::TfrmClientGroupManageMain(QWidget *AParent)
    : TfrmClientBase(AParent), ui(std::make_unique<Ui::TfrmClientGroupManageMain>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmClientGroupManageMain"));

    FGroups = new TGroupGridModel(this);
    std::vector<TtvnGridColumn> columns;
    TtvnGridColumn name(TGroupGridModel::icName, Translate(QStringLiteral("Name")), QStringLiteral("Group"));
    name.Sort = TtvnGridSort::gsNatural;
    columns.push_back(name);
    for (const TRightColumn &right : RightColumns)
        columns.emplace_back(right.Code, Translate(QString::fromLatin1(right.Caption)), QString::fromLatin1(right.Band));
    const std::pair<int, const char *> hidden[] = {{TGroupGridModel::icId, "id"},
                                                   {TGroupGridModel::icEnabled, "enabled"},
                                                   {TGroupGridModel::icRights, "Rights"},
                                                   {TGroupGridModel::icUpdated, "Updated"},
                                                   {TGroupGridModel::icCreated, "Created"}};
    for (const auto &[code, caption] : hidden) {
        TtvnGridColumn column(code, Translate(QString::fromLatin1(caption)), QStringLiteral("Group"));
        column.Hidden = true;
        columns.push_back(column);
    }
    FGroups->SetColumns(std::move(columns));

    FProxy = new TtvnGridSortProxy(this);
    FProxy->setSourceModel(FGroups);
    // Both sides are in lower case, since FSearchText is stored that way: "adm" finds
    // "Administrators" and "Farm admins". An empty text lets every row through.
    FProxy->SetRowFilter([this](int ASourceRow) {
        return FSearchText.isEmpty() || FGroups->Row(ASourceRow).Name.toLower().contains(FSearchText);
    });
    TtvnGridView *grid = ui->grdtvGroups;
    grid->setModel(FProxy);
    // Bands go by their English names and show translated captions.
    for (const QString &band : grid->BandedHeader()->Bands())
        grid->BandedHeader()->SetBandCaption(band, Translate(band));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(true);
    // Enabling sorting makes Qt sort at once by the header's current section. Column -1 then takes
    // that sort off, so the list starts in the order the server sent.
    grid->sortByColumn(-1, Qt::AscendingOrder);
    grid->verticalHeader()->setVisible(false);
    // Every column as wide as its caption and its texts, so "Update any" and the like read in
    // full at any scale; the last one takes what is left of the grid's width.
    grid->setWordWrap(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setMinimumSectionSize(24);
    // Connected after setModel, which gives the view a new selection model. Both signals are
    // needed because FocusedRow depends on the current index and on its being selected, and either
    // can change without the other.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FocusChanged(); });
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FocusChanged(); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });

    ui->edSearch->setPlaceholderText(Translate(QStringLiteral("Search...")));
    ui->edSearch->setFixedWidth(220);
    ui->imgSearch->setPixmap(SearchImage().pixmap(16, 16));
    ui->imgClearCloseSearch->setIcon(ClearSearchImage());
    ui->imgClearCloseSearch->setVisible(false);
    ui->btnDelete->setEnabled(false);
    ui->btnEdit->setEnabled(false);

    connect(ui->edSearch, &QLineEdit::textChanged, this, [this](const QString &AText) {
        // The filter reads FSearchText, so the text must be stored before the rows are filtered
        // again.
        FSearchText = AText.toLower();
        FProxy->RefilterRows();
        ui->imgClearCloseSearch->setVisible(!AText.isEmpty());
    });
    connect(ui->imgClearCloseSearch, &QToolButton::clicked, this, &TfrmClientGroupManageMain::ClearSearchClick);
    connect(ui->btnNew, &QPushButton::clicked, this, &TfrmClientGroupManageMain::NewClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TfrmClientGroupManageMain::EditClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmClientGroupManageMain::DeleteClick);
}

// Defined here, where the Ui class is complete, as the unique_ptr needs that to delete it.
TfrmClientGroupManageMain::~TfrmClientGroupManageMain() = default;

// Loads the list at the first show; later show events keep the rows and the focus as they are.
void TfrmClientGroupManageMain::showEvent(QShowEvent *AEvent)
{
    TfrmClientBase::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    RefreshGroups(0);
}

// Returns the source row, or -1. A current index can outlive its selection, for example after a
// Ctrl+click on the row, and then counts as no focus.
int TfrmClientGroupManageMain::FocusedRow() const
{
    const QModelIndex current = ui->grdtvGroups->currentIndex();
    if (!current.isValid() || !ui->grdtvGroups->selectionModel()->isSelected(current))
        return -1;
    return ui->grdtvGroups->FocusedSourceRow();
}

// Returns 0 when no row is focused; callers treat 0 and below as nothing to act on.
qint64 TfrmClientGroupManageMain::FocusedId() const
{
    const int row = FocusedRow();
    return row >= 0 && row < FGroups->RowCount() ? FGroups->Row(row).Id : 0;
}

void TfrmClientGroupManageMain::FocusChanged()
{
    const bool hasId = FocusedId() > 0;
    ui->btnEdit->setEnabled(hasId);
    ui->btnDelete->setEnabled(hasId);
    if (hasId)
        ui->btnEdit->setDefault(true);
}

// A positive AID names the group to focus once the list is in; with 0 the position in FRecordIndex
// is used.
void TfrmClientGroupManageMain::RefreshGroups(qint64 AID)
{
    FGroups->SetRows({});
    // GroupsLoaded counts this down again, so it stays above zero while an answer is awaited.
    ++FPendingRefreshes;
    // The answer may come after the screen is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<TfrmClientGroupManageMain> self(this);
    TRestAction *action = GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/groups"));
    ShowBusyProgress(action);
    action->GetASync([self, AID](const std::shared_ptr<IRestResult> &AResult) {
        if (self)
            self->GroupsLoaded(AID, AResult);
    });
}

// A missing answer or a status other than 200 leaves the list empty.
void TfrmClientGroupManageMain::GroupsLoaded(qint64 AID, const std::shared_ptr<IRestResult> &AResult)
{
    --FPendingRefreshes;
    std::vector<TGroupGridRow> rows;
    // Read once: a long list costs its reading.
    QString failure;
    const IList<TKRDGroup> groups = AResult ? LoadedList<TKRDGroup>(*AResult, failure) : nullptr;
    if (AResult && AResult->GetHTTPStatus() == 200) {
        if (groups) {
            rows.reserve(groups->size());
            for (const std::unique_ptr<TKRDGroup> &group : *groups) {
                TGroupGridRow row;
                row.Id = group->ID.GetValueOrDefault();
                row.Name = group->Name.GetValueOrDefault();
                row.Enabled = group->Enabled.GetValueOrDefault();
                row.Rights = QList<qint32>(group->Rights.begin(), group->Rights.end());
                // A time the server did not send stays null instead of becoming a default date.
                row.Created = group->Created.HasValue() ? Variant(group->Created.Value()) : Variant::Null();
                row.Updated = group->Updated.HasValue() ? Variant(group->Updated.Value()) : Variant::Null();
                rows.push_back(std::move(row));
            }
        }
    }
    FGroups->SetRows(std::move(rows));
    // A list that failed to load shows empty, with what failed said.
    if (AResult && !groups && !failure.isEmpty())
        ShowMessageDialog(Translate(QStringLiteral("Group")), Translate(QStringLiteral("Error: ")) + failure, mtError, {mdbOK},
                          mdbOK, false, 460, true);
    // Looked up by id, because a new group's position is not known beforehand. With AID 0 the
    // remembered position stays.
    if (AID > 0)
        FRecordIndex = FGroups->FindRow(TGroupGridModel::icId, Variant(AID));
    FocusRecordIndex();
    // Called directly because a model reset clears the selection without emitting its signals;
    // when no row gets the focus, the buttons would otherwise keep their former state.
    FocusChanged();
}

// The remembered position may lie past the end of a shorter list: with index 4 and 4 rows left,
// nothing is focused.
void TfrmClientGroupManageMain::FocusRecordIndex()
{
    if (FRecordIndex >= 0 && FRecordIndex < FGroups->RowCount() && ui->grdtvGroups->FocusSourceRow(FRecordIndex))
        ui->grdtvGroups->setFocus();
}

void TfrmClientGroupManageMain::ClearSearchClick()
{
    // The textChanged handler does the rest: it empties FSearchText, filters again and hides the
    // clear button.
    ui->edSearch->clear();
}

// Also reached by a double click, which the button's enabled state does not hold back, so the id
// is checked here.
void TfrmClientGroupManageMain::EditClick()
{
    const qint64 id = FocusedId();
    if (id <= 0)
        return;
    // Remembered before the reload, which drops the focus; it is the position that is restored,
    // not the id.
    FRecordIndex = FocusedRow();
    qint32 groupId = qint32(id);
    ExecuteEditGroup(groupId);
    // ExecuteEditGroup may change groupId; 0 afterwards means there is nothing to reload.
    if (groupId != 0)
        RefreshGroups(0);
}

// The focused row is remembered and deselected while the dialog is open. If no group was made,
// groupId is still 0 and FocusRecordIndex returns to the remembered row; otherwise the list is
// reloaded and the new group focused by its id.
void TfrmClientGroupManageMain::NewClick()
{
    if (FocusedId() > 0) {
        FRecordIndex = FocusedRow();
        ui->grdtvGroups->selectionModel()->clear();
    }
    qint32 groupId = 0;
    ExecuteEditGroup(groupId);
    if (groupId != 0)
        RefreshGroups(groupId);
    else
        FocusRecordIndex();
}

void TfrmClientGroupManageMain::DeleteClick()
{
    const qint64 id = FocusedId();
    if (id <= 0)
        return;
    // The question runs its own event loop, in which the screen may be destroyed. The condition
    // therefore tests self before it touches FGroups.
    const QPointer<TfrmClientGroupManageMain> self(this);
    // The list may be loaded again while the question is open: a group gone from it is not
    // deleted.
    if (ShowMessageDialog(Translate(QStringLiteral("Group")),
                          Translate(QStringLiteral("Are you sure you want to delete this group!")), mtConfirmation,
                          {mdbOK, mdbCancel}, mdbOK, false, 460, true)
            == mrOk
        && self && FGroups->FindRow(TGroupGridModel::icId, Variant(id)) >= 0)
        DeleteGroup(id);
}

// The row stays in the grid until the server has answered; the reload then removes it.
void TfrmClientGroupManageMain::DeleteGroup(qint64 AID)
{
    QPointer<TfrmClientGroupManageMain> self(this);
    TRestAction *action = GetRestActionManager()
                              ->NewAction()
                              ->SetRestURI(QStringLiteral("/group"))
                              ->SetQueryParams([AID](const IQueryParams &AParams) {
                                  AParams->Add(QStringLiteral("GROUPID"), QString::number(AID));
                              });
    ShowBusyProgress(action);
    action->DeleteASync([self](const std::shared_ptr<IRestResult> &AResult) {
        if (!self)
            return;
        // Marked as handled because the outcome is reported right here by ShowValidateOutcome. The
        // list is read again when that returns true; otherwise the grid stays as it is.
        if (AResult)
            AResult->SetErrorHandled(true);
        if (ShowValidateOutcome(ReadGroupAnswer(AResult), self->Translate(QStringLiteral("Group"))))
            self->RefreshGroups(0);
    });
}

void RegisterGroupManagementForm()
{
    RegisterFormClass<TfrmClientGroupManageMain>();
}

void UnRegisterGroupManagementForm()
{
    UnRegisterFormClass<TfrmClientGroupManageMain>();
}
