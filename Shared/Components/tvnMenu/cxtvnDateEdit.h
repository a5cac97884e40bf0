#pragma once
// A date editor with a real "no date" state (the empty date), +/- by a day within its
// range while its whole text is selected, Home for today, Delete to clear, the locale's date
// separator for "-", "." and "/", and range correction notes when a typed date is out of range.

#include "uPlatformTypes.h"
#include "uVariant.h"

#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class TcxtvnDateEdit;

enum TDateButton : unsigned { btnClear = 1, btnNow = 2, btnToday = 4 };
using TDateButtons = unsigned;

class TcxtvnDateEditProperties
{
public:
    TcxtvnDateEditProperties() = default;
    virtual ~TcxtvnDateEditProperties() = default;
    TcxtvnDateEditProperties(const TcxtvnDateEditProperties &) = delete;
    TcxtvnDateEditProperties &operator=(const TcxtvnDateEditProperties &) = delete;

    // Day numbers; 0 means no bound.
    double MinDate = 0;
    double MaxDate = 0;
    TDateButtons DateButtons = btnClear | btnToday;
    bool ImmediatePost = true;
    bool ShowOnlyValidDates = true;
    bool ShowTodayButton = true;
    bool ShowClearButton = true;
    bool ReadOnly = false;
    // The edit's buttons (the drop-down button is the only one unless a host adds more).
    int ButtonCount = 1;

    int DropDownButtonIndex() const { return FDropDownButtonIndex; }
    // Negative gives 0, else at most the last button's index.
    void SetDropDownButtonIndex(int Value);

    // Copies every value, inside one update bracket.
    void Assign(const TcxtvnDateEditProperties &ASource);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int ChangeCount() const { return FChangeCount; }

    // Checks a typed text: the text must be a date (else AErrorText is "Invalid date"); a
    // date out of range becomes the bound, with "Value too low" / "Value too high" in
    // AErrorText. The edit says the text beside itself.
    virtual void ValidateDisplayValue(QString &ADisplayValue, QString &AErrorText, bool &AError);

private:
    void Changed();
    int FDropDownButtonIndex = 0;
    int FUpdateCount = 0;
    int FChangeCount = 0;
};

// The properties' assigned-values class of the editor library; no members of its own.
class TcxtvnDateEditPropertiesValues
{
};

class TcxtvnDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TcxtvnDateEdit(QWidget *AParent = nullptr);
    ~TcxtvnDateEdit() override;

    TcxtvnDateEditProperties *Properties() { return &FProperties; }
    TcxtvnDateEditProperties *ActiveProperties() { return &FProperties; }
    // Takes over the values of AProperties.
    void SetProperties(const TcxtvnDateEditProperties &AProperties) { FProperties.Assign(AProperties); }

    // The day number shown, EmptyDate (-700000) for no date.
    double Date() const { return FDate; }
    void SetDate(double AValue);
    bool HasDate() const { return FDate != EmptyDate; }
    // Null for no date, else a date variant.
    Variant EditValue() const;
    void SetEditValue(const Variant &AValue);
    void Clear();
    bool ModifiedAfterEnter() const { return FModifiedAfterEnter; }

    // The text form of a day number and back (the format settings' short date).
    static QString DateText(double ADate);
    static bool TryParseDate(const QString &AText, double &ADate);
    // The locale's date separator: the first character of the short date format that is
    // not a letter.
    static QChar DateSeparator();

    // Validates the typed text now (as on Enter or leaving the edit). A text that is no date
    // stays as typed, is said beside the edit, and holds a save back (RefusedInput) until it
    // is a date or abandoned with Escape.
    void ValidateEdit();

    // Room for any date in the chosen language's month names beside the drop-down button.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The edit value changed (once per change).
    void EditValueChanged();

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    void StepDays(int ADays);
    void ShowDate();
    void ShowCalendar();

    TcxtvnDateEditProperties FProperties;
    double FDate = EmptyDate;
    bool FModifiedAfterEnter = false;
    bool FValidating = false;
    QPointer<QCalendarWidget> FCalendar;
};

// An editor-repository item whose properties are the date editor's.
class TcxEditRepositorytvnDateItem
{
public:
    TcxtvnDateEditProperties *Properties() { return &FProperties; }

private:
    TcxtvnDateEditProperties FProperties;
};
