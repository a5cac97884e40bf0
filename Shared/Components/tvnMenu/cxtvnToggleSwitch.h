#pragma once
// An on/off switch: a check box drawn as a track with a sliding toggle. The toggle is grey
// (clGrayText) when on and white when off; a click anywhere on the switch or its caption, or
// Space, flips it.

#include "cxtvnEditors.h"

class TdxToggleSwitch : public TcxCheckBox
{
    Q_OBJECT
public:
    explicit TdxToggleSwitch(QWidget *AParent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    bool hitButton(const QPoint &APos) const override;

private:
    QSize TrackSize() const;
};
