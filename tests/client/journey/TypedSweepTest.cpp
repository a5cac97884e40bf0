// What you type is what is stored, for every editable field of every dialog: a valid value of
// the field's kind (text, whole number, decimal, date, time, combo pick, check) typed or
// picked with the keyboard and saved reaches the server in the posted record, and the dialog
// opened again, which reads the record back from the server, shows it.
// The fields of a dialog are typed into together and saved once; a field that does not come
// back as typed, or a save that is refused, is tried again on its own, so one field's fault
// or rule is told apart from another's. A save refused for a single field is left alone (the
// value does not fit that field's rules, which the refused-save tests of the dialogs check).
// A field that does not come back on its own is told by rule from a lost value:
// - declined: it changes nothing posted (against a save with nothing typed), and a question
//   it raised was answered with its default, Cancel or No (the user said no to the change);
// - a choice of view: it changes nothing posted but shows or hides at once a grid column or a
//   field;
// - an action on saving: what it changes in the posted record is a member the server keeps
//   nowhere, and the posted member holds what was set.

#include "journey/DialogSweep.h"

#include "tvnGridView.h"

#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "uFormatSettings.h"
#include "uPlatformTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableView>
#include <QIntValidator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cmath>
#include <optional>

namespace {

using namespace Journey;

// Fields ("dialog/field") or dialogs with a fault of their own that this check finds: name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults;
    return faults;
}

enum class TKind { Text, Whole, Decimal, Date, Time, Pick, Check };

const char *KindName(TKind AKind)
{
    switch (AKind) {
    case TKind::Text: return "text";
    case TKind::Whole: return "whole number";
    case TKind::Decimal: return "decimal";
    case TKind::Date: return "date";
    case TKind::Time: return "time";
    case TKind::Pick: return "pick";
    case TKind::Check: return "check";
    }
    return "";
}

// What was typed into a field, and how it must come back.
struct TTyped
{
    TFieldPlace Place;
    int Column = -1;        // the grid column (in the first row), for a grid
    TKind Kind = TKind::Text;
    QString Shown;          // the field's text afterwards (the picked item for a pick)
    double Number = 0;      // whole number and decimal
    QDate Day;              // date
    bool Checked = false;   // check
};

QString NumberText(double AValue, bool AWhole)
{
    QString text = AWhole ? QString::number(qint64(AValue)) : QString::number(AValue, 'f', 1);
    return text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

double NumberOf(QString AText)
{
    AText.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double value = AText.trimmed().toDouble(&ok);
    return ok ? value : std::nan("");
}

// A valid number next to the current one, inside the bounds (none when AMax <= AMin).
double NextNumber(const QString &ACurrent, double AMin, double AMax, bool AWhole)
{
    const double step = AWhole ? 1 : 1.1;
    const bool bounded = AMax > AMin;
    double current = NumberOf(ACurrent);
    if (std::isnan(current))
        return bounded ? AMin + (AWhole ? 1 : 0.5) : (AWhole ? 3 : 2.5);
    double next = current + step;
    if (bounded && next > AMax)
        next = current - step;
    return AWhole ? std::round(next) : std::round(next * 10) / 10;
}

// The owner of a spin box's or combo's inner editor.
QWidget *Owner(QWidget *AField)
{
    QWidget *parent = AField->parentWidget();
    if (AField->objectName().startsWith(QLatin1String("qt_")) && parent
        && (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent)))
        return parent;
    return AField;
}

