#pragma once
// The racks of a recording session: give a rack a new number or mark it for deletion; the
// server renumbers or removes the rack's bottles.

#include "fClient.BaseEdit.h"
#include "tvnGridModel.h"
#include "uRestObjects.MilkYields.h"
#include "uSO.h"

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

    TtvnGridView *grdRacks = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void Load();

    std::unique_ptr<Ui::TfrmEditRackNumbers> ui;
    qint64 FMPRID = 0;
    TdsRacksData *FdsRacks = nullptr;
    bool FShown = false;
    bool FLoaded = false;
};

void RegisterEditRackNumbersDialog();
