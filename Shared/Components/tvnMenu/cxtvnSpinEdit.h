#pragma once
// Spin-editor properties whose display format follows the kind of milk value shown.

#include "cxFunctions.h"

#include <QString>
#include <Qt>

enum TcxSpinEditValueType { vtInt, vtFloat };

class TcxtvnSpinEditProperties
{
public:
    TcxtvnSpinEditProperties() = default;

    TDisplayFormatFor DisplayFormatFor() const { return FDisplayFormatFor; }
    // A new species re-forms the display format unless the kind is custom.
    void SetDisplayFormatFor(TDisplayFormatFor Value);
    TDisplayFormatKind DisplayFormatKind() const { return FDisplayFormatKind; }
    // A new kind other than custom sets the display format, floating-point values and the
    // null string; back to custom the last format stays.
    void SetDisplayFormatKind(TDisplayFormatKind Value);

    QString DisplayFormat;
    TcxSpinEditValueType ValueType = vtInt;
    bool UseNullString = false;
    Qt::Alignment Alignment = Qt::AlignRight | Qt::AlignVCenter;

private:
    TDisplayFormatFor FDisplayFormatFor = dffCow;
    TDisplayFormatKind FDisplayFormatKind = dfkCustom;
};
