// The batch entry as a recorder meets it, opened through its launcher on a session of the demo
// world: keys and clicks only, judged by what the stand-in server received and what the grid
// then shows.

#include "journey/Journey.h"

#include "RestServer.NoAnswer.h"
#include "cxtvnDateEdit.h"
#include "fClient.EditMPRAnimals.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uPlatformTypes.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

namespace {

using namespace Journey;
using DS = TMPRAnimalDatasource;

constexpr qint64 SessionID = 2;   // eight animals, two milkings each, sampled, none confirmed

class BatchEntryKeysTest : public TJourneyTest
{
protected:
    // What a row keeps of the stored record: status and the yields' values and sample
    // positions, by yield id.
    static QStringList Kept(const QJsonObject &ARow)
    {
        QStringList kept{QStringLiteral("status=%1/%2")
                             .arg(ARow.value(QStringLiteral("AnimalStatus")).toInt())
                             .arg(ARow.value(QStringLiteral("MCRemark")).toInt())};
        for (const QJsonValue &value : ARow.value(QStringLiteral("Yields")).toArray()) {
            const QJsonObject yield = value.toObject();
            kept << QStringLiteral("%1:%2 %3/%4/%5")
                        .arg(yield.value(QStringLiteral("ID")).toInt())
                        .arg(yield.value(QStringLiteral("Yield")).toDouble())
                        .arg(yield.value(QStringLiteral("RACK_NUMBER")).toInt())
                        .arg(yield.value(QStringLiteral("ROW_NR")).toInt())
                        .arg(yield.value(QStringLiteral("Barcode")).toString());
        }
        kept.sort();
        return kept;
    }
};

// Walking through the cells with Enter, Tab and the arrows, typing nothing, changes no status,
// yield, rack, bottle or barcode: a save then posts them as they are stored. (Passing from
// "Status" to "Confirmed" on a row whose yields are all filled is the keyboard's confirmation:
// such a row is posted confirmed exactly when the grid shows it ticked.)
TEST_F(BatchEntryKeysTest, WalkingThroughTheCellsThenSavingPostsTheRowsAsStored)
{
    QMap<int, QStringList> stored;
    for (int id = 9; id <= 16; ++id)
        stored.insert(id, Kept(Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), id)));
    ASSERT_FALSE(Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), 9).value(QStringLiteral("MilkYieldsConfirmed")).toBool());
    QMap<int, bool> ticked;

    TModalSteps steps;
    steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
        TtvnGridView *grid = LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals"));
        ASSERT_NE(grid, nullptr);
        ClickCell(grid, SourceCell(grid, 0, DS::icStatus));
        Press(Qt::Key_Return, Qt::NoModifier, 12);
        ClickCell(grid, SourceCell(grid, 3, DS::icYield1));
        Press(Qt::Key_Tab, Qt::NoModifier, 12);
        ClickCell(grid, SourceCell(grid, 5, DS::icStatus));
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up})
            Press(key, Qt::NoModifier, 2);
        if (Focused() != grid)
            Press(Qt::Key_Escape);
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            ticked.insert(ADialog.Value(row, DS::icID).ToInt32(),
                          SourceCell(grid, row, DS::icConfirmed).data(Qt::CheckStateRole) == QVariant(Qt::Checked));
        // Saved with the unconfirmed rows, not confirmed.
        FPresenter->Answers = {mrYes, mrNo};
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
    });
    ExecuteEditMPRAnimals(SessionID, {}, {});
    EXPECT_TRUE(steps.AllRan());

    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/animals"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonArray rows = BodyOf(posts.first()).value(QStringLiteral("Yields")).toArray();
    ASSERT_EQ(rows.size(), stored.size());
    for (const QJsonValue &row : rows) {
        const int id = row.toObject().value(QStringLiteral("ID")).toInt();
        EXPECT_EQ(Kept(row.toObject()).join(QStringLiteral(", ")).toStdString(), stored.value(id).join(QStringLiteral(", ")).toStdString())
            << "row " << id;
        EXPECT_EQ(row.toObject().value(QStringLiteral("MilkYieldsConfirmed")).toBool(), ticked.value(id)) << "row " << id;
    }
    EXPECT_TRUE(steps.StrayModals().isEmpty());
}

