#pragma once
// The registry of look-and-feel painters: named Qt styles that styled controls select by skin
// name. A painter is made when registered and lives until it is unregistered.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QStyle;
class QWidget;

class TLookAndFeelPainters
{
public:
    using TFactory = std::function<std::unique_ptr<QStyle>()>;

    // Registers the painter under the name; false when the name is taken.
    static bool Register(const QString &AName, const TFactory &AFactory);
    static void Unregister(const QString &AName);
    // The painter of that skin name; nullptr when none is registered.
    static QStyle *Painter(const QString &ASkinName);
    static QStringList Names();
    // Paints the widget and its children with the skin's painter; false (nothing changes)
    // when no painter has that name.
    static bool ApplySkin(QWidget *AWidget, const QString &ASkinName);
};
