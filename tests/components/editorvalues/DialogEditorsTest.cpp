// The dialogs' editors as the user works them: typing and posting, stepping, empty states,
// toggling check items in the open list, radio groups without a selection.

#include "cxtvnEditors.h"
#include "uFormatSettings.h"
#include "uMessagePresenter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Comma for decimals and dot for thousands, the reverse of the C locale, so an editor that ignored
// the settings would misread the typed texts below.
TFormatSettings Settings()
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    fs.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return fs;
}
} // namespace

TEST(DialogEditors, SpinTypesStepsAndPosts)
{
    TFormatSettingsScope fs(Settings());
    // Steps is signed: a positive count presses Up, a negative one Down. Null tells that no value
    // may have been posted.
    struct Case { TcxSpinEditValueType Type; const char *Typed; int Steps; const char *Shown; bool Null; };
    // Steps are added to the typed number, not to the last posted one: 2,5 with three steps down
    // is 2.5 - 3 = -0.5.
    const Case cases[] = {
        {vtInt, "12", 0, "12", false},
        {vtInt, "12", 2, "14", false},
        {vtInt, "1a2,5", 0, "1a2,5", true},  // no number: kept as typed, refused when posted
        {vtInt, "2,5", 0, "2,5", true},      // a fraction is no whole number: refused, not cut
        {vtInt, "1e9", 0, "1000000000", false},   // a whole number written with an exponent
        {vtInt, "", 1, "1", false},           // stepping from empty starts at 0
        {vtInt, "", 0, "", true},
        {vtFloat, "2,5", 0, "2,5", false},
        {vtFloat, "2,5", -3, "-0,5", false},
        {vtFloat, "-", 0, "-", true},         // an unfinished number is refused, not posted
    };
    for (const Case &c : cases) {
        TcxSpinEdit e;
        e.Properties()->ValueType = c.Type;
        int changes = 0;
        QObject::connect(&e, &TcxSpinEdit::ValueChanged, [&changes] { ++changes; });
        QTest::keyClicks(&e, c.Typed);
        for (int i = 0; i < std::abs(c.Steps); ++i)
            QTest::keyClick(&e, c.Steps > 0 ? Qt::Key_Up : Qt::Key_Down);
        e.PostEditValue();
        EXPECT_EQ(e.text(), c.Shown) << c.Typed;
        EXPECT_EQ(e.Value().IsNull(), c.Null) << c.Typed;
        // Only whether a change was reported is checked, not how often, since typing, stepping and
        // posting may each report one.
        EXPECT_EQ(changes > 0, !c.Null) << c.Typed;
        if (!c.Null) {
            // Whole numbers come back as 64-bit integers whatever their size, and float editors
            // give a double.
            EXPECT_EQ(e.Value().Type(), c.Type == vtInt ? TVarType::Int64 : TVarType::Double);
        }
    }
    // Bounds hold for typed and stepped values; a typed value beyond is said.
    auto presenter = std::make_shared<TRecordingMessagePresenter>();
    // Replaces the presenter from here on, so the records hold nothing from the refused rows above
    // and the count of one is exact.
    TMessagePresenterScope scope(presenter);
    TcxSpinEdit bounded;
    bounded.Properties()->MinValue = 0;
    bounded.Properties()->MaxValue = 10;
    QTest::keyClicks(&bounded, "15");
    bounded.PostEditValue();
    EXPECT_EQ(bounded.text(), "10");
    ASSERT_EQ(presenter->Records.size(), 1);
    EXPECT_EQ(presenter->Records[0].Text, "Value too high");
    bounded.SetValue(qint64(0));
    // The value is already at the minimum, so a step down has to leave it at 0 rather than go to
    // -1.
    QTest::keyClick(&bounded, Qt::Key_Down);
    EXPECT_EQ(bounded.Value().Int64(), 0);
}

