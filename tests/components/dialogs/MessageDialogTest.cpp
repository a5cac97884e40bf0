// The message dialog: button table, geometry, Close and Escape rules, the presenter.

#include "tvnGradientPanel.h"
#include "tvnMenuUtils.h"
#include "uMessageDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the message dialog from its request to the result it returns, along with the gradient
// panel behind it and the contrast rule for its text. Request fills the record that describes a
// dialog. Most dialog tests build a TMessageDialogForm from it and inspect the widgets directly,
// while one passes it to ExecuteMessageDialog and clicks from a timer inside the modal loop. The
// presenter test swaps the real boxes for a recording presenter, so nothing waits for a user. The
// panel and contrast tests paint into an image and read the pixels back.
TMessageDialogRequest Request(const QString &message, TMsgDlgType type, QList<TMessageDialogButton> buttons,
                              TMessageDialogButton def, bool keepClose = false, bool styled = true, int width = 460)
{
    TMessageDialogRequest r;
    r.Caption = QStringLiteral("Caption");
    r.Message = message;
    r.DlgType = type;
    r.Buttons = buttons;
    r.DefaultButton = def;
    r.KeepClose = keepClose;
    r.Styled = styled;
    r.Width = width;
    return r;
}

// Measures with the form's own font, so the expected sizes below follow whatever font the platform
// supplies.
int FormTextWidth(const TMessageDialogForm &f, const QString &text)
{
    return QFontMetrics(f.font()).horizontalAdvance(text);
}

} // namespace

// Buttons run from 0 to 11, and a number on either side of that gives "<NA>" and 0. Help has a
// caption but also the result 0, which is why clicking it does not end a dialog.
TEST(MessageDialog, ButtonTable)
{
    struct Case { int Button; const char *Caption; int Result; };
    const Case cases[] = {
        {0, "Yes", 6},  {1, "No", 7},        {2, "OK", 1},          {3, "Cancel", 2}, {4, "Abort", 3},
        {5, "Retry", 4}, {6, "Ignore", 5},   {7, "All", 12},        {8, "No to All", 13},
        {9, "Yes to All", 14}, {10, "Help", 0}, {11, "Close", 8},   {12, "<NA>", 0},  {-1, "<NA>", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MessageDialogButtonCaption(c.Button), QString::fromLatin1(c.Caption)) << c.Button;
        EXPECT_EQ(MessageDialogButtonResult(c.Button), c.Result) << c.Button;
    }
    // mtCustom has neither icon nor beep. The geometry test relies on this when it expects no
    // image for that type.
    struct TypeCase { TMsgDlgType Type; int Icon; int Beep; };
    const TypeCase types[] = {
        {mtWarning, 32515, 48}, {mtError, 32513, 16}, {mtInformation, 32516, 64}, {mtConfirmation, 32514, 32}, {mtCustom, 0, 0},
    };
    for (const TypeCase &t : types) {
        EXPECT_EQ(MessageDialogIcon(t.Type), t.Icon);
        EXPECT_EQ(MessageDialogBeep(t.Type), t.Beep);
    }
}

