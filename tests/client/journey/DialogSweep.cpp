/*
 * Finds the fields and pages of a window by walking its focus chain and clicking its tabs, and
 * runs a check over each registered dialog and screen in turn. ForEachSweptDialog wraps every
 * launcher and screen class in a TSweptDialog whose Use opens the window, waits until requests
 * stop, runs the check and closes the window. While the check runs, a TModalCloser closes other
 * modal windows and a TSweepWatchdog limits the time, both from timers, so they act only while
 * events are processed. FieldsOf records places that ShowField can find again in a window opened
 * anew, since both count fields with VisibleFields.
 */
#include "journey/DialogSweep.h"

#include "Shared.TDIManager.Intf.h"
#include "uClient.RegisterScreens.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <iostream>

namespace Journey {

TDialogSweepRecords SweepRecords()
{
    // Farm 1 and its first cow, the open session of farm 1 (with yields), the staff user and
    // group, the first sampler and conception service.
    TDialogSweepRecords records;
    records.FarmID = 1;
    records.AnimalID = 1;
    records.MPRID = 2;
    records.SamplerID = 1;
    records.ConceptionServiceID = 1;
    records.UserID = 2;
    records.GroupID = 2;
    return records;
}

namespace {

bool IsField(QWidget *AWidget, QWidget *AWindow)
{
    // A screen shares its window with the main window: only its own controls count.
    if (AWidget->window() != AWindow->window() || !AWindow->isAncestorOf(AWidget) || !AWidget->isVisible()
        || !AWidget->isEnabled())
        return false;
    // A control with a focus proxy hands its focus on to another widget, so it is not a stop of
    // its own.
    if (!(AWidget->focusPolicy() & Qt::TabFocus) || AWidget->focusProxy())
        return false;
    if (qobject_cast<QTabBar *>(AWidget))
        return false;
    if (qobject_cast<QAbstractButton *>(AWidget) && !qobject_cast<QCheckBox *>(AWidget)
        && !qobject_cast<QRadioButton *>(AWidget))
        return false;
    return true;
}

// The focus chain is a ring, so the walk ends when it comes back to AWindow. The position in this
// list is the Ordinal of a TFieldPlace: a change in what IsField accepts shifts the ordinals in
// FieldsOf and ShowField alike.
QList<QWidget *> VisibleFields(QWidget *AWindow)
{
    QList<QWidget *> fields;
    for (QWidget *widget = AWindow->nextInFocusChain(); widget && widget != AWindow; widget = widget->nextInFocusChain())
        if (IsField(widget, AWindow) && !fields.contains(widget))
            fields << widget;
    return fields;
}

// An unnamed or "qt_" parent is passed over until a named one is found; the prefixed name no
// longer starts with "qt_", which ends the loop. An editor "qt_spinbox_lineedit" in a spin box
// "edCount" becomes "edCount/qt_spinbox_lineedit". A widget without a name gets its class name, so
// the result is not empty.
QString NameOf(QWidget *AWidget)
{
    QString name = AWidget->objectName();
    // The inner editors of spin boxes and combos are named after their owner.
    for (QWidget *parent = AWidget->parentWidget(); name.startsWith(QLatin1String("qt_")) && parent;
         parent = parent->parentWidget())
        if (!parent->objectName().isEmpty() && !parent->objectName().startsWith(QLatin1String("qt_")))
            name = parent->objectName() + QLatin1Char('/') + name;
    if (name.isEmpty())
        name = QString::fromLatin1(AWidget->metaObject()->className());
    return name;
}

// Gives no result: with a hidden tab bar, or a disabled or hidden tab, the page stays as it was.
// ForEachPage and ShowField therefore compare currentIndex() afterwards.
void ClickTab(QTabWidget *ATabs, int APage)
{
    if (ATabs->currentIndex() == APage)
        return;
    QTabBar *bar = ATabs->tabBar();
    if (!bar->isVisible() || !ATabs->isTabEnabled(APage) || !ATabs->isTabVisible(APage))
        return;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(APage).center());
    QCoreApplication::processEvents();
}

} // namespace

QList<TFieldPlace> FieldsOf(QWidget *AWindow)
{
    QList<TFieldPlace> places;
    QList<QWidget *> seen;
    // Fields on the pages shown at the start are taken by the first call, with page -1, and are
    // not listed again under their tab. ShowField clicks no tab for those, so the window must then
    // show the same pages as it did here.
    auto take = [&](const QString &ATabs, int APage) {
        int ordinal = 0;
        for (QWidget *field : VisibleFields(AWindow)) {
            if (!seen.contains(field)) {
                seen << field;
                places.append({ATabs, APage, ordinal, NameOf(field)});
            }
            // Counts fields seen before as well, because ShowField indexes the whole visible list.
            // If A lies outside the tabs and page 1 adds B and C after it, B gets ordinal 1 and C
            // gets 2, though A was listed earlier.
            ++ordinal;
        }
    };
    ForEachPage(AWindow, take);
    return places;
}

