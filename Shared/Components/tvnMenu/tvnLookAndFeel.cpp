/*
 * Holds the theme object for a theme name and colour scheme and announces a change of either. Both
 * setters drop the old theme, settle the scheme name with the theme class, build the new theme and
 * only then notify, so a component that repaints already finds the new one. The announcement walks
 * the widgets of all top-level windows and reaches those that implement ItvnLookAndFeel.
 */
#include "tvnLookAndFeel.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

TtvnLookAndFeelController::TtvnLookAndFeelController(QObject *AOwner) : TtvnComponent(AOwner) {}

TtvnLookAndFeelController::~TtvnLookAndFeelController()
{
    Destroying();
    FMenuTheme.reset();
}

void TtvnLookAndFeelController::SetTheme(const QString &Value)
{
    if (Value == FTheme)
        return;
    FTheme = Value;
    FMenuTheme.reset();
    // The scheme is settled before CreateTheme, which is given the result.
    if (const TtvnThemeClass *cls = FindThemeClass(Value))
        FColorScheme = cls->ColorSchemeExists(FColorScheme);
    FMenuTheme = CreateTheme(Value, FColorScheme);
    Notify();
}

void TtvnLookAndFeelController::SetColorScheme(const QString &Value)
{
    if (Value == FColorScheme)
        return;
    const TtvnThemeClass *cls = FindThemeClass(FTheme);
    const QString resolved = cls ? cls->ColorSchemeExists(Value) : Value;
    FColorScheme = resolved;
    FMenuTheme.reset();
    FMenuTheme = CreateTheme(FTheme, resolved);
    Notify();
}

void TtvnLookAndFeelController::Notify()
{
    ForEachFormComponent([](QObject *AComponent) {
        // ItvnLookAndFeel is not a QObject, so a dynamic_cast finds it across the class hierarchy.
        if (auto *themed = dynamic_cast<ItvnLookAndFeel *>(AComponent))
            themed->LookAndFeelChanged();
    });
}

void ForEachFormComponent(const std::function<void(QObject *)> &AProc)
{
    // Without a QApplication, as in a console program, there are no widgets to visit.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A handler may close windows or free components: hold guards, skip what is gone.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        QList<QPointer<QObject>> components;
        components.append(window);
        const QList<QObject *> children = window->findChildren<QObject *>();
        for (QObject *child : children)
            components.append(child);
        for (const QPointer<QObject> &component : components)
            if (component)
                AProc(component.data());
    }
}
