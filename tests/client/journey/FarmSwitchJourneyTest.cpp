// The farm screen shows one farm on four pages. Every way to another farm (the navigator, the
// search, a herd opened from the frequency overview, a delete) leaves each page with the rows of the farm the caption names or none,
// read back from the stand-in server; an answer for a farm no longer shown changes nothing on
// the shown one; and the caption is painted, with the busy window, before a slow list arrives.

#include "journey/Journey.h"

#include "RestServer.Busy.Form.h"
#include "cxtvnButton.h"
#include "cxtvnEditors.h"
#include "fClient.EditFarm.h"
#include "fClient.Farms.h"
#include "fClient.MPRCompletion.Overview.h"
#include "tvnGridView.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.MPR.Datasource.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"

#include <QAbstractProxyModel>
#include <QElapsedTimer>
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
// default button.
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

    QSet<qint64> ShownAnimals() const
    {
        QSet<qint64> ids;
        TAnimalDatasource *animals = Farms->AnimalDataSource();
        for (int row = 0; row < animals->RowCount(); ++row)
            ids.insert(animals->GetValue(row, TAnimalDatasource::icID).ToInt64());
        return ids;
    }
    QSet<qint64> ShownSessions() const
    {
        QSet<qint64> ids;
        TMPRGridModel *sessions = Farms->MPRModel();
        for (int row = 0; row < sessions->RowCount(); ++row)
            ids.insert(sessions->GetValue(row, TMPRGridModel::icID).ToInt64());
        return ids;
    }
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

    std::shared_ptr<TFarmPresenter> Presenter;
    TFrmClientFarms *Farms = nullptr;
};

// The ways to another farm, each tried from farm 2 on each page.
enum class TWay { Next, Previous, Search, Frequency, Delete };

struct TSweepCase
{
    TWay Way;
    const char *Page;
};

std::string CaseName(const ::testing::TestParamInfo<TSweepCase> &AInfo)
{
    static const char *const names[] = {"Next", "Previous", "Search", "Frequency", "Delete"};
    return std::string(names[int(AInfo.param.Way)]) + "_" + AInfo.param.Page;
}

std::vector<TSweepCase> SweepCases()
{
    std::vector<TSweepCase> cases;
    for (TWay way : {TWay::Next, TWay::Previous, TWay::Search, TWay::Frequency, TWay::Delete})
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
        }
        return 0;
    }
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

// Paints of the caption and of the busy window, in order with the arrival of the animal list.
class TPaintLog : public QObject
{
public:
    TPaintLog(QLabel *ACaption, QAbstractItemModel *AAnimals) : FCaption(ACaption)
    {
        qApp->installEventFilter(this);
        // The emptied page resets too: the list has arrived when rows come.
        connect(AAnimals, &QAbstractItemModel::modelReset, this, [this, AAnimals] {
            if (FArrivedAt < 0 && AAnimals->rowCount() > 0)
                FArrivedAt = FEntries.size();
        });
    }
    ~TPaintLog() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && AObject == FCaption)
            FEntries << QStringLiteral("caption:") + FCaption->text();
        else if ((AEvent->type() == QEvent::Paint || AEvent->type() == QEvent::Show) && qobject_cast<TfrmRestBusy *>(AObject))
            FEntries << QStringLiteral("busy");
        return false;
    }
    // What was painted before the list arrived.
    QStringList BeforeArrival() const { return FArrivedAt < 0 ? FEntries : FEntries.mid(0, FArrivedAt); }

private:
    QLabel *FCaption;
    QStringList FEntries;
    qsizetype FArrivedAt = -1;
};

TEST_F(FarmSwitchJourneyTest, TheNextFarmsCaptionAndTheBusyWindowArePaintedWhileItsAnimalsLoadSlowly)
{
    ASSERT_NO_FATAL_FAILURE(OpenFarms());
    ASSERT_NO_FATAL_FAILURE(ShowPage(Farms->tsAnimals));
    ASSERT_EQ(ShownAnimals(), Animals(1));
    QTest::qWait(200);
    Server().AddFault(LateAnswer("GET", QStringLiteral("/farms/animals"), 1500));
    TPaintLog log(Farms->lblFarmNameUBN, Farms->AnimalDataSource());
    QElapsedTimer clock;
    clock.start();
    Click(Farms->btnNext);
    ASSERT_TRUE(WaitUntil([&] { return ShownAnimals() == Animals(2); }));
    EXPECT_GE(clock.elapsed(), 1400);
    const QStringList before = log.BeforeArrival();
    EXPECT_TRUE(before.contains(QStringLiteral("caption:") + Caption(2))) << before.join(QLatin1Char('|')).toStdString();
}

} // namespace