void ForEachPage(QWidget *AWindow, const std::function<void(const QString &ATabs, int APage)> &AVisit)
{
    AVisit({}, -1);
    // The list holds plain pointers across the calls of AVisit, so AVisit must not destroy the
    // window or its tab widgets; VisitPages is for visits that may.
    for (QTabWidget *tabs : AWindow->findChildren<QTabWidget *>()) {
        // Visibility is tested when the tab widget's turn comes, with the other tab widgets back
        // on their first pages. An unnamed one is skipped, since a page is handed on by its tab
        // widget's name.
        if (!tabs->isVisible() || tabs->objectName().isEmpty())
            continue;
        const int first = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            ClickTab(tabs, page);
            // A tab that could not be clicked leaves another page current, and that page must not
            // be reported under this index.
            if (tabs->currentIndex() == page)
                AVisit(tabs->objectName(), page);
        }
        ClickTab(tabs, first);
    }
}

QWidget *ShowField(QWidget *AWindow, const TFieldPlace &APlace)
{
    if (APlace.Page >= 0) {
        auto *tabs = AWindow->findChild<QTabWidget *>(APlace.TabWidget);
        if (!tabs)
            return nullptr;
        ClickTab(tabs, APlace.Page);
        if (tabs->currentIndex() != APlace.Page)
            return nullptr;
    }
    const QList<QWidget *> fields = VisibleFields(AWindow);
    if (APlace.Ordinal >= fields.size())
        return nullptr;
    QWidget *field = fields[APlace.Ordinal];
    // The name guards against a different control having moved to this ordinal, for instance when
    // a field before it is now hidden or disabled.
    return NameOf(field) == APlace.Name ? field : nullptr;
}

// Each change of the count starts the quiet period again: with 250 ms of quiet, a request noticed
// at 200 ms moves the return to about 450 ms. Reaching ATimeoutMs returns in the same way, so the
// caller cannot tell the two apart.
void WaitForServerQuiet(const std::function<int()> &ARequestCount, int AQuietMs, int ATimeoutMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    int count = ARequestCount();
    while (quiet.elapsed() < AQuietMs && total.elapsed() < ATimeoutMs) {
        // Processes events while it waits, so replies and the requests that follow them can go on.
        QTest::qWait(20);
        const int now = ARequestCount();
        if (now != count) {
            count = now;
            quiet.restart();
        }
    }
}

void ShowFirstPages(QWidget *AWindow)
{
    for (QTabWidget *tabs : AWindow->findChildren<QTabWidget *>())
        if (tabs->isVisible())
            ClickTab(tabs, 0);
}

QWidget *SaveButton(QWidget *AWindow)
{
    for (const char *name : {"btnSave", "btnOk", "btnOK"})
        if (auto *button = AWindow->findChild<QPushButton *>(QLatin1String(name)); button && button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

TModalCloser::TModalCloser(QWidget *AKeep) : FKeep(AKeep), FLastActive(QApplication::activeWindow())
{
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        // A null FKeep means that every modal window is closed. A modal that contains FKeep is
        // spared too, as closing it would take the kept window along.
        if (!modal || modal == FKeep || (FKeep && modal->isAncestorOf(FKeep))) {
            if (QApplication::activeWindow())
                FLastActive = QApplication::activeWindow();
            return;
        }
        // The timer keeps ticking while CloseDialog lets events in, so without this the same
        // window would be closed and listed again. The set's pointers are only compared, never
        // dereferenced; the guard tells whether the window still exists.
        if (FPending.contains(modal))
            return;
        FClosed << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
        // Closed from a call of its own, not from this timer's: the keys and clicks let answers
        // in, and a window one of them opens (a report's preview) waits in there; this timer,
        // still busy, would never fire again to close it.
        FPending.insert(modal);
        QTimer::singleShot(0, &FTimer, [this, guard = QPointer<QWidget>(modal), modal] {
            CloseDialog(guard);
            // Still open after the keys and clicks, so it is closed directly.
            if (guard && guard->isVisible()) {
                if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
                    dialog->reject();
                else
                    guard->close();
            }
            FPending.remove(modal);
            if (!QApplication::activeWindow() && FLastActive && FLastActive->isVisible())
                FLastActive->activateWindow();
        });
    });
    FTimer.start();
}

TSweepWatchdog::TSweepWatchdog(const QString &AName, int ALimitMs) : FName(AName), FLimitMs(ALimitMs)
{
    FElapsed.start();
    FTimer.setInterval(1000);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (FElapsed.elapsed() < FLimitMs)
            return;
        // Stuck: says where, then closes what holds the run (a modal no one answers), so the
        // run fails here instead of running into the test's time limit without a word.
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *focus = QApplication::focusWidget();
        ADD_FAILURE() << FName.toStdString() << " still runs after " << FElapsed.elapsed() / 1000 << " s; modal: "
                      << (modal ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle()).toStdString()
                                : std::string("none"))
                      << ", focus: " << (focus ? (focus->objectName() + QLatin1Char(':') + QLatin1String(focus->metaObject()->className())).toStdString() : std::string("none"));
        std::cout << std::flush;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else if (modal)
            modal->hide();
        // Moves the limit on, so that a sweep still stuck is reported again about 5 s later, and
        // not at every tick of one second.
        FLimitMs = int(FElapsed.elapsed()) + 5000;
    });
    FTimer.start();
}

} // namespace Journey

