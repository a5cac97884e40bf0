#pragma once
// Companies and their typed meta values (logo, address lines and the like).

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

class TCompanyBase : public TSerializableObject
{
    KRD_SERIALIZABLE(TCompanyBase, TSerializableObject, "uRestObjects.Company")
public:
    QXNullable<qint64> ID;
    QXNullable<QString> CompanyName;

    static void DefineMembers(TMemberTable<TCompanyBase> &t)
    {
        t.Add("ID", &TCompanyBase::ID);
        t.Add("CompanyName", &TCompanyBase::CompanyName);
    }
};

// One typed value of a company, told apart by its kind.
class TCompanyMetaValue : public TSerializableObject
{
    KRD_SERIALIZABLE(TCompanyMetaValue, TSerializableObject, "uRestObjects.Company")
public:
    QXNullable<QString> Value;
    qint32 Kind = 0;   // a code of the company's value-type code list
    QXNullable<qint64> ID;
    std::unique_ptr<TSerializableStream> Data;   // a binary value, e.g. an image
    QXNullable<bool> Ignore;

    static void DefineMembers(TMemberTable<TCompanyMetaValue> &t)
    {
        t.Add("Value", &TCompanyMetaValue::Value);
        t.Add("Kind", &TCompanyMetaValue::Kind);
        t.Add("ID", &TCompanyMetaValue::ID);
        t.Add("Data", &TCompanyMetaValue::Data);
        t.Add("Ignore", &TCompanyMetaValue::Ignore);
    }
};

// The company edit payload.
class TCompanyEditFormFull : public TCompanyBase
{
    KRD_SERIALIZABLE(TCompanyEditFormFull, TCompanyBase, "uRestObjects.Company")
public:
    std::vector<std::unique_ptr<TCompanyMetaValue>> MetaValues;
    std::vector<std::unique_ptr<TSOQXCode>> ValueTypeCodelist;   // the kinds of meta values

    // The first meta value of the kind, in array order; false (and nullptr) when none.
    bool GetMetaValue(qint32 AKind, TCompanyMetaValue *&AMetaValue) const;

    static void DefineMembers(TMemberTable<TCompanyEditFormFull> &t)
    {
        t.Add("MetaValues", &TCompanyEditFormFull::MetaValues);
        t.Add("ValueTypeCodelist", &TCompanyEditFormFull::ValueTypeCodelist);
    }
};

void RegisterRestObjectsCompanyClasses();
