/*
 * Keeps a spin editor's display format in step with two selectors, fetching it again when either
 * changes, except under the custom kind.
 */
#include "cxtvnSpinEdit.h"

void TcxtvnSpinEditProperties::SetDisplayFormatFor(TDisplayFormatFor Value)
{
    if (Value == FDisplayFormatFor)
        return;
    // Stored under the custom kind as well, so a later switch to another kind uses it.
    FDisplayFormatFor = Value;
    if (FDisplayFormatKind != dfkCustom)
        DisplayFormat = TtvnDisplayFormatter::Get(FDisplayFormatFor, FDisplayFormatKind);
}

void TcxtvnSpinEditProperties::SetDisplayFormatKind(TDisplayFormatKind Value)
{
    if (Value == FDisplayFormatKind)
        return;
    FDisplayFormatKind = Value;
    if (FDisplayFormatKind != dfkCustom) {
        DisplayFormat = TtvnDisplayFormatter::Get(FDisplayFormatFor, FDisplayFormatKind);
        ValueType = vtFloat;
        UseNullString = true;
    }
}
