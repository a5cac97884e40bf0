#pragma once
// What other screens may ask of the farm overview screen (form id 12), reached through the
// tabbed-document manager:
//
//   if (auto *farms = dynamic_cast<IFarmOverviewActions *>(GetTDIManager()->FindFormByID(12, true)))
//       farms->ShowMPRTabFarm(farmId);

#include <QtGlobal>

class IFarmOverviewActions
{
public:
    virtual ~IFarmOverviewActions() = default;
    // Selects the farm and shows its recording-session page.
    virtual void ShowMPRTabFarm(qint64 AFarmID) = 0;
};
