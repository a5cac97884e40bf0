#pragma once
// Milk yields of a recording session: daily yields per animal, single milkings, rack data.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Base.h"
#include "uRestObjects.MCResultItem.h"
#include "uRestObjects.Orders.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

// The milking times of a recording session, as the yields need them to place a milking.
// Implemented by the session (TMPR); a yield never owns it.
class IMPRMilkTimes
{
public:
    virtual ~IMPRMilkTimes() = default;
    virtual NullableDateTime MilkingStart(qint32 AMilkingNumber) const = 0;
    virtual NullableDateTime MilkingEnd(qint32 AMilkingNumber) const = 0;
    virtual bool HasMilkTimes() const = 0;
};

// One milking of an animal: its yield, the rack position and barcode of the sample and
// the laboratory result of that sample.
class TMPRYield : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRYield, TSerializableObject, "uRestObjects.MilkYields")
public:
    QXNullable<qint64> ID;
    QXNullable<double> Yield;
    QXNullable<TDateTime> Start;       // the sort key of an animal's yields
    QXNullable<qint32> RackNumber;
    QXNullable<qint32> RowNR;          // the bottle in the rack
    QXNullable<QString> Barcode;
    QXNullable<qint32> Milking;        // milking number, 1 to 3
    std::unique_ptr<TMCResultItem> MCResult;
    QXNullable<qint32> SourceIDYield;
    QXNullable<qint32> SourceIDSample;
    QXNullable<qint32> Status;

    // The same members under their key names.
    QXNullable<qint32> &RACK_NUMBER() { return RackNumber; }
    const QXNullable<qint32> &RACK_NUMBER() const { return RackNumber; }
    QXNullable<qint32> &ROW_NR() { return RowNR; }
    const QXNullable<qint32> &ROW_NR() const { return RowNR; }

    static void DefineMembers(TMemberTable<TMPRYield> &t)
    {
        t.Add("ID", &TMPRYield::ID);
        t.Add("Yield", &TMPRYield::Yield);
        t.Add("Start", &TMPRYield::Start);
        t.Add("RACK_NUMBER", &TMPRYield::RackNumber);
        t.Add("ROW_NR", &TMPRYield::RowNR);
        t.Add("Barcode", &TMPRYield::Barcode);
        t.Add("Milking", &TMPRYield::Milking);
        t.Add("MCResult", &TMPRYield::MCResult);
        t.Add("SourceIDYield", &TMPRYield::SourceIDYield);
        t.Add("SourceIDSample", &TMPRYield::SourceIDSample);
        t.Add("Status", &TMPRYield::Status);
    }
};

class TBaseMPRDailyYield : public TBaseRestObject
{
    KRD_SERIALIZABLE(TBaseMPRDailyYield, TBaseRestObject, "uRestObjects.MilkYields")
public:
    QXNullable<qint64> ID;
    QXNullable<qint64> AnimalID;
    QXNullable<qint64> MPRID;
    QXNullable<TDate> MilkingDate;
    QXNullable<qint32> ItemNR;
    QXNullable<bool> MilkYieldsConfirmed;
    QXNullable<qint32> LactatieWaarde;
    QXNullable<double> BSK;
    QXNullable<qint32> Milkings;
    QXNullable<QString> LabCode;
    QXNullable<QString> KRDNr;
    QXNullable<qint32> MCRemark;
    QXNullable<qint32> AnimalStatus;
    QXNullable<qint32> SourceID;
    QXNullable<double> Prot305;
    QXNullable<double> Fat305;
    QXNullable<double> Lact305;
    QXNullable<double> Milk305;
    QXNullable<qint32> OriginalAnimalStatus;
    QXNullable<double> MilkLact;
    QXNullable<double> ProtLact;
    QXNullable<double> FatLact;
    QXNullable<qint32> FiatStatus;

