// The grid pieces on a small animal grid: model roles, natural and null-aware sorting with
// cached keys, the search hook, bands, Tab/Enter navigation and remembered rows.

#include "tvnBandedHeaderView.h"
#include "tvnGridModel.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uKRD.Global.h"
#include "uRestObjects.Animal.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Item codes identify a field and do not follow the grid's order: cLactNo is 8 but comes before
// cHaircolor, 10. The getter, the setter and FindRow take these codes, while index() and the
// header take TColumn positions. Name is code 6 in column 2, so mixing the two addresses the wrong
// cell without a compile error.
enum TCode { cID = 1, cNumber = 2, cName = 6, cHaircolor = 10, cLactNo = 8, cFemale = 30 };
enum TColumn { colID, colNumber, colName, colLactNo, colHaircolor, colFemale };

// One animal as a test writes it. An empty optional stands for a null field, and trailing fields
// may be left out, so {7, "Bella"} has a number and a name and is null in the other three.
struct TRow
{
    std::optional<qint32> Number;
    std::optional<QString> Name;
    std::optional<qint32> LactNo = std::nullopt;
    std::optional<qint32> Sex = std::nullopt;
    std::optional<QString> Haircolor = std::nullopt;
};

IList<TAnimal> MakeAnimals(const std::vector<TRow> &ARows)
{
    auto list = std::make_shared<TObjectList<TAnimal>>();
    // IDs count up from 100 in list order, so the animal in source row n has ID 100 + n.
    // WritesThroughTheSetter relies on this when it looks up ID 100 and expects row 0.
    qint64 id = 100;
    for (const TRow &row : ARows) {
        auto animal = std::make_unique<TAnimal>();
        animal->ID = id++;
        // An empty optional skips the assignment, which leaves the field of the new animal null.
        // Assigning a default such as 0 or "" here would make the null cases in the tests look
        // like real values.
        if (row.Number)
            animal->Number = *row.Number;
        if (row.Name)
            animal->Name = *row.Name;
        if (row.LactNo)
            animal->LactNo = *row.LactNo;
        if (row.Sex)
            animal->Sex = *row.Sex;
        if (row.Haircolor)
            animal->Haircolor = *row.Haircolor;
        // The list takes over ownership of the animal, and animal is empty after the move.
        list->push_back(std::move(animal));
    }
    return list;
}

std::vector<TtvnGridColumn> AnimalColumns()
{
    // The vector gets its full size first and is then filled by TColumn value, so the enum decides
    // the position. A new column needs an enum entry and a larger size here; otherwise the write
    // goes past the end.
    std::vector<TtvnGridColumn> columns(6);
    columns[colID] = {cID, "ID", "General"};
    // The ID column exists in the model but starts hidden. The header tests build on this: the
    // General band begins at Number, and making the columns again hides ID again.
    columns[colID].Hidden = true;
    columns[colNumber] = {cNumber, "Number", "General"};
    columns[colNumber].Sort = TtvnGridSort::gsNatural;
    columns[colNumber].Editable = true;
    columns[colName] = {cName, "Name", "General"};
    columns[colName].Sort = TtvnGridSort::gsNatural;
    columns[colName].Editable = true;
    columns[colLactNo] = {cLactNo, "Lact.No.", "General"};
    // This column sorts its nulls before the values in ascending order. The natural columns and
    // Haircolor leave the flag alone, and their nulls come last.
    columns[colLactNo].NullsFirst = true;
    columns[colHaircolor] = {cHaircolor, "Haircolor", "Log"};
    columns[colFemale] = {cFemale, "Female", "Log", TtvnGridColumnKind::ckCheck};
    columns[colFemale].Editable = true;
    return columns;
}

// The model a screen builds: values per item code, Number and Name written back.
class TAnimalGridModel : public TtvnListGridModel<TAnimal>
{
public:
    // The getter handed to the base class turns an item code into a value. The constructor body
    // then adds the columns, the setter and the row colours, so a test only has to call SetList.
    TAnimalGridModel()
        : TtvnListGridModel<TAnimal>([](const TAnimal &a, int code) -> Variant {
              switch (code) {
              case cID: return a.ID;
              case cNumber: return a.Number;
              case cName: return a.Name;
              case cLactNo: return a.LactNo;
              case cHaircolor: return a.Haircolor;
              // Sex becomes a three-state flag: 2 gives true, another number gives false, and null
              // stays null. The check cell shows these as checked, unchecked and partially
              // checked. HasValue() has to come first so that Value() is not asked of a null
              // field.
              case cFemale: return a.Sex.HasValue() ? Variant(a.Sex.Value() == 2) : Variant::Null();
              default: return Variant::Null();
              }
          })
    {
        SetColumns(AnimalColumns());
        // The result says whether the code was handled. Codes without a case, such as Haircolor's,
        // return false and leave the animal as it was.
        SetSetter([](TAnimal &a, int code, const Variant &v) {
            switch (code) {
            case cNumber:
                // An emptied cell arrives as an empty or null variant and clears the field.
                // Testing for it before ToInt32() keeps "no number" apart from the number 0.
                if (v.IsEmptyOrNull())
                    a.Number.Clear();
                else
                    a.Number = v.ToInt32();
                return true;
            case cName:
                if (v.IsEmptyOrNull())
                    a.Name.Clear();
                else
                    a.Name = v.ToString();
                return true;
            // The flag is written back as 2 or 1, the reverse of the getter. This branch has no
            // way to clear the field, so a Sex that has been set does not return to null through
            // the check cell.
            case cFemale: a.Sex = v.Bool() ? 2 : 1; return true;
            default: return false;
            }
        });
        SetRowStyler([](const TAnimal &a) {
            // The null test must precede Value(). The limit is exclusive: a lactation number of 9
            // gives a normal row, 10 a red one, and null a grey one.
            if (!a.LactNo.HasValue())
                return TtvnGridRowStyle::rsGrey;
            return a.LactNo.Value() > 9 ? TtvnGridRowStyle::rsRed : TtvnGridRowStyle::rsNormal;
        });
    }
};

