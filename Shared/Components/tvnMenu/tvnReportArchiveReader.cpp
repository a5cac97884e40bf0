/*
 * Renders a PDF held in memory page by page to images and paints these on a QPrinter, for paper,
 * for a PDF file or for the preview. Print loads the archive and, by FDeviceType, calls
 * PrintDocument at once or opens the preview, whose Print action comes back to the same
 * PrintDocument. PrintDocument works on a new printer filled from the reader's kept setup, and
 * FActivePrinter points to it for as long as the call runs, so that event handlers reach the
 * current print. The two hooks are shared by the whole process and stand in for the viewer and the
 * print dialog.
 */
#include "tvnReportArchiveReader.h"

#include "Shared.TranslationManager.h"
#include "uMessageDialog.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Rendering above 300 dpi costs seconds and gigabytes per page and shows nothing more.
constexpr qreal CMaxPrintDpi = 300;
// Sharp at 100 % zoom on screens up to 150 ppi, small enough for long reports.
constexpr qreal CPreviewDpi = 150;

// Holds the process-wide hook as a function-local static, made at first use, so it can be set at
// any point of the start-up. The reference lets SetViewerHook exchange it; an empty hook leaves
// Print on its normal way.
TArchiveViewerHook &ViewerHook()
{
    static TArchiveViewerHook hook;
    return hook;
}

TPrintDialogHook &PrintDialogHook()
{
    static TPrintDialogHook hook;
    return hook;
}

// AText is the untranslated Latin-1 text and is looked up through TranslateText here, so callers
// pass the plain literal.
void ShowReportError(const char *AText)
{
    ShowMessageDialog(TranslateText(QStringLiteral("Report")), TranslateText(QString::fromLatin1(AText)), mtError,
                      {mdbOK}, mdbOK, false, 460, true);
}

// The paper of the archive's first page, so that the print looks like the report.
void SetPaperFromArchive(QPrinter &APrinter, QPdfDocument &ADocument)
{
    // A first page without a size leaves the printer's own paper and layout as they are.
    const QSizeF points = ADocument.pagePointSize(0);
    if (points.isEmpty())
        return;
    // QPageSize takes the upright size and the orientation turns it. A page of 842 x 595 points
    // becomes 595 x 842 with Landscape; passing 842 x 595 with Landscape would turn it upright
    // again.
    const QSizeF portrait(std::min(points.width(), points.height()), std::max(points.width(), points.height()));
    const QPageLayout::Orientation orientation =
        points.width() > points.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Full page with zero margins puts the painter's origin at the sheet's corner, which
    // PaintPages relies on when it centres a page on the paper.
    APrinter.setFullPage(true);
    APrinter.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point), orientation, QMarginsF()));
}

// The choices of a print dialog that a new printer takes over from the printer setup, and
// that the setup keeps of a print when it is saved.
void CopyPrinterSetup(const QPrinter &AFrom, QPrinter &ATo)
{
    if (AFrom.outputFormat() == QPrinter::PdfFormat) {
        ATo.setOutputFormat(QPrinter::PdfFormat);
        ATo.setOutputFileName(AFrom.outputFileName());
    } else {
        ATo.setOutputFormat(QPrinter::NativeFormat);
        // A source without a printer name leaves ATo on the printer it already has.
        if (!AFrom.printerName().isEmpty())
            ATo.setPrinterName(AFrom.printerName());
    }
    // The page range is not among the copied values, as it fits one report only. PrintDocument
    // afterwards replaces this layout with the archive's paper when the first page has a size.
    ATo.setPageLayout(AFrom.pageLayout());
    ATo.setCopyCount(AFrom.copyCount());
    ATo.setCollateCopies(AFrom.collateCopies());
    ATo.setColorMode(AFrom.colorMode());
    ATo.setDuplex(AFrom.duplex());
    ATo.setPageOrder(AFrom.pageOrder());
    ATo.setDocName(AFrom.docName());
}

