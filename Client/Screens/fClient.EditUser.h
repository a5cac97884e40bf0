#pragma once
// The user dialog: name, e-mail, language, enabled flag, password, farm, group and own company
// of one user, with the rights the chosen group includes. The user's values arrive after the
// dialog shows; its editors and Save wait for them, and a save cannot be sent twice.

#include "fClient.BaseEdit.h"
#include "uClient.UnansweredCreate.h"
#include "uSO.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class IRestResult;
class TCompanyBase;
class TFarmSearch;
class TKRDGroup;
class TKRDUser;

namespace Ui {
class TfrmEditUser;
}

class TfrmEditUser : public TfrmBaseEdit
{
    Q_OBJECT
public:
    explicit TfrmEditUser(qint32 AUserID, QWidget *AParent = nullptr);
    ~TfrmEditUser() override;

    // Shows the dialog for vID (0: a new user) and gives back the saved user's id in vID.
    // False: the dialog never closes with OK; callers test vID.
    static bool Execute(qint32 &vID);

    void LoadRightCodes();
    void LoadGroups();
    void LoadFarms();
    void LoadCompanies();
    void GetUser();
    void GetGroupRights(qint32 AGroupID);
    void SaveUser();

    qint32 UserID() const { return FUserID; }
    // The user's values are shown (always for a new user).
    bool RecordShown() const { return FRecordShown; }
    bool Saving() const { return FSaving; }
    // Requests still running (the user, group rights, the save).
    int PendingRequests() const { return FPendingRequests; }

    std::unique_ptr<Ui::TfrmEditUser> ui;
    QWidget *tsUser = nullptr;   // the page "User"

private:
    void UserLoaded(const std::shared_ptr<IRestResult> &AResult);
    void GroupRightsLoaded(qint32 AGroupID, const std::shared_ptr<IRestResult> &AResult);
    void Saved(const std::shared_ptr<IRestResult> &AResult);
    qint32 SelectedGroupID() const;
    void UpdateEditing();
    void ShowCreated(const QString &ACreated, const QString &AModified, bool AShowModified);

    qint32 FUserID = 0;
    TUnansweredCreateOf<TKRDUser, QString> FUnanswered; // a new user's save without an answer, by user name
    QSet<qint64> FKnownBefore;   // the users there were before a new one was sent
    QHash<qint32, QString> FRights;       // code -> "       name"
    QHash<qint32, QString> FRightsType;   // code -> " category:"
    IList<TKRDGroup> FGroups;
    IList<TFarmSearch> FFarms;
    IList<TCompanyBase> FCompanies;
    std::unique_ptr<TKRDUser> FUser;      // the user as loaded, for what the combos do not offer
    bool FRecordShown = false;
    // The user changed the farm or company combo after the user was shown.
    bool FFarmChosen = false;
    bool FCompanyChosen = false;
    bool FSaving = false;
    int FPendingRequests = 0;
};

// Installs the dialog's launcher.
void RegisterEditUserDialog();
