#include "journey/Journey.h"

#include "RestServer.ActionManager.h"
#include "fClient.EditMPR.h"
#include "tvnGridModel.h"
#include "uClient.BusyManager.h"
#include "uClient.StyleManager.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.ScreenRest.h"

#include <QDialog>
#include <QTabBar>
#include <QWindow>

namespace Journey {

QWidget *FindChild(QWidget *ARoot, const QString &AName)
{
    if (!ARoot)
        return nullptr;
    // findChild() searches descendants only, so the root has to be compared by itself.
    if (ARoot->objectName() == AName)
        return ARoot;
    return ARoot->findChild<QWidget *>(AName);
}

QWidget *Focused()
{
    if (QWidget *grabber = QWidget::keyboardGrabber())
        return grabber;
    // An open popup takes the keys although focusWidget() may still name a control beneath it, so
    // it is asked first.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    // With no focus widget the window itself gets the key, so that Escape can still reach a modal
    // dialog.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool Focus(QWidget *AWidget)
{
    // Silent, because Child() has already recorded the missing control for the overload that takes
    // a name.
    if (!AWidget)
        return false;
    if (!AWidget->isVisible() || !AWidget->isEnabled()) {
        ADD_FAILURE() << AWidget->objectName().toStdString() << " cannot take the focus (hidden or disabled)";
        return false;
    }
    // A widget in an inactive window does not become the application's focus widget, so the window
    // is activated first and the events are run before the result is read.
    AWidget->window()->activateWindow();
    AWidget->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QWidget *focus = QApplication::focusWidget();
    // A composite control may pass the focus to a child or to its focus proxy; both count as
    // success.
    const bool focused = focus && (focus == AWidget || AWidget->isAncestorOf(focus) || AWidget->focusProxy() == focus);
    if (!focused)
        ADD_FAILURE() << AWidget->objectName().toStdString() << " did not take the focus";
    return focused;
}

bool Focus(QWidget *ARoot, const QString &AName)
{
    return Focus(Child(ARoot, AName));
}

void Type(const QString &AText)
{
    // Each key goes where the focus is at that moment, as a keyboard's would.
    for (const QChar character : AText) {
        QWidget *target = Focused();
        if (!target) {
            ADD_FAILURE() << "nothing has the focus to type into";
            return;
        }
        QTest::keyClicks(target, QString(character));
    }
    QCoreApplication::processEvents();
}

void Press(Qt::Key AKey, Qt::KeyboardModifiers AModifiers, int ATimes)
{
    for (int i = 0; i < ATimes; ++i) {
        // Looked up again for each repeat, with events run in between: pressing Tab three times
        // moves on from wherever the previous Tab led.
        QWidget *target = Focused();
        if (!target) {
            ADD_FAILURE() << "nothing has the focus to press a key in";
            return;
        }
        QTest::keyClick(target, AKey, AModifiers);
        QCoreApplication::processEvents();
    }
}

// The old text is replaced only because typing overwrites the selection. An empty AText types
// nothing and leaves the old text selected, not cleared.
void SelectAllAndType(const QString &AText)
{
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(AText);
}

namespace {

bool TransparentForInput(const QWidget *AWindow)
{
    return AWindow->testAttribute(Qt::WA_TransparentForMouseEvents)
           || AWindow->windowFlags().testFlag(Qt::WindowTransparentForInput);
}

// The window a click at the global point lands in. The platform knows the stacking; a window that
// lets the mouse through is passed over (the offscreen platform does not know that, and stacks
// the windows in the order they were made, the last on top).
QWidget *WindowAt(const QPoint &AGlobal)
{
    QWidget *top = QApplication::topLevelAt(AGlobal);
    if (!top || !TransparentForInput(top))
        return top;
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // Walked from the last window to the first, so that the topmost one under the point is found
    // first.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWindow *window = *it;
        if (!window->isVisible() || !window->geometry().contains(AGlobal))
            continue;
        // A QWindow does not lead back to its widget, so the owner is found by comparing window
        // handles. A window without a suitable widget is passed over and the search goes on below
        // it.
        for (QWidget *widget : widgets)
            if (widget->windowHandle() == window && widget->isVisible() && !TransparentForInput(widget))
                return widget;
    }
    return nullptr;
}

} // namespace

QWidget *WidgetAt(QWidget *AWidget, const QPoint &APoint)
{
    if (!AWidget)
        return nullptr;
    const QPoint global = AWidget->mapToGlobal(APoint);
    // A point beyond the test's virtual screen lies on no window the platform knows; a real
    // screen would show the widget's own window there.
    QWidget *window = QGuiApplication::screenAt(global) ? WindowAt(global) : AWidget->window();
    if (!window)
        return nullptr;
    // childAt() gives null where no child covers the point; the window itself then takes the
    // click.
    QWidget *child = window->childAt(window->mapFromGlobal(global));
    return child ? child : window;
}

namespace {

// The widget a user's click at APoint of AWidget lands on, and the point there; a failure when
// nothing of the program lies there.
QWidget *ClickTarget(QWidget *AWidget, const QPoint &APoint, QPoint &ALocal)
{
    QWidget *hit = WidgetAt(AWidget, APoint);
    if (!hit) {
        ADD_FAILURE() << "no window of the program lies under " << AWidget->objectName().toStdString();
        return nullptr;
    }
    // Converted through global coordinates because the hit widget may belong to another window.
    // With AWidget at global (100,100) and APoint (10,5), a hit widget at (90,100) gets the local
    // point (20,5).
    ALocal = hit->mapFromGlobal(AWidget->mapToGlobal(APoint));
    return hit;
}

} // namespace

void Click(QWidget *AWidget)
{
    if (!AWidget)
        return;
    // Checked up front, since a disabled control would swallow the click and the test would fail
    // only later, far from the cause.
    if (!AWidget->isVisible() || !AWidget->isEnabled()) {
        ADD_FAILURE() << AWidget->objectName().toStdString() << " cannot be clicked (hidden or disabled)";
        return;
    }
    QPoint local;
    // If the click opens a dialog with exec(), this call returns only after that dialog closes.
    // The click may also destroy AWidget, so nothing below uses it.
    if (QWidget *target = ClickTarget(AWidget, AWidget->rect().center(), local))
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    QCoreApplication::processEvents();
}

void Click(QWidget *ARoot, const QString &AName)
{
    Click(Child(ARoot, AName));
}

namespace {

QPoint CellCentre(QAbstractItemView *AGrid, const QModelIndex &AViewIndex)
{
    // An index outside the visible area has no usable rectangle, so the view scrolls and settles
    // before visualRect() is read. The result is in viewport coordinates, which is why callers
    // pair it with viewport().
    AGrid->scrollTo(AViewIndex);
    QCoreApplication::processEvents();
    return AGrid->visualRect(AViewIndex).center();
}

bool CheckCell(QAbstractItemView *AGrid, const QModelIndex &AViewIndex)
{
    // An index of the source model is refused: under sorting or filtering it would name another
    // cell. SourceCell() makes the conversion.
    if (!AGrid || !AViewIndex.isValid() || AViewIndex.model() != AGrid->model()) {
        ADD_FAILURE() << "no such cell in the grid";
        return false;
    }
    return true;
}

} // namespace

void ClickCell(QAbstractItemView *AGrid, const QModelIndex &AViewIndex)
{
    if (!CheckCell(AGrid, AViewIndex))
        return;
    QPoint local;
    if (QWidget *target = ClickTarget(AGrid->viewport(), CellCentre(AGrid, AViewIndex), local))
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    QCoreApplication::processEvents();
}

void DoubleClickCell(QAbstractItemView *AGrid, const QModelIndex &AViewIndex)
{
    if (!CheckCell(AGrid, AViewIndex))
        return;
    QPoint local;
    QWidget *target = ClickTarget(AGrid->viewport(), CellCentre(AGrid, AViewIndex), local);
    if (!target)
        return;
    // The first click may destroy the target; the guard then turns null and the second click is
    // left out.
    QPointer<QWidget> guard(target);
    // A double click starts with a click, as the mouse sends it.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    if (guard)
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, local);
    QCoreApplication::processEvents();
}

