/*
 * Shows recording visits in a sortable grid with one tab each for planned, unplanned and expired
 * visits, and lets the user edit, delete or preview them. Every change of tab, date or sampler
 * ends in LoadList, which remembers the focused row, empties the model, posts the search and waits
 * for the answer, then fills the model and focuses the remembered row again. The sampler list, the
 * deletion and the report run asynchronously, and their callbacks hold the form through a QPointer
 * because it may be gone when the answer arrives. Two flags silence the date and sampler handlers
 * while code changes those editors, so that one user action gives one load. Grid positions come in
 * two kinds, rows of the model and rows as the sort proxy shows them, and the two must not be
 * mixed.
 */
#include "fClient.Planning.h"

#include "ui_fClient_Planning.h"

#include "Shared.TDIManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "uClient.Clock.h"
#include "uClient.Codes.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.UnansweredCreate.h"
#include "uEditorValueUtility.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uRestObjects.Planning.h"
#include "uRestObjects.Sampler.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace {

// A missing date becomes Null rather than a zero day number, so that DateText can leave its cell
// blank.
Variant DateVariant(const QXNullable<TDate> &ADate)
{
    return ADate.HasValue() ? Variant(TDateTime(ADate.Value().Value)) : Variant::Null();
}

QString DateText(const Variant &AValue)
{
    // The test must come before the conversion, otherwise a visit without a date would be shown as
    // some calendar day.
    if (AValue.IsEmptyOrNull())
        return QString();
    // The cell value stays a day number and only its text is made here: 5 March 2024 shows as
    // 05-03-2024.
    return krd::DayNumberDate(AValue.ToDouble()).toString(QStringLiteral("dd-MM-yyyy"));
}

// A planning answer carries its code lists; one with none of its members (another record,
// members of the wrong kinds) is no planning, not an empty one.
bool IsPlanningAnswer(const TPlanningItemsForm &AForm)
{
    // Any one filled member is enough. A period without visits still passes through its code
    // lists, so LoadList shows an empty grid for it and not an error.
    return !AForm.PlanningItems.empty() || !AForm.MilkProductionCodelist.empty() || !AForm.MilkTestFrequencyCodelist.empty();
}

// Buttons of the screens' bottom bars: colour 139 (dark red) with white text.
void StyleButton(QPushButton *AButton)
{
    AButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #8b0000; color: white; border: none; padding: 4px 14px; }"
                                          "QPushButton:disabled { background-color: #c8a0a0; color: #4a1010; }"
                                          "QPushButton:hover { background-color: #a01010; }"));
}

} // namespace

// ---- TPlanningGridModel ----

TPlanningGridModel::TPlanningGridModel(QObject *AParent)
    : TtvnGridModel(AParent)
{
    // Each column is found by its item code, which GetValue switches on. Hidden columns stay in
    // the model, so their values can still be looked up, as DeleteFocused does with icMPRID.
    auto column = [](int ACode, const char *ACaption, bool AHidden = false) {
        TtvnGridColumn c(ACode, TranslateText(QString::fromLatin1(ACaption)));
        c.Hidden = AHidden;
        return c;
    };
    std::vector<TtvnGridColumn> columns{
        column(icFarmID, "FarmID", true),
        column(icDate, "Date"),
        column(icFarmName, "Farm name"),
        column(icUBN, "UBN"),
        column(icMilkMethod, "Milk method"),
        column(icSampler, "Sampler / car"),
        column(icConfirmed, "Confirmed", true),
        column(icPreviousDate, "Previous milk test"),
        column(icMilkTestDeviation, "Milk test deviation", true),
        column(icMilkTestFrequency, "Milk test frequency"),
        column(icMPRID, "MPRID", true),
    };
    // Index 6 is the position of icConfirmed in the list above. Adding or moving a column before
    // it means changing this number too.
    columns[6].Kind = TtvnGridColumnKind::ckCheck;
    for (TtvnGridColumn &c : columns) {
        // These are the two columns for which GetValue returns DateVariant, the kind of value
        // DateText expects.
        if (c.ItemCode == icDate || c.ItemCode == icPreviousDate)
            c.Format = DateText;
        if (c.ItemCode == icFarmName || c.ItemCode == icUBN || c.ItemCode == icSampler)
            c.Sort = TtvnGridSort::gsNatural;
    }
    SetColumns(std::move(columns));
}

