/*
 * Presents one row per animal of a milk recording and writes edited cells straight back into that
 * animal's record. GetValue and SetValue dispatch on the item code; yield cells go through
 * FindYield, which maps a milking number to a yield, while rack, bottle and barcode cells are
 * spread over the yields by start order. The session in FMPR supplies milking times and the rules
 * for which yields take a sample. FTypedYields remembers, per animal and column, which yield
 * received the last typed text, so that reading shows it again. The yields array itself is not
 * sorted, as its order decides what several cells show.
 */
#include "uClient.MPRAnimal.Datasource.h"

#include "uClient.RightsManager.h"
#include "uFormatSettings.h"
#include "uGeneral.h"
#include "uKRD.Global.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace {

// A TDateTime counts in days, so minutes are divided by this: 240 minutes is 240 / 1440, a sixth
// of a day.
constexpr double MinutesPerDay = 24.0 * 60.0;

// A yield without a start counts as 0.0 and therefore sorts before those with a real time.
double StartValue(const TMPRYield &AYield)
{
    return AYield.Start.HasValue() ? AYield.Start.Value().Value : 0.0;
}

// The yields in position order (sorted by start, equal starts in array order), without
// reordering the array itself: reads must not move the yields under the grid.
std::vector<TMPRYield *> YieldsByPosition(const TMPRDailyYield &AAnimal)
{
    // Borrowed pointers: the animal still owns the yields, so the result must not be kept once its
    // Yields change.
    std::vector<TMPRYield *> result;
    result.reserve(AAnimal.Yields.size());
    for (const auto &yield : AAnimal.Yields)
        result.push_back(yield.get());
    std::stable_sort(result.begin(), result.end(),
                     [](const TMPRYield *A, const TMPRYield *B) { return StartValue(*A) < StartValue(*B); });
    return result;
}

template <class T>
Variant NullableVariant(const QXNullable<T> &AValue)
{
    return AValue.HasValue() ? Variant(AValue.Value()) : Variant::Null();
}

// A whole number read from a text part; nullopt when the part is no whole number.
std::optional<qint32> WholeNumber(const QString &AText)
{
    // Surrounding spaces are accepted, but an empty part, a part such as "12a" or a number outside
    // the 32-bit range gives nullopt.
    bool ok = false;
    const qint32 value = AText.trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

// A numeric zero is not empty; apart from an empty or null Variant, only a zero-length string is.
bool IsEmptyValue(const Variant &AValue)
{
    return AValue.IsEmptyOrNull() || (AValue.Type() == TVarType::String && AValue.String().isEmpty());
}

// The slot of a rack, bottle or barcode column in the typed-yield memo; -1 for another column.
int TypedSlot(int AColumn)
{
    switch (AColumn) {
    case TMPRAnimalDatasource::icRack: return 0;
    case TMPRAnimalDatasource::icBottle: return 1;
    case TMPRAnimalDatasource::icBarcode: return 2;
    default: return -1;
    }
}

// The default branch is the barcode, where an empty string counts as no barcode.
bool HoldsSampleIdent(const TMPRYield &AYield, int AColumn)
{
    switch (AColumn) {
    case TMPRAnimalDatasource::icRack: return AYield.RackNumber.HasValue();
    case TMPRAnimalDatasource::icBottle: return AYield.RowNR.HasValue();
    default: return AYield.Barcode.HasValue() && !AYield.Barcode.Value().isEmpty();
    }
}

// Writes one part of a rack, bottle or barcode text into a yield.
void WriteSampleIdent(TMPRYield &AYield, int AColumn, const QString &APart)
{
    if (AColumn == TMPRAnimalDatasource::icBarcode) {
        AYield.Barcode = APart.isEmpty() ? QXNullable<QString>() : QXNullable<QString>(APart);
        return;
    }
    // A rack or bottle part that is no whole number clears the member instead of keeping the old
    // number.
    const std::optional<qint32> number = WholeNumber(APart);
    QXNullable<qint32> &member = AColumn == TMPRAnimalDatasource::icRack ? AYield.RackNumber : AYield.RowNR;
    member = number ? QXNullable<qint32>(*number) : QXNullable<qint32>();
}

} // namespace

// AMPR may be null: the methods that use the session test it first and fall back on defaults.
TMPRAnimalDatasource::TMPRAnimalDatasource(TMPR *AMPR, QObject *AParent) : TtvnGridModel(AParent), FMPR(AMPR) {}

