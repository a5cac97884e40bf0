// The report-archive reader: preview, printing through the print dialog, printer setup,
// invalid archives and the test hooks.

#include "tvnReportArchiveReader.h"
#include "uMessagePresenter.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Page n is painted in colour n % 4, so up to four pages each have a colour of their own.
const QColor CPageColors[] = {QColor(200, 30, 30), QColor(30, 150, 40), QColor(40, 60, 210), QColor(230, 180, 0)};

// A report archive as the server makes it: an A4 PDF whose pages differ in colour and layout.
QByteArray MakeArchive(int APages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 300 dpi one drawing unit is 1/300 inch. The tests that look up a pixel convert from these
    // units.
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int page = 0; page < APages; ++page) {
        // The painter opens the first page itself, so a new page is started only from the second
        // on; otherwise the archive would have one page too many.
        if (page > 0)
            writer.newPage();
        const QColor colour = CPageColors[page % 4];
        // The block moves 100 units to the right per page and the ellipse 150 down, so pages
        // differ in layout as well as in colour.
        painter.fillRect(QRect(150 + 100 * page, 200, 1200, 500), colour);
        painter.setPen(QPen(Qt::black, 8));
        painter.drawEllipse(QRect(300, 1200 + 150 * page, 1500, 900));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(120);
        painter.setFont(font);
        painter.drawText(QPoint(200, 2800), QStringLiteral("Milk recording report, page %1").arg(page + 1));
    }
    // Ending the painter completes the PDF, so it has to happen before the bytes are returned.
    painter.end();
    return bytes;
}

// Mean absolute difference of two images of one size, per channel, 0..255.
double MeanDifference(const QImage &A, const QImage &B)
{
    // Both images are brought to one 32-bit format, because the scan lines are read as QRgb values
    // below.
    const QImage a = A.convertToFormat(QImage::Format_RGB32);
    const QImage b = B.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    // The loops follow the size of A, so B must be at least as large; callers compare pages of
    // equal size.
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(la[x]) - qRed(lb[x])) + std::abs(qGreen(la[x]) - qGreen(lb[x])) +
                   std::abs(qBlue(la[x]) - qBlue(lb[x]));
    }
    // Averaged over three channels per pixel: if 1 pixel of 100 is white in one image and black in
    // the other, the sum is 765 and the result 765 / 300 = 2.55.
    return sum / (3.0 * a.width() * a.height());
}

// Runs AOnWidget on the modal window of type T once it is shown.
template <typename T>
void AnswerModal(std::function<void(T &)> AOnWidget)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, AOnWidget] {
        // A modal window of another type is passed over, so the answer waits until a T is the
        // active one.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopping first keeps the answer to a single run even when AOnWidget starts an event
            // loop of its own, as a print from the preview may do.
            timer->stop();
            timer->deleteLater();
            AOnWidget(*w);
        }
    });
    timer->start();
}

class ReportArchiveReaderTest : public ::testing::Test
{
protected:
    std::shared_ptr<TRecordingMessagePresenter> FPresenter = std::make_shared<TRecordingMessagePresenter>();
    // Declared after the presenter it is built from, so it is also destroyed before it. Each test
    // gets a fresh pair and starts with no records.
    TMessagePresenterScope FPresenterScope{FPresenter};
    // Each test has its own folder, removed with the fixture, so files of one test cannot satisfy
    // the checks of another.
    QTemporaryDir FDir;

    QString PdfPath(const char *AName) const { return FDir.filePath(QString::fromLatin1(AName)); }
};

// A print dialog answer that prints to a PDF file.
TPrintDialogHook PrintToFile(const QString &AFile, int *ACalls = nullptr)
{
    // The file name is copied into the hook, but the counter is kept as a pointer and must outlive
    // it.
    return [AFile, ACalls](QPrintDialog &ADialog) {
        if (ACalls)
            ++*ACalls;
        ADialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        ADialog.printer()->setOutputFileName(AFile);
        // The return value plays the user's answer; the printer settings made above are what the
        // reader then prints with.
        return int(QDialog::Accepted);
    };
}

