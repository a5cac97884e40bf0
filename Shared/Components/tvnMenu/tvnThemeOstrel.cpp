/*
 * Paints menus, separators, hints and root items for three colour schemes. The class object lists
 * the schemes and creates themes; each theme turns its scheme name into FSchemeIndex once, at
 * construction, and the selection, border and text code branches on that index. The root-item
 * methods choose a layout from PaintRootItems and, for the sub-item layout, hand over to the
 * ordinary item methods. Those paint from back to front (spine, selection, text, glyph), so a
 * later step covers an earlier one.
 */
#include "tvnThemeOstrel.h"

#include "tvnMenuEditorEx.h"
#include "tvnMenuUtils.h"

#include <QPainter>

namespace {

// The position of a name in ColorScheme is the number the theme's methods compare FSchemeIndex
// with. Reordering the names changes which colours a scheme gets, and a new scheme needs the
// count, the bound and those branches extended together.
class TThemeOstrelClass final : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeOstrel"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnTheme::ClassObject(); }
    QString ThemeName() const override { return QStringLiteral("Ostrel Theme"); }
    int ColorSchemesCount() const override { return 3; }
    QString ColorScheme(int AIndex) const override
    {
        // The bound must match the array: index 2 gives "Rostam", while 3 or -1 gives a null
        // string rather than reading outside it.
        static const char *const names[] = {"Morvik", "Delsano", "Rostam"};
        return AIndex >= 0 && AIndex < 3 ? QString::fromLatin1(names[AIndex]) : QString();
    }
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override
    {
        // The caller owns the new theme. An unknown scheme name still yields one, with index -1,
        // for which the switches on the index take their default branches.
        return std::make_unique<TtvnThemeOstrel>(AActiveColorScheme);
    }
};

// Integer division drops the half, so a 3 pixel separator from 0 to 3 has its middle at 1.
int Mid(int A, int B)
{
    return (A + B) / 2;
}

// Measures a fixed sample with a tall letter and a descender, so the height does not vary with the
// caption's own letters. It is 0 when captions are off, which lets callers subtract it without a
// test of their own.
int CaptionHeight(QPainter *ACanvas, const TtvnItemPaintData &APaintData)
{
    return APaintData.ShowMenuCaptions ? TextHeight(ACanvas, QStringLiteral("Wp")) + 2 : 0;
}

// Changes a copy of the painter's font and sets it back; family and size stay. Nothing restores
// the old font, so the plain style remains on the canvas after the call.
void RegularFont(QPainter *ACanvas)
{
    QFont f = ACanvas->font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    ACanvas->setFont(f);
}

// Shared by the spine and the lower end of the hint gradient, so both change together.
constexpr TColor SpineColor = 0xFEF2CA;

} // namespace

const TtvnThemeClass &TtvnThemeOstrel::ClassObject()
{
    // Built on the first call and then reused, so every theme of this class reports the same class
    // object.
    static const TThemeOstrelClass cls;
    return cls;
}

TtvnThemeOstrel::TtvnThemeOstrel(const QString &AActiveColorScheme)
    : TtvnTheme(AActiveColorScheme), FBaseColor(0xB0640A),
      FSchemeIndex(ClassObject().ColorSchemeIndex(AActiveColorScheme))
{
}

int TtvnThemeOstrel::MenuSpineWidth(QPainter *, TCustomImageList *AImageList)
{
    return AImageList ? AImageList->Width() + 10 : 26;
}

int TtvnThemeOstrel::MenuItemHeight(QPainter *, QObject *AItem)
{
    // A null item fails all the casts and ends at 0. The static_cast relies on both item classes
    // deriving from TtvnBaseItemEx.
    if (qobject_cast<TtvnMenuItemEx *>(AItem) || qobject_cast<TtvnSubMenuItemEx *>(AItem)) {
        auto *item = static_cast<TtvnBaseItemEx *>(AItem);
        // The view may be null and then counts as having no images, but ViewData() itself must not
        // be null here.
        ItvnMenuViewer *view = item->ViewData()->View;
        if (TCustomImageList *images = view ? view->Images() : nullptr)
            return images->Height() + 6;
        // The same height that 16 pixel images give: 16 + 6 = 22.
        return 22;
    }
    if (qobject_cast<TtvnSeparatorMenuItemEx *>(AItem))
        return 3;
    return 0;
}

TColor TtvnThemeOstrel::MenuTextColor(const TtvnItemPaintData &APaintData) const
{
    // Disabled is tested first, so a disabled item keeps its pale text even while selected.
    if (!APaintData.Enabled)
        return 0xC0C0C0;
    if (!APaintData.Selected)
        return 0x404040;
    // Schemes 1 and 2 put a dark selection behind the text and need white; scheme 0 and an unknown
    // scheme use black.
    return FSchemeIndex == 1 || FSchemeIndex == 2 ? clWhite : clBlack;
}

