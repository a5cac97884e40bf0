// The status-bar toast: its size from the text, its placement on each monitor, the slide,
// the three seconds before the mouse counts, the fade and the clicks. The clock and the
// cursor are replaced, so the test steps through time instead of waiting.

#include "tvnStatusBar.h"
#include "tvnStatusBarPopupForm.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that drives a toast by hand. SetUp gives the popup class two lambdas that read FNow and
// FCursor, so a test changes a field and calls Poll to let the toast see the new time or mouse
// position. The replacement belongs to the class and not to one toast, so TearDown has to take it
// out again.
class StatusBarPopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TfrmStatusBarPopup::SetEnvironment({[this] { return FNow; }, [this] { return FCursor; }});
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's this pointer, and the fixture is destroyed after
        // TearDown, so they have to go first.
        TfrmStatusBarPopup::ResetEnvironment();
        // No event loop runs between tests. A toast waiting for its deferred delete would
        // otherwise live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A toast shown on a 1920 x 1080 screen with a 40-pixel task bar, its slide finished.
    QPointer<TfrmStatusBarPopup> ShowSettled(const TtvnPopupPanelSettings &ASettings = Settings())
    {
        // Made without a parent, because a toast frees itself when its fade ends. That is why the
        // caller gets a QPointer.
        auto *popup = new TfrmStatusBarPopup;
        popup->ApplySettings(ASettings);
        popup->ShowOn(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        // The slide takes 2 ms a pixel. On this screen Steps is 111, so the clock jumps 222 ms and
        // a single Poll puts the toast at its end position.
        FNow += 2 * popup->Placement().Steps;
        popup->Poll();
        return popup;
    }
    static TtvnPopupPanelSettings Settings()
    {
        TtvnPopupPanelSettings settings;
        settings.Title = QStringLiteral("Export");
        // Short enough to keep the toast at its smallest size of 200 x 70, on which the placement
        // numbers in the other tests depend.
        settings.Text = {QStringLiteral("Saved")};
        return settings;
    }
    void At(qint64 ATime, TfrmStatusBarPopup *APopup)
    {
        // Sets an absolute time. One Poll may cover a long jump, because the toast works out its
        // position and opacity from the time elapsed.
        FNow = ATime;
        APopup->Poll();
    }

    qint64 FNow = 1000;
    QPoint FCursor{500, 500};
};

TEST_F(StatusBarPopupTest, SizeFollowsTheText)
{
    const QFontMetrics metrics(Settings().TextFont.Font);
    // 168 is the smallest width of 200 less the 32 pixels of margin. A font that made this text
    // wider would spoil the next check, so the test stops here.
    ASSERT_LT(metrics.horizontalAdvance(QStringLiteral("Saved")), 168);
    EXPECT_EQ(StatusBarPopupSize(metrics, QStringLiteral("Saved")), QSize(200, 70));

    const QString longLine = QStringLiteral("The report of recording session 2026-12 was mailed to every farm of the region");
    const QString lines = longLine + QLatin1Char('\n') + QStringLiteral("second") + QLatin1Char('\n') + QStringLiteral("third");
    const QSize size = StatusBarPopupSize(metrics, lines);
    EXPECT_NEAR(size.width(), metrics.horizontalAdvance(longLine) + 32, 2);
    // 54 is the 46 pixels above the text plus the 8 below it, and 70 is the smallest height. The
    // next check makes sure that the three lines, and not the minimum, decided the result.
    EXPECT_EQ(size.height(), std::max(3 * metrics.height() + 54, 70));
    EXPECT_GT(size.height(), 70);

    TfrmStatusBarPopup popup;
    popup.ApplySettings(Settings());
    EXPECT_EQ(popup.size(), QSize(200, 70));
    // 8 + 184 + 8 fills the width of 200 and 46 + 16 + 8 the height of 70.
    EXPECT_EQ(popup.lblText->geometry(), QRect(8, 46, 184, 16));
    EXPECT_EQ(popup.lblTitle->text(), QStringLiteral("Export"));
    EXPECT_TRUE(popup.lblTitle->font().bold());

    // Every line of a longer text fits in the text label.
    TtvnPopupPanelSettings three = Settings();
    three.Text = {longLine, QStringLiteral("second"), QStringLiteral("third")};
    TfrmStatusBarPopup tall;
    tall.ApplySettings(three);
    // The lines of the settings must give the same size as the one string joined with line feeds
    // above.
    EXPECT_EQ(tall.size(), size);
    EXPECT_GE(tall.lblText->height(), 3 * metrics.height());
    EXPECT_GE(tall.lblText->width(), metrics.horizontalAdvance(longLine));
}

