/*
 * Fills two report grids from the server and acts on the focused row. Preview, removal and each
 * step of a print-all run go through PrintMPRReport, which posts a session id and reloads both
 * lists after a successful answer, so the grids show the server's state and not local edits. A
 * print-all run is a loop through a timer: PrintAllTimer picks the first unprinted row,
 * PrintMPRReport prints it, and LoadFinished starts the timer again until EndPrintAllRun. Previews
 * and runs share one archive reader and its print dialog switch. The form may be gone after an
 * answer, a dialog or a print, so a QPointer is tested again after them.
 */
#include "fClient.Printing.h"

#include "ui_fClient_Printing.h"

#include "Shared.TDIManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "cxtvnDateEdit.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "uClient.Clock.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.UnansweredCreate.h"
#include "uColor.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"
#include "uRestObjects.ResultFile.h"
#include "uSO.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// The :default rule draws the white border that makes the setDefault calls of the focus handlers
// visible.
void StyleButton(QPushButton *AButton)
{
    AButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #8b0000; color: white; border: none; padding: 4px 14px; }"
                                          "QPushButton:disabled { background-color: #c8a0a0; color: #4a1010; }"
                                          "QPushButton:hover { background-color: #a01010; }"
                                          "QPushButton:default { border: 1px solid white; }"));
}

void StyleTitle(QLabel *ALabel)
{
    QFont font = ALabel->font();
    font.setBold(true);
    ALabel->setFont(font);
}

} // namespace

// ---- TResultGridModel ----

TResultGridModel::TResultGridModel(bool AStylePrinted, QObject *AParent)
    : TtvnGridModel(AParent), FStylePrinted(AStylePrinted)
{
    // The caption is translated once, when the model is built; the column code is what GetValue
    // later receives.
    auto column = [](int ACode, const char *ACaption, bool AHidden = false) {
        TtvnGridColumn c(ACode, TranslateText(QString::fromLatin1(ACaption)));
        c.Hidden = AHidden;
        return c;
    };
    // The indexes used below are positions in this list, not item codes: the date is at position 2
    // although icDate is 3, and the check column is at 5 although icPrinted is 6. A column added
    // in front shifts them.
    std::vector<TtvnGridColumn> columns{column(icID, "ID", true),  column(icMPRID, "MPR ID", true),
                                        column(icDate, "Date"),     column(icFarmName, "Farm name"),
                                        column(icUBN, "UBN"),       column(icPrinted, "Printed")};
    // The cell value is a day number; a row without a date shows a blank cell instead of a
    // formatted zero day.
    columns[2].Format = [](const Variant &AValue) {
        return AValue.IsEmptyOrNull() ? QString() : krd::DayNumberDate(AValue.ToDouble()).toString(QStringLiteral("dd-MM-yyyy"));
    };
    // The kind is also what data and headerData test to centre this column, so they need no column
    // number.
    columns[5].Kind = TtvnGridColumnKind::ckCheck;
    SetColumns(std::move(columns));
}

// Replaces all rows in one model reset. Every pointer that Row gave out is invalid afterwards, and
// Qt's selection model drops its current row on a reset without sending currentChanged, so the
// caller must refresh the buttons itself, as LoadList does.
void TResultGridModel::SetRows(std::vector<TResultRow> ARows)
{
    beginResetModel();
    FRows = std::move(ARows);
    endResetModel();
}

// Gives null for a row outside the list, so callers can pass a "no row" number such as -1
// unchecked. The sign is tested before the cast, since -1 as size_t would be a huge number. The
// pointer leads into FRows and lasts only until the next SetRows or Clear.
const TResultRow *TResultGridModel::Row(int ARow) const
{
    return ARow >= 0 && size_t(ARow) < FRows.size() ? &FRows[size_t(ARow)] : nullptr;
}

