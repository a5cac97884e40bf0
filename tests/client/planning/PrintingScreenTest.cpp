// The printing screen through the tabbed-document manager against the stand-in server, with
// today fixed on both sides: the two lists and their buttons, a print-all run to a PDF printer
// without a dialog, the stop when the server does not mark a report, removing an expired
// report, the preview, and the cow-count file.

#include "ScreenTestSupport.h"
#include "StoredReport.h"
#include "journey/Journey.h"
#include "journey/PrintingJourney.h"

#include "cxtvnDateEdit.h"
#include "fClient.Printing.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "uStandInWorld.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

using Journey::MeanDifference;

// Runs the printing screen against stored reports and checks which of them are listed, fetched,
// printed, marked or removed. Opening the screen loads both lists, so a test shapes the store
// first, often with TwoFinishedReports. Hooks stand in for the preview window and the print
// dialog, while FPresenter answers and records the message boxes. Printing all is paced by a
// timer, so tests wait for the outcome and then for longer than one tick to show that nothing
// follows. The lists are keyed by report ID but requests carry the session's MPRID, and the two
// can differ: report 9 belongs to session 6.
class TPrintingScreenTest : public TScreenTest
{
protected:
    void SetUp() override
    {
        TScreenTest::SetUp();
        // Has to come before the first Open, which asks for the form by class name.
        RegisterPrintingForm();
    }
    void TearDown() override
    {
        TScreenTest::TearDown();
        // Kept until after the base tear-down, so the class is still known while the base fixture
        // cleans up.
        UnRegisterPrintingForm();
    }

