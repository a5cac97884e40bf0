#include "cxtvnDateEdit.h"

#include "Shared.TranslationManager.h"
#include "cxtvnEditors.h"
#include "uFormatSettings.h"
#include "uMessagePresenter.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <cmath>

// ---- TcxtvnDateEditProperties ----

void TcxtvnDateEditProperties::SetDropDownButtonIndex(int Value)
{
    if (Value == FDropDownButtonIndex)
        return;
    FDropDownButtonIndex = Value < 0 ? 0 : std::min(Value, ButtonCount - 1);
    Changed();
}

void TcxtvnDateEditProperties::Assign(const TcxtvnDateEditProperties &ASource)
{
    if (&ASource == this)
        return;
    BeginUpdate();
    MinDate = ASource.MinDate;
    MaxDate = ASource.MaxDate;
    DateButtons = ASource.DateButtons;
    ImmediatePost = ASource.ImmediatePost;
    ShowOnlyValidDates = ASource.ShowOnlyValidDates;
    ReadOnly = ASource.ReadOnly;
    ButtonCount = ASource.ButtonCount;
    FDropDownButtonIndex = ASource.FDropDownButtonIndex;
    ShowTodayButton = ASource.ShowTodayButton;
    ShowClearButton = ASource.ShowClearButton;
    Changed();
    EndUpdate();
}

void TcxtvnDateEditProperties::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        ++FChangeCount;
}

void TcxtvnDateEditProperties::Changed()
{
    if (FUpdateCount == 0)
        ++FChangeCount;
}

void TcxtvnDateEditProperties::ValidateDisplayValue(QString &ADisplayValue, QString &AErrorText, bool &AError)
{
    // The editor's own check: a text must be a date. The reason is said by the edit, beside
    // it: a box would take the keys typed next.
    double date = 0;
    if (!ADisplayValue.trimmed().isEmpty() && !TcxtvnDateEdit::TryParseDate(ADisplayValue, date)) {
        AError = true;
        AErrorText = TranslateText(QStringLiteral("Invalid date"));
        return;
    }
    if (ADisplayValue.trimmed().isEmpty())
        date = 0;
    if (MinDate != 0 && date != 0 && date < MinDate) {
        ADisplayValue = TcxtvnDateEdit::DateText(MinDate);
        AError = true;
        AErrorText = TranslateText(QStringLiteral("Value too low"));
    } else if (MaxDate != 0 && date != 0 && date > MaxDate) {
        ADisplayValue = TcxtvnDateEdit::DateText(MaxDate);
        AError = true;
        AErrorText = TranslateText(QStringLiteral("Value too high"));
    }
}

// ---- TcxtvnDateEdit ----

namespace {
// The last text said not to be a date: said once, however often it is checked.
constexpr char RefusedTextProperty[] = "RefusedText";
} // namespace

TcxtvnDateEdit::TcxtvnDateEdit(QWidget *AParent) : QLineEdit(AParent)
{
    QAction *dropDown = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    dropDown->setObjectName(QStringLiteral("DropDown"));
    connect(dropDown, &QAction::triggered, this, &TcxtvnDateEdit::ShowCalendar);
    connect(this, &QLineEdit::returnPressed, this, &TcxtvnDateEdit::ValidateEdit);
}

TcxtvnDateEdit::~TcxtvnDateEdit() = default;

QSize TcxtvnDateEdit::minimumSizeHint() const
{
    // The widest date of a year: every month, on a two-digit day.
    const QFontMetrics fm = fontMetrics();
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, fm.horizontalAdvance(DateText(DateFromQt(QDate(2000, month, 28)).Value)));
    constexpr int CHorizontalMargins = 2 * 2 + 1;   // beside the text, and the cursor
    // QLineEdit's own minimum has room for one widest character beside its frame and buttons.
    QSize size = QLineEdit::minimumSizeHint();
    size.setWidth(size.width() - fm.maxWidth() + widest + CHorizontalMargins);
    return size;
}

