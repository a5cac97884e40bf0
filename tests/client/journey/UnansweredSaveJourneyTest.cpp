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
#include <QDate>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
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
    QString List;         // where the dialog finds the stored ones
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
        {"Group", QStringLiteral("/group"), QStringLiteral("groups"), QStringLiteral("/groups"), typeInto(QStringLiteral("edGroupName"), QStringLiteral("Melkers Zuid")),
         ClickSave,
         [](quint16) {
             qint32 id = 0;
             ExecuteEditGroup(id);
         }},
        {"User", QStringLiteral("/user"), QStringLiteral("users"), QStringLiteral("/users"),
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
        {"Farm", QStringLiteral("/farms/editform"), QStringLiteral("farms"), QStringLiteral("/farms/searchlist"), typeInto(QStringLiteral("edtUBN"), QStringLiteral("7777779")),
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
        {"Animal", QStringLiteral("/farms/animals/editform"), QStringLiteral("animals"), QStringLiteral("/farms/animals"),
         [](QWidget &ADialog) {
             Focus(&ADialog, QStringLiteral("edtCountry"));
             Type(QStringLiteral("NL"));
             Focus(&ADialog, QStringLiteral("edtEartag"));
             Type(QStringLiteral("500009999"));
         },
         ClickSave, [](quint16) { ExecuteEditAnimal(0, 1, false, nullptr); }},
        {"MPR", QStringLiteral("/mpr/editform"), QStringLiteral("mprs"), QStringLiteral("/mpr"),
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
        {"Sampler", QStringLiteral("/sampler"), QStringLiteral("samplers"), QStringLiteral("/samplerlist"),
         [](QWidget &ADialog) {
             Click(&ADialog, QStringLiteral("btnEdit"));
             Click(&ADialog, QStringLiteral("btnNew"));
             Type(QStringLiteral("Anouk Smit (car 3)"));
         },
         [](QWidget &ADialog) { Click(&ADialog, QStringLiteral("btnOk")); },
         [](quint16) { ExecuteEditSampler(0, [](const TSampler &) {}); }},
        {"Conception Service", QStringLiteral("/conceptionservices"), QStringLiteral("conceptionservices"), QStringLiteral("/conceptionservices"),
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

// The GETs of AList among ARequests before the first POST of APath; -1 when there is none.
int ListReadsBeforePost(const QList<QJsonObject> &ARequests, const QString &AList, const QString &APath)
{
    const auto isPath = [](const QJsonObject &ARequest, const QString &APathOf) {
        const QString path = ARequest.value(QStringLiteral("path")).toString();
        return path == APathOf || path == QLatin1String(TStandInServer::ApiRoot) + APathOf;
    };
    int reads = 0;
    for (const QJsonObject &request : ARequests) {
        const QString verb = request.value(QStringLiteral("verb")).toString();
        if (verb == QLatin1String("POST") && isPath(request, APath))
            return reads;
        reads += verb == QLatin1String("GET") && isPath(request, AList);
    }
    return -1;
}

// A new record's save reads the stored ones once, both to know its own again after a lost
// answer and to judge the id its answer names.
TEST_F(UnansweredSaveJourneyTest, EveryNewRecordsSaveReadsItsListOnceBeforeItsPost)
{
    for (const TCreateCase &c : CreateCases()) {
        SCOPED_TRACE(c.Name);
        int reads = -2;
        TModalSteps steps;
        steps.WhenAnyModalShown([&](QWidget &ADialog) {
            WaitForServerQuiet([this] { return int(Requests({}, {}).size()); });
            c.Type(ADialog);
            ClearRequests();
            c.Save(ADialog);
            WaitUntil([&] { return !Requests("POST", c.Path).isEmpty(); });
            reads = ListReadsBeforePost(Requests({}, {}), c.List, c.Path);
            WaitUntil([&] { return !ADialog.isVisible(); }, 8000);
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        c.Open(FServer->Port());
        EXPECT_TRUE(steps.AllRan()) << Messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(reads, 1);
    }
    // The companies screen creates one too.
    RegisterEditCompaniesForm();
    auto *screen = Open<TfrmEditCompanies>(18, QStringLiteral("TfrmEditCompanies"), QStringLiteral("Companies"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([screen] { return screen->cbCompany->count() > 0; }));
    WaitForServerQuiet([this] { return int(Requests({}, {}).size()); });
    Focus(screen->cbCompany);
    SelectAllAndType(QStringLiteral("Fresh Herds"));
    Click(screen->btnNew);
    ClearRequests();
    Click(screen->btnSave);
    ASSERT_TRUE(WaitUntil([&] { return !Requests("POST", QStringLiteral("/company/editform")).isEmpty(); }));
    EXPECT_EQ(ListReadsBeforePost(Requests({}, {}), QStringLiteral("/company"), QStringLiteral("/company/editform")), 1);
    FManager->CloseAllTabs(false, true, -1);
    UnRegisterEditCompaniesForm();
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


// Each dialog of the table above with a new record typed under the key of a record the demo
// world holds (ATaken, as stored): a user name, a UBN, a group name, an ear tag, a day.
struct TTakenKey
{
    const char *Case;   // the create case's name
    QString IdKey;      // the record's id member, in the store and in a save's body
    qint64 TakenID;
    std::function<void(QWidget &, const QJsonObject &ATaken)> Type;
    // The record, created meanwhile by another user, differs from what is typed here.
    bool OthersDiffer = true;
};

QList<TTakenKey> TakenKeys()
{
    const auto typeInto = [](const char *AEditor, const char *AMember) {
        return [AEditor, AMember](QWidget &ADialog, const QJsonObject &ATaken) {
            Focus(&ADialog, QLatin1String(AEditor));
            SelectAllAndType(ATaken.value(QLatin1String(AMember)).toString());
        };
    };
    return {
        {"Group", QStringLiteral("ID"), 2, typeInto("edGroupName", "Name")},
        {"User", QStringLiteral("Id"), 2,
         [](QWidget &ADialog, const QJsonObject &ATaken) {
             Focus(&ADialog, QStringLiteral("edUserName"));
             SelectAllAndType(ATaken.value(QStringLiteral("UserName")).toString());
             Focus(&ADialog, QStringLiteral("edEmail"));
             Type(QStringLiteral("intruder@x.example"));
             Focus(&ADialog, QStringLiteral("edPassword"));
             Type(QStringLiteral("hijacked"));
             Focus(&ADialog, QStringLiteral("cbGroups"));
             Press(Qt::Key_Down);
         }},
        {"Farm", QStringLiteral("ID"), 2,
         [](QWidget &ADialog, const QJsonObject &ATaken) {
             Focus(&ADialog, QStringLiteral("edtUBN"));
             SelectAllAndType(ATaken.value(QStringLiteral("UBN")).toString());
             Focus(&ADialog, QStringLiteral("edtFarmName"));
             SelectAllAndType(QStringLiteral("Intruder BV"));
         }},
        {"Animal", QStringLiteral("ANIMALID"), 1,
         [](QWidget &ADialog, const QJsonObject &ATaken) {
             Focus(&ADialog, QStringLiteral("edtCountry"));
             Type(ATaken.value(QStringLiteral("COUNTRY")).toString());
             Focus(&ADialog, QStringLiteral("edtEartag"));
             Type(ATaken.value(QStringLiteral("EARTAG")).toString());
         }},
        {"MPR", QStringLiteral("MPRID"), 2,
         [](QWidget &ADialog, const QJsonObject &ATaken) {
             const QDate day = QDate::fromString(ATaken.value(QStringLiteral("MCDate")).toString().left(10), Qt::ISODate);
             Focus(&ADialog, QStringLiteral("dedtMCDate"));
             Press(Qt::Key_Home);
             SelectAllAndType(day.toString(QStringLiteral("dd-MM-yyyy")));
             Press(Qt::Key_Tab);
         },
         false},
        {"Sampler", QStringLiteral("SamplerID"), 2,
         [](QWidget &ADialog, const QJsonObject &ATaken) {
             Click(&ADialog, QStringLiteral("btnEdit"));
             Click(&ADialog, QStringLiteral("btnNew"));
             Type(ATaken.value(QStringLiteral("SamplerNAME")).toString());
         },
         false},
        {"Conception Service", QStringLiteral("ID"), 1, typeInto("edName", "Name")},
    };
}

// Posts of APath from AFrom on that carry one of AIDs as the record's own id.
int PostsOnto(const QList<QJsonObject> &APosts, int AFrom, const QString &AIdKey, const QSet<qint64> &AIDs)
{
    int onto = 0;
    for (int i = AFrom; i < APosts.size(); ++i) {
        QJsonObject body = BodyOf(APosts[i]);
        if (body.value(QStringLiteral("Data")).isObject())
            body = body.value(QStringLiteral("Data")).toObject();
        const QJsonValue id = body.value(AIdKey);
        if (id.isDouble() && AIDs.contains(qint64(id.toDouble())))
            ++onto;
    }
    return onto;
}

class UnansweredCreateOverTakenKeyTest : public UnansweredSaveJourneyTest
{
protected:
    // Types the taken key into the case's dialog, saves under AFault (an answer that never
    // comes), runs ABetween, saves again and waits for what that leads to.
    void SaveTwice(const TCreateCase &ACase, const TTakenKey &AKey, const QJsonObject &ATaken,
                   const std::function<void(TStandInFault &)> &AFault, const std::function<void()> &ABetween)
    {
        FSaidFirst.clear();
        FSaidAgain.clear();
        TModalSteps steps;
        steps.WhenAnyModalShown([&](QWidget &ADialog) {
            WaitForServerQuiet([this] { return int(Requests({}, {}).size()); });
            AKey.Type(ADialog, ATaken);
            InjectOnce("POST", ACase.Path, AFault);
            FPresenter->Records.clear();
            const int posts = int(Requests("POST", ACase.Path).size());
            ACase.Save(ADialog);
            WaitUntil([&] { return int(Requests("POST", ACase.Path).size()) > posts; });
            WaitUntil([&] { return !FPresenter->Records.isEmpty() || !ADialog.isVisible(); });
            FSaidFirst = Messages();
            Server().ClearFaults();
            if (ABetween)
                ABetween();
            FPresenter->Records.clear();
            if (ADialog.isVisible()) {
                ACase.Save(ADialog);
                WaitUntil([&] { return !FPresenter->Records.isEmpty() || !ADialog.isVisible(); }, 8000);
            }
            FSaidAgain = Messages();
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        ACase.Open(FServer->Port());
        EXPECT_TRUE(steps.AllRan()) << Messages().join(QLatin1Char('|')).toStdString();
        Server().ClearFaults();
    }

    QStringList FSaidFirst;
    QStringList FSaidAgain;
};

const TTakenKey *TakenKeyOf(const QList<TTakenKey> &AKeys, const char *ACase)
{
    for (const TTakenKey &key : AKeys)
        if (QLatin1String(key.Case) == QLatin1String(ACase))
            return &key;
    return nullptr;
}

// The first save of a new record whose key another record has is refused (or not handled yet)
// and its answer comes late; the second Save creates again, the server refuses it with its own
// message, and the record that existed before is as it was.
TEST_F(UnansweredCreateOverTakenKeyTest, ASecondSaveNeverWritesOntoARecordThatExistedBefore)
{
    const QList<TTakenKey> keys = TakenKeys();
    for (const TCreateCase &c : CreateCases()) {
        SCOPED_TRACE(c.Name);
        const TTakenKey *key = TakenKeyOf(keys, c.Name);
        ASSERT_NE(key, nullptr) << "no taken key for this dialog";
        const QJsonArray before = Store().Array(c.Collection);
        const QJsonObject taken = Store().Find(c.Collection, key->IdKey, key->TakenID);
        ASSERT_FALSE(taken.isEmpty());
        QSet<qint64> existing;
        for (const QJsonValue &record : before)
            existing.insert(qint64(record.toObject().value(key->IdKey).toDouble()));
        const int posts = int(Requests("POST", c.Path).size());

        SaveTwice(c, *key, taken, [](TStandInFault &F) { F.DelayMs = DeadlineMs + 1500; }, nullptr);

        EXPECT_TRUE(FSaidFirst.join(QLatin1Char('|')).contains(NoAnswer)) << FSaidFirst.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(int(Requests("POST", c.Path).size()), posts + 2) << FSaidAgain.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(PostsOnto(Requests("POST", c.Path), posts, key->IdKey, existing), 0);
        for (const QJsonValue &record : before) {
            const QJsonValue id = record.toObject().value(key->IdKey);
            EXPECT_EQ(Store().Find(c.Collection, key->IdKey, id), record.toObject()) << "record " << id.toDouble();
        }
    }
}

// The first save never reached the store; meanwhile another user stores a record of that
// key. The second Save does not take that record for its own: it creates again, and the
// server refuses.
TEST_F(UnansweredCreateOverTakenKeyTest, ARecordOfThatKeyAnotherUserMadeMeanwhileIsLeftAlone)
{
    const QList<TTakenKey> keys = TakenKeys();
    for (const TCreateCase &c : CreateCases()) {
        const TTakenKey *key = TakenKeyOf(keys, c.Name);
        ASSERT_NE(key, nullptr) << c.Name;
        if (!key->OthersDiffer)
            continue;
        SCOPED_TRACE(c.Name);
        // Not there when the dialog sends; the other user's comes between the two saves.
        const QJsonObject others = Store().Find(c.Collection, key->IdKey, key->TakenID);
        ASSERT_FALSE(others.isEmpty());
        ASSERT_TRUE(Store().Remove(c.Collection, key->IdKey, key->TakenID));
        const int posts = int(Requests("POST", c.Path).size());

        SaveTwice(
            c, *key, others,
            [](TStandInFault &F) {
                F.Status = 503;
                F.DelayMs = DeadlineMs + 1500;
            },
            [&] { Store().Upsert(c.Collection, key->IdKey, others); });

        EXPECT_TRUE(FSaidFirst.join(QLatin1Char('|')).contains(NoAnswer)) << FSaidFirst.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(int(Requests("POST", c.Path).size()), posts + 2) << FSaidAgain.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(PostsOnto(Requests("POST", c.Path), posts, key->IdKey, {key->TakenID}), 0);
        EXPECT_EQ(Store().Find(c.Collection, key->IdKey, key->TakenID), others);
    }
}

// Companies: a new company saved without an answer, then another typed and New: that one is
// a second new company, not a new name for the first.
TEST_F(UnansweredSaveJourneyTest, NewAfterASaveWithoutAnswerMakesASecondCompany)
{
    RegisterEditCompaniesForm();
    auto *screen = Open<TfrmEditCompanies>(18, QStringLiteral("TfrmEditCompanies"), QStringLiteral("Companies"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([screen] { return screen->cbCompany->count() > 0; }));
    const QString path = QStringLiteral("/company/editform");
    const QJsonArray before = Store().Array(QStringLiteral("companies"));
    const int posts = int(Requests("POST", path).size());

    Focus(screen->cbCompany);
    SelectAllAndType(QStringLiteral("Alpha Testing"));
    Click(screen->btnNew);
    InjectOnce("POST", path, [](TStandInFault &F) { F.DelayMs = DeadlineMs + 1500; });
    FPresenter->Records.clear();
    Click(screen->btnSave);
    ASSERT_TRUE(WaitUntil([&] { return !FPresenter->Records.isEmpty(); }));
    EXPECT_TRUE(Messages().join(QLatin1Char('|')).contains(NoAnswer)) << Messages().join(QLatin1Char('|')).toStdString();
    Server().ClearFaults();
    ASSERT_EQ(int(Store().Array(QStringLiteral("companies")).size()), int(before.size()) + 1);
    const QJsonObject alpha = Store().Array(QStringLiteral("companies")).last().toObject();
    ASSERT_EQ(alpha.value(QStringLiteral("CompanyName")).toString(), QStringLiteral("Alpha Testing"));

    Focus(screen->cbCompany);
    SelectAllAndType(QStringLiteral("Beta Lab"));
    // Leaving the unsaved company is asked about; the user goes on.
    FPresenter->Answers.assign(1, mrYes);
    Click(screen->btnNew);
    FPresenter->Answers.clear();
    FPresenter->Records.clear();
    Click(screen->btnSave);
    ASSERT_TRUE(WaitUntil([&] { return !FPresenter->Records.isEmpty(); }));
    EXPECT_TRUE(Messages().join(QLatin1Char('|')).contains(QLatin1String("Company data saved")))
        << Messages().join(QLatin1Char('|')).toStdString();

    ASSERT_EQ(int(Requests("POST", path).size()), posts + 2);
    EXPECT_EQ(PostsOnto(Requests("POST", path), posts + 1, QStringLiteral("ID"), {qint64(alpha.value(QStringLiteral("ID")).toDouble())}), 0);
    const QJsonArray after = Store().Array(QStringLiteral("companies"));
    EXPECT_EQ(int(after.size()), int(before.size()) + 2);
    EXPECT_EQ(Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), alpha.value(QStringLiteral("ID"))), alpha);
    EXPECT_EQ(after.last().toObject().value(QStringLiteral("CompanyName")).toString(), QStringLiteral("Beta Lab"));
    for (const QJsonValue &company : before)
        EXPECT_EQ(Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), company.toObject().value(QStringLiteral("ID"))),
                  company.toObject());
    FManager->CloseAllTabs(false, true, -1);
    UnRegisterEditCompaniesForm();
}

// A lactation added to a stored animal has no id; its save's answer is lost after the server
// stored it. Saved again, the animal keeps one new lactation, not two.
TEST_F(UnansweredSaveJourneyTest, ANewLactationSavedAgainAfterADroppedAnswerIsStoredOnce)
{
    const QString path = QStringLiteral("/farms/animals/editform");
    const auto lactationsOfBella = [this] {
        int count = 0;
        for (const QJsonValue &lactation : Store().Array(QStringLiteral("lactations")))
            if (qint64(lactation.toObject().value(QStringLiteral("AnimalID")).toDouble()) == 1)
                ++count;
        return count;
    };
    const int before = lactationsOfBella();
    int afterFirst = -1;
    bool closed = false;
    QStringList said;
    TModalSteps steps;
    steps.WhenAnyModalShown([&](QWidget &ADialog) {
        WaitForServerQuiet([this] { return int(Requests({}, {}).size()); });
        Click(&ADialog, QStringLiteral("btnAddEmail"));
        InjectOnce("POST", path, [](TStandInFault &F) { F.Drop = TStandInDelivery::dBeforeAnswer; });
        FPresenter->Records.clear();
        const int posts = int(Requests("POST", path).size());
        Click(&ADialog, QStringLiteral("btnSave"));
        WaitUntil([&] { return int(Requests("POST", path).size()) > posts; });
        WaitUntil([&] { return !FPresenter->Records.isEmpty() || !ADialog.isVisible(); });
        said = Messages();
        afterFirst = lactationsOfBella();
        Server().ClearFaults();
        FPresenter->Records.clear();
        if (ADialog.isVisible()) {
            Click(&ADialog, QStringLiteral("btnSave"));
            closed = WaitUntil([&] { return !ADialog.isVisible(); }, 8000);
        }
        if (ADialog.isVisible())
            CloseDialog(&ADialog);
    });
    ExecuteEditAnimal(1, 1, false, nullptr);
    EXPECT_TRUE(steps.AllRan()) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said.join(QLatin1Char('|')).contains(NoAnswer)) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(afterFirst, before + 1) << "the server did not store the first save";
    EXPECT_TRUE(closed) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lactationsOfBella(), before + 1);
}

} // namespace
