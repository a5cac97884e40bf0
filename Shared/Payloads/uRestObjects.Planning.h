/*
 * Holds the data of the planning requests and answers, with hardly any behaviour of its own. Each
 * class pairs its fields with key names in DefineMembers, and the registration function at the end
 * makes the classes known by name. A search or a report request states a period and samplers; the
 * items form brings back the planned tests with the code lists beside them.
 */
#pragma once
// The planning of recording visits: the planned milk tests, their search and the report of
// one sampler's planning.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Base.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

// Asks for the planning report of a sampler over a period; the answer carries the report.
class TPlanningReport : public TBaseRestObject
{
    KRD_SERIALIZABLE(TPlanningReport, TBaseRestObject, "uRestObjects.Planning")
public:
    TPlanningReport();

    QXNullable<qint64> SamplerID;
    // Owned by this object and created by the constructor, so code that fills a new report finds a
    // file object in place.
    std::unique_ptr<TBaseRestFile> Report;
    QXNullable<TDate> StartDate;
    QXNullable<TDate> EndDate;

private:
    // Each line ties a key to the member it stands for. A new field needs its own line here, and
    // changing a key's text changes the data exchanged, not just a name in the code.
    static void DefineMembers(TMemberTable<TPlanningReport> &t)
    {
        t.Add("SamplerID", &TPlanningReport::SamplerID);
        t.Add("Report", &TPlanningReport::Report);
        t.Add("StartDate", &TPlanningReport::StartDate);
        t.Add("EndDate", &TPlanningReport::EndDate);
    }
};

// One planned milk test.
class TPlanningItem : public TSerializableObject
{
    KRD_SERIALIZABLE(TPlanningItem, TSerializableObject, "uRestObjects.Planning")
public:
    // The fields are nullable, so a missing date or number can be told from a real 0.
    QXNullable<TDate> MCDate;
    QXNullable<QString> FarmName;
    QXNullable<QString> FarmUBN;
    QXNullable<qint32> MilkMethod;
    QXNullable<qint64> SamplerID;
    QXNullable<TDate> PreviousMCDate;
    QXNullable<qint32> MilkTestDeviation;
    QXNullable<qint32> MilkTestFrequency;
    QXNullable<qint64> FarmID;
    QXNullable<qint64> MPRID;
    QXNullable<QString> SamplerName;

private:
    static void DefineMembers(TMemberTable<TPlanningItem> &t)
    {
        t.Add("MCDate", &TPlanningItem::MCDate);
        t.Add("FarmName", &TPlanningItem::FarmName);
        t.Add("FarmUBN", &TPlanningItem::FarmUBN);
        t.Add("MilkMethod", &TPlanningItem::MilkMethod);
        t.Add("SamplerID", &TPlanningItem::SamplerID);
        t.Add("PreviousMCDate", &TPlanningItem::PreviousMCDate);
        t.Add("MilkTestDeviation", &TPlanningItem::MilkTestDeviation);
        t.Add("MilkTestFrequency", &TPlanningItem::MilkTestFrequency);
        t.Add("FarmID", &TPlanningItem::FarmID);
        t.Add("MPRID", &TPlanningItem::MPRID);
        t.Add("SamplerName", &TPlanningItem::SamplerName);
    }
};

// The planned tests with two code lists, held once for the whole form and not per item. The form
// owns all elements: clearing a vector deletes its objects, and plain pointers taken from it must
// not be used afterwards.
class TPlanningItemsForm : public TSerializableObject
{
    KRD_SERIALIZABLE(TPlanningItemsForm, TSerializableObject, "uRestObjects.Planning")
public:
    std::vector<std::unique_ptr<TPlanningItem>> PlanningItems;
    std::vector<std::unique_ptr<TSOQXCode>> MilkProductionCodelist;
    std::vector<std::unique_ptr<TSOQXCode>> MilkTestFrequencyCodelist;

private:
    static void DefineMembers(TMemberTable<TPlanningItemsForm> &t)
    {
        t.Add("PlanningItems", &TPlanningItemsForm::PlanningItems);
        t.Add("MilkProductionCodelist", &TPlanningItemsForm::MilkProductionCodelist);
        t.Add("MilkTestFrequencyCodelist", &TPlanningItemsForm::MilkTestFrequencyCodelist);
    }
};

// The criteria of a planning search. Unlike the single nullable SamplerID of TPlanningReport, it
// takes several samplers.
class TPlanningItemSearch : public TSerializableObject
{
    KRD_SERIALIZABLE(TPlanningItemSearch, TSerializableObject, "uRestObjects.Planning")
public:
    QXNullable<TDate> StartDate;
    QXNullable<TDate> EndDate;
    // Not nullable: an absent list and an empty one look the same here, whereas a missing date is
    // null.
    std::vector<qint64> Samplers;

private:
    static void DefineMembers(TMemberTable<TPlanningItemSearch> &t)
    {
        t.Add("StartDate", &TPlanningItemSearch::StartDate);
        t.Add("EndDate", &TPlanningItemSearch::EndDate);
        t.Add("Samplers", &TPlanningItemSearch::Samplers);
    }
};

// Has to run before an object of these classes is read by name; RegisterAllSerializableClasses
// calls it.
void RegisterRestObjectsPlanningClasses();