void TMPRAnimalDatasource::SetAnimalList(IList<TMPRDailyYieldForm> AList)
{
    beginResetModel();
    FAnimalList = std::move(AList);
    // Both caches belong to the old list. FTypedYields is keyed by the address of a row, and a new
    // row could get the address of an old one, so stale entries must go before the grid reads
    // again.
    FStartTimes.clear();
    FTypedYields.clear();
    endResetModel();
}

TMPRDailyYieldForm *TMPRAnimalDatasource::Animal(int ARow) const
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index. Callers
    // get nullptr for a bad row or when there is no list.
    return FAnimalList && ARow >= 0 && size_t(ARow) < FAnimalList->size() ? (*FAnimalList)[size_t(ARow)].get()
                                                                          : nullptr;
}

void TMPRAnimalDatasource::SetShowSeperatedSampleIdents(bool AValue)
{
    FShowSeperatedSampleIdents = AValue;
    DataChanged();
}

bool TMPRAnimalDatasource::HasCapability(quint8 ACode) const
{
    // When a check function is set it decides alone, and the rights manager is not asked.
    if (FHasCapability)
        return FHasCapability(ACode);
    try {
        const std::shared_ptr<IRightsManager> rights = GetRightsManager();
        return rights && rights->HasCapability(ACode);
    } catch (...) {
        return false;   // no rights manager: no capabilities
    }
}

int TMPRAnimalDatasource::RowCount() const
{
    return FAnimalList ? int(FAnimalList->size()) : 0;
}

bool TMPRAnimalDatasource::IsNullableStatus(qint32 ACode) const
{
    return std::find(FMPRNullableStatusses.begin(), FMPRNullableStatusses.end(), ACode) != FMPRNullableStatusses.end();
}

// Looks in three steps, from certain to assumed: a yield that carries the milking number, then an
// unnumbered yield that started within the session's times for that milking, then the unnumbered
// yield at that position by start. Returns nullptr when none fits. The yield stays owned by the
// animal.
TMPRYield *TMPRAnimalDatasource::FindYield(const TMPRDailyYieldForm &AAnimal, int AMilking) const
{
    for (const auto &yield : AAnimal.Yields)
        if (yield->Milking.HasValue() && yield->Milking.Value() == AMilking)
            return yield.get();
    if (FMPR) {
        const NullableDateTime from = FMPR->MilkingStart(AMilking);
        const NullableDateTime to = FMPR->MilkingEnd(AMilking);
        if (from.HasValue() && to.HasValue()) {
            for (const auto &yield : AAnimal.Yields) {
                const double start = StartValue(*yield);
                // Only unnumbered yields qualify, since a numbered one already belongs to another
                // milking. Both ends of the period count as inside.
                if (yield->Milking.IsNull() && start >= from.Value().Value && start <= to.Value().Value)
                    return yield.get();
            }
        }
    }
    // Milkings count from 1. With unnumbered yields at 06:00 and 14:00 and no session times,
    // milking 2 is the 14:00 yield. If the yield at that position has another number, the milking
    // has no yield.
    const std::vector<TMPRYield *> positions = YieldsByPosition(AAnimal);
    if (AMilking >= 1 && size_t(AMilking) <= positions.size()) {
        TMPRYield *yield = positions[size_t(AMilking - 1)];
        if (yield->Milking.IsNull())
            return yield;
    }
    return nullptr;
}

// The cell value is in tenths, the counterpart of the division in WriteYield: a stored 25.3 reads
// as 253, and 25.34 as 253.4.
Variant TMPRAnimalDatasource::ReadYield(const TMPRDailyYieldForm &AAnimal, int AMilking) const
{
    const TMPRYield *yield = FindYield(AAnimal, AMilking);
    if (!yield || yield->Yield.IsNull())
        return Variant::Null();
    const double tenths = yield->Yield.Value() * 10.0;
    const double whole = std::round(tenths);
    // Stored values carry binary noise (25.3 * 10 is 252.99999999999997): whole tenths stay whole.
    if (std::fabs(tenths - whole) < 1e-6 && std::fabs(whole) < 2e9)
        return Variant(qint32(whole));
    return Variant(tenths);
}

