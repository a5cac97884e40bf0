#pragma once
// An account at an external conception (insemination) service. Its password travels and
// rests enciphered; the JSON member "Password" carries the cipher text.

#include "uNullable.h"
#include "uSOClasses.h"

#include <QString>

class TConceptionService : public TSerializableObject
{
    KRD_SERIALIZABLE(TConceptionService, TSerializableObject, "uRestObjects.Conception")
public:
    QXNullable<QString> Name;
    QXNullable<QString> Username;
    QXNullable<QString> URL;   // address of the service
    QXNullable<qint64> ID;

    // The plain password; empty while no cipher text is stored (grids show it).
    QString Password() const;
    // Stores the cipher text of the plain password; a null value raises the nullable's
    // no-value error.
    void SetPassword(const QXNullable<QString> &AValue);
    // The cipher text as it travels.
    const QXNullable<QString> &EncryptedPassword() const { return FPassword; }
    void SetEncryptedPassword(const QXNullable<QString> &AValue) { FPassword = AValue; }

private:
    QXNullable<QString> FPassword;

    static void DefineMembers(TMemberTable<TConceptionService> &t)
    {
        t.Add("Name", &TConceptionService::Name);
        t.Add("Username", &TConceptionService::Username);
        t.Add("Password", &TConceptionService::FPassword);
        t.Add("URL", &TConceptionService::URL);
        t.Add("ID", &TConceptionService::ID).Key();
    }
};

// The key text of the conception-service passwords (108 characters).
QString ConceptionServiceKey();

void RegisterRestObjectsConceptionClasses();