// Leaving the editor or pressing Enter posts what was typed.
TEST(DialogEditors, SpinAndCurrencyPostWhenEditingEnds)
{
    TFormatSettingsScope fs(Settings());
    // A real, active window is needed: without it Qt moves no focus, and leaving an editor would
    // post nothing. The window owns the three editors.
    QWidget window;
    auto *spin = new TcxSpinEdit(&window);
    auto *currency = new TcxCurrencyEdit(&window);
    auto *other = new QLineEdit(&window);
    currency->move(0, 40);
    other->move(0, 80);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin->setFocus();
    QTest::keyClicks(spin, "12");
    // Moving the focus away is what posts here; PostEditValue is not called in this test.
    other->setFocus();
    EXPECT_TRUE(spin->Value().SameAs(Variant(qint64(12))));
    EXPECT_EQ(spin->text(), "12");
    spin->setFocus();
    // Selects the old text so that 7 replaces 12 instead of being typed next to it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "7");
    // Return posts while the editor keeps the focus, so the value is checked without leaving it.
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_TRUE(spin->Value().SameAs(Variant(qint64(7))));
    currency->setFocus();
    QTest::keyClicks(currency, "3,5");
    other->setFocus();
    EXPECT_TRUE(currency->Value().SameAs(Variant(3.5)));
    // The text is formatted to two decimals after posting, while the value stays 3.5.
    EXPECT_EQ(currency->text(), "3,50");
}

TEST(DialogEditors, CurrencyPostsTypedNumbers)
{
    TFormatSettingsScope fs(Settings());
    struct Case { const char *Typed; const char *Shown; bool Null; };
    const Case cases[] = {
        {"1234,5", "1.234,50", false},
        {"1.234,5", "1.234,50", false},   // thousands separators may be typed
        {"-0,125", "-0,13", false},
        {"", "", true},
        {"abc", "abc", false},            // not a number: kept as typed and refused; the value stays
    };
    for (const Case &c : cases) {
        TcxCurrencyEdit e;
        // Starts from a value, so the rows can tell clearing from refusing: an emptied text posts
        // null, while abc leaves the 7 in place and the value is not null.
        e.SetValue(7);
        e.clear();
        QTest::keyClicks(&e, c.Typed);
        e.PostEditValue();
        // Shown with two decimals and thousands separators. A half is rounded away from zero:
        // -0,125 shows as -0,13.
        EXPECT_EQ(e.text(), c.Shown) << c.Typed;
        EXPECT_EQ(e.Value().IsNull(), c.Null) << c.Typed;
        // Both sides are true for the accepted rows and false for abc, so refused input is
        // reported for that row alone.
        EXPECT_EQ(RefusedInput(&e).isEmpty(), QString::fromLatin1(c.Typed) != QLatin1String("abc")) << c.Typed;
    }
}

TEST(DialogEditors, TimeTakesTimeTexts)
{
    TFormatSettingsScope fs(Settings());
    struct Case { const char *Text; QTime Time; };
    const Case cases[] = {
        {"08:30:15", QTime(8, 30, 15)}, {"8:05", QTime(8, 5)}, {"23:59:59", QTime(23, 59, 59)}, {"nonsense", QTime(1, 2)},
    };
    for (const Case &c : cases) {
        TcxTimeEdit e;
        // A start that differs from the parsed times shows that an unreadable text changes
        // nothing: after nonsense the time is still 01:02.
        e.setTime(QTime(1, 2));
        e.SetText(c.Text);
        EXPECT_EQ(e.time(), c.Time) << c.Text;
        // The editor shows hours and minutes although the value keeps the seconds: 08:30:15 is
        // shown as 08:30.
        EXPECT_EQ(e.text(), c.Time.toString("HH:mm"));
    }
    TcxTimeEdit e;
    // The whole part is the day and is ignored; 0.75 of 24 hours is 18:00.
    e.SetTime(TTime(1.75));   // only the time of day counts
    EXPECT_EQ(e.time(), QTime(18, 0));
    // This editor has no empty state here: clearing gives midnight.
    e.Clear();
    EXPECT_EQ(e.time(), QTime(0, 0));
}

