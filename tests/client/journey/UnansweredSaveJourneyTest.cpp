// A save whose answer never came, as a user meets it: the server may have stored it, so the
// user reads that, not that the connection failed; and a second Save of the same new record
// does not store it twice. A connection that could not be made is still called that.

#include "journey/DialogSweep.h"

#include "RestServer.ActionManager.h"
#include "fClient.EditCompanies.h"
#include "fClient.EditConceptionService.h"
#include "fClient.EditSampler.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.ScreenRest.h"
#include "uStandInServer.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

namespace {

using namespace Journey;

// Long enough for a loaded machine to send the request before it.
constexpr int DeadlineMs = 2000;
const QString NoAnswer = QStringLiteral("The server did not answer in time; the change may have been saved.");
const QString NoConnection = QStringLiteral("Unable to connect to server.");

struct TUnansweredFault
{
    const char *Name;
    std::function<void(TStandInFault &)> Set;
};

const TUnansweredFault Unanswered[] = {
    {"slower than the deadline", [](TStandInFault &F) { F.DelayMs = DeadlineMs + 2000; }},
    {"never answered", [](TStandInFault &F) { F.DelayMs = 60000; }},
    {"dropped", [](TStandInFault &F) { F.Drop = TStandInDelivery::dBeforeAnswer; }},
    {"truncated", [](TStandInFault &F) { F.Drop = TStandInDelivery::dMidBody; }},
};

class UnansweredSaveJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        ReportFailuresAndWaitAtMost(DeadlineMs);
    }

    void InjectOnce(const QByteArray &AVerb, const QString &APath, const std::function<void(TStandInFault &)> &ASet)
    {
        Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = AVerb;
        fault.Path = APath;
        fault.Calls = 1;
        ASet(fault);
        Server().AddFault(fault);
    }

    QList<QJsonObject> ServicesNamed(const QString &AName)
    {
        QList<QJsonObject> found;
        for (const QJsonValue &service : Store().Array(QStringLiteral("conceptionservices")))
            if (service.toObject().value(QStringLiteral("Name")).toString() == AName)
                found << service.toObject();
        return found;
    }

    // Types a new service's name and clicks Save; waits for the post and what it led to.
    void TypeAndSave(TfrmEditConceptionService &ADialog, const QString &AName)
    {
        Focus(&ADialog, QStringLiteral("edName"));
        SelectAllAndType(AName);
        const int posts = int(Requests("POST", QStringLiteral("/conceptionservices")).size());
        Click(ADialog.btnSave);
        EXPECT_TRUE(WaitUntil([&] { return int(Requests("POST", QStringLiteral("/conceptionservices")).size()) > posts; }));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible() || ADialog.btnSave->isEnabled(); }));
    }
};

TEST_F(UnansweredSaveJourneyTest, ANewConceptionServiceSavedAgainAfterNoAnswerIsStoredOnce)
{
    for (const TUnansweredFault &fault : Unanswered) {
        SCOPED_TRACE(fault.Name);
        const QString name = QStringLiteral("Fokdienst %1").arg(QLatin1String(fault.Name));
        const int before = int(Store().Array(QStringLiteral("conceptionservices")).size());
        bool stayed = false;
        bool closed = false;
        QStringList said;
        TModalSteps steps;
        steps.WhenShown<TfrmEditConceptionService>([&](TfrmEditConceptionService &ADialog) {
            InjectOnce("POST", QStringLiteral("/conceptionservices"), fault.Set);
            FPresenter->Records.clear();
            TypeAndSave(ADialog, name);
            ASSERT_TRUE(WaitUntil([&] { return !FPresenter->Records.isEmpty(); }));
            said = Messages();
            stayed = ADialog.isVisible();
            // The server stored it, though its answer never came.
            ASSERT_TRUE(WaitUntil([&] { return ServicesNamed(name).size() == 1; }));
            // Save again, as a user does who read that it may not have been saved.
            FPresenter->Records.clear();
            Click(ADialog.btnSave);
            closed = WaitUntil([&] { return !ADialog.isVisible(); }, 5000);
            if (!closed)
                CloseDialog(&ADialog);
        });
        qint64 id = 0;
        const bool ok = ExecuteEditConceptionService(id);
        EXPECT_TRUE(steps.AllRan());
        Server().ClearFaults();
        EXPECT_TRUE(stayed);
        ASSERT_FALSE(said.isEmpty());
        EXPECT_EQ(said.last(), NoAnswer) << said.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(said.join(QLatin1Char('|')).contains(NoConnection));
        EXPECT_TRUE(closed) << Messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(ok);
        // One record, the one the dialog now names.
        const QList<QJsonObject> stored = ServicesNamed(name);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(int(Store().Array(QStringLiteral("conceptionservices")).size()), before + 1);
        EXPECT_EQ(id, qint64(stored.first().value(QStringLiteral("ID")).toDouble()));
    }
}

