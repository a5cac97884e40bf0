#pragma once
// The printing screen's steps as a user takes them, and what its tests judge the printed pages
// and the lists by.

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <functional>

class QPrintDialog;
class TFrmPrinting;

namespace Journey {

// Mean difference of two grey images, 0..255, after scaling B to A's size.
double MeanDifference(const QImage &A, const QImage &B);

// Clicks the finished report AReportID in its list (a failure when the list does not show it).
void ClickReport(TFrmPrinting *AScreen, qint64 AReportID);
// Whether the finished list shows the report AReportID ticked "Printed".
bool ShownPrinted(TFrmPrinting *AScreen, qint64 AReportID);
// Opens the focused report's preview, prints from it and closes it.
void PreviewAndPrint(TFrmPrinting *AScreen);

// The print dialog as a user accepts it with a PDF file, AFile, chosen as the printer; each one
// shown counts in ADialogs (when given).
std::function<int(QPrintDialog &)> PrintToPdf(const QString &AFile, int *ADialogs = nullptr);

} // namespace Journey
