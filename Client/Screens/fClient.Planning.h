#pragma once
// The planning of recording visits: the planned sessions of a period, the farms still to be
// planned and the overdue ones, optionally for one sampler. From here a session opens in the
// session dialog, is deleted, and the planning report of the period is previewed.

#include "fClient.Base.h"
#include "tvnGridModel.h"
#include "uMessageDialogTypes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uSO.h"

#include <QString>

#include <memory>
#include <vector>

class QAction;
class QPushButton;
class QTabBar;
class QToolButton;
class TReportArchiveReader;
class TSampler;
class TcxComboBox;
class TcxtvnDateEdit;
class TtvnGridSortProxy;
class TtvnGridView;

namespace Ui {
class TFrmClientPlanning;
}

// One row of the planning grid, as the list answer gives it.
struct TPlanningRow
{
    QXNullable<qint64> MPRID;
    QXNullable<qint64> FarmID;
    QXNullable<TDate> Date;
    QXNullable<QString> FarmName;
    QXNullable<QString> UBN;
    QString MilkMethod;
    QXNullable<QString> Sampler;
    QXNullable<bool> Confirmed;   // never filled
    QXNullable<TDate> PreviousDate;
    QXNullable<qint32> MilkTestDeviation;
    QString MilkTestFrequency;
};

// The rows of the planning grid; past dates are red on the tabs that ask for it.
class TPlanningGridModel : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TItemCode {
        icFarmID = 1, icDate, icFarmName, icUBN, icMilkMethod, icSampler, icConfirmed,
        icPreviousDate, icMilkTestDeviation, icMilkTestFrequency, icMPRID
    };

    explicit TPlanningGridModel(QObject *AParent = nullptr);

    void SetRows(std::vector<TPlanningRow> ARows);
    void Clear() { SetRows({}); }
    const TPlanningRow *Row(int ARow) const;
    // Rows dated before ARedBefore are drawn red; an invalid date: no red rows.
    void SetRedBefore(const QDate &ARedBefore);

    Variant GetValue(int ARow, int AItemCode) const override;
    int RowCount() const override { return int(FRows.size()); }
    TtvnGridRowStyle RowStyle(int ARow) const override;

private:
    std::vector<TPlanningRow> FRows;
    QDate FRedBefore;
};

class TFrmClientPlanning : public TfrmClientBase
{
    Q_OBJECT
public:
    enum TPlanningTab { ptPlanned, ptUnplanned, ptExpired };

    Q_INVOKABLE explicit TFrmClientPlanning(QWidget *AParent = nullptr);
    ~TFrmClientPlanning() override;

    // Show: the sampler list, the current tab's default dates, the list.
    void AfterShow() override;

    TPlanningTab CurrentTab() const;
    // The focused row's index in the grid's shown order; -1 when none.
    int FocusedRowIndex() const;
    // The shown index of the row a reload focuses again; -1 when none.
    int RecordIndex() const { return FRecordIndex; }

    void LoadSamplerList();
    void LoadList();
    void SetDefaultDates();
    void EditFocused();
    void PreviewPlanning();
    void DeleteFocused();

    TPlanningGridModel *Model() const { return FModel; }
    TtvnGridSortProxy *SortProxy() const { return FProxy; }

    TcxtvnDateEdit *deStart = nullptr;
    TcxtvnDateEdit *deEnd = nullptr;
    TcxComboBox *cbSamplers = nullptr;
    QToolButton *btnClearSampler = nullptr;
    QTabBar *tcPlanning = nullptr;
    TtvnGridView *grdPlanning = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnEdit = nullptr;
    QAction *actDelete = nullptr;
    QAction *actPreview = nullptr;
    QAction *actEdit = nullptr;
    TReportArchiveReader *ppArchiveReader1 = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void AttachDateHandlers(bool AAttach);
    void StartDateChanged();
    void EndDateChanged();
    void SamplerChanged();
    void ClearSampler();
    void TabChanged();
    void UpdateActions();
    qint64 SelectedSamplerID() const;
    QDate DateOf(const TcxtvnDateEdit *AEdit) const;
    void ShowMessage(const QString &ACaption, const QString &AText, TMsgDlgType AType);
    // A reload keeps the focused row: found again by its session (a farm still to be planned by
    // its farm), else, when it left the same list, the row now at its index.
    void RememberFocusedRow();
    void FocusRememberedRow();

    std::unique_ptr<Ui::TFrmClientPlanning> ui;
    TPlanningGridModel *FModel = nullptr;
    TtvnGridSortProxy *FProxy = nullptr;
    IList<TSampler> FSamplerList;
    int FRecordIndex = -1;
    QXNullable<qint64> FRecordMPRID;
    QXNullable<qint64> FRecordFarmID;
    QString FRecordList;   // the list the remembered row was in
    QString FShownList;    // the list shown: its path, period and sampler
    bool FDateHandlersAttached = true;
    bool FSamplerHandlerAttached = true;
};

void RegisterClientPlanningForm();
void UnRegisterClientPlanningForm();
