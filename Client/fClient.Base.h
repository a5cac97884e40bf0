#pragma once
// The direct base of every tabbed screen of the client. It implements the screen side of
// the tabbed-document manager, owns the screen's busy overlay (a marquee bar centred on a
// transparent panel over the whole screen), reads the tester switches and turns a close
// request into the closing of the screen's own tab.

#include "Shared.Base.Form.h"
#include "Shared.TDIManager.Intf.h"
#include "tvnMenuActions.h"
#include "uPlatformTypes.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QProgressBar;
class TcxtvnPanel;
class TtvnLookAndFeelController;

// What the screens ask of the main window.
class IClientMainForm
{
public:
    virtual ~IClientMainForm() = default;
    virtual void ShowMenu() = 0;
    virtual TtvnLookAndFeelController *LookAndFeelController() = 0;
};

struct TInitializeData
{
    int ExtraInfo = 0;
    TDateTime ExtraDate{};
    bool ExtraBool = false;

    // ExtraInfo 0; the rest as it was.
    static TInitializeData Create(int AUnused);
};

class TfrmClientBase : public TfrmBaseShared, public ITDIForm
{
    Q_OBJECT
public:
    explicit TfrmClientBase(QWidget *AParent = nullptr);
    ~TfrmClientBase() override;

    // ITDIForm
    TtvnMMAction *GetMenuAction() override { return FMenuAction; }
    int GetSourceId() override { return FSourceId; }
    void SetMenuAction(TtvnMMAction *Value) override;
    void SetSourceId(int Value) override;
    // Reads the switches "testmode" and "testerui" ("-" or "/", any case); AShow stays.
    void AfterCreate(bool &AShow) override;
    void AfterShow() override;
    bool BeforeClose() override;

    virtual void SetFormIsBusy(bool Value);
    virtual void InitializeForm();
    virtual void InitializeData(const TInitializeData &AData);
    virtual void FinalizeData(const TInitializeData &AData);

    TtvnMMAction *MenuAction() const { return FMenuAction; }
    bool FormIsBusy() const { return FFormIsBusy; }
    QString BusyText() const { return FBusyText; }
    void SetBusyText(const QString &Value);
    int SourceId() const { return FSourceId; }
    bool TestMode() const { return FTestMode; }
    bool TesterUI() const { return FTesterUI; }
    // The main window, or nullptr after telling the user that it is missing.
    IClientMainForm *MainForm();

    // The switches as AfterCreate reads them, from the given parameters.
    void ReadSwitches(const QStringList &AParams);

    QString Translate(const QString &AText) const;

    TcxtvnPanel *BusyPanel() const { return pnlBusy; }
    QProgressBar *BusyProgressBar() const { return pbProgressOverall; }

protected:
    // Edits of the screen's own that no save has taken yet: closing the screen asks before
    // they are lost. What an open cell editor holds is in its cell by the time this is asked.
    virtual bool HasUnsavedChanges() { return false; }
    // Before another record takes the place of the shown one (a combo, a navigator, a date, a
    // list beside the editors): as closing, asks before unsaved edits are lost. True: go on.
    bool MaySwitchRecord();

    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    bool MayLoseChanges(const QString &AQuestion);

    TcxtvnPanel *pnlBusy = nullptr;
    QProgressBar *pbProgressOverall = nullptr;
    QString FBusyText;
    QPointer<TtvnMMAction> FMenuAction;
    bool FFormIsBusy = false;
    int FSourceId = 0;
    bool FTestMode = false;
    bool FTesterUI = false;
};
