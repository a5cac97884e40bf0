/*
 * Presents rows of Variant values as a flat Qt table. The columns are described by a list, and
 * each column's item code tells GetValue and SetValue which value of a row is meant. Reading goes
 * from data through GetValue to text, a check state or a row colour; writing goes from setData
 * through SetValue and then announces the row. Columns are replaced within a model reset.
 */
#include "tvnGridModel.h"

#include "uGeneral.h"

#include <QColor>

TtvnGridModel::TtvnGridModel(QObject *AParent) : QAbstractTableModel(AParent) {}

void TtvnGridModel::SetColumns(std::vector<TtvnGridColumn> AColumns)
{
    beginResetModel();
    FColumns = std::move(AColumns);
    endResetModel();
}

int TtvnGridModel::ColumnOfItemCode(int AItemCode) const
{
    // With duplicate codes the first column wins.
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].ItemCode == AItemCode)
            return int(i);
    return -1;
}

// Refuses every write unless overridden; setData then fails without a signal or a modified mark.
bool TtvnGridModel::SetValue(int, int, const Variant &)
{
    return false;
}

TtvnGridRowStyle TtvnGridModel::RowStyle(int) const
{
    return TtvnGridRowStyle::rsNormal;
}

// A linear search that returns the first match. The item code goes straight to GetValue and is not
// looked up among the columns.
int TtvnGridModel::FindRow(int AItemCode, const Variant &AValue) const
{
    const int count = RowCount();
    for (int row = 0; row < count; ++row)
        if (CompareVariants(GetValue(row, AItemCode), AValue) == 0)
            return row;
    return -1;
}

void TtvnGridModel::DataChanged()
{
    // With no rows or columns there is no valid corner index to send. The signal covers changed
    // values only; views do not learn of added or removed rows from it.
    if (RowCount() > 0 && !FColumns.empty())
        Q_EMIT dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

// The sort proxy asks for two indexes per comparison: checked here without the detour
// through the virtual row and column counts of QAbstractItemModel::hasIndex.
QModelIndex TtvnGridModel::index(int ARow, int AColumn, const QModelIndex &AParent) const
{
    if (AParent.isValid() || ARow < 0 || AColumn < 0 || AColumn >= int(FColumns.size()) || ARow >= RowCount())
        return {};
    return createIndex(ARow, AColumn);
}

int TtvnGridModel::rowCount(const QModelIndex &AParent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return AParent.isValid() ? 0 : RowCount();
}

int TtvnGridModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : int(FColumns.size());
}

namespace {

Qt::CheckState CheckStateOf(const Variant &AValue)
{
    if (AValue.IsEmptyOrNull())
        return Qt::PartiallyChecked;
    if (AValue.Type() == TVarType::Bool)
        return AValue.Bool() ? Qt::Checked : Qt::Unchecked;
    // Any number other than 0 counts as set, so both 5 and -1 show as checked.
    try {
        return AValue.ToInt64() != 0 ? Qt::Checked : Qt::Unchecked;
    } catch (...) {
        return Qt::PartiallyChecked;   // a value that is no flag shows as undecided
    }
}

} // namespace

QVariant TtvnGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    // An index kept from before the rows became fewer still says it is valid, so it is compared
    // with the current counts.
    if (!AIndex.isValid() || AIndex.row() >= RowCount() || AIndex.column() >= columnCount())
        return {};
    const TtvnGridColumn &column = Column(AIndex.column());
    switch (ARole) {
    case Qt::DisplayRole: {
        // A check column has no text; its value is shown through CheckStateRole alone.
        if (column.Kind == TtvnGridColumnKind::ckCheck)
            return {};
        const Variant value = GetValue(AIndex.row(), column.ItemCode);
        return column.Format ? column.Format(value) : value.ToString();
    }
    case Qt::EditRole:
        if (column.Kind == TtvnGridColumnKind::ckCheck)
            return {};
        return GetValue(AIndex.row(), column.ItemCode).ToQVariant();
    case Qt::CheckStateRole:
        if (column.Kind != TtvnGridColumnKind::ckCheck)
            return {};
        return int(CheckStateOf(GetValue(AIndex.row(), column.ItemCode)));
    // Hands out the unformatted value, whatever the column's kind.
    case ValueRole:
        return QVariant::fromValue(GetValue(AIndex.row(), column.ItemCode));
    case GreyRowRole:
        return RowStyle(AIndex.row()) == TtvnGridRowStyle::rsGrey;
    case RedRowRole:
        return RowStyle(AIndex.row()) == TtvnGridRowStyle::rsRed;
    case Qt::ForegroundRole:
        switch (RowStyle(AIndex.row())) {
        case TtvnGridRowStyle::rsGrey: return QColor(Qt::gray);
        case TtvnGridRowStyle::rsRed: return QColor(Qt::red);
        default: return {};
        }
    default:
        return {};
    }
}

bool TtvnGridModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    if (!AIndex.isValid() || AIndex.row() >= RowCount() || AIndex.column() >= columnCount())
        return false;
    const TtvnGridColumn &column = Column(AIndex.column());
    if (!column.Editable)
        return false;
    // The role must fit the column's kind, except for ValueRole, which suits both. Only Checked
    // becomes true, so a partly checked state is passed on as false; an invalid edit value becomes
    // Null.
    Variant value;
    if (ARole == Qt::CheckStateRole && column.Kind == TtvnGridColumnKind::ckCheck)
        value = Variant(AValue.toInt() == int(Qt::Checked));
    else if (ARole == Qt::EditRole && column.Kind == TtvnGridColumnKind::ckText)
        value = AValue.isValid() ? Variant::FromQVariant(AValue) : Variant::Null();
    else if (ARole == ValueRole)
        value = AValue.value<Variant>();
    else
        return false;
    const Variant before = GetValue(AIndex.row(), column.ItemCode);
    if (!SetValue(AIndex.row(), column.ItemCode, value))
        return false;
    // Compares what is stored before and after, not what was passed in, so an accepted write that
    // leaves the value as it was does not mark the model as modified.
    if (!before.SameAs(GetValue(AIndex.row(), column.ItemCode)))
        FModified = true;
    // One member may feed several cells and the row's colour: the whole row changed.
    Q_EMIT dataChanged(index(AIndex.row(), 0), index(AIndex.row(), columnCount() - 1));
    return true;
}

QVariant TtvnGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Row headers are left to Qt, which numbers them from 1.
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= columnCount())
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    const TtvnGridColumn &column = Column(ASection);
    switch (ARole) {
    case Qt::DisplayRole: return column.Caption;
    case ItemCodeRole: return column.ItemCode;
    case BandRole: return column.Band;
    case HiddenRole: return column.Hidden;
    default: return {};
    }
}

Qt::ItemFlags TtvnGridModel::flags(const QModelIndex &AIndex) const
{
    if (!AIndex.isValid() || AIndex.column() >= columnCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const TtvnGridColumn &column = Column(AIndex.column());
    // A column that is not editable stays enabled and selectable; it just cannot be toggled or
    // edited.
    if (column.Editable)
        result |= column.Kind == TtvnGridColumnKind::ckCheck ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}