// When the server cannot tell whether the first save arrived, the user is asked; "No" saves
// nothing, and the next Save looks again.
TEST_F(UnansweredSaveJourneyTest, WhenTheStoredRecordCannotBeLookedUpTheUserIsAsked)
{
    const QString name = QStringLiteral("Fokdienst West");
    const QString path = QStringLiteral("/conceptionservices");
    QStringList asked;
    int postsAfterNo = -1;
    bool closed = false;
    TModalSteps steps;
    steps.WhenShown<TfrmEditConceptionService>([&](TfrmEditConceptionService &ADialog) {
        InjectOnce("POST", path, [](TStandInFault &F) { F.Drop = TStandInDelivery::dBeforeAnswer; });
        TypeAndSave(ADialog, name);
        ASSERT_TRUE(WaitUntil([&] { return !FPresenter->Records.isEmpty(); }));
        // The list the stored service would be found in does not come.
        InjectOnce("GET", path, [](TStandInFault &F) { F.Status = 503; });
        FPresenter->Records.clear();
        FPresenter->Answers.push_back(mrNo);
        const int posts = int(Requests("POST", path).size());
        Click(ADialog.btnSave);
        WaitUntil([&] { return !FPresenter->Records.isEmpty(); });
        asked = Messages();
        postsAfterNo = int(Requests("POST", path).size()) - posts;
        // The list comes again: the stored service is found and saved, not a copy.
        Server().ClearFaults();
        Click(ADialog.btnSave);
        closed = WaitUntil([&] { return !ADialog.isVisible(); }, 5000);
        if (!closed)
            CloseDialog(&ADialog);
    });
    qint64 id = 0;
    EXPECT_TRUE(ExecuteEditConceptionService(id));
    EXPECT_TRUE(steps.AllRan());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QLatin1String("may have been stored already"))) << asked.first().toStdString();
    EXPECT_EQ(postsAfterNo, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(ServicesNamed(name).size(), 1);
}

TEST_F(UnansweredSaveJourneyTest, ARefusedConnectionIsCalledSoAndSavingAgainStoresOnce)
{
    const QString name = QStringLiteral("Fokdienst Zuid");
    // A port where nobody listens: the connection is refused.
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    const qint32 port = GetRestActionManager()->GetPort();
    QStringList said;
    bool stayed = false;
    TModalSteps steps;
    steps.WhenShown<TfrmEditConceptionService>([&](TfrmEditConceptionService &ADialog) {
        Focus(&ADialog, QStringLiteral("edName"));
        SelectAllAndType(name);
        FPresenter->Records.clear();
        GetRestActionManager()->SetPort(closed);
        Click(ADialog.btnSave);
        WaitUntil([&] { return !FPresenter->Records.isEmpty(); });
        GetRestActionManager()->SetPort(port);
        said = Messages();
        stayed = ADialog.isVisible();
        // Nothing reached the server; the next Save stores it without a question.
        FPresenter->Records.clear();
        Click(ADialog.btnSave);
        WaitUntil([&] { return !ADialog.isVisible(); }, 5000);
        if (ADialog.isVisible())
            CloseDialog(&ADialog);
    });
    qint64 id = 0;
    EXPECT_TRUE(ExecuteEditConceptionService(id));
    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(said, QStringList{NoConnection});
    EXPECT_TRUE(FPresenter->Records.isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ServicesNamed(name).size(), 1);
    EXPECT_EQ(Requests("POST", QStringLiteral("/conceptionservices")).size(), 1);
}

// A new record of each dialog that creates one, typed by keys.
struct TCreateCase
{
    const char *Name;     // its launcher's
    QString Path;         // its save
    QString Collection;   // where the server keeps it
    std::function<void(QWidget &)> Type;
    std::function<void(QWidget &)> Save;
    std::function<void(quint16 APort)> Open;   // APort: the stand-in server's
};

