#pragma once
// Printing of result reports: the finished recording sessions' reports to preview, print one
// by one or all unprinted in one run, the expired reports to remove, and the cow-count
// spreadsheet of a day.

#include "fClient.Base.h"
#include "tvnGridModel.h"
#include "uMessageDialogTypes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"

#include <QString>

#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TReportArchiveReader;
class TcxtvnDateEdit;
class TtvnGridView;

namespace Ui {
class TFrmPrinting;
}

// One report of a list.
struct TResultRow
{
    QXNullable<qint64> ID;
    QXNullable<qint64> MPRID;
    QXNullable<TDateTime> Date;
    QXNullable<QString> FarmName;
    QXNullable<QString> UBN;
    bool Printed = false;
};

// The rows of a report grid; printed rows take the style stPrinted when asked to.
class TResultGridModel : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TItemCode { icID = 1, icMPRID, icDate, icFarmName, icUBN, icPrinted };

    explicit TResultGridModel(bool AStylePrinted, QObject *AParent = nullptr);

    void SetRows(std::vector<TResultRow> ARows);
    void Clear() { SetRows({}); }
    const TResultRow *Row(int ARow) const;

    Variant GetValue(int ARow, int AItemCode) const override;
    int RowCount() const override { return int(FRows.size()); }
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

private:
    std::vector<TResultRow> FRows;
    bool FStylePrinted;
};

class TFrmPrinting : public TfrmClientBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmPrinting(QWidget *AParent = nullptr);
    ~TFrmPrinting() override;

    // Show: the expired list, then the finished list.
    void AfterShow() override;

    void LoadExpired();
    // False when the list could not be loaded.
    bool LoadFinished(bool APrintAll);
    void PrintMPRReport(qint64 AMPRID, bool APrint, bool APrintAll);

    void PreviewClick();
    void RemoveClick();
    void PrintAllClick();
    void CowcountClick();
    void PrintAllTimer();
    void SetExpiredVisible(bool AVisible);

    // The cow-count query's "date": the day as it is, written in the UTC form.
    static QString CowcountDateText(const QDate &ADate);

    TResultGridModel *ExpiredModel() const { return FExpiredModel; }
    TResultGridModel *FinishedModel() const { return FFinishedModel; }
    QString PrinterName() const { return FPrinterName; }

    QFrame *pnlExpired = nullptr;
    QFrame *pnlFinished = nullptr;
    QToolButton *imgUp = nullptr;
    QToolButton *imgDown = nullptr;
    TtvnGridView *grdExpired = nullptr;
    TtvnGridView *grdFinished = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnPrintAll = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnCowcount = nullptr;
    TcxtvnDateEdit *deCowcount = nullptr;
    QTimer *tmrPrintAll = nullptr;
    TReportArchiveReader *ppArchiveReader1 = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool LoadList(TResultGridModel *AModel, bool AFinished, bool APrintAll);
    // Both lists again, as the server stored them.
    void ReloadLists();
    // The report of a session as a list shows it (only its session id when none does).
    TResultRow ShownReport(qint64 AMPRID) const;
    // AText translated, with the report's farm and date.
    QString ReportText(const QString &AText, const TResultRow &AReport) const;
    // After a preview whose print could not be made: the lists show what the server stored, and
    // a report it marked printed is named.
    void SayPreviewNotPrinted(const TResultRow &AReport);
    void ExpiredFocusChanged();
    void FinishedFocusChanged();
    // Print All: for an unprinted focused report, while no run runs.
    void UpdatePrintAll();
    const TResultRow *FocusedRow(TtvnGridView *AGrid, TResultGridModel *AModel) const;
    void ShowMessage(const QString &ACaption, const QString &AText, TMsgDlgType AType);
    void SetupGrid(TtvnGridView *AGrid, TResultGridModel *AModel);
    // Prints an archive straight to the printer chosen in the run; false when it is not printed.
    bool PrintToPrinter(const QByteArray &AArchive);
    // Ends a print-all run at the report it could not print, and names it; a report the server
    // handed out (AHandedOut) shows in the lists as the server marked it.
    void StopPrintAll(bool AHandedOut);
    // Ends a print-all run: the timer stops and the print dialog is switched on again.
    void EndPrintAllRun();

    std::unique_ptr<Ui::TFrmPrinting> ui;
    TResultGridModel *FExpiredModel = nullptr;
    TResultGridModel *FFinishedModel = nullptr;
    QString FPrinterName;
    qint64 FPrintAllLastMPRID = 0;   // the session printed last in a print-all run
    TResultRow FPrintAllRow;         // the report a print-all run is printing now
    bool FPrintAllRunning = false;
};

void RegisterPrintingForm();
void UnRegisterPrintingForm();
