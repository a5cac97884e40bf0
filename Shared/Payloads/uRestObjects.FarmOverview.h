/*
 * Carries the farm overview between its JSON form and C++ objects. Each class has a static
 * DefineMembers that ties a JSON member name to a pointer to the field, while KRD_SERIALIZABLE
 * names the class, its parent and the unit. TFarmOverviewForm is the outermost object: it inherits
 * the flat farm record, owns the code lists and the session list, and can hold one TMPRProgress.
 * That progress in turn owns its results flags, files, step lines and order counts. Ownership runs
 * through std::unique_ptr, so destroying the form frees the whole tree.
 */
#pragma once
// The farm overview screen's payload: the farm with its settings and code lists, its
// recording sessions and the progress of the selected one.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Base.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

// Which kinds of laboratory results of a session are in.
class TMCResultsProgress : public TSerializableObject
{
    KRD_SERIALIZABLE(TMCResultsProgress, TSerializableObject, "uRestObjects.FarmOverview")
public:
    // Plain bools, not nullables: a flag starts as false and has no third state, so "not in yet"
    // and "never set" read the same.
    bool PAGResults = false;
    bool PCRResults = false;
    bool FatResults = false;

    static void DefineMembers(TMemberTable<TMCResultsProgress> &t)
    {
        // The text is the name in the JSON, the pointer is the field behind it. Renaming the field
        // touches only the pointer; changing the text changes the format that the other side has
        // to match.
        t.Add("PAGResults", &TMCResultsProgress::PAGResults);
        t.Add("PCRResults", &TMCResultsProgress::PCRResults);
        t.Add("FatResults", &TMCResultsProgress::FatResults);
    }
};

// A result file of a session.
class TMPRResultFileItem : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRResultFileItem, TSerializableObject, "uRestObjects.FarmOverview")
public:
    QXNullable<QString> FileName;
    // Null means that no type was given, which is not the same as type 0.
    QXNullable<qint32> FileType;

    static void DefineMembers(TMemberTable<TMPRResultFileItem> &t)
    {
        t.Add("FileName", &TMPRResultFileItem::FileName);
        t.Add("FileType", &TMPRResultFileItem::FileType);
    }
};

// One step of a session's progress, done or not.
class TMPRProgressLine : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRProgressLine, TSerializableObject, "uRestObjects.FarmOverview")
public:
    // Has to be spelled out: the constructor below suppresses the implicit default one, and an
    // empty line to be filled later could then not be made.
    TMPRProgressLine() = default;
    // ACompleted is nullable, so a step can be built with an unknown state: null leaves Complete
    // null, not false.
    TMPRProgressLine(const QXNullable<bool> &ACompleted, const QString &ADescription)
        : Complete(ACompleted), Description(ADescription)
    {
    }

    // Three states: true, false and null. A reader that needs a plain yes or no must decide what
    // null counts as.
    QXNullable<bool> Complete;
    QXNullable<QString> Description;

    static void DefineMembers(TMemberTable<TMPRProgressLine> &t)
    {
        t.Add("Complete", &TMPRProgressLine::Complete);
        t.Add("Description", &TMPRProgressLine::Description);
    }
};

// The number of laboratory orders of one kind.
class TMPRTotalTestOrderItem : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRTotalTestOrderItem, TSerializableObject, "uRestObjects.FarmOverview")
public:
    // Kind and count belong together: three orders of one kind and two of another make two items,
    // with the counts 3 and 2. Nothing here stops two items from naming the same kind.
    QXNullable<qint32> OrderType;
    QXNullable<qint32> OrderCount;

    static void DefineMembers(TMemberTable<TMPRTotalTestOrderItem> &t)
    {
        t.Add("OrderType", &TMPRTotalTestOrderItem::OrderType);
        t.Add("OrderCount", &TMPRTotalTestOrderItem::OrderCount);
    }
};

// The progress of one recording session.
class TMPRProgress : public TSerializableObject
{
    // The owning pointers below rule out a memberwise copy, so pass a progress object by reference
    // or hand over the pointer that owns it.
    KRD_SERIALIZABLE(TMPRProgress, TSerializableObject, "uRestObjects.FarmOverview")
public:
    // The results flags always exist (and so are always written).
    TMPRProgress();

