// What a click on a tile of the tile menu does with the open tabs.

#include "ShellTestSupport.h"

#include "dClient.Main.Menu.h"
#include "tvnImageList.h"
#include "tvnMenuActions.h"
#include "tvnTileControl.h"

#include <gtest/gtest.h>

namespace {

TEST(TileClickTest, TabCaptionsDecideBetweenSelectingAndOpening)
{
    TShellFixture shell;
    TdmClientMenu actions;
    TtvnTileControl control;
    const auto tile = [&control](int AFormID, const QString &ACaption) {
        auto *t = new TtvnTile(&control, &control);
        t->SetFormID(AFormID);
        t->SetCaption(ACaption);
        return t;
    };
    shell.Action(51, QStringLiteral("TfrmTestScreen"), QStringLiteral("Screen 51"));
    TtvnMMAction *rd = shell.Action(50, QStringLiteral("TfrmTestScreen"), QStringLiteral("R&D"));

    // Another mix of case still finds the open tab.
    actions.DoExecuteAction(tile(51, QStringLiteral("Screen 51")));
    ASSERT_EQ(shell.Tabs()->TabCount(), 1);
    actions.DoExecuteAction(tile(51, QStringLiteral("SCREEN 51")));
    EXPECT_EQ(shell.Tabs()->TabCount(), 1);

    // "&" is doubled in the tab's caption, so the tile's caption does not match it.
    TtvnTile *rdTile = tile(50, QStringLiteral("R&D"));
    actions.DoExecuteAction(rdTile);
    ASSERT_EQ(shell.Tabs()->TabCount(), 2);
    EXPECT_EQ(shell.Tabs()->TabCaption(1), QStringLiteral("R&&D"));
    actions.DoExecuteAction(rdTile);
    EXPECT_EQ(shell.Tabs()->TabCount(), 3);
    rd->SetSingleInstance(true);
    actions.DoExecuteAction(rdTile);
    EXPECT_EQ(shell.Tabs()->TabCount(), 3);

    // Form id 0 or less: the first tab.
    actions.DoExecuteAction(tile(0, QStringLiteral("Menu")));
    EXPECT_EQ(shell.Tabs()->TabIndex(), 0);
    EXPECT_TRUE(shell.Messages().isEmpty());
}

TEST(TileClickTest, IconsFollowTheFormIdTable)
{
    const QList<QPair<int, int>> table{{12, 0}, {13, 1}, {14, 6}, {15, 7}, {16, 2}, {17, 8}, {19, 3}, {18, -1}, {0, -1}, {20, -1}};
    for (const auto &[formId, icon] : table)
        EXPECT_EQ(TdmClientMenu::IconIndexOfFormID(formId), icon) << formId;
    TdmClientMenu actions;
    EXPECT_EQ(actions.ilMainMenu->Count(), 11);
    EXPECT_EQ(actions.ilMainMenu->Width(), 64);
}

} // namespace
