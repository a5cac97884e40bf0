// Keys typed before a question showed were meant for the window under it (the grid's next
// cell, a field): they answer no question, and an arrow key never moves onto another answer
// than the one the box offers. The question is the program's own message dialog, shown as on
// screen; the keys typed ahead reach whatever has the keyboard when the program gets to them.

#include "journey/DialogSweep.h"
#include "journey/OpenQuestion.h"

#include "fClient.EditMPRAnimals.h"
#include "tvnGridView.h"
#include "uMessageDialog.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QPointer>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <iostream>

namespace {

using namespace Journey;
using DS = TMPRAnimalDatasource;

QString Describe(QWidget *AWidget)
{
    return AWidget ? AWidget->objectName() + QLatin1Char(':') + QLatin1String(AWidget->metaObject()->className()) : QStringLiteral("nothing");
}

int &PendingTypeAhead()
{
    static int pending = 0;
    return pending;
}

// AKeys typed ahead: queued now, each reaches what has the keyboard when the program gets to it
// (a modal window shown meanwhile, as the platform gives it the keyboard).
void TypeAhead(const QList<Qt::Key> &AKeys)
{
    ++PendingTypeAhead();
    QMetaObject::invokeMethod(
        qApp,
        [AKeys] {
            for (Qt::Key key : AKeys) {
                QWidget *target = Focused();
                if (QWidget *modal = QApplication::activeModalWidget(); modal && (!target || target->window() != modal))
                    target = modal->focusWidget() ? modal->focusWidget() : modal;
                if (target)
                    QTest::keyClick(target, key);
            }
            --PendingTypeAhead();
        },
        Qt::QueuedConnection);
}

// Every question (a choice of Yes and No, or OK and Cancel) is the real message dialog; the keys
// of Keys are typed ahead of it. Once they were taken and the box stands, the arrow keys are
// pressed in it, and then the answer is clicked: the next queued one, else the default.
class TTypeAheadPresenter : public TRecordingMessagePresenter
{
public:
    QList<Qt::Key> Keys{Qt::Key_Up, Qt::Key_Left, Qt::Key_Return};
    bool Shown = true;   // false: answered at once, as the recording presenter does
    struct TOutcome
    {
        QString Question;
        bool Stood = false;        // still open once the keys typed ahead were taken
        bool DefaultKept = false;  // the default button kept the focus under the arrow keys
        QString FocusAfterArrows;
        int Result = 0;
        bool Unanswered = false;   // the test's own answer never closed it
    };
    QList<TOutcome> Outcomes;

    int MessageDialog(const TMessageDialogRequest &ARequest) override
    {
        if (!Shown || !TOpenQuestionPresenter::IsQuestion(ARequest))
            return TRecordingMessagePresenter::MessageDialog(ARequest);
        // Recorded, and the answer it is to get.
        const int wanted = TRecordingMessagePresenter::MessageDialog(ARequest);
        if (!Keys.isEmpty())
            TypeAhead(Keys);
        TOutcome outcome;
        outcome.Question = ARequest.Message;
        // A box opened from within this one (a key typed ahead reaching the window under it
        // before it showed) is its own watch's: this watch answers only its own box, on top.
        const int depth = ++FDepth;
        QElapsedTimer standing;
        QElapsedTimer open;
        open.start();
        QPointer<TMessageDialogForm> answered;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *box = qobject_cast<TMessageDialogForm *>(QApplication::activeModalWidget());
            if (answered) {
                // Clicked but still open: the click landed elsewhere. Closed here, so the run
                // goes on and the outcome says so, instead of waiting for ever.
                if (open.elapsed() > 5000) {
                    watch.stop();
                    outcome.Unanswered = true;
                    answered->done(mrCancel);
                }
                return;
            }
            if (open.elapsed() > 20000 && box && FDepth == depth) {
                watch.stop();
                outcome.Unanswered = true;
                box->done(mrCancel);
                return;
            }
            if (!box || !box->isVisible() || PendingTypeAhead() > 0 || FDepth != depth)
                return;
            if (!standing.isValid()) {
                standing.start();
                return;
            }
            if (standing.elapsed() < 150)
                return;
            outcome.Stood = true;
            int defaultIndex = int(ARequest.Buttons.indexOf(ARequest.DefaultButton));
            QPushButton *defaultButton = box->Buttons().value(defaultIndex);
            for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left})
                Press(key);
            outcome.DefaultKept = defaultButton && box->focusWidget() == defaultButton && defaultButton->isDefault();
            outcome.FocusAfterArrows = box->focusWidget() ? box->focusWidget()->property("text").toString() : QString();
            int answer = int(ARequest.Buttons.size()) - 1;
            for (int i = 0; i < ARequest.Buttons.size(); ++i)
                if (MessageDialogButtonResult(ARequest.Buttons[i]) == wanted)
                    answer = i;
            answered = box;
            open.restart();
            Click(box->Buttons().value(answer));
        });
        watch.start();
        outcome.Result = ExecuteMessageDialog(ARequest);
        watch.stop();
        --FDepth;
        Outcomes << outcome;
        return outcome.Result;
    }

