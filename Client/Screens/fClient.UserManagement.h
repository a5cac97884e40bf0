#pragma once
// The user management screen: staff users (no farm) in the upper grid, farm users in the
// lower one, both views of one users model with a common search box. New, Edit and Delete
// follow the user's rights; the user dialog is reached through its launcher.

#include "fClient.Base.h"
#include "tvnGridModel.h"
#include "uPlatformTypes.h"
#include "uSO.h"

#include <QString>

#include <memory>
#include <vector>

class IRestResult;
class QTimer;
class TFarmSearch;
class TKRDGroup;
class TKRDUser;
class TtvnGridSortProxy;
class TtvnGridView;

namespace Ui {
class TfrmClientUserManageMain;
}

// One user as the grids show it, built when the user list arrives.
struct TUserGridRow
{
    qint64 Id = 0;
    QString UserName;
    QString Email;
    QString Language;     // the language's native name
    QString LanguageId;   // the ISO key as stored
    Variant Created;
    Variant Updated;
    bool Enabled = true;
    qint64 FarmId = 0;    // 0: a staff user
    QString FarmName;
    QString FarmUBN;
    QString GroupName;
};

// The users model behind both grids.
class TUserGridModel : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TItemCode {
        icUserName = 1, icEmail, icLanguage, icCreated, icUpdated, icId, icLanguageId, icEnabled, icFarmId,
        icFarmName, icFarmUBN, icGroupName
    };

    explicit TUserGridModel(QObject *AParent = nullptr);

    void SetRows(std::vector<TUserGridRow> ARows);
    void Clear() { SetRows({}); }
    const TUserGridRow &Row(int ARow) const { return FRows.at(size_t(ARow)); }

    int RowCount() const override { return int(FRows.size()); }
    Variant GetValue(int ARow, int AItemCode) const override;
    TtvnGridRowStyle RowStyle(int ARow) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;

private:
    std::vector<TUserGridRow> FRows;
};

class TfrmClientUserManageMain : public TfrmClientBase
{
    Q_OBJECT
public:
    // Which grid an answer or action belongs to.
    enum TUserGrid { ugUsers, ugFarms };

    explicit TfrmClientUserManageMain(QWidget *AParent = nullptr);
    ~TfrmClientUserManageMain() override;

    void LoadGroups();
    void LoadFarms();
    void RefreshUsers(qint64 AID);
    void RefreshFarms(qint64 AID);
    void DeleteUser(qint64 AID, TUserGrid AGrid);

    // The screen's actions (the buttons and the images).
    void NewClick();
    void EditClick();
    void DeleteClick();
    void UpClick();
    void DownClick();
    void ClearSearchClick();
    // What the search timer does when it fires.
    void FilterUsers();

    TUserGridModel *UsersModel() const { return FUsers; }
    TtvnGridSortProxy *Proxy(TUserGrid AGrid) const { return AGrid == ugUsers ? FUsersProxy : FFarmsProxy; }
    TtvnGridView *Grid(TUserGrid AGrid) const;
    // The focused row as a row of the users model: the current row when it is selected (a
    // view makes its first row current, unselected, when it gets the focus), else -1.
    int FocusedRow(TUserGrid AGrid) const;
    // The focused row's user id, 0 without one.
    qint64 FocusedId(TUserGrid AGrid) const;
    int RecIndex(TUserGrid AGrid) const { return AGrid == ugUsers ? FRecIndexUsers : FRecIndexFarms; }
    // Answers still to come for the grids (tests wait for 0).
    int PendingRefreshes() const { return FPendingRefreshes; }
    const IList<TKRDGroup> &Groups() const { return FGroups; }
    const IList<TFarmSearch> &Farms() const { return FFarms; }

    std::unique_ptr<Ui::TfrmClientUserManageMain> ui;
    QTimer *ttFilterUsers = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    void SetupGrid(TUserGrid AGrid);
    void Refresh(TUserGrid AGrid, qint64 AID);
    void UsersLoaded(TUserGrid AGrid, qint64 AID, const std::shared_ptr<IRestResult> &AResult);
    std::vector<TUserGridRow> ReadRows(const std::shared_ptr<IRestResult> &AResult, const IList<TKRDUser> &AUsers) const;
    // Focuses the remembered rows again after the model was rebuilt.
    void ApplyRecIndex(TUserGrid AGrid);
    bool RowPasses(TUserGrid AGrid, int ASourceRow) const;
    void ClearFocus(TUserGrid AGrid);
    void FocusChanged();
    void EditGrid(TUserGrid AGrid);
    void SetRecIndex(TUserGrid AGrid, int AValue);

    TUserGridModel *FUsers = nullptr;
    TtvnGridSortProxy *FUsersProxy = nullptr;
    TtvnGridSortProxy *FFarmsProxy = nullptr;
    IList<TKRDGroup> FGroups;
    IList<TFarmSearch> FFarms;
    int FRecIndexUsers = -1;
    int FRecIndexFarms = -1;
    QString FSearchText;   // lower case, as the filter compares
    int FPendingRefreshes = 0;
    bool FShown = false;
    bool FApplyingRecIndex = false;
};

// Registers the screen by its class name.
void RegisterUserManagementForm();
void UnRegisterUserManagementForm();