void TPlanningGridModel::SetRows(std::vector<TPlanningRow> ARows)
{
    // The reset invalidates every index and every pointer that Row handed out. Callers must drop
    // such pointers before anything that can load the list again.
    beginResetModel();
    FRows = std::move(ARows);
    endResetModel();
}

const TPlanningRow *TPlanningGridModel::Row(int ARow) const
{
    // The sign is tested before the cast, because -1 as size_t would be a huge number. Callers can
    // therefore pass the result of a failed row lookup and just test for nullptr. The pointer
    // points into FRows and lives only until the next SetRows.
    return ARow >= 0 && size_t(ARow) < FRows.size() ? &FRows[size_t(ARow)] : nullptr;
}

void TPlanningGridModel::SetRedBefore(const QDate &ARedBefore)
{
    // Without a change there is nothing to redraw. LoadList calls this on each load, mostly with
    // the same day.
    if (FRedBefore == ARedBefore)
        return;
    FRedBefore = ARedBefore;
    DataChanged();
}

Variant TPlanningGridModel::GetValue(int ARow, int AItemCode) const
{
    const TPlanningRow *row = Row(ARow);
    // A row outside the list gives Null, the same answer as an unknown item code below.
    if (!row)
        return Variant::Null();
    switch (AItemCode) {
    case icFarmID: return row->FarmID;
    case icDate: return DateVariant(row->Date);
    case icFarmName: return row->FarmName;
    case icUBN: return row->UBN;
    // The description is a plain QString that is empty when no text was found, so it is turned
    // into Null here. The nullable fields carry their own null.
    case icMilkMethod: return row->MilkMethod.isEmpty() ? Variant::Null() : Variant(row->MilkMethod);
    case icSampler: return row->Sampler;
    case icConfirmed: return row->Confirmed;
    case icPreviousDate: return DateVariant(row->PreviousDate);
    case icMilkTestDeviation: return row->MilkTestDeviation;
    case icMilkTestFrequency: return row->MilkTestFrequency.isEmpty() ? Variant::Null() : Variant(row->MilkTestFrequency);
    case icMPRID: return row->MPRID;
    default: return Variant::Null();
    }
}

TtvnGridRowStyle TPlanningGridModel::RowStyle(int ARow) const
{
    const TPlanningRow *row = Row(ARow);
    // The comparison is strict: with today as the limit, yesterday's visit is red and today's is
    // not. A row without a date is never red, and the validity test switches the colouring off for
    // the planned tab.
    if (row && FRedBefore.isValid() && row->Date.HasValue() && DateToQt(row->Date.Value()) < FRedBefore)
        return TtvnGridRowStyle::rsRed;
    return TtvnGridRowStyle::rsNormal;
}

// ---- TFrmClientPlanning ----

