// A save the server does not take, as a user meets it on the companies screen, the system
// settings screen and the session dialog: what was typed stays on screen, the failure is said
// in words (the server's own message where it gave one), nothing is called saved, Save can be
// pressed again, and the server's data is as it was.

#include "journey/DialogSweep.h"

#include "../settings/SettingsScreenTestSupport.h"

#include "RestServer.NoAnswer.h"
#include "fClient.EditMPR.h"
#include "tvnGridView.h"
#include "uClient.Company.Datasource.h"
#include "uStandInServer.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace Journey;

struct TSaveFault
{
    const char *Name;
    int Status;
    QByteArray Body;
    QByteArray ContentType;
    TStandInDelivery::TDrop Drop;
    const char *Said;   // what the message must hold; empty: any words
};

// Two rows answer 200 and fail only by their body: one has no Kind and must be reported as
// unreadable although its Message reads "Saved", the other has Kind 4 with a refusal. The 500 row
// carries a BugReport beside its message, so that showing the whole answer is caught.
const TSaveFault SaveFaults[] = {
    {"500 exception", 500, R"({"ExceptionMessage":"Database is down","BugReport":"at TDataModule.Open line 12"})",
     "application/json", TStandInDelivery::dNone, "Database is down"},
    {"400 text", 400, "The value is not allowed", "text/plain", TStandInDelivery::dNone, "The value is not allowed"},
    {"404 html", 404, "<html><body>Not here</body></html>", "text/html", TStandInDelivery::dNone, ""},
    {"409 validation", 409, R"({"Kind":4,"Message":"Changed by someone else"})", "application/json", TStandInDelivery::dNone,
     "Changed by someone else"},
    {"200 without Kind", 200, R"({"Message":"Saved"})", "application/json", TStandInDelivery::dNone, "could not be read"},
    {"200 saying it failed", 200, R"({"Kind":4,"Message":"The value is refused"})", "application/json", TStandInDelivery::dNone,
     "The value is refused"},
    {"dropped", 0, {}, {}, TStandInDelivery::dBeforeAnswer, ""},
};

// Copies every named part of the store into one object, so that comparing two copies also catches
// a change outside the record being saved.
QJsonObject WholeStore(TStandInStore &AStore)
{
    QJsonObject all;
    for (const QString &name : AStore.Names())
        all.insert(name, AStore.Value(name));
    return all;
}

// Earlier faults are cleared first, so that the previous row's fault cannot answer this POST. The
// callers clear this one themselves once the answer has been dealt with.
void InjectSave(TStandInServer &AServer, const TSaveFault &AFault, const QString &APath)
{
    AServer.ClearFaults();
    TStandInFault fault;
    fault.Verb = "POST";
    fault.Path = APath;
    fault.Status = AFault.Status;
    fault.Body = AFault.Body;
    fault.ContentType = AFault.ContentType;
    fault.Drop = AFault.Drop;
    AServer.AddFault(fault);
}