    // Does not wait: the tests read both lists straight away, so they have to be loaded when Open
    // returns. The check here does not end the test, and callers have to ASSERT the pointer.
    TFrmPrinting *OpenPrinting()
    {
        TFrmPrinting *screen = Open<TFrmPrinting>(16, QStringLiteral("TFrmPrinting"), QStringLiteral("Printing"));
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Gives the model row of a report, or -1 when it is not listed. A row without an ID counts as
    // 0, so 0 is no useful value to search for.
    static int RowOfID(TResultGridModel *AModel, qint64 AID)
    {
        for (int row = 0; row < AModel->RowCount(); ++row)
            if (AModel->Row(row)->ID.GetValueOrDefault(0) == AID)
                return row;
        return -1;
    }
    // The order is the model's own, so comparing with a literal list checks the sorting as well as
    // the content.
    static QList<qint64> IDs(TResultGridModel *AModel)
    {
        QList<qint64> ids;
        for (int row = 0; row < AModel->RowCount(); ++row)
            ids << AModel->Row(row)->ID.GetValueOrDefault(0);
        return ids;
    }
    // Finished reports [printed (session 1), unprinted (session 2)] and one expired report.
    void TwoFinishedReports()
    {
        // Replaces the demo reports altogether, so it has to run before the screen is opened.
        // Report 1 is 55 days old and printed, report 2 is 2 days old and unprinted, and both
        // count as finished; at 500 days report 9 falls in the expired list.
        Store().SetValue(QStringLiteral("resultfiles"),
                         QJsonArray{StoredReport(1, 1, 1, Day().addDays(-55), true, QStringLiteral("Hoeve De Linde")),
                                    StoredReport(2, 2, 1, Day().addDays(-2), false, QStringLiteral("Hoeve De Linde")),
                                    StoredReport(9, 6, 3, Day().addDays(-500), false, QStringLiteral("Zuiderhoeve"))});
    }
};

TEST_F(TPrintingScreenTest, ListsSplitExpiredAndFinishedAndButtonsFollowTheFocusedReport)
{
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    // One request for each list: the first carries no query, the last asks for the finished
    // reports with PRINTED=0. That value does not leave out printed reports, as report 1 is
    // printed and still listed below.
    EXPECT_EQ(Requests("GET", QStringLiteral("/results")).size(), 2);
    const QJsonObject finishedQuery = Requests("GET", QStringLiteral("/results")).last().value(QStringLiteral("query")).toObject();
    EXPECT_EQ(finishedQuery.value(QStringLiteral("PRINTED")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(Requests("GET", QStringLiteral("/results")).first().value(QStringLiteral("query")).toObject().isEmpty());

    // The demo world: report 4 is expired; 1 printed, 2 and 3 unprinted are finished.
    EXPECT_EQ(IDs(screen->ExpiredModel()), (QList<qint64>{4}));
    EXPECT_EQ(IDs(screen->FinishedModel()), (QList<qint64>{1, 2, 3}));
    // No report is focused after opening, so there is nothing for these buttons to act on.
    for (QPushButton *button : {screen->btnRemove, screen->btnPreview, screen->btnPrintAll})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_FALSE(screen->btnEdit->isVisibleTo(screen));
    EXPECT_FALSE(screen->btnNew->isVisibleTo(screen));
    EXPECT_EQ(krd::DayNumberDate(screen->deCowcount->Date()), Day());
    // The waits of 1300 ms in the print-all tests are chosen to outlast one tick of this interval;
    // a longer interval would make them prove nothing.
    EXPECT_EQ(screen->tmrPrintAll->interval(), 1000);
    EXPECT_FALSE(screen->tmrPrintAll->isActive());

    // Printed rows take stPrinted; the check column reads the flag.
    TResultGridModel *finished = screen->FinishedModel();
    const int printedColumn = finished->ColumnOfItemCode(TResultGridModel::icPrinted);
    for (int row = 0; row < finished->RowCount(); ++row) {
        const bool printed = finished->Row(row)->Printed;
        // Printed rows have a background of their own, while for the others the role gives an
        // invalid value. Any visible column would show the row style; the flag itself is read from
        // the check column.
        EXPECT_EQ(finished->index(row, 3).data(Qt::BackgroundRole).isValid(), printed);
        EXPECT_EQ(finished->index(row, printedColumn).data(Qt::CheckStateRole).toInt(), printed ? Qt::Checked : Qt::Unchecked);
    }
    const int dateColumn = finished->ColumnOfItemCode(TResultGridModel::icDate);
    EXPECT_EQ(finished->index(RowOfID(finished, 2), dateColumn).data().toString(), Day().addDays(-2).toString(QStringLiteral("dd-MM-yyyy")));

    struct TCase
    {
        qint64 ID;
        bool PrintAll;
    };
    // Report 1 is already printed, so it leaves Print All off, while the unprinted report 2 turns
    // it on. Preview is available for both.
    for (const TCase &c : {TCase{1, false}, TCase{2, true}}) {
        screen->grdFinished->setCurrentIndex(finished->index(RowOfID(finished, c.ID), 3));
        EXPECT_EQ(screen->btnPrintAll->isEnabled(), c.PrintAll) << c.ID;
        EXPECT_TRUE(screen->btnPreview->isEnabled());
        EXPECT_TRUE(screen->btnPreview->isDefault());
    }
    screen->grdExpired->setCurrentIndex(screen->ExpiredModel()->index(0, 3));
    EXPECT_TRUE(screen->btnRemove->isEnabled());

    // Entering a grid clears the other's focused report.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(screen->grdExpired, &focusIn);
    // -1 means that no report is focused, so the buttons cannot act on a report in the grid the
    // user has left.
    EXPECT_EQ(screen->grdFinished->FocusedSourceRow(), -1);

    // The two images take turns: folding the expired panel away brings up the one that unfolds it.
    screen->imgUp->click();
    EXPECT_FALSE(screen->pnlExpired->isVisibleTo(screen));
    EXPECT_TRUE(screen->imgDown->isVisibleTo(screen));
    screen->imgDown->click();
    EXPECT_TRUE(screen->pnlExpired->isVisibleTo(screen));
    Screenshot(FMain.get(), QStringLiteral("printing"));
}

TEST_F(TPrintingScreenTest, PrintAllPrintsTheUnprintedReportToThePrinterWithoutADialog)
{
    TwoFinishedReports();
    int dialogs = 0;
    int previews = 0;
    // The dialog hook answers Rejected, so a dialog that did open would not only be counted but
    // would also cancel the run.
    TReportArchiveHooksScope hooks([&previews](const QByteArray &) { ++previews; },
                                   [&dialogs](QPrintDialog &) { ++dialogs; return int(QDialog::Rejected); });
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(IDs(screen->FinishedModel()), (QList<qint64>{1, 2}));
    const QString output = FFolder.filePath(QStringLiteral("printed.pdf"));
    // The printer setup belongs to the reader on this screen, so it can be set only after opening.
    // PDF output makes the run work on a machine without a printer.
    screen->ppArchiveReader1->PrinterSetup().setOutputFormat(QPrinter::PdfFormat);
    screen->ppArchiveReader1->PrinterSetup().setOutputFileName(output);

    // Row 1 is report 2, the unprinted one, which enables the button.
    screen->grdFinished->setCurrentIndex(screen->FinishedModel()->index(1, 3));
    ASSERT_TRUE(screen->btnPrintAll->isEnabled());
    screen->btnPrintAll->click();
    EXPECT_TRUE(screen->tmrPrintAll->isActive());
    // A file with content is not enough, as the run may still be going; the timer must have
    // stopped as well.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(output).size() > 0 && !screen->tmrPrintAll->isActive(); }));
    QTest::qWait(1300);   // one more tick would print again
    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/report"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject data = BodyOf(posts.first()).value(QStringLiteral("Data")).toObject();
    // Session 2 is the only one fetched, since report 1 is already printed. The default of true
    // below makes an absent Printed field fail the check. The request says false and yet the row
    // is printed after the reload, so the marking is done by the server.
    EXPECT_EQ(data.value(QStringLiteral("MPRID")).toInt(), 2);
    EXPECT_FALSE(data.value(QStringLiteral("Printed")).toBool(true));
    EXPECT_EQ(dialogs, 0) << "the printed first row switched the dialog off";
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(screen->FinishedModel()->Row(1)->Printed) << "the lists were loaded again";
    EXPECT_TRUE(FPresenter->Records.isEmpty());

    // The printed file shows the report the server handed out.
    const std::optional<TStandInReport> report = StandInSessionReport(Store(), 2);
    // The expected page is built from the same stored session, so it follows the demo data.
    ASSERT_TRUE(report.has_value());
    TReportArchiveDocument archive;
    ASSERT_TRUE(archive.Load(StandInReportPdf(*report)));
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TReportArchiveDocument printed;
    ASSERT_TRUE(printed.Load(file.readAll()));
    EXPECT_EQ(printed.PageCount(), archive.PageCount());
    const QImage expected = RenderArchivePage(archive.Document(), 0, 40);
    const QImage actual = RenderArchivePage(printed.Document(), 0, 40);
    // Printing draws the page anew, so the pictures are close but not identical and a small mean
    // difference is allowed.
    EXPECT_LT(MeanDifference(expected, actual), 6.0);
    // A blank page of the same size serves as a control: it has to be further from the expected
    // page than the printed one, or the limit above would not tell them apart.
    QImage blank(expected.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_GT(MeanDifference(expected, blank), MeanDifference(expected, actual)) << "the comparison tells a page from a blank one";
}

TEST_F(TPrintingScreenTest, PrintAllStopsWhenTheServerDoesNotMarkTheReport)
{
    TwoFinishedReports();
    // With marking off, report 2 is still unprinted after it has been printed. A run that simply
    // took the next unprinted report would then print the same one at each tick.
    Store().SetValue(QStringLiteral("resultfiles.marking"), false);
    TReportArchiveHooksScope hooks([](const QByteArray &) {}, [](QPrintDialog &) { return int(QDialog::Rejected); });
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    screen->ppArchiveReader1->PrinterSetup().setOutputFormat(QPrinter::PdfFormat);
    screen->ppArchiveReader1->PrinterSetup().setOutputFileName(FFolder.filePath(QStringLiteral("again.pdf")));
    // No row is focused here, so the button is enabled by hand; the run finds its reports without
    // a focused row.
    screen->btnPrintAll->setEnabled(true);
    screen->btnPrintAll->click();
    ASSERT_TRUE(WaitFor([&] { return !FPresenter->Records.isEmpty(); }));
    EXPECT_EQ(FPresenter->Records.last().Caption, QStringLiteral("Print All"));
    EXPECT_TRUE(FPresenter->Records.last().Text.contains(QStringLiteral("stopped")));
    QTest::qWait(1300);
    // The wait has outlasted another tick, so a single post shows that the report was not fetched
    // again.
    EXPECT_EQ(Requests("POST", QStringLiteral("/mpr/report")).size(), 1);
    EXPECT_FALSE(screen->tmrPrintAll->isActive());
}

TEST_F(TPrintingScreenTest, PrintAllStopsAtAReportThatIsNotPrintedAndNamesIt)
{
    // The failures strike at different points: an unreadable report right after it is fetched, a
    // cancelled dialog before printing, a failing printer after the dialog was accepted. In the
    // last two the server has already handed the report out, which decides the marking checked
    // below.
    enum TFailure { fPrinterFails, fDialogCancelled, fNoReadableReport };
    struct TCase
    {
        const char *Name;
        TFailure Failure;
    };
    const TCase cases[] = {{"the printer fails", fPrinterFails},
                           {"the print dialog is cancelled", fDialogCancelled},
                           {"the report cannot be shown", fNoReadableReport}};
    const QString farm = QStringLiteral("Hoeve De Linde");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Closes the screen of the round before, so that this round opens a new one that loads the
        // lists from the store set below and has a fresh printer setup.
        FManager->CloseAllTabs(false, true, -1);
        // Both reports are unprinted, so no printed first row switches the dialog off. Report 3 is
        // there to be fetched if the run fails to stop at report 2.
        Store().SetValue(QStringLiteral("resultfiles"),
                         QJsonArray{StoredReport(2, 2, 1, Day().addDays(-2), false, farm),
                                    StoredReport(3, 3, 3, Day().addDays(-1), false, QStringLiteral("Zuiderhoeve"))});
        Server().ClearLog();
        FPresenter->Records.clear();
        const QString output = FFolder.filePath(QStringLiteral("run.pdf"));
        // A file left by another round would spoil the check that nothing was printed.
        QFile::remove(output);
        if (c.Failure == fNoReadableReport) {
            // The answer looks like a success, with status 200 and code 0, but the decoded content
            // is plain text and not a PDF. The failure therefore shows only when the client tries
            // to load it.
            TStandInFault fault = TStandInFault::StatusJson(
                "POST", QStringLiteral("/mpr/report"), 200,
                QJsonObject{{QStringLiteral("Code"), 0},
                            {QStringLiteral("Message"), QString()},
                            {QStringLiteral("Kind"), 0},
                            {QStringLiteral("Data"),
                             QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TResultFile")},
                                         {QStringLiteral("MPRID"), 2},
                                         {QStringLiteral("FileContent"), QString::fromLatin1(QByteArray("no report").toBase64())}}}});
            // Limits the fault to the first fetch, so a run that went on would get a real report.
            fault.Calls = 1;
            Server().AddFault(fault);
        }
        // The user's choice in the print dialog of the run's first report.
        TReportArchiveHooksScope hooks([](const QByteArray &) {}, [&c, &output](QPrintDialog &ADialog) {
            if (c.Failure == fDialogCancelled)
                return int(QDialog::Rejected);
            ADialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            // The folder does not exist, so the printer cannot open its output although the dialog
            // was accepted.
            ADialog.printer()->setOutputFileName(c.Failure == fPrinterFails ? QStringLiteral("/nonexistent/folder/run.pdf") : output);
            return int(QDialog::Accepted);
        });
        TFrmPrinting *screen = OpenPrinting();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(IDs(screen->FinishedModel()), (QList<qint64>{2, 3}));

        Journey::ClickCell(screen->grdFinished, Journey::SourceCell(screen->grdFinished, 0, TResultGridModel::icFarmName));
        ASSERT_TRUE(screen->btnPrintAll->isEnabled());
        Journey::Click(screen->btnPrintAll);
        // The whole record is searched, not just the last entry, because another message may come
        // before or after this one.
        ASSERT_TRUE(WaitFor([&] {
            return std::any_of(FPresenter->Records.cbegin(), FPresenter->Records.cend(),
                               [](const auto &ARecord) { return ARecord.Caption == QStringLiteral("Print All"); });
        })) << Messages().join(QLatin1Char('|')).toStdString();
        QTest::qWait(1300);   // a run that went on would fetch the next report now

        // The wait above has established that such a message exists, so the result can be
        // dereferenced without comparing it with the end.
        const auto stop = std::find_if(FPresenter->Records.cbegin(), FPresenter->Records.cend(),
                                       [](const auto &ARecord) { return ARecord.Caption == QStringLiteral("Print All"); });
        EXPECT_TRUE(stop->Text.contains(farm)) << stop->Text.toStdString();
        EXPECT_TRUE(stop->Text.contains(Day().addDays(-2).toString(QStringLiteral("dd-MM-yyyy")))) << stop->Text.toStdString();
        EXPECT_EQ(stop->Request.DlgType, mtError);
        const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/report"));
        ASSERT_EQ(posts.size(), 1) << "the run stopped at the report it could not print";
        EXPECT_EQ(BodyOf(posts.first()).value(QStringLiteral("Data")).toObject().value(QStringLiteral("MPRID")).toInt(), 2);
        EXPECT_FALSE(screen->tmrPrintAll->isActive());
        // The size of a file that does not exist is 0, so this covers both no file and an empty
        // one.
        EXPECT_FALSE(QFileInfo(output).size() > 0) << "nothing reached paper";
        // The rows show what the server stored: a report it handed out is marked printed (and
        // the message says so), one it did not hand out stays unprinted. Either can be printed
        // again from its preview.
        const bool marked = Store().Find(QStringLiteral("resultfiles"), QStringLiteral("ID"), QJsonValue(2)).value(QStringLiteral("Printed")).toBool();
        EXPECT_EQ(marked, c.Failure != fNoReadableReport);
        EXPECT_EQ(stop->Text.contains(QStringLiteral("marked it as printed")), marked) << stop->Text.toStdString();
        const int printed = screen->FinishedModel()->ColumnOfItemCode(TResultGridModel::icPrinted);
        // Each row is compared with the store, not with fixed values, so report 3 is checked too.
        // The same row number is used for the model and for the view, which assumes that both have
        // the same order.
        for (int row = 0; row < screen->FinishedModel()->RowCount(); ++row) {
            const bool stored = Store().Find(QStringLiteral("resultfiles"), QStringLiteral("ID"), QJsonValue(screen->FinishedModel()->Row(row)->ID.Value()))
                                    .value(QStringLiteral("Printed")).toBool();
            EXPECT_EQ(screen->grdFinished->model()->index(row, printed).data(Qt::CheckStateRole).toInt(),
                      int(stored ? Qt::Checked : Qt::Unchecked)) << row;
        }
        // Focuses the report again so that the buttons follow its reloaded state: once marked,
        // report 2 no longer enables Print All but can still be previewed.
        Journey::ClickCell(screen->grdFinished, Journey::SourceCell(screen->grdFinished, 0, TResultGridModel::icFarmName));
        EXPECT_EQ(screen->btnPrintAll->isEnabled(), !marked);
        EXPECT_TRUE(screen->btnPreview->isEnabled());
    }
}

TEST_F(TPrintingScreenTest, RemoveMarksTheExpiredReportAndClearsItsRow)
{
    TwoFinishedReports();
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(IDs(screen->ExpiredModel()), (QList<qint64>{9}));
    screen->grdExpired->setCurrentIndex(screen->ExpiredModel()->index(0, 3));

    // Cancel comes first, to show that the question alone sends nothing; the first post found
    // further down must then stem from the confirmed click.
    FPresenter->Answers.push_back(mrCancel);
    screen->btnRemove->click();
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("Are you sure you want to remove this MPR report!"));
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtConfirmation);
    EXPECT_TRUE(Requests("POST", QStringLiteral("/mpr/report")).isEmpty());

