// The farm screen shows one farm on four pages. Every way to another farm (the navigator, the
// search, a herd opened from the frequency overview, a delete, New farm, the registration job's
// end) leaves each page with the rows of the farm the caption names or none, read back from the
// stand-in server; an answer for a farm no longer shown changes nothing on the shown one; and
// the caption and the busy strip are painted before a slow list arrives, the focus left where it was.

#include "journey/Journey.h"

#include "cxtvnButton.h"
#include "cxtvnEditors.h"
#include "cxtvnPanel.h"
#include "fClient.EditFarm.h"
#include "fClient.Farms.h"
#include "fClient.MPRCompletion.Overview.h"
#include "tvnGridView.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.MPR.Datasource.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"
#include "Shared.WebSocketManager.h"

#include <QAbstractProxyModel>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

using namespace Journey;

constexpr int FarmScreenID = 12;

// Records every box and answers the animal registration question as told; any other with its
// default button. An input box is shown as on screen, for the test to type into.
class TFarmPresenter : public TRecordingMessagePresenter
{
public:
    bool Registration = false;

    int MessageDialog(const TMessageDialogRequest &ARequest) override
    {
        TRecordingMessagePresenter::MessageDialog(ARequest);
        if (ARequest.Message.contains(QStringLiteral("retrieve animal registration")))
            return Registration ? mrOk : mrCancel;
        return MessageDialogButtonResult(ARequest.DefaultButton);
    }
    bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) override
    {
        Records.append({rkInputQuery, ACaption, APrompt, {}, 0, AValue, {}});
        bool ok = false;
        const QString typed = QInputDialog::getText(nullptr, ACaption, APrompt, QLineEdit::Normal, AValue, &ok);
        if (ok)
            AValue = typed;
        return ok;
    }
    bool Asked(const QString &AText) const
    {
        for (const TRecord &record : Records)
            if (record.Text.contains(AText))
                return true;
        return false;
    }
};

class FarmSwitchJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterClientFarmsForm();
        RegisterMPRCompletionOverviewForm();
        RegisterEditFarmDialog();
        FPresenterScope.reset();
        Presenter = std::make_shared<TFarmPresenter>();
        FPresenter = Presenter;
        FPresenterScope = std::make_unique<TMessagePresenterScope>(FPresenter);
    }
    void TearDown() override
    {
        TJourneyTest::TearDown();
        UnRegisterClientFarmsForm();
        UnRegisterMPRCompletionOverviewForm();
    }

    void OpenFarms()
    {
        Farms = Open<TFrmClientFarms>(FarmScreenID, QStringLiteral("TFrmClientFarms"), QStringLiteral("Farms"));
        ASSERT_NE(Farms, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Farms->CurrentID() > 0 && !Farms->edtUBN->text().isEmpty(); }));
    }

    void ShowPage(QWidget *APage)
    {
        ClickTab(Farms->pgctrlMain, APage);
        ASSERT_EQ(Farms->pgctrlMain->currentWidget(), APage);
    }

    QJsonObject Farm(qint64 AID) const { return FServer->Server().Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), double(AID)); }
    qint64 FarmOfUBN(const QString &AUBN) const
    {
        return qint64(FServer->Server().Store().Find(QStringLiteral("farms"), QStringLiteral("UBN"), AUBN).value(QStringLiteral("ID")).toDouble());
    }
    QString Caption(qint64 AID) const
    {
        const QJsonObject farm = Farm(AID);
        return farm.value(QStringLiteral("name")).toString() + QStringLiteral(" (") + farm.value(QStringLiteral("UBN")).toString()
               + QLatin1Char(')');
    }
    // The ids of a document's elements that belong to the farm, as the server holds them.
    QSet<qint64> StoredOf(const QString &ADocument, const QString &AIdKey, const QString &AFarmKey, qint64 AFarm) const
    {
        QSet<qint64> ids;
        for (const QJsonValue &value : FServer->Server().Store().Array(ADocument)) {
            const QJsonObject element = value.toObject();
            if (qint64(element.value(AFarmKey).toDouble()) == AFarm)
                ids.insert(qint64(element.value(AIdKey).toDouble()));
        }
        return ids;
    }
    QSet<qint64> Animals(qint64 AFarm) const { return StoredOf(QStringLiteral("animals"), QStringLiteral("ANIMALID"), QStringLiteral("FARMID"), AFarm); }
    QSet<qint64> Sessions(qint64 AFarm) const { return StoredOf(QStringLiteral("mprs"), QStringLiteral("MPRID"), QStringLiteral("FarmID"), AFarm); }

    // The ids in AColumn of every row of AModel.
    template <class TModel>
    static QSet<qint64> IdsOf(TModel *AModel, int AColumn)
    {
        QSet<qint64> ids;
        for (int row = 0; row < AModel->RowCount(); ++row)
            ids.insert(AModel->GetValue(row, AColumn).ToInt64());
        return ids;
    }
    QSet<qint64> ShownAnimals() const { return IdsOf(Farms->AnimalDataSource(), TAnimalDatasource::icID); }
    QSet<qint64> ShownSessions() const { return IdsOf(Farms->MPRModel(), TMPRGridModel::icID); }
    QSet<qint64> ProgressSessions() const
    {
        QSet<qint64> ids;
        for (int i = 0; i < Farms->cbMPRProgress->count(); ++i)
            if (Farms->cbMPRProgress->ItemHasObject(i))
                ids.insert(Farms->cbMPRProgress->ItemObject(i));
        return ids;
    }

    // Every page holds the rows of the farm the caption names, or none; the page in view holds
    // all of them.
    void ExpectEveryPageShows(qint64 AFarm)
    {
        ASSERT_GT(AFarm, 0);
        EXPECT_EQ(Farms->lblFarmNameUBN->text(), Caption(AFarm));
        const QSet<qint64> animals = ShownAnimals();
        const QSet<qint64> sessions = ShownSessions();
        EXPECT_TRUE(animals.isEmpty() || animals == Animals(AFarm)) << "animals of another farm";
        EXPECT_TRUE(sessions.isEmpty() || sessions == Sessions(AFarm)) << "sessions of another farm";
        const QString ubn = Farm(AFarm).value(QStringLiteral("UBN")).toString();
        EXPECT_TRUE(Farms->edtUBN->text().isEmpty() || Farms->edtUBN->text() == ubn) << Farms->edtUBN->text().toStdString();
        EXPECT_TRUE(ProgressSessions().isEmpty() || Sessions(AFarm).contains(ProgressSessions())) << "progress of another farm";
        EXPECT_TRUE(Farms->MPRID() == 0 || Sessions(AFarm).contains(Farms->MPRID())) << Farms->MPRID();
        QWidget *page = Farms->pgctrlMain->currentWidget();
        if (page == Farms->tsAnimals)
            EXPECT_EQ(animals, Animals(AFarm));
        else if (page == Farms->tsMPR)
            EXPECT_EQ(sessions, Sessions(AFarm));
        else
            EXPECT_EQ(Farms->edtUBN->text(), ubn);
    }

    // New farm as a user makes it: the external number typed into its box and Enter, then, once
    // the outside source's data fill the farm dialog, Save. Gives the new farm's id once the
    // animal registration question was answered.
    qint64 NewFarmFromOutside(bool ARegistration)
    {
        Presenter->Registration = ARegistration;
        TModalSteps steps;
        steps.WhenShown<QInputDialog>([&steps](QInputDialog &ABox) {
            auto *edit = ABox.findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            Click(edit);
            Type(QStringLiteral("900500"));
            Press(Qt::Key_Return);
            // The farm dialog, open under the box, is answered once the box is: a step waiting
            // in the box's event loop would hold the box open.
            steps.WhenShown<TfrmEditFarm>([](TfrmEditFarm &ADialog) {
                auto *ubn = Child<QLineEdit>(&ADialog, QStringLiteral("edtUBN"));
                ASSERT_NE(ubn, nullptr);
                ASSERT_TRUE(WaitUntil([&] { return ubn->text() == QStringLiteral("7654321") && ADialog.btnSave->isEnabled(); }))
                    << ubn->text().toStdString();
                Click(ADialog.btnSave);
            });
        });
        Click(Farms->btnNewFarm);
        EXPECT_TRUE(steps.AllRan(DeadlineMs));
        EXPECT_TRUE(Presenter->Asked(QStringLiteral("Farm saved")));
        const qint64 farm = FarmOfUBN(QStringLiteral("7654321"));
        EXPECT_GT(farm, 0) << "the new farm is not stored";
        EXPECT_TRUE(WaitUntil([&] {
            return Presenter->Asked(QStringLiteral("Do you want to retrieve animal registration information from I&R"));
        }));
        return farm;
    }

    std::shared_ptr<TFarmPresenter> Presenter;
    TFrmClientFarms *Farms = nullptr;
};

