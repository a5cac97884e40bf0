/*
 * Describes one code row as a serialisable object, whose member table ties each name to its field.
 * The number in "code" is the key and is a plain value, 0 until filled; the other fields are
 * nullable, so an unset sort or value differs from 0.
 */
#pragma once
// One row of a server code list: the items of the screens' combo boxes.

#include "uNullable.h"
#include "uSOClasses.h"

#include <QString>

class TSOQXCode : public TSerializableObject
{
    KRD_SERIALIZABLE(TSOQXCode, TSerializableObject, "Shared.Codes")
public:
    qint64 code = 0;
    QXNullable<QString> abbr;
    QXNullable<QString> description1;
    QXNullable<QString> description2;
    QXNullable<QString> description3;
    QXNullable<QString> description4;
    QXNullable<qint32> sort;
    QXNullable<qint32> value1;
    QXNullable<qint32> value2;
    QXNullable<bool> inActive;   // no longer offered

    // The names are written exactly as the fields are, including the capital in "inActive".
    static void DefineMembers(TMemberTable<TSOQXCode> &t)
    {
        t.Add("code", &TSOQXCode::code).Key();
        t.Add("abbr", &TSOQXCode::abbr);
        t.Add("description1", &TSOQXCode::description1);
        t.Add("description2", &TSOQXCode::description2);
        t.Add("description3", &TSOQXCode::description3);
        t.Add("description4", &TSOQXCode::description4);
        t.Add("sort", &TSOQXCode::sort);
        t.Add("value1", &TSOQXCode::value1);
        t.Add("value2", &TSOQXCode::value2);
        t.Add("inActive", &TSOQXCode::inActive);
    }
};

void RegisterSharedCodesClasses();
