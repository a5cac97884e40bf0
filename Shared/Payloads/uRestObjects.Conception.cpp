/*
 * Enciphers and deciphers the password of a conception-service account with one shared key text,
 * and registers the payload class.
 */
#include "uRestObjects.Conception.h"

#include "uEncryption.h"
#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

QString ConceptionServiceKey()
{
    // Joined at run time so the key does not sit in the binary as one text.
    static const char *const parts[] = {"3E8B0C71-D65A-4A92-8F3D-B1C47E29A506",
                                        "A2D95E17-4C3B-4F08-B6E1-7395C0D2A8F4",
                                        "6F1C2A3B-8D4E-4B7A-9C15-2E7D3F9A0B64"};
    QString key;
    // Three parts of 36 characters each make 108, so the appends need no reallocation.
    key.reserve(108);
    for (const char *part : parts)
        key += QLatin1String(part);
    return key;
}

QString TConceptionService::Password() const
{
    if (FPassword.IsNull())
        return QString();
    return DecryptString(FPassword.Value(), ConceptionServiceKey());
}

void TConceptionService::SetPassword(const QXNullable<QString> &AValue)
{
    // Value() raises on null before the assignment, so the old cipher text then stays.
    FPassword = EncryptString(AValue.Value(), ConceptionServiceKey());
}

void RegisterRestObjectsConceptionClasses()
{
    RegisterPayloadClass<TConceptionService>();
    RegisterValidateEnvelope<TConceptionService>();
}
