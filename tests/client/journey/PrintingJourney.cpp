/*
 * Works the printing screen by clicks and compares rendered pages by their pixels. ClickReport
 * focuses a row in the finished list, and PreviewAndPrint then acts on whichever row has the
 * focus, so the click comes first. The function PrintToPdf returns stands in for the user's answer
 * when a print dialog comes up.
 */
#include "journey/PrintingJourney.h"

#include "journey/Journey.h"

#include "fClient.Printing.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>

#include <cmath>

namespace Journey {

double MeanDifference(const QImage &A, const QImage &B)
{
    const QImage a = A.convertToFormat(QImage::Format_Grayscale8);
    const QImage b = B.scaled(A.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *ra = a.constScanLine(y);
        const uchar *rb = b.constScanLine(y);
        // Runs to the width, not the line's byte count, as scan lines may end in padding.
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(int(ra[x]) - int(rb[x]));
    }
    // A black page against a white one gives 255; an empty A gives 0/0, NaN, which fails any
    // less-than check.
    return sum / (double(a.width()) * a.height());
}

void ClickReport(TFrmPrinting *AScreen, qint64 AReportID)
{
    const int row = AScreen->FinishedModel()->FindRow(TResultGridModel::icID, Variant(AReportID));
    ASSERT_GE(row, 0) << AReportID;
    ClickCell(AScreen->grdFinished, SourceCell(AScreen->grdFinished, row, TResultGridModel::icFarmName));
}

bool ShownPrinted(TFrmPrinting *AScreen, qint64 AReportID)
{
    const int row = AScreen->FinishedModel()->FindRow(TResultGridModel::icID, Variant(AReportID));
    // A report missing from the list reads the same as an unprinted one.
    if (row < 0)
        return false;
    return SourceCell(AScreen->grdFinished, row, TResultGridModel::icPrinted).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void PreviewAndPrint(TFrmPrinting *AScreen)
{
    TModalSteps steps;
    // Set before the click below, since the handler has to run while the preview is open.
    steps.WhenShown<TReportArchivePreview>([&](TReportArchivePreview &APreview) {
        auto *bar = Child<QToolBar>(&APreview, QStringLiteral("tbPreview"));
        auto *print = APreview.findChild<QAction *>(QStringLiteral("actPrint"));
        auto *close = APreview.findChild<QAction *>(QStringLiteral("actClose"));
        ASSERT_TRUE(bar && print && close);
        Click(bar->widgetForAction(print));
        Click(bar->widgetForAction(close));
    });
    Click(AScreen->btnPreview);
    EXPECT_TRUE(steps.AllRan(DeadlineMs));
}

std::function<int(QPrintDialog &)> PrintToPdf(const QString &AFile, int *ADialogs)
{
    // AFile is copied, but the counter behind ADialogs must outlive the returned function.
    return [AFile, ADialogs](QPrintDialog &ADialog) {
        if (ADialogs)
            ++*ADialogs;
        ADialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        ADialog.printer()->setOutputFileName(AFile);
        return int(QDialog::Accepted);
    };
}

} // namespace Journey