TFrmClientPlanning::TFrmClientPlanning(QWidget *AParent)
    : TfrmClientBase(AParent), ui(std::make_unique<Ui::TFrmClientPlanning>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmClientPlanning"));
    setWindowTitle(Translate(QStringLiteral("Planning")));
    deStart = ui->deStart;
    deEnd = ui->deEnd;
    cbSamplers = ui->cbSamplers;
    btnClearSampler = ui->btnClearSampler;
    tcPlanning = ui->tcPlanning;
    grdPlanning = ui->grdPlanning;
    btnDelete = ui->btnDelete;
    btnPreview = ui->btnPreview;
    btnEdit = ui->btnEdit;

    ui->lblBetween->setText(Translate(QStringLiteral("Between")));
    ui->lblAnd->setText(Translate(QStringLiteral("and")));
    ui->lblSamplers->setText(Translate(QStringLiteral("Samplers")));
    QPalette filterPalette = ui->lcFilter->palette();
    filterPalette.setColor(QPalette::Window, QColor(0xe4, 0xe4, 0xe4));
    ui->lcFilter->setPalette(filterPalette);

    btnClearSampler->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    btnClearSampler->setToolTip(Translate(QStringLiteral("Clear")));
    // Lets eventFilter see the key presses of the sampler box before the box handles them.
    cbSamplers->installEventFilter(this);

    // The order of the tabs must match TPlanningTab, since CurrentTab casts the tab index straight
    // to that enum.
    tcPlanning->addTab(Translate(QStringLiteral("Planned")));
    tcPlanning->addTab(Translate(QStringLiteral("Unplanned")));
    tcPlanning->addTab(Translate(QStringLiteral("Expired")));
    tcPlanning->setExpanding(false);
    tcPlanning->setDrawBase(false);

    FModel = new TPlanningGridModel(this);
    FProxy = new TtvnGridSortProxy(this);
    // The grid works on the proxy, so its row numbers follow the sort order. FocusedSourceRow
    // gives the model's row, which is the one FModel->Row needs.
    FProxy->setSourceModel(FModel);
    grdPlanning->setModel(FProxy);
    grdPlanning->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPlanning->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPlanning->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPlanning->setSortingEnabled(true);
    grdPlanning->BandedHeader()->SetBandRowVisible(false);
    grdPlanning->BandedHeader()->setSectionsMovable(false);
    grdPlanning->BandedHeader()->setHighlightSections(false);
    grdPlanning->BandedHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdPlanning->verticalHeader()->hide();
    // The model's Hidden flag is carried over to the header by column position, which requires the
    // model's columns to be set already.
    for (int column = 0; column < FModel->columnCount(); ++column)
        grdPlanning->BandedHeader()->SetColumnVisible(column, !FModel->Column(column).Hidden);
    grdPlanning->BandedHeader()->KeepCaptionsWhole();
    // Sorting takes a column position and not an item code, hence the lookup. The latest date
    // comes first until the user picks another column.
    grdPlanning->sortByColumn(FModel->ColumnOfItemCode(TPlanningGridModel::icDate), Qt::DescendingOrder);

    actDelete = new QAction(Translate(QStringLiteral("Delete")), this);
    actDelete->setObjectName(QStringLiteral("actDelete"));
    actPreview = new QAction(Translate(QStringLiteral("Preview")), this);
    actPreview->setObjectName(QStringLiteral("actPreview"));
    actEdit = new QAction(Translate(QStringLiteral("Edit")), this);
    actEdit->setObjectName(QStringLiteral("actEdit"));
    const std::pair<QPushButton *, QAction *> bindings[] = {{btnDelete, actDelete}, {btnPreview, actPreview}, {btnEdit, actEdit}};
    // Each button only triggers its action, and the action's state is copied back to the button.
    // Code that enables or hides something should therefore work on the action.
    for (const auto &[button, action] : bindings) {
        StyleButton(button);
        button->setText(action->text());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] {
            button->setEnabled(action->isEnabled());
            button->setVisible(action->isVisible());
        });
    }
    connect(actDelete, &QAction::triggered, this, &TFrmClientPlanning::DeleteFocused);
    connect(actPreview, &QAction::triggered, this, &TFrmClientPlanning::PreviewPlanning);
    connect(actEdit, &QAction::triggered, this, &TFrmClientPlanning::EditFocused);

    ppArchiveReader1 = NewReportArchiveReader(this);
    ppArchiveReader1->setObjectName(QStringLiteral("ppArchiveReader1"));
    ppArchiveReader1->SetDeviceType(dtScreen);

    // The signals are connected after the tabs and the grid are set up, because adding the first
    // tab already emits currentChanged and would start a load from the constructor.
    connect(deStart, &TcxtvnDateEdit::EditValueChanged, this, &TFrmClientPlanning::StartDateChanged);
    connect(deEnd, &TcxtvnDateEdit::EditValueChanged, this, &TFrmClientPlanning::EndDateChanged);
    connect(cbSamplers, &QComboBox::currentIndexChanged, this, &TFrmClientPlanning::SamplerChanged);
    connect(btnClearSampler, &QToolButton::clicked, this, &TFrmClientPlanning::ClearSampler);
    connect(tcPlanning, &QTabBar::currentChanged, this, &TFrmClientPlanning::TabChanged);
    connect(grdPlanning, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &AIndex) {
        // EditFocused works on the focused row and not on AIndex. The test only ignores a double
        // click that hit no cell.
        if (AIndex.isValid())
            EditFocused();
    });
    connect(grdPlanning->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmClientPlanning::UpdateActions);
    // A model reset drops the current row without a currentChanged signal, so the actions need
    // this second trigger to notice that no row is focused.
    connect(FProxy, &QAbstractItemModel::modelReset, this, &TFrmClientPlanning::UpdateActions);
    UpdateActions();
}

