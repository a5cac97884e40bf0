#pragma once
// The group dialog: name, enabled flag, user rights, farm rights and the companies the group's
// members may see. The group's values arrive after the dialog shows; its editors and Save wait
// for them (and for the right codes), and a save cannot be sent twice.

#include "fClient.BaseEdit.h"
#include "uClient.UnansweredCreate.h"
#include "uSO.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class IRestResult;
class QListWidget;
class TCompanyBase;
class TKRDGroup;

namespace Ui {
class TfrmEditGroup;
}

class TfrmEditGroup : public TfrmBaseEdit
{
    Q_OBJECT
public:
    explicit TfrmEditGroup(qint32 AGroupID, QWidget *AParent = nullptr);
    ~TfrmEditGroup() override;

    // Shows the dialog for vID (0: a new group) and gives back the saved group's id in vID.
    // False: the dialog never closes with OK; callers test vID.
    static bool Execute(qint32 &vID);

    void LoadRightCodes();
    void LoadCompanies();
    void GetGroup();
    void SaveGroup();

    qint32 GroupID() const { return FGroupID; }
    bool RecordShown() const { return FRecordShown; }
    bool CodesLoaded() const { return FCodesLoaded; }
    bool CompaniesLoaded() const { return FCompaniesLoaded; }
    bool Saving() const { return FSaving; }
    int PendingRequests() const { return FPendingRequests; }

    // The tags of a list's checked items, in list order; checks exactly the given tags.
    static std::vector<qint64> CheckedTags(const QListWidget *AList);
    static void SetCheckedTags(QListWidget *AList, const std::vector<qint64> &ATags);

    std::unique_ptr<Ui::TfrmEditGroup> ui;
    QWidget *tsGroup = nullptr;   // the page "Group"

private:
    void GroupLoaded(const std::shared_ptr<IRestResult> &AResult);
    void Saved(const std::shared_ptr<IRestResult> &AResult);
    void UpdateEditing();
    void ShowCreated(const QString &ACreated, const QString &AModified, bool AShowModified);

    qint32 FGroupID = 0;
    TUnansweredCreateOf<TKRDGroup, QString> FUnanswered; // a new group's save without an answer, by name
    QSet<qint64> FKnownBefore;   // the groups there were before a new one was sent
    IList<TCompanyBase> FCompanies;
    bool FCodesLoaded = false;
    bool FCompaniesLoaded = false;
    bool FRecordShown = false;
    bool FSaving = false;
    int FPendingRequests = 0;
};

// Installs the dialog's launcher.
void RegisterEditGroupDialog();
