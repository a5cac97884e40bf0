/*
 * Supplies the program's version texts and prepares the splash picture. DrawLabels paints captions
 * onto the image and PremultiplyAlpha scales its colours by their alpha; both change the caller's
 * image in place.
 */
#include "uSplashHelper.h"

#include "uExceptions.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>

#include <array>

TLabelData TLabelData::Create(const QColor &AColor)
{
    TLabelData label;
    label.FontColor = AColor.isValid() ? AColor : QColor(Qt::black);
    return label;
}

TVersionData ProgramVersionData()
{
    // KRD_VERSION_TEXT has to be a string literal, since QStringLiteral accepts nothing else.
    // Fields not set here stay empty.
    TVersionData data;
    data.CompanyName = QStringLiteral("KRD");
    data.FileDescription = QStringLiteral("Client App");
    data.FileVersion = QStringLiteral(KRD_VERSION_TEXT);
    data.InternalName = QStringLiteral("ClientApp");
    data.LegalCopyright = QStringLiteral("Copyright (c) KRD. All rights reserved.");
    data.OriginalFileName = QStringLiteral("ClientApp");
    data.ProductName = QStringLiteral("Client App");
    data.ProductVersion = QStringLiteral(KRD_VERSION_TEXT);
    return data;
}

void DrawLabels(QImage &AImage, const QList<TLabelData> &ALabels)
{
    QPainter painter(&AImage);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const TLabelData &label : ALabels) {
        if (!label.Visible)
            continue;
        QFont font(label.FontName);
        font.setPointSize(label.FontSize);
        // Tested from the highest bit down: style 5 (4 + 1) gives underlined text that is not
        // bold.
        if (label.FontStyle & 8)
            font.setStrikeOut(true);
        else if (label.FontStyle & 4)
            font.setUnderline(true);
        else if (label.FontStyle & 2)
            font.setItalic(true);
        else if (label.FontStyle & 1)
            font.setBold(true);
        painter.setFont(font);
        painter.setPen(label.FontColor);
        const QFontMetrics metrics(font);
        // drawText places the baseline, while Top is the upper edge of the text, so the ascent is
        // added: Top 10 with an ascent of 12 draws at 22.
        painter.drawText(QPoint(label.Left, label.Top + metrics.ascent()), label.Caption);
    }
}

// Meant to run once on a picture, since a second run scales again: a channel of 200 at alpha 128
// becomes 100, then 50.
void PremultiplyAlpha(QImage &AImage)
{
    if (AImage.depth() != 32)
        throw Exception(QStringLiteral("Wrong bitmap format - must be 32 bits/pixel"));
    // Built at the first call and kept, which saves a division for each channel of each pixel.
    // Entry [200][128] is 25600 / 255, cut down to 100.
    static const auto table = [] {
        std::array<std::array<quint8, 256>, 256> t{};
        for (int value = 0; value < 256; ++value)
            for (int alpha = 0; alpha < 256; ++alpha)
                t[value][alpha] = quint8(value * alpha / 255);
        return t;
    }();
    for (int y = 0; y < AImage.height(); ++y) {
        // Reading the line as QRgb relies on the 32-bit check above. scanLine detaches shared
        // pixel data, so other copies of the image keep their colours.
        auto *line = reinterpret_cast<QRgb *>(AImage.scanLine(y));
        for (int x = 0; x < AImage.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            line[x] = qRgba(table[qRed(pixel)][alpha], table[qGreen(pixel)][alpha], table[qBlue(pixel)][alpha], alpha);
        }
    }
}
