// Typed edits are never dropped by switching the shown record unasked, in every dialog and
// screen: on each page a value is typed into the record (an editable grid cell, else a text
// field), then every control that can show another record is used once: each combo box and
// date editor outside the record's pages (one arrow key, another date typed) and the
// navigator's buttons. Either the typed value is still there, or a question was asked; the
// answer that keeps (Cancel, else No) keeps the record and the typed value, and the answer
// that goes on (Yes, else OK) shows the other record.

#include "journey/DialogSweep.h"

#include "cxtvnDateEdit.h"
#include "tvnGridView.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"
#include "uPlatformTypes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include <iostream>

namespace {

using namespace Journey;

// Dialogs or screens with a switch fault of their own: name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults;
    return faults;
}

// Records every box; a question (two buttons or more) is answered as the sweep says: keep
// (Cancel, else No) or go on (Yes, else OK).
class TSwitchPresenter : public TRecordingMessagePresenter
{
public:
    bool Keep = true;
    int Questions = 0;
    QString LastQuestion;

    int MessageDialog(const TMessageDialogRequest &ARequest) override
    {
        TRecordingMessagePresenter::MessageDialog(ARequest);
        if (ARequest.Buttons.size() < 2)
            return MessageDialogButtonResult(ARequest.DefaultButton);
        ++Questions;
        LastQuestion = ARequest.Message;
        const auto has = [&ARequest](TMessageDialogButton AButton) { return ARequest.Buttons.contains(AButton); };
        if (Keep)
            return has(mdbCancel) ? mrCancel : has(mdbNo) ? mrNo : MessageDialogButtonResult(ARequest.DefaultButton);
        return has(mdbYes) ? mrYes : mrOk;
    }
};

bool Inside(QWidget *AWidget, QWidget *AWindow, const std::function<bool(QWidget *)> &AKind)
{
    for (QWidget *parent = AWidget->parentWidget(); parent && parent != AWindow; parent = parent->parentWidget())
        if (AKind(parent))
            return true;
    return false;
}

bool InItemView(QWidget *AWidget, QWidget *AWindow)
{
    return Inside(AWidget, AWindow, [](QWidget *AParent) { return qobject_cast<QAbstractItemView *>(AParent) != nullptr; });
}

// On a page of tabs the user switches between: a field of the record, not a switch of it.
bool OnPages(QWidget *AWidget, QWidget *AWindow)
{
    return Inside(AWidget, AWindow, [](QWidget *AParent) {
        auto *tabs = qobject_cast<QTabWidget *>(AParent);
        return tabs && tabs->count() > 1 && tabs->tabBar()->isVisible();
    });
}

bool Usable(QWidget *AWidget, QWidget *AWindow)
{
    return AWidget->isVisible() && AWidget->isEnabled() && AWidget->window() == AWindow->window()
           && AWindow->isAncestorOf(AWidget);
}

// The controls of AWindow that may show another record.
QList<QWidget *> Switches(QWidget *AWindow)
{
    QList<QWidget *> switches;
    for (QWidget *widget : AWindow->findChildren<QWidget *>()) {
        if (!Usable(widget, AWindow) || InItemView(widget, AWindow) || OnPages(widget, AWindow))
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->count() > 1)
            switches << widget;
        else if (auto *date = qobject_cast<TcxtvnDateEdit *>(widget); date && !date->isReadOnly())
            switches << widget;
        else if (qobject_cast<QAbstractButton *>(widget)
                 && QStringList{QStringLiteral("btnPrior"), QStringLiteral("btnNext")}.contains(widget->objectName()))
            switches << widget;
    }
    return switches;
}

// Everything AWindow shows that a user typed text could be in: its text fields and open cell
// editors, and the cells of its grids.
bool Shows(QWidget *AWindow, const QString &AText)
{
    for (QLineEdit *edit : AWindow->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->text().contains(AText))
            return true;
    for (QAbstractItemView *view : AWindow->findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *model = view->model();
        if (!model || !view->isVisible())
            continue;
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                if (model->index(row, column).data().toString().contains(AText))
                    return true;
    }
    return false;
}

// Types AText into the record shown on the current page: the first editable grid cell that
// takes it, else the first plain text field. False when the page has no such field.
bool TypeIntoRecord(QWidget *AWindow, const QString &AText, QString &AWhere)
{
    for (TtvnGridView *grid : AWindow->findChildren<TtvnGridView *>()) {
        if (!Usable(grid, AWindow) || !grid->model() || grid->model()->rowCount() == 0)
            continue;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QModelIndex cell = grid->model()->index(0, column);
            if (grid->isColumnHidden(column) || !(cell.flags() & Qt::ItemIsEditable))
                continue;
            Focus(grid);
            ClickCell(grid, cell);
            Press(Qt::Key_F2);
            if (!WaitUntil([grid] { return grid->IsEditing(); }, 500))
                continue;
            if (!qobject_cast<QLineEdit *>(Focused())) {
                Press(Qt::Key_Escape);
                continue;
            }
            SelectAllAndType(AText);
            if (Shows(AWindow, AText)) {
                AWhere = grid->objectName() + QStringLiteral(" column ") + grid->model()->headerData(column, Qt::Horizontal).toString();
                return true;
            }
            Press(Qt::Key_Escape);
        }
    }
    for (QLineEdit *edit : AWindow->findChildren<QLineEdit *>()) {
        if (!Usable(edit, AWindow) || edit->isReadOnly() || edit->validator() || !edit->inputMask().isEmpty()
            || edit->echoMode() != QLineEdit::Normal || edit->maxLength() < 8 || InItemView(edit, AWindow)
            || qobject_cast<QComboBox *>(edit->parentWidget()) || qobject_cast<QAbstractSpinBox *>(edit->parentWidget())
            || qobject_cast<TcxtvnDateEdit *>(edit) || edit->objectName().contains(QLatin1String("Search"), Qt::CaseInsensitive)
            || !(edit->focusPolicy() & Qt::TabFocus))
            continue;
        Focus(edit);
        SelectAllAndType(AText);
        if (edit->text().contains(AText)) {
            AWhere = edit->objectName();
            return true;
        }
    }
    return false;
}