void ClickSave(QWidget &ADialog)
{
    Click(&ADialog, QStringLiteral("btnSave"));
}

QList<TCreateCase> CreateCases()
{
    const auto typeInto = [](const QString &AName, const QString &AText) {
        return [AName, AText](QWidget &ADialog) {
            Focus(&ADialog, AName);
            SelectAllAndType(AText);
        };
    };
    return {
        {"Group", QStringLiteral("/group"), QStringLiteral("groups"), typeInto(QStringLiteral("edGroupName"), QStringLiteral("Melkers Zuid")),
         ClickSave,
         [](quint16) {
             qint32 id = 0;
             ExecuteEditGroup(id);
         }},
        {"User", QStringLiteral("/user"), QStringLiteral("users"),
         [](QWidget &ADialog) {
             Focus(&ADialog, QStringLiteral("edUserName"));
             SelectAllAndType(QStringLiteral("jvdberg"));
             Focus(&ADialog, QStringLiteral("edPassword"));
             Type(QStringLiteral("geheim12"));
             Focus(&ADialog, QStringLiteral("cbGroups"));
             Press(Qt::Key_Down);
         },
         ClickSave,
         [](quint16) {
             qint32 id = 0;
             ExecuteEditUser(id);
         }},
        {"Farm", QStringLiteral("/farms/editform"), QStringLiteral("farms"), typeInto(QStringLiteral("edtUBN"), QStringLiteral("7777779")),
         ClickSave,
         [](quint16 APort) {
             // Staff type a new farm in; an administrator takes it from the outside source.
             PointAtStandIn(*GetRestActionManager(), APort, QStringLiteral("staff"));
             GetRightsManager()->Refresh();
             qint64 id = 0;
             ExecuteEditFarm(id, 0);
             PointAtStandIn(*GetRestActionManager(), APort, QStringLiteral("admin"));
             GetRightsManager()->Refresh();
         }},
        {"Animal", QStringLiteral("/farms/animals/editform"), QStringLiteral("animals"),
         [](QWidget &ADialog) {
             Focus(&ADialog, QStringLiteral("edtCountry"));
             Type(QStringLiteral("NL"));
             Focus(&ADialog, QStringLiteral("edtEartag"));
             Type(QStringLiteral("500009999"));
         },
         ClickSave, [](quint16) { ExecuteEditAnimal(0, 1, false, nullptr); }},
        {"MPR", QStringLiteral("/mpr/editform"), QStringLiteral("mprs"),
         [](QWidget &ADialog) {
             // Today's date (Home): a day the farm has no session on.
             Focus(&ADialog, QStringLiteral("dedtMCDate"));
             Press(Qt::Key_Home);
             Press(Qt::Key_Tab);
         },
         ClickSave,
         [](quint16) {
             qint64 id = 0;
             qint64 farm = 1;
             ExecuteEditMPR(id, farm);
         }},
        {"Sampler", QStringLiteral("/sampler"), QStringLiteral("samplers"),
         [](QWidget &ADialog) {
             Click(&ADialog, QStringLiteral("btnEdit"));
             Click(&ADialog, QStringLiteral("btnNew"));
             Type(QStringLiteral("Anouk Smit (car 3)"));
         },
         [](QWidget &ADialog) { Click(&ADialog, QStringLiteral("btnOk")); },
         [](quint16) { ExecuteEditSampler(0, [](const TSampler &) {}); }},
        {"Conception Service", QStringLiteral("/conceptionservices"), QStringLiteral("conceptionservices"),
         typeInto(QStringLiteral("edName"), QStringLiteral("Fokdienst Oost")), ClickSave,
         [](quint16) {
             qint64 id = 0;
             ExecuteEditConceptionService(id);
         }},
    };
}

// The dialogs of the launcher registry that change only records that exist.
const QStringList CreateNothing{QStringLiteral("Batch entry sampling"), QStringLiteral("Rack numbers")};

// A new dialog of the registry is either in the table below or creates nothing.
TEST_F(UnansweredSaveJourneyTest, EveryDialogThatCreatesARecordIsInTheTable)
{
    QStringList table;
    for (const TCreateCase &c : CreateCases())
        table << QLatin1String(c.Name);
    for (const TDialogLauncherEntry &entry : DialogLauncherEntries())
        EXPECT_TRUE(table.contains(entry.Name) || CreateNothing.contains(entry.Name)) << entry.Name.toStdString();
}

