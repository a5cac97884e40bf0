/*
 * Draws menus, tool bars, tiles and outlook bars with fixed colours and mostly fixed pixel
 * offsets, and supplies the class object that creates the theme. Drop-down items are layered:
 * spine, selection, then text, so later steps cover earlier ones. Root items choose their look
 * from PaintRootItems and either reuse the drop-down painters or lay out a tool-bar or menu-bar
 * item. The painters keep no state between calls; what they need arrives in the paint data, and
 * PaintSelection and PaintSpine give the different item kinds a common look.
 */
#include "tvnThemeMirebo.h"

#include "tvnMenuEditorEx.h"
#include "tvnMenuUtils.h"
#include "tvnText.h"
#include "tvnToolBar.h"

#include <QFont>
#include <QPainter>

namespace {

class TThemeMireboClass final : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeMirebo"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnTheme::ClassObject(); }
    QString ThemeName() const override { return QStringLiteral("Mirebo Theme"); }
    int ColorSchemesCount() const override { return 1; }
    // The index is ignored because there is a single scheme.
    QString ColorScheme(int) const override { return QStringLiteral("Skin 1"); }
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override
    {
        return std::make_unique<TtvnThemeMirebo>(AActiveColorScheme);
    }
};

// Integer midpoint; an odd sum of positive coordinates rounds down, so Mid(0, 23) is 11.
int Mid(int A, int B)
{
    return (A + B) / 2;
}

// Height to reserve for a caption line. "Wp" has both a tall letter and a descender, so the result
// does not depend on the actual caption. It is 0 when captions are off, which lets images centre
// in the whole item.
int CaptionHeight(QPainter *ACanvas, const TtvnItemPaintData &APaintData)
{
    return APaintData.ShowMenuCaptions ? TextHeight(ACanvas, QStringLiteral("Wp")) + 2 : 0;
}

} // namespace

const TtvnThemeClass &TtvnThemeMirebo::ClassObject()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static const TThemeMireboClass cls;
    return cls;
}

// The painter is not used, so heights follow neither font nor resolution. A null item reaches the
// final 0, since qobject_cast returns null for null.
int TtvnThemeMirebo::MenuItemHeight(QPainter *, QObject *AItem)
{
    if (qobject_cast<TtvnSeparatorMenuItemEx *>(AItem))
        return 2;
    if (qobject_cast<TtvnMenuItemEx *>(AItem) || qobject_cast<TtvnSubMenuItemEx *>(AItem))
        return 22;
    return 0;
}

TColor TtvnThemeMirebo::GetSelectionColor(int AIndex)
{
    static const TColor c[] = {0xCCF5FF, 0xA1E7FF, 0x78DCFF};
    return AIndex >= 0 && AIndex <= 2 ? c[AIndex] : clNone;
}

// Paints the gutter at the left of a menu. Only the left, top and bottom of ARect count, as Right
// is replaced. The pale line lies at Left + 26, just past the fill, which is why item text starts
// at Left + 28.
void TtvnThemeMirebo::PaintSpine(QPainter *ACanvas, TRect ARect)
{
    ARect.Right = ARect.Left + 26;
    FillRect(ACanvas, ARect, 0xEFEFEF);
    DrawLine(ACanvas, ARect.Left + 25, ARect.Top, ARect.Left + 25, ARect.Bottom, 0xC5C5C5);
    DrawLine(ACanvas, ARect.Left + 26, ARect.Top, ARect.Left + 26, ARect.Bottom, 0xF5F5F5);
}

// Draws the highlight as three nested layers: a solid orange ground, a gradient inset by 1 pixel
// and another inset by 2. Each layer leaves a one-pixel ring of the one below, so the order
// matters.
void TtvnThemeMirebo::PaintSelection(QPainter *ACanvas, const TRect &A)
{
    if (A.IsEmpty())
        return;
    // Taken from the outer rectangle, and still the middle after the inset, which is equal on both
    // sides.
    const int m = Mid(A.Top, A.Bottom);
    FillRect(ACanvas, TRect(A.Left, A.Top, A.Right, m), 0x69BDFF);
    FillRect(ACanvas, TRect(A.Left, m, A.Right, A.Bottom), 0x69BDFF);
    TRect c = A.Inflated(-1, -1);
    GradientFill(ACanvas, TRect(c.Left, c.Top, c.Right, m), GetSelectionColor(0), GetSelectionColor(1), gdVertical);
    GradientFill(ACanvas, TRect(c.Left, m, c.Right, c.Bottom), GetSelectionColor(1), GetSelectionColor(2), gdVertical);
    c = c.Inflated(-1, -1);
    // The innermost layer changes gradient at 40% of the height instead of half: for rows 0 to 22,
    // s is 9 while m is 11.
    const int s = tvn::RoundEven(A.Top + (A.Bottom - A.Top) * 0.4);
    GradientFill(ACanvas, TRect(c.Left, c.Top, c.Right, s), GetSelectionColor(0), GetSelectionColor(1), gdVertical);
    GradientFill(ACanvas, TRect(c.Left, s, c.Right, c.Bottom), GetSelectionColor(1), GetSelectionColor(2), gdVertical);
}

