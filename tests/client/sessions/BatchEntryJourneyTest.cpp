// Journeys through the batch entry that once lost or bent what the recorder typed: the dialog
// is opened as the farm overview opens it, driven with keys and clicks only, and judged by the
// body the stand-in server received and by what the grid shows.
#include "SessionDialogTestSupport.h"

#include "fClient.EditMPRAnimals.h"
#include "tvnGridSortProxy.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

#ifdef KRD_HAVE_STANDINSERVER

using namespace SessionTest;
using DS = TMPRAnimalDatasource;

namespace {

class BatchEntryJourneyTest : public TSessionDialogTest
{
protected:
    // A three-milking session whose first two rows carry a bottle per milking in rack 104, as
    // a robot file leaves them: milking 1 early on the milking date, milkings 2 and 3 in the
    // evening before (so the yields' order by start is 2, 3, 1). Rows 3 on have no yields.
    qint64 PrepareBottledSession(int ARows, int ABottleFilling = 0)
    {
        const qint64 id = PrepareSession(ARows, 3);
        QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), double(id));
        session.insert(QStringLiteral("BOTTLEFILLING"), ABottleFilling);
        Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
        const QString day = StandInDateText(Today().addDays(2));
        const QString eve = StandInDateText(Today().addDays(1));
        const QString starts[] = {day + QStringLiteral("T05:30:00.000"), eve + QStringLiteral("T16:30:00.000"),
                                  eve + QStringLiteral("T23:00:00.000")};
        for (int item = 1; item <= 2; ++item) {
            QJsonObject row = Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), 5000 + item);
            QJsonArray yields;
            for (int m = 1; m <= 3; ++m) {
                const int bottle = (item - 1) * 3 + m;
                yields.append(QJsonObject{{QStringLiteral("ID"), 9000 + item * 10 + m},
                                          {QStringLiteral("Yield"), 10.0 + m},
                                          {QStringLiteral("Start"), starts[m - 1]},
                                          {QStringLiteral("Milking"), m},
                                          {QStringLiteral("RACK_NUMBER"), 104},
                                          {QStringLiteral("ROW_NR"), bottle},
                                          {QStringLiteral("Barcode"), QStringLiteral("B%1").arg(bottle)},
                                          {QStringLiteral("SourceIDYield"), 1}});
            }
            row.insert(QStringLiteral("Yields"), yields);
            row.insert(QStringLiteral("Milkings"), 3);
            row.insert(QStringLiteral("MilkYieldsConfirmed"), true);
            Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"), row);
        }
        return id;
    }

    // Opens the batch entry modally, runs the journey on the shown dialog and returns what
    // Execute returned. A dialog the journey left open is closed without a question.
    bool RunBatchEntry(qint64 AMPRID, const std::function<void(TfrmEditMPRAnimals &)> &AJourney)
    {
        bool ran = false;
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto *dialog = qobject_cast<TfrmEditMPRAnimals *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            auto finish = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->done(mrCancel);
            });
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog, 1000))
                QApplication::setActiveWindow(dialog);
            AJourney(*dialog);
            ran = true;
        });
        timer->start();
        const bool result = TfrmEditMPRAnimals::Execute(AMPRID, nullptr, nullptr);
        EXPECT_TRUE(ran);
        return result;
    }

    static int CodeOf(const TfrmEditMPRAnimals &ADialog, const QModelIndex &AIndex)
    {
        return AIndex.isValid() ? ADialog.Datasource()->Column(AIndex.column()).ItemCode : 0;
    }
    static int CurrentCode(const TfrmEditMPRAnimals &ADialog)
    {
        return CodeOf(ADialog, ADialog.grdMPRAnimals->currentIndex());
    }
    // A key to the focused widget; what it posts (an editor closes through the event loop)
    // is done before the next key, as between a user's keystrokes.
    static void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QWidget *widget = QApplication::focusWidget();
        ASSERT_NE(widget, nullptr);
        QTest::keyClick(widget, AKey, AModifiers);
        QCoreApplication::processEvents();
    }
    static void Type(const QString &AText)
    {
        QWidget *widget = QApplication::focusWidget();
        ASSERT_NE(widget, nullptr);
        QTest::keyClicks(widget, AText);
        QCoreApplication::processEvents();
    }
    // A click on a cell, as a user picks it.
    static void ClickCell(TfrmEditMPRAnimals &ADialog, int AViewRow, int ACode)
    {
        const QModelIndex index = ADialog.ViewIndex(AViewRow, ACode);
        ASSERT_TRUE(index.isValid());
        ADialog.grdMPRAnimals->scrollTo(index);
        QTest::mouseClick(ADialog.grdMPRAnimals->viewport(), Qt::LeftButton, {},
                          ADialog.grdMPRAnimals->visualRect(index).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(ADialog.grdMPRAnimals->currentIndex(), index);
    }
    // Arrow keys on the grid until the cursor stands in the column of ACode.
    static void WalkTo(TfrmEditMPRAnimals &ADialog, int ACode)
    {
        ASSERT_FALSE(ADialog.grdMPRAnimals->IsEditing());
        const int target = ADialog.ColumnOf(ACode);
        const int visualTarget = ADialog.grdMPRAnimals->horizontalHeader()->visualIndex(target);
        for (int step = 0; step < 30 && CurrentCode(ADialog) != ACode; ++step) {
            const int visual = ADialog.grdMPRAnimals->horizontalHeader()->visualIndex(ADialog.grdMPRAnimals->currentIndex().column());
            QTest::keyClick(ADialog.grdMPRAnimals, visual > visualTarget ? Qt::Key_Left : Qt::Key_Right);
        }
        ASSERT_EQ(CurrentCode(ADialog), ACode);
    }
    static QString Shown(const TfrmEditMPRAnimals &ADialog, int AViewRow, int ACode)
    {
        return ADialog.ViewIndex(AViewRow, ACode).data(Qt::DisplayRole).toString();
    }
    // Save by mouse; the presenter answers the questions in order.
    void Save(TfrmEditMPRAnimals &ADialog, std::deque<int> AAnswers)
    {
        FPresenter->Answers = std::move(AAnswers);
        QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto &record : FPresenter->Records)
            texts << (record.Kind == TRecordingMessagePresenter::rkMessageDialog ? record.Request.Message : record.Text);
        return texts;
    }

    // The row of an item number in the last posted batch, its yields by milking.
    QJsonObject PostedRow(int AItemNR) const
    {
        const QList<QJsonObject> posts = Posts(QStringLiteral("/mpr/animals"));
        if (posts.isEmpty())
            return {};
        for (const QJsonValue &value : BodyOf(posts.last()).value(QStringLiteral("Yields")).toArray())
            if (value.toObject().value(QStringLiteral("ItemNR")).toInt() == AItemNR)
                return value.toObject();
        return {};
    }
    static std::map<int, QJsonObject> ByMilking(const QJsonObject &ARow)
    {
        std::map<int, QJsonObject> result;
        for (const QJsonValue &value : ARow.value(QStringLiteral("Yields")).toArray())
            result[value.toObject().value(QStringLiteral("Milking")).toInt()] = value.toObject();
        return result;
    }
    // "rack/bottle/barcode" per milking of a posted row.
    static QStringList Samples(const QJsonObject &ARow)
    {
        QStringList result;
        for (const auto &[milking, yield] : ByMilking(ARow))
            result << QStringLiteral("%1:%2/%3/%4")
                          .arg(milking)
                          .arg(yield.value(QStringLiteral("RACK_NUMBER")).toVariant().toString(),
                               yield.value(QStringLiteral("ROW_NR")).toVariant().toString(),
                               yield.value(QStringLiteral("Barcode")).toVariant().toString());
        return result;
    }
    static QStringList StoredSamples(int AItemNR)
    {
        QStringList result;
        for (int m = 1; m <= 3; ++m) {
            const int bottle = (AItemNR - 1) * 3 + m;
            result << QStringLiteral("%1:104/%2/B%2").arg(m).arg(bottle);
        }
        return result;
    }
};

