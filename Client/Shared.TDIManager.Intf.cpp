/*
 * Keeps a table of form factories by class name, from which a form's factory is looked up at run
 * time.
 */
#include "Shared.TDIManager.Intf.h"

#include <QMap>

namespace {
QMap<QString, TFormFactory> &FormClasses()
{
    // Created on first use, so registering works even during static initialisation.
    static QMap<QString, TFormFactory> classes;
    return classes;
}
} // namespace

void RegisterFormClass(const QString &AClassName, TFormFactory AFactory)
{
    // A second registration under the same name replaces the first.
    FormClasses().insert(AClassName, std::move(AFactory));
}

void UnRegisterFormClass(const QString &AClassName)
{
    FormClasses().remove(AClassName);
}

bool IsFormClassRegistered(const QString &AClassName)
{
    return FormClasses().contains(AClassName);
}

QStringList RegisteredFormClasses()
{
    return FormClasses().keys();
}

TFormFactory FindFormClass(const QString &AClassName)
{
    const auto found = FormClasses().constFind(AClassName);
    // An empty factory also counts as not found.
    if (found == FormClasses().constEnd() || !found.value())
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(AClassName));
    return found.value();
}
