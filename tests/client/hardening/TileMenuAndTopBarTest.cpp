// The shell against the stand-in server with a menu that holds a separator and a caption with
// an ampersand: every visible child is a tile, and the top bar shows a tab's caption as the tab
// draws it. KRD_SCREENSHOT_DIR, when set, receives the tile menu at the current scale.

#include "fClient.Main.h"
#include "fClient.Menu.h"

#include "DemoServerTest.h"
#include "../shell/ShellTestSupport.h"

#include "Shared.ManagerContainer.h"
#include "Shared.TDIManager.h"
#include "cxtvnEditRegistry.h"
#include "dClient.Main.Menu.h"
#include "tvnThemes.h"
#include "tvnTileControl.h"
#include "uClient.Style.PLQ.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QJsonObject MenuItem(int AFormId, const QString &ACaption, const QString &AClass, const QString &ANumber)
{
    return QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TSOActionMenuItem")},
                       {QStringLiteral("FormId"), AFormId},
                       {QStringLiteral("Caption"), ACaption},
                       {QStringLiteral("ClassFormName"), AClass},
                       {QStringLiteral("MenuNumber"), ANumber},
                       {QStringLiteral("Enabled"), true},
                       {QStringLiteral("SingleInstance"), true}};
}

class ShellHardeningTest : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        // What the program's units register at start, so the tiles paint in the product theme.
        RegisterThemeClasses();
        RegisterComponentEditors();
        RegisterKRDStylePainter();
        RegisterClientMenuForm();
        RegisterFormClass<TfrmTestScreen>();
        CreateManagerContainer();
        RegisterManagers(*GetManagerContainer());
        // Below the tile menu's item: a separator and a screen whose caption has an ampersand.
        FServer->Server().Store().Update(QStringLiteral("menu"), [](QJsonValue &AMenu) {
            QJsonArray roots = AMenu.toArray();
            QJsonObject root = roots.at(0).toObject();
            QJsonArray children = root.value(QStringLiteral("SubMenuItemList")).toArray();
            children.insert(1, QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TSOBaseActionMenuItem")}});
            children.append(MenuItem(61, QStringLiteral("Farms & Fields"), QStringLiteral("TfrmTestScreen"),
                                     QStringLiteral("9")));
            root.insert(QStringLiteral("SubMenuItemList"), children);
            roots.replace(0, root);
            AMenu = roots;
        });
    }
    void TearDown() override
    {
        FWindow.reset();
        TDemoServerTest::TearDown();
    }

    void Start()
    {
        FWindow = std::make_unique<TfrmClientMain>(QStringList{
            QStringLiteral("/server:") + ServerText(), QStringLiteral("/username:admin"),
            QStringLiteral("/password:admin"), QStringLiteral("/autologin"), QStringLiteral("/ns")});
        ASSERT_FALSE(FWindow->StartFailed());
        FWindow->resize(1100, 700);
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, 5000));
    }

    std::unique_ptr<TfrmClientMain> FWindow;
};

TEST_F(ShellHardeningTest, EveryVisibleChildIsATileAndTheTopBarShowsTheDrawnCaption)
{
    Start();
    auto *menu = qobject_cast<TfrmClientMenu *>(GetTDIManager()->GetActiveForm());
    ASSERT_NE(menu, nullptr);
    TtvnTileControl *tiles = menu->tvnTileControl;
    // The demo menu's eight tiles, the separator in second place and the new screen last.
    ASSERT_EQ(tiles->TileCount(), 10);
    TtvnTile *separator = tiles->GetTile(1);
    EXPECT_EQ(separator->Caption(), QString());
    EXPECT_EQ(separator->Action(), nullptr);
    EXPECT_EQ(separator->FormID(), 0);
    EXPECT_FALSE(separator->HasSubMenu());
    EXPECT_EQ(tiles->GetTile(2)->Caption(), QStringLiteral("Completion overview"));
    // A click on it opens nothing: form id 0 is the menu itself.
    menu->FdmMenuActions->DoExecuteAction(separator);
    EXPECT_EQ(GetTDIManager()->GetTabCount(), 1);
    EXPECT_TRUE(FPresenter->Records.isEmpty());

    if (!qEnvironmentVariable("KRD_SCREENSHOT_DIR").isEmpty()) {
        QTest::qWait(600);   // the tiles' fade
        const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
        QDir().mkpath(dir);
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        EXPECT_TRUE(FWindow->grab().save(dir + QStringLiteral("/tile-menu-separator-%1.png").arg(scale)));
    }

    TtvnTile *fields = tiles->GetTile(9);
    ASSERT_EQ(fields->Caption(), QStringLiteral("Farms & Fields"));
    menu->FdmMenuActions->DoExecuteAction(fields);
    ASSERT_EQ(GetTDIManager()->GetTabCount(), 2);
    TTDITabControl *tabs = GetTDIManager()->GetTabControl();
    ASSERT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(tabs->TabCaption(1), QStringLiteral("Farms && Fields"));
    EXPECT_EQ(FWindow->lblTopBarCaption->text(), QStringLiteral("Farms & Fields"));
    if (!qEnvironmentVariable("KRD_SCREENSHOT_DIR").isEmpty()) {
        QTest::qWait(100);
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        EXPECT_TRUE(FWindow->grab().save(qEnvironmentVariable("KRD_SCREENSHOT_DIR")
                                         + QStringLiteral("/top-bar-ampersand-%1.png").arg(scale)));
    }
}