    QXNullable<bool> IenR;
    QXNullable<bool> MPR;
    // Separate from RackNumbersDone: nothing in this class moves a rack number from one list to
    // the other or keeps it from standing in both.
    std::vector<qint32> RackNumbersToDo;   // "RackNumbers"
    // In the nullable counts of this class null means that no count was given, while 0 is a real
    // count. Yields is a field of its own; nothing here checks it against the confirmed and
    // unconfirmed numbers.
    QXNullable<qint32> ConfirmedYields;
    QXNullable<qint32> UnConfirmedYields;
    QXNullable<qint32> LoadedSamples;
    QXNullable<bool> MilkYields;
    QXNullable<qint64> MPRID;
    QXNullable<qint32> RobotFiles;
    QXNullable<qint32> Yields;
    // Made by the constructor, so the flags of a new object can be set at once, as in
    // MCResults->FatResults = true. Code that resets or moves the pointer away ends that
    // guarantee.
    std::unique_ptr<TMCResultsProgress> MCResults;
    // A value of its own, not worked out here from the flags in MCResults.
    bool SampleResults = false;
    QXNullable<qint32> AnimalsWithPosition;
    // Carries a time of day as well, whereas MCDate below is a date alone.
    QXNullable<TDateTime> Last_IenR;
    QXNullable<TDate> MCDate;
    // The vector owns its items, so a raw pointer to one is good only until that item is removed
    // or the progress object is destroyed.
    std::vector<std::unique_ptr<TMPRResultFileItem>> ResultFiles;
    QXNullable<qint32> AnimalCount;
    std::vector<std::unique_ptr<TMPRProgressLine>> ProgressLines;
    QXNullable<qint32> AnimalsWithStatus;
    QXNullable<qint32> AnimalsSampled;
    std::vector<qint32> RackNumbersDone;
    std::vector<std::unique_ptr<TMPRTotalTestOrderItem>> Orders;
    QXNullable<qint32> MatchedResults;

    static void DefineMembers(TMemberTable<TMPRProgress> &t)
    {
        t.Add("IenR", &TMPRProgress::IenR);
        t.Add("MPR", &TMPRProgress::MPR);
        // The one entry of this table whose JSON name differs from the field's name. Making the
        // two equal would change the format, not just tidy the code.
        t.Add("RackNumbers", &TMPRProgress::RackNumbersToDo);
        t.Add("ConfirmedYields", &TMPRProgress::ConfirmedYields);
        t.Add("UnConfirmedYields", &TMPRProgress::UnConfirmedYields);
        t.Add("LoadedSamples", &TMPRProgress::LoadedSamples);
        t.Add("MilkYields", &TMPRProgress::MilkYields);
        t.Add("MPRID", &TMPRProgress::MPRID);
        t.Add("RobotFiles", &TMPRProgress::RobotFiles);
        t.Add("Yields", &TMPRProgress::Yields);
        t.Add("MCResults", &TMPRProgress::MCResults);
        t.Add("SampleResults", &TMPRProgress::SampleResults);
        t.Add("AnimalsWithPosition", &TMPRProgress::AnimalsWithPosition);
        t.Add("Last_IenR", &TMPRProgress::Last_IenR);
        t.Add("MCDate", &TMPRProgress::MCDate);
        t.Add("ResultFiles", &TMPRProgress::ResultFiles);
        t.Add("AnimalCount", &TMPRProgress::AnimalCount);
        t.Add("ProgressLines", &TMPRProgress::ProgressLines);
        t.Add("AnimalsWithStatus", &TMPRProgress::AnimalsWithStatus);
        t.Add("AnimalsSampled", &TMPRProgress::AnimalsSampled);
        t.Add("RackNumbersDone", &TMPRProgress::RackNumbersDone);
        t.Add("Orders", &TMPRProgress::Orders);
        t.Add("MatchedResults", &TMPRProgress::MatchedResults);
    }
};

// A recording session of the farm, as the session combo box lists it.
class TMPRSelectItem : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRSelectItem, TSerializableObject, "uRestObjects.FarmOverview")
public:
    // Same type as TMPRProgress::MPRID, so a list entry can be compared with the progress that is
    // loaded. Either can be null, so test before reading the value.
    QXNullable<qint64> MPRID;
    QXNullable<TDate> MCDate;

    static void DefineMembers(TMemberTable<TMPRSelectItem> &t)
    {
        t.Add("MPRID", &TMPRSelectItem::MPRID);
        t.Add("MCDate", &TMPRSelectItem::MCDate);
    }
};

