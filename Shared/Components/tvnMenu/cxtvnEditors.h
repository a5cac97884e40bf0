#pragma once
// The editors of the edit dialogs: thin Qt widgets with the editor library's names and the
// few behaviours the dialogs rely on (empty states, item objects, check combos, a radio group
// without a selection). TEditorValueUtility (uEditorValueUtility.h) moves values in and out.
// Grid columns describe their lookup editors with the item lists at the end.

#include "cxtvnSpinEdit.h"
#include "uPlatformTypes.h"
#include "uVariant.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimeEdit>
#include <QValidator>

#include <functional>
#include <vector>

class QAction;
class QButtonGroup;
class QStandardItemModel;
class TSerializableObject;

class QAbstractButton;

// Tells the user, in a note beside AEditor that leaves the keyboard where it is, that a typed
// value was out of its field's range ("Value too high" or "Value too low"); every editor that
// corrects or refuses a number or date says it so.
void ShowValueOutOfRange(QWidget *AEditor, bool ATooHigh);

// ---- input an editor could not take ----

// An editor that could not take what was typed keeps the reason (empty: nothing refused)
// until the input is changed or taken; a save stops at it instead of saving another value.
void SetRefusedInput(QWidget *AEditor, const QString &AReason);
QString RefusedInput(const QWidget *AEditor);
// The first editor of AWindow holding refused input, nullptr for none.
QWidget *FirstRefusedEditor(QWidget *AWindow);
// Takes the focused editor's typed text now (as leaving it does); then, when an editor of
// AWindow holds refused input, shows it (its page too), gives it the focus, says the reason
// beside it and answers true: the save must not go on.
bool StopForRefusedInput(QWidget *AWindow);
// Keeps AButton (a Save) from acting while StopForRefusedInput stops its window (or AScope, a
// screen that shares its window with others): its press, its keys and its shortcut are
// swallowed.
void InstallSaveGuard(QAbstractButton *AButton, QWidget *AScope = nullptr);
// Keeps Enter in ADialog (which presses its default button) from acting likewise.
void InstallEnterGuard(QWidget *ADialog);

// The width a combo box needs to show a text of ATextWidth whole, as QComboBox measures.
int ComboWidthFor(const QComboBox *ACombo, int ATextWidth);

// ---- number input of line edits ----

// The numbers a line edit takes: at most MaxDigits digits before the decimal separator and
// Decimals after it, a minus sign only when AllowNegative, and with List several numbers
// separated by commas. Keys and pastes that break a rule are refused and said beside the edit
// (on its inputRejected); since the digits typed next would make another number, the refusal
// holds a save back until the user deletes from the text.
class TcxNumberValidator : public QValidator
{
    Q_OBJECT
public:
    explicit TcxNumberValidator(QObject *AParent = nullptr) : QValidator(AParent) {}

    int MaxDigits = 9;
    int Decimals = 0;
    bool AllowNegative = false;
    bool List = false;

    State validate(QString &AInput, int &APos) const override;
    // Says why the last refused input was refused (nothing for a stray character).
    void ShowRefusal() const;

    // Installs a validator with these rules on AEdit and has its refusals said.
    static TcxNumberValidator *Install(QLineEdit *AEdit, int AMaxDigits, int ADecimals = 0, bool AAllowNegative = false,
                                       bool AList = false);
    // Says that a paste or key was cut by the edit's maximum length (not by these rules).
    void ShowCut() const;

private:
    enum TRefusal { rfNone, rfTooHigh, rfTooLow, rfNoNumber };
    mutable TRefusal FRefusal = rfNone;
};

// ---- text editors ----

// Base of the single-line text editors; their editing value is the typed text. What does not
// fit (more than maxLength characters, say from a paste) is cut and the user told so.
class TcxCustomTextEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TcxCustomTextEdit(QWidget *AParent = nullptr);
    Variant EditingValue() const { return Variant(text()); }
    void Clear() { clear(); }

    // A read-only one shows a value nobody scrolls through: room for all of it.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *AEvent) override;

private:
    void InputRejected();
};

class TcxTextEdit : public TcxCustomTextEdit
{
    Q_OBJECT
public:
    explicit TcxTextEdit(QWidget *AParent = nullptr) : TcxCustomTextEdit(AParent) {}
};

// A text editor with a button at its right end ("..."), reported by ButtonClick.
class TcxButtonEdit : public TcxCustomTextEdit
{
    Q_OBJECT
public:
    explicit TcxButtonEdit(QWidget *AParent = nullptr);
    QAction *Button() const { return FButton; }

Q_SIGNALS:
    void ButtonClick(int AButtonIndex);

private:
    QAction *FButton = nullptr;
};

// A text editor shown as a link; Ctrl+click opens it (Prefix is put before a text
// without a scheme).
class TcxHyperLinkEdit : public TcxCustomTextEdit
{
    Q_OBJECT
public:
    explicit TcxHyperLinkEdit(QWidget *AParent = nullptr);
    QString Prefix = QStringLiteral("http://");
    // The address Ctrl+click opens; empty for an empty text.
    QString LinkUrl() const;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
};

