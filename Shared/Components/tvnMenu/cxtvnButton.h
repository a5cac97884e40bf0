#pragma once
// A push button that can size itself to its caption.

#include <QPushButton>

class TcxtvnButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TcxtvnButton(QWidget *AParent = nullptr);

    QString Caption() const { return text(); }
    // Sets the text and, with WidthAuto, the width.
    void SetCaption(const QString &Value);
    bool WidthAuto() const { return FWidthAuto; }
    void SetWidthAuto(bool Value);
    int WidthMin() const { return FWidthMin; }
    void SetWidthMin(int Value);
    int WidthMax() const { return FWidthMax; }
    void SetWidthMax(int Value);

private:
    // The caption's text width + 24, within WidthMin and WidthMax (0: no bound).
    void UpdateWidth();

    bool FWidthAuto = false;
    int FWidthMin = 0;
    int FWidthMax = 0;
};