QSize TcxtvnDateEdit::sizeHint() const
{
    return QLineEdit::sizeHint().expandedTo(minimumSizeHint());
}

QChar TcxtvnDateEdit::DateSeparator()
{
    for (QChar c : FormatSettings().ShortDateFormat)
        if (!c.isLetter())
            return c;
    return QLatin1Char('-');
}

QString TcxtvnDateEdit::DateText(double ADate)
{
    if (ADate == EmptyDate)
        return QString();
    // The month and day names of the chosen language, as every other date text shows them.
    return DateToStr(TDate(ADate));
}

namespace {

// A typed month name (of the settings' language, or English) becomes its number, and the
// format's name field a number field, so the text parses as it is shown.
void MonthNamesToNumbers(QString &AText, QString &AFormat)
{
    static const QRegularExpression nameField(QStringLiteral("M{3,4}"));
    if (!AFormat.contains(nameField))
        return;
    const TFormatSettings &fs = FormatSettings();
    QList<QStringList> lists{fs.LongMonthNames, fs.ShortMonthNames};
    QStringList englishLong, englishShort;
    for (int m = 1; m <= 12; ++m) {
        englishLong << QLocale::c().monthName(m, QLocale::LongFormat);
        englishShort << QLocale::c().monthName(m, QLocale::ShortFormat);
    }
    lists << englishLong << englishShort;
    for (const QStringList &names : std::as_const(lists)) {
        if (names.size() != 12)
            continue;
        for (int m = 0; m < 12; ++m) {
            if (names.at(m).isEmpty())
                continue;
            const QRegularExpression word(QStringLiteral("(?<![\\p{L}])%1(?![\\p{L}])")
                                              .arg(QRegularExpression::escape(names.at(m))),
                                          QRegularExpression::CaseInsensitiveOption);
            if (AText.contains(word)) {
                AText.replace(word, QString::number(m + 1));
                AFormat.replace(nameField, QStringLiteral("M"));
                return;
            }
        }
    }
}

} // namespace

namespace {

// The order of the day, month and year fields of a date format ("dMy" for dd-MM-yyyy and
// for d MMM yyyy), empty when it lacks one.
QString FieldOrder(const QString &AFormat)
{
    QString order;
    for (QChar c : AFormat)
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order.append(c);
    return order.size() == 3 ? order : QString();
}

// A date typed in numbers in the format's order, whatever the format shows: three numbers
// separated by "-", ".", "/" or a space (the year in four digits), or eight digits without
// separators (ddMMyyyy).
QDate NumericDate(const QString &AText, const QString &AFormat)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,4})[-./ ](\\d{1,4})[-./ ](\\d{1,4})$"));
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    const QString order = FieldOrder(AFormat);
    if (order.isEmpty())
        return {};
    QStringList parts;
    if (const QRegularExpressionMatch match = separated.match(AText); match.hasMatch()) {
        parts = {match.captured(1), match.captured(2), match.captured(3)};
    } else if (eightDigits.match(AText).hasMatch()) {
        int at = 0;
        for (QChar field : order) {
            const int width = field == QLatin1Char('y') ? 4 : 2;
            parts << AText.mid(at, width);
            at += width;
        }
    } else {
        return {};
    }
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QChar field = order.at(i);
        // A year of fewer digits would be a year of the first centuries.
        if (field == QLatin1Char('y') ? parts.at(i).size() != 4 : parts.at(i).size() > 2)
            return {};
        (field == QLatin1Char('d') ? day : field == QLatin1Char('M') ? month : year) = parts.at(i).toInt();
    }
    return QDate(year, month, day);
}

} // namespace

