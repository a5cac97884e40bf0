// The printing screen as a user prints with it: a print through the dialog after one that could
// not start, a preview whose print fails, Print All to a PDF file, Print All clicked again
// while a report is slow to come, and a report whose answer never came. Judged by the files
// printed, what the server handed out and marked, and what the lists then show.

#include "journey/Journey.h"
#include "journey/PrintingJourney.h"
#include "planning/StoredReport.h"

#include "fClient.Printing.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

using namespace Journey;

// Long enough for a loaded machine to send the request before it.
constexpr int RequestDeadlineMs = 2000;

const QString FarmA = QStringLiteral("Hoeve De Linde");
const QString FarmB = QStringLiteral("Melkveebedrijf Van Dijk");
const QString FarmC = QStringLiteral("Zuiderhoeve");

QByteArray ReadFile(const QString &AFile)
{
    QFile file(AFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PrintRunJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        RegisterPrintingForm();
    }
    void TearDown() override
    {
        TJourneyTest::TearDown();
        UnRegisterPrintingForm();
    }

    TFrmPrinting *OpenPrinting()
    {
        auto *screen = Open<TFrmPrinting>(16, QStringLiteral("TFrmPrinting"), QStringLiteral("Printing"));
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    // Finished reports of three sessions with results, the first maybe printed before.
    void ThreeReports(bool AFirstPrinted)
    {
        Store().SetValue(QStringLiteral("resultfiles"),
                         QJsonArray{StoredReport(2, 2, 1, Day().addDays(-2), AFirstPrinted, FarmA),
                                    StoredReport(3, 4, 2, Day().addDays(-3), false, FarmB),
                                    StoredReport(4, 6, 3, Day().addDays(-4), false, FarmC)});
    }

    bool StoredPrinted(qint64 AReportID)
    {
        return Store().Find(QStringLiteral("resultfiles"), QStringLiteral("ID"), QJsonValue(AReportID)).value(QStringLiteral("Printed")).toBool();
    }

    QList<qint64> HandedOut()
    {
        QList<qint64> ids;
        for (const QJsonObject &post : Requests("POST", QStringLiteral("/mpr/report")))
            ids << qint64(BodyOf(post).value(QStringLiteral("Data")).toObject().value(QStringLiteral("MPRID")).toDouble());
        return ids;
    }

    QString MessageOf(const QString &ACaption)
    {
        for (const auto &record : FPresenter->Records)
            if (record.Caption == ACaption)
                return record.Text;
        return QString();
    }

    // The file holds the report the server hands out for the session, page by page.
    void ExpectReport(const QString &AFile, qint64 AMPRID)
    {
        SCOPED_TRACE(AFile.toStdString());
        const std::optional<TStandInReport> report = StandInSessionReport(Store(), AMPRID);
        ASSERT_TRUE(report.has_value());
        TReportArchiveDocument expected, printed;
        ASSERT_TRUE(expected.Load(StandInReportPdf(*report)));
        ASSERT_TRUE(printed.Load(ReadFile(AFile))) << "no readable PDF";
        EXPECT_EQ(printed.PageCount(), expected.PageCount());
        const QImage want = RenderArchivePage(expected.Document(), 0, 40);
        const QImage got = RenderArchivePage(printed.Document(), 0, 40);
        EXPECT_LT(MeanDifference(want, got), 6.0);
    }

    // Every PDF file in the test's folder.
    QStringList PdfFiles() const
    {
        return QDir(FFolder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
};

TEST_F(PrintRunJourneyTest, APrintThroughTheDialogToAFileWorksAfterAPrintThatCouldNotStart)
{
    ThreeReports(true);
    int dialogs = 0;
    QStringList offered;
    const QString pdf = FFolder.filePath(QStringLiteral("chosen.pdf"));
    TReportArchiveHooksScope hooks(nullptr, [&](QPrintDialog &ADialog) {
        ++dialogs;
        offered << ADialog.printer()->outputFileName();
        ADialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        ADialog.printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    // The kept setup's printer is not there: a print on it cannot start.
    screen->ppArchiveReader1->PrinterSetup().setPrinterName(QStringLiteral("No printer of this name"));

    // The first report was printed before: Print All goes straight to that printer.
    ClickReport(screen, 3);
    ASSERT_TRUE(screen->btnPrintAll->isEnabled());
    Click(screen->btnPrintAll);
    ASSERT_TRUE(WaitUntil([&] { return !MessageOf(QStringLiteral("Print All")).isEmpty(); }))
        << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(HandedOut(), (QList<qint64>{4}));
    EXPECT_TRUE(MessageOf(QStringLiteral("Print All")).contains(QStringLiteral("marked it as printed")));
    EXPECT_TRUE(ShownPrinted(screen, 3));

    // The report printed from its preview through the dialog, to a file.
    FPresenter->Records.clear();
    ClickReport(screen, 3);
    PreviewAndPrint(screen);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(FPresenter->Records.isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    ExpectReport(pdf, 4);

    // And the next one, whose dialog offers the file chosen last.
    FPresenter->Records.clear();
    QFile::remove(pdf);
    ClickReport(screen, 4);
    PreviewAndPrint(screen);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(offered.value(1), pdf);
    EXPECT_TRUE(FPresenter->Records.isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    ExpectReport(pdf, 6);
}

TEST_F(PrintRunJourneyTest, APreviewWhosePrintFailsSaysWhatTheServerMarked)
{
    for (const bool marking : {true, false}) {
        SCOPED_TRACE(marking ? "the server marks a report handed out" : "the server marks nothing");
        FManager->CloseAllTabs(false, true, -1);
        ThreeReports(false);
        Store().SetValue(QStringLiteral("resultfiles.marking"), marking);
        Server().ClearLog();
        FPresenter->Records.clear();
        TReportArchiveHooksScope hooks(nullptr, PrintToPdf(QStringLiteral("/nonexistent/folder/report.pdf")));
        TFrmPrinting *screen = OpenPrinting();
        ASSERT_NE(screen, nullptr);
        ClickReport(screen, 3);
        PreviewAndPrint(screen);
        EXPECT_EQ(HandedOut(), (QList<qint64>{4}));
        EXPECT_TRUE(Messages().contains(QStringLiteral("The report cannot be printed."))) << Messages().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(StoredPrinted(3), marking);
        EXPECT_EQ(ShownPrinted(screen, 3), marking) << "the lists show what the server stored";
        const QString said = MessageOf(QStringLiteral("Preview"));
        EXPECT_EQ(said.contains(QStringLiteral("marked it as printed")), marking) << Messages().join(QLatin1Char('|')).toStdString();
        if (marking) {
            EXPECT_TRUE(said.contains(FarmB)) << said.toStdString();
            EXPECT_TRUE(said.contains(Day().addDays(-3).toString(QStringLiteral("dd-MM-yyyy")))) << said.toStdString();
        }
    }
}

TEST_F(PrintRunJourneyTest, PrintAllToAFileKeepsEveryReportInAFileOfItsOwn)
{
    ThreeReports(false);
    int dialogs = 0;
    const QString pdf = FFolder.filePath(QStringLiteral("run.pdf"));
    TReportArchiveHooksScope hooks(nullptr, PrintToPdf(pdf, &dialogs));
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    ClickReport(screen, 2);
    Click(screen->btnPrintAll);
    ASSERT_TRUE(WaitUntil([&] { return StoredPrinted(4) && !screen->tmrPrintAll->isActive() && ShownPrinted(screen, 4); }));
    QTest::qWait(1300);   // a run that went on would ask again now
    EXPECT_EQ(HandedOut(), (QList<qint64>{2, 4, 6}));
    EXPECT_EQ(dialogs, 1) << "the dialog of the run's first report";
    EXPECT_TRUE(FPresenter->Records.isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    const QStringList files = PdfFiles();
    ASSERT_EQ(files.size(), 3) << files.join(QLatin1Char('|')).toStdString();
    // The chosen file holds the first report; each later one has a file of its own beside it.
    ExpectReport(pdf, 2);
    QStringList others = files;
    others.removeAll(QStringLiteral("run.pdf"));
    ASSERT_EQ(others.size(), 2);
    QList<qint64> found;
    for (const QString &file : others) {
        TReportArchiveDocument printed;
        ASSERT_TRUE(printed.Load(ReadFile(FFolder.filePath(file)))) << file.toStdString();
        // The report it looks most like (the reports differ in a few lines only).
        const QImage got = RenderArchivePage(printed.Document(), 0, 100);
        qint64 closest = 0;
        double least = 6.0;
        for (const qint64 mprId : {qint64(2), qint64(4), qint64(6)}) {
            TReportArchiveDocument expected;
            ASSERT_TRUE(expected.Load(StandInReportPdf(*StandInSessionReport(Store(), mprId))));
            const double difference = MeanDifference(RenderArchivePage(expected.Document(), 0, 100), got);
            if (difference < least) {
                least = difference;
                closest = mprId;
            }
        }
        found << closest;
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QList<qint64>{4, 6})) << "each later report in a file of its own";
}

TEST_F(PrintRunJourneyTest, PrintAllClickedAgainWhileAReportIsSlowAsksForNothingTwice)
{
    ThreeReports(false);
    Server().AddFault(LateAnswer("POST", QStringLiteral("/mpr/report"), 5000));
    int dialogs = 0;
    TReportArchiveHooksScope hooks(nullptr, PrintToPdf(FFolder.filePath(QStringLiteral("slow.pdf")), &dialogs));
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    ClickReport(screen, 2);
    Click(screen->btnPrintAll);
    ASSERT_TRUE(WaitUntil([&] { return HandedOut().size() == 1; }));
    // The user clicks Print All again while the first report is on its way, twice.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(screen->btnPrintAll, Qt::LeftButton, Qt::NoModifier, screen->btnPrintAll->rect().center());
        QTest::qWait(1500);
    }
    ASSERT_TRUE(WaitUntil([&] { return StoredPrinted(4) && !screen->tmrPrintAll->isActive() && ShownPrinted(screen, 4); }));
    QTest::qWait(1300);
    EXPECT_EQ(HandedOut(), (QList<qint64>{2, 4, 6})) << "each report asked for once";
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(PdfFiles().size(), 3);
    EXPECT_TRUE(FPresenter->Records.isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    // The run is over: Print All is offered again for a report still unprinted.
    Store().Upsert(QStringLiteral("resultfiles"), QStringLiteral("ID"), StoredReport(5, 8, 3, Day().addDays(-1), false, FarmC));
    ClickReport(screen, 2);
    PreviewAndPrint(screen);   // the preview loads the lists again
    ClickReport(screen, 5);
    EXPECT_TRUE(screen->btnPrintAll->isEnabled());
}

TEST_F(PrintRunJourneyTest, AReportWhoseAnswerNeverCameShowsAsTheServerMarkedIt)
{
    ReportFailuresAndWaitAtMost(RequestDeadlineMs);
    for (const bool printAll : {true, false}) {
        for (const TLostAnswer &fault : LostAnswers(RequestDeadlineMs)) {
            SCOPED_TRACE(testing::Message() << (printAll ? "Print All, " : "Preview, ") << fault.Name);
            FManager->CloseAllTabs(false, true, -1);
            ThreeReports(false);
            Server().ClearFaults();
            Server().ClearLog();
            FPresenter->Records.clear();
            Server().AddFault(LostAnswer("POST", QStringLiteral("/mpr/report"), fault));
            int shown = 0;
            int dialogs = 0;
            TReportArchiveHooksScope hooks([&shown](const QByteArray &) { ++shown; }, [&dialogs](QPrintDialog &) {
                ++dialogs;
                return int(QDialog::Rejected);
            });
            TFrmPrinting *screen = OpenPrinting();
            ASSERT_NE(screen, nullptr);
            ClickReport(screen, 2);
            ASSERT_FALSE(ShownPrinted(screen, 2));
            Click(printAll ? screen->btnPrintAll : screen->btnPreview);
            ASSERT_TRUE(WaitUntil([&] { return !FPresenter->Records.isEmpty(); })) << "the user is told";
            QTest::qWait(1300);   // a run that went on would ask for the next report now
            EXPECT_EQ(HandedOut(), (QList<qint64>{2}));
            EXPECT_EQ(shown + dialogs, 0) << "nothing came to print";
            ASSERT_TRUE(StoredPrinted(2)) << "the server handed the report out and marked it";
            EXPECT_TRUE(ShownPrinted(screen, 2)) << "the lists show what the server stored";
            if (printAll) {
                EXPECT_TRUE(MessageOf(QStringLiteral("Print All")).contains(QStringLiteral("marked it as printed")))
                    << Messages().join(QLatin1Char('|')).toStdString();
                EXPECT_FALSE(screen->tmrPrintAll->isActive());
            } else {
                EXPECT_TRUE(Messages().contains(QStringLiteral("The server did not answer in time; the change may have been saved.")))
                    << Messages().join(QLatin1Char('|')).toStdString();
            }
            ClickReport(screen, 2);
            EXPECT_FALSE(screen->btnPrintAll->isEnabled()) << "a printed report";
        }
    }
    Server().ClearFaults();
}

} // namespace
