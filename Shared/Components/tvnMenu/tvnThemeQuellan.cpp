/*
 * Paints menus, root items and tool-bar buttons for two colour schemes, each with a ground, a
 * selection and text colours chosen by the scheme index fixed at construction. Painting methods
 * set the menu font on the canvas before they measure or draw text, because the text helpers work
 * with the canvas's current font. Grounds and selections come first, then captions, arrows and
 * images. Root items pick a layout from PaintRootItems and reuse the ordinary item methods for the
 * sub-item layout. Item and tool-bar images go through one helper that shrinks them to fit a box.
 */
#include "tvnThemeQuellan.h"

#include "tvnMenuEditorEx.h"
#include "tvnMenuUtils.h"
#include "tvnToolBar.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace {

// The order of the names defines the scheme index that the colour methods switch on, so names,
// count, bound and those switches must change together.
class TThemeQuellanClass final : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeQuellan"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnTheme::ClassObject(); }
    QString ThemeName() const override { return QStringLiteral("QLFancy Theme"); }
    int ColorSchemesCount() const override { return 2; }
    QString ColorScheme(int AIndex) const override
    {
        static const char *const names[] = {"Brennik", "Feldmar"};
        return AIndex >= 0 && AIndex < 2 ? QString::fromLatin1(names[AIndex]) : QString();
    }
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override
    {
        // Ownership passes to the caller. A name that matches no scheme still creates a theme,
        // whose colour methods then return clNone.
        return std::make_unique<TtvnThemeQuellan>(AActiveColorScheme);
    }
};

// Rounds an odd sum down for positive coordinates: 0 and 23 give 11.
int Mid(int A, int B)
{
    return (A + B) / 2;
}

// Depends on the font currently set on the canvas, so UseMenuFont has to run before it. Returns 0
// when captions are off, leaving the full height to the image.
int CaptionHeight(QPainter *ACanvas, const TtvnItemPaintData &APaintData)
{
    return APaintData.ShowMenuCaptions ? TextHeight(ACanvas, QStringLiteral("Wp")) + 2 : 0;
}

// The one rule behind the text colour and the tool-bar highlight: a disabled item never counts as
// highlighted, even when selected or down.
bool Highlighted(const TtvnItemPaintData &APaintData)
{
    return (APaintData.Selected || APaintData.Down) && APaintData.Enabled;
}

} // namespace

void DrawListImageInBox(QPainter *ACanvas, TCustomImageList *AImages, const TRect &ABox, int AIndex, bool AEnabled)
{
    auto *images = qobject_cast<TcxImageList *>(AImages);
    // The size test also protects the divisions below from a zero width or height.
    if (!ACanvas || !images || ABox.IsEmpty() || images->Width() <= 0 || images->Height() <= 0)
        return;
    // One factor for both directions keeps the proportions, and the cap of 1 prevents enlarging. A
    // 32 by 32 image in a box of 16 by 24 gets 0.5 and is drawn 16 by 16.
    const double scale = qMin(1.0, qMin(double(ABox.Width()) / images->Width(), double(ABox.Height()) / images->Height()));
    // At least one pixel remains: an image 100 by 1 in a box of 10 by 10 has factor 0.1, and its
    // height would otherwise round to 0.
    const int w = qMax(1, int(std::lround(images->Width() * scale)));
    const int h = qMax(1, int(std::lround(images->Height() * scale)));
    // Placed at the box's top-left corner; a caller that wants the image centred must move the box
    // first.
    images->DrawStretched(ACanvas, QRect(ABox.Left, ABox.Top, w, h), AIndex, AEnabled);
}

const TtvnThemeClass &TtvnThemeQuellan::ClassObject()
{
    // Created on first use and shared by all themes of this class; the constructor already needs
    // it to look up the scheme index.
    static const TThemeQuellanClass cls;
    return cls;
}

TtvnThemeQuellan::TtvnThemeQuellan(const QString &AActiveColorScheme)
    : TtvnTheme(AActiveColorScheme), FSchemeIndex(ClassObject().ColorSchemeIndex(AActiveColorScheme))
{
}

