/*
 * Moves a value in two steps. SetEditorValue and GetEditorValue test the widget's class at run
 * time and hand it to the helper for that kind; the helper then picks the conversion by the value
 * type at compile time, with if constexpr. A pairing without a conversion therefore still compiles
 * and raises only when it runs. No state is kept between calls: what a setter writes lives in the
 * editor, and a getter works it out anew from there.
 */
#pragma once
// TEditorValueUtility moves values between payload members and the dialogs' editors:
//   TEditorValueUtility::SetEditorValue(edName, payload.Name);          // puts a value in
//   payload.Name = TEditorValueUtility::GetEditorValue<NullableString>(edName);   // reads it
// The editor kind is chosen by the editor's class; each kind takes a fixed set of value types
// (QXNullable of qint32, qint64, double, QString, bool, TDate, TDateTime, TTime, and plain
// qint8 and QString for some setters) and raises Exception for any other. A null value
// clears the editor. A setter that raises leaves the editor as it was.

#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "cxtvnIntegerEdit.h"
#include "uExceptions.h"
#include "uFormatSettings.h"
#include "uNullable.h"

#include <QWidget>

#include <cmath>
#include <limits>
#include <type_traits>

// A new editor kind needs a setter, a getter and a branch in both dispatchers. The branch has to
// stand before the test for any class the new editor derives from, or that test takes it first.
class TEditorValueUtility
{
public:
    TEditorValueUtility() = delete;

