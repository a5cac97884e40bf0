// Walking changes nothing: moving through every field and grid cell of a dialog or screen with
// Tab, Enter and the arrow keys, without typing, and then saving (where there is a Save) posts
// exactly what saving it untouched posts; on a screen without a Save, nothing.

#include "journey/DialogSweep.h"

#include "tvnGridView.h"

#include <QAbstractSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>

namespace {

using namespace Journey;

// Dialogs or screens with a fault of their own that this check finds, left out until it is
// mended: launcher or screen class name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults;
    return faults;
}

// The member paths where two JSON values differ.
QStringList Differences(const QJsonValue &A, const QJsonValue &B, const QString &APath = {})
{
    if (A == B)
        return {};
    if (A.isObject() && B.isObject()) {
        QStringList paths;
        const QJsonObject a = A.toObject(), b = B.toObject();
        QStringList keys = a.keys() + b.keys();
        keys.removeDuplicates();
        for (const QString &key : keys)
            paths << Differences(a.value(key), b.value(key), APath + QLatin1Char('.') + key);
        return paths;
    }
    if (A.isArray() && B.isArray() && A.toArray().size() == B.toArray().size()) {
        QStringList paths;
        for (int i = 0; i < A.toArray().size(); ++i)
            paths << Differences(A.toArray().at(i), B.toArray().at(i), APath + QStringLiteral("[%1]").arg(i));
        return paths;
    }
    if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
        std::cout << APath.toStdString() << ": " << QJsonDocument(QJsonArray{A}).toJson(QJsonDocument::Compact).toStdString()
                  << " -> " << QJsonDocument(QJsonArray{B}).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    return {APath};
}

// A grid with a cell the user can edit.
bool IsEditable(TtvnGridView *AGrid)
{
    QAbstractItemModel *model = AGrid->model();
    if (!model || AGrid->editTriggers() == QAbstractItemView::NoEditTriggers)
        return false;
    for (int row = 0; row < qMin(model->rowCount(), 3); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))
                return true;
    return false;
}

class WalkSweepTest : public TSweepTest
{
protected:
    // The changes sent from AFrom on: "VERB path" -> body.
    QList<QPair<QString, QJsonValue>> ChangesFrom(int AFrom) const
    {
        QList<QPair<QString, QJsonValue>> changes;
        const QList<QJsonObject> all = Requests({}, {});
        for (int i = AFrom; i < all.size(); ++i) {
            const QString verb = all[i].value(QStringLiteral("verb")).toString();
            const QPair<QString, QJsonValue> change{verb + QLatin1Char(' ') + all[i].value(QStringLiteral("path")).toString(), BodyOf(all[i])};
            // The same change sent again (Enter saving before Save does) changes nothing more.
            if (verb != QLatin1String("GET") && (changes.isEmpty() || changes.last() != change))
                changes.append(change);
        }
        return changes;
    }

    static void Walk(QWidget *AWindow, const QList<TFieldPlace> &AFields)
    {
        for (const TFieldPlace &place : AFields) {
            if (!AWindow->isVisible())
                return;
            QWidget *field = ShowField(AWindow, place);
            if (!field || !field->isVisible() || !field->isEnabled())
                continue;
            if (auto *grid = qobject_cast<TtvnGridView *>(field)) {
                WalkGrid(grid);
                continue;
            }
            if (!AWindow->isVisible())
                return;
            Focus(field);
            // Arrows only where they move the cursor, not the value (combos and spins take
            // Up and Down as a change).
            if (qobject_cast<QLineEdit *>(field) || qobject_cast<QAbstractSpinBox *>(field)) {
                Press(Qt::Key_End);
                Press(Qt::Key_Left, Qt::NoModifier, 2);
                Press(Qt::Key_Right, Qt::NoModifier, 2);
            }
            Press(Qt::Key_Tab);
            Press(Qt::Key_Backtab, Qt::ShiftModifier);
        }
    }