    FPresenter->Answers.push_back(mrOk);
    screen->btnRemove->click();
    ASSERT_TRUE(WaitFor([&] { return screen->ExpiredModel()->RowCount() == 0; }));
    const QJsonObject data = BodyOf(Requests("POST", QStringLiteral("/mpr/report")).first()).value(QStringLiteral("Data")).toObject();
    // Report 9 is addressed by its session, 6. Removing is posted as Printed true to the same path
    // that printing and previewing use with false; no DELETE request is involved.
    EXPECT_EQ(data.value(QStringLiteral("MPRID")).toInt(), 6);
    EXPECT_TRUE(data.value(QStringLiteral("Printed")).toBool());
    EXPECT_EQ(IDs(screen->FinishedModel()), (QList<qint64>{1, 2})) << "both lists were loaded again";
}

TEST_F(TPrintingScreenTest, PreviewOpensTheFinishedGridsReport)
{
    TwoFinishedReports();
    QList<QByteArray> shown;
    TReportArchiveHooksScope hooks([&shown](const QByteArray &AArchive) { shown << AArchive; });
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    // Both grids with a focused report: the finished grid's wins.
    screen->grdExpired->setCurrentIndex(screen->ExpiredModel()->index(0, 3));
    screen->grdFinished->setCurrentIndex(screen->FinishedModel()->index(1, 3));
    screen->btnPreview->click();
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
    // The session tells the grids apart: 2 is the focused finished report, whereas the expired one
    // would have sent 6.
    const QJsonObject data = BodyOf(Requests("POST", QStringLiteral("/mpr/report")).first()).value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("MPRID")).toInt(), 2);
    EXPECT_FALSE(data.value(QStringLiteral("Printed")).toBool(true));
    TReportArchiveDocument archive;
    ASSERT_TRUE(archive.Load(shown.first()));
    EXPECT_TRUE(archive.Document().getAllText(0).text().contains(QStringLiteral("Hoeve De Linde")));
    EXPECT_TRUE(screen->ppArchiveReader1->Archive().isEmpty());
    // A preview has to leave the reader set to the screen and not to a printer.
    EXPECT_EQ(screen->ppArchiveReader1->DeviceType(), dtScreen);
}

