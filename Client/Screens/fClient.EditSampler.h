#pragma once
// The pick list of samplers. Opened from the sampler editors of the farm and session dialogs
// to choose a sampler; in edit mode it also adds, renames and deletes samplers on the server.
//
//   TfrmEditSampler::Execute(current, [&](const TSampler &ASampler) { id = ASampler.SamplerID; });

#include "fClient.BaseEdit.h"
#include "uClient.UnansweredCreate.h"
#include "uRestObjects.Sampler.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QPushButton;
class TdsSamplers;
class TtvnGridView;

namespace Ui {
class TfrmEditSampler;
}

class TfrmEditSampler : public TfrmBaseEdit
{
    Q_OBJECT
public:
    using TSelectProc = std::function<void(const TSampler &)>;

    explicit TfrmEditSampler(QWidget *AParent = nullptr);
    ~TfrmEditSampler() override;

    // Shows the dialog modally with ACurrent focused; ASelected gets the chosen sampler, at
    // most once (the dialog owns it: copy what is needed).
    static void Execute(qint64 ACurrent, TSelectProc ASelected);

    TSelectProc OnSelect() const { return FOnSelect; }
    void SetOnSelect(TSelectProc AValue) { FOnSelect = std::move(AValue); }
    qint64 CurrentID() const { return FCurrentID; }
    void SetCurrentID(qint64 AValue) { FCurrentID = AValue; }

    TdsSamplers *DataSource() const { return FdsSamplers; }
    bool EditMode() const;
    void SetEditMode(bool AValue);

    // Reads the list again and focuses the row of CurrentID (when it is in the list).
    void LoadSamplers();
    // Saves the samplers typed in since the last load (the focused one when none was): the
    // last of them as the server stored it, or nullptr when one was refused or failed (the
    // message is shown).
    std::unique_ptr<TSampler> SaveSampler();
    void DeleteSampler();
    void NewSampler();
    void SelectSampler();
    // The enabled state of the actions, after every change of focus, mode or list.
    void UpdateActions();

    TtvnGridView *grdSamplers = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnDelete = nullptr;
    QAction *actnSelectSampler = nullptr;
    QAction *actnNewSampler = nullptr;
    QAction *actnSaveSampler = nullptr;
    QAction *actnDeleteSampler = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    int FocusedRow() const;
    void CommitOpenEditor();
    std::unique_ptr<TSampler> PostSampler(TSampler &ASampler);
    // Posts each sampler in turn; a saved row takes its stored id (ALastID: the last one's).
    // False when one was refused or failed (the message is shown).
    bool PostSamplers(const std::vector<TSampler *> &ATargets, qint64 &ALastID);
    void FocusSampler(qint64 AID);

    std::unique_ptr<Ui::TfrmEditSampler> ui;
    TdsSamplers *FdsSamplers = nullptr;
    TSelectProc FOnSelect;
    qint64 FCurrentID = 0;
    TUnansweredCreateOf<TSampler, QString> FUnanswered; // a new sampler's save without an answer, by name
    bool FSelected = false;
};

// Installs TfrmEditSampler::Execute as the sampler dialog's launcher.
void RegisterEditSamplerDialog();