// Tries the session's start for this milking, then four hours after the animal's last yield, then
// a time counted from the recording day.
TDateTime TMPRAnimalDatasource::DefaultYieldStart(const TMPRDailyYieldForm &AAnimal, int AMilking) const
{
    if (FMPR) {
        const QXNullable<TDateTime> *start = AMilking == 1   ? &FMPR->MILKING1_START
                                             : AMilking == 2 ? &FMPR->MILKING2_START
                                             : AMilking == 3 ? &FMPR->MILKING3_START
                                                             : nullptr;
        // A start of 1.0 or less is treated as not filled in.
        if (start && start->HasValue() && start->Value().Value > 1.0)
            return start->Value();
    }
    // The last yield by start: the array is not kept in start order.
    if (!AAnimal.Yields.empty() && size_t(AMilking) == AAnimal.Yields.size() + 1)
        return TDateTime(StartValue(*YieldsByPosition(AAnimal).back()) + 240.0 / MinutesPerDay);
    // Four hours per milking, counted from MilkingDate: with a date at midnight, milking 2 starts
    // at 08:00. Without a date the count starts at zero.
    const double day = AAnimal.MilkingDate.HasValue() ? AAnimal.MilkingDate.Value().Value : 0.0;
    return TDateTime(day + AMilking * 240.0 / MinutesPerDay);
}

// Updates the yield FindYield returns, or creates one when there is none and a value was given. A
// created yield may also take over the sample numbers of a later milking.
void TMPRAnimalDatasource::WriteYield(TMPRDailyYieldForm &AAnimal, int AMilking, const Variant &AValue) const
{
    QXNullable<double> stored;
    // Divided, not multiplied by 0.1: 152 must become the double nearest to 15.2, which is
    // what the user typed; 152 * 0.1 is 15.200000000000001.
    if (!IsEmptyValue(AValue))
        stored = VarToFloat(AValue) / 10.0;
    // An emptied cell clears the amount but leaves the yield with its start and sample numbers.
    if (TMPRYield *yield = FindYield(AAnimal, AMilking)) {
        yield->Yield = stored;
        // Fixing the number here stops a yield that was matched by time or position from moving to
        // another milking when more yields are added.
        if (yield->Milking.IsNull())
            yield->Milking = qint32(AMilking);
        return;
    }
    if (stored.IsNull())
        return;
    // A new yield of its own: never one that already belongs to another milking.
    auto created = std::make_unique<TMPRYield>();
    // Must run before the yield is appended, because DefaultYieldStart compares the milking with
    // the present number of yields plus one.
    created->Start = DefaultYieldStart(AAnimal, AMilking);
    created->Yield = stored;
    created->Milking = qint32(AMilking);
    // The raw pointer stays valid after the move, which hands over ownership but does not move the
    // yield itself.
    TMPRYield *yield = created.get();
    // Appended, not sorted in: the other yields keep their places, and with them what the
    // rack, bottle and barcode cells show.
    AAnimal.Yields.push_back(std::move(created));
    // Only a milking that takes part in the bottle filling gets sample numbers. They come from the
    // next milking, or else from the one after it: a new milking 1 copies from 2, or from 3 when 2
    // has no yield.
    const qint32 bottleFilling = FMPR ? FMPR->BOTTLEFILLING.GetValueOrDefault(0) : 0;
    if (!MilkingPositionUsed(bottleFilling, AMilking))
        return;
    TMPRYield *source = FindYield(AAnimal, AMilking + 1);
    if (!source || source == yield)
        source = FindYield(AAnimal, AMilking + 2);
    if (!source || source == yield)
        return;
    yield->RackNumber = source->RackNumber;
    yield->RowNR = source->RowNR;
    yield->Barcode = source->Barcode;
}

// Has two forms. Separated mode lists the value of every yield; otherwise one value stands for the
// animal, by preference that of the yield the user typed into.
Variant TMPRAnimalDatasource::ReadSampleIdent(const TMPRDailyYieldForm &AAnimal, int AItemCode) const
{
    if (AAnimal.Yields.empty())
        return Variant::Null();
    auto valueOf = [AItemCode](const TMPRYield &AYield) -> Variant {
        switch (AItemCode) {
        case icRack: return NullableVariant(AYield.RackNumber);
        case icBottle: return NullableVariant(AYield.RowNR);
        case icBarcode: return NullableVariant(AYield.Barcode);
        default: return NullableVariant(AYield.Status);
        }
    };
    if (FShowSeperatedSampleIdents) {
        QStringList texts;
        for (const auto &yield : AAnimal.Yields)
            texts << valueOf(*yield).ToString();
        // Only empty texts at the end are dropped. Inner ones keep their comma, so that each part
        // still matches its yield: 4, none, 6 gives "4,,6", while 4, none, none gives "4".
        while (!texts.isEmpty() && texts.last().isEmpty())
            texts.removeLast();
        return texts.isEmpty() ? Variant::Null() : Variant(texts.join(QLatin1Char(',')));
    }
    const int slot = TypedSlot(AItemCode);
    // The yield status has no slot (-1), so it skips the memo and takes the first value found
    // below.
    const auto typed = slot >= 0 ? FTypedYields.constFind(&AAnimal) : FTypedYields.cend();
    if (typed != FTypedYields.cend() && (*typed)[size_t(slot)]) {
        const TMPRYield *shown = (*typed)[size_t(slot)];
        // The remembered pointer is only compared until it is found among the animal's yields; the
        // yield may have been removed since, and must not be read before that.
        const bool present = std::any_of(AAnimal.Yields.begin(), AAnimal.Yields.end(),
                                         [shown](const auto &AYield) { return AYield.get() == shown; });
        if (present && !valueOf(*shown).ToString().isEmpty())
            return valueOf(*shown);
    }
    // Without a usable memo the first yield in array order that has a value is shown.
    for (const auto &yield : AAnimal.Yields) {
        const Variant value = valueOf(*yield);
        if (!value.ToString().isEmpty())
            return value;
    }
    return Variant::Null();
}