// The expected sizes are worked out again here from the font metrics and compared with the
// finished form. The cases cover short and long text, with and without an icon, and from one to
// five buttons.
TEST(MessageDialog, GeometryFollowsTheSizingRules)
{
    // Repeated so that the text is too long for one line and the width limit of 460 applies.
    const QString longText = QString("This farm has open recording sessions; they must be closed before the farm "
                                     "can be moved to another milk-recording organisation. ").repeated(4);
    struct Case
    {
        QString Message;
        TMsgDlgType Type;
        QList<TMessageDialogButton> Buttons;
        bool Styled;
    };
    const Case cases[] = {
        {"Delete?", mtConfirmation, {mdbYes, mdbNo}, true},
        {"Saved.", mtInformation, {mdbOK}, false},
        {"Custom text without an icon", mtCustom, {mdbOK}, true},
        {longText, mtWarning, {mdbOK, mdbCancel}, true},
        {"Save?", mtConfirmation, {mdbYes, mdbNo, mdbCancel}, true},
        {"Abort all?", mtError, {mdbYes, mdbYesToAll, mdbNo, mdbNoToAll, mdbCancel}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Message.left(20).toStdString());
        TMessageDialogForm f(Request(c.Message, c.Type, c.Buttons, c.Buttons.first(), false, c.Styled));
        const int n = int(c.Buttons.size());
        int widest = 0;
        for (TMessageDialogButton b : c.Buttons)
            widest = qMax(widest, FormTextWidth(f, MessageDialogButtonCaption(b)));
        // A caption 40 wide would need 58 and gets the minimum of 65; one 60 wide gives 78. All
        // buttons share the width of the widest caption.
        EXPECT_EQ(f.ButtonWidth(), qMax(widest + 18, 65));
        const int bw = f.ButtonWidth();
        const int textWidth = FormTextWidth(f, c.Message);
        // Text 200 wide gives a form of 370. From 290 on the width stays at 460, and longer text
        // has to wrap.
        int expectedWidth = textWidth + 170 < 460 ? textWidth + 170 : 460;
        expectedWidth = qMax(expectedWidth, n * bw + (n - 1) * 10 + 10 + 20);
        // The row of buttons needs 25 between neighbours and 22 at either end. It may push the
        // form beyond 460: five buttons of 65 take 325 + 100 + 44 = 469.
        expectedWidth = qMax(expectedWidth, n * bw + (n - 1) * 25 + 44);
        EXPECT_EQ(f.width(), expectedWidth);

        const bool hasIcon = c.Type != mtCustom;
        EXPECT_EQ(f.Icon() != nullptr, hasIcon);
        EXPECT_EQ(f.findChild<QLabel *>("Image") != nullptr, hasIcon);
        const int iconW = hasIcon ? 32 : 0;
        if (hasIcon) {
            EXPECT_EQ(f.Icon()->geometry(), QRect(10, 10, 32, 32));
        }
        const QRect label = f.MessageLabel()->geometry();
        EXPECT_EQ(label.left(), iconW + 20);
        // Text that fits on one line starts at 20, and longer text moves up to 10.
        EXPECT_EQ(label.top(), textWidth + 20 < f.width() ? 20 : 10);
        // Leaves a margin of 10 on the right. In a form 460 wide with an icon, the label starts at
        // 52 and is 398 wide.
        EXPECT_EQ(label.width(), f.width() - iconW - 30);
        EXPECT_GE(label.height(), hasIcon ? 32 : 1);
        // The 65 are the bottom bar of 45 and 20 for the space around the label. The label's
        // height therefore decides the height of the form.
        EXPECT_EQ(f.height(), label.height() + 65);
        EXPECT_EQ(f.Background()->geometry(), QRect(0, 0, f.width(), f.height()));
        EXPECT_EQ(f.BottomBar()->geometry(), QRect(0, f.height() - 45, f.width(), 45));

        ASSERT_EQ(f.Buttons().size(), n);
        for (int i = 0; i < n; ++i) {
            const QRect b = f.Buttons()[i]->geometry();
            EXPECT_EQ(f.Buttons()[i]->text(), MessageDialogButtonCaption(c.Buttons[i]));
            EXPECT_EQ(b.top(), 10);
            EXPECT_EQ(b.height(), 25);
            EXPECT_EQ(b.width(), bw);
            EXPECT_GE(b.left(), 22);   // none is cut off
            if (i > 0) {
                // QRect::right() is the last column inside the rectangle, hence the extra 1. A
                // button at 22 with width 65 ends at 86, and with the next one at 112 the gap is
                // 25.
                EXPECT_EQ(b.left() - f.Buttons()[i - 1]->geometry().right() - 1, 25);
            }
        }
        EXPECT_EQ(f.Buttons().last()->geometry().right() + 1, f.width() - 22);
        EXPECT_TRUE(f.Buttons().first()->isDefault());
    }
}

// The icon sets a minimum label height of 32, which gives 32 + 65 = 97. Without an icon the label
// is only as high as its text, and the form is lower.
TEST(MessageDialog, OneLineMessageWithIconIsAsHighAsTheIcon)
{
    TMessageDialogForm f(Request("Saved.", mtInformation, {mdbOK}, mdbOK));
    EXPECT_EQ(f.MessageLabel()->height(), 32);
    EXPECT_EQ(f.height(), 97);
    TMessageDialogForm custom(Request("Saved.", mtCustom, {mdbOK}, mdbOK));
    EXPECT_EQ(custom.MessageLabel()->x(), 20);
    EXPECT_LT(custom.height(), 97);
    EXPECT_EQ(custom.height(), custom.MessageLabel()->height() + 65);
}