    static void DefineMembers(TMemberTable<TBaseMPRDailyYield> &t)
    {
        t.Add("ID", &TBaseMPRDailyYield::ID);
        t.Add("AnimalID", &TBaseMPRDailyYield::AnimalID);
        t.Add("MPRID", &TBaseMPRDailyYield::MPRID);
        t.Add("MilkingDate", &TBaseMPRDailyYield::MilkingDate);
        t.Add("ItemNR", &TBaseMPRDailyYield::ItemNR);
        t.Add("MilkYieldsConfirmed", &TBaseMPRDailyYield::MilkYieldsConfirmed);
        t.Add("LactatieWaarde", &TBaseMPRDailyYield::LactatieWaarde);
        t.Add("BSK", &TBaseMPRDailyYield::BSK);
        t.Add("Milkings", &TBaseMPRDailyYield::Milkings);
        t.Add("LabCode", &TBaseMPRDailyYield::LabCode);
        t.Add("KRDNr", &TBaseMPRDailyYield::KRDNr);
        t.Add("MCRemark", &TBaseMPRDailyYield::MCRemark);
        t.Add("AnimalStatus", &TBaseMPRDailyYield::AnimalStatus);
        t.Add("SourceID", &TBaseMPRDailyYield::SourceID);
        t.Add("Prot305", &TBaseMPRDailyYield::Prot305);
        t.Add("Fat305", &TBaseMPRDailyYield::Fat305);
        t.Add("Lact305", &TBaseMPRDailyYield::Lact305);
        t.Add("Milk305", &TBaseMPRDailyYield::Milk305);
        t.Add("OriginalAnimalStatus", &TBaseMPRDailyYield::OriginalAnimalStatus);
        t.Add("MilkLact", &TBaseMPRDailyYield::MilkLact);
        t.Add("ProtLact", &TBaseMPRDailyYield::ProtLact);
        t.Add("FatLact", &TBaseMPRDailyYield::FatLact);
        t.Add("FiatStatus", &TBaseMPRDailyYield::FiatStatus);
    }
};

// The daily yield record of one animal in a recording session, with one yield per
// milking. A yield's position (from 1) is its place after sorting the yields by start;
// a yield without a start counts as starting at day 0, before every other.
class TMPRDailyYield : public TBaseMPRDailyYield
{
    KRD_SERIALIZABLE(TMPRDailyYield, TBaseMPRDailyYield, "uRestObjects.MilkYields")
public:
    QXNullable<QString> Country;
    QXNullable<QString> Eartag;
    QXNullable<QString> Name;
    QXNullable<QString> OriginalName;
    QXNullable<qint32> Number;
    QXNullable<qint32> CurrentStatus;
    std::vector<std::unique_ptr<TMPRYield>> Yields;
    std::vector<std::unique_ptr<TAnimalSamplingOrder>> Orders;

    // The yield starting at exactly AStart; when there is none, a new one with that start
    // is added and the yields are sorted, numbering every milking by position when
    // ACalculateMilkings is set.
    TMPRYield *FillYield(bool ACalculateMilkings, TDateTime AStart);
    // As above, then the yield's "Yield" becomes AYield.
    TMPRYield *FillYield(const QXNullable<double> &AYield, bool ACalculateMilkings, TDateTime AStart);

    // The first yield numbered AMilking; without one, the yield within the session's times
    // of that milking when ATimes has milk times, else the yield at position AMilking.
    bool YieldByMilking(qint32 AMilking, TMPRYield *&AYield, const IMPRMilkTimes *ATimes);
    // The first yield (array order) starting within the session's start and end of
    // AMilking, both included; false when the session lacks either bound.
    bool YieldByMilkingTime(qint32 AMilking, const IMPRMilkTimes *ATimes, TMPRYield *&AYield) const;
    // The yield at APosition (from 1) in the order of start (equal starts in array order);
    // nullptr when there is no such position. The array keeps its order.
    TMPRYield *YieldOnPos(qint32 APosition);
    // Finds the yield as YieldByMilking does and gives it this milking number and yield.
    // Creates no yield.
    bool FillYieldByMilking(qint32 AMilking, const QXNullable<double> &AYield, const IMPRMilkTimes *ATimes);
    // The yield of the AMilking-th element as the array stands (no sorting).
    QXNullable<double> GetYield(qint32 AMilking) const;
    bool HasYields() const { return !Yields.empty(); }
    // True when a yield of another milking (no number counts as 0) starts at the same time
    // of day, to the millisecond.
    bool CheckDoubleYieldTime(qint32 AMilking, TDateTime ATime) const;
    void ClearOrders();

