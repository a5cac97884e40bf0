#pragma once
// The report-archive reader: previews and prints the report archives the server sends, which
// are PDF documents. A screen keeps one reader (named ppArchiveReader1), gives it an archive
// and prints it to its device: the screen opens a modal, maximised preview at 100 % zoom from
// which the user prints; the printer prints at once. An archive that does not load shows
// "The report cannot be shown." instead.
//
//   ppArchiveReader1 = NewReportArchiveReader(this);
//   ppArchiveReader1->setObjectName(QStringLiteral("ppArchiveReader1"));
//   ppArchiveReader1->OnBeforePrint = [this] { FPrinterName = ppArchiveReader1->PrinterName(); };
//   ppArchiveReader1->OnPrintDialogCreate = [this] { ppArchiveReader1->SetPrinterName(FPrinterName); };
//   ...
//   ppArchiveReader1->SetArchive(bytes);
//   ppArchiveReader1->Print();
//   ppArchiveReader1->ClearArchive();
//
// The reader and the PDF and print libraries it needs live in a library of their own, opened
// when the first reader is made (the program's start does not load them): the program makes
// readers with NewReportArchiveReader and calls what they do through their virtual methods.
//
// Tests take the archive instead of the preview window (the bytes as given, not loaded), and
// answer the print dialog:
//
//   QList<QByteArray> shown;
//   TReportArchiveHooksScope hooks([&](const QByteArray &A) { shown << A; },
//                                  [](QPrintDialog &D) { D.printer()->setOutputFileName("/tmp/x.pdf");
//                                                        return int(QDialog::Accepted); });

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPrintDialog;
class QPrintPreviewWidget;
class QPrinter;

enum TArchiveDeviceType : int { dtScreen, dtPrinter };

// Takes the archive in place of the preview window (device "Screen").
using TArchiveViewerHook = std::function<void(const QByteArray &AArchive)>;
// Answers the print dialog in place of the user: QDialog::Accepted prints to ADialog.printer(),
// as the user left it; anything else cancels.
using TPrintDialogHook = std::function<int(QPrintDialog &ADialog)>;

class TReportArchiveReader : public QObject
{
    Q_OBJECT
public:
    explicit TReportArchiveReader(QObject *AOwner = nullptr);
    ~TReportArchiveReader() override;

    // The archive to print: the bytes of a PDF document.
    void SetArchive(const QByteArray &AArchive) { FArchive = AArchive; }
    const QByteArray &Archive() const { return FArchive; }
    void ClearArchive() { FArchive.clear(); }

    // Where Print sends the archive (the screen by default).
    TArchiveDeviceType DeviceType() const { return FDeviceType; }
    void SetDeviceType(TArchiveDeviceType AType) { FDeviceType = AType; }
    // Whether printing asks the print dialog first (on by default).
    bool ShowPrintDialog() const { return FShowPrintDialog; }
    void SetShowPrintDialog(bool AValue) { FShowPrintDialog = AValue; }
    // Whether what the user chooses in the print dialog (printer, paper, copies, output file)
    // stays for the next print; off: every print starts again from the printer setup. Each
    // print is made on a printer of its own that starts from the setup, so one that could not
    // start leaves the setup as it was. A print without the dialog to a file never replaces a
    // file: it goes to the first free name beside it ("report (2).pdf").
    bool SavePrinterSetup() const { return FSavePrinterSetup; }
    void SetSavePrinterSetup(bool AValue) { FSavePrinterSetup = AValue; }
    // The printer setup's printer name: during a print, of the printer being printed to.
    // Setting it selects that printer (a name the system does not know keeps the current one
    // and is only remembered).
    virtual QString PrinterName() const;
    virtual void SetPrinterName(const QString &AName);
    // The printer setup kept between prints (made on first use: asking the print system
    // for its printers can take a while).
    QPrinter &PrinterSetup() const;

    // Raised after the print dialog was confirmed (or without it), before the first page.
    std::function<void()> OnBeforePrint;
    // Raised when the print dialog is about to be made: a printer chosen here is offered in it.
    std::function<void()> OnPrintDialogCreate;

