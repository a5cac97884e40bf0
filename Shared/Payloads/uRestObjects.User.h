#pragma once
// The service's users and the login exchange.

#include "RestServer.Base.User.h"
#include "Shared.Menu.RestObjects.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

class TKRDUser : public TSOBaseUser
{
    KRD_SERIALIZABLE(TKRDUser, TSOBaseUser, "uRestObjects.User")
public:
    // No failed login yet; the next attempt may come now.
    TKRDUser();

    QXNullable<qint64> FarmID;
    QXNullable<qint32> GroupId;   // "GROUPID"
    QXNullable<QString> UserName;
    QXNullable<QString> Password;
    QXNullable<QString> Email;
    QXNullable<bool> Enabled;
    QXNullable<QString> Language;
    QXNullable<TDateTime> Created;
    QXNullable<TDateTime> Updated;
    QXNullable<bool> System;   // system account
    std::vector<QString> Messages;
    TDateTime NextLoginAttempt;   // "NextAttempt"
    QXNullable<qint64> OwnCompanyID;

    // Failed logins in a row. The fifth one (or more) starts over at 0 and holds the next
    // attempt back for a minute.
    const QXNullable<qint32> &FailedLogins() const { return FFailedLogins; }
    void SetFailedLogins(const QXNullable<qint32> &AValue);

private:
    QXNullable<qint32> FFailedLogins;

    static void DefineMembers(TMemberTable<TKRDUser> &t)
    {
        t.Add("FarmID", &TKRDUser::FarmID);
        t.Add("GROUPID", &TKRDUser::GroupId);
        t.Add("UserName", &TKRDUser::UserName);
        t.Add("Password", &TKRDUser::Password);
        t.Add("Email", &TKRDUser::Email);
        t.Add("Enabled", &TKRDUser::Enabled);
        t.Add("Language", &TKRDUser::Language);
        t.Add("Created", &TKRDUser::Created);
        t.Add("Updated", &TKRDUser::Updated);
        t.Add("System", &TKRDUser::System);
        t.Add("Messages", &TKRDUser::Messages);
        t.Add("FailedLogins", &TKRDUser::FFailedLogins);
        t.Add("NextAttempt", &TKRDUser::NextLoginAttempt);
        t.Add("OwnCompanyID", &TKRDUser::OwnCompanyID);
    }
};

// Body of the login.
class TKRDLoginRequest : public TSerializableObject
{
    KRD_SERIALIZABLE(TKRDLoginRequest, TSerializableObject, "uRestObjects.User")
public:
    QXNullable<qint32> ClientType;   // 0 for this client's normal start, 1 for the results uploader

    static void DefineMembers(TMemberTable<TKRDLoginRequest> &t)
    {
        t.Add("ClientType", &TKRDLoginRequest::ClientType);
    }
};

// Answer of the login: the server's menu tree and the language of the user interface.
class TKRDLoginResponse : public TSerializableObject
{
    KRD_SERIALIZABLE(TKRDLoginResponse, TSerializableObject, "uRestObjects.User")
public:
    std::vector<std::unique_ptr<TSOActionMenuItem>> MainMenu;
    QXNullable<QString> Language;

    static void DefineMembers(TMemberTable<TKRDLoginResponse> &t)
    {
        t.Add("MainMenu", &TKRDLoginResponse::MainMenu);
        t.Add("Language", &TKRDLoginResponse::Language);
    }
};

void RegisterRestObjectsUserClasses();
