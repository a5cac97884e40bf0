/*
 * Draws menus, tool bars, tiles and outlook-bar parts with gradients whose colours depend on one
 * of five schemes. The constructor turns the scheme name into FSchemeIndex, and the colour getters
 * look that index up in small tables. The Paint methods build on one another: root items in
 * sub-item mode hand over to the plain menu item methods, those start with PaintSpine, and
 * highlights come from PaintSelection. Backgrounds go down before highlights, and highlights
 * before text and images, so the order of calls inside a method matters.
 */
#include "tvnThemeTervane.h"

#include "tvnMenuEditorEx.h"
#include "tvnMenuUtils.h"
#include "tvnText.h"
#include "tvnToolBar.h"

#include <QFont>
#include <QPainter>

QString TtvnThemeTervaneClass::ColorScheme(int AIndex) const
{
    static const char *const names[] = {"Blue", "Black", "Silver", "Green", "Gray"};
    // The bound matches the five names. It has to change together with ColorSchemesCount and with
    // the colour tables below, which are indexed by the same number.
    if (AIndex < 0 || AIndex > 4)
        return QString();
    return QString::fromLatin1(names[AIndex]);
}

std::unique_ptr<TtvnTheme> TtvnThemeTervaneClass::Create(const QString &AActiveColorScheme) const
{
    return std::make_unique<TtvnThemeTervane>(AActiveColorScheme);
}

const TtvnThemeClass &TtvnThemeTervane::ClassObject()
{
    static const TtvnThemeTervaneClass cls;
    return cls;
}

// The name is resolved once, against this class's own scheme list even when a descendant that
// inherits the constructor is being built. An index outside 0 to 4 makes the colour getters answer
// clNone.
TtvnThemeTervane::TtvnThemeTervane(const QString &AActiveColorScheme)
    : TtvnTheme(AActiveColorScheme), FSchemeIndex(TtvnThemeTervane::ClassObject().ColorSchemeIndex(AActiveColorScheme))
{
}

int TtvnThemeTervane::MenuItemHeight(QPainter *ACanvas, QObject *AItem)
{
    // A null item fails each of these casts and so ends with height 0.
    if (qobject_cast<TtvnSeparatorMenuItemEx *>(AItem))
        return Scaled(ACanvas, 2);
    if (qobject_cast<TtvnMenuItemEx *>(AItem) || qobject_cast<TtvnSubMenuItemEx *>(AItem))
        return Scaled(ACanvas, 22);
    return 0;
}

int TtvnThemeTervane::MenuSpineWidth(QPainter *ACanvas, TCustomImageList *)
{
    // The image list plays no part, so the spine has the same width with or without images. Text,
    // glyphs and separators take their left offset from this value.
    return Scaled(ACanvas, 22);
}

TColor TtvnThemeTervane::GetSelectionColor(int AIndex)
{
    // Three gradient stops: PaintSelection runs from 0 to 1 in the upper part of its innermost
    // layer and from 1 to 2 in the lower part.
    if (AIndex < 0 || AIndex > 2)
        return clNone;
    switch (FSchemeIndex) {
    case 0: case 1: case 2: {
        static const TColor c[] = {0xB2F1F9, 0x8AE4FD, 0xDFFCFC};
        return c[AIndex];
    }
    case 3: {
        // Two of the stops are computed by LightenColor, so this table is built on each call
        // instead of being kept as a static one.
        const TColor c[] = {0xB6DDD1, LightenColor(0x46B77B, 20), LightenColor(0xB6DDD1, 20)};
        return c[AIndex];
    }
    case 4: {
        static const TColor c[] = {0xFFFFFF, 0xC3C3C3, 0xE7E3E0};
        return c[AIndex];
    }
    default:
        return clNone;
    }
}

TColor TtvnThemeTervane::GetBackGroundColor()
{
    // The five schemes share one background colour.
    return FSchemeIndex >= 0 && FSchemeIndex <= 4 ? TColor(0xE7E3E0) : clNone;
}

