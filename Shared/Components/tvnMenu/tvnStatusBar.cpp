/*
 * Draws and runs a status bar whose ordered panels are laid out from left to right. A panel's
 * setter stores its value and calls Changed, which has the bar recompute the rectangles when a
 * width, a visibility or the full-width flag changed, and then asks for a repaint. The paint event
 * goes through PaintTo, which draws either the one simple text or the PaintPanel of the visible
 * panels into an off-screen image. The bar turns mouse, hint and context-menu events into calls on
 * the panel under the pointer, found from the rectangles of the last layout. Add and Remove keep
 * the list, the panel's link to its bar and its QObject parent in step.
 */
#include "tvnStatusBar.h"

#include "tvnClasses.h"
#include "tvnExceptions.h"
#include "tvnMenuUtils.h"
#include "tvnStatusBarPopupForm.h"
#include "tvnText.h"
#include "uFormatSettings.h"
#include "uPlatformTypes.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace {

// Posted by the timer of a timed simple text; handled by the bar outside the timer's tick.
const QEvent::Type CTimedTextEvent = QEvent::Type(QEvent::User + 2);

// Carries the number of the timed text it was posted for. The event may still wait in the queue
// when another text has taken over, and the number lets the bar tell the two apart.
class TTimedTextEvent : public QEvent
{
public:
    explicit TTimedTextEvent(quint64 AGeneration) : QEvent(CTimedTextEvent), Generation(AGeneration) {}
    quint64 Generation;
};

// One counter serves all bars. It is raised before it is returned, so the first number is 1; 0,
// which an unset property reads as, matches no event.
quint64 NextGeneration()
{
    static quint64 generation = 0;
    return ++generation;
}

void Pixel(QPainter *ACanvas, int X, int Y, const QColor &AColor)
{
    ACanvas->fillRect(QRect(X, Y, 1, 1), AColor);
}

// One ring of a 3-D edge: top and left in ATopLeft, bottom and right in ABottomRight.
void EdgeRing(QPainter *ACanvas, const TRect &R, TColor ATopLeft, TColor ABottomRight)
{
    // The inner ring of a very small panel has shrunk to nothing by the time it gets here.
    if (R.IsEmpty())
        return;
    // The bottom and right lines come last, so the top-right and bottom-left corner pixels end up
    // in ABottomRight.
    DrawLine(ACanvas, R.Left, R.Top, R.Right - 1, R.Top, ATopLeft);
    DrawLine(ACanvas, R.Left, R.Top, R.Left, R.Bottom - 1, ATopLeft);
    DrawLine(ACanvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1, ABottomRight);
    DrawLine(ACanvas, R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1, ABottomRight);
}

// Builds an edge two pixels thick: the outer ring on R, the inner one a pixel further in. The
// middle starts two pixels in; without AFillMiddle it keeps what was painted there before, so a
// frame can go over a panel's own fill colour.
void Edge(QPainter *ACanvas, const TRect &R, TColor AOuterTL, TColor AOuterBR, TColor AInnerTL, TColor AInnerBR,
          bool AFillMiddle)
{
    EdgeRing(ACanvas, R, AOuterTL, AOuterBR);
    EdgeRing(ACanvas, R.Inflated(-1, -1), AInnerTL, AInnerBR);
    if (AFillMiddle)
        FillRect(ACanvas, R.Inflated(-2, -2), clBtnFace);
}

QImage MakeSizeGrip()
{
    // Three diagonal grooves in the bottom-right corner, on a transparent ground.
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor light = ToQColor(clBtnHighlight);
    const QColor dark = ToQColor(clBtnShadow);
    // The grooves start at x 0, 4 and 8 on the bottom row and climb to the right edge: the first
    // runs from (0, 11) to (11, 0), the last from (8, 11) to (11, 8). Each is one light pixel
    // followed by two dark ones, which leaves one transparent pixel between neighbours; the tests
    // against 12 keep the dark pixels inside the image.
    for (int groove = 0; groove < 3; ++groove) {
        const int start = groove * 4;
        for (int i = start; i < 12; ++i) {
            const int x = i;
            const int y = 11 - (i - start);
            Pixel(&p, x, y, light);
            if (x + 1 < 12)
                Pixel(&p, x + 1, y, dark);
            if (x + 2 < 12)
                Pixel(&p, x + 2, y, dark);
        }
    }
    return image;
}