// Looks the value up by item code, so it does not depend on the order of the columns. A row out of
// range or an unknown code gives Null.
Variant TResultGridModel::GetValue(int ARow, int AItemCode) const
{
    const TResultRow *row = Row(ARow);
    if (!row)
        return Variant::Null();
    switch (AItemCode) {
    case icID: return row->ID;
    case icMPRID: return row->MPRID;
    case icDate: return row->Date.HasValue() ? Variant(row->Date.Value()) : Variant::Null();
    case icFarmName: return row->FarmName;
    case icUBN: return row->UBN;
    case icPrinted: return Variant(row->Printed);
    default: return Variant::Null();
    }
}

// Overrides the colours of printed rows and the alignment of check cells; everything else goes to
// the base model. Only the finished grid's model is built with FStylePrinted, so the expired grid
// keeps the base colours even for a printed row.
QVariant TResultGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    // stPrinted: printed reports in the menu bar's colour with grey text.
    if (FStylePrinted && (ARole == Qt::BackgroundRole || ARole == Qt::ForegroundRole)) {
        const TResultRow *row = Row(AIndex.row());
        if (row && row->Printed)
            return ARole == Qt::BackgroundRole ? ToQColor(clMenuBar) : ToQColor(clGrayText);
    }
    if (ARole == Qt::TextAlignmentRole && AIndex.isValid() && Column(AIndex.column()).Kind == TtvnGridColumnKind::ckCheck)
        return int(Qt::AlignCenter);
    return TtvnGridModel::data(AIndex, ARole);
}

QVariant TResultGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // The section is checked against the column count before Column is asked for it.
    if (ARole == Qt::TextAlignmentRole && AOrientation == Qt::Horizontal && ASection >= 0 && ASection < columnCount()
        && Column(ASection).Kind == TtvnGridColumnKind::ckCheck)
        return int(Qt::AlignCenter);
    return TtvnGridModel::headerData(ASection, AOrientation, ARole);
}

// ---- TFrmPrinting ----

