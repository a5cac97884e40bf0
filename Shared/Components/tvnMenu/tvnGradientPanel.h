#pragma once
// A panel painted with a two-colour gradient (left to right, top to bottom, square or
// circular) and optional rotated captions; it holds child controls.

#include "tvnComponent.h"
#include "uColor.h"

#include <QWidget>

class TtvnGradientPanel;

enum TDirection { drTopBottom, drLeftRight, drSquare, drCirculair };

class TGradientStyle
{
public:
    explicit TGradientStyle(TtvnGradientPanel *APanel) : FPanel(APanel) {}
    // Stored only; painting does not use it.
    int Steps() const { return FSteps; }
    void SetSteps(int Value);
    TColor ColorEnd() const { return FColorEnd; }
    void SetColorEnd(TColor Value);
    TColor ColorBegin() const { return FColorBegin; }
    void SetColorBegin(TColor Value);
    TDirection Direction() const { return FDirection; }
    void SetDirection(TDirection Value);

private:
    TtvnGradientPanel *FPanel;
    int FSteps = 255;
    TColor FColorEnd = 0xFF0000;
    TColor FColorBegin = 0;
    TDirection FDirection = drTopBottom;
};

class TCaptionStyle
{
public:
    explicit TCaptionStyle(TtvnGradientPanel *APanel) : FPanel(APanel) {}
    int Angle() const { return FAngle; }
    // Degrees 0..360; a value outside is ignored.
    void SetAngle(int Value);
    int OffSetX() const { return FOffSetX; }
    void SetOffSetX(int Value);
    int OffSetY() const { return FOffSetY; }
    void SetOffSetY(int Value);

private:
    TtvnGradientPanel *FPanel;
    int FAngle = 0;
    int FOffSetX = 0;
    int FOffSetY = 0;
};

class TtvnGradientPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TtvnGradientPanel(QWidget *AParent = nullptr);
    ~TtvnGradientPanel() override;

    TGradientStyle *GradientStyle() const { return FGradientStyle.get(); }
    TCaptionStyle *CaptionStyle() const { return FCaptionStyle.get(); }
    TCaptionStyle *TopCaptionStyle() const { return FTopCaptionStyle.get(); }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    QString TopCaption() const { return FTopCaption; }
    void SetTopCaption(const QString &Value);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Value) { FAlignment = Value; }
    bool StayOnTop() const { return FStayOnTop; }
    // Keeps a top-level panel above other windows.
    void SetStayOnTop(bool Value);

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // The colour at position k of a gradient over the divisor c (each channel begin +
    // Round(k * step), low 8 bits; clamped to 0..255 when AClamp).
    static TColor GradientAt(TColor ABegin, TColor AEnd, int ADivisor, int APosition, bool AClamp = false);

    // Paints the gradient and the captions (what the panel shows) into APainter.
    void PaintTo(QPainter *APainter);

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;

private:
    std::unique_ptr<TGradientStyle> FGradientStyle;
    std::unique_ptr<TCaptionStyle> FCaptionStyle;
    std::unique_ptr<TCaptionStyle> FTopCaptionStyle;
    Qt::Alignment FAlignment = Qt::AlignCenter;
    bool FStayOnTop = false;
    QString FCaption;
    QString FTopCaption;
};