QModelIndex SourceCell(TtvnGridView *AGrid, int ASourceRow, int AItemCode)
{
    TtvnGridModel *model = AGrid ? AGrid->GridModel() : nullptr;
    if (!model) {
        ADD_FAILURE() << "the grid has no grid model";
        return {};
    }
    const int column = model->ColumnOfItemCode(AItemCode);
    if (column < 0 || ASourceRow < 0 || ASourceRow >= model->rowCount()) {
        ADD_FAILURE() << "no cell at row " << ASourceRow << " item code " << AItemCode;
        return {};
    }
    return AGrid->MapFromSource(model->index(ASourceRow, column));
}

void CloseDialog(QWidget *ADialog)
{
    // Escape may delete the dialog as well as hide it, so it is checked through a QPointer before
    // each use.
    QPointer<QWidget> dialog(ADialog);
    for (int i = 0; i < 2 && dialog && dialog->isVisible(); ++i) {
        // The key goes to whatever has the focus, not to ADialog directly.
        Press(Qt::Key_Escape);
    }
    if (dialog && dialog->isVisible())
        if (auto *cancel = dialog->findChild<QWidget *>(QStringLiteral("btnCancel")); cancel && cancel->isVisible())
            Click(cancel);
}

bool WaitUntil(const std::function<bool()> &ACondition, int ATimeoutMs)
{
    // Running out of time records no failure here; the caller has to act on false.
    return QTest::qWaitFor(ACondition, ATimeoutMs);
}

