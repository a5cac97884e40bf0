#pragma once
// The session grid of the farm overview's MPR page: one row per session of the last load, the
// general and log columns, and one check column per progress item of the last session of the
// list (in the order the server sent them).
//
//   auto *sessions = new TMPRGridModel(this);
//   sessions->SetSessions(Deserialize::CreateListFromJSon<TMPRResult>(json));
//   grid->setModel(sessions);   // or through a TtvnGridSortProxy

#include "tvnGridModel.h"
#include "uRestObjects.MPR.h"

class TMPRGridModel : public TtvnListGridModel<TMPRResult>
{
    Q_OBJECT
public:
    enum TItemCode {
        icID = 1,
        icFarmID = 2,          // never filled
        icDate = 3,
        icAnimalCount = 4,
        icMCFreq = 5,
        icCCFreq = 6,          // "Cell count frequency"
        icEMM = 7,
        icAlternating = 8,
        icResearch = 9,
        icMilkMethod = 10,
        icAvgCalvingAge = 11,
        icMilkings = 12,
        icWarnings = 13,
        icErrors = 14,
        icConfirmed = 15,
        icProgress = 1000      // + the progress item's code
    };

    explicit TMPRGridModel(QObject *AParent = nullptr);

    // Replaces the rows and rebuilds the progress columns from the last session's items.
    void SetSessions(IList<TMPRResult> AList);
    // Translates the fixed columns' captions (the progress items come translated).
    void SetTranslator(std::function<QString(const QString &)> ATranslate);
    // The progress item codes that have a column, in column order.
    QList<qint64> ProgressCodes() const { return FProgressCodes; }

    // A session's value of an item code: members as they are (null gives Null); a progress
    // code's cell is True when the session reached it (also when it is listed as open), Null
    // when it is open, else False.
    static Variant SessionValue(const TMPRResult &ASession, int AItemCode);

private:
    std::vector<TtvnGridColumn> Fixed() const;

    QList<qint64> FProgressCodes;
    std::function<QString(const QString &)> FTranslate;
};
