#pragma once
// User groups with their rights, and the code list of all rights.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uRestObjects.Base.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

class TKRDGroup : public TBaseRestObject
{
    KRD_SERIALIZABLE(TKRDGroup, TBaseRestObject, "uRestObjects.Group")
public:
    QXNullable<qint32> ID;
    QXNullable<bool> Enabled;
    QXNullable<QString> Name;
    std::vector<qint32> Rights;
    std::vector<qint32> Capabilities;
    std::vector<qint64> AccessibleCompanies;   // ids of the companies the group may see

    static void DefineMembers(TMemberTable<TKRDGroup> &t)
    {
        t.Add("ID", &TKRDGroup::ID);
        t.Add("Enabled", &TKRDGroup::Enabled);
        t.Add("Name", &TKRDGroup::Name);
        t.Add("Rights", &TKRDGroup::Rights);
        t.Add("Capabilities", &TKRDGroup::Capabilities);
        t.Add("AccessibleCompanies", &TKRDGroup::AccessibleCompanies);
    }
};

class TKRDGroupCodes : public TSerializableObject
{
    KRD_SERIALIZABLE(TKRDGroupCodes, TSerializableObject, "uRestObjects.Group")
public:
    std::vector<std::unique_ptr<TSOQXCode>> Rights;   // every right with its description

    static void DefineMembers(TMemberTable<TKRDGroupCodes> &t) { t.Add("Rights", &TKRDGroupCodes::Rights); }
};

void RegisterRestObjectsGroupClasses();
