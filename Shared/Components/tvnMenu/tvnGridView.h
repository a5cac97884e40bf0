#pragma once
// The table view of the grids.

#include "tvnBandedHeaderView.h"

#include <QPointer>
#include <QTableView>

class QAbstractButton;

class TtvnGridModel;
class TtvnGridSortProxy;

// A QTableView with the banded header. Tab and Enter move to the next editable cell (on to the
// next row; Shift+Tab backwards) and open its editor, both while editing and not, never round
// from the last row to the first: at the last editable cell Enter stays there and Tab leaves
// the grid (Shift+Tab before the first, backwards). Enter in a grid with editable cells never
// reaches the dialog's default button. An edit is committed to its own cell before the cursor
// moves. With no editable cell at all the keys behave as in a plain table (Tab leaves the
// grid, Enter goes to the dialog or screen). Rows are remembered and focused by
// their source row, through the proxies' mapToSource/mapFromSource. Show and hide columns
// through BandedHeader()->SetColumnVisible (QTableView::setColumnHidden bypasses the bands).
class TtvnGridView : public QTableView
{
    Q_OBJECT
public:
    explicit TtvnGridView(QWidget *AParent = nullptr);

    TtvnBandedHeaderView *BandedHeader() const { return FHeader; }
    // The grid model at the bottom of the proxy chain (nullptr when there is none).
    TtvnGridModel *GridModel() const;

    bool IsEditing() const { return state() == EditingState; }
    // Writes what the open cell editor holds to its cell and closes it; nothing without one.
    void CommitEditor();

    // The focused row as a row of the grid model; -1 when no row is focused.
    int FocusedSourceRow() const;
    // Focuses a source row (keeping the current column) and scrolls it into view; false and
    // nothing focused when the row is not shown.
    bool FocusSourceRow(int ASourceRow);
    QModelIndex MapFromSource(const QModelIndex &ASourceIndex) const;
    QModelIndex MapToSource(const QModelIndex &AViewIndex) const;

    // The next (or previous) editable cell after AFrom in the shown order, on over rows but not
    // round the end of the list; invalid when there is none.
    QModelIndex NextEditableIndex(const QModelIndex &AFrom, bool AForward) const;

    // A list whose rows are opened with a button ("Edit", "Preview"): Enter on the grid presses
    // it while it is the default button (shown and enabled), and Tab and Shift+Tab leave the
    // grid unless a cell is being edited. Editing keeps the grid's own Enter and Tab.
    void SetOpenButton(QAbstractButton *AButton);
    QAbstractButton *OpenButton() const { return FOpenButton; }

protected:
    QModelIndex moveCursor(CursorAction ACursorAction, Qt::KeyboardModifiers AModifiers) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void closeEditor(QWidget *AEditor, QAbstractItemDelegate::EndEditHint AHint) override;
    void commitData(QWidget *AEditor) override;

private:
    bool IsEditable(const QModelIndex &AIndex) const;
    bool MoveToNextEditable(bool AForward);
    bool PressOpenButton();

    TtvnBandedHeaderView *FHeader;
    QPointer<QAbstractButton> FOpenButton;
    bool FIsList = false;
};

// Remembers the focused source row of a grid and focuses it again after a reload: the same
// row number when it is still within the row count, else the first row.
class TtvnGridRowKeeper
{
public:
    explicit TtvnGridRowKeeper(TtvnGridView *AGrid);
    int Row() const { return FRow; }
    void Restore(bool AFirstRowWhenLost = true) const;

private:
    TtvnGridView *FGrid;
    int FRow;
};
