/*
 * Registers the user and login payloads and turns repeated failed logins into a waiting time.
 */
#include "uRestObjects.User.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

#include <QDateTime>

TKRDUser::TKRDUser()
    : NextLoginAttempt(DateTimeFromQt(QDateTime::currentDateTime())), FFailedLogins(0)
{
}

// A count of 4 is stored as it is. The member table binds FFailedLogins itself, not this setter.
void TKRDUser::SetFailedLogins(const QXNullable<qint32> &AValue)
{
    FFailedLogins = AValue;
    if (FFailedLogins.HasValue() && FFailedLogins.Value() >= 5) {
        FFailedLogins = 0;
        NextLoginAttempt = DateTimeFromQt(QDateTime::currentDateTime().addMSecs(60000));
    }
}

void RegisterRestObjectsUserClasses()
{
    RegisterPayloadClass<TKRDUser>();
    RegisterPayloadClass<TKRDLoginRequest>();
    RegisterPayloadClass<TKRDLoginResponse>();
    RegisterValidateEnvelope<TKRDUser>();
}