// The ways to another farm, each tried from farm 2 on each page.
enum class TWay { Next, Previous, Search, Frequency, Delete, NewFarm, RegistrationJob };

struct TSweepCase
{
    TWay Way;
    const char *Page;
};

std::string CaseName(const ::testing::TestParamInfo<TSweepCase> &AInfo)
{
    static const char *const names[] = {"Next", "Previous", "Search", "Frequency", "Delete", "NewFarm", "RegistrationJob"};
    return std::string(names[int(AInfo.param.Way)]) + "_" + AInfo.param.Page;
}

std::vector<TSweepCase> SweepCases()
{
    std::vector<TSweepCase> cases;
    for (TWay way : {TWay::Next, TWay::Previous, TWay::Search, TWay::Frequency, TWay::Delete, TWay::NewFarm, TWay::RegistrationJob})
        for (const char *page : {"tsFarmData", "tsSampleSettings", "tsAnimals", "tsMPR"}) {
            // The farm dialog (and its Delete) opens from the farm data pages only.
            if (way == TWay::Delete && (QLatin1String(page) == QLatin1String("tsAnimals") || QLatin1String(page) == QLatin1String("tsMPR")))
                continue;
            cases.push_back({way, page});
        }
    return cases;
}

class FarmSwitchSweep : public FarmSwitchJourneyTest, public ::testing::WithParamInterface<TSweepCase>
{
protected:
    void TearDown() override
    {
        if (FPush)
            GetWebSocketManager()->Disconnect();
        FarmSwitchJourneyTest::TearDown();
    }

