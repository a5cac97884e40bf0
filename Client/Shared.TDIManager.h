#pragma once
// The tabbed-document manager: hosts the working screens as tabs of one tab control and
// opens screens modally. It opens the screen a menu command names (or the command of a
// form id), honours the command's flags, loads its package through the module manager,
// creates the screen from its registered class name and embeds or executes it. Closed
// screens are freed (deleteLater), so their requests and subscriptions end with them.

#include "Shared.TDIManager.Intf.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTabBar>
#include <QWidget>

#include <memory>
#include <vector>

class ISharedModuleManager;

// The tab strip: the active tab's caption is bold, and it carries the close button.
class TTDITabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit TTDITabBar(QWidget *AParent = nullptr);

    // The font the caption of AIndex is drawn with.
    QFont CaptionFont(int AIndex) const;
    // A caption as a tab draws it: "&&" is one ampersand, a single "&" marks the mnemonic.
    static QString DrawnText(const QString &ACaption);
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);

    std::function<void(int AIndex, Qt::MouseButton AButton)> OnTabMouseUp;

protected:
    QSize tabSizeHint(int AIndex) const override;
    QSize minimumTabSizeHint(int AIndex) const override;
    void paintEvent(QPaintEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    int FTabHeight = 25;
};

// The tab control: a client area holding the screens and the tab strip at the bottom. The
// screens' visibility is the manager's business; the client area only keeps every screen
// as large as itself. Programmatic changes are silent; a switch by the user asks OnChanging
// first (which may refuse it) and reports OnChange after.
class TTDITabControl : public QWidget
{
    Q_OBJECT
public:
    explicit TTDITabControl(QWidget *AParent = nullptr);
    ~TTDITabControl() override;

    TTDITabBar *TabBar() const { return FTabBar; }
    QWidget *ClientArea() const { return FClientArea; }

    int TabCount() const;
    int TabIndex() const;
    void SetTabIndex(int AIndex);
    int AddTab(const QString &ACaption);
    void InsertTab(int AIndex, const QString &ACaption);
    void DeleteTab(int AIndex);
    QString TabCaption(int AIndex) const;
    QString TabDrawnCaption(int AIndex) const { return TTDITabBar::DrawnText(TabCaption(AIndex)); }
    void SetTabCaption(int AIndex, const QString &ACaption);
    int TabImageIndex(int AIndex) const;
    void SetTabImageIndex(int AIndex, int AImageIndex);

    // The close button on the active tab (on by default).
    bool ShowCloseButton() const { return FShowCloseButton; }
    void SetShowCloseButton(bool Value);
    QToolButton *CloseButton() const { return FCloseButton; }

    // A switch as the user makes it; false when it was refused.
    bool SelectTabByUser(int AIndex);

    std::function<void(bool &AAllowChange)> OnChanging;
    std::function<void()> OnChange;
    // The close button of the active tab was pressed; ACanClose false keeps the tab.
    std::function<void(int AIndex, bool &ACanClose)> OnCanClose;
    std::function<void(int AIndex, Qt::MouseButton AButton)> OnTabMouseUp;
    // Runs first thing when the control is freed, before its screens go.
    std::function<void()> OnDestroying;

private:
    void TabBarCurrentChanged(int AIndex);
    void CloseButtonClicked();
    void UpdateCloseButton();

    TTDITabBar *FTabBar = nullptr;
    QWidget *FClientArea = nullptr;
    QToolButton *FCloseButton = nullptr;
    bool FShowCloseButton = true;
    int FSilent = 0;
    int FLastIndex = -1;
};

class TSharedTDIManager : public virtual ISharedTDIManager
{
public:
    TSharedTDIManager();
    ~TSharedTDIManager() override;
    TSharedTDIManager(const TSharedTDIManager &) = delete;
    TSharedTDIManager &operator=(const TSharedTDIManager &) = delete;

    TOnAskCloseOpenScreens GetOnAskCloseOpenScreens() override { return FOnAskCloseOpenScreens; }
    void SetOnAskCloseOpenScreens(TOnAskCloseOpenScreens AHandler) override;
    int GetFormCount() override { return int(FTDIFormList.size()); }
    QWidget *GetActiveForm() override;
    TTDIForm *GetTDIForm(int AIndex) override;
    TTDIManagerState GetState() override { return FTDIManagerState; }
    TTDITabControl *GetTabControl() override { return FTabControl; }

