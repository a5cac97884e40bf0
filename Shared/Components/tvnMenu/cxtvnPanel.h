#pragma once
// A plain container panel with the editor library's frame: it never takes the focus, and
// its caption's accelerator moves the focus to its first child.

#include <QFrame>

class TcxtvnPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TcxtvnPanel(QWidget *AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    // Without its own background the parent shows through.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    int BorderWidth() const { return FBorderWidth; }
    // Child controls keep this distance from the frame.
    void SetBorderWidth(int Value);

protected:
    bool event(QEvent *AEvent) override;

private:
    QString FCaption;
    bool FTransparent = false;
    int FBorderWidth = 0;
    int FShortcutId = 0;
};