    // Takes the way; gives the farm it should show.
    qint64 Go(TWay AWay)
    {
        switch (AWay) {
        case TWay::Next:
            Click(Farms->btnNext);
            return 3;
        case TWay::Previous:
            Click(Farms->btnPrior);
            return 1;
        case TWay::Search:
            Focus(Farms->edSearch);
            Type(QStringLiteral("Zuider"));
            Press(Qt::Key_Down);
            Press(Qt::Key_End);
            Press(Qt::Key_Return);
            return 3;
        case TWay::Frequency: {
            auto *overview = Open<TfrmMPRCompletionOverview>(19, QStringLiteral("TfrmMPRCompletionOverview"),
                                                             QStringLiteral("Completion"));
            EXPECT_NE(overview, nullptr);
            if (!overview)
                return 0;
            EXPECT_TRUE(WaitUntil([&] { return overview->FilterDataLoaded(); }));
            ClickTab(overview->pcOverview, overview->tsFrequency);
            TMPRICARFrequencyDatasource *model = overview->Frequency();
            EXPECT_TRUE(WaitUntil([&] { return model->RowCount() > 0; }));
            // A herd that is not the one shown.
            for (int row = 0; row < model->RowCount(); ++row) {
                const qint64 herd = model->GetValue(row, TMPRICARFrequencyDatasource::fcHerdID).ToInt64();
                if (herd == Farms->CurrentID())
                    continue;
                QModelIndex cell = model->index(row, 0);
                if (auto *proxy = qobject_cast<QAbstractProxyModel *>(overview->grdFrequency->model()))
                    cell = proxy->mapFromSource(cell);
                DoubleClickCell(overview->grdFrequency, cell);
                return herd;
            }
            ADD_FAILURE() << "no herd of another farm in the frequency overview";
            return 0;
        }
        case TWay::Delete: {
            // The farm dialog deletes the farm it was opened on.
            TStandInStore &store = Store();
            DialogLaunchers().EditFarm = [&store](qint64 &AFarmID, qint32) {
                store.Remove(QStringLiteral("farms"), QStringLiteral("ID"), double(AFarmID));
                AFarmID = 0;
                return true;
            };
            Click(Farms->pgctrlMain->currentWidget() == Farms->tsFarmData ? static_cast<QWidget *>(Farms->btnEditFarm)
                                                                           : Farms->btnEditSettings);
            return 1;
        }
        case TWay::NewFarm:
            return NewFarmFromOutside(false);
        case TWay::RegistrationJob: {
            // The job reports its end over the push connection.
            FPush = true;
            GetWebSocketManager()->ConnectToRestServer(*GetRestActionManager(), {});
            EXPECT_TRUE(WaitUntil([] { return !GetWebSocketManager()->GetGUID().isEmpty(); }));
            const qint64 farm = NewFarmFromOutside(true);
            EXPECT_TRUE(WaitUntil([&] { return !Requests("POST", QStringLiteral("/farms/refreshanimals")).isEmpty(); }));
            EXPECT_TRUE(WaitUntil([&] { return !Farms->FormIsBusy() && !Animals(farm).isEmpty(); }));
            return farm;
        }
        }
        return 0;
    }

    bool FPush = false;
};

TEST_P(FarmSwitchSweep, EveryPageHoldsTheRowsOfTheFarmTheCaptionNames)
{
    ASSERT_NO_FATAL_FAILURE(OpenFarms());
    Click(Farms->btnNext);
    ASSERT_TRUE(WaitUntil([&] { return Farms->CurrentID() == 2; }));
    // Farm 2's rows on every page first: whichever page is in view, the others hold them too.
    ASSERT_NO_FATAL_FAILURE(ShowPage(Farms->tsAnimals));
    ASSERT_TRUE(WaitUntil([&] { return ShownAnimals() == Animals(2); }));
    ASSERT_NO_FATAL_FAILURE(ShowPage(Farms->tsMPR));
    ASSERT_TRUE(WaitUntil([&] { return ShownSessions() == Sessions(2); }));
    QWidget *page = Farms->findChild<QWidget *>(QString::fromLatin1(GetParam().Page));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowPage(page));
    const qint64 farm = Go(GetParam().Way);
    ASSERT_GT(farm, 0);
    ASSERT_TRUE(WaitUntil([&] { return Farms->CurrentID() == farm && Farms->lblFarmNameUBN->text() == Caption(farm); }))
        << Farms->lblFarmNameUBN->text().toStdString();
    QTest::qWait(100);
    ExpectEveryPageShows(farm);
}

INSTANTIATE_TEST_SUITE_P(Ways, FarmSwitchSweep, ::testing::ValuesIn(SweepCases()), CaseName);

