/*
 * Resolves a system colour, then writes red, green and blue as two zero-padded hexadecimal digits
 * each, so clNavy gives "#000080".
 */
#include "uColorToHtml.h"

QString ColorToHtml(TColor AColor)
{
    const TColor rgb = AColor < 0 ? ColorToRGB(AColor) : AColor;
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}