Qt::Alignment HorizontalAlignment(TAlignment AAlignment)
{
    switch (AAlignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// The list is made on the first call, so a class can be registered whatever the order in which
// static objects are set up.
QList<const QMetaObject *> &PanelClassList()
{
    static QList<const QMetaObject *> list;
    return list;
}

} // namespace

// ---- drawing ----

QString TruncatedPanelText(const QFontMetrics &AMetrics, const QString &AText, int AWidth, TTextTruncation ATruncation)
{
    if (ATruncation == ttNone || AMetrics.horizontalAdvance(AText) <= AWidth)
        return AText;
    const QString ellipsis = QStringLiteral("...");
    // Gives the longest start of AHead that fits together with ATail, dropping one character at a
    // time from the end. When not even one character fits, the tail stands alone.
    const auto fitStart = [&](const QString &AHead, const QString &ATail) {
        const int room = AWidth - AMetrics.horizontalAdvance(ATail);
        for (qsizetype n = AHead.size(); n > 0; --n)
            if (AMetrics.horizontalAdvance(AHead.left(n)) <= room)
                return AHead.left(n) + ATail;
        return ATail;
    };
    // For a path the cut falls before the last separator of either kind. With 6 pixels a character
    // and a width of 100, C:\data\report.txt needs 108; the tail ...\report.txt takes 84, which
    // leaves 16 for the front, so two characters stay and the result is C:...\report.txt. A text
    // without a separator is cut at its end like any other.
    qsizetype separator = -1;
    if (ATruncation == ttPathEllipsis)
        separator = std::max(AText.lastIndexOf(QLatin1Char('\\')), AText.lastIndexOf(QLatin1Char('/')));
    if (separator < 0)
        return fitStart(AText, ellipsis);
    // A path: the part from the last separator on stays; the front gives way.
    const QString tail = ellipsis + AText.mid(separator);
    // No start of the path could fit beside a tail that is too wide by itself, so it is returned
    // as it is, wider than AWidth, without measuring further.
    if (AMetrics.horizontalAdvance(tail) > AWidth)
        return tail;
    return fitStart(AText.left(separator), tail);
}

void DrawPanelText(QPainter *ACanvas, const TRect &ARect, const QString &AText, TAlignment AAlignment,
                   TTextTruncation ATruncation, bool AEnabled, const TtvnFont &AFont)
{
    if (!ACanvas || ARect.IsEmpty() || AText.isEmpty())
        return;
    ACanvas->save();
    ACanvas->setFont(AFont.Font);
    // Measured for the device that is painted on, so the place of the cut agrees with the width
    // the text really takes there.
    const QFontMetrics metrics(AFont.Font, ACanvas->device());
    const QString text = TruncatedPanelText(metrics, AText, ARect.Width(), ATruncation);
    const int flags = int(Qt::AlignVCenter | Qt::TextSingleLine | HorizontalAlignment(AAlignment));
    if (AEnabled) {
        ACanvas->setPen(ToQColor(AFont.Color));
        ACanvas->drawText(ARect.ToQRect(), flags, text);
    } else {
        // Disabled text looks engraved: a light copy one pixel to the right and below, then the
        // dark text over it. The other order would let the light copy cover parts of the dark one.
        ACanvas->setPen(ToQColor(clBtnHighlight));
        ACanvas->drawText(ARect.ToQRect().translated(1, 1), flags, text);
        ACanvas->setPen(ToQColor(clBtnShadow));
        ACanvas->drawText(ARect.ToQRect(), flags, text);
    }
    ACanvas->restore();
}

// Paints the border of one panel inside R. The raised and lowered styles also fill the middle with
// the button face, so they cover a fill painted earlier and have to be drawn before the text; the
// other styles leave the middle alone.
void DrawPanelFrame(QPainter *ACanvas, const TRect &R, TtvnPanelStyle AStyle, TColor AUltraFlatColor)
{
    if (!ACanvas || R.IsEmpty())
        return;
    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    switch (AStyle) {
    case psNone:
        break;
    case psUltraFlat:
        // One colour goes all round, and each line starts one pixel past the corner that the line
        // before it runs to.
        DrawLine(ACanvas, L, B - 2, L, T, AUltraFlatColor);
        DrawLine(ACanvas, L + 1, T, Rt - 1, T, AUltraFlatColor);
        DrawLine(ACanvas, Rt - 1, T + 1, Rt - 1, B - 1, AUltraFlatColor);
        DrawLine(ACanvas, Rt - 2, B - 1, L, B - 1, AUltraFlatColor);
        break;
    case psFlatRaised:
    case psFlatlowered: {
        // Raised and lowered differ only in which of the two colours takes the left and top sides.
        const TColor first = AStyle == psFlatRaised ? clBtnHighlight : clBtnShadow;
        const TColor second = AStyle == psFlatRaised ? clBtnShadow : clBtnHighlight;
        DrawLine(ACanvas, L, B - 1, L, T, first);
        DrawLine(ACanvas, L, T, Rt - 1, T, first);
        DrawLine(ACanvas, Rt - 1, T, Rt - 1, B - 1, second);
        DrawLine(ACanvas, Rt - 1, B - 1, L, B - 1, second);
        break;
    }
    case psRaised:
        // A push button: soft raised edge, face in the middle.
        Edge(ACanvas, R, clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnShadow, true);
        break;
    case psLowered:
        // A pushed button: sunken edge, face in the middle.
        Edge(ACanvas, R, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, true);
        break;
    case psFrameLowered:
        // Etched: sunken outer ring, raised inner ring.
        Edge(ACanvas, R, clBtnShadow, clBtnHighlight, clBtnHighlight, clBtnShadow, false);
        break;
    case psFrameRaised:
        // Bump: raised outer ring, sunken inner ring.
        Edge(ACanvas, R, cl3DLight, cl3DDkShadow, cl3DDkShadow, cl3DLight, false);
        break;
    }
}

// ---- TtvnBasePanel ----

TtvnBasePanel::TtvnBasePanel(QObject *AOwner) : TtvnComponent(AOwner)
{
    FFont.Font = QApplication::font();
}

// The derived parts of the panel are already gone when this runs. The bar therefore gets the
// pointer just to take it off its list, and must not call the panel's virtual methods from there.
TtvnBasePanel::~TtvnBasePanel()
{
    Destroying();
    // A panel freed on its own leaves its bar.
    if (FParent)
        FParent->PanelDestroyed(this);
}

// FParent is not set here: the bar's Remove clears it and its Add sets it, together with the list
// and the QObject parent. Null takes the panel off its bar without freeing it.
void TtvnBasePanel::SetParent(TtvnCustomStatusBar *Value)
{
    if (Value == FParent)
        return;
    if (FParent)
        FParent->Remove(this);
    if (Value)
        Value->Add(this);
}

// Puts a panel that is being read on the bar it was read under. A parent that is no TtvnStatusBar,
// null included, raises EInvalidCast.
void TtvnBasePanel::ReadState(QObject *AReaderParent)
{
    auto *bar = qobject_cast<TtvnStatusBar *>(AReaderParent);
    if (!bar)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    SetParent(bar);
}

void TtvnBasePanel::SetWidth(int Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    // The panels to the right move with this width, and full-width panels share out a different
    // rest, so a repaint alone would not do.
    Changed(true);
}

void TtvnBasePanel::SetText(const QString &Value)
{
    if (Value == FText)
        return;
    FText = Value;
    // The text has no influence on any panel's place; the rectangles stay as they are.
    Changed(false);
}

void TtvnBasePanel::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed(true);
}

void TtvnBasePanel::SetPanelStyle(TtvnPanelStyle Value)
{
    if (Value == FPanelStyle)
        return;
    FPanelStyle = Value;
    Changed(false);
}

void TtvnBasePanel::SetFillColor(TColor Value)
{
    if (Value == FFillColor)
        return;
    FFillColor = Value;
    Changed(false);
}

void TtvnBasePanel::SetFullWidth(bool Value)
{
    if (Value == FFullWidth)
        return;
    FFullWidth = Value;
    Changed(true);
}

void TtvnBasePanel::SetFont(const TtvnFont &Value)
{
    if (Value == FFont)
        return;
    FFont = Value;
    Changed(false);
}

void TtvnBasePanel::SetTextOffset(int Value)
{
    if (Value == FTextOffset)
        return;
    FTextOffset = Value;
    Changed(false);
}

void TtvnBasePanel::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Changed(false);
}

void TtvnBasePanel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Changed(false);
}

void TtvnBasePanel::SetTextTruncation(TTextTruncation Value)
{
    if (Value == FTextTruncation)
        return;
    FTextTruncation = Value;
    Changed(false);
}

// The one way from a panel's setters to its bar. While the panel or the bar is loading nothing
// happens, because the bar lays out once when its loading ends; a panel without a bar just keeps
// its values. The layout has to come before the repaint, which uses the new rectangles.
void TtvnBasePanel::Changed(bool AResize)
{
    if (IsLoading() || !FParent || FParent->IsLoading())
        return;
    if (AResize)
        FParent->UpdatePanelLayout();
    FParent->Repaint();
}

void TtvnBasePanel::Click()
{
    OnClick(this);
}

void TtvnBasePanel::DblClick()
{
    OnDblClick(this);
}

void TtvnBasePanel::ContextPopup(QPoint AMousePos, bool &AHandled)
{
    if (OnContextPopup)
        OnContextPopup(this, AMousePos, AHandled);
}

// A panel without a bar counts as not styled. When this is true FParent is set, which PaintPanel
// relies on.
bool TtvnBasePanel::Styled() const
{
    return FParent && FParent->NativeStyle();
}

