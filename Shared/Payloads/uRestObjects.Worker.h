#pragma once
// Server jobs: the answer that names a started job, and the request to stop one.

#include "uPlatformTypes.h"
#include "uSOClasses.h"

class TKRDWorkerResponse : public TSerializableObject
{
    KRD_SERIALIZABLE(TKRDWorkerResponse, TSerializableObject, "uRestObjects.Worker")
public:
    TGUID WorkerID;

    static void DefineMembers(TMemberTable<TKRDWorkerResponse> &t)
    {
        t.Add("WorkerID", &TKRDWorkerResponse::WorkerID);
    }
};

class TKRDWorkerTerminate : public TSerializableObject
{
    KRD_SERIALIZABLE(TKRDWorkerTerminate, TSerializableObject, "uRestObjects.Worker")
public:
    TGUID WorkerID;

    static void DefineMembers(TMemberTable<TKRDWorkerTerminate> &t)
    {
        t.Add("WorkerID", &TKRDWorkerTerminate::WorkerID);
    }
};

void RegisterRestObjectsWorkerClasses();
