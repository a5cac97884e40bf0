#pragma once
// The tabbed-document manager's interfaces: the manager itself, the screens' side of it
// (ITDIForm, IFormParameter, ITDIManagerChangeNotification), the entry of one open tab and
// the registry through which screens are found by class name.

#include "uExceptions.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class TPresetData;
class TtvnMMAction;
class TTDITabControl;

// The screen side: every tabbed screen implements it.
class ITDIForm
{
public:
    virtual ~ITDIForm() = default;
    virtual TtvnMMAction *GetMenuAction() = 0;
    virtual int GetSourceId() = 0;
    virtual void SetMenuAction(TtvnMMAction *Value) = 0;
    virtual void SetSourceId(int Value) = 0;
    // Runs once the screen has its command and form id; AShow false keeps it from showing.
    virtual void AfterCreate(bool &AShow) = 0;
    virtual void AfterShow() = 0;
    // False keeps the screen's tab open.
    virtual bool BeforeClose() = 0;
};

// A screen that takes the open parameter.
class IFormParameter
{
public:
    virtual ~IFormParameter() = default;
    virtual void SetParameter(qintptr AParam) = 0;
};

// Any form or object owned by a form that wants to hear of tab changes.
class ITDIManagerChangeNotification
{
public:
    virtual ~ITDIManagerChangeNotification() = default;
    virtual void BeforeTabChange() = 0;
    virtual void AfterTabChange() = 0;
};

// One open tab. The form belongs to the tab control, not to the entry; the pointer is
// cleared when the form is freed.
class TTDIForm
{
public:
    explicit TTDIForm(QWidget *AForm) : Form(AForm) {}
    QPointer<QWidget> Form;
    int ImageIndex = 0;
};

enum TTDIManagerState { msReady, msOpeningForm, msClosingForm };

// Decides whether every open screen may be closed for an exclusive screen.
using TOnAskCloseOpenScreens = std::function<bool()>;

class ISharedTDIManager
{
public:
    virtual ~ISharedTDIManager() = default;

    virtual TOnAskCloseOpenScreens GetOnAskCloseOpenScreens() = 0;
    virtual void SetOnAskCloseOpenScreens(TOnAskCloseOpenScreens AHandler) = 0;
    virtual int GetFormCount() = 0;
    // The form of the active tab; nullptr without tabs.
    virtual QWidget *GetActiveForm() = 0;
    virtual TTDIForm *GetTDIForm(int AIndex) = 0;
    virtual TTDIManagerState GetState() = 0;
    virtual TTDITabControl *GetTabControl() = 0;

    // The screen of a form id, found through the menu manager: the form shown as a tab, or
    // nullptr (modal, refused, already open as a single instance, unknown form id).
    virtual QWidget *OpenFormByID(int AFormID, bool AInsertFirst) = 0;
    virtual QWidget *OpenFormByID(int AFormID, qintptr AParam, bool AInsertFirst) = 0;
    virtual QWidget *OpenFormByID(int AFormID, TPresetData *APreset, bool AInsertFirst) = 0;
    virtual QWidget *OpenFormByID(int AFormID, qintptr AParam, bool AInsertFirst, TPresetData *APreset) = 0;
    virtual QWidget *OpenForm(TtvnMMAction *AAction, bool AInsertFirst) = 0;
    virtual QWidget *OpenForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst) = 0;
    virtual QWidget *OpenForm(TtvnMMAction *AAction, TPresetData *APreset, bool AInsertFirst) = 0;
    virtual QWidget *OpenForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst, TPresetData *APreset) = 0;
    // Always a new screen, shown modally; true when it ended with OK.
    virtual bool ExecuteForm(TtvnMMAction *AAction, bool AInsertFirst) = 0;
    virtual bool ExecuteForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst) = 0;
    virtual bool ExecuteForm(TtvnMMAction *AAction, TPresetData *APreset, bool AInsertFirst) = 0;
    virtual bool ExecuteForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst, TPresetData *APreset) = 0;
    virtual bool ExecuteFormByID(int AFormID, bool AInsertFirst) = 0;
    virtual bool ExecuteFormByID(int AFormID, qintptr AParam, bool AInsertFirst) = 0;
    virtual bool ExecuteFormByID(int AFormID, TPresetData *APreset, bool AInsertFirst) = 0;
    virtual bool ExecuteFormByID(int AFormID, qintptr AParam, bool AInsertFirst, TPresetData *APreset) = 0;

    virtual bool CheckTabs(bool AValue1, bool AValue2) = 0;
    virtual bool HasOpenScreens(bool AIgnoreMenu) = 0;
    virtual QWidget *FindFormByID(int AFormID, bool ASelect) = 0;
    virtual QWidget *FindFormByClassName(const QString &AClassName, bool ASelect) = 0;
    // Any form of the application, not only the tabs.
    virtual bool IsFormClassOpen(const QString &AClassName) = 0;
    virtual bool TryGetActiveHelpId(int &AHelpId) = 0;
    virtual bool CloseActiveTab(bool ADeferred) = 0;
    virtual bool CloseForm(QWidget *AForm) = 0;
    virtual bool CloseFormDeferred(QWidget *AForm) = 0;
    virtual bool CloseAllTabs(bool AOnlyNotKeepOpen, bool AForced, int AExceptIndex) = 0;
    virtual void SetTabCaption(int AIndex, const QString &ACaption) = 0;
    virtual int IndexOfFormID(int AFormID) = 0;
    virtual void UpdateTabs() = 0;
    virtual int GetTabCount() = 0;
    virtual void DisableTabChange() = 0;
    virtual void EnableTabChange() = 0;
    // Builds the tab host inside AContainer.
    virtual void Initialize(QWidget *AContainer) = 0;
};

// The registry of screens by class name. Screens register at start-up through explicit
// calls; the manager creates a screen (with no parent) from its class name.
class EClassNotFound : public Exception
{
    using Exception::Exception;
};

using TFormFactory = std::function<QWidget *()>;

void RegisterFormClass(const QString &AClassName, TFormFactory AFactory);
void UnRegisterFormClass(const QString &AClassName);
bool IsFormClassRegistered(const QString &AClassName);
QStringList RegisteredFormClasses();
// The factory of a registered class; EClassNotFound "Class %s not found" otherwise.
TFormFactory FindFormClass(const QString &AClassName);

// Registers a Q_OBJECT form class under its own class name.
template <class TForm>
void RegisterFormClass()
{
    RegisterFormClass(QString::fromLatin1(TForm::staticMetaObject.className()),
                      [] { return static_cast<QWidget *>(new TForm()); });
}
template <class TForm>
void UnRegisterFormClass()
{
    UnRegisterFormClass(QString::fromLatin1(TForm::staticMetaObject.className()));
}