// The milking date and "Confirmed in MPR" choose what the batch entry shows, nothing of the
// session: a typed date loads that date's rows only after OK (Cancel puts the date back), the
// check shows and hides its column, and the dialog opens again on the session's own date with
// the column hidden.
TEST_F(BatchEntryKeysTest, TheMilkingDateAndConfirmedInMPRChooseWhatIsShown)
{
    const auto loadedDays = [this] {
        QStringList days;
        for (const QJsonObject &load : Requests("GET", QStringLiteral("/mpr/animals")))
            days << load.value(QStringLiteral("query")).toObject().value(QStringLiteral("DATE")).toString().left(10);
        return days;
    };
    QString sessionDay;
    QString nextDay;
    TModalSteps steps;
    steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
        TtvnGridView *grid = LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals"));
        ASSERT_NE(grid, nullptr);
        auto *date = Child<TcxtvnDateEdit>(&ADialog, QStringLiteral("deMilkingDate"));
        ASSERT_NE(date, nullptr);
        const QDate day = DateToQt(TDate(date->Date()));
        sessionDay = day.toString(Qt::ISODate);
        nextDay = day.addDays(1).toString(Qt::ISODate);
        const QString typed = TcxtvnDateEdit::DateText(DateFromQt(day.addDays(1)).Value);
        const int rows = grid->model()->rowCount();

        Focus(date);
        SelectAllAndType(typed);
        Press(Qt::Key_Return);   // the question's default: Cancel
        EXPECT_EQ(date->text(), TcxtvnDateEdit::DateText(DateFromQt(day).Value));
        EXPECT_EQ(grid->model()->rowCount(), rows);
        EXPECT_FALSE(loadedDays().contains(nextDay));

        FPresenter->Answers = {mrOk};
        SelectAllAndType(typed);
        Press(Qt::Key_Return);
        EXPECT_EQ(date->text(), typed);
        EXPECT_TRUE(WaitUntil([&] { return loadedDays().contains(nextDay); }));
        EXPECT_TRUE(WaitUntil([&] { return grid->model()->rowCount() == 0; }));

        auto *check = Child<QCheckBox>(&ADialog, QStringLiteral("chkConfirmedInMPR"));
        ASSERT_NE(check, nullptr);
        const int column = ADialog.ColumnOf(DS::icConfirmedCount);
        EXPECT_TRUE(grid->isColumnHidden(column));
        Focus(check);
        Press(Qt::Key_Space);
        EXPECT_FALSE(grid->isColumnHidden(column));
        Press(Qt::Key_Space);
        EXPECT_TRUE(grid->isColumnHidden(column));
        Press(Qt::Key_Space);
        CloseDialog(&ADialog);
    });
    ExecuteEditMPRAnimals(SessionID, {}, {});
    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(Changes().isEmpty());

    TModalSteps again;
    again.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
        TtvnGridView *grid = LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals"));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(DateToQt(TDate(Child<TcxtvnDateEdit>(&ADialog, QStringLiteral("deMilkingDate"))->Date())).toString(Qt::ISODate), sessionDay);
        EXPECT_FALSE(Child<QCheckBox>(&ADialog, QStringLiteral("chkConfirmedInMPR"))->isChecked());
        EXPECT_TRUE(grid->isColumnHidden(ADialog.ColumnOf(DS::icConfirmedCount)));
        CloseDialog(&ADialog);
    });
    ExecuteEditMPRAnimals(SessionID, {}, {});
    EXPECT_TRUE(again.AllRan());
    EXPECT_EQ(loadedDays().last(), sessionDay);
}

// Answers a save or a removal must not take for done.
struct TAnswerFault
{
    const char *Name;
    std::function<void(TStandInFault &)> Make;
};

const std::vector<TAnswerFault> &AnswerFaults()
{
    static const std::vector<TAnswerFault> faults{
        {"500 with a message", [](TStandInFault &F) {
             F.Status = 500;
             F.Body = R"({"ExceptionMessage":"Database is down","BugReport":"at TDataModule.Open"})";
             F.ContentType = "application/json";
         }},
        {"503 without a body", [](TStandInFault &F) { F.Status = 503; }},
        {"400 validation answer", [](TStandInFault &F) {
             F.Status = 400;
             F.Body = R"({"Kind":4,"Message":"The session is closed."})";
             F.ContentType = "application/json";
         }},
        {"409 validation answer without message", [](TStandInFault &F) {
             F.Status = 409;
             F.Body = R"({"Kind":4,"Message":""})";
             F.ContentType = "application/json";
         }},
        {"200 html", [](TStandInFault &F) {
             F.Status = 200;
             F.Body = "<html><body>Maintenance</body></html>";
             F.ContentType = "text/html";
         }},
        {"200 empty", [](TStandInFault &F) {
             F.Status = 200;
             F.ContentType = "application/json";
         }},
        {"200 object without Kind", [](TStandInFault &F) {
             F.Status = 200;
             F.Body = "{}";
             F.ContentType = "application/json";
         }},
        {"dropped answer", [](TStandInFault &F) { F.Drop = TStandInDelivery::dBeforeAnswer; }},
    };
    return faults;
}

