#pragma once
// The main window started logged in as admin against the stand-in server with the demo data,
// with the tile menu as its first tab: the ground of the tests that run the whole shell.

#include "DemoServerTest.h"

#include "fClient.Main.h"
#include "fClient.Menu.h"
#include "Shared.ManagerContainer.h"
#include "Shared.TDIManager.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"

#include <QTest>

#include <memory>

class MainWindowRunTest : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        RegisterClientMenuForm();
        CreateManagerContainer();
        RegisterManagers(*GetManagerContainer());
    }
    void TearDown() override
    {
        FWindow.reset();   // frees the container
        TDemoServerTest::TearDown();
    }

    // Starts the window logged in as admin; waits until the tile menu is the first tab.
    void Start(const QStringList &AExtra = {})
    {
        QStringList arguments{QStringLiteral("/server:") + ServerText(),
                              QStringLiteral("/username:admin"), QStringLiteral("/password:admin"),
                              QStringLiteral("/autologin"), QStringLiteral("/ns")};
        arguments << AExtra;
        FWindow = std::make_unique<TfrmClientMain>(arguments);
        ASSERT_FALSE(FWindow->StartFailed());
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, 5000));
    }

    std::unique_ptr<TfrmClientMain> FWindow;
};
