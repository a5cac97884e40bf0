/*
 * A framed container whose caption supplies a keyboard mnemonic: SetCaption grabs it as a
 * shortcut, and event answers that shortcut by handing the focus to a child.
 */
#include "cxtvnPanel.h"

#include <QEvent>
#include <QKeySequence>
#include <QShortcutEvent>

TcxtvnPanel::TcxtvnPanel(QWidget *AParent) : QFrame(AParent)
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    resize(185, 105);
}

void TcxtvnPanel::SetCaption(const QString &Value)
{
    FCaption = Value;
    // The old grab goes first, or the former accelerator would stay bound to this panel; id 0
    // stands for no grab.
    if (FShortcutId != 0)
        releaseShortcut(FShortcutId);
    FShortcutId = 0;
    // "&Farm" gives Alt+F; a caption without a mnemonic gives an empty sequence and leaves the id
    // at 0.
    const QKeySequence mnemonic = QKeySequence::mnemonic(Value);
    if (!mnemonic.isEmpty())
        FShortcutId = grabShortcut(mnemonic);
}

void TcxtvnPanel::SetTransparent(bool Value)
{
    FTransparent = Value;
    setAutoFillBackground(!Value);
    update();
}

void TcxtvnPanel::SetBorderWidth(int Value)
{
    FBorderWidth = Value;
    setContentsMargins(Value, Value, Value, Value);
}

bool TcxtvnPanel::event(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::Shortcut) {
        auto *shortcut = static_cast<QShortcutEvent *>(AEvent);
        if (shortcut->shortcutId() == FShortcutId && isEnabled() && isVisible()) {
            // The accelerator selects the panel's first child that takes the focus.
            const QList<QWidget *> children = findChildren<QWidget *>();
            // The search includes nested widgets, not just direct children; if none qualifies,
            // QFrame gets the event.
            for (QWidget *child : children)
                if (child->focusPolicy() != Qt::NoFocus && child->isEnabled() && child->isVisible()) {
                    child->setFocus(Qt::ShortcutFocusReason);
                    return true;
                }
        }
    }
    return QFrame::event(AEvent);
}