TEST_F(TPrintingScreenTest, CowcountSavesTheServedFileUnderTheChosenName)
{
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    // A fixed day, so that the query and the proposed file name can be written out below.
    const QDate day(2020, 11, 18);
    screen->deCowcount->SetDate(DateFromQt(day).Value);

    // What the server serves for the day.
    std::shared_ptr<IRestResult> served;
    // Asks the server directly for the same day, to have the expected bytes at hand. The result is
    // read in the next statement, so this Get has to complete before it returns.
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/invoicedata/cowcount"))
        ->SetQueryParams([](const IQueryParams &AParams) { AParams->Add(QStringLiteral("date"), QStringLiteral("2020-11-18T00:00:00.000Z")); })
        ->Get(served);
    ASSERT_TRUE(served && served->GetSuccessful());
    // The file comes as Base64 text within the JSON answer, so it is decoded before comparing.
    const QByteArray bytes = QByteArray::fromBase64(
        QJsonDocument::fromJson(served->GetContent().toUtf8()).object().value(QStringLiteral("FileContent")).toString().toLatin1());
    ASSERT_FALSE(bytes.isEmpty());

    struct TCase
    {
        bool NullName;
        QString File;
    };
    // The order matters: the null name stays in the store once it is set, so the case with a
    // served name has to run first.
    for (const TCase &c : {TCase{false, QStringLiteral("named.xls")}, TCase{true, QStringLiteral("unnamed.xls")}}) {
        if (c.NullName)
            Store().SetValue(QStringLiteral("cowcount.filename"), QJsonValue::Null);
        Server().ClearLog();
        const QString target = FFolder.filePath(c.File);
        // Queued before the click, as the presenter hands it out as the name the user chose. It
        // differs from the proposed name, which shows that the choice is the one used.
        FPresenter->FileNames.push_back(target);
        screen->btnCowcount->click();
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(target); })) << c.File.toStdString();
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
        // A reference into the presenter's list, so it is read before the next click can add a
        // record.
        const TFileDialogRequest &request = FPresenter->Records.last().FileRequest;
        EXPECT_EQ(request.Kind, fdkSave);
        EXPECT_EQ(request.FileName, QStringLiteral("Cowcount_2020-11-18.xls")) << "null name: the day's default name";
        EXPECT_EQ(request.Title, QStringLiteral("Save Cowcount"));
        EXPECT_EQ(request.DefaultExt, QStringLiteral("xls"));
        EXPECT_EQ(request.Filter, QStringLiteral("XLS file|*.xls"));
        const QList<QJsonObject> gets = Requests("GET", QStringLiteral("/invoicedata/cowcount"));
        ASSERT_EQ(gets.size(), 1);
        EXPECT_EQ(gets.first().value(QStringLiteral("query")).toObject().value(QStringLiteral("date")).toString(),
                  QStringLiteral("2020-11-18T00:00:00.000Z"));
    }

    // A cancelled dialog saves nothing.
    const qsizetype records = FPresenter->Records.size();
    screen->btnCowcount->click();
    ASSERT_TRUE(WaitFor([&] { return FPresenter->Records.size() > records; }));
    EXPECT_EQ(FPresenter->Records.last().Kind, TRecordingMessagePresenter::rkFileDialog);
}