TEST_F(StatusBarPopupTest, PlacementIsInTheScreensOwnCoordinates)
{
    const QSize w(200, 70);
    struct Case
    {
        const char *Name;
        QRect Screen, Work;
        QPoint Start;
        int Steps;
    } cases[] = {
        {"primary, task bar at the bottom", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {1719, 1080}, 111},
        {"primary, task bar at the left", {0, 0, 1920, 1080}, {60, 0, 1860, 1080}, {1719, 1080}, 71},
        {"second monitor to the right", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, {2999, 1024}, 71},
        {"second monitor above", {0, -1080, 1920, 1080}, {0, -1080, 1920, 1040}, {1719, 0}, 111},
        {"small monitor left of the primary", {-1024, 200, 1024, 768}, {-1024, 200, 1024, 768}, {-201, 968}, 71},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Traced for the first case: x is 1920 - 200 - 1 = 1719, and the toast starts just below
        // the screen at 1080. It ends at 1040 - 1 - 70 = 969, which makes 111 steps.
        const TStatusBarPopupPlacement p = StatusBarPopupPlacement(c.Screen, c.Work, w);
        EXPECT_EQ(p.Start, c.Start);
        EXPECT_EQ(p.Steps, c.Steps);
        EXPECT_EQ(p.End, QPoint(c.Start.x(), c.Start.y() - c.Steps));
        // Inside the screen, its bottom one pixel above the work area's bottom.
        EXPECT_TRUE(c.Screen.contains(QRect(p.End, w)));
        // Written as top plus height because QRect::bottom() gives the last row inside, one less.
        EXPECT_EQ(p.End.y() + w.height(), c.Work.top() + c.Work.height() - 1);
    }
}

TEST_F(StatusBarPopupTest, SlidesUpOnePixelEveryTwoMilliseconds)
{
    auto *popup = new TfrmStatusBarPopup;
    QPointer<TfrmStatusBarPopup> guard(popup);
    popup->ApplySettings(Settings());
    const qint64 start = FNow;
    popup->ShowOn(QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NEAR(popup->windowOpacity(), 224 / 255.0, 0.01);
    EXPECT_TRUE(popup->Sliding());
    // The first pixel is taken at once, so y is already 1023 at 0 ms. Ten more follow in the next
    // 20 ms, which gives 1013.
    EXPECT_EQ(popup->pos(), QPoint(2999, 1023));
    At(start + 20, popup);
    EXPECT_EQ(popup->pos(), QPoint(2999, 1013));
    EXPECT_FALSE(popup->StateTimerActive());
    At(start + 142, popup);
    EXPECT_EQ(popup->pos(), QPoint(2999, 953));
    EXPECT_FALSE(popup->Sliding());
    EXPECT_TRUE(popup->StateTimerActive());
    // The three seconds count from the Poll that found the slide finished, not from ShowOn.
    EXPECT_EQ(popup->StateDue(), start + 142 + 3000);
    delete popup;
}

TEST_F(StatusBarPopupTest, WaitsThreeSecondsThenFadesOnceTheMouseMoves)
{
    QPointer<TfrmStatusBarPopup> popup = ShowSettled();
    const qint64 shown = FNow;
    EXPECT_EQ(popup->TimerState(), TfrmStatusBarPopup::tsShowing);

    // Moving the mouse during the first three seconds does not close it.
    FCursor = QPoint(10, 10);
    // The cursor has already left its first place here. Neither this Poll nor the one a
    // millisecond before the limit may react to that.
    At(shown + 1500, popup);
    At(shown + 2999, popup);
    EXPECT_FALSE(popup->Fading());
    EXPECT_EQ(popup->TimerState(), TfrmStatusBarPopup::tsShowing);

    // At three seconds the cursor position is taken; it has not moved since.
    At(shown + 3000, popup);
    EXPECT_EQ(popup->TimerState(), TfrmStatusBarPopup::tsWaitingForMouse);
    At(shown + 3250, popup);
    At(shown + 3500, popup);
    EXPECT_FALSE(popup->Fading());

    // Moved: the fade starts within a quarter second.
    FCursor = QPoint(11, 10);
    // After the three seconds the mouse is looked at every 250 ms. 3600 lies between the looks at
    // 3500 and 3750, so the move is not noticed yet.
    At(shown + 3600, popup);
    EXPECT_FALSE(popup->Fading());
    At(shown + 3750, popup);
    ASSERT_TRUE(popup->Fading());
    const qint64 fade = FNow;

    At(fade + 300, popup);
    // The opacity starts at 224 and loses 1 every 3 ms: 224 - 300 / 3 = 124.
    EXPECT_EQ(popup->Alpha(), 124);
    EXPECT_NEAR(popup->windowOpacity(), 124 / 255.0, 0.01);
    // A click during the fade does not start it again.
    QTest::mousePress(popup->lblText, Qt::LeftButton);
    // Had the click started the fade again at 300 ms, the value would now be 223 instead of 123.
    At(fade + 303, popup);
    EXPECT_EQ(popup->Alpha(), 123);

    // 224 steps of 3 ms, then the window closes and frees itself.
    At(fade + 669, popup);
    // 669 / 3 = 223 steps leave an opacity of 1, so the toast must still exist. The next step
    // takes it to 0.
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->Alpha(), 1);
    At(fade + 672, popup);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popup);
}