TFrmPrinting::TFrmPrinting(QWidget *AParent)
    : TfrmClientBase(AParent), ui(std::make_unique<Ui::TFrmPrinting>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmPrinting"));
    setWindowTitle(Translate(QStringLiteral("Printing")));
    // These pointers only borrow the widgets that setupUi has just created, so they can be set no
    // earlier than this.
    pnlExpired = ui->pnlExpired;
    pnlFinished = ui->pnlFinished;
    imgUp = ui->imgUp;
    imgDown = ui->imgDown;
    grdExpired = ui->grdExpired;
    grdFinished = ui->grdFinished;
    btnRemove = ui->btnRemove;
    btnPreview = ui->btnPreview;
    btnPrintAll = ui->btnPrintAll;
    btnEdit = ui->btnEdit;
    btnNew = ui->btnNew;
    btnCowcount = ui->btnCowcount;
    deCowcount = ui->deCowcount;

    ui->lblExpired->setText(Translate(QStringLiteral("Expired")));
    ui->lblFinished->setText(Translate(QStringLiteral("Finished MPR")));
    StyleTitle(ui->lblExpired);
    StyleTitle(ui->lblFinished);
    const std::pair<QPushButton *, const char *> buttons[] = {
        {btnRemove, "Remove"}, {btnPreview, "Preview"}, {btnPrintAll, "Print All"},
        {btnEdit, "Edit"},     {btnNew, "New"},         {btnCowcount, "Cowcount"}};
    for (const auto &[button, text] : buttons) {
        button->setText(Translate(QString::fromLatin1(text)));
        StyleButton(button);
        // No row is focused yet, so the buttons start disabled and the focus handlers enable them.
        button->setEnabled(false);
    }
    // The cow count depends on the date field and not on a focused row, so its button stays
    // enabled.
    btnCowcount->setEnabled(true);
    btnEdit->hide();
    btnNew->hide();
    // The expired panel starts visible, so only the arrow that hides it is shown;
    // SetExpiredVisible swaps the two.
    imgDown->hide();
    imgUp->setToolTip(Translate(QStringLiteral("Hide expired")));
    imgDown->setToolTip(Translate(QStringLiteral("Show expired")));

    deCowcount->Properties()->ShowOnlyValidDates = true;
    deCowcount->Properties()->ShowTodayButton = false;
    deCowcount->Properties()->ShowClearButton = false;
    deCowcount->Properties()->DateButtons = 0;
    deCowcount->SetDate(DateFromQt(ClientToday()).Value);

    FExpiredModel = new TResultGridModel(false, this);
    FFinishedModel = new TResultGridModel(true, this);
    // SetupGrid must run before the currentChanged connections below: setModel gives the view a
    // new selection model, and a connection made to the earlier one would never fire for these
    // rows.
    SetupGrid(grdExpired, FExpiredModel);
    SetupGrid(grdFinished, FFinishedModel);

    tmrPrintAll = new QTimer(this);
    tmrPrintAll->setObjectName(QStringLiteral("tmrPrintAll"));
    // The timer repeats by nature, but PrintAllTimer stops it first thing, so each start gives one
    // tick, a second later.
    tmrPrintAll->setInterval(1000);
    connect(tmrPrintAll, &QTimer::timeout, this, &TFrmPrinting::PrintAllTimer);

    ppArchiveReader1 = NewReportArchiveReader(this);
    ppArchiveReader1->setObjectName(QStringLiteral("ppArchiveReader1"));
    ppArchiveReader1->SetDeviceType(dtScreen);
    // The two handlers work as a pair: the printer name is kept before a print and set again when
    // the next print dialog is created, so the dialog starts from the printer used last.
    ppArchiveReader1->OnBeforePrint = [this] { FPrinterName = ppArchiveReader1->PrinterName(); };
    ppArchiveReader1->OnPrintDialogCreate = [this] { ppArchiveReader1->SetPrinterName(FPrinterName); };

    connect(btnPreview, &QPushButton::clicked, this, &TFrmPrinting::PreviewClick);
    connect(btnRemove, &QPushButton::clicked, this, &TFrmPrinting::RemoveClick);
    connect(btnPrintAll, &QPushButton::clicked, this, &TFrmPrinting::PrintAllClick);
    connect(btnCowcount, &QPushButton::clicked, this, &TFrmPrinting::CowcountClick);
    connect(imgUp, &QToolButton::clicked, this, [this] { SetExpiredVisible(false); });
    connect(imgDown, &QToolButton::clicked, this, [this] { SetExpiredVisible(true); });
    // A double click takes the same way as the Remove button, including its confirmation question.
    connect(grdExpired, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &AIndex) {
        if (AIndex.isValid())
            RemoveClick();
    });
    connect(grdExpired->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmPrinting::ExpiredFocusChanged);
    connect(grdFinished->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmPrinting::FinishedFocusChanged);
    grdExpired->SetOpenButton(btnPreview);
    grdFinished->SetOpenButton(btnPreview);
    // eventFilter sees the grids' FocusIn events only because the form is installed as their
    // filter here.
    grdExpired->installEventFilter(this);
    grdFinished->installEventFilter(this);
}

TFrmPrinting::~TFrmPrinting() = default;

void TFrmPrinting::SetupGrid(TtvnGridView *AGrid, TResultGridModel *AModel)
{
    AGrid->setModel(AModel);
    AGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    AGrid->BandedHeader()->SetBandRowVisible(false);
    AGrid->BandedHeader()->setSectionsMovable(false);
    AGrid->BandedHeader()->setHighlightSections(false);
    AGrid->BandedHeader()->setSectionResizeMode(QHeaderView::Stretch);
    AGrid->verticalHeader()->hide();
    // The two id columns are hidden only in the view; the model still holds them, and FindRow
    // looks reports up by them.
    for (int column = 0; column < AModel->columnCount(); ++column)
        AGrid->BandedHeader()->SetColumnVisible(column, !AModel->Column(column).Hidden);
}

void TFrmPrinting::AfterShow()
{
    TfrmClientBase::AfterShow();
    LoadExpired();
    // Passing false matters here: true would start the print-all timer as soon as the list is
    // loaded.
    LoadFinished(false);
}

