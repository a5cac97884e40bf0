/*
 * Lists milk recording sessions and their progress on one tab and the ICAR recording counts per
 * herd on the other, each in a sortable grid. Loading a tab empties its model, asks the server and
 * waits for the answer, then fills the model again; a failure leaves the grid empty and shows a
 * message. The overview's order and progress columns come from code lists in the answer, so
 * columns are rebuilt before rows are made. The lists for the frequency filters arrive
 * asynchronously, after the constructor has asked for them. A double click leads from a session to
 * its edit dialog, or from a herd to the farm screen.
 */
#include "fClient.MPRCompletion.Overview.h"

#include "Shared.TDIManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uClient.Clock.h"
#include "uClient.Codes.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.FarmOverviewActions.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.TDIManager.h"
#include "uMessageDialog.h"
#include "uSO.h"

#include "ui_fClient_MPRCompletion_Overview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Used both to find an open farm screen and to open a new one, so the two calls in
// ShowHerdOnFarmScreen can't drift apart.
constexpr int FarmScreenFormID = 12;

// The untranslated names are the keys that tie a column to its band, and SetBandCaption and
// SetBandVisible use the same keys. Only the caption goes through the translation, so a change of
// language can't break the link.
const QString BandOrders = QStringLiteral("Orders");
const QString BandProgress = QStringLiteral("Progress");
const QString BandResults = QStringLiteral("Results");
const QString BandMilkings = QStringLiteral("Milkings");
const QString BandLog = QStringLiteral("Log");

// Keeps a missing number apart from a real 0: the first gives a null cell, the second a cell with
// 0.
Variant IntOrNull(const QXNullable<qint32> &AValue)
{
    return AValue.HasValue() ? Variant(AValue.Value()) : Variant::Null();
}

// Wraps the day number in a TDateTime, the kind of value DateCell later reads back with Date().
Variant DateOrNull(const QXNullable<TDate> &AValue)
{
    return AValue.HasValue() ? Variant(TDateTime(AValue.Value().Value)) : Variant::Null();
}

// The format callback of the date columns. A null must be caught before Date() is called, and
// gives an empty cell.
QString DateCell(const Variant &AValue)
{
    return AValue.IsEmptyOrNull() ? QString() : TcxtvnDateEdit::DateText(AValue.Date().Value);
}

// The date as the server reads it: the day at midnight in ISO 8601 UTC form, not converted.
QString QueryDate(const QDate &ADate)
{
    // The precision pads each part with zeros: 5 March 2024 becomes 2024-03-05T00:00:00.000Z. The
    // caller must check that the date is valid, since this does not.
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", ADate.year(), ADate.month(), ADate.day(), 0, 0, 0, 0);
}

// A hidden column still belongs to the model's column set, which is how the record ids stay in the
// grid's model without being shown.
TtvnGridColumn Column(int ACode, const QString &ACaption, const QString &ABand, bool AHidden = false)
{
    TtvnGridColumn column(ACode, ACaption, ABand);
    column.Hidden = AHidden;
    return column;
}

TtvnGridColumn NaturalColumn(int ACode, const QString &ACaption)
{
    TtvnGridColumn column(ACode, ACaption);
    column.Sort = TtvnGridSort::gsNatural;
    return column;
}

// The cell keeps its date value and only the shown text goes through DateCell.
TtvnGridColumn DateColumn(int ACode, const QString &ACaption, const QString &ABand)
{
    TtvnGridColumn column(ACode, ACaption, ABand);
    column.Format = DateCell;
    return column;
}

// The grid over its model through the sort proxy; source order until the user sorts.
void SetupGrid(TtvnGridView *AGrid, TtvnGridModel *AModel)
{
    // The grid is the proxy's parent and deletes it; the model belongs to whoever created it.
    auto *proxy = new TtvnGridSortProxy(AGrid);
    proxy->setSourceModel(AModel);
    AGrid->setModel(proxy);
    AGrid->setSortingEnabled(true);
    // Must follow setSortingEnabled, which sorts at once by the header's current section. Column
    // -1 undoes that and brings back the order of the source model.
    AGrid->sortByColumn(-1, Qt::AscendingOrder);
    AGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A default that shares the width among the columns. The constructor replaces it for the
    // overview grid after this call.
    AGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    AGrid->verticalHeader()->hide();
}