// The source rows in the proxy's order.
std::vector<int> Order(const TtvnGridSortProxy &AProxy)
{
    // Each shown row is mapped back through its cell in column 0. Which column is used makes no
    // difference, because mapping to the source keeps the row for the whole line.
    std::vector<int> rows;
    for (int row = 0; row < AProxy.rowCount(); ++row)
        rows.push_back(AProxy.mapToSource(AProxy.index(row, 0)).row());
    return rows;
}

// The display texts of a column in the proxy's order.
QStringList Texts(const TtvnGridSortProxy &AProxy, int AColumn)
{
    // A null cell has an empty display text, so nulls appear as "" in the result. The expected
    // lists use "" to show where the nulls were sorted.
    QStringList texts;
    for (int row = 0; row < AProxy.rowCount(); ++row)
        texts << AProxy.index(row, AColumn).data().toString();
    return texts;
}

} // namespace

TEST(GridModel, RolesOfCells)
{
    TAnimalGridModel model;
    // The three rows cover the cases of the roles below: a fully filled animal, one with every
    // field null except its ID, and one with a lactation number above 9 and Sex 1.
    model.SetList(MakeAnimals({{7, "Bella", 2, 2, "red"}, {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                               {12, "Clara", 11, 1}}));
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(colName, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.headerData(colName, Qt::Horizontal, TtvnGridModel::ItemCodeRole).toInt(), cName);
    EXPECT_EQ(model.headerData(colHaircolor, Qt::Horizontal, TtvnGridModel::BandRole).toString(), "Log");
    EXPECT_EQ(model.ColumnOfItemCode(cHaircolor), colHaircolor);
    // A code that no column carries gives -1, so a caller has to test the result before using it
    // as a column.
    EXPECT_EQ(model.ColumnOfItemCode(99), -1);

    EXPECT_EQ(model.index(0, colNumber).data().toString(), "7");
    EXPECT_EQ(model.index(0, colNumber).data(Qt::EditRole).toInt(), 7);
    // A null name and an empty name look the same as display text. The edit role tells them apart
    // by returning an invalid QVariant, and ValueRole by returning a null Variant.
    EXPECT_EQ(model.index(1, colName).data().toString(), "");
    EXPECT_FALSE(model.index(1, colName).data(Qt::EditRole).isValid());
    EXPECT_TRUE(model.index(1, colName).data(TtvnGridModel::ValueRole).value<Variant>().IsNull());

    // Check cells: true, false and a null flag partially checked; no text.
    struct TCheck { int Row; Qt::CheckState State; };
    for (const TCheck c : {TCheck{0, Qt::Checked}, TCheck{1, Qt::PartiallyChecked}, TCheck{2, Qt::Unchecked}}) {
        EXPECT_EQ(model.index(c.Row, colFemale).data(Qt::CheckStateRole).toInt(), int(c.State)) << c.Row;
        EXPECT_FALSE(model.index(c.Row, colFemale).data().isValid());
    }
    EXPECT_FALSE(model.index(0, colName).data(Qt::CheckStateRole).isValid());

    // Row colours: normal, grey (no lactation number), red (more than 9).
    struct TStyle { int Row; bool Grey; bool Red; };
    // The lactation numbers are 2, null and 11, so the styler gives normal, grey and red in that
    // order. A row has at most one of the two colour flags set.
    for (const TStyle c : {TStyle{0, false, false}, TStyle{1, true, false}, TStyle{2, false, true}}) {
        EXPECT_EQ(model.index(c.Row, colHaircolor).data(TtvnGridModel::GreyRowRole).toBool(), c.Grey) << c.Row;
        EXPECT_EQ(model.index(c.Row, colHaircolor).data(TtvnGridModel::RedRowRole).toBool(), c.Red) << c.Row;
        // The colour flags were read from the Haircolor cell and the foreground from the Name
        // cell, which shows that the style belongs to the row and not to one column.
        const QVariant foreground = model.index(c.Row, colName).data(Qt::ForegroundRole);
        EXPECT_EQ(foreground.isValid(), c.Grey || c.Red) << c.Row;
    }
    EXPECT_EQ(model.index(1, colName).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));

    // Flags: editable text, checkable check, read-only others.
    EXPECT_TRUE(model.flags(model.index(0, colNumber)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, colHaircolor)) & Qt::ItemIsEditable);
    // A check cell is toggled through CheckStateRole and must not be editable in Qt's sense, or
    // the view would open a text editor on it. The column's Editable setting therefore leads to a
    // different flag for a check column.
    EXPECT_TRUE(model.flags(model.index(0, colFemale)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, colFemale)) & Qt::ItemIsEditable);
}

