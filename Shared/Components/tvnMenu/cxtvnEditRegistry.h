#pragma once
// The editor library's list of registered editors (properties classes by name, with a
// description "name|text"), through which grid columns and repositories name editors.

#include <QList>
#include <QString>

struct TRegisteredEditor
{
    QString ClassName;
    QString Description;
};

void RegisterEditorProperties(const QString &AClassName, const QString &ADescription);
void UnregisterEditorProperties(const QString &AClassName);
QList<TRegisteredEditor> RegisteredEditors();

// Registers the library's own editors: the date editor and the milk-value spin editor.
void RegisterComponentEditors();
void UnregisterComponentEditors();
