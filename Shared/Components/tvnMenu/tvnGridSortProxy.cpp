#include "tvnGridSortProxy.h"

#include "uGeneral.h"
#include "uKRD.Global.h"

TtvnGridSortProxy::TtvnGridSortProxy(QObject *AParent) : QSortFilterProxyModel(AParent) {}

void TtvnGridSortProxy::setSourceModel(QAbstractItemModel *ASourceModel)
{
    for (const QMetaObject::Connection &connection : std::as_const(FConnections))
        disconnect(connection);
    FConnections.clear();
    ClearKeys();
    FGrid = qobject_cast<TtvnGridModel *>(ASourceModel);
    // Connected before the base class connects its own handlers, so the keys are stale no
    // longer when the proxy sorts again in reaction to the same signal.
    if (ASourceModel) {
        auto clear = [this] { ClearKeys(); };
        FConnections << connect(ASourceModel, &QAbstractItemModel::modelReset, this, clear)
                     << connect(ASourceModel, &QAbstractItemModel::layoutChanged, this, clear)
                     << connect(ASourceModel, &QAbstractItemModel::rowsInserted, this, clear)
                     << connect(ASourceModel, &QAbstractItemModel::rowsRemoved, this, clear)
                     << connect(ASourceModel, &QAbstractItemModel::rowsMoved, this, clear)
                     << connect(ASourceModel, &QAbstractItemModel::columnsInserted, this, clear)
                     << connect(ASourceModel, &QAbstractItemModel::columnsRemoved, this, clear)
                     << connect(ASourceModel, &QAbstractItemModel::columnsMoved, this, clear)
                     << connect(ASourceModel, &QAbstractItemModel::dataChanged, this,
                                &TtvnGridSortProxy::RowsChanged);
    }
    QSortFilterProxyModel::setSourceModel(ASourceModel);
}

void TtvnGridSortProxy::SetRowFilter(TRowFilter AFilter)
{
    FRowFilter = std::move(AFilter);
    invalidateFilter();
}

void TtvnGridSortProxy::RefilterRows()
{
    invalidateFilter();
}

void TtvnGridSortProxy::ClearKeys()
{
    FKeys.clear();
}

void TtvnGridSortProxy::RowsChanged(const QModelIndex &ATopLeft, const QModelIndex &ABottomRight)
{
    if (!ATopLeft.isValid() || !ABottomRight.isValid())
        return ClearKeys();
    for (TColumnKeys &keys : FKeys)
        for (int row = ATopLeft.row(); row <= ABottomRight.row() && size_t(row) < keys.State.size(); ++row)
            keys.State[size_t(row)] = TKeyState::ksDirty;
}

bool TtvnGridSortProxy::IsNatural(int AColumn) const
{
    return FGrid && FGrid->Column(AColumn).Sort == TtvnGridSort::gsNatural && !FGrid->Column(AColumn).Compare;
}

TtvnGridSortProxy::TColumnKeys &TtvnGridSortProxy::Keys(int AColumn) const
{
    if (FKeys.size() <= size_t(AColumn))
        FKeys.resize(size_t(AColumn) + 1);
    TColumnKeys &keys = FKeys[size_t(AColumn)];
    const size_t rows = size_t(sourceModel()->rowCount());
    if (keys.State.size() != rows) {
        keys.State.assign(rows, TKeyState::ksDirty);
        if (IsNatural(AColumn)) {
            keys.Texts.assign(rows, QString());
            keys.Values.clear();
        } else {
            keys.Values.assign(rows, Variant());
            keys.Texts.clear();
        }
    }
    return keys;
}

void TtvnGridSortProxy::ReadKey(TColumnKeys &AKeys, int AColumn, int ARow) const
{
    ++FKeyReads;
    const Variant value = FGrid ? FGrid->GetValue(ARow, FGrid->Column(AColumn).ItemCode)
                                : Variant::FromQVariant(sourceModel()->index(ARow, AColumn).data(sortRole()));
    const size_t row = size_t(ARow);
    if (value.IsEmptyOrNull()) {
        AKeys.State[row] = TKeyState::ksNull;
        return;
    }
    AKeys.State[row] = TKeyState::ksValue;
    if (IsNatural(AColumn)) {
        // The cell's text, as shown.
        const TtvnGridColumn *column = FGrid ? &FGrid->Column(AColumn) : nullptr;
        AKeys.Texts[row] = column && column->Format ? column->Format(value) : value.ToString();
    } else {
        AKeys.Values[row] = value;
    }
}

int TtvnGridSortProxy::CompareRows(int AColumn, int ASourceRow1, int ASourceRow2) const
{
    if (!sourceModel() || AColumn < 0 || AColumn >= sourceModel()->columnCount())
        return 0;
    TColumnKeys &keys = Keys(AColumn);
    if (ASourceRow1 < 0 || ASourceRow2 < 0 || size_t(ASourceRow1) >= keys.State.size()
        || size_t(ASourceRow2) >= keys.State.size())
        return 0;
    const size_t r1 = size_t(ASourceRow1), r2 = size_t(ASourceRow2);
    if (keys.State[r1] == TKeyState::ksDirty)
        ReadKey(keys, AColumn, ASourceRow1);
    if (keys.State[r2] == TKeyState::ksDirty)
        ReadKey(keys, AColumn, ASourceRow2);
    const bool null1 = keys.State[r1] == TKeyState::ksNull;
    const bool null2 = keys.State[r2] == TKeyState::ksNull;
    if (null1 || null2) {
        if (null1 && null2)
            return 0;
        const bool nullsFirst = FGrid && FGrid->Column(AColumn).NullsFirst;
        return (null1 ? 1 : -1) * (nullsFirst ? -1 : 1);
    }
    if (IsNatural(AColumn))
        return CompareNatural(keys.Texts[r1], keys.Texts[r2]);
    if (FGrid && FGrid->Column(AColumn).Compare)
        return FGrid->Column(AColumn).Compare(keys.Values[r1], keys.Values[r2]);
    return CompareVariants(keys.Values[r1], keys.Values[r2]);
}

bool TtvnGridSortProxy::lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const
{
    return CompareRows(ALeft.column(), ALeft.row(), ARight.row()) < 0;
}

bool TtvnGridSortProxy::filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const
{
    if (FRowFilter)
        return FRowFilter(ASourceRow);
    return QSortFilterProxyModel::filterAcceptsRow(ASourceRow, ASourceParent);
}
