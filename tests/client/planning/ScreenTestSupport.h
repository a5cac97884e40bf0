/*
 * Builds a whole client world for each screen test and takes it apart again: a settings folder, a
 * fixed clock, a server thread, the manager container and a window that hosts the tabs. A test
 * calls Open, which puts an action into FMenu and asks FManager for the form of that ID. What the
 * screen did is then read back through Requests, Store and Messages. SetUp runs in dependency
 * order, and TearDown drops the fixture's own references before it frees the container.
 */
#pragma once
// The working screens opened through the tabbed-document manager against the stand-in server
// with the demo world, with "today" fixed on both sides: the server's day and the client's
// clock. Messages and file dialogs are recorded; screenshots go to KRD_SCREENSHOT_DIR when set.

#include "DemoServerTest.h"
#include "shell/ShellTestSupport.h"

#include "uClient.Clock.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uRestObjects.Registry.h"
#include "uStandInServer.h"

#include <QDir>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class TScreenTest : public ::testing::Test
{
protected:
    static QDate Day() { return QDate(2020, 11, 20); }
    // An upper limit in milliseconds: WaitFor returns as soon as its condition holds, so only a
    // failing wait takes the full 20 seconds.
    static constexpr int WaitMs = 20000;

    void SetUp() override
    {
        // A failed ASSERT here skips the test body but not TearDown, which must therefore cope
        // with members that are still null.
        ASSERT_TRUE(FFolder.isValid());
        // Has to come before the first QSettings object, because setPath does not change objects
        // that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FFolder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FFolder.path());
        RegisterAllSerializableClasses();
        FClock = std::make_unique<TClientClockScope>(QDateTime(Day(), QTime(9, 30)));
        FLaunchers = std::make_unique<TDialogLaunchersScope>();

        TStandInOptions options;
        options.DataFolder = QStringLiteral(KRD_DEMO_DATA_DIR);
        options.Today = Day();
        FServer = std::make_unique<TStandInServerThread>(options);
        QString error;
        ASSERT_TRUE(FServer->Start(&error)) << error.toStdString();

        CreateManagerContainer();
        TManagerContainer *container = GetManagerContainer();
        RegisterTDIManager(*container);
        // Registered under the shared interface, so code that resolves the interface meets the
        // same object whose Actions Open fills.
        container->RegisterSingleton<TTestMenuManager, ISharedClientMenuManager>();
        RegisterModuleManager(*container);
        RegisterRestActionManager(*container);
        RegisterMoreManagers(*container);
        container->Build();
        FMenu = std::dynamic_pointer_cast<TTestMenuManager>(container->Resolve<ISharedClientMenuManager>());
        // The port is known only once the server has started, and the manager exists only after
        // Build.
        PointAtStandIn(*GetRestActionManager(), FServer->Port(), QStringLiteral("admin"));

        FMain = std::make_unique<TTestMainWindow>();
        FMain->resize(1000, 640);
        auto *layout = new QVBoxLayout(FMain.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new QWidget(FMain.get());
        panel->setObjectName(QStringLiteral("pnlPageControl"));
        layout->addWidget(panel);
        InitializeTDIManager(panel);
        FManager = GetTDIManager();
        FMain->show();

        // Installed last, so messages shown during SetUp are not among the Records that Messages
        // returns.
        FPresenter = std::make_shared<TRecordingMessagePresenter>();
        FPresenterScope = std::make_unique<TMessagePresenterScope>(FPresenter);
    }

    void TearDown() override
    {
        // Null when SetUp stopped before the tab manager was fetched.
        if (FManager)
            FManager->CloseAllTabs(false, true, -1);
        // Lets events posted by the closing tabs run while the window, the managers and the server
        // still exist.
        ProcessPostedEvents();
        FPresenterScope.reset();
        FManager.reset();
        FMenu.reset();
        FMain.reset();
        FreeManagerContainer();
        ProcessPostedEvents();
        // FMenu->Actions held these as raw pointers, so they are deleted only after the menu and
        // the container have been let go.
        qDeleteAll(FActions);
        FActions.clear();
        FServer.reset();
        FLaunchers.reset();
        FClock.reset();
    }

    // Managers a fixture needs besides these, registered before the container is built.
    virtual void RegisterMoreManagers(TManagerContainer &) {}

    // Opens the screen of a class as the server's menu names it, through the manager.
    template <class TForm>
    TForm *Open(int AFormID, const QString &AClassName, const QString &ACaption)
    {
        auto *action = new TtvnMMAction();
        action->SetFormID(AFormID);
        action->SetClassFormName(AClassName);
        action->SetCaption(ACaption);
        FActions.append(action);
        // The action must be in the menu before the form is asked for by its ID.
        FMenu->Actions.insert(AFormID, action);
        QWidget *form = FManager->OpenFormByID(AFormID, false);
        // Gives null when the form is of another class or none was opened, so callers check the
        // result.
        return qobject_cast<TForm *>(form);
    }

    TStandInServer &Server() { return FServer->Server(); }
    TStandInStore &Store() { return FServer->Server().Store(); }

    QList<QJsonObject> Requests(const QByteArray &AVerb, const QString &APath) const
    {
        return FServer->Server().Requests(AVerb, APath);
    }
    bool WaitFor(const std::function<bool()> &ACondition) { return QTest::qWaitFor(ACondition, WaitMs); }

    QStringList Messages() const
    {
        QStringList texts;
        for (const auto &record : FPresenter->Records)
            texts << record.Text;
        return texts;
    }

    // Saves the window under KRD_SCREENSHOT_DIR (nothing when it is not set).
    static void Screenshot(QWidget *AWidget, const QString &AName)
    {
        const QString folder = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // Lets pending layout and paint work finish before the picture is taken.
        QCoreApplication::processEvents();
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        AWidget->grab().save(QDir(folder).filePath(QStringLiteral("%1@%2.png").arg(AName, scale)));
    }

    // Declared first and so destroyed last: the folder is removed after everything that may have
    // settings in it.
    QTemporaryDir FFolder;
    std::unique_ptr<TClientClockScope> FClock;
    std::unique_ptr<TDialogLaunchersScope> FLaunchers;
    std::unique_ptr<TStandInServerThread> FServer;
    std::shared_ptr<TTestMenuManager> FMenu;
    std::shared_ptr<ITDIManager> FManager;
    std::unique_ptr<TTestMainWindow> FMain;
    std::shared_ptr<TRecordingMessagePresenter> FPresenter;
    std::unique_ptr<TMessagePresenterScope> FPresenterScope;
    // Owns the actions that Open creates.
    QList<TtvnMMAction *> FActions;
};
