/*
 * Paints menu tiles in one flat colour with two rounded and two square corners, and leaves other
 * drawing to the office-style theme it descends from. A class object in the anonymous namespace
 * names the theme and creates its instances, and ClassObject hands out the single static copy.
 * PaintTile restores the painter before it returns.
 */
#include "tvnThemeTavrin.h"

#include "tvnMenuUtils.h"

#include <QFont>
#include <QPainter>

namespace {

class TThemeTavrinClass final : public TtvnThemeTervaneClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeTavrin"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnThemeTervane::ClassObject(); }
    QString ThemeName() const override { return TtvnThemeTervaneClass::ThemeName() + QStringLiteral(" Tavrin"); }
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override
    {
        return std::make_unique<TtvnThemeTavrin>(AActiveColorScheme);
    }
};

} // namespace

const TtvnThemeClass &TtvnThemeTavrin::ClassObject()
{
    static const TThemeTavrinClass cls;
    return cls;
}

void TtvnThemeTavrin::PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    // The test comes before save(), so an early return leaves no unmatched save on the painter.
    if (!ACanvas || APaintData.ItemRect.IsEmpty())
        return;
    ACanvas->save();
    // A disabled tile ignores Lighten and keeps one fixed colour.
    const TColor c = APaintData.Enabled ? LightenColor(TileColor, APaintData.Lighten) : TColor(0x7ACEBA);
    const TRect in = APaintData.ItemRect.Inflated(-1, -1);
    FillRoundRect(ACanvas, in, 30, 30, c);
    // Square the top-left and bottom-right corners again.
    FillRect(ACanvas, TRect(in.Left, in.Top, in.Left + 20, in.Top + 20), c);
    FillRect(ACanvas, TRect(in.Right - 20, in.Bottom - 20, in.Right, in.Bottom), c);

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
                     QString::number(APaintData.MenuNumber) + QLatin1Char('.'), tfSingleLine | tfNoPrefix, clWhite);

    if (APaintData.ShowMenuCaptions) {
        // Bottom-aligned, 8 pixels above the bottom, wrapped over as many lines as it needs.
        TRect t(in.Left + 2, in.Top, in.Right - 2, in.Bottom - 8);
        ACanvas->setPen(Qt::white);
        // Measured with the font set above, so the font must come first. With t.Bottom at 142 and
        // a caption 40 high, the text starts at 102.
        t.Top = t.Bottom - MeasureWrappedText(ACanvas, t.Width(), APaintData.Caption);
        DrawWrappedText(ACanvas, t, APaintData.Caption);
    }

    if (APaintData.HasChilds) {
        // The badge repeats the tile's shape: two 15 by 10 patches square its top-left and
        // bottom-right corners.
        const TRect b(in.Right - 35, in.Top, in.Right, in.Top + 25);
        FillRoundRect(ACanvas, b, 30, 30, 0x2898F8);
        FillRect(ACanvas, TRect(b.Left, b.Top, b.Left + 15, b.Top + 10), 0x2898F8);
        FillRect(ACanvas, TRect(b.Right - 15, b.Bottom - 10, b.Right, b.Bottom), 0x2898F8);
    }
    ACanvas->restore();
}