TFrmClientPlanning::~TFrmClientPlanning() = default;

void TFrmClientPlanning::AfterShow()
{
    TfrmClientBase::AfterShow();
    // Only starts the request. The load below does not wait for it and uses the sampler selected
    // at that moment.
    LoadSamplerList();
    // Must precede LoadList, which reads the period from the two date editors.
    SetDefaultDates();
    LoadList();
}

TFrmClientPlanning::TPlanningTab TFrmClientPlanning::CurrentTab() const
{
    // A tab bar without a current tab reports -1, which is treated as the planned tab.
    return static_cast<TPlanningTab>(std::max(0, tcPlanning->currentIndex()));
}

int TFrmClientPlanning::FocusedRowIndex() const
{
    const QModelIndex current = grdPlanning->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QDate TFrmClientPlanning::DateOf(const TcxtvnDateEdit *AEdit) const
{
    // An empty editor gives an invalid QDate, which LoadList and PreviewPlanning take as no limit
    // on that side of the period.
    return AEdit->HasDate() ? krd::DayNumberDate(AEdit->Date()) : QDate();
}

qint64 TFrmClientPlanning::SelectedSamplerID() const
{
    const int index = cbSamplers->ItemIndex();
    // 0 stands for no sampler chosen. LoadList then leaves the sampler out of the search.
    return index >= 0 ? cbSamplers->ItemObject(index) : 0;
}

void TFrmClientPlanning::AttachDateHandlers(bool AAttach)
{
    // The signals stay connected. StartDateChanged and EndDateChanged test this flag and do
    // nothing while it is false.
    FDateHandlersAttached = AAttach;
}

void TFrmClientPlanning::SetDefaultDates()
{
    const QDate today = ClientToday();
    // The defaults are those of the planned tab. With today at 10 March 2024 the periods are 10 to
    // 24 March for planned, 11 March to 9 April for unplanned and 9 February to 10 March for
    // expired.
    QDate start = today;
    QDate end = today.addDays(14);
    switch (CurrentTab()) {
    case ptPlanned: break;
    case ptUnplanned:
        start = today.addDays(1);
        end = today.addDays(30);
        break;
    case ptExpired:
        start = today.addDays(-30);
        end = today;
        break;
    }
    // Setting both dates with the handlers active would start a load for each of them, the first
    // with a new start and an old end. The caller loads once afterwards.
    AttachDateHandlers(false);
    // Removes the limit left by an earlier end date. Coming from the expired tab that limit could
    // be today, while the unplanned period starts tomorrow.
    deStart->Properties()->MaxDate = 0;
    deStart->SetDate(DateFromQt(start).Value);
    deEnd->SetDate(DateFromQt(end).Value);
    AttachDateHandlers(true);
}

void TFrmClientPlanning::StartDateChanged()
{
    if (FDateHandlersAttached)
        LoadList();
}

void TFrmClientPlanning::EndDateChanged()
{
    if (!FDateHandlersAttached)
        return;
    // The start date may not be chosen after the end date. An empty end date sets 0, the same
    // value SetDefaultDates uses to lift the limit.
    deStart->Properties()->MaxDate = deEnd->HasDate() ? deEnd->Date() : 0;
    LoadList();
}

void TFrmClientPlanning::SamplerChanged()
{
    if (FSamplerHandlerAttached)
        LoadList();
}

void TFrmClientPlanning::ClearSampler()
{
    // Clearing the box may change its index and so call SamplerChanged. With the flag off only the
    // explicit load below runs.
    FSamplerHandlerAttached = false;
    cbSamplers->Clear();
    FSamplerHandlerAttached = true;
    LoadList();
}

bool TFrmClientPlanning::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The Delete key clears the sampler box.
    if (AWatched == cbSamplers && AEvent->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
        ClearSampler();
        // Returning true consumes the key press, so the box does not handle it as well.
        return true;
    }
    return TfrmClientBase::eventFilter(AWatched, AEvent);
}