int TtvnThemeQuellan::MenuSpineWidth(QPainter *, TCustomImageList *AImageList)
{
    return AImageList ? AImageList->Width() : 0;
}

int TtvnThemeQuellan::MenuItemHeight(QPainter *, QObject *AItem)
{
    // Either cast proves the item is one of the two kinds whose common base holds the view data; a
    // null item fails every cast and gets 0.
    if (qobject_cast<TtvnMenuItemEx *>(AItem) || qobject_cast<TtvnSubMenuItemEx *>(AItem)) {
        auto *item = static_cast<TtvnBaseItemEx *>(AItem);
        ItvnMenuViewer *view = item->ViewData()->View;
        // A missing viewer is treated like one without images. The 6 extra pixels become 3 above
        // and 3 below the image, matching the box in PaintMenuItem.
        if (TCustomImageList *images = view ? view->Images() : nullptr)
            return images->Height() + 6;
        return 22;
    }
    if (qobject_cast<TtvnSeparatorMenuItemEx *>(AItem))
        return 3;
    return 0;
}

int TtvnThemeQuellan::MenuItemWidth(QPainter *, const QString &AText)
{
    // Measured on the display, not on the canvas the caller paints on.
    QFont font = QGuiApplication::font();
    // The same size that UseMenuFont sets, so a subclass that overrides MenuFontSize changes
    // measuring and painting together.
    font.setPointSize(MenuFontSize());
    return QFontMetrics(font).horizontalAdvance(AText);
}

// The index argument is ignored; only the scheme decides.
TColor TtvnThemeQuellan::GetSelectionColor(int)
{
    switch (FSchemeIndex) {
    case 0: return 0x1EC7FF;
    case 1: return 0x1917CD;
    default: return clNone;
    }
}

TColor TtvnThemeQuellan::GetBackGroundColor()
{
    switch (FSchemeIndex) {
    case 0: return 0xBF790B;
    case 1: return 0xAAACAF;
    default: return clNone;
    }
}

TColor TtvnThemeQuellan::TextColor(const TtvnItemPaintData &APaintData) const
{
    switch (FSchemeIndex) {
    case 0: return Highlighted(APaintData) ? clBlack : clWhite;
    case 1: return Highlighted(APaintData) ? clWhite : clBlack;
    default: return clNone;
    }
}

// Changes only the point size and keeps the rest of the canvas's font. The new size stays on the
// canvas after the caller returns. A null canvas is ignored, so it may be called before the
// caller's own test.
void TtvnThemeQuellan::UseMenuFont(QPainter *ACanvas)
{
    if (!ACanvas)
        return;
    QFont font = ACanvas->font();
    font.setPointSize(MenuFontSize());
    ACanvas->setFont(font);
}

void TtvnThemeQuellan::PaintSelection(QPainter *ACanvas, const TRect &A)
{
    const TColor s0 = GetSelectionColor(0);
    GradientFill(ACanvas, TRect(A.Left, A.Top, A.Right, A.Top + 3), clWhite, s0, gdVertical);
    // This gradient runs over the full remaining height, but the fill that follows covers all
    // except its last 3 rows. For a row from 0 to 22 the fill takes 3 to 19, leaving only the dark
    // end from 19 to 22; swapping the two steps would darken the whole row.
    GradientFill(ACanvas, TRect(A.Left, A.Top + 3, A.Right, A.Bottom), s0, clBlack, gdVertical);
    FillRect(ACanvas, TRect(A.Left, A.Top + 3, A.Right, A.Bottom - 3), s0);
}

