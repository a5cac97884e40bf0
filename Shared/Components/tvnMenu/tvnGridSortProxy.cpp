/*
 * Sorts and filters grid rows by keys that are read from the source on first use and kept per
 * column and source row. A comparison takes the column's key table, fills in those of its two rows
 * that are dirty, settles nulls, and only then compares natural texts or variants. Source signals
 * keep the tables in step: a change of data marks rows dirty, while a change of rows, columns or
 * layout drops the tables. The tables are mutable because the const comparison path fills them.
 */
#include "tvnGridSortProxy.h"

#include "uGeneral.h"
#include "uKRD.Global.h"

// The runs as CompareNatural reads them: a maximal sequence of decimal digits or of other
// characters; an empty text is one empty run.
TtvnNaturalSortKey::TtvnNaturalSortKey(const QString &AText) : FText(AText)
{
    // The loop runs at least once, so a key built from a text has a first run even when the text
    // is empty; "a12b" gives the runs "a", "12" (Number 12) and "b".
    const qsizetype size = FText.size();
    qsizetype start = 0;
    do {
        TRun run;
        run.Start = start;
        run.Digits = start < size && FText.at(start).isDigit();
        qsizetype end = start + (start < size ? 1 : 0);
        while (end < size && FText.at(end).isDigit() == run.Digits)
            ++end;
        run.Length = end - start;
        if (run.Digits) {
            // As CompareNatural reads a number: exact up to 15 digits, beyond through a double.
            if (run.Length <= 15) {
                // Fifteen digits fit a qint64 and stay below 2^53, so the conversion to double
                // loses nothing.
                qint64 value = 0;
                for (qsizetype i = start; i < end; ++i)
                    value = value * 10 + FText.at(i).digitValue();
                run.Number = double(value);
            } else {
                // isDigit also accepts digits of other scripts, so each is rewritten as its ASCII
                // digit before the text is parsed.
                QString ascii;
                ascii.reserve(run.Length);
                for (qsizetype i = start; i < end; ++i)
                    ascii.append(QChar(char16_t(u'0' + FText.at(i).digitValue())));
                run.Number = ascii.toDouble();
            }
        }
        FRuns.append(run);
        start = end;
    } while (start < size);
    FFirstDigits = FRuns[0].Digits;
    // Four code units go into each word, the first in the highest bits, so comparing words as
    // integers compares texts by code unit: "AB" gives 0x0041004200000000 and 0.
    for (qsizetype i = 0; i < 8; ++i)
        FHead[i / 4] = (FHead[i / 4] << 16) | (i < FRuns[0].Length ? FText.at(i).unicode() : 0u);
}

// Both keys must have been built from a text: a default key has no runs, and the first run is read
// unconditionally.
int TtvnNaturalSortKey::Compare(const TtvnNaturalSortKey &A, const TtvnNaturalSortKey &B)
{
    // By code unit, as QStringView::compare does; inline, for the short runs of grid texts.
    auto ordinal = [](QStringView a, QStringView b) {
        const qsizetype common = qMin(a.size(), b.size());
        const char16_t *pa = a.utf16(), *pb = b.utf16();
        for (qsizetype i = 0; i < common; ++i)
            if (pa[i] != pb[i])
                return pa[i] < pb[i] ? -1 : 1;
        return (a.size() > b.size()) - (a.size() < b.size());
    };
    // Padding with 0 keeps the order: a run that ends early is a prefix of the other.
    const bool headsDecide = !(A.FFirstDigits && B.FFirstDigits);
    // Two leading numbers must skip the heads, which would put "10" before "9" because '1' is less
    // than '9'.
    if (headsDecide) {
        for (int h = 0; h < 2; ++h)
            if (A.FHead[h] != B.FHead[h])
                return A.FHead[h] < B.FHead[h] ? -1 : 1;
    }
    const QStringView a(A.FText), b(B.FText);
    for (qsizetype i = 0;; ++i) {
        const TRun &runA = A.FRuns[i];
        const TRun &runB = B.FRuns[i];
        int result;
        if (runA.Digits && runB.Digits)
            result = runA.Number < runB.Number ? -1 : (runA.Number > runB.Number ? 1 : 0);
        else if (i == 0 && headsDecide && runA.Length == runB.Length && runA.Length <= 8)
            result = 0;   // the equal heads hold both first runs whole
        else
            result = ordinal(a.mid(runA.Start, runA.Length), b.mid(runB.Start, runB.Length));
        // Numbers can be equal while their digits differ, so the last shared run is compared again
        // as text: "a1" and "a01" tie on 1, then "1" against "01" puts "a01" first.
        if (result != 0)
            return result;
        // A text with no further run: the rests decide as texts.
        if (i + 1 == A.FRuns.size() || i + 1 == B.FRuns.size())
            return ordinal(a.mid(runA.Start), b.mid(runB.Start));
    }
}

TtvnGridSortProxy::TtvnGridSortProxy(QObject *AParent) : QSortFilterProxyModel(AParent) {}

