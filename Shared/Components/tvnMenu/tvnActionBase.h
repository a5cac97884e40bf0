#pragma once
// Actions and action links: a command with caption, enabled state, image and execute
// handler, followed by its clients (menu items, tiles) through link objects. A value set
// on the action is offered to every link before the action stores it, so a link can
// still tell whether its client shows the old value.

#include "tvnComponent.h"
#include "tvnImageList.h"

#include <QList>
#include <QString>

#include <functional>

using TShortCut = quint16;

class TActionLink;
class TActionList;

class TCustomAction : public TtvnComponent
{
    Q_OBJECT
public:
    explicit TCustomAction(QObject *AOwner = nullptr);
    ~TCustomAction() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    QString Category() const { return FCategory; }
    void SetCategory(const QString &Value) { FCategory = Value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value);
    TImageIndex ImageIndex() const { return FImageIndex; }
    void SetImageIndex(TImageIndex Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;
    std::function<void(QString &AHint, bool &ACanShow)> OnHint;

    TActionList *ActionList() const { return FActionList; }
    void SetActionList(TActionList *AList);
    // The component that runs the action, set by a link for the time of its Execute.
    QObject *ActionComponent() const { return FActionComponent; }
    void SetActionComponent(QObject *AComponent) { FActionComponent = AComponent; }

    // Lets the action list, then OnUpdate, update the action; true when one did.
    virtual bool Update();
    // Updates, then runs the action list's or the own execute handler when enabled;
    // true when a handler ran.
    virtual bool Execute();

    // Copies the standard values (caption, checked, enabled, help context, hint, image,
    // shortcut, visible) into ADest through its setters.
    virtual void AssignTo(TCustomAction *ADest);
    void Assign(TCustomAction *ASource) { if (ASource) ASource->AssignTo(this); }

    void RegisterChanges(TActionLink *ALink);
    void UnRegisterChanges(TActionLink *ALink);
    int ClientCount() const { return int(FClients.size()); }
    TActionLink *Client(int AIndex) const { return FClients.at(AIndex); }

    void Notification(TtvnComponent *AComponent, TOperation Operation) override;

protected:
    // Tells every client link that the action changed.
    virtual void Change();

    QList<TActionLink *> FClients;

private:
    QString FCaption;
    QString FCategory;
    bool FChecked = false;
    bool FEnabled = true;
    int FHelpContext = 0;
    QString FHint;
    TImageIndex FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FVisible = true;
    TActionList *FActionList = nullptr;
    QObject *FActionComponent = nullptr;
};

// The link between an action and one client. Tests answer whether the client still shows
// the action's value; setters copy a new value into the client when the test holds.
class TActionLink
{
public:
    TActionLink();
    virtual ~TActionLink();
    TActionLink(const TActionLink &) = delete;
    TActionLink &operator=(const TActionLink &) = delete;

    TCustomAction *Action() const { return FAction; }
    void SetAction(TCustomAction *Value);

    // Runs the action with AComponent as its action component.
    virtual bool Execute(QObject *AComponent = nullptr);
    // Called by the action after a change; runs OnChange with the action.
    void Change();
    // Called when the action is freed while the link still refers to it.
    void ActionFreed();

    std::function<void(QObject *ASender)> OnChange;
    std::function<void()> OnActionFreed;

    virtual bool IsCaptionLinked();
    virtual bool IsCheckedLinked();
    virtual bool IsEnabledLinked();
    virtual bool IsHelpContextLinked();
    virtual bool IsHintLinked();
    virtual bool IsImageIndexLinked();
    virtual bool IsShortCutLinked();
    virtual bool IsVisibleLinked();
    virtual bool IsOnExecuteLinked();
    virtual void SetCaption(const QString &) {}
    virtual void SetChecked(bool) {}
    virtual void SetEnabled(bool) {}
    virtual void SetHelpContext(int) {}
    virtual void SetHint(const QString &) {}
    virtual void SetImageIndex(TImageIndex) {}
    virtual void SetShortCut(TShortCut) {}
    virtual void SetVisible(bool) {}
    virtual void SetOnExecute(const TNotifyEvent &) {}

private:
    friend class TCustomAction;
    TCustomAction *FAction = nullptr;
};

// A list of actions with shared images and list-wide update and execute handlers.
class TActionList : public TtvnComponent
{
    Q_OBJECT
public:
    explicit TActionList(QObject *AOwner = nullptr);
    ~TActionList() override;

    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *Value);
    int ActionCount() const { return int(FActions.size()); }
    TCustomAction *Action(int AIndex) const { return FActions.at(AIndex); }

    std::function<void(TCustomAction *AAction, bool &AHandled)> OnUpdate;
    std::function<void(TCustomAction *AAction, bool &AHandled)> OnExecute;

    // Runs OnUpdate for the action; true when it reports the action handled.
    virtual bool UpdateAction(TCustomAction *AAction);
    virtual bool ExecuteAction(TCustomAction *AAction);

    void Notification(TtvnComponent *AComponent, TOperation Operation) override;

private:
    friend class TCustomAction;
    QList<TCustomAction *> FActions;
    TCustomImageList *FImages = nullptr;
};