// Close is enabled by a Cancel button, by KeepClose, or by having no buttons at all. A single OK
// button is not enough.
TEST(MessageDialog, CloseAndEscapeRules)
{
    struct Case { QList<TMessageDialogButton> Buttons; bool KeepClose; bool CloseEnabled; };
    const Case cases[] = {
        {{mdbYes, mdbNo}, false, false},
        {{mdbOK}, false, false},
        {{mdbYes, mdbNo, mdbCancel}, false, true},
        {{mdbYes, mdbNo}, true, true},
        {{}, false, true},   // no buttons: Close is the only way out
    };
    for (const Case &c : cases) {
        TMessageDialogForm f(Request("Question", mtConfirmation, c.Buttons, mdbYes, c.KeepClose));
        EXPECT_EQ(f.CloseEnabled(), c.CloseEnabled);
        EXPECT_EQ(bool(f.windowFlags() & Qt::WindowCloseButtonHint), c.CloseEnabled);
        f.show();
        // A plain QDialog would be rejected by this key. The dialog has to stay open in every
        // case, also where Close is allowed.
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_TRUE(f.isVisible()) << "Escape closed the dialog";
        // Where Close is disabled the dialog must refuse this call as well, not merely hide the
        // title bar button.
        f.close();
        EXPECT_EQ(f.isVisible(), !c.CloseEnabled);
        if (c.CloseEnabled) {
            // Closing counts as Cancel even when the dialog has no such button, as in the
            // KeepClose case.
            EXPECT_EQ(f.result(), int(mrCancel));
        }
        f.hide();
    }
}

TEST(MessageDialog, EnterPressesTheDefaultButton)
{
    // The default is the second button, so the result mrNo cannot come from simply taking the
    // first.
    TMessageDialogForm f(Request("Question", mtConfirmation, {mdbYes, mdbNo}, mdbNo));
    EXPECT_FALSE(f.Buttons()[0]->isDefault());
    EXPECT_TRUE(f.Buttons()[1]->isDefault());
    f.show();
    QApplication::setActiveWindow(&f);
    QTest::keyClick(&f, Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), int(mrNo));
}

TEST(MessageDialog, ExecuteReturnsTheClickedButtonsResult)
{
    int clickedResult = -1;
    // Queued before the call below, which does not return until the dialog ends. The timer fires
    // inside the dialog's own event loop and finds the form as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TMessageDialogForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->Buttons()[2]->click();   // Help: no modal result, stays open
        EXPECT_TRUE(form->isVisible());
        form->Buttons()[1]->click();
    });
    clickedResult = ExecuteMessageDialog(Request("Really?", mtWarning, {mdbYes, mdbRetry, mdbHelp}, mdbYes));
    EXPECT_EQ(clickedResult, int(mrRetry));
}

TEST(MessagePresenter, RecordsAndAnswersEveryBox)
{
    auto presenter = std::make_shared<TRecordingMessagePresenter>();
    TMessagePresenterScope scope(presenter);
    // Answers are used up in order, one for each box that needs one. This single entry serves the
    // first dialog, and the boxes after it fall back to their defaults.
    presenter->Answers = {int(mrNo)};
    EXPECT_EQ(ShowMessageDialog("Farm", "Delete the farm?", mtConfirmation, {mdbYes, mdbNo}, mdbYes, false, 460, true),
              int(mrNo));
    // Without a queued answer the default button's result.
    EXPECT_EQ(ShowMessageDialog("Farm", "Saved", mtInformation, {mdbOK}, mdbOK, false, 460, true), int(mrOk));
    ShowMessage("plain");
    EXPECT_EQ(ShowMessageBox("Sure?", "Exit", mbxYesNo | mbxIconQuestion), int(idYes));
    // The 1 accepts the first InputBox, which then returns "typed". For the second call the queue
    // is empty again, so the value passed in comes back.
    presenter->Answers = {1};
    presenter->InputValues = {"typed"};
    EXPECT_EQ(InputBox("Name", "Your name", "x"), "typed");
    EXPECT_EQ(InputBox("Name", "Your name", "x"), "x");   // cancelled

    ASSERT_EQ(presenter->Records.size(), 6);
    EXPECT_EQ(presenter->Records[0].Kind, TRecordingMessagePresenter::rkMessageDialog);
    EXPECT_EQ(presenter->Records[0].Request.Message, "Delete the farm?");
    EXPECT_EQ(presenter->Records[0].Request.Buttons, (QList<TMessageDialogButton>{mdbYes, mdbNo}));
    EXPECT_EQ(presenter->Records[0].Request.DlgType, mtConfirmation);
    EXPECT_EQ(presenter->Records[0].Request.Width, 460);
    EXPECT_EQ(presenter->Records[2].Kind, TRecordingMessagePresenter::rkShowMessage);
    EXPECT_EQ(presenter->Records[3].Flags, mbxYesNo | mbxIconQuestion);
    // The record keeps the value the box was offered, not the text that was answered.
    EXPECT_EQ(presenter->Records[4].Value, "x");
}

