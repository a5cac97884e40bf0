/*
 * Supplies the form editors (text, number, time, currency, combo, check list, radio) and the
 * mechanism that holds back a save while one of them contains input it could not take. An editor
 * marks itself by storing a reason in a dynamic property. Event filters on save buttons and
 * dialogs then call StopForRefusedInput, which posts the focused editor's text, looks for the
 * first marked editor, shows it and swallows the event. The spin and currency editors keep the
 * posted value apart from the typed text, so a refused text never overwrites the last good value.
 */
#include "cxtvnEditors.h"

#include "Shared.TranslationManager.h"
#include "cxtvnDateEdit.h"
#include "uFormatSettings.h"
#include "uMessagePresenter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTabWidget>
#include <QUrl>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Item data of the combo boxes: the object as an integer and the row it came from.
constexpr int ObjectRole = Qt::UserRole + 1;
// Kept apart from ObjectRole because an item may carry a plain number as its object; only an item
// added with a row has valid data here, so a number is never read back as a pointer.
constexpr int RowRole = Qt::UserRole + 2;

// Stores the bare address, without ownership: the row must outlive the item that refers to it.
QVariant RowData(const TSerializableObject *ARow)
{
    return QVariant::fromValue(quintptr(ARow));
}

const TSerializableObject *RowOf(const QVariant &AData)
{
    return AData.isValid() ? reinterpret_cast<const TSerializableObject *>(AData.value<quintptr>()) : nullptr;
}

} // namespace

void ShowValueOutOfRange(QWidget *AEditor, bool ATooHigh)
{
    ShowNote(AEditor, TranslateText(ATooHigh ? QStringLiteral("Value too high") : QStringLiteral("Value too low")));
}

// ---- refused input ----

namespace {

// Dynamic properties let a plain QLineEdit carry a refusal as well as the editor classes here,
// with no common base class.
constexpr char RefusedProperty[] = "RefusedInput";
constexpr char RefusedLengthProperty[] = "RefusedLength";

// Swallows what would make a Save act while an editor holds input it could not take.
class TSaveGuard : public QObject
{
public:
    // The button is the guard's parent, so the guard dies with it and FButton cannot dangle. The
    // scope is a separate widget that may be destroyed earlier, hence the QPointer.
    TSaveGuard(QAbstractButton *AButton, QWidget *AScope) : QObject(AButton), FButton(AButton), FScope(AScope) {}

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched != FButton)
            return false;
        // Set only for events that would press the button: a left press or double click, an
        // activating key, or its shortcut. Other events, such as moves and paints, pass untouched.
        bool acts = false;
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            acts = static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton;
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(AEvent)->key();
            acts = key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
            break;
        }
        case QEvent::Shortcut:
            acts = true;
            break;
        default:
            break;
        }
        // The order of the tests matters: StopForRefusedInput posts text, moves the focus and
        // shows a note, so it may run only for an event that would really press an enabled button.
        // Without a scope, or once the scope is gone, the button's whole window is searched.
        // Returning true swallows the event.
        return acts && FButton->isEnabled() && StopForRefusedInput(FScope ? FScope.data() : FButton->window());
    }

private:
    QAbstractButton *FButton;
    QPointer<QWidget> FScope;
};

// Enter that reaches a dialog presses its default button.
class TEnterGuard : public QObject
{
public:
    explicit TEnterGuard(QWidget *ADialog) : QObject(ADialog), FDialog(ADialog) {}

protected:
    // Complements the button guard: QDialog clicks its default button from its own key handling,
    // so the button itself never receives this Enter as a key press. The dialog's key press has to
    // be stopped instead.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched != FDialog || AEvent->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        return (key == Qt::Key_Return || key == Qt::Key_Enter) && StopForRefusedInput(FDialog);
    }

private:
    QWidget *FDialog;
};

} // namespace

// An empty reason removes the property, so "no refusal" and "never refused" are the same state.
// Every successful post must come through here with an empty reason, or the save stays blocked.
void SetRefusedInput(QWidget *AEditor, const QString &AReason)
{
    if (AEditor)
        AEditor->setProperty(RefusedProperty, AReason.isEmpty() ? QVariant() : QVariant(AReason));
}

QString RefusedInput(const QWidget *AEditor)
{
    return AEditor ? AEditor->property(RefusedProperty).toString() : QString();
}

// Searches all descendants but not AWindow itself. A disabled editor is passed over, since the
// user could not correct it, and so is one in a separate window such as a child dialog. Visibility
// is not tested: an editor on a tab page that is not shown still counts.
QWidget *FirstRefusedEditor(QWidget *AWindow)
{
    if (!AWindow)
        return nullptr;
    const QList<QWidget *> widgets = AWindow->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        if (!RefusedInput(widget).isEmpty() && widget->isEnabled() && widget->window() == AWindow->window())
            return widget;
    return nullptr;
}

