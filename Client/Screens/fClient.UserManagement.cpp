/*
 * Lists users in two grids over one shared model: staff without a farm in one, farm users in the
 * other, split and searched by a row filter on each grid's sort proxy. A refresh for either grid
 * reads the whole user list asynchronously and replaces all rows, after which the remembered
 * places are focused again. Those places, like the focused rows, are rows of the shared model and
 * not of a sorted view. New, edit and delete work on the one focused row and end in such a
 * refresh. Groups and farms have to be loaded before the users, whose rows take their names from
 * them.
 */
#include "fClient.UserManagement.h"

#include "ui_fClient_UserManagement.h"

#include "IvJsonDic.h"
#include "RestServer.ActionManager.h"
#include "Shared.TDIManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.RightsManager.h"
#include "uClient.UserScreens.h"
#include "uFormatSettings.h"
#include "uMessageDialog.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.Group.h"
#include "uRestObjects.User.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace {

// Rights of this screen.
constexpr quint8 RightCreateUser = 11;
constexpr quint8 RightUpdateAnyUser = 14;
constexpr quint8 RightDeleteAnyUser = 15;

// A missing rights manager, or one that throws a standard exception, counts as not having the
// right, so a button stays disabled and no exception leaves the slot that asked.
bool HasRight(quint8 ACode)
{
    try {
        const std::shared_ptr<IRightsManager> rights = GetRightsManager();
        return rights && rights->HasRight(ACode);
    } catch (const std::exception &) {
        return false;
    }
}

// Serves as the format of the date columns. The model keeps handing out the date itself, and only
// the shown text comes from here; a value that is not a date falls back to its plain text.
QString DateTimeText(const Variant &AValue)
{
    return AValue.Type() == TVarType::Date ? DateTimeToStr(AValue.Date()) : AValue.ToString();
}

} // namespace

// ---- model ----------------------------------------------------------------------------------

TUserGridModel::TUserGridModel(QObject *AParent)
    : TtvnGridModel(AParent)
{
}

// Both grids sit on this model, so one call resets both and loses their current rows. UsersLoaded
// puts them back from the remembered places.
void TUserGridModel::SetRows(std::vector<TUserGridRow> ARows)
{
    beginResetModel();
    FRows = std::move(ARows);
    endResetModel();
}

Variant TUserGridModel::GetValue(int ARow, int AItemCode) const
{
    if (ARow < 0 || ARow >= RowCount())
        return Variant::Null();
    const TUserGridRow &row = FRows[size_t(ARow)];
    // ReadRows stores a missing text as an empty string; this turns it back into Null for the
    // grid.
    auto text = [](const QString &AText) { return AText.isEmpty() ? Variant::Null() : Variant(AText); };
    switch (AItemCode) {
    case icUserName: return text(row.UserName);
    case icEmail: return text(row.Email);
    case icLanguage: return text(row.Language);
    case icCreated: return row.Created;
    case icUpdated: return row.Updated;
    case icId: return Variant(row.Id);
    case icLanguageId: return text(row.LanguageId);
    case icEnabled: return Variant(row.Enabled);
    case icFarmId: return row.FarmId > 0 ? Variant(row.FarmId) : Variant::Null();
    case icFarmName: return text(row.FarmName);
    case icFarmUBN: return text(row.FarmUBN);
    case icGroupName: return text(row.GroupName);
    default: return Variant::Null();
    }
}

TtvnGridRowStyle TUserGridModel::RowStyle(int ARow) const
{
    return ARow >= 0 && ARow < RowCount() && !FRows[size_t(ARow)].Enabled ? TtvnGridRowStyle::rsGrey
                                                                          : TtvnGridRowStyle::rsNormal;
}

// The proxies pass on indexes of this model, so the row can be used directly whatever the grid's
// sorting. Other roles, and enabled users, get the base class's answer.
QVariant TUserGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    // Disabled users: menu-bar background and grey text.
    if (AIndex.isValid() && RowStyle(AIndex.row()) == TtvnGridRowStyle::rsGrey) {
        if (ARole == Qt::BackgroundRole)
            return DisabledRowBackground();
        if (ARole == Qt::ForegroundRole)
            return DisabledRowText();
    }
    return TtvnGridModel::data(AIndex, ARole);
}

