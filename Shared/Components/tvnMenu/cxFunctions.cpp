/*
 * Chooses the number pattern for a milk value; the species matters for dfkMilk alone. The switch
 * has no default, so dfkCustom leaves it for the empty string at the end.
 */
#include "cxFunctions.h"

QString TtvnDisplayFormatter::Get(TDisplayFormatFor ADisplayFormatFor, TDisplayFormatKind ADisplayFormatKind)
{
    switch (ADisplayFormatKind) {
    case dfkMilk:
        return ADisplayFormatFor == dffGoat ? QStringLiteral("0.00") : QStringLiteral("0.0");
    case dfkUrea:
    case dfkSPP:
        return QStringLiteral("0.0");
    case dfkPercFat:
    case dfkPercProtein:
    case dfkPercLactose:
    case dfkFatProtein:
        return QStringLiteral("0.00");
    case dfkSCC:
        return QStringLiteral("0");
    case dfkCustom:
        break;
    }
    return QString();
}
