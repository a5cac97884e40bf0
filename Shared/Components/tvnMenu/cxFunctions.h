#pragma once
// Display formats of milk values by species and kind.

#include <QString>

enum TDisplayFormatFor { dffCow, dffGoat };
enum TDisplayFormatKind {
    dfkCustom, dfkMilk, dfkPercFat, dfkPercProtein, dfkPercLactose, dfkFatProtein, dfkSCC, dfkUrea, dfkSPP
};

class TtvnDisplayFormatter
{
public:
    // "0.0" for milk, urea and SPP (goat milk "0.00"); "0.00" for the percentages and the
    // fat/protein ratio; "0" for the cell count; empty for a custom format.
    static QString Get(TDisplayFormatFor ADisplayFormatFor, TDisplayFormatKind ADisplayFormatKind);
};
