#pragma once
// Types shared by the menu components and the themes: the item status, a rectangle with
// exclusive right and bottom edges, and the paint record every themed control fills.

#include "tvnActionBase.h"

#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

// Status of a menu entry as the server sends it; every entry of this client is normal.
enum TtvnMenuItemStatus : int { umsNormal = 0 };

// A rectangle whose Right and Bottom lie just outside it (Width = Right - Left), the form
// every paint rule of the library is written in.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int ALeft, int ATop, int ARight, int ABottom)
        : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
    static TRect FromQRect(const QRect &R) { return TRect(R.x(), R.y(), R.x() + R.width(), R.y() + R.height()); }

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    // Grows (or, for negative amounts, shrinks) the rectangle by DX and DY on every side.
    constexpr TRect Inflated(int DX, int DY) const { return TRect(Left - DX, Top - DY, Right + DX, Bottom + DY); }
    constexpr bool operator==(const TRect &) const = default;
};

enum TtvnMenuOrientation { moHorizontal, moVertical };
enum TPaintRootItems { priAsSubItems, priAsToolbar, priAsMenu };
enum TtvnOutlookBarGroupState { tvngsNormal, tvngsHot, tvngsSelected, tvngsSelectedHot };
enum TtvnOutlookBarButtonState { tvnbsNormal, tvnbsHot, tvnbsDown };
enum TGradientDirection { gdHorizontal, gdVertical };

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// What a theme needs to paint one item. Passed by value: a theme may change its copy.
// A default-constructed record is all zero; InitItemPaintData gives the initial values.
struct TtvnItemPaintData
{
    TRect ItemRect;
    bool Enabled = false;
    bool Selected = false;
    TtvnMenuItemStatus MenuItemStatus = umsNormal;
    bool Down = false;
    QString Caption;
    TShortCut ShortCut = 0;
    int MenuNumber = 0;
    TtvnMenuOrientation MenuOrientation = moHorizontal;
    TCustomImageList *Images = nullptr;
    int ImageIndex = 0;
    bool IsRootItem = false;
    TPaintRootItems PaintRootItems = priAsSubItems;
    bool ShowMenuCaptions = false;
    bool ShowMenuImages = false;
    bool ShowMenuNumbers = false;
    bool ShowDropDownArrows = false;
    bool ShowSpine = false;
    TtvnOutlookBarGroupState GroupState = tvngsNormal;
    TtvnOutlookBarButtonState ButtonState = tvnbsNormal;
    bool Collapsed = false;
    const QImage *Glyph = nullptr;
    TGradientDirection BGGradientDirection = gdHorizontal;
    int FontSize = 0;
    QString FontName;
    TFontStyles FontStyle = 0;
    bool HasDropDownMenu = false;
    bool HasChilds = false;
    QWidget *Toolbar = nullptr;
    int Lighten = 0;
    // The tile's picture; nothing is drawn when it is nil or a null image.
    const QImage *Picture = nullptr;
};
