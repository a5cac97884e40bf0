/*
 * Holds the data of recording sessions and of the screens around them, and lets a session work out
 * its own milking dates. TMPR, TMPRResult and TMPREditForm form one chain of inheritance, so an
 * edit form is itself a session and has its methods. TMPRBasic stands outside that chain with its
 * own copies of a few session fields, and the log and overview classes are plain data whose forms
 * own their rows. Classes list their own fields in DefineMembers. Call ReFillMilkingDates before
 * relying on the dates of the milkings or on the DayEarlier methods.
 */
#pragma once
// A milk production recording session (one milk test of one farm on one date, with up to
// three milkings), its result and edit payloads, the short session row, the session log and
// the completion and ICAR frequency overviews.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Base.h"
#include "uRestObjects.FarmSettings.h"
#include "uRestObjects.MilkYields.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

// A session carries a copy of the farm's settings as they were for that test, followed by
// its own members. The milking members hold date and time once ReFillMilkingDates ran.
class TMPR : public TBaseFarmSettings, public IMPRMilkTimes
{
    // Names TBaseFarmSettings as the parent for serialization. IMPRMilkTimes is not named here; it
    // only gives other code a way to ask for the milking times.
    KRD_SERIALIZABLE(TMPR, TBaseFarmSettings, "uRestObjects.MPR")
public:
    // Sets SourceID to 7, so a new session counts as internal in IsInternalMPR until another
    // source is assigned.
    TMPR();

    QXNullable<qint64> MPRID;
    QXNullable<qint64> FarmID;
    QXNullable<qint32> ANIMALCOUNT;
    QXNullable<qint32> AnimalsDry;
    QXNullable<qint32> AnimalsMilking;
    QXNullable<TDate> MCDate;   // date of the milk test
    // Before ReFillMilkingDates only the time of day counts, as that method replaces the date
    // part. If it places a milking whose time is null, the field then holds midnight of that day
    // instead of null.
    QXNullable<TDateTime> MILKING1_START;
    // May lie on the day after the start: a milking from 23:00 to 00:30 ends one day later. The
    // same holds for the other two milkings.
    QXNullable<TDateTime> MILKING1_END;
    QXNullable<TDateTime> MILKING2_START;
    QXNullable<TDateTime> MILKING2_END;
    // Dated only when the milkings count is above 2, and then on the test day itself. With a lower
    // count ReFillMilkingDates leaves both fields of milking 3 as they were.
    QXNullable<TDateTime> MILKING3_START;
    QXNullable<TDateTime> MILKING3_END;
    QXNullable<double> Milk305;
    QXNullable<double> Fat305;
    QXNullable<double> Prot305;
    QXNullable<double> Lact305;
    QXNullable<double> Milk305Std;
    QXNullable<double> Fat305Std;
    QXNullable<double> Prot305Std;
    QXNullable<double> Lact305Std;
    QXNullable<qint32> MPR24H;
    QXNullable<double> Milk;
    QXNullable<double> MilkPerCow;
    QXNullable<double> Fat;
    QXNullable<double> Prot;
    QXNullable<double> Lact;
    QXNullable<double> Urea;
    QXNullable<qint32> CellCount;
    QXNullable<qint32> NettoOpbrengst;
    QXNullable<double> BSK;
    QXNullable<bool> Confirmed;
    QXNullable<TDate> PrevMCDate;   // date of the previous milk test
    QXNullable<qint32> MCDiff;
    // Same key as the farm settings' member: written from this one, read into both.
    QXNullable<QString> Equipment;
    QXNullable<TDate> LabDate;
    QXNullable<qint64> ExternalID;
    QXNullable<qint64> SourceID;   // 7 for a session made here
    QXNullable<qint32> EJR;
    QXNullable<double> ProtPerc;
    QXNullable<double> FatPerc;
    QXNullable<double> LactPerc;
    // A list used as a set: SetStatus adds a code only when it is not there yet, and HasStatus
    // searches for it. The elements are 32-bit, but both methods take a quint8, so they reach
    // codes 0 to 255 only.
    std::vector<qint32> ProgressItems;   // progress status codes reached
    QXNullable<double> NefaPercToHigh;
    QXNullable<qint32> FiatStatus;

    // Puts the milkings on the dates around the milk test (today when the session has no
    // date yet); the stored values keep only their time of day.
    void ReFillMilkingDates();
    // AToday is used only while MCDate is null, and passing it in makes the result independent of
    // the clock. When MILK_PRODUCTION is 2 and the milking source is not 4, the method returns
    // without changing anything.
    void ReFillMilkingDates(TDate AToday);

