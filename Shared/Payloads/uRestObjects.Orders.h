#pragma once
// Sampling orders of an animal in a recording session.

#include "uNullable.h"
#include "uRestObjects.Base.h"
#include "uSOClasses.h"

#include <QString>

class TAnimalSamplingOrder : public TBaseRestObject
{
    KRD_SERIALIZABLE(TAnimalSamplingOrder, TBaseRestObject, "uRestObjects.Orders")
public:
    QXNullable<qint64> ID;
    // The daily yield record the order belongs to; the server spells the key this way.
    QXNullable<qint64> MPRDaiylyYieldsID;
    QXNullable<qint32> OrderType;
    QXNullable<QString> Value;

    static void DefineMembers(TMemberTable<TAnimalSamplingOrder> &t)
    {
        t.Add("ID", &TAnimalSamplingOrder::ID);
        t.Add("MPRDaiylyYieldsID", &TAnimalSamplingOrder::MPRDaiylyYieldsID);
        t.Add("OrderType", &TAnimalSamplingOrder::OrderType);
        t.Add("Value", &TAnimalSamplingOrder::Value);
    }
};

void RegisterRestObjectsOrdersClasses();
