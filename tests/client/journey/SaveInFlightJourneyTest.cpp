// A save whose answer is slow, as a user meets it: Escape, Cancel and the close box while it
// runs close nothing, every step of the save is sent, the dialog closes once it is saved, and
// the list behind it shows what was stored; a screen's tab closed meanwhile goes once it is
// saved. Nothing typed while it runs is taken and then lost.

#include "journey/Journey.h"

#include "../settings/SettingsScreenTestSupport.h"

#include "fClient.EditAnimal.h"
#include "fClient.EditFarm.h"
#include "fClient.EditGroup.h"
#include "fClient.Farms.h"
#include "fClient.GroupManagement.h"
#include "tvnGridView.h"
#include "cxtvnButton.h"
#include "cxtvnEditors.h"
#include "uClient.Animals.Datasource.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using namespace Journey;

constexpr int SlowMs = 3000;

// True when a cell of the view's model shows a text holding AText.
bool Shows(QAbstractItemView *AView, const QString &AText)
{
    const QAbstractItemModel *model = AView->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString().contains(AText))
                return true;
    return false;
}

void ClickPage(QTabWidget *APages, QWidget *APage)
{
    QTabBar *bar = APages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(APages->indexOf(APage)).center());
}

class SaveInFlightJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        RegisterClientFarmsForm();
        RegisterGroupManagementForm();
    }
    void TearDown() override
    {
        TJourneyTest::TearDown();
        UnRegisterClientFarmsForm();
        UnRegisterGroupManagementForm();
    }

    // Once the slowed save of APath has gone out: Escape, Cancel, the close box and a key
    // typed, each while the save runs. Records whether the dialog stayed open through all of
    // them, then waits for it to close.
    void LeaveWhileSaving(QDialog &ADialog, const QString &APath, bool &AStayed, bool &AClosed)
    {
        ASSERT_TRUE(WaitUntil([&] { return Requests("POST", APath).size() == 1; }));
        QTest::qWait(300);
        QPointer<QDialog> dialog(&ADialog);
        Press(Qt::Key_Escape);
        AStayed = dialog && dialog->isVisible();
        // Where Cancel is: a click on it, taken or not.
        if (auto *cancel = dialog ? dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")) : nullptr; cancel && cancel->isVisible())
            QTest::mouseClick(cancel, Qt::LeftButton, Qt::NoModifier, cancel->rect().center());
        AStayed = AStayed && dialog && dialog->isVisible();
        if (dialog)
            dialog->close();   // the close box
        AStayed = AStayed && dialog && dialog->isVisible();
        Type(QStringLiteral("q"));
        AStayed = AStayed && dialog && dialog->isVisible();
        AClosed = WaitUntil([&] { return !dialog || !dialog->isVisible(); }, SlowMs + 5000);
        if (!AClosed && dialog)
            CloseDialog(dialog);
    }
};

