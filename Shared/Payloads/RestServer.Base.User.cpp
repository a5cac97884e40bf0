/*
 * Adds the base user record to the payload registry.
 */
#include "RestServer.Base.User.h"

#include "uRestObjects.Registry.h"

void RegisterRestServerBaseUserClasses()
{
    RegisterPayloadClass<TSOBaseUser>();
}