// AFile, or when that exists the first free name beside it: "report (2).pdf", "report (3).pdf".
QString FreeFileName(const QString &AFile)
{
    const QFileInfo info(AFile);
    if (AFile.isEmpty() || !info.exists())
        return AFile;
    // Only the last suffix is split off, so "a.b.pdf" becomes "a.b (2).pdf". A name without a
    // suffix gets the number at its end.
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 2;; ++n) {
        const QString name = info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(info.completeBaseName()).arg(n).arg(suffix));
        if (!QFileInfo::exists(name))
            return name;
    }
}

// The pages the print dialog asked for, 0-based, in printing order.
QList<int> PagesToPrint(const QPrinter &APrinter, int APageCount)
{
    // Both bounds are 1-based and inclusive. Without a page range, or with a first page of 0, the
    // whole report is printed.
    int first = 1, last = APageCount;
    if (APrinter.printRange() == QPrinter::PageRange && APrinter.fromPage() > 0) {
        first = std::max(1, APrinter.fromPage());
        // An end before the start counts as the start: 3 to 0 prints page 3. Of 10 pages, 8 to 20
        // gives 8 to 10, while 12 to 15 gives first 12 and last 10 and so an empty list.
        last = std::min(APageCount, std::max(first, APrinter.toPage()));
    }
    QList<int> pages;
    for (int p = first; p <= last; ++p)
        pages.append(p - 1);
    // Reversed after the range is cut: pages 3 to 5 give 2, 3, 4 and then 4, 3, 2.
    if (APrinter.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

// Paints each page of APages, 0-based, on a sheet of its own, scaled to fit and centred. The
// result is false when the painter cannot start on the printer, for instance because the output
// file cannot be opened.
bool PaintPages(QPdfDocument &ADocument, QPrinter &APrinter, const QList<int> &APages, qreal AMaxDpi)
{
    QPainter painter;
    if (!painter.begin(&APrinter))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // AMaxDpi caps the rendering, not the printed size: a 1200 dpi printer gets 300 dpi images,
    // which drawImage stretches to the target.
    const qreal dpi = std::min<qreal>(AMaxDpi, APrinter.resolution());
    bool first = true;
    for (int page : APages) {
        // The painter starts on the first sheet, so newPage is called only between pages; calling
        // it before the first would put out a blank sheet.
        if (!first && !APrinter.newPage())
            break;
        // Cleared before the size check, so a page that is skipped there keeps its blank sheet and
        // the next page still starts a new one.
        first = false;
        const QSizeF points = ADocument.pagePointSize(page);
        QRectF paper = APrinter.paperRect(QPrinter::DevicePixel);
        paper.moveTo(0, 0);
        if (points.isEmpty() || paper.isEmpty())
            continue;
        // Device pixels per point; the smaller ratio keeps the whole page on the sheet. A page of
        // 612 x 792 points on 2480 x 3508 pixels has ratios 4.05 and 4.43, so it becomes 2480 x
        // 3209 with about 149 pixels free above and below.
        const qreal scale = std::min(paper.width() / points.width(), paper.height() / points.height());
        QRectF target(QPointF(), points * scale);
        target.moveCenter(paper.center());
        painter.drawImage(target, RenderArchivePage(ADocument, page, dpi));
    }
    return painter.end();
}

} // namespace

// ---- TReportArchiveDocument ----

TReportArchiveDocument::TReportArchiveDocument()
    : FBuffer(std::make_unique<QBuffer>()), FDocument(std::make_unique<QPdfDocument>())
{
}

// Resets the document explicitly, so the order does not hang on how the members are declared.
TReportArchiveDocument::~TReportArchiveDocument()
{
    // The document reads from the buffer until it is closed.
    FDocument.reset();
}

// Can be called again on the same object. The document is closed before the buffer, and the buffer
// before its bytes change, because QBuffer refuses a new array while it is open. FBytes keeps the
// data for as long as the document reads it. After false, PageCount gives 0 unless the document
// did become ready.
bool TReportArchiveDocument::Load(const QByteArray &AArchive)
{
    FDocument->close();
    FBuffer->close();
    FBytes = AArchive;
    FBuffer->setBuffer(&FBytes);
    // Not a PDF document at all (an error text, say): not worth the PDF loader's time.
    if (!FBytes.left(1024).contains("%PDF-") || !FBuffer->open(QIODevice::ReadOnly))
        return false;
    FDocument->load(FBuffer.get());
    return FDocument->status() == QPdfDocument::Status::Ready && FDocument->pageCount() > 0;
}

// Gives 0 before the first successful Load instead of asking a document that is not ready.
int TReportArchiveDocument::PageCount() const
{
    return FDocument->status() == QPdfDocument::Status::Ready ? FDocument->pageCount() : 0;
}

// ---- rendering ----

QImage RenderArchivePage(QPdfDocument &ADocument, int APage, qreal ADpi)
{
    // The lower bound keeps the resolution positive; the upper one applies to every caller,
    // whatever it asks for.
    const qreal dpi = std::clamp<qreal>(ADpi, 1, CMaxPrintDpi);
    const QSizeF points = ADocument.pagePointSize(APage);
    // A point is 1/72 inch: 595 x 842 points at 150 dpi give 1240 x 1754 pixels. At least 1 pixel
    // each way keeps a page without a size from making a null image.
    const QSize size(std::max(1, int(std::lround(points.width() * dpi / 72))),
                     std::max(1, int(std::lround(points.height() * dpi / 72))));
    // The renderer leaves the paper transparent: put the page on white paper.
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    // An inch is 0.0254 m, so 300 dpi is stored as 11811 dots per metre.
    paper.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    paper.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    const QImage page = ADocument.render(APage, size);
    // A page that cannot be rendered comes out as white paper.
    if (!page.isNull()) {
        QPainter painter(&paper);
        painter.drawImage(0, 0, page);
    }
    return paper;
}

// Leaves the printer's paper and range alone: the caller sets the paper beforehand and passes
// 0-based pages in printing order.
bool PaintArchivePages(QPdfDocument &ADocument, QPrinter &APrinter, const QList<int> &APages)
{
    return PaintPages(ADocument, APrinter, APages, CMaxPrintDpi);
}

// ---- TReportArchiveReader ----

TReportArchiveReader::TReportArchiveReader(QObject *AOwner)
    : QObject(AOwner)
{
}

TReportArchiveReader::~TReportArchiveReader() = default;

// Made at the first request, even from a const method, and kept with the reader, so a printer name
// or saved dialog choices carry over to its later prints.
QPrinter &TReportArchiveReader::PrinterSetup() const
{
    if (!FPrinterSetup)
        FPrinterSetup = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinterSetup;
}

// During a print this answers from the current printer, so an OnBeforePrint handler sees the
// dialog's choice. For PDF output or an unnamed printer it falls back to the last name given to
// SetPrinterName.
QString TReportArchiveReader::PrinterName() const
{
    const QPrinter &printer = FActivePrinter ? *FActivePrinter : PrinterSetup();
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        return printer.printerName();
    return FPrinterName;
}

// During a print the name goes to the current printer only, otherwise to the kept setup. An empty
// name is remembered but changes no printer.
void TReportArchiveReader::SetPrinterName(const QString &AName)
{
    FPrinterName = AName;
    QPrinter &printer = FActivePrinter ? *FActivePrinter : PrinterSetup();
    if (!AName.isEmpty())
        printer.setPrinterName(AName);
}

void TReportArchiveReader::Print()
{
    FPrintFailed = false;
    if (FDeviceType == dtScreen && ViewerHook()) {
        // Called through a copy, so the hook may replace or clear itself while it runs.
        const TArchiveViewerHook hook = ViewerHook();
        hook(FArchive);
        return;
    }
    TReportArchiveDocument archive;
    if (!archive.Load(FArchive)) {
        FPrintFailed = true;
        ShowReportError("The report cannot be shown.");
        return;
    }
    // An owner that is not a widget gives no window; the dialogs then belong to the active window,
    // if there is one.
    auto *owner = qobject_cast<QWidget *>(parent());
    QWidget *window = owner ? owner->window() : QApplication::activeWindow();
    if (FDeviceType == dtPrinter) {
        PrintDocument(archive.Document(), window);
        return;
    }
    // The preview only borrows the document, which lives in this stack frame; the modal exec keeps
    // it alive until the dialog is closed.
    TReportArchivePreview preview(*this, archive.Document(), window);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

// False means no pages, a cancelled dialog or a failed print. Only the failed print sets
// FPrintFailed; a cancel leaves the flag as it was.
bool TReportArchiveReader::PrintDocument(QPdfDocument &ADocument, QWidget *ADialogParent)
{
    const int pageCount = ADocument.pageCount();
    if (pageCount <= 0)
        return false;
    // Every print gets a printer of its own: one that could not start stays unusable, and
    // must not take the kept setup (and every later print) with it.
    QPrinter printer(QPrinter::HighResolution);
    CopyPrinterSetup(PrinterSetup(), printer);
    // Clears FActivePrinter on every way out, exceptions included. Declared after the printer, it
    // is destroyed before it, so the pointer never outlives its target.
    struct TActive
    {
        QPrinter *&Slot;
        ~TActive() { Slot = nullptr; }
    } active{FActivePrinter};
    FActivePrinter = &printer;

    // Must follow CopyPrinterSetup, whose page layout would otherwise replace the archive's paper.
    SetPaperFromArchive(printer, ADocument);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    if (FShowPrintDialog) {
        // Runs with FActivePrinter set and before the dialog is built, so a name passed to
        // SetPrinterName here is on the printer the dialog receives.
        if (OnPrintDialogCreate)
            OnPrintDialogCreate();
        QPrintDialog dialog(&printer, ADialogParent);
        dialog.setWindowTitle(TranslateText(QStringLiteral("Print")));
        dialog.setMinMax(1, pageCount);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                          QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
        // The hook replaces exec and must return a dialog result; anything but Accepted cancels
        // the print.
        const TPrintDialogHook hook = PrintDialogHook();
        const int result = hook ? hook(dialog) : dialog.exec();
        if (result != QDialog::Accepted)
            return false;
        // Saved before painting, so the choices stay even if the print fails. A PDF file name is
        // kept too: the next print without a dialog finds that file and moves to a free name,
        // which is not written back to the setup.
        if (FSavePrinterSetup)
            CopyPrinterSetup(printer, PrinterSetup());
    } else if (printer.outputFormat() == QPrinter::PdfFormat) {
        // Nobody chose this file for this report (the next report of a run, say): it never
        // takes the place of one printed before.
        if (const QString free = FreeFileName(printer.outputFileName()); free != printer.outputFileName())
            printer.setOutputFileName(free);
    }
    // The dialog is settled by now, but the page list is only built afterwards, from the printer
    // as the handler leaves it.
    if (OnBeforePrint)
        OnBeforePrint();
    if (!PaintPages(ADocument, printer, PagesToPrint(printer, pageCount), CMaxPrintDpi)) {
        FPrintFailed = true;
        ShowReportError("The report cannot be printed.");
        return false;
    }
    FPrintFailed = false;
    return true;
}

// Prints AArchive without touching FArchive. Bytes that do not load give false without a message
// and without setting FPrintFailed, unlike in Print.
bool TReportArchiveReader::PrintArchive(const QByteArray &AArchive, QWidget *ADialogParent)
{
    TReportArchiveDocument archive;
    if (!archive.Load(AArchive))
        return false;
    return PrintDocument(archive.Document(), ADialogParent);
}

// Returns the former hook so that the caller can put it back; an empty AHook switches the hook
// off.
TArchiveViewerHook TReportArchiveReader::SetViewerHook(TArchiveViewerHook AHook)
{
    TArchiveViewerHook former = std::move(ViewerHook());
    ViewerHook() = std::move(AHook);
    return former;
}

TPrintDialogHook TReportArchiveReader::SetPrintDialogHook(TPrintDialogHook AHook)
{
    TPrintDialogHook former = std::move(PrintDialogHook());
    PrintDialogHook() = std::move(AHook);
    return former;
}

TReportArchiveHooksScope::TReportArchiveHooksScope(TArchiveViewerHook AViewer, TPrintDialogHook APrintDialog)
    : FFormerViewer(TReportArchiveReader::SetViewerHook(std::move(AViewer))),
      FFormerPrintDialog(TReportArchiveReader::SetPrintDialogHook(std::move(APrintDialog)))
{
}

// Puts back what the constructor found, so nested scopes must end in reverse order; otherwise an
// inner scope's hooks would come back after it is gone.
TReportArchiveHooksScope::~TReportArchiveHooksScope()
{
    TReportArchiveReader::SetViewerHook(std::move(FFormerViewer));
    TReportArchiveReader::SetPrintDialogHook(std::move(FFormerPrintDialog));
}

// ---- TReportArchivePreview ----

TReportArchivePreview::TReportArchivePreview(TReportArchiveReader &AReader, QPdfDocument &ADocument, QWidget *AParent)
    : QDialog(AParent), FReader(&AReader), FDocument(ADocument),
      FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmReportArchivePreview"));
    setWindowTitle(TranslateText(QStringLiteral("Print preview")));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // With PDF as the format, the preview's page layout does not depend on an installed printer.
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
    SetPaperFromArchive(*FPrinter, ADocument);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("tbPreview"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolBar);
    FPreview = new QPrintPreviewWidget(FPrinter.get(), this);
    FPreview->setObjectName(QStringLiteral("ppViewer"));
    layout->addWidget(FPreview, 1);

    auto addAction = [&](const char *AName, const char *AText, const QKeySequence &AKey, auto AHandler) {
        QAction *action = toolBar->addAction(TranslateText(QString::fromLatin1(AText)));
        action->setObjectName(QString::fromLatin1(AName));
        if (!AKey.isEmpty())
            action->setShortcut(AKey);
        connect(action, &QAction::triggered, this, AHandler);
        return action;
    };
    // Prints the document anew through PrintDocument, at up to 300 dpi and on its own printer, not
    // the images shown in the preview.
    addAction("actPrint", "Print", QKeySequence::Print, [this] {
        if (FReader)
            FReader->PrintDocument(FDocument, this);
    });
    toolBar->addSeparator();
    addAction("actZoomIn", "Zoom in", QKeySequence::ZoomIn, [this] { FPreview->zoomIn(); });
    addAction("actZoomOut", "Zoom out", QKeySequence::ZoomOut, [this] { FPreview->zoomOut(); });
    addAction("actActualSize", "Actual size", QKeySequence(), [this] { FPreview->setZoomFactor(1.0); });
    addAction("actFitWidth", "Fit width", QKeySequence(), [this] { FPreview->fitToWidth(); });
    toolBar->addSeparator();
    FPageLabel = new QLabel(toolBar);
    FPageLabel->setObjectName(QStringLiteral("lblPage"));
    FPageLabel->setContentsMargins(8, 0, 8, 0);
    toolBar->addWidget(FPageLabel);
    auto *spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    addAction("actClose", "Close", QKeySequence(), [this] { reject(); });

    // The widget asks for all pages whenever it builds its preview. An A4 page at 150 dpi takes
    // about 8.7 MB as a 32-bit image, and 300 dpi would take four times that for each page.
    connect(FPreview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *APrinter) {
        QList<int> pages;
        for (int p = 0; p < FDocument.pageCount(); ++p)
            pages.append(p);
        PaintPages(FDocument, *APrinter, pages, CPreviewDpi);
    });
    connect(FPreview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageLabel(); });
    // The pages one below the other, at their real size.
    FPreview->setViewMode(QPrintPreviewWidget::SinglePageView);
    FPreview->setZoomFactor(1.0);
    UpdatePageLabel();
}

TReportArchivePreview::~TReportArchivePreview() = default;

// Runs from the constructor and on each previewChanged; a current page below 1 is shown as 1.
void TReportArchivePreview::UpdatePageLabel()
{
    FPageLabel->setText(TranslateText(QStringLiteral("Page %1 of %2"))
                            .arg(std::max(1, FPreview->currentPage()))
                            .arg(FDocument.pageCount()));
}

// The report library's entry: the program finds it by name when it opens the library.
extern "C" Q_DECL_EXPORT TReportArchiveReader *KrdNewReportArchiveReader(QObject *AOwner)
{
    // The loader looks this function up by its unmangled name and casts it to its own pointer
    // type, so name, parameter and result must change in both places together. With a null AOwner
    // the caller has to delete the reader.
    return new TReportArchiveReader(AOwner);
}
