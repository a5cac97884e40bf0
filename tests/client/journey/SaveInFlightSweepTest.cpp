// Every dialog and screen of the registries with its save slowed: Escape, Cancel, the close
// box (a screen: its tab's close) and typing into a field while the save runs close nothing,
// every request the save sends without them is still sent, and a character typed meanwhile is
// either not taken or still on screen (or asked about) after the answer.

#include "journey/DialogSweep.h"

#include "Shared.TDIManager.Intf.h"
#include "uStandInServer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <iostream>

namespace {

using namespace Journey;

constexpr int SlowMs = 2500;
// Time enough after the click for a user's keys while the answer is still held back.
constexpr int ActMs = 1500;

class SaveInFlightSweepTest : public TSweepTest
{
protected:
    // The (verb, path) of every change sent since the requests were cleared.
    QStringList ChangesSent() const
    {
        QStringList sent;
        for (const QJsonObject &change : Changes())
            sent << change.value(QStringLiteral("verb")).toString() + QLatin1Char(' ') + change.value(QStringLiteral("path")).toString();
        return sent;
    }
    // The first change of each verb answers late; a later step of the save goes at once.
    void SlowFirstChange()
    {
        for (const char *verb : {"POST", "PUT", "PATCH", "DELETE"})
            Server().AddFault(LateAnswer(verb, {}, SlowMs));
    }
    // Waits until the server had no request for a while and no change is held back any more.
    void WaitForAnswers(const QElapsedTimer &ASince)
    {
        while (ASince.elapsed() < SlowMs + 300)
            QTest::qWait(50);
        WaitForServerQuiet([this] { return RequestCount(); }, 400, 8000);
    }
    int Questions() const
    {
        int asked = 0;
        for (const auto &record : FPresenter->Records)
            asked += record.Kind == TRecordingMessagePresenter::rkMessageDialog && record.Request.DlgType == mtConfirmation;
        return asked;
    }
};

// The first text field of the window a user can type into now.
QWidget *TextField(QWidget &AWindow)
{
    for (QWidget *widget : AWindow.findChildren<QWidget *>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != AWindow.window())
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(widget); line && !line->isReadOnly() && line->echoMode() == QLineEdit::Normal)
            return line;
        if (auto *text = qobject_cast<QPlainTextEdit *>(widget); text && !text->isReadOnly())
            return text;
    }
    return nullptr;
}

QString TextOf(QWidget *AField)
{
    if (auto *line = qobject_cast<QLineEdit *>(AField))
        return line->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(AField))
        return text->toPlainText();
    return {};
}

// A closed screen's tab is gone and the screen hidden, to be freed.
bool StillOpen(const QPointer<QWidget> &AWindow)
{
    return AWindow && AWindow->isVisible() && !AWindow->property("TDIClosed").toBool();
}

TEST_F(SaveInFlightSweepTest, NothingClosesWhileASaveRunsAndNothingTypedMeanwhileIsLost)
{
    int checked = 0;
    ForEachSweptDialog({}, [&](const TSweptDialog &ADialog) {
        // What the save sends when nothing comes between.
        QStringList expected;
        bool saved = false;
        ADialog.Use([&](QWidget &AWindow) {
            QWidget *save = SaveButton(&AWindow);
            if (!save)
                return;
            ClearRequests();
            Click(save);
            WaitForServerQuiet([this] { return RequestCount(); }, 400, 8000);
            expected = ChangesSent();
            saved = !expected.isEmpty();
        });
        if (!saved) {
            std::cout << "[          ] " << ADialog.Name.toStdString() << ": its save sends nothing\n";
            return;
        }

        bool inFlight = false;
        bool stayed = true;
        QString typed;           // the field's text after the key, when it took it
        bool keptOrAsked = true;
        ADialog.Use([&](QWidget &AWindow) {
            QPointer<QWidget> window(&AWindow);
            QWidget *save = SaveButton(&AWindow);
            if (!save)
                return;
            QPointer<QWidget> field(TextField(AWindow));
            const QString before = field ? TextOf(field) : QString();
            FPresenter->Records.clear();
            ClearRequests();
            SlowFirstChange();
            QElapsedTimer since;
            since.start();
            Click(save);
            // A save that kept the program waiting for its answer leaves nothing to do meanwhile.
            WaitUntil([&] { return !Changes().isEmpty() || !StillOpen(window); }, ActMs);
            inFlight = !Changes().isEmpty() && since.elapsed() < ActMs && StillOpen(window);
            if (!inFlight) {
                WaitForAnswers(since);
                Server().ClearFaults();
                return;
            }
            Press(Qt::Key_Escape);
            stayed = stayed && StillOpen(window);
            if (auto *cancel = window ? window->findChild<QPushButton *>(QStringLiteral("btnCancel")) : nullptr;
                cancel && cancel->isVisible())
                QTest::mouseClick(cancel, Qt::LeftButton, Qt::NoModifier, cancel->rect().center());
            stayed = stayed && StillOpen(window);
            if (window && ADialog.Screen)
                GetTDIManager()->CloseForm(window);
            else if (window)
                window->close();
            QCoreApplication::processEvents();
            stayed = stayed && StillOpen(window);
            if (field && field->isVisible()) {
                QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
                if (QWidget *target = Focused())
                    QTest::keyClicks(target, QStringLiteral("7"));
                if (field && TextOf(field) != before)
                    typed = TextOf(field);
            }
            stayed = stayed && StillOpen(window);
            EXPECT_LT(since.elapsed(), SlowMs) << "the checks ran after the answer";
            const int asked = Questions();
            WaitForAnswers(since);
            Server().ClearFaults();
            if (!typed.isEmpty())
                keptOrAsked = Questions() > asked || (StillOpen(window) && field && TextOf(field) == typed);
        });
        if (!inFlight)
            return;
        ++checked;
        EXPECT_TRUE(stayed) << ADialog.Name.toStdString() << ": closed while its save ran";
        EXPECT_EQ(ChangesSent(), expected) << ADialog.Name.toStdString() << ": not every step of the save was sent";
        EXPECT_TRUE(keptOrAsked) << ADialog.Name.toStdString() << ": \"" << typed.toStdString()
                                 << "\", typed while it saved, was dropped without a word";
    });
    EXPECT_GT(checked, 0) << "no save ran while the user acted";
}

} // namespace
