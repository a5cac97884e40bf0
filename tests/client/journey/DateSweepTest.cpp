// A date typed as the grids show dates is that date: every date editor of every dialog and
// screen the program registers, and every date cell of their grids, takes "01-12-2026",
// "1-12-2026" and "01122026" as the first of December, also when it held another date before
// (a minus typed inside the text separates; it does not step the date back a day).

#include "journey/DialogSweep.h"

#include "cxtvnDateEdit.h"
#include "tvnGridView.h"
#include "uPlatformTypes.h"

#include <QDateTimeEdit>
#include <QPointer>

#include <iostream>

namespace {

using namespace Journey;

// Dialogs (launcher name), screens (class name) or editors ("name/editor") with a fault of
// their own that this check finds, left out until it is mended: name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults;
    return faults;
}

// The ways a user types ADay: as the grids show it, without leading zeros, without separators.
QStringList TypedForms(const QDate &ADay)
{
    return {ADay.toString(QStringLiteral("dd-MM-yyyy")), ADay.toString(QStringLiteral("d-M-yyyy")),
            ADay.toString(QStringLiteral("ddMMyyyy"))};
}

// The first of December 2026, or the day next to the edit's bound when that day is outside it.
QDate DayFor(TcxtvnDateEdit *AEdit)
{
    double day = DateFromQt(QDate(2026, 12, 1)).Value;
    const TcxtvnDateEditProperties *p = AEdit->Properties();
    if (p->MinDate != 0 && day < p->MinDate)
        day = p->MinDate + 1;
    if (p->MaxDate != 0 && day > p->MaxDate)
        day = p->MaxDate - 1;
    return krd::DayNumberDate(day);
}

bool Editable(TcxtvnDateEdit *AEdit)
{
    return AEdit->isVisible() && AEdit->isEnabled() && !AEdit->isReadOnly() && !AEdit->Properties()->ReadOnly;
}

// The ways a user types a date and time: as the grids show it, and without leading zeros.
QStringList TypedDateTimeForms(const QDateTime &AMoment)
{
    return {AMoment.toString(QStringLiteral("dd-MM-yyyy HH:mm")), AMoment.toString(QStringLiteral("d-M-yyyy H:mm"))};
}

class DateSweepTest : public TSweepTest
{
protected:
    int FEdits = 0;
    int FCells = 0;
    int FDateTimes = 0;

    // A date-and-time editor: each form is typed over its whole text and the editor is left
    // with Tab; it holds that moment (a minus separates; it does not step the date).
    void CheckDateTimeEdit(const QString &AName, QDateTimeEdit *AEdit)
    {
        QPointer<QDateTimeEdit> edit(AEdit);
        ++FDateTimes;
        QDateTime moment(QDate(2026, 12, 1), QTime(5, 30));
        if (moment > AEdit->maximumDateTime() || moment < AEdit->minimumDateTime())
            moment = AEdit->maximumDateTime().addDays(-1);
        for (const QString &typed : TypedDateTimeForms(moment)) {
            if (!edit || !WaitUntil([&] { return !edit || (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()); }, 3000)
                || !edit)
                return;
            SCOPED_TRACE(AName.toStdString() + "/" + edit->objectName().toStdString() + " " + typed.toStdString());
            if (!Focus(edit))
                return;
            FPresenter->Answers.assign(4, mrOk);
            SelectAllAndType(typed);
            Press(Qt::Key_Tab);
            WaitForServerQuiet([this] { return RequestCount(); });
            FPresenter->Answers.clear();
            if (!edit)
                return;
            EXPECT_EQ(edit->dateTime(), moment) << "shown: " << edit->text().toStdString();
        }
    }

    // A date editor: it holds a date first (Home, as a user may have), then each form is
    // typed over its whole text and the editor is left with Tab.
    void CheckEdit(const QString &AName, TcxtvnDateEdit *AEdit)
    {
        QPointer<TcxtvnDateEdit> edit(AEdit);
        ++FEdits;
        for (const QString &typed : TypedForms(DayFor(AEdit))) {
            if (!edit || !WaitUntil([&] { return !edit || Editable(edit); }, 3000) || !edit)
                return;
            SCOPED_TRACE(AName.toStdString() + "/" + edit->objectName().toStdString() + " " + typed.toStdString());
            const QDate day = DayFor(edit);
            if (!Focus(edit))
                return;
            // A question the change of date raises (unsaved data on another day) is answered OK.
            FPresenter->Answers.assign(4, mrOk);
            if (!edit->HasDate())
                Press(Qt::Key_Home);
            SelectAllAndType(typed);
            Press(Qt::Key_Tab);
            WaitForServerQuiet([this] { return RequestCount(); });
            FPresenter->Answers.clear();
            if (!edit)
                return;
            EXPECT_EQ(krd::DayNumberDate(edit->Date()), day) << "shown: " << edit->text().toStdString();
            EXPECT_EQ(edit->text(), TcxtvnDateEdit::DateText(DateFromQt(day).Value));
        }
    }

