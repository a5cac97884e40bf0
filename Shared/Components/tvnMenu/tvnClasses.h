#pragma once
// The process-wide registry of component classes that forms can create by name (the
// status-bar panels, the action-menu items). Classes are registered by explicit calls at
// start; each needs a Q_INVOKABLE constructor taking the owner.

#include <QList>
#include <QString>

class QObject;
struct QMetaObject;

// Adds the class (registration order, no duplicates).
void RegisterComponentClass(const QMetaObject *AClass);
// The registered class of that name (exact spelling); nil when none.
const QMetaObject *FindComponentClass(const QString &AClassName);
QList<const QMetaObject *> RegisteredComponentClasses();
// A new component of the registered class with AOwner as owner; nil for an unknown name.
QObject *CreateComponent(const QString &AClassName, QObject *AOwner);