// An overview answer names its period and its code lists; one with none of its fields (an empty
// object, another record) is no overview, not an empty one.
bool IsOverview(const TMPRCompletionOverviewForm &AForm)
{
    // One filled field is enough, so an answer with a period and no items passes and shows as an
    // empty list, while an answer with all five missing or empty is refused.
    return AForm.StartDate.HasValue() || AForm.EndDate.HasValue() || !AForm.ProgressCodeList.empty()
           || !AForm.MilkTestsCodeList.empty() || !AForm.Items.empty();
}

} // namespace

// ---------------------------------------------------------------------------------------

TMPRCompletionOverviewDatasource::TMPRCompletionOverviewDatasource(QObject *AParent) : TtvnGridModel(AParent)
{
}

// Each row is a hash from item code to value, so rows don't depend on the order of the columns.
// The reset makes attached views drop what they knew of the old rows, including the current row
// and the selection.
void TMPRCompletionOverviewDatasource::SetRows(std::vector<QHash<int, Variant>> ARows)
{
    beginResetModel();
    FRows = std::move(ARows);
    endResetModel();
}

// A row outside the list and a code the row has no entry for both give Null. OpenFocusedSession
// relies on this, as it asks for a value before it checks for row -1.
Variant TMPRCompletionOverviewDatasource::GetValue(int ARow, int AItemCode) const
{
    if (ARow < 0 || size_t(ARow) >= FRows.size())
        return Variant::Null();
    return FRows[size_t(ARow)].value(AItemCode, Variant::Null());
}

// Gives check cells three states: true is a ticked box, false an empty box, and null no box at
// all, because a view draws none without a check state. The column is tested against columnCount()
// before Column() is called, which here is the model's own method and not the helper above.
QVariant TMPRCompletionOverviewDatasource::data(const QModelIndex &AIndex, int ARole) const
{
    if (ARole == Qt::CheckStateRole && AIndex.isValid() && AIndex.column() < columnCount()
        && Column(AIndex.column()).Kind == TtvnGridColumnKind::ckCheck
        && GetValue(AIndex.row(), Column(AIndex.column()).ItemCode).IsEmptyOrNull())
        return {};
    return TtvnGridModel::data(AIndex, ARole);
}

// Adds a tooltip to one column whose caption, "Min length", doesn't say what is measured. All
// other header data comes from the base class.
QVariant TMPRCompletionOverviewDatasource::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (ARole == Qt::ToolTipRole && AOrientation == Qt::Horizontal && ASection >= 0 && ASection < columnCount()
        && Column(ASection).ItemCode == ocMinLength)
        return TranslateText(QStringLiteral("Min barcode length"));
    return TtvnGridModel::headerData(ASection, AOrientation, ARole);
}

// The function maps an item code to a field of the record, with Null for a missing value or an
// unlisted code. fcUBN is the number shown under the caption "Herd ID", while fcHerdID carries the
// FarmID and sits in a hidden column.
TMPRICARFrequencyDatasource::TMPRICARFrequencyDatasource(QObject *AParent)
    : TtvnListGridModel<TMPRICARFrequencyOverview>(
          [](const TMPRICARFrequencyOverview &AItem, int ACode) -> Variant {
              switch (ACode) {
              case fcHerdID: return AItem.FarmID.HasValue() ? Variant(AItem.FarmID.Value()) : Variant::Null();
              case fcUBN: return AItem.UBN.HasValue() ? Variant(AItem.UBN.Value()) : Variant::Null();
              case fcNumber: return IntOrNull(AItem.Number);
              case fcLastMCDate: return DateOrNull(AItem.LastMCDate);
              case fcSinceVacation: return IntOrNull(AItem.SinceVacationCount);
              default: return Variant::Null();
              }
          },
          AParent)
{
}

