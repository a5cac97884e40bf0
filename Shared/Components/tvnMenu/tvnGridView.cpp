#include "tvnGridView.h"

#include "tvnGridModel.h"

#include "cxtvnEditors.h"

#include <QAbstractProxyModel>
#include <QKeyEvent>
#include <QPushButton>

// Tab and Enter never round the end of the list to its first row (another record, not the
// next cell): at the last editable cell Enter stays and Tab (Shift+Tab at the first) leaves
// the grid for the next (previous) control, as Tab does in a grid without editable cells.
// Enter in a grid with editable cells never reaches the dialog's default button. A typed
// value is committed to the cell it was typed in before the cursor moves.

namespace {

// A grid whose dynamic property "EnterStays" is true (a pick list, where the focused row is
// the choice): Enter confirms an edit and stays on its cell; Tab still moves on.
bool EnterMovesOn(const QWidget *AGrid)
{
    return !AGrid->property("EnterStays").toBool();
}

} // namespace

TtvnGridView::TtvnGridView(QWidget *AParent) : QTableView(AParent), FHeader(new TtvnBandedHeaderView(this))
{
    setHorizontalHeader(FHeader);
    setTabKeyNavigation(true);
}

TtvnGridModel *TtvnGridView::GridModel() const
{
    QAbstractItemModel *current = model();
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(current))
        current = proxy->sourceModel();
    return qobject_cast<TtvnGridModel *>(current);
}

QModelIndex TtvnGridView::MapToSource(const QModelIndex &AViewIndex) const
{
    QModelIndex index = AViewIndex;
    QAbstractItemModel *current = model();
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(current)) {
        index = proxy->mapToSource(index);
        current = proxy->sourceModel();
    }
    return index;
}

QModelIndex TtvnGridView::MapFromSource(const QModelIndex &ASourceIndex) const
{
    QList<QAbstractProxyModel *> chain;   // from the view's model down
    QAbstractItemModel *current = model();
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(current)) {
        chain << proxy;
        current = proxy->sourceModel();
    }
    if (ASourceIndex.isValid() && ASourceIndex.model() != current)
        return {};
    QModelIndex index = ASourceIndex;
    for (auto it = chain.crbegin(); it != chain.crend(); ++it)
        index = (*it)->mapFromSource(index);
    return index;
}

int TtvnGridView::FocusedSourceRow() const
{
    const QModelIndex source = MapToSource(currentIndex());
    return source.isValid() ? source.row() : -1;
}

bool TtvnGridView::FocusSourceRow(int ASourceRow)
{
    QAbstractItemModel *bottom = model();
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(bottom))
        bottom = proxy->sourceModel();
    if (!bottom || ASourceRow < 0 || ASourceRow >= bottom->rowCount()) {
        setCurrentIndex({});
        return false;
    }
    int column = MapToSource(currentIndex()).column();
    if (column < 0) {
        column = 0;
        for (int visual = 0; visual < FHeader->count(); ++visual)
            if (!FHeader->isSectionHidden(FHeader->logicalIndex(visual))) {
                column = FHeader->logicalIndex(visual);
                break;
            }
    }
    const QModelIndex index = MapFromSource(bottom->index(ASourceRow, column));
    if (!index.isValid()) {
        setCurrentIndex({});
        return false;
    }
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

bool TtvnGridView::IsEditable(const QModelIndex &AIndex) const
{
    return AIndex.isValid() && (AIndex.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))
        && (AIndex.flags() & Qt::ItemIsEnabled);
}

QModelIndex TtvnGridView::NextEditableIndex(const QModelIndex &AFrom, bool AForward) const
{
    if (!model())
        return {};
    const int rows = model()->rowCount(rootIndex());
    QList<int> columns;   // logical columns in the order shown
    for (int visual = 0; visual < FHeader->count(); ++visual)
        if (!FHeader->isSectionHidden(FHeader->logicalIndex(visual)))
            columns << FHeader->logicalIndex(visual);
    if (rows == 0 || columns.isEmpty())
        return {};
    const qint64 cells = qint64(rows) * columns.size();
    // Position of the start in the row-major order of shown cells; before the first without one.
    qint64 position = AForward ? -1 : cells;
    if (AFrom.isValid() && columns.contains(AFrom.column()))
        position = qint64(AFrom.row()) * columns.size() + columns.indexOf(AFrom.column());
    // Never round the end of the list: the first row is another record, not the next cell.
    for (qint64 next = position + (AForward ? 1 : -1); next >= 0 && next < cells; next += AForward ? 1 : -1) {
        const int row = int(next / columns.size());
        if (isRowHidden(row))
            continue;
        const QModelIndex index = model()->index(row, columns[int(next % columns.size())], rootIndex());
        if (index != AFrom && IsEditable(index))
            return index;
    }
    return {};
}

bool TtvnGridView::MoveToNextEditable(bool AForward)
{
    const QModelIndex next = NextEditableIndex(currentIndex(), AForward);
    if (!next.isValid())
        return false;
    setCurrentIndex(next);
    scrollTo(next);
    edit(next);
    return true;
}