private:
    int FDepth = 0;
};

template <class TBase>
class TTypeAheadTest : public TOwnPresenterTest<TBase, TTypeAheadPresenter>
{
protected:
    std::shared_ptr<TTypeAheadPresenter> &FBoxes = this->FOwnPresenter;
};

class TypeAheadJourneyTest : public TTypeAheadTest<TJourneyTest>
{
};

constexpr qint64 SessionID = 2;   // eight animals, two milkings each

// Batch entry: a yield typed into each of the eight rows, the cursor in "Orders"; Escape, then
// Up and Return meant for the grid are typed before the question shows. They answer nothing:
// the question stands until it is answered, Cancel keeps the rows, and Save posts all eight.
TEST_F(TypeAheadJourneyTest, KeysTypedBeforeTheDiscardQuestionShowedAnswerNothing)
{
    FBoxes->Keys.clear();   // typed by the journey itself
    QStringList typed;
    TModalSteps steps;
    steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
        TtvnGridView *grid = LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals"));
        ASSERT_NE(grid, nullptr);
        const int rows = grid->model()->rowCount();
        ASSERT_EQ(rows, 8);
        for (int row = 0; row < rows; ++row) {
            ClickCell(grid, SourceCell(grid, row, DS::icYield1));
            const QString yield = QString::number(20 + row);
            Type(yield);
            Press(Qt::Key_Return);
            if (grid->IsEditing())
                Press(Qt::Key_Escape);
            typed << yield;
        }
        ClickCell(grid, SourceCell(grid, rows - 1, DS::icOrders));
        ASSERT_FALSE(grid->IsEditing());
        ASSERT_EQ(grid->GridModel()->Column(grid->MapToSource(grid->currentIndex()).column()).ItemCode, int(DS::icOrders));

        FPresenter->Answers = {mrCancel};
        TypeAhead({Qt::Key_Up, Qt::Key_Return});
        Press(Qt::Key_Escape);
        ASSERT_EQ(FBoxes->Outcomes.size(), 1) << Messages().join(QLatin1Char('|')).toStdString() << " focus "
                                              << (Focused() ? Focused()->objectName().toStdString() : std::string("none"))
                                              << " shown " << ADialog.isVisible();
        EXPECT_EQ(FBoxes->Outcomes[0].Question, QStringLiteral("This will discard any unsaved data on this date!"));
        EXPECT_TRUE(FBoxes->Outcomes[0].Stood) << "the keys typed ahead answered the question";
        EXPECT_FALSE(FBoxes->Outcomes[0].Unanswered) << "the click on the answer did not close the question";
        EXPECT_TRUE(FBoxes->Outcomes[0].DefaultKept) << "an arrow key moved the focus to "
                                                     << FBoxes->Outcomes[0].FocusAfterArrows.toStdString();
        EXPECT_EQ(FBoxes->Outcomes[0].Result, mrCancel);
        ASSERT_TRUE(ADialog.isVisible()) << "the rows were dropped";

        FPresenter->Answers = {mrYes, mrNo};   // saved with the rows unconfirmed
        FBoxes->Shown = false;
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }, 5000))
            << Messages().join(QLatin1Char('|')).toStdString() << " hit "
            << Describe(WidgetAt(ADialog.btnSave, ADialog.btnSave->rect().center())).toStdString();
        if (ADialog.isVisible())
            ADialog.done(mrCancel);
    });
    ExecuteEditMPRAnimals(SessionID, {}, {});
    EXPECT_TRUE(steps.AllRan());

    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/animals"));
    ASSERT_EQ(posts.size(), 1);
    QStringList posted;
    for (const QJsonValue &row : BodyOf(posts.first()).value(QStringLiteral("Yields")).toArray())
        for (const QJsonValue &yield : row.toObject().value(QStringLiteral("Yields")).toArray())
            if (yield.toObject().value(QStringLiteral("Milking")).toInt() == 1)
                posted << QString::number(yield.toObject().value(QStringLiteral("Yield")).toDouble());
    for (const QString &yield : std::as_const(typed))
        EXPECT_TRUE(posted.contains(QString::number(yield.toDouble() / 10))) << yield.toStdString() << " (tenths) was not posted";
}