// Shared by reading and writing, so both agree on which rows have no confirmation. A nullable
// AnimalStatus is enough by itself; a nullable MCRemark counts only when GetYield(1) is null too.
// A missing code is looked up as 0.
bool TMPRAnimalDatasource::ConfirmedHidden(const TMPRDailyYieldForm &AAnimal) const
{
    return IsNullableStatus(AAnimal.AnimalStatus.GetValueOrDefault(0))
           || (IsNullableStatus(AAnimal.MCRemark.GetValueOrDefault(0)) && AAnimal.GetYield(1).IsNull());
}

Variant TMPRAnimalDatasource::ReadConfirmed(const TMPRDailyYieldForm &AAnimal) const
{
    if (ConfirmedHidden(AAnimal))
        return Variant::Null();
    return NullableVariant(AAnimal.MilkYieldsConfirmed);
}

Variant TMPRAnimalDatasource::GetValue(int ARow, int AItemCode) const
{
    const TMPRDailyYieldForm *animal = Animal(ARow);
    if (!animal)
        return Variant::Null();
    const TMPRDailyYieldForm &a = *animal;
    // The first yield by position with a lab result, found without sorting the array.
    auto sampled = [&a]() -> const TMCResultItem * {
        for (const TMPRYield *yield : YieldsByPosition(a))
            if (yield->MCResult)
                return yield->MCResult.get();
        return nullptr;
    };
    switch (AItemCode) {
    case icID: return NullableVariant(a.ID);
    case icNumber: return NullableVariant(a.Number);
    // AnimalStatus goes before MCRemark. SetValue fills at most one of the two, so a status
    // written there reads back unchanged.
    case icStatus: return a.AnimalStatus.HasValue() ? Variant(a.AnimalStatus.Value()) : NullableVariant(a.MCRemark);
    case icMPRID: return NullableVariant(a.MPRID);
    case icEartag: {
        // When the formatter returns nothing, the country and number are shown joined as they are.
        const QString formatted = FormatLifeNumber(a.Country.AsString(), a.Eartag.AsString(), true);
        return Variant(formatted.isEmpty() ? a.Country.AsString() + a.Eartag.AsString() : formatted);
    }
    case icRack:
    case icBottle:
    case icBarcode:
    case icYieldStatus: return ReadSampleIdent(a, AItemCode);
    case icYield1:
    case icYield2:
    // Relies on the three yield codes being consecutive: icYield1 gives milking 1, icYield3 gives
    // milking 3.
    case icYield3: return ReadYield(a, AItemCode - icYield1 + 1);
    case icConfirmed: return ReadConfirmed(a);
    case icName: return NullableVariant(a.Name);
    case icAnimalID: return NullableVariant(a.AnimalID);
    case icItemNR: return NullableVariant(a.ItemNR);
    case icObjectIndex: return Variant(qint32(ARow));
    case icOrders: {
        // Orders without a type are left out. Types 1 and 3 give "1,3", the form WriteOrders takes
        // apart again.
        std::vector<qint64> types;
        for (const auto &order : a.Orders)
            if (order && order->OrderType.HasValue())
                types.push_back(order->OrderType.Value());
        return types.empty() ? Variant::Null() : Variant(JoinInt64Array(types, QLatin1Char(',')));
    }
    case icTimes: {
        QString text;
        for (const auto &yield : a.Yields) {
            const double start = StartValue(*yield);
            // The converted time is cached by start value, so repainting the grid does not convert
            // the same start again. SetAnimalList empties the cache.
            auto it = FStartTimes.constFind(start);
            if (it == FStartTimes.cend())
                it = FStartTimes.insert(start, DateTimeToQt(TDateTime(start)).time());
            text += it->toString(FormatSettings().LongTimeFormat);
        }
        return Variant(text);
    }
    case icConfirmedCount: return NullableVariant(a.ConfirmedCount);
    case icProtein:
    case icFat:
    case icLactose:
    case icCells:
    case icNefa:
    case icUrea:
    case icMixed:
    case icPreformed: {
        // All lab cells read the same result, so one row does not mix figures from different
        // samples.
        const TMCResultItem *result = sampled();
        if (!result)
            return Variant::Null();
        switch (AItemCode) {
        case icProtein: return NullableVariant(result->Protein);
        case icFat: return NullableVariant(result->Fat);
        case icLactose: return NullableVariant(result->Lactose);
        case icCells: return NullableVariant(result->Cells);
        case icNefa: return NullableVariant(result->NEFA);
        case icUrea: return NullableVariant(result->NPN_CU);
        case icMixed: return NullableVariant(result->Mixed);
        default: return NullableVariant(result->Preformed);
        }
    }
    default: return Variant::Null();
    }
}