TColor TtvnBasePanel::UltraFlatColor() const
{
    return FParent ? FParent->UltraFlatColor() : clBtnShadow;
}

void TtvnBasePanel::Frame(QPainter *ACanvas, const TRect &ARect) const
{
    DrawPanelFrame(ACanvas, ARect, FPanelStyle, UltraFlatColor());
}

void TtvnBasePanel::Fill(QPainter *ACanvas, const TRect &ARect) const
{
    FillRect(ACanvas, ARect, FFillColor);
}

// Moves the edge the text leans on and leaves centred text alone. With an offset of 4, a rectangle
// from 10 to 90 becomes 14 to 90 for left-aligned text and 10 to 86 for right-aligned text.
TRect TtvnBasePanel::OffsetTextRect(TRect ARect) const
{
    if (FAlignment == taLeftJustify)
        ARect.Left += FTextOffset;
    else if (FAlignment == taRightJustify)
        ARect.Right -= FTextOffset;
    return ARect;
}

// Paints the ground over the panel's whole rectangle, so derived panels call it before they draw
// anything. In native style the widget style draws the frame too, which is why the text, glyph and
// popup panels then leave out their own.
void TtvnBasePanel::PaintPanel(QPainter *ACanvas)
{
    if (Styled()) {
        QStyleOption option;
        option.initFrom(FParent);
        option.rect = FRect.ToQRect();
        ACanvas->fillRect(option.rect, FParent->palette().window());
        FParent->style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &option, ACanvas, FParent);
    } else {
        Fill(ACanvas, FRect);
    }
}

// ---- TtvnTextPanel ----

TtvnTextPanel::TtvnTextPanel(QObject *AOwner) : TtvnBasePanel(AOwner)
{
    FPrefixFont.Font = QApplication::font();
    FPrefixFont.Color = clNavy;
}

void TtvnTextPanel::SetPrefixText(const QString &Value)
{
    if (Value == FPrefixText)
        return;
    FPrefixText = Value;
    Changed(false);
}

void TtvnTextPanel::SetPrefixFont(const TtvnFont &Value)
{
    if (Value == FPrefixFont)
        return;
    FPrefixFont = Value;
    Changed(false);
}

void TtvnTextPanel::SetImageAlignment(TAlignment Value)
{
    if (Value == FImageAlignment)
        return;
    FImageAlignment = Value;
    Changed(false);
}

void TtvnTextPanel::SetImages(TCustomImageList *Value)
{
    if (Value == FImages)
        return;
    FImages = Value;
    Changed(false);
}

void TtvnTextPanel::SetImageOffset(int Value)
{
    if (Value == FImageOffset)
        return;
    FImageOffset = Value;
    Changed(false);
}

void TtvnTextPanel::SetImageAllwaysEnabled(bool Value)
{
    if (Value == FImageAllwaysEnabled)
        return;
    FImageAllwaysEnabled = Value;
    Changed(false);
}

void TtvnTextPanel::SetImageIndex(TImageIndex Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Changed(false);
}

// An index below 0 stands for no image. An index past the end of the list still counts as one here
// and keeps its room beside the text.
bool TtvnTextPanel::HasImage() const
{
    return FImages && FImageIndex >= 0;
}

// A side image gets a strip as wide as the image plus the offset, and DrawImage centres the image
// in it. For a 16-pixel image with offset 4 in a panel that starts at 2, the strip runs from 2 to
// 22, the image is drawn at 4 and the text begins at 22. A centred image gets the whole panel.
TRect TtvnTextPanel::ImageRect() const
{
    if (!HasImage())
        return TRect();
    const TRect r = PaintRect();
    const int width = FImages->Width() + FImageOffset;
    switch (FImageAlignment) {
    case taLeftJustify: return TRect(r.Left, r.Top, r.Left + width, r.Bottom);
    case taRightJustify: return TRect(r.Right - width, r.Top, r.Right, r.Bottom);
    default: return r;
    }
}

// What ImageRect leaves over. A centred image leaves nothing: the rectangle is empty and
// PaintPanel then draws no text at all.
TRect TtvnTextPanel::TextRect() const
{
    TRect r = PaintRect();
    if (!HasImage())
        return r;
    const TRect image = ImageRect();
    switch (FImageAlignment) {
    case taLeftJustify: r.Left = image.Right; break;
    case taRightJustify: r.Right = image.Left; break;
    default: r = TRect(); break;
    }
    return r;
}

void TtvnTextPanel::DrawImage(QPainter *ACanvas, const TRect &AImageRect) const
{
    if (!HasImage() || AImageRect.IsEmpty())
        return;
    const int x = AImageRect.Left + (AImageRect.Width() - FImages->Width()) / 2;
    const int y = AImageRect.Top + (AImageRect.Height() - FImages->Height()) / 2;
    // With FImageAllwaysEnabled the image keeps its normal look on a disabled panel, while the
    // text still turns grey.
    FImages->Draw(ACanvas, x, y, FImageIndex, Enabled() || FImageAllwaysEnabled);
}

void TtvnTextPanel::PaintPanel(QPainter *ACanvas)
{
    TtvnBasePanel::PaintPanel(ACanvas);
    if (!Styled())
        Frame(ACanvas, PaintRect());
    TRect text = TextRect();
    if (!text.IsEmpty()) {
        text = OffsetTextRect(text);
        // The prefix stands at the left whatever the alignment of the text, is not shortened, and
        // has a font of its own. The text then gets the room to its right; if the prefix used it
        // all up, the rectangle is empty and DrawPanelText draws nothing.
        if (!FPrefixText.isEmpty()) {
            DrawPanelText(ACanvas, text, FPrefixText, taLeftJustify, ttNone, Enabled(), FPrefixFont);
            text.Left += QFontMetrics(FPrefixFont.Font, ACanvas->device()).horizontalAdvance(FPrefixText);
        }
        DrawPanelText(ACanvas, text, Text(), Alignment(), TextTruncation(), Enabled(), Font());
    }
    DrawImage(ACanvas, ImageRect());
}

// ---- TtvnGlyphPanel ----

TtvnGlyphPanel::TtvnGlyphPanel(QObject *AOwner) : TtvnBasePanel(AOwner) {}

void TtvnGlyphPanel::SetImages(TCustomImageList *Value)
{
    if (Value == FImages)
        return;
    FImages = Value;
    Changed(false);
}

void TtvnGlyphPanel::SetImageIndex(TImageIndex Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Changed(false);
}

void TtvnGlyphPanel::SetImageAlignment(TAlignment Value)
{
    if (Value == FImageAlignment)
        return;
    FImageAlignment = Value;
    Changed(false);
}

void TtvnGlyphPanel::SetImageAllwaysEnabled(bool Value)
{
    if (Value == FImageAllwaysEnabled)
        return;
    FImageAllwaysEnabled = Value;
    Changed(false);
}

void TtvnGlyphPanel::SetImageOffset(int Value)
{
    if (Value == FImageOffset)
        return;
    FImageOffset = Value;
    Changed(false);
}

