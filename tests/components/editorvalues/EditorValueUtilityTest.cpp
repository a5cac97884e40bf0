// Moving values between payload members and the dialogs' editors: which editor takes which
// value type (with the exact failure messages), what each setter shows and what each getter
// reads back.

#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "cxtvnIntegerEdit.h"
#include "uEditorValueUtility.h"
#include "uFormatSettings.h"

#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using NullableShortInt = qint8;

// Fixed separators and patterns for the tests that compare formatted text. The expected strings
// rest on them: 1234.5 shows as "1,234.50" and 5 March 2024 as "05-03-2024". A change here means
// changing those strings as well.
TFormatSettings Settings()
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    fs.ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    fs.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return fs;
}

// Goes through DateFromQt and unwraps the raw double, so that a result can be compared with what
// Date() and the getters' Value().Value return.
double Day(int y, int m, int d)
{
    return DateFromQt(QDate(y, m, d)).Value;
}

// The same for a time. Midnight comes out as 0.0, the number the getter tests expect of an
// untouched time edit.
double TimeOfDay(int h, int m, int s = 0)
{
    return TimeFromQt(QTime(h, m, s)).Value;
}

// ---- value types with a sample of each ----

template <typename T> struct Sample;
// The primary template is declared without a body, so a type added to SetTypes or GetTypes without
// a specialization here does not compile. Name() is the key under which outcomes are stored and
// looked up, so its text must match the strings in the Accepted lists exactly.
template <> struct Sample<NullableInteger> { static NullableInteger Get() { return 2; } static const char *Name() { return "NullableInteger"; } };
template <> struct Sample<NullableInt64> { static NullableInt64 Get() { return qint64(2); } static const char *Name() { return "NullableInt64"; } };
template <> struct Sample<NullableDouble> { static NullableDouble Get() { return 2.0; } static const char *Name() { return "NullableDouble"; } };
template <> struct Sample<NullableString> { static NullableString Get() { return QStringLiteral("2"); } static const char *Name() { return "NullableString"; } };
// For the types that hold numbers or text the sample is a 2 or "2", which also parses as a number.
// A refusal in the setter table therefore comes from the type, not from an unreadable value.
template <> struct Sample<NullableBoolean> { static NullableBoolean Get() { return true; } static const char *Name() { return "NullableBoolean"; } };
template <> struct Sample<NullableDate> { static NullableDate Get() { return TDate(Day(2024, 3, 5)); } static const char *Name() { return "NullableDate"; } };
template <> struct Sample<NullableTime> { static NullableTime Get() { return TTime(TimeOfDay(8, 30)); } static const char *Name() { return "NullableTime"; } };
template <> struct Sample<NullableDateTime> { static NullableDateTime Get() { return TDateTime(Day(2024, 3, 5)); } static const char *Name() { return "NullableDateTime"; } };
template <> struct Sample<NullableCurrency> { static NullableCurrency Get() { return Currency::FromInt(2); } static const char *Name() { return "NullableCurrency"; } };
// Differs from run to run, which does no harm: no row in either table accepts a GUID, so its value
// is never compared.
template <> struct Sample<NullableGUID> { static NullableGUID Get() { return QUuid::createUuid(); } static const char *Name() { return "NullableGUID"; } };
// This is also the sample for NullableShortInt, which is an alias of plain qint8 and so has no
// null state.
template <> struct Sample<qint8> { static qint8 Get() { return 2; } static const char *Name() { return "ShortInt"; } };
template <> struct Sample<QString> { static QString Get() { return QStringLiteral("2"); } static const char *Name() { return "string"; } };
// The plain integer is a type of its own beside NullableInteger. It stands in no Accepted list, so
// the setter table expects it to be refused even where NullableInteger is taken.
template <> struct Sample<qint32> { static qint32 Get() { return 2; } static const char *Name() { return "Integer"; } };

using SetTypes = std::tuple<NullableInteger, NullableInt64, NullableDouble, NullableString, NullableBoolean, NullableDate,
                            NullableTime, NullableShortInt, QString, NullableDateTime, NullableCurrency, NullableGUID, qint32>;
using GetTypes = std::tuple<NullableInteger, NullableInt64, NullableDouble, NullableString, NullableBoolean, NullableDate,
                            NullableDateTime, NullableTime, NullableCurrency, NullableGUID>;

// What an editor shows, to tell that a failing setter left it alone.
QString State(QWidget *AEditor)
{
    // The first cast that fits decides, so an editor derived from QLineEdit is judged by its text
    // alone.
    if (auto *e = qobject_cast<QLineEdit *>(AEditor))
        return e->text();
    // Text and value are both recorded because they can differ: a typed number shows in the text
    // while Value() is still null.
    if (auto *e = qobject_cast<TcxSpinEdit *>(AEditor))
        return e->text() + "|" + e->Value().ToString();
    if (auto *e = qobject_cast<QTimeEdit *>(AEditor))
        return e->time().toString();
    // The check state is kept as a number so that the grayed state differs from both checked and
    // unchecked.
    if (auto *e = qobject_cast<QCheckBox *>(AEditor))
        return QString::number(e->checkState());
    // The index is needed beside the text, since two items may show the same text.
    if (auto *e = qobject_cast<QComboBox *>(AEditor))
        return QString::number(e->currentIndex()) + "|" + e->currentText();
    if (auto *e = qobject_cast<QPlainTextEdit *>(AEditor))
        return e->toPlainText();
    if (auto *e = qobject_cast<QTextEdit *>(AEditor))
        return e->toPlainText();
    if (auto *e = qobject_cast<TcxRadioGroup *>(AEditor))
        return QString::number(e->ItemIndex());
    // An editor of none of these kinds gives the same empty string before and after, so a change
    // in it would not show. A new editor kind needs its own branch above.
    return QString();
}

