#pragma once
// The grid source of the batch entry: one row per animal of a recording session on one
// milking date. Columns are item codes; milk yields are served in tenths (25.3 kg is 253).

#include "tvnGridModel.h"
#include "uRestObjects.MPR.h"
#include "uRestObjects.MilkYields.h"
#include "uSO.h"

#include <QHash>
#include <QTime>

#include <array>
#include <functional>
#include <vector>

class TMPRAnimalDatasource : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TItemCode {
        icID = 1,
        icNumber = 2,
        icStatus = 3,
        icMPRID = 4,
        icEartag = 5,
        icRack = 6,
        icBottle = 7,
        icYield1 = 8,
        icYield2 = 9,
        icYield3 = 10,
        icConfirmed = 11,
        icName = 13,
        icAnimalID = 14,
        icProtein = 15,
        icFat = 16,
        icLactose = 17,
        icItemNR = 18,
        icObjectIndex = 19,
        icOrders = 20,
        icCells = 21,
        icNefa = 22,
        icUrea = 23,
        icTimes = 24,
        icBarcode = 25,
        icMixed = 26,
        icPreformed = 27,
        icConfirmedCount = 28,
        icYieldStatus = 29
    };
    static constexpr int BottlesPerRack = 90;
    // Remarks are codes below this, animal statuses this and above.
    static constexpr int FirstAnimalStatus = 50;

    using TCapabilityProc = std::function<bool(quint8)>;

    // AMPR is not owned and may be null.
    explicit TMPRAnimalDatasource(TMPR *AMPR = nullptr, QObject *AParent = nullptr);

    const IList<TMPRDailyYieldForm> &AnimalList() const { return FAnimalList; }
    void SetAnimalList(IList<TMPRDailyYieldForm> AList);
    TMPRDailyYieldForm *Animal(int ARow) const;

    const std::vector<qint32> &MPRNullableStatusses() const { return FMPRNullableStatusses; }
    void SetMPRNullableStatusses(std::vector<qint32> AValue) { FMPRNullableStatusses = std::move(AValue); }
    TMPR *MPR() const { return FMPR; }
    void SetMPR(TMPR *AValue) { FMPR = AValue; }
    bool ShowSeperatedSampleIdents() const { return FShowSeperatedSampleIdents; }
    void SetShowSeperatedSampleIdents(bool AValue);
    // The capability test (default: the rights manager).
    void SetCapabilityProc(TCapabilityProc AProc) { FHasCapability = std::move(AProc); }
    bool HasCapability(quint8 ACode) const;

    int RowCount() const override;
    Variant GetValue(int ARow, int AItemCode) const override;
    bool SetValue(int ARow, int AItemCode, const Variant &AValue) override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // A row's header is its animal number: it stays in view while the grid scrolls sideways.
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

    void DeleteRecord(int AIndex);
    int GetMaxNrOfYields() const;
    bool ShowRacks() const;
    // The next free rack position after the nearest lower item number that has a rack.
    bool GetNextRackLoc(int AItemNR, int &ABottleNR, int &ARackNR) const;
    // Spreads a rack (6), bottle (7) or barcode (25) text over the yields that take one and
    // returns how many took a part; an empty value changes nothing. The yields keep their
    // order; the cell then shows the first yield that took the text.
    int SetSampleIdent(TMPRDailyYieldForm &AAnimal, int AColumn, const Variant &AValue) const;
    // Gives AValue to the yields that take a rack, bottle or barcode but hold none; a yield
    // that holds one keeps it. Returns how many were filled.
    int FillSampleIdent(TMPRDailyYieldForm &AAnimal, int AColumn, const Variant &AValue) const;
    // The first yield by start with a lab result, found without reordering the yields.
    static TMPRYield *FirstSampledYield(const TMPRDailyYieldForm &AAnimal);
    // How many yields of the animal would take a rack, bottle or barcode.
    int SampleIdentTakers(const TMPRDailyYieldForm &AAnimal, int AColumn) const;
    // Removes a rack, bottle or barcode from every yield of the animal.
    void ClearSampleIdent(TMPRDailyYieldForm &AAnimal, int AColumn) const;
    TDateTime DefaultYieldStart(const TMPRDailyYieldForm &AAnimal, int AMilking) const;
    static QString JoinInt64Array(const std::vector<qint64> &AValues, QChar ASeparator);

    // The yield shown as milking AMilking: the one numbered so; else an unnumbered one within
    // the session's times of that milking; else the unnumbered one at that position.
    TMPRYield *FindYield(const TMPRDailyYieldForm &AAnimal, int AMilking) const;
    // A status or remark code is one for which "Confirmed" shows nothing.
    bool IsNullableStatus(qint32 ACode) const;
    // "Confirmed" shows nothing for the row's status or remark.
    bool ConfirmedHidden(const TMPRDailyYieldForm &AAnimal) const;
    // The shown text of a yield cell in tenths: "25.3", "25.0", "" for none.
    static QString YieldText(const Variant &AValue);

private:
    bool TakesSampleIdent(const TMPRDailyYieldForm &AAnimal, int AColumn, int APosition, const TMPRYield &AYield) const;
    Variant ReadYield(const TMPRDailyYieldForm &AAnimal, int AMilking) const;
    void WriteYield(TMPRDailyYieldForm &AAnimal, int AMilking, const Variant &AValue) const;
    Variant ReadSampleIdent(const TMPRDailyYieldForm &AAnimal, int AItemCode) const;
    Variant ReadConfirmed(const TMPRDailyYieldForm &AAnimal) const;
    void WriteOrders(TMPRDailyYieldForm &AAnimal, const Variant &AValue) const;
    void WriteYieldStatus(TMPRDailyYieldForm &AAnimal, const Variant &AValue) const;

    IList<TMPRDailyYieldForm> FAnimalList;
    std::vector<qint32> FMPRNullableStatusses;
    TMPR *FMPR = nullptr;
    bool FShowSeperatedSampleIdents = false;
    TCapabilityProc FHasCapability;
    // The local time of day of each milking start shown: the list's starts mostly repeat, and
    // each conversion asks the C library for the zone again.
    mutable QHash<double, QTime> FStartTimes;
    // Per animal the yield whose rack, bottle or barcode was last typed (index column - 6, the
    // barcode last): the cell shows what was typed even where an earlier yield holds another.
    mutable QHash<const TMPRDailyYieldForm *, std::array<const TMPRYield *, 3>> FTypedYields;
};