// Makes the animal's orders match the given types. With orders 1 and 2, the text "2,3" keeps order
// 2, adds a new 3 and drops 1. Parts that are no whole number are skipped, and an empty value
// removes all orders.
void TMPRAnimalDatasource::WriteOrders(TMPRDailyYieldForm &AAnimal, const Variant &AValue) const
{
    std::vector<qint32> types;
    if (AValue.Type() == TVarType::String) {
        for (const QString &part : AValue.String().split(QLatin1Char(','))) {
            if (const std::optional<qint32> type = WholeNumber(part))
                types.push_back(*type);
        }
    } else if (!AValue.IsEmptyOrNull()) {
        try {
            types.push_back(AValue.ToInt32());
        } catch (...) {
        }
    }
    // Orders whose type stays checked keep their id and value.
    std::vector<std::unique_ptr<TAnimalSamplingOrder>> kept;
    for (qint32 type : types) {
        auto found = std::find_if(AAnimal.Orders.begin(), AAnimal.Orders.end(), [type](const auto &AOrder) {
            return AOrder && AOrder->OrderType.HasValue() && AOrder->OrderType.Value() == type;
        });
        if (found != AAnimal.Orders.end()) {
            kept.push_back(std::move(*found));
            // The unique_ptr was moved out, so the slot is now null and is removed.
            AAnimal.Orders.erase(found);
        } else {
            auto order = std::make_unique<TAnimalSamplingOrder>();
            order->OrderType = type;
            kept.push_back(std::move(order));
        }
    }
    // Orders still in the old list were not asked for and are destroyed by this assignment.
    AAnimal.Orders = std::move(kept);
}

// Parts go to the yields in array order, the same order the separated form of ReadSampleIdent
// lists them in. A missing or unreadable part clears the status: "5,,7" on three yields sets the
// first and third and clears the second.
void TMPRAnimalDatasource::WriteYieldStatus(TMPRDailyYieldForm &AAnimal, const Variant &AValue) const
{
    const QStringList parts = AValue.ToString().split(QLatin1Char(','));
    for (size_t i = 0; i < AAnimal.Yields.size(); ++i) {
        std::optional<qint32> status;
        if (qsizetype(i) < parts.size())
            status = WholeNumber(parts.at(qsizetype(i)));
        AAnimal.Yields[i]->Status = status ? QXNullable<qint32>(*status) : QXNullable<qint32>();
    }
}

// Returns false for a bad row, an item code that cannot be written or a status that does not
// convert; the record is unchanged in these cases.
bool TMPRAnimalDatasource::SetValue(int ARow, int AItemCode, const Variant &AValue)
{
    TMPRDailyYieldForm *animal = Animal(ARow);
    if (!animal)
        return false;
    TMPRDailyYieldForm &a = *animal;
    switch (AItemCode) {
    case icStatus: {
        std::optional<qint32> code;
        if (!IsEmptyValue(AValue)) {
            try {
                // Converted before anything is cleared, so a failed conversion keeps the old
                // status.
                code = AValue.ToInt32();
            } catch (...) {
                return false;
            }
        }
        // Both members are cleared first, as the code goes into only one of them: from
        // FirstAnimalStatus up into AnimalStatus, below it into MCRemark. An empty value leaves
        // both null.
        a.AnimalStatus = nullptr;
        a.MCRemark = nullptr;
        if (code && *code >= FirstAnimalStatus)
            a.AnimalStatus = *code;
        else if (code)
            a.MCRemark = *code;
        return true;
    }
    case icRack:
    case icBottle:
    case icBarcode: SetSampleIdent(a, AItemCode, AValue); return true;
    case icYield1:
    case icYield2:
    case icYield3: WriteYield(a, AItemCode - icYield1 + 1, AValue); return true;
    case icConfirmed:
        // A row whose "Confirmed" shows nothing stores nothing there: what is shown is stored.
        if (AValue.IsEmptyOrNull() || ConfirmedHidden(a)) {
            a.MilkYieldsConfirmed = nullptr;
        } else if (AValue.Type() == TVarType::Bool) {
            a.MilkYieldsConfirmed = AValue.Bool();
        } else {
            // Other types count as true when they are not zero; a value whose conversion throws
            // counts as false.
            bool nonZero = false;
            try {
                nonZero = AValue.ToInt64() != 0;
            } catch (...) {
                nonZero = false;
            }
            a.MilkYieldsConfirmed = nonZero;
        }
        return true;
    case icName:
        a.Name = AValue.IsEmptyOrNull() ? QXNullable<QString>() : QXNullable<QString>(AValue.ToString());
        return true;
    case icOrders: WriteOrders(a, AValue); return true;
    case icYieldStatus: WriteYieldStatus(a, AValue); return true;
    default: return false;
    }
}

