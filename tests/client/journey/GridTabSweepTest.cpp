// No grid traps the keyboard: in every grid of every dialog and screen the program registers,
// Tab from the first cell (or near the end of a long grid) goes through the editable cells and
// then on to the next control, and Shift+Tab from the last cell back to the one before.

#include "journey/DialogSweep.h"

#include <QAbstractItemView>
#include <QTableView>

namespace {

using namespace Journey;

// Dialogs or screens with a fault of their own that this check finds, left out until it is
// mended: launcher or screen class name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults;
    return faults;
}

// Tab presses walked at most before a long grid is entered near its far end instead.
constexpr int LongWalk = 40;

int EditableCells(QAbstractItemView *AGrid)
{
    QAbstractItemModel *model = AGrid->model();
    auto *table = qobject_cast<QTableView *>(AGrid);
    int cells = 0;
    for (int row = 0; row < model->rowCount() && cells <= LongWalk; ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            if (table && (table->isColumnHidden(column) || table->isRowHidden(row)))
                continue;
            const Qt::ItemFlags flags = model->index(row, column).flags();
            if ((flags & Qt::ItemIsEnabled) && (flags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
                ++cells;
        }
    return cells;
}

bool HasFocusIn(QWidget *AWidget)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == AWidget || AWidget->isAncestorOf(focus));
}

class GridTabSweepTest : public TSweepTest
{
protected:
    // From the first (last) cell, or from the far end of a long grid, Tab (Shift+Tab) leaves
    // the grid within its editable cells and one more press.
    static void Leaves(const std::string &AName, QAbstractItemView *AGrid, bool AForward)
    {
        const int editable = EditableCells(AGrid);
        const bool longGrid = editable > LongWalk;
        if (!Focus(AGrid))
            return;
        // Ctrl+Home and Ctrl+End: the first and the last cell.
        Press((AForward != longGrid) ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        if (longGrid)
            Press(Qt::Key_F2);   // from the cell's editor, where it has one
        const int presses = (longGrid ? 1 : editable) + 2;
        for (int i = 0; i < presses && HasFocusIn(AGrid); ++i)
            Press(AForward ? Qt::Key_Tab : Qt::Key_Backtab, AForward ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_FALSE(HasFocusIn(AGrid)) << AName << ": " << (AForward ? "Tab" : "Shift+Tab") << " kept the focus in "
                                        << AGrid->objectName().toStdString() << " (" << editable << " editable cells)";
        if (HasFocusIn(AGrid))
            Press(Qt::Key_Escape);   // an editor left open
    }
};

TEST_F(GridTabSweepTest, TabAndShiftTabLeaveEveryGrid)
{
    int grids = 0;
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) {
        const std::string name = ADialog.Name.toStdString();
        QList<TFieldPlace> fields;
        ADialog.Use([&](QWidget &AWindow) {
            fields = FieldsOf(&AWindow);
            for (const TFieldPlace &place : std::as_const(fields)) {
                auto *grid = qobject_cast<QAbstractItemView *>(ShowField(&AWindow, place));
                if (!grid || !grid->model() || grid->model()->rowCount() == 0 || !AWindow.isVisible())
                    continue;
                SCOPED_TRACE(place.Name.toStdString());
                ++grids;
                for (const bool forward : {true, false})
                    if (AWindow.isVisible() && grid->isVisible())
                        Leaves(name, grid, forward);
            }
        });
    });
    EXPECT_GT(grids, 5) << "the sweep found hardly any grid with rows";
}

} // namespace