// Returns true when the save must not go on. This is more than a query: it may change the focused
// editor's value, switch tab pages and move the focus.
bool StopForRefusedInput(QWidget *AWindow)
{
    if (!AWindow)
        return false;
    // The focused editor's text is taken first, as leaving it would.
    if (QWidget *focus = QApplication::focusWidget(); focus && AWindow->isAncestorOf(focus)) {
        // A spin box's focus may be reported on its inner line edit or on the box itself, so both
        // the focus widget and its parent are tried. Other kinds of editors have nothing to post
        // and rely on a refusal they have already recorded.
        if (auto *date = qobject_cast<TcxtvnDateEdit *>(focus))
            date->ValidateEdit();
        else if (auto *spin = qobject_cast<TcxSpinEdit *>(focus->parentWidget()))
            spin->PostEditValue();
        else if (auto *spinItself = qobject_cast<TcxSpinEdit *>(focus))
            spinItself->PostEditValue();
        else if (auto *currency = qobject_cast<TcxCurrencyEdit *>(focus))
            currency->PostEditValue();
    }
    QWidget *editor = FirstRefusedEditor(AWindow);
    if (!editor)
        return false;
    // Its page is shown, so that the user sees what the save waits for.
    for (QWidget *page = editor; page && page != AWindow; page = page->parentWidget()) {
        // A tab page's parent is the QStackedWidget inside the QTabWidget. The walk goes on
        // upwards after a match, so with nested tabs each level is switched to the page that holds
        // the editor.
        auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
        if (auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(page);
    }
    editor->setFocus(Qt::OtherFocusReason);
    ShowNote(editor, RefusedInput(editor));
    return true;
}

// The object name marks an installed guard, so calling this again for the same dialog adds no
// second filter, which would repeat the check and its note.
void InstallEnterGuard(QWidget *ADialog)
{
    if (ADialog && !ADialog->findChild<QObject *>(QStringLiteral("EnterGuard"), Qt::FindDirectChildrenOnly)) {
        auto *guard = new TEnterGuard(ADialog);
        guard->setObjectName(QStringLiteral("EnterGuard"));
        ADialog->installEventFilter(guard);
    }
}

// Only the first call for a button counts: a later one with another AScope leaves the first scope
// in force.
void InstallSaveGuard(QAbstractButton *AButton, QWidget *AScope)
{
    if (AButton && !AButton->findChild<QObject *>(QStringLiteral("SaveGuard"), Qt::FindDirectChildrenOnly)) {
        auto *guard = new TSaveGuard(AButton, AScope);
        guard->setObjectName(QStringLiteral("SaveGuard"));
        AButton->installEventFilter(guard);
    }
}

// ---- TcxNumberValidator ----

QValidator::State TcxNumberValidator::validate(QString &AInput, int &) const
{
    FRefusal = rfNone;
    // In a list each piece between commas is checked by itself. Empty pieces pass, which lets
    // "12," stand while the next number is typed.
    const QStringList numbers = List ? AInput.split(QLatin1Char(',')) : QStringList{AInput};
    const QChar separator = FormatSettings().DecimalSeparator;
    for (const QString &number : numbers) {
        QStringView rest(number);
        if (rest.startsWith(QLatin1Char('-'))) {
            if (!AllowNegative) {
                FRefusal = rfTooLow;
                return Invalid;
            }
            rest = rest.mid(1);
        }
        // Without decimals the separator is not looked for, so it stays in the whole part and
        // fails the digit test. A second separator fails in the same way: "1.2.3" leaves "2.3" as
        // the fraction.
        const qsizetype point = Decimals > 0 ? rest.indexOf(separator) : -1;
        const QStringView whole = point < 0 ? rest : rest.left(point);
        const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
        for (const QStringView part : {whole, fraction})
            for (const QChar c : part)
                if (!c.isDigit() || c.unicode() > 127) {
                    FRefusal = rfNoNumber;
                    return Invalid;
                }
        if (whole.size() > MaxDigits || fraction.size() > Decimals) {
            FRefusal = rfTooHigh;
            return Invalid;
        }
    }
    return Acceptable;
}

// Reports the reason left by the last validate call, then resets it, so a second call without a
// new refusal says nothing. The edit is the validator's parent.
void TcxNumberValidator::ShowRefusal() const
{
    auto *edit = qobject_cast<QLineEdit *>(parent());
    if (FRefusal != rfNone) {
        const QString reason = TranslateText(FRefusal == rfTooHigh  ? QStringLiteral("Value too high")
                                             : FRefusal == rfTooLow ? QStringLiteral("Value too low")
                                                                    : QStringLiteral("Invalid numeric value"));
        ShowNote(edit, reason);
        // The digits typed after a refused key would make another number than the one meant:
        // the refusal stands until the user deletes from the text.
        if (edit) {
            SetRefusedInput(edit, reason);
            // The length at the time of refusal is the mark against which the textChanged handler
            // set up by Install recognises a deletion.
            edit->setProperty(RefusedLengthProperty, edit->text().size());
        }
    }
    FRefusal = rfNone;
}

// A key dropped because of the maximum length is no refusal by validate, so FRefusal holds no
// reason for it; the reason is set here before reporting.
void TcxNumberValidator::ShowCut() const
{
    FRefusal = rfTooHigh;
    ShowRefusal();
}

// The edit owns the validator. The limits are set before setValidator, so that no text is judged
// by the default ones.
TcxNumberValidator *TcxNumberValidator::Install(QLineEdit *AEdit, int AMaxDigits, int ADecimals, bool AAllowNegative,
                                                bool AList)
{
    auto *validator = new TcxNumberValidator(AEdit);
    validator->MaxDigits = AMaxDigits;
    validator->Decimals = ADecimals;
    validator->AllowNegative = AAllowNegative;
    validator->List = AList;
    AEdit->setValidator(validator);
    // The text editors of this library say it themselves.
    if (!qobject_cast<TcxCustomTextEdit *>(AEdit))
        QObject::connect(AEdit, &QLineEdit::inputRejected, validator, [validator, AEdit] {
            if (AEdit->text().size() >= AEdit->maxLength())
                validator->ShowCut();
            else
                validator->ShowRefusal();
        });
    // Lifts the refusal once the text gets shorter than the recorded length. Refused at "123" the
    // mark is 3, and deleting to "12" clears it. If the text grows to five characters first, the
    // mark moves to 5, so the next deletion clears it even though four characters remain. A change
    // that keeps the length keeps the refusal.
    QObject::connect(AEdit, &QLineEdit::textChanged, validator, [AEdit](const QString &AText) {
        const QVariant length = AEdit->property(RefusedLengthProperty);
        if (length.isValid() && AText.size() < length.toInt()) {
            SetRefusedInput(AEdit, QString());
            AEdit->setProperty(RefusedLengthProperty, QVariant());
        } else if (length.isValid()) {
            AEdit->setProperty(RefusedLengthProperty, AText.size());
        }
    });
    return validator;
}

// ---- TcxCustomTextEdit ----

TcxCustomTextEdit::TcxCustomTextEdit(QWidget *AParent) : QLineEdit(AParent)
{
    connect(this, &QLineEdit::inputRejected, this, &TcxCustomTextEdit::InputRejected);
    // A read-only edit is sized by its text, so a new text must make the layout ask for the size
    // again. While it can be edited, its size does not depend on the text.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (isReadOnly())
            updateGeometry();
    });
}