// ---- screen ---------------------------------------------------------------------------------

TfrmClientUserManageMain::TfrmClientUserManageMain(QWidget *AParent)
    : TfrmClientBase(AParent), ui(std::make_unique<Ui::TfrmClientUserManageMain>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmClientUserManageMain"));

    FUsers = new TUserGridModel(this);
    // Bands go by their English names and show translated captions.
    const QString user = QStringLiteral("User");
    const QString farm = QStringLiteral("Farm");
    const QString group = QStringLiteral("Group");
    std::vector<TtvnGridColumn> columns{
        {TUserGridModel::icUserName, Translate(QStringLiteral("Username")), user},
        {TUserGridModel::icEmail, Translate(QStringLiteral("Email")), user},
        {TUserGridModel::icLanguage, Translate(QStringLiteral("Language")), user},
        {TUserGridModel::icCreated, Translate(QStringLiteral("Created")), user},
        {TUserGridModel::icUpdated, Translate(QStringLiteral("Updated")), user},
        {TUserGridModel::icId, QStringLiteral("id"), user},
        {TUserGridModel::icLanguageId, QStringLiteral("language id"), user},
        {TUserGridModel::icEnabled, QStringLiteral("enabled"), user},
        {TUserGridModel::icFarmId, QStringLiteral("farm id"), user},
        {TUserGridModel::icFarmName, Translate(QStringLiteral("Name")), farm},
        {TUserGridModel::icFarmUBN, Translate(QStringLiteral("UBN")), farm},
        {TUserGridModel::icGroupName, Translate(QStringLiteral("Name")), group},
    };
    for (TtvnGridColumn &column : columns) {
        switch (column.ItemCode) {
        case TUserGridModel::icId:
        case TUserGridModel::icLanguageId:
        case TUserGridModel::icEnabled:
        case TUserGridModel::icFarmId:
            // Hidden columns can still be searched by item code: DeleteClick looks a user up
            // through icId.
            column.Hidden = true;
            break;
        case TUserGridModel::icCreated:
        case TUserGridModel::icUpdated:
            column.Format = &DateTimeText;
            break;
        default:
            column.Sort = TtvnGridSort::gsNatural;
        }
    }
    // The columns must be in place before SetupGrid, which looks up the position of the group name
    // to stretch it.
    FUsers->SetColumns(std::move(columns));

    FUsersProxy = new TtvnGridSortProxy(this);
    FFarmsProxy = new TtvnGridSortProxy(this);
    SetupGrid(ugUsers);
    SetupGrid(ugFarms);
    for (TtvnGridView *grid : {ui->grdtvUsers, ui->grdtvFarms})
        for (const QString &band : {user, farm, group})
            grid->BandedHeader()->SetBandCaption(band, Translate(band));
    // The staff grid never shows a farm.
    ui->grdtvUsers->BandedHeader()->SetBandVisible(farm, false);

    ui->edSearch->setPlaceholderText(Translate(QStringLiteral("Search...")));
    ui->edSearch->setFixedWidth(220);
    ui->pnlSearch->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ui->imgSearch->setPixmap(SearchImage().pixmap(16, 16));
    ui->imgClearCloseSearch->setIcon(ClearSearchImage());
    ui->imgClearCloseSearch->setVisible(false);
    ui->imgDown->setVisible(false);
    ui->btnDelete->setEnabled(false);
    ui->btnEdit->setEnabled(false);
    // Creating needs no focused row, so this button is set once from the right. Edit and Delete
    // start disabled and follow the focused row through FocusChanged.
    ui->btnNew->setEnabled(HasRight(RightCreateUser));

    ttFilterUsers = new QTimer(this);
    ttFilterUsers->setObjectName(QStringLiteral("ttFilterUsers"));
    // Each change of the search text restarts this single-shot timer, so the filter runs 200 ms
    // after the last one. Five letters typed 100 ms apart cause one filter run, not five.
    ttFilterUsers->setInterval(200);
    ttFilterUsers->setSingleShot(true);

    connect(ui->edSearch, &QLineEdit::textChanged, this, [this](const QString &AText) {
        ttFilterUsers->start();
        ui->imgClearCloseSearch->setVisible(!AText.isEmpty());
    });
    connect(ttFilterUsers, &QTimer::timeout, this, &TfrmClientUserManageMain::FilterUsers);
    connect(ui->imgClearCloseSearch, &QToolButton::clicked, this, &TfrmClientUserManageMain::ClearSearchClick);
    connect(ui->imgUp, &QToolButton::clicked, this, &TfrmClientUserManageMain::UpClick);
    connect(ui->imgDown, &QToolButton::clicked, this, &TfrmClientUserManageMain::DownClick);
    connect(ui->btnNew, &QPushButton::clicked, this, &TfrmClientUserManageMain::NewClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TfrmClientUserManageMain::EditClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmClientUserManageMain::DeleteClick);
}