void TtvnGlyphPanel::PaintPanel(QPainter *ACanvas)
{
    TtvnBasePanel::PaintPanel(ACanvas);
    const TRect r = PaintRect();
    if (!Styled()) {
        Fill(ACanvas, r);
        Frame(ACanvas, r);
    }
    TRect text = r;
    if (FImages && FImageIndex >= 0) {
        const int w = FImages->Width();
        const int y = r.Top + (r.Height() - FImages->Height()) / 2;
        // The image stands one pixel plus the offset away from its side, and the text takes the
        // rest. In a panel from 2 to 102 with a 16-pixel image and offset 3, a left image is drawn
        // at 6 and the text starts at 22; a right image is drawn at 82 and the text ends there. A
        // centred image leaves no text.
        int x = 0;
        switch (FImageAlignment) {
        case taLeftJustify:
            x = r.Left + FImageOffset + 1;
            text.Left = r.Left + w + FImageOffset + 1;
            break;
        case taRightJustify:
            x = r.Right - w - FImageOffset - 1;
            text.Right = x;
            break;
        default:
            x = r.Left + (r.Width() - w) / 2;
            text = TRect();
            break;
        }
        FImages->Draw(ACanvas, x, y, FImageIndex, Enabled() || FImageAllwaysEnabled);
    }
    if (!text.IsEmpty())
        DrawPanelText(ACanvas, OffsetTextRect(text), Text(), Alignment(), TextTruncation(), Enabled(), Font());
}

// ---- TtvnBaseTimerPanel ----

TtvnBaseTimerPanel::TtvnBaseTimerPanel(QObject *AOwner) : TtvnBasePanel(AOwner), FTimer(new QTimer(this))
{
    FTimer->setInterval(1000);
    QObject::connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
}

TtvnBaseTimerPanel::~TtvnBaseTimerPanel()
{
    FTimer->stop();
}

// The timer runs whether or not the panel is on a bar. The DoTimer methods use Parent() without a
// test, so ticks must reach them through here, where those of a panel without a bar are dropped.
void TtvnBaseTimerPanel::TimerTick()
{
    if (!Parent())
        return;
    DoTimer();
}

void TtvnBaseTimerPanel::StartTimer()
{
    // At least 1 ms: a QTimer with interval 0 fires on every pass of the event loop and would keep
    // the program busy.
    FTimer->setInterval(std::max(FUpdateInterval, 1));
    FTimer->start();
}

void TtvnBaseTimerPanel::StopTimer()
{
    FTimer->stop();
}

// ---- TtvnDateTimePanel ----

TtvnDateTimePanel::TtvnDateTimePanel(QObject *AOwner) : TtvnBaseTimerPanel(AOwner)
{
    FFormat = FormatSettings().ShortDateFormat + QStringLiteral(", ") + FormatSettings().LongTimeFormat;
    // The clock starts with the panel, before it has a bar; until then its ticks have no effect.
    StartTimer();
}

void TtvnDateTimePanel::SetFormat(const QString &Value)
{
    if (Value == FFormat)
        return;
    FFormat = Value;
    Changed(false);
}

// The text is made from the current time whenever the panel is painted. Nothing is stored, so a
// tick has only to ask for a repaint.
QString TtvnDateTimePanel::DisplayText() const
{
    return FormatDateTime(FFormat, DateTimeFromQt(QDateTime::currentDateTime()));
}

void TtvnDateTimePanel::PaintPanel(QPainter *ACanvas)
{
    TtvnBasePanel::PaintPanel(ACanvas);
    const TRect r = PaintRect();
    Fill(ACanvas, r);
    Frame(ACanvas, r);
    DrawPanelText(ACanvas, OffsetTextRect(r), DisplayText(), Alignment(), TextTruncation(), Enabled(), Font());
}

void TtvnDateTimePanel::DoTimer()
{
    Parent()->Repaint();
}

// ---- TtvnNewsTickerPanel ----

TtvnNewsTickerPanel::TtvnNewsTickerPanel(QObject *AOwner) : TtvnBaseTimerPanel(AOwner)
{
    SetUpdateInterval(50);
}

void TtvnNewsTickerPanel::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    if (FActive) {
        // The picture has to be there before the first tick, which measures it. The read position
        // is kept while the ticker is off, so it goes on where it stopped unless the picture has
        // become shorter.
        PrepareTicker();
        StartTimer();
    } else {
        StopTimer();
    }
    Changed(false);
}

void TtvnNewsTickerPanel::SetLines(const QStringList &Value)
{
    if (Value == FLines)
        return;
    FLines = Value;
    if (FActive)
        PrepareTicker();
    Changed(false);
}

// Draws all lines once into one tall picture, from which painting then copies a window that moves
// down. Font, colours and text offset are taken at this moment.
void TtvnNewsTickerPanel::PrepareTicker()
{
    const int h = PaintRect().Height();
    const int w = std::max(Width(), PaintRect().Width());
    if (h <= 0 || w <= 0) {
        FTicker = QImage();
        FReadPosition = 0;
        return;
    }
    // At the screen's resolution, so the lines stay sharp on a scaled screen.
    const qreal ratio = Parent() ? Parent()->devicePixelRatioF() : 1.0;
    // One blank row of panel height stands before the first line and one after the last. Three
    // lines at height 17 give 5 * 17 = 85 pixels, with the first line at 17 and the last at 51.
    const QSize size(w, (int(FLines.size()) + 2) * h);
    FTicker = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    FTicker.setDevicePixelRatio(ratio);
    FTicker.fill(ToQColor(FillColor()));
    QPainter p(&FTicker);
    p.setFont(Font().Font);
    p.setPen(ToQColor(Font().Color));
    for (int i = 0; i < FLines.size(); ++i)
        p.drawText(QRect(TextOffset(), (i + 1) * h, w - TextOffset(), h), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                   FLines.at(i));
    // After a change to fewer lines or a lower panel the old position may lie past the end of the
    // new picture.
    if (FReadPosition >= TickerHeight())
        FReadPosition = 0;
}

// The height in logical pixels, the unit of FReadPosition. Rounding undoes that of the picture's
// size: 85 pixels at a ratio of 1.5 make 128 device pixels, and 128 / 1.5 = 85.33 gives 85 again.
int TtvnNewsTickerPanel::TickerHeight() const
{
    return FTicker.isNull() ? 0 : qRound(FTicker.height() / FTicker.devicePixelRatio());
}

void TtvnNewsTickerPanel::DoTimer()
{
    ++FReadPosition;
    if (FReadPosition >= TickerHeight())
        FReadPosition = 0;
    Parent()->Repaint();
}

void TtvnNewsTickerPanel::PaintPanel(QPainter *ACanvas)
{
    TtvnBasePanel::PaintPanel(ACanvas);
    const TRect r = PaintRect();
    Fill(ACanvas, r);
    Frame(ACanvas, r);
    const TRect text = OffsetTextRect(r);
    if (FTicker.isNull() || text.IsEmpty())
        return;
    // Near the end fewer rows are left than the panel is high: with height 85 and position 80,
    // five rows are copied and the rest keeps the fill colour. The picture ends and begins with a
    // blank row, so the jump back to 0 is not seen.
    const int rows = std::min(text.Height(), TickerHeight() - FReadPosition);
    if (rows <= 0)
        return;
    // The target is in logical pixels, but the source rectangle counts the picture's own pixels
    // and must be scaled.
    const qreal ratio = FTicker.devicePixelRatio();
    ACanvas->drawImage(QRectF(text.Left, text.Top, text.Width(), rows), FTicker,
                       QRectF(0, FReadPosition * ratio, text.Width() * ratio, rows * ratio));
}

