#pragma once
// What the screens and dialogs share in talking to the server: the failures the main window
// reports itself, the text of a failed answer, reading an answer's JSON and the synchronous
// GET of a record or a list.

#include "RestServer.ActionManager.h"
#include "uClient.RestActionManager.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uSO.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>

// The message of a successful status whose answer cannot be used.
QString UnreadableAnswerText();

// Statuses the main window reports itself (rights, no connection).
bool ReportedByMainWindow(int AStatus);

// Shows what no screen handled, as the main window does for the whole program: a refusal of
// rights and a failed connection (the server-error procedure), and the message of a server
// exception that an asynchronous request met (a synchronous caller reports its own answer).
void InstallServerFailureHandlers();

class TSOBaseRestValidate;

// What a failed or unusable answer says, never empty and never a raw body: the message of a
// JSON error or validate answer ("ExceptionMessage", "Message"; a "BugReport" trace is left
// out), a short plain-text body, else the status text. A successful status whose answer
// cannot be used says that the answer could not be read; no answer at all gives the
// transport's text.
QString FailureText(const IRestResult &AResult);
QString FailureText(const std::shared_ptr<IRestResult> &AResult);

// The text of a successful plain-text answer (a line such as "3 animals removed"); empty for
// any other answer.
QString PlainTextAnswer(const IRestResult &AResult);

// The message to show for a save or delete answer that is no success: the validate answer's
// own message, else FailureText.
QString AnswerFailureText(const TSOBaseRestValidate *AAnswer, const IRestResult &AResult);

// A save is done only on a successful status whose validate answer says so ("Kind" OK; an
// answer without "Kind" reads as an error).
bool AnswerSaysSaved(const TSOBaseRestValidate *AAnswer, const IRestResult &AResult);

// The date part of AValue in the short date format; empty for null.
QString ShortDate(const TDateTime &AValue);
QString ShortDate(const QXNullable<TDateTime> &AValue);

// Lets AAction show its progress on the busy manager, where one is registered.
void ShowBusyProgress(TRestAction *AAction);

// The answer's JSON read from its bytes as they came (no UTF-16 text made of them on the way).
// These throw as Deserialize's readers do; screens use ReadRecord and ReadList below, which
// give nullptr instead, so an unreadable answer never escapes a user's action.
namespace ScreenRestDetail {

// How many answers were refused from their first characters, before any was read.
inline std::atomic<int> RefusedByShape{0};

// What a text's start says of its shape: the first character past JSON white space at or
// after AFrom, or '\0' at the end.
inline char NextNonBlank(const QByteArray &AText, qsizetype &AFrom)
{
    while (AFrom < AText.size()) {
        const char c = AText[AFrom];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return c;
        ++AFrom;
    }
    return '\0';
}

// A list of records starts with '[' and its first element is a record or null; a record
// starts with '{'. An answer that starts otherwise (a list of one long string, say) can only
// be refused, so it is refused before it is read; blank text and "null" read as they always
// do.
inline bool RefusedByItsStart(const QByteArray &AText, bool AList)
{
    qsizetype at = AText.startsWith("\xEF\xBB\xBF") ? 3 : 0;   // a byte order mark is passed over
    const char first = NextNonBlank(AText, at);
    bool refused = first != '\0' && first != 'n' && first != (AList ? '[' : '{');
    if (!refused && AList && first == '[') {
        ++at;
        const char element = NextNonBlank(AText, at);
        refused = element != '\0' && element != '{' && element != 'n' && element != ']';
    }
    if (refused)
        ++RefusedByShape;
    return refused;
}

template <class T>
IList<T> ListOfAnswer(const IRestResult &AResult)
{
    const QByteArray text = AResult.GetContentUtf8();
    if (RefusedByItsStart(text, true))
        return nullptr;
    return Deserialize::CreateListFromJSonUtf8<T>(text);
}

template <class T>
std::unique_ptr<T> RecordOfAnswer(const IRestResult &AResult)
{
    const QByteArray text = AResult.GetContentUtf8();
    if (RefusedByItsStart(text, false))
        return nullptr;
    return Deserialize::CreateFromJSonUtf8<T>(text, true);
}
} // namespace ScreenRestDetail