// A tile of a screen that is open already shows that screen's tab, whether the tile is found
// by the tab's caption or the screen by its class, and the tile menu goes; its tab, clicked
// then, stays shown.
TEST_F(ShellHardeningTest, TheTileOfAnOpenScreenShowsItsTab)
{
    FServer->Server().Store().Update(QStringLiteral("menu"), [](QJsonValue &AMenu) {
        QJsonArray roots = AMenu.toArray();
        QJsonObject root = roots.at(0).toObject();
        QJsonArray children = root.value(QStringLiteral("SubMenuItemList")).toArray();
        QJsonObject notes = MenuItem(62, QStringLiteral("Field Notes"), QStringLiteral("TfrmTestScreen"), QStringLiteral("10"));
        notes.insert(QStringLiteral("SingleInstance"), false);
        children.append(notes);
        root.insert(QStringLiteral("SubMenuItemList"), children);
        roots.replace(0, root);
        AMenu = roots;
    });
    Start();
    auto *menu = qobject_cast<TfrmClientMenu *>(GetTDIManager()->GetActiveForm());
    ASSERT_NE(menu, nullptr);
    TTDITabControl *tabs = GetTDIManager()->GetTabControl();
    const auto tileNamed = [menu](const QString &ACaption) -> TtvnTile * {
        for (int i = 0; i < menu->tvnTileControl->TileCount(); ++i)
            if (menu->tvnTileControl->GetTile(i)->Caption() == ACaption)
                return menu->tvnTileControl->GetTile(i);
        return nullptr;
    };
    const auto clickTab = [tabs](int AIndex) {
        QTest::mouseClick(tabs->TabBar(), Qt::LeftButton, Qt::NoModifier, tabs->TabBar()->tabRect(AIndex).center());
        QCoreApplication::processEvents();
    };
    // Found by the tab's caption, and (the ampersand is doubled in the tab) by its class.
    for (const QString &caption : {QStringLiteral("Field Notes"), QStringLiteral("Farms & Fields")}) {
        SCOPED_TRACE(caption.toStdString());
        TtvnTile *tile = tileNamed(caption);
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 2; }, 5000));
        QWidget *screen = GetTDIManager()->GetActiveForm();
        ASSERT_NE(screen, menu);
        ASSERT_TRUE(screen->isVisible());

        clickTab(0);
        ASSERT_EQ(tabs->TabIndex(), 0);
        ASSERT_TRUE(menu->isVisible());
        ASSERT_FALSE(screen->isVisible());

        QTest::mouseClick(tile, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(GetTDIManager()->GetTabCount(), 2);
        EXPECT_EQ(tabs->TabIndex(), 1);
        EXPECT_EQ(GetTDIManager()->GetActiveForm(), screen);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(FWindow->lblTopBarCaption->text(), caption);

        clickTab(1);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_FALSE(menu->isVisible());

        GetTDIManager()->CloseActiveTab(false);
        ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, 5000));
        ASSERT_TRUE(menu->isVisible());
    }
    EXPECT_TRUE(FPresenter->Records.isEmpty());
}

TEST(TabCaptionText, AsTheTabDrawsIt)
{
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("Farms && Fields"), QStringLiteral("Farms & Fields")},
        {QStringLiteral("&Farms"), QStringLiteral("Farms")},
        {QStringLiteral("R&&D &Lab"), QStringLiteral("R&D Lab")},
        {QStringLiteral("&&&&"), QStringLiteral("&&")},
        {QStringLiteral("Plain"), QStringLiteral("Plain")},
    };
    for (const auto &[caption, drawn] : cases)
        EXPECT_EQ(TTDITabBar::DrawnText(caption), drawn) << caption.toStdString();
}

} // namespace
