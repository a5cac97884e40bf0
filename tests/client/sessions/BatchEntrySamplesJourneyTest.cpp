// The batch entry's samples and confirmation by keys and clicks on sessions of the demo world:
// a save keeps every rack, bottle and barcode the user did not type (and the yields' order),
// and walking with Tab confirms a filled row and proposes a rack for a row without one. Judged
// by what the stand-in server received and what the grid shows when the batch is opened again.

#include "journey/Journey.h"

#include "fClient.EditMPRAnimals.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"

#include <QJsonArray>

namespace {

using namespace Journey;
using DS = TMPRAnimalDatasource;

// Farm 3's session on the milk-test date: milking 1 in the morning (with the lab result),
// milking 2 the evening before, a bottle with its own rack and barcode at each milking.
constexpr qint64 EveningBeforeSession = 8;
// Farm 1's session: eight animals, two milkings each, sampled in rack 102, none confirmed.
constexpr qint64 UnconfirmedSession = 2;

class BatchEntrySamplesJourneyTest : public TJourneyTest
{
protected:
    static QString Shown(TtvnGridView *AGrid, int ASourceRow, int ACode)
    {
        return SourceCell(AGrid, ASourceRow, ACode).data(Qt::DisplayRole).toString();
    }
    static bool Ticked(TtvnGridView *AGrid, int ASourceRow)
    {
        return SourceCell(AGrid, ASourceRow, DS::icConfirmed).data(Qt::CheckStateRole) == QVariant(Qt::Checked);
    }
    // Runs AStep on the batch entry of the session, opened as the farm overview opens it.
    static void UseBatch(qint64 AMPRID, const std::function<void(TfrmEditMPRAnimals &, TtvnGridView *)> &AStep)
    {
        TModalSteps steps;
        steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
            TtvnGridView *grid = LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals"));
            ASSERT_NE(grid, nullptr);
            AStep(ADialog, grid);
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        ExecuteEditMPRAnimals(AMPRID, {}, {});
        EXPECT_TRUE(steps.AllRan());
        EXPECT_TRUE(steps.StrayModals().isEmpty());
    }
    void SaveBatch(TfrmEditMPRAnimals &ADialog, std::deque<int> AAnswers)
    {
        FPresenter->Answers = std::move(AAnswers);
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
    }
    // The rows of the last posted batch by item number.
    QMap<int, QJsonObject> PostedRows() const
    {
        QMap<int, QJsonObject> rows;
        const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/animals"));
        if (posts.isEmpty())
            return rows;
        for (const QJsonValue &value : BodyOf(posts.last()).value(QStringLiteral("Yields")).toArray())
            rows.insert(value.toObject().value(QStringLiteral("ItemNR")).toInt(), value.toObject());
        return rows;
    }
    // The yields of a row in array order: "id milking rack/bottle/barcode".
    static QStringList Samples(const QJsonObject &ARow)
    {
        QStringList result;
        for (const QJsonValue &value : ARow.value(QStringLiteral("Yields")).toArray()) {
            const QJsonObject yield = value.toObject();
            result << QStringLiteral("%1 m%2 %3/%4/%5")
                          .arg(yield.value(QStringLiteral("ID")).toInt())
                          .arg(yield.value(QStringLiteral("Milking")).toInt())
                          .arg(yield.value(QStringLiteral("RACK_NUMBER")).toVariant().toString(),
                               yield.value(QStringLiteral("ROW_NR")).toVariant().toString(),
                               yield.value(QStringLiteral("Barcode")).toVariant().toString());
        }
        return result;
    }
    QJsonObject StoredRow(qint64 AMPRID, int AItemNR)
    {
        for (const QJsonValue &value : Store().Array(QStringLiteral("milkyields"))) {
            const QJsonObject row = value.toObject();
            if (row.value(QStringLiteral("MPRID")).toInteger() == AMPRID && row.value(QStringLiteral("ItemNR")).toInt() == AItemNR)
                return row;
        }
        return {};
    }
};

// Yields typed on rows whose milking 2 started the evening before: the save posts every yield
// in its place with its own rack, bottle and barcode, and the batch opened again shows the
// racks and barcodes it showed before.
TEST_F(BatchEntrySamplesJourneyTest, SavingTypedYieldsKeepsTheSamplesTheUserDidNotType)
{
    const QList<int> items{2, 3, 4, 6};
    QMap<int, QStringList> stored;
    for (int item : items)
        stored.insert(item, Samples(StoredRow(EveningBeforeSession, item)));
    ASSERT_EQ(stored.value(2).size(), 2);
    ASSERT_NE(stored.value(2).at(0), stored.value(2).at(1));   // a bottle of its own at each milking

    QMap<int, QStringList> shownBefore;
    UseBatch(EveningBeforeSession, [&](TfrmEditMPRAnimals &ADialog, TtvnGridView *AGrid) {
        ASSERT_TRUE(ADialog.ColumnShown(DS::icBarcode));
        ASSERT_TRUE(ADialog.ColumnShown(DS::icRack));
        for (int item : items) {
            const int row = item - 1;
            shownBefore.insert(item, {Shown(AGrid, row, DS::icRack), Shown(AGrid, row, DS::icBottle),
                                      Shown(AGrid, row, DS::icBarcode)});
            ClickCell(AGrid, SourceCell(AGrid, row, DS::icYield1));
            Press(Qt::Key_F2);
            Type(QStringLiteral("%1").arg(150 + item));   // on to "Milk yields 2"
            Type(QStringLiteral("%1").arg(130 + item));   // on to "Status"
            if (AGrid->IsEditing())
                Press(Qt::Key_Escape);
            EXPECT_EQ(Shown(AGrid, row, DS::icYield1), QString::number((150 + item) / 10.0, 'f', 1));
        }
        EXPECT_EQ(shownBefore.value(2), (QStringList{QStringLiteral("109"), QStringLiteral("2"), QStringLiteral("BC090002")}));
        SaveBatch(ADialog, {mrYes, mrNo, mrNo});
    });

    const QMap<int, QJsonObject> posted = PostedRows();
    for (int item : items) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(posted.contains(item));
        EXPECT_EQ(Samples(posted.value(item)).join(QStringLiteral(", ")).toStdString(),
                  stored.value(item).join(QStringLiteral(", ")).toStdString());
        EXPECT_EQ(Samples(StoredRow(EveningBeforeSession, item)).join(QStringLiteral(", ")).toStdString(),
                  stored.value(item).join(QStringLiteral(", ")).toStdString());
    }