TEST_F(StatusBarPopupTest, LeftClickOnAnyElementFadesRightClickDoesNot)
{
    for (int element = 0; element < 4; ++element) {
        SCOPED_TRACE(element);
        QPointer<TfrmStatusBarPopup> popup = ShowSettled();
        // These children cover the toast and receive the mouse press themselves, so each has to
        // pass it on.
        QWidget *target[] = {popup->Shape1, popup->Image1, popup->lblTitle, popup->lblText};
        QTest::mousePress(target[element], Qt::RightButton);
        At(FNow + 10, popup);
        EXPECT_FALSE(popup->Fading());
        QTest::mousePress(target[element], Qt::LeftButton);
        EXPECT_TRUE(popup->Fading());
        // 1000 ms is more than the 672 ms of a whole fade, so one Poll ends it.
        At(FNow + 1000, popup);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(popup);
    }
}

TEST_F(StatusBarPopupTest, PopupCopiesTheSettingsAndShowsTheIcon)
{
    QWidget owner;
    // Kept on the heap so that it can be freed while the toast is open. The checks after the reset
    // hold only if the toast has its own copy.
    auto settings = std::make_unique<TtvnPopupPanelSettings>(Settings());
    settings->ImageType = mtWarning;
    QPointer<TfrmStatusBarPopup> popup = TfrmStatusBarPopup::Popup(&owner, *settings);
    settings.reset();   // the panel may go first
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->parentWidget(), &owner);
    EXPECT_FALSE(popup->Image1->pixmap().isNull());
    EXPECT_EQ(popup->lblText->text(), QStringLiteral("Saved"));

    TtvnPopupPanelSettings custom = Settings();
    TfrmStatusBarPopup plain;
    plain.ApplySettings(custom);
    EXPECT_TRUE(plain.Image1->pixmap().isNull());
    custom.Picture = QImage(32, 32, QImage::Format_ARGB32);
    custom.Picture.fill(Qt::green);
    // Applying settings a second time must replace what the first call left, here the empty
    // picture.
    plain.ApplySettings(custom);
    EXPECT_FALSE(plain.Image1->pixmap().isNull());

    // The owner takes an open toast with it.
    delete popup.data();
}

TEST_F(StatusBarPopupTest, WithoutAReplacedClockItRunsOnItsOwnTimer)
{
    TfrmStatusBarPopup::ResetEnvironment();
    auto *popup = new TfrmStatusBarPopup;
    QPointer<TfrmStatusBarPopup> guard(popup);
    popup->ApplySettings(Settings());
    // With no task bar the slide is 71 steps, about 142 ms. The limit of 3000 ms leaves room for a
    // slow machine.
    popup->ShowOn(QRect(0, 0, 800, 600), QRect(0, 0, 800, 600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->Sliding(); }, 3000));
    EXPECT_EQ(popup->pos(), popup->Placement().End);
    // Called directly, so the test need not wait three seconds and then move a real mouse.
    popup->StartFadeOut();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // From here on popup may point to a freed toast, so guard is the one to ask.
        return guard.isNull();
    }, 5000));
}

} // namespace