// ---- TtvnProgressPanel ----

TtvnProgressPanel::TtvnProgressPanel(QObject *AOwner) : TtvnBasePanel(AOwner) {}

void TtvnProgressPanel::UpdatePercentage()
{
    // From Min..Max, so a range that does not start at 0 still gives 0..100.
    const double range = FMax - FMin;
    // An empty range would divide by zero; the percentage then stays as it was. With Min 50, Max
    // 150 and position 75 the result is 25.
    if (range != 0)
        FPercentage = (FPosition - FMin) / range * 100;
}

void TtvnProgressPanel::SetMax(double Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    // The position is pulled along so that it does not lie above the new maximum; SetMin does the
    // same from below. The percentage is computed after that, from the corrected position.
    if (Value < FPosition)
        FPosition = Value;
    UpdatePercentage();
    Changed(false);
}

void TtvnProgressPanel::SetMin(double Value)
{
    if (Value == FMin)
        return;
    FMin = Value;
    if (Value > FPosition)
        FPosition = Value;
    UpdatePercentage();
    Changed(false);
}

void TtvnProgressPanel::SetPosition(double Value)
{
    if (Value == FPosition)
        return;
    FPosition = Value;
    // The limit at Min comes second, so Min wins if the two limits are ever the wrong way round.
    if (FPosition > FMax)
        FPosition = FMax;
    if (FPosition < FMin)
        FPosition = FMin;
    UpdatePercentage();
    Changed(false);
}

// The reverse of UpdatePercentage: the position follows from the percentage. With Min 50 and Max
// 150, 25 gives position 75. Values outside 0 to 100 are cut to that range.
void TtvnProgressPanel::SetPercentage(double Value)
{
    if (Value == FPercentage)
        return;
    FPercentage = std::clamp(Value, 0.0, 100.0);
    FPosition = FPercentage == 0 ? FMin : FMin + (FMax - FMin) * FPercentage / 100;
    Changed(false);
}

void TtvnProgressPanel::SetOffset(int Value)
{
    // Cut before the comparison, so a negative value on an offset of 0 is no change and causes no
    // repaint.
    Value = std::max(Value, 0);
    if (Value == FOffset)
        return;
    FOffset = Value;
    Changed(false);
}

void TtvnProgressPanel::SetColorStart(TColor Value)
{
    if (Value == FColorStart)
        return;
    FColorStart = Value;
    Changed(false);
}

void TtvnProgressPanel::SetColorEnd(TColor Value)
{
    if (Value == FColorEnd)
        return;
    FColorEnd = Value;
    Changed(false);
}

void TtvnProgressPanel::SetGradientStyle(tvnStatusBar::TGradientStyle Value)
{
    if (Value == FGradientStyle)
        return;
    FGradientStyle = Value;
    Changed(false);
}

void TtvnProgressPanel::StepIt()
{
    const double p = FPosition + FStep;
    // A step past Max starts again at 0: with Max 100, position 95 and step 10, the next position
    // is 0. SetPosition raises that to Min when Min is above 0.
    SetPosition(p <= FMax ? p : 0);
}

// The filled part inside the offset, or an empty rectangle when there is nothing to draw. For an
// inner area 100 wide that starts at 4, 50 % gives 4 to 53 and 100 % gives 4 to 103. At 1 % the
// right edge falls on the left one and no bar is shown.
TRect TtvnProgressPanel::BarRect() const
{
    const double percentage = std::clamp(FPercentage, 0.0, 100.0);
    if (percentage <= 0)
        return TRect();
    TRect bar = OffsetTextRect(PaintRect()).Inflated(-FOffset, -FOffset);
    bar.Right = bar.Left + tvn::RoundEven(bar.Width() * percentage / 100) - 1;
    if (bar.Right <= bar.Left || bar.IsEmpty())
        return TRect();
    return bar;
}

void TtvnProgressPanel::PaintPanel(QPainter *ACanvas)
{
    TtvnBasePanel::PaintPanel(ACanvas);
    const TRect r = PaintRect();
    Fill(ACanvas, r);
    Frame(ACanvas, r);
    const TRect bar = BarRect();
    if (bar.IsEmpty())
        return;
    switch (FGradientStyle) {
    case gtSolid:
        FillRect(ACanvas, bar, clNavy);
        break;
    case gtLeftRight:
    case gtRightLeft: {
        // The opposite direction is the same loop with the two colours exchanged. The range given
        // to GradientColor is the filled part, not the whole panel, so the gradient is squeezed
        // into a short bar rather than cut off.
        const TColor from = FGradientStyle == gtLeftRight ? FColorStart : FColorEnd;
        const TColor to = FGradientStyle == gtLeftRight ? FColorEnd : FColorStart;
        for (int x = bar.Left; x < bar.Right; ++x)
            DrawLine(ACanvas, x, bar.Top, x, bar.Bottom, GradientColor(bar.Left, bar.Right, x, from, to));
        break;
    }
    case gtTopBottom:
    case gtBottomTop: {
        const TColor from = FGradientStyle == gtTopBottom ? FColorStart : FColorEnd;
        const TColor to = FGradientStyle == gtTopBottom ? FColorEnd : FColorStart;
        for (int y = bar.Top; y < bar.Bottom; ++y)
            DrawLine(ACanvas, bar.Left, y, bar.Right, y, GradientColor(bar.Top, bar.Bottom, y, from, to));
        break;
    }
    }
}

// ---- TtvnPopupPanelSettings, TtvnPopupPanel ----

TtvnPopupPanelSettings::TtvnPopupPanelSettings()
{
    // The size is in pixels, so it does not depend on the screen's resolution setting. The text
    // font takes its copy before the font is made bold for the title.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    TextFont.Font = font;
    font.setBold(true);
    TitleFont.Font = font;
}

TtvnPopupPanel::TtvnPopupPanel(QObject *AOwner) : TtvnTextPanel(AOwner)
{
    FPrefixFont.Font = QApplication::font();
    FPrefixFont.Color = clNavy;
}

void TtvnPopupPanel::SetPrefixText(const QString &Value)
{
    if (Value == FPrefixText)
        return;
    FPrefixText = Value;
    Changed(false);
}

void TtvnPopupPanel::SetPrefixFont(const TtvnFont &Value)
{
    if (Value == FPrefixFont)
        return;
    FPrefixFont = Value;
    Changed(false);
}

void TtvnPopupPanel::Popup()
{
    // The popup belongs to the window that holds the bar; a panel that is on no bar uses its own
    // owner instead.
    QObject *owner = Parent() ? static_cast<QObject *>(Parent()->window()) : Owner();
    TfrmStatusBarPopup::Popup(owner, FPopupSettings);
}

