// The busy window and the client's busy manager: what the window shows, where it puts its
// controls, that it never takes the focus and that it hides while the application is inactive.
#include "Shared.ManagerContainer.h"
#include "uClient.BusyManager.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TLayout
{
    QRect Window;
    QRect Animate;
    QRect Message1;
    QRect Message2;
    QRect Progress;
    QRect Cancel;
};

TLayout LayoutOf(TfrmRestBusy *AForm)
{
    const auto shown = [](QWidget *AWidget) { return AWidget->isHidden() ? QRect() : AWidget->geometry(); };
    return {QRect(QPoint(), AForm->size()), shown(AForm->Animate),   shown(AForm->lblMessage1),
            shown(AForm->lblMessage2),      shown(AForm->pbProgress), shown(AForm->btnCancel)};
}

class BusyWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FBusy.HideBusy();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    int CaptionHeight() const { return FBusy.Form()->lblCaption->sizeHint().height(); }

    TBusy FBusy;
};

TEST_F(BusyWindowTest, EmptyTextsShowOnlyTheCaptionAndTheAnimationArea)
{
    FBusy.ShowBusy(QString(), QString(), 0, nullptr);
    TfrmRestBusy *form = FBusy.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->lblCaption->text(), QStringLiteral("Please Wait..."));
    EXPECT_TRUE(form->lblCaption->font().bold());
    const TLayout layout = LayoutOf(form);
    const int caption = CaptionHeight();
    EXPECT_EQ(layout.Window.size(), QSize(256 + 12, caption + 55 + 12));
    EXPECT_EQ(layout.Animate, QRect(6, caption + 6, 256, 55));
    EXPECT_TRUE(layout.Message1.isNull());
    EXPECT_TRUE(layout.Message2.isNull());
    EXPECT_TRUE(layout.Progress.isNull());
    EXPECT_TRUE(layout.Cancel.isNull());
}

