// The menu icons drawn ahead on their own thread are the ones a menu draws itself, and only
// the first menu takes them.

#include "dClient.Main.Menu.h"
#include "tvnImageList.h"

#include <gtest/gtest.h>

TEST(MenuIcons, PreparedIconsServeTheFirstMenuOnly)
{
    TdmClientMenu drawnHere;
    TdmClientMenu::PrepareIcons();
    TdmClientMenu::PrepareIcons();   // a second call keeps the first drawing
    TdmClientMenu prepared;
    TdmClientMenu later;
    ASSERT_EQ(drawnHere.ilMainMenu->Count(), 11);
    ASSERT_EQ(prepared.ilMainMenu->Count(), 11);
    ASSERT_EQ(later.ilMainMenu->Count(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_FALSE(prepared.ilMainMenu->Image(i).isNull()) << i;
        EXPECT_EQ(prepared.ilMainMenu->Image(i), drawnHere.ilMainMenu->Image(i)) << i;
        EXPECT_EQ(later.ilMainMenu->Image(i), drawnHere.ilMainMenu->Image(i)) << i;
    }
}