// Each colour channel moves from Begin to End by Pos / Divisor. A position beyond the divisor is
// cut off only with Clamp. Without it the channel value wraps in its byte: 20 of 10 gives 510,
// which leaves 254.
TEST(GradientPanel, ColourAtPositionTable)
{
    struct Case { TColor Begin, End; int Divisor, Pos; bool Clamp; TColor Expected; };
    const Case cases[] = {
        {clBlack, clWhite, 300, 0, false, clBlack},
        {clBlack, clWhite, 300, 300, false, clWhite},
        {clBlack, clWhite, 2, 1, false, RGBToColor(128, 128, 128)},   // 127.5 to even
        {RGBToColor(10, 10, 10), RGBToColor(10, 10, 10), 7, 3, false, RGBToColor(10, 10, 10)},
        {clBlack, clWhite, 10, 20, false, RGBToColor(510 & 0xFF, 510 & 0xFF, 510 & 0xFF)},
        {clBlack, clWhite, 10, 20, true, clWhite},
        {0xD3D3D3, 0x808080, 83, 83, false, 0x808080},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TtvnGradientPanel::GradientAt(c.Begin, c.End, c.Divisor, c.Pos, c.Clamp), c.Expected);
}

TEST(GradientPanel, PaintsTheDirections)
{
    TtvnGradientPanel panel;
    panel.resize(300, 100);
    EXPECT_EQ(panel.GradientStyle()->Steps(), 255);
    EXPECT_EQ(panel.GradientStyle()->ColorBegin(), clBlack);
    EXPECT_EQ(panel.GradientStyle()->ColorEnd(), TColor(0xFF0000));
    EXPECT_EQ(panel.GradientStyle()->Direction(), drTopBottom);
    // From left to right the divisor is the panel's width of 300. The last column is at position
    // 299 and so falls just short of the end colour: 254 instead of 255.
    panel.GradientStyle()->SetDirection(drLeftRight);
    panel.GradientStyle()->SetColorBegin(clBlack);
    panel.GradientStyle()->SetColorEnd(clWhite);
    QImage image(300, 100, QImage::Format_RGB32);
    {
        // The painter lives in its own block because it must be finished before the pixels are
        // read and before another painter opens the same image.
        QPainter p(&image);
        panel.PaintTo(&p);
    }
    EXPECT_EQ(image.pixelColor(0, 50), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(100, 0), QColor(85, 85, 85));      // 100 x 255 / 300
    EXPECT_EQ(image.pixelColor(299, 99), ToQColor(TtvnGradientPanel::GradientAt(clBlack, clWhite, 300, 299)));

    // Now the height of 100 is the divisor, and the colour no longer depends on x.
    panel.GradientStyle()->SetDirection(drTopBottom);
    {
        QPainter p(&image);
        panel.PaintTo(&p);
    }
    EXPECT_EQ(image.pixelColor(299, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 20), QColor(51, 51, 51));       // 20 x 255 / 100
    EXPECT_EQ(image.pixelColor(7, 99), ToQColor(TtvnGradientPanel::GradientAt(clBlack, clWhite, 100, 99)));

    panel.GradientStyle()->SetDirection(drSquare);
    {
        QPainter p(&image);
        panel.PaintTo(&p);
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(299, 99), QColor(0, 0, 0));
    // The square gradient starts at the edges and grows inwards. This pixel is 10 from the left
    // edge and takes position 20 of 100, twice that distance.
    EXPECT_EQ(image.pixelColor(10, 50), ToQColor(TtvnGradientPanel::GradientAt(clBlack, clWhite, 100, 20)));

    // Equal colours: one plain colour, in every direction.
    panel.GradientStyle()->SetColorBegin(RGBToColor(1, 2, 3));
    panel.GradientStyle()->SetColorEnd(RGBToColor(1, 2, 3));
    for (TDirection d : {drLeftRight, drTopBottom, drSquare, drCirculair}) {
        panel.GradientStyle()->SetDirection(d);
        // Red appears in no gradient here, so a pixel the panel leaves unpainted cannot pass by
        // keeping the colour of the previous round.
        image.fill(Qt::red);
        {
            QPainter p(&image);
            panel.PaintTo(&p);
        }
        for (QPoint pt : {QPoint(0, 0), QPoint(150, 50), QPoint(299, 99), QPoint(40, 3)})
            EXPECT_EQ(image.pixelColor(pt), QColor(1, 2, 3)) << d;
    }
    panel.CaptionStyle()->SetAngle(90);
    // Angles outside the range are ignored and not clamped, so 361 and -1 both leave the 90 in
    // place.
    panel.CaptionStyle()->SetAngle(361);
    panel.CaptionStyle()->SetAngle(-1);
    EXPECT_EQ(panel.CaptionStyle()->Angle(), 90);
}

