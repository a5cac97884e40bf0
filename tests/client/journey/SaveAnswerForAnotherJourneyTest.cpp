// A save whose answer names another record than the one saved, as a user meets it: the farm
// dialog, the companies screen and the group dialog say so, send nothing more (no settings
// under the other farm), take nothing of the answer (the dialog and the screen stay on their own
// record), and the other record is unchanged at the server.

#include "journey/DialogSweep.h"

#include "fClient.EditCompanies.h"
#include "tvnGridView.h"
#include "uClient.Company.Datasource.h"
#include "uClient.DialogLaunchers.h"
#include "uStandInServer.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace Journey;

const QString AnotherRecord =
    QStringLiteral("The server answered for another record than the one sent; nothing more is sent. Please check the record.");

class SaveAnswerForAnotherJourneyTest : public TSweepTest
{
protected:
    // The next POST of APath is answered as the stand-in answers it for another record.
    void AnswerNextSaveForAnother(const QString &APath)
    {
        Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = "POST";
        fault.Path = APath;
        fault.Calls = 1;
        fault.OtherRecord = true;
        Server().AddFault(fault);
    }
    // Clicks ASave with the next POST of APath answered for another record, and waits for the
    // post and a message; AFirst: the first message since the click. False when either did not come.
    bool ClickSaveAnsweredForAnother(QWidget *ASave, const QString &APath, int &AFirst)
    {
        AnswerNextSaveForAnother(APath);
        const int first = FPresenter->Records.size();
        AFirst = first;
        Click(ASave);
        return WaitUntil([&] { return !Requests("POST", APath).isEmpty() && FPresenter->Records.size() > first; });
    }
    // The id the answer of the last POST of APath named instead of the saved record's.
    qint64 AnsweredID(const QString &APath, const QString &AKey) const
    {
        const QList<QJsonObject> posts = Requests("POST", APath);
        return posts.isEmpty() ? 0 : posts.last().value(QStringLiteral("otherIds")).toObject().value(AKey).toInteger();
    }
    QStringList MessagesFrom(int AFirst) const
    {
        QStringList said;
        for (int i = AFirst; i < FPresenter->Records.size(); ++i)
            said << FPresenter->Records[i].Text;
        return said;
    }
    static QJsonObject DataOf(const QJsonObject &ARequest)
    {
        return QJsonDocument::fromJson(ARequest.value(QStringLiteral("body")).toString().toUtf8())
            .object()
            .value(QStringLiteral("Data"))
            .toObject();
    }
    static void ExpectNoSaved(const QStringList &ASaid)
    {
        for (const QString &text : ASaid)
            EXPECT_FALSE(text.contains(QLatin1String("saved"), Qt::CaseInsensitive)) << text.toStdString();
    }
};

// Farm 1 -> Save answered as farm 2: its settings are not posted under farm 2.
TEST_F(SaveAnswerForAnotherJourneyTest, TheFarmDialogPostsNoSettingsUnderTheFarmTheAnswerNames)
{
    const QString farms = QStringLiteral("/farms/editform");
    const QString settings = QStringLiteral("/farms/settingsform");
    QJsonObject otherFarm;
    QJsonObject otherSettings;
    qint64 other = 0;
    bool stayed = false;
    QStringList said;
    TModalSteps steps;
    steps.WhenShown<QDialog>([&](QDialog &ADialog) {
        auto *ubn = Child<QLineEdit>(&ADialog, QStringLiteral("edtUBN"));
        ASSERT_TRUE(WaitUntil([&] { return !ubn->text().isEmpty(); }));
        WaitForServerQuiet([this] { return RequestCount(); });
        ClearRequests();
        int first = 0;
        ASSERT_TRUE(ClickSaveAnsweredForAnother(Child(&ADialog, QStringLiteral("btnSave")), farms, first));
        WaitForServerQuiet([this] { return RequestCount(); });
        other = AnsweredID(farms, QStringLiteral("ID"));
        otherFarm = Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), other);
        otherSettings = Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), other);
        said = MessagesFrom(first);
        stayed = ADialog.isVisible();
        Server().ClearFaults();
        CloseDialog(&ADialog);
    });
    const QJsonObject farmBefore = Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), 2);
    const QJsonObject settingsBefore = Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), 2);
    qint64 id = 1;
    ExecuteEditFarm(id, 0);
    EXPECT_TRUE(steps.AllRan());
    ASSERT_EQ(other, 2);
    EXPECT_TRUE(Requests("POST", settings).isEmpty()) << QJsonDocument(Requests("POST", settings).constFirst()).toJson().toStdString();
    EXPECT_EQ(otherFarm, farmBefore);
    EXPECT_EQ(otherSettings, settingsBefore);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(said.join(QLatin1Char('|')).contains(AnotherRecord)) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(id, 1);
}