// Decides whether a yield receives a typed rack, bottle or barcode. With production 1 the bottle
// filling and the position decide, whatever the yield holds. Otherwise a rack or bottle number
// only replaces an existing one. APosition counts from 1 in start order.
bool TMPRAnimalDatasource::TakesSampleIdent(const TMPRDailyYieldForm &AAnimal, int AColumn, int APosition,
                                            const TMPRYield &AYield) const
{
    const qint32 production = FMPR ? FMPR->MILK_PRODUCTION.GetValueOrDefault(0) : 0;
    if (production == 1)
        return MilkingPositionUsed(FMPR ? FMPR->BOTTLEFILLING.GetValueOrDefault(0) : 0, qint32(APosition));
    if (AColumn == icRack)
        return AYield.RackNumber.HasValue();
    if (AColumn == icBottle)
        return AYield.RowNR.HasValue();
    // A barcode goes to the bottled yields once any yield of a by-milking session has a bottle.
    const bool marker = production == 2 && std::any_of(AAnimal.Yields.begin(), AAnimal.Yields.end(),
                                                       [](const auto &AOther) { return AOther->RowNR.HasValue(); });
    // Example for production 2: if one of two yields has a bottle, only that one takes the
    // barcode; if neither has, both do. For other production values there is no marker and each
    // yield takes it.
    return AYield.RowNR.HasValue() || !marker;
}

// Counts the yields that would take a value, without writing. Positions are numbered as in
// SetSampleIdent, so both select the same yields.
int TMPRAnimalDatasource::SampleIdentTakers(const TMPRDailyYieldForm &AAnimal, int AColumn) const
{
    int result = 0;
    const std::vector<TMPRYield *> positions = YieldsByPosition(AAnimal);
    for (size_t p = 0; p < positions.size(); ++p)
        result += TakesSampleIdent(AAnimal, AColumn, int(p + 1), *positions[p]) ? 1 : 0;
    return result;
}

// Spreads comma-separated parts over the yields that take them and returns how many were written.
int TMPRAnimalDatasource::SetSampleIdent(TMPRDailyYieldForm &AAnimal, int AColumn, const Variant &AValue) const
{
    if (AColumn != icRack && AColumn != icBottle && AColumn != icBarcode)
        return 0;
    // An empty value changes nothing: an emptied cell is no instruction to drop a sample.
    if (IsEmptyValue(AValue))
        return 0;
    const QStringList parts = AValue.ToString().split(QLatin1Char(','));
    // The positions are the yields in start order, found without moving them: the array's order
    // is what the other sample cells read, and what is saved.
    const std::vector<TMPRYield *> positions = YieldsByPosition(AAnimal);
    const TMPRYield *first = nullptr;
    // Counts takers, not positions, so a skipped yield uses up no part.
    int taken = 0;
    for (size_t p = 0; p < positions.size(); ++p) {
        TMPRYield &yield = *positions[p];
        if (!TakesSampleIdent(AAnimal, AColumn, int(p + 1), yield))
            continue;
        // The last part repeats when there are more takers than parts: "7,8" on three takers
        // writes 7, 8 and 8, and a single "7" goes to all. Splitting gives at least one part, so
        // the index cannot fall below zero.
        WriteSampleIdent(yield, AColumn, parts.at(std::min<qsizetype>(taken, parts.size() - 1)));
        if (!first)
            first = &yield;
        ++taken;
    }
    // Remembers the first yield written, which ReadSampleIdent then shows instead of the first in
    // array order. The column test at the top ensures the slot is not -1.
    if (first)
        FTypedYields[&AAnimal][size_t(TypedSlot(AColumn))] = first;
    return taken;
}

