#pragma once
// A new record whose save got no answer may be stored already: saved as new again, it would
// be stored twice. A dialog that creates records notes each save of a new one in a
// TUnansweredCreate, and asks it before it saves a new record again; it looks for the record
// on the server (FindStoredRecord) and goes on from the stored one, or asks the user.

#include "uClient.ScreenRest.h"

#include <QString>

#include <functional>
#include <utility>

// A request that went out and got no whole answer: the server may have done what it asked.
bool AnswerNeverCame(const IRestResult &AResult);

class TUnansweredCreate
{
public:
    // After a save of a new record: remembered when its answer never came, forgotten on any
    // answer.
    void Note(const IRestResult *AResult);
    bool Pending() const { return FPending; }
    // Before a save of a new record: 0 to save it as new, the stored record's ID to go on from
    // it, -1 to save nothing now. AFind looks for the record on the server: its ID, 0 when it
    // is not there, -1 when that cannot be told; the user is then asked (as without AFind).
    qint64 Resolve(const std::function<qint64()> &AFind = nullptr);

private:
    bool FPending = false;
};

// For TUnansweredCreate: the ID of the record of the list at AURI (asked with AParams, when
// given) that AMatches; 0 when none does, -1 when the list cannot be read or more than one
// matches (which one the save made cannot be told).
template <class T, class TMatches, class TIDOf>
qint64 FindStoredRecord(const QString &AURI, const TQueryParamsProc &AParams, TMatches AMatches, TIDOf AIDOf)
{
    std::shared_ptr<IRestResult> result;
    TRestAction *action = GetRestActionManager()->NewAction()->SetRestURI(AURI);
    if (AParams)
        action->SetQueryParams(AParams);
    action->Get(result);
    if (!result || !result->GetSuccessful())
        return -1;
    const IList<T> list = result->GetHTTPStatus() == 204 ? std::make_shared<TObjectList<T>>() : ReadList<T>(*result);
    if (!list)
        return -1;
    qint64 found = 0;
    for (const auto &record : *list) {
        if (!record || !AMatches(*record))
            continue;
        const qint64 id = AIDOf(*record);
        if (found > 0 || id <= 0)
            return -1;
        found = id;
    }
    return found;
}

// A TUnansweredCreate that keeps the key of the record the unanswered save sent (a name, a
// UBN, a day), so a dialog states only where its records are listed and how one is matched.
template <class TKey>
class TUnansweredCreateOf : public TUnansweredCreate
{
public:
    void Note(const IRestResult *AResult, TKey ASent)
    {
        TUnansweredCreate::Note(AResult);
        FSent = std::move(ASent);
    }
    const TKey &Sent() const { return FSent; }
    // Resolve, looking for the sent record in the list at AURI: the one row that
    // AMatches(row, sent key); AIDOf reads its ID.
    template <class T, class TMatches, class TIDOf>
    qint64 ResolveFrom(const QString &AURI, TMatches AMatches, TIDOf AIDOf, const TQueryParamsProc &AParams = nullptr)
    {
        const TKey sent = FSent;
        return Resolve([&] {
            return FindStoredRecord<T>(
                AURI, AParams, [&](const T &ARecord) { return AMatches(ARecord, sent); }, AIDOf);
        });
    }

private:
    TKey FSent{};
};

// A stored name is the sent one when they are the same trimmed, regardless of case.
bool SameName(const QString &AStored, const QString &ASent);
