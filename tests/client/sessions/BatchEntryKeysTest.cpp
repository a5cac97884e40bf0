// The batch entry as a recorder meets it, opened through its launcher on a session of the demo
// world: keys and clicks only, judged by what the stand-in server received and what the grid
// then shows.

#include "journey/Journey.h"

#include "fClient.EditMPRAnimals.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"

#include <QJsonArray>

namespace {

using namespace Journey;
using DS = TMPRAnimalDatasource;

constexpr qint64 SessionID = 2;   // eight animals, two milkings each, sampled, none confirmed

class BatchEntryKeysTest : public TJourneyTest
{
protected:
    static TtvnGridView *LoadedGrid(QWidget &ADialog)
    {
        auto *grid = Child<TtvnGridView>(&ADialog, QStringLiteral("grdMPRAnimals"));
        if (grid && !WaitUntil([grid] { return grid->model() && grid->model()->rowCount() > 0; }))
            ADD_FAILURE() << "the batch entry shows no rows";
        return grid;
    }

    // What a row keeps of the stored record: confirmation, status and the yields' values and
    // sample positions, by yield id.
    static QStringList Kept(const QJsonObject &ARow)
    {
        QStringList kept{QStringLiteral("confirmed=%1").arg(ARow.value(QStringLiteral("MilkYieldsConfirmed")).toBool() ? "true" : "false"),
                         QStringLiteral("status=%1/%2")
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

// Walking through the cells with Enter, Tab and the arrows, typing nothing, ticks nothing and
// proposes nothing: a save then posts the rows as they are stored.
TEST_F(BatchEntryKeysTest, WalkingThroughTheCellsThenSavingPostsTheRowsAsStored)
{
    QMap<int, QStringList> stored;
    for (int id = 9; id <= 16; ++id)
        stored.insert(id, Kept(Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), id)));
    ASSERT_TRUE(stored.value(9).contains(QStringLiteral("confirmed=false")));

    TModalSteps steps;
    steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
        TtvnGridView *grid = LoadedGrid(ADialog);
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
            EXPECT_NE(SourceCell(grid, row, DS::icConfirmed).data(Qt::CheckStateRole), QVariant(Qt::Checked)) << "row " << row;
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
    }
    EXPECT_TRUE(steps.StrayModals().isEmpty());
}

} // namespace
