#pragma once
// What the screens and dialogs share in talking to the server: the failures the main window
// reports itself, the text of a failed answer, reading an answer's JSON and the synchronous
// GET of a record or a list.

#include "RestServer.ActionManager.h"
#include "uClient.RestActionManager.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uSO.h"

#include <QString>

#include <exception>
#include <memory>

// Statuses the main window reports itself (rights, no connection).
bool ReportedByMainWindow(int AStatus);

// What an unsuccessful answer says: its content, else its status text (an HTML page has no
// readable content).
QString FailureText(const IRestResult &AResult);

// The date part of AValue in the short date format; empty for null.
QString ShortDate(const TDateTime &AValue);
QString ShortDate(const QXNullable<TDateTime> &AValue);

// Lets AAction show its progress on the busy manager, where one is registered.
void ShowBusyProgress(TRestAction *AAction);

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
    return ReadRecord<T>(AResult->GetContent());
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
    return ReadList<T>(result->GetContent());
}