// ---------------------------------------------------------------------------------------

TICARSeasonLists ICARSeasonLists(const QXNullable<qint32> &AStartMonth, const QDate &AToday,
                                 const std::vector<std::unique_ptr<TSOQXCode>> &AMonthLabels)
{
    TICARSeasonLists lists;
    // A missing or impossible first month counts as January.
    const int start = AStartMonth.HasValue() && AStartMonth.Value() >= 1 && AStartMonth.Value() <= 12 ? AStartMonth.Value() : 1;
    const int month = AToday.month();
    const int year = AToday.year();
    if (month > start) {
        lists.Years = {year - 2, year - 1, year};
        lists.SelectedYear = 2;
    } else {
        lists.Years = {year - 1, year, year + 1};
        lists.SelectedYear = 1;
    }
    // With fewer than twelve labels no positions are made at all, so the caller gets either a full
    // season or an empty list.
    if (AMonthLabels.size() >= 12) {
        for (int position = 1; position <= 12; ++position) {
            // Turns a place in the season into a calendar month, wrapping after December. With a
            // first month of 9, position 1 gives (8 + 0) % 12 + 1 = 9 and position 5 gives (8 + 4)
            // % 12 + 1 = 1, January.
            const int monthOfPosition = (start - 1 + position - 1) % 12 + 1;
            lists.Positions << QStringLiteral("%1: %2").arg(position).arg(
                TKRDCodeListUtility::FindDescription(AMonthLabels, monthOfPosition, clfDescription1));
        }
    }
    // The zero-based index of today's month in the season. With a first month of 9, November gives
    // 11 - 9 = 2, which is position 3, and March gives 3 - 9 + 12 = 6, which is position 7. The
    // bounds keep the index within 0 to 11.
    lists.SelectedEnd = month < start ? std::min(month - start + 12, 11) : std::max(month - start, 0);
    return lists;
}

// ---------------------------------------------------------------------------------------