void TFrmClientPlanning::TabChanged()
{
    // Replaces the dates the user had entered by the new tab's defaults, without loading. The
    // single load follows.
    SetDefaultDates();
    LoadList();
}

void TFrmClientPlanning::UpdateActions()
{
    const TPlanningRow *row = FModel->Row(grdPlanning->FocusedSourceRow());
    // Any row can be edited, also a farm without a session, but only a row with a session has
    // something to delete.
    actEdit->setEnabled(row != nullptr);
    actDelete->setEnabled(row && row->MPRID.HasValue());
    actPreview->setVisible(CurrentTab() == ptPlanned);
    // The buttons are also set directly because QAction emits changed only when a property really
    // changes. A new action is already enabled, so enabling it again would not reach its button.
    btnPreview->setVisible(actPreview->isVisible());
    btnDelete->setEnabled(actDelete->isEnabled());
    btnEdit->setEnabled(actEdit->isEnabled());
}

void TFrmClientPlanning::ShowMessage(const QString &ACaption, const QString &AText, TMsgDlgType AType)
{
    // The caption is translated here, but the text is shown as passed, so callers translate it
    // themselves.
    ShowMessageDialog(Translate(ACaption), AText, AType, {mdbOK}, mdbOK, false, 460, true);
}

void TFrmClientPlanning::LoadSamplerList()
{
    // Taken before the request, because refilling the box in the callback loses the selection.
    const qint64 remembered = SelectedSamplerID();
    const QPointer<TFrmClientPlanning> self(this);
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/samplerlist"))->GetASync(
        [self, remembered](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            // Emptying, filling and selecting again below must not count as a choice by the user,
            // which would reload the planning list.
            self->FSamplerHandlerAttached = false;
            self->cbSamplers->clear();
            self->cbSamplers->blockSignals(true);
            QString failure;
            self->FSamplerList = LoadedList<TSampler>(*AResult, failure);
            if (!failure.isEmpty())
                self->ShowMessage(QStringLiteral("Sampler"), self->Translate(QStringLiteral("Error: ")) + failure, mtError);
            // The list can be null after a failed load. The box then stays empty.
            if (self->FSamplerList)
                for (const auto &sampler : *self->FSamplerList)
                    if (sampler)
                        self->cbSamplers->AddItem(sampler->SamplerNAME.GetValueOrDefault(), sampler->SamplerID.GetValueOrDefault());
            self->cbSamplers->blockSignals(false);
            // Restores the earlier choice by sampler ID, as its position may differ in the new
            // list. A remembered 0 is passed as null, meaning no selection.
            TEditorValueUtility::SetEditorValue(self->cbSamplers,
                                                remembered != 0 ? NullableInt64(remembered) : NullableInt64());
            self->FSamplerHandlerAttached = true;
        });
}