// The message each value type gives (empty: accepted), and whether a failing set left the
// editor unchanged.
template <typename T>
void TrySet(QWidget *AEditor, std::map<QString, QString> &AOutcome, QStringList &AChanged)
{
    // Must be taken before the call, as the set may alter the editor before it raises.
    const QString before = State(AEditor);
    try {
        // The static type of the sample selects the setter's template or overload, which is why
        // the type has to be known at compile time here.
        TEditorValueUtility::SetEditorValue(AEditor, Sample<T>::Get());
        AOutcome[Sample<T>::Name()] = QString();
    } catch (const Exception &e) {
        // Only the library's Exception is turned into an outcome. Anything else thrown leaves this
        // function and fails the test.
        AOutcome[Sample<T>::Name()] = e.Message();
        // Compared only after a refusal; a set that succeeds is free to change the editor.
        if (State(AEditor) != before)
            AChanged << Sample<T>::Name();
    }
}

// The value read is thrown away. What counts is whether reading as T raises, and with which
// message; the values themselves are checked by the tests that use Read.
template <typename T>
void TryGet(QWidget *AEditor, std::map<QString, QString> &AOutcome)
{
    try {
        (void)TEditorValueUtility::GetEditorValue<T>(AEditor);
        AOutcome[Sample<T>::Name()] = QString();
    } catch (const Exception &e) {
        AOutcome[Sample<T>::Name()] = e.Message();
    }
}

// The pointer serves only to let the compiler deduce the type list. It is never dereferenced, so
// callers pass a null pointer cast to the tuple type. The names come back in tuple order.
template <typename... T>
QStringList Names(std::tuple<T...> *)
{
    return {Sample<T>::Name()...};
}

// One editor of each kind, in a state from which every supported value type reads.
struct EditorCase
{
    // Compared with the Class of the row at the same position in both type tables, and it is also
    // the name quoted in the "not supported" message.
    const char *Class;
    // Makes a new widget without a parent at each call. The caller owns it and has to delete it;
    // both tables hold it in a unique_ptr.
    std::function<QWidget *()> Make;
};

// The order is part of the contract: the rows of both type tables are matched to this list by
// index. A new editor goes at the same place in all three. The text "12" is used because it reads
// as Integer, Int64, Double and String alike.
std::vector<EditorCase> Editors()
{
    return {
        {"TcxTextEdit", [] { auto *e = new TcxTextEdit; e->setText("12"); return e; }},
        {"TcxButtonEdit", [] { auto *e = new TcxButtonEdit; e->setText("12"); return e; }},
        {"TcxHyperLinkEdit", [] { auto *e = new TcxHyperLinkEdit; e->setText("12"); return e; }},
        {"TcxMaskEdit", [] { auto *e = new TcxMaskEdit; e->setText("12"); return e; }},
        {"TcxSpinEdit", [] { auto *e = new TcxSpinEdit; e->setObjectName("seCount"); return e; }},
        {"TcxtvnIntegerEdit", [] { auto *e = new TcxtvnIntegerEdit; e->setText("12"); return e; }},
        {"TcxTimeEdit", [] { return new TcxTimeEdit; }},
        {"TcxtvnDateEdit", [] { auto *e = new TcxtvnDateEdit; e->SetDate(Day(2024, 3, 5)); return e; }},
        {"TcxCurrencyEdit", [] { auto *e = new TcxCurrencyEdit; e->SetValue(12); return e; }},
        {"TcxCheckBox", [] { auto *e = new TcxCheckBox; e->SetChecked(true); return e; }},
        {"TcxComboBox", [] {
             auto *e = new TcxComboBox;
             // No object is attached to this item, so an Int64 or Double read has to fall back on
             // its text, and "One" is no number.
             e->AddItem("One");
             e->AddItem("Two", qint64(2));
             // An item must be selected here. With index -1 the getter returns null for its four
             // types, and the conversion errors expected in the getter table would not occur.
             e->SetItemIndex(0);
             return e;
         }},
        {"TcxMemo", [] { auto *e = new TcxMemo; e->SetText("memo"); return e; }},
        {"TcxRadioGroup", [] { auto *e = new TcxRadioGroup; e->SetItems({"A", "B", "C"}); e->SetItemIndex(0); return e; }},
        {"TcxRichEdit", [] { auto *e = new TcxRichEdit; e->SetText("rich"); return e; }},
        {"QLineEdit", [] { return new QLineEdit("12"); }},
        {"QSpinBox", [] { return new QSpinBox; }},
        {"TcxCheckComboBox", [] { return new TcxCheckComboBox; }},
    };
}

} // namespace