// The farm with its recording settings, flattened as the overview shows them.
class TFarmOverview : public TBaseRestObject
{
    // Repeats fields of TFarm and the farm settings classes instead of inheriting them, so a field
    // added there does not turn up here by itself.
    KRD_SERIALIZABLE(TFarmOverview, TBaseRestObject, "uRestObjects.FarmOverview")
public:
    QXNullable<qint64> ID;
    QXNullable<QString> UBN;
    // Lower case in C++ as well as in the JSON; TFarm uses the same JSON name for a field spelled
    // Name.
    QXNullable<QString> name;
    QXNullable<QString> Prefix;
    QXNullable<QString> StreetName;
    QXNullable<QString> StreetNumber;
    QXNullable<QString> PostalCode;
    QXNullable<QString> Place;
    QXNullable<QString> PhoneNumber;
    QXNullable<QString> Email;
    QXNullable<QString> EmailAdditional;
    QXNullable<qint32> CountryCode;
    QXNullable<QString> Language;
    QXNullable<QString> Comment;
    // The recording settings start here. Some JSON names differ from those of TBaseFarmSettings:
    // MILKINGSCOUNT is MilkingsCount there, and Milking_Source is MilkingSource. Code that copies
    // between the two has to pair such fields by hand.
    QXNullable<qint32> ICAR;
    QXNullable<qint32> RECOGNIZED;
    QXNullable<qint32> MILKINGSCOUNT;
    QXNullable<qint32> BOTTLEFILLING;
    QXNullable<qint32> MCFREQ;
    QXNullable<qint32> CCFREQ;
    // Stored beside Milking_Source as a separate value. TBaseFarmSettings has no such field and
    // derives its answer from the milking source in EMM(); this class does not keep the two in
    // step.
    QXNullable<bool> MM;   // the farm has electronic milk meters
    QXNullable<qint32> RESEARCH;
    QXNullable<bool> ALTERNEND;
    QXNullable<qint32> MILK_PRODUCTION;
    QXNullable<qint32> SFORM_SORTING;
    QXNullable<qint32> SFORM_OVERVIEW;
    QXNullable<qint32> RESULT_ANIMAL;
    // A plain list, not a nullable one: empty is its only way to say "none", so "not given" and
    // "none chosen" look alike.
    std::vector<qint32> RESULT_GROUPINGS;
    QXNullable<qint32> RESULT_SORTING;
    QXNullable<qint32> RESULT_FORM;
    QXNullable<TDateTime> Last_IenR;
    QXNullable<qint32> HerdLevel;
    QXNullable<qint32> ProcessCompany;
    // Only the id. The name to show is SamplerName in TFarmOverviewForm, so code that changes the
    // sampler has to update both.
    QXNullable<qint64> SamplerID;
    QXNullable<qint32> Send_EDINRS;
    QXNullable<qint32> Send_MPR;
    QXNullable<qint32> Send_SampleForm;
    QXNullable<QString> Equipment;
    QXNullable<qint32> Milking_Source;
    QXNullable<qint32> DryPeriod;
    QXNullable<qint32> SamplingInputMethod;
    // Times of day without a date, one pair for each of up to three milkings. Each field is
    // nullable by itself: a start can come without an end, and with two milkings a day the third
    // pair can stay null.
    QXNullable<TTime> MILKING1_START;
    QXNullable<TTime> MILKING1_END;
    QXNullable<TTime> MILKING2_START;
    QXNullable<TTime> MILKING2_END;
    QXNullable<TTime> MILKING3_START;
    QXNullable<TTime> MILKING3_END;

