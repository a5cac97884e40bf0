#include "uClient.SaveInFlight.h"

#include "uClient.TDIManager.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// Kept on the form while its save runs.
class TSaveInFlightState : public QObject
{
public:
    using QObject::QObject;
    QList<QPointer<QWidget>> Disabled;
    QPointer<QWidget> Focus;
    bool CloseAfterSave = false;
};

const QString StateName = QStringLiteral("krdSaveInFlight");

// Found by its name: the state is no Q_OBJECT class that a cast could tell.
TSaveInFlightState *StateOf(const QWidget *AForm)
{
    QObject *state = AForm ? AForm->findChild<QObject *>(StateName, Qt::FindDirectChildrenOnly) : nullptr;
    return static_cast<TSaveInFlightState *>(state);
}

} // namespace

bool SaveInFlight(const QWidget *AForm)
{
    return StateOf(AForm) != nullptr;
}

void SetSaveInFlight(QWidget *AForm, bool AValue)
{
    if (!AForm || AValue == SaveInFlight(AForm))
        return;
    if (AValue) {
        auto *state = new TSaveInFlightState(AForm);
        state->setObjectName(StateName);
        QWidget *focus = QApplication::focusWidget();
        state->Focus = focus && AForm->isAncestorOf(focus) ? focus : nullptr;
        // The form itself holds the focus, so a key typed now reaches no other window's field.
        AForm->setFocus(Qt::OtherFocusReason);
        // A disabled part keeps the enabled states of its own controls for afterwards.
        for (QWidget *child : AForm->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->testAttribute(Qt::WA_Disabled) && child->isVisible()) {
                child->setEnabled(false);
                state->Disabled << child;
            }
        return;
    }
    TSaveInFlightState *state = StateOf(AForm);
    for (const QPointer<QWidget> &child : std::as_const(state->Disabled))
        if (child)
            child->setEnabled(true);
    if (state->Focus && state->Focus->isEnabled() && state->Focus->isVisible() && AForm->hasFocus())
        state->Focus->setFocus(Qt::OtherFocusReason);
    const bool close = state->CloseAfterSave;
    delete state;
    if (close)
        if (const auto manager = GetTDIManager())
            manager->CloseFormDeferred(AForm);
}

void CloseAfterSave(QWidget *AForm)
{
    if (TSaveInFlightState *state = StateOf(AForm))
        state->CloseAfterSave = true;
}
