#include "tvnMenuUtils.h"

#include "tvnText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

TColor LightenColor(TColor AColor, int AAmount)
{
    const TColor rgb = AColor < 0 ? ColorToRGB(AColor) : AColor;
    auto shift = [AAmount](int channel) { return std::clamp(channel + AAmount, 0, 255); };
    return RGBToColor(shift(GetRValue(rgb)), shift(GetGValue(rgb)), shift(GetBValue(rgb)));
}

TColor GradientColor(int AMin, int AMax, int APosition, TColor AStartColor, TColor AEndColor)
{
    if (AMin == AMax)
        return AStartColor;
    const TColor start = ColorToRGB(AStartColor);
    const TColor end = ColorToRGB(AEndColor);
    auto channel = [&](int s, int e) {
        const double value = s - double(s - e) / double(AMax - AMin) * double(APosition - AMin);
        return int(qint64(std::nearbyint(value)) & 0xFF);
    };
    return RGBToColor(channel(GetRValue(start), GetRValue(end)), channel(GetGValue(start), GetGValue(end)),
                      channel(GetBValue(start), GetBValue(end)));
}

void InitItemPaintData(TtvnItemPaintData &APaintData)
{
    APaintData = TtvnItemPaintData();
    APaintData.Enabled = true;
    APaintData.IsRootItem = true;
    APaintData.ShowMenuCaptions = true;
    APaintData.ShowMenuImages = true;
    APaintData.ShowMenuNumbers = true;
    APaintData.Collapsed = true;
    APaintData.FontSize = 10;
}

const QFont &MenuFont()
{
    static const QFont font = [] {
        if (QCoreApplication::instance() && qobject_cast<QApplication *>(QCoreApplication::instance()))
            return QApplication::font("QMenu");
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    }();
    return font;
}

namespace {

QStringList WrapLines(const QFontMetrics &AMetrics, int AWidth, const QString &AText)
{
    QStringList lines;
    QString text = AText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString line;
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (line.isEmpty() || AMetrics.horizontalAdvance(candidate) <= AWidth) {
                line = candidate;
            } else {
                lines << line;
                line = word;
            }
        }
        lines << line;
    }
    for (QString &line : lines)
        if (AMetrics.horizontalAdvance(line) > AWidth)
            line = AMetrics.elidedText(line, Qt::ElideRight, qMax(0, AWidth));
    return lines;
}

} // namespace

int MeasureWrappedText(QPainter *ACanvas, int AWidth, const QString &AText)
{
    const QFontMetrics metrics(ACanvas->font(), ACanvas->device());
    return int(WrapLines(metrics, AWidth, AText).size()) * metrics.height();
}

void DrawWrappedText(QPainter *ACanvas, const TRect &ARect, const QString &AText)
{
    const QFontMetrics metrics(ACanvas->font(), ACanvas->device());
    const QStringList lines = WrapLines(metrics, ARect.Width(), AText);
    const int h = metrics.height();
    int y = ARect.Top;
    for (const QString &line : lines) {
        ACanvas->drawText(QRect(ARect.Left, y, ARect.Width(), h), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                          line);
        y += h;
    }
}