// A read-only edit asks for room to show its whole text, since the minimum of QLineEdit has room
// for about one character. With a base width of 30, a widest character of 20 and a text 100 wide,
// the result is 30 - 20 + 100 + 5 = 115.
QSize TcxCustomTextEdit::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    if (!isReadOnly() || text().isEmpty())
        return size;
    const QFontMetrics fm = fontMetrics();
    constexpr int CHorizontalMargins = 2 * 2 + 1;   // beside the text, and the cursor
    size.setWidth(std::max(size.width(), size.width() - fm.maxWidth() + fm.horizontalAdvance(displayText()) + CHorizontalMargins));
    return size;
}

void TcxCustomTextEdit::changeEvent(QEvent *AEvent)
{
    // minimumSizeHint gives another answer when the read-only state flips, so the layout has to be
    // told.
    if (AEvent->type() == QEvent::ReadOnlyChange)
        updateGeometry();
    QLineEdit::changeEvent(AEvent);
}

// Tells the user why a key had no effect. With a number validator the refusal also blocks a save,
// because the digits left may form a wrong number; a plain text that reached its maximum length
// only gets a note.
void TcxCustomTextEdit::InputRejected()
{
    if (const auto *numbers = qobject_cast<const TcxNumberValidator *>(validator())) {
        // A number cut by the maximum length is another number: said, and held back.
        if (text().size() >= maxLength())
            numbers->ShowCut();
        else
            numbers->ShowRefusal();
        return;
    }
    // Beside the edit: a box would take the keys typed next. A key the edit's validator refused
    // is said by whoever installed it.
    QString shown = text();
    int position = 0;
    if (validator() && validator()->validate(shown, position) == QValidator::Invalid)
        return;
    if (text().size() >= maxLength())
        ShowNote(this, TranslateText(QStringLiteral("The text is too long: it holds at most %1 characters.")).arg(maxLength()));
}

// ---- TcxButtonEdit ----

TcxButtonEdit::TcxButtonEdit(QWidget *AParent) : TcxCustomTextEdit(AParent)
{
    FButton = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    FButton->setObjectName(QStringLiteral("Button0"));
    connect(FButton, &QAction::triggered, this, [this] { Q_EMIT ButtonClick(0); });
}

// ---- TcxHyperLinkEdit ----

TcxHyperLinkEdit::TcxHyperLinkEdit(QWidget *AParent) : TcxCustomTextEdit(AParent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Text, p.color(QPalette::Link));
    setPalette(p);
}

// Gives the address to open, or an empty string for a blank text. A text that names its scheme, by
// "://" or a leading "mailto:", is used as it stands; any other gets Prefix in front.
QString TcxHyperLinkEdit::LinkUrl() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return QString();
    if (t.contains(QLatin1String("://")) || t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return t;
    return Prefix + t;
}

void TcxHyperLinkEdit::mousePressEvent(QMouseEvent *AEvent)
{
    // A plain click must still place the cursor for editing, so only Ctrl with the left button
    // follows the link. With no link the click falls through to normal handling.
    if (AEvent->button() == Qt::LeftButton && (AEvent->modifiers() & Qt::ControlModifier) && !LinkUrl().isEmpty()) {
        QDesktopServices::openUrl(QUrl(LinkUrl()));
        AEvent->accept();
        return;
    }
    TcxCustomTextEdit::mousePressEvent(AEvent);
}