// Fills gaps only: a yield that already holds a value keeps it. The text is written whole, not
// split at commas, and the typed-yield memo is left alone. When production is not 1,
// TakesSampleIdent asks for the very rack or bottle number that is ruled out here, so those two
// columns then fill nothing.
int TMPRAnimalDatasource::FillSampleIdent(TMPRDailyYieldForm &AAnimal, int AColumn, const Variant &AValue) const
{
    if (TypedSlot(AColumn) < 0 || IsEmptyValue(AValue))
        return 0;
    const QString text = AValue.ToString();
    const std::vector<TMPRYield *> positions = YieldsByPosition(AAnimal);
    int filled = 0;
    for (size_t p = 0; p < positions.size(); ++p) {
        TMPRYield &yield = *positions[p];
        if (HoldsSampleIdent(yield, AColumn) || !TakesSampleIdent(AAnimal, AColumn, int(p + 1), yield))
            continue;
        WriteSampleIdent(yield, AColumn, text);
        ++filled;
    }
    return filled;
}

// Picks the same yield as the lab cells in GetValue: the first by start that has a result, or
// nullptr. The animal keeps ownership.
TMPRYield *TMPRAnimalDatasource::FirstSampledYield(const TMPRDailyYieldForm &AAnimal)
{
    for (TMPRYield *yield : YieldsByPosition(AAnimal))
        if (yield->MCResult)
            return yield;
    return nullptr;
}

// The explicit way to remove sample numbers, since SetSampleIdent ignores an empty value. It
// clears the column in all yields, whether or not they would take a value. The memo may stay,
// because ReadSampleIdent passes over a remembered yield that is now empty.
void TMPRAnimalDatasource::ClearSampleIdent(TMPRDailyYieldForm &AAnimal, int AColumn) const
{
    for (const auto &yield : AAnimal.Yields) {
        if (AColumn == icRack)
            yield->RackNumber = nullptr;
        else if (AColumn == icBottle)
            yield->RowNR = nullptr;
        else if (AColumn == icBarcode)
            yield->Barcode = nullptr;
    }
}

QString TMPRAnimalDatasource::JoinInt64Array(const std::vector<qint64> &AValues, QChar ASeparator)
{
    QString result;
    for (size_t i = 0; i < AValues.size(); ++i) {
        if (i > 0)
            result += ASeparator;
        result += QString::number(AValues[i]);
    }
    return result;
}

QString TMPRAnimalDatasource::YieldText(const Variant &AValue)
{
    if (AValue.IsEmptyOrNull())
        return {};
    double value = 0;
    try {
        value = AValue.ToDouble() / 10.0;
    } catch (...) {
        return AValue.ToString();
    }
    QString text = QString::number(value, 'f', 2);
    // At most one zero is removed, so at least one decimal remains.
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // QString::number writes a point whatever the locale, so the user's separator is put in
    // afterwards.
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}

QVariant TMPRAnimalDatasource::data(const QModelIndex &AIndex, int ARole) const
{
    // Checked before Column and GetValue are used, so that an index outside the grid goes to the
    // base class.
    if (!AIndex.isValid() || AIndex.column() >= columnCount() || AIndex.row() >= RowCount())
        return TtvnGridModel::data(AIndex, ARole);
    const int code = Column(AIndex.column()).ItemCode;
    const TMPRDailyYieldForm *animal = Animal(AIndex.row());
    if (ARole == Qt::DisplayRole && code >= icYield1 && code <= icYield3)
        return YieldText(GetValue(AIndex.row(), code));
    const qint32 status = GetValue(AIndex.row(), icStatus).IsEmptyOrNull() ? 0 : GetValue(AIndex.row(), icStatus).ToInt32();
    // An absent status counts as 0. Rows with a status of 1 or higher get neither the confirmation
    // colour nor the bold font below.
    const bool normal = status < 1;
    if (ARole == Qt::BackgroundRole && normal && code == icConfirmed) {
        const Variant confirmed = GetValue(AIndex.row(), icConfirmed);
        // Only an explicit false is coloured; a Null, from a hidden or unset confirmation, is not.
        if (confirmed.Type() == TVarType::Bool && !confirmed.Bool())
            return QColor(0xB9, 0xD1, 0xEA);   // the active caption gradient
        return {};
    }
    // Bold needs a known count of zero; a missing count keeps the base font.
    if (ARole == Qt::FontRole && normal && animal && animal->ConfirmedCount.HasValue()
        && animal->ConfirmedCount.Value() == 0) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return TtvnGridModel::data(AIndex, ARole);
}