TEST_F(FarmSwitchJourneyTest, ALateRackAnswerForAFarmNoLongerShownLeavesTheShownFarmsSession)
{
    ASSERT_NO_FATAL_FAILURE(OpenFarms());
    Click(Farms->btnNext);
    Click(Farms->btnNext);
    ASSERT_TRUE(WaitUntil([&] { return Farms->CurrentID() == 3 && Farms->MPRID() != 0; }));
    const qint64 zuiderSession = Farms->MPRID();
    ASSERT_TRUE(Sessions(3).contains(zuiderSession));
    ASSERT_TRUE(Farms->btnSyncPositions->isVisible() && Farms->btnSyncPositions->isEnabled());
    Server().AddFault(LateAnswer("POST", QStringLiteral("/crvracks"), 3000));
    Click(Farms->btnSyncPositions);
    QTest::qWait(400);
    Click(Farms->btnPrior);
    ASSERT_TRUE(WaitUntil([&] { return Farms->CurrentID() == 2 && Farms->lblFarmNameUBN->text() == Caption(2); }));
    const qint64 shownSession = Farms->MPRID();
    ASSERT_TRUE(Sessions(2).contains(shownSession));
    const int progressReads = Requests("GET", QStringLiteral("/mpr/progress")).size();
    ASSERT_TRUE(WaitUntil([&] {
        return !FPresenter->Records.isEmpty() && FPresenter->Records.constLast().Caption == QStringLiteral("Racks");
    }));
    QTest::qWait(200);
    // It says what it did, naming its farm; farm 2 keeps its own session.
    EXPECT_TRUE(FPresenter->Records.constLast().Text.contains(QStringLiteral("3456789")))
        << FPresenter->Records.constLast().Text.toStdString();
    EXPECT_EQ(Requests("GET", QStringLiteral("/mpr/progress")).size(), progressReads);
    EXPECT_EQ(Farms->MPRID(), shownSession);
    ExpectEveryPageShows(2);
    Click(Farms->btnSyncPositions);
    ASSERT_TRUE(WaitUntil([&] { return Requests("POST", QStringLiteral("/crvracks")).size() == 2; }));
    EXPECT_EQ(Requests("POST", QStringLiteral("/crvracks")).constLast().value(QStringLiteral("query")).toObject()
                  .value(QStringLiteral("MPRID")).toString(),
              QString::number(shownSession));
}

// What was painted of the caption and the busy strip, and where the focus was then, in order
// with the arrival of the animal list; and whether the screen's window ever lost the activation.
class TPaintLog : public QObject
{
public:
    TPaintLog(TFrmClientFarms *AFarms, QWidget *AClicked) : FFarms(AFarms), FClicked(AClicked)
    {
        qApp->installEventFilter(this);
        // The emptied page resets too: the list has arrived when rows come.
        connect(AFarms->AnimalDataSource(), &QAbstractItemModel::modelReset, this, [this] {
            if (FArrivedAt < 0 && FFarms->AnimalDataSource()->rowCount() > 0)
                FArrivedAt = FEntries.size();
        });
    }
    ~TPaintLog() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::MouseButtonRelease && AObject == FClicked)
            FFocusAtClick = QApplication::focusWidget();
        if (AEvent->type() == QEvent::WindowDeactivate && AObject == FFarms->window())
            FDeactivated = true;
        if (AEvent->type() == QEvent::Show && AObject == FFarms->BusyPanel() && OnBusyShown)
            OnBusyShown();
        if (AEvent->type() != QEvent::Paint)
            return false;
        if (AObject == FFarms->lblFarmNameUBN)
            Add(QStringLiteral("caption:") + FFarms->lblFarmNameUBN->text());
        else if (AObject == FFarms->BusyPanel() && FFarms->BusyPanel()->isVisible())
            Add(QStringLiteral("busy:") + FFarms->lblBusyText->text());
        return false;
    }
    // What was painted before the list arrived.
    QStringList BeforeArrival() const { return FArrivedAt < 0 ? FEntries : FEntries.mid(0, FArrivedAt); }
    // The focus at each paint before the list arrived.
    QList<QPointer<QWidget>> FocusBeforeArrival() const { return FArrivedAt < 0 ? FFocus : FFocus.mid(0, FArrivedAt); }
    QWidget *FocusAtClick() const { return FFocusAtClick; }
    bool Deactivated() const { return FDeactivated; }
    std::function<void()> OnBusyShown;