    // The earliest start (no start counts as 0); 0 without yields.
    TDateTime MilkingStart() const;
    // The latest start, yields without one ignored; 0 when no yield has one.
    TDateTime LastMilkingStart() const;
    // The sum of the yields, a missing yield counting as 0.
    double Milk() const;

    // Sorts the yields by start; equal starts keep their order.
    void SortYields();

    static void DefineMembers(TMemberTable<TMPRDailyYield> &t)
    {
        t.Add("Country", &TMPRDailyYield::Country);
        t.Add("Eartag", &TMPRDailyYield::Eartag);
        t.Add("Name", &TMPRDailyYield::Name);
        t.Add("OriginalName", &TMPRDailyYield::OriginalName);
        t.Add("Number", &TMPRDailyYield::Number);
        t.Add("CurrentStatus", &TMPRDailyYield::CurrentStatus);
        t.Add("Yields", &TMPRDailyYield::Yields);
        t.Add("Orders", &TMPRDailyYield::Orders);
    }
};

// The batch-entry row of one animal, with the code lists of its columns.
class TMPRDailyYieldForm : public TMPRDailyYield
{
    KRD_SERIALIZABLE(TMPRDailyYieldForm, TMPRDailyYield, "uRestObjects.MilkYields")
public:
    std::vector<std::unique_ptr<TSOQXCode>> MCStatusProdCodes;
    std::vector<std::unique_ptr<TSOQXCode>> MCRemarkCodes;
    std::vector<qint32> MCNullRemStatCodes;
    std::vector<std::unique_ptr<TSOQXCode>> SamplingOrderCodes;
    QXNullable<qint32> ConfirmedCount;

    // The first element as the array stands; nullptr without yields.
    TMPRYield *FirstYield() const { return Yields.empty() ? nullptr : Yields.front().get(); }
    // The first yield by position that has a laboratory result; the array keeps its order.
    bool FindFirstSampledYield(TMPRYield *&AYield);

    static void DefineMembers(TMemberTable<TMPRDailyYieldForm> &t)
    {
        t.Add("MCStatusProdCodes", &TMPRDailyYieldForm::MCStatusProdCodes);
        t.Add("MCRemarkCodes", &TMPRDailyYieldForm::MCRemarkCodes);
        t.Add("MCNullRemStatCodes", &TMPRDailyYieldForm::MCNullRemStatCodes);
        t.Add("SamplingOrderCodes", &TMPRDailyYieldForm::SamplingOrderCodes);
        t.Add("ConfirmedCount", &TMPRDailyYieldForm::ConfirmedCount);
    }
};

// Body of the batch-entry post.
class TMPRDailyYieldPostForm : public TSerializableObject
{
    KRD_SERIALIZABLE(TMPRDailyYieldPostForm, TSerializableObject, "uRestObjects.MilkYields")
public:
    std::vector<std::unique_ptr<TMPRDailyYield>> Yields;
    QXNullable<bool> Confirmed;
    QXNullable<bool> SendLabOrders;

    static void DefineMembers(TMemberTable<TMPRDailyYieldPostForm> &t)
    {
        t.Add("Yields", &TMPRDailyYieldPostForm::Yields);
        t.Add("Confirmed", &TMPRDailyYieldPostForm::Confirmed);
        t.Add("SendLabOrders", &TMPRDailyYieldPostForm::SendLabOrders);
    }
};

// A change of rack number in a recording session.
class TRackData : public TBaseRestObject
{
    KRD_SERIALIZABLE(TRackData, TBaseRestObject, "uRestObjects.MilkYields")
public:
    TRackData();

    QXNullable<qint32> CurrentNR;
    QXNullable<qint32> NewNR;
    QXNullable<qint64> MPRID;
    QXNullable<bool> Delete;

    static void DefineMembers(TMemberTable<TRackData> &t)
    {
        t.Add("CurrentNR", &TRackData::CurrentNR);
        t.Add("NewNR", &TRackData::NewNR);
        t.Add("MPRID", &TRackData::MPRID);
        t.Add("Delete", &TRackData::Delete);
    }
};

void RegisterRestObjectsMilkYieldsClasses();