TColor TtvnThemeTervane::TextColor(bool AEnabled) const
{
    // The scheme is tested before AEnabled, so an unknown scheme gives clNone for disabled text
    // too.
    if (FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (!AEnabled)
        return clBtnShadow;
    static const TColor c[] = {0x6E1500, 0x5C534C, 0x464646, 0x464646, 0x464646};
    return c[FSchemeIndex];
}

TColor TtvnThemeTervane::SelectionOuterColor(int AIndex)
{
    // Indexes 0 and 1 are the ends of the upper half's gradient, 2 and 3 those of the lower
    // half's.
    if (AIndex < 0 || AIndex > 3 || FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (FSchemeIndex <= 2) {
        static const TColor c[] = {0x99CEDB, 0x77A8C1, 0x76A7C0, 0xB3D0D7};
        return c[AIndex];
    }
    // Green and Gray have three stops for four indexes, so the middle one serves twice: the upper
    // half runs 0 to 1, the lower 1 to 2, and they meet in the same colour.
    static const int map[] = {0, 1, 1, 2};
    return GetSelectionColor(map[AIndex]);
}

TColor TtvnThemeTervane::SelectionInnerColor(int AIndex)
{
    // Indexed like SelectionOuterColor. In Green and Gray both methods map to the same stops, so
    // the two layers differ in their extent but not in their colours.
    if (AIndex < 0 || AIndex > 3 || FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (FSchemeIndex <= 2) {
        static const TColor c[] = {0xFBFFFF, 0xE3F9FF, 0xC9F2FF, 0xB5F8FF};
        return c[AIndex];
    }
    static const int map[] = {0, 1, 1, 2};
    return GetSelectionColor(map[AIndex]);
}

TColor TtvnThemeTervane::SelectionCornerColor(int AIndex)
{
    // Index 0 is for the two top corner pixels, index 1 for the two bottom ones.
    if (AIndex < 0 || AIndex > 1 || FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (FSchemeIndex <= 2) {
        static const TColor c[] = {0xEEF9FB, 0xA2ECF6};
        return c[AIndex];
    }
    static const int map[] = {1, 0};
    return GetSelectionColor(map[AIndex]);
}

TColor TtvnThemeTervane::TileGradientColor(int AIndex) const
{
    // Index 0 starts the tile's gradient and index 1 ends it. Blue, Black and Silver share one
    // pair, Green and Gray another.
    if (AIndex < 0 || AIndex > 1 || FSchemeIndex < 0 || FSchemeIndex > 4)
        return clNone;
    if (FSchemeIndex <= 2) {
        static const TColor c[] = {0xEEF9FB, 0xA2ECF6};
        return c[AIndex];
    }
    static const TColor c[] = {0x19B47F, 0x209C5B};
    return c[AIndex];
}

// The outlook-bar tables name Blue, Black and Silver; Green and Gray take Silver's.
namespace {
TColor OutlookEntry(int scheme, const TColor (&table)[3])
{
    // The range test must come first, since a negative scheme would pass the test for 2 below and
    // read before the table. Scheme 4 reads entry 2.
    if (scheme < 0 || scheme > 4)
        return clNone;
    return table[scheme <= 2 ? scheme : 2];
}
} // namespace

TColor TtvnThemeTervane::OutlookSplitterLineColor() const
{
    static const TColor t[3] = {0xCF9365, 0x74706F, 0x5C534C};
    return OutlookEntry(FSchemeIndex, t);
}

TColor TtvnThemeTervane::OutlookSplitterGradientStart() const
{
    static const TColor t[3] = {0xFFEFE3, 0xBFA7A8, 0xF2F1F0};
    return OutlookEntry(FSchemeIndex, t);
}

TColor TtvnThemeTervane::OutlookSplitterGradientEnd() const
{
    static const TColor t[3] = {0xFFD6B6, 0x977677, 0xCEC8C3};
    return OutlookEntry(FSchemeIndex, t);
}

TColor TtvnThemeTervane::OutlookHeaderTextColor() const
{
    static const TColor t[3] = {0x8B4215, 0x8B4215, 0x000000};
    return OutlookEntry(FSchemeIndex, t);
}

// ---- painting ----

namespace {

int Mid(int A, int B)
{
    // Integer division drops the half: Mid(10, 31) is 20.
    return (A + B) / 2;
}

int CaptionHeight(QPainter *ACanvas, const TtvnItemPaintData &APaintData)
{
    // The sample text has a tall letter and a descender, so the height does not vary with the
    // caption. Hidden captions give 0, which lets the image centre in the whole item.
    return APaintData.ShowMenuCaptions ? TextHeight(ACanvas, QStringLiteral("Wp")) + 2 : 0;
}

// The office-style themes draw images only from their own kind of image list.
TcxImageList *OfficeImages(const TtvnItemPaintData &APaintData)
{
    if (!APaintData.Images || !APaintData.ShowMenuImages || APaintData.ImageIndex < 0)
        return nullptr;
    // A list of another class also yields null, so callers have one test for having nothing to
    // draw.
    return qobject_cast<TcxImageList *>(APaintData.Images);
}

} // namespace

void TtvnThemeTervane::PaintSpine(QPainter *ACanvas, const TRect &ARect, TCustomImageList *AImages)
{
    TRect s = ARect;
    // The width is counted from the left edge and is not clipped to ARect.
    s.Right = s.Left + MenuSpineWidth(ACanvas, AImages);
    FillRect(ACanvas, s, clWindow);
    if (s.IsEmpty())
        return;
    // The two edge lines lie side by side, the second just past the strip: a strip from 0 to 22
    // gets them at 21 and 22.
    DrawLine(ACanvas, s.Right - 1, s.Top, s.Right - 1, s.Bottom, 0xE6E3E1);
    DrawLine(ACanvas, s.Right, s.Top, s.Right, s.Bottom, 0xF5F5F5);
}

void TtvnThemeTervane::PaintSelection(QPainter *ACanvas, const TRect &ARect)
{
    if (!ACanvas || ARect.IsEmpty())
        return;
    // Green and Gray are drawn over the full height and without the corner pixels.
    const bool plain = FSchemeIndex == 3 || FSchemeIndex == 4;
    TRect c = ARect;
    if (!plain)
        c.Bottom -= 1;
    // Taken from ARect, not from the shrinking c, so the outer two layers split at the same
    // height. For a top of 0 and a bottom of 22 that is 11.
    const int m = Mid(ARect.Top, ARect.Bottom);
    auto corners = [&](const TRect &R, TColor ATop, TColor ABottom) {
        // Shrinking can leave nothing of a very small rectangle, and then there are no corners to
        // paint.
        if (R.IsEmpty())
            return;
        FillRect(ACanvas, TRect(R.Left, R.Top, R.Left + 1, R.Top + 1), ATop);
        FillRect(ACanvas, TRect(R.Right - 1, R.Top, R.Right, R.Top + 1), ATop);
        FillRect(ACanvas, TRect(R.Left, R.Bottom - 1, R.Left + 1, R.Bottom), ABottom);
        FillRect(ACanvas, TRect(R.Right - 1, R.Bottom - 1, R.Right, R.Bottom), ABottom);
    };
    GradientFill(ACanvas, TRect(c.Left, c.Top, c.Right, m), SelectionOuterColor(0), SelectionOuterColor(1), gdVertical);
    GradientFill(ACanvas, TRect(c.Left, m, c.Right, c.Bottom), SelectionOuterColor(2), SelectionOuterColor(3), gdVertical);
    if (!plain)
        corners(c, 0xFAFAFA, 0xFAFAFA);
    // Each layer is one pixel smaller on all sides and covers the middle of the one before, so the
    // layers must be painted from the outside in.
    c = c.Inflated(-1, -1);
    GradientFill(ACanvas, TRect(c.Left, c.Top, c.Right, m), SelectionInnerColor(0), SelectionInnerColor(1), gdVertical);
    GradientFill(ACanvas, TRect(c.Left, m, c.Right, c.Bottom), SelectionInnerColor(2), SelectionInnerColor(3), gdVertical);
    if (!plain)
        corners(c, SelectionCornerColor(0), SelectionCornerColor(1));
    c = c.Inflated(-1, -1);
    // The innermost layer splits at 40 percent of the full height instead of at the middle: for 0
    // to 22, 8.8 rounds to 9.
    const int s = tvn::RoundEven(ARect.Top + (ARect.Bottom - ARect.Top) * 0.4);
    GradientFill(ACanvas, TRect(c.Left, c.Top, c.Right, s), GetSelectionColor(0), GetSelectionColor(1), gdVertical);
    GradientFill(ACanvas, TRect(c.Left, s, c.Right, c.Bottom), GetSelectionColor(1), GetSelectionColor(2), gdVertical);
}

void TtvnThemeTervane::PaintMenuBackGround(QPainter *ACanvas, TRect ARect, QObject *AtvnMenuViewer, int ARows)
{
    // The kind of viewer picks the background: pop-up menus get the window colour, tool bars the
    // scheme's colour, and other viewers one gradient per row.
    if (qobject_cast<TtvnPopupView *>(AtvnMenuViewer)) {
        FillRect(ACanvas, ARect, clWindow);
        return;
    }
    // No platform style paints tool bars here, so they take the plain background colour.
    if (qobject_cast<TtvnToolBar *>(AtvnMenuViewer)) {
        FillRect(ACanvas, ARect, GetBackGroundColor());
        return;
    }
    // Keeps the division below from dividing by zero.
    if (ARows <= 0)
        return;
    // The gradient starts afresh in each band: 66 pixels over 3 rows give bands at 0, 22 and 44.
    const int band = (ARect.Bottom - ARect.Top) / ARows;
    for (int i = 0; i < ARows; ++i)
        GradientFill(ACanvas, TRect(ARect.Left, ARect.Top + i * band, ARect.Right, ARect.Top + (i + 1) * band), 0xFFFFFF,
                     0xE7E3E0, gdVertical);
}

void TtvnThemeTervane::PaintMenuBorder(QPainter *ACanvas, TRect ARect)
{
    FrameRect(ACanvas, ARect, 0xAEA9A6);
    // The second frame sits one pixel inside the first, in step with the border width of 2 that
    // the theme reports.
    FrameRect(ACanvas, ARect.Inflated(-1, -1), 0xF5F5F5);
}

void TtvnThemeTervane::PaintColumnSeparator(QPainter *ACanvas, TRect ARect)
{
    DrawLine(ACanvas, ARect.Left, ARect.Top, ARect.Left, ARect.Bottom, 0xC5C5C5);
    DrawLine(ACanvas, ARect.Right, ARect.Top, ARect.Right, ARect.Bottom, 0xF5F5F5);
}

void TtvnThemeTervane::PaintEmptyMenuSpace(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    if (APaintData.ItemRect.IsEmpty())
        return;
    // Drawn with the same width as beside the items, so the strip continues without a step.
    PaintSpine(ACanvas, APaintData.ItemRect, APaintData.Images);
}

void TtvnThemeTervane::PaintMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    // The spine comes first because the highlight covers the whole item, spine included.
    PaintSpine(ACanvas, r, APaintData.Images);
    // A disabled item gets no highlight even while it is selected.
    if (APaintData.Selected && APaintData.Enabled)
        PaintSelection(ACanvas, r);
    const int spine = MenuSpineWidth(ACanvas, APaintData.Images);
    TRect n = r;
    n.Left = r.Left + spine + Scaled(ACanvas, 4);
    TRect c = n;
    const TColor text = TextColor(APaintData.Enabled);
    if (APaintData.ShowMenuNumbers) {
        // The width of a two-character sample is reserved whatever the number is, so captions line
        // up from item to item; the number itself is right-aligned in it.
        n.Right = n.Left + TextWidth(ACanvas, QStringLiteral("XX."));
        DrawMenuText(ACanvas, n, QString::number(APaintData.MenuNumber) + QLatin1Char('.'),
                     tfNoPrefix | tfSingleLine | tfVCenter | tfRight, text);
        c.Left = n.Right + 4;
    }
    DrawMenuText(ACanvas, c, APaintData.Caption, tfNoPrefix | tfSingleLine | tfVCenter, text);
    if (TcxImageList *images = OfficeImages(APaintData)) {
        // The glyph box is the item's own spine, also in a later column.
        const TRect box(r.Left, r.Top, r.Left + spine, r.Bottom);
        // The height serves as both sides of a square. A height of 16 in a box of 22 by 22 leaves
        // 3 pixels on each side.
        const int side = images->Height();
        const QRect glyph(box.Left + (box.Width() - side) / 2, box.Top + (box.Height() - side) / 2, side, side);
        images->DrawStretched(ACanvas, glyph, APaintData.ImageIndex, APaintData.Enabled);
    }
}

void TtvnThemeTervane::PaintSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    // PaintMenuItem makes the null and empty checks for itself but reports nothing back, so they
    // are repeated before the arrow is drawn.
    PaintMenuItem(ACanvas, APaintData);
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    const int size = Scaled(ACanvas, 4);
    // The arrow starts one size above the middle of the item.
    DrawArrow(ACanvas, sdRight, QPoint(r.Right - Scaled(ACanvas, 11), Mid(r.Top, r.Bottom) - size), size,
              APaintData.Enabled ? 0xC57E6A : 0x87807D);
}

void TtvnThemeTervane::PaintSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    PaintSpine(ACanvas, r, APaintData.Images);
    // From the item's own spine, so a separator in a later column stays in its column.
    const int x = r.Left + MenuSpineWidth(ACanvas, APaintData.Images) + Scaled(ACanvas, 4);
    // Starts at the x where PaintMenuItem begins its text, so the spine stays unbroken.
    DrawLine(ACanvas, x, r.Top, r.Right, r.Top, 0xC5C5C5);
}

void TtvnThemeTervane::PaintRootImage(QPainter *ACanvas, const TtvnItemPaintData &APaintData, int AShift,
                                      int ACaptionHeight)
{
    // Accepts any image list class, unlike OfficeImages.
    TCustomImageList *images = APaintData.Images;
    if (!images || !APaintData.ShowMenuImages)
        return;
    const TRect &r = APaintData.ItemRect;
    const int x = Mid(r.Left, r.Right) - images->Width() / 2 - AShift;
    // Centres the image in the part above the caption. For an item from 0 to 50, a caption height
    // of 15 and an image 32 high, this is 17 - 16 = 1.
    const int y = (r.Top + r.Bottom - ACaptionHeight) / 2 - images->Height() / 2;
    images->Draw(ACanvas, x, y, APaintData.ImageIndex, true);
}

void TtvnThemeTervane::PaintRootMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        // The caption height goes to PaintRootImage, which keeps the image clear of the text.
        const int h = CaptionHeight(ACanvas, APaintData);
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        // The text keeps 4 pixels from the edges and sits at the bottom.
        DrawMenuText(ACanvas, r.Inflated(-4, -4), APaintData.Caption, tfNoPrefix | tfSingleLine | tfBottom | tfCenter,
                     TextColor(APaintData.Enabled));
        PaintRootImage(ACanvas, APaintData, 0, h);
        break;
    }
    case priAsMenu:
        break;
    }
}