TEST_F(BusyWindowTest, ControlsAreArrangedBelowTheAnimation)
{
    const QString longText(80, QLatin1Char('W'));
    struct Case
    {
        const char *Name;
        QString Message1;
        QString Message2;
        int Max;
        bool Cancel;
    };
    const std::vector<Case> cases{
        {"one line and bar", QStringLiteral("Receiving data..."), QString(), 100, false},
        {"two lines", QStringLiteral("Loading"), QStringLiteral("farm 12"), 0, false},
        {"second line only", QString(), QStringLiteral("farm 12"), 0, false},
        {"bar and cancel", QString(), QString(), 10, true},
        {"long line, bar and cancel", longText, QString(), 10, true},
        {"cancel without bar", QStringLiteral("Loading"), QString(), 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        FBusy.HideBusy();
        FBusy.OnAbort = c.Cancel ? TBusyCancelEvent([](QObject *) {}) : TBusyCancelEvent();
        FBusy.ShowBusy(c.Message1, c.Message2, c.Max, nullptr);
        TfrmRestBusy *form = FBusy.Form();
        ASSERT_NE(form, nullptr);
        const TLayout layout = LayoutOf(form);
        const int caption = CaptionHeight();

        // Lines one under the other below the animation, 6 pixels apart.
        int y = caption + 55 + 12;
        int width = 256;
        for (const auto &[text, rect] : {std::pair{c.Message1, layout.Message1}, std::pair{c.Message2, layout.Message2}}) {
            EXPECT_EQ(rect.isNull(), text.isEmpty());
            if (text.isEmpty())
                continue;
            EXPECT_EQ(rect.topLeft(), QPoint(6, y));
            y += rect.height() + 6;
            width = std::max(width, rect.width());
        }
        EXPECT_EQ(layout.Progress.isNull(), c.Max == 0);
        EXPECT_EQ(layout.Cancel.isNull(), !c.Cancel);
        if (c.Max != 0 && c.Cancel) {
            EXPECT_EQ(layout.Cancel.size(), QSize(75, 25));
            EXPECT_EQ(layout.Progress.width(), width < 281 ? 200 : width - 81);
            EXPECT_EQ(layout.Progress.left(), 6);
            EXPECT_EQ(layout.Cancel.left(), layout.Progress.right() + 1 + 6);
            EXPECT_EQ(layout.Cancel.top(), y);
            EXPECT_EQ(layout.Progress.center().y(), layout.Cancel.center().y());
            y += 25 + 6;
            width = std::max(width, 281);
        } else if (c.Max != 0) {
            EXPECT_EQ(layout.Progress, QRect(6, y, width, 17));
            y += 17 + 6;
        } else if (c.Cancel) {
            EXPECT_EQ(layout.Cancel, QRect((width - 75) / 2 + 6, y, 75, 25));
            y += 25 + 6;
        }
        EXPECT_EQ(layout.Window.size(), QSize(width + 12, y));
        EXPECT_EQ(layout.Animate.left(), (width + 12 - 256) / 2);
    }
}

TEST_F(BusyWindowTest, UpdateChangesTextsButNotTheArrangement)
{
    FBusy.ShowBusy(QStringLiteral("Receiving data..."), QString(), 1000, nullptr);
    TfrmRestBusy *form = FBusy.Form();
    const QSize size = form->size();
    FBusy.UpdateBusy(QStringLiteral("Receiving data..."), QStringLiteral("12345 bytes"), 400);
    EXPECT_TRUE(form->lblMessage2->isHidden());
    EXPECT_EQ(form->lblMessage2->text(), QStringLiteral("12345 bytes"));
    EXPECT_EQ(form->pbProgress->value(), 400);
    EXPECT_EQ(form->size(), size);

    // A second show only updates the window it finds.
    FBusy.ShowBusy(QStringLiteral("Other"), QStringLiteral("line"), 0, nullptr);
    EXPECT_EQ(FBusy.Form(), form);
    EXPECT_EQ(form->lblMessage1->text(), QStringLiteral("Other"));
    EXPECT_TRUE(form->lblMessage2->isHidden());
    EXPECT_FALSE(form->pbProgress->isHidden());
    EXPECT_EQ(form->size(), size);
}

TEST_F(BusyWindowTest, WindowNeverTakesTheFocus)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(600, 400);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    FBusy.ShowBusy(QStringLiteral("Loading"), QString(), 0, nullptr);
    TfrmRestBusy *form = FBusy.Form();
    EXPECT_TRUE(form->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_NE(QApplication::activeWindow(), form);
    // Centred on the main window.
    EXPECT_LE((form->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
    QTest::mouseClick(form->lblMessage1, Qt::LeftButton);
    EXPECT_NE(QApplication::activeWindow(), form);
}

TEST_F(BusyWindowTest, InactiveApplicationHidesTheWindowUntilItReturns)
{
    FBusy.ShowBusy(QStringLiteral("Loading"), QString(), 0, nullptr);
    TfrmRestBusy *form = FBusy.Form();
    auto *application = static_cast<QGuiApplication *>(QCoreApplication::instance());
    Q_EMIT application->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(form->isVisible());
    Q_EMIT application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(form->isVisible());
    FBusy.HideBusy();
    Q_EMIT application->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(FBusy.Form(), nullptr);
}

TEST_F(BusyWindowTest, CancelButtonCallsTheHandlerWithTheWindow)
{
    QObject *sender = nullptr;
    int calls = 0;
    FBusy.OnAbort = [&](QObject *ASender) {
        sender = ASender;
        ++calls;
    };
    // The handler passed to ShowBusy is not the window's.
    int passed = 0;
    FBusy.ShowBusy(QStringLiteral("Loading"), QString(), 0, [&](QObject *) { ++passed; });
    TfrmRestBusy *form = FBusy.Form();
    ASSERT_FALSE(form->btnCancel->isHidden());
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, form);
    EXPECT_EQ(passed, 0);
}

TEST_F(BusyWindowTest, ManagerSetsTheCursorAndFreesTheWindow)
{
    TKRDBusyManager manager;
    manager.HideBusy();   // no window: only the cursor
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    manager.ShowBusy(QStringLiteral("Loading"), QString(), 0, nullptr);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    const QPointer<TfrmRestBusy> form = manager.Busy().Form();
    ASSERT_TRUE(form);
    manager.ShowBusy(QStringLiteral("Again"), QString(), 0, nullptr);
    manager.UpdateBusy(QStringLiteral("Again"), QString(), 0);
    EXPECT_EQ(manager.Busy().Form(), form.data());
    manager.ForcedUnlock();
    EXPECT_FALSE(form);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BusyWindowTest, ContainerServesTheBusyManager)
{
    TManagerContainer *previous = GetManagerContainer();
    ASSERT_EQ(previous, nullptr);
    CreateManagerContainer();
    RegisterBusyManager(*GetManagerContainer());
    GetManagerContainer()->Build();
    std::shared_ptr<IBusyManager> manager = GetBusyManager();
    ASSERT_NE(dynamic_cast<TBusyManager *>(manager.get()), nullptr);
    EXPECT_EQ(GetBusyManager(), manager);
    manager->ShowBusy(QStringLiteral("Loading"), QString(), 0, nullptr);
    const QPointer<TfrmRestBusy> form = static_cast<TBusyManager *>(manager.get())->Busy().Form();
    ASSERT_TRUE(form);
    FreeManagerContainer();
    EXPECT_TRUE(form);   // still ours
    // The manager's end frees its window.
    manager.reset();
    EXPECT_FALSE(form);
}

} // namespace