// ---- TcxSpinEdit ----

TcxSpinEdit::TcxSpinEdit(QWidget *AParent) : QAbstractSpinBox(AParent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setKeyboardTracking(true);
    // editingFinished comes on Enter and on loss of focus; until then the typed text is not stored
    // in FValue.
    connect(this, &QAbstractSpinBox::editingFinished, this, &TcxSpinEdit::PostEditValue);
}

// MinValue and MaxValue count only when the maximum is greater than the minimum; with both equal,
// as with 0 and 0, the limits come from the value type. HighLimit uses the same test, so the lower
// limit never exceeds the upper one, as std::clamp in Bounded requires.
double TcxSpinEdit::LowLimit() const
{
    if (FProperties.MaxValue > FProperties.MinValue)
        return FProperties.MinValue;
    if (FProperties.ValueType == vtFloat)
        return -std::numeric_limits<double>::max();
    // 9.2e18 lies just inside the signed 64-bit range (about 9.223e18), so a double held to it can
    // be cast to qint64 without overflow.
    return FProperties.Int64Values ? -9.2e18 : double(std::numeric_limits<qint32>::min());
}

double TcxSpinEdit::HighLimit() const
{
    if (FProperties.MaxValue > FProperties.MinValue)
        return FProperties.MaxValue;
    if (FProperties.ValueType == vtFloat)
        return std::numeric_limits<double>::max();
    return FProperties.Int64Values ? 9.2e18 : double(std::numeric_limits<qint32>::max());
}

double TcxSpinEdit::Bounded(double AValue) const
{
    return std::clamp(AValue, LowLimit(), HighLimit());
}

// Int64 values are written from the integer itself, since going through a double would lose digits
// beyond 2^53.
QString TcxSpinEdit::TextOf(const Variant &AValue) const
{
    if (AValue.IsEmptyOrNull())
        return QString();
    if (AValue.Type() == TVarType::Int64)
        return QString::number(AValue.Int64());
    return FloatToStr(AValue.ToDouble());
}

// The single place where FValue changes. The value is stored before the text and the signal, so a
// handler reads the new one. The text is rewritten even when the value is the same, which brings a
// typed "007" back to "7", but ValueChanged is emitted only for a real change.
void TcxSpinEdit::Assign(const Variant &AValue)
{
    const bool changed = !AValue.SameAs(FValue);
    FValue = AValue;
    SetRefusedInput(this, QString());
    lineEdit()->setText(TextOf(FValue));
    if (changed)
        Q_EMIT ValueChanged();
}

// Limits first, then cuts the fraction for integer editors: with limits 0 to 100, 150.7 becomes
// 100 and 7.9 becomes 7. NaN and infinities are ignored, and the former value stays.
void TcxSpinEdit::SetValue(double AValue)
{
    if (!std::isfinite(AValue))
        return;
    const double v = Bounded(AValue);
    if (FProperties.ValueType == vtInt) {
        const double t = std::trunc(v);
        // Beyond 64 bits there is no integer to show.
        if (t < -9.2e18 || t > 9.2e18)
            return;
        Assign(Variant(qint64(t)));
    } else {
        Assign(Variant(v));
    }
}

// A value outside the limits, or a float editor, takes the double overload, which does the
// limiting; rounding does no harm there because the value is replaced by the bound or stored as a
// double anyway.
void TcxSpinEdit::SetValue(qint64 AValue)
{
    // Exact within the limits (a double would round large 64-bit numbers).
    if (FProperties.ValueType == vtInt && double(AValue) >= LowLimit() && double(AValue) <= HighLimit())
        Assign(Variant(AValue));
    else
        SetValue(double(AValue));
}

// Reads what is typed without posting it: Null for an empty text, the number if it parses,
// otherwise FValue. The limits are not applied here, so the result may lie outside them until
// PostEditValue runs.
Variant TcxSpinEdit::EditingValue() const
{
    const QString t = lineEdit()->text().trimmed();
    if (t.isEmpty())
        return Variant::Null();
    Variant v;
    // A text that is no number this editor takes leaves the posted value.
    return TypedNumber(t, v) ? v : FValue;
}

void TcxSpinEdit::Clear()
{
    Assign(Variant::Null());
}

// Parses without changing the editor, so validate and EditingValue can call it while the user
// types. AValue is set only when the result is true.
bool TcxSpinEdit::TypedNumber(const QString &AText, Variant &AValue) const
{
    const QString t = AText.trimmed();
    qint64 i = 0;
    // Integers are tried first because parsing a long number as a double would round it. Only a
    // text that fails here, such as "1e9", goes on to the float parser.
    if (FProperties.ValueType == vtInt && TryStrToInt64(t, i)) {
        AValue = Variant(i);
        return true;
    }
    double d = 0;
    if (!TryStrToFloat(t, d) || !std::isfinite(d))
        return false;
    if (FProperties.ValueType == vtInt) {
        // "1e9" is a whole number; "1.5" is none, and cutting it would store another one.
        if (d != std::trunc(d))
            return false;
        // A whole number too large for 64 bits stays a double rather than overflow in the cast;
        // SetValue then brings it down to the limit.
        AValue = std::fabs(d) < 9.2e18 ? Variant(qint64(d)) : Variant(d);
        return true;
    }
    AValue = Variant(d);
    return true;
}