TEST_F(SaveInFlightJourneyTest, FarmDialogLeftWhileItsSaveRunsStoresBothStepsAndTheOverviewShowsThem)
{
    auto *farms = Open<TFrmClientFarms>(12, QStringLiteral("TFrmClientFarms"), QStringLiteral("Farms"));
    ASSERT_NE(farms, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return farms->CurrentID() > 0 && !farms->edtEmail->text().isEmpty() && !farms->FormIsBusy(); }));
    const qint64 farmId = farms->CurrentID();
    const QString email = farms->edtEmail->text() + QLatin1Char('x');
    const QString equipment = QStringLiteral("Lely A5 robot");

    bool stayed = false;
    bool closed = false;
    TModalSteps steps(SlowMs + 10000);
    steps.WhenShown<TfrmEditFarm>([&](TfrmEditFarm &ADialog) {
        ASSERT_TRUE(WaitUntil([&] { return ADialog.btnSave->isEnabled(); }));
        auto *equipmentEdit = Child<QLineEdit>(&ADialog, QStringLiteral("edEquipment"));
        ClickPage(ADialog.pcBase, Child(&ADialog, QStringLiteral("tsSettings")));
        Focus(equipmentEdit);
        SelectAllAndType(equipment);
        ClickPage(ADialog.pcBase, Child(&ADialog, QStringLiteral("tsGeneral")));
        Focus(&ADialog, QStringLiteral("edtEmail"));
        Press(Qt::Key_End);
        Type(QStringLiteral("x"));
        ClearRequests();
        Server().AddFault(LateAnswer("POST", QStringLiteral("/farms/editform"), SlowMs));
        Click(ADialog.btnSave);
        LeaveWhileSaving(ADialog, QStringLiteral("/farms/editform"), stayed, closed);
    });
    Click(farms->btnEditFarm);
    EXPECT_TRUE(steps.AllRan(SlowMs + 10000));
    EXPECT_TRUE(stayed) << "closed while its save ran";
    EXPECT_TRUE(closed);

    // Both steps went out, the settings after the farm, and the server holds what was typed.
    const QList<QJsonObject> settings = Requests("POST", QStringLiteral("/farms/settingsform"));
    ASSERT_EQ(settings.size(), 1) << "the settings were never posted";
    EXPECT_EQ(BodyOf(settings.first()).value(QStringLiteral("Data")).toObject().value(QStringLiteral("Equipment")).toString(), equipment);
    EXPECT_EQ(Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), double(farmId)).value(QStringLiteral("Email")).toString(), email);
    EXPECT_EQ(Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), double(farmId)).value(QStringLiteral("Equipment")).toString(),
              equipment);
    // The key typed while it saved reached no field.
    EXPECT_FALSE(BodyOf(Requests("POST", QStringLiteral("/farms/editform")).first()).value(QStringLiteral("Data")).toObject()
                     .value(QStringLiteral("Email")).toString().contains(QLatin1Char('q')));
    // The overview shows the stored farm.
    EXPECT_TRUE(WaitUntil([&] { return farms->edtEmail->text() == email; })) << farms->edtEmail->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return farms->lblEquipment->text() == equipment; })) << farms->lblEquipment->text().toStdString();
}