TfrmClientUserManageMain::~TfrmClientUserManageMain() = default;

// Expects FUsers with its columns and both proxies to exist already. Called once for each grid, as
// a second call would connect the signals twice.
void TfrmClientUserManageMain::SetupGrid(TUserGrid AGrid)
{
    TtvnGridSortProxy *proxy = Proxy(AGrid);
    proxy->setSourceModel(FUsers);
    // The filter is given rows of FUsers, not of the view, which is what RowPasses expects.
    proxy->SetRowFilter([this, AGrid](int ASourceRow) { return RowPasses(AGrid, ASourceRow); });
    TtvnGridView *grid = Grid(AGrid);
    grid->setModel(proxy);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(true);
    grid->sortByColumn(-1, Qt::AscendingOrder);
    grid->verticalHeader()->setVisible(false);
    // Columns as wide as their texts; the group name takes what is left.
    grid->setWordWrap(false);
    // This sets the mode of all columns, so the stretch of the single column has to follow it.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(FUsers->ColumnOfItemCode(TUserGridModel::icGroupName),
                                                   QHeaderView::Stretch);
    grid->installEventFilter(this);
    // A row the user selects may already be current (without selection): both signals count.
    const auto focusChanged = [this, AGrid] {
        // Exactly one grid keeps a focused row.
        if (FocusedRow(AGrid) >= 0)
            ClearFocus(AGrid == ugUsers ? ugFarms : ugUsers);
        // Clearing the other grid fires that grid's signals and so enters this handler again for
        // it. Its FocusedRow is -1 by then, so it does not clear back, and the chain ends. The
        // buttons are brought up to date in either case.
        FocusChanged();
    };
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, focusChanged);
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, focusChanged);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });
}

TtvnGridView *TfrmClientUserManageMain::Grid(TUserGrid AGrid) const
{
    return AGrid == ugUsers ? ui->grdtvUsers : ui->grdtvFarms;
}

// A row counts as focused when it is both current and selected; one that is merely current gives
// -1. The result is a row of FUsers, so it stays right when the grid is sorted.
int TfrmClientUserManageMain::FocusedRow(TUserGrid AGrid) const
{
    const TtvnGridView *grid = Grid(AGrid);
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid() || !grid->selectionModel() || !grid->selectionModel()->isSelected(current))
        return -1;
    return grid->FocusedSourceRow();
}

// Gives 0 when no row is focused, which is why callers test for an id above 0.
qint64 TfrmClientUserManageMain::FocusedId(TUserGrid AGrid) const
{
    const int row = FocusedRow(AGrid);
    return row >= 0 && row < FUsers->RowCount() ? FUsers->Row(row).Id : 0;
}

// A place is a row of FUsers, or -1 for none. It is kept apart from the grid's own focus, which
// every reload clears.
void TfrmClientUserManageMain::SetRecIndex(TUserGrid AGrid, int AValue)
{
    (AGrid == ugUsers ? FRecIndexUsers : FRecIndexFarms) = AValue;
}