    // IMPRMilkTimes: milking 2 or 3, any other number is milking 1.
    NullableDateTime MilkingStart(qint32 AMilkingNumber) const override;
    // Chooses the milking just as MilkingStart does, so 0 or 4 gives the end of milking 1. No
    // default is put in place of a missing time, unlike in LastMilkingEnd.
    NullableDateTime MilkingEnd(qint32 AMilkingNumber) const override;
    // Milking source 3 has no milking times.
    bool HasMilkTimes() const override;

    // The start and end of the day's last milking (by "MilkingsCount"), null read as 0.
    NullableDateTime LastMilkingStart() const;
    // Count 2 or 3 picks that milking; null, 0, 1 or a number above 3 picks milking 1. A missing
    // time comes back as a default value, so the result cannot show that the time was not set.
    NullableDateTime LastMilkingEnd() const;
    // The milking starts on another day than the milk test.
    bool Milking1DayEarlier() const;
    // Compares whole days and ignores the time. With a test on the 10th, a second milking at 22:00
    // on the 9th gives true and one at 17:00 on the 10th gives false. A later day also gives true,
    // since the test is for inequality.
    bool Milking2DayEarlier() const;
    // Made by this service rather than imported: source null, 0, 7 or 5.
    bool IsInternalMPR() const;

    // Switching a status on twice leaves one entry. Change ProgressItems through this method,
    // since pushing to the list directly skips the check for duplicates.
    void SetStatus(quint8 AStatus, bool AOn);
    // Searches the list from the start and compares as qint32, the type of its elements. An empty
    // list gives false for every status.
    bool HasStatus(quint8 AStatus) const;

private:
    // Lists only the fields declared in TMPR; the farm settings belong to the parent class. The
    // strings are the payload's keys, so their spelling and case are part of the format, mixed
    // styles such as ANIMALCOUNT and AnimalsDry included.
    static void DefineMembers(TMemberTable<TMPR> &t)
    {
        t.Add("MPRID", &TMPR::MPRID);
        t.Add("FarmID", &TMPR::FarmID);
        t.Add("ANIMALCOUNT", &TMPR::ANIMALCOUNT);
        t.Add("AnimalsDry", &TMPR::AnimalsDry);
        t.Add("AnimalsMilking", &TMPR::AnimalsMilking);
        t.Add("MCDate", &TMPR::MCDate);
        t.Add("MILKING1_START", &TMPR::MILKING1_START);
        t.Add("MILKING1_END", &TMPR::MILKING1_END);
        t.Add("MILKING2_START", &TMPR::MILKING2_START);
        t.Add("MILKING2_END", &TMPR::MILKING2_END);
        t.Add("MILKING3_START", &TMPR::MILKING3_START);
        t.Add("MILKING3_END", &TMPR::MILKING3_END);
        t.Add("Milk305", &TMPR::Milk305);
        t.Add("Fat305", &TMPR::Fat305);
        t.Add("Prot305", &TMPR::Prot305);
        t.Add("Lact305", &TMPR::Lact305);
        t.Add("Milk305Std", &TMPR::Milk305Std);
        t.Add("Fat305Std", &TMPR::Fat305Std);
        t.Add("Prot305Std", &TMPR::Prot305Std);
        t.Add("Lact305Std", &TMPR::Lact305Std);
        t.Add("MPR24H", &TMPR::MPR24H);
        t.Add("Milk", &TMPR::Milk);
        t.Add("MilkPerCow", &TMPR::MilkPerCow);
        t.Add("Fat", &TMPR::Fat);
        t.Add("Prot", &TMPR::Prot);
        t.Add("Lact", &TMPR::Lact);
        t.Add("Urea", &TMPR::Urea);
        t.Add("CellCount", &TMPR::CellCount);
        t.Add("NettoOpbrengst", &TMPR::NettoOpbrengst);
        t.Add("BSK", &TMPR::BSK);
        t.Add("Confirmed", &TMPR::Confirmed);
        t.Add("PrevMCDate", &TMPR::PrevMCDate);
        t.Add("MCDiff", &TMPR::MCDiff);
        // The name finds the member declared in TMPR, which hides the one of the farm settings.
        // Code that works through a TBaseFarmSettings reference sees the other field.
        t.Add("Equipment", &TMPR::Equipment);
        t.Add("LabDate", &TMPR::LabDate);
        t.Add("ExternalID", &TMPR::ExternalID);
        t.Add("SourceID", &TMPR::SourceID);
        t.Add("EJR", &TMPR::EJR);
        t.Add("ProtPerc", &TMPR::ProtPerc);
        t.Add("FatPerc", &TMPR::FatPerc);
        t.Add("LactPerc", &TMPR::LactPerc);
        // A plain vector rather than a nullable, so a session without any status has an empty
        // list.
        t.Add("ProgressItems", &TMPR::ProgressItems);
        t.Add("NefaPercToHigh", &TMPR::NefaPercToHigh);
        t.Add("FiatStatus", &TMPR::FiatStatus);
    }
};