QByteArray ReadFile(const QString &AFile)
{
    // A file that is missing or cannot be opened gives empty bytes. Those do not load as an
    // archive, so the caller's ASSERT on Load reports it.
    QFile f(AFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(ReportArchiveReaderTest, PreviewIsModalMaximisedAndShowsEveryPageAtActualSize)
{
    const QByteArray archive = MakeArchive(3);
    QWidget screen;
    // The screen owns the reader and deletes it. The preview is expected to take that same widget
    // as its parent.
    auto *reader = new TReportArchiveReader(&screen);
    reader->SetArchive(archive);
    // Each result starts with a value the checks reject, so a preview that never appeared cannot
    // pass.
    int pages = -1;
    bool maximised = false, modal = false;
    QWidget *parent = nullptr;
    qreal zoom = 0;
    QPrintPreviewWidget::ViewMode mode = QPrintPreviewWidget::AllPagesView;
    // Set up before Print, which blocks while the modal preview is open; the reject at the end
    // lets Print return.
    AnswerModal<TReportArchivePreview>([&](TReportArchivePreview &preview) {
        pages = preview.Preview()->pageCount();
        maximised = preview.isMaximized();
        modal = preview.isModal();
        zoom = preview.Preview()->zoomFactor();
        mode = preview.Preview()->viewMode();
        parent = preview.parentWidget();
        preview.reject();
    });
    reader->Print();
    EXPECT_EQ(pages, 3);
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(modal);
    EXPECT_DOUBLE_EQ(zoom, 1.0);
    EXPECT_EQ(mode, QPrintPreviewWidget::SinglePageView);
    EXPECT_EQ(parent, &screen);
    EXPECT_TRUE(FPresenter->Records.isEmpty());
    EXPECT_EQ(reader->Archive(), archive);   // printing does not consume the archive
}

TEST_F(ReportArchiveReaderTest, PrintThroughTheDialogGivesTheSamePagesOnWhitePaper)
{
    ASSERT_TRUE(FDir.isValid());
    const QByteArray archive = MakeArchive(3);
    // Collects the callbacks in the order they happen: the dialog is created, then answered, and
    // only then does OnBeforePrint run.
    QStringList events;
    // The first hook replaces the viewer and the second the print dialog; here only the dialog is
    // answered.
    TReportArchiveHooksScope hooks(nullptr, [&](QPrintDialog &ADialog) {
        events << QStringLiteral("dialog");
        EXPECT_EQ(ADialog.minPage(), 1);
        EXPECT_EQ(ADialog.maxPage(), 3);
        // PrintToFile returns a hook, which is called here at once with the same dialog.
        return PrintToFile(PdfPath("printed.pdf"))(ADialog);
    });
    TReportArchiveReader reader;
    reader.SetDeviceType(dtPrinter);
    reader.OnPrintDialogCreate = [&] { events << QStringLiteral("create"); };
    reader.OnBeforePrint = [&] { events << QStringLiteral("before"); };
    reader.SetArchive(archive);
    reader.Print();
    EXPECT_EQ(events, (QStringList{QStringLiteral("create"), QStringLiteral("dialog"), QStringLiteral("before")}));
    EXPECT_TRUE(FPresenter->Records.isEmpty());

    TReportArchiveDocument original, printed;
    ASSERT_TRUE(original.Load(archive));
    ASSERT_TRUE(printed.Load(ReadFile(PdfPath("printed.pdf"))));
    ASSERT_EQ(printed.PageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        const QSizeF a = original.Document().pagePointSize(page), b = printed.Document().pagePointSize(page);
        // Page sizes may differ by up to one point, which leaves room for rounding on the way
        // through the printer.
        EXPECT_NEAR(a.width(), b.width(), 1.0) << page;
        EXPECT_NEAR(a.height(), b.height(), 1.0) << page;
    }
    // The two PDFs are compared as rendered images, because their bytes can differ even when the
    // pages look alike.
    const QImage expected = RenderArchivePage(original.Document(), 0, 60);
    const QImage actual = RenderArchivePage(printed.Document(), 0, 60);
    // MeanDifference relies on equal sizes, so the test stops here if they differ.
    ASSERT_EQ(expected.size(), actual.size());
    EXPECT_LT(MeanDifference(expected, actual), 4.0);
    // The paper stays white, the page's own colour is there.
    EXPECT_EQ(actual.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(actual.pixelColor(actual.width() - 5, actual.height() - 5), QColor(Qt::white));
    // Samples the middle of the first page's block. It spans 150 to 1350 across and 200 to 700
    // down, so its centre is (750, 450) at 300 dpi, which is pixel (150, 90) at 60 dpi.
    const QColor block = actual.pixelColor(int(60 * (150 + 600) / 300.0), int(60 * 450 / 300.0));
    EXPECT_NEAR(block.red(), CPageColors[0].red(), 24);
    EXPECT_NEAR(block.green(), CPageColors[0].green(), 24);
    EXPECT_NEAR(block.blue(), CPageColors[0].blue(), 24);
    // A different page would not pass as the first one.
    EXPECT_GT(MeanDifference(RenderArchivePage(original.Document(), 1, 60), actual), 4.0);
}

TEST_F(ReportArchiveReaderTest, PageRangeOfTheDialogPrintsOnlyThosePages)
{
    ASSERT_TRUE(FDir.isValid());
    const QByteArray archive = MakeArchive(4);
    TReportArchiveHooksScope hooks(nullptr, [&](QPrintDialog &ADialog) {
        ADialog.printer()->setPrintRange(QPrinter::PageRange);
        // The printer counts pages from 1, so this asks for the second and third of the four.
        ADialog.printer()->setFromTo(2, 3);
        return PrintToFile(PdfPath("range.pdf"))(ADialog);
    });
    TReportArchiveReader reader;
    reader.SetDeviceType(dtPrinter);
    reader.SetArchive(archive);
    reader.Print();
    TReportArchiveDocument original, printed;
    ASSERT_TRUE(original.Load(archive));
    ASSERT_TRUE(printed.Load(ReadFile(PdfPath("range.pdf"))));
    ASSERT_EQ(printed.PageCount(), 2);
    // Rendering counts from 0: printed page 0 must look like original page 1, and printed page 1
    // like original page 2.
    for (int page = 0; page < 2; ++page)
        EXPECT_LT(MeanDifference(RenderArchivePage(original.Document(), page + 1, 40),
                                 RenderArchivePage(printed.Document(), page, 40)),
                  4.0)
            << page;
}

TEST_F(ReportArchiveReaderTest, PrintButtonOfThePreviewPrintsTheArchive)
{
    // Device "Screen": the user prints from the preview, through the print dialog.
    ASSERT_TRUE(FDir.isValid());
    int dialogs = 0;
    TReportArchiveHooksScope hooks(nullptr, PrintToFile(PdfPath("from-preview.pdf"), &dialogs));
    TReportArchiveReader reader;
    // No device type is set here, and the reader then opens the preview.
    reader.SetArchive(MakeArchive(2));
    bool stillOpen = false;
    AnswerModal<TReportArchivePreview>([&](TReportArchivePreview &preview) {
        // The action is found by its object name, so renaming it in the preview breaks this test.
        auto *print = preview.findChild<QAction *>(QStringLiteral("actPrint"));
        ASSERT_NE(print, nullptr);
        print->trigger();
        // Read right after the print and before the reject, to show that printing does not close
        // the preview.
        stillOpen = preview.isVisible();
        preview.reject();
    });
    reader.Print();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(stillOpen);
    TReportArchiveDocument printed;
    ASSERT_TRUE(printed.Load(ReadFile(PdfPath("from-preview.pdf"))));
    EXPECT_EQ(printed.PageCount(), 2);
}

TEST_F(ReportArchiveReaderTest, CancelledPrintDialogPrintsNothing)
{
    ASSERT_TRUE(FDir.isValid());
    bool before = false;
    TReportArchiveHooksScope hooks(nullptr, [&](QPrintDialog &ADialog) {
        // The printer is fully pointed at a file before the dialog is rejected, so a missing file
        // proves that the cancel was obeyed and not merely that no target was set.
        PrintToFile(PdfPath("cancelled.pdf"))(ADialog);
        return int(QDialog::Rejected);
    });
    TReportArchiveReader reader;
    reader.SetDeviceType(dtPrinter);
    reader.OnBeforePrint = [&] { before = true; };
    reader.SetArchive(MakeArchive(1));
    reader.Print();
    EXPECT_FALSE(before);
    EXPECT_FALSE(QFile::exists(PdfPath("cancelled.pdf")));
    EXPECT_TRUE(FPresenter->Records.isEmpty());
}

TEST_F(ReportArchiveReaderTest, SavedPrinterSetupSendsTheNextPrintWithoutDialogToTheChosenPrinter)
{
    // The first print asks the dialog, which chooses "chosen.pdf"; the second goes without
    // dialog: to the choice when the setup is saved, else to the setup as it was.
    struct Case { bool Save; const char *SecondGoesTo; const char *Untouched; };
    const Case cases[] = {{true, "chosen.pdf", "setup.pdf"}, {false, "setup.pdf", "none"}};
    for (const Case &c : cases) {
        // A new folder per case, since both cases use the same file names.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        int dialogs = 0;
        TReportArchiveHooksScope hooks(nullptr, PrintToFile(dir.filePath(QStringLiteral("chosen.pdf")), &dialogs));
        TReportArchiveReader reader;
        reader.SetDeviceType(dtPrinter);
        reader.SetSavePrinterSetup(c.Save);
        // This is the setup before any dialog. The first print must leave it unused, because the
        // dialog's choice goes first.
        reader.PrinterSetup().setOutputFormat(QPrinter::PdfFormat);
        reader.PrinterSetup().setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));

        reader.SetArchive(MakeArchive(1));
        reader.Print();
        ASSERT_EQ(dialogs, 1) << c.Save;
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("chosen.pdf")))) << c.Save;
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("setup.pdf")))) << c.Save;
        // Removed so that the file, if it is there after the second print, can only come from that
        // print.
        QFile::remove(dir.filePath(QStringLiteral("chosen.pdf")));

        reader.SetShowPrintDialog(false);
        // Two pages this time, against one in the first print, so the page count tells which job
        // wrote the file.
        reader.SetArchive(MakeArchive(2));
        reader.Print();
        // The count stays at 1: the second print must not ask again.
        EXPECT_EQ(dialogs, 1) << c.Save;
        TReportArchiveDocument second;
        ASSERT_TRUE(second.Load(ReadFile(dir.filePath(QString::fromLatin1(c.SecondGoesTo))))) << c.Save;
        EXPECT_EQ(second.PageCount(), 2) << c.Save;
        // With the setup saved, "setup.pdf" must still not exist. In the other case "none" is a
        // name that nothing writes, so this check has no effect there.
        EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(c.Untouched)))) << c.Save;
    }
    EXPECT_TRUE(FPresenter->Records.isEmpty());
}