bool TFrmPrinting::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Only one grid has a focused report: entering one clears the other's.
    if (AEvent->type() == QEvent::FocusIn && (AWatched == grdExpired || AWatched == grdFinished)) {
        TtvnGridView *other = AWatched == grdExpired ? grdFinished : grdExpired;
        // Clearing also removes the current index and not just the selection, so FocusedRow finds
        // no report in the other grid.
        other->selectionModel()->clear();
        // The buttons follow the grid entered, none of them the other grid's row.
        if (AWatched == grdExpired) {
            // Both handlers write to btnPreview, so the entered grid's handler must run last.
            // Entering the expired grid on a report, the first call turns Preview off because the
            // finished grid is now empty of focus, and the second turns Preview and Remove on. In
            // the opposite order Preview would end up disabled.
            FinishedFocusChanged();
            ExpiredFocusChanged();
        } else {
            ExpiredFocusChanged();
            FinishedFocusChanged();
        }
    }
    // The event is passed on, so the grid still handles its own focus change.
    return TfrmClientBase::eventFilter(AWatched, AEvent);
}

// Works on the source row number and not the displayed one, so the result fits the model's own row
// order. With no focused row it gives null, through the range check in Row.
const TResultRow *TFrmPrinting::FocusedRow(TtvnGridView *AGrid, TResultGridModel *AModel) const
{
    return AModel->Row(AGrid->FocusedSourceRow());
}

// A row without an ID counts as no report. Print All is left alone, since it depends on the
// finished grid only.
void TFrmPrinting::ExpiredFocusChanged()
{
    const TResultRow *row = FocusedRow(grdExpired, FExpiredModel);
    const bool hasId = row && row->ID.HasValue();
    btnRemove->setEnabled(hasId);
    btnPreview->setEnabled(hasId);
    btnPreview->setDefault(hasId);
}

void TFrmPrinting::FinishedFocusChanged()
{
    const TResultRow *row = FocusedRow(grdFinished, FFinishedModel);
    const bool hasId = row && row->ID.HasValue();
    // A finished report is not removed from here: Remove belongs to the expired grid.
    if (hasId)
        btnRemove->setEnabled(false);
    // Kept in a method of its own because the end of a run must refresh this button too, without
    // touching Preview.
    UpdatePrintAll();
    btnPreview->setEnabled(hasId);
    btnPreview->setDefault(hasId);
}

// The focused row only decides whether a run may start. The run itself begins at the first
// unprinted row: with row 3 focused and row 1 unprinted, row 1 is printed first.
void TFrmPrinting::UpdatePrintAll()
{
    const TResultRow *row = FocusedRow(grdFinished, FFinishedModel);
    btnPrintAll->setEnabled(row && row->ID.HasValue() && !row->Printed && !FPrintAllRunning);
}

void TFrmPrinting::SetExpiredVisible(bool AVisible)
{
    pnlExpired->setVisible(AVisible);
    imgUp->setVisible(AVisible);
    imgDown->setVisible(!AVisible);
}

// Translates both caption and text, so callers pass them untranslated. Messages with a farm and
// date filled in go to ShowMessageDialog directly, since ReportText has already translated them.
void TFrmPrinting::ShowMessage(const QString &ACaption, const QString &AText, TMsgDlgType AType)
{
    ShowMessageDialog(Translate(ACaption), Translate(AText), AType, {mdbOK}, mdbOK, false, 460, true);
}

void TFrmPrinting::LoadExpired()
{
    LoadList(FExpiredModel, false, false);
}

bool TFrmPrinting::LoadFinished(bool APrintAll)
{
    return LoadList(FFinishedModel, true, APrintAll);
}