// A text editor with an input mask (Qt's mask syntax).
class TcxMaskEdit : public TcxCustomTextEdit
{
    Q_OBJECT
public:
    explicit TcxMaskEdit(QWidget *AParent = nullptr) : TcxCustomTextEdit(AParent) {}
    QString EditMask() const { return inputMask(); }
    void SetEditMask(const QString &AMask) { setInputMask(AMask); }
};

// ---- spin editor ----

struct TcxSpinEditProperties
{
    TcxSpinEditValueType ValueType = vtInt;
    // No bounds while MaxValue <= MinValue: then a whole number holds what its field holds,
    // 32 bits, or 64 with Int64Values.
    double MinValue = 0;
    double MaxValue = 0;
    double Increment = 1;
    bool Int64Values = false;

    void SetRange(double AMin, double AMax)
    {
        MinValue = AMin;
        MaxValue = AMax;
    }
};

// A number editor with an empty state; integer or floating point by Properties()->ValueType.
// Value() is the posted value (posted when editing finishes), EditingValue() what is typed.
class TcxSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit TcxSpinEdit(QWidget *AParent = nullptr);

    TcxSpinEditProperties *Properties() { return &FProperties; }
    const TcxSpinEditProperties *Properties() const { return &FProperties; }

    // Null when empty, else Int64 (vtInt) or Double (vtFloat).
    Variant Value() const { return FValue; }
    void SetValue(double AValue);
    void SetValue(qint64 AValue);
    Variant EditingValue() const;
    void Clear();
    // Takes the typed text as the value (also done when editing finishes); a number out of
    // range becomes the nearest bound, and the user is told.
    void PostEditValue();

    void stepBy(int ASteps) override;
    QValidator::State validate(QString &AInput, int &APos) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void ValueChanged();

protected:
    StepEnabled stepEnabled() const override;

private:
    void Assign(const Variant &AValue);
    double Bounded(double AValue) const;
    double LowLimit() const;
    double HighLimit() const;
    QString TextOf(const Variant &AValue) const;
    // The number the text holds: false when it holds none this editor can take (for a whole
    // number editor, one with a fraction).
    bool TypedNumber(const QString &AText, Variant &AValue) const;

    TcxSpinEditProperties FProperties;
    Variant FValue = Variant::Null();
};

// ---- time editor ----

// Hour and minute; always holds a time (Clear gives 00:00).
class TcxTimeEdit : public QTimeEdit
{
    Q_OBJECT
public:
    explicit TcxTimeEdit(QWidget *AParent = nullptr);
    TTime Time() const;
    void SetTime(TTime AValue);
    // Takes a time text in the long time format (or hour:minute); other text changes nothing.
    void SetText(const QString &AText);
    QString Text() const { return text(); }
    // The time as a date variant.
    Variant EditingValue() const;
    void Clear();
};

// ---- currency editor ----

// A number editor with an empty state, shown with DecimalPlaces decimals and thousands
// separators; what is typed is posted when editing finishes.
class TcxCurrencyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TcxCurrencyEdit(QWidget *AParent = nullptr);

    int DecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(int AValue);
    // Null or Double.
    Variant Value() const { return FValue; }
    void SetValue(double AValue);
    void Clear();
    // Takes the typed text as the value; a text that is no number brings the value back.
    void PostEditValue();

Q_SIGNALS:
    void ValueChanged();

private:
    void Show();

    Variant FValue = Variant::Null();
    int FDecimalPlaces = 2;
};

// ---- check box ----

// A check box whose null state is grayed. With AllowGrayed off (the default) a click toggles
// between checked and unchecked only.
class TcxCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TcxCheckBox(QWidget *AParent = nullptr);
    explicit TcxCheckBox(const QString &ACaption, QWidget *AParent = nullptr);
    bool AllowGrayed = false;
    bool Checked() const { return checkState() == Qt::Checked; }
    void SetChecked(bool AValue) { setCheckState(AValue ? Qt::Checked : Qt::Unchecked); }
    bool Grayed() const { return checkState() == Qt::PartiallyChecked; }
    // Grayed: no value.
    void Clear() { setCheckState(Qt::PartiallyChecked); }

protected:
    void nextCheckState() override;
};

// ---- combo boxes ----

// A combo box whose items may carry an object: an integer, or a row that the list does not
// own (its object is then the row's address). Fixed list unless made editable.
class TcxComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TcxComboBox(QWidget *AParent = nullptr);

    // Never narrower than its longest item: a layout short of room does not cut a value.
    QSize minimumSizeHint() const override;

    void AddItem(const QString &AText);
    void AddItem(const QString &AText, qint64 AObject);
    void AddItem(const QString &AText, const TSerializableObject *ARow);
    bool ItemHasObject(int AIndex) const;
    // 0 for an item without object.
    qint64 ItemObject(int AIndex) const;
    // The row an item carries, nullptr for none.
    const TSerializableObject *ItemRow(int AIndex) const;
    // The first item carrying the object AObject, else -1.
    int IndexOfObject(qint64 AObject) const;

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int AIndex) { setCurrentIndex(AIndex); }
    QString Text() const { return currentText(); }
    // Selects the item with this text (none when no item has it); an editable combo shows
    // the text as well.
    void SetText(const QString &AText);
    // No selection and, in an editable combo, no text; the items stay.
    void Clear();

