/*
 * Carries one sample's values as a flat row of nullable fields and lists them by name for
 * serialization. It has no logic of its own: DefineMembers binds each key to its field, and the
 * register function makes the class known as a payload.
 */
#pragma once
// The laboratory result of one milk sample.

#include "uNullable.h"
#include "uRestObjects.Base.h"
#include "uSOClasses.h"

#include <QString>

class TMCResultItem : public TBaseRestObject
{
    KRD_SERIALIZABLE(TMCResultItem, TBaseRestObject, "uRestObjects.MCResultItem")
public:
    // A nullable field keeps "no value" apart from a real 0, so test HasValue before reading a 0
    // as a result.
    QXNullable<qint64> ID;
    QXNullable<qint64> MCResultID;
    QXNullable<qint32> RowNr;
    QXNullable<QString> RowID;
    QXNullable<QString> Remark;
    QXNullable<double> Fat;
    QXNullable<double> Protein;
    QXNullable<double> Lactose;
    QXNullable<double> Solids;
    QXNullable<double> NPN_CU;
    // A whole number, unlike the measured values around it, which are doubles.
    QXNullable<qint32> Cells;
    QXNullable<double> QValue;
    QXNullable<double> SNF;
    QXNullable<double> BHB;
    QXNullable<double> Acetone;
    // Held as text, so leading zeros survive: "00123" and "123" stay different codes.
    QXNullable<QString> Barcode;
    QXNullable<double> NEFA;
    QXNullable<double> PCR4;
    QXNullable<double> PCR16;
    QXNullable<double> PAG;
    QXNullable<double> RSVirus;
    QXNullable<double> Denovo;
    QXNullable<double> Preformed;
    QXNullable<double> Mixed;

    // The string is the key in the payload, so renaming one changes the format for its readers. A
    // new field needs its own line here to enter the table.
    static void DefineMembers(TMemberTable<TMCResultItem> &t)
    {
        t.Add("ID", &TMCResultItem::ID);
        t.Add("MCResultID", &TMCResultItem::MCResultID);
        t.Add("RowNr", &TMCResultItem::RowNr);
        t.Add("RowID", &TMCResultItem::RowID);
        t.Add("Remark", &TMCResultItem::Remark);
        t.Add("Fat", &TMCResultItem::Fat);
        t.Add("Protein", &TMCResultItem::Protein);
        t.Add("Lactose", &TMCResultItem::Lactose);
        t.Add("Solids", &TMCResultItem::Solids);
        t.Add("NPN_CU", &TMCResultItem::NPN_CU);
        t.Add("Cells", &TMCResultItem::Cells);
        t.Add("QValue", &TMCResultItem::QValue);
        t.Add("SNF", &TMCResultItem::SNF);
        t.Add("BHB", &TMCResultItem::BHB);
        t.Add("Acetone", &TMCResultItem::Acetone);
        t.Add("Barcode", &TMCResultItem::Barcode);
        t.Add("NEFA", &TMCResultItem::NEFA);
        t.Add("PCR4", &TMCResultItem::PCR4);
        t.Add("PCR16", &TMCResultItem::PCR16);
        t.Add("PAG", &TMCResultItem::PAG);
        t.Add("RSVirus", &TMCResultItem::RSVirus);
        t.Add("Denovo", &TMCResultItem::Denovo);
        t.Add("Preformed", &TMCResultItem::Preformed);
        t.Add("Mixed", &TMCResultItem::Mixed);
    }
};

void RegisterRestObjectsMCResultItemClasses();
