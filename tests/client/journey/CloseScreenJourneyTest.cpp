// Closing a screen with edits that were not saved, as a user does it: the bar's close button
// and the main window's close. No keeps the screen with the edits; Yes closes it and lets them
// go; nothing is sent to the server either way.

#include "journey/Journey.h"

#include "../settings/SettingsScreenTestSupport.h"

#include "cxtvnEditors.h"
#include "dClient.Main.Menu.h"
#include "fClient.Farms.h"
#include "tvnTileControl.h"
#include "tvnGridView.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.Company.Datasource.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>

namespace {

using namespace Journey;

const QString Question = QStringLiteral("The changes have not been saved. Close and lose them?");

class CloseScreenJourneyTest : public TSettingsScreenTest
{
protected:
    void SetUp() override
    {
        TSettingsScreenTest::SetUp();
        RegisterClientFarmsForm();
    }
    void TearDown() override
    {
        TSettingsScreenTest::TearDown();
        UnRegisterClientFarmsForm();
    }

    int Questions() const
    {
        int count = 0;
        for (const auto &record : FPresenter->Records)
            count += record.Text == Question;
        return count;
    }
    int Changes() const
    {
        int count = 0;
        for (const QJsonObject &request : Requests({}, {}))
            count += request.value(QStringLiteral("verb")).toString() != QLatin1String("GET");
        return count;
    }
    // Clicks the cell, opens its editor with F2 and types over what it holds; the editor
    // stays open.
    static void TypeIntoCell(TtvnGridView *AGrid, const QModelIndex &ACell, const QString &AText)
    {
        ASSERT_TRUE(ACell.isValid());
        ClickCell(AGrid, ACell);
        Press(Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([AGrid] { return AGrid->IsEditing(); }));
        SelectAllAndType(AText);
    }
    // The close button of the main window's bar: on a screen's tab it closes that tab.
    void ClickTabClose() { Click(FWindow.get(), QStringLiteral("imgClose")); }
    // The screen opened by a user, and the grid and column whose first row the journey edits.
    struct TEditedCell
    {
        QWidget *Screen = nullptr;
        TtvnGridView *Grid = nullptr;
        int Code = 0;
    };
    void AskedOnEveryClose(const std::function<TEditedCell()> &AOpen, const QString &ATyped);
};

const QString Typed = QStringLiteral("Gewijzigd 77");

void CloseScreenJourneyTest::AskedOnEveryClose(const std::function<TEditedCell()> &AOpen, const QString &ATyped)
{
    Start();
    const TEditedCell edited = AOpen();
    QWidget *screen = edited.Screen;
    ASSERT_NE(screen, nullptr);
    TypeIntoCell(edited.Grid, SourceCell(edited.Grid, 0, edited.Code), ATyped);
    const auto editShown = [&] { return SourceCell(edited.Grid, 0, edited.Code).data().toString() == ATyped; };
    const int tabs = GetTDIManager()->GetTabCount();
    const int changes = Changes();
    FPresenter->Records.clear();
    FPresenter->Answers.clear();

    // The bar's close button: No keeps the screen and what was typed.
    FPresenter->Answers.push_back(mrNo);
    ClickTabClose();
    ASSERT_TRUE(WaitUntil([&] { return Questions() == 1; })) << Messages().join(QLatin1Char('|')).toStdString();
    QTest::qWait(50);
    EXPECT_EQ(GetTDIManager()->GetTabCount(), tabs);
    EXPECT_EQ(GetTDIManager()->GetActiveForm(), screen);
    EXPECT_TRUE(editShown());

    // The main window's close: "exit?" Yes, then the screen's question No: all stays.
    FPresenter->Answers.push_back(mrYes);
    FPresenter->Answers.push_back(mrNo);
    EXPECT_FALSE(FWindow->close());
    EXPECT_EQ(Questions(), 2);
    EXPECT_TRUE(FWindow->isVisible());
    EXPECT_EQ(GetTDIManager()->GetTabCount(), tabs);
    EXPECT_TRUE(editShown());

    // Yes lets the edits go with the tab.
    FPresenter->Answers.push_back(mrYes);
    ClickTabClose();
    EXPECT_TRUE(WaitUntil([&] { return GetTDIManager()->GetTabCount() == tabs - 1; }));
    EXPECT_EQ(Questions(), 3);
    EXPECT_EQ(Changes(), changes);
}

TEST_F(CloseScreenJourneyTest, FarmOverviewWithAnEditedAnimalNumber)
{
    AskedOnEveryClose(
        [&]() -> TEditedCell {
            auto *menu = qobject_cast<TfrmClientMenu *>(GetTDIManager()->GetActiveForm());
            menu->FdmMenuActions->DoExecuteAction(menu->tvnTileControl->GetTile(0));
            auto *farms = qobject_cast<TFrmClientFarms *>(GetTDIManager()->GetActiveForm());
            if (!farms || !WaitUntil([farms] { return farms->CurrentID() > 0 && !farms->edtUBN->text().isEmpty(); }))
                return {};
            QTabBar *pages = farms->pgctrlMain->tabBar();
            QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(farms->pgctrlMain->indexOf(farms->tsAnimals)).center());
            if (!WaitUntil([farms] { return farms->AnimalDataSource()->RowCount() > 0; }))
                return {};
            return {farms, farms->grdtvAnimals, TAnimalDatasource::icNumber};
        },
        QStringLiteral("7654321"));
}

TEST_F(CloseScreenJourneyTest, SystemSettingsWithAnEditedValue)
{
    AskedOnEveryClose(
        [&]() -> TEditedCell {
            auto *screen = Open<TfrmSystemSettings>(17);
            if (!screen || !WaitUntil([screen] { return screen->GeneralSettings()->RowCount() > 0; }))
                return {};
            return {screen, screen->grdSettings, TGeneralSettingsDatasource::gcValue};
        },
        Typed);
}

TEST_F(CloseScreenJourneyTest, CompanyMetaDataWithAnEditedText)
{
    AskedOnEveryClose(
        [&]() -> TEditedCell {
            auto *screen = Open<TfrmEditCompanies>(18);
            if (!screen || !WaitUntil([screen] { return screen->cbCompany->count() > 0; }))
                return {};
            Focus(screen->cbCompany);
            Press(Qt::Key_Down);
            if (!WaitUntil([screen] { return screen->DataSource()->RowCount() > 0; }))
                return {};
            return {screen, screen->grdCompany, TdsCompany::ccText};
        },
        Typed);
}

// Closing an untouched screen asks nothing.
TEST_F(CloseScreenJourneyTest, ClosingWithoutEditsAsksNothing)
{
    Start();
    auto *screen = Open<TfrmSystemSettings>(17);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([screen] { return screen->GeneralSettings()->RowCount() > 0; }));
    // Walking into a cell and out again changes nothing.
    ClickCell(screen->grdSettings, SourceCell(screen->grdSettings, 0, TGeneralSettingsDatasource::gcValue));
    Press(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([screen] { return screen->grdSettings->IsEditing(); }));
    FPresenter->Records.clear();
    ClickTabClose();
    EXPECT_TRUE(WaitUntil([] { return GetTDIManager()->GetTabCount() == 1; }));
    EXPECT_EQ(Questions(), 0);
}

} // namespace