QVariant TMPRAnimalDatasource::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // The row header shows the animal's number in place of a row number.
    if (AOrientation == Qt::Vertical && ARole == Qt::DisplayRole && ASection >= 0 && ASection < RowCount())
        return GetValue(ASection, icNumber).ToString();
    return TtvnGridModel::headerData(ASection, AOrientation, ARole);
}

void TMPRAnimalDatasource::DeleteRecord(int AIndex)
{
    if (!FAnimalList || AIndex < 0 || size_t(AIndex) >= FAnimalList->size())
        return;
    beginRemoveRows({}, AIndex, AIndex);
    // Must come before the erase: the memo is found by the row's address, and after the erase this
    // index refers to the next row or to none.
    FTypedYields.remove((*FAnimalList)[size_t(AIndex)].get());
    FAnimalList->erase(FAnimalList->begin() + AIndex);
    endRemoveRows();
}

// Reads each animal's Milkings member, not the size of its yields array; the result is 0 without a
// list.
int TMPRAnimalDatasource::GetMaxNrOfYields() const
{
    int result = 0;
    if (FAnimalList)
        for (const auto &animal : *FAnimalList)
            result = std::max(result, int(animal->Milkings.GetValueOrDefault(0)));
    return result;
}

// The capability shows racks even without a session. Otherwise the session must have input method
// 1 or production 2.
bool TMPRAnimalDatasource::ShowRacks() const
{
    if (HasCapability(KRDCapability::RackColumn))
        return true;
    if (!FMPR)
        return false;
    return FMPR->SamplingInputMethod.GetValueOrDefault(0) == 1 || FMPR->MILK_PRODUCTION.GetValueOrDefault(0) == 2;
}

// Proposes where the sample of item AItemNR goes: the bottle after that of the nearest earlier
// item with a rack, moved on to a free place. Returns false and leaves both outputs alone when no
// earlier item has a rack.
bool TMPRAnimalDatasource::GetNextRackLoc(int AItemNR, int &ABottleNR, int &ARackNR) const
{
    if (!FAnimalList)
        return false;
    std::vector<const TMPRDailyYieldForm *> rows;
    for (const auto &animal : *FAnimalList)
        rows.push_back(animal.get());
    // Sorts a list of pointers, so the rows in the grid keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto *A, const auto *B) {
        return A->ItemNR.GetValueOrDefault(0) < B->ItemNR.GetValueOrDefault(0);
    });
    bool found = false;
    for (auto it = rows.rbegin(); it != rows.rend() && !found; ++it) {
        const TMPRDailyYieldForm &row = **it;
        // Walking backwards, only rows with a strictly lower item number count; one without yields
        // or without a rack is passed over and the search goes on.
        if (row.ItemNR.GetValueOrDefault(0) >= AItemNR || row.Yields.empty())
            continue;
        for (const auto &yield : row.Yields) {
            if (yield->RackNumber.HasValue()) {
                ARackNR = yield->RackNumber.Value();
                // A rack without a bottle number counts as bottle 0, so bottle 1 is proposed.
                ABottleNR = yield->RowNR.GetValueOrDefault(0) + 1;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
    // Each pass tests one rack, and the limit of 11 ends the search. The sets are rebuilt every
    // time because the occupied bottles depend on the current rack; they cover all rows, also
    // those after AItemNR.
    for (int pass = 0; pass < 11; ++pass) {
        std::set<qint32> bottles;
        std::set<qint32> racks;
        for (const auto &animal : *FAnimalList) {
            for (const auto &yield : animal->Yields) {
                if (!yield->RackNumber.HasValue())
                    continue;
                racks.insert(yield->RackNumber.Value());
                if (yield->RackNumber.Value() == ARackNR && yield->RowNR.HasValue())
                    bottles.insert(yield->RowNR.Value());
            }
        }
        bool full = false;
        if (bottles.count(ABottleNR)) {
            // With bottles 3 and 4 occupied, a proposed 3 moves on to 5. Running past
            // BottlesPerRack means there is no free place from there on.
            while (bottles.count(ABottleNR) && ABottleNR <= BottlesPerRack)
                ++ABottleNR;
            full = ABottleNR > BottlesPerRack;
        }
        // The size is tested again because the bottle after the last one is not in the set, so
        // full stays false for it.
        if (!full && ABottleNR <= BottlesPerRack)
            break;
        ABottleNR = 1;
        // Goes to the next higher rack in use, or else to a new number: with racks 3 and 5, rack 3
        // is followed by 5, and 5 by 6.
        const auto next = racks.upper_bound(ARackNR);
        ARackNR = next != racks.end() ? *next : ARackNR + 1;
    }
    return true;
}
