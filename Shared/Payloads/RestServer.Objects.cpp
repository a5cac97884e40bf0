#include "RestServer.Objects.h"

#include "Shared.TranslationManager.h"
#include "uRestObjects.Registry.h"
#include "uSO.ReadChecks.h"

#include <rapidjson/document.h>

namespace {

// An answer that does not say how the request went is no success: read without "Kind", it is
// an error that says the answer could not be read.
void CheckValidateKind(TSerializableObject &AObject, const TJsonValue &AJson)
{
    if (AJson.IsObject() && AJson.HasMember("Kind"))
        return;
    // Its own text is not taken either: "Saved" without "Kind" would say the opposite of
    // what is shown.
    auto &answer = static_cast<TSOBaseRestValidate &>(AObject);
    answer.Kind = vrkError;
    answer.Message = TranslateText(QStringLiteral("The server's answer could not be read."));
}

} // namespace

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
    return QString();
}

void TSORestOAuth2Unsuccessful::DoBeforeSerialize()
{
    error = OAuth2ErrorText(ErrorType);
}

void RegisterRestServerObjectsClasses()
{
    RegisterPayloadClass<TSOValidateAnswer>();
    RegisterPayloadClass<TSOBaseRestValidate>();
    RegisterPayloadClass<TSORestOAuth2TokenRequest>();
    RegisterPayloadClass<TSORestOAuth2Successful>();
    RegisterPayloadClass<TSORestOAuth2Unsuccessful>();
    static bool checked = false;
    if (!checked) {
        checked = true;
        RegisterReadCheck({[](const TSerializableObject &AObject) { return dynamic_cast<const TSOBaseRestValidate *>(&AObject) != nullptr; },
                           &CheckValidateKind});
    }
}
