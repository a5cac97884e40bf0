#pragma once
// The racks of a recording session: give a rack a new number or mark it for deletion; the
// server renumbers or removes the rack's bottles.

#include "fClient.BaseEdit.h"
#include "tvnGridModel.h"
#include "uRestObjects.MilkYields.h"
#include "uSO.h"

#include <QJsonArray>
#include <QList>

#include <memory>

class TtvnGridView;

namespace Ui {
class TfrmEditRackNumbers;
}

// The grid's source: "Current" (1), "New" (2) and "Delete" (3) of each rack.
class TdsRacksData : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TItemCode { icCurrent = 1, icNew = 2, icDelete = 3 };

    explicit TdsRacksData(QObject *AParent = nullptr);

    const IList<TRackData> &Data() const { return FData; }
    void SetData(IList<TRackData> AData);

    int RowCount() const override;
    Variant GetValue(int ARow, int AItemCode) const override;
    bool SetValue(int ARow, int AItemCode, const Variant &AValue) override;

private:
    IList<TRackData> FData;
};

class TfrmEditRackNumbers : public TfrmBaseEdit
{
    Q_OBJECT
public:
    explicit TfrmEditRackNumbers(QWidget *AParent = nullptr);
    ~TfrmEditRackNumbers() override;

    // True when the racks were saved.
    static bool Execute(qint64 AMPRID);

    qint64 MPRID() const { return FMPRID; }
    void SetMPRID(qint64 AValue) { FMPRID = AValue; }
    TdsRacksData *Racks() const { return FdsRacks; }
    // True once the load's answer was handled.
    bool Loaded() const { return FLoaded; }

    void Save();
    // True once the server stored a change of the racks (also one found after a lost answer).
    bool Stored() const { return FStored; }

    TtvnGridView *grdRacks = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void Load();
    // After a save whose answer never came: reads the racks back. 1 when the sent change is
    // stored (nothing to send again), 0 to send, -1 to send nothing now.
    int ResolveUnanswered();

    std::unique_ptr<Ui::TfrmEditRackNumbers> ui;
    qint64 FMPRID = 0;
    TdsRacksData *FdsRacks = nullptr;
    bool FShown = false;
    bool FLoaded = false;
    bool FStored = false;
    // The last save that got no answer: the racks before it and the racks it asked for.
    bool FUnanswered = false;
    QList<int> FSentBefore;
    QList<int> FSentAfter;
    QJsonArray FSentRows;
};

void RegisterEditRackNumbersDialog();