TfrmMPRCompletionOverview::TfrmMPRCompletionOverview(QWidget *AParent)
    : TfrmClientBase(AParent), ui(std::make_unique<Ui::TfrmMPRCompletionOverview>())
{
    ui->setupUi(this);
    // Plain pointers to widgets that setupUi has just created, so they can't be set earlier. The
    // widgets are owned by their Qt parents, not by these members.
    pcOverview = ui->pcOverview;
    tsOverview = ui->tsOverview;
    tsFrequency = ui->tsFrequency;
    deStart = ui->deStart;
    deEnd = ui->deEnd;
    cbShowComplete = ui->cbShowComplete;
    cbShowProgress = ui->cbShowProgress;
    cbShowMilkTests = ui->cbShowMilkTests;
    cbShowMilkings = ui->cbShowMilkings;
    cbShowLog = ui->cbShowLog;
    btnRefreshOverview = ui->btnRefreshOverview;
    grdOverview = ui->grdOverview;
    cbYear = ui->cbYear;
    cbStartNumber = ui->cbStartNumber;
    cbEndNumber = ui->cbEndNumber;
    cbVacationMonth = ui->cbVacationMonth;
    cbMPRType = ui->cbMPRType;
    btnRefreshFrequency = ui->btnRefreshFrequency;
    grdFrequency = ui->grdFrequency;

    // The model must exist before BuildOverviewColumns, which sets its columns. Without an answer
    // there are no code lists yet, so only the fixed columns are made here.
    FOverview = new TMPRCompletionOverviewDatasource(this);
    BuildOverviewColumns(nullptr);
    SetupGrid(grdOverview, FOverview);
    // Many narrow columns: each as wide as its content, the grid scrolls when they don't fit.
    grdOverview->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Lets the last column take up the space that is left when the content is narrower than the
    // grid.
    grdOverview->horizontalHeader()->setStretchLastSection(true);
    for (const QString &band : {BandOrders, BandProgress, BandResults, BandMilkings, BandLog})
        grdOverview->BandedHeader()->SetBandCaption(band, TranslateText(band));

    FFrequency = new TMPRICARFrequencyDatasource(this);
    TtvnGridColumn lastDate = DateColumn(TMPRICARFrequencyDatasource::fcLastMCDate, TranslateText(QStringLiteral("Last mc date")), {});
    TtvnGridColumn herd(TMPRICARFrequencyDatasource::fcUBN, TranslateText(QStringLiteral("Herd ID")));
    herd.Sort = TtvnGridSort::gsNatural;
    FFrequency->SetColumns({herd,
                            TtvnGridColumn(TMPRICARFrequencyDatasource::fcNumber, TranslateText(QStringLiteral("Number"))),
                            lastDate,
                            Column(TMPRICARFrequencyDatasource::fcMPRType, TranslateText(QStringLiteral("MPR type")), {}, true),
                            Column(TMPRICARFrequencyDatasource::fcSinceVacation, TranslateText(QStringLiteral("Since vacation month")), {}, true),
                            Column(TMPRICARFrequencyDatasource::fcHerdID, QStringLiteral("HERDID"), {}, true)});
    SetupGrid(grdFrequency, FFrequency);
    // No column of this grid has a band, so the band row would only be an empty strip.
    grdFrequency->BandedHeader()->SetBandRowVisible(false);

    connect(btnRefreshOverview, &QPushButton::clicked, this,
            [this] { LoadOverview(cbShowComplete->isChecked(), EditDate(deStart), EditDate(deEnd)); });
    connect(btnRefreshFrequency, &QPushButton::clicked, this, &TfrmMPRCompletionOverview::RefreshFrequency);
    // Each change of tab loads the tab that comes to the front again, with the dates or filters as
    // they stand then. The connection is made after setupUi, so building the tabs doesn't set off
    // a load.
    connect(pcOverview, &QTabWidget::currentChanged, this, [this](int AIndex) {
        if (pcOverview->widget(AIndex) == tsFrequency)
            RefreshFrequency();
        else
            LoadOverview(cbShowComplete->isChecked(), EditDate(deStart), EditDate(deEnd));
    });
    // These boxes only show or hide bands of rows already loaded, so no request is needed. The
    // results band has no box.
    for (QCheckBox *box : {cbShowProgress, cbShowMilkTests, cbShowMilkings, cbShowLog})
        connect(box, &QCheckBox::toggled, this, [this] { ApplyBandVisibility(); });
    connect(grdOverview, &QAbstractItemView::doubleClicked, this, [this] { OpenFocusedSession(); });
    connect(grdFrequency, &QAbstractItemView::doubleClicked, this, [this] { ShowFocusedHerd(); });

    // Calendar days: hours would miss a day around a daylight-saving change.
    const QDate today = ClientToday();
    // The first period runs from 17 to 3 days ago, 15 days with both ends counted: on 20 March it
    // is 3 to 17 March. The edits must be set before LoadOverview below, which gets its period
    // from them.
    SetEditDate(deStart, today.addDays(-17));
    SetEditDate(deEnd, today.addDays(-3));
    LoadOverview(false, EditDate(deStart), EditDate(deEnd));
    LoadICARFrequencyFormFilterData();
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and that is known
// only after the generated header is included.
TfrmMPRCompletionOverview::~TfrmMPRCompletionOverview() = default;

// An emptied edit gives an invalid QDate, which LoadOverview takes as "no limit given" and leaves
// out of the query.
QDate TfrmMPRCompletionOverview::EditDate(TcxtvnDateEdit *AEdit) const
{
    return AEdit->HasDate() ? krd::DayNumberDate(AEdit->Date()) : QDate();
}

// The reverse of EditDate: an invalid date empties the edit, and a valid one is stored as midnight
// of that day.
void TfrmMPRCompletionOverview::SetEditDate(TcxtvnDateEdit *AEdit, const QDate &ADate)
{
    AEdit->SetDate(ADate.isValid() ? krd::EncodeDayNumber(ADate, QTime(0, 0)) : EmptyDate);
}

// Replaces the whole column set, with null for the fixed columns only. For an answer it also adds
// a check column per milk test and per progress code, and records in FOrderColumns and
// FProgressColumns which item code each got. LoadOverview needs those two maps to place the values
// of a row.
void TfrmMPRCompletionOverview::BuildOverviewColumns(const TMPRCompletionOverviewForm *AForm)
{
    using D = TMPRCompletionOverviewDatasource;
    std::vector<TtvnGridColumn> columns{
        Column(D::ocMPRID, QStringLiteral("MPRID"), {}, true),
        NaturalColumn(D::ocHerdID, TranslateText(QStringLiteral("Herd ID"))),
        DateColumn(D::ocMCDate, TranslateText(QStringLiteral("MC Date")), {}),
        DateColumn(D::ocLabDate, TranslateText(QStringLiteral("Labdate")), {}),
        TtvnGridColumn(D::ocMPRType, TranslateText(QStringLiteral("MPR type"))),
        Column(D::ocFarmID, QStringLiteral("FARMID"), {}, true),
    };
    // Codes from an earlier answer must go, or a row could get values for columns that no longer
    // exist.
    FProgressColumns.clear();
    FOrderColumns.clear();
    if (AForm) {
        for (const auto &code : AForm->MilkTestsCodeList) {
            // The item code is the base plus the server's code, so the codes must stay small
            // enough not to run into another range of item codes. It must not be 0 either, since
            // LoadOverview reads 0 from the map as "no column".
            const int item = D::OrderCodeBase + int(code->code);
            columns.emplace_back(item, code->description1.HasValue() ? code->description1.Value() : QString(), BandOrders,
                                 TtvnGridColumnKind::ckCheck);
            FOrderColumns.insert(code->code, item);
        }
        for (const auto &code : AForm->ProgressCodeList) {
            const int item = D::ProgressCodeBase + int(code->code);
            columns.emplace_back(item, code->description1.HasValue() ? code->description1.Value() : QString(), BandProgress,
                                 TtvnGridColumnKind::ckCheck);
            FProgressColumns.insert(code->code, item);
        }
    }
    // Added after the code columns, so that the results, milkings and log bands stay to the right
    // however many codes the server sends.
    columns.emplace_back(D::ocIncompleteAnimals, TranslateText(QStringLiteral("Incomplete animals")), BandResults);
    columns.emplace_back(D::ocLinked, TranslateText(QStringLiteral("Linked")), BandResults);
    columns.emplace_back(D::ocLab, TranslateText(QStringLiteral("Lab")), BandResults);
    columns.emplace_back(D::ocMinLength, TranslateText(QStringLiteral("Min length")), BandResults);
    columns.emplace_back(D::ocMilking1, QStringLiteral("1"), BandMilkings);
    columns.emplace_back(D::ocMilking2, QStringLiteral("2"), BandMilkings);
    columns.emplace_back(D::ocMilking3, QStringLiteral("3"), BandMilkings);
    columns.emplace_back(D::ocWarnings, TranslateText(QStringLiteral("Warnings")), BandLog);
    columns.emplace_back(D::ocErrors, TranslateText(QStringLiteral("Errors")), BandLog);
    FOverview->SetColumns(std::move(columns));
}

// Runs on each toggle and at the end of a successful load, when the columns have just been
// replaced and must follow the boxes again.
void TfrmMPRCompletionOverview::ApplyBandVisibility()
{
    TtvnBandedHeaderView *header = grdOverview->BandedHeader();
    header->SetBandVisible(BandProgress, cbShowProgress->isChecked());
    header->SetBandVisible(BandOrders, cbShowMilkTests->isChecked());
    header->SetBandVisible(BandMilkings, cbShowMilkings->isChecked());
    header->SetBandVisible(BandLog, cbShowLog->isChecked());
}

void TfrmMPRCompletionOverview::LoadOverview(bool AShowComplete, const QDate &AStart, const QDate &AEnd)
{
    Q_UNUSED(AShowComplete);   // what it would filter is not settled; the server lists all
    // Emptied before the request, so that a failed load doesn't leave the rows of another period
    // under the new dates. It also means that the columns are later rebuilt while there are no
    // rows.
    FOverview->SetRows({});
    std::shared_ptr<IRestResult> result;
    // Get fills the result before it returns, so the answer can be read in the lines that follow.
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/overview/completion"))
        ->SetQueryParams([AStart, AEnd](const IQueryParams &AParams) {
            // An emptied date is no date: it is left out, not sent as a made-up one.
            if (AStart.isValid())
                AParams->Add(QStringLiteral("STARTDATE"), QueryDate(AStart));
            if (AEnd.isValid())
                AParams->Add(QStringLiteral("ENDDATE"), QueryDate(AEnd));
        })
        ->Get(result);
    QString failure;
    const auto form = LoadedRecord<TMPRCompletionOverviewForm>(result, failure);
    // Two kinds of failure meet here. Without a record, LoadedRecord's own text is shown; a record
    // that could be read but isn't an overview gets the general text for an unreadable answer.
    if (!form || !IsOverview(*form)) {
        ShowLoadFailure(form ? UnreadableAnswerText() : failure);
        return;
    }
    // The period the server answers for; a date it leaves out is no date.
    SetEditDate(deStart, form->StartDate.HasValue() ? DateToQt(form->StartDate.Value()) : QDate());
    // Both edits are overwritten with the server's period, so the next refresh asks for that
    // period, even when the user had left a date empty.
    SetEditDate(deEnd, form->EndDate.HasValue() ? DateToQt(form->EndDate.Value()) : QDate());

    using D = TMPRCompletionOverviewDatasource;
    // Must come before the rows are made, as the loops below look up their columns in the maps
    // this call fills.
    BuildOverviewColumns(form.get());
    std::vector<QHash<int, Variant>> rows;
    rows.reserve(form->Items.size());
    for (const auto &item : form->Items) {
        QHash<int, Variant> row;
        row.insert(D::ocMPRID, item->MPRID.HasValue() ? Variant(item->MPRID.Value()) : Variant::Null());
        row.insert(D::ocFarmID, item->FarmID.HasValue() ? Variant(item->FarmID.Value()) : Variant::Null());
        // The column shown as "Herd ID" holds the UBN. The FarmID goes into its own hidden column,
        // for opening the session.
        row.insert(D::ocHerdID, item->UBN.HasValue() ? Variant(item->UBN.Value()) : Variant::Null());
        row.insert(D::ocMCDate, DateOrNull(item->MCDate));
        row.insert(D::ocLabDate, DateOrNull(item->LabDate));
        row.insert(D::ocLinked, IntOrNull(item->LinkedResults));
        row.insert(D::ocLab, IntOrNull(item->BarcodesLab));
        row.insert(D::ocIncompleteAnimals, IntOrNull(item->IncompleteAnimals));
        row.insert(D::ocMPRType, item->MPRTypeDescription.HasValue() ? Variant(item->MPRTypeDescription.Value()) : Variant::Null());
        row.insert(D::ocMinLength, IntOrNull(item->MinBarcodeLength));
        row.insert(D::ocMilking1, IntOrNull(item->MilkingCount1));
        row.insert(D::ocMilking2, IntOrNull(item->MilkingCount2));
        row.insert(D::ocMilking3, IntOrNull(item->MilkingCount3));
        row.insert(D::ocWarnings, IntOrNull(item->Warnings));
        row.insert(D::ocErrors, IntOrNull(item->Errors));
        // Progress: null unless shown, done wins over to do.
        for (const qint32 code : item->ProgressItemsToShow)
            if (const int column = FProgressColumns.value(code))
                row.insert(column, Variant(false));
        // Must run after the loop over ProgressItemsToShow, because insert replaces an earlier
        // value. A code in both lists is first set to false and then to true, and so shows a
        // ticked box. A code without a column gives 0 and is skipped.
        for (const qint32 code : item->ProgressItems)
            if (const int column = FProgressColumns.value(code))
                row.insert(column, Variant(true));
        // Only true is ever set here. A test that is not in the list has no entry in the row,
        // which reads as null and shows no box, rather than an empty one.
        for (const qint32 code : item->MilkTests)
            if (const int column = FOrderColumns.value(code))
                row.insert(column, Variant(true));
        rows.push_back(std::move(row));
    }
    FOverview->SetRows(std::move(rows));
    ApplyBandVisibility();
}

void TfrmMPRCompletionOverview::LoadICARFrequencyFormFilterData()
{
    // The answer can come after the screen has been closed. The QPointer turns null when the
    // screen is destroyed, which a captured this would not show.
    QPointer<TfrmMPRCompletionOverview> self(this);
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/mpr/overview/icarfrequency"))->GetASync([self](const std::shared_ptr<IRestResult> &AResult) {
        if (!self || !AResult || !AResult->GetSuccessful())
            return;
        // A failed or unreadable answer is dropped without a message, and the boxes keep what they
        // had.
        const auto filter = ReadRecord<TMPRICARFrequencyOverviewFormRequestData>(*AResult);
        if (!filter)
            return;
        TKRDCodeListUtility::Fill(filter->MPRTypeCodeList, self->cbMPRType, false, clfDescription1, {}, true);
        const TICARSeasonLists lists = ICARSeasonLists(filter->StartMonth, ClientToday(), filter->VacationMonthCodeList);
        self->cbYear->clear();
        // The text names both years of a season, such as "2024 - 2025", while the item's data is
        // the first year alone, which RefreshFrequency sends.
        for (const int year : lists.Years)
            self->cbYear->addItem(QStringLiteral("%1 - %2").arg(year).arg(year + 1), year);
        self->cbYear->setCurrentIndex(lists.SelectedYear);
        self->cbStartNumber->clear();
        self->cbEndNumber->clear();
        for (int i = 0; i < lists.Positions.size(); ++i) {
            // The data is the position counted from 1 and the box index counts from 0, so index 6
            // stands for position 7. The request uses the data, but SelectedEnd is an index.
            self->cbStartNumber->addItem(lists.Positions.at(i), i + 1);
            self->cbEndNumber->addItem(lists.Positions.at(i), i + 1);
        }
        if (!lists.Positions.isEmpty()) {
            // The proposed range runs from the first position of the season to that of the current
            // month.
            self->cbStartNumber->setCurrentIndex(0);
            self->cbEndNumber->setCurrentIndex(lists.SelectedEnd);
        }
        self->FFilterDataLoaded = true;
    });
}