// Types (or picks) a valid value of the field's kind into AField, the AN-th field typed into;
// nothing for a field that is not one of those kinds or that cannot be edited.
std::optional<TTyped> TypeInto(QWidget *AField, const TFieldPlace &APlace, int AN)
{
    QWidget *field = Owner(AField);
    TTyped typed;
    typed.Place = APlace;
    if (auto *date = qobject_cast<TcxtvnDateEdit *>(field)) {
        if (date->isReadOnly())
            return std::nullopt;
        double day = 0;
        if (!TcxtvnDateEdit::TryParseDate(date->text(), day))
            day = DateFromQt(QDate(2020, 11, 2)).Value;
        day -= 1 + AN % 5;
        typed.Kind = TKind::Date;
        typed.Shown = TcxtvnDateEdit::DateText(day);
        typed.Day = DateToQt(TDate{day});
        Focus(date);
        SelectAllAndType(typed.Shown);
        return typed;
    }
    // A number next to the current one typed over the editor's text, with the editor's own
    // decimal separator.
    const auto typeNumber = [&typed](QWidget *AEditor, QString ACurrent, double AMin, double AMax, bool AWhole, QChar ASeparator) {
        const QChar ours = FormatSettings().DecimalSeparator;
        typed.Kind = AWhole ? TKind::Whole : TKind::Decimal;
        typed.Number = NextNumber(ACurrent.replace(ASeparator, ours), AMin, AMax, AWhole);
        typed.Shown = NumberText(typed.Number, AWhole).replace(ours, ASeparator);
        Focus(AEditor);
        SelectAllAndType(typed.Shown);
        return typed;
    };
    if (auto *spin = qobject_cast<TcxSpinEdit *>(field)) {
        if (spin->isReadOnly())
            return std::nullopt;
        return typeNumber(spin, spin->text(), spin->Properties()->MinValue, spin->Properties()->MaxValue,
                          spin->Properties()->ValueType == vtInt, FormatSettings().DecimalSeparator);
    }
    if (auto *spin = qobject_cast<QSpinBox *>(field))
        return typeNumber(spin, spin->text(), spin->minimum(), spin->maximum(), true, QLatin1Char('.'));
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(field))
        return typeNumber(spin, spin->text(), spin->minimum(), spin->maximum(), false, spin->locale().decimalPoint().at(0));
    if (auto *time = qobject_cast<QDateTimeEdit *>(field)) {
        if (time->isReadOnly())
            return std::nullopt;
        const bool hasDate = time->displayedSections() & QDateTimeEdit::DateSections_Mask;
        typed.Kind = hasDate ? TKind::Date : TKind::Time;
        Focus(time);
        if (hasDate) {
            const QDateTime value = time->dateTime().addDays(-(1 + AN % 5));
            typed.Shown = value.toString(time->displayFormat());
            typed.Day = value.date();
            Press(Qt::Key_Home);
            Type(typed.Shown);
            return typed;
        }
        // Hour and minute stepped with the arrow keys (a digit typed into a full section is
        // refused): an hour on, some minutes on or back.
        const QTime before = time->time();
        const int minutes = 1 + AN % 5;
        Press(Qt::Key_Home);
        Press(before.hour() < 23 ? Qt::Key_Up : Qt::Key_Down);
        Press(Qt::Key_End);
        Press(before.minute() + minutes <= 59 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, minutes);
        const QTime value(before.hour() < 23 ? before.hour() + 1 : before.hour() - 1,
                          before.minute() + minutes <= 59 ? before.minute() + minutes : before.minute() - minutes);
        typed.Shown = value.toString(time->displayFormat());
        return typed;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        if (edit->isReadOnly() || !edit->inputMask().isEmpty() || edit->echoMode() != QLineEdit::Normal)
            return std::nullopt;
        const QChar separator = FormatSettings().DecimalSeparator;
        if (auto *whole = qobject_cast<const QIntValidator *>(edit->validator()))
            return typeNumber(edit, edit->text(), whole->bottom(), whole->top(), true, separator);
        if (auto *decimal = qobject_cast<const QDoubleValidator *>(edit->validator()))
            return typeNumber(edit, edit->text(), decimal->bottom(), decimal->top(), false, separator);
        if (edit->validator() || edit->maxLength() < 8 || edit->objectName().startsWith(QLatin1String("qt_")))
            return std::nullopt;
        typed.Shown = QStringLiteral("Jt%1 Ok").arg(AN);
        Focus(edit);
        SelectAllAndType(typed.Shown);
        return typed;
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field)) {
        if (memo->isReadOnly())
            return std::nullopt;
        typed.Shown = QStringLiteral("Jt%1 note").arg(AN);
        Focus(memo);
        SelectAllAndType(typed.Shown);
        return typed;
    }
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        if (combo->isEditable() || qobject_cast<TcxCheckComboBox *>(combo) || combo->count() < 2)
            return std::nullopt;
        const bool last = combo->currentIndex() == combo->count() - 1;
        typed.Kind = TKind::Pick;
        Focus(combo);
        Press(last ? Qt::Key_Up : Qt::Key_Down);
        typed.Shown = combo->currentText();
        return typed;
    }
    if (auto *check = qobject_cast<QCheckBox *>(field)) {
        typed.Kind = TKind::Check;
        typed.Checked = !check->isChecked();
        Focus(check);
        Press(Qt::Key_Space);
        return typed;
    }
    return std::nullopt;
}