// Every editor against every value type: the setter chosen by the editor's class and the
// types it takes; any other type gives the setter's own message and changes nothing.
TEST(EditorValueUtility, SetterTypeTable)
{
    // Set up before the editors are made, since numbers and dates turned into text depend on the
    // current format settings.
    TFormatSettingsScope fs(Settings());
    // A null Setter marks a class that is not supported at all. That gives a message naming the
    // editor's class, while a refused type gives one naming the setter.
    struct Row { const char *Class; const char *Setter; QStringList Accepted; };
    // Shared by the four text editors. Boolean, DateTime, Currency, GUID and the plain integers
    // are missing from it, so those are expected to raise.
    const QStringList textTypes = {"NullableInteger", "NullableInt64", "NullableDouble", "NullableString",
                                   "NullableDate", "NullableTime", "string"};
    // Same order as Editors(). Accepted holds names from Sample<T>::Name(); every type of SetTypes
    // not named in a row must be refused there.
    const Row rows[] = {
        {"TcxTextEdit", "SetTextEditorValue", textTypes},
        {"TcxButtonEdit", "SetTextEditorValue", textTypes},
        {"TcxHyperLinkEdit", "SetTextEditorValue", textTypes},
        {"TcxMaskEdit", "SetTextEditorValue", textTypes},
        {"TcxSpinEdit", "SetSpinEditorValue", {"NullableInteger", "NullableDouble"}},
        {"TcxtvnIntegerEdit", "SetIntegerEditorValue", {"NullableInteger", "NullableDouble", "NullableString"}},
        {"TcxTimeEdit", "SetTimeEditorValue", {"NullableTime"}},
        {"TcxtvnDateEdit", "SetDateEditorValue", {"NullableDate"}},
        {"TcxCurrencyEdit", "SetCurrencyEditorValue", {"NullableInteger", "NullableInt64", "NullableDouble"}},
        {"TcxCheckBox", "SetCheckBoxEditorValue", {"NullableInteger", "NullableInt64", "NullableBoolean"}},
        {"TcxComboBox", "SetComboBoxEditorValue", {"NullableInteger", "NullableInt64", "ShortInt", "string"}},
        {"TcxMemo", "SetMemoEditorValue", {"NullableString"}},
        {"TcxRadioGroup", "SetRadioGroupEditorValue", {"NullableInteger"}},
        {"TcxRichEdit", "SetRichEditEditorValue", {"NullableString", "string"}},
        {"QLineEdit", nullptr, {}},
        {"QSpinBox", nullptr, {}},
        {"TcxCheckComboBox", nullptr, {}},
    };
    const auto editors = Editors();
    // Has to stop the test rather than just record a failure, because the loop below indexes rows
    // by the editors' count.
    ASSERT_EQ(std::size(rows), editors.size());
    const QStringList types = Names(static_cast<SetTypes *>(nullptr));
    for (size_t i = 0; i < editors.size(); ++i) {
        const Row &row = rows[i];
        // Stops at a misplaced row, which would otherwise test an editor against the expectations
        // of another class.
        ASSERT_STREQ(row.Class, editors[i].Class);
        std::map<QString, QString> outcome;
        QStringList changed;
        for (const QString &type : types) {
            // A fresh editor for each type, so every failing set starts from the same state.
            std::unique_ptr<QWidget> editor(editors[i].Make());
            // Turns the name back into a type. The default-built tuple only supplies the types and
            // its values are ignored; the fold calls TrySet for the one type whose name equals the
            // current string and does nothing for the rest.
            std::apply([&](auto... sample) {
                ((Sample<decltype(sample)>::Name() == type ? TrySet<decltype(sample)>(editor.get(), outcome, changed) : void()), ...);
            }, SetTypes{});
        }
        for (const QString &type : types) {
            // Stays empty when the type is accepted, matching what TrySet stores on success. The
            // unsupported class is tested first, as no setter is reached then. For example,
            // TcxMemo with NullableInteger expects "Unsupported nullable type.
            // (SetMemoEditorValue)".
            QString expected;
            if (!row.Setter)
                expected = QStringLiteral("Editor \"%1\" not supported !").arg(row.Class);
            else if (!row.Accepted.contains(type))
                expected = QStringLiteral("Unsupported nullable type. (%1)").arg(row.Setter);
            EXPECT_EQ(outcome[type], expected) << row.Class << " " << type.toStdString();
        }
        // Filled only by sets that raised, so the failure text names the types that altered the
        // editor in spite of the refusal.
        EXPECT_TRUE(changed.isEmpty()) << row.Class << " changed by " << changed.join(",").toStdString();
    }
}