private:
    void Add(const QString &AEntry)
    {
        FEntries << AEntry;
        FFocus << QPointer<QWidget>(QApplication::focusWidget());
    }

    TFrmClientFarms *FFarms;
    QWidget *FClicked;
    QStringList FEntries;
    QList<QPointer<QWidget>> FFocus;
    QPointer<QWidget> FFocusAtClick;
    bool FDeactivated = false;
    qsizetype FArrivedAt = -1;
};

// The list of the next farm is slow: meanwhile its caption and the busy strip show, and the
// focus stays where the user's click put it; the screen's window keeps the activation.
TEST_F(FarmSwitchJourneyTest, WhileTheNextFarmsAnimalsLoadSlowlyItsCaptionAndTheBusyStripShowAndTheFocusStays)
{
    ASSERT_NO_FATAL_FAILURE(OpenFarms());
    ASSERT_NO_FATAL_FAILURE(ShowPage(Farms->tsAnimals));
    ASSERT_EQ(ShownAnimals(), Animals(1));
    QTest::qWait(200);
    ASSERT_EQ(QApplication::activeWindow(), Farms->window());
    ASSERT_FALSE(Farms->BusyPanel()->isVisible());
    Server().AddFault(LateAnswer("GET", QStringLiteral("/farms/animals"), 1500));
    TPaintLog log(Farms, Farms->btnNext);
    log.OnBusyShown = [this] { Screenshot(Farms->window(), QStringLiteral("farms-busy-strip")); };
    QElapsedTimer clock;
    clock.start();
    Click(Farms->btnNext);
    ASSERT_TRUE(WaitUntil([&] { return ShownAnimals() == Animals(2); }));
    EXPECT_GE(clock.elapsed(), 1400);
    const QStringList before = log.BeforeArrival();
    const std::string painted = before.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(before.contains(QStringLiteral("caption:") + Caption(2))) << painted;
    EXPECT_TRUE(before.contains(QStringLiteral("busy:Please Wait..."))) << painted;
    ASSERT_NE(log.FocusAtClick(), nullptr);
    for (const QPointer<QWidget> &focus : log.FocusBeforeArrival())
        EXPECT_EQ(focus.data(), log.FocusAtClick()) << painted;
    // Whatever the load left queued has its turn: the busy strip goes, and the window and its
    // focus stay.
    QTest::qWait(300);
    EXPECT_FALSE(Farms->BusyPanel()->isVisible());
    EXPECT_FALSE(Farms->FormIsBusy());
    EXPECT_FALSE(log.Deactivated());
    EXPECT_EQ(QApplication::activeWindow(), Farms->window());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), Farms->window());
}

