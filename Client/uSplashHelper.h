#pragma once
// Picture work of the splash window: the labels drawn on the picture and its alpha.

#include <QColor>
#include <QImage>
#include <QString>

// One text drawn on the splash picture. Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
struct TLabelData
{
    QString Caption;
    int Left = 0;
    int Top = 0;
    int FontSize = 8;
    QColor FontColor = Qt::black;
    QString FontName = QStringLiteral("Tahoma");
    int FontStyle = 1;
    bool Visible = true;

    // A fresh label in AColor (black for an invalid colour).
    static TLabelData Create(const QColor &AColor);
};

// The texts of the program's version information.
struct TVersionData
{
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};
TVersionData ProgramVersionData();

// Draws each visible label; of the style bits only the highest one set counts.
void DrawLabels(QImage &AImage, const QList<TLabelData> &ALabels);
// Each colour channel becomes value x alpha div 255; the image must have 32 bits a pixel.
void PremultiplyAlpha(QImage &AImage);