void TFrmClientPlanning::RememberFocusedRow()
{
    // Nothing focused now (a list that failed to load, say): the row remembered before stays.
    const TPlanningRow *row = FModel->Row(grdPlanning->FocusedSourceRow());
    if (!row)
        return;
    // This is the position in the sorted grid, while row was found through the model's row.
    // FocusRememberedRow uses it as a proxy row for that reason.
    FRecordIndex = FocusedRowIndex();
    FRecordMPRID = row->MPRID;
    FRecordFarmID = row->FarmID;
    FRecordList = FShownList;
}

void TFrmClientPlanning::FocusRememberedRow()
{
    // No row has been focused since the form was created, so there is nothing to restore.
    if (FRecordIndex < 0)
        return;
    // The search runs over the model's rows, so a hit has to be mapped to the proxy before the
    // grid can focus it.
    int found = -1;
    for (int row = 0; row < FModel->RowCount() && found < 0; ++row) {
        const TPlanningRow *candidate = FModel->Row(row);
        // A planned visit is its session; a farm still to be planned has none.
        if (FRecordMPRID.HasValue() ? candidate->MPRID == FRecordMPRID
                                    : !candidate->MPRID.HasValue() && candidate->FarmID == FRecordFarmID)
            found = row;
    }
    const int column = FModel->ColumnOfItemCode(TPlanningGridModel::icDate);
    if (found >= 0) {
        grdPlanning->setCurrentIndex(FProxy->mapFromSource(FModel->index(found, column)));
        return;
    }
    // Gone from its list (deleted): the row now in its place. A row of another list (another
    // tab, period or sampler) says nothing of that place.
    if (FRecordList == FShownList && FRecordIndex < FProxy->rowCount())
        grdPlanning->setCurrentIndex(FProxy->index(FRecordIndex, column));
}

void TFrmClientPlanning::LoadList()
{
    // Unplanned and expired visits come from the same address. What separates them is the default
    // period that SetDefaultDates gives each tab.
    const QString path = CurrentTab() == ptPlanned ? QStringLiteral("/planning/planned") : QStringLiteral("/planning/unplanned");
    // Must come before Clear, which drops the focus, and before FShownList is renewed below, since
    // the row belongs to the list shown until now.
    RememberFocusedRow();
    // Emptied before the request, so a failed load leaves an empty grid and not the rows of
    // another period or tab.
    FModel->Clear();
    FModel->SetRedBefore(CurrentTab() == ptPlanned ? QDate() : ClientToday());

    TPlanningItemSearch search;
    const QDate start = DateOf(deStart);
    const QDate end = DateOf(deEnd);
    if (start.isValid())
        search.StartDate = DateFromQt(start);
    if (end.isValid())
        search.EndDate = DateFromQt(end);
    if (const qint64 sampler = SelectedSamplerID(); sampler != 0)
        search.Samplers.push_back(sampler);
    // Identifies the list by everything that selects it, for example
    // /planning/unplanned|2024-03-11|2024-04-09|0 without a sampler. An empty date leaves its part
    // blank.
    FShownList = QStringLiteral("%1|%2|%3|%4").arg(path, start.toString(Qt::ISODate), end.toString(Qt::ISODate)).arg(SelectedSamplerID());

    std::shared_ptr<IRestResult> result;
    // Post fills result before the code goes on, unlike the asynchronous calls elsewhere in this
    // form.
    GetRestActionManager()->NewAction()->SetRestURI(path)->SetContentJson(&search)->Post(result);
    if (!result)
        return;
    QString failure;
    const std::unique_ptr<TPlanningItemsForm> form = LoadedRecord<TPlanningItemsForm>(result, failure);
    // A record was read, but it has neither items nor code lists. It is reported as unreadable so
    // that it does not pass for an empty planning.
    if (form && !IsPlanningAnswer(*form)) {
        ShowMessage(QStringLiteral("Planning"), Translate(QStringLiteral("Error: ")) + UnreadableAnswerText(), mtError);
        UpdateActions();
        return;
    }
    if (!form) {
        // Status 404 gets its own message about the lost connection. Any other failure shows the
        // text LoadedRecord gave, and an empty text shows nothing.
        if (result->GetHTTPStatus() == 404)
            ShowMessage(QStringLiteral("Server"), Translate(QStringLiteral("Connection to server lost!")), mtError);
        else if (!failure.isEmpty())
            ShowMessage(QStringLiteral("Planning"), Translate(QStringLiteral("Error: ")) + failure, mtError);
        UpdateActions();
        return;
    }
    std::vector<TPlanningRow> rows;
    rows.reserve(form->PlanningItems.size());
    for (const auto &item : form->PlanningItems) {
        if (!item)
            continue;
        TPlanningRow row;
        row.MPRID = item->MPRID;
        row.FarmID = item->FarmID;
        row.Date = item->MCDate;
        row.FarmName = item->FarmName;
        row.UBN = item->FarmUBN;
        // The answer holds only a code, and its text is looked up in the code list sent along with
        // it. A missing code is looked up as 0.
        row.MilkMethod = TKRDCodeListUtility::FindDescription(form->MilkProductionCodelist,
                                                              item->MilkMethod.GetValueOrDefault(0), clfDescription1);
        row.Sampler = item->SamplerName;
        row.PreviousDate = item->PreviousMCDate;
        row.MilkTestDeviation = item->MilkTestDeviation;
        row.MilkTestFrequency =
            TKRDCodeListUtility::FindDescription(form->MilkTestFrequencyCodelist, item->MilkTestFrequency, clfDescription1);
        rows.push_back(std::move(row));
    }
    FModel->SetRows(std::move(rows));
    // Needs the new rows in the model and FShownList already set to this list, as it compares that
    // with the list the row came from.
    FocusRememberedRow();
    UpdateActions();
}

