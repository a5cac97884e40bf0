#include "uClient.DialogLaunchers.h"

#include "Shared.TranslationManager.h"
#include "uMessageDialog.h"

namespace {

// The names that caption the "not available" message.
const char *const CFarm = "Farm";
const char *const CAnimal = "Animal";
const char *const CSampler = "Sampler";
const char *const CMPR = "MPR";
const char *const CMPRAnimals = "Batch entry sampling";
const char *const CRackNumbers = "Rack numbers";
const char *const CUser = "User";
const char *const CGroup = "Group";
const char *const CConceptionService = "Conception Service";

void NotAvailable(const char *AName)
{
    ShowDialogNotAvailable(QString::fromLatin1(AName));
}

// The lambdas ignore their arguments, so ids passed by reference keep their values and callbacks
// are never run.
TDialogLaunchers NotAvailableLaunchers()
{
    TDialogLaunchers l;
    l.EditFarm = [](qint64 &, qint32) { NotAvailable(CFarm); return false; };
    l.EditAnimal = [](qint64, qint64, bool, std::function<void(const TAnimalEditForm &)>) {
        NotAvailable(CAnimal);
        return false;
    };
    l.EditSampler = [](qint64, std::function<void(const TSampler &)>) { NotAvailable(CSampler); };
    l.EditMPR = [](qint64 &, qint64 &) { NotAvailable(CMPR); return false; };
    l.EditMPRAnimals = [](qint64, std::function<void()>, std::function<void()>) {
        NotAvailable(CMPRAnimals);
        return false;
    };
    l.EditRackNumbers = [](qint64) { NotAvailable(CRackNumbers); return false; };
    l.EditUser = [](qint32 &) { NotAvailable(CUser); return false; };
    l.EditGroup = [](qint32 &) { NotAvailable(CGroup); return false; };
    l.EditConceptionService = [](qint64 &) { NotAvailable(CConceptionService); return false; };
    return l;
}

} // namespace

TDialogLaunchers &DialogLaunchers()
{
    // Built on the first call, so the table is ready even if registration code asks for it during
    // static initialisation. Callers receive a reference, and an assignment to a member takes
    // effect for all later calls.
    static TDialogLaunchers launchers = NotAvailableLaunchers();
    return launchers;
}

QList<TDialogLauncherEntry> DialogLauncherEntries()
{
    // Every member of TDialogLaunchers has an entry: a new launcher must be added here.
    static_assert(sizeof(TDialogLaunchers) == 9 * sizeof(TEditFarmLauncher),
                  "a dialog launcher without an entry in DialogLauncherEntries");
    using R = TDialogSweepRecords;
    // The lambdas look up the launcher when Open runs, not when the list is built, so a launcher
    // replaced in between is the one called. Ids taken by reference are copied to locals first
    // because the records are const; whatever a dialog writes back is dropped. The animal dialog
    // opens with its search only when AnimalID is 0.
    return {
        {QString::fromLatin1(CFarm), [](const R &r) { qint64 id = r.FarmID; ExecuteEditFarm(id, 0); }},
        {QString::fromLatin1(CAnimal), [](const R &r) { ExecuteEditAnimal(r.AnimalID, r.FarmID, r.AnimalID == 0, {}); }},
        {QString::fromLatin1(CSampler), [](const R &r) { ExecuteEditSampler(r.SamplerID, {}); }},
        {QString::fromLatin1(CMPR), [](const R &r) { qint64 id = r.MPRID, farm = r.FarmID; ExecuteEditMPR(id, farm); }},
        {QString::fromLatin1(CMPRAnimals), [](const R &r) { ExecuteEditMPRAnimals(r.MPRID, {}, {}); }},
        {QString::fromLatin1(CRackNumbers), [](const R &r) { ExecuteEditRackNumbers(r.MPRID); }},
        {QString::fromLatin1(CUser), [](const R &r) { qint32 id = r.UserID; ExecuteEditUser(id); }},
        {QString::fromLatin1(CGroup), [](const R &r) { qint32 id = r.GroupID; ExecuteEditGroup(id); }},
        {QString::fromLatin1(CConceptionService),
         [](const R &r) { qint64 id = r.ConceptionServiceID; ExecuteEditConceptionService(id); }},
    };
}