// The editable columns of a grid's first row, in the order shown.
QList<int> EditableColumns(TtvnGridView *AGrid)
{
    QList<int> columns;
    QAbstractItemModel *model = AGrid->model();
    if (!model || model->rowCount() == 0)
        return columns;
    for (int visual = 0; visual < AGrid->horizontalHeader()->count(); ++visual) {
        const int column = AGrid->horizontalHeader()->logicalIndex(visual);
        const Qt::ItemFlags flags = model->index(0, column).flags();
        if (AGrid->isColumnHidden(column) || !(flags & Qt::ItemIsEnabled))
            continue;
        if ((flags & Qt::ItemIsUserCheckable)
            || ((flags & Qt::ItemIsEditable) && AGrid->editTriggers() != QAbstractItemView::NoEditTriggers))
            columns << column;
    }
    return columns;
}

bool IsChecked(const QModelIndex &ACell)
{
    return ACell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// Types a valid value into the cell of AColumn in the grid's first row: a check is clicked
// (Space when the click missed its box), any other cell gets its editor by a double click,
// is typed into as a field of its kind and left with Enter.
std::optional<TTyped> TypeIntoCell(TtvnGridView *AGrid, int AColumn, const TFieldPlace &APlace, int AN)
{
    const QModelIndex cell = AGrid->model()->index(0, AColumn);
    std::optional<TTyped> typed;
    if (cell.flags() & Qt::ItemIsUserCheckable) {
        typed = TTyped{APlace, AColumn, TKind::Check};
        typed->Checked = !IsChecked(cell);
        ClickCell(AGrid, cell);
        if (IsChecked(cell) != typed->Checked)
            Press(Qt::Key_Space);
        return typed;
    }
    DoubleClickCell(AGrid, cell);
    QWidget *editor = QApplication::focusWidget();
    if (!editor || !AGrid->viewport()->isAncestorOf(editor))
        return std::nullopt;
    typed = TypeInto(editor, APlace, AN);
    if (!typed) {
        Press(Qt::Key_Escape);
        return std::nullopt;
    }
    typed->Column = AColumn;
    Press(Qt::Key_Return);
    return typed;
}

// What the field (or the cell of a grid field) shows differs from what was typed: the
// difference, or empty.
QString ShownDifference(QWidget *AField, const TTyped &ATyped)
{
    if (!AField)
        return QStringLiteral("the field is gone");
    QWidget *field = Owner(AField);
    QString shown;
    std::optional<bool> checked;
    if (ATyped.Column >= 0) {
        auto *grid = qobject_cast<TtvnGridView *>(field);
        if (!grid || !grid->model() || grid->model()->rowCount() == 0)
            return QStringLiteral("the grid is empty");
        const QModelIndex cell = grid->model()->index(0, ATyped.Column);
        shown = cell.data(Qt::DisplayRole).toString();
        if (ATyped.Kind == TKind::Check)
            checked = IsChecked(cell);
    } else if (auto *check = qobject_cast<QCheckBox *>(field)) {
        checked = check->isChecked();
    } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
        shown = combo->currentText();
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(field)) {
        shown = memo->toPlainText();
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field)) {
        shown = spin->text();
    } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        shown = edit->text();
    }
    if (checked)
        return *checked == ATyped.Checked ? QString() : QStringLiteral("the check is not as set");
    double day = 0;
    bool same = shown == ATyped.Shown;
    if (ATyped.Kind == TKind::Whole || ATyped.Kind == TKind::Decimal)
        same = std::fabs(NumberOf(shown) - ATyped.Number) < 1e-6
               || std::fabs(QString(shown).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() - ATyped.Number) < 1e-6;
    else if (ATyped.Kind == TKind::Date && !same)
        same = (TcxtvnDateEdit::TryParseDate(shown, day) && DateToQt(TDate{day}) == ATyped.Day)
               || QDate::fromString(shown, QStringLiteral("dd-MM-yyyy")) == ATyped.Day;
    return same ? QString() : QStringLiteral("shows \"%1\" for \"%2\"").arg(shown, ATyped.Shown);
}

