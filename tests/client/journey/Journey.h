#pragma once
// User journeys: a real, shown dialog or screen driven only with the keyboard and the mouse,
// judged by what reached the stand-in server and what the screen then shows. Nothing here
// calls a screen's own setters or slots.
//
//   Finding     Child<T>(root, "name")        a control by its objectName (fails the test when missing)
//   Keyboard    Focus(root, "name")           gives the control the focus, as clicking into it does
//               Type("Els")                   key clicks into the focused control
//               Press(Qt::Key_Tab)            one key (with modifiers, AN times) to the focused control
//               SelectAllAndType("12")        Ctrl+A, then types over the old text
//               Focused()                     the control that has the focus now
//   Mouse       Click(root, "btnSave")        left click at the control's centre
//               ClickCell(grid, index)        click / double click at the cell's rectangle in the
//               DoubleClickCell(grid, index)  viewport (scrolled into view first)
//               Each click lands where a user's would: on the widget found at that point of the
//               screen (the top window there that takes the mouse, its child at that point), so
//               whatever lies on top of the target (a note, another window, an open editor)
//               takes it, as it would take the user's.
//               WidgetAt(widget, point)       the widget a click at that point of widget lands on
//               SourceCell(grid, row, code)   the view index of a grid model's row and item code
//   Waiting     WaitUntil(cond)               runs events until cond holds (false after the time)
//   Modals      TModalSteps steps;            answers dialogs that open on the way:
//               steps.WhenShown<TfrmEditFarm>([&](TfrmEditFarm &d) { ...; Click(&d, "btnSave"); });
//               ExecuteEditFarm(id, 0);       // blocks in exec(); the step runs inside it
//               EXPECT_TRUE(steps.AllRan());
//               A modal that stays open with no step waiting for it longer than the deadline
//               fails the test and is closed, so a stuck dialog never hangs the run.
//               Message boxes go through the recording presenter: queue answers in
//               FPresenter->Answers and read FPresenter->Records.
//   Server      TJourneyTest::Requests(verb, path), Changes() (every POST/PUT/PATCH/DELETE),
//               BodyOf(request), Store(); LateAnswer(verb, path, ms) a fault for AddFault;
//               CollectMember(json, key, found) every value of a member in a request's body
//
// TJourneyTest is the screen fixture (tabbed-document manager, fixed "today", recording
// presenter) with the rights, busy and style managers and every real dialog launcher installed.

#include "planning/ScreenTestSupport.h"

#include "uClient.RightsManager.h"

#include <QAbstractItemView>
#include <QTabWidget>
#include <QApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class TtvnGridView;

namespace Journey {

constexpr int DeadlineMs = 15000;

QWidget *FindChild(QWidget *ARoot, const QString &AName);

// A control of ARoot by objectName; nullptr (and a failure) when there is none of that class.
template <class T = QWidget>
T *Child(QWidget *ARoot, const QString &AName)
{
    auto *widget = qobject_cast<T *>(FindChild(ARoot, AName));
    if (!widget)
        ADD_FAILURE() << "no control " << AName.toStdString() << " of class " << T::staticMetaObject.className();
    return widget;
}

// What a key typed now reaches: the keyboard grabber, the open popup, else the focus widget.
QWidget *Focused();

bool Focus(QWidget *AWidget);
bool Focus(QWidget *ARoot, const QString &AName);
void Type(const QString &AText);
void Press(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier, int ATimes = 1);
void SelectAllAndType(const QString &AText);

void Click(QWidget *AWidget);
void Click(QWidget *ARoot, const QString &AName);
void ClickCell(QAbstractItemView *AGrid, const QModelIndex &AViewIndex);
void DoubleClickCell(QAbstractItemView *AGrid, const QModelIndex &AViewIndex);
QWidget *WidgetAt(QWidget *AWidget, const QPoint &APoint);
QModelIndex SourceCell(TtvnGridView *AGrid, int ASourceRow, int AItemCode);

bool WaitUntil(const std::function<bool()> &ACondition, int ATimeoutMs = DeadlineMs);

// The grid of ARoot named AName once it shows rows (a failure when it shows none in time).
TtvnGridView *LoadedGrid(QWidget *ARoot, const QString &AName);

// A fault that answers the first request of AVerb to APath ADelayMs late.
TStandInFault LateAnswer(const QByteArray &AVerb, const QString &APath, int ADelayMs);

// Every value of a member with the key AKey (regardless of case) anywhere in AValue.
void CollectMember(const QJsonValue &AValue, const QString &AKey, QList<QJsonValue> &AFound);

// Closes the shown dialog as a user would: Escape (twice: the first may only end an edit),
// then its Cancel button.
void CloseDialog(QWidget *ADialog);

// Steps that run once a modal dialog (or any window) of a class is shown, each inside the
// event loop of whatever is modal then. Each step runs once, on a window it has not run on.
// A step waiting longer than the deadline, and a modal with no step for it longer than the
// deadline, fail the test; the stray modal is closed so the run goes on.
class TModalSteps
{
public:
    explicit TModalSteps(int ADeadlineMs = DeadlineMs);
    ~TModalSteps();
    TModalSteps(const TModalSteps &) = delete;
    TModalSteps &operator=(const TModalSteps &) = delete;