// ------------------------------------------------------------------------------------------

// Dialogs or screens with a fault of their own that this check finds: name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults;
    return faults;
}

bool Clickable(QWidget *AWidget)
{
    return AWidget && AWidget->isVisible() && AWidget->isEnabled();
}

class TypeAheadSweepTest : public TTypeAheadTest<TSweepTest>
{
protected:
    void Quiet() { WaitForServerQuiet([this] { return RequestCount(); }, 250); }
};

// Every question of every dialog and screen that drops or keeps data (closing with typed input,
// Cancel, switching the record, a delete, a save's confirmation), with keys typed before it
// showed: the question stands until it is answered, and the arrow keys leave the focus on the
// answer it offers.
TEST_F(TypeAheadSweepTest, KeysTypedBeforeAQuestionShowedAnswerNothing)
{
    QStringList asked;
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) {
        const int before = int(FBoxes->Outcomes.size());
        ADialog.Use([&](QWidget &AWindow) {
            QPointer<QWidget> window(&AWindow);
            // Something typed on every page (a text field, a grid's cell), then every button
            // but Save and Cancel with a row of each grid focused (a delete, a switch), then
            // Save; closing the window (after this) asks about what was typed.
            VisitPages(&AWindow, [&](const QString &, int) {
                for (const TFieldPlace &place : FieldsOf(window)) {
                    QWidget *field = ShowField(window, place);
                    if (qobject_cast<QLineEdit *>(field) && !static_cast<QLineEdit *>(field)->isReadOnly()) {
                        if (Focus(field))
                            Type(QStringLiteral("7"));
                        break;
                    }
                }
                QStringList clicked;
                for (int attempt = 0; attempt < 40 && window; ++attempt) {
                    QPushButton *next = nullptr;
                    for (QPushButton *button : window->findChildren<QPushButton *>()) {
                        static const QRegularExpression closing(QStringLiteral("^btn(Save|Ok|Cancel|Close)$"),
                                                                QRegularExpression::CaseInsensitiveOption);
                        if (button->window() == window->window() && window->isAncestorOf(button) && Clickable(button)
                            && !button->objectName().isEmpty() && !button->menu() && !closing.match(button->objectName()).hasMatch()
                            && !clicked.contains(button->objectName())) {
                            next = button;
                            break;
                        }
                    }
                    if (!next)
                        break;
                    clicked << next->objectName();
                    for (QAbstractItemView *grid : window->findChildren<QAbstractItemView *>())
                        if (Clickable(grid) && grid->window() == window->window() && grid->model() && grid->model()->rowCount() > 0
                            && grid->model()->columnCount() > 0) {
                            ClickCell(grid, grid->model()->index(0, 0));
                            break;
                        }
                    if (window && Clickable(next)) {
                        Click(next);
                        Quiet();
                    }
                }
            });
            if (window)
                if (QWidget *save = SaveButton(window)) {
                    Click(save);
                    Quiet();
                }
        });
        for (int i = before; i < FBoxes->Outcomes.size(); ++i) {
            const auto &outcome = FBoxes->Outcomes[i];
            asked << ADialog.Name + QStringLiteral(": ") + outcome.Question;
            EXPECT_FALSE(outcome.Unanswered) << ADialog.Name.toStdString() << ": the click on the answer did not close \""
                                             << outcome.Question.toStdString() << "\"";
            EXPECT_TRUE(outcome.Stood) << ADialog.Name.toStdString() << ": keys typed ahead answered \""
                                       << outcome.Question.toStdString() << "\"";
            EXPECT_TRUE(outcome.DefaultKept) << ADialog.Name.toStdString() << ": an arrow key in \"" << outcome.Question.toStdString()
                                             << "\" moved the focus to " << outcome.FocusAfterArrows.toStdString();
        }
    });
    if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
        for (const QString &question : std::as_const(asked))
            std::cout << "  asked " << question.toStdString() << std::endl;
    EXPECT_FALSE(asked.isEmpty()) << "no question was asked";
}

} // namespace