// A session with its results and the code lists of the session dialog.
class TMPRResult : public TMPR
{
    // The parent here is TMPR, so a result carries the whole session and the farm settings below
    // it. The parent named here must stay the same as the C++ base class.
    KRD_SERIALIZABLE(TMPRResult, TMPR, "uRestObjects.MPR")
public:
    using TCodes = std::vector<std::unique_ptr<TSOQXCode>>;

    // The descriptions are plain strings, so there is no HasValue to ask; one that was not filled
    // is simply empty. Nothing in this class derives them from the codes.
    QString ResearchDescription;
    QString CC_FreqDescription;
    QString Milk_MethodDescription;
    // The lists own their entries through unique_ptr, which frees them together with the result.
    // It also means a result cannot be copied, only moved or passed by reference, and the same
    // goes for the edit form built on it.
    TCodes ResearchCodes;
    TCodes MilkproductionCodes;
    TCodes FreqCellCountCodes;
    TCodes MCFrequencies;
    QXNullable<qint32> Warnings;
    QXNullable<qint32> Errors;
    TCodes ProgressItemCodes;
    // Holds bare numbers, whereas ProgressItemCodes holds TSOQXCode objects.
    std::vector<qint32> NullableProgressCodes;   // progress codes that may be unset

private:
    // The table is typed for TMPRResult and names only the fields added here. A field added to the
    // class without a line here gets no entry in the table.
    static void DefineMembers(TMemberTable<TMPRResult> &t)
    {
        t.Add("ResearchDescription", &TMPRResult::ResearchDescription);
        t.Add("CC_FreqDescription", &TMPRResult::CC_FreqDescription);
        t.Add("Milk_MethodDescription", &TMPRResult::Milk_MethodDescription);
        t.Add("ResearchCodes", &TMPRResult::ResearchCodes);
        t.Add("MilkproductionCodes", &TMPRResult::MilkproductionCodes);
        t.Add("FreqCellCountCodes", &TMPRResult::FreqCellCountCodes);
        t.Add("MCFrequencies", &TMPRResult::MCFrequencies);
        t.Add("Warnings", &TMPRResult::Warnings);
        t.Add("Errors", &TMPRResult::Errors);
        t.Add("ProgressItemCodes", &TMPRResult::ProgressItemCodes);
        t.Add("NullableProgressCodes", &TMPRResult::NullableProgressCodes);
    }
};