bool TfrmClientUserManageMain::RowPasses(TUserGrid AGrid, int ASourceRow) const
{
    if (ASourceRow < 0 || ASourceRow >= FUsers->RowCount())
        return false;
    const TUserGridRow &row = FUsers->Row(ASourceRow);
    // The user's kind must match the grid's. FarmId 0 passes in ugUsers and is refused in ugFarms;
    // FarmId 7 gives false on the left, so it is refused in ugUsers and passes in ugFarms. Each
    // user thus belongs to exactly one grid.
    if ((row.FarmId == 0) != (AGrid == ugUsers))
        return false;
    if (FSearchText.isEmpty())
        return true;
    // FSearchText was lowered in FilterUsers, so lowering the fields here makes the search ignore
    // case. A hit anywhere in the user name or email is enough; farm and group names are not
    // searched.
    return row.UserName.toLower().contains(FSearchText) || row.Email.toLower().contains(FSearchText);
}

// Drops both current row and selection, and fires the signals that lead to FocusChanged. The
// remembered place is left alone; a caller that wants it forgotten sets it to -1 as well.
void TfrmClientUserManageMain::ClearFocus(TUserGrid AGrid)
{
    TtvnGridView *grid = Grid(AGrid);
    if (grid->selectionModel())
        grid->selectionModel()->clear();
}

void TfrmClientUserManageMain::FocusChanged()
{
    // At most one grid has a focused row, so the first id that is not 0 is the one the buttons act
    // on.
    const qint64 id = FocusedId(ugUsers) ? FocusedId(ugUsers) : FocusedId(ugFarms);
    ui->btnEdit->setEnabled(id > 0 && HasRight(RightUpdateAnyUser));
    if (ui->btnEdit->isEnabled())
        ui->btnEdit->setDefault(true);
    ui->btnDelete->setEnabled(id > 0 && HasRight(RightDeleteAnyUser));
}

bool TfrmClientUserManageMain::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // Entering one grid takes the focused row (and its remembered position) from the other.
    // The window coming back (after a dialog) is no entering of a grid.
    const auto *focus = AEvent->type() == QEvent::FocusIn ? static_cast<QFocusEvent *>(AEvent) : nullptr;
    // Focus set by ApplyRecIndex is left out too. Otherwise restoring one grid after a reload
    // would wipe the place of the other. The event is always passed on, so the grid still gets its
    // focus.
    if (focus && !FApplyingRecIndex && focus->reason() != Qt::ActiveWindowFocusReason
        && focus->reason() != Qt::PopupFocusReason) {
        if (AObject == ui->grdtvFarms) {
            ClearFocus(ugUsers);
            FRecIndexUsers = -1;
        } else if (AObject == ui->grdtvUsers) {
            ClearFocus(ugFarms);
            FRecIndexFarms = -1;
        }
    }
    return TfrmClientBase::eventFilter(AObject, AEvent);
}

void TfrmClientUserManageMain::showEvent(QShowEvent *AEvent)
{
    TfrmClientBase::showEvent(AEvent);
    // The lists are read on the first show only; showing the screen again keeps its rows, search
    // and focus.
    if (FShown)
        return;
    FShown = true;
    // Groups and farms come first because ReadRows copies their names into the user rows. Filled
    // later, they would leave those columns empty until the next refresh.
    LoadGroups();
    LoadFarms();
    RefreshUsers(0);
    RefreshFarms(0);
}

void TfrmClientUserManageMain::LoadGroups()
{
    FGroups = GetList<TKRDGroup>(QStringLiteral("/groups/names"));
}

void TfrmClientUserManageMain::LoadFarms()
{
    FFarms = GetList<TFarmSearch>(QStringLiteral("/farms/searchlist"));
}

void TfrmClientUserManageMain::RefreshUsers(qint64 AID)
{
    Refresh(ugUsers, AID);
}

void TfrmClientUserManageMain::RefreshFarms(qint64 AID)
{
    Refresh(ugFarms, AID);
}

// The request is the same for both grids. AGrid decides whose place is set and which grid gets the
// focus last; AID is the user to focus, or 0 to go back to the remembered places. The pending
// count raised here is lowered in UsersLoaded.
void TfrmClientUserManageMain::Refresh(TUserGrid AGrid, qint64 AID)
{
    ++FPendingRefreshes;
    QPointer<TfrmClientUserManageMain> self(this);
    TRestAction *action = GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/users"));
    ShowBusyProgress(action);
    action->GetASync([self, AGrid, AID](const std::shared_ptr<IRestResult> &AResult) {
        if (self)
            self->UsersLoaded(AGrid, AID, AResult);
    });
}