    static void DefineMembers(TMemberTable<TFarmOverview> &t)
    {
        // One entry for each field above, in the same order, which makes a forgotten one easy to
        // spot. A field without an entry is unknown to the table.
        t.Add("ID", &TFarmOverview::ID);
        t.Add("UBN", &TFarmOverview::UBN);
        t.Add("name", &TFarmOverview::name);
        t.Add("Prefix", &TFarmOverview::Prefix);
        t.Add("StreetName", &TFarmOverview::StreetName);
        t.Add("StreetNumber", &TFarmOverview::StreetNumber);
        t.Add("PostalCode", &TFarmOverview::PostalCode);
        t.Add("Place", &TFarmOverview::Place);
        t.Add("PhoneNumber", &TFarmOverview::PhoneNumber);
        t.Add("Email", &TFarmOverview::Email);
        t.Add("EmailAdditional", &TFarmOverview::EmailAdditional);
        t.Add("CountryCode", &TFarmOverview::CountryCode);
        t.Add("Language", &TFarmOverview::Language);
        t.Add("Comment", &TFarmOverview::Comment);
        t.Add("ICAR", &TFarmOverview::ICAR);
        t.Add("RECOGNIZED", &TFarmOverview::RECOGNIZED);
        t.Add("MILKINGSCOUNT", &TFarmOverview::MILKINGSCOUNT);
        t.Add("BOTTLEFILLING", &TFarmOverview::BOTTLEFILLING);
        t.Add("MCFREQ", &TFarmOverview::MCFREQ);
        t.Add("CCFREQ", &TFarmOverview::CCFREQ);
        t.Add("MM", &TFarmOverview::MM);
        t.Add("RESEARCH", &TFarmOverview::RESEARCH);
        t.Add("ALTERNEND", &TFarmOverview::ALTERNEND);
        t.Add("MILK_PRODUCTION", &TFarmOverview::MILK_PRODUCTION);
        t.Add("SFORM_SORTING", &TFarmOverview::SFORM_SORTING);
        t.Add("SFORM_OVERVIEW", &TFarmOverview::SFORM_OVERVIEW);
        t.Add("RESULT_ANIMAL", &TFarmOverview::RESULT_ANIMAL);
        t.Add("RESULT_GROUPINGS", &TFarmOverview::RESULT_GROUPINGS);
        t.Add("RESULT_SORTING", &TFarmOverview::RESULT_SORTING);
        t.Add("RESULT_FORM", &TFarmOverview::RESULT_FORM);
        t.Add("Last_IenR", &TFarmOverview::Last_IenR);
        t.Add("HerdLevel", &TFarmOverview::HerdLevel);
        t.Add("ProcessCompany", &TFarmOverview::ProcessCompany);
        t.Add("SamplerID", &TFarmOverview::SamplerID);
        t.Add("Send_EDINRS", &TFarmOverview::Send_EDINRS);
        t.Add("Send_MPR", &TFarmOverview::Send_MPR);
        t.Add("Send_SampleForm", &TFarmOverview::Send_SampleForm);
        t.Add("Equipment", &TFarmOverview::Equipment);
        t.Add("Milking_Source", &TFarmOverview::Milking_Source);
        t.Add("DryPeriod", &TFarmOverview::DryPeriod);
        t.Add("SamplingInputMethod", &TFarmOverview::SamplingInputMethod);
        t.Add("MILKING1_START", &TFarmOverview::MILKING1_START);
        t.Add("MILKING1_END", &TFarmOverview::MILKING1_END);
        t.Add("MILKING2_START", &TFarmOverview::MILKING2_START);
        t.Add("MILKING2_END", &TFarmOverview::MILKING2_END);
        t.Add("MILKING3_START", &TFarmOverview::MILKING3_START);
        t.Add("MILKING3_END", &TFarmOverview::MILKING3_END);
    }
};