// The payload of the recording-session dialog.
class TMPREditForm : public TMPRResult
{
    // Last step of the chain, so the dialog's payload holds the farm settings, the session, its
    // results and the lists below in one object. It is the one class of this header that also gets
    // a validate envelope when registered.
    KRD_SERIALIZABLE(TMPREditForm, TMPRResult, "uRestObjects.MPR")
public:
    QString FARMNAMEDescr;
    QString UBNDescr;
    // A separate field and key from Milk_MethodDescription in TMPRResult, so filling one leaves
    // the other as it was.
    QString MILK_METHODDescr;
    QString MC_FREQDescr;
    // TCodes is the alias inherited from TMPRResult, so these lists own their entries in the same
    // way.
    TCodes SampleFormSortingCodes;
    TCodes SampleFormOverviewCodes;
    TCodes AnimalOverviewCodes;
    TCodes MPRGroupingCodes;
    TCodes MPRSortingCodes;
    TCodes HerdLevelCodes;
    TCodes RecognitionCodes;
    TCodes SampleFormGroupCodes;
    TCodes BottleFillingCodes;
    // Has three states: true, false and null. Decide what null means before reading it as false.
    QXNullable<bool> AddMissingAnimals;
    TCodes SamplingOrderTypeCodes;
    TCodes SamplingInputMethodCodes;
    TCodes MilkingSourceCodes;
    // Nullable, unlike the description strings at the top of the class, so a missing name can be
    // told from an empty one.
    QXNullable<QString> SamplerName;
    TCodes ScanDirectionVertCodes;
    TCodes ReportViewCodes;
    TCodes MPRTypeCodes;
    TCodes ICARFrequencyCodes;
    QXNullable<qint32> MPRNumber;

private:
    // A key used here should not occur in TMPR, TMPRResult or the farm settings unless two fields
    // are meant to share it, as the Equipment field of TMPR does.
    static void DefineMembers(TMemberTable<TMPREditForm> &t)
    {
        t.Add("FARMNAMEDescr", &TMPREditForm::FARMNAMEDescr);
        t.Add("UBNDescr", &TMPREditForm::UBNDescr);
        t.Add("MILK_METHODDescr", &TMPREditForm::MILK_METHODDescr);
        t.Add("MC_FREQDescr", &TMPREditForm::MC_FREQDescr);
        t.Add("SampleFormSortingCodes", &TMPREditForm::SampleFormSortingCodes);
        t.Add("SampleFormOverviewCodes", &TMPREditForm::SampleFormOverviewCodes);
        t.Add("AnimalOverviewCodes", &TMPREditForm::AnimalOverviewCodes);
        t.Add("MPRGroupingCodes", &TMPREditForm::MPRGroupingCodes);
        t.Add("MPRSortingCodes", &TMPREditForm::MPRSortingCodes);
        t.Add("HerdLevelCodes", &TMPREditForm::HerdLevelCodes);
        t.Add("RecognitionCodes", &TMPREditForm::RecognitionCodes);
        t.Add("SampleFormGroupCodes", &TMPREditForm::SampleFormGroupCodes);
        t.Add("BottleFillingCodes", &TMPREditForm::BottleFillingCodes);
        t.Add("AddMissingAnimals", &TMPREditForm::AddMissingAnimals);
        t.Add("SamplingOrderTypeCodes", &TMPREditForm::SamplingOrderTypeCodes);
        t.Add("SamplingInputMethodCodes", &TMPREditForm::SamplingInputMethodCodes);
        t.Add("MilkingSourceCodes", &TMPREditForm::MilkingSourceCodes);
        t.Add("SamplerName", &TMPREditForm::SamplerName);
        t.Add("ScanDirectionVertCodes", &TMPREditForm::ScanDirectionVertCodes);
        t.Add("ReportViewCodes", &TMPREditForm::ReportViewCodes);
        t.Add("MPRTypeCodes", &TMPREditForm::MPRTypeCodes);
        t.Add("ICARFrequencyCodes", &TMPREditForm::ICARFrequencyCodes);
        t.Add("MPRNumber", &TMPREditForm::MPRNumber);
    }
};

// The short row of a session.
class TMPRBasic : public TBaseRestObject
{
    // Not derived from TMPR, so it has neither the farm settings nor the milking methods, and a
    // change to a field there does not reach this class. TMailSendItem builds on it and takes over
    // its fields.
    KRD_SERIALIZABLE(TMPRBasic, TBaseRestObject, "uRestObjects.MPR")
public:
    QXNullable<qint64> MPRID;
    QXNullable<qint64> FarmID;
    QXNullable<qint32> ANIMALCOUNT;
    // TMailSendItem declares a field of the same name that hides this one. Code holding a
    // TMPRBasic reference to such an item reads this field, not the one its CopyFrom sets.
    QXNullable<TDate> MCDate;
    QXNullable<qint32> MilkingSource;
    QXNullable<qint32> Recognized;
    QXNullable<qint32> MPRType;
    QXNullable<qint32> Milkings;

private:
    // Whatever is added here also becomes part of the classes derived from this row, so check
    // their keys for a clash first.
    static void DefineMembers(TMemberTable<TMPRBasic> &t)
    {
        t.Add("MPRID", &TMPRBasic::MPRID);
        t.Add("FarmID", &TMPRBasic::FarmID);
        t.Add("ANIMALCOUNT", &TMPRBasic::ANIMALCOUNT);
        t.Add("MCDate", &TMPRBasic::MCDate);
        t.Add("MilkingSource", &TMPRBasic::MilkingSource);
        t.Add("Recognized", &TMPRBasic::Recognized);
        t.Add("MPRType", &TMPRBasic::MPRType);
        t.Add("Milkings", &TMPRBasic::Milkings);
    }
};