    QWidget *OpenFormByID(int AFormID, bool AInsertFirst) override;
    QWidget *OpenFormByID(int AFormID, qintptr AParam, bool AInsertFirst) override;
    QWidget *OpenFormByID(int AFormID, TPresetData *APreset, bool AInsertFirst) override;
    QWidget *OpenFormByID(int AFormID, qintptr AParam, bool AInsertFirst, TPresetData *APreset) override;
    QWidget *OpenForm(TtvnMMAction *AAction, bool AInsertFirst) override;
    QWidget *OpenForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst) override;
    QWidget *OpenForm(TtvnMMAction *AAction, TPresetData *APreset, bool AInsertFirst) override;
    QWidget *OpenForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst, TPresetData *APreset) override;
    bool ExecuteForm(TtvnMMAction *AAction, bool AInsertFirst) override;
    bool ExecuteForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst) override;
    bool ExecuteForm(TtvnMMAction *AAction, TPresetData *APreset, bool AInsertFirst) override;
    bool ExecuteForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst, TPresetData *APreset) override;
    bool ExecuteFormByID(int AFormID, bool AInsertFirst) override;
    bool ExecuteFormByID(int AFormID, qintptr AParam, bool AInsertFirst) override;
    bool ExecuteFormByID(int AFormID, TPresetData *APreset, bool AInsertFirst) override;
    bool ExecuteFormByID(int AFormID, qintptr AParam, bool AInsertFirst, TPresetData *APreset) override;

    bool CheckTabs(bool AValue1, bool AValue2) override;
    bool HasOpenScreens(bool AIgnoreMenu) override;
    QWidget *FindFormByID(int AFormID, bool ASelect) override;
    QWidget *FindFormByClassName(const QString &AClassName, bool ASelect) override;
    bool IsFormClassOpen(const QString &AClassName) override;
    bool TryGetActiveHelpId(int &AHelpId) override;
    bool CloseActiveTab(bool ADeferred) override;
    bool CloseForm(QWidget *AForm) override;
    bool CloseFormDeferred(QWidget *AForm) override;
    bool CloseAllTabs(bool AOnlyNotKeepOpen, bool AForced, int AExceptIndex) override;
    void SetTabCaption(int AIndex, const QString &ACaption) override;
    int IndexOfFormID(int AFormID) override;
    void UpdateTabs() override;
    int GetTabCount() override;
    void DisableTabChange() override { FAllowTabChange = false; }
    void EnableTabChange() override { FAllowTabChange = true; }
    void Initialize(QWidget *AContainer) override;

    QMenu *TabControlPopupMenu() const { return FTabControlPopupMenu; }
    bool AllowTabChange() const { return FAllowTabChange; }

protected:
    virtual void DoBeforeOpenForm() {}
    virtual void DoBeforeExecuteForm() {}
    virtual void DoBeforeCreateForm(TtvnMMAction *) {}
    virtual void DoBeforeShowModal(TtvnMMAction *) {}
    virtual void DoBeforeShowTab(TtvnMMAction *) {}
    virtual void DoAfterModalForm(TtvnMMAction *) {}
    virtual void DoAfterOpenTab() {}
    virtual void DoAfterCloseTab() {}
    virtual void DoAfterCloseTabAttempt() {}
    virtual void DoBeforeCloseTab() {}
    virtual void DoTabActivated(QWidget *) {}
    // True when no tab is active or the active screen's command is not KeepOpen.
    virtual bool CanCloseActiveTab();
    virtual bool IsMenuFormID(int AFormID);

    // The package services; an empty name needs no module manager.
    bool LoadModule(const QString &APackageFile);
    void UnloadModule(const QString &APackageFile);
    QString ModuleErrorText();

private:
    class THandle;
    friend class THandle;

    int IndexOfForm(const QWidget *AForm) const;
    TtvnMMAction *FormAction(QWidget *AForm) const;
    bool CanCloseForm(QWidget *AForm) const;
    bool CheckExclusive(TtvnMMAction *AAction);
    void HandOver(QWidget *AForm, qintptr AParam, TPresetData *APreset);
    void RefreshActiveScreen();
    int ShowFormModal(QWidget *AForm);
    // Hands the parameters over, lets the screen decide whether it shows, and shows it
    // modally; true when it closed with OK, which refreshes the active tab.
    bool ShowModalScreen(const QPointer<QWidget> &AForm, ITDIForm *ATDIForm, const QPointer<TtvnMMAction> &AAction,
                         qintptr AParam, TPresetData *APreset);
    void AddTab(QWidget *AForm, const QString &ACaption, bool AInsertFirst);
    bool CloseTab(int AIndex, bool AForced);
    bool RemoveTab(int AIndex, bool AForced);
    void SelectTab(int AIndex);
    void SetTabControlEnabled(bool AEnabled);
    void NotifyTabChange(bool ABefore);
    void TabChanging(bool &AAllowChange);
    void TabChanged();
    void TabMouseUp(int AIndex, Qt::MouseButton AButton);
    void FormDestroyed(QObject *AForm);
    void TabControlDestroying();
    void HandleDeferredClose(bool AActive, QWidget *AForm);

    std::unique_ptr<THandle> FTDIHandle;
    std::vector<std::unique_ptr<TTDIForm>> FTDIFormList;
    TTDIManagerState FTDIManagerState = msReady;
    QPointer<TTDITabControl> FTabControl;
    QPointer<QMenu> FTabControlPopupMenu;
    QPointer<QAction> FCloseTabMenuItem;
    QPointer<QWidget> FTabControlContainer;
    bool FAllowTabChange = true;
    bool FDrawCaptionIcon = false;
    TOnAskCloseOpenScreens FOnAskCloseOpenScreens;
};
