// A dialog opened on one record whose load is answered with another record, as a user meets
// it: the other record is neither shown nor saved onto the asked one, Save (clicked, then Enter)
// sends nothing, and the user is told.

#include "journey/Journey.h"

#include "RestServer.ActionManager.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uStandInServer.h"

#include <QDialog>
#include <QJsonDocument>
#include <QLineEdit>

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

class OtherRecordJourneyTest : public TJourneyTest
{
protected:
    // The server's own answer for the record AID, as it answers the load.
    QByteArray AnswerFor(const TOtherRecordCase &ACase, qint64 AID)
    {
        std::shared_ptr<IRestResult> result;
        const QString key = QLatin1String(ACase.Key);
        GetRestActionManager()
            ->NewAction()
            ->SetRestURI(QLatin1String(ACase.Path))
            ->SetQueryParams([key, AID](const IQueryParams &AParams) { AParams->Add(key, QString::number(AID)); })
            ->Get(result);
        return result && result->GetSuccessful() ? result->GetContentBytes() : QByteArray();
    }
};

TEST_F(OtherRecordJourneyTest, ALoadAnsweredWithAnotherRecordIsRefusedAndNothingIsSaved)
{
    for (const TOtherRecordCase &c : Cases()) {
        SCOPED_TRACE(c.Dialog);
        const QByteArray other = AnswerFor(c, c.Other);
        ASSERT_TRUE(other.contains(c.OtherName));
        Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = "GET";
        fault.Path = QLatin1String(c.Path);
        fault.Status = 200;
        fault.Body = other;
        fault.ContentType = "application/json; charset=utf-8";
        Server().AddFault(fault);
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
        QStringList said;
        for (int i = firstMessage; i < FPresenter->Records.size(); ++i)
            said << FPresenter->Records[i].Text;
        EXPECT_FALSE(said.isEmpty());
        for (const QString &text : std::as_const(said))
            EXPECT_FALSE(text.contains(QLatin1String("saved"), Qt::CaseInsensitive)) << text.toStdString();
    }
}

} // namespace
