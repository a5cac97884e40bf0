#pragma once
// The layout look-and-feels that edit screens put on their layout controls.

#include <QColor>
#include <QObject>
#include <QString>

#include <vector>

class QWidget;

enum TcxLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };

// How a layout control draws its groups, item captions and the borders of its controls.
class TdxLayoutSkinLookAndFeel : public QObject
{
    Q_OBJECT
public:
    explicit TdxLayoutSkinLookAndFeel(QObject *AOwner = nullptr) : QObject(AOwner) {}

    QColor GroupCaptionTextColor;
    QColor GroupColor;
    QColor ItemCaptionTextColor;
    QColor ItemCaptionHotTextColor;
    bool ItemControlBorders = true;
    QColor ItemControlBorderColor;
    TcxLookAndFeelKind Kind = lfStandard;
    bool NativeStyle = true;
    QString SkinName;

    // Puts the look on a layout: group captions and backgrounds, item captions, control
    // borders, and the skin's painter when one is registered.
    void Apply(QWidget *ALayout) const;
};

class TdmlookAndFeelDataPLQ : public QObject
{
    Q_OBJECT
public:
    explicit TdmlookAndFeelDataPLQ(QObject *AOwner = nullptr);

    // White captions on grey groups, no control borders, ultra-flat, skin "KRDStyle".
    TdxLayoutSkinLookAndFeel *LayoutSkinLookAndFeel = nullptr;
    // White captions on grey, white control borders, flat, skin "KRDStyleTab".
    TdxLayoutSkinLookAndFeel *LayoutSkinLookAndFeelTab = nullptr;
    // LayoutLookAndFeelList: both look-and-feels, in that order.
    std::vector<TdxLayoutSkinLookAndFeel *> LayoutLookAndFeelList() const;
};
