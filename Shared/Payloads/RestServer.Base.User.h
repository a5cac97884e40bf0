/*
 * Declares a user record with just a nullable id, so that an unset id differs from 0.
 */
#pragma once
// Base of the service's user record.

#include "uNullable.h"
#include "uSOClasses.h"

class TSOBaseUser : public TSerializableObject
{
    KRD_SERIALIZABLE(TSOBaseUser, TSerializableObject, "RestServer.Base.User")
public:
    QXNullable<qint64> Id;

    static void DefineMembers(TMemberTable<TSOBaseUser> &t) { t.Add("Id", &TSOBaseUser::Id); }
};

void RegisterRestServerBaseUserClasses();
