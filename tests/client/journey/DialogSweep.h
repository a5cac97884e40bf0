#pragma once
// What the sweeping checks share: every dialog of the launcher registry opened on a record of
// the demo world, every screen of the screen registry opened in its tab, and the fields a user
// reaches in them, page by page, in the focus order.

#include "journey/Journey.h"

#include "uClient.DialogLaunchers.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace Journey {

// The records the dialogs open on: records of the demo world with something in every field.
TDialogSweepRecords SweepRecords();

// A field of a dialog or screen as the sweeps find it again after it was opened anew: the page
// it is on (tab widget and index, none for fields outside pages) and its place among the
// fields of that page.
struct TFieldPlace
{
    QString TabWidget;
    int Page = -1;
    int Ordinal = 0;
    QString Name;   // for messages
};

// The pages of AWindow (every tab of every tab widget), each shown by clicking its tab, and
// for each the fields newly visible on it: the controls that take the focus with Tab, that
// are shown and enabled, except push buttons and tab bars.
QList<TFieldPlace> FieldsOf(QWidget *AWindow);
// Calls AVisit with every page of AWindow shown in turn (every tab of every shown tab widget,
// each shown by clicking its tab; first once with the pages as they are, with no tab widget and
// page -1), then shows the pages that were shown before.
void ForEachPage(QWidget *AWindow, const std::function<void(const QString &ATabs, int APage)> &AVisit);
// Shows the field's page by clicking its tab, and gives the field (nullptr when gone).
QWidget *ShowField(QWidget *AWindow, const TFieldPlace &APlace);

// Shows the first page of every tab widget of AWindow again (by clicking its tab), as it was
// opened.
void ShowFirstPages(QWidget *AWindow);

// The enabled Save or OK button of AWindow, if it shows one.
QWidget *SaveButton(QWidget *AWindow);

// Waits until the server has had no request for AQuietMs (at most ATimeoutMs), so a window's
// loading is done before the sweep starts on it.
void WaitForServerQuiet(const std::function<int()> &ARequestCount, int AQuietMs = 250, int ATimeoutMs = 8000);

// While it lives, closes every modal window other than AKeep that opens (Escape, then Cancel),
// as a user leaves a dialog the sweep did not mean to open. The window that was active before
// is active again after it, as a window manager makes it (the offscreen platform does not).
class TModalCloser
{
public:
    explicit TModalCloser(QWidget *AKeep);
    const QStringList &Closed() const { return FClosed; }

private:
    QPointer<QWidget> FKeep;
    QPointer<QWidget> FLastActive;
    QTimer FTimer;
    QStringList FClosed;
    QSet<QWidget *> FPending;   // being closed
};

// While it lives, fails the test and closes the modal window on top when one dialog's sweep
// runs past ALimitMs, so a window that waits for an answer no one gives ends in a failure that
// names it.
class TSweepWatchdog
{
public:
    explicit TSweepWatchdog(const QString &AName, int ALimitMs = 120000);

private:
    QString FName;
    int FLimitMs;
    QElapsedTimer FElapsed;
    QTimer FTimer;
};

// A dialog or screen the sweeps check.
struct TSweptDialog
{
    QString Name;          // the dialog's launcher name, or the screen's class
    bool Screen = false;
    // Opens it, runs AStep on it once shown and loaded (modals it opens on the way are closed),
    // and closes it again. False when it did not open.
    std::function<bool(const std::function<void(QWidget &)> &AStep)> Use;
};

} // namespace Journey

// The fixture of the sweeps: a journey with every screen of the program registered.
class TSweepTest : public TJourneyTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    int RequestCount() const { return Requests({}, {}).size(); }

    // Calls AVisit for every dialog of the launcher registry and every screen of the screen
    // registry, in that order, except those in AKnownFaults (name -> the fault, printed as
    // skipped). Fails when none was visited.
    void ForEachSweptDialog(const QMap<QString, QString> &AKnownFaults,
                            const std::function<void(const Journey::TSweptDialog &)> &AVisit);

private:
    QList<QPair<QString, std::function<QWidget *()>>> FScreensBefore;
    int FNextFormID = 9000;
};

namespace Journey {

// The pages of AWindow as ForEachPage finds them, each then shown in turn (by clicking its tab)
// and handed to AVisit while the window lives. Unlike ForEachPage, AVisit may click anything on
// the page, open other windows and close this one.
void VisitPages(QWidget *AWindow, const std::function<void(const QString &ATabs, int APage)> &AVisit);

} // namespace Journey