// The message keeps a contrast ratio of at least 4.5:1 (WCAG AA) over every column of the
// gradient it is painted on, plain and in the product's style, under each style the
// platform offers and with a light or a dark desktop palette.
TEST(MessageDialog, TheMessageReadsOverTheWholeGradientInEveryLook)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    // Palette and style belong to the whole application. They are put back at the end so that
    // later tests do not run in the last look tried.
    const QPalette light = QApplication::palette();
    const struct { const char *Name; QPalette Palette; } palettes[] = {{"light", light}, {"dark", dark}};
    // The name is kept and not the pointer, because QApplication::setStyle deletes the style it
    // replaces.
    const QString savedStyle = QApplication::style()->name();
    for (const QString &styleName : QStyleFactory::keys()) {
        QApplication::setStyle(styleName);
        for (const auto &p : palettes) {
            QApplication::setPalette(p.Palette);
            for (const bool styled : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(styleName, QLatin1String(p.Name)).arg(styled).toStdString());
                TMessageDialogForm f(Request(QStringLiteral("The farm could not be saved."), mtWarning, {mdbOK},
                                             mdbOK, false, styled));
                QLabel *label = f.MessageLabel();
                // Asks the label which palette role it draws with, so the colour measured is the
                // one its text really gets.
                const QColor text = label->palette().color(label->foregroundRole());
                QImage image(f.Background()->size(), QImage::Format_RGB32);
                QPainter painter(&image);
                // Only the background is painted, without the label, so the pixels read below are
                // gradient and never parts of letters.
                f.Background()->PaintTo(&painter);
                painter.end();
                // 21 is the highest ratio there can be, black on white, so the first column
                // measured can only lower it.
                double lowest = 21;
                const QRect area = label->geometry();
                for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
                    lowest = std::min(lowest, ContrastRatio(text, image.pixelColor(x, area.center().y())));
                EXPECT_GE(lowest, 4.5) << text.name().toStdString();
            }
        }
    }
    QApplication::setPalette(light);
    QApplication::setStyle(savedStyle);
}

TEST(MessageDialog, ContrastRatioFollowsTheRelativeLuminance)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    // Mid grey has a luminance of about 0.216, so white over it gives 1.05 / 0.266 = 3.95, below
    // the 4.5 that the dialog text must reach.
    EXPECT_NEAR(ContrastRatio(Qt::white, QColor(0x80, 0x80, 0x80)), 3.95, 0.01);
    // White over the light grey end does not read; the text then turns dark.
    EXPECT_EQ(ReadableTextColor(Qt::white, QColor(0xD3, 0xD3, 0xD3), QColor(0x80, 0x80, 0x80)), QColor(Qt::black));
    // Over two dark ends the preferred white already reads well, about 10:1 at the lighter one,
    // and is kept.
    EXPECT_EQ(ReadableTextColor(Qt::white, QColor(0x20, 0x20, 0x20), QColor(0x40, 0x40, 0x40)), QColor(Qt::white));
}
