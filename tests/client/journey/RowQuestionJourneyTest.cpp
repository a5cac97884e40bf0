// A row asked about, and what the screen then does with it, as a user meets it: the list is
// loaded again under the open question by the answer of an earlier request, and the action
// goes to the row that was asked about. And the printing screen after a print-all run that
// could not print: what the server marked is shown and said, and a later print offers the
// print dialog again.

#include "journey/Journey.h"
#include "journey/OpenQuestion.h"
#include "journey/PrintingJourney.h"
#include "planning/StoredReport.h"

#include "fClient.Planning.h"
#include "fClient.Printing.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "uStandInWorld.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

using namespace Journey;

class RowQuestionJourneyTest : public TOpenQuestionTest<TJourneyTest>
{
protected:
    void SetUp() override
    {
        TOpenQuestionTest::SetUp();
        RegisterClientPlanningForm();
        RegisterPrintingForm();
    }
    void TearDown() override
    {
        TOpenQuestionTest::TearDown();
        UnRegisterClientPlanningForm();
        UnRegisterPrintingForm();
    }
};

QString MPRIDOf(const QJsonObject &ARequest)
{
    return ARequest.value(QStringLiteral("query")).toObject().value(QStringLiteral("MPRID")).toString();
}

TEST_F(RowQuestionJourneyTest, PlanningDeletesTheAskedSessionWhenAnEarlierDeleteReloadsTheListUnderTheQuestion)
{
    // The first delete's answer comes late: the user asks about the next row meanwhile.
    Server().AddFault(LateAnswer("DELETE", QStringLiteral("/mpr"), 3000));

    auto *screen = Open<TFrmClientPlanning>(14, QStringLiteral("TFrmClientPlanning"), QStringLiteral("Planning"));
    ASSERT_NE(screen, nullptr);
    TPlanningGridModel *model = screen->Model();
    ASSERT_TRUE(WaitUntil([&] { return model->RowCount() >= 2; }));
    // A planned session without results (the server deletes it), and another one.
    const qint64 first = 3;
    const int firstRow = model->FindRow(TPlanningGridModel::icMPRID, Variant(first));
    ASSERT_GE(firstRow, 0);
    qint64 second = 0;
    for (int row = 0; row < model->RowCount() && second == 0; ++row)
        if (const Variant id = model->GetValue(row, TPlanningGridModel::icMPRID); !id.IsEmptyOrNull() && id.ToInt64() != first)
            second = id.ToInt64();
    ASSERT_NE(second, 0);

    ClickCell(screen->grdPlanning, SourceCell(screen->grdPlanning, firstRow, TPlanningGridModel::icFarmName));
    FQuestions->Answers.push_back(mrYes);
    Click(screen->btnDelete);
    ASSERT_TRUE(WaitUntil([&] { return Requests("DELETE", QStringLiteral("/mpr")).size() == 1; }));

    const int secondRow = model->FindRow(TPlanningGridModel::icMPRID, Variant(second));
    ClickCell(screen->grdPlanning, SourceCell(screen->grdPlanning, secondRow, TPlanningGridModel::icFarmName));
    // While "Are you sure?" is open the first delete is answered and the list loaded again.
    bool reloaded = false;
    FQuestions->WhileOpen = [&](const TMessageDialogRequest &) {
        reloaded = WaitUntil([&] { return Messages().contains(QStringLiteral("Succesfully deleted MPR!")); });
    };
    FQuestions->Answers.push_back(mrYes);
    Click(screen->btnDelete);
    ASSERT_TRUE(reloaded) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_LT(model->FindRow(TPlanningGridModel::icMPRID, Variant(first)), 0) << "the first session left the list";

    ASSERT_TRUE(WaitUntil([&] { return Requests("DELETE", QStringLiteral("/mpr")).size() == 2; }));
    const QList<QJsonObject> deletes = Requests("DELETE", QStringLiteral("/mpr"));
    EXPECT_EQ(MPRIDOf(deletes[0]), QString::number(first));
    EXPECT_EQ(MPRIDOf(deletes[1]), QString::number(second)) << "the session asked about";
}

TEST_F(RowQuestionJourneyTest, PrintingRemovesNothingWhenTheAskedReportLeftTheListUnderTheQuestion)
{
    // One expired report; the answer of its removal comes late, while the user asks again.
    Store().SetValue(QStringLiteral("resultfiles"),
                     QJsonArray{StoredReport(9, 6, 1, Day().addDays(-500), false, QStringLiteral("Zuiderhoeve"))});
    Server().AddFault(LateAnswer("POST", QStringLiteral("/mpr/report"), 2000));
    auto *screen = Open<TFrmPrinting>(16, QStringLiteral("TFrmPrinting"), QStringLiteral("Printing"));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->ExpiredModel()->RowCount(), 1);

    ClickCell(screen->grdExpired, SourceCell(screen->grdExpired, 0, TResultGridModel::icFarmName));
    FQuestions->Answers.push_back(mrOk);
    Click(screen->btnRemove);
    ASSERT_TRUE(WaitUntil([&] { return Requests("POST", QStringLiteral("/mpr/report")).size() == 1; }));
    ASSERT_EQ(screen->ExpiredModel()->RowCount(), 1) << "the answer is still on its way";

    ClickCell(screen->grdExpired, SourceCell(screen->grdExpired, 0, TResultGridModel::icFarmName));
    bool reloaded = false;
    FQuestions->WhileOpen = [&](const TMessageDialogRequest &) {
        reloaded = WaitUntil([&] { return screen->ExpiredModel()->RowCount() == 0; });
    };
    FQuestions->Answers.push_back(mrOk);
    Click(screen->btnRemove);
    ASSERT_TRUE(reloaded);
    QTest::qWait(500);
    EXPECT_EQ(Requests("POST", QStringLiteral("/mpr/report")).size(), 1) << "the report had left the list";
}

