#pragma once
// The style manager: owns the data module with the layout look-and-feels.

#include "dClient.LookAndFeel.Data.h"

#include <memory>

class TManagerContainer;

class IPLQStyleManager
{
public:
    virtual ~IPLQStyleManager() = default;
    virtual TdmlookAndFeelDataPLQ *GetData() = 0;
};

class TPLQStyleManager : public IPLQStyleManager
{
public:
    TPLQStyleManager();
    ~TPLQStyleManager() override;

    TdmlookAndFeelDataPLQ *GetData() override { return FData.get(); }

private:
    std::unique_ptr<TdmlookAndFeelDataPLQ> FData;
};

// Registers TPLQStyleManager as the singleton serving IPLQStyleManager.
void RegisterStyleManager(TManagerContainer &AContainer);
std::shared_ptr<IPLQStyleManager> GetStyleManager();