// One line of a session's log, tied to its session by MPRID. Type and subject are kept as numbers;
// the code lists to go with them travel once in TMPRLogEntriesForm rather than in each entry.
class TMPRLogEntry : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRLogEntry, TSerializableObject, "uRestObjects.MPR")
public:
    QXNullable<qint64> ID;
    QXNullable<qint64> MPRID;
    QXNullable<qint32> LogType;
    QXNullable<QString> LogText;
    // Holds date and time, unlike the test dates elsewhere in this header, which are dates only.
    QXNullable<TDateTime> Created;
    QXNullable<qint64> UserID;
    // 32-bit here and 64-bit in TMPR, and without the starting value of 7 that a session gets.
    QXNullable<qint32> SourceID;
    QXNullable<qint32> Subject;
    QXNullable<QString> Username;

private:
    // Private, so outside code cannot call it directly; the table is filled only through code that
    // has access to the class.
    static void DefineMembers(TMemberTable<TMPRLogEntry> &t)
    {
        t.Add("ID", &TMPRLogEntry::ID);
        t.Add("MPRID", &TMPRLogEntry::MPRID);
        t.Add("LogType", &TMPRLogEntry::LogType);
        t.Add("LogText", &TMPRLogEntry::LogText);
        t.Add("Created", &TMPRLogEntry::Created);
        t.Add("UserID", &TMPRLogEntry::UserID);
        t.Add("SourceID", &TMPRLogEntry::SourceID);
        t.Add("Subject", &TMPRLogEntry::Subject);
        t.Add("Username", &TMPRLogEntry::Username);
    }
};

// The log as sent to a screen: the entries with the two code lists. Nothing here checks that a
// code used by an entry occurs in its list.
class TMPRLogEntriesForm : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRLogEntriesForm, TSerializableObject, "uRestObjects.MPR")
public:
    // Owns the entries and keeps them in the order in which they were added; this class does no
    // sorting.
    std::vector<std::unique_ptr<TMPRLogEntry>> Entries;
    std::vector<std::unique_ptr<TSOQXCode>> SubjectCodes;
    std::vector<std::unique_ptr<TSOQXCode>> TypeCodes;

private:
    // The lists hold pointers to objects, so the element classes need tables of their own;
    // TMPRLogEntry defines its table above.
    static void DefineMembers(TMemberTable<TMPRLogEntriesForm> &t)
    {
        t.Add("Entries", &TMPRLogEntriesForm::Entries);
        t.Add("SubjectCodes", &TMPRLogEntriesForm::SubjectCodes);
        t.Add("TypeCodes", &TMPRLogEntriesForm::TypeCodes);
    }
};