// Turns the typed text into the value on Enter, on leaving the editor, or when a save is tried.
// Empty text posts Null, a number is limited and stored, and anything else marks the editor as
// refused. It can run several times on the same text, so its notes must not depend on being called
// once.
void TcxSpinEdit::PostEditValue()
{
    const QString text = lineEdit()->text().trimmed();
    if (text.isEmpty()) {
        SetRefusedInput(this, QString());
        Clear();
        return;
    }
    Variant v;
    if (!TypedNumber(text, v)) {
        // The text stays as typed, and so does the value: a save stops here.
        const QString reason = TranslateText(QStringLiteral("Invalid numeric value"));
        // Compared before both properties are overwritten below: the same bad text is reported
        // once, while a different bad text is reported anew.
        if (RefusedInput(this) != reason || property("RefusedText").toString() != text)
            ShowNote(this, reason);
        SetRefusedInput(this, reason);
        setProperty("RefusedText", text);
        return;
    }
    SetRefusedInput(this, QString());
    // Kept because SetValue replaces the number by the bound. With limits 0 to 100, typing 150
    // shows 100, and only this copy can still tell that a note is due.
    const double typed = v.ToDouble();
    if (v.Type() == TVarType::Int64)
        SetValue(v.Int64());
    else
        SetValue(v.Double());
    // Said once the bound is shown, so that a focus change by the message finds nothing to say.
    if (typed > HighLimit() || typed < LowLimit())
        ShowValueOutOfRange(this, typed > HighLimit());
}

// Steps from the typed text, not from the last posted value, and counts an empty editor as 0. With
// "12" typed and an increment of 1, three steps give 15; SetValue stops the result at the limits.
// A typed text that is no number is replaced by a step from the posted value.
void TcxSpinEdit::stepBy(int ASteps)
{
    if (isReadOnly())
        return;
    const Variant v = EditingValue();
    const double base = v.IsNull() ? 0.0 : v.ToDouble();
    SetValue(base + ASteps * FProperties.Increment);
    selectAll();
}

QAbstractSpinBox::StepEnabled TcxSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    // Both directions stay enabled even at a limit, where the limiting in SetValue makes a further
    // step ineffective.
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State TcxSpinEdit::validate(QString &AInput, int &) const
{
    // Every key is taken as typed: a refused key would leave another number standing (1e9
    // as 19). A text that is no number is refused, and said, when the value is posted.
    Variant v;
    // Intermediate lets the text stand where Invalid would make Qt drop the key.
    return AInput.trimmed().isEmpty() || TypedNumber(AInput, v) ? QValidator::Acceptable : QValidator::Intermediate;
}

QSize TcxSpinEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    // Width for a sign and nine digits, whatever the limits are, so spin boxes with the same font
    // and style line up.
    const QSize content(fm.horizontalAdvance(QStringLiteral("-000000000")) + 4, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, content, this);
}

// ---- TcxTimeEdit ----

TcxTimeEdit::TcxTimeEdit(QWidget *AParent) : QTimeEdit(AParent)
{
    setDisplayFormat(QStringLiteral("HH:mm"));
    setTime(QTime(0, 0));
}

TTime TcxTimeEdit::Time() const
{
    return TimeFromQt(time());
}

void TcxTimeEdit::SetTime(TTime AValue)
{
    // Drops the day part: 2.25 leaves 0.25. Because floor rounds down, a negative value also gives
    // a fraction from 0 up to 1: -0.25 becomes 0.75.
    const QTime t = TimeToQt(TTime(AValue.Value - std::floor(AValue.Value)));
    setTime(t.isValid() ? t : QTime(0, 0));
}

// Tries the formats in order and takes the first that fits the whole text. If none fits, the time
// shown stays and nothing is reported.
void TcxTimeEdit::SetText(const QString &AText)
{
    const QString t = AText.trimmed();
    const QStringList formats = {FormatSettings().LongTimeFormat, QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")};
    for (const QString &format : formats) {
        const QTime value = FormatSettings().Locale.toTime(t, format);
        if (value.isValid()) {
            setTime(value);
            return;
        }
    }
}

// Never Null: this editor has no empty state, and after Clear it reads as midnight.
Variant TcxTimeEdit::EditingValue() const
{
    return Variant(TDateTime(Time().Value));
}

void TcxTimeEdit::Clear()
{
    setTime(QTime(0, 0));
}

// ---- TcxCurrencyEdit ----

TcxCurrencyEdit::TcxCurrencyEdit(QWidget *AParent) : QLineEdit(AParent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, &TcxCurrencyEdit::PostEditValue);
}

// Changes only how many decimals are shown, at most four; FValue keeps its precision. Show
// rewrites the text from FValue, so a text typed but not yet posted is lost.
void TcxCurrencyEdit::SetDecimalPlaces(int AValue)
{
    FDecimalPlaces = std::clamp(AValue, 0, 4);
    Show();
}