// Walking over a row with Left and Enter, typing nothing, leaves its bottles as they were.
TEST_F(BatchEntryJourneyTest, WalkingThroughARowChangesNoBottle)
{
    const qint64 id = PrepareBottledSession(4);
    EXPECT_TRUE(RunBatchEntry(id, [&](TfrmEditMPRAnimals &ADialog) {
        ASSERT_EQ(CurrentCode(ADialog), DS::icStatus);
        ASSERT_EQ(ADialog.grdMPRAnimals->currentIndex().row(), 0);
        WalkTo(ADialog, DS::icYield3);
        // Enter opens rack, bottle and the next cell one after the other; nothing is typed.
        for (int i = 0; i < 3; ++i)
            Key(Qt::Key_Return);
        ASSERT_TRUE(ADialog.grdMPRAnimals->IsEditing());
        Key(Qt::Key_Escape);
        EXPECT_EQ(Shown(ADialog, 0, DS::icBottle), QStringLiteral("1"));
        Save(ADialog, {mrYes, mrNo});
    }));
    EXPECT_EQ(Samples(PostedRow(1)), StoredSamples(1));
    EXPECT_EQ(Samples(PostedRow(2)), StoredSamples(2));
}

// A typed bottle is shown as it is posted, also when it replaced a refused one.
TEST_F(BatchEntryJourneyTest, ATypedBottleIsShownAsItIsPosted)
{
    const qint64 id = PrepareBottledSession(4);
    EXPECT_TRUE(RunBatchEntry(id, [&](TfrmEditMPRAnimals &ADialog) {
        WalkTo(ADialog, DS::icBottle);
        EXPECT_EQ(Shown(ADialog, 0, DS::icBottle), QStringLiteral("1"));
        Key(Qt::Key_F2);
        const int messages = FPresenter->Records.size();
        Type(QStringLiteral("4"));   // row 2 has bottle 4 in rack 104
        Key(Qt::Key_Return);
        ASSERT_EQ(FPresenter->Records.size(), messages + 1);
        EXPECT_EQ(FPresenter->Records.last().Request.Message, QStringLiteral("This bottle has already been entered"));
        ASSERT_TRUE(ADialog.grdMPRAnimals->IsEditing());
        Key(Qt::Key_Backspace);
        Type(QStringLiteral("11"));
        Key(Qt::Key_Return);
        if (ADialog.grdMPRAnimals->IsEditing())
            Key(Qt::Key_Escape);
        EXPECT_EQ(Shown(ADialog, 0, DS::icBottle), QStringLiteral("11"));
        Save(ADialog, {mrYes, mrNo});
    }));
    // The bottle filling samples the first two milkings by start: milkings 2 and 3.
    const std::map<int, QJsonObject> yields = ByMilking(PostedRow(1));
    ASSERT_EQ(yields.size(), 3u);
    EXPECT_EQ(yields.at(2).value(QStringLiteral("ROW_NR")).toInt(), 11);
    EXPECT_EQ(yields.at(3).value(QStringLiteral("ROW_NR")).toInt(), 11);
}