// Loads one of the two lists and refreshes the buttons that depend on it. The result is true only
// when rows were put in the model; PrintMPRReport relies on that to know whether the timer was
// started for the next report.
bool TFrmPrinting::LoadList(TResultGridModel *AModel, bool AFinished, bool APrintAll)
{
    // Clearing first means that a failed load leaves an empty grid, not rows that may be out of
    // date.
    AModel->Clear();
    std::shared_ptr<IRestResult> result;
    TRestAction *action = GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/results"));
    // Both lists come from the same address; only this parameter asks for the finished one.
    if (AFinished)
        action->SetQueryParams([](const IQueryParams &AParams) { AParams->Add(QStringLiteral("PRINTED"), QStringLiteral("0")); });
    action->Get(result);
    // Without a result object there is no status to report, so this returns without a message.
    if (!result)
        return false;
    if (!result->GetSuccessful()) {
        if (AFinished && result->GetHTTPStatus() == 404)
            ShowMessage(QStringLiteral("Server"), QStringLiteral("Connection to server lost!"), mtError);
        else if (AFinished)
            ShowMessage(QStringLiteral("Finished MPR report"), QStringLiteral("There is no data!"), mtInformation);
        else if (result->GetHTTPStatus() != 404)
            ShowMessage(QStringLiteral("Expired MPR report"), QStringLiteral("There is no data!"), mtInformation);
        return false;
    }
    IList<TResultFileExt> list;
    try {
        list = ReadList<TResultFileExt>(*result);
    } catch (const std::exception &) {
        // An exception and a null list are treated alike, so one check below covers both.
        list.reset();
    }
    if (!list) {
        ShowMessage(AFinished ? QStringLiteral("Finished MPR report") : QStringLiteral("Expired MPR report"), FailureText(*result),
                    mtError);
        return false;
    }
    std::vector<TResultRow> rows;
    rows.reserve(list->size());
    for (const auto &file : *list) {
        if (!file)
            continue;
        TResultRow row;
        row.ID = file->ID;
        row.MPRID = file->MPRID;
        row.Date = file->Updated;
        row.FarmName = file->FARMNAME;
        row.UBN = file->UBN;
        // A report sent without the flag counts as unprinted, so a print-all run will pick it up.
        row.Printed = file->Printed.GetValueOrDefault(false);
        rows.push_back(std::move(row));
    }
    AModel->SetRows(std::move(rows));
    // The reset has dropped the focused row without a signal, so the handler is called by hand to
    // bring the buttons in line.
    if (AModel == FExpiredModel)
        ExpiredFocusChanged();
    else
        FinishedFocusChanged();
    // The timer starts only after the fresh rows are in place, because PrintAllTimer chooses the
    // next report by their Printed flags.
    if (APrintAll)
        tmrPrintAll->start();
    return true;
}

// Serves three actions by its flags: a preview passes true and false, a removal false and false,
// and a step of a run true and true. The call returns at once and the rest happens when the answer
// arrives.
void TFrmPrinting::PrintMPRReport(qint64 AMPRID, bool APrint, bool APrintAll)
{
    TKRDRestValidate<TResultFile> envelope;
    envelope.Data = std::make_unique<TResultFile>();
    envelope.Data->MPRID = AMPRID;
    // A removal (APrint false) is sent as Printed true, and a request for the report itself as
    // Printed false.
    envelope.Data->Printed = !APrint;
    const QString json = Serialize::ToJson(&envelope);
    // The answer may arrive after the form is closed; the QPointer then reads null, where a
    // captured this would dangle.
    const QPointer<TFrmPrinting> self(this);
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/mpr/report"))->SetContentJson(json)->PostASync(
        [self, AMPRID, APrint, APrintAll](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            if (!AResult->GetSuccessful()) {
                // A refusal handed nothing out. An answer that never came may follow a report
                // the server handed out and marked: the lists show what it stored.
                const bool lost = AnswerNeverCame(*AResult);
                if (APrintAll) {
                    // The run's own message says what became of the report.
                    if (lost)
                        AResult->SetErrorHandled(true);
                    self->StopPrintAll(lost);
                } else if (lost) {
                    self->ReloadLists();
                }
                return;
            }
            std::unique_ptr<TKRDRestValidate<TResultFile>> answer;
            try {
                answer = ReadRecord<TKRDRestValidate<TResultFile>>(*AResult);
            } catch (const std::exception &) {
                answer.reset();
            }
            // Each level of the answer may be missing, and a file of zero bytes counts as no file.
            // In a run that stops the printing; a preview without a file only reloads the lists.
            const bool hasFile = answer && answer->Data && answer->Data->FileContent && answer->Data->FileContent->Size() > 0;
            if (APrintAll) {
                // The server counts a report printed once it hands it out: a run goes on only
                // when this one really reached the printer.
                const bool printed = hasFile && self->PrintToPrinter(answer->Data->FileContent->Data());
                if (!self)
                    return;
                if (!printed) {
                    self->StopPrintAll(true);
                    return;
                }
            } else if (APrint && hasFile) {
                // A preview is printed through the print dialog, whatever a print-all run left.
                const TResultRow report = self->ShownReport(AMPRID);
                // The reader is shared with a print-all run, which may have turned the dialog off
                // for its next report. The setting is kept here and put back after the preview.
                const bool showPrintDialog = self->ppArchiveReader1->ShowPrintDialog();
                self->ppArchiveReader1->SetShowPrintDialog(true);
                self->ppArchiveReader1->SetDeviceType(dtScreen);
                self->ppArchiveReader1->SetArchive(answer->Data->FileContent->Data());
                self->ppArchiveReader1->Print();
                if (!self)
                    return;
                self->ppArchiveReader1->SetShowPrintDialog(showPrintDialog);
                self->ppArchiveReader1->ClearArchive();
                if (self->ppArchiveReader1->PrintFailed()) {
                    answer.reset();
                    self->SayPreviewNotPrinted(report);
                    return;
                }
            }
            // The file is no longer needed, so its memory is released before the lists are
            // requested again.
            answer.reset();
            self->LoadExpired();
            if (!self)
                return;
            // In a run this load is what keeps the loop going: it starts the timer for the next
            // report.
            const bool loaded = self->LoadFinished(APrintAll);
            // A run whose list cannot be loaded ends: nothing would start its next report.
            if (self && APrintAll && !loaded)
                self->EndPrintAllRun();
        });
}

