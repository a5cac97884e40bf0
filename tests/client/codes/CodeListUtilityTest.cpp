// Code lists in combo boxes, check combo boxes and grid-column item lists; description
// look-up; selecting and checking items by value.

#include "uClient.Codes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct RowData
{
    qint64 Code;
    NullableString Description1, Description2, Abbr;
    NullableInteger Sort, Value1, Value2;
};

// The row beyond 32 bits comes first: look-ups compare whole codes.
TCodeList Rows()
{
    const RowData data[] = {
        {(qint64(1) << 32) + 12, "High", "Hoog", "H", 1, 10, 20},
        {12, "Abc", nullptr, "A", 3, nullptr, -4},
        {7, "Seven", "Zeven", nullptr, nullptr, 70, 0},
    };
    TCodeList rows;
    for (const RowData &d : data) {
        auto row = std::make_unique<TSOQXCode>();
        row->code = d.Code;
        row->description1 = d.Description1;
        row->description2 = d.Description2;
        row->abbr = d.Abbr;
        row->sort = d.Sort;
        row->value1 = d.Value1;
        row->value2 = d.Value2;
        rows.push_back(std::move(row));
    }
    return rows;
}

QStringList ComboTexts(const TcxComboBox &ACombo)
{
    QStringList texts;
    for (int i = 0; i < ACombo.count(); ++i)
        texts << ACombo.itemText(i);
    return texts;
}

} // namespace

// Each field as text; a null member shows as empty text instead of stopping the fill.
TEST(CodeListUtility, FillComboShowsTheFieldOfEachRow)
{
    const TCodeList rows = Rows();
    struct Case { TCodeListField Field; QStringList Texts; };
    const Case cases[] = {
        {clfDescription1, {"High", "Abc", "Seven"}},
        {clfDescription2, {"Hoog", "", "Zeven"}},
        {clfAbbr, {"H", "A", ""}},
        {clfSort, {"1", "3", ""}},
        {clfValue1, {"10", "", "70"}},
        {clfValue2, {"20", "-4", "0"}},
    };
    for (const Case &c : cases) {
        TcxComboBox combo;
        TcxCheckComboBox check;
        TKRDCodeListUtility::Fill(rows, &combo, false, c.Field, nullptr, true);
        TKRDCodeListUtility::Fill(rows, &check, false, c.Field, nullptr, true);
        EXPECT_EQ(ComboTexts(combo), c.Texts) << c.Field;
        QStringList checkTexts;
        for (int i = 0; i < check.ItemCount(); ++i)
            checkTexts << check.ItemDescription(i);
        EXPECT_EQ(checkTexts, c.Texts) << c.Field;
        // Filling selects and checks nothing.
        EXPECT_EQ(combo.ItemIndex(), -1);
        EXPECT_EQ(check.CheckedText(), "");
    }
}

