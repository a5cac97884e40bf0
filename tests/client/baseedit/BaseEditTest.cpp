// The base of the modal edit dialogs: its bottom bar closes with the buttons' modal results,
// the tester switch, the translation of the dialog and the layout at any size.

#include "fClient.BaseEdit.h"

#include "Shared.TranslationManager.h"
#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "uMessagePresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A dialog as the screens derive it: its own page on pcBase.
class TfrmSampleEdit : public TfrmBaseEdit
{
public:
    TfrmSampleEdit()
    {
        setWindowTitle(QStringLiteral("Sample"));
        tsGeneral = new QWidget;
        tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
        auto *form = new QFormLayout(tsGeneral);
        edName = new TcxTextEdit;
        edName->setObjectName(QStringLiteral("edName"));
        lblNone = new QLabel(QStringLiteral("None"));
        lblNone->setObjectName(QStringLiteral("lblNone"));
        form->addRow(lblNone, edName);
        pcBase->addTab(tsGeneral, QStringLiteral("Yes"));
    }
    QWidget *tsGeneral;
    TcxTextEdit *edName;
    QLabel *lblNone;
};

// Runs AAction once the dialog's modal loop runs, then returns what exec gave.
int ExecWith(QDialog &ADialog, const std::function<void()> &AAction)
{
    QTimer::singleShot(0, &ADialog, AAction);
    // A dialog that did not close by itself is closed with a sentinel result.
    QTimer::singleShot(2000, &ADialog, [&ADialog] { if (ADialog.isVisible()) ADialog.done(99); });
    return ADialog.exec();
}

} // namespace

TEST(BaseEdit, ComponentsAndBottomBar)
{
    TfrmBaseEdit form;
    EXPECT_EQ(form.objectName(), "TfrmBaseEdit");
    EXPECT_EQ(form.windowTitle(), "frmBaseEdit");
    EXPECT_EQ(form.size(), QSize(635, 337));
    for (const char *name : {"Panel1", "btnCancel", "btnSave", "pcBase", "itTranslator"})
        EXPECT_NE(form.findChild<QObject *>(name), nullptr) << name;
    EXPECT_EQ(form.btnCancel->parentWidget(), form.Panel1);
    EXPECT_EQ(form.btnSave->parentWidget(), form.Panel1);
    EXPECT_EQ(form.btnCancel->text(), "Cancel");
    EXPECT_EQ(form.btnSave->text(), "Save");
    EXPECT_EQ(TfrmBaseEdit::ButtonModalResult(form.btnSave), mrOk);
    EXPECT_EQ(TfrmBaseEdit::ButtonModalResult(form.btnCancel), mrCancel);
    // Enter in an editor must not save.
    EXPECT_FALSE(form.btnSave->isDefault() || form.btnSave->autoDefault());
    EXPECT_FALSE(form.btnCancel->isDefault() || form.btnCancel->autoDefault());
}

// The bar stays at the bottom with Cancel then Save at its right end; the pages take the rest.
TEST(BaseEdit, LayoutFollowsTheSize)
{
    TfrmSampleEdit form;
    form.show();
    for (const QSize size : {QSize(635, 337), QSize(900, 600), QSize(420, 260)}) {
        form.resize(size);
        QCoreApplication::processEvents();
        const QRect bar = form.Panel1->geometry();
        const QRect pages = form.pcBase->geometry();
        EXPECT_EQ(bar.bottom(), form.height() - 1) << size.width();
        EXPECT_EQ(bar.width(), form.width());
        EXPECT_EQ(pages.top(), 0);
        EXPECT_EQ(pages.bottom() + 1, bar.top());
        const QRect cancel = form.btnCancel->geometry();
        const QRect save = form.btnSave->geometry();
        EXPECT_LT(cancel.right(), save.left());
        EXPECT_EQ(cancel.top(), save.top());
        EXPECT_GE(form.Panel1->width() - save.right() - 1, 4);
        EXPECT_LE(form.Panel1->width() - save.right() - 1, 16);
        EXPECT_GE(save.width(), 75);
        EXPECT_TRUE(pages.contains(form.pcBase->mapTo(&form, form.edName->geometry().center())));
    }
}

