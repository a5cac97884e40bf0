// The main window's status bar: present at the bottom with one progress panel, hidden, so
// the tab host still reaches the window's bottom edge.

#include "fClient.Main.h"
#include "fClient.Menu.h"

#include "MainWindowRunTest.h"

#include "Shared.ManagerContainer.h"
#include "Shared.TDIManager.h"
#include "tvnStatusBar.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"

#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {


TEST_F(MainWindowRunTest, StatusBarHiddenWithOneProgressPanelLastInTheLayout)
{
    Start();
    FWindow->resize(1008, 729);

    auto *bar = FWindow->findChild<TtvnStatusBar *>(QStringLiteral("tvnStatusBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, FWindow->tvnStatusBar);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(bar->isVisible());
    ASSERT_EQ(bar->Count(), 1);
    EXPECT_NE(qobject_cast<TtvnProgressPanel *>(bar->Panel(0)), nullptr);

    QLayout *layout = FWindow->layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->indexOf(bar), layout->count() - 1);

    // The tab host reaches the bottom, as if there were no bar.
    layout->activate();
    const QWidget *host = FWindow->pnlPageControl;
    EXPECT_EQ(host->mapTo(FWindow.get(), QPoint(0, host->height())).y(), FWindow->height());
}

} // namespace
