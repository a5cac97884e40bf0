#pragma once
// The tile menu: the first tab, one tile per item below the menu item of form id 0.

#include "fClient.Base.h"

class TdmClientMenu;
class TtvnGradientPanel;
class TtvnTileControl;

class TfrmClientMenu : public TfrmClientBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrmClientMenu(QWidget *AParent = nullptr);
    ~TfrmClientMenu() override;

    // The tile menu reads no tester switches.
    void AfterCreate(bool &) override {}
    void AfterShow() override {}
    void SetSourceId(int Value) override { TfrmClientBase::SetSourceId(Value); }

    // Fills the tiles from the menu manager's item of form id 0.
    void LoadMenu();
    // Opens the command above the screen's own as a tab.
    void GoToParentMenu();

    TtvnTileControl *tvnTileControl = nullptr;
    TtvnGradientPanel *tvnGradientPanel1 = nullptr;
    TdmClientMenu *FdmMenuActions = nullptr;

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
};

// Registers the tile menu screen by its class name.
void RegisterClientMenuForm();