void TFrmPrinting::ReloadLists()
{
    const QPointer<TFrmPrinting> self(this);
    LoadExpired();
    // LoadExpired can open a message box, and the form may be closed by the time it returns.
    if (self)
        LoadFinished(false);
}

// Searches the finished list first and returns a copy, which outlives a reload. When neither list
// has the session, the row returned has Printed false, so callers read it as not marked by the
// server.
TResultRow TFrmPrinting::ShownReport(qint64 AMPRID) const
{
    for (TResultGridModel *model : {FFinishedModel, FExpiredModel}) {
        const int row = model->FindRow(TResultGridModel::icMPRID, Variant(AMPRID));
        if (row >= 0)
            return *model->Row(row);
    }
    TResultRow none;
    none.MPRID = AMPRID;
    return none;
}

QString TFrmPrinting::ReportText(const QString &AText, const TResultRow &AReport) const
{
    const QString date = AReport.Date.HasValue()
                             ? krd::DayNumberDate(AReport.Date.Value().Value).toString(QStringLiteral("dd-MM-yyyy"))
                             : QString();
    // Both values are filled in by one arg call, so a farm name that itself contains "%2" is not
    // replaced by the date. A missing date leaves its place empty.
    return Translate(AText).arg(AReport.FarmName.GetValueOrDefault(), date);
}

void TFrmPrinting::SayPreviewNotPrinted(const TResultRow &AReport)
{
    // The server marked the report printed when it handed it out: the lists show what it
    // stored, and the user learns that the print is still to be made.
    const QPointer<TFrmPrinting> self(this);
    ReloadLists();
    // If the reloaded lists do not show the report as printed, nothing needs explaining and no
    // message appears.
    if (!self || !ShownReport(AReport.MPRID.GetValueOrDefault(0)).Printed)
        return;
    ShowMessageDialog(Translate(QStringLiteral("Preview")),
                      ReportText(QStringLiteral("The report of %1 of %2 was not printed, but the server has marked it as "
                                                "printed. Print it again with Preview."),
                                 AReport),
                      mtError, {mdbOK}, mdbOK, false, 460, true);
}

bool TFrmPrinting::PrintToPrinter(const QByteArray &AArchive)
{
    return ppArchiveReader1->PrintArchive(AArchive, window());
}