    UseBatch(EveningBeforeSession, [&](TfrmEditMPRAnimals &, TtvnGridView *AGrid) {
        for (int item : items) {
            SCOPED_TRACE(item);
            const int row = item - 1;
            EXPECT_EQ(Shown(AGrid, row, DS::icYield1), QString::number((150 + item) / 10.0, 'f', 1));
            EXPECT_EQ((QStringList{Shown(AGrid, row, DS::icRack), Shown(AGrid, row, DS::icBottle),
                                   Shown(AGrid, row, DS::icBarcode)}),
                      shownBefore.value(item));
        }
    });
}

// Tab from "Status" to "Confirmed" on a loaded row whose yields are all filled ticks it, and
// Tab into "Status" of a row without rack or bottle proposes the next free place. Walking
// changes no stored rack or bottle: the other rows are posted as they are stored.
TEST_F(BatchEntrySamplesJourneyTest, TabConfirmsAFilledRowAndProposesARackForARowWithout)
{
    // Item 5's bottles were never put in a rack.
    QJsonObject bare = StoredRow(UnconfirmedSession, 5);
    QJsonArray yields = bare.value(QStringLiteral("Yields")).toArray();
    ASSERT_EQ(yields.size(), 2);
    for (int i = 0; i < yields.size(); ++i) {
        QJsonObject yield = yields.at(i).toObject();
        for (const char *key : {"RACK_NUMBER", "ROW_NR", "Barcode"})
            yield.insert(QLatin1String(key), QJsonValue::Null);
        yields.replace(i, yield);
    }
    bare.insert(QStringLiteral("Yields"), yields);
    Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"), bare);
    QMap<int, QStringList> stored;
    for (int item = 1; item <= 8; ++item) {
        const QJsonObject row = StoredRow(UnconfirmedSession, item);
        ASSERT_FALSE(row.value(QStringLiteral("MilkYieldsConfirmed")).toBool());
        stored.insert(item, Samples(row));
    }
    // Item 4 holds rack 102 bottles 7 and 8; 9 and 10 were item 5's.
    ASSERT_TRUE(stored.value(4).join(QLatin1Char(' ')).contains(QStringLiteral("102/8/")));

    UseBatch(UnconfirmedSession, [&](TfrmEditMPRAnimals &ADialog, TtvnGridView *AGrid) {
        ClickCell(AGrid, SourceCell(AGrid, 0, DS::icStatus));
        Press(Qt::Key_Tab);
        EXPECT_TRUE(Ticked(AGrid, 0));
        if (AGrid->IsEditing())
            Press(Qt::Key_Escape);   // the cursor went on to the next row's first yield

        ClickCell(AGrid, SourceCell(AGrid, 4, DS::icBarcode));
        Press(Qt::Key_Tab);
        EXPECT_EQ(AGrid->currentIndex(), SourceCell(AGrid, 4, DS::icStatus));
        EXPECT_EQ(Shown(AGrid, 4, DS::icRack), QStringLiteral("102"));
        EXPECT_EQ(Shown(AGrid, 4, DS::icBottle), QStringLiteral("9"));
        Press(Qt::Key_Tab);
        EXPECT_TRUE(Ticked(AGrid, 4));
        if (AGrid->IsEditing())
            Press(Qt::Key_Escape);
        for (int row : {1, 2, 3, 5, 6, 7})
            EXPECT_FALSE(Ticked(AGrid, row)) << "row " << row;
        SaveBatch(ADialog, {mrYes, mrNo, mrNo});
    });

    const QMap<int, QJsonObject> posted = PostedRows();
    ASSERT_EQ(posted.size(), 8);
    for (int item = 1; item <= 8; ++item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(posted.value(item).value(QStringLiteral("MilkYieldsConfirmed")).toBool(), item == 1 || item == 5);
        if (item != 5) {
            EXPECT_EQ(Samples(posted.value(item)), stored.value(item));
        }
    }
    for (const QString &yield : Samples(posted.value(5)))
        EXPECT_TRUE(yield.endsWith(QStringLiteral(" 102/9/"))) << yield.toStdString();

    UseBatch(UnconfirmedSession, [&](TfrmEditMPRAnimals &, TtvnGridView *AGrid) {
        EXPECT_TRUE(Ticked(AGrid, 0));
        EXPECT_TRUE(Ticked(AGrid, 4));
        EXPECT_FALSE(Ticked(AGrid, 1));
        EXPECT_EQ(Shown(AGrid, 4, DS::icRack), QStringLiteral("102"));
        EXPECT_EQ(Shown(AGrid, 4, DS::icBottle), QStringLiteral("9"));
        EXPECT_EQ(Shown(AGrid, 3, DS::icBottle), QStringLiteral("8"));
    });
}