// ------------------------------------------------------------------------------------------

using namespace Journey;

void TSweepTest::SetUp()
{
    TJourneyTest::SetUp();
    // Only the program's own screens: forms other tests registered are set aside until the end.
    for (const QString &name : RegisteredFormClasses()) {
        FScreensBefore.append({name, FindFormClass(name)});
        UnRegisterFormClass(name);
    }
    RegisterWorkingScreens();
}

void TSweepTest::TearDown()
{
    // The journey is taken down while the program's screens are still registered; only then are
    // they swapped for the forms set aside in SetUp.
    TJourneyTest::TearDown();
    for (const QString &name : RegisteredFormClasses())
        UnRegisterFormClass(name);
    for (const auto &[name, factory] : std::as_const(FScreensBefore))
        RegisterFormClass(name, factory);
}

void TSweepTest::ForEachSweptDialog(const QMap<QString, QString> &AKnownFaults,
                                    const std::function<void(const TSweptDialog &)> &AVisit)
{
    const auto requestCount = [this] { return RequestCount(); };
    QList<TSweptDialog> all;
    for (const TDialogLauncherEntry &entry : DialogLauncherEntries()) {
        all.append({entry.Name, false, [requestCount, open = entry.Open](const std::function<void(QWidget &)> &AStep) {
                        TModalSteps steps(5000);
                        // The step is set before the launcher is called, because it runs while the
                        // dialog is open. AllRan() afterwards gives false when no dialog came up.
                        steps.WhenAnyModalShown([&](QWidget &ADialog) {
                            WaitForServerQuiet(requestCount);
                            // AStep may close or destroy the dialog itself, so it is closed here
                            // only if it still exists and is shown.
                            QPointer<QWidget> dialog(&ADialog);
                            {
                                TModalCloser closer(&ADialog);
                                AStep(ADialog);
                            }
                            if (dialog && dialog->isVisible())
                                CloseDialog(dialog);
                        });
                        open(SweepRecords());
                        return steps.AllRan();
                    }});
    }
    for (const QString &screen : RegisteredFormClasses()) {
        all.append({screen, true, [this, requestCount, screen](const std::function<void(QWidget &)> &AStep) {
                        QPointer<QWidget> form = Open<QWidget>(FNextFormID++, screen, screen);
                        if (!form)
                            return false;
                        WaitForServerQuiet(requestCount);
                        {
                            // A screen is not modal, so there is no window to keep and each modal
                            // that opens during the step is closed.
                            TModalCloser closer(nullptr);
                            AStep(*form);
                        }
                        if (form)
                            FManager->CloseForm(form);
                        QCoreApplication::processEvents();
                        return true;
                    }});
    }
    int visited = 0;
    for (const TSweptDialog &dialog : std::as_const(all)) {
        if (const QString fault = AKnownFaults.value(dialog.Name); !fault.isEmpty()) {
            std::cout << "[ SKIPPED  ] " << dialog.Name.toStdString() << ": " << fault.toStdString() << '\n';
            continue;
        }
        // KRD_SWEEP_ONLY=name sweeps that one alone, while a fault is looked into.
        if (qEnvironmentVariableIsSet("KRD_SWEEP_ONLY") && qEnvironmentVariable("KRD_SWEEP_ONLY") != dialog.Name)
            continue;
        SCOPED_TRACE(dialog.Name.toStdString());
        if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
            std::cout << "sweeping " << dialog.Name.toStdString() << std::endl;
        FPresenter->Records.clear();
        {
            // Made anew for each dialog, so the time limit covers one dialog, including its
            // opening and closing, and not the whole sweep.
            TSweepWatchdog watchdog(dialog.Name);
            AVisit(dialog);
        }
        ++visited;
        // A failed ASSERT leaves only the function it stands in, so the sweep has to stop itself
        // here.
        if (HasFatalFailure())
            return;
    }
    // Skipped dialogs do not count, so a KRD_SWEEP_ONLY that matches no name fails here instead of
    // passing with nothing checked.
    EXPECT_GT(visited, 0);
}

namespace Journey {

void VisitPages(QWidget *AWindow, const std::function<void(const QString &ATabs, int APage)> &AVisit)
{
    // The pages are collected first, as names and indexes, and each tab widget is looked up again
    // by name at its turn. No pointer into the window is held during AVisit except this guarded
    // one, which ends the loop once the window is gone.
    QPointer<QWidget> window(AWindow);
    QList<QPair<QString, int>> pages;
    ForEachPage(AWindow, [&](const QString &ATabs, int APage) { pages.append({ATabs, APage}); });
    for (const auto &[tabs, page] : std::as_const(pages)) {
        if (!window)
            return;
        // Called only for its click on the tab; with an empty name no field matches, and the
        // result is not used.
        if (page >= 0)
            ShowField(window, {tabs, page, 0, QString()});
        AVisit(tabs, page);
    }
}

} // namespace Journey