// The running flag must be cleared before UpdatePrintAll, which keeps the button disabled while it
// is set. Resetting the last session id lets a new run begin with the same report.
void TFrmPrinting::EndPrintAllRun()
{
    tmrPrintAll->stop();
    FPrintAllRunning = false;
    FPrintAllLastMPRID = 0;
    UpdatePrintAll();
    // The next print offers the print dialog again.
    ppArchiveReader1->SetShowPrintDialog(true);
}

void TFrmPrinting::StopPrintAll(bool AHandedOut)
{
    // The run is ended before the reload and the message, so no timer tick can go on with it while
    // they are open.
    EndPrintAllRun();
    const TResultRow report = FPrintAllRow;
    // The server marks a report printed once it has handed it out: the lists show what it
    // stored, and the message says it.
    bool marked = false;
    // After a plain refusal the server has marked nothing, so the lists are not loaded again and
    // the shorter message is used.
    if (AHandedOut) {
        const QPointer<TFrmPrinting> self(this);
        ReloadLists();
        if (!self)
            return;
        marked = ShownReport(report.MPRID.GetValueOrDefault(0)).Printed;
    }
    const QString text =
        marked ? ReportText(QStringLiteral("The report of %1 of %2 was not printed, but the server has marked it as printed. "
                                           "Print it with Preview. Print All has stopped."),
                            report)
               : ReportText(QStringLiteral("The report of %1 of %2 was not printed. Print All has stopped."), report);
    ShowMessageDialog(Translate(QStringLiteral("Print All")), text, mtError, {mdbOK}, mdbOK, false, 460, true);
}

// Takes the session from whichever grid has a focused report; should both have one, the finished
// grid wins because it is read last. Zero stands for no session, and then nothing is sent.
void TFrmPrinting::PreviewClick()
{
    qint64 mprId = 0;
    if (const TResultRow *row = FocusedRow(grdExpired, FExpiredModel); row && row->ID.HasValue())
        mprId = row->MPRID.GetValueOrDefault(0);
    if (const TResultRow *row = FocusedRow(grdFinished, FFinishedModel); row && row->ID.HasValue())
        mprId = row->MPRID.GetValueOrDefault(0);
    if (mprId != 0)
        PrintMPRReport(mprId, true, false);
}

void TFrmPrinting::RemoveClick()
{
    const TResultRow *row = FocusedRow(grdExpired, FExpiredModel);
    if (!row || !row->ID.HasValue())
        return;
    // The user is in the finished grid: the expired row is not the one seen focused.
    if (const TResultRow *finished = FocusedRow(grdFinished, FFinishedModel); finished && finished->ID.HasValue())
        return;
    // Both ids are copied before the question opens, since a reload meanwhile would leave the row
    // pointer dangling.
    const qint64 mprId = row->MPRID.GetValueOrDefault(0);
    const qint64 reportId = row->ID.Value();
    const QPointer<TFrmPrinting> self(this);
    // The lists may be loaded again while the question is open: the report is held by its id,
    // and one gone from the list is not removed.
    if (ShowMessageDialog(Translate(QStringLiteral("Expired")),
                          Translate(QStringLiteral("Are you sure you want to remove this MPR report!")), mtConfirmation,
                          {mdbOK, mdbCancel}, mdbOK, false, 460, true)
            != mrOk
        || !self || FExpiredModel->FindRow(TResultGridModel::icID, Variant(reportId)) < 0)
        return;
    PrintMPRReport(mprId, false, false);
}

void TFrmPrinting::PrintAllClick()
{
    // A run goes on report by report until it ends: a second one would print them twice.
    if (FPrintAllRunning)
        return;
    // The flag is set before anything else, so a second click or a focus change cannot start or
    // offer another run.
    FPrintAllRunning = true;
    btnPrintAll->setEnabled(false);
    FPrintAllLastMPRID = 0;
    ppArchiveReader1->SetSavePrinterSetup(true);
    // The dialog is on for the start of the run; PrintAllTimer turns it off once it passes a
    // printed row.
    ppArchiveReader1->SetShowPrintDialog(true);
    tmrPrintAll->start();
}