    template <class T>
    void WhenShown(std::function<void(T &)> AStep)
    {
        Add(T::staticMetaObject.className(), [](QWidget *AWidget) { return qobject_cast<T *>(AWidget) != nullptr; },
            [AStep](QWidget &AWidget) { AStep(static_cast<T &>(AWidget)); });
    }
    // The next modal window whatever its class.
    void WhenAnyModalShown(std::function<void(QWidget &)> AStep);

    // True when every step has run (waits up to AWaitMs for those still waiting).
    bool AllRan(int AWaitMs = 0);
    // The modals closed because no step answered them (their window titles).
    const QStringList &StrayModals() const { return FStray; }

private:
    struct TStep
    {
        QString ClassName;
        std::function<bool(QWidget *)> Matches;
        std::function<void(QWidget &)> Run;
        std::unique_ptr<QTimer> Timer;
        bool Ran = false;
        bool Running = false;
    };
    void Add(const QString &AClassName, std::function<bool(QWidget *)> AMatches, std::function<void(QWidget &)> ARun);
    void Poll(TStep &AStep);
    void Watch();

    int FDeadlineMs;
    std::vector<std::unique_ptr<TStep>> FSteps;
    QList<QPointer<QWidget>> FStepped;    // windows a step has run (or runs) on
    QList<QPointer<QWidget>> FInStep;     // windows whose step is running now
    QTimer FWatch;
    QPointer<QWidget> FUnanswered;        // the modal seen with no step for it
    QElapsedTimer FUnansweredSince;
    QElapsedTimer FSince;
    QStringList FStray;
};

} // namespace Journey

class TJourneyTest : public TScreenTest
{
protected:
    void SetUp() override;
    void RegisterMoreManagers(TManagerContainer &AContainer) override;

    // Every request that changes something on the server, in order.
    QList<QJsonObject> Changes() const;
    // Every value of the member in the bodies of the requests that changed something.
    QList<QJsonValue> Posted(const QString &AKey) const;
    // Forgets the requests so far (the loading of a dialog, say).
    void ClearRequests();
    // As in the program: the main window reports what no screen handled, and a request waits
    // for its answer at most ADeadlineMs.
    void ReportFailuresAndWaitAtMost(int ADeadlineMs);
};

namespace Journey {

// Clicks the tab of APage in ATabs, where a user's click on it lands.
void ClickTab(QTabWidget *ATabs, QWidget *APage);

} // namespace Journey

class TfrmEditMPR;

namespace Journey {

// Opens the session AMPRID of farm AFarmID through its launcher, runs AStep on the shown dialog
// once its Save can be clicked, and closes the dialog (Escape, Cancel) when the step left it open.
void UseSession(qint64 AMPRID, qint64 AFarmID, const std::function<void(TfrmEditMPR &)> &AStep);

// An answer that never reaches the client: dropped before it is sent, or later than the
// client waits.
struct TLostAnswer
{
    const char *Name;
    int DelayMs;
    TStandInDelivery::TDrop Drop;
};
// Both ways, for a client that waits ADeadlineMs.
QList<TLostAnswer> LostAnswers(int ADeadlineMs);
// A fault that loses the answer of the first request of AVerb to APath as ALost does.
TStandInFault LostAnswer(const QByteArray &AVerb, const QString &APath, const TLostAnswer &ALost);

} // namespace Journey