void TtvnThemeOstrel::PaintSpine(QPainter *ACanvas, const TRect &ARect)
{
    FillRect(ACanvas, ARect, SpineColor);
    // Drawn after the fill, which would otherwise cover it; the accent line stands 2 pixels inside
    // the right edge.
    DrawLine(ACanvas, ARect.Right - 2, ARect.Top, ARect.Right - 2, ARect.Bottom, BaseColor());
}

// Covers the whole rectangle, so text and glyphs must be painted afterwards. With an unknown
// scheme it paints nothing.
void TtvnThemeOstrel::PaintMenuSelection(QPainter *ACanvas, const TRect &A)
{
    switch (FSchemeIndex) {
    case 0:
        FillRect(ACanvas, A, clWindow);
        for (int y : {A.Top, A.Top + 1, A.Bottom, A.Bottom - 1})
            DrawLine(ACanvas, A.Left, y, A.Right, y, BaseColor());
        break;
    case 1:
    case 2: {
        FillRect(ACanvas, A, FSchemeIndex == 1 ? clBlack : TColor(0x3F3E38));
        const TColor bar = FSchemeIndex == 1 ? 0x3718E5 : 0x227EFF;
        // The bar takes the lowest 4 pixels of the ground just filled: for a row from 0 to 22 it
        // runs from 18 to 22.
        DrawRectangle(ACanvas, TRect(A.Left, A.Bottom - 4, A.Right, A.Bottom), bar, bar);
        break;
    }
    default:
        break;
    }
}

void TtvnThemeOstrel::PaintToolbarSelection(QPainter *ACanvas, const TRect &A)
{
    switch (FSchemeIndex) {
    case 0:
        FillRect(ACanvas, A, clWindow);
        // Two bands with a gap of window colour between them: with the bottom at 40 they run from
        // 27 to 30 and from 33 to 40.
        DrawRectangle(ACanvas, TRect(A.Left, A.Bottom - 13, A.Right, A.Bottom - 10), BaseColor(), BaseColor());
        DrawRectangle(ACanvas, TRect(A.Left, A.Bottom - 7, A.Right, A.Bottom), BaseColor(), BaseColor());
        break;
    case 1:
    case 2: {
        GradientFill(ACanvas, A, 0xFFFFFF, 0xC0C0C0, gdVertical);
        const TColor bar = FSchemeIndex == 1 ? 0x3718E5 : 0x227EFF;
        DrawRectangle(ACanvas, TRect(A.Left, A.Bottom - 8, A.Right, A.Bottom), bar, bar);
        break;
    }
    default:
        break;
    }
}

// One flat colour for all schemes; the viewer and the row count have no influence.
void TtvnThemeOstrel::PaintMenuBackGround(QPainter *ACanvas, TRect ARect, QObject *, int)
{
    FillRect(ACanvas, ARect, 0xFAFAFA);
}

void TtvnThemeOstrel::PaintMenuBorder(QPainter *ACanvas, TRect ARect)
{
    const TColor c = FSchemeIndex == 2 ? TColor(0x3F3E38) : clBlack;
    FrameRect(ACanvas, ARect, c);
    // The second frame lies one pixel further in, so that the pair fills the border width of 2
    // that the theme reports.
    FrameRect(ACanvas, ARect.Inflated(-1, -1), c);
}

void TtvnThemeOstrel::PaintColumnSeparator(QPainter *ACanvas, TRect ARect)
{
    DrawLine(ACanvas, ARect.Left, ARect.Top, ARect.Left, ARect.Bottom, 0xC5C5C5);
    DrawLine(ACanvas, ARect.Right, ARect.Top, ARect.Right, ARect.Bottom, 0xF5F5F5);
}

void TtvnThemeOstrel::PaintEmptyMenuSpace(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    // A fixed strip of 26 pixels, the width MenuSpineWidth returns without an image list or with
    // images 16 pixels wide.
    PaintSpine(ACanvas, TRect(r.Left, r.Top, r.Left + 26, r.Bottom));
}

void TtvnThemeOstrel::PaintHintBackGround(QPainter *ACanvas, TRect ARect)
{
    GradientFill(ACanvas, ARect, clWindow, SpineColor, gdVertical);
}

void TtvnThemeOstrel::PaintHintText(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    DrawMenuText(ACanvas, APaintData.ItemRect, APaintData.Caption, tfCenter | tfVCenter | tfSingleLine | tfNoPrefix,
                 BaseColor());
}