// Replaces the text with the stored value. Since a refused text disappears with that, its refusal
// is lifted too.
void TcxCurrencyEdit::Show()
{
    SetRefusedInput(this, QString());
    setText(FValue.IsNull() ? QString() : FormatFloatDigits(FValue.Double(), FDecimalPlaces));
}

void TcxCurrencyEdit::SetValue(double AValue)
{
    if (!std::isfinite(AValue))
        return;
    // Null is tested first, as there is no double to compare then. Show runs even without a
    // change, so a typed number gets its standard format back.
    const bool changed = FValue.IsNull() || FValue.Double() != AValue;
    FValue = Variant(AValue);
    Show();
    if (changed)
        Q_EMIT ValueChanged();
}

void TcxCurrencyEdit::Clear()
{
    const bool changed = !FValue.IsNull();
    FValue = Variant::Null();
    Show();
    if (changed)
        Q_EMIT ValueChanged();
}

void TcxCurrencyEdit::PostEditValue()
{
    QString t = text().trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    // The shown text may contain group separators, which must go before parsing: with a comma as
    // separator, "1,234.5" is read as 1234.5.
    t.remove(FormatSettings().ThousandSeparator);
    double d = 0;
    if (TryStrToFloat(t, d) && std::isfinite(d)) {
        SetRefusedInput(this, QString());
        SetValue(d);
        return;
    }
    // The text stays as typed, and so does the value: a save stops here.
    const QString reason = TranslateText(QStringLiteral("Invalid numeric value"));
    // Noted only on the first refusal; posting again while the editor is still refused stays
    // silent.
    if (RefusedInput(this).isEmpty())
        ShowNote(this, reason);
    SetRefusedInput(this, reason);
}

// ---- TcxCheckBox ----

TcxCheckBox::TcxCheckBox(QWidget *AParent) : QCheckBox(AParent) {}

TcxCheckBox::TcxCheckBox(const QString &ACaption, QWidget *AParent) : QCheckBox(ACaption, AParent) {}

// With AllowGrayed a click goes round unchecked, partially checked, checked (0, 1, 2, then 0
// again). Without it a click never produces the grey state, and a grey box becomes checked.
void TcxCheckBox::nextCheckState()
{
    if (AllowGrayed)
        setCheckState(Qt::CheckState((int(checkState()) + 1) % 3));
    else
        SetChecked(checkState() != Qt::Checked);
}

// ---- TcxComboBox ----

int ComboWidthFor(const QComboBox *ACombo, int ATextWidth)
{
    QStyleOptionComboBox option;
    option.initFrom(ACombo);
    option.editable = ACombo->isEditable();
    option.frame = ACombo->hasFrame();
    option.iconSize = ACombo->iconSize();
    const QSize contents(ATextWidth, std::max(qCeil(QFontMetricsF(ACombo->fontMetrics()).height()), 14) + 2);
    return ACombo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, ACombo).width();
}

