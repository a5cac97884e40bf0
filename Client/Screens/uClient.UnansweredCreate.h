#pragma once
// A new record whose save got no answer may be stored already: saved as new again, it would
// be stored twice. A dialog that creates records asks a TUnansweredCreateOf before each save
// of a new one and tells it how that save ended. Before the first send it notes the records
// of the key (a name, a UBN, a day) that exist already; after a lost answer, a second Save
// goes on from a stored record only when that record is new since the first send and holds
// what was sent. Otherwise the record is sent as new again (the server refuses a duplicate
// itself), or the user is asked: never an update of a record the user did not open.

#include "uClient.ScreenRest.h"

#include <QSet>
#include <QString>

#include <functional>
#include <utility>

// A request that went out and got no whole answer: the server may have done what it asked.
bool AnswerNeverCame(const IRestResult &AResult);

// A stored name is the sent one when they are the same trimmed, regardless of case.
bool SameName(const QString &AStored, const QString &ASent);

// The list at AURI (asked with AParams, when given); nullptr when it cannot be read.
template <class T>
IList<T> ReadStoredList(const QString &AURI, const TQueryParamsProc &AParams)
{
    std::shared_ptr<IRestResult> result;
    TRestAction *action = GetRestActionManager()->NewAction()->SetRestURI(AURI);
    if (AParams)
        action->SetQueryParams(AParams);
    action->Get(result);
    if (!result || !result->GetSuccessful())
        return nullptr;
    return result->GetHTTPStatus() == 204 ? std::make_shared<TObjectList<T>>() : ReadList<T>(*result);
}

class TUnansweredCreate
{
public:
    // The save of a new record got no answer, and no later save has settled it.
    bool Pending() const { return FPending; }
    // The dialog shows another record now (New, another one chosen): the lookup was not its.
    void Forget() { FPending = false; }

protected:
    // Whether the user has the record saved as new though it may be stored already.
    static bool SaveAgainAsNew();

    bool FPending = false;
};

// Where the records of a key of T are listed: the rows with AHasKey(row, key), whose ID
// AIDOf reads.
template <class T, class TKey>
struct TStoredRecords
{
    QString URI;
    std::function<bool(const T &, const TKey &)> HasKey;
    std::function<qint64(const T &)> IDOf;
    TQueryParamsProc Params = nullptr;
};

template <class T, class TKey>
class TUnansweredCreateOf : public TUnansweredCreate
{
public:
    // Before a save of a new record of AKey: 0 to send it as new, the ID of the record the
    // unanswered save made to go on from it, -1 to send nothing now. Reads the list once:
    // the records stored now are not the one a send as new makes, and its answer may name
    // none of them (KnownBefore).
    qint64 BeforeCreate(const TKey &AKey, const TStoredRecords<T, TKey> &AList)
    {
        // A changed key is another record.
        if (FPending && !(AKey == FKey))
            FPending = false;
        const IList<T> rows = ReadStoredList<T>(AList.URI, AList.Params);
        QSet<qint64> stored;
        qint64 made = 0;
        int holding = 0;
        if (rows)
            for (const auto &row : *rows) {
                if (!row)
                    continue;
                const qint64 id = AList.IDOf(*row);
                stored.insert(id);
                if (!AList.HasKey(*row, AKey))
                    continue;
                if (FPending && FBeforeKnown && id > 0 && !FBefore.contains(id) && FHolds && FHolds(*row)) {
                    made = id;
                    ++holding;
                }
            }
        if (FPending) {
            if (holding == 1) {
                FPending = false;
                return made;
            }
            // Which record the lost save made, if any, cannot be told.
            if ((!rows || !FBeforeKnown || holding > 1) && !SaveAgainAsNew())
                return -1;
        }
        FKey = AKey;
        FBefore = stored;
        FBeforeKnown = rows != nullptr;
        return 0;
    }

    // After the save of a new record: when its answer never came, what it sent is kept as
    // AHolds, which tells whether a stored row holds it; any answer settles the save.
    void Note(const IRestResult *AResult, std::function<bool(const T &)> AHolds)
    {
        FPending = AResult && AnswerNeverCame(*AResult);
        FHolds = FPending ? std::move(AHolds) : nullptr;
    }

    // The key of the last record sent as new.
    const TKey &Key() const { return FKey; }
    // The IDs of the records listed when the last record was sent as new (empty when the
    // list could not be read): that save's answer may name none of them.
    const QSet<qint64> &KnownBefore() const { return FBefore; }

private:
    TKey FKey{};
    QSet<qint64> FBefore;       // the records stored before FKey's was sent
    bool FBeforeKnown = false;  // ... when they could be read
    std::function<bool(const T &)> FHolds;
};