TEST(GridModel, WritesThroughTheSetter)
{
    TAnimalGridModel model;
    model.SetList(MakeAnimals({{7, "Bella"}, {8, std::nullopt}}));
    // Collects the first and last column of each dataChanged signal. The two refused writes below
    // must not add an entry, which is why exactly three are expected after five calls.
    QList<QPair<int, int>> changed;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &a, const QModelIndex &b) { changed << qMakePair(a.column(), b.column()); });

    EXPECT_TRUE(model.setData(model.index(1, colName), "Daisy"));
    EXPECT_EQ(model.Item(1)->Name.Value(), "Daisy");
    EXPECT_TRUE(model.setData(model.index(0, colNumber), QVariant()));   // an emptied cell
    EXPECT_TRUE(model.Item(0)->Number.IsNull());
    // The check state passes through the setter as a flag, so Checked is stored as Sex 2. Before
    // the write the field was null and the cell partially checked.
    EXPECT_TRUE(model.setData(model.index(1, colFemale), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(model.Item(1)->Sex.Value(), 2);
    EXPECT_EQ(model.index(1, colFemale).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Read-only columns and rows outside the list take nothing.
    EXPECT_FALSE(model.setData(model.index(0, colHaircolor), "black"));
    EXPECT_FALSE(model.setData(model.index(5, colName), "x"));
    EXPECT_TRUE(model.Item(0)->Haircolor.IsNull());
    // Each write announces the whole row.
    ASSERT_EQ(changed.size(), 3);
    // Columns 0 to 5 are all six. A write can change more than its own cell, since the row colour
    // depends on the lactation number, so the views are told about the complete row.
    for (const auto &c : changed)
        EXPECT_EQ(c, qMakePair(0, 5));

    // FindRow takes an item code and a value and returns the source row, or -1 when no row
    // matches. The name found here is the one written above, so the search sees current values.
    EXPECT_EQ(model.FindRow(cName, Variant("Daisy")), 1);
    EXPECT_EQ(model.FindRow(cID, Variant(qint64(100))), 0);
    EXPECT_EQ(model.FindRow(cName, Variant("Nobody")), -1);
    // A null list is allowed and leaves an empty model.
    model.SetList(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(GridSortProxy, OrdersByColumnRules)
{
    struct TCase
    {
        const char *Name;
        int Column;
        Qt::SortOrder Order;
        std::vector<TRow> Rows;
        QStringList Expected;   // display texts in the sorted order
    };
    const std::optional<QString> noName;
    // Each case lists the rows in source order and the texts expected after sorting. In the first,
    // 10, 2, null, 1, null, 33 must become 1, 2, 10, 33 and two blanks; comparing the digits as
    // plain text would put 10 before 2. Among the names, "Cow 2a" belongs between "Cow 2" and "Cow
    // 10".
    const std::vector<TCase> cases = {
        {"numbers naturally, nulls last", colNumber, Qt::AscendingOrder,
         {{10, "a"}, {2, "b"}, {std::nullopt, "c"}, {1, "d"}, {std::nullopt, "e"}, {33, "f"}},
         {"1", "2", "10", "33", "", ""}},
        {"numbers descending", colNumber, Qt::DescendingOrder,
         {{10, "a"}, {2, "b"}, {100, "c"}, {1, "d"}},
         {"100", "10", "2", "1"}},
        {"names naturally", colName, Qt::AscendingOrder,
         {{1, "Cow 10"}, {2, "Cow 2"}, {3, noName}, {4, "Cow 1"}, {5, "Bull"}, {6, "Cow 2a"}},
         {"Bull", "Cow 1", "Cow 2", "Cow 2a", "Cow 10", ""}},
        {"a variant column with its nulls first", colLactNo, Qt::AscendingOrder,
         {{1, "a", 3}, {2, "b", std::nullopt}, {3, "c", 10}, {4, "d", 2}},
         {"", "2", "3", "10"}},
        {"texts by CompareVariants, nulls last", colHaircolor, Qt::AscendingOrder,
         {{1, "a", 1, 1, "red"}, {2, "b", 1, 1, std::nullopt}, {3, "c", 1, 1, "black"}, {4, "d", 1, 1, "brown"}},
         {"black", "brown", "red", ""}},
    };
    for (const TCase &c : cases) {
        // Every case gets a new model and proxy, so no cached keys or sort column carry over from
        // the case before. The proxy is declared after the model and is therefore destroyed first,
        // while its source still exists.
        TAnimalGridModel model;
        model.SetList(MakeAnimals(c.Rows));
        TtvnGridSortProxy proxy;
        proxy.setSourceModel(&model);
        proxy.sort(c.Column, c.Order);
        EXPECT_EQ(Texts(proxy, c.Column), c.Expected) << c.Name;
    }
}

TEST(GridSortProxy, IsAStrictWeakOrderWithEqualNulls)
{
    // The rows include a duplicate number (2 twice), names that differ only in a leading zero (x2
    // and x02), two nulls, an empty name, zero and a negative number. No LactNo is given, so in
    // that column every pair is a tie of nulls.
    TAnimalGridModel model;
    model.SetList(MakeAnimals({{10, "x10"}, {2, "x2"}, {std::nullopt, std::nullopt}, {2, "x02"},
                               {std::nullopt, std::nullopt}, {0, ""}, {-5, "x"}}));
    TtvnGridSortProxy proxy;
    proxy.setSourceModel(&model);
    const int rows = model.rowCount();
    // CompareRows takes source rows and needs no sort() before it. A sort algorithm may misplace
    // rows or read out of bounds when its comparison contradicts itself, so the rules are checked
    // on all pairs and triples instead of on one sorted result.
    for (int column : {colNumber, colName, colLactNo}) {
        for (int a = 0; a < rows; ++a) {
            EXPECT_EQ(proxy.CompareRows(column, a, a), 0);
            for (int b = 0; b < rows; ++b) {
                const int ab = proxy.CompareRows(column, a, b);
                // If a comes after b, then b must come before a. The loops also visit the pair the
                // other way round, so this one test covers both signs.
                ASSERT_EQ(ab > 0, proxy.CompareRows(column, b, a) < 0) << column << " " << a << " " << b;
                for (int c = 0; c < rows; ++c) {
                    // Transitivity: when a < b and b < c, a < c must follow. With seven rows this
                    // is at most 343 triples per column.
                    if (ab < 0 && proxy.CompareRows(column, b, c) < 0) {
                        ASSERT_LT(proxy.CompareRows(column, a, c), 0) << column << " " << a << b << c;
                    }
                }
            }
        }
    }
    // The two null numbers are equal and after every number.
    EXPECT_EQ(proxy.CompareRows(colNumber, 2, 4), 0);
    // These are the source rows with a number: 10, 2, 2, 0 and -5. Row 2 is one of the nulls, so
    // even the largest number has to compare lower than it.
    for (int row : {0, 1, 3, 5, 6})
        EXPECT_LT(proxy.CompareRows(colNumber, row, 2), 0) << row;
    EXPECT_LT(proxy.CompareRows(colNumber, 1, 0), 0);   // 2 < 10
}

TEST(GridSortProxy, ReadsEachKeyOnceUntilTheRowChanges)
{
    std::vector<TRow> rows;
    // The multipliers scatter the values so that the rows do not start out sorted. There are only
    // 97 different names for 300 rows, so the sort also meets many equal keys.
    for (int i = 0; i < 300; ++i)
        rows.push_back({(i * 7919) % 1000, QString("Cow %1").arg((i * 31) % 97)});
    TAnimalGridModel model;
    model.SetList(MakeAnimals(rows));
    TtvnGridSortProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(colName);
    // Sorting 300 rows takes far more than 300 comparisons. A count equal to the number of rows
    // means each key was read once and then taken from the cache.
    EXPECT_EQ(proxy.KeyReads(), 300);   // one read per row, not two per comparison
    const std::vector<int> before = Order(proxy);

    // A changed cell re-reads only its row, and the order follows the new value.
    proxy.ResetKeyReads();
    // Order() returns source rows, so the last entry can be used directly as a model row. "Aaa"
    // sorts before every "Cow" name, so this row has to move from the end to the front.
    const int last = before.back();
    ASSERT_TRUE(model.setData(model.index(last, colName), "Aaa"));
    // ResetKeyReads() sets back the counter and leaves the cached keys in place. Otherwise this
    // single change would have read more than one key.
    EXPECT_EQ(proxy.KeyReads(), 1);
    EXPECT_EQ(Order(proxy).front(), last);

    // A new list reads every key again.
    proxy.ResetKeyReads();
    // The model reset discards the cached keys but not the sort column: the new rows come out
    // ordered by name without another call to sort().
    model.SetList(MakeAnimals({{3, "b"}, {1, "c"}, {2, "a"}}));
    EXPECT_EQ(Texts(proxy, colName), QStringList({"a", "b", "c"}));
    EXPECT_EQ(proxy.KeyReads(), 3);

    // Rows inserted behind the list and announced by a reset are sorted in as well.
    IList<TAnimal> extra = MakeAnimals({{0, "A0"}});
    // The animal moves from extra into the list the model already uses, and extra is not read
    // afterwards. The push_back itself tells the model nothing; the SetList call with the same
    // list makes the proxy read the rows again.
    model.List()->push_back(std::move(extra->front()));
    model.SetList(model.List());
    EXPECT_EQ(Texts(proxy, colName), QStringList({"A0", "a", "b", "c"}));
}

TEST(GridSortProxy, NaturalKeysOrderAsCompareNatural)
{
    // Texts of digits (ASCII, Arabic-Indic, leading zeros, beyond 15 digits), letters of
    // both cases, blanks and the empty text; every pair must compare as CompareNatural does.
    const QStringList pieces = {"",  "a",   "B",   "b",   " ",     "0",    "7",    "007", "10",
                                "2", "x10", "x9",  "\u0663", "\u0661\u0660", "12345678901234567890",
                                "12345678901234567891", "-", "Cow "};
    QStringList texts;
    // A fixed seed gives the same texts on every run, so a failing pair can be reproduced.
    quint32 seed = 12345;
    // A linear congruential generator that relies on unsigned 32-bit wrap-around. The upper 16
    // bits are used because the low bits of such a generator repeat after a short period.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 400; ++i) {
        QString text;
        // Joins zero to three pieces. Digit runs can grow across the joins: "x10" followed by "7"
        // gives "x107", which must be read as one number, 107.
        for (quint32 n = next() % 4; n > 0; --n)
            text += pieces[int(next() % quint32(pieces.size()))];
        texts << text;
    }
    // Adds each piece on its own as well, so that the special texts are compared even if the
    // random choice left one out. This makes 418 texts.
    texts << pieces;
    std::vector<TtvnNaturalSortKey> keys;
    for (const QString &text : texts)
        keys.emplace_back(text);
    // Only the sign of a comparison carries meaning. The two functions may return different
    // magnitudes for the same order, so both results are reduced to -1, 0 or 1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = 0; j < keys.size(); ++j)
            ASSERT_EQ(sign(TtvnNaturalSortKey::Compare(keys[i], keys[j])),
                      sign(CompareNatural(texts[int(i)], texts[int(j)])))
                << texts[int(i)].toStdString() << " | " << texts[int(j)].toStdString();
}

TEST(GridSortProxy, RowFilterHook)
{
    TAnimalGridModel model;
    model.SetList(MakeAnimals({{1, "Bella"}, {2, "Clara"}, {3, "Bertha"}, {4, std::nullopt}}));
    TtvnGridSortProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(colNumber, Qt::DescendingOrder);
    // The filter captures this text by reference, so it reads the current search on each call. The
    // proxy cannot see the text change, which is why RefilterRows() has to follow every new value.
    QString search = "be";
    proxy.SetRowFilter([&](int row) {
        return model.GetValue(row, cName).ToString().startsWith(search, Qt::CaseInsensitive);
    });
    // Both names start with "be" when case is ignored, and the descending number order still
    // holds: Bertha has 3 and Bella 1. The filter receives source rows, as its call to the model's
    // GetValue needs.
    EXPECT_EQ(Texts(proxy, colName), QStringList({"Bertha", "Bella"}));
    search = "c";
    proxy.RefilterRows();
    EXPECT_EQ(Texts(proxy, colName), QStringList({"Clara"}));
    // An empty function removes the filter, and the animal without a name, which matched neither
    // search, is shown again.
    proxy.SetRowFilter({});
    EXPECT_EQ(proxy.rowCount(), 4);
}

namespace {

// A shown grid over the animal model, sorted through the proxy.
struct TGridFixture
{
    // Members are destroyed in reverse order: the view, then the proxy, then the model. Each one
    // is gone before the object it reads from, so the order of these three must be kept.
    TAnimalGridModel Model;
    TtvnGridSortProxy Proxy;
    TtvnGridView View;

    explicit TGridFixture(const std::vector<TRow> &ARows)
    {
        Model.SetList(MakeAnimals(ARows));
        Proxy.setSourceModel(&Model);
        View.setModel(&Proxy);
        // Enabling sorting makes Qt sort at once by the header's current indicator. The next call
        // with column -1 undoes that, so this order of calls is needed to start in source order.
        View.setSortingEnabled(true);
        View.sortByColumn(-1, Qt::AscendingOrder);   // source order until a test sorts
        View.resize(700, 300);
        View.show();
        (void)QTest::qWaitForWindowExposed(&View);
    }
    TtvnBandedHeaderView &Header() { return *View.BandedHeader(); }
    QModelIndex At(int ARow, int AColumn) { return Proxy.index(ARow, AColumn); }
    // The widget a key should go to: the editor open on the current cell, or the view when there
    // is none. It has to be asked again for every key, because a key can close one editor and open
    // another.
    QWidget *Target()
    {
        QWidget *editor = View.indexWidget(View.currentIndex());
        return editor ? editor : &View;
    }
};

} // namespace

TEST(BandedHeaderView, BandsHideAndShowTheirColumns)
{
    TGridFixture grid({{1, "a"}, {2, "b"}});
    TtvnBandedHeaderView &header = grid.Header();
    EXPECT_EQ(header.Bands(), QStringList({"General", "Log"}));
    EXPECT_EQ(header.BandOfColumn(colFemale), "Log");
    EXPECT_EQ(header.BandCaption("Log"), "Log");
    header.SetBandCaption("Log", "Logboek");   // shown translated, still named "Log"
    EXPECT_EQ(header.BandCaption("Log"), "Logboek");
    EXPECT_TRUE(header.isSectionHidden(colID));   // hidden from the start
    EXPECT_FALSE(header.isSectionHidden(colNumber));

    // Lists the visible columns by their model position, so the expected lists can be written with
    // TColumn names.
    auto shown = [&] {
        QList<int> columns;
        for (int c = 0; c < header.count(); ++c)
            if (!header.isSectionHidden(c))
                columns << c;
        return columns;
    };
    header.SetBandVisible("Log", false);
    EXPECT_FALSE(header.IsBandVisible("Log"));
    EXPECT_EQ(shown(), QList<int>({colNumber, colName, colLactNo}));
    EXPECT_TRUE(header.BandRect("Log").isNull());

    // A column shown while its band is hidden waits for its band; one hidden on its own stays.
    header.SetColumnVisible(colID, true);
    // A column is seen only if both its own setting and its band allow it. Here Haircolor is
    // switched off by itself while its band is hidden too; when Log returns, Female comes back and
    // Haircolor does not.
    header.SetColumnVisible(colHaircolor, false);
    EXPECT_FALSE(header.IsColumnVisible(colFemale));
    EXPECT_EQ(shown(), QList<int>({colID, colNumber, colName, colLactNo}));
    header.SetBandVisible("Log", true);
    EXPECT_EQ(shown(), QList<int>({colID, colNumber, colName, colLactNo, colFemale}));
    EXPECT_TRUE(header.IsColumnVisible(colFemale));

    // A band stays hidden when the columns are made again (e.g. rebuilt progress columns).
    header.SetBandVisible("Log", false);
    // New columns start again from their own definitions: ID is hidden once more, and Haircolor
    // loses the setting made above. What survives is the hidden state of the band, kept by its
    // name.
    grid.Model.SetColumns(AnimalColumns());
    EXPECT_EQ(shown(), QList<int>({colNumber, colName, colLactNo}));
    header.SetBandVisible("Log", true);
    EXPECT_EQ(shown(), QList<int>({colNumber, colName, colLactNo, colHaircolor, colFemale}));
}

TEST(BandedHeaderView, BandRowGeometryAndClicks)
{
    TGridFixture grid({{10, "a"}, {2, "b"}});
    TtvnBandedHeaderView &header = grid.Header();
    const int band = header.BandRowHeight();
    ASSERT_GT(band, 0);
    // The band spans its columns, over the column headers.
    const QRect general = header.BandRect("General");
    EXPECT_EQ(general.left(), header.sectionViewportPosition(colNumber));
    // QRect::right() is the last pixel inside the rectangle, left + width - 1, hence the -1. For
    // the same reason the next band starts at general.right() + 1.
    EXPECT_EQ(general.right(), header.sectionViewportPosition(colLactNo) + header.sectionSize(colLactNo) - 1);
    EXPECT_EQ(general.top(), 0);
    EXPECT_EQ(general.height(), band);
    EXPECT_EQ(header.BandRect("Log").left(), general.right() + 1);
    EXPECT_GE(header.height(), 2 * band - 2);   // room for both rows

    // A click on a band does not sort; a click on a column header does.
    const int x = header.sectionViewportPosition(colNumber) + 5;
    // Both clicks use the same x and differ only in height: the first lands in the middle of the
    // band row, the second in the middle of the column row beneath it.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(x, band / 2));
    EXPECT_EQ(grid.Proxy.sortColumn(), -1);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(x, band + (header.height() - band) / 2));
    EXPECT_EQ(grid.Proxy.sortColumn(), colNumber);
    EXPECT_EQ(Texts(grid.Proxy, colNumber), QStringList({"2", "10"}));

    // Without the band row the header is one row high.
    const int withBands = header.sizeHint().height();
    header.SetBandRowVisible(false);
    EXPECT_EQ(header.BandRowHeight(), 0);
    EXPECT_EQ(header.sizeHint().height(), withBands - band);
    EXPECT_TRUE(header.BandRect("General").isNull());
}

// A band cut by the grid's right edge shows its caption in the part that is seen, not
// centred over columns scrolled out of view.
TEST(BandedHeaderView, ACutBandShowsItsCaptionInItsVisiblePart)
{
    TGridFixture grid({{1, "a"}});
    TtvnBandedHeaderView &header = grid.Header();
    header.SetBandCaption("Log", "Logboek");
    // Fixed widths make the geometry predictable. The Log band is 2 x 120 = 240 pixels wide, and
    // the three visible General columns place its left edge at 360.
    for (int c = 0; c < header.count(); ++c)
        header.resizeSection(c, 120);
    const int band = header.BandRowHeight();
    ASSERT_GT(band, 0);
    // 70 px of the band are seen; the whole band is wider than the grid's remaining room.
    const QRect log = header.BandRect("Log");
    ASSERT_GT(log.width(), 200);
    // Narrows the view by the amount the header has too much, so that the header ends 70 pixels
    // into the band. With the band at 360, the header becomes 430 wide.
    grid.View.resize(grid.View.width() - (header.width() - (log.left() + 70)), grid.View.height());
    // The new width reaches the header through events, so they must be handled before its width is
    // read or its picture taken.
    QCoreApplication::processEvents();
    ASSERT_EQ(header.width(), header.BandRect("Log").left() + 70);
    const QImage image = header.grab().toImage();
    // Three pixels are cut off on each side so that border lines are not counted as caption. This
    // leaves 64 of the 70 visible pixels in width.
    const QRect seen = QRect(header.BandRect("Log").left(), 0, 70, band).adjusted(3, 3, -3, -3);
    // Counts dark pixels as a sign of text. The middle of the whole band lies at 120 pixels,
    // outside the 70 that are seen, so a caption centred over the full band would not pass.
    int ink = 0;
    for (int y = seen.top(); y <= seen.bottom(); ++y)
        for (int x = seen.left(); x <= seen.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                ++ink;
    EXPECT_GT(ink, 10) << "no caption in the band's visible part";
}

TEST(GridView, TabAndEnterMoveToTheNextEditableCellAndOpenIt)
{
    TGridFixture grid({{3, "Anna"}, {1, "Bella"}, {2, "Clara"}});
    grid.View.sortByColumn(colNumber, Qt::AscendingOrder);   // shown: 1 Bella, 2 Clara, 3 Anna
    grid.View.setFocus();
    // Setting the current cell opens no editor. The first Tab therefore goes to the view itself,
    // and the later ones to the editor if one is open.
    grid.View.setCurrentIndex(grid.At(0, colNumber));

    struct TStep
    {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        int Row, Column;   // the current cell afterwards, in the shown order
        bool Editing;
    };
    // Number -> Name -> Female (read-only columns skipped) -> next row's Number, and back.
    const std::vector<TStep> steps = {
        {Qt::Key_Tab, {}, 0, colName, true},
        {Qt::Key_Tab, {}, 0, colFemale, false},   // a check cell has no editor
        {Qt::Key_Tab, {}, 1, colNumber, true},
        {Qt::Key_Enter, {}, 1, colName, true},
        {Qt::Key_Return, {}, 1, colFemale, false},
        {Qt::Key_Return, {}, 2, colNumber, true},
        {Qt::Key_Backtab, Qt::ShiftModifier, 1, colFemale, false},
        {Qt::Key_Backtab, Qt::ShiftModifier, 1, colName, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const TStep &s = steps[i];
        QTest::keyClick(grid.Target(), Qt::Key(s.Key), s.Modifiers);
        QCoreApplication::processEvents();   // Enter closes an editor by a queued call
        EXPECT_EQ(grid.View.currentIndex(), grid.At(s.Row, s.Column)) << "step " << i;
        EXPECT_EQ(grid.View.IsEditing(), s.Editing) << "step " << i;
        // An open editor is the index widget of its cell. Checking this besides IsEditing() proves
        // that the editor sits on the new cell and was not left behind on the previous one.
        EXPECT_EQ(grid.View.indexWidget(grid.At(s.Row, s.Column)) != nullptr, s.Editing) << "step " << i;
    }

    // Typed text is kept when Enter moves on.
    auto *editor = qobject_cast<QLineEdit *>(grid.View.indexWidget(grid.View.currentIndex()));
    ASSERT_NE(editor, nullptr);
    // Selecting everything first makes the typed text replace "Clara" instead of being added to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, "Zora");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.Model.Item(2)->Name.Value(), "Zora");   // source row 2 is shown second
    EXPECT_EQ(grid.Model.Item(0)->Name.Value(), "Anna");
    EXPECT_EQ(grid.Model.Item(1)->Name.Value(), "Bella");
    EXPECT_EQ(grid.Proxy.index(1, colName).data().toString(), "Zora");
    EXPECT_EQ(grid.View.currentIndex(), grid.At(1, colFemale));

    grid.Header().SetBandVisible("Log", false);   // hidden columns are skipped as well
    // With Log hidden, Name is the last editable cell of the row. Tab must therefore pass over
    // Female, which took the focus before, and land on Number in the next row.
    grid.View.setCurrentIndex(grid.At(1, colName));
    QTest::keyClick(&grid.View, Qt::Key_Tab);
    EXPECT_EQ(grid.View.currentIndex(), grid.At(2, colNumber));
    EXPECT_TRUE(grid.View.IsEditing());
}

namespace {

// The grid between two fields of a dialog whose default button is Save.
struct TGridDialog
{
    // The dialog must be declared first, because the widgets below receive it as their parent
    // while they are being constructed. It also owns them, so they are not deleted here. Their
    // order of creation gives the tab order: Before, View, After, Save.
    QDialog Dialog;
    QLineEdit *Before = new QLineEdit(&Dialog);
    TtvnGridView *View = new TtvnGridView(&Dialog);
    QLineEdit *After = new QLineEdit(&Dialog);
    QPushButton *Save = new QPushButton(QStringLiteral("Save"), &Dialog);
    TAnimalGridModel Model;
    TtvnGridSortProxy Proxy;
    int Saves = 0;

    explicit TGridDialog(const std::vector<TRow> &ARows)
    {
        auto *layout = new QVBoxLayout(&Dialog);
        for (QWidget *widget : {static_cast<QWidget *>(Before), static_cast<QWidget *>(View), static_cast<QWidget *>(After),
                                static_cast<QWidget *>(Save)})
            layout->addWidget(widget);
        // Qt dialogs press their default button when Enter is not handled by the widget with the
        // focus. The Saves counter thus shows whether an Enter slipped out of the grid.
        Save->setDefault(true);
        QObject::connect(Save, &QPushButton::clicked, [this] { ++Saves; });
        Model.SetList(MakeAnimals(ARows));
        Proxy.setSourceModel(&Model);
        View->setModel(&Proxy);
        Dialog.resize(700, 400);
        Dialog.show();
        // Without an active window, QApplication::focusWidget() can be null, and Press() sends its
        // keys there. The constructor therefore waits for activation before a test starts.
        Dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&Dialog);
    }
    QModelIndex At(int ARow, int AColumn) { return Proxy.index(ARow, AColumn); }
    // Where a key goes: the open editor, else whatever has the focus.
    static void Press(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), AKey, AModifiers);
        QCoreApplication::processEvents();   // Enter closes an editor by a queued call
    }
    void DoubleClick(const QModelIndex &AIndex)
    {
        // visualRect() is given in viewport coordinates, so both mouse events go to the viewport
        // and not to the view. The single click first makes the cell current, as it would for a
        // user.
        const QPoint centre = View->visualRect(AIndex).center();
        QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(GridView, EnterAndTabNeverGoRoundToTheFirstRowAndEnterNeverPressesTheDialogsDefault)
{
    TGridDialog grid({{1, "Anna"}, {2, "Bella"}, {3, "Clara"}});
    // Three rows with two editable cells each make six cells. From the first Number cell, five
    // presses reach the last Name cell; after that Enter stays there, and Tab leaves the grid on
    // the sixth.
    grid.View->BandedHeader()->SetBandVisible("Log", false);   // editable: Number and Name
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        grid.View->setFocus();
        grid.View->setCurrentIndex(grid.At(0, colNumber));
        int row = 0;
        // More presses than there are editable cells: the cursor ends on the last one.
        for (int press = 0; press < 10; ++press) {
            TGridDialog::Press(key);
            QWidget *focus = QApplication::focusWidget();
            // An open editor is a child of the view, so having the focus in one still counts as
            // being in the grid.
            if (focus != grid.View && !grid.View->isAncestorOf(focus))
                break;   // Tab left the grid at its end
            // The row may stay the same or grow. A jump back to the first row would make it
            // smaller and fail here, even if the cursor reached the last cell again later.
            EXPECT_GE(grid.View->currentIndex().row(), row) << "press " << press;
            row = grid.View->currentIndex().row();
        }
        EXPECT_EQ(grid.View->currentIndex(), grid.At(2, colName)) << key;
        EXPECT_EQ(grid.Saves, 0) << key;
    }
    // Walking changed nothing.
    EXPECT_EQ(grid.Model.Item(0)->Name.Value(), "Anna");
    EXPECT_EQ(grid.Model.Item(2)->Number.Value(), 3);
}

TEST(GridView, EnterAtTheLastCellStaysAndTabLeavesTheGridBothWays)
{
    TGridDialog grid({{1, "Anna"}, {2, "Bella"}});
    grid.View->BandedHeader()->SetBandVisible("Log", false);

    // Enter on the last editable cell, with its editor open and without: the cursor stays,
    // Save is not pressed.
    grid.DoubleClick(grid.At(1, colName));
    ASSERT_TRUE(grid.View->IsEditing());
    // The first Enter finds the editor open and closes it, and the second meets the bare view.
    // These are separate paths for the key, and neither may let it through to the dialog.
    TGridDialog::Press(Qt::Key_Return);
    EXPECT_EQ(grid.View->currentIndex(), grid.At(1, colName));
    EXPECT_FALSE(grid.View->IsEditing());
    TGridDialog::Press(Qt::Key_Return);
    EXPECT_EQ(grid.View->currentIndex(), grid.At(1, colName));
    EXPECT_EQ(grid.Saves, 0);

    // Tab at the last editable cell goes on to the next field, with the editor open and without.
    for (bool editing : {false, true}) {
        grid.View->setFocus();
        grid.View->setCurrentIndex(grid.At(1, colName));
        // Focus and current cell are set in both rounds, because the round before ended with the
        // focus in another field. The double click is what separates the round with an editor from
        // the one without.
        if (editing)
            grid.DoubleClick(grid.At(1, colName));
        ASSERT_EQ(grid.View->IsEditing(), editing);
        TGridDialog::Press(Qt::Key_Tab);
        EXPECT_TRUE(grid.After->hasFocus()) << editing;
        EXPECT_FALSE(grid.View->IsEditing()) << editing;
        // Leaving the grid keeps its current cell, so the cursor is still in the same place when
        // the user comes back.
        EXPECT_EQ(grid.View->currentIndex(), grid.At(1, colName)) << editing;
    }
    // Shift+Tab at the first goes back to the field before.
    for (bool editing : {false, true}) {
        grid.View->setFocus();
        grid.View->setCurrentIndex(grid.At(0, colNumber));
        if (editing)
            grid.DoubleClick(grid.At(0, colNumber));
        TGridDialog::Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(grid.Before->hasFocus()) << editing;
        EXPECT_EQ(grid.View->currentIndex(), grid.At(0, colNumber)) << editing;
    }
    // And Tab from the field before comes into the grid.
    grid.Before->setFocus();
    TGridDialog::Press(Qt::Key_Tab);
    // Entering the grid may or may not open an editor at once. If it does, the editor holds the
    // focus and not the view, so either state is accepted.
    EXPECT_TRUE(grid.View->hasFocus() || grid.View->IsEditing());
}

TEST(GridView, AValueIsStoredInTheRowItWasTypedInWhateverTheKeyAfterIt)
{
    struct TCase
    {
        Qt::Key Key;
        int Row;   // the row typed in (shown order = source order)
    };
    // Row 0 has a next cell to move to, while row 2 is the last, where Enter stays and Tab leaves
    // the grid. The typed value must be stored in both situations.
    const TCase cases[] = {{Qt::Key_Return, 0}, {Qt::Key_Tab, 0}, {Qt::Key_Return, 2}, {Qt::Key_Tab, 2}};
    for (const TCase &c : cases) {
        TGridDialog grid({{1, "Anna"}, {2, "Bella"}, {3, "Clara"}});
        grid.View->BandedHeader()->SetBandVisible("Log", false);
        grid.DoubleClick(grid.At(c.Row, colName));
        ASSERT_TRUE(grid.View->IsEditing());
        // Ctrl+A selects the old name in the open editor, so that "Zora" replaces it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "Zora");
        TGridDialog::Press(c.Key);
        const QString why = QStringLiteral("key %1 row %2").arg(c.Key).arg(c.Row);
        // All three rows are checked, so a value stored in a neighbouring row because the cursor
        // moved too early is noticed as well.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(grid.Model.Item(row)->Name.Value(), row == c.Row ? QStringLiteral("Zora") : QStringList({"Anna", "Bella", "Clara"})[row])
                << why.toStdString();
        EXPECT_EQ(grid.Saves, 0) << why.toStdString();
    }
}

TEST(GridView, RemembersAndRestoresSourceRows)
{
    TGridFixture grid({{3, "Anna"}, {1, "Bella"}, {2, "Clara"}, {4, "Dora"}});
    grid.View.sortByColumn(colNumber, Qt::DescendingOrder);   // 4 3 2 1
    // In descending order the source rows are shown as 3, 0, 2, 1, so source row 2 (Clara, number
    // 2) is at shown position 2.
    ASSERT_TRUE(grid.View.FocusSourceRow(2));
    EXPECT_EQ(grid.View.currentIndex().row(), 2);
    EXPECT_EQ(grid.View.FocusedSourceRow(), 2);

    // The keeper notes the focused source row when it is made. It must therefore be created before
    // the list is replaced, since the reset clears the view's current cell.
    TtvnGridRowKeeper keeper(&grid.View);
    EXPECT_EQ(keeper.Row(), 2);
    grid.Model.SetList(MakeAnimals({{3, "Anna"}, {1, "Bella"}, {2, "Clara"}, {4, "Dora"}}));
    EXPECT_EQ(grid.View.FocusedSourceRow(), -1);
    keeper.Restore();
    EXPECT_EQ(grid.View.FocusedSourceRow(), 2);
    EXPECT_EQ(grid.View.currentIndex().data().toString(), "2");

    // The row is gone: the first row shown takes the focus.
    grid.Model.SetList(MakeAnimals({{5, "Eva"}, {6, "Fien"}}));
    // The keeper still holds row 2, but the new list has only rows 0 and 1. Number is still sorted
    // descending, so Fien with 6 is shown first, and she is source row 1.
    keeper.Restore();
    EXPECT_EQ(grid.View.currentIndex().row(), 0);
    EXPECT_EQ(grid.View.FocusedSourceRow(), 1);

    // A row filtered away cannot take the focus.
    grid.Proxy.SetRowFilter([](int row) { return row == 0; });
    // Source row 1 had the focus and is now filtered out, so the view is left without a current
    // cell. A row beyond the end of the list, such as 7, is refused in the same way.
    EXPECT_FALSE(grid.View.FocusSourceRow(1));
    EXPECT_FALSE(grid.View.currentIndex().isValid());
    EXPECT_FALSE(grid.View.FocusSourceRow(7));
    EXPECT_TRUE(grid.View.FocusSourceRow(0));
    EXPECT_EQ(grid.View.GridModel(), &grid.Model);
}

// A banded grid for the eye, written when KRD_SCREENSHOT_DIR names a folder.
TEST(Screenshots, BandedGrid)
{
    const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    // The rows are chosen to show every look at once: Clara without a lactation number is grey,
    // Anna with 12 is red, Dora without a number sorts last, and the check column has all three
    // states.
    TGridFixture grid({{10, "Bella", 3, 2, "red"}, {2, "Clara", std::nullopt, std::nullopt, "black"},
                       {1, "Anna", 12, 1}, {33, std::nullopt, 1, 2, "white"}, {std::nullopt, "Dora", 2}});
    grid.View.sortByColumn(colNumber, Qt::AscendingOrder);
    grid.Header().SetBandCaption("General", "Algemeen");
    grid.View.resizeColumnsToContents();
    grid.View.setCurrentIndex(grid.At(1, colName));
    // Gives the view time to handle its pending layout and paint events before the picture is
    // taken.
    QTest::qWait(50);
    // The scale factor becomes part of the file name, so runs at different scales write separate
    // pictures into the same folder.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    EXPECT_TRUE(grid.View.grab().save(dir + "/grid_banded_" + scale + ".png"));
    grid.Header().SetBandVisible("Log", false);
    QTest::qWait(50);
    EXPECT_TRUE(grid.View.grab().save(dir + "/grid_banded_nolog_" + scale + ".png"));
}
