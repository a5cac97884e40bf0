/*
 * Cells are computed on demand: the base model keeps the list and gets each value from
 * SessionValue by item code. That code is the only link between a column and its data, so the
 * fixed columns use small codes and a progress column uses icProgress plus its item's own code.
 * SetSessions rebuilds the columns from the fixed table and the new list before it passes the list
 * on. SetTranslator puts back the fixed columns alone, so it belongs before SetSessions.
 */
#include "uClient.MPR.Datasource.h"

#include "uClient.Animals.Datasource.h"

#include <algorithm>

namespace {

const QString BandGeneral = QStringLiteral("General");
const QString BandLog = QStringLiteral("Log");
const QString BandProgress = QStringLiteral("Progress");

// Each element is widened to qint64 before the comparison, so one template serves code lists of
// different integer types.
template <class T>
bool Holds(const std::vector<T> &AList, qint64 ACode)
{
    return std::any_of(AList.begin(), AList.end(), [ACode](const T &AItem) { return qint64(AItem) == ACode; });
}

// The order of the table is the order of the columns. The captions stay untranslated here, because
// Fixed hands them to the translator as its input.
std::vector<TtvnGridColumn> FixedColumns()
{
    struct TSpec
    {
        int Code;
        const char *Caption;
        const QString *Band;
        bool Hidden;
        bool Check;
    };
    const TSpec specs[] = {
        {TMPRGridModel::icID, "ID", &BandGeneral, true, false},
        {TMPRGridModel::icFarmID, "FARMID", &BandGeneral, true, false},
        {TMPRGridModel::icDate, "Date", &BandGeneral, false, false},
        {TMPRGridModel::icAnimalCount, "Animal Count", &BandGeneral, false, false},
        {TMPRGridModel::icMCFreq, "Milk test frequency", &BandGeneral, false, false},
        {TMPRGridModel::icCCFreq, "Cell count frequency", &BandGeneral, false, false},
        {TMPRGridModel::icEMM, "EMM", &BandGeneral, false, true},
        {TMPRGridModel::icAlternating, "Aternating", &BandGeneral, false, true},
        {TMPRGridModel::icResearch, "Research", &BandGeneral, false, false},
        {TMPRGridModel::icMilkMethod, "Milk method", &BandGeneral, false, false},
        {TMPRGridModel::icAvgCalvingAge, "Avg. Calvingage", &BandGeneral, false, false},
        {TMPRGridModel::icMilkings, "MILKINGSCOUNT", &BandGeneral, true, false},
        {TMPRGridModel::icWarnings, "Warnings", &BandLog, false, false},
        {TMPRGridModel::icErrors, "Errors", &BandLog, false, false},
        {TMPRGridModel::icConfirmed, "Confirmed", &BandLog, true, true},
    };
    std::vector<TtvnGridColumn> columns;
    for (const TSpec &spec : specs) {
        TtvnGridColumn column(spec.Code, QString::fromLatin1(spec.Caption), *spec.Band,
                              spec.Check ? TtvnGridColumnKind::ckCheck : TtvnGridColumnKind::ckText);
        column.Hidden = spec.Hidden;
        if (spec.Code == TMPRGridModel::icDate)
            column.Format = [](const Variant &AValue) { return GridDateText(AValue, QStringLiteral("dd-MM-yyyy")); };
        columns.push_back(column);
    }
    return columns;
}

} // namespace

TMPRGridModel::TMPRGridModel(QObject *AParent) : TtvnListGridModel<TMPRResult>(&TMPRGridModel::SessionValue, AParent)
{
    SetColumns(FixedColumns());
    // A null Confirmed counts as not confirmed; HasValue is tested first so that Value is not read
    // from a null.
    SetRowStyler([](const TMPRResult &ASession) {
        // Only a confirmed session is drawn normally.
        return ASession.Confirmed.HasValue() && ASession.Confirmed.Value() ? TtvnGridRowStyle::rsNormal
                                                                          : TtvnGridRowStyle::rsGrey;
    });
}

std::vector<TtvnGridColumn> TMPRGridModel::Fixed() const
{
    std::vector<TtvnGridColumn> columns = FixedColumns();
    if (FTranslate)
        for (TtvnGridColumn &column : columns)
            column.Caption = FTranslate(column.Caption);
    return columns;
}

void TMPRGridModel::SetTranslator(std::function<QString(const QString &)> ATranslate)
{
    // Stored before Fixed runs, because Fixed reads FTranslate.
    FTranslate = std::move(ATranslate);
    SetColumns(Fixed());
}

void TMPRGridModel::SetSessions(IList<TMPRResult> AList)
{
    // Starting again from the fixed columns drops the progress columns of the previous load, so a
    // null or empty list leaves just the fixed ones.
    std::vector<TtvnGridColumn> columns = Fixed();
    FProgressCodes.clear();
    if (AList && !AList->empty()) {
        for (const auto &item : AList->back()->ProgressItemCodes) {
            // Null items are skipped, and a repeated code gets one column, since two columns with
            // the same item code would show the same cells.
            if (!item || FProgressCodes.contains(item->code))
                continue;
            FProgressCodes.append(item->code);
            // An item with code 7 gets column code 1007. A null description gives an empty
            // caption.
            TtvnGridColumn column(int(icProgress + item->code),
                                  item->description1.HasValue() ? item->description1.Value() : QString(), BandProgress,
                                  TtvnGridColumnKind::ckCheck);
            columns.push_back(column);
        }
    }
    SetColumns(std::move(columns));
    // The list is moved away last, because the loop above still reads it.
    SetList(std::move(AList));
}

Variant TMPRGridModel::SessionValue(const TMPRResult &ASession, int AItemCode)
{
    if (AItemCode >= icProgress) {
        // Undoes the offset added in SetSessions: column 1007 looks for progress code 7.
        const qint64 code = AItemCode - icProgress;
        if (Holds(ASession.ProgressItems, code))
            return Variant(true);
        if (Holds(ASession.NullableProgressCodes, code))
            return Variant::Null();
        return Variant(false);
    }
    switch (AItemCode) {
    case icID: return ASession.MPRID;
    case icDate: return GridDate(ASession.MCDate);
    case icAnimalCount: return ASession.ANIMALCOUNT;
    case icMCFreq: return ASession.MCFREQ;
    case icCCFreq: return Variant(ASession.CC_FreqDescription);
    case icEMM: return Variant(ASession.EMM());
    case icAlternating: return ASession.ALTERNEND;
    case icResearch: return Variant(ASession.ResearchDescription);
    case icMilkMethod: return Variant(ASession.Milk_MethodDescription);
    case icAvgCalvingAge: return ASession.AvgCalvingAge;
    case icMilkings: return ASession.MilkingsCount;
    case icWarnings: return ASession.Warnings;
    case icErrors: return ASession.Errors;
    case icConfirmed: return ASession.Confirmed;
    default: return Variant::Null();
    }
}
