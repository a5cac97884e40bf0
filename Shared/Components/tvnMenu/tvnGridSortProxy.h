#pragma once
// The sort and search proxy of the grids.

#include "tvnGridModel.h"

#include <QSortFilterProxyModel>
#include <QVarLengthArray>
#include <functional>
#include <vector>

// A text split once into its runs of digits and of other characters, so that sorting
// compares the runs instead of splitting both texts in every comparison. Compare gives the
// order of CompareNatural (same sign) on the two texts.
class TtvnNaturalSortKey
{
public:
    TtvnNaturalSortKey() = default;
    explicit TtvnNaturalSortKey(const QString &AText);
    static int Compare(const TtvnNaturalSortKey &A, const TtvnNaturalSortKey &B);

private:
    struct TRun
    {
        qsizetype Start = 0;
        qsizetype Length = 0;
        bool Digits = false;
        double Number = 0;
    };
    // The first run's first eight code units, big-endian, zero-padded: most comparisons of
    // texts whose first runs are not both numbers are decided here, without the texts.
    quint64 FHead[2] = {0, 0};
    bool FFirstDigits = false;
    QString FText;
    QVarLengthArray<TRun, 4> FRuns;
};

// Sorts a TtvnGridModel by its columns' rules: natural order (CompareNatural) of the texts of
// natural columns, CompareVariants for the rest, a column's own Compare when it has one; nulls
// after values (before them for NullsFirst columns), equal nulls equal. Each row's sort key is
// read from the model once and cached until that row changes; the cache follows the source's
// row and reset signals. A row filter (e.g. a search box) decides which source rows show.
class TtvnGridSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using TRowFilter = std::function<bool(int ASourceRow)>;

    explicit TtvnGridSortProxy(QObject *AParent = nullptr);

    void setSourceModel(QAbstractItemModel *ASourceModel) override;
    TtvnGridModel *GridModel() const { return FGrid; }

    // Shows only the source rows for which the filter holds; an empty filter shows all.
    void SetRowFilter(TRowFilter AFilter);
    // Runs the row filter again (after the search text changed).
    void RefilterRows();

    // The order of two source rows by a column: negative, 0 or positive.
    int CompareRows(int AColumn, int ASourceRow1, int ASourceRow2) const;

    // How many sort keys were read from the model since the last reset of the counter.
    qint64 KeyReads() const { return FKeyReads; }
    void ResetKeyReads() { FKeyReads = 0; }

protected:
    bool lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const override;
    bool filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const override;

private:
    enum class TKeyState : quint8 { ksDirty, ksNull, ksValue };
    struct TColumnKeys
    {
        bool Ready = false;   // sized to the rows; cleared with every change of rows
        bool Natural = false;
        bool NullsFirst = false;
        std::function<int(const Variant &, const Variant &)> Compare;
        std::vector<TKeyState> State;
        std::vector<TtvnNaturalSortKey> Texts;   // natural columns
        std::vector<Variant> Values;             // the others
    };

    TColumnKeys &Keys(int AColumn) const;
    int CompareKeys(int AColumn, int ASourceRow1, int ASourceRow2) const;
    void ReadKey(TColumnKeys &AKeys, int AColumn, int ARow) const;
    void ClearKeys();
    void RowsChanged(const QModelIndex &ATopLeft, const QModelIndex &ABottomRight);
    bool IsNatural(int AColumn) const;

    TtvnGridModel *FGrid = nullptr;
    TRowFilter FRowFilter;
    mutable std::vector<TColumnKeys> FKeys;
    mutable qint64 FKeyReads = 0;
    QList<QMetaObject::Connection> FConnections;
};
