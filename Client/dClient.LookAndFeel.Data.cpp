/*
 * Holds two fixed sets of look settings and paints such a set onto a layout widget and its
 * children. The data module's constructor creates both sets as its own QObject children, so they
 * are destroyed with it and callers must not delete them. Apply works in one direction, from a
 * set's colours into the palettes of the widgets that exist at the moment of the call.
 */
#include "dClient.LookAndFeel.Data.h"

#include "uLookAndFeelPainters.h"

#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace {
const QColor White(Qt::white);
const QColor Grey(0x80, 0x80, 0x80);
} // namespace

void TdxLayoutSkinLookAndFeel::Apply(QWidget *ALayout) const
{
    if (!ALayout)
        return;
    // Without a registered painter of the skin the layout keeps the application's style.
    TLookAndFeelPainters::ApplySkin(ALayout, SkinName);
    // The palette is copied, changed in one role and set back, so the other roles keep their
    // values. A child widget fills its background from the Window role only while
    // autoFillBackground is on.
    QPalette palette = ALayout->palette();
    palette.setColor(QPalette::Window, GroupColor);
    ALayout->setAutoFillBackground(true);
    ALayout->setPalette(palette);
    // findChildren searches the whole subtree, so nested groups are reached as well. Groups added
    // later are not visited until Apply runs again.
    for (QGroupBox *group : ALayout->findChildren<QGroupBox *>()) {
        QPalette groupPalette = group->palette();
        groupPalette.setColor(QPalette::Window, GroupColor);
        groupPalette.setColor(QPalette::WindowText, GroupCaptionTextColor);
        group->setAutoFillBackground(true);
        group->setPalette(groupPalette);
    }
    // A label inside a group box would inherit the group's WindowText, so the role is set on each
    // label to keep item captions independent of group captions.
    for (QLabel *label : ALayout->findChildren<QLabel *>()) {
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, ItemCaptionTextColor);
        label->setPalette(labelPalette);
    }
}

TdmlookAndFeelDataPLQ::TdmlookAndFeelDataPLQ(QObject *AOwner)
    : QObject(AOwner)
{
    setObjectName(QStringLiteral("dmlookAndFeelDataPLQ"));

    LayoutSkinLookAndFeel = new TdxLayoutSkinLookAndFeel(this);
    LayoutSkinLookAndFeel->setObjectName(QStringLiteral("LayoutSkinLookAndFeel"));
    LayoutSkinLookAndFeel->GroupCaptionTextColor = White;
    LayoutSkinLookAndFeel->GroupColor = Grey;
    LayoutSkinLookAndFeel->ItemCaptionTextColor = White;
    LayoutSkinLookAndFeel->ItemCaptionHotTextColor = White;
    LayoutSkinLookAndFeel->ItemControlBorders = false;
    LayoutSkinLookAndFeel->ItemControlBorderColor = QColor(Qt::black);
    LayoutSkinLookAndFeel->Kind = lfUltraFlat;
    LayoutSkinLookAndFeel->NativeStyle = true;
    LayoutSkinLookAndFeel->SkinName = QStringLiteral("KRDStyle");

    LayoutSkinLookAndFeelTab = new TdxLayoutSkinLookAndFeel(this);
    LayoutSkinLookAndFeelTab->setObjectName(QStringLiteral("LayoutSkinLookAndFeelTab"));
    LayoutSkinLookAndFeelTab->GroupCaptionTextColor = White;
    LayoutSkinLookAndFeelTab->GroupColor = Grey;
    LayoutSkinLookAndFeelTab->ItemCaptionTextColor = White;
    LayoutSkinLookAndFeelTab->ItemCaptionHotTextColor = White;
    LayoutSkinLookAndFeelTab->ItemControlBorders = true;
    LayoutSkinLookAndFeelTab->ItemControlBorderColor = White;
    LayoutSkinLookAndFeelTab->Kind = lfFlat;
    LayoutSkinLookAndFeelTab->NativeStyle = false;
    LayoutSkinLookAndFeelTab->SkinName = QStringLiteral("KRDStyleTab");
}

std::vector<TdxLayoutSkinLookAndFeel *> TdmlookAndFeelDataPLQ::LayoutLookAndFeelList() const
{
    return {LayoutSkinLookAndFeel, LayoutSkinLookAndFeelTab};
}
