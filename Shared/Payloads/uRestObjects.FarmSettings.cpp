/*
 * Derives the milk-meter answer from the milking source and registers the settings classes.
 */
#include "uRestObjects.FarmSettings.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

bool TBaseFarmSettings::EMM() const
{
    // Null counts as 0 and gives false; 2 gives true, 3 false.
    const qint32 source = MilkingSource.GetValueOrDefault(0);
    return source == 1 || source == 2;
}

void RegisterRestObjectsFarmSettingsClasses()
{
    RegisterPayloadClass<TBaseFarmSettings>();
    RegisterPayloadClass<TFarmSettings>();
    RegisterPayloadClass<TFarmSettingsForm>();
    RegisterValidateEnvelope<TFarmSettingsForm>();
}