TEST(DialogEditors, CheckBoxGraysOnlyWhenAllowed)
{
    struct Case { bool AllowGrayed; Qt::CheckState Start; Qt::CheckState AfterClick; };
    // With graying allowed a click goes from unchecked to grayed to checked and round again.
    // Without it a click never leads to grayed, but a grayed box still has a way out, to checked.
    const Case cases[] = {
        {false, Qt::PartiallyChecked, Qt::Checked},
        {false, Qt::Checked, Qt::Unchecked},
        {false, Qt::Unchecked, Qt::Checked},
        {true, Qt::Unchecked, Qt::PartiallyChecked},
        {true, Qt::PartiallyChecked, Qt::Checked},
        {true, Qt::Checked, Qt::Unchecked},
    };
    for (const Case &c : cases) {
        TcxCheckBox e("Active");
        e.AllowGrayed = c.AllowGrayed;
        // Code may set the grayed state even when AllowGrayed is off; the flag limits what a click
        // can reach.
        e.setCheckState(c.Start);
        e.click();
        EXPECT_EQ(e.checkState(), c.AfterClick) << c.AllowGrayed << c.Start;
    }
}

TEST(DialogEditors, ComboAddsWithoutSelecting)
{
    TcxComboBox e;
    int changes = 0;
    QObject::connect(&e, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
    e.AddItem("One", qint64(1));
    e.AddItem("Two");
    // A plain QComboBox selects the first item added to an empty list. Here nothing is selected
    // and no change is reported, so filling a list does not look like a choice by the user.
    EXPECT_EQ(e.ItemIndex(), -1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(e.ItemHasObject(0));
    EXPECT_FALSE(e.ItemHasObject(1));
    // The object of an item without one reads as 0, so ItemHasObject is needed to tell it from an
    // item whose object is 0.
    EXPECT_EQ(e.ItemObject(1), 0);
    e.SetItemIndex(1);
    e.AddItem("Three", qint64(3));
    EXPECT_EQ(e.ItemIndex(), 1);
    // Clears the selection and keeps the three items, unlike QComboBox::clear, which removes them.
    e.Clear();
    EXPECT_EQ(e.ItemIndex(), -1);
    EXPECT_EQ(e.count(), 3);
    // An editable combo keeps typed text that is no item.
    e.setEditable(true);
    e.SetText("Free text");
    EXPECT_EQ(e.ItemIndex(), -1);
    EXPECT_EQ(e.Text(), "Free text");
    // Text equal to an item's text selects that item, even in an editable combo.
    e.SetText("Three");
    EXPECT_EQ(e.ItemIndex(), 2);
}

TEST(DialogEditors, CheckComboTogglesItemsInTheOpenList)
{
    TcxCheckComboBox e;
    e.resize(200, 24);
    e.AddItem("Monday", qint64(1));
    e.AddItem("Tuesday", qint64(2));
    e.AddItem("Friday", qint64(5));
    e.show();
    int changes = 0;
    QObject::connect(&e, &TcxCheckComboBox::CheckedChanged, [&changes] { ++changes; });
    e.showPopup();
    QAbstractItemView *list = e.view();
    ASSERT_TRUE(list->isVisible());
    // Row 2 is clicked twice and ends unchecked, so the four clicks give four changes but leave
    // only rows 0 and 1 checked.
    for (int row : {2, 0, 2, 1}) {
        // The rectangle of a row is in viewport coordinates, so the click goes to the viewport and
        // not to the list itself.
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // The list stays open while items are toggled.
        EXPECT_TRUE(list->isVisible());
    }
    EXPECT_EQ(changes, 4);
    // Space toggles the current item as well.
    list->setCurrentIndex(list->model()->index(2, 0));
    // Two presses cancel each other out: the changes go from 4 to 6 while Friday stays unchecked.
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(changes, 6);
    EXPECT_TRUE(e.ItemChecked(0));
    EXPECT_TRUE(e.ItemChecked(1));
    EXPECT_FALSE(e.ItemChecked(2));
    // The texts follow the order of the list, not the order of the clicks.
    EXPECT_EQ(e.CheckedText(), "Monday; Tuesday");
    e.hidePopup();
    EXPECT_EQ(e.ItemTag(2), 5);
    // Inside the bracket the two toggles stay silent; EndUpdate reports them as one change, from 6
    // to 7.
    e.BeginUpdate();
    e.SetItemChecked(0, false);
    e.SetItemChecked(2, true);
    EXPECT_EQ(changes, 6);
    e.EndUpdate();
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(e.CheckedText(), "Tuesday; Friday");
    e.ClearItems();
    EXPECT_EQ(e.ItemCount(), 0);
    EXPECT_EQ(e.CheckedText(), "");
}

TEST(DialogEditors, RadioGroupSelectsOneOrNone)
{
    TcxRadioGroup e;
    e.SetColumns(2);
    e.SetItems({"Cow", "Goat", "Sheep"});
    EXPECT_EQ(e.ItemIndex(), -1);
    EXPECT_EQ(e.Items(), QStringList({"Cow", "Goat", "Sheep"}));
    QList<int> seen;
    QObject::connect(&e, &TcxRadioGroup::ItemIndexChanged, [&seen](int AIndex) { seen << AIndex; });
    // The buttons are found by object name, which is Item followed by the zero-based index, so
    // this one is Sheep.
    e.findChild<QRadioButton *>("Item2")->click();
    e.SetItemIndex(0);
    e.SetItemIndex(7);
    e.SetItemIndex(1);
    e.Clear();
    // The signal comes with the new index: the click gives 2, then 0 is set, the index 7 beyond
    // the last item counts as none, 1 is set, and Clear gives -1 again.
    EXPECT_EQ(seen, QList<int>({2, 0, -1, 1, -1}));
    EXPECT_EQ(e.ItemIndex(), -1);
    // Filled column by column: Cow and Goat in the first, Sheep in the second.
    e.show();
    // Geometry is read only after show, when the layout has placed the buttons.
    const auto pos = [&e](int i) { return e.findChild<QRadioButton *>(QStringLiteral("Item%1").arg(i))->geometry(); };
    EXPECT_EQ(pos(0).left(), pos(1).left());
    EXPECT_LT(pos(0).top(), pos(1).top());
    EXPECT_GT(pos(2).left(), pos(0).left());
    // A user click after "none" selects again.
    e.findChild<QRadioButton *>("Item1")->click();
    EXPECT_EQ(e.ItemIndex(), 1);
}

TEST(DialogEditors, HyperLinkAndButtonEdits)
{
    struct Case { const char *Text; const char *Url; };
    const Case cases[] = {
        {"www.example.org", "http://www.example.org"},
        {"https://example.org/a", "https://example.org/a"},
        {"mailto:info@example.org", "mailto:info@example.org"},
        {"  ", ""},
    };
    for (const Case &c : cases) {
        TcxHyperLinkEdit e;
        e.setText(c.Text);
        EXPECT_EQ(e.LinkUrl(), c.Url);
    }
    TcxButtonEdit b;
    QList<int> clicks;
    QObject::connect(&b, &TcxButtonEdit::ButtonClick, [&clicks](int AIndex) { clicks << AIndex; });
    b.Button()->trigger();
    // The signal carries the index of the button, and the first one is 0.
    EXPECT_EQ(clicks, QList<int>({0}));
}

TEST(DialogEditors, ItemListsFindValuesAndBracketChanges)
{
    TcxImageComboBoxItems items;
    int changes = 0;
    items.OnChange = [&changes] { ++changes; };
    items.BeginUpdate();
    // Add returns a reference to the new item, which is filled by assignment. The bracket holds
    // back the notice until all three items are complete.
    items.Add() = {"12: Abc", Variant(qint64(12)), -1};
    items.Add() = {"7: Seven", Variant(), -1};
    items.Add() = {"3: Text", Variant(QStringLiteral("3")), -1};
    EXPECT_EQ(changes, 0);
    items.EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(items.IndexOfValue(Variant(qint32(12))), 0);   // integers match across widths
    EXPECT_EQ(items.IndexOfValue(Variant(qint64(7))), -1);   // an item without value matches nothing
    // The number 3 does not match the item whose value is the text 3; integers match each other
    // across widths, but not strings.
    EXPECT_EQ(items.IndexOfValue(Variant(qint64(3))), -1);
    EXPECT_EQ(items.DescriptionOf(Variant(QStringLiteral("3"))), "3: Text");
    items.Clear();
    // Outside a bracket a change is reported at once.
    EXPECT_EQ(changes, 2);

    TcxCheckComboBoxItems checks;
    checks.Add() = {"5: Five", 5, true};
    checks.Add() = {"6: Six", 6, true};
    EXPECT_EQ(checks.IndexOfTag(6), 1);
    // An unknown tag gives -1, so a caller must check the result before using it as an index.
    EXPECT_EQ(checks.IndexOfTag(0), -1);
}

namespace {

// What a field cannot hold, typed or pasted: each editor kind takes what fits and says why it
// refused the rest.
TEST(DialogEditors, EditorsSayWhatTheirFieldCannotHold)
{
    TFormatSettingsScope fs(Settings());
    auto presenter = std::make_shared<TRecordingMessagePresenter>();
    TMessagePresenterScope scope(presenter);
    // Returns the messages since the last call, joined by a bar, and empties the record. Each
    // check thus sees its own messages, and an empty result means that nothing was said.
    const auto said = [&] {
        QStringList texts;
        for (const auto &record : presenter->Records)
            texts << record.Text;
        presenter->Records.clear();
        return texts.join(QLatin1Char('|'));
    };

    // Whole numbers without bounds hold 32 bits, or 64 when the field has them.
    struct TSpinCase { bool Int64; const char *Typed, *Shown, *Said; };
    // A number beyond the range is posted as the nearest bound. Twenty nines do not fit in 64 bits
    // either, so they must end at the upper bound rather than wrap around. With Int64Values that
    // bound is 9200000000000000000, just below the largest 64-bit integer.
    const TSpinCase spins[] = {
        {false, "2147483647", "2147483647", ""},
        {false, "2147483648", "2147483647", "Value too high"},
        {false, "-2147483649", "-2147483648", "Value too low"},
        {false, "99999999999999999999", "2147483647", "Value too high"},
        {true, "2147483648", "2147483648", ""},
        {true, "99999999999999999999", "9200000000000000000", "Value too high"},
    };
    for (const TSpinCase &c : spins) {
        TcxSpinEdit e;
        e.Properties()->Int64Values = c.Int64;
        QTest::keyClicks(&e, c.Typed);
        e.PostEditValue();
        EXPECT_EQ(e.text(), c.Shown) << c.Typed;
        EXPECT_EQ(said(), c.Said) << c.Typed;
    }

    // Numbers in line edits: a minus, a digit too many or a stray character is refused with
    // the reason.
    struct TNumberCase { int Digits, Decimals; bool List; const char *Typed, *Shown, *Said; };
    // Characters are refused one at a time and typing goes on, so later ones may still fit. In a
    // list the comma separates numbers and each has its own limit: with two digits, 12,345,6 loses
    // only the 5. Otherwise the comma is the decimal separator, and 12,34 with one decimal loses
    // the 4.
    const TNumberCase numbers[] = {
        {3, 0, false, "-5", "5", "Value too low"},
        {3, 0, false, "1234", "123", "Value too high"},
        {3, 0, false, "1a2", "12", "Invalid numeric value"},
        {3, 1, false, "12,34", "12,3", "Value too high"},
        {2, 0, true, "12,345,6", "12,34,6", "Value too high"},
        {2, 0, true, "1,-2", "1,2", "Value too low"},
    };
    for (const TNumberCase &c : numbers) {
        TcxMaskEdit cell;
        TcxNumberValidator::Install(&cell, c.Digits, c.Decimals, false, c.List);
        QLineEdit plain;
        TcxNumberValidator::Install(&plain, c.Digits, c.Decimals, false, c.List);
        // The validator is installed on the mask edit and on a plain QLineEdit alike, and both
        // must behave the same. The cast gives the list a single pointer type.
        for (QLineEdit *edit : {static_cast<QLineEdit *>(&cell), &plain}) {
            QTest::keyClicks(edit, c.Typed);
            EXPECT_EQ(edit->text(), c.Shown) << c.Typed;
            EXPECT_EQ(said(), c.Said) << c.Typed;
        }
    }

    // Text: a paste longer than the field is cut to it, and said.
    TcxTextEdit text;
    text.setMaxLength(10);
    QApplication::clipboard()->setText(QString(25, QLatin1Char('x')));
    // The clipboard holds 25 characters and the field 10, so the first paste is cut and said. The
    // short paste further on must pass without a message.
    text.paste();
    EXPECT_EQ(text.text().size(), 10);
    EXPECT_EQ(said(), "The text is too long: it holds at most 10 characters.");
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    text.clear();
    text.paste();
    EXPECT_EQ(said(), "");
}

} // namespace
