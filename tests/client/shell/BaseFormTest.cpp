// The base forms: defaults of the shared base, presets, the tester switches, the busy
// overlay's arithmetic, the close table (modal, busy tab, idle tab), the main form look-up
// and the main window base's posted hooks.

#include "ShellTestSupport.h"

#include "cxtvnPanel.h"
#include "fClient.Base.Main.h"

#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(BaseSharedFormTest, DefaultsAndPresets)
{
    TfrmBaseShared form;
    EXPECT_EQ(form.GetHelpId(), -1);
    EXPECT_FALSE(form.GetDataHasChanged());
    EXPECT_EQ(form.size(), QSize(512, 350));
    ASSERT_NE(form.findChild<QObject *>(QStringLiteral("alBase")), nullptr);
    IPresetData *presets = &form;
    TPresetData preset(QStringLiteral("Morning milking"));
    presets->ApplyPreset(&preset);
    EXPECT_EQ(form.SelectedPresetName(), QStringLiteral("Morning milking"));
    // A null preset must leave the last applied name standing, which is why the same text is
    // checked twice; an empty name after this call would mean that null had cleared it.
    presets->ApplyPreset(nullptr);
    EXPECT_EQ(form.SelectedPresetName(), QStringLiteral("Morning milking"));
    IBaseShared *shared = &form;
    shared->SetDataHasChanged(true);
    EXPECT_TRUE(form.GetDataHasChanged());
}

TEST(BaseSharedFormTest, ShowModalEndsWithTheResultOrCancelOnClose)
{
    struct TCase
    {
        bool Close;
        int Result;
    };
    for (const TCase &c : {TCase{false, 6}, TCase{true, 2}}) {
        TfrmBaseShared form;
        // ShowModal returns only when the form has ended, so the ending is queued before the call
        // and runs once the modal loop turns. The captured references stay valid because ShowModal
        // is still on the stack at that moment. In the close case the 2 is only the expected
        // answer: nothing sets it here.
        QTimer::singleShot(0, &form, [&form, &c] {
            if (c.Close)
                form.close();
            else
                form.SetModalResult(c.Result);
        });
        EXPECT_EQ(form.ShowModal(), c.Result);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.IsShownModal());
    }
}

TEST(ClientBaseFormTest, TesterSwitchesWithEitherSwitchCharacterInAnyCase)
{
    struct TCase
    {
        QStringList Params;
        bool TestMode;
        bool TesterUI;
    };
    // One switch character of either sort is taken and the rest must match as a whole word:
    // "--testmode" still has a dash in front after the first one, and "-testmodes" has a letter
    // too many, so both leave the flags off.
    const QList<TCase> cases = {
        {{QStringLiteral("-testmode")}, true, false},
        {{QStringLiteral("/TESTMODE")}, true, false},
        {{QStringLiteral("/TestMode"), QStringLiteral("-TesterUI")}, true, true},
        {{QStringLiteral("testmode")}, false, false},
        {{QStringLiteral("--testmode")}, false, false},
        {{QStringLiteral("-testmodes")}, false, false},
        {{QStringLiteral("/testerui")}, false, true},
        {{}, false, false},
    };
    for (const TCase &c : cases) {
        TfrmTestScreen form;
        form.ReadSwitches(c.Params);
        EXPECT_EQ(form.TestMode(), c.TestMode) << c.Params.join(' ').toStdString();
        EXPECT_EQ(form.TesterUI(), c.TesterUI) << c.Params.join(' ').toStdString();
    }
}

TEST(ClientBaseFormTest, AfterCreateLeavesTheShowFlagAsTheCallerSetIt)
{
    for (const bool show : {true, false}) {
        TfrmClientBase form;
        bool flag = show;
        form.AfterCreate(flag);
        EXPECT_EQ(flag, show);
        // The test program runs without the switches.
        EXPECT_FALSE(form.TestMode());
        EXPECT_FALSE(form.TesterUI());
    }
}

