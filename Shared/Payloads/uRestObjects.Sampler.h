#pragma once
// A person who takes the milk samples.

#include "uNullable.h"
#include "uRestObjects.Base.h"
#include "uSOClasses.h"

#include <QString>

class TSampler : public TBaseRestObject
{
    KRD_SERIALIZABLE(TSampler, TBaseRestObject, "uRestObjects.Sampler")
public:
    QXNullable<qint64> SamplerID;
    QXNullable<QString> SamplerNAME;

    // The same members under the names some screens use.
    QXNullable<qint64> &SAMPLERID() { return SamplerID; }
    const QXNullable<qint64> &SAMPLERID() const { return SamplerID; }
    QXNullable<QString> &SAMPLERNAME() { return SamplerNAME; }
    const QXNullable<QString> &SAMPLERNAME() const { return SamplerNAME; }

    static void DefineMembers(TMemberTable<TSampler> &t)
    {
        t.Add("SamplerID", &TSampler::SamplerID);
        t.Add("SamplerNAME", &TSampler::SamplerNAME);
    }
};

void RegisterRestObjectsSamplerClasses();
