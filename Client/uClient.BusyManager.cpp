/*
 * Couples the busy window with the application's wait cursor. Showing sets the cursor before the
 * window, hiding takes it back before closing the window, and one flag links the two, so repeated
 * calls on either side stay balanced.
 */
#include "uClient.BusyManager.h"

#include "Shared.ManagerContainer.h"

#include <QGuiApplication>

TKRDBusyManager::TKRDBusyManager()
    : FtvnBusy(std::make_unique<TBusy>())
{
}

TKRDBusyManager::~TKRDBusyManager()
{
    // A manager destroyed while still busy must not leave the wait cursor behind.
    HideBusy();
}

void TKRDBusyManager::ShowBusy(const QString &AMessage1, const QString &AMessage2, int AProgressMax,
                               const TBusyCancelEvent &AOnCancelEvent)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Qt stacks override cursors. A second ShowBusy replaces the top entry instead of pushing
        // another, so after two ShowBusy calls a single HideBusy restores the former cursor.
        if (FCursorSet)
            QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        FCursorSet = true;
    }
    FtvnBusy->ShowBusy(AMessage1, AMessage2, AProgressMax, AOnCancelEvent);
    // A synchronous request runs no event loop until its answer: the window is painted now.
    if (TfrmRestBusy *form = FtvnBusy->Form(); form && form->isVisible())
        form->repaint();
}

void TKRDBusyManager::UpdateBusy(const QString &AMessage1, const QString &AMessage2, int AProgressPosition)
{
    FtvnBusy->UpdateBusy(AMessage1, AMessage2, AProgressPosition);
}

void TKRDBusyManager::HideBusy()
{
    // Several actions may share the window; the first one done resets the cursor once.
    if (FCursorSet && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    // With the flag cleared, a further HideBusy cannot pop a cursor that other code has set.
    FCursorSet = false;
    FtvnBusy->HideBusy();
}

void TKRDBusyManager::SetAviFilename(const QString &AFilename)
{
    FtvnBusy->SetAviFilename(AFilename);
}

void RegisterBusyManager(TManagerContainer &AContainer)
{
    AContainer.RegisterSingleton<TBusyManager, IBusyManager>();
}

std::shared_ptr<IBusyManager> GetBusyManager()
{
    TManagerContainer *container = GetManagerContainer();
    if (!container)
        throw EContainerException(QStringLiteral("The manager container does not exist"));
    return container->Resolve<IBusyManager>();
}