TcxComboBox::TcxComboBox(QWidget *AParent) : QComboBox(AParent)
{
    // The lists arrive after the box is shown: its size follows them.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// The minimum width equals the preferred one, so a layout does not squeeze the box until its texts
// are cut off.
QSize TcxComboBox::minimumSizeHint() const
{
    return QSize(sizeHint().width(), QComboBox::minimumSizeHint().height());
}

void TcxComboBox::AddItem(const QString &AText)
{
    AddItem(AText, QVariant(), QVariant());
}

void TcxComboBox::AddItem(const QString &AText, qint64 AObject)
{
    AddItem(AText, QVariant(AObject), QVariant());
}

// The address is stored twice: as the object, so that IndexOfObject can find a row by its address,
// and as the row for ItemRow. A null row still counts as an object, with the value 0, but has no
// row data.
void TcxComboBox::AddItem(const QString &AText, const TSerializableObject *ARow)
{
    AddItem(AText, QVariant(qint64(quintptr(ARow))), ARow ? RowData(ARow) : QVariant());
}

void TcxComboBox::AddItem(const QString &AText, const QVariant &AObject, const QVariant &ARow)
{
    // Adding an item selects nothing (Qt would select the first item of an empty list).
    const int former = currentIndex();
    {
        // Blocked because addItem may select the first item and setCurrentIndex takes that back;
        // listeners would otherwise see a selection that nobody made.
        const QSignalBlocker blocker(this);
        addItem(AText);
        setItemData(count() - 1, AObject, ObjectRole);
        setItemData(count() - 1, ARow, RowRole);
        setCurrentIndex(former);
    }
}

// Needed because ItemObject returns 0 both for an object of 0 and for an item without one.
bool TcxComboBox::ItemHasObject(int AIndex) const
{
    return itemData(AIndex, ObjectRole).isValid();
}

qint64 TcxComboBox::ItemObject(int AIndex) const
{
    return itemData(AIndex, ObjectRole).toLongLong();
}

const TSerializableObject *TcxComboBox::ItemRow(int AIndex) const
{
    return RowOf(itemData(AIndex, RowRole));
}

// Returns the first match, or -1. Items without an object are skipped, so looking for 0 does not
// find them.
int TcxComboBox::IndexOfObject(qint64 AObject) const
{
    for (int i = 0; i < count(); ++i)
        if (ItemHasObject(i) && ItemObject(i) == AObject)
            return i;
    return -1;
}

void TcxComboBox::SetText(const QString &AText)
{
    // A text not in the list gives -1 and so clears the selection. The edit text must be set
    // afterwards, because changing the index overwrites it.
    setCurrentIndex(findText(AText, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (isEditable())
        setEditText(AText);
}

// Clears the selection and the typed text; the items stay in the list.
void TcxComboBox::Clear()
{
    setCurrentIndex(-1);
    if (isEditable())
        clearEditText();
}

// ---- TcxCheckComboBox ----

TcxCheckComboBox::TcxCheckComboBox(QWidget *AParent) : QComboBox(AParent), FModel(new QStandardItemModel(this))
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setModel(FModel);
    // Mouse events reach the list's viewport and keys reach the view itself, so the filter is
    // needed on both.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
    connect(FModel, &QStandardItemModel::itemChanged, this, [this] { Changed(); });
}

void TcxCheckComboBox::AddItem(const QString &ADescription, qint64 ATag)
{
    AddItem(ADescription, ATag, QVariant());
}

void TcxCheckComboBox::AddItem(const QString &ADescription, const TSerializableObject *ARow)
{
    AddItem(ADescription, qint64(quintptr(ARow)), ARow ? RowData(ARow) : QVariant());
}

void TcxCheckComboBox::AddItem(const QString &ADescription, qint64 ATag, const QVariant &ARow)
{
    // Every role is set before the item joins the model: only check changes are reported.
    auto *item = new QStandardItem(ADescription);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    item->setData(ATag, ObjectRole);
    item->setData(ARow, RowRole);
    {
        const QSignalBlocker blocker(this);
        FModel->appendRow(item);
        // The first item of an empty box would otherwise become current. This box has no use for a
        // current item: what it shows is the set of checked ones.
        setCurrentIndex(-1);
    }
    updateGeometry();
    update();
}

void TcxCheckComboBox::ClearItems()
{
    // Must be read before clear(), which removes the items without itemChanged; the change of the
    // checked set is therefore reported by hand below.
    const bool hadChecked = !CheckedText().isEmpty();
    FModel->clear();
    if (hadChecked)
        Changed();
    updateGeometry();
    update();
}

// Gives 0 for an index outside the list, which a tag of 0 cannot be told apart from.
qint64 TcxCheckComboBox::ItemTag(int AIndex) const
{
    const QStandardItem *item = FModel->item(AIndex);
    return item ? item->data(ObjectRole).toLongLong() : 0;
}

const TSerializableObject *TcxCheckComboBox::ItemRow(int AIndex) const
{
    const QStandardItem *item = FModel->item(AIndex);
    return item ? RowOf(item->data(RowRole)) : nullptr;
}

bool TcxCheckComboBox::ItemChecked(int AIndex) const
{
    const QStandardItem *item = FModel->item(AIndex);
    return item && item->checkState() == Qt::Checked;
}

// Does nothing for an index outside the list or when the state is already the wanted one, so
// CheckedChanged follows real changes only.
void TcxCheckComboBox::SetItemChecked(int AIndex, bool AValue)
{
    QStandardItem *item = FModel->item(AIndex);
    if (item && (item->checkState() == Qt::Checked) != AValue)
        item->setCheckState(AValue ? Qt::Checked : Qt::Unchecked);   // itemChanged reports it
}

QSize TcxCheckComboBox::sizeHint() const
{
    QSize size = QComboBox::sizeHint();
    // The base size allows for single items, but several checked ones are shown joined in one
    // line, which can be wider than any of them.
    size.setWidth(std::max(size.width(), ComboWidthFor(this, fontMetrics().boundingRect(CheckedText()).width())));
    return size;
}

QSize TcxCheckComboBox::minimumSizeHint() const
{
    return QSize(sizeHint().width(), QComboBox::minimumSizeHint().height());
}

QString TcxCheckComboBox::CheckedText() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        if (ItemChecked(i))
            texts << itemText(i);
    return texts.join(Delimiter);
}

// Update brackets may be nested: only the outermost end reports, and just once however many items
// changed in between. An end without a begin leaves the count at 0.
void TcxCheckComboBox::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        updateGeometry();
        update();
        Q_EMIT CheckedChanged();
    }
}

// Every change of the checked set arrives here. Inside an update bracket it is only remembered,
// and EndUpdate makes up for the resizing, the repaint and the signal.
void TcxCheckComboBox::Changed()
{
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    updateGeometry();
    update();
    Q_EMIT CheckedChanged();
}

bool TcxCheckComboBox::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AObject == view()->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(AEvent);
        // The event's position is in viewport coordinates, which is what indexAt expects.
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            // Toggles the item and keeps the list open.
            SetItemChecked(index.row(), !ItemChecked(index.row()));
            return true;
        }
    }
    if (AObject == view() && AEvent->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Space && view()->currentIndex().isValid()) {
        SetItemChecked(view()->currentIndex().row(), !ItemChecked(view()->currentIndex().row()));
        // Consumed, so that the combo box does not take the space as choosing the current item and
        // close the list.
        return true;
    }
    return QComboBox::eventFilter(AObject, AEvent);
}

// Draws the box as QComboBox would, with the joined checked texts in place of the current item's
// text, since the current index is held at -1.
void TcxCheckComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = CheckedText();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