// A new record whose save is slowed: the dialog waits for the answer, says it was saved, and
// the list behind it shows the new record.
TEST_F(SaveInFlightJourneyTest, ANewAnimalOrGroupLeftWhileItsSaveRunsIsSavedAndListed)
{
    struct TCase
    {
        const char *Name;
        QString Path;
        QString Listed;   // a text the list shows of the new record
        std::function<QAbstractItemView *(QPushButton *&ANew)> OpenScreen;
        std::function<void(QWidget &)> Type;
    };
    const TCase cases[] = {
        {"Animal", QStringLiteral("/farms/animals/editform"), QStringLiteral("500009999"),
         [this](QPushButton *&ANew) -> QAbstractItemView * {
             auto *farms = Open<TFrmClientFarms>(12, QStringLiteral("TFrmClientFarms"), QStringLiteral("Farms"));
             if (!farms || !WaitUntil([&] { return farms->CurrentID() > 0 && !farms->FormIsBusy(); }))
                 return nullptr;
             ClickPage(farms->pgctrlMain, farms->tsAnimals);
             if (!WaitUntil([&] { return farms->AnimalDataSource()->RowCount() > 0 && farms->btnNewAnimal->isEnabled(); }))
                 return nullptr;
             ANew = farms->btnNewAnimal;
             return farms->grdtvAnimals;
         },
         [](QWidget &ADialog) {
             Focus(&ADialog, QStringLiteral("edtCountry"));
             Type(QStringLiteral("NL"));
             Focus(&ADialog, QStringLiteral("edtEartag"));
             Type(QStringLiteral("500009999"));
         }},
        {"Group", QStringLiteral("/group"), QStringLiteral("RaceG"),
         [this](QPushButton *&ANew) -> QAbstractItemView * {
             auto *screen = Open<QWidget>(13, QStringLiteral("TfrmClientGroupManageMain"), QStringLiteral("Groups"));
             if (!screen)
                 return nullptr;
             TtvnGridView *grid = LoadedGrid(screen, QStringLiteral("grdtvGroups"));
             ANew = Child<QPushButton>(screen, QStringLiteral("btnNew"));
             return grid;
         },
         [](QWidget &ADialog) {
             auto *name = Child<QLineEdit>(&ADialog, QStringLiteral("edGroupName"));
             WaitUntil([&] { return name->isEnabled(); });
             Focus(name);
             SelectAllAndType(QStringLiteral("RaceG"));
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QPushButton *newButton = nullptr;
        QAbstractItemView *list = c.OpenScreen(newButton);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(newButton, nullptr);
        ASSERT_FALSE(Shows(list, c.Listed));
        bool stayed = false;
        bool closed = false;
        FPresenter->Records.clear();
        TModalSteps steps(SlowMs + 10000);
        steps.WhenAnyModalShown([&](QWidget &AWindow) {
            auto *dialog = qobject_cast<QDialog *>(&AWindow);
            ASSERT_NE(dialog, nullptr);
            auto *save = Child<QPushButton>(dialog, QStringLiteral("btnSave"));
            ASSERT_TRUE(WaitUntil([&] { return save->isEnabled(); }));
            c.Type(*dialog);
            ClearRequests();
            Server().AddFault(LateAnswer("POST", c.Path, SlowMs));
            Click(save);
            LeaveWhileSaving(*dialog, c.Path, stayed, closed);
        });
        Click(newButton);
        EXPECT_TRUE(steps.AllRan(SlowMs + 10000));
        Server().ClearFaults();
        EXPECT_TRUE(stayed) << "closed while its save ran";
        EXPECT_TRUE(closed);
        EXPECT_EQ(Requests("POST", c.Path).size(), 1);
        EXPECT_FALSE(FPresenter->Records.isEmpty()) << "stored without a word";
        EXPECT_TRUE(WaitUntil([&] { return Shows(list, c.Listed); })) << "missing from the list";
    }
}

} // namespace

// ------------------------------------------------------------------------------------------
// The system settings screen in the main window.

namespace {

class SettingsSaveInFlightJourneyTest : public TSettingsScreenTest
{
protected:
    TfrmSystemSettings *OpenSettings()
    {
        Start();
        auto *screen = Open<TfrmSystemSettings>(17);
        if (!screen || !WaitUntil([screen] { return screen->GeneralSettings()->RowCount() > 0; }))
            return nullptr;
        return screen;
    }
    static int RowOf(TGeneralSettingsDatasource *AModel, const QString &ADescription)
    {
        for (int row = 0; row < AModel->RowCount(); ++row)
            if (AModel->GetValue(row, TGeneralSettingsDatasource::gcDescription).ToString() == ADescription)
                return row;
        return -1;
    }
    static QString ValueOf(TGeneralSettingsDatasource *AModel, int ARow)
    {
        return AModel->GetValue(ARow, TGeneralSettingsDatasource::gcValue).ToString();
    }
    QString Stored(qint64 AID) const
    {
        return FServer->Server().Store().Find(QStringLiteral("settings"), QStringLiteral("ID"), double(AID))
            .value(QStringLiteral("SettingStrValue")).toVariant().toString();
    }
    // Types into the value cell of the row: F2, the text over the old one, and Enter.
    static void TypeValue(TtvnGridView *AGrid, int ARow, const QString &AText)
    {
        ClickCell(AGrid, SourceCell(AGrid, ARow, TGeneralSettingsDatasource::gcValue));
        Press(Qt::Key_F2);
        WaitUntil([AGrid] { return AGrid->IsEditing(); }, 500);
        SelectAllAndType(AText);
        Press(Qt::Key_Return);
    }
    // Types the first value and saves with the answer slowed; waits until the save went out.
    void SaveSlowly(TfrmSystemSettings *AScreen, int ARow, const QString &AText)
    {
        TypeValue(AScreen->grdSettings, ARow, AText);
        ASSERT_EQ(ValueOf(AScreen->GeneralSettings(), ARow), AText);
        FServer->Server().AddFault(LateAnswer("POST", QStringLiteral("/settings"), SlowMs));
        FPresenter->Records.clear();
        Click(AScreen->btnSave);
        ASSERT_TRUE(WaitUntil([&] { return Requests("POST", QStringLiteral("/settings")).size() == 1; }));
        QTest::qWait(300);
    }
    bool Saved() const { return Messages().contains(QStringLiteral("Setting: Saved ")); }
};

// A value typed while the save runs is either not taken or kept on screen after the reload
// the save brings, where closing asks about it.
TEST_F(SettingsSaveInFlightJourneyTest, AValueTypedWhileTheSaveRunsIsNotTakenAndDropped)
{
    TfrmSystemSettings *screen = OpenSettings();
    ASSERT_NE(screen, nullptr);
    TGeneralSettingsDatasource *model = screen->GeneralSettings();
    const int days = RowOf(model, QStringLiteral("Days a result report stays available"));
    const int batch = RowOf(model, QStringLiteral("Rows per batch of lab orders"));
    ASSERT_GE(days, 0);
    ASSERT_GE(batch, 0);
    const qint64 batchID = model->GetValue(batch, TGeneralSettingsDatasource::gcID).ToInt64();
    const qint64 daysID = model->GetValue(days, TGeneralSettingsDatasource::gcID).ToInt64();
    const QString batchBefore = ValueOf(model, batch);
    ASSERT_NE(batchBefore, QStringLiteral("600"));

    ASSERT_NO_FATAL_FAILURE(SaveSlowly(screen, days, QStringLiteral("29")));
    TypeValue(screen->grdSettings, RowOf(model, QStringLiteral("Rows per batch of lab orders")), QStringLiteral("600"));
    const bool taken = ValueOf(model, RowOf(model, QStringLiteral("Rows per batch of lab orders"))) == QStringLiteral("600");
    ASSERT_TRUE(WaitUntil([&] { return Saved(); }, SlowMs + 5000)) << Messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return screen->btnSave->isEnabled(); }));
    QTest::qWait(100);

    EXPECT_EQ(Stored(daysID), QStringLiteral("29"));
    EXPECT_EQ(Requests("POST", QStringLiteral("/settings")).size(), 1);
    const QString shown = ValueOf(model, RowOf(model, QStringLiteral("Rows per batch of lab orders")));
    // Taken while it saved, the 600 must still be there to save or be asked about.
    if (taken)
        EXPECT_EQ(shown, QStringLiteral("600")) << "the value typed while it saved was dropped";
    else
        EXPECT_EQ(shown, batchBefore);
    EXPECT_EQ(ValueOf(model, RowOf(model, QStringLiteral("Days a result report stays available"))), QStringLiteral("29"));
    EXPECT_NE(Stored(batchID), QStringLiteral("600"));
}