void TtvnThemeOstrel::PaintMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    // Without a spine the width is 0, so the text moves left. With 16 pixel images the spine is 26
    // wide and the text starts at 34; without a spine it starts at 8.
    const int s = APaintData.ShowSpine ? MenuSpineWidth(ACanvas, APaintData.Images) : 0;
    if (APaintData.ShowSpine)
        PaintSpine(ACanvas, TRect(r.Left, r.Top, r.Left + s, r.Bottom));
    // Comes after the spine because the selection spans the full row and is meant to cover it.
    if (APaintData.Selected && APaintData.Enabled)
        PaintMenuSelection(ACanvas, r);
    TRect n = r;
    n.Left = r.Left + s + 8;
    TRect c = n;
    // Must precede the measuring below, since the width of the number column depends on the font
    // set on the canvas.
    RegularFont(ACanvas);
    const TColor text = MenuTextColor(APaintData);
    if (APaintData.ShowMenuNumbers) {
        // A column wide enough for the sample "XX.", with the number aligned right, keeps the dots
        // of one- and two-digit numbers below each other. The caption then starts 4 pixels after
        // the column instead of at its usual place.
        n.Right = n.Left + TextWidth(ACanvas, QStringLiteral("XX."));
        DrawMenuText(ACanvas, n, QString::number(APaintData.MenuNumber) + QLatin1Char('.'),
                     tfNoPrefix | tfSingleLine | tfVCenter | tfRight, text);
        c.Left = n.Right + 4;
    }
    DrawMenuText(ACanvas, c, APaintData.Caption, tfNoPrefix | tfSingleLine | tfVCenter, text);
    if (APaintData.ShortCut != 0) {
        // Narrowed only after the caption is drawn. The 16 pixels keep the shortcut clear of the
        // arrow that PaintSubMenuItem draws within the last 11.
        c.Right -= 16;
        DrawMenuText(ACanvas, c, ShortCutToText(APaintData.ShortCut), tfNoPrefix | tfSingleLine | tfVCenter | tfRight,
                     text);
    }
    // Only a disabled item shows its image, as a tint of the spine under it.
    if (APaintData.Images && APaintData.ShowMenuImages && APaintData.ImageIndex >= 0 && APaintData.ShowSpine &&
        !APaintData.Enabled)
        DrawTintedGlyph(ACanvas, TRect(r.Left + 4, r.Top + 3, r.Right + 4, r.Bottom + 3), APaintData.Images, 0,
                        APaintData.ImageIndex);
}

void TtvnThemeOstrel::PaintSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    PaintMenuItem(ACanvas, APaintData);
    const TRect &r = APaintData.ItemRect;
    // PaintMenuItem makes the same test but returns only from itself, so it is repeated before the
    // arrow is drawn.
    if (!ACanvas || r.IsEmpty())
        return;
    const int m = Mid(r.Top, r.Bottom);
    // A selected item gets a flat triangle in the text colour, which stays readable on each
    // scheme's selection; for a disabled item that is the pale disabled colour.
    if (APaintData.Selected) {
        FillTriangle(ACanvas, QPoint(r.Right - 11, m - 3), QPoint(r.Right - 8, m), QPoint(r.Right - 11, m + 3),
                     MenuTextColor(APaintData));
        return;
    }
    // A shaded arrow: four columns, each lighter towards the back.
    const bool e = APaintData.Enabled;
    DrawLine(ACanvas, r.Right - 11, m - 3, r.Right - 11, m + 4, e ? 0xC57E6A : 0x87807D);
    DrawLine(ACanvas, r.Right - 10, m - 2, r.Right - 10, m + 3, e ? 0x926356 : 0xA7A7A7);
    DrawLine(ACanvas, r.Right - 9, m - 1, r.Right - 9, m + 2, e ? 0x73544A : 0x8E8E8E);
    FillRect(ACanvas, TRect(r.Right - 8, m, r.Right - 7, m + 1), e ? 0x5A4640 : 0x818181);
}

void TtvnThemeOstrel::PaintSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    const int s = MenuSpineWidth(ACanvas, APaintData.Images);
    if (APaintData.ShowSpine)
        PaintSpine(ACanvas, TRect(r.Left, r.Top, r.Left + s, r.Bottom));
    // The same offset as the captions in PaintMenuItem, so the line begins where the texts do.
    // Without a spine it spans the whole row.
    const int x = APaintData.ShowSpine ? r.Left + s + 8 : r.Left;
    const int y = Mid(r.Top, r.Bottom);
    DrawDottedLine(ACanvas, x, y, r.Right, y, FSchemeIndex == 2 ? TColor(0x3F3E38) : TColor(0xB0640A));
}

