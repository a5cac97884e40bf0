/*
 * Turns the kind of an OAuth2 failure into its protocol text, fills that text into the failure
 * object, and registers the REST payload classes.
 */
#include "RestServer.Objects.h"

#include "uRestObjects.Registry.h"

QString OAuth2ErrorText(TSORestOAuth2UnsuccessfulError AError)
{
    switch (AError) {
    case teInvalidRequest:
        return QStringLiteral("invalid_request");
    case teInvalidClient:
        return QStringLiteral("invalid_client");
    case teInvalidGrant:
        return QStringLiteral("invalid_grant");
    case teInvalidScope:
        return QStringLiteral("invalid_scope");
    case teUnauthorizedClient:
        return QStringLiteral("unauthorized_client");
    case teUnsupportedGrantType:
        return QStringLiteral("unsupported_grant_type");
    }
    // Reached only by a value without a case above; the text is then a null string.
    return QString();
}

void TSORestOAuth2Unsuccessful::DoBeforeSerialize()
{
    // Overwrites whatever error held, so callers choose the text through ErrorType.
    error = OAuth2ErrorText(ErrorType);
}

void RegisterRestServerObjectsClasses()
{
    RegisterPayloadClass<TSOValidateAnswer>();
    RegisterPayloadClass<TSOBaseRestValidate>();
    RegisterPayloadClass<TSORestOAuth2TokenRequest>();
    RegisterPayloadClass<TSORestOAuth2Successful>();
    RegisterPayloadClass<TSORestOAuth2Unsuccessful>();
}