void TtvnThemeQuellan::PaintMenuBackGround(QPainter *ACanvas, TRect ARect, QObject *AtvnMenuViewer, int)
{
    UseMenuFont(ACanvas);
    auto *viewer = qobject_cast<TtvnControlViewer *>(AtvnMenuViewer);
    // The cast gives null for no viewer or one of another type, and the scheme's normal ground is
    // then used.
    const TColor c = FSchemeIndex == 0 && viewer && viewer->Tag() == 1 ? clBlack : GetBackGroundColor();
    const TRect &r = ARect;
    // The bands are measured from the rectangle's own top, so a tool-bar item lower
    // on its bar gets them too.
    GradientFill(ACanvas, TRect(r.Left, r.Top, r.Right, r.Top + 4), 0x808080, c, gdVertical);
    GradientFill(ACanvas, TRect(r.Left, r.Bottom - 4, r.Right, r.Bottom), c, clBlack, gdVertical);
    // Fills what lies between the two 4 pixel bands: for a height of 30 that is 4 to 26.
    FillRect(ACanvas, TRect(r.Left, r.Top + 4, r.Right, r.Bottom - 4), c);
}

void TtvnThemeQuellan::PaintMenuBorder(QPainter *ACanvas, TRect ARect)
{
    FrameRect(ACanvas, ARect, 0xAEA9A6);
    // The lighter frame lies one pixel inside the first; together they make up the border width of
    // 2.
    FrameRect(ACanvas, ARect.Inflated(-1, -1), 0xF5F5F5);
}

void TtvnThemeQuellan::PaintColumnSeparator(QPainter *ACanvas, TRect ARect)
{
    UseMenuFont(ACanvas);
    DrawLine(ACanvas, ARect.Left, ARect.Top, ARect.Left, ARect.Bottom, 0xC5C5C5);
    DrawLine(ACanvas, ARect.Right, ARect.Top, ARect.Right, ARect.Bottom, 0xF5F5F5);
}

// Nothing to paint, because this theme draws no spine that would have to continue through empty
// space.
void TtvnThemeQuellan::PaintEmptyMenuSpace(QPainter *, TtvnItemPaintData) {}

void TtvnThemeQuellan::PaintMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    // Set before any text is measured, as the number column below takes its width from the canvas
    // font.
    UseMenuFont(ACanvas);
    const int s = MenuSpineWidth(ACanvas, APaintData.Images);
    if (APaintData.Selected && APaintData.Enabled)
        PaintSelection(ACanvas, r);
    TRect n = r;
    // The width of the image list only moves the text. With 16 pixel images the number column
    // starts at 18 and an unnumbered caption at 30.
    n.Left = r.Left + s + 2;
    TRect c = r;
    c.Left = r.Left + s + 14;
    const TColor text = TextColor(APaintData);
    if (APaintData.ShowMenuNumbers) {
        n.Right = n.Left + TextWidth(ACanvas, QStringLiteral("XX."));
        DrawMenuText(ACanvas, n, QString::number(APaintData.MenuNumber) + QLatin1Char('.'),
                     tfNoPrefix | tfSingleLine | tfVCenter | tfRight, text);
        // Replaces the usual start of the caption: if "XX." is 20 wide, the column ends at 38 and
        // the caption starts at 42.
        c.Left = n.Right + 4;
    }
    DrawMenuText(ACanvas, c, APaintData.Caption, tfNoPrefix | tfSingleLine | tfVCenter, text);
    if (TCustomImageList *images = APaintData.ShowMenuImages && APaintData.ImageIndex >= 0 ? APaintData.Images : nullptr) {
        // The list holds each image's highlighted form right after it.
        const TRect box(r.Left + 4, r.Top + 3, r.Left + 4 + images->Width(), r.Top + 3 + images->Height());
        // The box is exactly as large as the list's images, so they are drawn unscaled here. An
        // image with index 4 shows as 5 while its item is selected.
        DrawListImageInBox(ACanvas, images, box, APaintData.ImageIndex + (APaintData.Selected ? 1 : 0),
                           APaintData.Enabled);
    }
}

void TtvnThemeQuellan::PaintSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    PaintMenuItem(ACanvas, APaintData);
    const TRect &r = APaintData.ItemRect;
    // Repeated because the same test inside PaintMenuItem does not stop this method from drawing
    // the arrow.
    if (!ACanvas || r.IsEmpty())
        return;
    DrawArrow(ACanvas, sdRight, QPoint(r.Right - 10, Mid(r.Top, r.Bottom) - 2), 3, TextColor(APaintData));
}

