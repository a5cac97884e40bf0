#pragma once
// Grid data sources: a table model whose columns are identified by item codes, as the
// screens' data sources hand out values per (row, item code), and a template that serves a
// payload list through a getter and a setter.

#include "uSO.h"
#include "uVariant.h"

#include <QAbstractTableModel>
#include <functional>
#include <vector>

// Variant needs no Q_DECLARE_METATYPE: Qt 6 carries any copyable type in a QVariant.

// How a column sorts: natural order of its texts (numbers, names) or by CompareVariants.
enum class TtvnGridSort { gsVariant, gsNatural };

// How a column shows its value: as text, or as a check box (null is partially checked).
enum class TtvnGridColumnKind { ckText, ckCheck };

// Rows drawn in grey (e.g. unconfirmed) or red; a model role, so every view draws them alike.
enum class TtvnGridRowStyle { rsNormal, rsGrey, rsRed };

// One column of a grid: its item code, caption, band and behaviour.
struct TtvnGridColumn
{
    TtvnGridColumn() = default;
    TtvnGridColumn(int AItemCode, const QString &ACaption, const QString &ABand = {},
                   TtvnGridColumnKind AKind = TtvnGridColumnKind::ckText)
        : ItemCode(AItemCode), Caption(ACaption), Band(ABand), Kind(AKind)
    {
    }

    int ItemCode = 0;
    QString Caption;
    QString Band;   // "" for no band
    TtvnGridColumnKind Kind = TtvnGridColumnKind::ckText;
    TtvnGridSort Sort = TtvnGridSort::gsVariant;
    bool Editable = false;
    bool Hidden = false;       // hidden from the start (the header view can show it)
    bool NullsFirst = false;   // nulls sort before values in ascending order (default: last)
    // Optional: the display text of a value (default: Variant::ToString).
    std::function<QString(const Variant &)> Format;
    // Optional: the order of two non-null values (default: by Sort).
    std::function<int(const Variant &, const Variant &)> Compare;
};

// Base table model of a grid. A subclass serves RowCount, GetValue and, for editable columns,
// SetValue; the model turns them into display, edit, check, value and row-colour roles.
class TtvnGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TRole {
        ValueRole = Qt::UserRole + 1,   // the cell's Variant
        GreyRowRole,                    // bool: the row is drawn grey
        RedRowRole,                     // bool: the row is drawn red
        ItemCodeRole,                   // header: the column's item code
        BandRole,                       // header: the column's band
        HiddenRole                      // header: the column starts hidden
    };

    explicit TtvnGridModel(QObject *AParent = nullptr);

    void SetColumns(std::vector<TtvnGridColumn> AColumns);
    const std::vector<TtvnGridColumn> &Columns() const { return FColumns; }
    const TtvnGridColumn &Column(int AColumn) const { return FColumns.at(size_t(AColumn)); }
    int ColumnOfItemCode(int AItemCode) const;   // -1 when no column has the code

    // The row's value of an item code (also for codes without a column).
    virtual Variant GetValue(int ARow, int AItemCode) const = 0;
    // Writes a value; false when the row or code takes none.
    virtual bool SetValue(int ARow, int AItemCode, const Variant &AValue);
    virtual int RowCount() const = 0;
    virtual TtvnGridRowStyle RowStyle(int ARow) const;

    // The first row whose value of the item code equals AValue (CompareVariants), else -1.
    int FindRow(int AItemCode, const Variant &AValue) const;

    // Tells the views that every row may have changed (after the data changed behind the model).
    void DataChanged();

    // A cell was given another value through the views since the data were last loaded or
    // saved; the owner clears it when it loads or saves.
    bool Modified() const { return FModified; }
    void SetModified(bool AValue) { FModified = AValue; }

    QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = {}) const override;
    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
    std::vector<TtvnGridColumn> FColumns;
    bool FModified = false;
};

// A grid model over a payload list (IList<T>); no list means no rows. The getter gives a
// row's value per item code; the setter (optional) writes one and says whether it took it.
template <class T>
class TtvnListGridModel : public TtvnGridModel
{
public:
    using TGetter = std::function<Variant(const T &, int)>;
    using TSetter = std::function<bool(T &, int, const Variant &)>;
    using TStyler = std::function<TtvnGridRowStyle(const T &)>;

    explicit TtvnListGridModel(TGetter AGetter, QObject *AParent = nullptr)
        : TtvnGridModel(AParent), FGetter(std::move(AGetter))
    {
    }

    void SetSetter(TSetter ASetter) { FSetter = std::move(ASetter); }
    void SetRowStyler(TStyler AStyler) { FStyler = std::move(AStyler); }

    // Replaces the rows (a model reset).
    void SetList(IList<T> AList)
    {
        beginResetModel();
        FList = std::move(AList);
        endResetModel();
    }
    const IList<T> &List() const { return FList; }
    T *Item(int ARow) const
    {
        return FList && ARow >= 0 && size_t(ARow) < FList->size() ? (*FList)[size_t(ARow)].get() : nullptr;
    }

    int RowCount() const override { return FList ? int(FList->size()) : 0; }
    Variant GetValue(int ARow, int AItemCode) const override
    {
        const T *item = Item(ARow);
        return item ? FGetter(*item, AItemCode) : Variant::Null();
    }
    bool SetValue(int ARow, int AItemCode, const Variant &AValue) override
    {
        T *item = Item(ARow);
        return item && FSetter && FSetter(*item, AItemCode, AValue);
    }
    TtvnGridRowStyle RowStyle(int ARow) const override
    {
        const T *item = Item(ARow);
        return item && FStyler ? FStyler(*item) : TtvnGridRowStyle::rsNormal;
    }

private:
    TGetter FGetter;
    TSetter FSetter;
    TStyler FStyler;
    IList<T> FList;
};