void TtvnThemeTervane::PaintRootSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    const TColor text = TextColor(APaintData.Enabled);
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintSubMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        const int h = CaptionHeight(ACanvas, APaintData);
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        DrawMenuText(ACanvas, TRect(r.Left, r.Bottom - h - 3, r.Right, r.Bottom - 3), APaintData.Caption,
                     tfNoPrefix | tfSingleLine | tfCenter, text);
        // Moving the image 8 pixels to the left makes room for the triangle on its right.
        PaintRootImage(ACanvas, APaintData, 8, h);
        const int c = (r.Top + r.Bottom - h) / 2;
        // The triangle's right corner. For an item from 0 to 60 and an image 32 wide, the image
        // covers 6 to 38 and the triangle 48 to 54. Without an image list the triangle ends at the
        // item's centre.
        const int x = Mid(r.Left, r.Right) + (APaintData.Images ? APaintData.Images->Width() / 2 + 8 : 0);
        FillTriangle(ACanvas, QPoint(x - 6, c - 2), QPoint(x, c - 2), QPoint(x - 3, c + 1), text);
        break;
    }
    case priAsMenu:
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        DrawMenuText(ACanvas, r, APaintData.Caption, tfNoPrefix | tfSingleLine | tfVCenter | tfCenter, text);
        break;
    }
}