void TtvnPopupPanel::DblClick()
{
    // The handler may free the panel (a toast that is dismissed by its own double click).
    const QPointer<TtvnPopupPanel> self(this);
    TtvnTextPanel::DblClick();
    if (self && FPopupSettings.PopupOnDblClick)
        Popup();
}

void TtvnPopupPanel::PaintPanel(QPainter *ACanvas)
{
    // Calls the base panel directly and passes over TtvnTextPanel's painting, which would draw the
    // text a second time.
    TtvnBasePanel::PaintPanel(ACanvas);
    const TRect r = PaintRect();
    if (!Styled()) {
        Fill(ACanvas, r);
        Frame(ACanvas, r);
    }
    TRect text = OffsetTextRect(r);
    if (HasImage()) {
        if (Alignment() == taRightJustify)
            text.Right -= Images()->Width();
        else
            text.Left += Images()->Width();
    }
    if (!text.IsEmpty()) {
        if (!FPrefixText.isEmpty()) {
            DrawPanelText(ACanvas, text, FPrefixText, taLeftJustify, ttNone, Enabled(), FPrefixFont);
            text.Left += QFontMetrics(FPrefixFont.Font, ACanvas->device()).horizontalAdvance(FPrefixText);
        }
        DrawPanelText(ACanvas, text, Text(), Alignment(), TextTruncation(), Enabled(), Font());
    }
    DrawImage(ACanvas, ImageRect());
}

// ---- TtvnCustomStatusBar ----

TtvnCustomStatusBar::TtvnCustomStatusBar(QWidget *AParent) : QWidget(AParent), FSizeGrip(MakeSizeGrip())
{
    // The bar covers every pixel itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The size-grip cursor and the moving hint need mouse moves while no button is pressed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(19);
}

TtvnCustomStatusBar::~TtvnCustomStatusBar()
{
    // Set first, so that nothing below lays out or repaints a bar that is going away, and
    // cancelling the timed text just drops its timer. Each deleted panel takes itself off FPanels
    // through PanelDestroyed, which is what ends the loop.
    FDestroying = true;
    CancelSimpleTextTimed();
    // The bar is the one owner of its panels.
    while (!FPanels.isEmpty())
        delete FPanels.last();
}

void TtvnCustomStatusBar::Repaint()
{
    // update() only schedules the painting, so a row of changes is painted once.
    if (!FDestroying)
        update();
}

void TtvnCustomStatusBar::SetSimplePanel(bool Value)
{
    if (Value == FSimplePanel)
        return;
    FSimplePanel = Value;
    Repaint();
}

void TtvnCustomStatusBar::SetSimpleText(const QString &Value)
{
    if (Value == FSimpleText)
        return;
    FSimpleText = Value;
    // While the panels are shown the simple text is merely stored; SetSimplePanel repaints when it
    // comes into view.
    if (FSimplePanel)
        Repaint();
}

void TtvnCustomStatusBar::SetSimpleAlignment(TAlignment Value)
{
    if (Value == FSimpleAlignment)
        return;
    FSimpleAlignment = Value;
    if (FSimplePanel)
        Repaint();
}

void TtvnCustomStatusBar::SetSimplePanelStyle(TtvnPanelStyle Value)
{
    if (Value == FSimplePanelStyle)
        return;
    FSimplePanelStyle = Value;
    if (FSimplePanel)
        Repaint();
}

void TtvnCustomStatusBar::SetSimpleTextTruncation(TTextTruncation Value)
{
    if (Value == FSimpleTextTruncation)
        return;
    FSimpleTextTruncation = Value;
    Repaint();
}

void TtvnCustomStatusBar::SetUltraFlatColor(TColor Value)
{
    if (Value == FUltraFlatColor)
        return;
    FUltraFlatColor = Value;
    Repaint();
}

void TtvnCustomStatusBar::SetNativeStyle(bool Value)
{
    if (Value == FNativeStyle)
        return;
    FNativeStyle = Value;
    Repaint();
}

void TtvnCustomStatusBar::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Repaint();
}

TtvnBasePanel *TtvnCustomStatusBar::Panel(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FPanels.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FPanels.at(AIndex);
}

// Takes APanel over and returns its index. Null gives -1, and a panel already on this bar keeps
// its place.
int TtvnCustomStatusBar::Add(TtvnBasePanel *APanel)
{
    if (!APanel)
        return -1;
    const qsizetype index = FPanels.indexOf(APanel);
    if (index >= 0)
        return int(index);
    // The former bar must let go first: its Remove gives the panel back to its real owner, and
    // only then is that owner the one remembered below. Otherwise the old bar would be noted as
    // the owner.
    if (APanel->FParent)
        APanel->FParent->Remove(APanel);
    FPanels.append(APanel);
    APanel->FParent = this;
    APanel->FOwnerBeforeBar = APanel->parent();
    APanel->setParent(this);
    UpdatePanelLayout();
    Repaint();
    return int(FPanels.size()) - 1;
}

// Takes a panel off the bar without freeing it. A panel of another bar, or null, is ignored.
void TtvnCustomStatusBar::Remove(TtvnBasePanel *APanel)
{
    if (!APanel || !FPanels.removeOne(APanel))
        return;
    APanel->FParent = nullptr;
    APanel->FRect = TRect();
    APanel->FIsLastPanel = false;
    // Back to the owner it had before the bar took it (none: the caller frees it).
    APanel->setParent(APanel->FOwnerBeforeBar);
    APanel->FOwnerBeforeBar = nullptr;
    if (FHintPanel == APanel)
        FHintPanel = nullptr;
    UpdatePanelLayout();
    Repaint();
}

void TtvnCustomStatusBar::Delete(int AIndex)
{
    // The panel's destructor takes it off the list and starts the new layout. An index out of
    // range raises before anything is freed.
    delete Panel(AIndex);
}

void TtvnCustomStatusBar::Move(int ACurIndex, int ANewIndex)
{
    // Both calls are there for their range check: a bad index raises EListError before the list is
    // touched.
    Panel(ACurIndex);
    Panel(ANewIndex);
    FPanels.move(ACurIndex, ANewIndex);
    UpdatePanelLayout();
    Repaint();
}

void TtvnCustomStatusBar::PanelDestroyed(TtvnBasePanel *APanel)
{
    FPanels.removeAll(APanel);
    if (FDestroying)
        return;
    UpdatePanelLayout();
    Repaint();
}

void TtvnCustomStatusBar::SetLoading(bool AValue)
{
    if (AValue == FLoading)
        return;
    FLoading = AValue;
    // The layouts held back while loading are made up for by this single one.
    if (!FLoading) {
        UpdatePanelLayout();
        Repaint();
    }
}