void TfrmMPRCompletionOverview::RefreshFrequency()
{
    // A box without a selection, as before the filter lists have arrived, gives 0 instead of an
    // invalid value.
    auto selected = [](QComboBox *ABox) { return ABox->currentIndex() >= 0 ? ABox->currentData().toInt() : 0; };
    LoadICARFrequencyOverview(selected(cbYear), selected(cbStartNumber), selected(cbEndNumber), QXNullable<qint32>(),
                              cbVacationMonth->isChecked());
}

void TfrmMPRCompletionOverview::LoadICARFrequencyOverview(int AYear, int AStartNumber, int AEndNumber,
                                                          const QXNullable<qint32> &AMPRType, bool AIncludeVacationMonth)
{
    // As in the overview, the old list goes first, so that a failure leaves an empty grid.
    FFrequency->SetList({});
    TMPRICARFrequencyOverviewRequest request;
    request.StartYear = AYear;
    request.StartNumber = AStartNumber;
    request.EndNumber = AEndNumber;
    request.MPRType = AMPRType;
    request.IncludeVacationMonth = AIncludeVacationMonth;
    std::shared_ptr<IRestResult> result;
    // The same address serves both calls: a GET returns the filter lists, a POST with the filters
    // returns the herds. The request is a local object passed by pointer, which works because Post
    // fills the result before this method returns.
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/mpr/overview/icarfrequency"))
        ->SetContentJson(&request)
        ->SetContentType(QStringLiteral("application/json"))
        ->Post(result);
    QString failure;
    auto form = LoadedRecord<TMPRICARFrequencyOverviewForm>(result, failure);
    if (!form) {
        ShowLoadFailure(failure);
        return;
    }
    // Moves the items out of the form, so form->Items must not be used after this line. The model
    // then shares the list.
    auto list = std::make_shared<TObjectList<TMPRICARFrequencyOverview>>(std::move(form->Items));
    FFrequency->SetList(list);
}