// Whether a posted JSON value holds what was typed (picks and checks hold codes and flags the
// sweep cannot name: those are judged by the dialog opened again).
bool Holds(const QJsonValue &AValue, const TTyped &ATyped)
{
    if (AValue.isObject()) {
        for (const QJsonValue &member : AValue.toObject())
            if (Holds(member, ATyped))
                return true;
        return false;
    }
    if (AValue.isArray()) {
        for (const QJsonValue &item : AValue.toArray())
            if (Holds(item, ATyped))
                return true;
        return false;
    }
    switch (ATyped.Kind) {
    case TKind::Text:
        return AValue.toString() == ATyped.Shown;
    case TKind::Whole:
    case TKind::Decimal:
        return (AValue.isDouble() && std::fabs(AValue.toDouble() - ATyped.Number) < 1e-6)
               || (AValue.isString() && std::fabs(NumberOf(AValue.toString()) - ATyped.Number) < 1e-6);
    case TKind::Date:
        return AValue.isString() && AValue.toString().startsWith(ATyped.Day.toString(Qt::ISODate));
    case TKind::Time:
        return AValue.isString() && AValue.toString().contains(ATyped.Shown.left(5));
    case TKind::Pick:
    case TKind::Check:
        return true;
    }
    return false;
}

// The members of posted bodies by path ("2/Data/Name"), to tell what one field changed.
void Flatten(const QJsonValue &AValue, const QString &APath, QMap<QString, QJsonValue> &AMembers)
{
    if (AValue.isObject()) {
        const QJsonObject object = AValue.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            Flatten(it.value(), APath + QLatin1Char('/') + it.key(), AMembers);
    } else if (AValue.isArray()) {
        const QJsonArray array = AValue.toArray();
        for (int i = 0; i < array.size(); ++i)
            Flatten(array.at(i), APath + QLatin1Char('/') + QString::number(i), AMembers);
    } else {
        AMembers.insert(APath, AValue);
    }
}

QMap<QString, QJsonValue> Members(const QList<QJsonValue> &ABodies)
{
    QMap<QString, QJsonValue> members;
    for (int i = 0; i < ABodies.size(); ++i)
        Flatten(ABodies[i], QString::number(i), members);
    return members;
}

// The paths whose value differs between two sets of posted bodies.
QStringList ChangedMembers(const QList<QJsonValue> &ABefore, const QList<QJsonValue> &AAfter)
{
    const QMap<QString, QJsonValue> before = Members(ABefore);
    const QMap<QString, QJsonValue> after = Members(AAfter);
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key(), QJsonValue(QJsonValue::Undefined)) != it.value())
            changed << it.key();
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            changed << it.key();
    return changed;
}

QString MemberName(const QString &APath)
{
    return APath.section(QLatin1Char('/'), -1);
}

// Whether a member of that name is anywhere in AValue.
bool HasMember(const QJsonValue &AValue, const QString &AName)
{
    if (AValue.isObject()) {
        const QJsonObject object = AValue.toObject();
        if (object.contains(AName))
            return true;
        return std::any_of(object.begin(), object.end(), [&](const QJsonValue &AMember) { return HasMember(AMember, AName); });
    }
    if (AValue.isArray()) {
        const QJsonArray array = AValue.toArray();
        return std::any_of(array.begin(), array.end(), [&](const QJsonValue &AItem) { return HasMember(AItem, AName); });
    }
    return false;
}

// What a dialog shows of itself: its named controls that are visible and the hidden columns
// of its grids.
QStringList ViewOf(QWidget *AWindow)
{
    QStringList view;
    for (QWidget *widget : AWindow->findChildren<QWidget *>()) {
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (auto *grid = qobject_cast<QTableView *>(widget)) {
            QStringList hidden;
            for (int column = 0; grid->model() && column < grid->model()->columnCount(); ++column)
                if (grid->isColumnHidden(column))
                    hidden << QString::number(column);
            view << widget->objectName() + QLatin1Char(':') + hidden.join(QLatin1Char(','));
        }
        if (widget->isVisible())
            view << widget->objectName();
    }
    return view;
}