// Chooses the ground by the viewer's type: pop-ups get the window colour, tool bars the theme
// background, and any other viewer, null included, gets a row of equal bands.
void TtvnThemeMirebo::PaintMenuBackGround(QPainter *ACanvas, TRect ARect, QObject *AtvnMenuViewer, int ARows)
{
    if (qobject_cast<TtvnPopupView *>(AtvnMenuViewer)) {
        FillRect(ACanvas, ARect, clWindow);
        return;
    }
    // No platform style paints tool bars here, so they take the plain background colour.
    if (qobject_cast<TtvnToolBar *>(AtvnMenuViewer)) {
        FillRect(ACanvas, ARect, GetBackGroundColor());
        return;
    }
    // Also protects the division below from a zero row count.
    if (ARows <= 0)
        return;
    const int band = (ARect.Bottom - ARect.Top) / ARows;
    for (int i = 0; i < ARows; ++i)
        FillRect(ACanvas, TRect(ARect.Left, ARect.Top + i * band, ARect.Right, ARect.Top + (i + 1) * band), 0xE5D7D7);
}

// Two nested frames, the inner one inset by a pixel, matching the border width of 2 that the theme
// reports.
void TtvnThemeMirebo::PaintMenuBorder(QPainter *ACanvas, TRect ARect)
{
    FrameRect(ACanvas, ARect, 0xAEA9A6);
    FrameRect(ACanvas, ARect.Inflated(-1, -1), 0xF5F5F5);
}

// Uses the same dark and pale pair as the edge of the spine.
void TtvnThemeMirebo::PaintColumnSeparator(QPainter *ACanvas, TRect ARect)
{
    DrawLine(ACanvas, ARect.Left, ARect.Top, ARect.Left, ARect.Bottom, 0xC5C5C5);
    DrawLine(ACanvas, ARect.Right, ARect.Top, ARect.Right, ARect.Bottom, 0xF5F5F5);
}

// Continues the spine through space without items; the area to its right is left as it was.
void TtvnThemeMirebo::PaintEmptyMenuSpace(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    PaintSpine(ACanvas, TRect(r.Left, r.Top, r.Left + 26, r.Bottom));
}

void TtvnThemeMirebo::PaintMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    // The spine comes first so that the highlight of a selected item covers it across the full
    // width.
    PaintSpine(ACanvas, r);
    if (APaintData.Selected && APaintData.Enabled)
        PaintSelection(ACanvas, r);
    TRect n = r;
    n.Left = r.Left + 28;
    TRect c = n;
    const TColor text = TextColor(APaintData.Enabled);
    if (APaintData.ShowMenuNumbers) {
        // Numbers are right-aligned in a column as wide as "XX.", so the dots of 1. and 10. line
        // up. If that width is 20 and r.Left is 0, numbers occupy 28 to 48 and captions start at
        // 52.
        n.Right = n.Left + TextWidth(ACanvas, QStringLiteral("XX."));
        DrawMenuText(ACanvas, n, QString::number(APaintData.MenuNumber) + QLatin1Char('.'),
                     tfNoPrefix | tfSingleLine | tfVCenter | tfRight, text);
        c.Left = n.Right + 4;
    }
    DrawMenuText(ACanvas, c, APaintData.Caption, tfNoPrefix | tfSingleLine | tfVCenter, text);
    // Only a disabled item shows its image, as a grey silhouette.
    if (APaintData.Images && APaintData.ShowMenuImages && APaintData.ImageIndex >= 0 && !APaintData.Enabled)
        DrawMonochromeGlyph(ACanvas, TRect(r.Left + 4, r.Top + 3, r.Right + 4, r.Bottom + 3), APaintData.Images,
                            0xC8C8C8, APaintData.ImageIndex);
}

