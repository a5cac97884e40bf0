#pragma once
// The modal edit dialogs are reached through replaceable launchers, one per dialog, each with
// the arguments of the dialog's class-level Execute. Screens call the Execute* functions
// below, never a dialog class directly, so a screen can be tested before or without its
// dialog. Until a dialog registers itself, its launcher tells the user that the dialog is
// not available and returns as Cancel (False, ids unchanged, no callback).
//
// A dialog unit installs its Execute in a registration function of its own, which
// RegisterDialogLaunchers (called once at start-up) calls:
//
//   void RegisterEditFarmDialog() { DialogLaunchers().EditFarm = &TfrmEditFarm::Execute; }
//
// A screen opens the dialog:
//
//   qint64 id = CurrentID;
//   if (ExecuteEditFarm(id, 0) && id == 0) ...
//
// A test answers it:
//
//   TDialogLaunchersScope launchers;            // restores every launcher at the end
//   DialogLaunchers().EditFarm = [&](qint64 &AID, qint32 ATab) { AID = 42; return true; };

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class TAnimalEditForm;
class TSampler;

// Farm dialog: AID in and out (0 opens a new farm; out: the saved id, 0 after a delete),
// ATab the page shown first. True when it closed with OK.
using TEditFarmLauncher = std::function<bool(qint64 &AID, qint32 ATab)>;
// Animal dialog for AAnimalID (0: new) of farm AFarmID, with or without the animal search.
// On OK ANewAnimalProc (when given) receives the saved animal. True when it closed with OK.
using TEditAnimalLauncher = std::function<bool(qint64 AAnimalID, qint64 AFarmID, bool AShowSearch,
                                               std::function<void(const TAnimalEditForm &)> ANewAnimalProc)>;
// Sampler dialog: ACurrent is the sampler shown first (0: none). ASelected receives the
// chosen sampler, at most once; the dialog owns it, so the caller copies what it needs.
using TEditSamplerLauncher = std::function<void(qint64 ACurrent, std::function<void(const TSampler &)> ASelected)>;
// Recording-session (MPR) dialog: vID in and out (0: new; out: the saved id), AFarmID in and
// out. The result is True only for OK, which no path of the dialog sets: callers test vID.
using TEditMPRLauncher = std::function<bool(qint64 &vID, qint64 &AFarmID)>;
// Batch entry of session AMPRID. After the dialog AConfirmed and ASendSampleOrders run (each
// only when given and when the dialog asked for it). True when it closed with OK.
using TEditMPRAnimalsLauncher = std::function<bool(qint64 AMPRID, std::function<void()> AConfirmed,
                                                   std::function<void()> ASendSampleOrders)>;
// Rack numbers of session AMPRID. True when it closed with OK.
using TEditRackNumbersLauncher = std::function<bool(qint64 AMPRID)>;
// User dialog: vID in and out (0: new). Callers test vID, as for the session dialog.
using TEditUserLauncher = std::function<bool(qint32 &vID)>;
// Group dialog: vID in and out (0: new). Callers test vID.
using TEditGroupLauncher = std::function<bool(qint32 &vID)>;
// Conception service dialog: AID in and, when the result is True, out (0: new).
using TEditConceptionServiceLauncher = std::function<bool(qint64 &AID)>;

// The launcher of every dialog. Each member is always callable.
struct TDialogLaunchers
{
    TEditFarmLauncher EditFarm;
    TEditAnimalLauncher EditAnimal;
    TEditSamplerLauncher EditSampler;
    TEditMPRLauncher EditMPR;
    TEditMPRAnimalsLauncher EditMPRAnimals;
    TEditRackNumbersLauncher EditRackNumbers;
    TEditUserLauncher EditUser;
    TEditGroupLauncher EditGroup;
    TEditConceptionServiceLauncher EditConceptionService;
};

// The records a sweep over every dialog opens them with (0: a new one).
struct TDialogSweepRecords
{
    qint64 FarmID = 0;
    qint64 AnimalID = 0;
    qint64 MPRID = 0;
    qint64 SamplerID = 0;
    qint64 ConceptionServiceID = 0;
    qint32 UserID = 0;
    qint32 GroupID = 0;
};
// One entry per launcher: the dialog's name and a call of the launcher in use with the
// sweep's records and no callbacks. Checks that must cover every dialog (fit on the screen,
// texts that are not cut) take the dialogs from here, so a new launcher cannot be missed.
struct TDialogLauncherEntry
{
    QString Name;
    std::function<void(const TDialogSweepRecords &)> Open;
};
QList<TDialogLauncherEntry> DialogLauncherEntries();

// The launchers in use. Assign a member to replace one launcher; an empty member counts as
// a dialog that is not available.
TDialogLaunchers &DialogLaunchers();
// Puts the "not available" launcher in every slot.
void ResetDialogLaunchers();
// Installs the dialogs that exist. Called once at start-up, after the screens are registered.
void RegisterDialogLaunchers();
// What a dialog that is not available does: the message, captioned with the dialog's name.
void ShowDialogNotAvailable(const QString &ADialogName);

// Calls the launcher in use (the same arguments and result as the dialog's Execute).
bool ExecuteEditFarm(qint64 &AID, qint32 ATab);
bool ExecuteEditAnimal(qint64 AAnimalID, qint64 AFarmID, bool AShowSearch,
                       std::function<void(const TAnimalEditForm &)> ANewAnimalProc);
void ExecuteEditSampler(qint64 ACurrent, std::function<void(const TSampler &)> ASelected);
bool ExecuteEditMPR(qint64 &vID, qint64 &AFarmID);
bool ExecuteEditMPRAnimals(qint64 AMPRID, std::function<void()> AConfirmed, std::function<void()> ASendSampleOrders);
bool ExecuteEditRackNumbers(qint64 AMPRID);
bool ExecuteEditUser(qint32 &vID);
bool ExecuteEditGroup(qint32 &vID);
bool ExecuteEditConceptionService(qint64 &AID);

// Keeps the launchers as they are at construction and puts them back at destruction, so a
// test can replace some of them freely.
class TDialogLaunchersScope
{
public:
    TDialogLaunchersScope();
    ~TDialogLaunchersScope();
    TDialogLaunchersScope(const TDialogLaunchersScope &) = delete;
    TDialogLaunchersScope &operator=(const TDialogLaunchersScope &) = delete;

private:
    TDialogLaunchers FFormer;
};