class TypedSweepTest : public TSweepTest
{
protected:
    QMap<TKind, int> Stored;   // fields typed into, saved and shown again, by kind
    QStringList Refused;
    QStringList NotStored;     // fields judged by rule ("dialog/field: why")

    // One try: what was typed, whether the save went through, what was posted, and per field
    // typed into what is wrong with it when the dialog is opened again (empty: stored and
    // shown).
    struct TTry
    {
        QList<TTyped> Typed;
        bool Saved = false;
        QList<QJsonValue> Posted;
        bool ViewChanged = false;    // typing showed or hid a grid column or a field
        QStringList Declined;        // questions answered with their default Cancel or No
        QList<QPair<TTyped, QString>> Results;
    };

    // Types into the fields at APlaces (those of a kind the sweep types), saves, and opens the
    // dialog again. With AUntouched it saves with nothing typed.
    TTry TypeAndSave(const TSweptDialog &ADialog, const QList<TFieldPlace> &APlaces, bool AUntouched = false)
    {
        TTry attempt;
        int from = 0;
        const qsizetype asked = FPresenter->Records.size();
        ADialog.Use([&](QWidget &AWindow) {
            for (const TFieldPlace &place : APlaces) {
                QWidget *field = ShowField(&AWindow, place);
                const QStringList view = ViewOf(&AWindow);
                const int n = int(attempt.Typed.size()) + place.Ordinal * 7;
                if (auto *grid = qobject_cast<TtvnGridView *>(field)) {
                    for (int column : EditableColumns(grid))
                        if (auto entry = TypeIntoCell(grid, column, place, n + column))
                            attempt.Typed << *entry;
                } else if (field) {
                    if (auto entry = TypeInto(field, place, n))
                        attempt.Typed << *entry;
                }
                attempt.ViewChanged = attempt.ViewChanged || ViewOf(&AWindow) != view;
            }
            QWidget *save = SaveButton(&AWindow);
            if ((attempt.Typed.isEmpty() && !AUntouched) || !save)
                return;
            from = RequestCount();
            Click(save);
            WaitForServerQuiet([this] { return RequestCount(); });
            attempt.Saved = !AWindow.isVisible();
        });
        for (qsizetype i = asked; i < FPresenter->Records.size(); ++i) {
            const auto &record = FPresenter->Records[i];
            if (record.Kind == TRecordingMessagePresenter::rkMessageDialog
                && (record.Request.DefaultButton == mdbCancel || record.Request.DefaultButton == mdbNo))
                attempt.Declined << record.Request.Message;
        }
        if (!attempt.Saved)
            return attempt;
        const QList<QJsonObject> all = Requests({}, {});
        for (int i = from; i < all.size(); ++i)
            if (all[i].value(QStringLiteral("verb")).toString() != QLatin1String("GET")) {
                attempt.Posted << BodyOf(all[i]);
                if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                    std::cout << QJsonDocument(BodyOf(all[i])).toJson(QJsonDocument::Compact).toStdString() << std::endl;
            }
        if (attempt.Typed.isEmpty())
            return attempt;
        ADialog.Use([&](QWidget &AWindow) {
            for (const TTyped &entry : std::as_const(attempt.Typed)) {
                QString fault = ShownDifference(ShowField(&AWindow, entry.Place), entry);
                if (fault.isEmpty()
                    && std::none_of(attempt.Posted.begin(), attempt.Posted.end(), [&](const QJsonValue &ABody) { return Holds(ABody, entry); }))
                    fault = QStringLiteral("\"%1\" was not posted").arg(entry.Shown);
                attempt.Results.append({entry, fault});
            }
        });
        return attempt;
    }

    // Whether the server keeps a member of that name anywhere.
    bool ServerKeeps(const QString &AName)
    {
        const QStringList names = Store().Names();
        return std::any_of(names.begin(), names.end(), [&](const QString &ADocument) { return HasMember(Store().Value(ADocument), AName); });
    }

