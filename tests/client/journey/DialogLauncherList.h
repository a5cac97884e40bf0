#pragma once
// Every dialog launcher, for the checks that sweep all dialogs.

#include "uClient.DialogLaunchers.h"

#include <QString>

// Calls AVisit(name, launcher) for every member of ALaunchers, in declared order, with the
// member's own type. The name is the member's.
template <class TVisit>
void ForEachDialogLauncher(TDialogLaunchers &ALaunchers, TVisit &&AVisit)
{
    // A launcher added to TDialogLaunchers must be added here too, or the sweeps miss it.
    static_assert(sizeof(TDialogLaunchers) == 9 * sizeof(std::function<void()>));
    AVisit(QStringLiteral("EditFarm"), ALaunchers.EditFarm);
    AVisit(QStringLiteral("EditAnimal"), ALaunchers.EditAnimal);
    AVisit(QStringLiteral("EditSampler"), ALaunchers.EditSampler);
    AVisit(QStringLiteral("EditMPR"), ALaunchers.EditMPR);
    AVisit(QStringLiteral("EditMPRAnimals"), ALaunchers.EditMPRAnimals);
    AVisit(QStringLiteral("EditRackNumbers"), ALaunchers.EditRackNumbers);
    AVisit(QStringLiteral("EditUser"), ALaunchers.EditUser);
    AVisit(QStringLiteral("EditGroup"), ALaunchers.EditGroup);
    AVisit(QStringLiteral("EditConceptionService"), ALaunchers.EditConceptionService);
}