// Paints the item as a plain one, then adds a right-pointing arrow on top. PaintMenuItem does its
// own null and empty checks, so it can run before the ones here.
void TtvnThemeMirebo::PaintSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    PaintMenuItem(ACanvas, APaintData);
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    const int m = Mid(r.Top, r.Bottom);
    const bool e = APaintData.Enabled;
    // Spans of 7, 5, 3 and 1 pixels around the middle row form the arrow; when enabled, the colour
    // darkens towards the tip. With rows 0 to 22, m is 11 and the first span runs from 8 to 15.
    DrawLine(ACanvas, r.Right - 11, m - 3, r.Right - 11, m + 4, e ? 0xC57E6A : 0x87807D);
    DrawLine(ACanvas, r.Right - 10, m - 2, r.Right - 10, m + 3, e ? 0x926356 : 0xA7A7A7);
    DrawLine(ACanvas, r.Right - 9, m - 1, r.Right - 9, m + 2, e ? 0x73544A : 0x8E8E8E);
    FillRect(ACanvas, TRect(r.Right - 8, m, r.Right - 7, m + 1), e ? 0x5A4640 : 0x818181);
}

void TtvnThemeMirebo::PaintSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    PaintSpine(ACanvas, r);
    // The line starts to the right of the spine's fill, so the gutter looks unbroken past a
    // separator.
    DrawLine(ACanvas, r.Left + 26, r.Top, r.Right, r.Top, 0xC5C5C5);
}

// Centres the image across the item, less AShift, and vertically in the part above the caption. An
// item from 0 to 44 with a caption height of 16 has its centre at 14, so a 16-pixel image starts
// at 6.
void TtvnThemeMirebo::PaintRootImage(QPainter *ACanvas, const TtvnItemPaintData &APaintData, int AShift,
                                     int ACaptionHeight)
{
    TCustomImageList *images = APaintData.ShowMenuImages ? APaintData.Images : nullptr;
    if (!images)
        return;
    const TRect &r = APaintData.ItemRect;
    images->Draw(ACanvas, Mid(r.Left, r.Right) - images->Width() / 2 - AShift,
                 (r.Top + r.Bottom - ACaptionHeight) / 2 - images->Height() / 2, APaintData.ImageIndex, true);
}

void TtvnThemeMirebo::PaintRootMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        if (APaintData.ShowMenuCaptions)
            DrawMenuText(ACanvas, r.Inflated(-4, -4), APaintData.Caption,
                         tfNoPrefix | tfSingleLine | tfBottom | tfCenter, TextColor(APaintData.Enabled));
        // No shift here, since a plain item has no arrow beside its image.
        PaintRootImage(ACanvas, APaintData, 0, CaptionHeight(ACanvas, APaintData));
        break;
    }
    case priAsMenu:
        break;
    }
}

void TtvnThemeMirebo::PaintRootSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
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
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        // Caption, image and arrow are all placed from this height, so they move together when
        // captions are switched off.
        const int h = CaptionHeight(ACanvas, APaintData);
        if (APaintData.ShowMenuCaptions)
            DrawMenuText(ACanvas, TRect(r.Left, r.Bottom - h - 3, r.Right, r.Bottom - 3), APaintData.Caption,
                         tfNoPrefix | tfSingleLine | tfCenter, text);
        // Moving the image 8 pixels left makes room for the arrow. In an item from 0 to 60, a
        // 16-pixel image covers 14 to 30 and the arrow 40 to 46.
        PaintRootImage(ACanvas, APaintData, 8, h);
        const int c = (r.Top + r.Bottom - h) / 2;
        const int x = Mid(r.Left, r.Right) + (APaintData.Images ? APaintData.Images->Width() / 2 : 0) + 8;
        FillTriangle(ACanvas, QPoint(x - 6, c - 2), QPoint(x, c - 2), QPoint(x - 3, c + 1), text);
        break;
    }
    case priAsMenu:
        if (APaintData.Selected)
            PaintSelection(ACanvas, r);
        DrawMenuText(ACanvas, r, APaintData.Caption, tfCenter | tfVCenter | tfSingleLine, text);
        break;
    }
}

void TtvnThemeMirebo::PaintRootSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintSeparatorMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        // On a tool bar the separator is a vertical line in the middle, kept 2 pixels short of
        // both ends.
        const int x = Mid(r.Left, r.Right);
        DrawLine(ACanvas, x, r.Top + 2, x, r.Bottom - 2, 0x464646);
        break;
    }
    case priAsMenu:
        break;
    }
}

