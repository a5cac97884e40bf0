#pragma once
// An image list: images of one width and height, drawn by index (greyed for disabled
// items). Menus, tiles and tool bars take their glyphs from it.

#include "tvnComponent.h"

#include <QImage>
#include <QList>

class QPainter;

using TImageIndex = int;

class TCustomImageList : public TtvnComponent
{
    Q_OBJECT
public:
    explicit TCustomImageList(QObject *AOwner = nullptr, int AWidth = 16, int AHeight = 16);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int AWidth, int AHeight);
    int Count() const { return int(FImages.size()); }

    // Adds the image scaled to the list's size; returns its index.
    int Add(const QImage &AImage);
    void Clear();
    // The image at AIndex, or a null image when the index is outside the list.
    QImage Image(int AIndex) const;
    // Draws image AIndex with its top-left at (X, Y); nothing for an index outside the list.
    void Draw(QPainter *ACanvas, int X, int Y, int AIndex, bool AEnabled = true) const;
    // The image as a disabled item shows it.
    static QImage GreyedImage(const QImage &AImage);

private:
    int FWidth;
    int FHeight;
    QList<QImage> FImages;
};

// The image list the office-style themes draw from: its images are stretched smoothly to
// any box and greyed for disabled items. The themes show no image from another list.
class TcxImageList : public TCustomImageList
{
    Q_OBJECT
public:
    using TCustomImageList::TCustomImageList;
    // Image AIndex stretched over ARect; nothing for an index outside the list or an empty box.
    void DrawStretched(QPainter *ACanvas, const QRect &ARect, int AIndex, bool AEnabled = true) const;
};