// New farm from a page that lists the shown farm's rows: the new farm's pages hold none of them,
// and nothing opened from them stores an old farm's record under the new farm.
class NewFarmJourney : public FarmSwitchJourneyTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(NewFarmJourney, TheNewFarmsPagesHoldNoneOfTheFormerFarmsRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenFarms());
    ASSERT_EQ(Farms->lblFarmNameUBN->text(), QStringLiteral("Hoeve De Linde (1234567)"));
    auto *page = Farms->findChild<QWidget *>(QString::fromLatin1(GetParam()));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowPage(page));
    const bool sessionsPage = page == Farms->tsMPR;
    ASSERT_TRUE(WaitUntil([&] { return sessionsPage ? ShownSessions() == Sessions(1) : ShownAnimals() == Animals(1); }));
    const QSet<qint64> sessions = Sessions(1);
    const QSet<qint64> animals = Animals(1);
    ASSERT_FALSE(sessionsPage ? sessions.isEmpty() : animals.isEmpty());

    const qint64 farm = NewFarmFromOutside(false);
    ASSERT_GT(farm, 0);
    ASSERT_TRUE(WaitUntil([&] { return Farms->lblFarmNameUBN->text() == QStringLiteral("Hoeve Buitenzorg (7654321)"); }))
        << Farms->lblFarmNameUBN->text().toStdString();
    QTest::qWait(100);
    EXPECT_EQ(Farms->pgctrlMain->currentWidget(), page);
    EXPECT_TRUE(Sessions(farm).isEmpty());
    EXPECT_TRUE(Animals(farm).isEmpty());
    ExpectEveryPageShows(farm);

    // A row still listed is opened and saved unchanged, as a user would.
    TtvnGridView *grid = sessionsPage ? Farms->grdtvMPR : Farms->grdtvAnimals;
    if (grid->model()->rowCount() > 0) {
        TModalSteps steps;
        steps.WhenAnyModalShown([](QWidget &ADialog) {
            auto *save = Child<QPushButton>(&ADialog, QStringLiteral("btnSave"));
            ASSERT_NE(save, nullptr);
            ASSERT_TRUE(WaitUntil([save] { return save->isEnabled(); }));
            Click(save);
        });
        ClickCell(grid, grid->model()->index(0, 0));
        Click(sessionsPage ? static_cast<QWidget *>(Farms->btnEditMPR) : Farms->btnEditAnimal);
        EXPECT_TRUE(steps.AllRan(DeadlineMs));
        QTest::qWait(200);
    }
    // The server keeps every record of the former farm where it was.
    EXPECT_EQ(Sessions(1), sessions);
    EXPECT_EQ(Animals(1), animals);
    EXPECT_TRUE(Sessions(farm).isEmpty());
    EXPECT_TRUE(Animals(farm).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pages, NewFarmJourney, ::testing::Values("tsMPR", "tsAnimals"),
                         [](const ::testing::TestParamInfo<const char *> &AInfo) { return std::string(AInfo.param); });

// The registration job the question starts: once it ends, every page holds the new farm's rows.
class RegistrationJobJourney : public FarmSwitchJourneyTest
{
protected:
    void SetUp() override
    {
        FarmSwitchJourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        GetWebSocketManager()->ConnectToRestServer(*GetRestActionManager(), {});
        ASSERT_TRUE(WaitUntil([] { return !GetWebSocketManager()->GetGUID().isEmpty(); }));
    }
    void TearDown() override
    {
        GetWebSocketManager()->Disconnect();
        FarmSwitchJourneyTest::TearDown();
    }
};

TEST_F(RegistrationJobJourney, AfterTheJobEveryPageHoldsTheNewFarmsRows)
{
    TStandInJobScript script;
    script.Steps = 3;
    script.IntervalMs = 150;
    Server().SetJobScript(QStringLiteral("/farms/refreshanimals"), script);
    ASSERT_NO_FATAL_FAILURE(OpenFarms());
    ASSERT_NO_FATAL_FAILURE(ShowPage(Farms->tsMPR));
    ASSERT_TRUE(WaitUntil([&] { return ShownSessions() == Sessions(1) && !ShownSessions().isEmpty(); }));

    const qint64 farm = NewFarmFromOutside(true);
    ASSERT_GT(farm, 0);
    // The job brings the new farm its first animal.
    ASSERT_TRUE(WaitUntil([&] { return !Requests("POST", QStringLiteral("/farms/refreshanimals")).isEmpty(); }));
    EXPECT_EQ(BodyOf(Requests("POST", QStringLiteral("/farms/refreshanimals")).constLast()).value(QStringLiteral("FarmID")).toInteger(),
              farm);
    ASSERT_TRUE(WaitUntil([&] { return !Farms->FormIsBusy() && !Animals(farm).isEmpty(); }));
    ASSERT_TRUE(WaitUntil([&] { return ShownAnimals() == Animals(farm); })) << "the job's animals are not shown";
    QTest::qWait(100);
    ExpectEveryPageShows(farm);
    // Each page, opened now, shows the new farm's rows.
    for (QWidget *page : {Farms->tsFarmData, Farms->tsSampleSettings, Farms->tsMPR, Farms->tsAnimals}) {
        ASSERT_NO_FATAL_FAILURE(ShowPage(page));
        QTest::qWait(100);
        SCOPED_TRACE(page->objectName().toStdString());
        ExpectEveryPageShows(farm);
    }
}

} // namespace
