#pragma once
// The system settings screen: the server's general settings in an editable grid and the
// conception services (outside services that receive conception data), edited in their own
// dialog.

#include "fClient.Base.h"
#include "tvnGridModel.h"
#include "uRestObjects.Conception.h"
#include "uRestObjects.Settings.h"

#include <QEvent>

#include <memory>

class QPushButton;
class QTabWidget;
class TtvnGridView;

namespace Ui {
class TfrmSystemSettings;
}

// The general settings: one row per setting of the form, in order.
class TGeneralSettingsDatasource : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TColumn { gcID = 1, gcType = 2, gcValue = 3, gcDescription = 4, gcDefault = 5 };

    explicit TGeneralSettingsDatasource(QObject *AParent = nullptr);

    TSettingsForm *SettingsForm() const { return FSettingsForm.get(); }
    // Takes the form over (the previous one is freed); nullptr empties the grid.
    void SetSettingsForm(std::unique_ptr<TSettingsForm> AValue);

    int RowCount() const override;
    Variant GetValue(int ARow, int AItemCode) const override;
    // Only the value takes an entry: empty or the default text stores null.
    bool SetValue(int ARow, int AItemCode, const Variant &AValue) override;

private:
    TSetting *Setting(int ARow) const;

    std::unique_ptr<TSettingsForm> FSettingsForm;
};

// The conception services, read-only; the password column shows the deciphered password.
class TConceptionServicesDatasource : public TtvnListGridModel<TConceptionService>
{
    Q_OBJECT
public:
    enum TColumn { ccID = 1, ccName = 2, ccUsername = 3, ccPassword = 4, ccURL = 5 };

    explicit TConceptionServicesDatasource(QObject *AParent = nullptr);

    IList<TConceptionService> ConceptionServicesList() const { return List(); }
    void SetConceptionServicesList(IList<TConceptionService> AValue) { SetList(std::move(AValue)); }
};

// The event types of the deferred refreshes, registered once per process.
QEvent::Type GWM_ConceptionServicesRefresh();
QEvent::Type GWM_GeneralServicesRefresh();

class TfrmSystemSettings : public TfrmClientBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrmSystemSettings(QWidget *AParent = nullptr);
    ~TfrmSystemSettings() override;

    void AfterShow() override;

    // Posts one refresh of its kind (a pending one of the same kind is dropped first).
    void RequestConceptionServicesRefresh();
    void RequestGeneralSettingsRefresh();

    void LoadGeneralSettings();
    void LoadConceptionServices();
    // Saves the general settings (the open cell editor is committed first).
    void SaveSettings();
    void NewConceptionService();
    void EditConceptionService();

    TGeneralSettingsDatasource *GeneralSettings() const { return FGeneralSettings; }
    TConceptionServicesDatasource *ConceptionServices() const { return FConceptionServices; }

    QTabWidget *pcSettings = nullptr;
    QWidget *tsGeneral = nullptr;
    QWidget *tsConceptionServices = nullptr;
    TtvnGridView *grdSettings = nullptr;
    TtvnGridView *grdConceptionServices = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnEdit = nullptr;

protected:
    bool event(QEvent *AEvent) override;
    bool HasUnsavedChanges() override;

private:
    void PostRefresh(QEvent::Type AType);
    void UpdateActions();

    std::unique_ptr<Ui::TfrmSystemSettings> ui;
    TGeneralSettingsDatasource *FGeneralSettings = nullptr;
    TConceptionServicesDatasource *FConceptionServices = nullptr;
};

// Registers the screen by its class name, and takes it back at shut-down.
void RegisterSystemSettingsForm();
void UnRegisterSystemSettingsForm();