TEST_F(ReportArchiveReaderTest, PrinterNameSetWhenTheDialogIsMadeIsReadBeforePrinting)
{
    // The printing screen's round trip: the name set in OnPrintDialogCreate is the one
    // OnBeforePrint reads (a PDF printer keeps the remembered name).
    ASSERT_TRUE(FDir.isValid());
    TReportArchiveHooksScope hooks(nullptr, PrintToFile(PdfPath("named.pdf")));
    TReportArchiveReader reader;
    reader.SetDeviceType(dtPrinter);
    QString seen;
    // The dialog is created before OnBeforePrint runs, so the name set here is already in place
    // when it is read back.
    reader.OnPrintDialogCreate = [&] { reader.SetPrinterName(QStringLiteral("Office printer")); };
    reader.OnBeforePrint = [&] { seen = reader.PrinterName(); };
    reader.SetArchive(MakeArchive(1));
    reader.Print();
    EXPECT_EQ(seen, QStringLiteral("Office printer"));
    EXPECT_EQ(reader.PrinterName(), QStringLiteral("Office printer"));
}

TEST_F(ReportArchiveReaderTest, ArchiveThatDoesNotLoadShowsTheMessage)
{
    const QByteArray valid = MakeArchive(2);
    // Four kinds of bad input: nothing at all, plain text, a PDF header and end mark without
    // content, and a real archive cut off after 40 bytes.
    const QByteArray cases[] = {QByteArray(), QByteArray("not a report"), QByteArray("%PDF-1.4\n%%EOF\n"),
                                valid.left(40)};
    int dialogs = 0;
    TReportArchiveHooksScope hooks(nullptr, [&](QPrintDialog &) { ++dialogs; return int(QDialog::Rejected); });
    // Both devices must refuse all four inputs in the same way, which makes eight runs with one
    // message each.
    for (TArchiveDeviceType device : {dtScreen, dtPrinter}) {
        for (const QByteArray &bytes : cases) {
            // Cleared for each run, so that the size of 1 below counts this run's message alone.
            FPresenter->Records.clear();
            TReportArchiveReader reader;
            reader.SetDeviceType(device);
            reader.SetArchive(bytes);
            reader.Print();   // a preview window would block here
            ASSERT_EQ(FPresenter->Records.size(), 1) << bytes.toStdString();
            EXPECT_EQ(FPresenter->Records.constFirst().Text, QStringLiteral("The report cannot be shown."));
            EXPECT_EQ(FPresenter->Records.constFirst().Request.DlgType, mtError);
        }
    }
    // The archive is checked before a dialog is offered, so none of the runs reaches the hook.
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ReportArchiveReaderTest, PrinterThatCannotBeOpenedShowsAMessage)
{
    // A PDF printer without a file name cannot start: said, not crashed.
    TReportArchiveReader reader;
    reader.SetDeviceType(dtPrinter);
    reader.SetShowPrintDialog(false);
    reader.PrinterSetup().setOutputFormat(QPrinter::PdfFormat);
    reader.PrinterSetup().setOutputFileName(QString());
    // Set a second time because QPrinter goes back to its native format when it is given an empty
    // file name.
    reader.PrinterSetup().setOutputFormat(QPrinter::PdfFormat);
    bool before = false;
    reader.OnBeforePrint = [&] { before = true; };
    reader.SetArchive(MakeArchive(1));
    reader.Print();
    // OnBeforePrint has run although the job failed, so the callback does not mean that printing
    // has succeeded.
    EXPECT_TRUE(before);
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.constFirst().Text, QStringLiteral("The report cannot be printed."));
}

