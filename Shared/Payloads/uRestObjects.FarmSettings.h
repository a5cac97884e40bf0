/*
 * Holds a farm's recording settings in three layers that build on each other by inheritance.
 * TBaseFarmSettings has the choices that do not depend on one farm record, TFarmSettings adds the
 * ids, the milking times and the sampler's name, and TFarmSettingsForm adds the code lists that
 * the dialog needs. Each layer describes only its own fields in DefineMembers, as pairs of JSON
 * name and field pointer. Most choices are nullable numbers, so "not set" stays distinct from 0;
 * EMM() is the one value computed here instead of stored.
 */
#pragma once
// The recording settings of a farm: milkings per day and their times, frequencies, report
// and sample-form choices, send preferences; and the payload of the settings dialog.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Base.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

// The settings a farm and each of its recording sessions carry.
class TBaseFarmSettings : public TBaseRestObject
{
    KRD_SERIALIZABLE(TBaseFarmSettings, TBaseRestObject, "uRestObjects.FarmSettings")
public:
    QXNullable<qint32> ICAR;
    QXNullable<qint32> RECOGNIZED;
    QXNullable<qint32> MilkingsCount;   // milkings per day (1 to 3)
    QXNullable<qint32> BOTTLEFILLING;
    QXNullable<qint32> MCFREQ;
    QXNullable<qint32> CCFREQ;
    QXNullable<qint32> RESEARCH;
    QXNullable<bool> ALTERNEND;
    QXNullable<qint32> MILK_PRODUCTION;
    QXNullable<qint32> SFORM_SORTING;
    QXNullable<qint32> SFORM_OVERVIEW;
    QXNullable<qint32> RESULT_ANIMAL;
    // An empty list is the only way to say "none" here; unlike the nullable fields it cannot tell
    // "not given" from "nothing chosen".
    std::vector<qint32> RESULT_GROUPINGS;
    QXNullable<qint32> RESULT_SORTING;
    QXNullable<qint32> RESULT_FORM;
    QXNullable<qint32> HerdLevel;
    QXNullable<qint32> ProcessCompany;
    // The base layer has just the id; the matching name is in TFarmSettings, so code that holds
    // only this class has no name to show.
    QXNullable<qint64> SamplerID;   // the farm's sampler
    QXNullable<qint32> Send_EDINRS;
    QXNullable<qint32> Send_MPR;
    QXNullable<qint32> Send_SampleForm;
    QXNullable<QString> Equipment;
    QXNullable<qint32> ParlourType;
    QXNullable<qint32> ParlourStalls;
    QXNullable<qint32> DryPeriod;
    // Holds several numbers at once, so a test is switched on or off by adding or removing its
    // number, not by overwriting a single value.
    std::vector<qint32> MilkTests;
    QXNullable<qint32> SamplingInputMethod;
    // EMM() reads this field on each call, so a change takes effect at once and there is no second
    // flag to keep in step.
    QXNullable<qint32> MilkingSource;
    // The only setting in this class with a fraction; the other numbers are whole.
    QXNullable<double> MilkOwnUse;
    QXNullable<qint32> ScanDirectionHorz;
    QXNullable<qint32> ScanDirectionVert;
    // The value kept with the settings. The dialog payload brings a second one,
    // CalculatedAvgCalvingAge, and nothing here copies one to the other.
    QXNullable<qint32> AvgCalvingAge;
    QXNullable<qint32> ReportView;
    QXNullable<qint32> MPRType;

