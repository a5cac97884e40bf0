#pragma once
// Shared drawing routines of the component library: the colour shift of hover fades, the
// linear colour interpolation of gradients, the paint record's initial values and the
// menu font.

#include "tvnMenuConsts.h"
#include "uColor.h"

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
// end and word ellipsis: lines break at blanks, a word wider than the line ends in "...".
// Measure gives the height of all lines at AWidth with the painter's font; Draw draws
// them centred from ARect's top.
int MeasureWrappedText(QPainter *ACanvas, int AWidth, const QString &AText);
void DrawWrappedText(QPainter *ACanvas, const TRect &ARect, const QString &AText);

// The font of menu texts: the system's small caption font.
const QFont &MenuFont();