TEST_F(ReportArchiveReaderTest, ViewerHookTakesTheBytesInsteadOfThePreview)
{
    QList<QByteArray> taken;
    // With only the viewer hook given, Print hands over the bytes and opens no window that would
    // need an answer.
    TReportArchiveHooksScope hooks([&](const QByteArray &A) { taken.append(A); });
    TReportArchiveReader reader;
    // These bytes are no PDF, yet no message follows: the hook gets them before they are loaded or
    // checked.
    reader.SetArchive(QByteArray("whatever the server sent"));
    reader.Print();
    // Clearing does not turn the next Print into a no-op; the viewer is called again, with empty
    // bytes.
    reader.ClearArchive();
    reader.Print();
    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(taken[0], QByteArray("whatever the server sent"));
    EXPECT_TRUE(taken[1].isEmpty());
    EXPECT_TRUE(FPresenter->Records.isEmpty());
}

TEST_F(ReportArchiveReaderTest, PagesRenderOnWhitePaperAtMostAt300Dpi)
{
    TReportArchiveDocument archive;
    ASSERT_TRUE(archive.Load(MakeArchive(1)));
    // A side in pixels is points * dpi / 72, rounded: at 150 dpi 595 gives 1239.6, so 1240, and at
    // 300 dpi 842 gives 3508.3, so 3508. The request for 1200 dpi is held at 300 and gives the
    // same size.
    struct Case { qreal Dpi; int Width; int Height; };
    // The writer's A4 page is 595 x 842 points.
    const Case cases[] = {{72, 595, 842}, {150, 1240, 1754}, {300, 2479, 3508}, {1200, 2479, 3508}};
    for (const Case &c : cases) {
        const QImage image = RenderArchivePage(archive.Document(), 0, c.Dpi);
        EXPECT_EQ(image.width(), c.Width) << c.Dpi;
        EXPECT_EQ(image.height(), c.Height) << c.Dpi;
        // An image without an alpha channel has no see-through paper, whatever the page leaves
        // unpainted.
        EXPECT_FALSE(image.hasAlphaChannel());
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white)) << c.Dpi;
    }
}

TEST_F(ReportArchiveReaderTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    TReportArchiveReader reader;
    TReportArchiveDocument archive;
    ASSERT_TRUE(archive.Load(MakeArchive(3)));
    // Built directly instead of through Print, so it is shown without blocking and can be grabbed.
    // It is declared after the reader and the document it is given, and so is destroyed before
    // them.
    TReportArchivePreview preview(reader, archive.Document());
    preview.resize(1280, 860);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QTest::qWait(200);
    // The scale becomes part of the file name, so runs at different factors into one folder keep
    // their own pictures; without the variable the name ends in "x1".
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    EXPECT_TRUE(preview.grab().save(folder + QStringLiteral("/report-archive-preview-x%1.png").arg(scale)));
    // The preview counts pages from 1, so this shows the second of three, fitted to the window for
    // the other picture.
    preview.Preview()->setCurrentPage(2);
    preview.Preview()->fitInView();
    QTest::qWait(100);
    EXPECT_TRUE(preview.grab().save(folder + QStringLiteral("/report-archive-preview-page-x%1.png").arg(scale)));
}