void TFrmClientPlanning::EditFocused()
{
    const TPlanningRow *row = FModel->Row(grdPlanning->FocusedSourceRow());
    if (!row)
        return;
    // Remembered before the dialog opens, so the row is known even if the focus is lost while it
    // is open.
    RememberFocusedRow();
    // Copied out of the row because the list may be replaced while the dialog is open, which would
    // leave row pointing at freed memory.
    qint64 mprId = row->MPRID.GetValueOrDefault(0);
    qint64 farmId = row->FarmID.GetValueOrDefault(0);
    row = nullptr;
    const QPointer<TFrmClientPlanning> self(this);
    // For a farm without a session mprId starts at 0, so the lists are loaded again only if it
    // holds an ID once the dialog has closed.
    ExecuteEditMPR(mprId, farmId);
    // The session dialog never answers True after a save: the saved id tells.
    if (self && mprId != 0) {
        LoadSamplerList();
        LoadList();
        if (grdPlanning->currentIndex().isValid())
            grdPlanning->setFocus();
    }
}

void TFrmClientPlanning::PreviewPlanning()
{
    // Tests the rows now in the grid, so an empty list is answered without a request to the
    // server.
    if (FModel->RowCount() == 0) {
        ShowMessage(QStringLiteral("Preview planning"), Translate(QStringLiteral("No planning present!")), mtInformation);
        return;
    }
    TKRDRestValidate<TPlanningReport> envelope;
    envelope.Data = std::make_unique<TPlanningReport>();
    if (const QDate start = DateOf(deStart); start.isValid())
        envelope.Data->StartDate = DateFromQt(start);
    if (const QDate end = DateOf(deEnd); end.isValid())
        envelope.Data->EndDate = DateFromQt(end);
    // Unlike the search in LoadList, the report always carries a sampler ID, with 0 when none is
    // chosen.
    envelope.Data->SamplerID = SelectedSamplerID();
    const QString json = Serialize::ToJson(&envelope);
    const QPointer<TFrmClientPlanning> self(this);
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/planning/report"))->SetContentJson(json)->PostASync(
        [self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            // A refusal says why, unless the main window reports it itself.
            if (!AResult->GetSuccessful()) {
                if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
                    // Marks the failure as dealt with, since this form shows its own message for
                    // it.
                    AResult->SetErrorHandled(true);
                    self->ShowMessage(QStringLiteral("Preview planning"),
                                      self->Translate(QStringLiteral("Error: ")) + FailureText(*AResult), mtError);
                }
                return;
            }
            const std::unique_ptr<TKRDRestValidate<TPlanningReport>> answer =
                ReadRecord<TKRDRestValidate<TPlanningReport>>(*AResult);
            if (!answer) {
                self->ShowMessage(QStringLiteral("Preview planning"), FailureText(*AResult), mtError);
                return;
            }
            // Each level of the answer can be missing, so the chain is tested from the outside in
            // before the size is read. A file of zero bytes counts as no report.
            const bool hasReport = answer->Data && answer->Data->Report && answer->Data->Report->FileContent
                                   && answer->Data->Report->FileContent->Size() > 0;
            // An error (or a missing report) is told, not swallowed.
            if (answer->Kind != vrkOK || !hasReport) {
                // The server's own message goes first. An answer of kind vrkOK without a report
                // and without a message gives the standard text as plain information.
                const QString message = !answer->Message.isEmpty() ? answer->Message
                                                                   : self->Translate(QStringLiteral("No planning present!"));
                self->ShowMessage(QStringLiteral("Preview planning"), message,
                                  answer->Kind != vrkOK ? ValidateKindToDialogType(answer->Kind) : mtInformation);
            }
            // The form is tested again because it can be closed while the message above is open.
            // An answer that is not OK but does hold a report is still printed after its message.
            if (!self || !hasReport)
                return;
            self->ppArchiveReader1->SetArchive(answer->Data->Report->FileContent->Data());
            self->ppArchiveReader1->Print();
            // Tested once more, as the form may have gone during Print, and the archive reader
            // with it, being its child.
            if (self)
                self->ppArchiveReader1->ClearArchive();
        });
}

