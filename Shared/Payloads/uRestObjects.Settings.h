#pragma once
// System settings: one setting, the settings screen's payload and the body of a save.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

class TSetting : public TSerializableObject
{
    KRD_SERIALIZABLE(TSetting, TSerializableObject, "uRestObjects.Settings")
public:
    QXNullable<qint64> ID;
    QXNullable<qint32> DBSettingType;   // the type as stored
    QXNullable<QString> SettingStrValue;
    bool IsTest = false;   // the setting of the test environment
    QXNullable<QString> DefaultValue;
    QXNullable<qint32> SettingType;

    // The value equals the default, both read as text (null as empty), case-sensitive.
    bool IsDefault() const;

    static void DefineMembers(TMemberTable<TSetting> &t)
    {
        t.Add("ID", &TSetting::ID);
        t.Add("DBSettingType", &TSetting::DBSettingType);
        t.Add("SettingStrValue", &TSetting::SettingStrValue);
        t.Add("IsTest", &TSetting::IsTest);
        t.Add("DefaultValue", &TSetting::DefaultValue);
        t.Add("SettingType", &TSetting::SettingType);
    }
};

class TSettingsForm : public TSerializableObject
{
    KRD_SERIALIZABLE(TSettingsForm, TSerializableObject, "uRestObjects.Settings")
public:
    std::vector<std::unique_ptr<TSOQXCode>> Codelist;
    std::vector<std::unique_ptr<TSetting>> Settings;

    static void DefineMembers(TMemberTable<TSettingsForm> &t)
    {
        t.Add("Codelist", &TSettingsForm::Codelist);
        t.Add("Settings", &TSettingsForm::Settings);
    }
};

// The changed settings to save.
class TSettingsContainer : public TSerializableObject
{
    KRD_SERIALIZABLE(TSettingsContainer, TSerializableObject, "uRestObjects.Settings")
public:
    std::vector<std::unique_ptr<TSetting>> Settings;

    static void DefineMembers(TMemberTable<TSettingsContainer> &t)
    {
        t.Add("Settings", &TSettingsContainer::Settings);
    }
};

void RegisterRestObjectsSettingsClasses();