    // Puts AValue into AEditor; raises "Editor "<class>" not supported !" for an editor of
    // no known class.
    template <typename T>
    static void SetEditorValue(QWidget *AEditor, const T &AValue)
    {
        // The derived integer and date editors first: they are line edits as well.
        if (auto *e = qobject_cast<TcxtvnIntegerEdit *>(AEditor))
            SetIntegerEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxtvnDateEdit *>(AEditor))
            SetDateEditorValue(e, AValue);
        else if (auto *e = TextEditor(AEditor, true))
            SetTextEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxSpinEdit *>(AEditor))
            SetSpinEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxTimeEdit *>(AEditor))
            SetTimeEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxCurrencyEdit *>(AEditor))
            SetCurrencyEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxCheckBox *>(AEditor))
            SetCheckBoxEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxComboBox *>(AEditor))
            SetComboBoxEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxMemo *>(AEditor))
            SetMemoEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxRadioGroup *>(AEditor))
            SetRadioGroupEditorValue(e, AValue);
        else if (auto *e = qobject_cast<TcxRichEdit *>(AEditor))
            SetRichEditEditorValue(e, AValue);
        else
            RaiseEditorNotSupported(AEditor);
    }

    // Reads AEditor as T. Hyperlink and rich edits cannot be read ("not supported").
    template <typename T>
    static T GetEditorValue(QWidget *AEditor)
    {
        // The same order as in SetEditorValue, so that an integer or date editor reaches its own
        // getter before the text test.
        if (auto *e = qobject_cast<TcxtvnIntegerEdit *>(AEditor))
            return GetIntegerEditorValue<T>(e);
        if (auto *e = qobject_cast<TcxtvnDateEdit *>(AEditor))
            return GetDateEditorValue<T>(e);
        // With false the hyperlink edit is left out; it matches none of the tests below either and
        // raises at the end.
        if (auto *e = TextEditor(AEditor, false))
            return GetTextEditorValue<T>(e);
        if (auto *e = qobject_cast<TcxSpinEdit *>(AEditor))
            return GetSpinEditorValue<T>(e);
        if (auto *e = qobject_cast<TcxTimeEdit *>(AEditor))
            return GetTimeEditorValue<T>(e);
        if (auto *e = qobject_cast<TcxCurrencyEdit *>(AEditor))
            return GetCurrencyEditorValue<T>(e);
        if (auto *e = qobject_cast<TcxCheckBox *>(AEditor))
            return GetCheckBoxEditorValue<T>(e);
        if (auto *e = qobject_cast<TcxComboBox *>(AEditor))
            return GetComboBoxEditorValue<T>(e);
        if (auto *e = qobject_cast<TcxMemo *>(AEditor))
            return GetMemoEditorValue<T>(e);
        if (auto *e = qobject_cast<TcxRadioGroup *>(AEditor))
            return GetRadioGroupEditorValue<T>(e);
        // Also reached with a null AEditor, since qobject_cast of null gives null in each test.
        // The function needs no return after this call because it is declared noreturn.
        RaiseEditorNotSupported(AEditor);
    }

    // ---- setters, one per editor kind ----

    template <typename T>
    static void SetTextEditorValue(TcxCustomTextEdit *AEditor, const T &AValue)
    {
        // NullableBoolean and NullableDateTime are not in the list and raise.
        if constexpr (IsAny<T, NullableInteger, NullableInt64, NullableDouble, NullableString, NullableDate,
                            NullableTime>) {
            // Numbers, short date and long time as their text forms.
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->setText(AValue.AsString());
        } else if constexpr (std::is_same_v<T, QString>) {
            // A plain QString has no null state: an empty one is set as empty text.
            AEditor->setText(AValue);
        } else {
            // For a type not listed above this call is all that is left of the function, so the
            // editor is not touched before the raise.
            RaiseUnsupportedSetter("SetTextEditorValue");
        }
    }

    template <typename T>
    static void SetSpinEditorValue(TcxSpinEdit *AEditor, const T &AValue)
    {
        // Only NullableInteger and NullableDouble go in; a NullableInt64 raises here, although
        // GetSpinEditorValue can return one.
        if constexpr (std::is_same_v<T, NullableInteger>) {
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetValue(qint64(AValue.Value()));
        } else if constexpr (std::is_same_v<T, NullableDouble>) {
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetValue(AValue.Value());
        } else {
            RaiseUnsupportedSetter("SetSpinEditorValue");
        }
    }

    template <typename T>
    static void SetIntegerEditorValue(TcxtvnIntegerEdit *AEditor, const T &AValue)
    {
        if constexpr (IsAny<T, NullableInteger, NullableDouble, NullableString>) {
            // The null test is shared by the three types, so the branches below can call Value()
            // without one of their own.
            if (AValue.IsNull()) {
                AEditor->clear();
            } else if constexpr (std::is_same_v<T, NullableInteger>) {
                AEditor->SetValue(AValue.Value());
            } else if constexpr (std::is_same_v<T, NullableDouble>) {
                // Toward zero, as the value reads back.
                const double v = std::trunc(AValue.Value());
                // The limits are tested before the cast because converting a double outside the
                // qint64 range is undefined. The largest qint64 is about 9.22e18, so 9.2e18 stays
                // inside it. For example -2.7 sets -2, while 1e19, infinity and NaN clear the
                // editor.
                if (std::isfinite(v) && std::fabs(v) < 9.2e18)
                    AEditor->SetValue(qint64(v));
                else
                    AEditor->clear();
            } else {
                // Text that is no 32-bit integer clears.
                qint64 v = 0;
                // Parsed as 64 bits first, so that a number too large for 32 bits is still
                // recognised and then refused by the range test: "2147483647" is set, "3000000000"
                // clears.
                if (TryStrToInt64(AValue.Value(), v) && v >= std::numeric_limits<qint32>::min()
                    && v <= std::numeric_limits<qint32>::max())
                    AEditor->SetValue(v);
                else
                    AEditor->clear();
            }
        } else {
            RaiseUnsupportedSetter("SetIntegerEditorValue");
        }
    }

    template <typename T>
    static void SetTimeEditorValue(TcxTimeEdit *AEditor, const T &AValue)
    {
        if constexpr (std::is_same_v<T, NullableTime>) {
            // The time goes in as text, in the same form a text editor would get from AsString.
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetText(AValue.AsString());
        } else {
            RaiseUnsupportedSetter("SetTimeEditorValue");
        }
    }

    template <typename T>
    static void SetDateEditorValue(TcxtvnDateEdit *AEditor, const T &AValue)
    {
        if constexpr (std::is_same_v<T, NullableDate>) {
            // The first Value() unwraps the nullable; the second Value is the number held by
            // TDate, which is what SetDate takes. A NullableDateTime raises here, although the
            // getter can return one.
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetDate(AValue.Value().Value);
        } else {
            RaiseUnsupportedSetter("SetDateEditorValue");
        }
    }

    template <typename T>
    static void SetCurrencyEditorValue(TcxCurrencyEdit *AEditor, const T &AValue)
    {
        if constexpr (IsAny<T, NullableInteger, NullableInt64, NullableDouble>) {
            // All three types are widened to double, which is exact for each qint32 and for 64-bit
            // numbers up to 2^53 in size.
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetValue(double(AValue.Value()));
        } else {
            RaiseUnsupportedSetter("SetCurrencyEditorValue");
        }
    }

    template <typename T>
    static void SetCheckBoxEditorValue(TcxCheckBox *AEditor, const T &AValue)
    {
        if constexpr (IsAny<T, NullableInteger, NullableInt64>) {
            // Any number but 0 checks the box, so 2 and -1 do as well as 1. The getter has no
            // integer branch: a box filled from a number is read back as NullableBoolean or
            // NullableString.
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetChecked(AValue.Value() != 0);
        } else if constexpr (std::is_same_v<T, NullableBoolean>) {
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetChecked(AValue.Value());
        } else {
            RaiseUnsupportedSetter("SetCheckBoxEditorValue");
        }
    }

    // Selects the item carrying the value as its object (none when no item does); the whole
    // 64-bit value is compared.
    template <typename T>
    static void SetComboBoxEditorValue(TcxComboBox *AEditor, const T &AValue)
    {
        if constexpr (IsAny<T, NullableInteger, NullableInt64>) {
            // Both integer types are widened to qint64 before the search, so a 32-bit value finds
            // the same item as its 64-bit equal, negative ones included.
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetItemIndex(AEditor->IndexOfObject(qint64(AValue.Value())));
        } else if constexpr (std::is_same_v<T, qint8>) {
            // A plain qint8 cannot be null, so 0 is searched for like any other value.
            AEditor->SetItemIndex(AEditor->IndexOfObject(qint64(AValue)));
        } else if constexpr (std::is_same_v<T, QString>) {
            // Text is set directly, without a search among the items' objects.
            AEditor->SetText(AValue);
        } else {
            RaiseUnsupportedSetter("SetComboBoxEditorValue");
        }
    }

    template <typename T>
    static void SetMemoEditorValue(TcxMemo *AEditor, const T &AValue)
    {
        // Unlike the rich edit, the memo does not take a plain QString: that raises.
        if constexpr (std::is_same_v<T, NullableString>) {
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetText(AValue.Value());
        } else {
            RaiseUnsupportedSetter("SetMemoEditorValue");
        }
    }

    // Null, and an index outside the items, select none.
    template <typename T>
    static void SetRadioGroupEditorValue(TcxRadioGroup *AEditor, const T &AValue)
    {
        // The number is the item index itself, not an object to search for as in the combo box.
        // The -1 for null comes back as null from GetRadioGroupEditorValue.
        if constexpr (std::is_same_v<T, NullableInteger>)
            AEditor->SetItemIndex(AValue.IsNull() ? -1 : AValue.Value());
        else
            RaiseUnsupportedSetter("SetRadioGroupEditorValue");
    }

    template <typename T>
    static void SetRichEditEditorValue(TcxRichEdit *AEditor, const T &AValue)
    {
        if constexpr (std::is_same_v<T, NullableString>) {
            // Null is cleared here, while the plain QString below has no such state and goes
            // straight in.
            if (AValue.IsNull())
                AEditor->Clear();
            else
                AEditor->SetText(AValue.Value());
        } else if constexpr (std::is_same_v<T, QString>) {
            AEditor->SetText(AValue);
        } else {
            RaiseUnsupportedSetter("SetRichEditEditorValue");
        }
    }

    // ---- getters, one per editor kind ----

    // Numbers from the typed text (null when empty or not a number); text as it is typed.
    template <typename T>
    static T GetTextEditorValue(TcxCustomTextEdit *AEditor)
    {
        const QString text = AEditor->text();
        if constexpr (IsAny<T, NullableInteger, NullableInt64>) {
            qint64 v = 0;
            // A number that parses but does not fit the type reads as null and does not raise:
            // "3000000000" gives null as NullableInteger and 3000000000 as NullableInt64. Fits has
            // to run before the narrowing cast below.
            if (text.isEmpty() || !TryStrToInt64(text, v) || !Fits<typename T::ValueType>(v))
                return T();
            return T(typename T::ValueType(v));
        } else if constexpr (std::is_same_v<T, NullableDouble>) {
            double v = 0;
            if (text.isEmpty() || !TryStrToFloat(text, v))
                return T();
            return T(v);
        } else if constexpr (std::is_same_v<T, NullableString>) {
            // Taken from EditingValue and not from the text above, so whether an empty editor
            // gives null or an empty string is settled there and in the NullableString
            // constructor.
            return T(AEditor->EditingValue());
        } else {
            RaiseUnsupportedGetter();
        }
    }

    template <typename T>
    static T GetSpinEditorValue(TcxSpinEdit *AEditor)
    {
        if constexpr (IsAny<T, NullableInteger, NullableInt64>) {
            // Refused by the editor's setting, before its value is looked at: even a whole 3.0 in
            // a vtFloat spin edit raises for an integer type. Such an editor is read as
            // NullableDouble or NullableString.
            if (AEditor->Properties()->ValueType == vtFloat)
                RaiseFloatSpin(AEditor, std::is_same_v<T, NullableInteger> ? "an integer" : "an int64");
            // Truncated turns an empty value into null and raises for one outside the range of T.
            return Truncated<T>(AEditor->EditingValue());
        } else if constexpr (IsAny<T, NullableDouble, NullableString>) {
            return T(AEditor->EditingValue());
        } else {
            RaiseUnsupportedGetter();
        }
    }

    template <typename T>
    static T GetIntegerEditorValue(TcxtvnIntegerEdit *AEditor)
    {
        // Text that is no integer reads as null rather than as 0.
        qint64 number = 0;
        // Surrounding blanks are dropped, so " 42 " reads as 42. The number is held as 64 bits and
        // narrowed by Truncated, so "3000000000" raises for NullableInteger, where a text editor
        // would give null.
        const Variant value = TryStrToInt64(AEditor->text().trimmed(), number) ? Variant(number) : Variant::Null();
        if constexpr (IsAny<T, NullableInteger, NullableInt64>)
            return Truncated<T>(value);
        else if constexpr (IsAny<T, NullableDouble, NullableString>)
            return T(value);
        else
            RaiseUnsupportedGetter();
    }

    template <typename T>
    static T GetTimeEditorValue(TcxTimeEdit *AEditor)
    {
        if constexpr (std::is_same_v<T, NullableString>)
            return T(AEditor->EditingValue());
        else if constexpr (std::is_same_v<T, NullableTime>)
            return T(AEditor->Time());
        else
            RaiseUnsupportedGetter();
    }

    // The empty date reads as null; TDate without, TTime only the time of day.
    template <typename T>
    static T GetDateEditorValue(TcxtvnDateEdit *AEditor)
    {
        if constexpr (IsAny<T, NullableDate, NullableDateTime, NullableTime>) {
            const double date = AEditor->Date();
            // Either sign of emptiness is enough for null, and the test comes before the split
            // below, so EmptyDate is not taken for a real day. A date of 45000.75 then gives 45000
            // as NullableDate, 45000.75 as NullableDateTime and 0.75 as NullableTime.
            if (!AEditor->HasDate() || date == EmptyDate)
                return T();
            if constexpr (std::is_same_v<T, NullableDate>)
                return T(TDate(std::floor(date)));
            else if constexpr (std::is_same_v<T, NullableDateTime>)
                return T(TDateTime(date));
            else
                return T(TTime(date - std::floor(date)));
        } else {
            RaiseUnsupportedGetter();
        }
    }

    // The shown text of the posted value; null when empty.
    template <typename T>
    static T GetCurrencyEditorValue(TcxCurrencyEdit *AEditor)
    {
        // Null is decided by the posted value, but the result is the text as displayed. The
        // numeric types the setter takes raise here, so an amount comes back only as
        // NullableString.
        if constexpr (std::is_same_v<T, NullableString>)
            return AEditor->Value().IsNull() ? T() : T(AEditor->text());
        else
            RaiseUnsupportedGetter();
    }

    // Grayed reads as null; text as "True" and "False".
    template <typename T>
    static T GetCheckBoxEditorValue(TcxCheckBox *AEditor)
    {
        if constexpr (IsAny<T, NullableString, NullableBoolean>) {
            // Tested before Checked(), which can only answer true or false and so could not report
            // null.
            if (AEditor->Grayed())
                return T();
            if constexpr (std::is_same_v<T, NullableString>)
                return T(AEditor->Checked() ? QStringLiteral("True") : QStringLiteral("False"));
            else
                return T(AEditor->Checked());
        } else {
            RaiseUnsupportedGetter();
        }
    }

    // No selection reads as null; otherwise the selected item's object, or its text for an
    // item without one (see each type).
    template <typename T>
    static T GetComboBoxEditorValue(TcxComboBox *AEditor)
    {
        if constexpr (IsAny<T, NullableInteger, NullableInt64, NullableDouble, NullableString>) {
            const int index = AEditor->ItemIndex();
            // Without a selected item the result is null whatever Text() holds; the text is used
            // below only for a selected item.
            if (index < 0)
                return T();
            // Asked separately because 0 is a possible object: the object's value alone cannot
            // tell an item carrying 0 from an item carrying none.
            const bool hasObject = AEditor->ItemHasObject(index);
            const qint64 object = AEditor->ItemObject(index);
            if constexpr (std::is_same_v<T, NullableInteger>) {
                return T(qint32(object));   // 0 for an item without object
            } else if constexpr (std::is_same_v<T, NullableInt64>) {
                // The object wins. Without one the item's text has to be a whole number: an item
                // "15" reads as 15, an item "abc" raises.
                if (hasObject)
                    return T(object);
                qint64 v = 0;
                if (!TryStrToInt64(AEditor->Text(), v))
                    RaiseComboConversion();
                return T(v);
            } else if constexpr (std::is_same_v<T, NullableDouble>) {
                double v = 0;
                // A double can come only from the text, so an item with an object raises even when
                // its text is a number.
                if (hasObject || !TryStrToFloat(AEditor->Text(), v))
                    RaiseComboConversion();
                return T(v);
            } else {
                // An item "Paris" with object 7 reads as "7", and as "Paris" when it has no
                // object.
                return hasObject ? T(QString::number(object)) : T(AEditor->Text());
            }
        } else {
            RaiseUnsupportedGetter();
        }
    }

    template <typename T>
    static T GetMemoEditorValue(TcxMemo *AEditor)
    {
        if constexpr (std::is_same_v<T, NullableString>)
            return T(AEditor->EditingValue());
        else
            RaiseUnsupportedGetter();
    }

    template <typename T>
    static T GetRadioGroupEditorValue(TcxRadioGroup *AEditor)
    {
        if constexpr (std::is_same_v<T, NullableInteger>) {
            const int index = AEditor->ItemIndex();
            // Index 0 is a valid selection, so only a negative index counts as null.
            return index < 0 ? T() : T(qint32(index));
        } else {
            RaiseUnsupportedGetter();
        }
    }