void TtvnThemeMirebo::PaintToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    const TColor text = TextColor(APaintData.Enabled);
    TRect g = r;
    auto *viewer = qobject_cast<TtvnMenuViewer *>(APaintData.Toolbar);
    // Painted while g is still the whole item, so the highlight also covers the drop-down part
    // that is cut off g below. Without a highlight, the ground is repainted only if the viewer
    // draws its own.
    if ((APaintData.Selected || APaintData.Down) && APaintData.Enabled)
        PaintSelection(ACanvas, g);
    else if (viewer && viewer->DrawOwnBackground())
        PaintMenuBackGround(ACanvas, g, viewer, 1);
    TRect d;
    if (APaintData.HasDropDownMenu) {
        // The rightmost 12 pixels belong to the drop-down arrow; caption and image are confined to
        // the rest.
        d = TRect(r.Right - 12, r.Top, r.Right, r.Bottom);
        g.Right = r.Right - 12;
    }
    TRect k = g;
    if (APaintData.ShowMenuCaptions) {
        k.Top = g.Bottom - TextHeight(ACanvas, QStringLiteral("Wp")) - 2;
        k.Left += 2;
        k.Right -= 2;
        DrawMenuText(ACanvas, k, APaintData.Caption, tfEndEllipsis | tfNoPrefix | tfSingleLine | tfCenter, text);
    }
    if (APaintData.HasDropDownMenu) {
        if (APaintData.Selected && APaintData.Enabled) {
            DrawLine(ACanvas, d.Left, g.Top + 1, d.Left, g.Bottom - 1, clBtnShadow);
            const int m = Mid(d.Top, d.Bottom);
            // A pale one-pixel column beside the dark divider makes it look engraved.
            GradientFill(ACanvas, TRect(d.Left + 1, d.Top + 1, d.Left + 2, m), 0xFBFFFF, 0xE3F9FF, gdVertical);
            GradientFill(ACanvas, TRect(d.Left + 1, m, d.Left + 2, d.Bottom - 2), 0xC9F2FF, 0xB5F8FF, gdVertical);
        }
        DrawArrow(ACanvas, sdDown, QPoint(d.Left + 3, d.Top + (d.Bottom - d.Top - 3) / 2), 3, clBlack);
    }
    // Only a disabled 16-pixel image is drawn, as a tint of the ground under it.
    TCustomImageList *images = APaintData.ShowMenuImages && APaintData.ImageIndex >= 0 ? APaintData.Images : nullptr;
    if (images && !APaintData.Enabled && images->Height() == 16) {
        // Only the left and top edges move to centre the image; the bottom is limited by the
        // caption. With g 40 high and text 14 high, the caption starts at 24, so a 16-pixel image
        // gets a top offset of 4.
        TRect p = g;
        if (images->Width() < g.Width() && images->Height() < g.Height())
            p.Left = g.Left + (g.Width() - images->Width()) / 2;
        if (APaintData.ShowMenuCaptions)
            p.Bottom = k.Top;
        if (images->Height() < p.Height())
            p.Top += (p.Height() - images->Height()) / 2;
        // A tall caption in a low item can leave no room, in which case no image is drawn.
        if (!p.IsEmpty())
            DrawTintedGlyph(ACanvas, p, images, 0, APaintData.ImageIndex);
    }
}

void TtvnThemeMirebo::PaintSeparatorToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    // The ground has to be painted before the lines, or it would cover them.
    if (auto *viewer = qobject_cast<TtvnMenuViewer *>(APaintData.Toolbar))
        if (viewer->DrawOwnBackground())
            PaintMenuBackGround(ACanvas, r, viewer, 1);
    // A shadow line next to a highlight line gives a groove: for a width of 8 they lie at 3 and 4.
    const int x = r.Left + (r.Right - r.Left) / 2;
    DrawLine(ACanvas, x - 1, r.Top, x - 1, r.Bottom, clBtnShadow);
    DrawLine(ACanvas, x, r.Top, x, r.Bottom, clBtnHighlight);
}