// Typed yields are posted as the decimals the user typed.
TEST_F(BatchEntryJourneyTest, TypedYieldsArePostedAsTyped)
{
    const qint64 id = PrepareSession(4);
    EXPECT_TRUE(RunBatchEntry(id, [&](TfrmEditMPRAnimals &ADialog) {
        QTest::keyClick(ADialog.grdMPRAnimals, Qt::Key_Down);
        WalkTo(ADialog, DS::icYield1);
        Key(Qt::Key_F2);
        Type(QStringLiteral("152"));
        Type(QStringLiteral("202"));
        if (ADialog.grdMPRAnimals->IsEditing())
            Key(Qt::Key_Escape);
        EXPECT_EQ(Shown(ADialog, 1, DS::icYield1), QStringLiteral("15.2"));
        Save(ADialog, {mrYes, mrNo});
    }));
    const std::map<int, QJsonObject> yields = ByMilking(PostedRow(2));
    ASSERT_EQ(yields.size(), 2u);
    // Exactly the typed decimals, without binary noise such as 15.200000000000001.
    EXPECT_EQ(yields.at(1).value(QStringLiteral("Yield")).toDouble(), 15.2);
    EXPECT_EQ(yields.at(2).value(QStringLiteral("Yield")).toDouble(), 20.2);
}

// Without a bottle filling no milking takes a sample: a typed rack is refused with the reason
// and stays in its editor, instead of vanishing.
TEST_F(BatchEntryJourneyTest, ARackWithoutBottleFillingIsRefusedWithTheReason)
{
    const qint64 id = PrepareSession(4);
    QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), double(id));
    session.insert(QStringLiteral("BOTTLEFILLING"), -1);
    Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
    EXPECT_TRUE(RunBatchEntry(id, [&](TfrmEditMPRAnimals &ADialog) {
        QTest::keyClick(ADialog.grdMPRAnimals, Qt::Key_Down);
        WalkTo(ADialog, DS::icYield1);
        Key(Qt::Key_F2);
        Type(QStringLiteral("253"));
        Type(QStringLiteral("181"));
        if (ADialog.grdMPRAnimals->IsEditing())
            Key(Qt::Key_Escape);
        WalkTo(ADialog, DS::icRack);
        Key(Qt::Key_F2);
        Type(QStringLiteral("7"));
        Key(Qt::Key_Return);
        EXPECT_TRUE(Messages().contains(QStringLiteral(
            "The MPR has no bottle filling, so no milking takes a sample. Choose the bottle filling in the MPR first.")));
        ASSERT_TRUE(ADialog.grdMPRAnimals->IsEditing());
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("7"));
        Key(Qt::Key_Escape);
        Save(ADialog, {mrYes, mrNo});
    }));
    const std::map<int, QJsonObject> yields = ByMilking(PostedRow(2));
    ASSERT_EQ(yields.size(), 2u);
    EXPECT_DOUBLE_EQ(yields.at(1).value(QStringLiteral("Yield")).toDouble(), 25.3);
    EXPECT_FALSE(yields.at(1).contains(QStringLiteral("RACK_NUMBER")) && yields.at(1).value(QStringLiteral("RACK_NUMBER")).toInt() == 7);
}

