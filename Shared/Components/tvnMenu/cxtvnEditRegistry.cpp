/*
 * Keeps one process-wide list of editor names with their descriptions. Registering a listed name
 * again changes nothing, and the paired register and unregister functions add and take out the
 * library's own two entries.
 */
#include "cxtvnEditRegistry.h"

namespace {
// Built on the first call, so registration works even during static initialisation.
QList<TRegisteredEditor> &List()
{
    static QList<TRegisteredEditor> list;
    return list;
}
} // namespace

void RegisterEditorProperties(const QString &AClassName, const QString &ADescription)
{
    for (const TRegisteredEditor &e : List())
        if (e.ClassName == AClassName)
            return;
    List().append({AClassName, ADescription});
}

void UnregisterEditorProperties(const QString &AClassName)
{
    List().removeIf([&](const TRegisteredEditor &e) { return e.ClassName == AClassName; });
}

// Returns a copy: changing it, or registering editors later, leaves the other list untouched.
QList<TRegisteredEditor> RegisteredEditors()
{
    return List();
}

void RegisterComponentEditors()
{
    RegisterEditorProperties(QStringLiteral("TcxtvnDateEditProperties"),
                             QStringLiteral("tvnDateEdit|Represents an edit control with a dropdown calendar"));
    RegisterEditorProperties(QStringLiteral("TcxtvnSpinEditProperties"),
                             QStringLiteral("tvnSpinEdit|Represents a spin editor with milk value display formats"));
}

void UnregisterComponentEditors()
{
    UnregisterEditorProperties(QStringLiteral("TcxtvnDateEditProperties"));
    UnregisterEditorProperties(QStringLiteral("TcxtvnSpinEditProperties"));
}
