#pragma once
// Screens, a menu manager of our own and a fixture with a built container and a tab host,
// for the tests of the base forms and the tabbed-document manager.

#include "Shared.ClientMenuManager.h"
#include "Shared.ManagerContainer.h"
#include "fClient.Base.h"
#include "tvnMenuActions.h"
#include "uClient.ModuleManager.h"
#include "uClient.TDIManager.h"
#include "uMessagePresenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

// A screen that counts what the manager asks of it.
class TfrmTestScreen : public TfrmClientBase, public IFormParameter
{
    Q_OBJECT
public:
    using TfrmClientBase::TfrmClientBase;

    void RefreshData() override { ++RefreshCount; }
    bool BeforeClose() override
    {
        ++BeforeCloseCount;
        return AllowClose;
    }
    void AfterCreate(bool &AShow) override
    {
        TfrmClientBase::AfterCreate(AShow);
        ++AfterCreateCount;
        if (NextShow)
            AShow = *NextShow;
    }
    void AfterShow() override { ++AfterShowCount; }
    void SetParameter(qintptr AParam) override
    {
        Parameters.append(AParam);
    }

    int RefreshCount = 0;
    int BeforeCloseCount = 0;
    int AfterCreateCount = 0;
    int AfterShowCount = 0;
    bool AllowClose = true;
    QList<qintptr> Parameters;
    // What the next screen made answers to AfterCreate's show flag.
    static inline std::optional<bool> NextShow;
};

// A second screen class.
class TfrmOtherScreen : public TfrmTestScreen
{
    Q_OBJECT
public:
    using TfrmTestScreen::TfrmTestScreen;
};

// A screen shown modally that ends itself with the result in NextResult.
class TfrmModalScreen : public TfrmTestScreen
{
    Q_OBJECT
public:
    using TfrmTestScreen::TfrmTestScreen;
    static inline int NextResult = 1;
    static inline int Shown = 0;
    static inline Qt::WindowFlags LastFlags;

protected:
    void showEvent(QShowEvent *AEvent) override
    {
        TfrmTestScreen::showEvent(AEvent);
        ++Shown;
        LastFlags = windowFlags();
        const int result = NextResult;
        QMetaObject::invokeMethod(this, [this, result] { SetModalResult(result); }, Qt::QueuedConnection);
    }
};

// The menu manager as the tabbed-document manager sees it.
class TTestMenuManager : public TSharedClientMenuManager
{
public:
    bool FindAction(int AFormID, TtvnMMAction *&AAction) const override
    {
        AAction = Actions.value(AFormID, nullptr);
        return AAction != nullptr;
    }
    QMap<int, TtvnMMAction *> Actions;
};

// A window that hears of tab changes, as the main window does.
class TTestMainWindow : public QWidget, public ITDIManagerChangeNotification, public IClientMainForm
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void BeforeTabChange() override { Log.append(QStringLiteral("before")); }
    void AfterTabChange() override { Log.append(QStringLiteral("after")); }
    void ShowMenu() override { ++MenuShown; }
    TtvnLookAndFeelController *LookAndFeelController() override { return nullptr; }
    QStringList Log;
    int MenuShown = 0;
};

inline void ProcessPostedEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A built container with the tabbed-document manager and our menu manager, a main window
// with the tab host, and a recording message presenter.
class TShellFixture
{
public:
    TShellFixture()
    {
        TfrmTestScreen::NextShow.reset();
        TfrmModalScreen::NextResult = 1;
        TfrmModalScreen::Shown = 0;
        RegisterFormClass<TfrmTestScreen>();
        RegisterFormClass<TfrmOtherScreen>();
        RegisterFormClass<TfrmModalScreen>();
        CreateManagerContainer();
        Container = GetManagerContainer();
        RegisterTDIManager(*Container);
        Container->RegisterSingleton<TTestMenuManager, ISharedClientMenuManager>();
        RegisterModuleManager(*Container);
        Container->Build();
        Menu = std::dynamic_pointer_cast<TTestMenuManager>(Container->Resolve<ISharedClientMenuManager>());
        Main = std::make_unique<TTestMainWindow>();
        Main->resize(800, 600);
        auto *layout = new QVBoxLayout(Main.get());
        layout->setContentsMargins(0, 0, 0, 0);
        Panel = new QWidget(Main.get());
        Panel->setObjectName(QStringLiteral("pnlPageControl"));
        layout->addWidget(Panel);
        InitializeTDIManager(Panel);
        Manager = GetTDIManager();
        Main->show();
        Presenter = std::make_shared<TRecordingMessagePresenter>();
        Scope = std::make_unique<TMessagePresenterScope>(Presenter);
    }
    ~TShellFixture()
    {
        Scope.reset();
        Manager.reset();
        Menu.reset();
        Main.reset();
        FreeManagerContainer();
        ProcessPostedEvents();
        qDeleteAll(OwnedActions);
    }

    // A command for a registered screen class.
    TtvnMMAction *Action(int AFormID, const QString &AClassName, const QString &ACaption = QString())
    {
        auto *action = new TtvnMMAction();
        action->SetFormID(AFormID);
        action->SetClassFormName(AClassName);
        action->SetCaption(ACaption.isEmpty() ? QStringLiteral("Screen %1").arg(AFormID) : ACaption);
        OwnedActions.append(action);
        Menu->Actions.insert(AFormID, action);
        return action;
    }
    TTDITabControl *Tabs() const { return Manager->GetTabControl(); }
    TfrmTestScreen *Screen(int AIndex) const
    {
        TTDIForm *entry = Manager->GetTDIForm(AIndex);
        return entry ? qobject_cast<TfrmTestScreen *>(entry->Form.data()) : nullptr;
    }
    QStringList Messages() const
    {
        QStringList result;
        for (const auto &record : Presenter->Records)
            result.append(record.Text);
        return result;
    }

    TManagerContainer *Container = nullptr;
    std::shared_ptr<TTestMenuManager> Menu;
    std::shared_ptr<ITDIManager> Manager;
    std::unique_ptr<TTestMainWindow> Main;
    QWidget *Panel = nullptr;
    std::shared_ptr<TRecordingMessagePresenter> Presenter;
    std::unique_ptr<TMessagePresenterScope> Scope;
    QList<TtvnMMAction *> OwnedActions;
};