// An empty text means there is nothing to tell the user, so no dialog is shown and the load just
// ends.
void TfrmMPRCompletionOverview::ShowLoadFailure(const QString &AFailure)
{
    if (!AFailure.isEmpty())
        ShowMessageDialog(Translate(QStringLiteral("MPR")), Translate(QStringLiteral("Error: ")) + AFailure, mtError,
                          {mdbOK}, mdbOK, false, 460, true);
}

void TfrmMPRCompletionOverview::OpenFocusedSession()
{
    // The focused row must be translated back through the sort proxy, as FOverview knows only its
    // own order. After sorting, the first row on the screen can be any row of the model.
    const int row = grdOverview->FocusedSourceRow();
    const Variant mprId = FOverview->GetValue(row, TMPRCompletionOverviewDatasource::ocMPRID);
    if (row < 0 || mprId.IsEmptyOrNull())
        return;
    qint64 id = mprId.ToInt64();
    const Variant farm = FOverview->GetValue(row, TMPRCompletionOverviewDatasource::ocFarmID);
    // A session without a farm is still opened, with 0 as the farm id, whereas one without an
    // MPRID is not.
    qint64 farmId = farm.IsEmptyOrNull() ? 0 : farm.ToInt64();
    ExecuteEditMPR(id, farmId);
}

