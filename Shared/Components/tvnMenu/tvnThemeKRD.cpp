/*
 * Supplies the class object through which this theme is named and created, and overrides tile
 * painting; other drawing is inherited from TtvnThemeTervane. PaintTile builds a tile from the
 * outside in: white frame, coloured ground, number, caption, picture, then sub-menu badge. The
 * caption is measured before the picture is placed, because its top edge limits the picture's
 * room. Painter state is saved first and restored last, so callers keep their font, pen and brush.
 */
#include "tvnThemeKRD.h"

#include "tvnMenuUtils.h"
#include "tvnText.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

class TThemeKRDClass final : public TtvnThemeTervaneClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeKRD"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnThemeTervane::ClassObject(); }
    // The qualified call takes the parent's name without virtual dispatch; an unqualified call
    // would recurse endlessly.
    QString ThemeName() const override { return TtvnThemeTervaneClass::ThemeName() + QStringLiteral("KRD"); }
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override
    {
        return std::make_unique<TtvnThemeKRD>(AActiveColorScheme);
    }
};

// Skips empty rectangles, which insetting a very small tile can produce: a 3-pixel tile is
// inverted after two insets.
void Fill(QPainter *ACanvas, const TRect &ARect, TColor AColor)
{
    if (!ARect.IsEmpty())
        ACanvas->fillRect(ARect.ToQRect(), ToQColor(AColor));
}

} // namespace

const TtvnThemeClass &TtvnThemeKRD::ClassObject()
{
    static const TThemeKRDClass cls;
    return cls;
}

void TtvnThemeKRD::PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData)
{
    if (!ACanvas)
        return;
    ACanvas->save();
    ACanvas->setRenderHint(QPainter::Antialiasing, false);
    const int ppi = PixelsPerInch(ACanvas);
    const TColor color = APaintData.Enabled ? LightenColor(TileColor, APaintData.Lighten) : clBtnShadow;

    // The outermost pixel ring stays unpainted, the next one is white, and r2 holds everything
    // else.
    const TRect r1 = APaintData.ItemRect.Inflated(-1, -1);
    Fill(ACanvas, r1, clWhite);
    const TRect r2 = r1.Inflated(-1, -1);
    Fill(ACanvas, r2, color);

    QFont font(APaintData.FontName);
    // Qt rejects point sizes of zero or less, hence the minimum of 1.
    font.setPointSize(qMax(1, APaintData.FontSize));
    font.setBold(APaintData.FontStyle & fsBold);
    font.setItalic(APaintData.FontStyle & fsItalic);
    font.setUnderline(APaintData.FontStyle & fsUnderline);
    font.setStrikeOut(APaintData.FontStyle & fsStrikeOut);
    ACanvas->setFont(font);
    ACanvas->setBrush(Qt::NoBrush);

    if (APaintData.ShowMenuNumbers) {
        ACanvas->setPen(Qt::white);
        const TRect box(r2.Left + 5, r2.Top + 5, r2.Left + 35, r2.Top + 35);
        // Not clipped to the box: at high pixel densities "10." is wider than its 30 pixels.
        ACanvas->drawText(box.ToQRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                          QString::number(APaintData.MenuNumber) + QLatin1Char('.'));
    }

    const int h = QFontMetrics(ACanvas->font(), ACanvas->device()).height();

    TRect t(r2.Left + 2, r2.Top, r2.Right - 2, r2.Bottom - 8);
    if (APaintData.ShowMenuCaptions) {
        ACanvas->setPen(Qt::white);
        // The caption's bottom is fixed 8 pixels above r2's, so extra lines grow upwards.
        t.Top = t.Bottom - MeasureWrappedText(ACanvas, t.Width(), APaintData.Caption);
        DrawWrappedText(ACanvas, t, APaintData.Caption);
    }

    if (APaintData.ShowMenuImages && APaintData.Picture && !APaintData.Picture->isNull()) {
        TRect p = r2;
        p.Top = r2.Top + 8;
        // Room for two caption lines; a longer caption pushes the picture up instead of
        // being painted over.
        if (APaintData.ShowMenuCaptions)
            p.Bottom = qMin(t.Bottom - (2 * h + 4), t.Top - 4);
        const int s = tvn::MulDiv(80, ppi, 96);
        // With less height than the scaled 80 pixels, the picture becomes a square as high as the
        // box; d - d / 2 absorbs an odd pixel.
        if (s > p.Height()) {
            const int d = p.Width() - p.Height();
            p.Left += d / 2;
            p.Right -= d - d / 2;
        } else {
            // Otherwise a square of side s is centred both ways: at 96 ppi, a box 146 wide and 94
            // high loses 33 pixels on each side and 7 above and below.
            const int dx = p.Width() - s;
            p.Left += dx / 2;
            p.Right -= dx - dx / 2;
            const int dy = p.Height() - s;
            p.Top += dy / 2;
            p.Bottom -= dy - dy / 2;
        }
        // A tile too small for its picture draws none (an inverted box would mirror it).
        if (p.Height() > 0 && p.Width() > 0 && p.Width() <= r2.Width()) {
            ACanvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
            ACanvas->drawImage(p.ToQRect(), *APaintData.Picture);
        }
    }

    if (APaintData.HasChilds) {
        const TRect b(r2.Right - 35, r2.Top, r2.Right, r2.Top + 25);
        const QColor orange = ToQColor(0x2898F8);
        ACanvas->setPen(Qt::NoPen);
        ACanvas->setBrush(orange);
        ACanvas->setRenderHint(QPainter::Antialiasing, true);
        ACanvas->drawRoundedRect(QRectF(b.Left, b.Top, b.Width(), b.Height()), 15, 15);
        ACanvas->setRenderHint(QPainter::Antialiasing, false);
        // Squares off the top-left and bottom-right corners, leaving the other two rounded.
        Fill(ACanvas, TRect(b.Left, b.Top, b.Left + 15, b.Top + 10), 0x2898F8);
        Fill(ACanvas, TRect(b.Right - 15, b.Bottom - 10, b.Right, b.Bottom), 0x2898F8);
    }
    ACanvas->restore();
}
