/*
 * Paints menus in system colours and measures item heights. For root items PaintRootItems picks
 * the look: sub-item style goes to PaintMenuItem, menu-bar style to PaintMenuBarItem, and tool-bar
 * style is drawn in the root methods with CaptionHeight and PaintRootImage. Tool-bar items and
 * unselected menu-bar items do not fill their background, so it has to be painted before them.
 */
#include "tvnThemeDefault.h"

#include "tvnMenuEditorEx.h"
#include "tvnMenuUtils.h"

#include <QPainter>

namespace {

class TThemeDefaultClass final : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeDefault"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnTheme::ClassObject(); }
    QString ThemeName() const override { return QStringLiteral("Default Theme"); }
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override
    {
        return std::make_unique<TtvnThemeDefault>(AActiveColorScheme);
    }
};

} // namespace

const TtvnThemeClass &TtvnThemeDefault::ClassObject()
{
    static const TThemeDefaultClass cls;
    return cls;
}

int TtvnThemeDefault::MenuItemHeight(QPainter *, QObject *AItem)
{
    if (qobject_cast<TtvnMenuItemEx *>(AItem) || qobject_cast<TtvnSubMenuItemEx *>(AItem)) {
        // The viewer's image list decides; items not placed in a viewer have none.
        auto *item = static_cast<TtvnBaseItemEx *>(AItem);
        ItvnMenuViewer *view = item->ViewData()->View;
        // PaintMenuItem draws the image 3 pixels below the item's top, so 6 extra pixels leave the
        // same gap under it. Images 16 high give 22, the height used without images; images 32
        // high give 38.
        if (TCustomImageList *images = view ? view->Images() : nullptr)
            return images->Height() + 6;
        return 22;
    }
    if (qobject_cast<TtvnSeparatorMenuItemEx *>(AItem))
        return 9;
    return 0;
}

// ---- painting ----

namespace {

int Mid(int A, int B)
{
    return (A + B) / 2;
}

// The caption height of tool-bar-mode root items: one line of "Wp" and 2 pixels.
int CaptionHeight(QPainter *ACanvas, const TtvnItemPaintData &APaintData)
{
    // 0 without captions, so PaintRootImage then centres the image in the whole item height.
    return APaintData.ShowMenuCaptions ? TextHeight(ACanvas, QStringLiteral("Wp")) + 2 : 0;
}

} // namespace

void TtvnThemeDefault::PaintMenuBackGround(QPainter *ACanvas, TRect ARect, QObject *, int)
{
    FillRect(ACanvas, ARect, clMenu);
}

void TtvnThemeDefault::PaintMenuBorder(QPainter *ACanvas, TRect ARect)
{
    DrawRaisedEdge(ACanvas, ARect);
    FrameRect(ACanvas, ARect, clBtnFace);
}

void TtvnThemeDefault::PaintColumnSeparator(QPainter *ACanvas, TRect ARect)
{
    // A shadow line with a highlight to its right looks like an engraved groove; it takes the
    // third and fourth pixel columns of the rectangle.
    DrawLine(ACanvas, ARect.Left + 2, ARect.Top, ARect.Left + 2, ARect.Bottom, clBtnShadow);
    DrawLine(ACanvas, ARect.Left + 3, ARect.Top, ARect.Left + 3, ARect.Bottom, clBtnHighlight);
}

// Overrides the base operation, which throws, so that empty space can be painted without an error.
void TtvnThemeDefault::PaintEmptyMenuSpace(QPainter *, TtvnItemPaintData) {}

void TtvnThemeDefault::PaintMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    const bool selected = APaintData.Selected;
    // Disabled text is embossed only on the plain background; on the highlight it is drawn flat in
    // clBtnShadow.
    const bool embossed = !APaintData.Enabled && !selected;
    FillRect(ACanvas, r, selected ? clHighlight : clBtnFace);
    // n is the space for the number and c that for the caption; both start to the right of the
    // image. With r.Left at 0 and images 16 wide, n.Left goes from 4 to 24.
    TRect n = r.Inflated(-4, -1);
    TRect c = n;
    if (APaintData.Images && APaintData.ShowMenuImages) {
        APaintData.Images->Draw(ACanvas, r.Left + 2, r.Top + 3, APaintData.ImageIndex, APaintData.Enabled);
        n.Left += APaintData.Images->Width() + 4;
        c.Left = n.Left;
    }
    const TColor text = !APaintData.Enabled ? clBtnShadow : selected ? clHighlightText : clWindowText;
    auto draw = [&](const TRect &ARect, const QString &AText, unsigned AFlags) {
        if (embossed)
            DrawEmbossedText(ACanvas, ARect, AText, AFlags);
        else
            DrawMenuText(ACanvas, ARect, AText, AFlags, text);
    };
    if (APaintData.ShowMenuNumbers) {
        // The number is right-aligned in a column of fixed width, so the dots of 1. and 12. line
        // up.
        n.Right = n.Left + TextWidth(ACanvas, QStringLiteral("XX."));
        draw(n, QString::number(APaintData.MenuNumber) + QLatin1Char('.'), tfSingleLine | tfVCenter | tfRight);
        c.Left = n.Right + 4;
    }
    draw(c, APaintData.Caption, tfSingleLine | tfVCenter | tfLeft);
    // Caption and shortcut share c, one from the left and one from the right, so the item must be
    // wide enough for both. Taking off 8 ends the shortcut at r.Right - 12, just before the
    // submenu arrow.
    if (APaintData.ShortCut != 0) {
        if (!embossed)
            c.Right -= 8;
        draw(c, ShortCutToText(APaintData.ShortCut), tfSingleLine | tfVCenter | tfRight);
    }
}