// One session's row of the completion overview.
class TMPRCompletionOverview : public TSerializableObject
{
    // Derives from neither TMPR nor TMPRBasic, so the values are copies that must be filled in for
    // each row and do not follow later changes to the session.
    KRD_SERIALIZABLE(TMPRCompletionOverview, TSerializableObject, "uRestObjects.MPR")
public:
    QXNullable<qint64> MPRID;
    std::vector<qint32> MilkTests;
    // A plain list without SetStatus and HasStatus, so code that fills it has to keep out
    // duplicates itself.
    std::vector<qint32> ProgressItems;
    QXNullable<qint32> AnimalCount;
    QXNullable<qint32> LinkedResults;
    QXNullable<qint32> IncompleteAnimals;
    QXNullable<qint32> BarcodesFilled;
    QXNullable<qint32> BarcodesLab;
    QXNullable<TDate> MCDate;
    QXNullable<QString> UBN;
    QXNullable<qint64> FarmID;
    QXNullable<TDate> LabDate;
    // A second list beside ProgressItems; neither is derived from the other here, so both must be
    // filled.
    std::vector<qint32> ProgressItemsToShow;
    // The code and its description are two independent fields, as are those of the milking source
    // below. Set them together, since nothing here looks up the text.
    QXNullable<qint32> MPRType;
    QXNullable<QString> MPRTypeDescription;
    QXNullable<qint32> MilkingSource;
    QXNullable<QString> MilkingSourceDescription;
    QXNullable<qint32> MinBarcodeLength;
    QXNullable<qint32> Warnings;
    QXNullable<qint32> Errors;
    QXNullable<qint32> SamplingInputMethod;
    QXNullable<qint32> MilkingCount1;
    QXNullable<qint32> MilkingCount2;
    QXNullable<qint32> MilkingCount3;

private:
    // The keys match the field names one to one. Several, such as MPRID, MCDate and ProgressItems,
    // also occur in TMPR, but each class binds them to its own fields.
    static void DefineMembers(TMemberTable<TMPRCompletionOverview> &t)
    {
        t.Add("MPRID", &TMPRCompletionOverview::MPRID);
        t.Add("MilkTests", &TMPRCompletionOverview::MilkTests);
        t.Add("ProgressItems", &TMPRCompletionOverview::ProgressItems);
        t.Add("AnimalCount", &TMPRCompletionOverview::AnimalCount);
        t.Add("LinkedResults", &TMPRCompletionOverview::LinkedResults);
        t.Add("IncompleteAnimals", &TMPRCompletionOverview::IncompleteAnimals);
        t.Add("BarcodesFilled", &TMPRCompletionOverview::BarcodesFilled);
        t.Add("BarcodesLab", &TMPRCompletionOverview::BarcodesLab);
        t.Add("MCDate", &TMPRCompletionOverview::MCDate);
        t.Add("UBN", &TMPRCompletionOverview::UBN);
        t.Add("FarmID", &TMPRCompletionOverview::FarmID);
        t.Add("LabDate", &TMPRCompletionOverview::LabDate);
        t.Add("ProgressItemsToShow", &TMPRCompletionOverview::ProgressItemsToShow);
        t.Add("MPRType", &TMPRCompletionOverview::MPRType);
        t.Add("MPRTypeDescription", &TMPRCompletionOverview::MPRTypeDescription);
        t.Add("MilkingSource", &TMPRCompletionOverview::MilkingSource);
        t.Add("MilkingSourceDescription", &TMPRCompletionOverview::MilkingSourceDescription);
        t.Add("MinBarcodeLength", &TMPRCompletionOverview::MinBarcodeLength);
        t.Add("Warnings", &TMPRCompletionOverview::Warnings);
        t.Add("Errors", &TMPRCompletionOverview::Errors);
        t.Add("SamplingInputMethod", &TMPRCompletionOverview::SamplingInputMethod);
        t.Add("MilkingCount1", &TMPRCompletionOverview::MilkingCount1);
        t.Add("MilkingCount2", &TMPRCompletionOverview::MilkingCount2);
        t.Add("MilkingCount3", &TMPRCompletionOverview::MilkingCount3);
    }
};

// The overview as one payload: a period, the code lists and the rows. The lists are sent once for
// all rows, which hold only the numeric codes.
class TMPRCompletionOverviewForm : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRCompletionOverviewForm, TSerializableObject, "uRestObjects.MPR")
public:
    // Both ends of the period are nullable and carry no time of day. The class does not compare
    // them, so their order is up to the code that sets them.
    QXNullable<TDate> StartDate;
    QXNullable<TDate> EndDate;
    std::vector<std::unique_ptr<TSOQXCode>> ProgressCodeList;
    std::vector<std::unique_ptr<TSOQXCode>> MilkTestsCodeList;
    // Owns the rows; destroying the form destroys them, so do not keep a raw pointer to a row for
    // longer than the form lives.
    std::vector<std::unique_ptr<TMPRCompletionOverview>> Items;

private:
    // Binds the period and the three lists to their keys; the fields of a row are described by
    // TMPRCompletionOverview itself.
    static void DefineMembers(TMemberTable<TMPRCompletionOverviewForm> &t)
    {
        t.Add("StartDate", &TMPRCompletionOverviewForm::StartDate);
        t.Add("EndDate", &TMPRCompletionOverviewForm::EndDate);
        t.Add("ProgressCodeList", &TMPRCompletionOverviewForm::ProgressCodeList);
        t.Add("MilkTestsCodeList", &TMPRCompletionOverviewForm::MilkTestsCodeList);
        t.Add("Items", &TMPRCompletionOverviewForm::Items);
    }
};