void TtvnThemeQuellan::PaintSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    UseMenuFont(ACanvas);
    const TRect &r = APaintData.ItemRect;
    DrawLine(ACanvas, r.Left + 33, r.Top, r.Right, r.Top, 0xC5C5C5);
}

// Centres the image in the space above the caption and then moves it AShift pixels to the left. A
// sub-menu item passes 8 to make room for its arrow, a plain item 0. ACaptionHeight is 0 without
// captions, which centres the image in the full height.
void TtvnThemeQuellan::PaintRootImage(QPainter *ACanvas, const TtvnItemPaintData &APaintData, int AShift,
                                      int ACaptionHeight)
{
    TCustomImageList *images = APaintData.ShowMenuImages ? APaintData.Images : nullptr;
    if (!images)
        return;
    const TRect &r = APaintData.ItemRect;
    images->Draw(ACanvas, Mid(r.Left, r.Right) - images->Width() / 2 - AShift,
                 (r.Top + r.Bottom - ACaptionHeight) / 2 - images->Height() / 2, APaintData.ImageIndex, true);
}

void TtvnThemeQuellan::PaintRootMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    // Needed before CaptionHeight below, which would otherwise measure in whatever font the canvas
    // had.
    UseMenuFont(ACanvas);
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        const int h = CaptionHeight(ACanvas, APaintData);
        if (APaintData.ShowMenuCaptions)
            DrawMenuText(ACanvas, r.Inflated(-4, -4), APaintData.Caption,
                         tfNoPrefix | tfSingleLine | tfBottom | tfCenter, TextColor(APaintData));
        PaintRootImage(ACanvas, APaintData, 0, h);
        break;
    }
    case priAsMenu:
        break;
    }
}

void TtvnThemeQuellan::PaintRootSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    UseMenuFont(ACanvas);
    // Caption and arrow use the same colour, so they turn together when the item is highlighted.
    const TColor text = TextColor(APaintData);
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintSubMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        const int h = CaptionHeight(ACanvas, APaintData);
        if (APaintData.ShowMenuCaptions)
            DrawMenuText(ACanvas, TRect(r.Left, r.Bottom - h - 3, r.Right, r.Bottom - 3), APaintData.Caption,
                         tfNoPrefix | tfSingleLine | tfCenter, text);
        PaintRootImage(ACanvas, APaintData, 8, h);
        // Placed 8 pixels beyond the end of the centred caption: with a text 40 wide in an item
        // from 0 to 100, x is 50 + 20 + 8 = 78. The caption's width counts even when captions are
        // hidden.
        DrawArrow(ACanvas, sdDown,
                  QPoint(Mid(r.Left, r.Right) + TextWidth(ACanvas, APaintData.Caption) / 2 + 8, Mid(r.Top, r.Bottom)), 3,
                  text);
        break;
    }
    case priAsMenu:
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        DrawMenuText(ACanvas, r, APaintData.Caption, tfCenter | tfVCenter | tfSingleLine, text);
        break;
    }
}

void TtvnThemeQuellan::PaintRootSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    UseMenuFont(ACanvas);
    const TRect &r = APaintData.ItemRect;
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintSeparatorMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        // Vertical, since tool-bar items stand side by side, and 2 pixels short of both ends.
        const int x = Mid(r.Left, r.Right);
        DrawLine(ACanvas, x, r.Top + 2, x, r.Bottom - 2, TextColor(APaintData));
        break;
    }
    case priAsMenu:
        break;
    }
}