// Each way of closing and the result exec gives.
TEST(BaseEdit, ModalResults)
{
    struct Case { const char *Name; std::function<void(TfrmSampleEdit &)> Act; int Result; };
    const Case cases[] = {
        {"Save", [](TfrmSampleEdit &f) { QTest::mouseClick(f.btnSave, Qt::LeftButton); }, mrOk},
        {"Cancel", [](TfrmSampleEdit &f) { QTest::mouseClick(f.btnCancel, Qt::LeftButton); }, mrCancel},
        {"Escape", [](TfrmSampleEdit &f) { QTest::keyClick(f.edName, Qt::Key_Escape); }, mrCancel},
        {"Close box", [](TfrmSampleEdit &f) { f.close(); }, mrCancel},
        {"Enter in an editor", [](TfrmSampleEdit &f) { QTest::keyClick(f.edName, Qt::Key_Return); }, 99},
        // A dialog that takes Save over decides itself.
        {"Save taken over", [](TfrmSampleEdit &f) {
             TfrmBaseEdit::SetButtonModalResult(f.btnSave, mrNone);
             QObject::connect(f.btnSave, &QPushButton::clicked, &f, [&f] { f.edName->setText("saved"); });
             QTest::mouseClick(f.btnSave, Qt::LeftButton);
         }, 99},
        // Cancel taken over: Escape runs the dialog's own handler.
        {"Escape with Cancel taken over", [](TfrmSampleEdit &f) {
             TfrmBaseEdit::SetButtonModalResult(f.btnCancel, mrNone);
             QObject::connect(f.btnCancel, &QPushButton::clicked, &f, [&f] { f.done(mrNo); });
             QTest::keyClick(f.edName, Qt::Key_Escape);
         }, mrNo},
        // Without a usable Cancel the close box still closes.
        {"Close box with Cancel disabled", [](TfrmSampleEdit &f) { f.btnCancel->setEnabled(false); f.close(); }, mrCancel},
    };
    for (const Case &c : cases) {
        TfrmSampleEdit form;
        EXPECT_EQ(ExecWith(form, [&] { c.Act(form); }), c.Result) << c.Name;
        EXPECT_FALSE(form.isVisible()) << c.Name;
    }
    TfrmSampleEdit form;
    ExecWith(form, [&] {
        TfrmBaseEdit::SetButtonModalResult(form.btnSave, mrNone);
        QObject::connect(form.btnSave, &QPushButton::clicked, &form, [&form] { form.edName->setText("saved"); });
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
    });
    EXPECT_EQ(form.edName->text(), "saved");
}

TEST(BaseEdit, TesterSwitch)
{
    // The test program is not started with it.
    EXPECT_FALSE(TfrmBaseEdit().TesterUI());
    struct Case { QStringList Params; bool TesterUI; };
    const Case cases[] = {
        {{"-testerui"}, true},
        {{"/TesterUI"}, true},
        {{"/server:x", "-TESTERUI", "ns"}, true},
        {{"testerui"}, false},
        {{"-testeruix"}, false},
        {{"-testmode"}, false},
        {{}, false},
    };
    for (const Case &c : cases) {
        TfrmBaseEdit form;
        form.SetTesterUI(!c.TesterUI);
        form.ReadSwitches(c.Params);
        EXPECT_EQ(form.TesterUI(), c.TesterUI) << c.Params.join(' ').toStdString();
    }
}

TEST(BaseEdit, TranslatesItselfAndItsPages)
{
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/../Client/Language.udic");
    if (!QFile::exists(file))
        GTEST_SKIP() << "the language file is built with the program";
    TTranslationManager::ReleaseInstance();
    ASSERT_TRUE(TTranslationManager::Instance()->LoadDictionary(file, 1043));
    {
        TfrmSampleEdit form;
        EXPECT_EQ(form.Translate("Cancel"), "Annuleren");
        EXPECT_EQ(form.Translate("No such text"), "No such text");
        form.show();
        // The derived dialog's page is translated too: it exists by the first show.
        EXPECT_EQ(form.btnSave->text(), "Opslaan");
        EXPECT_EQ(form.btnCancel->text(), "Annuleren");
        EXPECT_EQ(form.lblNone->text(), "Geen");
        EXPECT_EQ(form.pcBase->tabText(0), "Ja");
        // And again after a change of language.
        TTranslationManager::Instance()->SetLanguageISO("xx");   // no language: the English texts
        EXPECT_EQ(form.btnSave->text(), "Save");
        EXPECT_EQ(form.pcBase->tabText(0), "Yes");
        form.close();
    }
    TTranslationManager::ReleaseInstance();
}

// With KRD_SCREENSHOT_DIR set: a sample dialog with one editor of each kind, at the scale the
// program runs with (QT_SCALE_FACTOR).
TEST(BaseEdit, Screenshot)
{
    const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    TfrmSampleEdit form;
    auto *form2 = static_cast<QFormLayout *>(form.tsGeneral->layout());
    form.edName->setText("De Vries");
    auto *spin = new TcxSpinEdit;
    spin->SetValue(qint64(42));
    form2->addRow("Spin", spin);
    auto *date = new TcxtvnDateEdit;
    date->SetDate(DateFromQt(QDate(2024, 3, 5)).Value);
    form2->addRow("Date", date);
    auto *time = new TcxTimeEdit;
    time->SetTime(TimeFromQt(QTime(8, 30)));
    form2->addRow("Time", time);
    auto *combo = new TcxComboBox;
    combo->AddItem("Holstein", qint64(1));
    combo->AddItem("Jersey", qint64(2));
    combo->SetItemIndex(1);
    form2->addRow("Combo", combo);
    auto *check = new TcxCheckComboBox;
    check->AddItem("Monday", qint64(1));
    check->AddItem("Tuesday", qint64(2));
    check->AddItem("Friday", qint64(5));
    check->SetItemChecked(0, true);
    check->SetItemChecked(2, true);
    form2->addRow("Check combo", check);
    auto *box = new TcxCheckBox("Active");
    box->Clear();
    form2->addRow("", box);
    auto *radio = new TcxRadioGroup;
    radio->setTitle("Species");
    radio->SetColumns(2);
    radio->SetItems({"Cow", "Goat", "Sheep"});
    form2->addRow(radio);
    form.resize(635, 420);
    form.show();
    QTest::qWait(50);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    EXPECT_TRUE(form.grab().save(dir + "/BaseEdit-" + scale + ".png"));
    form.resize(900, 520);
    QTest::qWait(50);
    EXPECT_TRUE(form.grab().save(dir + "/BaseEdit-wide-" + scale + ".png"));
}