void TtvnThemeDefault::PaintMenuBarItem(QPainter *ACanvas, const TtvnItemPaintData &APaintData)
{
    if (APaintData.Selected)
        FillRect(ACanvas, APaintData.ItemRect, clHighlight);
    DrawMenuText(ACanvas, APaintData.ItemRect, APaintData.Caption, tfSingleLine | tfVCenter | tfCenter,
                 APaintData.Selected ? clHighlightText : clWindowText);
}

void TtvnThemeDefault::PaintSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    if (APaintData.PaintRootItems == priAsMenu) {
        PaintMenuBarItem(ACanvas, APaintData);
        return;
    }
    PaintMenuItem(ACanvas, APaintData);
    const TRect &r = APaintData.ItemRect;
    if (r.IsEmpty())
        return;
    const int m = Mid(r.Top, r.Bottom);
    const TColor text = !APaintData.Enabled ? clBtnShadow : APaintData.Selected ? clHighlightText : clWindowText;
    // Drawn after PaintMenuItem, whose fill would otherwise cover it. For a right edge of 200 and
    // m = 11 the corners are (189, 8), (192, 11) and (189, 14).
    FillTriangle(ACanvas, QPoint(r.Right - 11, m - 3), QPoint(r.Right - 8, m), QPoint(r.Right - 11, m + 3), text);
}

void TtvnThemeDefault::PaintSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (r.IsEmpty())
        return;
    FillRect(ACanvas, r, clBtnFace);
    // For the height of 9 from MenuItemHeight the lines lie 4 and 5 pixels below the top.
    const int y = r.Top + (r.Bottom - r.Top) / 2;
    DrawLine(ACanvas, r.Left, y, r.Right, y, clBtnShadow);
    DrawLine(ACanvas, r.Left, y + 1, r.Right, y + 1, clBtnHighlight);
}

void TtvnThemeDefault::PaintRootImage(QPainter *ACanvas, const TtvnItemPaintData &APaintData, int AShift,
                                      int ACaptionHeight)
{
    TCustomImageList *images = APaintData.Images;
    if (!images || !APaintData.ShowMenuImages)
        return;
    const TRect &r = APaintData.ItemRect;
    // Centred in the space above the caption. For an item 60 by 50 at the origin, images 32 by 32
    // and a caption height of 15, x is 30 - 16 = 14 and y is 17 - 16 = 1; a shift of 8 makes x 6.
    const int x = Mid(r.Left, r.Right) - images->Width() / 2 - AShift;
    const int y = (r.Top + r.Bottom - ACaptionHeight) / 2 - images->Height() / 2;
    images->Draw(ACanvas, x, y, APaintData.ImageIndex, true);
}

void TtvnThemeDefault::PaintRootMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    switch (APaintData.PaintRootItems) {
    case priAsSubItems:
        PaintMenuItem(ACanvas, APaintData);
        break;
    case priAsToolbar: {
        const int h = CaptionHeight(ACanvas, APaintData);
        DrawMenuText(ACanvas, r.Inflated(-4, -4), APaintData.Caption, tfSingleLine | tfBottom | tfCenter, clWindowText);
        PaintRootImage(ACanvas, APaintData, 0, h);
        // The light and dark edges swap when the item is down, so the raised frame turns into a
        // sunken one.
        if (APaintData.Selected)
            Frame3D(ACanvas, r, APaintData.Down ? clBtnShadow : clBtnHighlight,
                    APaintData.Down ? clBtnHighlight : clBtnShadow);
        break;
    }
    case priAsMenu:
        PaintMenuBarItem(ACanvas, APaintData);
        break;
    }
}

void TtvnThemeDefault::PaintRootSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    const TRect &r = APaintData.ItemRect;
    if (!ACanvas || r.IsEmpty())
        return;
    if (APaintData.PaintRootItems != priAsToolbar) {
        PaintSubMenuItem(ACanvas, APaintData);
        return;
    }
    const int h = CaptionHeight(ACanvas, APaintData);
    DrawMenuText(ACanvas, TRect(r.Left, r.Bottom - h - 3, r.Right, r.Bottom - 3), APaintData.Caption,
                 tfSingleLine | tfCenter, clWindowText);
    PaintRootImage(ACanvas, APaintData, 8, h);
    if (APaintData.Selected)
        Frame3D(ACanvas, r, APaintData.Down ? clBtnShadow : clBtnHighlight, APaintData.Down ? clBtnHighlight : clBtnShadow);
    const int c = (r.Top + r.Bottom - h) / 2;
    // The arrow points down, to the right of the image. For an item from 0 to 60 and images 32
    // wide, the shifted image covers 6 to 38 and the arrow 48 to 54.
    const int x = Mid(r.Left, r.Right) + (APaintData.Images ? APaintData.Images->Width() / 2 : 0);
    FillTriangle(ACanvas, QPoint(x + 2, c - 2), QPoint(x + 8, c - 2), QPoint(x + 5, c + 1), clWindowText);
}

void TtvnThemeDefault::PaintRootSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    // Root separators show only in tool-bar style; in the other styles the space is left as it is.
    if (APaintData.PaintRootItems != priAsToolbar)
        return;
    const TRect &r = APaintData.ItemRect;
    if (r.IsEmpty())
        return;
    const int x = Mid(r.Left, r.Right);
    DrawLine(ACanvas, x, r.Top + 1, x, r.Bottom - 2, clBtnShadow);
    DrawLine(ACanvas, x + 1, r.Top + 1, x + 1, r.Bottom - 2, clBtnHighlight);
}
