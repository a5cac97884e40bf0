#pragma once
// TColor: the colour value of forms and components. A 32-bit integer holding blue,
// green and red (red in the low byte). Negative values name a system colour by the
// index in their low byte; clNone and clDefault are markers, not colours. Colours
// become QColor only when painting (ToQColor).

#include <QColor>
#include <QtGlobal>

using TColor = qint32;

namespace krd {
constexpr TColor MakeSystemColor(int index) { return TColor(0xFF000000u | quint32(index & 0xFF)); }
} // namespace krd

// Builds a colour from its red, green and blue parts (each 0..255).
constexpr TColor RGBToColor(int red, int green, int blue)
{
    return TColor(quint32(red & 0xFF) | (quint32(green & 0xFF) << 8) | (quint32(blue & 0xFF) << 16));
}
constexpr int GetRValue(TColor color) { return int(quint32(color) & 0xFF); }
constexpr int GetGValue(TColor color) { return int((quint32(color) >> 8) & 0xFF); }
constexpr int GetBValue(TColor color) { return int((quint32(color) >> 16) & 0xFF); }

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

// System colours: 0xFF000000 | the system colour index.
inline constexpr TColor clScrollBar = krd::MakeSystemColor(0);
inline constexpr TColor clBackground = krd::MakeSystemColor(1);
inline constexpr TColor clActiveCaption = krd::MakeSystemColor(2);
inline constexpr TColor clInactiveCaption = krd::MakeSystemColor(3);
inline constexpr TColor clMenu = krd::MakeSystemColor(4);
inline constexpr TColor clWindow = krd::MakeSystemColor(5);
inline constexpr TColor clWindowFrame = krd::MakeSystemColor(6);
inline constexpr TColor clMenuText = krd::MakeSystemColor(7);
inline constexpr TColor clWindowText = krd::MakeSystemColor(8);
inline constexpr TColor clCaptionText = krd::MakeSystemColor(9);
inline constexpr TColor clActiveBorder = krd::MakeSystemColor(10);
inline constexpr TColor clInactiveBorder = krd::MakeSystemColor(11);
inline constexpr TColor clAppWorkSpace = krd::MakeSystemColor(12);
inline constexpr TColor clHighlight = krd::MakeSystemColor(13);
inline constexpr TColor clHighlightText = krd::MakeSystemColor(14);
inline constexpr TColor clBtnFace = krd::MakeSystemColor(15);
inline constexpr TColor clBtnShadow = krd::MakeSystemColor(16);
inline constexpr TColor clGrayText = krd::MakeSystemColor(17);
inline constexpr TColor clBtnText = krd::MakeSystemColor(18);
inline constexpr TColor clInactiveCaptionText = krd::MakeSystemColor(19);
inline constexpr TColor clBtnHighlight = krd::MakeSystemColor(20);
inline constexpr TColor cl3DDkShadow = krd::MakeSystemColor(21);
inline constexpr TColor cl3DLight = krd::MakeSystemColor(22);
inline constexpr TColor clInfoText = krd::MakeSystemColor(23);
inline constexpr TColor clInfoBk = krd::MakeSystemColor(24);
inline constexpr TColor clHotLight = krd::MakeSystemColor(26);
inline constexpr TColor clGradientActiveCaption = krd::MakeSystemColor(27);
inline constexpr TColor clGradientInactiveCaption = krd::MakeSystemColor(28);
inline constexpr TColor clMenuHighlight = krd::MakeSystemColor(29);
inline constexpr TColor clMenuBar = krd::MakeSystemColor(30);

// The fixed colour of a system colour index (the classic Windows scheme), black for an
// index the table does not hold. One table for the whole program, so screens and tests
// see the same colours on every machine.
TColor SystemColor(int index);

// A system colour resolved through SystemColor; any other value (clNone and clDefault
// included) is returned unchanged.
TColor ColorToRGB(TColor color);

// clNone gives a transparent colour and clDefault an invalid QColor (the painter's own
// default applies); every other value its resolved red, green and blue, opaque.
QColor ToQColor(TColor color);
// The inverse: an invalid QColor gives clDefault, a fully transparent one clNone,
// every other its red, green and blue (alpha otherwise dropped).
TColor FromQColor(const QColor &color);

// A colour from its text: a colour identifier ("clRed", any case) or an integer, decimal or
// hexadecimal after "$". Any other text raises.
TColor StringToColor(const QString &AText);
