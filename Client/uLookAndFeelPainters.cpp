/*
 * Keeps the painters in one static map from name to style, made at first use. The map owns them;
 * Painter and ApplySkin only pass on raw pointers.
 */
#include "uLookAndFeelPainters.h"

#include <QMap>
#include <QStyle>
#include <QWidget>

namespace {

QMap<QString, std::shared_ptr<QStyle>> &Painters()
{
    static QMap<QString, std::shared_ptr<QStyle>> painters;
    return painters;
}

} // namespace

bool TLookAndFeelPainters::Register(const QString &AName, const TFactory &AFactory)
{
    // Checked before the factory runs, so a taken name neither makes a second painter nor replaces
    // the first.
    if (AName.isEmpty() || Painters().contains(AName) || !AFactory)
        return false;
    std::unique_ptr<QStyle> painter = AFactory();
    if (!painter)
        return false;
    painter->setObjectName(AName);
    Painters().insert(AName, std::shared_ptr<QStyle>(std::move(painter)));
    return true;
}

// Destroys the painter, as the map holds its only shared pointer. Widgets do not own their style,
// so none may still be using it.
void TLookAndFeelPainters::Unregister(const QString &AName)
{
    Painters().remove(AName);
}

QStyle *TLookAndFeelPainters::Painter(const QString &ASkinName)
{
    return Painters().value(ASkinName).get();
}

QStringList TLookAndFeelPainters::Names()
{
    return Painters().keys();
}

bool TLookAndFeelPainters::ApplySkin(QWidget *AWidget, const QString &ASkinName)
{
    QStyle *painter = Painter(ASkinName);
    if (!AWidget || !painter)
        return false;
    AWidget->setStyle(painter);
    // Qt does not hand a widget's style down to its children, so each descendant at any depth is
    // set here. Children added later need another call.
    for (QWidget *child : AWidget->findChildren<QWidget *>())
        child->setStyle(painter);
    return true;
}
