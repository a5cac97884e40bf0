/*
 * Keeps one process-wide list of Qt meta-objects and searches it by class name, so that an object
 * can be built from a string.
 */
#include "tvnClasses.h"

#include <QMetaObject>
#include <QObject>

namespace {
QList<const QMetaObject *> &Classes()
{
    static QList<const QMetaObject *> list;
    return list;
}
} // namespace

void RegisterComponentClass(const QMetaObject *AClass)
{
    if (AClass && !Classes().contains(AClass))
        Classes().append(AClass);
}

const QMetaObject *FindComponentClass(const QString &AClassName)
{
    for (const QMetaObject *cls : Classes())
        if (QLatin1String(cls->className()) == AClassName)
            return cls;
    return nullptr;
}

QList<const QMetaObject *> RegisteredComponentClasses()
{
    return Classes();
}

QObject *CreateComponent(const QString &AClassName, QObject *AOwner)
{
    const QMetaObject *cls = FindComponentClass(AClassName);
    // newInstance also gives null when the class has no invokable constructor that takes a QObject
    // pointer.
    return cls ? cls->newInstance(Q_ARG(QObject *, AOwner)) : nullptr;
}