QModelIndex TtvnGridView::moveCursor(CursorAction ACursorAction, Qt::KeyboardModifiers AModifiers)
{
    if (ACursorAction == MoveNext || ACursorAction == MovePrevious) {
        // Past the last (or before the first) editable cell the cursor stays; Tab then leaves
        // the grid (keyPressEvent, closeEditor).
        if (NextEditableIndex({}, true).isValid())
            return NextEditableIndex(currentIndex(), ACursorAction == MoveNext);
        return {};
    }
    return QTableView::moveCursor(ACursorAction, AModifiers);
}

void TtvnGridView::keyPressEvent(QKeyEvent *AEvent)
{
    const bool tab = AEvent->key() == Qt::Key_Tab && !(AEvent->modifiers() & Qt::ShiftModifier);
    const bool backTab = AEvent->key() == Qt::Key_Backtab || (AEvent->key() == Qt::Key_Tab && (AEvent->modifiers() & Qt::ShiftModifier));
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    if (state() == EditingState) {
        // Enter that an editor passed on belongs to the grid (its editor is closed and the
        // value committed by the delegate), never to the dialog's default button.
        if (enter && NextEditableIndex({}, true).isValid())
            return AEvent->accept();
    } else if ((tab || backTab) && FIsList) {
        return AEvent->ignore();   // QWidget::event moves the focus on
    } else if (enter && FIsList) {
        if (PressOpenButton())
            return AEvent->accept();
    } else if ((tab || backTab) && tabKeyNavigation()) {
        // At the end of the editable cells (or in a grid without any) Tab leaves the grid.
        if (!MoveToNextEditable(tab))
            return AEvent->ignore();
        return AEvent->accept();
    } else if (enter && EnterMovesOn(this) && NextEditableIndex({}, true).isValid()) {
        // At the last editable cell Enter stays where it is.
        MoveToNextEditable(true);
        return AEvent->accept();
    }
    QTableView::keyPressEvent(AEvent);
}

void TtvnGridView::SetOpenButton(QAbstractButton *AButton)
{
    FOpenButton = AButton;
    FIsList = AButton != nullptr;
}

bool TtvnGridView::PressOpenButton()
{
    auto *push = qobject_cast<QPushButton *>(FOpenButton.data());
    if (!FOpenButton || !FOpenButton->isVisible() || !FOpenButton->isEnabled() || (push && !push->isDefault()))
        return false;
    FOpenButton->click();
    return true;
}

void TtvnGridView::CommitEditor()
{
    if (!IsEditing())
        return;
    QWidget *editor = indexWidget(currentIndex());
    QAbstractItemDelegate *delegate = itemDelegateForIndex(currentIndex());
    if (!editor || !delegate)
        return;
    Q_EMIT delegate->commitData(editor);
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TtvnGridView::commitData(QWidget *AEditor)
{
    // What is left of a refused key ("5" of a typed "-5") is not the number the user meant. (A
    // date editor judges its own text when it is taken.)
    if (AEditor->property("RefusedLength").isValid() && !RefusedInput(AEditor).isEmpty())
        return;
    QTableView::commitData(AEditor);
}

void TtvnGridView::closeEditor(QWidget *AEditor, QAbstractItemDelegate::EndEditHint AHint)
{
    // An editor still holding the text it could not take (a day that does not exist, a number
    // after a refused minus or digit) stays open, so that a save stops at it instead of saving
    // another value; Escape abandons it and the cell keeps what it held before.
    if (AHint != QAbstractItemDelegate::RevertModelCache && !RefusedInput(AEditor).isEmpty())
        return;
    // The delegate has committed the value to the editor's own cell before this: where the
    // cursor goes next does not change which row it was written to.
    const bool forward = AHint == QAbstractItemDelegate::EditNextItem;
    const bool backward = AHint == QAbstractItemDelegate::EditPreviousItem;
    // Enter in an editor goes on to the next editable cell, as Tab does; at the last one it stays.
    if (EnterMovesOn(this) && AHint == QAbstractItemDelegate::SubmitModelCache && NextEditableIndex(currentIndex(), true).isValid())
        AHint = QAbstractItemDelegate::EditNextItem;
    // Tab past the last editable cell (Shift+Tab before the first) leaves the grid.
    const bool leave = (forward || backward) && !NextEditableIndex(currentIndex(), forward).isValid();
    if (leave)
        AHint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(AEditor, AHint);
    if (leave)
        QWidget::focusNextPrevChild(forward);   // the item view's own would move within the grid
}

TtvnGridRowKeeper::TtvnGridRowKeeper(TtvnGridView *AGrid) : FGrid(AGrid), FRow(AGrid->FocusedSourceRow()) {}

void TtvnGridRowKeeper::Restore(bool AFirstRowWhenLost) const
{
    if (FRow >= 0 && FGrid->FocusSourceRow(FRow))
        return;
    if (AFirstRowWhenLost && FGrid->model() && FGrid->model()->rowCount() > 0)
        FGrid->FocusSourceRow(FGrid->MapToSource(FGrid->model()->index(0, 0)).row());
}