// Every editor against every value type read back: the getter's types, and the messages.
TEST(EditorValueUtility, GetterTypeTable)
{
    TFormatSettingsScope fs(Settings());
    // Unlike the setters' message, this one does not name the method.
    const QString unsupported = QStringLiteral("Unsupported nullable type");
    // Raised when the getter takes the type but the editor's current value cannot be converted to
    // it. A time edit read as NullableString is such a case.
    const QString cast = QStringLiteral("Invalid class typecast");
    // Accepted maps a type to its expected outcome, where an empty string means the read succeeds
    // and any other text is the message raised. Editor is false for classes that cannot be read at
    // all; TcxHyperLinkEdit and TcxRichEdit are among them although they can be set.
    struct Row { const char *Class; std::map<QString, QString> Accepted; bool Editor = true; };
    const std::map<QString, QString> textTypes = {
        {"NullableInteger", ""}, {"NullableInt64", ""}, {"NullableDouble", ""}, {"NullableString", ""}};
    const Row rows[] = {
        {"TcxTextEdit", textTypes},
        {"TcxButtonEdit", textTypes},
        {"TcxHyperLinkEdit", {}, false},
        {"TcxMaskEdit", textTypes},
        // An empty spin edit reads null for all four.
        {"TcxSpinEdit", textTypes},
        // A number is no text: the variant conversion refuses it.
        {"TcxtvnIntegerEdit", {{"NullableInteger", ""}, {"NullableInt64", ""}, {"NullableDouble", ""}, {"NullableString", cast}}},
        {"TcxTimeEdit", {{"NullableString", cast}, {"NullableTime", ""}}},
        {"TcxtvnDateEdit", {{"NullableDate", ""}, {"NullableDateTime", ""}, {"NullableTime", ""}}},
        {"TcxCurrencyEdit", {{"NullableString", ""}}},
        {"TcxCheckBox", {{"NullableString", ""}, {"NullableBoolean", ""}}},
        // The selected item has no object and the text "One": no Int64 and no Double.
        {"TcxComboBox", {{"NullableInteger", ""}, {"NullableInt64", "Conversion Error :: GetComboBoxEditorValue"},
                         {"NullableDouble", "Conversion Error :: GetComboBoxEditorValue"}, {"NullableString", ""}}},
        {"TcxMemo", {{"NullableString", ""}}},
        {"TcxRadioGroup", {{"NullableInteger", ""}}},
        {"TcxRichEdit", {}, false},
        {"QLineEdit", {}, false},
        {"QSpinBox", {}, false},
        {"TcxCheckComboBox", {}, false},
    };
    const auto editors = Editors();
    ASSERT_EQ(std::size(rows), editors.size());
    const QStringList types = Names(static_cast<GetTypes *>(nullptr));
    for (size_t i = 0; i < editors.size(); ++i) {
        const Row &row = rows[i];
        ASSERT_STREQ(row.Class, editors[i].Class);
        // One editor serves all types here, in contrast to the setter table, so a getter that
        // altered it would also affect the types read after it.
        std::unique_ptr<QWidget> editor(editors[i].Make());
        std::map<QString, QString> outcome;
        // The comma fold runs TryGet for the types from left to right. As before, the tuple's
        // values are unused and only their types matter.
        std::apply([&](auto... sample) { (TryGet<decltype(sample)>(editor.get(), outcome), ...); }, GetTypes{});
        // Three layers decide the expectation: a class that cannot be read, then a type listed
        // with its own outcome, then the general message for unlisted types.
        for (const QString &type : types) {
            QString expected;
            if (!row.Editor)
                expected = QStringLiteral("Editor \"%1\" not supported !").arg(row.Class);
            else if (auto it = row.Accepted.find(type); it != row.Accepted.end())
                expected = it->second;
            else
                expected = unsupported;
            EXPECT_EQ(outcome[type], expected) << row.Class << " " << type.toStdString();
        }
    }
}

TEST(EditorValueUtility, NoEditorIsNotSupported)
{
    try {
        // A null pointer must raise like an unsupported class, with "nil" in place of the class
        // name. FAIL is reached only if the call returns normally.
        TEditorValueUtility::SetEditorValue(nullptr, NullableInteger(1));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Editor \"nil\" not supported !");
    }
}

// ---- what the setters show ----

TEST(EditorValueUtility, TextSetterShowsTextForms)
{
    TFormatSettingsScope fs(Settings());
    // The value is wrapped in a function because each case passes a different static type, which
    // could not be stored in one ordinary field.
    struct Case { std::function<void(QWidget *)> Set; const char *Text; };
    // 9000000000000 is beyond 32 bits, so it would show a narrowing on the way to the text. The
    // nulls of three different types must all give an empty text.
    const Case cases[] = {
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(-12)); }, "-12"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInt64(9000000000000)); }, "9000000000000"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDouble(1.25)); }, "1.25"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableString("abc")); }, "abc"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDate(TDate(Day(2024, 3, 5)))); }, "05-03-2024"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableTime(TTime(TimeOfDay(8, 30, 15)))); }, "08:30:15"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, QStringLiteral("plain")); }, "plain"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger()); }, ""},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDate()); }, ""},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableString()); }, ""},
    };
    TcxTextEdit text;
    TcxButtonEdit button;
    TcxHyperLinkEdit link;
    TcxMaskEdit mask;
    for (TcxCustomTextEdit *e : std::initializer_list<TcxCustomTextEdit *>{&text, &button, &link, &mask}) {
        for (const Case &c : cases) {
            // Gives the null cases something to clear. On a new, empty edit a setter that did
            // nothing would pass them.
            e->setText("former");
            c.Set(e);
            EXPECT_EQ(e->text(), c.Text) << e->metaObject()->className();
        }
    }
}

TEST(EditorValueUtility, SpinSetterTakesNumbersAndClears)
{
    // Value is the expected variant with its kind: an integer 3 set on a vtFloat edit is expected
    // back as the double 3.0, a double set on a vtInt edit as an int64.
    struct Case { TcxSpinEditValueType Type; std::function<void(QWidget *)> Set; const char *Text; Variant Value; };
    // The fraction is cut off towards zero: -2.7 becomes -2, where rounding or flooring would give
    // -3.
    const Case cases[] = {
        {vtInt, [](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(12)); }, "12", Variant(qint64(12))},
        {vtInt, [](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDouble(-2.7)); }, "-2", Variant(qint64(-2))},
        {vtFloat, [](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDouble(2.5)); }, "2.5", Variant(2.5)},
        {vtFloat, [](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(3)); }, "3", Variant(3.0)},
        {vtInt, [](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger()); }, "", Variant::Null()},
        {vtFloat, [](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDouble()); }, "", Variant::Null()},
    };
    TFormatSettingsScope fs(Settings());
    for (const Case &c : cases) {
        TcxSpinEdit e;
        // Set before any value, since it decides whether the edit holds an integer or a floating
        // number.
        e.Properties()->ValueType = c.Type;
        // A starting value, so that the null cases must really empty both text and value.
        e.SetValue(qint64(7));
        c.Set(&e);
        EXPECT_EQ(e.text(), c.Text);
        EXPECT_TRUE(e.Value().SameAs(c.Value)) << c.Text;
    }
}

