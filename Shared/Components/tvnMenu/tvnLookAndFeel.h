#pragma once
// The look-and-feel controller: names the theme class and colour scheme of a form, owns
// the theme made from them and tells every themed component when either changes.

#include "tvnComponent.h"
#include "tvnMenuAnimation.h"
#include "tvnTheme.h"

#include <memory>

// Implemented by themed components that repaint after the theme or colour scheme changed.
class ItvnLookAndFeel
{
public:
    virtual ~ItvnLookAndFeel() = default;
    virtual void LookAndFeelChanged() = 0;
};

class TtvnLookAndFeelController : public TtvnComponent
{
    Q_OBJECT
public:
    explicit TtvnLookAndFeelController(QObject *AOwner = nullptr);
    ~TtvnLookAndFeelController() override;

    // The theme object; nil until a theme or a colour scheme is first set.
    TtvnTheme *MenuTheme() const { return FMenuTheme.get(); }

    QString Theme() const { return FTheme; }
    // A new class name re-creates the theme, carrying the colour scheme over when the new
    // class knows it (else its first scheme), and notifies.
    void SetTheme(const QString &Value);
    QString ColorScheme() const { return FColorScheme; }
    // Stored in the theme class's own spelling (its first scheme when unknown); re-creates
    // the theme and notifies.
    void SetColorScheme(const QString &Value);

    TtvnAnimationDirection AnimationDirection() const { return FAnimationDirection; }
    void SetAnimationDirection(TtvnAnimationDirection Value) { FAnimationDirection = Value; }
    bool Blend() const { return FBlend; }
    void SetBlend(bool Value) { FBlend = Value; }
    bool Native() const { return FNative; }
    void SetNative(bool Value) { FNative = Value; }

private:
    // Calls LookAndFeelChanged of every themed component of every window, in order.
    void Notify();

    std::unique_ptr<TtvnTheme> FMenuTheme;
    QString FTheme;
    QString FColorScheme;
    TtvnAnimationDirection FAnimationDirection = adRight | adDown;
    bool FBlend = true;
    bool FNative = true;
};

// Every component of every window, window by window, each window's components in order
// (the windows themselves first).
void ForEachFormComponent(const std::function<void(QObject *)> &AProc);
