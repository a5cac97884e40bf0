#include "uClient.UnansweredCreate.h"

#include "RestServer.NoAnswer.h"
#include "Shared.TranslationManager.h"
#include "uMessageDialog.h"

bool AnswerNeverCame(const IRestResult &AResult)
{
    return AResult.GetHTTPStatus() == 0 && AResult.GetContent() == NoAnswerText();
}

bool SameName(const QString &AStored, const QString &ASent)
{
    return AStored.trimmed().compare(ASent, Qt::CaseInsensitive) == 0;
}

void TUnansweredCreate::Note(const IRestResult *AResult)
{
    FPending = AResult && AnswerNeverCame(*AResult);
}

qint64 TUnansweredCreate::Resolve(const std::function<qint64()> &AFind)
{
    if (!FPending)
        return 0;
    const qint64 found = AFind ? AFind() : -1;
    if (found >= 0) {
        FPending = false;
        return found;
    }
    if (ShowMessageDialog(TranslateText(QStringLiteral("Save")),
                          TranslateText(QStringLiteral("The server did not answer the last save in time; the record may "
                                                       "have been stored already. Save it again as a new record?")),
                          mtWarning, {mdbYes, mdbNo}, mdbNo, false, 460, true)
        != mrYes)
        return -1;
    FPending = false;
    return 0;
}