// A company picked, Place typed, Save answered for another company: the screen keeps its own
// company, and the next Save goes to it again.
TEST_F(SaveAnswerForAnotherJourneyTest, TheCompaniesScreenKeepsItsCompanyWhenTheAnswerNamesAnother)
{
    const QString path = QStringLiteral("/company/editform");
    auto *screen = Open<TfrmEditCompanies>(9450, QStringLiteral("TfrmEditCompanies"), QStringLiteral("Companies"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([screen] { return screen->cbCompany->count() > 1; }));
    Focus(screen->cbCompany);
    Press(Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([screen] { return screen->DataSource()->RowCount() > 0 && screen->DataSource()->Company(); }));
    WaitForServerQuiet([this] { return RequestCount(); });
    const qint64 asked = screen->DataSource()->Company()->ID.GetValueOrDefault(0);
    ASSERT_GT(asked, 0);
    const QString askedName = screen->cbCompany->currentText();

    TdsCompany *source = screen->DataSource();
    QModelIndex place;
    for (int row = 0; row < source->RowCount() && !place.isValid(); ++row)
        if (source->index(row, source->ColumnOfItemCode(TdsCompany::ccKind)).data().toString() == QLatin1String("Place"))
            place = SourceCell(screen->grdCompany, row, TdsCompany::ccText);
    ASSERT_TRUE(place.isValid());
    ClickCell(screen->grdCompany, place);
    Press(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([screen] { return screen->grdCompany->IsEditing(); }));
    SelectAllAndType(QStringLiteral("Wageningen"));
    Press(Qt::Key_Return);

    ClearRequests();
    int first = 0;
    ASSERT_TRUE(ClickSaveAnsweredForAnother(screen->btnSave, path, first));
    const qint64 other = AnsweredID(path, QStringLiteral("ID"));
    ASSERT_GT(other, 0);
    ASSERT_NE(other, asked);
    const QJsonObject otherBefore = Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), other);
    const QStringList said = MessagesFrom(first);
    EXPECT_TRUE(said.join(QLatin1Char('|')).contains(AnotherRecord)) << said.join(QLatin1Char('|')).toStdString();
    ExpectNoSaved(said);
    EXPECT_EQ(screen->DataSource()->Company()->ID.GetValueOrDefault(0), asked);
    EXPECT_EQ(screen->cbCompany->currentText(), askedName);

    // Saved again with an honest answer: to the same company, never the other.
    Server().ClearFaults();
    Click(screen->btnSave);
    ASSERT_TRUE(WaitUntil([&] { return Requests("POST", path).size() == 2; }));
    WaitForServerQuiet([this] { return RequestCount(); });
    // The companies screen posts the company itself, not in an envelope.
    EXPECT_EQ(QJsonDocument::fromJson(Requests("POST", path).last().value(QStringLiteral("body")).toString().toUtf8())
                  .object()
                  .value(QStringLiteral("ID"))
                  .toInteger(),
              asked);
    EXPECT_EQ(Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), other), otherBefore);
    FPresenter->Answers.push_back(mrYes);
    FManager->CloseForm(screen);
    QCoreApplication::processEvents();
}

// A stored group and a new one, each saved with an answer for another group: the dialog says
// so and keeps its own group; the caller is never handed the other's id.
TEST_F(SaveAnswerForAnotherJourneyTest, TheGroupDialogKeepsItsGroupWhenTheAnswerNamesAnother)
{
    const QString path = QStringLiteral("/group");
    struct TCase
    {
        const char *Name;
        qint32 Group;   // 0: a new one
        const char *Typed;
    };
    const TCase cases[] = {{"stored group", 3, "Melkers Noord"}, {"new group", 0, "Melkers Zuid"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ClearRequests();
        qint64 other = 0;
        bool stayed = false;
        QStringList said;
        QJsonObject otherAfter;
        QJsonObject otherBefore;
        TModalSteps steps;
        steps.WhenShown<QDialog>([&](QDialog &ADialog) {
            auto *name = Child<QLineEdit>(&ADialog, QStringLiteral("edGroupName"));
            ASSERT_TRUE(WaitUntil([&] { return name->isEnabled() && (c.Group == 0 || !name->text().isEmpty()); }));
            WaitForServerQuiet([this] { return RequestCount(); });
            Focus(name);
            SelectAllAndType(QLatin1String(c.Typed));
            int first = 0;
            ASSERT_TRUE(ClickSaveAnsweredForAnother(Child(&ADialog, QStringLiteral("btnSave")), path, first));
            WaitForServerQuiet([this] { return RequestCount(); });
            other = AnsweredID(path, QStringLiteral("ID"));
            otherAfter = Store().Group(other);
            said = MessagesFrom(first);
            stayed = ADialog.isVisible();
            Server().ClearFaults();
            if (stayed)
                CloseDialog(&ADialog);
        });
        // Every group is one a new group's answer may not name.
        QMap<qint64, QJsonObject> groupsBefore;
        for (qint64 group = 1; group <= 4; ++group)
            groupsBefore.insert(group, Store().Group(group));
        qint32 id = c.Group;
        ExecuteEditGroup(id);
        EXPECT_TRUE(steps.AllRan());
        ASSERT_GT(other, 0);
        ASSERT_NE(other, c.Group);
        otherBefore = groupsBefore.value(other);
        EXPECT_FALSE(otherBefore.isEmpty());
        EXPECT_EQ(otherAfter, otherBefore);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(said.join(QLatin1Char('|')).contains(AnotherRecord)) << said.join(QLatin1Char('|')).toStdString();
        ExpectNoSaved(said);
        EXPECT_NE(id, other);
        EXPECT_EQ(Requests("POST", path).size(), 1);
    }
}

} // namespace