// ---- TcxMemo, TcxRichEdit ----

TcxMemo::TcxMemo(QWidget *AParent) : QPlainTextEdit(AParent)
{
    setTabChangesFocus(true);
}

TcxRichEdit::TcxRichEdit(QWidget *AParent) : QTextEdit(AParent)
{
    setTabChangesFocus(true);
    // Pasted text loses its formatting; the program can still set formatted content itself.
    setAcceptRichText(false);
}

// ---- TcxRadioGroup ----

TcxRadioGroup::TcxRadioGroup(QWidget *AParent) : QGroupBox(AParent), FButtons(new QButtonGroup(this))
{
    new QGridLayout(this);
    // Moving the choice toggles two buttons, one off and one on. Only the one switched on is
    // reported, so a change gives one signal; clearing the choice gives none here and is signalled
    // by hand elsewhere.
    connect(FButtons, &QButtonGroup::idToggled, this, [this](int, bool AChecked) {
        if (AChecked)
            Q_EMIT ItemIndexChanged(ItemIndex());
    });
}

// Replaces all buttons and leaves none chosen. Deleting the checked button sends no toggle, so
// listeners are told of -1 here, after the new items are in place.
void TcxRadioGroup::SetItems(const QStringList &ACaptions)
{
    const int former = ItemIndex();
    for (QAbstractButton *button : FButtons->buttons()) {
        FButtons->removeButton(button);
        delete button;
    }
    for (const QString &caption : ACaptions)
        AddItem(caption);
    if (former != -1)
        Q_EMIT ItemIndexChanged(-1);
}

void TcxRadioGroup::AddItem(const QString &ACaption)
{
    auto *button = new QRadioButton(ACaption, this);
    button->setObjectName(QStringLiteral("Item%1").arg(ItemCount()));
    // The id is the count before adding, so ids run from 0 without gaps. Items, Arrange and
    // SetItemIndex rely on an id being the item's position.
    FButtons->addButton(button, ItemCount());
    Arrange();
}

int TcxRadioGroup::ItemCount() const
{
    return int(FButtons->buttons().size());
}

QStringList TcxRadioGroup::Items() const
{
    QStringList captions;
    for (int i = 0; i < ItemCount(); ++i)
        captions << FButtons->button(i)->text();
    return captions;
}

void TcxRadioGroup::SetColumns(int AValue)
{
    FColumns = std::max(1, AValue);
    Arrange();
}

void TcxRadioGroup::Arrange()
{
    auto *grid = static_cast<QGridLayout *>(layout());
    const int n = ItemCount();
    // Rounded up, so a last, partly filled column still fits: five items in two columns give three
    // rows, and item 4 lands in row 4 % 3 = 1, column 4 / 3 = 1.
    const int rows = (n + FColumns - 1) / FColumns;
    for (int i = 0; i < n; ++i) {
        QAbstractButton *button = FButtons->button(i);
        // Taken out first, as the button may already hold a cell from an earlier arrangement.
        grid->removeWidget(button);
        // Filled column by column, as the items are read.
        grid->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
    }
}

int TcxRadioGroup::ItemIndex() const
{
    return FButtons->checkedId();
}

// A valid index is reported through the button's toggle, and not at all if it is already chosen.
// Any other index clears the choice, which sends no signal through the toggle handler, so -1 is
// emitted by hand if something was chosen before.
void TcxRadioGroup::SetItemIndex(int AIndex)
{
    const int former = ItemIndex();
    if (AIndex >= 0 && AIndex < ItemCount()) {
        FButtons->button(AIndex)->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its checked button.
    FButtons->setExclusive(false);
    for (QAbstractButton *button : FButtons->buttons())
        button->setChecked(false);
    FButtons->setExclusive(true);
    if (former != -1)
        Q_EMIT ItemIndexChanged(-1);
}

// ---- item lists ----

namespace {
// Int32 and Int64 variants are compared by number, so a 5 stored in one width matches a 5 in the
// other; all other types follow SameAs.
bool SameItemValue(const Variant &A, const Variant &B)
{
    const auto integral = [](const Variant &V) { return V.Type() == TVarType::Int32 || V.Type() == TVarType::Int64; };
    if (integral(A) && integral(B))
        return A.ToInt64() == B.ToInt64();
    return A.SameAs(B);
}
} // namespace

// Returns the first match, or -1. An item whose value is empty is never found, not even when
// AValue is empty too.
int TcxImageComboBoxItems::IndexOfValue(const Variant &AValue) const
{
    for (int i = 0; i < Count(); ++i)
        if (!Item(i).Value.IsEmpty() && SameItemValue(Item(i).Value, AValue))
            return i;
    return -1;
}

// An unknown value gives an empty string, the same as an item with an empty description; use
// IndexOfValue to tell them apart.
QString TcxImageComboBoxItems::DescriptionOf(const Variant &AValue) const
{
    const int i = IndexOfValue(AValue);
    return i < 0 ? QString() : Item(i).Description;
}

// With duplicate tags the first item wins; -1 means that no item has the tag.
int TcxCheckComboBoxItems::IndexOfTag(qint64 ATag) const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i).Tag == ATag)
            return i;
    return -1;
}
