#include "tvnGridView.h"

#include "tvnGridModel.h"

#include <QAbstractProxyModel>
#include <QKeyEvent>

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
    for (qint64 step = 1; step <= cells; ++step) {
        qint64 next = (position + (AForward ? step : -step)) % cells;
        if (next < 0)
            next += cells;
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
        const QModelIndex next = NextEditableIndex(currentIndex(), ACursorAction == MoveNext);
        if (next.isValid())
            return next;
    }
    return QTableView::moveCursor(ACursorAction, AModifiers);
}

void TtvnGridView::keyPressEvent(QKeyEvent *AEvent)
{
    if (state() != EditingState) {
        bool handled = false;
        switch (AEvent->key()) {
        case Qt::Key_Tab:
            handled = tabKeyNavigation() && !(AEvent->modifiers() & Qt::ShiftModifier) && MoveToNextEditable(true);
            break;
        case Qt::Key_Backtab:
            handled = tabKeyNavigation() && MoveToNextEditable(false);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            handled = MoveToNextEditable(true);
            break;
        default:
            break;
        }
        if (handled)
            return AEvent->accept();
    }
    QTableView::keyPressEvent(AEvent);
}

void TtvnGridView::closeEditor(QWidget *AEditor, QAbstractItemDelegate::EndEditHint AHint)
{
    // Enter in an editor goes on to the next editable cell, as Tab does.
    if (AHint == QAbstractItemDelegate::SubmitModelCache && NextEditableIndex(currentIndex(), true).isValid())
        AHint = QAbstractItemDelegate::EditNextItem;
    QTableView::closeEditor(AEditor, AHint);
}

TtvnGridRowKeeper::TtvnGridRowKeeper(TtvnGridView *AGrid) : FGrid(AGrid), FRow(AGrid->FocusedSourceRow()) {}

void TtvnGridRowKeeper::Restore(bool AFirstRowWhenLost) const
{
    if (FRow >= 0 && FGrid->FocusSourceRow(FRow))
        return;
    if (AFirstRowWhenLost && FGrid->model() && FGrid->model()->rowCount() > 0)
        FGrid->FocusSourceRow(FGrid->MapToSource(FGrid->model()->index(0, 0)).row());
}
