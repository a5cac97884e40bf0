#pragma once
// The report mail of a recording session: what to send, to whom and in which language.

#include "uKRD.Global.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.MPR.h"
#include "uSOClasses.h"

#include <QString>

class TMailSendItem : public TMPRBasic
{
    KRD_SERIALIZABLE(TMailSendItem, TMPRBasic, "uRestObjects.MailLog")
public:
    QXNullable<QString> FarmName;
    QXNullable<QString> Email;
    QXNullable<QString> EmailAdditional;
    QXNullable<QString> Language;
    QXNullable<qint32> Send_EDINRS;
    QXNullable<qint32> Send_MPR;
    QXNullable<qint32> Send_SampleForm;
    QXNullable<qint32> MailTypeVal;   // TMailType ordinal
    QXNullable<qint64> CompanyID;
    QXNullable<TDateTime> LastIenR;
    // Same key as the session row's member: written from this one, read into both.
    QXNullable<TDate> MCDate;

    // The kind of mail; null, and a value no kind has, read as tmtNone.
    TMailType MailType() const;

    // Takes over the mail members, the session and farm ids and the test date of AItem,
    // each only where AItem has a value.
    void CopyFrom(const TMailSendItem &AItem);

private:
    static void DefineMembers(TMemberTable<TMailSendItem> &t)
    {
        t.Add("FarmName", &TMailSendItem::FarmName);
        t.Add("Email", &TMailSendItem::Email);
        t.Add("EmailAdditional", &TMailSendItem::EmailAdditional);
        t.Add("Language", &TMailSendItem::Language);
        t.Add("Send_EDINRS", &TMailSendItem::Send_EDINRS);
        t.Add("Send_MPR", &TMailSendItem::Send_MPR);
        t.Add("Send_SampleForm", &TMailSendItem::Send_SampleForm);
        t.Add("MailTypeVal", &TMailSendItem::MailTypeVal);
        t.Add("CompanyID", &TMailSendItem::CompanyID);
        t.Add("LastIenR", &TMailSendItem::LastIenR);
        t.Add("MCDate", &TMailSendItem::MCDate);
    }
};

void RegisterRestObjectsMailLogClasses();