// ------------------------------------------------------------------------------------------

TModalSteps::TModalSteps(int ADeadlineMs) : FDeadlineMs(ADeadlineMs)
{
    // The timer also fires inside a dialog's exec(), which is what lets a stuck modal be noticed
    // while the test is blocked.
    FWatch.setInterval(25);
    QObject::connect(&FWatch, &QTimer::timeout, [this] { Watch(); });
    FWatch.start();
}

TModalSteps::~TModalSteps()
{
    FWatch.stop();
    for (const auto &step : FSteps) {
        // The timer goes first, so this step can no longer start while the object is being torn
        // down.
        step->Timer.reset();
        if (!step->Ran && !step->Running)
            ADD_FAILURE() << "the step for " << step->ClassName.toStdString() << " never ran";
    }
}

void TModalSteps::WhenAnyModalShown(std::function<void(QWidget &)> AStep)
{
    // Unlike WhenShown(), this matches only the active modal, never a window that is merely
    // visible.
    Add(QStringLiteral("any modal"), [](QWidget *AWidget) { return AWidget == QApplication::activeModalWidget(); },
        std::move(AStep));
}

void TModalSteps::Add(const QString &AClassName, std::function<bool(QWidget *)> AMatches,
                      std::function<void(QWidget &)> ARun)
{
    auto step = std::make_unique<TStep>();
    step->ClassName = AClassName;
    step->Matches = std::move(AMatches);
    step->Run = std::move(ARun);
    // A timer per step: a timer never fires again while its own handler runs, and a step's
    // handler may open the modal that the next step answers.
    step->Timer = std::make_unique<QTimer>();
    step->Timer->setInterval(10);
    // The raw pointer stays valid when FSteps grows, because the vector moves the unique_ptrs and
    // not the steps they own.
    TStep *raw = step.get();
    QObject::connect(step->Timer.get(), &QTimer::timeout, [this, raw] { Poll(*raw); });
    step->Timer->start();
    FSteps.push_back(std::move(step));
    FSince.start();
}