// The answer's content read as a T, whatever its status (a refusal's validate answer is read
// too); nullptr when it cannot be read.
template <class T>
std::unique_ptr<T> ReadRecord(const IRestResult &AResult)
{
    try {
        return ScreenRestDetail::RecordOfAnswer<T>(AResult);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// AContent read as a T; nullptr when it cannot be read.
template <class T>
std::unique_ptr<T> ReadRecord(const QString &AContent)
{
    try {
        return Deserialize::CreateFromJSon<T>(AContent, true);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// The content of a successful answer read as a T; nullptr otherwise.
template <class T>
std::unique_ptr<T> ReadRecord(const std::shared_ptr<IRestResult> &AResult)
{
    if (!AResult || !AResult->GetSuccessful())
        return nullptr;
    return ReadRecord<T>(*AResult);
}

// AContent read as a list of T; nullptr when it cannot be read.
template <class T>
IList<T> ReadList(const QString &AContent)
{
    try {
        return Deserialize::CreateListFromJSon<T>(AContent);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// The answer read as a list of T; nullptr when it cannot be read.
template <class T>
IList<T> ReadList(const IRestResult &AResult)
{
    try {
        return ScreenRestDetail::ListOfAnswer<T>(AResult);
    } catch (const std::exception &) {
        return nullptr;
    }
}

namespace ScreenRestDetail {

// A load's list: a 204 is an empty list.
template <class T>
IList<T> LoadList(const IRestResult &AResult)
{
    return AResult.GetHTTPStatus() == 204 ? std::make_shared<TObjectList<T>>() : ReadList<T>(AResult);
}

// A failed load's text, unless the main window reports that failure itself.
inline void TakeLoadFailure(IRestResult &AResult, QString &AFailure)
{
    if (ReportedByMainWindow(AResult.GetHTTPStatus()))
        return;
    AResult.SetErrorHandled(true);
    AFailure = FailureText(AResult);
}

} // namespace ScreenRestDetail

// A load's answer read as a T or a list of T. On a failed or unreadable answer: nullptr, and
// AFailure says what failed, except where the main window reports the failure itself (the
// answer is then left to it). A list's 204 is an empty list.
template <class T>
std::unique_ptr<T> LoadedRecord(IRestResult &AResult, QString &AFailure)
{
    std::unique_ptr<T> record = AResult.GetSuccessful() ? ReadRecord<T>(AResult) : nullptr;
    if (!record)
        ScreenRestDetail::TakeLoadFailure(AResult, AFailure);
    return record;
}

template <class T>
IList<T> LoadedList(IRestResult &AResult, QString &AFailure)
{
    IList<T> list = AResult.GetSuccessful() ? ScreenRestDetail::LoadList<T>(AResult) : nullptr;
    if (!list)
        ScreenRestDetail::TakeLoadFailure(AResult, AFailure);
    return list;
}

// A record answered for another ID than the one asked for (or for none) is not that record:
// it is dropped, and AFailure (when given) says the answer could not be used. AIDOf gives the
// record's own ID member.
template <class T, class TIDOf>
void DropRecordOfAnother(std::unique_ptr<T> &ARecord, qint64 AAskedID, TIDOf AIDOf, QString *AFailure = nullptr)
{
    if (!ARecord || AIDOf(*ARecord).GetValueOrDefault(0) == AAskedID)
        return;
    ARecord.reset();
    if (AFailure)
        *AFailure = UnreadableAnswerText();
}

// A list asked for one owner (a farm's animals, a session's rows) with a row of another owner
// is not that owner's list: it is dropped whole, and AFailure (when given) says the answer
// could not be used. AOwnerOf gives a row's owner ID member; a row without one is taken, and
// so is every list asked for no owner (an ID of 0 or less).
template <class T, class TOwnerOf>
void DropListOfAnother(IList<T> &AList, qint64 AAskedID, TOwnerOf AOwnerOf, QString *AFailure = nullptr)
{
    if (!AList || AAskedID <= 0)
        return;
    for (const std::unique_ptr<T> &row : *AList) {
        if (row && AOwnerOf(*row).HasValue() && AOwnerOf(*row).Value() != AAskedID) {
            AList.reset();
            if (AFailure)
                *AFailure = UnreadableAnswerText();
            return;
        }
    }
}

// The same for the answer of a synchronous request that hands its result back (Get(result)):
// no one else reports its failure, so every failure is said, a refusal of rights too.
template <class T>
std::unique_ptr<T> LoadedRecord(const std::shared_ptr<IRestResult> &AResult, QString &AFailure)
{
    std::unique_ptr<T> record = ReadRecord<T>(AResult);
    if (!record)
        AFailure = FailureText(AResult);
    return record;
}

template <class T>
IList<T> LoadedList(const std::shared_ptr<IRestResult> &AResult, QString &AFailure)
{
    IList<T> list = AResult && AResult->GetSuccessful() ? ScreenRestDetail::LoadList<T>(*AResult) : nullptr;
    if (!list)
        AFailure = FailureText(AResult);
    return list;
}

// The synchronous GET of a record; nullptr when it fails or cannot be read.
template <class T>
std::unique_ptr<T> GetRecord(const QString &AURI)
{
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()->NewAction()->SetRestURI(AURI)->Get(result);
    return ReadRecord<T>(result);
}

// The synchronous GET of a list; nullptr when it fails or cannot be read.
template <class T>
IList<T> GetList(const QString &AURI)
{
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()->NewAction()->SetRestURI(AURI)->Get(result);
    if (!result || !result->GetSuccessful())
        return nullptr;
    return ReadList<T>(*result);
}

// A save's answer names the record it was for. For a stored record (ASavedID above 0) that is
// the saved record's ID; for a new one an ID that none of AKnownBefore (the records there were
// before it was sent) has. An answer that names no ID (0 or less) says nothing of another
// record. Anything else is an answer for another record: the save
// goes no further on it, and AFailure says why.
bool SaveAnsweredForAnother(qint64 AAnsweredID, qint64 ASavedID, const QSet<qint64> &AKnownBefore, QString &AFailure);