void TtvnThemeTervane::PaintRootSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintSeparatorMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        const int x = Mid(r.Left, r.Right);
        // The line stops 2 pixels short of the top and bottom and uses the enabled text colour
        // whatever the item's state.
        DrawLine(ACanvas, x, r.Top + 2, x, r.Bottom - 2, TextColor(true));
        break;
    }
    case priAsMenu:
        break;
    }
}

void TtvnThemeTervane::PaintToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    const TColor text = TextColor(APaintData.Enabled);
    // The item is cut into parts: d is the 12-pixel arrow part on the right, g what remains, and k
    // the caption strip at the bottom of g.
    TRect g = r;
    // Painted before g is narrowed, so the highlight also covers the arrow part.
    if ((APaintData.Selected || APaintData.Down) && APaintData.Enabled)
        PaintSelection(ACanvas, g);
    TRect d;
    if (APaintData.HasDropDownMenu) {
        d = TRect(r.Right - 12, r.Top, r.Right, r.Bottom);
        g.Right = r.Right - 12;
    }
    TRect k = g;
    if (APaintData.ShowMenuCaptions) {
        // The strip is as high as the sample text plus 2. Its top later ends the image area.
        k.Top = g.Bottom - TextHeight(ACanvas, QStringLiteral("Wp")) - 2;
        k.Left += 2;
        k.Right -= 2;
        DrawMenuText(ACanvas, k, APaintData.Caption, tfEndEllipsis | tfNoPrefix | tfSingleLine | tfCenter, text);
    }
    if (APaintData.HasDropDownMenu) {
        if (APaintData.Selected && APaintData.Enabled) {
            DrawLine(ACanvas, d.Left, r.Top + 1, d.Left, r.Bottom - 1, clBtnShadow);
            const int m = Mid(d.Top, d.Bottom);
            // A one-pixel light edge beside the divider, split at the middle like the highlight.
            // Its stops equal the inner colours of Blue, Black and Silver and are used here in
            // every scheme.
            GradientFill(ACanvas, TRect(d.Left + 1, d.Top + 1, d.Left + 2, m), 0xFBFFFF, 0xE3F9FF, gdVertical);
            GradientFill(ACanvas, TRect(d.Left + 1, m, d.Left + 2, d.Bottom - 2), 0xC9F2FF, 0xB5F8FF, gdVertical);
        }
        // Centred in the arrow part wherever the item lies.
        DrawArrow(ACanvas, sdDown, QPoint(d.Left + 3, d.Top + (d.Bottom - d.Top - 3) / 2), 3, clBlack);
    }
    if (TcxImageList *images = OfficeImages(APaintData)) {
        TRect area = g;
        if (APaintData.ShowMenuCaptions)
            area.Bottom = k.Top;
        int w = images->Width(), h = images->Height();
        // A square image is scaled to the area's height, so 16 by 16 in an area 30 high becomes 30
        // by 30. Other images keep their own size.
        if (w == h)
            w = h = area.Height();
        const QRect glyph(area.Left + (area.Width() - w) / 2, area.Top + (area.Height() - h) / 2, w, h);
        // With an item hardly higher than its caption no image area is left, and the image is
        // skipped.
        if (!area.IsEmpty())
            images->DrawStretched(ACanvas, glyph, APaintData.ImageIndex, APaintData.Enabled);
    }
}