// The overview's answer: the farm, the code lists of its descriptions, its sessions and,
// once the reader fills it, the progress of the selected session.
class TFarmOverviewForm : public TFarmOverview
{
    KRD_SERIALIZABLE(TFarmOverviewForm, TFarmOverview, "uRestObjects.FarmOverview")
public:
    // The code lists give the texts for numbers held in the inherited farm fields, for example
    // CountryCode with CountryCodes and HerdLevel with HerdLevelCodes. The form owns the entries.
    // A list may be empty or lack a code, so a lookup must cope with finding nothing.
    std::vector<std::unique_ptr<TSOQXCode>> CountryCodes;
    std::vector<std::unique_ptr<TSOQXCode>> ResearchCodes;
    std::vector<std::unique_ptr<TSOQXCode>> MilkproductionCodes;
    std::vector<std::unique_ptr<TSOQXCode>> AnimalOverviewCodes;
    std::vector<std::unique_ptr<TSOQXCode>> SampleFormSortingCodes;
    std::vector<std::unique_ptr<TSOQXCode>> SampleFormOverviewCodes;
    std::vector<std::unique_ptr<TSOQXCode>> MPRGroupingCodes;
    std::vector<std::unique_ptr<TSOQXCode>> MPRSortingCodes;
    // Test it before use: unlike TMPRProgress::MCResults, no constructor shown for this class
    // creates it. Once set, it belongs to the form.
    std::unique_ptr<TMPRProgress> MPRProgress;   // nil until the reader fills it
    std::vector<std::unique_ptr<TSOQXCode>> HerdLevelCodes;
    std::vector<std::unique_ptr<TSOQXCode>> ProcessCompanies;
    std::vector<std::unique_ptr<TSOQXCode>> RecognitionCodes;
    std::vector<std::unique_ptr<TSOQXCode>> SampleFormGroupCodes;
    std::vector<std::unique_ptr<TSOQXCode>> FreqCellCountCodes;
    std::vector<std::unique_ptr<TSOQXCode>> MCFrequencies;
    std::vector<std::unique_ptr<TSOQXCode>> BottleFillingCodes;
    std::vector<std::unique_ptr<TSOQXCode>> SendPreferenceCodes;
    std::vector<std::unique_ptr<TSOQXCode>> SendPrefPrintableCodes;
    std::vector<std::unique_ptr<TSOQXCode>> AnimalSourceCodes;
    QXNullable<QString> SamplerName;
    std::vector<std::unique_ptr<TSOQXCode>> MilkingSourceCodes;
    std::vector<std::unique_ptr<TSOQXCode>> SamplingInputCodes;
    // Light entries with id and date only. However many sessions are listed, the form has room for
    // the progress of just one, in MPRProgress.
    std::vector<std::unique_ptr<TMPRSelectItem>> MPRList;

    static void DefineMembers(TMemberTable<TFarmOverviewForm> &t)
    {
        // Only what the form adds. The farm's own fields stay in TFarmOverview::DefineMembers,
        // which this function hides rather than overloads, as both have the same name.
        t.Add("CountryCodes", &TFarmOverviewForm::CountryCodes);
        t.Add("ResearchCodes", &TFarmOverviewForm::ResearchCodes);
        t.Add("MilkproductionCodes", &TFarmOverviewForm::MilkproductionCodes);
        t.Add("AnimalOverviewCodes", &TFarmOverviewForm::AnimalOverviewCodes);
        t.Add("SampleFormSortingCodes", &TFarmOverviewForm::SampleFormSortingCodes);
        t.Add("SampleFormOverviewCodes", &TFarmOverviewForm::SampleFormOverviewCodes);
        t.Add("MPRGroupingCodes", &TFarmOverviewForm::MPRGroupingCodes);
        t.Add("MPRSortingCodes", &TFarmOverviewForm::MPRSortingCodes);
        t.Add("MPRProgress", &TFarmOverviewForm::MPRProgress);
        t.Add("HerdLevelCodes", &TFarmOverviewForm::HerdLevelCodes);
        t.Add("ProcessCompanies", &TFarmOverviewForm::ProcessCompanies);
        t.Add("RecognitionCodes", &TFarmOverviewForm::RecognitionCodes);
        t.Add("SampleFormGroupCodes", &TFarmOverviewForm::SampleFormGroupCodes);
        t.Add("FreqCellCountCodes", &TFarmOverviewForm::FreqCellCountCodes);
        t.Add("MCFrequencies", &TFarmOverviewForm::MCFrequencies);
        t.Add("BottleFillingCodes", &TFarmOverviewForm::BottleFillingCodes);
        t.Add("SendPreferenceCodes", &TFarmOverviewForm::SendPreferenceCodes);
        t.Add("SendPrefPrintableCodes", &TFarmOverviewForm::SendPrefPrintableCodes);
        t.Add("AnimalSourceCodes", &TFarmOverviewForm::AnimalSourceCodes);
        t.Add("SamplerName", &TFarmOverviewForm::SamplerName);
        t.Add("MilkingSourceCodes", &TFarmOverviewForm::MilkingSourceCodes);
        t.Add("SamplingInputCodes", &TFarmOverviewForm::SamplingInputCodes);
        t.Add("MPRList", &TFarmOverviewForm::MPRList);
    }
};

// Makes one RegisterPayloadClass call for each of the eight classes above; a class added here
// needs its own call there.
void RegisterRestObjectsFarmOverviewClasses();