private:
    void AddItem(const QString &AText, const QVariant &AObject, const QVariant &ARow);
};

// A drop-down list of check items, each with a description and a tag (and optionally the row
// whose address the tag is). The closed box shows the checked descriptions; in the open list
// a click or Space toggles an item and the list stays open.
class TcxCheckComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TcxCheckComboBox(QWidget *AParent = nullptr);

    // Shown between the checked descriptions.
    QString Delimiter = QStringLiteral("; ");

    void AddItem(const QString &ADescription, qint64 ATag);
    void AddItem(const QString &ADescription, const TSerializableObject *ARow);
    void ClearItems();
    int ItemCount() const { return count(); }
    QString ItemDescription(int AIndex) const { return itemText(AIndex); }
    qint64 ItemTag(int AIndex) const;
    const TSerializableObject *ItemRow(int AIndex) const;
    bool ItemChecked(int AIndex) const;
    void SetItemChecked(int AIndex, bool AValue);
    // The closed box's text.
    QString CheckedText() const;

    // Room for the longest item and for the checked descriptions.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // An update bracket: no change signal until the last EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

Q_SIGNALS:
    void CheckedChanged();

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    void AddItem(const QString &ADescription, qint64 ATag, const QVariant &ARow);
    void Changed();

    QStandardItemModel *FModel = nullptr;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
};

// ---- multi-line editors ----

class TcxMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TcxMemo(QWidget *AParent = nullptr);
    QString Text() const { return toPlainText(); }
    void SetText(const QString &AText) { setPlainText(AText); }
    Variant EditingValue() const { return Variant(toPlainText()); }
    void Clear() { clear(); }
};

class TcxRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TcxRichEdit(QWidget *AParent = nullptr);
    QString Text() const { return toPlainText(); }
    void SetText(const QString &AText) { setPlainText(AText); }
    void Clear() { clear(); }
};

// ---- radio group ----

// A titled group of radio buttons in Columns columns; item index -1 selects none.
class TcxRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TcxRadioGroup(QWidget *AParent = nullptr);

    void SetItems(const QStringList &ACaptions);
    void AddItem(const QString &ACaption);
    int ItemCount() const;
    QStringList Items() const;
    int Columns() const { return FColumns; }
    void SetColumns(int AValue);

    int ItemIndex() const;
    // An index outside the items selects none.
    void SetItemIndex(int AIndex);
    void Clear() { SetItemIndex(-1); }

Q_SIGNALS:
    void ItemIndexChanged(int AIndex);

private:
    void Arrange();

    QButtonGroup *FButtons = nullptr;
    int FColumns = 1;
};

// ---- item lists of grid columns ----

struct TcxImageComboBoxItem
{
    QString Description;
    Variant Value;   // Empty: the item has no value
    int ImageIndex = -1;
};

struct TcxCheckComboBoxItem
{
    QString Description;
    qint64 Tag = 0;
    bool Enabled = true;
};

// An ordered item list with an update bracket; OnChange runs after each change outside a
// bracket and once when the last bracket closes.
template <class TItem>
class TcxItemList
{
public:
    using TItemType = TItem;
    std::function<void()> OnChange;

    int Count() const { return int(FItems.size()); }
    const TItem &Item(int AIndex) const { return FItems.at(size_t(AIndex)); }
    TItem &Item(int AIndex) { return FItems.at(size_t(AIndex)); }
    const std::vector<TItem> &Items() const { return FItems; }
    // Appends an empty item and returns it (valid until the next Add or Clear).
    TItem &Add()
    {
        FItems.emplace_back();
        Changed();
        return FItems.back();
    }
    void Clear()
    {
        FItems.clear();
        Changed();
    }
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate()
    {
        if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending) {
            FPending = false;
            if (OnChange)
                OnChange();
        }
    }
    // Tells the list that an item was changed in place.
    void Changed()
    {
        if (FUpdateCount > 0)
            FPending = true;
        else if (OnChange)
            OnChange();
    }

private:
    std::vector<TItem> FItems;
    int FUpdateCount = 0;
    bool FPending = false;
};

class TcxImageComboBoxItems : public TcxItemList<TcxImageComboBoxItem>
{
public:
    // The first item whose value equals AValue (same type and value), else -1.
    int IndexOfValue(const Variant &AValue) const;
    // The description of that item, empty when none.
    QString DescriptionOf(const Variant &AValue) const;
};

class TcxCheckComboBoxItems : public TcxItemList<TcxCheckComboBoxItem>
{
public:
    // The first item with this tag, else -1.
    int IndexOfTag(qint64 ATag) const;
};