void TtvnThemeQuellan::PaintToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    UseMenuFont(ACanvas);
    const TColor text = TextColor(APaintData);
    // From here on g is the button part, d the drop-down part and k the caption's box. The ground
    // is painted while g still covers the whole item, so it also lies under the drop-down part.
    TRect g = r;
    auto *viewer = qobject_cast<TtvnMenuViewer *>(APaintData.Toolbar);
    if (Highlighted(APaintData))
        PaintSelection(ACanvas, g);
    else if (viewer && viewer->DrawOwnBackground())
        PaintMenuBackGround(ACanvas, g, viewer, 1);
    TRect d;
    if (APaintData.HasDropDownMenu) {
        int w = 12;   // no bar to ask
        // The test for a null bar comes first because qobject_cast gives null both for no bar and
        // for one of the wrong type, and only the latter raises the exception.
        if (APaintData.Toolbar) {
            auto *bar = qobject_cast<TtvnToolBar *>(APaintData.Toolbar);
            if (!bar)
                throw EInvalidCast(QStringLiteral("Invalid class typecast"));
            w = bar->ToolButtonSettings()->DropDownWidth;
        }
        d = TRect(r.Right - w, r.Top, r.Right, r.Bottom);
        // Caption and image are laid out in what remains: an item from 0 to 52 with a 12 pixel
        // drop-down leaves 0 to 40.
        g.Right = r.Right - w;
    }
    TRect k = g;
    if (APaintData.ShowMenuCaptions) {
        // Room for one line of text at the bottom plus 2 pixels; the image below uses this top
        // edge as its lower limit.
        k.Top = g.Bottom - TextHeight(ACanvas, QStringLiteral("Wp")) - 2;
        k.Left += 2;
        k.Right -= 2;
        DrawMenuText(ACanvas, k, APaintData.Caption, tfEndEllipsis | tfNoPrefix | tfSingleLine | tfCenter, text);
    }
    if (APaintData.HasDropDownMenu) {
        if (Highlighted(APaintData)) {
            DrawLine(ACanvas, d.Left, g.Top + 1, d.Left, g.Bottom - 1, clBtnShadow);
            const int m = Mid(d.Top, d.Bottom);
            // A strip one pixel wide just right of the divider, in two gradients that meet at the
            // middle of the height.
            GradientFill(ACanvas, TRect(d.Left + 1, d.Top + 1, d.Left + 2, m), 0xFBFFFF, 0xE3F9FF, gdVertical);
            GradientFill(ACanvas, TRect(d.Left + 1, m, d.Left + 2, d.Bottom - 2), 0xC9F2FF, 0xB5F8FF, gdVertical);
        }
        // Centres an arrow 5 wide and 3 high: a part 12 by 22 gives offsets of 3 and 9.
        DrawArrow(ACanvas, sdDown,
                  QPoint(d.Left + (d.Right - d.Left - 5) / 2, d.Top + (d.Bottom - d.Top - 3) / 2), 3, text);
    }
    if (TCustomImageList *images = APaintData.ShowMenuImages && APaintData.ImageIndex >= 0 ? APaintData.Images : nullptr) {
        TRect p = g;
        // DrawListImageInBox draws from the corner, so the centring happens here. An image that
        // does not fit the button part in both directions keeps the left edge and may be shrunk.
        if (images->Width() < g.Width() && images->Height() < g.Height())
            p.Left = g.Left + (g.Width() - images->Width()) / 2;
        // The caption's room is taken off before the vertical centring. In a 40 pixel high button
        // with a text height of 16 the caption starts at 22, so a 16 pixel image moves down by 3.
        if (APaintData.ShowMenuCaptions)
            p.Bottom = k.Top;
        if (images->Height() < p.Height())
            p.Top += (p.Height() - images->Height()) / 2;
        DrawListImageInBox(ACanvas, images, p, APaintData.ImageIndex + (Highlighted(APaintData) ? 1 : 0),
                           APaintData.Enabled);
    }
}

void TtvnThemeQuellan::PaintSeparatorToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    UseMenuFont(ACanvas);
    // The bar's ground goes first, or it would cover the two lines.
    if (auto *viewer = qobject_cast<TtvnMenuViewer *>(APaintData.Toolbar))
        if (viewer->DrawOwnBackground())
            PaintMenuBackGround(ACanvas, r, viewer, 1);
    const int x = r.Left + (r.Right - r.Left) / 2;
    // A dark line with a light one directly to its right gives an engraved groove: an item from 0
    // to 6 gets them at 2 and 3.
    DrawLine(ACanvas, x - 1, r.Top + 2, x - 1, r.Bottom - 2, clBtnShadow);
    DrawLine(ACanvas, x, r.Top + 2, x, r.Bottom - 2, clBtnHighlight);
}
