#pragma once
// Base of the library's non-visual components. The owner is the QObject parent (it frees
// the component); components that keep plain pointers to each other ask for a removal
// notification, sent while the freed component is still whole.

#include <QList>
#include <QObject>

#include <functional>
#include <type_traits>

enum TOperation { opInsert, opRemove };

class TtvnComponent : public QObject
{
    Q_OBJECT
public:
    explicit TtvnComponent(QObject *AOwner = nullptr);
    ~TtvnComponent() override;

    QObject *Owner() const { return parent(); }
    QString Name() const { return objectName(); }
    void SetName(const QString &AName) { setObjectName(AName); }

    // Both components are told (Notification with opRemove) when the other is freed.
    void FreeNotification(TtvnComponent *AComponent);
    void RemoveFreeNotification(TtvnComponent *AComponent);

    virtual void Notification(TtvnComponent *AComponent, TOperation Operation);

    bool IsDestroying() const { return FDestroying; }
    // True while the component is being read from a form resource (never, in this library).
    bool IsLoading() const { return FLoading; }
    void SetLoading(bool AValue) { FLoading = AValue; }

protected:
    // Sends the removal notifications. Destructors of classes whose receivers look at
    // the dynamic type call it first; later calls do nothing.
    void Destroying();

private:
    QList<TtvnComponent *> FFreeNotifies;
    bool FDestroying = false;
    bool FLoading = false;
};

// A handler of an event with a sender. Copies of one handler stay the "same code", so a
// client can tell whether its handler is the one it took from an action.
class TNotifyEvent
{
public:
    using TFunction = std::function<void(QObject *ASender)>;

    TNotifyEvent() = default;
    TNotifyEvent(std::nullptr_t) {}
    TNotifyEvent(TFunction AFunction);
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TNotifyEvent> &&
                                               !std::is_same_v<std::decay_t<F>, TFunction> &&
                                               std::is_invocable_v<F, QObject *>>>
    TNotifyEvent(F AFunction) : TNotifyEvent(TFunction(std::move(AFunction))) {}

    explicit operator bool() const { return bool(FFunction); }
    void operator()(QObject *ASender) const { if (FFunction) FFunction(ASender); }
    // The same handler (its code), as the platform compares method pointers by code.
    bool SameCode(const TNotifyEvent &AOther) const { return FId == AOther.FId; }

private:
    TFunction FFunction;
    quint64 FId = 0;
};