// A tick made by walking with Tab is the user's change that Save would send: Cancel asks before
// dropping it, and dropping it when asked posts nothing.
TEST_F(BatchEntrySamplesJourneyTest, CancelAsksBeforeDroppingATickMadeByWalking)
{
    UseBatch(UnconfirmedSession, [&](TfrmEditMPRAnimals &ADialog, TtvnGridView *AGrid) {
        ClickCell(AGrid, SourceCell(AGrid, 0, DS::icStatus));
        Press(Qt::Key_Tab);
        ASSERT_TRUE(Ticked(AGrid, 0));
        if (AGrid->IsEditing())
            Press(Qt::Key_Escape);

        FPresenter->Records.clear();
        FPresenter->Answers = {mrCancel};
        Click(&ADialog, QStringLiteral("btnCancel"));
        ASSERT_EQ(FPresenter->Records.size(), 1) << "the tick was dropped without a question";
        EXPECT_EQ(FPresenter->Records.constFirst().Text, QStringLiteral("This will discard any unsaved data on this date!"));
        EXPECT_TRUE(ADialog.isVisible());
        EXPECT_TRUE(Ticked(AGrid, 0));

        FPresenter->Answers = {mrOk};
        Click(&ADialog, QStringLiteral("btnCancel"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
    });
    EXPECT_TRUE(Requests("POST", QStringLiteral("/mpr/animals")).isEmpty());
    EXPECT_FALSE(StoredRow(UnconfirmedSession, 1).value(QStringLiteral("MilkYieldsConfirmed")).toBool());
}

} // namespace
