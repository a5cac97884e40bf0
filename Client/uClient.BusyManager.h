#pragma once
// The client's busy manager: the "Please Wait..." window with the hourglass cursor while the
// client waits for the server. TBusyManager is the container's singleton behind IBusyManager.

#include "RestServer.Base.BusyManager.h"
#include "RestServer.Busy.Form.h"

#include <memory>

class TManagerContainer;

class TKRDBusyManager : public TBaseBusyManager
{
public:
    TKRDBusyManager();
    ~TKRDBusyManager() override;

    void ShowBusy(const QString &AMessage1, const QString &AMessage2, int AProgressMax,
                  const TBusyCancelEvent &AOnCancelEvent) override;
    void UpdateBusy(const QString &AMessage1, const QString &AMessage2, int AProgressPosition) override;
    void HideBusy() override;
    void SetAviFilename(const QString &AFilename) override;

    TBusy &Busy() { return *FtvnBusy; }

private:
    std::unique_ptr<TBusy> FtvnBusy;
    // Whether this manager set the override cursor (so it restores exactly what it set).
    bool FCursorSet = false;
};

class TBusyManager : public TKRDBusyManager
{
};

// Registers TBusyManager as the singleton serving IBusyManager.
void RegisterBusyManager(TManagerContainer &AContainer);
std::shared_ptr<IBusyManager> GetBusyManager();