void TtvnGridSortProxy::setSourceModel(QAbstractItemModel *ASourceModel)
{
    // A former source must no longer clear or dirty keys that belong to the new one.
    for (const QMetaObject::Connection &connection : std::as_const(FConnections))
        disconnect(connection);
    FConnections.clear();
    ClearKeys();
    // Null for a source of another class; its keys are then read through the sort role and
    // compared as variants, with nulls last.
    FGrid = qobject_cast<TtvnGridModel *>(ASourceModel);
    // Connected before the base class connects its own handlers, so the keys are stale no
    // longer when the proxy sorts again in reaction to the same signal.
    if (ASourceModel) {
        // Keys are stored by source row number, so one row inserted at the top would leave each
        // later key on the wrong row; hence everything is dropped.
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
    // Only the filtering is redone; the cached sort keys stay valid because the source data did
    // not change.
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
    // Without a valid range the changed rows are unknown, so no key can be kept.
    if (!ATopLeft.isValid() || !ABottomRight.isValid())
        return ClearKeys();
    // The rows are marked in every column's table, whichever columns the signal names. A table not
    // yet built has an empty State and is passed over.
    for (TColumnKeys &keys : FKeys)
        for (int row = ATopLeft.row(); row <= ABottomRight.row() && size_t(row) < keys.State.size(); ++row)
            keys.State[size_t(row)] = TKeyState::ksDirty;
}

bool TtvnGridSortProxy::IsNatural(int AColumn) const
{
    // A column's own Compare takes precedence over natural order, and it needs the values rather
    // than their texts.
    return FGrid && FGrid->Column(AColumn).Sort == TtvnGridSort::gsNatural && !FGrid->Column(AColumn).Compare;
}

TtvnGridSortProxy::TColumnKeys &TtvnGridSortProxy::Keys(int AColumn) const
{
    // Growing the vector can move the tables, so a reference returned earlier must not be used
    // after a call for a higher column.
    if (FKeys.size() <= size_t(AColumn))
        FKeys.resize(size_t(AColumn) + 1);
    TColumnKeys &keys = FKeys[size_t(AColumn)];
    if (keys.Ready)
        return keys;
    // Every change of the rows or columns clears the keys, so their size holds until then.
    const size_t rows = size_t(sourceModel()->rowCount());
    // The column's rules are copied here and hold until the keys are cleared. State runs parallel
    // to either Texts or Values; the other one stays empty.
    keys.Ready = true;
    keys.Natural = IsNatural(AColumn);
    keys.NullsFirst = FGrid && FGrid->Column(AColumn).NullsFirst;
    keys.Compare = FGrid ? FGrid->Column(AColumn).Compare : nullptr;
    keys.State.assign(rows, TKeyState::ksDirty);
    keys.Texts.clear();
    keys.Values.clear();
    if (keys.Natural)
        keys.Texts.resize(rows);
    else
        keys.Values.resize(rows);
    return keys;
}

void TtvnGridSortProxy::ReadKey(TColumnKeys &AKeys, int AColumn, int ARow) const
{
    ++FKeyReads;
    const Variant value = FGrid ? FGrid->GetValue(ARow, FGrid->Column(AColumn).ItemCode)
                                : Variant::FromQVariant(sourceModel()->index(ARow, AColumn).data(sortRole()));
    const size_t row = size_t(ARow);
    // Texts or Values may still hold the row's former key; ksNull keeps it from being compared.
    if (value.IsEmptyOrNull()) {
        AKeys.State[row] = TKeyState::ksNull;
        return;
    }
    AKeys.State[row] = TKeyState::ksValue;
    if (AKeys.Natural) {
        // The cell's text, as shown.
        const TtvnGridColumn &column = FGrid->Column(AColumn);
        AKeys.Texts[row] = TtvnNaturalSortKey(column.Format ? column.Format(value) : value.ToString());
    } else {
        AKeys.Values[row] = value;
    }
}

int TtvnGridSortProxy::CompareRows(int AColumn, int ASourceRow1, int ASourceRow2) const
{
    // Column throws on an index outside the grid's columns, so calls from outside are checked
    // before they reach the keys.
    if (!sourceModel() || AColumn < 0 || AColumn >= sourceModel()->columnCount())
        return 0;
    return CompareKeys(AColumn, ASourceRow1, ASourceRow2);
}

int TtvnGridSortProxy::CompareKeys(int AColumn, int ASourceRow1, int ASourceRow2) const
{
    TColumnKeys &keys = Keys(AColumn);
    if (ASourceRow1 < 0 || ASourceRow2 < 0 || size_t(ASourceRow1) >= keys.State.size()
        || size_t(ASourceRow2) >= keys.State.size())
        return 0;
    const size_t r1 = size_t(ASourceRow1), r2 = size_t(ASourceRow2);
    // Both keys must be read before the null test, since a dirty state says nothing about the
    // value.
    if (keys.State[r1] == TKeyState::ksDirty)
        ReadKey(keys, AColumn, ASourceRow1);
    if (keys.State[r2] == TKeyState::ksDirty)
        ReadKey(keys, AColumn, ASourceRow2);
    const bool null1 = keys.State[r1] == TKeyState::ksNull;
    const bool null2 = keys.State[r2] == TKeyState::ksNull;
    if (null1 || null2) {
        if (null1 && null2)
            return 0;
        // With nulls last, a null first row gives 1 and so follows the value; NullsFirst turns
        // that into -1. A descending sort swaps the operands, which moves nulls to the opposite
        // end.
        return (null1 ? 1 : -1) * (keys.NullsFirst ? -1 : 1);
    }
    if (keys.Natural)
        return TtvnNaturalSortKey::Compare(keys.Texts[r1], keys.Texts[r2]);
    if (keys.Compare)
        return keys.Compare(keys.Values[r1], keys.Values[r2]);
    return CompareVariants(keys.Values[r1], keys.Values[r2]);
}

bool TtvnGridSortProxy::lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const
{
    // The proxy hands over valid indexes of its source: no need to check them again.
    return CompareKeys(ALeft.column(), ALeft.row(), ARight.row()) < 0;
}

bool TtvnGridSortProxy::filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const
{
    // A row filter replaces the base class's own filter instead of adding to it.
    if (FRowFilter)
        return FRowFilter(ASourceRow);
    return QSortFilterProxyModel::filterAcceptsRow(ASourceRow, ASourceParent);
}