// Remove acts on the grid the user is in: once the finished grid is entered, Remove is off and
// removes nothing, not the expired report focused before.
TEST_F(RowQuestionJourneyTest, PrintingRemoveIsOffInTheFinishedGridAndRemovesNothingThere)
{
    Store().SetValue(QStringLiteral("resultfiles"),
                     QJsonArray{StoredReport(9, 6, 1, Day().addDays(-500), false, QStringLiteral("Zuiderhoeve")),
                                StoredReport(2, 2, 1, Day().addDays(-2), false, QStringLiteral("Hoeve De Linde"))});
    auto *screen = Open<TFrmPrinting>(16, QStringLiteral("TFrmPrinting"), QStringLiteral("Printing"));
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(screen->ExpiredModel()->RowCount(), 1);
    ASSERT_GE(screen->FinishedModel()->RowCount(), 1);
    const int expired = screen->ExpiredModel()->FindRow(TResultGridModel::icID, Variant(qint64(9)));
    ASSERT_GE(expired, 0);

    // Straight into the finished grid as the screen opens, and after a visit to the expired one.
    for (const bool visitExpired : {false, true}) {
        SCOPED_TRACE(visitExpired ? "after the expired grid" : "first");
        if (visitExpired) {
            ClickCell(screen->grdExpired, SourceCell(screen->grdExpired, expired, TResultGridModel::icFarmName));
            ASSERT_TRUE(screen->btnRemove->isEnabled());
        }
        ClickCell(screen->grdFinished, SourceCell(screen->grdFinished, 0, TResultGridModel::icFarmName));
        EXPECT_FALSE(screen->btnRemove->isEnabled()) << "Remove is on in the finished grid";
        if (screen->btnRemove->isEnabled()) {
            FQuestions->Answers.push_back(mrOk);
            Click(screen->btnRemove);
            QTest::qWait(200);
        }
        EXPECT_TRUE(Requests("POST", QStringLiteral("/mpr/report")).isEmpty()) << "a report was removed from the finished grid";
    }
}

TEST_F(RowQuestionJourneyTest, PrintAllThatCouldNotPrintSaysWhatTheServerMarkedAndAPreviewStillOffersThePrintDialog)
{
    const QString farm = QStringLiteral("Hoeve De Linde");
    // The first report was printed before: the run switches the print dialog off and sends the
    // second straight to the printer chosen before, which cannot print.
    Store().SetValue(QStringLiteral("resultfiles"), QJsonArray{StoredReport(1, 1, 1, Day().addDays(-55), true, farm),
                                                               StoredReport(2, 2, 1, Day().addDays(-2), false, farm)});
    int printDialogs = 0;
    const QString pdf = FFolder.filePath(QStringLiteral("preview.pdf"));
    TReportArchiveHooksScope hooks(nullptr, PrintToPdf(pdf, &printDialogs));
    auto *screen = Open<TFrmPrinting>(16, QStringLiteral("TFrmPrinting"), QStringLiteral("Printing"));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->FinishedModel()->RowCount(), 2);
    screen->ppArchiveReader1->PrinterSetup().setOutputFormat(QPrinter::PdfFormat);
    screen->ppArchiveReader1->PrinterSetup().setOutputFileName(QStringLiteral("/nonexistent/folder/run.pdf"));

    ClickCell(screen->grdFinished, SourceCell(screen->grdFinished, 1, TResultGridModel::icFarmName));
    ASSERT_TRUE(screen->btnPrintAll->isEnabled());
    Click(screen->btnPrintAll);
    const auto stopped = [&] {
        for (const auto &record : FPresenter->Records)
            if (record.Caption == QStringLiteral("Print All"))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(stopped)) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(printDialogs, 0);

    // The server marked the report printed when it handed it out: the row shows it, and the
    // message says it.
    const QJsonObject stored = Store().Find(QStringLiteral("resultfiles"), QStringLiteral("ID"), QJsonValue(2));
    ASSERT_TRUE(stored.value(QStringLiteral("Printed")).toBool());
    ASSERT_TRUE(WaitUntil([&] { return screen->FinishedModel()->RowCount() == 2; }));
    EXPECT_TRUE(ShownPrinted(screen, 2));
    QString stop;
    for (const auto &record : FPresenter->Records)
        if (record.Caption == QStringLiteral("Print All"))
            stop = record.Text;
    EXPECT_TRUE(stop.contains(farm)) << stop.toStdString();
    EXPECT_TRUE(stop.contains(QStringLiteral("marked it as printed"))) << stop.toStdString();

    // The report printed again from its preview: the print dialog is offered, and the file
    // chosen there gets the report.
    ClickReport(screen, 2);
    ASSERT_TRUE(screen->btnPreview->isEnabled());
    FPresenter->Records.clear();
    PreviewAndPrint(screen);
    EXPECT_EQ(printDialogs, 1) << "the preview's print offers the print dialog";
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(FPresenter->Records.isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
}

} // namespace
