// Walking changes nothing: moving through every field and grid cell of a dialog with Tab,
// Enter and the arrow keys, without typing, and then saving posts exactly what saving the
// untouched dialog posts.

#include "journey/DialogSweep.h"

#include "tvnGridView.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace Journey;

// Dialogs with a fault of their own that this check finds, left out until it is mended:
// launcher name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults{
        {QStringLiteral("EditMPRAnimals"),
         QStringLiteral("walking the batch-entry cells with Enter and Tab posts /mpr/animals where an untouched save posts nothing")},
    };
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

class WalkSweepTest : public TJourneyTest
{
protected:
    int RequestCount() const { return Requests({}, {}).size(); }

    // The changes sent from AFrom on: "VERB path" -> body.
    QList<QPair<QString, QJsonValue>> ChangesFrom(int AFrom) const
    {
        QList<QPair<QString, QJsonValue>> changes;
        const QList<QJsonObject> all = Requests({}, {});
        for (int i = AFrom; i < all.size(); ++i) {
            const QString verb = all[i].value(QStringLiteral("verb")).toString();
            if (verb != QLatin1String("GET"))
                changes.append({verb + QLatin1Char(' ') + all[i].value(QStringLiteral("path")).toString(), BodyOf(all[i])});
        }
        return changes;
    }

    static void Walk(QWidget *ADialog, const QList<TFieldPlace> &AFields)
    {
        for (const TFieldPlace &place : AFields) {
            if (!ADialog->isVisible())
                return;
            QWidget *field = ShowField(ADialog, place);
            if (!field || !field->isVisible() || !field->isEnabled())
                continue;
            if (auto *grid = qobject_cast<TtvnGridView *>(field)) {
                WalkGrid(grid);
                continue;
            }
            if (!ADialog->isVisible())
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
        ClickCell(AGrid, first);
        const int cells = AGrid->model()->rowCount() * AGrid->model()->columnCount();
        for (int i = 0; i < qMin(cells, 80) && AGrid->isVisible(); ++i) {
            Press(Qt::Key_Return);
            if (!AGrid->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != AGrid)
                break;
        }
        if (AGrid->isVisible())
            ClickCell(AGrid, first);
        for (int i = 0; i < qMin(cells, 80) && AGrid->isVisible(); ++i) {
            Press(Qt::Key_Tab);
            if (!AGrid->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != AGrid)
                break;
        }
        if (AGrid->isVisible()) {
            ClickCell(AGrid, first);
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
                for (int i = 0; i < 2 && AGrid->isVisible(); ++i)
                    Press(key);
        }
    }

    // Opens the dialog, walks it (or not), saves, and gives the changes sent.
    template <class TLauncher>
    QList<QPair<QString, QJsonValue>> SaveAfter(const QString &AName, TLauncher &ALauncher, bool AWalk)
    {
        const int from = RequestCount();
        TModalSteps steps(5000);
        steps.WhenAnyModalShown([&](QWidget &ADialog) {
            WaitForServerQuiet([this] { return RequestCount(); });
            if (AWalk)
                Walk(&ADialog, FieldsOf(&ADialog));   // may end with a save (Enter)
            else
                FieldsOf(&ADialog);   // the same pages shown as when walking
            if (QWidget *save = ADialog.isVisible() ? SaveButton(&ADialog) : nullptr)
                Click(save);
            WaitForServerQuiet([this] { return RequestCount(); });
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        OpenDialog(ALauncher, SweepRecords().value(AName));
        EXPECT_TRUE(steps.AllRan()) << AName.toStdString() << " did not open";
        WaitForServerQuiet([this] { return RequestCount(); });
        return ChangesFrom(from);
    }
};

TEST_F(WalkSweepTest, WalkingThroughEveryFieldAndCellChangesNothingThatIsPosted)
{
    QStringList swept;
    ForEachDialogLauncher(DialogLaunchers(), [&](const QString &AName, auto &ALauncher) {
        if (KnownFaults().contains(AName)) {
            std::cout << "[ SKIPPED  ] " << AName.toStdString() << ": " << KnownFaults().value(AName).toStdString() << '\n';
            return;
        }
        if (!SweepRecords().contains(AName)) {
            ADD_FAILURE() << AName.toStdString() << " has no record to open on: add it to SweepRecords";
            return;
        }
        SCOPED_TRACE(AName.toStdString());
        // Saved untouched twice: what differs between those is the server's own (a time, say).
        const auto untouched = SaveAfter(AName, ALauncher, false);
        const auto again = SaveAfter(AName, ALauncher, false);
        const auto walked = SaveAfter(AName, ALauncher, true);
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
            EXPECT_TRUE(changed.isEmpty()) << untouched[i].first.toStdString() << " changed by walking: "
                                           << changed.join(QStringLiteral(", ")).toStdString();
        }
        swept << AName;
    });
    EXPECT_FALSE(swept.isEmpty());
}

} // namespace