// Paging in an open status editor pages the grid; the status, rack and bottle stay.
TEST_F(BatchEntryJourneyTest, PagingInAnOpenStatusChangesNothing)
{
    const qint64 id = PrepareBottledSession(4);
    EXPECT_TRUE(RunBatchEntry(id, [&](TfrmEditMPRAnimals &ADialog) {
        ASSERT_EQ(CurrentCode(ADialog), DS::icStatus);
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
            ClickCell(ADialog, 0, DS::icStatus);
            Key(Qt::Key_F2);
            ASSERT_NE(qobject_cast<QComboBox *>(QApplication::focusWidget()), nullptr);
            Key(key);
            EXPECT_FALSE(ADialog.grdMPRAnimals->IsEditing());
            EXPECT_EQ(Shown(ADialog, 0, DS::icStatus), QString());
            EXPECT_EQ(Shown(ADialog, 0, DS::icRack), QStringLiteral("104"));
        }
        Save(ADialog, {mrYes, mrNo});
    }));
    const QJsonObject row = PostedRow(1);
    EXPECT_TRUE(row.value(QStringLiteral("AnimalStatus")).isNull() || row.value(QStringLiteral("AnimalStatus")).isUndefined());
    EXPECT_TRUE(row.value(QStringLiteral("MCRemark")).isNull() || row.value(QStringLiteral("MCRemark")).isUndefined());
    EXPECT_EQ(Samples(row), StoredSamples(1));
}

// Escape after typed yields asks before anything is dropped; Cancel keeps the dialog open.
TEST_F(BatchEntryJourneyTest, EscapeAsksBeforeTypedYieldsAreDropped)
{
    const qint64 id = PrepareSession(4);
    EXPECT_TRUE(RunBatchEntry(id, [&](TfrmEditMPRAnimals &ADialog) {
        QTest::keyClick(ADialog.grdMPRAnimals, Qt::Key_Down);
        WalkTo(ADialog, DS::icYield1);
        Key(Qt::Key_F2);
        Type(QStringLiteral("253"));   // on to "Milk yields 2"
        ASSERT_TRUE(ADialog.grdMPRAnimals->IsEditing());
        Key(Qt::Key_Escape);           // closes that editor
        FPresenter->Answers = {mrCancel};
        Key(Qt::Key_Escape);           // would close the dialog
        ASSERT_TRUE(Messages().contains(QStringLiteral("This will discard any unsaved data on this date!")));
        ASSERT_TRUE(ADialog.isVisible());
        Save(ADialog, {mrYes, mrNo});
    }));
    const std::map<int, QJsonObject> yields = ByMilking(PostedRow(2));
    ASSERT_EQ(yields.count(1), 1u);
    EXPECT_EQ(yields.at(1).value(QStringLiteral("Yield")).toDouble(), 25.3);
}

// An emptied rack, bottle or barcode cell changes nothing.
TEST_F(BatchEntryJourneyTest, AnEmptiedSampleCellChangesNothing)
{
    const qint64 id = PrepareBottledSession(4);
    EXPECT_TRUE(RunBatchEntry(id, [&](TfrmEditMPRAnimals &ADialog) {
        for (int code : {int(DS::icRack), int(DS::icBottle), int(DS::icBarcode)}) {
            SCOPED_TRACE(code);
            if (!ADialog.ColumnShown(code))
                continue;
            const QString before = Shown(ADialog, 0, code);
            ASSERT_FALSE(before.isEmpty());
            WalkTo(ADialog, code);
            Key(Qt::Key_F2);
            Key(Qt::Key_Backspace);
            Key(Qt::Key_Return);
            if (ADialog.grdMPRAnimals->IsEditing())
                Key(Qt::Key_Escape);
            EXPECT_EQ(Shown(ADialog, 0, code), before);
            ClickCell(ADialog, 0, code);
        }
        EXPECT_TRUE(ADialog.ColumnShown(DS::icBarcode));
        Save(ADialog, {mrYes, mrNo});
    }));
    EXPECT_EQ(Samples(PostedRow(1)), StoredSamples(1));
}

} // namespace

#endif