class BatchEntryFaultTest : public BatchEntryKeysTest
{
protected:
    void SetUp() override
    {
        BatchEntryKeysTest::SetUp();
        // As the main window does: what it reports itself is counted as said.
        GetRestActionManager()->SetServerErrorProc([this](int AStatus, const QString &) { FReported << AStatus; });
    }
    void Inject(const TAnswerFault &AFault, const QString &APath)
    {
        Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = "POST";
        fault.Path = APath;
        AFault.Make(fault);
        Server().AddFault(fault);
    }
    // A message says what failed, in words, and nothing is called saved or removed.
    void ExpectFailureSaid(int AFromRecord)
    {
        QStringList errors;
        for (int i = AFromRecord; i < FPresenter->Records.size(); ++i) {
            const auto &record = FPresenter->Records.at(i);
            const QString text = record.Kind == TRecordingMessagePresenter::rkMessageDialog ? record.Request.Message : record.Text;
            // That a change whose answer never came may have been saved is no claim that it was.
            EXPECT_FALSE(QString(text).remove(NoAnswerText()).contains(QLatin1String("saved"), Qt::CaseInsensitive))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("removed"), Qt::CaseInsensitive)) << text.toStdString();
            if (record.Kind == TRecordingMessagePresenter::rkMessageDialog && record.Request.DlgType == mtError) {
                EXPECT_FALSE(text.trimmed().isEmpty());
                EXPECT_FALSE(text.contains(QLatin1Char('{')) || text.contains(QLatin1String("<html")) || text.contains(QLatin1String("BugReport")))
                    << text.toStdString();
                errors << text;
            }
        }
        EXPECT_FALSE(errors.isEmpty()) << "nothing said";
    }
    QList<int> FReported;
};

// A failed save says what failed and keeps the typed yield in the open dialog.
TEST_F(BatchEntryFaultTest, AFailedSaveSaysWhatFailedAndKeepsTheTypedYield)
{
    for (const TAnswerFault &fault : AnswerFaults()) {
        SCOPED_TRACE(fault.Name);
        Inject(fault, QStringLiteral("/mpr/animals"));
        const int posts = Requests("POST", QStringLiteral("/mpr/animals")).size();
        TModalSteps steps;
        steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
            TtvnGridView *grid = LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals"));
            ASSERT_NE(grid, nullptr);
            ClickCell(grid, SourceCell(grid, 2, DS::icYield1));
            Press(Qt::Key_F2);
            SelectAllAndType(QStringLiteral("253"));
            if (Focused() != grid)
                Press(Qt::Key_Escape);
            ASSERT_EQ(SourceCell(grid, 2, DS::icYield1).data(Qt::DisplayRole).toString(), QStringLiteral("25.3"));
            const int from = FPresenter->Records.size();
            FPresenter->Answers = {mrYes, mrNo};
            Click(&ADialog, QStringLiteral("btnSave"));
            ASSERT_TRUE(WaitUntil([&] { return Requests("POST", QStringLiteral("/mpr/animals")).size() > posts; }));
            EXPECT_TRUE(ADialog.isVisible());
            EXPECT_TRUE(Child<QPushButton>(&ADialog, QStringLiteral("btnSave"))->isEnabled());
            ExpectFailureSaid(from);
            EXPECT_EQ(SourceCell(grid, 2, DS::icYield1).data(Qt::DisplayRole).toString(), QStringLiteral("25.3"));
            FPresenter->Answers = {mrOk};   // discard, to close
            Click(&ADialog, QStringLiteral("btnCancel"));
            EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
        });
        EXPECT_FALSE(ExecuteEditMPRAnimals(SessionID, {}, {}));
        EXPECT_TRUE(steps.AllRan());
        FPresenter->Records.clear();
    }
}

// A failed removal says what failed and keeps the rows.
TEST_F(BatchEntryFaultTest, AFailedRemovalSaysWhatFailedAndKeepsTheRows)
{
    for (const TAnswerFault &fault : AnswerFaults()) {
        SCOPED_TRACE(fault.Name);
        Inject(fault, QStringLiteral("/mpr/animals/delete"));
        TModalSteps steps;
        steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
            TtvnGridView *grid = LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals"));
            ASSERT_NE(grid, nullptr);
            const int rows = grid->model()->rowCount();
            ClickCell(grid, SourceCell(grid, 1, DS::icName));
            const int from = FPresenter->Records.size();
            FPresenter->Answers = {mrYes};
            Click(&ADialog, QStringLiteral("btnRemoveAnimals"));
            ExpectFailureSaid(from);
            EXPECT_EQ(grid->model()->rowCount(), rows);
            Press(Qt::Key_Escape);
            EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
        });
        ExecuteEditMPRAnimals(SessionID, {}, {});
        EXPECT_TRUE(steps.AllRan());
        FPresenter->Records.clear();
    }
}

} // namespace