TEST(EditorValueUtility, IntegerSetterParsesTextAndClearsOnAnythingElse)
{
    struct Case { std::function<void(QWidget *)> Set; const char *Text; };
    // Text is taken only if the whole of it is a number within 32 bits. "12a" has a trailing
    // letter and 99999999999 exceeds 2147483647, so both clear the edit without raising.
    const Case cases[] = {
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(-12)); }, "-12"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDouble(-2.7)); }, "-2"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableString("12")); }, "12"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableString("12a")); }, ""},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableString("99999999999")); }, ""},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger()); }, ""},
    };
    for (const Case &c : cases) {
        TcxtvnIntegerEdit e;
        // Lets the cases that expect an empty text prove that the old number was removed.
        e.setText("5");
        c.Set(&e);
        EXPECT_EQ(e.text(), c.Text);
    }
}

TEST(EditorValueUtility, TimeDateAndCurrencySetters)
{
    TFormatSettingsScope fs(Settings());
    TcxTimeEdit time;
    TEditorValueUtility::SetEditorValue(&time, NullableTime(TTime(TimeOfDay(8, 30))));
    EXPECT_EQ(time.time(), QTime(8, 30));
    // The edit shows hours and minutes only, whatever LongTimeFormat says; that pattern applies
    // when a time is put into a text edit.
    EXPECT_EQ(time.text(), "08:30");
    TEditorValueUtility::SetEditorValue(&time, NullableTime());
    // A time edit has no empty state, so null falls back to midnight. Starting from 08:30 shows
    // that the former time does not stay.
    EXPECT_EQ(time.time(), QTime(0, 0));

    TcxtvnDateEdit date;
    TEditorValueUtility::SetEditorValue(&date, NullableDate(TDate(Day(2024, 3, 5))));
    EXPECT_EQ(date.Date(), Day(2024, 3, 5));
    EXPECT_EQ(date.text(), "05-03-2024");
    TEditorValueUtility::SetEditorValue(&date, NullableDate());
    // Null is held as the EmptyDate marker and shown as no text at all. The getter turns that
    // marker back into null.
    EXPECT_EQ(date.Date(), EmptyDate);
    EXPECT_EQ(date.text(), "");

    struct Case { std::function<void(QWidget *)> Set; const char *Text; };
    // Shown with two decimals and with thousands grouped: 1234567 becomes "1,234,567.00".
    const Case cases[] = {
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(5)); }, "5.00"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInt64(1234567)); }, "1,234,567.00"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDouble(1234.5)); }, "1,234.50"},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableDouble()); }, ""},
    };
    for (const Case &c : cases) {
        TcxCurrencyEdit e;
        e.SetValue(9);
        c.Set(&e);
        EXPECT_EQ(e.text(), c.Text);
        // Ties text and value together: the value is null exactly when no text is expected, which
        // here is the last case.
        EXPECT_EQ(e.Value().IsNull(), QString(c.Text).isEmpty());
    }
}

TEST(EditorValueUtility, CheckBoxSetterGraysNull)
{
    struct Case { std::function<void(QWidget *)> Set; Qt::CheckState State; };
    // Any number other than zero checks the box, negatives included. 2^32 has only zeros in its
    // low 32 bits, so a cut to 32 bits would wrongly leave the box unchecked.
    const Case cases[] = {
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(0)); }, Qt::Unchecked},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(3)); }, Qt::Checked},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInt64(-1)); }, Qt::Checked},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInt64(qint64(1) << 32)); }, Qt::Checked},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableBoolean(true)); }, Qt::Checked},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableBoolean(false)); }, Qt::Unchecked},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableBoolean()); }, Qt::PartiallyChecked},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger()); }, Qt::PartiallyChecked},
    };
    for (const Case &c : cases) {
        // Run from both plain states, so a result cannot simply be the state the box already had.
        // Null must gray the box from either one.
        for (Qt::CheckState start : {Qt::Unchecked, Qt::Checked}) {
            TcxCheckBox e;
            e.setCheckState(start);
            c.Set(&e);
            EXPECT_EQ(e.checkState(), c.State) << start;
        }
    }
}