void TtvnThemeTervane::PaintSeparatorToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    // The cast gives null for a missing tool bar or another class, and then the background is left
    // as it is.
    if (auto *bar = qobject_cast<TtvnMenuViewer *>(APaintData.Toolbar))
        if (bar->DrawOwnBackground())
            PaintMenuBackGround(ACanvas, r, bar, 1);
    // Halfway across the item, wherever the item lies.
    const int x = r.Left + (r.Right - r.Left) / 2;
    // A dark and a light line next to each other look like a groove. For an item from 40 to 48
    // they stand at 43 and 44.
    DrawLine(ACanvas, x - 1, r.Top, x - 1, r.Bottom, clBtnShadow);
    DrawLine(ACanvas, x, r.Top, x, r.Bottom, clBtnHighlight);
}

void TtvnThemeTervane::PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r0 = APaintData.ItemRect;
    if (!ACanvas || r0.IsEmpty())
        return;
    ACanvas->save();
    const int ppi = PixelsPerInch(ACanvas);
    // Equal ends turn the gradient into a flat colour, which is how a disabled tile looks; Lighten
    // has no effect on it.
    TColor start = 0x7ACEBA, end = 0x7ACEBA;
    if (APaintData.Enabled) {
        start = LightenColor(TileGradientColor(0), APaintData.Lighten);
        end = LightenColor(TileGradientColor(1), APaintData.Lighten);
    }
    // The whole rectangle is filled first and the gradient then covers all but one pixel on each
    // side, which leaves the frame.
    FillRect(ACanvas, r0, 0xB3B3B3);
    const TRect in = r0.Inflated(-1, -1);
    GradientFill(ACanvas, in, start, end, APaintData.BGGradientDirection);

    QFont font(APaintData.FontName);
    font.setPointSize(qMax(1, APaintData.FontSize));
    font.setBold(APaintData.FontStyle & fsBold);
    font.setItalic(APaintData.FontStyle & fsItalic);
    font.setUnderline(APaintData.FontStyle & fsUnderline);
    font.setStrikeOut(APaintData.FontStyle & fsStrikeOut);
    ACanvas->setFont(font);
    ACanvas->setBrush(Qt::NoBrush);

    if (APaintData.ShowMenuNumbers) {
        const int x = in.Left + Scaled(ACanvas, 5), y = in.Top + Scaled(ACanvas, 5), s = Scaled(ACanvas, 30);
        DrawMenuText(ACanvas, TRect(x, y, x + s, y + s), QString::number(APaintData.MenuNumber) + QLatin1Char('.'),
                     tfNoPrefix | tfSingleLine, LightenColor(start, 50));
    }

    // Caption and picture as on the product theme's tiles.
    const int h = TextHeight(ACanvas, QStringLiteral("Wp"));
    TRect t(in.Left + 2, in.Top, in.Right - 2, in.Bottom - 8);
    if (APaintData.ShowMenuCaptions) {
        ACanvas->setPen(Qt::white);
        // Needs the font set above. The box grows upwards from a fixed bottom, 8 pixels above the
        // tile's edge.
        t.Top = t.Bottom - MeasureWrappedText(ACanvas, t.Width(), APaintData.Caption);
        DrawWrappedText(ACanvas, t, APaintData.Caption);
    }
    if (APaintData.ShowMenuImages && APaintData.Picture && !APaintData.Picture->isNull()) {
        TRect p = in;
        p.Top = in.Top + 8;
        // Room for two lines is kept even under a shorter caption, so pictures end at the same
        // height. With t.Bottom 142 and h 16, a caption 16 high gives min(106, 122) = 106; one 48
        // high gives min(106, 90) = 90.
        if (APaintData.ShowMenuCaptions)
            p.Bottom = qMin(t.Bottom - (2 * h + 4), t.Top - 4);
        // The picture's full side is 80 at 96 pixels per inch and 120 at 144.
        const int s = tvn::MulDiv(80, ppi, 96);
        if (s > p.Height()) {
            // With too little height the square takes the height there is. Giving the odd pixel to
            // the right side keeps it exact: 230 wide and 61 high gives d = 169, so 84 and 85 go
            // and 61 remain.
            const int d = p.Width() - p.Height();
            p.Left += d / 2;
            p.Right -= d - d / 2;
        } else {
            const int dx = p.Width() - s;
            p.Left += dx / 2;
            p.Right -= dx - dx / 2;
            const int dy = p.Height() - s;
            p.Top += dy / 2;
            p.Bottom -= dy - dy / 2;
        }
        // In a tile higher than it is wide, d is negative and the square would grow past the
        // sides; the last test leaves the picture out then.
        if (p.Height() > 0 && p.Width() > 0 && p.Width() <= in.Width()) {
            ACanvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
            ACanvas->drawImage(p.ToQRect(), *APaintData.Picture);
        }
    }

    if (APaintData.HasChilds) {
        // The corner mark depends on the tile's height in pixels, while its own size is scaled.
        const int t2 = Scaled(ACanvas, in.Height() >= 100 ? 20 : 14);
        FillTriangle(ACanvas, QPoint(in.Right - t2 - 1, in.Top), QPoint(in.Right - 1, in.Top),
                     QPoint(in.Right - 1, in.Top + t2), LightenColor(end, -30));
    }
    // Also takes back the font, the pen and the smoothing hint set above.
    ACanvas->restore();
}