// The messages recorded are words about the failure: none calls it saved, none is a raw
// answer, and one holds what the server said.
void ExpectFailureSaid(const QList<TRecordingMessagePresenter::TRecord> &ARecords, const TSaveFault &AFault)
{
    // A fatal failure here leaves only this function; the calling test goes on with its next
    // check.
    ASSERT_FALSE(ARecords.isEmpty()) << "no message";
    // An empty Said counts as held from the start, so "404 html" needs just a message that passes
    // the checks below. For "Database is down" this starts false, and some record has to contain
    // that text.
    bool held = !*AFault.Said;
    for (const auto &record : ARecords) {
        const QString text = record.Text.trimmed();
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(text.isEmpty());
        // A closing colon means an introduction was shown with no reason after it.
        EXPECT_FALSE(text.endsWith(QLatin1Char(':')));
        // That a change whose answer never came may have been saved is no claim that it was.
        EXPECT_FALSE(QString(text).remove(NoAnswerText()).contains(QLatin1String("saved"), Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(QLatin1Char('{')));
        EXPECT_FALSE(text.contains(QLatin1String("<html"), Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(QLatin1String("BugReport")));
        held = held || text.contains(QLatin1String(AFault.Said));
    }
    EXPECT_TRUE(held) << "nothing said \"" << AFault.Said << "\"";
}

// Both screens have a grid, a Save button and one POST path, so a single routine serves them; the
// tests only bring the screen to the point where row 0 exists.
class SaveFailureScreenJourneyTest : public TSettingsScreenTest
{
protected:
    // Types ATyped into the first row's cell of column ACode and presses Save under each fault.
    void SaveUnderEveryFault(QWidget *AScreen, TtvnGridView *AGrid, int ACode, QPushButton *ASave, const QString &APath)
    {
        const QString typed = QStringLiteral("Gewijzigd 77");
        const QJsonObject initial = WholeStore(FServer->Server().Store());
        for (const TSaveFault &fault : SaveFaults) {
            SCOPED_TRACE(fault.Name);
            // Taken again for each row, so the comparison below covers that row's save alone.
            const QJsonObject before = WholeStore(FServer->Server().Store());
            // Looked up anew each round, because a QModelIndex must not be kept across changes to
            // its model.
            const QModelIndex cell = SourceCell(AGrid, 0, ACode);
            ASSERT_TRUE(cell.isValid());
            ClickCell(AGrid, cell);
            Press(Qt::Key_F2);
            ASSERT_TRUE(WaitUntil([AGrid] { return AGrid->IsEditing(); }));
            SelectAllAndType(typed);
            InjectSave(FServer->Server(), fault, APath);
            // Requests are not cleared between rows, so the new post is recognised by the count
            // growing: with two already recorded, the wait below needs a third.
            const int posts = int(Requests("POST", APath).size());
            FPresenter->Records.clear();
            Click(ASave);
            ASSERT_TRUE(WaitUntil([&] { return int(Requests("POST", APath).size()) > posts; }));
            // Waits for the enabled button as well as the message, which also proves that Save can
            // be pressed again.
            ASSERT_TRUE(WaitUntil([&] { return !FPresenter->Records.isEmpty() && ASave->isEnabled(); }))
                << Messages().join(QLatin1Char('|')).toStdString();
            // Leaves time for a late second message or a change to the cell before both are
            // checked.
            QTest::qWait(100);
            FServer->Server().ClearFaults();
            ExpectFailureSaid(FPresenter->Records, fault);
            EXPECT_TRUE(AScreen->isVisible());
            EXPECT_EQ(SourceCell(AGrid, 0, ACode).data().toString(), typed);
            // A dropped answer was lost after the server did the work.
            if (fault.Drop == TStandInDelivery::dNone)
                EXPECT_EQ(WholeStore(FServer->Server().Store()), before);
        }
        // The same edit is stored once the server takes it.
        const int posts = int(Requests("POST", APath).size());
        // Nothing is typed before this click, so the post depends on the edit having survived the
        // last failure.
        FPresenter->Records.clear();
        Click(ASave);
        ASSERT_TRUE(WaitUntil([&] { return int(Requests("POST", APath).size()) > posts && ASave->isEnabled(); }));
        EXPECT_TRUE(WaitUntil([&] { return WholeStore(FServer->Server().Store()) != initial; }));
    }
};

TEST_F(SaveFailureScreenJourneyTest, CompaniesKeepsTheEditAndSaysWhatFailed)
{
    Start();
    auto *screen = Open<TfrmEditCompanies>(18);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([screen] { return screen->cbCompany->count() > 0; }));
    Focus(screen->cbCompany);
    Press(Qt::Key_Down);
    // SaveUnderEveryFault edits row 0, so the picked company's rows must have arrived first.
    ASSERT_TRUE(WaitUntil([screen] { return screen->DataSource()->RowCount() > 0; }));
    SaveUnderEveryFault(screen, screen->grdCompany, TdsCompany::ccText, screen->btnSave, QStringLiteral("/company/editform"));
}

TEST_F(SaveFailureScreenJourneyTest, SystemSettingsKeepsTheEditAndSaysWhatFailed)
{
    Start();
    auto *screen = Open<TfrmSystemSettings>(17);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([screen] { return screen->GeneralSettings()->RowCount() > 0; }));
    SaveUnderEveryFault(screen, screen->grdSettings, TGeneralSettingsDatasource::gcValue, screen->btnSave,
                        QStringLiteral("/settings"));
}

class SaveFailureDialogJourneyTest : public TJourneyTest
{
};

// The launcher call returns only after the modal dialog has closed, so the step does the work
// inside it and copies what it sees into locals, which are checked afterwards. Each fault gets a
// newly opened dialog.
TEST_F(SaveFailureDialogJourneyTest, TheSessionDialogKeepsTheEditAndSaysWhatFailed)
{
    const QString typed = QStringLiteral("Melkrobot 7");
    for (const TSaveFault &fault : SaveFaults) {
        SCOPED_TRACE(fault.Name);
        const QJsonObject before = WholeStore(Store());
        // These start at values that fail the checks below, so a step that stops early cannot
        // pass.
        bool stayed = false;
        QString shown;
        bool saveAgain = false;
        QList<TRecordingMessagePresenter::TRecord> said;
        TModalSteps steps;
        steps.WhenShown<TfrmEditMPR>([&](TfrmEditMPR &ADialog) {
            // An answer still loading the dialog could otherwise overwrite the typed text.
            WaitForServerQuiet([this] { return int(Requests({}, {}).size()); });
            auto *equipment = Child<QLineEdit>(&ADialog, QStringLiteral("edEquipment"));
            ASSERT_NE(equipment, nullptr);
            // The field is on the first page.
            Focus(equipment);
            SelectAllAndType(typed);
            InjectSave(Server(), fault, QStringLiteral("/mpr/editform"));
            const int posts = int(Requests("POST", QStringLiteral("/mpr/editform")).size());
            FPresenter->Records.clear();
            Click(ADialog.btnSave);
            // The results of these waits are not asserted, so that a timeout still reaches
            // CloseDialog and the launcher can return. The later two also end when the dialog has
            // closed, which is then reported through stayed.
            WaitUntil([&] { return int(Requests("POST", QStringLiteral("/mpr/editform")).size()) > posts; });
            WaitUntil([&] { return !FPresenter->Records.isEmpty() || !ADialog.isVisible(); });
            WaitUntil([&] { return !ADialog.isVisible() || ADialog.btnSave->isEnabled(); });
            QTest::qWait(100);
            Server().ClearFaults();
            stayed = ADialog.isVisible();
            shown = equipment->text();
            saveAgain = ADialog.btnSave->isEnabled();
            said = FPresenter->Records;
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        qint64 id = 2;
        qint64 farm = 1;
        DialogLaunchers().EditMPR(id, farm);
        EXPECT_TRUE(steps.AllRan());
        EXPECT_TRUE(stayed);
        EXPECT_EQ(shown, typed);
        EXPECT_TRUE(saveAgain);
        ExpectFailureSaid(said, fault);
        // The dropped row is exempt because its change may have been stored. It is last in the
        // table, so no later row starts from that change.
        if (fault.Drop == TStandInDelivery::dNone)
            EXPECT_EQ(WholeStore(Store()), before);
    }
}

} // namespace