void TfrmMPRCompletionOverview::ShowFocusedHerd()
{
    // The item is checked for null before use, as there may be no focused row. A herd without a
    // FarmID can't be looked up, so a double click on it does nothing.
    const TMPRICARFrequencyOverview *item = FFrequency->Item(grdFrequency->FocusedSourceRow());
    if (item && item->FarmID.HasValue())
        ShowHerdOnFarmScreen(item->FarmID.Value());
}

void TfrmMPRCompletionOverview::ShowHerdOnFarmScreen(qint64 AFarmID)
{
    const std::shared_ptr<ITDIManager> manager = GetTDIManager();
    if (!manager)
        return;
    // An open farm screen is used again, and a new one is opened only when none is found.
    QWidget *screen = manager->FindFormByID(FarmScreenFormID, true);
    if (!screen)
        screen = manager->OpenFormByID(FarmScreenFormID, false);
    // Asks the widget for the interface, so this code needn't know the farm screen's class. The
    // cast gives null for a missing screen as well as for one without the interface, so one test
    // covers both.
    if (auto *farms = dynamic_cast<IFarmOverviewActions *>(screen))
        farms->ShowMPRTabFarm(AFarmID);
}

void RegisterMPRCompletionOverviewForm()
{
    RegisterFormClass<TfrmMPRCompletionOverview>();
}

// The counterpart of the registration above; both must name the same class.
void UnRegisterMPRCompletionOverviewForm()
{
    UnRegisterFormClass<TfrmMPRCompletionOverview>();
}
