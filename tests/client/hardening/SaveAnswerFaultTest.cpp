// Save in the edit dialogs against every kind of answer a save must not take for success: a
// 200 that does not say how it went, an unreadable 200, one for another record, errors with
// and without a body. The
// dialog stays open with the input, says what failed in words (never a raw answer, a trace or
// an "Error: " with nothing after it), and says nothing of a save.

#include "../dialogs/DialogTestSupport.h"

#include "fClient.EditConceptionService.h"
#include "fClient.EditFarm.h"
#include "fClient.EditGroup.h"
#include "fClient.EditSampler.h"
#include "cxtvnEditors.h"
#include "tvnGridView.h"
#include "uClient.Sampler.Datasource.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

struct TAnswerFault
{
    const char *Name;
    int Status;
    QByteArray Body;
    QByteArray ContentType;
};

const TAnswerFault AnswerFaults[] = {
    {"200 object without Kind", 200, R"({})", "application/json"},
    {"200 record without Kind", 200, R"({"Data":{"ID":1,"Name":"x"},"Message":""})", "application/json"},
    // Read whole, with its "Kind": only the save's own judgement of the answer refuses it.
    {"200 saying it failed", 200, R"({"Kind":4,"Message":"The UBN belongs to another farm","Data":{"ID":1,"SamplerID":1}})",
     "application/json"},
    // Saved, says the answer, but another record than the one sent (a stored one).
    {"200 saved for another record", 200, R"({"Kind":0,"Message":"","Data":{"ID":3,"SamplerID":1}})", "application/json"},
    {"200 html", 200, "<html><body>Maintenance</body></html>", "text/html"},
    {"200 empty", 200, "", "application/json"},
    {"200 array", 200, "[1,2]", "application/json"},
    {"500 exception with trace", 500, R"({"ExceptionMessage":"Database is down","BugReport":"BugReport: at TDataModule.Open line 12"})",
     "application/json"},
    {"500 empty", 500, "", "text/html"},
    {"400 text", 400, "The name is too long", "text/plain"},
    {"404 html", 404, "<html><body>Not here</body></html>", "text/html"},
    {"409 error without message", 409, R"({"Kind":4,"Message":""})", "application/json"},
};

class SaveAnswerFaultTest : public TDialogServerTest
{
protected:
    void Inject(const TAnswerFault &AFault, const QByteArray &AVerb, const QString &APath)
    {
        FServer->Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = AVerb;
        fault.Path = APath;
        fault.Status = AFault.Status;
        fault.Body = AFault.Body;
        fault.ContentType = AFault.ContentType;
        FServer->Server().AddFault(fault);
    }
    // The messages shown are words: no raw answer, no trace, no empty "Error: ", no success.
    void ExpectSaidInWords(const char *AFault)
    {
        SCOPED_TRACE(AFault);
        ASSERT_FALSE(FPresenter->Records.isEmpty()) << "no message";
        for (const auto &record : std::as_const(FPresenter->Records)) {
            const QString text = record.Text.trimmed();
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.endsWith(QLatin1Char(':')));
            EXPECT_FALSE(text.contains(QLatin1Char('{')));
            EXPECT_FALSE(text.contains(QLatin1String("BugReport")));
            EXPECT_FALSE(text.contains(QLatin1String("<html"), Qt::CaseInsensitive));
            EXPECT_FALSE(text.contains(QLatin1String("saved"), Qt::CaseInsensitive));
            EXPECT_EQ(record.Request.DlgType, mtError);
        }
        const QString all = FPresenter->Records.constLast().Text;
        if (QByteArray(AFault).startsWith("500 exception")) {
            EXPECT_TRUE(all.contains(QLatin1String("Database is down")));
        }
        if (QByteArray(AFault).startsWith("400")) {
            EXPECT_TRUE(all.contains(QLatin1String("The name is too long")));
        }
    }
};

TEST_F(SaveAnswerFaultTest, TheFarmDialogTakesOnlyASaidSave)
{
    LogInAs(QStringLiteral("staff"));
    for (const TAnswerFault &f : AnswerFaults) {
        SCOPED_TRACE(f.Name);
        FPresenter->Records.clear();
        Inject(f, "POST", QStringLiteral("/farms/editform"));
        const int posts = int(Requests("POST", QStringLiteral("/farms/editform")).size());
        TfrmEditFarm form;
        form.SetFarmID(1);
        form.show();
        QApplication::processEvents();
        auto *place = form.findChild<QLineEdit *>(QStringLiteral("edtPlace"));
        ASSERT_NE(place, nullptr);
        place->selectAll();
        QTest::keyClicks(place, QStringLiteral("Barneveld"));
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return int(Requests("POST", QStringLiteral("/farms/editform")).size()) > posts; }));
        ASSERT_TRUE(WaitFor([&] { return !FPresenter->Records.isEmpty() || !form.isVisible(); }));
        QApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.btnSave->isEnabled());
        EXPECT_EQ(place->text(), QStringLiteral("Barneveld"));
        // The settings of a farm that was not saved are not sent.
        EXPECT_TRUE(Requests("POST", QStringLiteral("/farms/settingsform")).isEmpty());
        ExpectSaidInWords(f.Name);
    }
}