TEST(EditorValueUtility, ComboSetterSelectsByObject)
{
    // 4294967297, whose low 32 bits are 1. Cut to 32 bits it would select "One" at index 1 instead
    // of "Big" at index 3.
    const qint64 big = (qint64(1) << 32) + 1;
    struct Case { std::function<void(QWidget *)> Set; int Index; };
    // Numbers, qint8 included, are matched against the items' objects and strings against their
    // texts. Null or no match gives -1, which means nothing is selected.
    const Case cases[] = {
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(2)); }, 2},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(9)); }, -1},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger()); }, -1},
        // The whole 64-bit value counts: 2^32+1 is not the item with object 1.
        {[big](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInt64(big)); }, 3},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInt64(1)); }, 1},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInt64()); }, -1},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, qint8(2)); }, 2},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, QStringLiteral("Two")); }, 2},
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, QStringLiteral("Nine")); }, -1},
        // The item without an object is no match for 0.
        {[](QWidget *e) { TEditorValueUtility::SetEditorValue(e, NullableInteger(0)); }, -1},
    };
    for (const Case &c : cases) {
        TcxComboBox e;
        // Has no object on purpose: it would be picked for the value 0 if a missing object counted
        // as 0.
        e.AddItem("None");
        e.AddItem("One", qint64(1));
        e.AddItem("Two", qint64(2));
        e.AddItem("Big", big);
        // Starts on a selected item, so the cases expecting -1 show that a missing match clears
        // the selection instead of keeping it.
        e.SetItemIndex(1);
        c.Set(&e);
        EXPECT_EQ(e.ItemIndex(), c.Index);
    }
}

TEST(EditorValueUtility, MemoRadioAndRichEditSetters)
{
    TcxMemo memo;
    // The line break must come back as a single "\n".
    TEditorValueUtility::SetEditorValue(&memo, NullableString("a\nb"));
    EXPECT_EQ(memo.Text(), "a\nb");
    TEditorValueUtility::SetEditorValue(&memo, NullableString());
    EXPECT_EQ(memo.Text(), "");

    TcxRichEdit rich;
    TEditorValueUtility::SetEditorValue(&rich, NullableString("x"));
    EXPECT_EQ(rich.Text(), "x");
    // The tags are expected back literally, so the string is treated as plain text and not as
    // markup.
    TEditorValueUtility::SetEditorValue(&rich, QStringLiteral("<b>y</b>"));
    EXPECT_EQ(rich.Text(), "<b>y</b>");
    TEditorValueUtility::SetEditorValue(&rich, NullableString());
    EXPECT_EQ(rich.Text(), "");

    struct Case { NullableInteger Value; int Index; };
    // Valid indexes are 0 to 2 for the three items. Null, 3 and the negative values all deselect
    // instead of raising.
    const Case cases[] = {{1, 1}, {0, 0}, {2, 2}, {NullableInteger(), -1}, {3, -1}, {-3, -1}, {-1, -1}};
    for (const Case &c : cases) {
        TcxRadioGroup e;
        e.SetItems({"A", "B", "C"});
        // A button is selected first, so a result of -1 requires the setter to undo that choice.
        e.SetItemIndex(1);
        TEditorValueUtility::SetEditorValue(&e, c.Value);
        EXPECT_EQ(e.ItemIndex(), c.Index) << c.Value.AsString().toStdString();
        // Checks the buttons themselves as well as the index. With Index -1 no i is equal to it,
        // so all three must be unchecked.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e.findChild<QRadioButton *>(QStringLiteral("Item%1").arg(i))->isChecked(), i == c.Index);
    }
}

// ---- what the getters read ----

namespace {
// Folds the three possible results into one string for the tables: "null", the value as text, or
// "raises " plus the message. Null is tested first so that it stays distinct from an empty text,
// which comes back as "".
template <typename T>
QString Read(QWidget *AEditor)
{
    try {
        const T v = TEditorValueUtility::GetEditorValue<T>(AEditor);
        return v.IsNull() ? QStringLiteral("null") : v.AsString();
    } catch (const Exception &e) {
        return QStringLiteral("raises ") + e.Message();
    }
}
} // namespace

TEST(EditorValueUtility, TextGetterReadsTypedText)
{
    TFormatSettingsScope fs(Settings());
    struct Case { const char *Text, *Integer, *Int64, *Double, *String; };
    // Text that does not fit the requested type gives null and no error: "1.5" is no integer and
    // is not cut to 1, and 99999999999 is too large for Integer but fits Int64.
    const Case cases[] = {
        {"", "null", "null", "null", ""},
        {"12", "12", "12", "12", "12"},
        {"-7", "-7", "-7", "-7", "-7"},
        {"abc", "null", "null", "null", "abc"},
        {"1.5", "null", "null", "1.5", "1.5"},
        {"99999999999", "null", "99999999999", "99999999999", "99999999999"},
    };
    for (const Case &c : cases) {
        // Each lambda has its own type, so they are wrapped in the same std::function type to form
        // one list. TcxHyperLinkEdit is left out because the getter does not support it.
        for (auto make : {std::function<TcxCustomTextEdit *()>([] { return new TcxTextEdit; }),
                          std::function<TcxCustomTextEdit *()>([] { return new TcxButtonEdit; }),
                          std::function<TcxCustomTextEdit *()>([] { return new TcxMaskEdit; })}) {
            std::unique_ptr<TcxCustomTextEdit> e(make());
            // Typed, not set: the editing value counts.
            QTest::keyClicks(e.get(), c.Text);
            EXPECT_EQ(Read<NullableInteger>(e.get()), c.Integer) << c.Text;
            EXPECT_EQ(Read<NullableInt64>(e.get()), c.Int64) << c.Text;
            EXPECT_EQ(Read<NullableDouble>(e.get()), c.Double) << c.Text;
            EXPECT_EQ(Read<NullableString>(e.get()), c.String) << c.Text;
        }
    }
    // An empty text edit reads as an empty text, not as null.
    TcxTextEdit empty;
    EXPECT_TRUE(TEditorValueUtility::GetEditorValue<NullableString>(&empty).HasValue());
}