// Every dialog that creates a record: its save's answer is lost after the server stored the
// record; the user reads so, saves again, and the dialog goes on from the stored record.
TEST_F(UnansweredSaveJourneyTest, EveryNewRecordSavedAgainAfterADroppedAnswerIsStoredOnce)
{
    for (const TCreateCase &c : CreateCases()) {
        SCOPED_TRACE(c.Name);
        const int before = int(Store().Array(c.Collection).size());
        const int postsBefore = int(Requests("POST", c.Path).size());
        int afterFirst = -1;
        bool stayed = false;
        bool closed = false;
        QStringList said;
        QStringList saidAgain;
        TModalSteps steps;
        steps.WhenAnyModalShown([&](QWidget &ADialog) {
            WaitForServerQuiet([this] { return int(Requests({}, {}).size()); });
            c.Type(ADialog);
            InjectOnce("POST", c.Path, [](TStandInFault &F) { F.Drop = TStandInDelivery::dBeforeAnswer; });
            FPresenter->Records.clear();
            const int posts = int(Requests("POST", c.Path).size());
            c.Save(ADialog);
            WaitUntil([&] { return int(Requests("POST", c.Path).size()) > posts; });
            WaitUntil([&] { return !FPresenter->Records.isEmpty() || !ADialog.isVisible(); });
            QTest::qWait(100);
            said = Messages();
            stayed = ADialog.isVisible();
            afterFirst = int(Store().Array(c.Collection).size());
            FPresenter->Records.clear();
            if (stayed) {
                c.Save(ADialog);
                closed = WaitUntil([&] { return !ADialog.isVisible(); }, 8000);
            }
            saidAgain = Messages();
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        c.Open(FServer->Port());
        EXPECT_TRUE(steps.AllRan()) << Messages().join(QLatin1Char('|')).toStdString();
        Server().ClearFaults();
        EXPECT_EQ(afterFirst, before + 1) << "the server did not store the first save";
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(said.join(QLatin1Char('|')).contains(NoAnswer)) << said.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(said.join(QLatin1Char('|')).contains(NoConnection));
        EXPECT_TRUE(closed) << saidAgain.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(int(Store().Array(c.Collection).size()), before + 1);
        // Saved twice: the second time as a change of the stored record.
        EXPECT_EQ(int(Requests("POST", c.Path).size()), postsBefore + 2);
    }
}

// The companies screen creates a company too: typed into its combo box, New, Save.
TEST_F(UnansweredSaveJourneyTest, ANewCompanySavedAgainAfterADroppedAnswerIsStoredOnce)
{
    RegisterEditCompaniesForm();
    auto *screen = Open<TfrmEditCompanies>(18, QStringLiteral("TfrmEditCompanies"), QStringLiteral("Companies"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([screen] { return screen->cbCompany->count() > 0; }));
    const QString path = QStringLiteral("/company/editform");
    const int before = int(Store().Array(QStringLiteral("companies")).size());
    const int posts = int(Requests("POST", path).size());
    Focus(screen->cbCompany);
    SelectAllAndType(QStringLiteral("Fresh Herds"));
    Click(screen->btnNew);
    InjectOnce("POST", path, [](TStandInFault &F) { F.Drop = TStandInDelivery::dBeforeAnswer; });
    FPresenter->Records.clear();
    Click(screen->btnSave);
    ASSERT_TRUE(WaitUntil([&] { return !FPresenter->Records.isEmpty(); }));
    EXPECT_TRUE(Messages().join(QLatin1Char('|')).contains(NoAnswer)) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(int(Store().Array(QStringLiteral("companies")).size()), before + 1);

    FPresenter->Records.clear();
    Click(screen->btnSave);
    ASSERT_TRUE(WaitUntil([&] { return !FPresenter->Records.isEmpty(); }));
    EXPECT_TRUE(Messages().join(QLatin1Char('|')).contains(QLatin1String("Company data saved")))
        << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(int(Store().Array(QStringLiteral("companies")).size()), before + 1);
    EXPECT_EQ(int(Requests("POST", path).size()), posts + 2);
    EXPECT_EQ(screen->cbCompany->currentText(), QStringLiteral("Fresh Herds"));
    FManager->CloseAllTabs(false, true, -1);
    UnRegisterEditCompaniesForm();
}

} // namespace