TEST_F(TPrintingScreenTest, FailedListsShowTheirMessages)
{
    struct TCase
    {
        bool Finished;
        int Status;
        QString Caption;   // empty: no message
        QString Text;
    };
    // The same status means different things for the two lists: 404 is silent for the expired list
    // but a lost connection for the finished one. The other statuses say that there is no data,
    // under the caption of the list concerned.
    const TCase cases[] = {
        {false, 404, QString(), QString()},
        {false, 500, QStringLiteral("Expired MPR report"), QStringLiteral("There is no data!")},
        {true, 404, QStringLiteral("Server"), QStringLiteral("Connection to server lost!")},
        {true, 403, QStringLiteral("Finished MPR report"), QStringLiteral("There is no data!")},
    };
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Finished ? "finished " : "expired ") << c.Status);
        FPresenter->Records.clear();
        TStandInFault fault = TStandInFault::StatusJson("GET", QStringLiteral("/results"), c.Status, QJsonObject());
        // Both lists are read from the same path, so the fault is limited to one call and only the
        // list loaded next is affected.
        fault.Calls = 1;
        Server().AddFault(fault);
        if (c.Finished)
            screen->LoadFinished(false);
        else
            screen->LoadExpired();
        // The lists were filled when the screen opened, so an empty one shows that a failed load
        // clears the old rows.
        EXPECT_EQ((c.Finished ? screen->FinishedModel() : screen->ExpiredModel())->RowCount(), 0);
        if (c.Caption.isEmpty()) {
            EXPECT_TRUE(FPresenter->Records.isEmpty());
            // Without a message there is no first record to look at.
            continue;
        }
        ASSERT_EQ(FPresenter->Records.size(), 1);
        EXPECT_EQ(FPresenter->Records.first().Caption, c.Caption);
        EXPECT_EQ(FPresenter->Records.first().Text, c.Text);
    }
}

// Needs no screen, as the function is static. Turning local midnight into UTC would move the day:
// at one hour ahead, 18 November 2020 would become 2020-11-17T23:00. The text has to keep the
// chosen day and put midnight after it.
TEST(TPrintingCowcountDate, IsTheDayItselfInTheUtcForm)
{
    EXPECT_EQ(TFrmPrinting::CowcountDateText(QDate(2020, 11, 18)), QStringLiteral("2020-11-18T00:00:00.000Z"));
    // The day the clocks go forward in much of Europe, when the offset from UTC changes within the
    // day.
    EXPECT_EQ(TFrmPrinting::CowcountDateText(QDate(2021, 3, 28)), QStringLiteral("2021-03-28T00:00:00.000Z"));
}

} // namespace
