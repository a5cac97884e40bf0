#pragma once
// The completion overview: the recording sessions of a period with their lab orders, progress,
// result counts, milkings and log counters ("Overview"), and per herd the number of sessions in
// a season ("Frequency").

#include "fClient.Base.h"
#include "tvnGridModel.h"
#include "uRestObjects.MPR.h"

#include <QDate>
#include <QHash>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class TcxComboBox;
class TcxtvnDateEdit;
class TtvnGridView;

namespace Ui {
class TfrmMPRCompletionOverview;
}

// The overview rows: values per item code; the order and progress columns come with each load.
class TMPRCompletionOverviewDatasource : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TColumn {
        ocMPRID = 1, ocHerdID, ocMCDate, ocLabDate, ocMPRType, ocFarmID, ocIncompleteAnimals, ocLinked, ocLab,
        ocMinLength, ocMilking1, ocMilking2, ocMilking3, ocWarnings, ocErrors
    };
    static constexpr int OrderCodeBase = 2000;
    static constexpr int ProgressCodeBase = 1000;

    explicit TMPRCompletionOverviewDatasource(QObject *AParent = nullptr);

    void SetRows(std::vector<QHash<int, Variant>> ARows);
    int RowCount() const override { return int(FRows.size()); }
    Variant GetValue(int ARow, int AItemCode) const override;
    // A null check cell has no check state, so no box is drawn.
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // "Min length" explains itself in its hint.
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

private:
    std::vector<QHash<int, Variant>> FRows;
};

class TMPRICARFrequencyDatasource : public TtvnListGridModel<TMPRICARFrequencyOverview>
{
    Q_OBJECT
public:
    enum TColumn { fcHerdID = 1, fcUBN, fcNumber, fcLastMCDate, fcMPRType, fcSinceVacation };

    explicit TMPRICARFrequencyDatasource(QObject *AParent = nullptr);
};

// The season's filter lists, computed from the season's first month and today.
struct TICARSeasonLists
{
    QList<int> Years;                // the season years offered
    int SelectedYear = 0;            // index into Years
    QStringList Positions;           // "p: month" for p = 1..12; empty without enough labels
    int SelectedEnd = 0;             // index of today's month in the season
};
TICARSeasonLists ICARSeasonLists(const QXNullable<qint32> &AStartMonth, const QDate &AToday,
                                 const std::vector<std::unique_ptr<TSOQXCode>> &AMonthLabels);

class TfrmMPRCompletionOverview : public TfrmClientBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrmMPRCompletionOverview(QWidget *AParent = nullptr);
    ~TfrmMPRCompletionOverview() override;

    void LoadOverview(bool AShowComplete, const QDate &AStart, const QDate &AEnd);
    void LoadICARFrequencyFormFilterData();
    void LoadICARFrequencyOverview(int AYear, int AStartNumber, int AEndNumber, const QXNullable<qint32> &AMPRType,
                                   bool AIncludeVacationMonth);
    // The frequency load with the filter's selection.
    void RefreshFrequency();
    // The session dialog for the focused overview row.
    void OpenFocusedSession();
    void ShowLoadFailure(const QString &AFailure);
    // The farm screen for the focused frequency row.
    void ShowFocusedHerd();
    // Shows the farm on the farm screen, opening that screen when it is not open.
    static void ShowHerdOnFarmScreen(qint64 AFarmID);

    TMPRCompletionOverviewDatasource *Overview() const { return FOverview; }
    TMPRICARFrequencyDatasource *Frequency() const { return FFrequency; }
    // The item code of a progress or order code's column; 0 when it has none.
    int ProgressItemCode(qint64 ACode) const { return FProgressColumns.value(ACode); }
    int OrderItemCode(qint64 ACode) const { return FOrderColumns.value(ACode); }
    // Whether the filter data has come (the year list is filled).
    bool FilterDataLoaded() const { return FFilterDataLoaded; }

    QTabWidget *pcOverview = nullptr;
    QWidget *tsOverview = nullptr;
    QWidget *tsFrequency = nullptr;
    TcxtvnDateEdit *deStart = nullptr;
    TcxtvnDateEdit *deEnd = nullptr;
    QCheckBox *cbShowComplete = nullptr;
    QCheckBox *cbShowProgress = nullptr;
    QCheckBox *cbShowMilkTests = nullptr;
    QCheckBox *cbShowMilkings = nullptr;
    QCheckBox *cbShowLog = nullptr;
    QPushButton *btnRefreshOverview = nullptr;
    TtvnGridView *grdOverview = nullptr;
    QComboBox *cbYear = nullptr;
    QComboBox *cbStartNumber = nullptr;
    QComboBox *cbEndNumber = nullptr;
    QCheckBox *cbVacationMonth = nullptr;
    TcxComboBox *cbMPRType = nullptr;
    QPushButton *btnRefreshFrequency = nullptr;
    TtvnGridView *grdFrequency = nullptr;

private:
    void BuildOverviewColumns(const TMPRCompletionOverviewForm *AForm);
    void ApplyBandVisibility();
    QDate EditDate(TcxtvnDateEdit *AEdit) const;
    void SetEditDate(TcxtvnDateEdit *AEdit, const QDate &ADate);

    std::unique_ptr<Ui::TfrmMPRCompletionOverview> ui;
    TMPRCompletionOverviewDatasource *FOverview = nullptr;
    TMPRICARFrequencyDatasource *FFrequency = nullptr;
    QHash<qint64, int> FProgressColumns;
    QHash<qint64, int> FOrderColumns;
    bool FFilterDataLoaded = false;
};

// Registers the screen by its class name, and takes it back at shut-down.
void RegisterMPRCompletionOverviewForm();
void UnRegisterMPRCompletionOverviewForm();
