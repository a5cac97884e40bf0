// A dialog or screen opened on one record whose load is answered with another record, as a
// user meets it: the other record is neither shown nor saved onto the asked one, Save (clicked,
// then Enter) sends nothing, and the user is told.

#include "journey/DialogSweep.h"

#include "RestServer.ActionManager.h"
#include "fClient.EditCompanies.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uStandInServer.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace Journey;

struct TOtherRecordCase
{
    const char *Dialog;
    const char *Path;          // the load by id
    const char *Key;           // its id parameter
    qint64 Asked;
    qint64 Other;
    const char *NameEditor;    // shows the record's name
    const char *OtherName;     // the other record's name
    std::function<void(qint64)> Open;
};

const QList<TOtherRecordCase> &Cases()
{
    static const QList<TOtherRecordCase> cases{
        {"user", "/user", "USERID", 2, 3, "edUserName", "koda",
         [](qint64 AID) {
             qint32 id = qint32(AID);
             ExecuteEditUser(id);
         }},
        {"animal", "/farms/animals/editform", "ANIMALID", 1, 2, "edtName", "Clara",
         [](qint64 AID) { ExecuteEditAnimal(AID, 1, false, {}); }},
    };
    return cases;
}

// With the screens registered: the companies screen loads its company by id too.
class OtherRecordJourneyTest : public TSweepTest
{
protected:
    // The server's own answer for the record AID, as it answers the load.
    QByteArray AnswerFor(const char *APath, const char *AKey, qint64 AID)
    {
        std::shared_ptr<IRestResult> result;
        const QString key = QLatin1String(AKey);
        GetRestActionManager()
            ->NewAction()
            ->SetRestURI(QLatin1String(APath))
            ->SetQueryParams([key, AID](const IQueryParams &AParams) { AParams->Add(key, QString::number(AID)); })
            ->Get(result);
        return result && result->GetSuccessful() ? result->GetContentBytes() : QByteArray();
    }
    // From now on every GET of APath is answered with ABody.
    void AnswerAlways(const char *APath, const QByteArray &ABody)
    {
        Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = "GET";
        fault.Path = QLatin1String(APath);
        fault.Status = 200;
        fault.Body = ABody;
        fault.ContentType = "application/json; charset=utf-8";
        Server().AddFault(fault);
    }
    QStringList MessagesFrom(int AFirst) const
    {
        QStringList said;
        for (int i = AFirst; i < FPresenter->Records.size(); ++i)
            said << FPresenter->Records[i].Text;
        return said;
    }
};

TEST_F(OtherRecordJourneyTest, ALoadAnsweredWithAnotherRecordIsRefusedAndNothingIsSaved)
{
    for (const TOtherRecordCase &c : Cases()) {
        SCOPED_TRACE(c.Dialog);
        const QByteArray other = AnswerFor(c.Path, c.Key, c.Other);
        ASSERT_TRUE(other.contains(c.OtherName));
        AnswerAlways(c.Path, other);
        ClearRequests();
        const int firstMessage = FPresenter->Records.size();

        QString shownName;
        TModalSteps steps;
        steps.WhenShown<QDialog>([&](QDialog &ADialog) {
            ASSERT_TRUE(WaitUntil([&] { return !Requests("GET", QLatin1String(c.Path)).isEmpty(); }));
            WaitUntil([&] { return FPresenter->Records.size() > firstMessage; }, 3000);
            shownName = Child<QLineEdit>(&ADialog, QLatin1String(c.NameEditor))->text();
            // As a user saves what is shown: a click on Save where it can be clicked, then Enter.
            auto *save = Child<QWidget>(&ADialog, QStringLiteral("btnSave"));
            if (save->isEnabled())
                Click(save);
            if (ADialog.isVisible()) {
                auto *name = Child<QWidget>(&ADialog, QLatin1String(c.NameEditor));
                if (name->isEnabled())
                    Focus(name);
                Press(Qt::Key_Return);
            }
            WaitUntil([&] { return !Changes().isEmpty(); }, 1500);
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        c.Open(c.Asked);
        EXPECT_TRUE(steps.AllRan());
        Server().ClearFaults();

        EXPECT_NE(shownName, QLatin1String(c.OtherName));
        EXPECT_TRUE(Changes().isEmpty()) << QJsonDocument(Changes().constFirst()).toJson().toStdString();
        const QStringList said = MessagesFrom(firstMessage);
        EXPECT_FALSE(said.isEmpty());
        for (const QString &text : std::as_const(said))
            EXPECT_FALSE(text.contains(QLatin1String("saved"), Qt::CaseInsensitive)) << text.toStdString();
    }
}

// The companies screen: the company chosen in the combo (one arrow key) answered as another.
TEST_F(OtherRecordJourneyTest, TheCompaniesScreenRefusesACompanyAnsweredAsAnother)
{
    auto *screen = Open<TfrmEditCompanies>(9400, QStringLiteral("TfrmEditCompanies"), QStringLiteral("Companies"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return screen->cbCompany->count() > 1; }));
    WaitForServerQuiet([this] { return RequestCount(); });
    // The first company of the combo is asked; the answer is another's.
    const QString asked = screen->cbCompany->itemText(0);
    qint64 other = 0;
    for (const QJsonValue &company : Store().Array(QStringLiteral("companies")))
        if (company.toObject().value(QStringLiteral("CompanyName")).toString() != asked)
            other = company.toObject().value(QStringLiteral("ID")).toInteger();
    ASSERT_GT(other, 0);
    AnswerAlways("/company/editform", AnswerFor("/company/editform", "COMPANYID", other));
    ClearRequests();
    const int firstMessage = FPresenter->Records.size();

    Focus(screen->cbCompany);
    Press(Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return !Requests("GET", QStringLiteral("/company/editform")).isEmpty(); }));
    WaitUntil([&] { return FPresenter->Records.size() > firstMessage; }, 3000);
    if (screen->btnSave->isEnabled())
        Click(screen->btnSave);
    WaitUntil([&] { return !Changes().isEmpty(); }, 1500);
    Server().ClearFaults();

    EXPECT_TRUE(Changes().isEmpty()) << QJsonDocument(Changes().constFirst()).toJson().toStdString();
    const QStringList said = MessagesFrom(firstMessage);
    EXPECT_FALSE(said.isEmpty());
    for (const QString &text : said)
        EXPECT_FALSE(text.contains(QLatin1String("saved"), Qt::CaseInsensitive)) << text.toStdString();
}

} // namespace
