#pragma once
// Shared drawing routines of the component library: the colour shift of hover fades, the
// linear colour interpolation of gradients, the paint record's initial values and the
// menu font.

#include "tvnMenuConsts.h"
#include "uColor.h"

#include <QColor>
#include <QFont>
#include <QStringList>

class QPainter;

// Adds AAmount (may be negative) to red, green and blue, each clamped to 0..255; a system
// colour is resolved first.
TColor LightenColor(TColor AColor, int AAmount);

// The colour at APosition between AMin (AStartColor) and AMax (AEndColor), per channel
// start - (start - end) / (AMax - AMin) * (APosition - AMin), rounded half to even, low 8 bits.
TColor GradientColor(int AMin, int AMax, int APosition, TColor AStartColor, TColor AEndColor);

// Enabled, IsRootItem, ShowMenuCaptions, ShowMenuImages, ShowMenuNumbers and Collapsed True,
// FontSize 10, everything else zero, empty or nil.
void InitItemPaintData(TtvnItemPaintData &APaintData);

// Word-wrapped text as the platform draws it with word break, centring, no prefix and
// end and word ellipsis: lines break at blanks, a word wider than the line breaks with a
// hyphen (at a soft hyphen where one fits). Lines gives the lines, Measure gives the height of all lines at AWidth with the painter's font; Draw draws
// them centred from ARect's top.
QStringList WrappedLines(QPainter *ACanvas, int AWidth, const QString &AText);
int MeasureWrappedText(QPainter *ACanvas, int AWidth, const QString &AText);
void DrawWrappedText(QPainter *ACanvas, const TRect &ARect, const QString &AText);

// The contrast ratio of two colours (1 to 21), by their relative luminance.
double ContrastRatio(const QColor &AForeground, const QColor &ABackground);
// APreferred when it keeps a ratio of at least 4.5 over every colour of the gradient from
// ABegin to AEnd; otherwise black or white, whichever reads better.
QColor ReadableTextColor(const QColor &APreferred, const QColor &ABegin, const QColor &AEnd);
// APreferred when it stands out from ABackground by a ratio of at least 3 (a frame or other
// mark that is not text), otherwise black or white, whichever stands out more.
QColor VisibleMarkColor(const QColor &APreferred, const QColor &ABackground);

// The font of menu texts: the system's small caption font.
const QFont &MenuFont();

// ---- Drawing helpers ----
// Every paint routine of the menus, tool bars and themes draws through these, so the
// platform's pixel rules hold on a QPainter: a line leaves out its end point, a rectangle
// keeps its outline inside, and an empty or inverted rectangle paints nothing.

class QImage;
class QPoint;
class TCustomImageList;

// Text flags with the meaning of the platform's text drawing flags (named apart from its macros).
enum TDrawTextFlag : unsigned {
    tfTop = 0x0,
    tfLeft = 0x0,
    tfCenter = 0x1,
    tfRight = 0x2,
    tfVCenter = 0x4,
    tfBottom = 0x8,
    tfWordBreak = 0x10,
    tfSingleLine = 0x20,
    tfNoPrefix = 0x800,
    tfEndEllipsis = 0x8000,
};

enum TScrollDirection { sdLeft, sdRight, sdUp, sdDown };

// A 1-pixel line from (X1, Y1) towards (X2, Y2); the end point itself is not drawn.
void DrawLine(QPainter *ACanvas, int X1, int Y1, int X2, int Y2, TColor AColor);
// Fills ARect; nothing for an empty or inverted rectangle or for clNone.
void FillRect(QPainter *ACanvas, const TRect &ARect, TColor AColor);
// A 1-pixel frame just inside ARect.
void FrameRect(QPainter *ACanvas, const TRect &ARect, TColor AColor);
// Outline (APen, inside ARect) and fill (ABrush, clNone for none).
void DrawRectangle(QPainter *ACanvas, const TRect &ARect, TColor APen, TColor ABrush);
// The left and top edges in ATopColor, the right and bottom edges in ABottomColor, which
// take the top-right and bottom-left corners.
void Frame3D(QPainter *ACanvas, const TRect &ARect, TColor ATopColor, TColor ABottomColor);
// A raised two-pixel edge round ARect; ARect shrinks by the edge.
void DrawRaisedEdge(QPainter *ACanvas, TRect &ARect);
// A rounded rectangle filled inside ARect, its corners cut by an AEllipseW x AEllipseH
// ellipse, outline in the same colour.
void FillRoundRect(QPainter *ACanvas, const TRect &ARect, int AEllipseW, int AEllipseH, TColor AColor);
// A horizontal or vertical 1-pixel dotted line (3 pixels on, 3 off from the first point);
// the end point is not drawn.
void DrawDottedLine(QPainter *ACanvas, int X1, int Y1, int X2, int Y2, TColor AColor);
// A filled triangle with its outline in the same colour.
void FillTriangle(QPainter *ACanvas, const QPoint &A, const QPoint &B, const QPoint &C, TColor AColor);
// A two-colour gradient whose first row (column) is AStartColor and whose last is AEndColor
// exactly; gdVertical runs from top to bottom.
void GradientFill(QPainter *ACanvas, const TRect &ARect, TColor AStartColor, TColor AEndColor,
                  TGradientDirection ADirection);
// A small filled arrow pointing in ADirection whose box starts at ALocation: 2 * ASize
// across and ASize along the point.
void DrawArrow(QPainter *ACanvas, TScrollDirection ADirection, const QPoint &ALocation, int ASize, TColor AColor);
// Text in ARect with the platform's text flags, in AColor (the painter's pen colour when
// clNone); an "&" marks the mnemonic unless tfNoPrefix is given. Nothing for an empty rectangle.
void DrawMenuText(QPainter *ACanvas, const TRect &ARect, const QString &AText, unsigned AFlags, TColor AColor = clNone);
// Disabled text: first offset by (1, 1) in clBtnHighlight, then in place in clBtnShadow.
void DrawEmbossedText(QPainter *ACanvas, const TRect &ARect, const QString &AText, unsigned AFlags);
// Width and height of a text on the painter's device with its font.
int TextWidth(QPainter *ACanvas, const QString &AText);
int TextHeight(QPainter *ACanvas, const QString &AText);
// The menu text of a shortcut ("Ctrl+S"); empty for 0.
QString ShortCutToText(TShortCut AShortCut);

// ---- Glyph routines ----
// Both need a painter on a QImage: they read the pixels under the glyph. On any other
// device they draw the plain glyph. They share process-wide work images and are not reentrant.

// The glyph darkens the background it is drawn on; AStyle 0 darkens most, 2 least. Any
// other style raises EAssertionFailed.
void DrawTintedGlyph(QPainter *ACanvas, const TRect &ARect, TCustomImageList *AImages, int AStyle, int AImageIndex);
// The glyph's shape in AColor: pixels with a luminance above 180 leave the background alone.
void DrawMonochromeGlyph(QPainter *ACanvas, const TRect &ARect, TCustomImageList *AImages, TColor AColor,
                         int AImageIndex);
