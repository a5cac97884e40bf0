/*
 * Describes one refresh request: which kind of data, for which farm and dates, and the channel on
 * which progress is reported.
 */
#pragma once
// Body of the requests that start a refresh job on the server.

#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uSOClasses.h"

#include <QString>

// The values follow from the order, 0 to 3, so an entry put in between renumbers those after it.
enum TWebServiceSyncType : quint8 { wssAnimals, wssMilkings, wssMPRS, wssFarm };

class TWebServiceSyncParams : public TSerializableObject
{
    KRD_SERIALIZABLE(TWebServiceSyncParams, TSerializableObject, "uRestObjects.PreFarmSettings")
public:
    QString WSCallBackID;   // push channel of the job's progress (GUID text without braces)
    // Nullable fields can be left unset, while the plain ones below always hold a value.
    QXNullable<qint64> FarmID;
    bool UseTestURL = false;
    QXNullable<TDate> CheckDate;
    QXNullable<TDate> PreviousCheckDate;
    QString TargetID;
    // The initial value makes a request for animals the default, so callers wanting another kind
    // must set it.
    TWebServiceSyncType TargetType = wssAnimals;
    bool ForceUpdate = false;

    static void DefineMembers(TMemberTable<TWebServiceSyncParams> &t)
    {
        t.Add("WSCallBackID", &TWebServiceSyncParams::WSCallBackID);
        t.Add("FarmID", &TWebServiceSyncParams::FarmID);
        t.Add("UseTestURL", &TWebServiceSyncParams::UseTestURL);
        t.Add("CheckDate", &TWebServiceSyncParams::CheckDate);
        t.Add("PreviousCheckDate", &TWebServiceSyncParams::PreviousCheckDate);
        t.Add("TargetID", &TWebServiceSyncParams::TargetID);
        t.Add("TargetType", &TWebServiceSyncParams::TargetType);
        t.Add("ForceUpdate", &TWebServiceSyncParams::ForceUpdate);
    }
};

void RegisterRestObjectsPreFarmSettingsClasses();