void TFrmClientPlanning::DeleteFocused()
{
    const TPlanningRow *row = FModel->Row(grdPlanning->FocusedSourceRow());
    // The action is disabled for such rows, but this method is public and can be called without
    // it.
    if (!row || !row->MPRID.HasValue())
        return;
    // The list may be loaded again while the question is open: the session is held by its id.
    const qint64 mprId = row->MPRID.Value();
    row = nullptr;
    const QPointer<TFrmClientPlanning> self(this);
    // The conditions are tested in this order on purpose: the answer first, then whether the form
    // still exists, and only then its model. The session must still be in the list, so one that
    // left it while the question was open is not deleted.
    if (ShowMessageDialog(Translate(QStringLiteral("Delete MPR")), Translate(QStringLiteral("Are you sure?")), mtWarning,
                          {mdbYes, mdbNo}, mdbNo, false, 460, true)
            != mrYes
        || !self || FModel->FindRow(TPlanningGridModel::icMPRID, Variant(mprId)) < 0)
        return;
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr"))
        ->SetQueryParams([mprId](const IQueryParams &AParams) { AParams->Add(QStringLiteral("MPRID"), QString::number(mprId)); })
        ->DeleteASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            AResult->SetErrorHandled(true);
            if (AResult->GetSuccessful()) {
                self->ShowMessage(QStringLiteral("MPR"), self->Translate(QStringLiteral("Succesfully deleted MPR!")), mtInformation);
                // The deleted session leaves the list.
                if (self)
                    self->LoadList();
            } else {
                self->ShowMessage(QStringLiteral("MPR"), self->Translate(QStringLiteral("Error: ")) + FailureText(*AResult), mtError);
                // The session may be deleted though its answer never came: the list shows what
                // is stored.
                if (self && AnswerNeverCame(*AResult))
                    self->LoadList();
            }
        });
}

void RegisterClientPlanningForm()
{
    // Pairs with UnRegisterClientPlanningForm, which must name the same class to take the
    // registration back.
    RegisterFormClass<TFrmClientPlanning>();
}

void UnRegisterClientPlanningForm()
{
    UnRegisterFormClass<TFrmClientPlanning>();
}