void TtvnThemeOstrel::PaintRootMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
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
            PaintMenuSelection(ACanvas, r);
        const int h = CaptionHeight(ACanvas, APaintData);
        if (APaintData.ShowMenuCaptions)
            DrawMenuText(ACanvas, r.Inflated(-4, -4), APaintData.Caption,
                         tfNoPrefix | tfSingleLine | tfBottom | tfCenter,
                         APaintData.Selected ? clWindow : BaseColor());
        // Centres the image in the space above the caption: in an item from 0 to 60 with a caption
        // height of 18 the centre is 21, so a 32 pixel image starts at 5.
        if (TCustomImageList *images = APaintData.ShowMenuImages ? APaintData.Images : nullptr)
            images->Draw(ACanvas, Mid(r.Left, r.Right) - images->Width() / 2,
                         (r.Top + r.Bottom - h) / 2 - images->Height() / 2, APaintData.ImageIndex, true);
        break;
    }
    case priAsMenu:
        if (APaintData.Selected)
            FillRect(ACanvas, r, clHighlight);
        DrawMenuText(ACanvas, r, APaintData.Caption, tfCenter | tfVCenter | tfSingleLine | tfNoPrefix,
                     APaintData.Selected ? clHighlightText : clWindowText);
        break;
    }
}

void TtvnThemeOstrel::PaintRootSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintSubMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        if (APaintData.Selected && APaintData.Enabled)
            PaintToolbarSelection(ACanvas, r);
        // Disabled takes precedence over selected, and caption and arrow share the result.
        const TColor f = !APaintData.Enabled ? clGrayText : APaintData.Selected ? clWindow : BaseColor();
        const int h = CaptionHeight(ACanvas, APaintData);
        if (APaintData.ShowMenuCaptions)
            DrawMenuText(ACanvas, TRect(r.Left, r.Bottom - h - 3, r.Right, r.Bottom - 3), APaintData.Caption,
                         tfNoPrefix | tfSingleLine | tfCenter, f);
        // A negative image index counts as no image, which also moves the arrow beside the
        // caption.
        TCustomImageList *images =
            APaintData.ShowMenuImages && APaintData.ImageIndex >= 0 ? APaintData.Images : nullptr;
        int x, y;
        if (images) {
            if (!APaintData.Enabled) {
                // Shifted 8 pixels left of centre to leave a gap before the arrow: in an item from
                // 0 to 100 a 32 pixel image spans 26 to 58 and the arrow is placed at 66.
                const int left = Mid(r.Left, r.Right) - images->Width() / 2 - 8;
                const int top = (r.Top + r.Bottom - h) / 2 - images->Height() / 2;
                DrawTintedGlyph(ACanvas, TRect(left, top, left + images->Width(), top + images->Height()), images, 0,
                                APaintData.ImageIndex);
            }
            x = Mid(r.Left, r.Right) + images->Width() / 2;
            y = (r.Top + r.Bottom - h) / 2;
        } else {
            // Without an image the arrow goes to the end of the centred caption: for a text 40
            // wide in an item from 0 to 100, x is 50 + 20 = 70.
            x = Mid(r.Left, r.Right) + TextWidth(ACanvas, APaintData.Caption) / 2;
            y = Mid(r.Top, r.Bottom);
        }
        if (APaintData.ShowDropDownArrows)
            DrawArrow(ACanvas, sdDown, QPoint(x, y), 3, f);
        break;
    }
    case priAsMenu: {
        TColor brush, font;
        switch (FSchemeIndex) {
        case 0: brush = BaseColor(); font = BaseColor(); break;
        case 1: brush = clBlack; font = clBlack; break;
        case 2: brush = 0x3F3E38; font = clBlack; break;
        default: brush = clNone; font = clWindowText; break;
        }
        // The brush is used only here; an unselected item keeps the ground it stands on and takes
        // just the scheme's font colour.
        if (APaintData.Selected) {
            font = clWindow;
            FillRect(ACanvas, r, brush);
        }
        DrawMenuText(ACanvas, r, APaintData.Caption, tfCenter | tfVCenter | tfSingleLine, font);
        break;
    }
    }
}

void TtvnThemeOstrel::PaintRootSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintSeparatorMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        // On a tool bar the items stand side by side, so the separator is vertical and stops 2
        // pixels short of each end.
        const int x = Mid(r.Left, r.Right);
        DrawDottedLine(ACanvas, x, r.Top + 2, x, r.Bottom - 2, BaseColor());
        break;
    }
    case priAsMenu:
        break;
    }
}