// One step of a run: finds the first unprinted report and posts it, or ends the run. It is not
// called in a loop; each successful step leads back here through LoadFinished and the timer.
void TFrmPrinting::PrintAllTimer()
{
    // Without this the repeating timer would fire again while the request is still under way and
    // post the same report twice.
    tmrPrintAll->stop();
    const TResultRow *unprinted = nullptr;
    for (int i = 0; i < FFinishedModel->RowCount(); ++i) {
        const TResultRow *row = FFinishedModel->Row(i);
        if (!row->Printed) {
            unprinted = row;
            break;
        }
        // Passing a printed row turns the dialog off. If row 1 is unprinted, the search stops
        // there and the dialog stays on; when the reloaded list shows row 1 as printed, the next
        // step passes it and prints row 2 without asking.
        ppArchiveReader1->SetShowPrintDialog(false);
    }
    // A session id of zero also ends the run, because zero means "none yet" in FPrintAllLastMPRID.
    if (!unprinted || unprinted->MPRID.GetValueOrDefault(0) == 0) {
        EndPrintAllRun();
        return;
    }
    const qint64 mprId = unprinted->MPRID.Value();
    // A report the server did not mark printed would come round again and again.
    if (mprId == FPrintAllLastMPRID) {
        EndPrintAllRun();
        ShowMessage(QStringLiteral("Print All"),
                    QStringLiteral("The report was printed but is still not marked as printed. Print All has stopped."),
                    mtWarning);
        return;
    }
    FPrintAllLastMPRID = mprId;
    // Stored as a copy because the pointer leads into the model, which the reload empties, while
    // StopPrintAll still has to name the report.
    FPrintAllRow = *unprinted;
    PrintMPRReport(mprId, true, true);
}

// For midnight on the 9th in a zone one hour ahead of UTC, a conversion would give 23:00 on the
// 8th and so ask for the wrong day.
QString TFrmPrinting::CowcountDateText(const QDate &ADate)
{
    // The day itself, not its local midnight converted to UTC.
    return ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z");
}

void TFrmPrinting::CowcountClick()
{
    if (!deCowcount->HasDate())
        return;
    const QDate day = krd::DayNumberDate(deCowcount->Date());
    const QString dateText = CowcountDateText(day);
    const QPointer<TFrmPrinting> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/invoicedata/cowcount"))
        ->SetQueryParams([dateText](const IQueryParams &AParams) { AParams->Add(QStringLiteral("date"), dateText); })
        ->GetASync([self, day](const std::shared_ptr<IRestResult> &AResult) {
            // A failed request ends here without a message from this method.
            if (!self || !AResult->GetSuccessful())
                return;
            const std::unique_ptr<TPublicResultFile> file = ReadRecord<TPublicResultFile>(*AResult);
            if (!file) {
                self->ShowMessage(QStringLiteral("Save Cowcount"), FailureText(*AResult), mtError);
                return;
            }
            // A file without a name still gets saved, under the day's default name.
            const QString name = file->FileName.HasValue() && !file->FileName.Value().isEmpty()
                                     ? file->FileName.Value()
                                     : QStringLiteral("Cowcount_%1.xls").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
            TFileDialogRequest request{fdkSave, self->Translate(QStringLiteral("Save Cowcount")), QStringLiteral("XLS file|*.xls"),
                                       QStringLiteral("xls"), name, self->window()};
            QString chosen;
            // The file dialog may stay open for long, so the form is tested again after it;
            // cancelling saves nothing.
            if (!ChooseFile(request, chosen) || !self)
                return;
            // An answer without content is saved as an empty file. The empty stream is declared
            // outside the expression so that it lives as long as the reference to it.
            TSerializableStream empty;
            const TSerializableStream &content = file->FileContent ? *file->FileContent : empty;
            if (!content.SaveToFile(chosen))
                self->ShowMessage(QStringLiteral("Save Cowcount"), QStringLiteral("The file cannot be saved."), mtError);
        });
}

void RegisterPrintingForm()
{
    RegisterFormClass<TFrmPrinting>();
}

void UnRegisterPrintingForm()
{
    UnRegisterFormClass<TFrmPrinting>();
}