TEST(ClientBaseFormTest, BusyOverlayIsCentredForTheOverlaysCurrentSize)
{
    TfrmClientBase form;
    form.show();
    EXPECT_FALSE(form.BusyPanel()->isVisible());
    EXPECT_FALSE(form.BusyProgressBar()->isEnabled());

    // Half the overlay and half the bar are rounded down separately. An overlay 800 wide with a
    // bar 399 wide gives 400 - 199 = 201, where (800 - 399) / 2 would give 200, so the checks
    // below have to keep this form of the sum.
    for (const QSize size : {QSize(800, 600), QSize(1001, 703), QSize(300, 200)}) {
        form.resize(size);
        form.SetFormIsBusy(true);
        // The second call must neither make a second overlay nor count up: a single
        // SetFormIsBusy(false) further down ends the busy state after all these calls with true.
        form.SetFormIsBusy(true);
        EXPECT_TRUE(form.FormIsBusy());
        EXPECT_EQ(form.findChildren<TcxtvnPanel *>().size(), 1);
        TcxtvnPanel *overlay = form.BusyPanel();
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->geometry(), form.rect());
        QProgressBar *bar = form.BusyProgressBar();
        EXPECT_TRUE(bar->isEnabled());
        EXPECT_EQ(bar->maximum(), 0);   // the marquee runs
        EXPECT_LE(bar->width(), 400);
        EXPECT_LE(bar->height(), 60);
        EXPECT_EQ(bar->x(), overlay->width() / 2 - bar->width() / 2);
        EXPECT_EQ(bar->y(), overlay->height() / 2 - bar->height() / 2);
    }
    // Grown well past the design size, the bar stops at its largest size.
    form.resize(1200, 900);
    // The layout is checked only after a fresh call with true, as in the loop; nothing here
    // expects a resize alone to move the bar.
    form.SetFormIsBusy(true);
    EXPECT_EQ(form.BusyProgressBar()->size(), QSize(400, 60));

    form.SetBusyText(QStringLiteral("Reading farms..."));
    EXPECT_EQ(form.BusyText(), QStringLiteral("Reading farms..."));
    EXPECT_EQ(form.BusyProgressBar()->format(), QStringLiteral("Reading farms..."));
    form.SetFormIsBusy(false);
    EXPECT_FALSE(form.FormIsBusy());
    EXPECT_FALSE(form.BusyPanel()->isVisible());
    EXPECT_FALSE(form.BusyProgressBar()->isEnabled());
}

TEST(ClientBaseFormTest, CloseTable)
{
    struct TCase
    {
        const char *Name;
        bool Modal;
        bool Busy;
        bool TabRemains;
    };
    const QList<TCase> cases = {
        {"modal idle", true, false, true},
        {"modal busy", true, true, true},
        {"tab busy", false, true, true},
        {"tab idle", false, false, false},
    };
    for (const TCase &c : cases) {
        TShellFixture f;
        // The tab is opened in the modal rows too, where a separate form on the stack is the one
        // closed. Those rows show that closing a modal form leaves the active tab alone.
        ASSERT_NE(f.Manager->OpenForm(f.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
        if (c.Modal) {
            TfrmTestScreen form;
            form.SetFormIsBusy(c.Busy);
            QTimer::singleShot(0, &form, [&form] { form.close(); });
            EXPECT_EQ(form.ShowModal(), 2) << c.Name;
        } else {
            TfrmTestScreen *screen = f.Screen(0);
            screen->SetFormIsBusy(c.Busy);
            // close() answers false for the idle tab as well, because the tab only goes with a
            // posted request. The count is therefore still 1 in both tab rows and differs only
            // after ProcessPostedEvents.
            EXPECT_FALSE(screen->close()) << c.Name;
            EXPECT_EQ(f.Manager->GetTabCount(), 1) << c.Name;
        }
        ProcessPostedEvents();
        EXPECT_EQ(f.Manager->GetTabCount() == 1, c.TabRemains) << c.Name;
    }
}

TEST(ClientBaseFormTest, MainFormIsTheApplicationsMainWindowOrAnError)
{
    TShellFixture f;
    TfrmTestScreen screen;
    SetApplicationMainForm(f.Main.get());
    EXPECT_EQ(screen.MainForm(), static_cast<IClientMainForm *>(f.Main.get()));
    EXPECT_TRUE(f.Presenter->Records.isEmpty());

    QWidget plain;
    SetApplicationMainForm(&plain);
    EXPECT_EQ(screen.MainForm(), nullptr);
    ASSERT_EQ(f.Presenter->Records.size(), 1);
    EXPECT_EQ(f.Presenter->Records[0].Text,
              QStringLiteral("fBase::Critical Error:\nUnable to locate MainForm Interface.\nApplication will close."));
    EXPECT_EQ(f.Presenter->Records[0].Flags, mbxOK | mbxIconError);
    SetApplicationMainForm(nullptr);
}

// Counts the two hooks, so that the test can tell a hook that is still waiting in the event queue
// from one that has run.
class TTestBaseMain : public TfrmBaseMain
{
public:
    int Created = 0;
    int Shown = 0;

protected:
    void DoAfterCreate() override { ++Created; }
    void DoAfterShow() override { ++Shown; }
};

TEST(BaseMainFormTest, HooksRunFromTheEventLoopAfterCreationAndEveryShowing)
{
    // The form takes the main form role on construction only while nobody holds it, so the role
    // has to be free here. The second instance below shows the other half: it leaves the first in
    // place.
    SetApplicationMainForm(nullptr);
    TTestBaseMain form;
    EXPECT_EQ(ApplicationMainForm(), &form);
    EXPECT_EQ(form.size(), QSize(635, 336));
    EXPECT_EQ(form.minimumSize(), QSize(400, 250));
    EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form.Created, 0);
    form.show();
    EXPECT_EQ(form.Shown, 0);
    ProcessPostedEvents();
    EXPECT_EQ(form.Created, 1);
    EXPECT_EQ(form.Shown, 1);
    form.hide();
    form.show();
    ProcessPostedEvents();
    EXPECT_EQ(form.Created, 1);
    EXPECT_EQ(form.Shown, 2);

    TTestBaseMain second;
    EXPECT_EQ(ApplicationMainForm(), &form);
    SetApplicationMainForm(nullptr);
}

} // namespace