// What the switch shows now: the combo's item, the date, or nothing for a button.
QString ValueOf(QWidget *ASwitch)
{
    if (auto *combo = qobject_cast<QComboBox *>(ASwitch))
        return combo->currentText();
    if (auto *date = qobject_cast<TcxtvnDateEdit *>(ASwitch))
        return date->text();
    return {};
}

// Uses the switch once, as a user does.
void Use(QWidget *ASwitch)
{
    if (auto *combo = qobject_cast<QComboBox *>(ASwitch)) {
        Focus(combo);
        Press(combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
    } else if (auto *date = qobject_cast<TcxtvnDateEdit *>(ASwitch)) {
        const double day = date->HasDate() ? date->Date() : DateFromQt(QDate(2026, 12, 1)).Value;
        Focus(date);
        SelectAllAndType(TcxtvnDateEdit::DateText(day - 7));
        Press(Qt::Key_Tab);
    } else {
        Click(ASwitch);
    }
    QCoreApplication::processEvents();
}

} // namespace

class SwitchSweepTest : public TSweepTest
{
protected:
    void SetUp() override
    {
        TSweepTest::SetUp();
        FSwitchPresenter = std::make_shared<TSwitchPresenter>();
        FSwitchScope = std::make_unique<TMessagePresenterScope>(FSwitchPresenter);
    }
    void TearDown() override
    {
        FSwitchScope.reset();
        TSweepTest::TearDown();
    }

    // Every switch of AWindow with the record of the current page typed into. Returns the
    // switches that asked.
    int CheckSwitches(QWidget *AWindow, const QString &APage)
    {
        int asked = 0;
        const QList<QWidget *> switches = Switches(AWindow);
        for (int i = 0; i < switches.size(); ++i) {
            QPointer<QWidget> control = switches[i];
            if (!control || !Usable(control, AWindow))
                continue;
            const QString name = control->objectName();
            SCOPED_TRACE((APage + QStringLiteral(", switch ") + name).toStdString());
            const QString typed = QStringLiteral("Wissel%1x").arg(i);
            QString where;
            if (!TypeIntoRecord(AWindow, typed, where)) {
                // Nothing shown yet to type into (no company chosen, say): the switch shows one.
                Use(control);
                WaitForServerQuiet([this] { return RequestCount(); });
                if (!control || !TypeIntoRecord(AWindow, typed, where))
                    continue;
            }
            SCOPED_TRACE(("typed into " + where).toStdString());
            if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                std::cout << "  " << APage.toStdString() << ": " << name.toStdString() << " with " << where.toStdString() << std::endl;
            const QString before = ValueOf(control);
            FSwitchPresenter->Keep = true;
            const int questions = FSwitchPresenter->Questions;
            Use(control);
            WaitForServerQuiet([this] { return RequestCount(); });
            if (!control)
                return asked;
            if (FSwitchPresenter->Questions == questions) {
                EXPECT_TRUE(Shows(AWindow, typed)) << "the typed value went with the switch, unasked";
                continue;
            }
            ++asked;
            const QString question = FSwitchPresenter->LastQuestion;
            SCOPED_TRACE(("asked: " + question).toStdString());
            EXPECT_TRUE(Shows(AWindow, typed)) << "kept, yet the typed value is gone";
            EXPECT_EQ(ValueOf(control), before) << "kept, yet the switch shows another record";
            // Going on shows the other record.
            FSwitchPresenter->Keep = false;
            Use(control);
            WaitForServerQuiet([this] { return RequestCount(); });
            FSwitchPresenter->Keep = true;
            if (!control)
                return asked;
            EXPECT_GT(FSwitchPresenter->Questions, questions + 1) << "asked once, not again";
            EXPECT_FALSE(Shows(AWindow, typed)) << "went on, yet the typed value is still shown";
        }
        return asked;
    }

    std::shared_ptr<TSwitchPresenter> FSwitchPresenter;
    std::unique_ptr<TMessagePresenterScope> FSwitchScope;
};

TEST_F(SwitchSweepTest, EverySwitchOfTheShownRecordAsksBeforeTypedEditsAreLost)
{
    QStringList withSwitches;
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) {
        int asked = 0;
        const bool used = ADialog.Use([&](QWidget &AWindow) {
            QPointer<QWidget> window(&AWindow);
            ForEachPage(&AWindow, [&](const QString &ATabs, int APage) {
                if (window)
                    asked += CheckSwitches(window, ATabs + QLatin1Char(' ') + QString::number(APage));
            });
        });
        EXPECT_TRUE(used) << ADialog.Name.toStdString() << " did not open";
        if (asked > 0)
            withSwitches << ADialog.Name;
    });
    std::cout << "asked before a switch: " << withSwitches.join(QStringLiteral(", ")).toStdString() << '\n';
    // The screens and dialogs known to show one record and offer another are among them.
    if (qEnvironmentVariableIsSet("KRD_SWEEP_ONLY"))
        return;
    for (const QString &name :
         {QStringLiteral("TfrmEditCompanies"), QStringLiteral("Batch entry sampling"), QStringLiteral("TFrmClientFarms")})
        EXPECT_TRUE(withSwitches.contains(name)) << name.toStdString();
}
