/*
 * Runs a settings screen with two tabs, each a grid over its own model. Refresh requests are
 * posted to the form as events, and event() turns each into a blocking read that replaces a
 * model's content as a whole. General settings are edited in their cells, written to JSON on Save
 * and posted asynchronously; an accepted save reads them again, which also resets the modified
 * state. Conception services are not edited in the grid: a dialog does that, and a true result
 * from it posts a new refresh.
 */
#include "fClient.SystemSettings.h"

#include "Shared.TDIManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "cxtvnEditors.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uClient.BusyManager.h"
#include "uClient.Codes.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.ScreenRest.h"
#include "uClient.RightsManager.h"
#include "uClient.SaveInFlight.h"
#include "uKRD.Global.h"
#include "uMessageDialog.h"

#include "ui_fClient_SystemSettings.h"

#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QStyledItemDelegate>

namespace {

// The capability of the variant that keeps no conception services.
constexpr quint8 NoConceptionServicesCapability = 11;

// Window messages by name: the same name gives the same event type for the whole process.
QEvent::Type RegisterWindowMessage(const QString &AName)
{
    // The table and its mutex are shared by all callers. The lock covers both the lookup and the
    // insert, so two threads asking for the same new name cannot register two different types for
    // it.
    static QMutex mutex;
    static QHash<QString, int> registered;
    QMutexLocker lock(&mutex);
    auto it = registered.find(AName);
    if (it == registered.end())
        it = registered.insert(AName, QEvent::registerEventType());
    return QEvent::Type(it.value());
}

// An absent value comes back as empty text, not as Variant::Null(). In the models below Null
// therefore stands for an unknown row or column (or a service without an ID), and an empty string
// for a field that holds nothing.
Variant TextOrNull(const QXNullable<QString> &AValue)
{
    return AValue.HasValue() ? Variant(AValue.Value()) : Variant(QString());
}

TtvnGridColumn NaturalColumn(int ACode, const QString &ACaption)
{
    TtvnGridColumn column(ACode, ACaption);
    column.Sort = TtvnGridSort::gsNatural;
    return column;
}

void ShowSettingsMessage(const QString &ACaption, const QString &AText, TMsgDlgType AType)
{
    ShowMessageDialog(ACaption, AText, AType, {mdbOK}, mdbOK, false, 460, true);
}

} // namespace

QEvent::Type GWM_ConceptionServicesRefresh()
{
    // The static local does the registration on the first call; later calls return the kept type
    // without taking the lock or searching the table.
    static const QEvent::Type type = RegisterWindowMessage(QStringLiteral("GWM_ConceptionServicesRefresh"));
    return type;
}

QEvent::Type GWM_GeneralServicesRefresh()
{
    static const QEvent::Type type = RegisterWindowMessage(QStringLiteral("GWM_GeneralServicesRefresh"));
    return type;
}

// ---------------------------------------------------------------------------------------

TGeneralSettingsDatasource::TGeneralSettingsDatasource(QObject *AParent) : TtvnGridModel(AParent)
{
}

// The swap stands between begin and end of a reset because the row count and every cell may
// change. Pointers taken earlier from SettingsForm() or Setting() are dead afterwards. A freshly
// loaded form carries no edits, so the modified state is cleared along with it.
void TGeneralSettingsDatasource::SetSettingsForm(std::unique_ptr<TSettingsForm> AValue)
{
    beginResetModel();
    FSettingsForm = std::move(AValue);
    SetModified(false);
    endResetModel();
}

// The one bounds check that GetValue and SetValue rely on: no form, a negative row or a row past
// the end gives nullptr. The setting stays owned by the form, so the pointer must not be kept
// across SetSettingsForm.
TSetting *TGeneralSettingsDatasource::Setting(int ARow) const
{
    if (!FSettingsForm || ARow < 0 || size_t(ARow) >= FSettingsForm->Settings.size())
        return nullptr;
    return FSettingsForm->Settings[size_t(ARow)].get();
}

int TGeneralSettingsDatasource::RowCount() const
{
    return FSettingsForm ? int(FSettingsForm->Settings.size()) : 0;
}