void TtvnThemeMirebo::PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r0 = APaintData.ItemRect;
    if (!ACanvas || r0.IsEmpty())
        return;
    // Font, pen and brush are changed below, and the matching restore gives the caller's back.
    ACanvas->save();
    // Equal ends give a disabled tile a flat colour, whatever Lighten says. An enabled tile starts
    // from a lighter shade of its end colour, and Lighten is applied to both.
    TColor start = 0x7ACEBA, end = 0x7ACEBA;
    if (APaintData.Enabled) {
        start = LightenColor(LightenColor(0x823D10, 85), APaintData.Lighten);
        end = LightenColor(0x823D10, APaintData.Lighten);
    }
    // Fills the whole tile; the gradient inset by a pixel leaves this grey visible as a frame.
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

    if (APaintData.ShowMenuNumbers)
        DrawMenuText(ACanvas, TRect(in.Left + 5, in.Top + 5, in.Left + 35, in.Top + 35),
                     QString::number(APaintData.MenuNumber) + QLatin1Char('.'), tfSingleLine | tfNoPrefix,
                     LightenColor(start, 50));

    if (APaintData.ShowMenuCaptions) {
        TRect t(in.Left + 2, in.Top, in.Right - 2, in.Bottom - 8);
        ACanvas->setPen(Qt::white);
        // Anchored at the bottom, so a caption that wraps onto more lines grows upwards.
        t.Top = t.Bottom - MeasureWrappedText(ACanvas, t.Width(), APaintData.Caption);
        DrawWrappedText(ACanvas, t, APaintData.Caption);
    }

    if (APaintData.HasChilds) {
        // The size depends on the height inside the frame: a 102-pixel tile has 100 inside and
        // gets a 20-pixel triangle, a 101-pixel one gets 14.
        const int t = in.Height() >= 100 ? 20 : 14;
        FillTriangle(ACanvas, QPoint(in.Right - t - 1, in.Top), QPoint(in.Right - 1, in.Top),
                     QPoint(in.Right - 1, in.Top + t), 0x0000FF);
    }
    ACanvas->restore();
}

void TtvnThemeMirebo::PaintOutlookBarHeader(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    TRect r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    FillRect(ACanvas, r, 0xE6E0DB);
    DrawLine(ACanvas, r.Left, r.Top, r.Right, r.Top, 0xFAF3EF);
    DrawLine(ACanvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, 0xCCC1BB);
    // A collapsed bar shows just the ground and its edge lines, without glyph or caption.
    if (APaintData.Collapsed)
        return;
    if (APaintData.Glyph && !APaintData.Glyph->isNull()) {
        const QImage &glyph = *APaintData.Glyph;
        ACanvas->drawImage(QPoint(4, r.Top + (r.Bottom - r.Top) / 2 - glyph.height() / 2), glyph);
        // Moves the caption past the glyph. With r.Left at 0 and a 16-pixel glyph, the text starts
        // at 26 after the 6-pixel inset below.
        r.Left += glyph.width() + 4;
    }
    DrawMenuText(ACanvas, r.Inflated(-6, 0), APaintData.Caption, tfEndEllipsis | tfNoPrefix | tfSingleLine | tfVCenter,
                 0x8B4215);
}

// Same ground and edge lines as the header, so the two look like one surface.
void TtvnThemeMirebo::PaintOutlookBarGroup(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    FillRect(ACanvas, r, 0xE6E0DB);
    DrawLine(ACanvas, r.Left, r.Top, r.Right, r.Top, 0xFAF3EF);
    DrawLine(ACanvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, 0xCCC1BB);
}

void TtvnThemeMirebo::PaintOutlookBarFooter(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    // The fill leaves out the first and last rows. For rows 0 to 20 it covers 1 to 19, the light
    // line lies on row 1 and the dark one on row 19, while row 0 keeps what was there.
    FillRect(ACanvas, r.Inflated(0, -1), 0xE6E0DB);
    DrawLine(ACanvas, r.Left, r.Top + 1, r.Right, r.Top + 1, 0xFAF3EF);
    DrawLine(ACanvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, 0xCCC1BB);
}

void TtvnThemeMirebo::PaintOutlookBarSplitter(QPainter *ACanvas, TRect ASplitterRect)
{
    const TRect &r = ASplitterRect;
    if (!ACanvas || r.IsEmpty())
        return;
    DrawLine(ACanvas, r.Left, r.Top, r.Right, r.Top, 0xCF9365);
    // Starts two rows down, so a row of the earlier ground remains between the line and the
    // gradient.
    GradientFill(ACanvas, TRect(r.Left, r.Top + 2, r.Right, r.Bottom), 0xFFEFE3, 0xFFD6B6, gdVertical);
}