// Both number editors convert their value through a variant. An empty one gives null for String
// too, while a number read as String raises a typecast error.
TEST(EditorValueUtility, SpinAndIntegerGettersReadTheTypedNumber)
{
    TFormatSettingsScope fs(Settings());
    struct Case { TcxSpinEditValueType Type; QString Typed, Integer, Int64, Double, String; };
    // The getter refuses integer reads on a vtFloat edit by its ValueType and not by its content,
    // so the message is expected even when the edit is empty. It quotes the object name, which is
    // set below.
    const QString floatInt = "raises Editor \"seCount\" has ValueType set to vtFloat and cannot be read as an integer";
    const QString floatInt64 = "raises Editor \"seCount\" has ValueType set to vtFloat and cannot be read as an int64";
    // 99999999999 raises when read as Integer, whereas a text edit with the same digits gives
    // null. Int64 and Double can hold it.
    const Case cases[] = {
        {vtInt, "", "null", "null", "null", "null"},
        {vtInt, "12", "12", "12", "12", "raises Invalid class typecast"},
        {vtInt, "-5", "-5", "-5", "-5", "raises Invalid class typecast"},
        {vtInt, "99999999999", "raises Invalid class typecast", "99999999999", "99999999999", "raises Invalid class typecast"},
        {vtFloat, "", floatInt, floatInt64, "null", "null"},
        {vtFloat, "2.75", floatInt, floatInt64, "2.75", "raises Invalid class typecast"},
    };
    for (const Case &c : cases) {
        TcxSpinEdit e;
        e.setObjectName("seCount");
        e.Properties()->ValueType = c.Type;
        // Keys are sent without leaving the edit, so the number exists only as typed text when the
        // getters run.
        QTest::keyClicks(&e, c.Typed);
        EXPECT_EQ(Read<NullableInteger>(&e), c.Integer) << c.Typed.toStdString();
        EXPECT_EQ(Read<NullableInt64>(&e), c.Int64) << c.Typed.toStdString();
        EXPECT_EQ(Read<NullableDouble>(&e), c.Double) << c.Typed.toStdString();
        EXPECT_EQ(Read<NullableString>(&e), c.String) << c.Typed.toStdString();
        // Not posted yet: the typed number is read, the value is still empty.
        EXPECT_TRUE(e.Value().IsNull());
    }

    struct IntCase { const char *Text, *Integer, *Int64, *Double, *String; };
    // Text that is no number reads as null, but a number too large for Integer raises, as with the
    // spin edit.
    const IntCase intCases[] = {
        {"", "null", "null", "null", "null"},
        {"-12", "-12", "-12", "-12", "raises Invalid class typecast"},
        {"abc", "null", "null", "null", "null"},
        {"99999999999", "raises Invalid class typecast", "99999999999", "99999999999", "raises Invalid class typecast"},
    };
    for (const IntCase &c : intCases) {
        TcxtvnIntegerEdit e;
        e.setText(c.Text);
        EXPECT_EQ(Read<NullableInteger>(&e), c.Integer) << c.Text;
        EXPECT_EQ(Read<NullableInt64>(&e), c.Int64) << c.Text;
        EXPECT_EQ(Read<NullableDouble>(&e), c.Double) << c.Text;
        EXPECT_EQ(Read<NullableString>(&e), c.String) << c.Text;
    }
}

TEST(EditorValueUtility, DateAndTimeGetters)
{
    TFormatSettingsScope fs(Settings());
    TcxtvnDateEdit date;
    // The empty date reads as null for all three kinds.
    EXPECT_EQ(Read<NullableDate>(&date), "null");
    EXPECT_EQ(Read<NullableDateTime>(&date), "null");
    EXPECT_EQ(Read<NullableTime>(&date), "null");
    date.SetDate(Day(2024, 3, 5));
    // The first Value() unwraps the nullable and the second is the raw double of the date type.
    // Whole days compare exactly.
    EXPECT_EQ(TEditorValueUtility::GetEditorValue<NullableDate>(&date).Value().Value, Day(2024, 3, 5));
    EXPECT_EQ(TEditorValueUtility::GetEditorValue<NullableDateTime>(&date).Value().Value, Day(2024, 3, 5));
    // A date without a time part gives midnight here and not null; null is kept for the empty
    // date.
    EXPECT_EQ(TEditorValueUtility::GetEditorValue<NullableTime>(&date).Value().Value, 0.0);
    // Setting a null edit value on a filled edit must lead back to the empty state tested at the
    // start.
    date.SetEditValue(Variant::Null());
    EXPECT_EQ(Read<NullableDate>(&date), "null");

    // A time edit always has a time.
    TcxTimeEdit time;
    EXPECT_EQ(TEditorValueUtility::GetEditorValue<NullableTime>(&time).Value().Value, 0.0);
    time.SetTime(TTime(TimeOfDay(17, 45)));
    // Compared with a small tolerance, as a time of day is in general not an exact binary fraction
    // and may be rounded in conversion.
    EXPECT_DOUBLE_EQ(TEditorValueUtility::GetEditorValue<NullableTime>(&time).Value().Value, TimeOfDay(17, 45));
}

