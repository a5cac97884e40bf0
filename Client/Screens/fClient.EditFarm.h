#pragma once
// The farm dialog: creates and edits a farm's master data and its recording settings, takes
// master data over from the outside source ("Synchronize"), deletes a farm (tester UI) and
// uploads an initial farm data file whose processing the server reports on a push channel.
//
//   qint64 id = 0;
//   if (TfrmEditFarm::Execute(id, 0)) ...   // id: the saved farm

#include "fClient.BaseEdit.h"
#include "uClient.UnansweredCreate.h"
#include "uKRD.Global.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.FarmSettings.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class IRestResult;

class QLabel;
class TcxComboBox;

namespace Ui {
class TfrmEditFarm;
}

class TfrmEditFarm : public TfrmBaseEdit
{
    Q_OBJECT
public:
    explicit TfrmEditFarm(QWidget *AParent = nullptr);
    ~TfrmEditFarm() override;

    // Shows the dialog for farm AID (0: new) on page ATab; AID gets the dialog's farm id back
    // (the saved id, 0 after a delete). True when it closed with OK.
    static bool Execute(qint64 &AID, qint32 ATab);

    qint64 FarmID() const { return FFarmID; }
    // Loads the farm and its settings when the id changes.
    void SetFarmID(qint64 AValue);
    TFarmEditForm *Farm() const { return FFarm.get(); }
    TFarmSettingsForm *FarmSettings() const { return FFarmSettings.get(); }

    // Whether a settings editor belongs to the variant of the service the user works in.
    bool IsSettingVisible(const QWidget *AEditor);
    void UpdateMasterDataEditors();
    void DownloadFarm(qint64 AID);
    void Save();
    void DeleteFarm();
    bool SynchronizeFarm();
    void AddEmail();
    void RemoveEmails();
    void ReadInitialFarmData();
    // One progress message of the upload job.
    void InitialFarmDataProgress(const QString &AChannel, const QString &AText);
    // The channel of a running upload; empty when none is subscribed.
    QString UploadChannel() const { return FChannel; }

    QAction *actnReadInitialFarmData = nullptr;
    QAction *actnDeleteFarm = nullptr;
    QAction *actnRemoveEmail = nullptr;

public Q_SLOTS:
    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    struct TSettingCombo
    {
        TcxComboBox *Editor;
        TFarmSettingsForm::TCodes TFarmSettingsForm::*List;
        QXNullable<qint32> TBaseFarmSettings::*Member;
        std::optional<qint32> WhenNone;   // nullopt: null
        bool Dependent;                   // saved only while IsSettingVisible
        bool ZeroWhenNull;                // a null member selects code 0
    };

    void CreateFarmSettings(qint64 AID);
    void FillFarmEditors();
    void FillSettingsEditors();
    void CopyFarm();
    void StoreSettings(qint64 AID);
    void PostSettings();
    // The validate answer of a save the server took; nullptr after telling why not (the save
    // is then over).
    template <class T>
    std::unique_ptr<TKRDRestValidate<T>> TakeSaveAnswer(const std::shared_ptr<IRestResult> &AResult);
    bool ValidateUBN();
    void SetSaveRunning(bool ARunning);
    void UpdateSaveState();
    void MilkingsCountChanged();
    void MilkingSourceChanged();
    void MilkMethodChanged();
    void IcarChanged();
    void SelectSampler();
    void ClearSampler();
    void StopUpload();
    bool HasCapability(int ACode) const;
    // Shows or hides an editor with its label (the whole form row, so no gap is left).
    void SetEditorShown(QWidget *AEditor, bool AShown);
    bool EditorShown(const QWidget *AEditor) const;
    void ShowError(const QString &ACaption, const QString &AText);

    std::unique_ptr<Ui::TfrmEditFarm> ui;
    qint64 FFarmID = -1;
    TUnansweredCreateOf<TFarmSearch, QString> FUnanswered; // a new farm's save without an answer, by UBN
    std::unique_ptr<TFarmEditForm> FFarm;
    std::unique_ptr<TFarmSettingsForm> FFarmSettings;
    std::vector<TSettingCombo> FSettingCombos;
    QString FChannel;
    bool FSaving = false;
    bool FLoading = false;
    bool FShown = false;
};

// Installs TfrmEditFarm::Execute as the farm dialog's launcher.
void RegisterEditFarmDialog();
