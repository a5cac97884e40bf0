/*
 * Registers the settings payloads and compares a setting's value with its default.
 */
#include "uRestObjects.Settings.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

bool TSetting::IsDefault() const
{
    return DefaultValue.GetValueOrDefault() == SettingStrValue.GetValueOrDefault();
}

void RegisterRestObjectsSettingsClasses()
{
    RegisterPayloadClass<TSetting>();
    RegisterPayloadClass<TSettingsForm>();
    RegisterPayloadClass<TSettingsContainer>();
    // Of the three payloads, only the save body gets an envelope.
    RegisterValidateEnvelope<TSettingsContainer>();
}