void TModalSteps::Poll(TStep &AStep)
{
    if (AStep.Ran || AStep.Running)
        return;
    // A window already given to a step is not offered again, so two steps for one class answer two
    // different windows.
    auto free = [this, &AStep](QWidget *AWidget) {
        return AWidget && AWidget->isVisible() && AStep.Matches(AWidget) && !FStepped.contains(AWidget);
    };
    // The active modal has priority; other top-level windows are searched only when it does not
    // fit, and the last match wins.
    QWidget *target = QApplication::activeModalWidget();
    if (!free(target)) {
        target = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (free(widget))
                target = widget;
    }
    if (!target)
        return;
    AStep.Timer->stop();
    AStep.Running = true;
    // Recorded before the step runs: the step may run events, and another step's timer could
    // otherwise claim the same window.
    FStepped.append(target);
    FInStep.append(target);
    QPointer<QWidget> guard(target);
    AStep.Run(*target);
    FInStep.removeAll(guard);
    // Windows destroyed meanwhile have become null entries, which are dropped here.
    FInStep.removeAll(nullptr);
    AStep.Running = false;
    // Set only after the step returns, so AllRan() called from within a step is still false.
    AStep.Ran = true;
}

void TModalSteps::Watch()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A modal is left alone while its own step is running, however long that takes.
    bool waitedFor = !modal || FInStep.contains(modal);
    // A modal whose step has finished but left it open no longer counts as waited for, even if
    // another step matches its class.
    for (const auto &step : FSteps)
        if (!waitedFor && !step->Ran && !step->Running && !FStepped.contains(modal) && step->Matches(modal))
            waitedFor = true;
    if (waitedFor) {
        FUnanswered = nullptr;
        return;
    }
    // The first sighting only starts the clock, and a different modal starts it anew.
    if (FUnanswered != modal) {
        FUnanswered = modal;
        FUnansweredSince.start();
        return;
    }
    if (FUnansweredSince.elapsed() < FDeadlineMs)
        return;
    const QString name = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
    ADD_FAILURE() << "a modal window stayed open with nothing to answer it: " << name.toStdString();
    FStray.append(name);
    // If the window survives being closed, the next tick starts a fresh deadline.
    FUnanswered = nullptr;
    // reject() ends a dialog's exec() loop; any other modal is asked to close.
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

bool TModalSteps::AllRan(int AWaitMs)
{
    auto all = [this] {
        for (const auto &step : FSteps)
            if (!step->Ran)
                return false;
        return true;
    };
    // Waiting runs events, which the step timers need in order to fire.
    if (AWaitMs > 0)
        return QTest::qWaitFor(all, AWaitMs);
    return all();
}

TtvnGridView *LoadedGrid(QWidget *ARoot, const QString &AName)
{
    auto *grid = Child<TtvnGridView>(ARoot, AName);
    // The grid is returned even when it stays empty, so a non-null result does not promise rows.
    if (grid && !WaitUntil([grid] { return grid->model() && grid->model()->rowCount() > 0; }))
        ADD_FAILURE() << AName.toStdString() << " shows no rows";
    return grid;
}

TStandInFault LateAnswer(const QByteArray &AVerb, const QString &APath, int ADelayMs)
{
    TStandInFault fault;
    fault.Verb = AVerb;
    fault.Path = APath;
    fault.DelayMs = ADelayMs;
    fault.Calls = 1;
    return fault;
}

void CollectMember(const QJsonValue &AValue, const QString &AKey, QList<QJsonValue> &AFound)
{
    if (AValue.isObject()) {
        const QJsonObject object = AValue.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().compare(AKey, Qt::CaseInsensitive) == 0)
                AFound << it.value();
            // The search continues inside a matching value: for the key "id", {"id":{"id":5}}
            // yields both the inner object and 5. Members come in QJsonObject's sorted key order,
            // not in the order they were sent.
            CollectMember(it.value(), AKey, AFound);
        }
    } else if (AValue.isArray()) {
        for (const QJsonValue &item : AValue.toArray())
            CollectMember(item, AKey, AFound);
    }
}

} // namespace Journey

// ------------------------------------------------------------------------------------------

void TJourneyTest::SetUp()
{
    TScreenTest::SetUp();
    // An ASSERT in the base SetUp() leaves only that function, so its failure has to be checked
    // here.
    if (HasFatalFailure())
        return;
    RegisterDialogLaunchers();
    GetRightsManager()->Refresh();
}