void ResetDialogLaunchers()
{
    // Replaces the whole table, including launchers installed by registration; a live
    // TDialogLaunchersScope still brings its saved set back later.
    DialogLaunchers() = NotAvailableLaunchers();
}

void ShowDialogNotAvailable(const QString &ADialogName)
{
    // The name is translated here, so callers pass the untranslated text.
    ShowMessageDialog(TranslateText(ADialogName), TranslateText(QStringLiteral("This dialog is not available yet.")),
                      mtInformation, {mdbOK}, mdbOK, false, 460, true);
}

bool ExecuteEditFarm(qint64 &AID, qint32 ATab)
{
    // The launcher is copied out of the table before it is called. The copy stays alive until the
    // call returns, even if the slot is reassigned while the dialog is open; the other Execute
    // functions do likewise.
    if (const auto l = DialogLaunchers().EditFarm)
        return l(AID, ATab);
    NotAvailable(CFarm);
    return false;
}

bool ExecuteEditAnimal(qint64 AAnimalID, qint64 AFarmID, bool AShowSearch,
                       std::function<void(const TAnimalEditForm &)> ANewAnimalProc)
{
    // Moving the callback is fine because it is this function's own copy and the path below does
    // not use it.
    if (const auto l = DialogLaunchers().EditAnimal)
        return l(AAnimalID, AFarmID, AShowSearch, std::move(ANewAnimalProc));
    NotAvailable(CAnimal);
    return false;
}

void ExecuteEditSampler(qint64 ACurrent, std::function<void(const TSampler &)> ASelected)
{
    if (const auto l = DialogLaunchers().EditSampler)
        l(ACurrent, std::move(ASelected));
    else
        NotAvailable(CSampler);
}

bool ExecuteEditMPR(qint64 &vID, qint64 &AFarmID)
{
    if (const auto l = DialogLaunchers().EditMPR)
        return l(vID, AFarmID);
    NotAvailable(CMPR);
    return false;
}

bool ExecuteEditMPRAnimals(qint64 AMPRID, std::function<void()> AConfirmed, std::function<void()> ASendSampleOrders)
{
    if (const auto l = DialogLaunchers().EditMPRAnimals)
        return l(AMPRID, std::move(AConfirmed), std::move(ASendSampleOrders));
    NotAvailable(CMPRAnimals);
    return false;
}

bool ExecuteEditRackNumbers(qint64 AMPRID)
{
    if (const auto l = DialogLaunchers().EditRackNumbers)
        return l(AMPRID);
    NotAvailable(CRackNumbers);
    return false;
}

bool ExecuteEditUser(qint32 &vID)
{
    if (const auto l = DialogLaunchers().EditUser)
        return l(vID);
    NotAvailable(CUser);
    return false;
}

bool ExecuteEditGroup(qint32 &vID)
{
    if (const auto l = DialogLaunchers().EditGroup)
        return l(vID);
    NotAvailable(CGroup);
    return false;
}

bool ExecuteEditConceptionService(qint64 &AID)
{
    if (const auto l = DialogLaunchers().EditConceptionService)
        return l(AID);
    NotAvailable(CConceptionService);
    return false;
}

// Copies the full table, so it does not matter which launchers are replaced afterwards.
TDialogLaunchersScope::TDialogLaunchersScope()
    : FFormer(DialogLaunchers())
{
}

TDialogLaunchersScope::~TDialogLaunchersScope()
{
    // Nested scopes unwind in reverse order, each restoring the table it found. The saved set can
    // be moved because the scope ends here.
    DialogLaunchers() = std::move(FFormer);
}
