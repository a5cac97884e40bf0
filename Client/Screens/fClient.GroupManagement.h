#pragma once
// The group management screen: every user group with a column per right code, so that the
// rights of the groups can be compared at a glance; New, Edit and Delete through the group
// dialog's launcher.

#include "fClient.Base.h"
#include "tvnGridModel.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class IRestResult;
class TtvnGridSortProxy;
class TtvnGridView;

namespace Ui {
class TfrmClientGroupManageMain;
}

struct TGroupGridRow
{
    qint64 Id = 0;
    QString Name;
    bool Enabled = true;
    QList<qint32> Rights;
    Variant Created;
    Variant Updated;
};

// The groups model. A right's column has the right code as its item code.
class TGroupGridModel : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TItemCode { icId = 1000, icName, icEnabled, icRights, icUpdated, icCreated };
    // The mark of a right the group has.
    static QString RightMark() { return QStringLiteral("\u25CF"); }

    explicit TGroupGridModel(QObject *AParent = nullptr);

    void SetRows(std::vector<TGroupGridRow> ARows);
    const TGroupGridRow &Row(int ARow) const { return FRows.at(size_t(ARow)); }

    int RowCount() const override { return int(FRows.size()); }
    Variant GetValue(int ARow, int AItemCode) const override;
    TtvnGridRowStyle RowStyle(int ARow) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;

private:
    std::vector<TGroupGridRow> FRows;
};

class TfrmClientGroupManageMain : public TfrmClientBase
{
    Q_OBJECT
public:
    explicit TfrmClientGroupManageMain(QWidget *AParent = nullptr);
    ~TfrmClientGroupManageMain() override;

    void RefreshGroups(qint64 AID);
    void DeleteGroup(qint64 AID);
    void NewClick();
    void EditClick();
    void DeleteClick();
    void ClearSearchClick();

    TGroupGridModel *GroupsModel() const { return FGroups; }
    TtvnGridSortProxy *Proxy() const { return FProxy; }
    // The current row when it is selected (a view makes its first row current, unselected,
    // when it gets the focus), as a row of the groups model; else -1.
    int FocusedRow() const;
    qint64 FocusedId() const;
    int RecordIndex() const { return FRecordIndex; }
    int PendingRefreshes() const { return FPendingRefreshes; }

    std::unique_ptr<Ui::TfrmClientGroupManageMain> ui;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void GroupsLoaded(qint64 AID, const std::shared_ptr<IRestResult> &AResult);
    void FocusChanged();
    void FocusRecordIndex();

    TGroupGridModel *FGroups = nullptr;
    TtvnGridSortProxy *FProxy = nullptr;
    int FRecordIndex = -1;
    QString FSearchText;
    int FPendingRefreshes = 0;
    bool FShown = false;
};

// Registers the screen by its class name.
void RegisterGroupManagementForm();
void UnRegisterGroupManagementForm();