// Gives each visible panel its rectangle, from left to right. What the fixed widths leave of the
// bar is divided among the full-width panels, and the first of them also takes the remainder. On a
// bar 301 wide with panels of 100, 50 and 50, the last two full-width, 101 pixels are left: the
// widths become 100, 101 and 100.
void TtvnCustomStatusBar::UpdatePanelLayout()
{
    if (FLoading || FDestroying)
        return;
    const int clientWidth = width();
    const int clientHeight = height();
    int fixed = 0;
    int fullWidthCount = 0;
    for (const TtvnBasePanel *panel : FPanels)
        if (panel->FVisible) {
            fixed += panel->FWidth;
            if (panel->FFullWidth)
                ++fullWidthCount;
        }
    int extra = 0;
    int remainder = 0;
    if (fullWidthCount > 0) {
        // With too little room the difference is negative and the full-width panels shrink.
        // Division and remainder both round toward zero, so the shares still add up: at width 165
        // the same three panels get 100, 32 and 33.
        extra = (clientWidth - fixed) / fullWidthCount;
        remainder = (clientWidth - fixed) % fullWidthCount;
    }
    int x = 0;
    bool firstFullWidth = true;
    for (qsizetype i = 0; i < FPanels.size(); ++i) {
        TtvnBasePanel *panel = FPanels.at(i);
        panel->FIsLastPanel = i == FPanels.size() - 1;
        if (!panel->FVisible) {
            // An empty rectangle keeps a hidden panel from being painted or found by PanelAt.
            panel->FRect = TRect();
            continue;
        }
        int w = panel->FWidth;
        if (panel->FFullWidth) {
            w += extra;
            if (firstFullWidth) {
                w += remainder;
                firstFullWidth = false;
            }
        }
        // A panel shrunk below zero takes no room, so the next one does not start to the left of
        // it.
        const int right = w < 0 ? x : x + w;
        // The inset leaves one pixel free round each panel, two between neighbours.
        panel->FRect = TRect(x, 0, right, clientHeight).Inflated(-1, -1);
        x = right;
    }
}

void TtvnCustomStatusBar::ScaleBy(int AM, int AD)
{
    if (AD == 0)
        return;
    setFixedHeight(tvn::MulDiv(height(), AM, AD));
    // The widths are written directly, not through SetWidth, which would lay out the bar again for
    // each panel. One layout follows when all are scaled.
    for (TtvnBasePanel *panel : FPanels)
        panel->FWidth = tvn::MulDiv(panel->FWidth, AM, AD);
    UpdatePanelLayout();
    Repaint();
}

// Scales the bar from its former resolution to the new one: from 96 to 144 a panel 50 wide becomes
// 75. The factor comes from the last value set, so the steps build on each other.
void TtvnCustomStatusBar::SetPixelsPerInch(int AValue)
{
    if (AValue <= 0 || AValue == FPixelsPerInch)
        return;
    const int old = FPixelsPerInch;
    FPixelsPerInch = AValue;
    ScaleBy(AValue, old);
}

void TtvnCustomStatusBar::ShowSimpleTextTimed(const QString &AText, int ATime)
{
    // The text to restore is the one shown before the first of a row of timed texts.
    const bool pending = FSimpleTextTimer != nullptr;
    if (pending) {
        FSimpleTextTimer->stop();
        delete FSimpleTextTimer;
        FSimpleTextTimer = nullptr;
    }
    if (!pending)
        FStoredSimpleText = FSimpleText;
    SetSimpleText(AText);
    SetSimplePanel(true);
    FSimpleTextTimer = new QTimer(this);
    FSimpleTextTimer->setSingleShot(true);
    FSimpleTextTimer->setInterval(std::max(ATime, 0));
    const quint64 generation = NextGeneration();
    FSimpleTextTimer->setProperty("generation", generation);
    // The tick does not restore the text itself: that deletes the timer, which must not happen
    // while the timer is still sending its signal. The posted event does it afterwards.
    connect(FSimpleTextTimer, &QTimer::timeout, this,
            [this, generation] { QCoreApplication::postEvent(this, new TTimedTextEvent(generation)); });
    FSimpleTextTimer->start();
}

// Ends a timed text early or on time and brings the panels and the stored text back. Without a
// pending timed text it does nothing, so the user's own simple text is left alone.
void TtvnCustomStatusBar::CancelSimpleTextTimed()
{
    if (!FSimpleTextTimer)
        return;
    FSimpleTextTimer->stop();
    delete FSimpleTextTimer;
    FSimpleTextTimer = nullptr;
    if (FDestroying)
        return;
    SetSimplePanel(false);
    SetSimpleText(FStoredSimpleText);
}

// The grip shows only on a bar placed directly in a top-level window that can change its size and
// is neither maximised nor minimised. Equal minimum and maximum sizes count as a fixed window.
bool TtvnCustomStatusBar::SizeGripVisible() const
{
    if (!FShowSizeGrip)
        return false;
    const QWidget *form = parentWidget();
    if (!form || !form->isWindow())
        return false;
    const bool sizeable = form->minimumSize() != form->maximumSize()
                       && !form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
    return sizeable && !form->isMaximized() && !form->isMinimized();
}

bool TtvnCustomStatusBar::InSizeGrip(const QPoint &APoint) const
{
    return SizeGripVisible() && APoint.x() >= width() - 14 && rect().contains(APoint);
}

// Paints the whole bar on any canvas: the ground, then the simple text or the panels, and the size
// grip last so that it lies over the last panel.
void TtvnCustomStatusBar::PaintTo(QPainter *ACanvas)
{
    if (!ACanvas)
        return;
    const TRect client(0, 0, width(), height());
    if (FNativeStyle) {
        ACanvas->fillRect(client.ToQRect(), palette().window());
        QStyleOption option;
        option.initFrom(this);
        option.rect = client.ToQRect();
        style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, ACanvas, this);
    } else {
        FillRect(ACanvas, client, FColor);
    }
    if (FSimplePanel) {
        const TRect r = client.Inflated(-1, -1);
        DrawPanelFrame(ACanvas, r, FSimplePanelStyle, FUltraFlatColor);
        DrawPanelText(ACanvas, r, FSimpleText, FSimpleAlignment, FSimpleTextTruncation, isEnabled(),
                      TtvnFont{font(), clWindowText});
    } else {
        // The loop runs over a copy of the list, so a PaintPanel that changes the bar's panels
        // does not upset it. Saving and restoring round each panel keeps its pen and font from
        // reaching the next.
        for (TtvnBasePanel *panel : QList<TtvnBasePanel *>(FPanels))
            if (panel->FVisible && !panel->FRect.IsEmpty()) {
                ACanvas->save();
                panel->PaintPanel(ACanvas);
                ACanvas->restore();
            }
    }
    if (SizeGripVisible()) {
        if (FNativeStyle) {
            QStyleOptionSizeGrip option;
            option.initFrom(this);
            option.rect = QRect(client.Width() - 16, 0, 16, client.Height());
            option.corner = Qt::BottomRightCorner;
            style()->drawControl(QStyle::CE_SizeGrip, &option, ACanvas, this);
        } else {
            ACanvas->drawImage(width() - 14, height() - 14, FSizeGrip);
        }
    }
}

