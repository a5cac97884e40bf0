/*
 * Recognises a save that got no answer, compares stored names with sent ones, and asks the user
 * before such a save is repeated.
 */
#include "uClient.UnansweredCreate.h"

#include "RestServer.NoAnswer.h"
#include "Shared.TranslationManager.h"
#include "uMessageDialog.h"

bool AnswerNeverCame(const IRestResult &AResult)
{
    // Status 0 alone is not enough: the content must also be the no-answer text.
    return AResult.GetHTTPStatus() == 0 && AResult.GetContent() == NoAnswerText();
}

bool SameName(const QString &AStored, const QString &ASent)
{
    return AStored.trimmed().compare(ASent.trimmed(), Qt::CaseInsensitive) == 0;
}

bool TUnansweredCreate::SaveAgainAsNew()
{
    // Any result but mrYes makes BeforeCreate return -1.
    return ShowMessageDialog(TranslateText(QStringLiteral("Save")),
                             TranslateText(QStringLiteral("The server did not answer the last save in time; the record may "
                                                          "have been stored already. Save it again as a new record?")),
                             mtWarning, {mdbYes, mdbNo}, mdbNo, false, 460, true)
        == mrYes;
}