bool TcxtvnDateEdit::TryParseDate(const QString &AText, double &ADate)
{
    QString format = FormatSettings().ShortDateFormat;
    QString text = AText.trimmed();
    // "-", "." and "/" are one separator to the user, as the keys are.
    const QChar separator = DateSeparator();
    if (separator == QLatin1Char('-') || separator == QLatin1Char('.') || separator == QLatin1Char('/'))
        for (QChar &c : text)
            if (c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/'))
                c = separator;
    MonthNamesToNumbers(text, format);
    QDate date = QDate::fromString(text, format);
    if (!date.isValid()) {
        // Days and months may be typed without their leading zero.
        QString lenient = format;
        lenient.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
        date = QDate::fromString(text, lenient);
    }
    if (!date.isValid())
        date = NumericDate(AText.trimmed(), FormatSettings().ShortDateFormat);
    if (!date.isValid())
        return false;
    ADate = DateFromQt(date).Value;
    return true;
}

void TcxtvnDateEdit::SetDate(double AValue)
{
    SetRefusedInput(this, QString());
    setProperty(RefusedTextProperty, QVariant());
    const double value = AValue == EmptyDate ? EmptyDate : std::floor(AValue);
    const bool changed = value != FDate;
    FDate = value;
    ShowDate();
    if (changed)
        Q_EMIT EditValueChanged();
}

Variant TcxtvnDateEdit::EditValue() const
{
    if (FDate == EmptyDate)
        return Variant::Null();
    return Variant(TDateTime(FDate));
}

void TcxtvnDateEdit::SetEditValue(const Variant &AValue)
{
    if (AValue.IsEmptyOrNull())
        SetDate(EmptyDate);
    else if (AValue.Type() == TVarType::Date)
        SetDate(AValue.Date().Value);
    else
        SetDate(AValue.ToDouble());
}

void TcxtvnDateEdit::Clear()
{
    SetDate(EmptyDate);
}

void TcxtvnDateEdit::ShowDate()
{
    setText(DateText(FDate));
}

void TcxtvnDateEdit::StepDays(int ADays)
{
    // Starting to edit fails on a read-only edit: the step ends there.
    if (FProperties.ReadOnly || isReadOnly())
        return;
    FDate += ADays;
    blockSignals(true);
    ShowDate();
    blockSignals(false);
    FModifiedAfterEnter = true;
    Q_EMIT EditValueChanged();
    selectAll();
}

void TcxtvnDateEdit::keyPressEvent(QKeyEvent *AEvent)
{
    const int key = AEvent->key();
    const bool plus = key == Qt::Key_Plus || key == Qt::Key_Equal;
    const bool minus = key == Qt::Key_Minus;
    const bool readOnly = FProperties.ReadOnly || isReadOnly();
    // Plus and minus step the date only while its whole text is selected (as on entering the
    // edit); while a date's text is typed, a minus is a separator.
    const bool wholeSelected = !text().isEmpty() && selectedText() == text();
    if ((plus || minus) && wholeSelected) {
        double shown = EmptyDate;
        if (!TryParseDate(text(), shown) && text() == DateText(FDate))
            shown = FDate;
        if (shown != EmptyDate) {
            if (shown != FDate) {
                // The typed date is the one stepped from.
                FDate = shown;
                SetRefusedInput(this, QString());
            }
            if (plus && (FProperties.MaxDate == 0 || FDate + 1 <= FProperties.MaxDate))
                StepDays(1);
            else if (minus && (FProperties.MinDate == 0 || FDate - 1 >= FProperties.MinDate))
                StepDays(-1);
            else
                selectAll();
            AEvent->accept();   // consumed whether or not the date moved
            return;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A text that is no date keeps the Enter: it must not press the dialog's Save.
        ValidateEdit();
        if (!RefusedInput(this).isEmpty()) {
            AEvent->accept();
            return;
        }
    } else if (key == Qt::Key_Escape && (!RefusedInput(this).isEmpty() || text() != DateText(FDate))) {
        // Escape abandons the typed text: the date the edit had is shown again.
        SetRefusedInput(this, QString());
        setProperty(RefusedTextProperty, QVariant());
        ShowDate();
        selectAll();
        AEvent->accept();
        return;
    } else if (key == Qt::Key_Home) {
        if (!readOnly) {
            // Today, without the time of day.
            SetDate(DateFromQt(QDate::currentDate()).Value);
            FModifiedAfterEnter = true;
        }
    } else if (key == Qt::Key_Delete) {
        if ((FProperties.DateButtons & btnClear) && !readOnly) {
            Clear();
            FModifiedAfterEnter = true;
            AEvent->accept();
            return;
        }
    }
    const QString typed = AEvent->text();
    if (typed == QLatin1String("-") || typed == QLatin1String(".") || typed == QLatin1String("/")) {
        if (!readOnly)
            insert(QString(DateSeparator()));
        AEvent->accept();
        return;
    }
    QLineEdit::keyPressEvent(AEvent);
}

void TcxtvnDateEdit::focusOutEvent(QFocusEvent *AEvent)
{
    ValidateEdit();
    QLineEdit::focusOutEvent(AEvent);
}

void TcxtvnDateEdit::ValidateEdit()
{
    if (FValidating)
        return;
    FValidating = true;
    QString display = text();
    QString error;
    bool failed = false;
    FProperties.ValidateDisplayValue(display, error, failed);
    double date = EmptyDate;
    if (display.trimmed().isEmpty()) {
        SetRefusedInput(this, QString());
        setProperty(RefusedTextProperty, QVariant());
        SetDate(EmptyDate);
    } else if (TryParseDate(display, date)) {
        SetRefusedInput(this, QString());
        setProperty(RefusedTextProperty, QVariant());
        // A corrected text replaces what was typed; the user's text is not kept.
        SetDate(date);
        if (failed && !error.isEmpty())
            ShowNote(this, error);
    } else {
        // Not a date: the text stays as typed and the date the edit had stays behind it; a
        // save stops here until the text is a date or abandoned with Escape.
        if (property(RefusedTextProperty).toString() != display)
            ShowNote(this, error);
        setProperty(RefusedTextProperty, display);
        SetRefusedInput(this, error);
    }
    FValidating = false;
}

void TcxtvnDateEdit::ShowCalendar()
{
    if (FProperties.ReadOnly || isReadOnly())
        return;
    if (!FCalendar) {
        // The pop-up: the month with week numbers, and below it the Today button.
        auto *popup = new QFrame(this, Qt::Popup);
        popup->setObjectName(QStringLiteral("DatePopup"));
        popup->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(popup);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        FCalendar = new QCalendarWidget(popup);
        FCalendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
        layout->addWidget(FCalendar);
        auto *today = new QPushButton(TranslateText(QStringLiteral("Today")), popup);
        today->setObjectName(QStringLiteral("btnToday"));
        today->setAutoDefault(false);
        layout->addWidget(today, 0, Qt::AlignLeft);
        const auto choose = [this, popup](const QDate &ADate) {
            SetDate(DateFromQt(ADate).Value);
            FModifiedAfterEnter = true;
            popup->hide();
        };
        connect(FCalendar, &QCalendarWidget::clicked, this, choose);
        connect(today, &QPushButton::clicked, this, [choose] { choose(QDate::currentDate()); });
    }
    QWidget *popup = FCalendar->parentWidget();
    if (auto *today = popup->findChild<QPushButton *>(QStringLiteral("btnToday")))
        today->setVisible(FProperties.ShowTodayButton);
    if (FProperties.ShowOnlyValidDates) {
        FCalendar->setMinimumDate(FProperties.MinDate != 0 ? krd::DayNumberDate(FProperties.MinDate) : QDate(100, 1, 1));
        FCalendar->setMaximumDate(FProperties.MaxDate != 0 ? krd::DayNumberDate(FProperties.MaxDate) : QDate(9999, 12, 31));
    }
    if (HasDate())
        FCalendar->setSelectedDate(krd::DayNumberDate(FDate));
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}