void TtvnCustomStatusBar::paintEvent(QPaintEvent *)
{
    // Painted off-screen first, so panels never flicker while they are drawn one by one.
    const qreal ratio = devicePixelRatioF();
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    {
        // The block ends this painter before the image is drawn to the screen; an image should not
        // be read while a painter is still active on it.
        QPainter painter(&image);
        PaintTo(&painter);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TtvnCustomStatusBar::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The ticker pictures are made to the size of their panels, so the new rectangles must be
    // there first. An inactive ticker gets its picture when it is switched on.
    UpdatePanelLayout();
    for (TtvnBasePanel *panel : FPanels)
        if (auto *ticker = qobject_cast<TtvnNewsTickerPanel *>(panel))
            if (ticker->Active())
                ticker->PrepareTicker();
    Repaint();
}

// Right and bottom edges do not belong to a panel. The free pixel round the panels belongs to none
// either, so a click there counts as one on the bar.
TtvnBasePanel *TtvnCustomStatusBar::PanelAt(const QPoint &APoint) const
{
    for (TtvnBasePanel *panel : FPanels) {
        const TRect &r = panel->FRect;
        if (APoint.x() >= r.Left && APoint.x() < r.Right && APoint.y() >= r.Top && APoint.y() < r.Bottom)
            return panel;
    }
    return nullptr;
}

// Empty when there is no panel at the point or its hint is off. A text that is not empty thus
// means that a panel was found, and the callers use the panel's rectangle on the strength of that.
QString TtvnCustomStatusBar::HintAt(const QPoint &APoint) const
{
    const TtvnBasePanel *panel = PanelAt(APoint);
    return panel && panel->FShowHint ? panel->FHint : QString();
}

void TtvnCustomStatusBar::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton && InSizeGrip(AEvent->position().toPoint())) {
        // A press on the grip hands the mouse to the system's resizing and is not noted in
        // FClicked, so it does not become a click.
        releaseMouse();
        RequestSystemResize();
        AEvent->accept();
        return;
    }
    if (AEvent->button() == Qt::LeftButton)
        FClicked = true;
    QWidget::mousePressEvent(AEvent);
}

void TtvnCustomStatusBar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    if (AEvent->button() == Qt::LeftButton && FClicked) {
        // Cleared before the handler runs, so a handler that lets other events through does not
        // find a click still open. The click goes to the panel under the release, even when the
        // button was pressed over another. A release outside the bar is no click.
        FClicked = false;
        if (rect().contains(pos)) {
            if (TtvnBasePanel *panel = PanelAt(pos))
                panel->Click();
            else
                OnClick(this);
            return;
        }
    }
    QWidget::mouseReleaseEvent(AEvent);
}

void TtvnCustomStatusBar::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(AEvent);
        return;
    }
    // The release that follows is not another click.
    FClicked = false;
    if (TtvnBasePanel *panel = PanelAt(AEvent->position().toPoint()))
        panel->DblClick();
    else
        OnDblClick(this);
}

void TtvnCustomStatusBar::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    if (InSizeGrip(pos))
        setCursor(Qt::SizeFDiagCursor);
    else
        unsetCursor();
    // The hint follows the mouse from panel to panel.
    TtvnBasePanel *panel = PanelAt(pos);
    // Only a hint that is already showing is changed here; the first one comes with the ToolTip
    // event after the mouse has rested.
    if (panel != FHintPanel && QToolTip::isVisible()) {
        FHintPanel = panel;
        const QString hint = HintAt(pos);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(AEvent->globalPosition().toPoint(), hint, this, panel->FRect.ToQRect(), 15000);
    }
    QWidget::mouseMoveEvent(AEvent);
}

void TtvnCustomStatusBar::contextMenuEvent(QContextMenuEvent *AEvent)
{
    TtvnBasePanel *panel = PanelAt(AEvent->pos());
    if (!panel) {
        QWidget::contextMenuEvent(AEvent);
        return;
    }
    bool handled = false;
    // The handler may free the panel, so its menu is looked up only if the panel still exists and
    // the handler has not reported the request as handled.
    const QPointer<TtvnBasePanel> guard(panel);
    panel->ContextPopup(AEvent->pos(), handled);
    if (!handled && guard && guard->PopupMenu())
        guard->PopupMenu()->popup(mapToGlobal(AEvent->pos()));
    AEvent->accept();
}

void TtvnCustomStatusBar::enterEvent(QEnterEvent *AEvent)
{
    QWidget::enterEvent(AEvent);
    OnMouseEnter(this);
}

void TtvnCustomStatusBar::leaveEvent(QEvent *AEvent)
{
    QWidget::leaveEvent(AEvent);
    unsetCursor();
    OnMouseLeave(this);
}

bool TtvnCustomStatusBar::event(QEvent *AEvent)
{
    if (AEvent->type() == CTimedTextEvent) {
        // A tick of a timer that a newer timed text replaced changes nothing.
        const auto *timed = static_cast<TTimedTextEvent *>(AEvent);
        if (FSimpleTextTimer && FSimpleTextTimer->property("generation").toULongLong() == timed->Generation)
            CancelSimpleTextTimed();
        return true;
    }
    if (AEvent->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(AEvent);
        TtvnBasePanel *panel = PanelAt(help->pos());
        FHintPanel = panel;
        const QString hint = HintAt(help->pos());
        if (hint.isEmpty()) {
            QToolTip::hideText();
            // An ignored tooltip event goes on to the parent widget, which can show a hint of its
            // own.
            AEvent->ignore();
        } else {
            QToolTip::showText(help->globalPos(), hint, this, panel->FRect.ToQRect(), 15000);
        }
        return true;
    }
    return QWidget::event(AEvent);
}

// Asks the window system to resize the window by its bottom-right corner. False when the window
// has no native handle yet or the platform does not support it.
bool TtvnCustomStatusBar::RequestSystemResize()
{
    QWidget *form = window();
    if (!form || !form->windowHandle())
        return false;
    return form->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
}

// ---- registration ----

void RegisterPanelClass(const QMetaObject *APanelClass)
{
    if (!APanelClass)
        return;
    // A class registered twice is listed once and keeps its first place; PanelClasses returns the
    // list in this order.
    if (!PanelClassList().contains(APanelClass))
        PanelClassList().append(APanelClass);
    RegisterComponentClass(APanelClass);
}

QList<const QMetaObject *> PanelClasses()
{
    return PanelClassList();
}

// Makes the panel classes that can be created known. The base classes TtvnBasePanel and
// TtvnBaseTimerPanel are not among them.
void RegisterStatusBarPanelClasses()
{
    RegisterPanelClass(&TtvnTextPanel::staticMetaObject);
    RegisterPanelClass(&TtvnGlyphPanel::staticMetaObject);
    RegisterPanelClass(&TtvnDateTimePanel::staticMetaObject);
    RegisterPanelClass(&TtvnNewsTickerPanel::staticMetaObject);
    RegisterPanelClass(&TtvnProgressPanel::staticMetaObject);
    RegisterPanelClass(&TtvnPopupPanel::staticMetaObject);
}