// Turns the answer into rows in the order of the list. A status other than 200 or an unreadable
// list gives no rows, which empties both grids.
std::vector<TUserGridRow> TfrmClientUserManageMain::ReadRows(const std::shared_ptr<IRestResult> &AResult,
                                                             const IList<TKRDUser> &AUsers) const
{
    std::vector<TUserGridRow> rows;
    if (!AResult || AResult->GetHTTPStatus() != 200)
        return rows;
    if (!AUsers)
        return rows;

    // Built once per load, from language key to native name, so that a user's language is found
    // without going through the languages again. A key that is not in it leaves the name empty,
    // while LanguageId still holds the key.
    QHash<QString, QString> languages;
    if (std::shared_ptr<ITranslationManager> manager = GetTranslationManager())
        for (int i = 0; i < manager->GetLanguageCount(); ++i)
            if (const TIvLanguage *language = manager->GetLanguage(i))
                languages.insert(language->ISOKey(), language->NativeName);

    rows.reserve(AUsers->size());
    for (const std::unique_ptr<TKRDUser> &user : *AUsers) {
        TUserGridRow row;
        row.Id = user->Id.GetValueOrDefault();
        row.UserName = user->UserName.GetValueOrDefault();
        row.Email = user->Email.GetValueOrDefault();
        row.Enabled = user->Enabled.GetValueOrDefault();
        row.Created = user->Created.HasValue() ? Variant(user->Created.Value()) : Variant::Null();
        row.Updated = user->Updated.HasValue() ? Variant(user->Updated.Value()) : Variant::Null();
        row.LanguageId = user->Language.GetValueOrDefault();
        if (user->Language.HasValue())
            row.Language = languages.value(row.LanguageId);
        row.FarmId = user->FarmID.GetValueOrDefault();
        // A farm that is not in FFarms leaves name and UBN empty, but the user still appears in
        // the farm grid, because RowPasses goes by the id alone.
        if (row.FarmId != 0 && FFarms) {
            for (const std::unique_ptr<TFarmSearch> &farm : *FFarms)
                if (farm->ID.HasValue() && farm->ID.Value() == row.FarmId) {
                    row.FarmName = farm->Name.GetValueOrDefault();
                    row.FarmUBN = farm->UBN.GetValueOrDefault();
                    break;
                }
        }
        // A missing group list or an unknown group id just leaves the group name empty; the user
        // is listed all the same.
        if (user->GroupId.HasValue() && FGroups) {
            for (const std::unique_ptr<TKRDGroup> &group : *FGroups)
                if (group->ID.HasValue() && group->ID.Value() == user->GroupId.Value()) {
                    row.GroupName = group->Name.GetValueOrDefault();
                    break;
                }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void TfrmClientUserManageMain::UsersLoaded(TUserGrid AGrid, qint64 AID, const std::shared_ptr<IRestResult> &AResult)
{
    --FPendingRefreshes;
    // Read once: a long list costs its reading.
    QString failure;
    const IList<TKRDUser> users = AResult ? LoadedList<TKRDUser>(*AResult, failure) : nullptr;
    // This resets the model, so from here on neither grid has a focused row until ApplyRecIndex
    // runs.
    FUsers->SetRows(ReadRows(AResult, users));
    // A list that failed to load shows empty, with what failed said.
    if (AResult && !users && !failure.isEmpty())
        ShowMessageDialog(Translate(QStringLiteral("User")), Translate(QStringLiteral("Error: ")) + failure, mtError, {mdbOK},
                          mdbOK, false, 460, true);
    if (AID > 0) {
        // The id is focused in the grid of its kind only; the other grid forgets its place.
        int found = -1;
        // After creating staff user 12 two refreshes run. The one for ugUsers finds the row,
        // stores it and sets the farm place to -1; the one for ugFarms finds no farm user 12 and
        // sets just its own place to -1. The result is the same whichever answer lands first.
        for (int row = 0; row < FUsers->RowCount(); ++row)
            if (FUsers->Row(row).Id == AID && (FUsers->Row(row).FarmId == 0) == (AGrid == ugUsers)) {
                found = row;
                break;
            }
        SetRecIndex(AGrid, found);
        if (found >= 0)
            SetRecIndex(AGrid == ugUsers ? ugFarms : ugUsers, -1);
    }
    // Both grids were rebuilt; the other grid's place is kept as well.
    const TUserGrid other = AGrid == ugUsers ? ugFarms : ugUsers;
    // The grid the refresh was meant for goes second: focusing a row clears the other grid, so the
    // last one applied keeps its row.
    ApplyRecIndex(other);
    ApplyRecIndex(AGrid);
    // Needed even when no row was focused again: a model reset fires no selection signals, so the
    // buttons would otherwise stay as they were for a row that is gone.
    FocusChanged();
}

void TfrmClientUserManageMain::ApplyRecIndex(TUserGrid AGrid)
{
    const int row = RecIndex(AGrid);
    // The new list may be shorter than the one the place was taken from; such a place is ignored,
    // not moved to another row.
    if (row < 0 || row >= FUsers->RowCount())
        return;
    // The staff grid only while it is shown (the up image is visible then).
    if (AGrid == ugUsers && ui->imgUp->isHidden())
        return;
    TtvnGridView *grid = Grid(AGrid);
    if (grid->FocusSourceRow(row)) {
        // The program focusing a grid is no user entering it.
        FApplyingRecIndex = true;
        // The flag is raised just around this call, because setFocus can send the FocusIn event to
        // eventFilter before it returns.
        grid->setFocus();
        FApplyingRecIndex = false;
    }
}

void TfrmClientUserManageMain::FilterUsers()
{
    // Stops a run that is still waiting, so a direct call does not filter a second time shortly
    // after.
    ttFilterUsers->stop();
    FSearchText = ui->edSearch->text().toLower();
    for (TUserGrid grid : {ugUsers, ugFarms}) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The visible rows change, so each grid also loses its focused row and its remembered
        // place; a later refresh then does not jump back to a row from before the search.
        Proxy(grid)->RefilterRows();
        ClearFocus(grid);
        SetRecIndex(grid, -1);
        QApplication::restoreOverrideCursor();
    }
    FocusChanged();
}

void TfrmClientUserManageMain::ClearSearchClick()
{
    // Clearing the text emits textChanged, which starts the timer, so all rows return after its
    // delay. If the box was already empty there is no signal, and only the remembered places are
    // dropped.
    ui->edSearch->clear();
    FRecIndexUsers = -1;
    FRecIndexFarms = -1;
}

void TfrmClientUserManageMain::UpClick()
{
    // The farm grid takes the whole screen; the search box moves into its heading.
    ui->upnlUsers->setVisible(false);
    ui->lytSearchBar->removeWidget(ui->pnlSearch);
    ui->lytFarmsHeading->insertWidget(1, ui->pnlSearch);
    // Whether this image is hidden doubles as the record of the layout: ApplyRecIndex and NewClick
    // read it to tell whether the staff grid is shown.
    ui->imgUp->setVisible(false);
    ui->imgDown->setVisible(true);
    // A row in a hidden grid must not stay the target of Edit or Delete. Only the focus goes; the
    // remembered place is kept.
    ClearFocus(ugUsers);
}

// Undoes UpClick step by step. No row is focused here: a place still remembered for the staff grid
// is used again by the next refresh.
void TfrmClientUserManageMain::DownClick()
{
    ui->lytFarmsHeading->removeWidget(ui->pnlSearch);
    ui->lytSearchBar->insertWidget(0, ui->pnlSearch);
    ui->upnlUsers->setVisible(true);
    ui->imgDown->setVisible(false);
    ui->imgUp->setVisible(true);
}

void TfrmClientUserManageMain::EditGrid(TUserGrid AGrid)
{
    const qint64 id = FocusedId(AGrid);
    // The place is taken before the dialog opens, since the grid may lose its row to a reload. The
    // refreshes below pass 0 and so return to this place.
    SetRecIndex(AGrid, FocusedRow(AGrid));
    qint32 userId = qint32(id);
    ExecuteEditUser(userId);
    // The dialog writes its outcome into userId; 0 afterwards means there is nothing to read
    // again.
    if (userId == 0)
        return;
    if (AGrid == ugUsers)
        RefreshUsers(0);
    RefreshFarms(0);
}

void TfrmClientUserManageMain::EditClick()
{
    // A double click on a row also lands here, whatever the rights, so the button's state serves
    // as the check for both the right and the focused row.
    if (!ui->btnEdit->isEnabled())
        return;
    // One dialog: the grid with the focused row.
    if (FocusedId(ugUsers) > 0)
        EditGrid(ugUsers);
    else if (FocusedId(ugFarms) > 0)
        EditGrid(ugFarms);
}

void TfrmClientUserManageMain::NewClick()
{
    if (!ui->btnNew->isEnabled())
        return;
    for (TUserGrid grid : {ugUsers, ugFarms})
        if (FocusedId(grid) > 0) {
            // The place is stored before the focus is cleared, so that the row can be found again
            // if the dialog creates nothing.
            SetRecIndex(grid, FocusedRow(grid));
            ClearFocus(grid);
        }
    qint32 userId = 0;
    ExecuteEditUser(userId);
    if (userId != 0) {
        // The new user may be of either kind, so both grids are asked to look for the id; the one
        // of its kind finds it.
        RefreshUsers(userId);
        RefreshFarms(userId);
        return;
    }
    // Nothing was created, so the old row is focused again, the staff grid first if it is shown.
    // The places are checked against the row count because the list may have been reloaded while
    // the dialog was open.
    const bool usersShown = !ui->imgUp->isHidden();
    if (usersShown && FRecIndexUsers >= 0 && FRecIndexUsers < FUsers->RowCount()
        && ui->grdtvUsers->FocusSourceRow(FRecIndexUsers))
        return;
    if (FRecIndexFarms >= 0 && FRecIndexFarms < FUsers->RowCount())
        ui->grdtvFarms->FocusSourceRow(FRecIndexFarms);
}

void TfrmClientUserManageMain::DeleteClick()
{
    if (!ui->btnDelete->isEnabled())
        return;
    for (TUserGrid grid : {ugUsers, ugFarms}) {
        const qint64 id = FocusedId(grid);
        // Skips the grid without a focused row. The return at the end of the loop body keeps it to
        // one question and at most one deletion per click.
        if (id <= 0)
            continue;
        const QString caption = Translate(grid == ugUsers ? QStringLiteral("User") : QStringLiteral("Farm user"));
        // The form may be destroyed while the question is open, so this is tested before FUsers is
        // touched. The id is kept instead of the row, because a reload can put another user on
        // that row.
        const QPointer<TfrmClientUserManageMain> self(this);
        // The list may be loaded again while the question is open: a user gone from it is
        // not deleted.
        if (ShowMessageDialog(caption, Translate(QStringLiteral("Are you sure you want to delete this user!")),
                              mtConfirmation, {mdbOK, mdbCancel}, mdbOK, false, 460, true)
                == mrOk
            && self && FUsers->FindRow(TUserGridModel::icId, Variant(id)) >= 0)
            DeleteUser(id, grid);
        return;
    }
}

void TfrmClientUserManageMain::DeleteUser(qint64 AID, TUserGrid)
{
    QPointer<TfrmClientUserManageMain> self(this);
    TRestAction *action = GetRestActionManager()
                              ->NewAction()
                              ->SetRestURI(QStringLiteral("/user"))
                              ->SetQueryParams([AID](const IQueryParams &AParams) {
                                  AParams->Add(QStringLiteral("USERID"), QString::number(AID));
                              });
    ShowBusyProgress(action);
    action->DeleteASync([self](const std::shared_ptr<IRestResult> &AResult) {
        if (!self)
            return;
        // Marked as handled because the outcome, good or bad, is told just below.
        if (AResult)
            AResult->SetErrorHandled(true);
        // The lists are read again only if the outcome is accepted; after a refusal the rows stay
        // as they are. The 0 leaves the remembered places in force.
        if (ShowValidateOutcome(ReadUserAnswer(AResult), self->Translate(QStringLiteral("User")))) {
            self->RefreshUsers(0);
            self->RefreshFarms(0);
        }
    });
}

void RegisterUserManagementForm()
{
    RegisterFormClass<TfrmClientUserManageMain>();
}

void UnRegisterUserManagementForm()
{
    UnRegisterFormClass<TfrmClientUserManageMain>();
}