TEST_F(SaveAnswerFaultTest, TheSamplerDialogTakesOnlyASaidSave)
{
    for (const TAnswerFault &f : AnswerFaults) {
        SCOPED_TRACE(f.Name);
        FPresenter->Records.clear();
        Inject(f, "POST", QStringLiteral("/sampler"));
        TfrmEditSampler form;
        int selections = 0;
        form.SetOnSelect([&selections](const TSampler &) { ++selections; });
        form.show();
        QApplication::processEvents();
        QTest::mouseClick(form.btnEdit, Qt::LeftButton);
        QTest::mouseClick(form.btnNew, Qt::LeftButton);
        const int row = form.grdSamplers->FocusedSourceRow();
        ASSERT_EQ(row, form.DataSource()->RowCount() - 1);
        const QModelIndex name = form.DataSource()->index(row, form.DataSource()->ColumnOfItemCode(TdsSamplers::icSamplerNAME));
        ASSERT_TRUE(form.DataSource()->setData(name, QStringLiteral("Anouk")));
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(selections, 0);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.DataSource()->Item(row)->SamplerNAME.GetValueOrDefault(), QStringLiteral("Anouk"));
        ExpectSaidInWords(f.Name);
    }
}

TEST_F(SaveAnswerFaultTest, TheConceptionServiceDialogTakesOnlyASaidSave)
{
    for (const TAnswerFault &f : AnswerFaults) {
        SCOPED_TRACE(f.Name);
        FPresenter->Records.clear();
        ReportedStatuses.clear();
        Inject(f, "POST", QStringLiteral("/conceptionservices"));
        TfrmEditConceptionService dialog(1);
        dialog.show();
        QApplication::processEvents();
        dialog.edName->selectAll();
        QTest::keyClicks(dialog.edName, QStringLiteral("Stier & Co"));
        QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), int(mrOk));
        EXPECT_EQ(dialog.edName->text(), QStringLiteral("Stier & Co"));
        ExpectSaidInWords(f.Name);
    }
}

TEST_F(SaveAnswerFaultTest, TheGroupDialogTakesOnlyASaidSave)
{
    for (const TAnswerFault &f : AnswerFaults) {
        SCOPED_TRACE(f.Name);
        FPresenter->Records.clear();
        Inject(f, "POST", QStringLiteral("/group"));
        const QJsonObject before = Store().Group(2);
        bool stayed = false;
        WhenShown<TfrmEditGroup>([&](TfrmEditGroup &ADialog) {
            ASSERT_TRUE(WaitFor([&] { return ADialog.RecordShown(); }));
            auto *name = ADialog.findChild<QLineEdit *>(QStringLiteral("edGroupName"));
            ASSERT_NE(name, nullptr);
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Renamed staff"));
            QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
            WaitFor([&] { return !FPresenter->Records.isEmpty() || !ADialog.isVisible(); });
            stayed = ADialog.isVisible() && name->text() == QStringLiteral("Renamed staff");
            ADialog.reject();
        });
        qint32 id = 2;
        TfrmEditGroup::Execute(id);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(Store().Group(2), before);
        ExpectSaidInWords(f.Name);
    }
}

TEST_F(SaveAnswerFaultTest, AGroupWhoseCompaniesFailedToLoadIsNotSavedWithoutThem)
{
    for (const TAnswerFault &f : AnswerFaults) {
        SCOPED_TRACE(f.Name);
        FPresenter->Records.clear();
        Inject(f, "GET", QStringLiteral("/company"));
        const QJsonObject before = Store().Group(1);
        ASSERT_FALSE(before.value(QStringLiteral("AccessibleCompanies")).toArray().isEmpty());
        bool saveOff = false;
        WhenShown<TfrmEditGroup>([&](TfrmEditGroup &ADialog) {
            ASSERT_TRUE(WaitFor([&] { return ADialog.RecordShown() && !FPresenter->Records.isEmpty(); }));
            EXPECT_FALSE(ADialog.CompaniesLoaded());
            saveOff = !ADialog.btnSave->isEnabled();
            QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
            QTest::keyClick(&ADialog, Qt::Key_Return);
            QApplication::processEvents();
            ADialog.reject();
        });
        qint32 id = 1;
        TfrmEditGroup::Execute(id);
        EXPECT_TRUE(saveOff);
        EXPECT_TRUE(Requests("POST", QStringLiteral("/group")).isEmpty());
        EXPECT_EQ(Store().Group(1), before);
        ASSERT_FALSE(FPresenter->Records.isEmpty());
        EXPECT_TRUE(FPresenter->Records.constFirst().Text.startsWith(QStringLiteral("The companies could not be loaded.")))
            << FPresenter->Records.constFirst().Text.toStdString();
    }
}

} // namespace