TEST(EditorValueUtility, CurrencyCheckMemoAndRadioGetters)
{
    TFormatSettingsScope fs(Settings());
    TcxCurrencyEdit currency;
    EXPECT_EQ(Read<NullableString>(&currency), "null");
    currency.SetValue(1234.5);
    // The getter returns the formatted text, with grouping and two decimals, so the result depends
    // on the format settings in force.
    EXPECT_EQ(Read<NullableString>(&currency), "1,234.50");

    struct Case { Qt::CheckState State; const char *String, *Boolean; };
    // Gray reads as null for both types, the reverse of the setter, which grays the box for null.
    const Case cases[] = {{Qt::Unchecked, "False", "False"}, {Qt::Checked, "True", "True"}, {Qt::PartiallyChecked, "null", "null"}};
    for (const Case &c : cases) {
        TcxCheckBox e;
        e.setCheckState(c.State);
        EXPECT_EQ(Read<NullableString>(&e), c.String);
        EXPECT_EQ(Read<NullableBoolean>(&e), c.Boolean);
    }

    TcxMemo memo;
    // An empty memo gives an empty text and not null, like a text edit and unlike the currency
    // edit above.
    EXPECT_EQ(Read<NullableString>(&memo), "");
    memo.SetText("a\nb");
    EXPECT_EQ(Read<NullableString>(&memo), "a\nb");

    TcxRadioGroup radio;
    radio.SetItems({"A", "B"});
    EXPECT_EQ(Read<NullableInteger>(&radio), "null");
    // Clicks the button as a user would, so the index has to follow from the button's state and
    // not from SetItemIndex. Buttons are named from Item0, hence the result 1.
    radio.findChild<QRadioButton *>("Item1")->click();
    EXPECT_EQ(Read<NullableInteger>(&radio), "1");
}

TEST(EditorValueUtility, ComboGetterReadsObjectOrText)
{
    TFormatSettingsScope fs(Settings());
    // Raised for Int64 and Double when the selected item offers nothing that converts; Integer and
    // String do not raise in any of these cases.
    const QString conversion = "raises Conversion Error :: GetComboBoxEditorValue";
    struct Case { int Index; QString Integer, Int64, Double, String; };
    // For an item with an object the number wins over the text: "Five" reads as "5" even as a
    // String. Double does not use the object, so it raises there. With no selection everything is
    // null.
    const Case cases[] = {
        {-1, "null", "null", "null", "null"},
        {0, "5", "5", conversion, "5"},
        {1, "-3", "-3", conversion, "-3"},
        // Items without an object: 0 as Integer, the text for the rest.
        {2, "0", "42", "42", "42"},
        {3, "0", conversion, "1.5", "1.5"},
        {4, "0", conversion, conversion, "Abc"},
    };
    for (const Case &c : cases) {
        TcxComboBox e;
        e.AddItem("Five", qint64(5));
        e.AddItem("Minus three", qint64(-3));
        e.AddItem("42");
        e.AddItem("1.5");
        e.AddItem("Abc");
        e.SetItemIndex(c.Index);
        EXPECT_EQ(Read<NullableInteger>(&e), c.Integer) << c.Index;
        EXPECT_EQ(Read<NullableInt64>(&e), c.Int64) << c.Index;
        EXPECT_EQ(Read<NullableDouble>(&e), c.Double) << c.Index;
        EXPECT_EQ(Read<NullableString>(&e), c.String) << c.Index;
    }
}

// Values put in come back out unchanged for the kinds the dialogs use.
TEST(EditorValueUtility, RoundTrips)
{
    TFormatSettingsScope fs(Settings());
    TcxTextEdit text;
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an
    // int literal. Zero stands beside null to show that the two are kept apart, and null comes
    // last so that it has to clear a value.
    for (const NullableInteger &v : {NullableInteger(0), NullableInteger(-2147483647 - 1), NullableInteger()}) {
        TEditorValueUtility::SetEditorValue(&text, v);
        EXPECT_EQ(TEditorValueUtility::GetEditorValue<NullableInteger>(&text), v);
    }
    TcxCheckBox check;
    // All three states survive, as null is carried by the grayed state.
    for (const NullableBoolean &v : {NullableBoolean(true), NullableBoolean(false), NullableBoolean()}) {
        TEditorValueUtility::SetEditorValue(&check, v);
        EXPECT_EQ(TEditorValueUtility::GetEditorValue<NullableBoolean>(&check), v);
    }
    TcxComboBox combo;
    // 2^40 + 7 and 7 share their low 32 bits. With a match on 32 bits, looking for 7 would stop at
    // this first item and return the large number.
    combo.AddItem("Big", (qint64(1) << 40) + 7);
    combo.AddItem("Small", qint64(7));
    for (const NullableInt64 &v : {NullableInt64((qint64(1) << 40) + 7), NullableInt64(7), NullableInt64()}) {
        TEditorValueUtility::SetEditorValue(&combo, v);
        EXPECT_EQ(TEditorValueUtility::GetEditorValue<NullableInt64>(&combo), v);
    }
    TcxSpinEdit spin;
    // Needed for fractions: a vtInt edit would cut 2.5 to 2. Both sample numbers are exact in
    // binary, so plain equality is enough.
    spin.Properties()->ValueType = vtFloat;
    for (const NullableDouble &v : {NullableDouble(2.5), NullableDouble(-0.125), NullableDouble()}) {
        TEditorValueUtility::SetEditorValue(&spin, v);
        EXPECT_EQ(TEditorValueUtility::GetEditorValue<NullableDouble>(&spin), v);
    }
}
