/*
 * Gives a new progress object its results flags and registers the payload classes of the farm
 * overview.
 */
#include "uRestObjects.FarmOverview.h"

#include "uRestObjects.Registry.h"

TMPRProgress::TMPRProgress()
    : MCResults(std::make_unique<TMCResultsProgress>())
{
}

void RegisterRestObjectsFarmOverviewClasses()
{
    // Payload classes only: no validate envelope is registered here.
    RegisterPayloadClass<TMCResultsProgress>();
    RegisterPayloadClass<TMPRResultFileItem>();
    RegisterPayloadClass<TMPRProgressLine>();
    RegisterPayloadClass<TMPRTotalTestOrderItem>();
    RegisterPayloadClass<TMPRProgress>();
    RegisterPayloadClass<TMPRSelectItem>();
    RegisterPayloadClass<TFarmOverview>();
    RegisterPayloadClass<TFarmOverviewForm>();
}