TEST(CodeListUtility, FillComboCarriesRowsOrCodesAndFilters)
{
    const TCodeList rows = Rows();
    struct Case { bool UseObject; bool Filter; bool Clear; QStringList Texts; };
    const Case cases[] = {
        {false, false, true, {"High", "Abc", "Seven"}},
        {true, false, true, {"High", "Abc", "Seven"}},
        {false, true, true, {"High", "Seven"}},
        {true, true, false, {"Former", "High", "Seven"}},
    };
    for (const Case &c : cases) {
        TcxComboBox combo;
        TcxCheckComboBox check;
        combo.AddItem("Former", qint64(99));
        check.AddItem("Former", qint64(99));
        const TCodeFilter notTwelve = [](const TSOQXCode &ARow) { return ARow.code != 12; };
        int changes = 0;
        QObject::connect(&combo, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
        QObject::connect(&check, &TcxCheckComboBox::CheckedChanged, [&changes] { ++changes; });
        TKRDCodeListUtility::Fill(rows, &combo, c.UseObject, clfDescription1, c.Filter ? notTwelve : nullptr, c.Clear);
        TKRDCodeListUtility::Fill(rows, &check, c.UseObject, clfDescription1, c.Filter ? notTwelve : nullptr, c.Clear);
        // Filling neither selects nor checks anything.
        EXPECT_EQ(changes, 0);
        ASSERT_EQ(ComboTexts(combo), c.Texts);
        ASSERT_EQ(check.ItemCount(), c.Texts.size());
        const int first = c.Clear ? 0 : 1;
        for (int i = first; i < combo.count(); ++i) {
            const TSOQXCode *row = nullptr;
            for (const auto &r : rows)
                if (r->description1.Value() == c.Texts[i])
                    row = r.get();
            ASSERT_NE(row, nullptr);
            if (c.UseObject) {
                EXPECT_EQ(combo.ItemRow(i), row);
                EXPECT_EQ(check.ItemRow(i), row);
                EXPECT_EQ(combo.ItemObject(i), qint64(quintptr(row)));
                EXPECT_EQ(check.ItemTag(i), qint64(quintptr(row)));
            } else {
                // The code as an integer: its low 32 bits.
                EXPECT_EQ(combo.ItemRow(i), nullptr);
                EXPECT_EQ(combo.ItemObject(i), qint64(qint32(row->code)));
                EXPECT_EQ(check.ItemTag(i), qint64(qint32(row->code)));
            }
        }
    }
}

// Grid-column items: "<code>: <text>" for every row; the value or tag only for accepted rows
// (the code with AUseObject, else the row's address).
TEST(CodeListUtility, FillItemListsDescribeCodeAndText)
{
    const TCodeList rows = Rows();
    const TCodeFilter notTwelve = [](const TSOQXCode &ARow) { return ARow.code != 12; };
    struct Case { bool UseObject; TCodeListField Field; QStringList Descriptions; };
    const Case cases[] = {
        {true, clfDescription1, {"4294967308: High", "12: Abc", "7: Seven"}},
        {false, clfDescription2, {"4294967308: Hoog", "12: ", "7: Zeven"}},
        {true, clfSort, {"4294967308: 1", "12: 3", "7: "}},
    };
    for (const Case &c : cases) {
        TcxImageComboBoxItems images;
        TcxCheckComboBoxItems checks;
        images.Add().Description = "Former";
        checks.Add().Description = "Former";
        int changes = 0;
        images.OnChange = [&changes] { ++changes; };
        TKRDCodeListUtility::Fill(rows, &images, c.UseObject, c.Field, notTwelve, true);
        TKRDCodeListUtility::Fill(rows, &checks, c.UseObject, c.Field, notTwelve, true);
        EXPECT_EQ(changes, 2);   // the clear, then the bracket of the rows
        ASSERT_EQ(images.Count(), 3);
        ASSERT_EQ(checks.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(images.Item(i).Description, c.Descriptions[i]);
            EXPECT_EQ(checks.Item(i).Description, c.Descriptions[i]);
            const TSOQXCode &row = *rows[size_t(i)];
            if (row.code == 12) {
                EXPECT_TRUE(images.Item(i).Value.IsEmpty());
                EXPECT_EQ(checks.Item(i).Tag, 0);
                continue;
            }
            const qint64 key = c.UseObject ? row.code : qint64(quintptr(&row));
            EXPECT_TRUE(images.Item(i).Value.SameAs(Variant(key)));
            EXPECT_EQ(checks.Item(i).Tag, key);
        }
    }
    // The item lists find their description by value.
    TcxImageComboBoxItems images;
    TKRDCodeListUtility::Fill(rows, &images, true, clfDescription1, nullptr, true);
    EXPECT_EQ(images.DescriptionOf(Variant(qint32(7))), "7: Seven");
    EXPECT_EQ(images.DescriptionOf(Variant(qint64(99))), "");
}

TEST(CodeListUtility, FillSkipsMissingRows)
{
    TCodeList rows = Rows();
    rows.insert(rows.begin() + 1, nullptr);
    TcxComboBox combo;
    TKRDCodeListUtility::Fill(rows, &combo, true, clfDescription1, nullptr, true);
    EXPECT_EQ(ComboTexts(combo), QStringList({"High", "Abc", "Seven"}));
}

TEST(CodeListUtility, FindDescription)
{
    const TCodeList rows = Rows();
    struct Case { NullableInteger Code; TCodeListField Field; const char *Text; };
    const Case cases[] = {
        {12, clfDescription1, "Abc"},   // not the row whose low 32 bits are 12
        {12, clfDescription2, ""},
        {12, clfAbbr, "A"},
        {12, clfSort, "3"},
        {12, clfValue1, "0"},           // a null number reads as 0
        {12, clfValue2, "-4"},
        {7, clfSort, "0"},
        {7, clfAbbr, ""},
        {7, clfDescription2, "Zeven"},
        {99, clfDescription1, ""},
        {NullableInteger(), clfDescription1, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TKRDCodeListUtility::FindDescription(rows, c.Code, c.Field), c.Text)
            << c.Code.AsString().toStdString() << " " << c.Field;
        if (c.Code.HasValue()) {
            EXPECT_EQ(TKRDCodeListUtility::FindDescription(rows, c.Code.Value(), c.Field), c.Text);
        }
    }
}

TEST(CodeListUtility, FindByIdAndContainsUseTheCode)
{
    TCodeList rows = Rows();
    auto twin = std::make_unique<TSOQXCode>();
    twin->code = 7;
    rows.push_back(std::move(twin));
    TSOQXCode *found = nullptr;
    EXPECT_TRUE(TKRDCodeListUtility::FindById(rows, 7, found));
    EXPECT_EQ(found, rows[2].get());   // the first of the two
    EXPECT_FALSE(TKRDCodeListUtility::FindById(rows, 8, found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(TKRDCodeListUtility::Contains(rows, (qint64(1) << 32) + 12));
    EXPECT_FALSE(TKRDCodeListUtility::Contains(rows, 0));
    const std::vector<TSOQXCode *> plain = {rows[1].get(), rows[0].get()};
    EXPECT_TRUE(TKRDCodeListUtility::FindById(plain, 12, found));
    EXPECT_EQ(found, rows[1].get());
    EXPECT_FALSE(TKRDCodeListUtility::Contains(plain, 7));
}

TEST(CodeListUtility, SelectComboItem)
{
    const TCodeList rows = Rows();
    const qint64 high = (qint64(1) << 32) + 12;
    enum Form { NullableInt, PlainInt, NullableBig };
    struct Case { bool UseObject; Form Kind; NullableInt64 Value; bool IsCode; bool Result; int Index; };
    // Each case starts with "Seven" (index 2) selected.
    const Case cases[] = {
        {false, NullableInt, 12, false, true, 0},     // the first item whose object is 12 (High's low bits)
        {false, NullableInt, 99, false, false, 2},    // no match keeps the selection
        {false, NullableInt, NullableInt64(), false, false, -1},
        {true, NullableInt, 12, true, true, 1},       // by code: whole codes
        {true, PlainInt, 12, true, true, 1},
        {false, PlainInt, 7, false, true, 2},
        {false, PlainInt, 12, true, false, 2},        // codes asked, plain integers carried
        {true, NullableBig, high, true, true, 0},
        {true, NullableBig, 12, true, true, 1},
        {false, NullableBig, 12, false, true, 0},
        {true, NullableBig, NullableInt64(), true, false, -1},
        {true, NullableBig, 99, true, false, 2},
    };
    for (const Case &c : cases) {
        TcxComboBox combo;
        TKRDCodeListUtility::Fill(rows, &combo, c.UseObject, clfDescription1, nullptr, true);
        combo.SetItemIndex(2);
        bool result = false;
        switch (c.Kind) {
        case NullableInt:
            result = SelectComboItem(&combo, c.Value.HasValue() ? NullableInteger(qint32(c.Value.Value())) : NullableInteger(),
                                     c.IsCode);
            break;
        case PlainInt: result = SelectComboItem(&combo, qint32(c.Value.Value()), c.IsCode); break;
        case NullableBig: result = SelectComboItem(&combo, c.Value, c.IsCode); break;
        }
        EXPECT_EQ(result, c.Result) << c.Kind << " " << c.Value.AsString().toStdString();
        EXPECT_EQ(combo.ItemIndex(), c.Index) << c.Kind << " " << c.Value.AsString().toStdString();
    }
}

TEST(CodeListUtility, SetAndGetCheckedItems)
{
    const TCodeList rows = Rows();
    struct Case { bool UseObject; bool IsCode; std::vector<qint32> Values; std::vector<bool> Checked; std::vector<qint32> Read; };
    const Case cases[] = {
        {true, true, {12, 99}, {false, true, false}, {12}},
        {true, true, {}, {false, false, false}, {}},
        {true, true, {7, 12}, {false, true, true}, {12, 7}},
        // Plain tags are the codes' low 32 bits: High carries 12 as well.
        {false, false, {12}, {true, true, false}, {12, 12}},
        {false, false, {7}, {false, false, true}, {7}},
        // Codes asked, plain integers carried: nothing is a row.
        {false, true, {7}, {false, false, false}, {}},
    };
    for (const Case &c : cases) {
        TcxCheckComboBox check;
        TKRDCodeListUtility::Fill(rows, &check, c.UseObject, clfDescription1, nullptr, true);
        for (int i = 0; i < check.ItemCount(); ++i)
            check.SetItemChecked(i, true);   // every item is set anew
        int changes = 0;
        QObject::connect(&check, &TcxCheckComboBox::CheckedChanged, [&changes] { ++changes; });
        EXPECT_TRUE(SetCheckedItems(&check, c.Values, c.IsCode));
        EXPECT_EQ(changes, 1);   // one change for the whole set
        for (int i = 0; i < check.ItemCount(); ++i)
            EXPECT_EQ(check.ItemChecked(i), c.Checked[size_t(i)]) << i;
        std::vector<qint32> read = {-1};
        GetCheckedItems(&check, c.IsCode, read);
        EXPECT_EQ(read, c.Read);
    }
}