void TJourneyTest::RegisterMoreManagers(TManagerContainer &AContainer)
{
    RegisterRightsManager(AContainer);
    RegisterBusyManager(AContainer);
    RegisterStyleManager(AContainer);
}

QList<QJsonObject> TJourneyTest::Changes() const
{
    QList<QJsonObject> changes;
    for (const QJsonObject &request : Requests({}, {})) {
        const QString verb = request.value(QStringLiteral("verb")).toString();
        if (verb == QLatin1String("POST") || verb == QLatin1String("PUT") || verb == QLatin1String("PATCH")
            || verb == QLatin1String("DELETE"))
            changes.append(request);
    }
    return changes;
}

QList<QJsonValue> TJourneyTest::Posted(const QString &AKey) const
{
    QList<QJsonValue> found;
    for (const QJsonObject &request : Changes())
        Journey::CollectMember(BodyOf(request), AKey, found);
    return found;
}

void TJourneyTest::ClearRequests()
{
    FServer->Server().ClearLog();
}

void TJourneyTest::ReportFailuresAndWaitAtMost(int ADeadlineMs)
{
    InstallServerFailureHandlers();
    auto manager = std::dynamic_pointer_cast<TBaseRestActionManager>(GetRestActionManager());
    // Leaves only this method; a caller that must not go on has to check HasFatalFailure().
    ASSERT_NE(manager, nullptr);
    manager->SetRequestDeadline(ADeadlineMs);
}

namespace Journey {

void ClickTab(QTabWidget *ATabs, QWidget *APage)
{
    QTabBar *bar = ATabs ? ATabs->tabBar() : nullptr;
    const int index = ATabs ? ATabs->indexOf(APage) : -1;
    if (!bar || index < 0) {
        ADD_FAILURE() << "no tab for the page";
        return;
    }
    const QPoint point = bar->tabRect(index).center();
    QWidget *target = bar;
    QPoint local = point;
    // Whatever lies on top of the tab takes the click, as it would a user's.
    if (QWidget *top = QApplication::widgetAt(bar->mapToGlobal(point)); top && top != bar && bar->isVisible()) {
        target = top;
        local = top->mapFromGlobal(bar->mapToGlobal(point));
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
    QCoreApplication::processEvents();
}

} // namespace Journey

namespace Journey {

void UseSession(qint64 AMPRID, qint64 AFarmID, const std::function<void(TfrmEditMPR &)> &AStep)
{
    // Registered before ExecuteEditMPR(), which blocks while the dialog is open; the step runs
    // inside that call.
    TModalSteps steps;
    steps.WhenShown<TfrmEditMPR>([&](TfrmEditMPR &ADialog) {
        auto *save = Child<QWidget>(&ADialog, QStringLiteral("btnSave"));
        // A failed ASSERT leaves only this lambda, with the dialog still open. The step counts as
        // run, and the watch closes the dialog after the deadline.
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(WaitUntil([save] { return save->isEnabled(); }));
        AStep(ADialog);
        if (ADialog.isVisible())
            CloseDialog(&ADialog);
    });
    qint64 id = AMPRID;
    qint64 farm = AFarmID;
    ExecuteEditMPR(id, farm);
    EXPECT_TRUE(steps.AllRan());
}

QList<TLostAnswer> LostAnswers(int ADeadlineMs)
{
    // The late answer comes two seconds after the client gave up: a deadline of 1000 gives a delay
    // of 3000. ADeadlineMs should be the value passed to ReportFailuresAndWaitAtMost().
    return {{"dropped", 0, TStandInDelivery::dBeforeAnswer}, {"slower than the deadline", ADeadlineMs + 2000, TStandInDelivery::dNone}};
}

TStandInFault LostAnswer(const QByteArray &AVerb, const QString &APath, const TLostAnswer &ALost)
{
    // Building on LateAnswer() keeps the limit of one call, so only one request loses its answer.
    TStandInFault fault = LateAnswer(AVerb, APath, ALost.DelayMs);
    fault.Drop = ALost.Drop;
    return fault;
}

} // namespace Journey