    static void WalkGrid(TtvnGridView *AGrid)
    {
        if (!AGrid->model() || AGrid->model()->rowCount() == 0)
            return;
        QModelIndex first;
        for (int column = 0; column < AGrid->model()->columnCount() && !first.isValid(); ++column)
            if (!AGrid->isColumnHidden(column))
                first = AGrid->model()->index(0, column);
        if (!first.isValid())
            return;
        // Through every cell of an editable grid; a list only a few steps. Enter on a list
        // opens its row (a user's choice, not walking), so a list is walked without it.
        const int cells = IsEditable(AGrid) ? qMin(AGrid->model()->rowCount() * AGrid->model()->columnCount(), 80) : 2;
        const auto inGrid = [AGrid] {
            return AGrid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == AGrid;
        };
        ClickCell(AGrid, first);
        for (int i = 0; i < cells && !AGrid->OpenButton() && AGrid->isVisible() && inGrid(); ++i)
            Press(Qt::Key_Return);
        if (AGrid->isVisible())
            ClickCell(AGrid, first);
        for (int i = 0; i < cells && AGrid->isVisible() && inGrid(); ++i)
            Press(Qt::Key_Tab);
        if (AGrid->isVisible()) {
            ClickCell(AGrid, first);
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
                for (int i = 0; i < 2 && AGrid->isVisible(); ++i)
                    Press(key);
        }
    }

    // Opens the dialog or screen, walks it (or not), saves where it has a Save, and gives the
    // changes sent.
    QList<QPair<QString, QJsonValue>> SaveAfter(const TSweptDialog &ADialog, bool AWalk)
    {
        const int from = RequestCount();
        const bool opened = ADialog.Use([&](QWidget &AWindow) {
            if (AWalk)
                Walk(&AWindow, FieldsOf(&AWindow));   // may end with a save (Enter)
            else
                FieldsOf(&AWindow);   // the same pages shown as when walking
            ShowFirstPages(&AWindow);   // where a screen shows its Save
            // The batch entry asks whether to save with unconfirmed rows: Yes, so that the
            // untouched and the walked save both post (walking may confirm filled rows).
            if (ADialog.Name == QLatin1String("Batch entry sampling"))
                FPresenter->Answers = {mrYes};
            if (QWidget *save = AWindow.isVisible() ? SaveButton(&AWindow) : nullptr)
                Click(save);
            WaitForServerQuiet([this] { return RequestCount(); });
        });
        EXPECT_TRUE(opened) << ADialog.Name.toStdString() << " did not open";
        WaitForServerQuiet([this] { return RequestCount(); });
        return ChangesFrom(from);
    }
};

TEST_F(WalkSweepTest, WalkingThroughEveryFieldAndCellChangesNothingThatIsPosted)
{
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) {
        // Saved untouched twice: what differs between those is the server's own (a time, say).
        const auto untouched = SaveAfter(ADialog, false);
        const auto again = SaveAfter(ADialog, false);
        const auto walked = SaveAfter(ADialog, true);
        ASSERT_EQ(again.size(), untouched.size());
        QStringList volatilePaths;
        for (int i = 0; i < untouched.size(); ++i)
            volatilePaths << Differences(untouched[i].second, again[i].second);
        QStringList sent, expected;
        for (const auto &change : walked)
            sent << change.first;
        for (const auto &change : untouched)
            expected << change.first;
        EXPECT_EQ(sent.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
        if (sent != expected && qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
            for (const auto &change : walked)
                std::cout << change.first.toStdString() << " " << QJsonDocument(QJsonArray{change.second}).toJson(QJsonDocument::Compact).toStdString() << std::endl;
        for (int i = 0; i < qMin(walked.size(), untouched.size()); ++i) {
            QStringList changed = Differences(untouched[i].second, walked[i].second);
            for (const QString &path : volatilePaths)
                changed.removeAll(path);
            // Tab from "Status" to "Confirmed" on a row whose yields are all filled is the batch
            // entry's keyboard confirmation: the one thing walking there may change.
            if (untouched[i].first.endsWith(QLatin1String("/mpr/animals")))
                changed.removeIf([](const QString &APath) { return APath.endsWith(QLatin1String(".MilkYieldsConfirmed")); });
            EXPECT_TRUE(changed.isEmpty()) << untouched[i].first.toStdString() << " changed by walking: "
                                           << changed.join(QStringLiteral(", ")).toStdString();
        }
    });
}

} // namespace