    // The date cells of a grid's first row: each form is typed into the cell's editor (opened
    // with F2, its whole text selected) and taken with Enter.
    void CheckGrid(const QString &AName, TtvnGridView *AGrid)
    {
        QAbstractItemModel *model = AGrid->model();
        if (!model || model->rowCount() == 0)
            return;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(0, column);
            if (AGrid->isColumnHidden(column) || !(cell.flags() & Qt::ItemIsEditable))
                continue;
            SCOPED_TRACE(AGrid->objectName().toStdString() + " column " + std::to_string(column));
            ClickCell(AGrid, cell);
            if (!Focused())
                continue;   // a grid the keyboard does not edit in
            Press(Qt::Key_F2);
            auto *editor = qobject_cast<TcxtvnDateEdit *>(Focused());
            if (!editor) {
                if (AGrid->IsEditing())
                    Press(Qt::Key_Escape);
                continue;
            }
            const QDate day = DayFor(editor);
            Press(Qt::Key_Escape);
            ++FCells;
            const QString header = model->headerData(column, Qt::Horizontal).toString();
            for (const QString &typed : TypedForms(day)) {
                SCOPED_TRACE(AName.toStdString() + "/" + AGrid->objectName().toStdString() + "/" + header.toStdString() + " "
                             + typed.toStdString());
                ClickCell(AGrid, cell);
                Press(Qt::Key_F2);
                ASSERT_TRUE(qobject_cast<TcxtvnDateEdit *>(Focused()) != nullptr);
                SelectAllAndType(typed);
                Press(Qt::Key_Return);
                if (AGrid->IsEditing())
                    Press(Qt::Key_Escape);   // the next cell's editor, opened by Enter
                const QString shown = model->index(0, column).data(Qt::DisplayRole).toString();
                EXPECT_TRUE(shown == day.toString(QStringLiteral("dd-MM-yyyy"))
                            || shown == TcxtvnDateEdit::DateText(DateFromQt(day).Value))
                    << "shown: " << shown.toStdString();
            }
        }
    }

    // An editor of a known fault is printed as skipped.
    static bool Skipped(const QString &ADialog, const QWidget *AEdit)
    {
        const QString fault = KnownFaults().value(ADialog + QLatin1Char('/') + AEdit->objectName());
        if (fault.isEmpty())
            return false;
        std::cout << "[ SKIPPED  ] " << ADialog.toStdString() << '/' << AEdit->objectName().toStdString() << ": "
                  << fault.toStdString() << '\n';
        return true;
    }

    void Sweep(const TSweptDialog &ADialog)
    {
        const bool opened = ADialog.Use([&](QWidget &AWindow) {
            QList<QPointer<QWidget>> done;
            ForEachPage(&AWindow, [&](const QString &, int) {
                for (TcxtvnDateEdit *edit : AWindow.findChildren<TcxtvnDateEdit *>()) {
                    if (done.contains(edit) || edit->window() != AWindow.window() || !Editable(edit)
                        || qobject_cast<QAbstractItemView *>(edit->parentWidget() ? edit->parentWidget()->parentWidget() : nullptr))
                        continue;
                    done << edit;
                    if (Skipped(ADialog.Name, edit))
                        continue;
                    CheckEdit(ADialog.Name, edit);
                }
                for (QDateTimeEdit *edit : AWindow.findChildren<QDateTimeEdit *>()) {
                    if (done.contains(edit) || edit->window() != AWindow.window() || !edit->isVisible() || !edit->isEnabled()
                        || edit->isReadOnly() || !(edit->displayedSections() & QDateTimeEdit::DaySection))
                        continue;
                    done << edit;
                    if (Skipped(ADialog.Name, edit))
                        continue;
                    CheckDateTimeEdit(ADialog.Name, edit);
                }
                for (TtvnGridView *grid : AWindow.findChildren<TtvnGridView *>()) {
                    if (done.contains(grid) || grid->window() != AWindow.window() || !grid->isVisible() || !grid->isEnabled())
                        continue;
                    done << grid;
                    CheckGrid(ADialog.Name, grid);
                }
            });
        });
        EXPECT_TRUE(opened) << ADialog.Name.toStdString() << " did not open";
        WaitForServerQuiet([this] { return RequestCount(); });
    }
};

TEST_F(DateSweepTest, EveryDateEditorTakesTheDatesAsTyped)
{
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) { Sweep(ADialog); });
    std::cout << "[ SWEPT    ] " << FEdits << " date editors, " << FCells << " date cells of grids, " << FDateTimes
              << " date-and-time editors\n";
    // The sweep reached date editors, date cells of grids and date-and-time editors.
    EXPECT_GT(FEdits, 0);
    EXPECT_GT(FCells, 0);
    EXPECT_GT(FDateTimes, 0);
}

} // namespace
