/*
 * Reads the kind of a mail item and merges one item into another. CopyFrom lets set values win and
 * leaves the target's value where the source has null.
 */
#include "uRestObjects.MailLog.h"

#include "uRestObjects.Registry.h"

namespace {

template <class T>
void CopyWhenSet(QXNullable<T> &ATarget, const QXNullable<T> &ASource)
{
    if (ASource.HasValue())
        ATarget = ASource;
}

} // namespace

TMailType TMailSendItem::MailType() const
{
    const qint32 value = MailTypeVal.GetValueOrDefault(0);
    // Checked before the cast, so a negative or too high number never becomes an enum value.
    if (value < tmtNone || value > tmtAccount)
        return tmtNone;
    return static_cast<TMailType>(value);
}

// CompanyID and LastIenR are not taken over, nor the other fields of the session row.
void TMailSendItem::CopyFrom(const TMailSendItem &AItem)
{
    CopyWhenSet(FarmName, AItem.FarmName);
    CopyWhenSet(Email, AItem.Email);
    CopyWhenSet(EmailAdditional, AItem.EmailAdditional);
    CopyWhenSet(Language, AItem.Language);
    CopyWhenSet(Send_EDINRS, AItem.Send_EDINRS);
    CopyWhenSet(Send_MPR, AItem.Send_MPR);
    CopyWhenSet(Send_SampleForm, AItem.Send_SampleForm);
    CopyWhenSet(MailTypeVal, AItem.MailTypeVal);
    CopyWhenSet(MPRID, AItem.MPRID);
    CopyWhenSet(FarmID, AItem.FarmID);
    CopyWhenSet(MCDate, AItem.MCDate);
}

void RegisterRestObjectsMailLogClasses()
{
    RegisterPayloadClass<TMailSendItem>();
    RegisterValidateEnvelope<TMailSendItem>();
}