Variant TGeneralSettingsDatasource::GetValue(int ARow, int AItemCode) const
{
    const TSetting *setting = Setting(ARow);
    if (!setting)
        return Variant::Null();
    switch (AItemCode) {
    case gcID: return setting->ID.HasValue() ? Variant(setting->ID.Value()) : Variant(QString());
    case gcType: return setting->SettingType.HasValue() ? Variant(QString::number(setting->SettingType.Value())) : Variant(QString());
    case gcValue:
        // The value column shows the stored value or, without one, the default. A setting with
        // default 30 and nothing stored shows 30 in both the Default and the Value column.
        if (setting->SettingStrValue.HasValue())
            return Variant(setting->SettingStrValue.Value());
        return TextOrNull(setting->DefaultValue);
    case gcDescription:
        // The description is not part of the setting: it is looked up in the form's own code list
        // by the type number, with 0 standing in when the setting has no type.
        return Variant(TKRDCodeListUtility::FindDescription(FSettingsForm->Codelist, setting->SettingType.HasValue() ? setting->SettingType.Value() : 0,
                                                           clfDescription1));
    case gcDefault: return TextOrNull(setting->DefaultValue);
    default: return Variant::Null();
    }
}

bool TGeneralSettingsDatasource::SetValue(int ARow, int AItemCode, const Variant &AValue)
{
    TSetting *setting = Setting(ARow);
    if (!setting || AItemCode != gcValue)
        return false;
    // An empty cell and the default text both mean "use the default".
    const QString text = AValue.IsEmptyOrNull() ? QString() : AValue.ToString();
    // With a default of 30, typing 30 or clearing the cell stores no value, and GetValue shows 30
    // again; typing 45 stores 45. The comparison is exact, so text that differs from the default
    // in letter case alone is stored as a value of its own.
    if (AValue.IsEmptyOrNull() || text.isEmpty()
        || (setting->DefaultValue.HasValue() && text == setting->DefaultValue.Value()))
        setting->SettingStrValue = QXNullable<QString>();
    else
        setting->SettingStrValue = text;
    return true;
}

// ---------------------------------------------------------------------------------------