    // Why a field typed alone (AAlone, after the untouched save ABaseline) that does not come
    // back is no lost value, by the rules above; empty when it is one.
    QString NotStoredBecause(const TTry &ABaseline, const TTry &AAlone, const TTyped &AEntry)
    {
        if (!ABaseline.Saved)
            return {};
        const QStringList changed = ChangedMembers(ABaseline.Posted, AAlone.Posted);
        if (changed.isEmpty()) {
            if (!AAlone.Declined.isEmpty())
                return QStringLiteral("declined: \"%1\"").arg(AAlone.Declined.first());
            return AAlone.ViewChanged ? QStringLiteral("a choice of view") : QString();
        }
        // The members the field set: those changed that hold what was set (others, such as a
        // time of change the server stamps, change with every save).
        const QMap<QString, QJsonValue> posted = Members(AAlone.Posted);
        QStringList names;
        for (const QString &path : changed) {
            const QJsonValue value = posted.value(path);
            const bool holds = AEntry.Kind == TKind::Check ? value.isBool() && value.toBool() == AEntry.Checked
                                                           : AEntry.Kind != TKind::Pick && Holds(value, AEntry);
            if (holds && !names.contains(MemberName(path)))
                names << MemberName(path);
        }
        if (names.isEmpty())
            return {};
        for (const QString &name : std::as_const(names))
            if (ServerKeeps(name))
                return {};
        return QStringLiteral("an action on saving, posted as %1").arg(names.join(QStringLiteral(", ")));
    }

    void Sweep(const TSweptDialog &ADialog)
    {
        const std::string name = ADialog.Name.toStdString();
        QList<TFieldPlace> places;
        ADialog.Use([&](QWidget &AWindow) {
            for (const TFieldPlace &place : FieldsOf(&AWindow))
                if (!KnownFaults().contains(ADialog.Name + QLatin1Char('/') + place.Name))
                    places << place;
        });
        // All together first; what did not come back, or all when the save was refused, alone.
        const TTry together = TypeAndSave(ADialog, places);
        QList<TFieldPlace> again;
        for (const TTyped &entry : together.Typed)
            if (!together.Saved)
                again << entry.Place;
        for (const auto &[entry, fault] : together.Results) {
            if (fault.isEmpty())
                Stored[entry.Kind]++;
            else
                again << entry.Place;
        }
        for (const TFieldPlace &place : std::as_const(again)) {
            // A field that did not come back is typed alone after a save with nothing typed,
            // to see what it alone changes in what is posted.
            const TTry baseline = together.Saved ? TypeAndSave(ADialog, {}, true) : TTry{};
            const TTry alone = TypeAndSave(ADialog, {place});
            if (!alone.Typed.isEmpty() && !alone.Saved)
                Refused << ADialog.Name + QLatin1Char('/') + place.Name;
            for (const auto &[entry, fault] : alone.Results) {
                const QString because = fault.isEmpty() ? QString() : NotStoredBecause(baseline, alone, entry);
                if (!because.isEmpty()) {
                    NotStored << ADialog.Name + QLatin1Char('/') + place.Name + QStringLiteral(": ") + because;
                    continue;
                }
                EXPECT_TRUE(fault.isEmpty()) << name << ": " << entry.Place.Name.toStdString()
                                             << (entry.Column >= 0 ? " column " + std::to_string(entry.Column) : std::string()) << " (" << KindName(entry.Kind)
                                             << ") " << fault.toStdString();
                if (fault.isEmpty())
                    Stored[entry.Kind]++;
            }
        }
    }
};

TEST_F(TypedSweepTest, WhatIsTypedIntoAnyFieldIsStoredAndShownAgain)
{
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) {
        if (!ADialog.Screen)
            Sweep(ADialog);
    });
    for (auto it = Stored.cbegin(); it != Stored.cend(); ++it)
        std::cout << "[ STORED   ] " << it.value() << " " << KindName(it.key()) << " fields\n";
    for (const QString &refused : std::as_const(Refused))
        std::cout << "[ REFUSED  ] " << refused.toStdString() << '\n';
    for (const QString &field : std::as_const(NotStored))
        std::cout << "[ NOT KEPT ] " << field.toStdString() << '\n';
    // The sweep typed and saved every kind, not only looked.
    for (TKind kind : {TKind::Text, TKind::Whole, TKind::Date, TKind::Time, TKind::Pick, TKind::Check})
        EXPECT_GT(Stored.value(kind), 0) << KindName(kind);
}

} // namespace