private:
    // True when T is exactly one of the listed types; convertible types do not count. The setters
    // and getters above can use it because member function bodies are compiled with the whole
    // class known.
    template <typename T, typename... U>
    static constexpr bool IsAny = (std::is_same_v<T, U> || ...);

    template <typename I>
    static bool Fits(qint64 AValue)
    {
        // Both ends are included: for qint32 that is -2147483648 to 2147483647. For qint64 the
        // test holds for every value.
        return AValue >= std::numeric_limits<I>::min() && AValue <= std::numeric_limits<I>::max();
    }

    // Null for Null, else the number truncated toward zero; raises "Invalid class typecast"
    // when it does not fit.
    template <typename T>
    static T Truncated(const Variant &AValue)
    {
        using I = typename T::ValueType;
        if (AValue.IsEmptyOrNull())
            return T();
        // Integers stay integers here: a detour through double would round 64-bit values beyond
        // 2^53, such as 9007199254740993.
        if (AValue.Type() == TVarType::Int32 || AValue.Type() == TVarType::Int64) {
            const qint64 v = AValue.ToInt64();
            if (!Fits<I>(v))
                krd::nullable::RaiseInvalidCast();
            return T(I(v));
        }
        // Truncated before the range test, so a fraction just beyond a limit still passes:
        // 2147483647.9 gives 2147483647 for qint32, while 2147483648.0 raises.
        const double d = std::trunc(AValue.ToDouble());
        // The upper limit is written as minus the minimum, with >=, because 2^31 and 2^63 are
        // exact as doubles. The largest qint64 is not: it would round up to 2^63 and let that
        // value through to the cast, where it is undefined. NaN and infinity are caught by
        // isfinite.
        if (!std::isfinite(d) || d < double(std::numeric_limits<I>::min()) || d >= -double(std::numeric_limits<I>::min()))
            krd::nullable::RaiseInvalidCast();
        return T(I(d));
    }

    // The text classes: text, button, mask edit, and for setters the hyperlink edit too.
    static TcxCustomTextEdit *TextEditor(QWidget *AEditor, bool AForSetter);

    // These have to throw on every path. Getters with a return type end in such a call without a
    // return statement, so coming back from one would be undefined behaviour.
    [[noreturn]] static void RaiseEditorNotSupported(QWidget *AEditor);
    [[noreturn]] static void RaiseUnsupportedSetter(const char *ASetter);
    [[noreturn]] static void RaiseUnsupportedGetter();
    [[noreturn]] static void RaiseFloatSpin(QWidget *AEditor, const char *AKind);
    [[noreturn]] static void RaiseComboConversion();
};