void TtvnThemeTervane::PaintOutlookBarHeader(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    TRect r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    FillRect(ACanvas, r, 0xE6E0DB);
    DrawLine(ACanvas, r.Left, r.Top, r.Right, r.Top, 0xFAF3EF);
    DrawLine(ACanvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, 0xCCC1BB);
    // A collapsed header keeps its background and edge lines but shows no glyph or caption.
    if (APaintData.Collapsed)
        return;
    if (APaintData.Glyph && !APaintData.Glyph->isNull()) {
        const QImage &glyph = *APaintData.Glyph;
        ACanvas->drawImage(QPoint(4, r.Top + (r.Bottom - r.Top) / 2 - glyph.height() / 2), glyph);
        // Moves the caption past the glyph: with a glyph 16 wide the text starts 16 + 4 + 6 = 26
        // pixels from the left edge.
        r.Left += glyph.width() + 4;
    }
    DrawMenuText(ACanvas, r.Inflated(-6, 0), APaintData.Caption, tfEndEllipsis | tfNoPrefix | tfSingleLine | tfVCenter,
                 OutlookHeaderTextColor());
}

void TtvnThemeTervane::PaintOutlookBarGroup(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    FillRect(ACanvas, r, 0xE6E0DB);
    if (r.IsEmpty())
        return;
    DrawLine(ACanvas, r.Left, r.Top, r.Right, r.Top, 0xFAF3EF);
    DrawLine(ACanvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, 0xCCC1BB);
}

void TtvnThemeTervane::PaintOutlookBarFooter(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    // One pixel is left out at the top and bottom. The light line then lies on the first filled
    // row, and the row above it keeps what was there.
    FillRect(ACanvas, r.Inflated(0, -1), 0xE6E0DB);
    if (r.IsEmpty())
        return;
    DrawLine(ACanvas, r.Left, r.Top + 1, r.Right, r.Top + 1, 0xFAF3EF);
    DrawLine(ACanvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, 0xCCC1BB);
}

void TtvnThemeTervane::PaintOutlookBarSplitter(QPainter *ACanvas, TRect ASplitterRect)
{
    if (ASplitterRect.IsEmpty())
        return;
    DrawLine(ACanvas, ASplitterRect.Left, ASplitterRect.Top, ASplitterRect.Right, ASplitterRect.Top,
             OutlookSplitterLineColor());
    // Starts two pixels down, so the row between the line and the gradient is not painted here.
    GradientFill(ACanvas, TRect(ASplitterRect.Left, ASplitterRect.Top + 2, ASplitterRect.Right, ASplitterRect.Bottom),
                 OutlookSplitterGradientStart(), OutlookSplitterGradientEnd(), gdVertical);
}