    // The milkings come from electronic milk meters: milking source 1 or 2.
    bool EMM() const;

private:
    // Private, so outside code cannot call it directly; the serializing code has to get its access
    // through the class itself.
    static void DefineMembers(TMemberTable<TBaseFarmSettings> &t)
    {
        t.Add("ICAR", &TBaseFarmSettings::ICAR);
        t.Add("RECOGNIZED", &TBaseFarmSettings::RECOGNIZED);
        t.Add("MilkingsCount", &TBaseFarmSettings::MilkingsCount);
        t.Add("BOTTLEFILLING", &TBaseFarmSettings::BOTTLEFILLING);
        t.Add("MCFREQ", &TBaseFarmSettings::MCFREQ);
        t.Add("CCFREQ", &TBaseFarmSettings::CCFREQ);
        t.Add("RESEARCH", &TBaseFarmSettings::RESEARCH);
        t.Add("ALTERNEND", &TBaseFarmSettings::ALTERNEND);
        t.Add("MILK_PRODUCTION", &TBaseFarmSettings::MILK_PRODUCTION);
        t.Add("SFORM_SORTING", &TBaseFarmSettings::SFORM_SORTING);
        t.Add("SFORM_OVERVIEW", &TBaseFarmSettings::SFORM_OVERVIEW);
        t.Add("RESULT_ANIMAL", &TBaseFarmSettings::RESULT_ANIMAL);
        t.Add("RESULT_GROUPINGS", &TBaseFarmSettings::RESULT_GROUPINGS);
        t.Add("RESULT_SORTING", &TBaseFarmSettings::RESULT_SORTING);
        t.Add("RESULT_FORM", &TBaseFarmSettings::RESULT_FORM);
        t.Add("HerdLevel", &TBaseFarmSettings::HerdLevel);
        t.Add("ProcessCompany", &TBaseFarmSettings::ProcessCompany);
        t.Add("SamplerID", &TBaseFarmSettings::SamplerID);
        t.Add("Send_EDINRS", &TBaseFarmSettings::Send_EDINRS);
        t.Add("Send_MPR", &TBaseFarmSettings::Send_MPR);
        t.Add("Send_SampleForm", &TBaseFarmSettings::Send_SampleForm);
        t.Add("Equipment", &TBaseFarmSettings::Equipment);
        t.Add("ParlourType", &TBaseFarmSettings::ParlourType);
        t.Add("ParlourStalls", &TBaseFarmSettings::ParlourStalls);
        t.Add("DryPeriod", &TBaseFarmSettings::DryPeriod);
        t.Add("MilkTests", &TBaseFarmSettings::MilkTests);
        t.Add("SamplingInputMethod", &TBaseFarmSettings::SamplingInputMethod);
        t.Add("MilkingSource", &TBaseFarmSettings::MilkingSource);
        t.Add("MilkOwnUse", &TBaseFarmSettings::MilkOwnUse);
        t.Add("ScanDirectionHorz", &TBaseFarmSettings::ScanDirectionHorz);
        t.Add("ScanDirectionVert", &TBaseFarmSettings::ScanDirectionVert);
        t.Add("AvgCalvingAge", &TBaseFarmSettings::AvgCalvingAge);
        t.Add("ReportView", &TBaseFarmSettings::ReportView);
        t.Add("MPRType", &TBaseFarmSettings::MPRType);
    }
};

// A farm's current settings, with the times of day of its milkings.
class TFarmSettings : public TBaseFarmSettings
{
    KRD_SERIALIZABLE(TFarmSettings, TBaseFarmSettings, "uRestObjects.FarmSettings")
public:
    QXNullable<qint64> SettingID;
    QXNullable<qint64> FarmID;
    // Start and end as times of day, without a date. The three pairs match the range of
    // MilkingsCount: with a count of 2 the third pair has no milking to describe and can stay
    // null.
    QXNullable<TTime> MILKING1_START;
    QXNullable<TTime> MILKING1_END;
    QXNullable<TTime> MILKING2_START;
    QXNullable<TTime> MILKING2_END;
    QXNullable<TTime> MILKING3_START;
    QXNullable<TTime> MILKING3_END;
    // Belongs to SamplerID in the base class. The two are independent fields, so set both when the
    // sampler changes.
    QXNullable<QString> SamplerName;   // name of the farm's sampler

private:
    static void DefineMembers(TMemberTable<TFarmSettings> &t)
    {
        // Lists only the fields of this layer. The name hides the base class's DefineMembers, and
        // the table parameter is typed to TFarmSettings, so the base fields are not repeated here.
        t.Add("SettingID", &TFarmSettings::SettingID);
        t.Add("FarmID", &TFarmSettings::FarmID);
        t.Add("MILKING1_START", &TFarmSettings::MILKING1_START);
        t.Add("MILKING1_END", &TFarmSettings::MILKING1_END);
        t.Add("MILKING2_START", &TFarmSettings::MILKING2_START);
        t.Add("MILKING2_END", &TFarmSettings::MILKING2_END);
        t.Add("MILKING3_START", &TFarmSettings::MILKING3_START);
        t.Add("MILKING3_END", &TFarmSettings::MILKING3_END);
        t.Add("SamplerName", &TFarmSettings::SamplerName);
    }
};