    // Prints the archive to the device. Windows open over the owner's window when the owner
    // is a widget, else over the active window.
    virtual void Print();
    // Whether the last Print met a failure it showed: the archive could not be shown, or its
    // last print (from the preview) could not be made. A cancelled print dialog is none.
    bool PrintFailed() const { return FPrintFailed; }

    // Prints ADocument to the printer (through the print dialog when it is switched on); true
    // when it was printed. The preview's Print button comes here.
    virtual bool PrintDocument(QPdfDocument &ADocument, QWidget *ADialogParent = nullptr);
    // Loads AArchive and prints it as PrintDocument does; false when it does not load or was
    // not printed.
    virtual bool PrintArchive(const QByteArray &AArchive, QWidget *ADialogParent = nullptr);

    // Test hooks; each returns the former one. An empty hook: the real window again.
    static TArchiveViewerHook SetViewerHook(TArchiveViewerHook AHook);
    static TPrintDialogHook SetPrintDialogHook(TPrintDialogHook AHook);

private:
    QByteArray FArchive;
    TArchiveDeviceType FDeviceType = dtScreen;
    bool FShowPrintDialog = true;
    bool FSavePrinterSetup = false;
    QString FPrinterName;
    mutable std::unique_ptr<QPrinter> FPrinterSetup;
    QPrinter *FActivePrinter = nullptr;   // the printer of the print under way
    bool FPrintFailed = false;
};

// A new reader owned by AOwner, from the report library (opened on the first call). Raises
// Exception when the library cannot be opened.
TReportArchiveReader *NewReportArchiveReader(QObject *AOwner);

// Installs the test hooks for the lifetime of the object, then restores the former ones.
class TReportArchiveHooksScope
{
public:
    explicit TReportArchiveHooksScope(TArchiveViewerHook AViewer, TPrintDialogHook APrintDialog = nullptr);
    ~TReportArchiveHooksScope();
    TReportArchiveHooksScope(const TReportArchiveHooksScope &) = delete;
    TReportArchiveHooksScope &operator=(const TReportArchiveHooksScope &) = delete;

private:
    TArchiveViewerHook FFormerViewer;
    TPrintDialogHook FFormerPrintDialog;
};

// A loaded archive: the PDF document and the bytes it reads from.
class TReportArchiveDocument
{
public:
    TReportArchiveDocument();
    ~TReportArchiveDocument();
    TReportArchiveDocument(const TReportArchiveDocument &) = delete;
    TReportArchiveDocument &operator=(const TReportArchiveDocument &) = delete;

    // False when AArchive is not a readable PDF document with at least one page.
    bool Load(const QByteArray &AArchive);
    QPdfDocument &Document() { return *FDocument; }
    int PageCount() const;

private:
    QByteArray FBytes;
    std::unique_ptr<QBuffer> FBuffer;
    std::unique_ptr<QPdfDocument> FDocument;
};

// One page of the document on a white background at ADpi (at most 300).
QImage RenderArchivePage(QPdfDocument &ADocument, int APage, qreal ADpi);

// Paints the pages APages (0-based, in that order) onto APrinter, one page each, every page
// fitted to the paper and centred. False when the printer cannot be opened.
bool PaintArchivePages(QPdfDocument &ADocument, QPrinter &APrinter, const QList<int> &APages);

// The preview window: the pages one below the other at 100 % zoom, with a tool bar to print,
// zoom and close.
class TReportArchivePreview : public QDialog
{
    Q_OBJECT
public:
    TReportArchivePreview(TReportArchiveReader &AReader, QPdfDocument &ADocument, QWidget *AParent = nullptr);
    ~TReportArchivePreview() override;

    QPrintPreviewWidget *Preview() const { return FPreview; }
    QPrinter &PreviewPrinter() const { return *FPrinter; }

private:
    void UpdatePageLabel();

    QPointer<TReportArchiveReader> FReader;   // the preview may outlive a screen closed under it
    QPdfDocument &FDocument;
    std::unique_ptr<QPrinter> FPrinter;
    QPrintPreviewWidget *FPreview = nullptr;
    QLabel *FPageLabel = nullptr;
};
