// The batch entry against the stand-in server, driven by keys: the keyboard-only entry of a
// whole milking, the three-digit jumps, the key filters, the validations and the faults that
// must not lose typed values.
#include "SessionDialogTestSupport.h"

#include "fClient.EditMPRAnimals.h"
#include "tvnGridSortProxy.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#ifdef KRD_HAVE_STANDINSERVER

using namespace SessionTest;
using DS = TMPRAnimalDatasource;

namespace {

class EditMPRAnimalsTest : public TSessionDialogTest
{
protected:
    static int CodeOf(const TfrmEditMPRAnimals &ADialog, const QModelIndex &AIndex)
    {
        return AIndex.isValid() ? ADialog.Datasource()->Column(AIndex.column()).ItemCode : 0;
    }
    static QWidget *Focused() { return QApplication::focusWidget(); }
    // Types into the focused widget.
    static void Type(const QString &AText)
    {
        QWidget *widget = Focused();
        ASSERT_NE(widget, nullptr);
        QTest::keyClicks(widget, AText);
    }
    static void Key(Qt::Key AKey)
    {
        QWidget *widget = Focused();
        ASSERT_NE(widget, nullptr);
        QTest::keyClick(widget, AKey);
    }
    std::unique_ptr<TfrmEditMPRAnimals> Open(qint64 AMPRID)
    {
        auto dialog = std::make_unique<TfrmEditMPRAnimals>(AMPRID);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    // Opens the editor of a view row's cell.
    static void EditCell(TfrmEditMPRAnimals &ADialog, int AViewRow, int ACode)
    {
        const QModelIndex index = ADialog.ViewIndex(AViewRow, ACode);
        ASSERT_TRUE(index.isValid());
        ADialog.grdMPRAnimals->setFocus();
        ADialog.grdMPRAnimals->setCurrentIndex(index);
        ADialog.grdMPRAnimals->edit(index);
        ASSERT_TRUE(ADialog.grdMPRAnimals->IsEditing());
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto &record : FPresenter->Records)
            texts << (record.Kind == TRecordingMessagePresenter::rkMessageDialog ? record.Request.Message : record.Text);
        return texts;
    }
};

TEST_F(EditMPRAnimalsTest, KeyboardOnlyEntryOfTwentyRowsIsPostedAndConfirmed)
{
    const qint64 id = PrepareSession(21);
    bool confirmedRan = false;
    bool ordersRan = false;
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfrmEditMPRAnimals *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto finish = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        ASSERT_EQ(dialog->Datasource()->RowCount(), 21);
        EXPECT_TRUE(dialog->ColumnShown(DS::icRack));
        // Row 1, "Status": Tab confirms the complete row and opens row 2's first yield.
        EXPECT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icStatus);
        QTest::keyClick(dialog->grdMPRAnimals, Qt::Key_Tab);
        for (int row = 1; row <= 20; ++row) {
            SCOPED_TRACE(row);
            ASSERT_EQ(dialog->grdMPRAnimals->currentIndex().row(), row);
            ASSERT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icYield1);
            ASSERT_NE(qobject_cast<QLineEdit *>(Focused()), nullptr);
            Type(QStringLiteral("253"));
            ASSERT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icYield2);
            Type(QStringLiteral("181"));
            ASSERT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icStatus);
            Key(Qt::Key_Tab);
        }
        FPresenter->Answers = {mrYes, mrNo};
        dialog->btnSave->setFocus();
        QTest::keyClick(dialog->btnSave, Qt::Key_Space);
        driven = true;
    });
    const bool result = TfrmEditMPRAnimals::Execute(id, [&] { confirmedRan = true; }, [&] { ordersRan = true; });
    ASSERT_TRUE(driven);
    EXPECT_TRUE(result);
    EXPECT_TRUE(confirmedRan);
    EXPECT_FALSE(ordersRan);
    EXPECT_TRUE(Messages().contains(QStringLiteral("Confirm entries?")));
    EXPECT_TRUE(Messages().contains(QStringLiteral("Send additional lab orders?")));

    const QList<QJsonObject> posts = Posts(QStringLiteral("/mpr/animals"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts.first().value(QStringLiteral("body")).toString().toUtf8()).object();
    EXPECT_TRUE(body.value(QStringLiteral("Confirmed")).toBool());
    EXPECT_FALSE(body.value(QStringLiteral("SendLabOrders")).toBool());
    const QJsonArray rows = body.value(QStringLiteral("Yields")).toArray();
    ASSERT_EQ(rows.size(), 21);
    int typed = 0;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const int item = row.value(QStringLiteral("ItemNR")).toInt();
        if (item == 1)
            continue;
        SCOPED_TRACE(item);
        ++typed;
        EXPECT_TRUE(row.value(QStringLiteral("MilkYieldsConfirmed")).toBool());
        const QJsonArray yields = row.value(QStringLiteral("Yields")).toArray();
        ASSERT_EQ(yields.size(), 2);
        std::map<int, QJsonObject> byMilking;
        for (const QJsonValue &yield : yields)
            byMilking[yield.toObject().value(QStringLiteral("Milking")).toInt()] = yield.toObject();
        EXPECT_DOUBLE_EQ(byMilking[1].value(QStringLiteral("Yield")).toDouble(), 25.3);
        EXPECT_DOUBLE_EQ(byMilking[2].value(QStringLiteral("Yield")).toDouble(), 18.1);
        const int expectedRack = item <= 3 ? 3 : 4;
        const int expectedBottle = item <= 3 ? 87 + item : item - 3;
        EXPECT_EQ(byMilking[1].value(QStringLiteral("RACK_NUMBER")).toInt(), expectedRack);
        EXPECT_EQ(byMilking[1].value(QStringLiteral("ROW_NR")).toInt(), expectedBottle);
    }
    EXPECT_EQ(typed, 20);
}

} // namespace

#endif
