#pragma once
// The farm screen as a user reaches it: the program started and logged in, the first tile of
// the menu clicked, the first farm of the list loaded.

#include "DemoServerTest.h"

#include "fClient.Farms.h"
#include "fClient.Main.h"
#include "Shared.ManagerContainer.h"
#include "cxtvnEditors.h"
#include "dClient.Main.Menu.h"
#include "fClient.Menu.h"
#include "tvnTileControl.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Starts the main window (AWindow) against AServerText logged in as AUser (more program
// arguments in AMore), opens the farm screen from its tile into AFarms and, with
// AWaitForFarm, waits until the first farm is shown. Call it in ASSERT_NO_FATAL_FAILURE.
inline void StartFarmScreen(std::unique_ptr<TfrmClientMain> &AWindow, TFrmClientFarms *&AFarms, const QString &AServerText,
                            const QString &AUser, const QSize &ASize, bool AWaitForFarm = true, const QStringList &AMore = {})
{
    constexpr int waitMs = 15000;
    const QStringList arguments = QStringList{QStringLiteral("/server:") + AServerText, QStringLiteral("/username:") + AUser,
                                              QStringLiteral("/password:") + AUser, QStringLiteral("/autologin"),
                                              QStringLiteral("/ns")}
                                  + AMore;
    AWindow = std::make_unique<TfrmClientMain>(arguments);
    ASSERT_FALSE(AWindow->StartFailed());
    AWindow->resize(ASize);
    AWindow->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, waitMs));
    auto *menu = qobject_cast<TfrmClientMenu *>(GetTDIManager()->GetActiveForm());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->tvnTileControl->GetTile(0)->Caption(), QStringLiteral("Farms"));
    menu->FdmMenuActions->DoExecuteAction(menu->tvnTileControl->GetTile(0));
    AFarms = qobject_cast<TFrmClientFarms *>(GetTDIManager()->GetActiveForm());
    ASSERT_NE(AFarms, nullptr);
    if (AWaitForFarm) {
        TFrmClientFarms *farms = AFarms;
        ASSERT_TRUE(QTest::qWaitFor([farms] { return farms->CurrentID() > 0 && !farms->edtUBN->text().isEmpty(); }, waitMs));
    }
    QApplication::setActiveWindow(AWindow.get());
}

// The fixture of the farm screen's tests: the menu and farm forms registered, the managers in
// their container, and a launcher scope a test's SetUp fills with the dialogs it stands in
// for (after calling this SetUp). Open the screen with StartFarmScreen(FWindow, Farms, ...).
class TFarmScreenTest : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        RegisterClientMenuForm();
        RegisterClientFarmsForm();
        CreateManagerContainer();
        RegisterManagers(*GetManagerContainer());
        FLaunchers = std::make_unique<TDialogLaunchersScope>();
    }
    void TearDown() override
    {
        if (FWindow)
            FWindow.reset();   // frees the container
        else
            FreeManagerContainer();
        FLaunchers.reset();
        UnRegisterClientFarmsForm();
        TDemoServerTest::TearDown();
    }

    // The launchers are declared before the window, so the window is freed first.
    std::unique_ptr<TDialogLaunchersScope> FLaunchers;
    std::unique_ptr<TfrmClientMain> FWindow;
    TFrmClientFarms *Farms = nullptr;
};