// The settings dialog's payload: the settings with the code lists of its combo boxes.
class TFarmSettingsForm : public TFarmSettings
{
    KRD_SERIALIZABLE(TFarmSettingsForm, TFarmSettings, "uRestObjects.FarmSettings")
public:
    using TCodes = std::vector<std::unique_ptr<TSOQXCode>>;

    // The form owns the entries of its lists through unique_ptr. That rules out copying a list;
    // move it or refer to it in place.
    TCodes ResearchCodes;
    TCodes MilkproductionCodes;
    TCodes AnimalOverviewCodes;
    TCodes SampleFormSortingCodes;
    TCodes SampleFormOverviewCodes;
    TCodes MPRGroupingCodes;
    TCodes MPRSortingCodes;
    TCodes HerdLevelCodes;
    TCodes ProcessCompanies;
    TCodes RecognitionCodes;
    TCodes SampleFormGroupCodes;
    TCodes FreqCellCountCodes;
    TCodes MCFrequencies;
    TCodes BottleFillingCodes;
    TCodes SendPreferenceCodes;
    TCodes SendPrefPrintableCodes;
    TCodes SamplingInputMethodCodes;
    // Gives the texts for MilkingSource. EMM() tests the numbers 1 and 2 directly and does not
    // look at this list, so a new kind of source added to the list does not change its answer.
    TCodes MilkingSourceCodes;
    // For ScanDirectionVert; this payload has no list for ScanDirectionHorz.
    TCodes ScanDirectionVertCodes;
    // A single number among the code lists, kept apart from the stored AvgCalvingAge so that a
    // dialog can show both. Null means that none was supplied.
    QXNullable<qint32> CalculatedAvgCalvingAge;
    TCodes ReportViewCodes;
    TCodes MPRTypeCodes;
    TCodes SamplingOrderTypeCodes;

private:
    static void DefineMembers(TMemberTable<TFarmSettingsForm> &t)
    {
        // Here the JSON names equal the field names throughout. They are still separate: renaming
        // a field must leave the text alone, or the format changes.
        t.Add("ResearchCodes", &TFarmSettingsForm::ResearchCodes);
        t.Add("MilkproductionCodes", &TFarmSettingsForm::MilkproductionCodes);
        t.Add("AnimalOverviewCodes", &TFarmSettingsForm::AnimalOverviewCodes);
        t.Add("SampleFormSortingCodes", &TFarmSettingsForm::SampleFormSortingCodes);
        t.Add("SampleFormOverviewCodes", &TFarmSettingsForm::SampleFormOverviewCodes);
        t.Add("MPRGroupingCodes", &TFarmSettingsForm::MPRGroupingCodes);
        t.Add("MPRSortingCodes", &TFarmSettingsForm::MPRSortingCodes);
        t.Add("HerdLevelCodes", &TFarmSettingsForm::HerdLevelCodes);
        t.Add("ProcessCompanies", &TFarmSettingsForm::ProcessCompanies);
        t.Add("RecognitionCodes", &TFarmSettingsForm::RecognitionCodes);
        t.Add("SampleFormGroupCodes", &TFarmSettingsForm::SampleFormGroupCodes);
        t.Add("FreqCellCountCodes", &TFarmSettingsForm::FreqCellCountCodes);
        t.Add("MCFrequencies", &TFarmSettingsForm::MCFrequencies);
        t.Add("BottleFillingCodes", &TFarmSettingsForm::BottleFillingCodes);
        t.Add("SendPreferenceCodes", &TFarmSettingsForm::SendPreferenceCodes);
        t.Add("SendPrefPrintableCodes", &TFarmSettingsForm::SendPrefPrintableCodes);
        t.Add("SamplingInputMethodCodes", &TFarmSettingsForm::SamplingInputMethodCodes);
        t.Add("MilkingSourceCodes", &TFarmSettingsForm::MilkingSourceCodes);
        t.Add("ScanDirectionVertCodes", &TFarmSettingsForm::ScanDirectionVertCodes);
        t.Add("CalculatedAvgCalvingAge", &TFarmSettingsForm::CalculatedAvgCalvingAge);
        t.Add("ReportViewCodes", &TFarmSettingsForm::ReportViewCodes);
        t.Add("MPRTypeCodes", &TFarmSettingsForm::MPRTypeCodes);
        t.Add("SamplingOrderTypeCodes", &TFarmSettingsForm::SamplingOrderTypeCodes);
    }
};

// Registers all three layers as payload classes, but a validate envelope only for the form.
void RegisterRestObjectsFarmSettingsClasses();
