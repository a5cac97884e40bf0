/*
 * Keeps the button's width in step with its caption and limits. The setters end in UpdateWidth,
 * which does nothing until FWidthAuto is set; a plain setText leaves the width as it was.
 */
#include "cxtvnButton.h"

TcxtvnButton::TcxtvnButton(QWidget *AParent) : QPushButton(AParent) {}

void TcxtvnButton::SetCaption(const QString &Value)
{
    setText(Value);
    UpdateWidth();
}

void TcxtvnButton::SetWidthAuto(bool Value)
{
    if (Value == FWidthAuto)
        return;
    FWidthAuto = Value;
    UpdateWidth();
}

void TcxtvnButton::SetWidthMin(int Value)
{
    if (Value == FWidthMin)
        return;
    FWidthMin = Value;
    UpdateWidth();
}

void TcxtvnButton::SetWidthMax(int Value)
{
    if (Value == FWidthMax)
        return;
    FWidthMax = Value;
    UpdateWidth();
}

void TcxtvnButton::UpdateWidth()
{
    if (!FWidthAuto)
        return;
    int w = fontMetrics().horizontalAdvance(text()) + 24;
    // The maximum is applied last and so wins over a larger minimum: a text 50 wide gives 74, a
    // minimum of 100 raises it to 100, and a maximum of 80 cuts it to 80.
    if (FWidthMin != 0 && w < FWidthMin)
        w = FWidthMin;
    if (FWidthMax != 0 && w > FWidthMax)
        w = FWidthMax;
    resize(w, height());
}
