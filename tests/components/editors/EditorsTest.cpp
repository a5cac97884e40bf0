// Derived editors, panel, button and the milk-value display formats.

#include "cxFunctions.h"
#include "cxtvnButton.h"
#include "cxtvnDateEdit.h"
#include "cxtvnEditRegistry.h"
#include "cxtvnEditors.h"
#include "cxtvnIntegerEdit.h"
#include "cxtvnPanel.h"
#include "cxtvnSpinEdit.h"
#include "uFormatSettings.h"
#include "uMessagePresenter.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Only the short date format is set here; the other settings keep the defaults of TFormatSettings.
// The tests hand the result to a TFormatSettingsScope that lives as long as the edits under test.
TFormatSettings Dutch(const char *format = "dd-MM-yyyy")
{
    TFormatSettings fs;
    fs.ShortDateFormat = QString::fromLatin1(format);
    return fs;
}

// Dates are compared as plain doubles in which a day is 1 and the time of day is the fraction, so
// exact equality works for whole days.
double Day(int y, int m, int d) { return DateFromQt(QDate(y, m, d)).Value; }

// Sends one key press straight to the widget, without a release and without the widget being shown
// or focused. The text is separate from the key code because a line edit inserts the text: an
// empty one types nothing.
void Key(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(DisplayFormatter, MaskTable)
{
    // One row holds the masks of one kind for both species. Milk is the row where they differ: one
    // decimal for a cow, two for a goat.
    struct Case { TDisplayFormatKind Kind; const char *Cow; const char *Goat; };
    const Case cases[] = {
        {dfkCustom, "", ""},          {dfkMilk, "0.0", "0.00"},      {dfkPercFat, "0.00", "0.00"},
        {dfkPercProtein, "0.00", "0.00"}, {dfkPercLactose, "0.00", "0.00"}, {dfkFatProtein, "0.00", "0.00"},
        {dfkSCC, "0", "0"},           {dfkUrea, "0.0", "0.0"},       {dfkSPP, "0.0", "0.0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TtvnDisplayFormatter::Get(dffCow, c.Kind), QString::fromLatin1(c.Cow)) << c.Kind;
        EXPECT_EQ(TtvnDisplayFormatter::Get(dffGoat, c.Kind), QString::fromLatin1(c.Goat)) << c.Kind;
    }
}

TEST(SpinEditProperties, FormatFollowsSpeciesAndKind)
{
    TcxtvnSpinEditProperties p;
    EXPECT_EQ(p.DisplayFormatFor(), dffCow);
    EXPECT_EQ(p.DisplayFormatKind(), dfkCustom);
    EXPECT_TRUE(p.Alignment & Qt::AlignRight);
    p.DisplayFormat = "0.000";
    p.SetDisplayFormatFor(dffGoat);           // custom kind: the format stays
    EXPECT_EQ(p.DisplayFormat, "0.000");
    EXPECT_EQ(p.ValueType, vtInt);
    // The species set while the kind was still custom is remembered, so choosing milk gives the
    // goat mask 0.00 and not the cow mask 0.0.
    p.SetDisplayFormatKind(dfkMilk);
    EXPECT_EQ(p.DisplayFormat, "0.00");
    // Choosing a kind with decimals also turns the value type from integer to float; otherwise a
    // value such as 4.25 could not be held.
    EXPECT_EQ(p.ValueType, vtFloat);
    EXPECT_TRUE(p.UseNullString);
    // With a kind other than custom, changing the species derives the mask again at once.
    p.SetDisplayFormatFor(dffCow);
    EXPECT_EQ(p.DisplayFormat, "0.0");
    p.SetDisplayFormatKind(dfkSCC);
    EXPECT_EQ(p.DisplayFormat, "0");
    p.SetDisplayFormatKind(dfkCustom);        // back to custom: the last format stays
    EXPECT_EQ(p.DisplayFormat, "0");
}

TEST(Button, WidthFollowsTheCaption)
{
    TcxtvnButton b;
    b.resize(50, 25);
    b.SetCaption("Save");
    EXPECT_EQ(b.width(), 50);   // WidthAuto off
    // Switching the automatic width on resizes the button immediately, without waiting for a new
    // caption. The result is the measured text width plus 24 pixels.
    b.SetWidthAuto(true);
    const int text = b.fontMetrics().horizontalAdvance("Save");
    EXPECT_EQ(b.width(), text + 24);
    b.SetWidthMin(94);
    // The text width depends on the font of the machine, so the expected width is computed. With a
    // text of 30 pixels, 30 + 24 = 54 is raised to 94.
    EXPECT_EQ(b.width(), qMax(94, text + 24));
    // Zero lifts the minimum again. Left at 94, it would contradict the maximum of 30 that
    // follows.
    b.SetWidthMin(0);
    b.SetWidthMax(30);
    EXPECT_EQ(b.width(), qMin(30, text + 24));
    b.SetWidthMax(0);
    // With both limits at zero the width follows the new caption freely, which shows that
    // SetCaption measures again by itself.
    b.SetCaption("A much longer caption");
    EXPECT_EQ(b.width(), b.fontMetrics().horizontalAdvance("A much longer caption") + 24);
}

TEST(Panel, IsAPlainContainer)
{
    QWidget window;
    auto *panel = new TcxtvnPanel(&window);
    EXPECT_EQ(panel->size(), QSize(185, 105));
    EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
    panel->SetBorderWidth(4);
    EXPECT_EQ(panel->contentsMargins(), QMargins(4, 4, 4, 4));
    panel->SetTransparent(true);
    EXPECT_FALSE(panel->autoFillBackground());
    // A plain QWidget takes no focus. It is created before the line edit, so the caption's
    // shortcut has to pass over it to reach the first child that can be focused.
    auto *label = new QWidget(panel);
    auto *edit = new QLineEdit(panel);
    Q_UNUSED(label);
    auto *outside = new QLineEdit(&window);
    panel->SetCaption("&Data");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // The focus starts outside the panel, so the final check proves that Alt+D moved it. The
    // shortcut needs an exposed and active window, hence the waiting before this.
    outside->setFocus();
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(edit->hasFocus());
}

TEST(IntegerEdit, NoDecimalSeparator)
{
    TcxtvnIntegerEdit e;
    EXPECT_EQ(e.Properties()->DisplayFormat, "0;-0");
    // The separators are dropped as they are typed and the digits around them join up: 12,5.3
    // becomes 1253, not 12 or 13.
    QTest::keyClicks(&e, "12,5.3");
    EXPECT_EQ(e.text(), "1253");
    EXPECT_EQ(e.Value(), 1253);
    e.SetValue(-7);
    EXPECT_EQ(e.text(), "-7");
}

TEST(DateEdit, PropertiesDefaultsAndAssign)
{
    TcxtvnDateEditProperties p;
    EXPECT_TRUE(p.ImmediatePost);
    EXPECT_TRUE(p.ShowOnlyValidDates);
    EXPECT_TRUE(p.ShowTodayButton);
    EXPECT_TRUE(p.ShowClearButton);
    EXPECT_EQ(p.DropDownButtonIndex(), 0);
    // Three buttons allow the indexes 0 to 2. A value outside is moved to the nearest end: -4
    // gives 0 and 7 gives 2. The last row leaves the index at 1, which the check after Assign
    // relies on.
    p.ButtonCount = 3;
    struct Case { int Set; int Expected; };
    for (const Case &c : {Case{2, 2}, Case{-4, 0}, Case{7, 2}, Case{1, 1}}) {
        p.SetDropDownButtonIndex(c.Set);
        EXPECT_EQ(p.DropDownButtonIndex(), c.Expected) << c.Set;
    }
    p.MinDate = 10;
    p.ShowClearButton = false;
    TcxtvnDateEditProperties q;
    const int before = q.ChangeCount();
    q.Assign(p);
    // Assign copies several properties but counts as one change, so a listener is not told about a
    // half-copied state.
    EXPECT_EQ(q.ChangeCount(), before + 1);   // one bracket
    EXPECT_EQ(q.MinDate, 10);
    EXPECT_FALSE(q.ShowClearButton);
    EXPECT_EQ(q.DropDownButtonIndex(), 1);

    RegisterComponentEditors();
    bool found = false;
    for (const TRegisteredEditor &e : RegisteredEditors())
        if (e.ClassName == "TcxtvnDateEditProperties")
            found = e.Description == "tvnDateEdit|Represents an edit control with a dropdown calendar";
    EXPECT_TRUE(found);
    // The registry outlives this test, so the registration is taken back, and the loop below
    // checks that the entry is gone.
    UnregisterComponentEditors();
    for (const TRegisteredEditor &e : RegisteredEditors())
        EXPECT_NE(e.ClassName, "TcxtvnDateEditProperties");
}

TEST(DateEdit, KeyTable)
{
    TFormatSettingsScope scope(Dutch());
    const double today = DateFromQt(QDate::currentDate()).Value;
    // A Min or Max of 0 means no bound on that side. Selected is checked only when true; a row
    // with false says nothing about the selection.
    struct Case
    {
        const char *Name;
        double Start;
        double Min, Max;
        int Key;
        QString Text;
        bool ReadOnly;
        double Expected;
        bool Selected;
    };
    const double mar30 = Day(2024, 3, 30), mar31 = Day(2024, 3, 31);
    const Case cases[] = {
        {"plus at the maximum", mar31, 0, mar31, Qt::Key_Plus, "+", false, mar31, false},
        {"plus below the maximum", mar30, 0, mar31, Qt::Key_Plus, "+", false, mar31, true},
        {"plus without bounds", mar31, 0, 0, Qt::Key_Plus, "+", false, Day(2024, 4, 1), true},
        {"the = + key", mar30, 0, 0, Qt::Key_Equal, "=", false, mar31, true},
        {"minus at the minimum", mar30, mar30, 0, Qt::Key_Minus, "-", false, mar30, false},
        {"minus above the minimum", mar31, mar30, 0, Qt::Key_Minus, "-", false, mar30, true},
        {"read-only", mar30, 0, 0, Qt::Key_Plus, "+", true, mar30, false},
        {"home", mar30, 0, 0, Qt::Key_Home, "", false, today, false},
        {"home without a date", EmptyDate, 0, 0, Qt::Key_Home, "", false, today, false},
        {"delete", mar30, 0, 0, Qt::Key_Delete, "", false, EmptyDate, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TcxtvnDateEdit edit;
        edit.Properties()->MinDate = c.Min;
        edit.Properties()->MaxDate = c.Max;
        edit.Properties()->ReadOnly = c.ReadOnly;
        edit.SetDate(c.Start);
        edit.selectAll();   // as on entering the edit
        int changes = 0;
        // Connected after SetDate, so the starting value is not counted and the count belongs to
        // the key alone.
        QObject::connect(&edit, &TcxtvnDateEdit::EditValueChanged, [&] { ++changes; });
        Key(&edit, c.Key, c.Text);
        EXPECT_EQ(edit.Date(), c.Expected);
        EXPECT_EQ(edit.text(), TcxtvnDateEdit::DateText(c.Expected));
        // A key that leaves the date as it was, such as plus at the maximum or a step in a
        // read-only edit, must not report a change.
        EXPECT_EQ(changes, c.Expected != c.Start ? 1 : 0);
        if (c.Selected) {
            EXPECT_EQ(edit.selectedText(), edit.text());
        }
        EXPECT_EQ(edit.EditValue().IsNull(), c.Expected == EmptyDate);
    }
}

// While a date's text is typed, the minus key is a separator, not a step: every way of
// typing the first of December gives the first of December, whatever the date was before.
TEST(DateEdit, WhileTypingMinusIsASeparator)
{
    for (const char *format : {"dd-MM-yyyy", "d MMM yyyy", "yyyy/MM/dd"}) {
        TFormatSettingsScope scope(Dutch(format));
        // The typed texts must have their parts in the order of the format, so a format that
        // starts with the year gets its own list. Eight digits without separators are accepted in
        // both orders.
        const bool yearFirst = format[0] == 'y';
        for (const char *typed : yearFirst ? std::vector<const char *>{"2026-12-01", "2026/12/1", "20261201"}
                                           : std::vector<const char *>{"01-12-2026", "1-12-2026", "01122026", "1/12/2026", "01.12.2026"}) {
            SCOPED_TRACE(std::string(format) + " " + typed);
            TcxtvnDateEdit edit;
            // The former date is in the same month and year, so a minus taken as a step would end
            // on some day near the 13th and fail the check.
            edit.SetDate(Day(2026, 12, 13));
            edit.selectAll();
            QTest::keyClicks(&edit, typed);   // the first key replaces the selected text
            edit.ValidateEdit();
            EXPECT_EQ(edit.Date(), Day(2026, 12, 1));
            EXPECT_EQ(edit.text(), TcxtvnDateEdit::DateText(Day(2026, 12, 1)));
            EXPECT_TRUE(RefusedInput(&edit).isEmpty());
        }
    }
    TFormatSettingsScope scope(Dutch());
    // With the whole typed text selected, minus steps from the typed date.
    TcxtvnDateEdit edit;
    edit.SetDate(Day(2026, 12, 13));
    edit.selectAll();
    QTest::keyClicks(&edit, "01-12-2026");
    edit.selectAll();
    // No ValidateEdit comes in between: the step has to start from the typed 1 December, giving 30
    // November, and not from the former 13 December.
    Key(&edit, Qt::Key_Minus, "-");
    EXPECT_EQ(edit.Date(), Day(2026, 11, 30));
    EXPECT_EQ(edit.selectedText(), edit.text());
}

TEST(DateEdit, WithoutADatePlusAndMinusAreTyped)
{
    for (const char *format : {"dd-MM-yyyy", "dd.MM.yyyy", "yyyy/MM/dd"}) {
        TFormatSettingsScope scope(Dutch(format));
        // Read after the scope is in place, because the separator follows the active date format.
        const QChar sep = TcxtvnDateEdit::DateSeparator();
        TcxtvnDateEdit edit;
        ASSERT_FALSE(edit.HasDate());
        Key(&edit, Qt::Key_Plus, "+");
        EXPECT_EQ(edit.text(), "+");
        edit.clear();
        // Minus, dot and slash each become the format's own separator: under dd.MM.yyyy this text
        // reads 1.2.2024. (with a closing dot). Typing alone gives the edit no date yet.
        QTest::keyClicks(&edit, "1-2.2024/");
        EXPECT_EQ(edit.text(), QString("1") + sep + "2" + sep + "2024" + sep) << format;
        EXPECT_FALSE(edit.HasDate());
    }
}

TEST(DateEdit, DeleteNeedsTheClearButton)
{
    TFormatSettingsScope scope(Dutch());
    TcxtvnDateEdit edit;
    // Only the today button is left, so Delete may not clear the date. Moving the cursor to the
    // start also drops any selection, and the key then removes a single character.
    edit.Properties()->DateButtons = btnToday;
    edit.SetDate(Day(2024, 5, 6));
    edit.setCursorPosition(0);
    Key(&edit, Qt::Key_Delete);
    EXPECT_TRUE(edit.HasDate());   // the text editing deleted a character, the value stays
    EXPECT_EQ(edit.Date(), Day(2024, 5, 6));
}

TEST(DateEdit, TypedDatesAreCheckedAgainstTheRange)
{
    TFormatSettingsScope scope(Dutch());
    auto presenter = std::make_shared<TRecordingMessagePresenter>();
    TMessagePresenterScope presenterScope(presenter);
    // Kept marks input that is no date: the text stays as typed while the date remains the former
    // one. Input that is a date but out of range is replaced by the nearest bound instead, so
    // 05-01-2024 becomes 10-01-2024.
    struct Case { const char *Typed; QString Message; double Expected; bool Kept; };
    const double min = Day(2024, 1, 10), max = Day(2024, 12, 20), former = Day(2024, 6, 1);
    const Case cases[] = {
        {"05-01-2024", "Value too low", min, false},
        {"21-12-2024", "Value too high", max, false},
        {"3-7-2024", "", Day(2024, 7, 3), false},
        {"10-01-2024", "", min, false},
        {"", "", EmptyDate, false},
        // No date: said beside the edit, the text stays as typed, and a save is held back.
        {"31-02-2024", "Invalid date", former, true},
        {"abc", "Invalid date", former, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed);
        // The presenter is shared by all rows, so the notes of the previous row are removed before
        // the count is checked.
        presenter->Records.clear();
        TcxtvnDateEdit edit;
        edit.Properties()->MinDate = min;
        edit.Properties()->MaxDate = max;
        edit.SetDate(former);
        edit.setText(c.Typed);
        edit.ValidateEdit();
        EXPECT_EQ(edit.Date(), c.Expected);
        EXPECT_EQ(edit.text(), c.Kept ? QString::fromLatin1(c.Typed) : TcxtvnDateEdit::DateText(c.Expected));
        EXPECT_EQ(RefusedInput(&edit), c.Kept ? c.Message : QString());
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(presenter->Records.isEmpty());
        } else {
            // An assertion rather than an expectation, since the lines below read the first record
            // and need it to exist.
            ASSERT_EQ(presenter->Records.size(), 1);
            EXPECT_EQ(presenter->Records[0].Kind, TRecordingMessagePresenter::rkNote);
            EXPECT_EQ(presenter->Records[0].Text, c.Message);
        }
        if (c.Kept) {
            // Said once however often it is checked; Escape brings the former date back.
            edit.ValidateEdit();
            EXPECT_EQ(presenter->Records.size(), 1);
            Key(&edit, Qt::Key_Escape, "");
            EXPECT_EQ(edit.text(), TcxtvnDateEdit::DateText(former));
            EXPECT_TRUE(RefusedInput(&edit).isEmpty());
        }
    }
}

TEST(DateEdit, EditValueRoundTrip)
{
    TFormatSettingsScope scope(Dutch());
    TcxtvnDateEdit edit;
    EXPECT_TRUE(edit.EditValue().IsNull());
    EXPECT_EQ(edit.Date(), EmptyDate);
    EXPECT_EQ(edit.text(), "");
    // The fraction 0.75 stands for 18:00.
    edit.SetEditValue(Variant(TDateTime(Day(2023, 2, 1) + 0.75)));
    EXPECT_EQ(edit.Date(), Day(2023, 2, 1));   // the time of day is dropped
    EXPECT_EQ(edit.text(), "01-02-2023");
    EXPECT_EQ(edit.EditValue().Type(), TVarType::Date);
    edit.SetEditValue(Variant::Null());
    EXPECT_FALSE(edit.HasDate());
    TcxEditRepositorytvnDateItem item;
    item.Properties()->MaxDate = 5;
    // The properties come from a repository item instead of the edit itself; ActiveProperties must
    // then give the item's maximum.
    edit.SetProperties(*item.Properties());
    EXPECT_EQ(edit.ActiveProperties()->MaxDate, 5);
}
