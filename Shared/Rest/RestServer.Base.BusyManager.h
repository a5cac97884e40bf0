#pragma once
// IBusyManager: the "Please Wait..." window that REST actions show while they wait for the
// server, and TBaseBusyManager, the base of its implementations.

#include <QString>

#include <functional>

class QObject;

// The cancel handler of the busy window; the sender is the window.
using TBusyCancelEvent = std::function<void(QObject *ASender)>;

class IBusyManager
{
public:
    virtual ~IBusyManager() = default;

    // Shows the window (or, when it is shown, updates its texts and progress maximum); a line
    // with an empty text and a bar with maximum 0 stay hidden.
    virtual void ShowBusy(const QString &AMessage1, const QString &AMessage2, int AProgressMax,
                          const TBusyCancelEvent &AOnCancelEvent) = 0;
    virtual void UpdateBusy(const QString &AMessage1, const QString &AMessage2, int AProgressPosition) = 0;
    virtual void HideBusy() = 0;
    virtual void SetAviFilename(const QString &AFilename) = 0;
};

class TBaseBusyManager : public IBusyManager
{
public:
    TBaseBusyManager() = default;

    // Hides the window whatever showed it.
    void ForcedUnlock() { HideBusy(); }
};