namespace {

// A value cell left as it was shown, with nothing typed (walked through with Enter), keeps
// what was stored: only an edit goes to the model.
class TSettingValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Both tests are needed: isModified() stays false when code rather than the user changes the
    // editor's text, and the comparison catches that case. Without this check, walking through a
    // cell whose stored value equals its default would drop the stored value, since SetValue turns
    // the default text into no value.
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override
    {
        if (auto *edit = qobject_cast<QLineEdit *>(AEditor);
            edit && !edit->isModified() && edit->text() == AIndex.data(Qt::EditRole).toString())
            return;
        QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------

TConceptionServicesDatasource::TConceptionServicesDatasource(QObject *AParent)
    : TtvnListGridModel<TConceptionService>(
          [](const TConceptionService &AItem, int ACode) -> Variant {
              switch (ACode) {
              case ccID: return AItem.ID.HasValue() ? Variant(AItem.ID.Value()) : Variant::Null();
              case ccName: return TextOrNull(AItem.Name);
              case ccUsername: return TextOrNull(AItem.Username);
              case ccPassword: return Variant(AItem.Password());
              case ccURL: return TextOrNull(AItem.URL);
              default: return Variant::Null();
              }
          },
          AParent)
{
}

// ---------------------------------------------------------------------------------------

TfrmSystemSettings::TfrmSystemSettings(QWidget *AParent)
    : TfrmClientBase(AParent), ui(std::make_unique<Ui::TfrmSystemSettings>())
{
    // Must come first: it creates the widgets that the public pointers below are copied from.
    // Those pointers are shortcuts and own nothing.
    ui->setupUi(this);
    pcSettings = ui->pcSettings;
    tsGeneral = ui->tsGeneral;
    tsConceptionServices = ui->tsConceptionServices;
    grdSettings = ui->grdSettings;
    grdConceptionServices = ui->grdConceptionServices;
    btnSave = ui->btnSave;
    btnNew = ui->btnNew;
    btnEdit = ui->btnEdit;

    FGeneralSettings = new TGeneralSettingsDatasource(this);
    TtvnGridColumn value(TGeneralSettingsDatasource::gcValue, TranslateText(QStringLiteral("Value")));
    value.Editable = true;
    TtvnGridColumn id(TGeneralSettingsDatasource::gcID, QStringLiteral("ID"));
    id.Hidden = true;
    TtvnGridColumn type(TGeneralSettingsDatasource::gcType, TranslateText(QStringLiteral("Type")));
    type.Hidden = true;
    FGeneralSettings->SetColumns({TtvnGridColumn(TGeneralSettingsDatasource::gcDescription, TranslateText(QStringLiteral("Description"))),
                                  id, type,
                                  TtvnGridColumn(TGeneralSettingsDatasource::gcDefault, TranslateText(QStringLiteral("Default"))),
                                  value});
    grdSettings->setModel(FGeneralSettings);
    // The delegate is bound to a column position, so the columns must be set before it is looked
    // up. The view does not take ownership of a delegate; the grid as its parent frees it.
    grdSettings->setItemDelegateForColumn(FGeneralSettings->ColumnOfItemCode(TGeneralSettingsDatasource::gcValue),
                                          new TSettingValueDelegate(grdSettings));
    grdSettings->BandedHeader()->SetBandRowVisible(false);
    grdSettings->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdSettings->verticalHeader()->hide();
    grdSettings->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSettings->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);

    FConceptionServices = new TConceptionServicesDatasource(this);
    TtvnGridColumn serviceId(TConceptionServicesDatasource::ccID, QStringLiteral("ID"));
    serviceId.Hidden = true;
    TtvnGridColumn password(TConceptionServicesDatasource::ccPassword, TranslateText(QStringLiteral("Password")));
    // The password stays readable through the model by its item code; the column is merely kept
    // out of the grid.
    password.Hidden = true;
    FConceptionServices->SetColumns({serviceId,
                                     NaturalColumn(TConceptionServicesDatasource::ccName, TranslateText(QStringLiteral("Name"))),
                                     TtvnGridColumn(TConceptionServicesDatasource::ccUsername, TranslateText(QStringLiteral("Username"))),
                                     password,
                                     TtvnGridColumn(TConceptionServicesDatasource::ccURL, TranslateText(QStringLiteral("URL")))});
    // Unlike the settings grid, this one shows its model through a sort proxy, so a row in the
    // view is not a row in FConceptionServices. Code that needs the item has to go through
    // FocusedSourceRow().
    auto *servicesProxy = new TtvnGridSortProxy(grdConceptionServices);
    servicesProxy->setSourceModel(FConceptionServices);
    grdConceptionServices->setModel(servicesProxy);
    grdConceptionServices->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current section. Column -1 takes that back,
    // so the services stand in the order they were loaded until the user clicks a heading.
    grdConceptionServices->sortByColumn(-1, Qt::AscendingOrder);
    grdConceptionServices->BandedHeader()->SetBandRowVisible(false);
    grdConceptionServices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdConceptionServices->verticalHeader()->hide();
    grdConceptionServices->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdConceptionServices->setSelectionMode(QAbstractItemView::SingleSelection);
    grdConceptionServices->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(btnSave, &QPushButton::clicked, this, &TfrmSystemSettings::SaveSettings);
    // Save waits while a cell holds what it could not take, rather than saving another value.
    InstallSaveGuard(btnSave, this);
    connect(btnNew, &QPushButton::clicked, this, &TfrmSystemSettings::NewConceptionService);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmSystemSettings::EditConceptionService);
    connect(grdConceptionServices, &QAbstractItemView::doubleClicked, this, [this] { EditConceptionService(); });
    // A model reset drops the current row without a currentChanged signal, so the Edit button
    // needs this connection as well as the next one.
    connect(FConceptionServices, &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
    // setModel gives the view a new selection model, so this connection has to be made after it,
    // and made again if the model is ever replaced.
    connect(grdConceptionServices->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

TfrmSystemSettings::~TfrmSystemSettings() = default;

// With the capability the services tab is hidden and its list is never requested here. Without a
// rights manager the capability counts as absent, so the tab stays and loads. Both reads are
// posted, not run here, and start once control is back in the event loop.
void TfrmSystemSettings::AfterShow()
{
    TfrmClientBase::AfterShow();
    const std::shared_ptr<IRightsManager> rights = GetRightsManager();
    if (rights && rights->HasCapability(NoConceptionServicesCapability))
        pcSettings->setTabVisible(pcSettings->indexOf(tsConceptionServices), false);
    else
        RequestConceptionServicesRefresh();
    RequestGeneralSettingsRefresh();
}

// Several requests made before the event loop runs end in one load: three calls in a row leave a
// single event. The event must be allocated with new, because postEvent takes ownership of it.
void TfrmSystemSettings::PostRefresh(QEvent::Type AType)
{
    QCoreApplication::removePostedEvents(this, AType);
    QCoreApplication::postEvent(this, new QEvent(AType));
}

void TfrmSystemSettings::RequestConceptionServicesRefresh()
{
    PostRefresh(GWM_ConceptionServicesRefresh());
}

void TfrmSystemSettings::RequestGeneralSettingsRefresh()
{
    PostRefresh(GWM_GeneralServicesRefresh());
}

// The two types are known at run time, not at compile time, so they are compared with if and
// cannot be switch labels. A refresh event ends here; everything else must reach the base class,
// or the form would stop reacting.
bool TfrmSystemSettings::event(QEvent *AEvent)
{
    if (AEvent->type() == GWM_ConceptionServicesRefresh()) {
        LoadConceptionServices();
        return true;
    }
    if (AEvent->type() == GWM_GeneralServicesRefresh()) {
        LoadGeneralSettings();
        return true;
    }
    return TfrmClientBase::event(AEvent);
}

void TfrmSystemSettings::LoadGeneralSettings()
{
    std::shared_ptr<IRestResult> result;
    const bool testMode = TestMode();
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/settings"))
        ->SetQueryParams([testMode](const IQueryParams &AParams) {
            AParams->Add(QStringLiteral("TESTMODE"), testMode ? QStringLiteral("True") : QStringLiteral("False"));
        })
        ->Get(result);
    // Settings that failed to load show nothing (and leave nothing to save), never those of before.
    QString failure;
    std::unique_ptr<TSettingsForm> form = LoadedRecord<TSettingsForm>(result, failure);
    // The keeper is made while the old rows are still in the grid and restored after the new ones
    // are in, because the reset in between loses the current row.
    TtvnGridRowKeeper keeper(grdSettings);
    FGeneralSettings->SetSettingsForm(std::move(form));
    keeper.Restore();
    if (!failure.isEmpty())
        ShowSettingsMessage(Translate(QStringLiteral("Setting")), Translate(QStringLiteral("Error: ")) + failure, mtError);
}

// There are three outcomes. A failed request leaves the list shown before in place, an answer that
// cannot be read as a list empties the grid, and a readable one replaces the rows and restores the
// focused one.
void TfrmSystemSettings::LoadConceptionServices()
{
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/conceptionservices"))->Get(result);
    if (!result || !result->GetSuccessful()) {
        // Status 404 is told to the user as a lost connection; any other failure, including no
        // result at all, as missing data.
        if (result && result->GetHTTPStatus() == 404)
            ShowSettingsMessage(Translate(QStringLiteral("Server")), Translate(QStringLiteral("Connection to server lost!")), mtError);
        else
            ShowSettingsMessage(Translate(QStringLiteral("Conception Service")), Translate(QStringLiteral("There is no data!")),
                                mtInformation);
        return;
    }
    QString failure;
    const IList<TConceptionService> list = LoadedList<TConceptionService>(result, failure);
    if (!list) {
        FConceptionServices->SetConceptionServicesList(std::make_shared<TObjectList<TConceptionService>>());
        UpdateActions();
        ShowSettingsMessage(Translate(QStringLiteral("Conception Service")), Translate(QStringLiteral("Error: ")) + failure,
                            mtError);
        return;
    }
    TtvnGridRowKeeper keeper(grdConceptionServices);
    FConceptionServices->SetConceptionServicesList(list);
    keeper.Restore();
    // The reset already updated the button, but at a moment when no row was current. It has to be
    // set again now that the keeper may have brought the row back.
    UpdateActions();
}

// Conception services are left out because they are changed in their own dialog and hold nothing
// pending here.
bool TfrmSystemSettings::HasUnsavedChanges()
{
    return FGeneralSettings->Modified();
}

void TfrmSystemSettings::SaveSettings()
{
    // Text still in an open cell editor is not in the model yet; without this step it would be
    // missing from the JSON.
    grdSettings->CommitEditor();
    TSettingsForm *form = FGeneralSettings->SettingsForm();
    if (!form)
        return;
    // The container borrows the form's settings only while it is written.
    TSettingsContainer container;
    // From here until the settings are handed back the grid's form has none, so nothing that could
    // repaint the grid or run the event loop may be put in between.
    container.Settings = std::move(form->Settings);
    QString json;
    // The settings go back on both ways out. If writing throws, the container would otherwise
    // destroy them while the model still shows the form.
    try {
        json = Serialize::ToJson(&container, true, false);
    } catch (...) {
        form->Settings = std::move(container.Settings);
        throw;
    }
    form->Settings = std::move(container.Settings);

    // The button stays off until the answer arrives, so a second click cannot post the same
    // settings again meanwhile.
    btnSave->setEnabled(false);
    SetSaveInFlight(this, true);
    // The answer may arrive after the screen was closed. The QPointer is null by then, and the
    // callback leaves without touching the form.
    QPointer<TfrmSystemSettings> self(this);
    GetRestActionManager()
        ->NewAction()
        ->SetRestURI(QStringLiteral("/settings"))
        ->SetContentJson(json)
        ->SetContentType(QStringLiteral("application/json"))
        ->SetBusyManager(GetBusyManager())
        ->PostASync([self](const std::shared_ptr<IRestResult> &AResult) {
            if (!self)
                return;
            // Ends once the answer is said and the settings are read again.
            const auto landed = qScopeGuard([self] {
                // Runs on every return below, after the message and the reload. The pointer is
                // tested again because the form can be destroyed while a message box is open.
                if (self)
                    SetSaveInFlight(self, false);
            });
            self->btnSave->setEnabled(true);
            if (!AResult)
                return;
            if (!AResult->GetSuccessful()) {
                // Rights and lost connections are the main window's to report; the rest is said here.
                if (!ReportedByMainWindow(AResult->GetHTTPStatus())) {
                    AResult->SetErrorHandled(true);
                    ShowSettingsMessage(self->Translate(QStringLiteral("Setting")),
                                        self->Translate(QStringLiteral("Error: ")) + FailureText(*AResult), mtError);
                }
                return;
            }
            // A successful request is not yet a successful save: the answer has a kind of its own,
            // and only an OK kind counts. An answer that cannot be read is reported as an error.
            // In both failing cases nothing is reloaded, so the user's edits stay in the grid.
            const auto answer = ReadRecord<TKRDRestValidate<TSettingsContainer>>(*AResult);
            if (answer && IsOkKind(answer->Kind)) {
                ShowSettingsMessage(self->Translate(QStringLiteral("Setting")), self->Translate(QStringLiteral("Saved ")),
                                    mtInformation);
                if (self)
                    self->LoadGeneralSettings();
            } else {
                ShowSettingsMessage(self->Translate(QStringLiteral("Setting")),
                                    self->Translate(QStringLiteral("Error: ")) + AnswerFailureText(answer.get(), *AResult),
                                    mtError);
            }
        });
}

void TfrmSystemSettings::NewConceptionService()
{
    // An id of 0 stands for a service that does not exist yet; EditConceptionService passes the
    // real one to the same dialog.
    qint64 id = 0;
    if (ExecuteEditConceptionService(id))
        RequestConceptionServicesRefresh();
}

void TfrmSystemSettings::EditConceptionService()
{
    const int row = grdConceptionServices->FocusedSourceRow();
    const TConceptionService *service = FConceptionServices->Item(row);
    if (!service || !service->ID.HasValue())
        return;
    // The id is copied before the dialog opens, because the list, and the service with it, may be
    // replaced while the dialog is open.
    qint64 id = service->ID.Value();
    if (ExecuteEditConceptionService(id))
        RequestConceptionServicesRefresh();
}

void TfrmSystemSettings::UpdateActions()
{
    btnEdit->setEnabled(grdConceptionServices->FocusedSourceRow() >= 0);
}

void RegisterSystemSettingsForm()
{
    RegisterFormClass<TfrmSystemSettings>();
}

void UnRegisterSystemSettingsForm()
{
    UnRegisterFormClass<TfrmSystemSettings>();
}