// Closing the tab while the save runs closes nothing then; once saved, the tab goes without a
// question.
TEST_F(SettingsSaveInFlightJourneyTest, ClosingTheTabWhileTheSaveRunsWaitsForTheAnswer)
{
    TfrmSystemSettings *screen = OpenSettings();
    ASSERT_NE(screen, nullptr);
    QPointer<TfrmSystemSettings> guard(screen);
    TGeneralSettingsDatasource *model = screen->GeneralSettings();
    const int days = RowOf(model, QStringLiteral("Days a result report stays available"));
    ASSERT_GE(days, 0);
    const qint64 daysID = model->GetValue(days, TGeneralSettingsDatasource::gcID).ToInt64();
    const int tabs = GetTDIManager()->GetTabCount();

    ASSERT_NO_FATAL_FAILURE(SaveSlowly(screen, days, QStringLiteral("29")));
    Click(FWindow.get(), QStringLiteral("imgClose"));
    QTest::qWait(200);
    EXPECT_EQ(GetTDIManager()->GetTabCount(), tabs) << "closed while its save ran";
    EXPECT_FALSE(Saved());
    ASSERT_TRUE(WaitUntil([&] { return Saved(); }, SlowMs + 5000)) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return GetTDIManager()->GetTabCount() == tabs - 1; })) << "the close asked for was forgotten";
    EXPECT_EQ(Stored(daysID), QStringLiteral("29"));
    EXPECT_FALSE(Messages().join(QLatin1Char('|')).contains(QStringLiteral("Close and lose them?")));
}

} // namespace
