// The keyboard alone: the tile menu takes the arrow keys as soon as it shows, Enter opens the
// screen of the framed tile, and the farm screen opens with its search field ready to type.

#include "MainWindowRunTest.h"

#include "fClient.Farms.h"
#include "fClient.MPRCompletion.Overview.h"
#include "tvnTileControl.h"

#include <QApplication>
#include <QLineEdit>

namespace {

class KeyboardTest : public MainWindowRunTest
{
protected:
    void SetUp() override
    {
        MainWindowRunTest::SetUp();
        RegisterClientFarmsForm();
        RegisterMPRCompletionOverviewForm();
    }
    // A key as the keyboard sends it: to whatever has the focus.
    static void Key(Qt::Key AKey) { QTest::keyClick(static_cast<QWidget *>(nullptr), AKey); }
    static TtvnTile *FramedTile(TtvnTileControl *AControl)
    {
        for (int i = 0; i < AControl->TileCount(); ++i)
            if (AControl->GetTile(i)->IsFocused())
                return AControl->GetTile(i);
        return nullptr;
    }
};

} // namespace

TEST_F(KeyboardTest, TheTileMenuTakesTheArrowKeysWithoutAClickAndEnterOpensTheFramedTile)
{
    Start();
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    auto *tiles = FWindow->findChild<TtvnTileControl *>(QStringLiteral("tvnTileControl"));
    ASSERT_TRUE(tiles);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tiles; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    ASSERT_GE(tiles->TileCount(), 2);
    // The frame shows where Enter would go before any key.
    ASSERT_TRUE(FramedTile(tiles));
    EXPECT_EQ(FramedTile(tiles), tiles->GetTile(0));

    Key(Qt::Key_Right);
    TtvnTile *second = FramedTile(tiles);
    ASSERT_TRUE(second);
    EXPECT_EQ(second, tiles->GetTile(1));
    const QString caption = second->Caption();
    Key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 2; }, 10000));
    EXPECT_EQ(GetTDIManager()->GetTabControl()->TabCaption(1).remove(QLatin1Char('&')), QString(caption).remove(QLatin1Char('&')));

    // Back on the menu (its tab selected again) the keys reach the tiles again.
    GetTDIManager()->GetTabControl()->SelectTabByUser(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tiles; }, 5000));
    Key(Qt::Key_Left);
    EXPECT_EQ(FramedTile(tiles), tiles->GetTile(0));
}

TEST_F(KeyboardTest, TheFarmScreenOpensWithTheSearchFieldFocused)
{
    Start();
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    auto *tiles = FWindow->findChild<TtvnTileControl *>(QStringLiteral("tvnTileControl"));
    ASSERT_TRUE(tiles);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tiles; }, 5000));
    // The farms are the first tile.
    ASSERT_EQ(FramedTile(tiles), tiles->GetTile(0));
    Key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 2; }, 10000));
    auto *farms = qobject_cast<TFrmClientFarms *>(GetTDIManager()->GetActiveForm());
    ASSERT_TRUE(farms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == farms->edSearch; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("Linde"));
    EXPECT_EQ(farms->edSearch->text(), QStringLiteral("Linde"));
}
