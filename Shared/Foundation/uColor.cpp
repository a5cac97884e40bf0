/*
 * Holds the fixed system colour table and the conversions between the colour integer, QColor and
 * text. The sign of a value steers the work: ColorToRGB sends a negative one through SystemColor
 * to the table, and ToQColor goes through ColorToRGB once it has dealt with the two markers.
 * StringToColor produces the integer form and keeps system colours unresolved, so a name such as
 * "clBtnFace" becomes red, green and blue only when a later conversion asks for them. The
 * functions share no state that changes.
 */
#include "uColor.h"

#include "uExceptions.h"

#include <limits>
#include <utility>

#include <array>

namespace {

// The classic Windows default scheme, by system colour index.
constexpr std::array<TColor, 31> CSystemColors = {
    RGBToColor(212, 208, 200),   //  0 scroll bar
    RGBToColor(58, 110, 165),    //  1 desktop background
    RGBToColor(10, 36, 106),     //  2 active caption
    RGBToColor(128, 128, 128),   //  3 inactive caption
    RGBToColor(212, 208, 200),   //  4 menu
    RGBToColor(255, 255, 255),   //  5 window
    RGBToColor(0, 0, 0),         //  6 window frame
    RGBToColor(0, 0, 0),         //  7 menu text
    RGBToColor(0, 0, 0),         //  8 window text
    RGBToColor(255, 255, 255),   //  9 caption text
    RGBToColor(212, 208, 200),   // 10 active border
    RGBToColor(212, 208, 200),   // 11 inactive border
    RGBToColor(128, 128, 128),   // 12 application workspace
    RGBToColor(10, 36, 106),     // 13 highlight
    RGBToColor(255, 255, 255),   // 14 highlight text
    RGBToColor(212, 208, 200),   // 15 button face
    RGBToColor(128, 128, 128),   // 16 button shadow
    RGBToColor(128, 128, 128),   // 17 grey text
    RGBToColor(0, 0, 0),         // 18 button text
    RGBToColor(212, 208, 200),   // 19 inactive caption text
    RGBToColor(255, 255, 255),   // 20 button highlight
    RGBToColor(64, 64, 64),      // 21 3D dark shadow
    RGBToColor(212, 208, 200),   // 22 3D light
    RGBToColor(0, 0, 0),         // 23 tooltip text
    RGBToColor(255, 255, 225),   // 24 tooltip background
    RGBToColor(181, 181, 181),   // 25 alternate button face
    RGBToColor(0, 0, 128),       // 26 hot-tracked item
    RGBToColor(166, 202, 240),   // 27 gradient of the active caption
    RGBToColor(192, 192, 192),   // 28 gradient of the inactive caption
    RGBToColor(10, 36, 106),     // 29 menu highlight
    RGBToColor(212, 208, 200),   // 30 menu bar
};

} // namespace

TColor SystemColor(int index)
{
    // The low byte of a colour can give indexes up to 255 while the table ends at 30, so the range
    // check has to come before the array access.
    if (index < 0 || index >= int(CSystemColors.size()))
        return clBlack;
    return CSystemColors[size_t(index)];
}

TColor ColorToRGB(TColor color)
{
    // System colours have the top bit set, which makes them negative as a signed integer.
    // clBtnFace is 0xFF00000F: its low byte 15 picks (212, 208, 200), giving 0x00C8D0D4. Table
    // entries are never negative, so resolving a result again changes nothing.
    if (color < 0)
        return SystemColor(int(quint32(color) & 0xFF));
    return color;
}

QColor ToQColor(TColor color)
{
    // Both markers are positive, so ColorToRGB would pass them on as ordinary colours: clNone
    // would paint white and clDefault black. They must be caught before the parts are taken.
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        return QColor();
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor &color)
{
    // Validity is tested before alpha so that the result of ToQColor(clDefault) returns to
    // clDefault. A system colour does not make the round trip: it comes back as its plain red,
    // green and blue, without the index.
    if (!color.isValid())
        return clDefault;
    if (color.alpha() == 0)
        return clNone;
    const QColor rgb = color.toRgb();
    return RGBToColor(rgb.red(), rgb.green(), rgb.blue());
}

TColor StringToColor(const QString &AText)
{
    // Identifiers are matched before any number is tried. A new colour constant needs an entry
    // here as well, or its name falls through to the number parser and raises.
    static const std::pair<const char *, TColor> identifiers[] = {
        {"clBlack", clBlack},
        {"clMaroon", clMaroon},
        {"clGreen", clGreen},
        {"clOlive", clOlive},
        {"clNavy", clNavy},
        {"clPurple", clPurple},
        {"clTeal", clTeal},
        {"clGray", clGray},
        {"clSilver", clSilver},
        {"clRed", clRed},
        {"clLime", clLime},
        {"clYellow", clYellow},
        {"clBlue", clBlue},
        {"clFuchsia", clFuchsia},
        {"clAqua", clAqua},
        {"clWhite", clWhite},
        {"clLtGray", clLtGray},
        {"clDkGray", clDkGray},
        {"clMoneyGreen", clMoneyGreen},
        {"clSkyBlue", clSkyBlue},
        {"clCream", clCream},
        {"clMedGray", clMedGray},
        {"clNone", clNone},
        {"clDefault", clDefault},
        {"clScrollBar", clScrollBar},
        {"clBackground", clBackground},
        {"clActiveCaption", clActiveCaption},
        {"clInactiveCaption", clInactiveCaption},
        {"clMenu", clMenu},
        {"clWindow", clWindow},
        {"clWindowFrame", clWindowFrame},
        {"clMenuText", clMenuText},
        {"clWindowText", clWindowText},
        {"clCaptionText", clCaptionText},
        {"clActiveBorder", clActiveBorder},
        {"clInactiveBorder", clInactiveBorder},
        {"clAppWorkSpace", clAppWorkSpace},
        {"clHighlight", clHighlight},
        {"clHighlightText", clHighlightText},
        {"clBtnFace", clBtnFace},
        {"clBtnShadow", clBtnShadow},
        {"clGrayText", clGrayText},
        {"clBtnText", clBtnText},
        {"clInactiveCaptionText", clInactiveCaptionText},
        {"clBtnHighlight", clBtnHighlight},
        {"cl3DDkShadow", cl3DDkShadow},
        {"cl3DLight", cl3DLight},
        {"clInfoText", clInfoText},
        {"clInfoBk", clInfoBk},
        {"clHotLight", clHotLight},
        {"clGradientActiveCaption", clGradientActiveCaption},
        {"clGradientInactiveCaption", clGradientInactiveCaption},
        {"clMenuHighlight", clMenuHighlight},
        {"clMenuBar", clMenuBar}};
    const QString text = AText.trimmed();
    for (const auto &identifier : identifiers)
        if (text.compare(QLatin1String(identifier.first), Qt::CaseInsensitive) == 0)
            return identifier.second;
    bool ok = false;
    // Parsed as 64 bits because "$FF000005" is 4278190085, too large for a signed 32-bit integer.
    const qint64 value = text.startsWith(QLatin1Char('$')) ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    // The accepted range joins the signed and the unsigned 32-bit ranges, so a system colour may
    // be written either way: "$FF000005" and "-16777211" both end as clWindow.
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<quint32>::max())
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(AText));
    return TColor(quint32(value));
}
