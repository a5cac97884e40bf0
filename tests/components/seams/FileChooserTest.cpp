// The file chooser of the message presenter: filters, default extension, the recording
// presenter's queued names and the on-screen dialog.

#include "uMessagePresenter.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs AOnDialog on the file dialog once it is shown modally.
void AnswerFileDialog(std::function<void(QFileDialog &)> AOnDialog)
{
    // The helper returns at once and the timer does the waiting. It ticks inside the event loop
    // that the modal dialog runs, which is how a test gets to act while its own call to ChooseFile
    // is blocked.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, AOnDialog] {
        // The cast gives null when there is no modal window or when it is of another type, so such
        // ticks do nothing and the timer tries again 10 ms later.
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before the callback, so that an event loop run inside it cannot fire the
            // answer twice. The timer is deleted later because this code still runs from its own
            // signal.
            timer->stop();
            timer->deleteLater();
            AOnDialog(*dialog);
        }
    });
    timer->start();
}

} // namespace

// The filter text alternates label and patterns, split by bars, so four parts make two Qt filters.
// Semicolons become spaces, and "*.*" becomes "*" because Qt would match the dot literally and
// miss names without one. A label with an empty pattern part matches everything, while text
// without a bar gives no filter.
TEST(FileChooser, PlatformFiltersBecomeQtNameFilters)
{
    struct Case { const char *Filter; QStringList Expected; };
    const Case cases[] = {
        {"XLS file|*.xls", {QStringLiteral("XLS file (*.xls)")}},
        {"BasisRunder files|*.*", {QStringLiteral("BasisRunder files (*)")}},
        {"Text|*.txt;*.csv|All files|*.*", {QStringLiteral("Text (*.txt *.csv)"), QStringLiteral("All files (*)")}},
        {"Empty patterns|", {QStringLiteral("Empty patterns (*)")}},
        {"", {}},
        {"No patterns", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileDialogNameFilters(QString::fromLatin1(c.Filter)), c.Expected) << c.Filter;
}

// Only the last part of the path counts: the dot in "dir.d" does not pass for an extension, so
// "cowcount" there still gets ".xls". A name with another extension keeps it, and an empty name
// stays empty instead of turning into ".xls".
TEST(FileChooser, DefaultExtensionOnlyForNamesWithoutOne)
{
    struct Case { const char *Name; const char *Ext; const char *Expected; };
    const Case cases[] = {
        {"/tmp/cowcount", "xls", "/tmp/cowcount.xls"},
        {"/tmp/cowcount.xls", "xls", "/tmp/cowcount.xls"},
        {"/tmp/cowcount.csv", "xls", "/tmp/cowcount.csv"},
        {"/tmp/dir.d/cowcount", "xls", "/tmp/dir.d/cowcount.xls"},
        {"cowcount", "", "cowcount"},
        {"", "xls", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddDefaultExtension(QString::fromLatin1(c.Name), QString::fromLatin1(c.Ext)),
                  QString::fromLatin1(c.Expected)) << c.Name;
}

TEST(FileChooser, RecordingPresenterAnswersFromItsQueueAndCancelsOnEmpty)
{
    auto presenter = std::make_shared<TRecordingMessagePresenter>();
    // While this object lives, ChooseFile is answered by the recording presenter and opens no
    // dialog.
    TMessagePresenterScope scope(presenter);
    // The names are used up in order, one per call; the empty one in the middle stands for a user
    // who cancels.
    presenter->FileNames = {QStringLiteral("/data/a.txt"), QString(), QStringLiteral("/data/b.xls")};

    const TFileDialogRequest open{fdkOpen, QString(), QStringLiteral("BasisRunder files|*.*"), QString(), QString()};
    const TFileDialogRequest save{fdkSave, QStringLiteral("Save Cowcount"), QStringLiteral("XLS file|*.xls"),
                                  QStringLiteral("xls"), QStringLiteral("cowcount 2020.xls")};
    // The name is reset to this marker before the calls that should fail, to show that a cancel
    // leaves the caller's variable untouched.
    QString name = QStringLiteral("unchanged");
    EXPECT_TRUE(ChooseFile(open, name));
    EXPECT_EQ(name, QStringLiteral("/data/a.txt"));
    name = QStringLiteral("unchanged");
    EXPECT_FALSE(ChooseFile(open, name));        // the queued cancel
    EXPECT_EQ(name, QStringLiteral("unchanged"));
    EXPECT_TRUE(ChooseFile(save, name));
    EXPECT_EQ(name, QStringLiteral("/data/b.xls"));
    name = QStringLiteral("unchanged");
    EXPECT_FALSE(ChooseFile(save, name));        // nothing queued
    EXPECT_EQ(name, QStringLiteral("unchanged"));

    // Cancelled calls are recorded too, so four calls leave four records, and index 2 is the first
    // save request.
    ASSERT_EQ(presenter->Records.size(), 4);
    for (const auto &r : presenter->Records)
        EXPECT_EQ(r.Kind, TRecordingMessagePresenter::rkFileDialog);
    const auto &saved = presenter->Records[2];
    EXPECT_EQ(saved.Caption, QStringLiteral("Save Cowcount"));
    EXPECT_EQ(saved.Text, QStringLiteral("cowcount 2020.xls"));
    EXPECT_EQ(saved.FileRequest.Kind, fdkSave);
    EXPECT_EQ(saved.FileRequest.Filter, QStringLiteral("XLS file|*.xls"));
    EXPECT_EQ(saved.FileRequest.DefaultExt, QStringLiteral("xls"));
    EXPECT_EQ(presenter->Records[0].FileRequest.Kind, fdkOpen);
}

TEST(FileChooser, OnScreenSaveDialogOffersTheNameAndAddsTheExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget owner;
    const TFileDialogRequest save{fdkSave, QStringLiteral("Save Cowcount"), QStringLiteral("XLS file|*.xls"),
                                  QStringLiteral("xls"), dir.filePath(QStringLiteral("offered.xls")), &owner};
    QString offered, title;
    QStringList filters;
    // Starts as the opposite of the expected mode, so the check below fails if the callback never
    // ran.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    // Must be set up before ChooseFile, which does not return until the dialog is closed.
    AnswerFileDialog([&](QFileDialog &d) {
        title = d.windowTitle();
        filters = d.nameFilters();
        mode = d.acceptMode();
        // value(0) gives an empty string for an empty selection, where indexing would be invalid.
        offered = d.selectedFiles().value(0);
        d.selectFile(dir.filePath(QStringLiteral("typed")));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog &>(d).accept();
    });
    QString name;
    ASSERT_TRUE(ChooseFile(save, name));
    EXPECT_EQ(name, dir.filePath(QStringLiteral("typed.xls")));
    EXPECT_EQ(title, QStringLiteral("Save Cowcount"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("XLS file (*.xls)")});
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(offered, dir.filePath(QStringLiteral("offered.xls")));
}

TEST(FileChooser, OnScreenOpenDialogCancelLeavesTheNameAlone)
{
    const TFileDialogRequest open{fdkOpen, QString(), QString(), QString(), QString()};
    // Starts with a mode other than the expected one, so the last check proves that the dialog was
    // really seen.
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    AnswerFileDialog([&](QFileDialog &d) {
        fileMode = d.fileMode();
        d.reject();
    });
    QString name = QStringLiteral("kept");
    EXPECT_FALSE(ChooseFile(open, name));
    EXPECT_EQ(name, QStringLiteral("kept"));
    EXPECT_EQ(fileMode, QFileDialog::ExistingFile);
}