// One farm's row of the ICAR frequency overview.
class TMPRICARFrequencyOverview : public TSerializableObject
{
    // Plain data without methods: the count and the last test date are worked out elsewhere and
    // only stored here.
    KRD_SERIALIZABLE(TMPRICARFrequencyOverview, TSerializableObject, "uRestObjects.MPR")
public:
    QXNullable<QString> UBN;
    QXNullable<qint64> FarmID;
    QXNullable<qint32> Number;
    QXNullable<TDate> LastMCDate;
    QXNullable<qint32> SinceVacationCount;

private:
    // The five keys cover all fields of the row, so a field added above needs a matching line.
    static void DefineMembers(TMemberTable<TMPRICARFrequencyOverview> &t)
    {
        t.Add("UBN", &TMPRICARFrequencyOverview::UBN);
        t.Add("FarmID", &TMPRICARFrequencyOverview::FarmID);
        t.Add("Number", &TMPRICARFrequencyOverview::Number);
        t.Add("LastMCDate", &TMPRICARFrequencyOverview::LastMCDate);
        t.Add("SinceVacationCount", &TMPRICARFrequencyOverview::SinceVacationCount);
    }
};

// The input for the ICAR frequency overview. Its limits are attached in DefineMembers, not to the
// fields, so a plain assignment in code is not checked at that moment.
class TMPRICARFrequencyOverviewRequest : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRICARFrequencyOverviewRequest, TSerializableObject, "uRestObjects.MPR")
public:
    QXNullable<qint32> MPRType;
    // Null is a third state beside true and false, so a request that leaves it out can be told
    // from one that says false.
    QXNullable<bool> IncludeVacationMonth;
    QXNullable<qint32> StartYear;
    QXNullable<qint32> EndNumber;
    QXNullable<qint32> StartNumber;

private:
    static void DefineMembers(TMemberTable<TMPRICARFrequencyOverviewRequest> &t)
    {
        t.Add("MPRType", &TMPRICARFrequencyOverviewRequest::MPRType);
        t.Add("IncludeVacationMonth", &TMPRICARFrequencyOverviewRequest::IncludeVacationMonth);
        // Limits belong to single fields: 2000 and 2200 for the year, 1 and 12 for both numbers.
        // They say nothing about how StartNumber and EndNumber relate to each other.
        t.Add("StartYear", &TMPRICARFrequencyOverviewRequest::StartYear).Constraints(2000, 2200, true, false);
        t.Add("EndNumber", &TMPRICARFrequencyOverviewRequest::EndNumber).Constraints(1, 12, true, false);
        t.Add("StartNumber", &TMPRICARFrequencyOverviewRequest::StartNumber).Constraints(1, 12, true, false);
    }
};

// The answer to an overview request: it owns one row object per entry of Items, and an empty list
// means there are no rows.
class TMPRICARFrequencyOverviewForm : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRICARFrequencyOverviewForm, TSerializableObject, "uRestObjects.MPR")
public:
    std::vector<std::unique_ptr<TMPRICARFrequencyOverview>> Items;

private:
    static void DefineMembers(TMemberTable<TMPRICARFrequencyOverviewForm> &t)
    {
        t.Add("Items", &TMPRICARFrequencyOverviewForm::Items);
    }
};

// The code lists of the ICAR frequency overview's request fields.
class TMPRICARFrequencyOverviewFormRequestData : public TSerializableObject
{
    // Supplies choices for the request screen, while TMPRICARFrequencyOverviewRequest carries what
    // was chosen; the two share no fields or base beyond TSerializableObject.
    KRD_SERIALIZABLE(TMPRICARFrequencyOverviewFormRequestData, TSerializableObject, "uRestObjects.MPR")
public:
    std::vector<std::unique_ptr<TSOQXCode>> MPRTypeCodeList;
    // Registered without limits, unlike the numbers of the request class.
    QXNullable<qint32> StartMonth;
    std::vector<std::unique_ptr<TSOQXCode>> VacationMonthCodeList;

private:
    // Binds two owned code lists and one plain number; the entries of the lists are described by
    // TSOQXCode, not here.
    static void DefineMembers(TMemberTable<TMPRICARFrequencyOverviewFormRequestData> &t)
    {
        t.Add("MPRTypeCodeList", &TMPRICARFrequencyOverviewFormRequestData::MPRTypeCodeList);
        t.Add("StartMonth", &TMPRICARFrequencyOverviewFormRequestData::StartMonth);
        t.Add("VacationMonthCodeList", &TMPRICARFrequencyOverviewFormRequestData::VacationMonthCodeList);
    }
};

// Has a line for each payload class above, so a class added to this header needs one there too.
// TMailSendItem, though built on TMPRBasic, is registered by its own function.
void RegisterRestObjectsMPRClasses();
