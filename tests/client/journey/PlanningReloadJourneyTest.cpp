// The planning screen's list loaded again, as a user meets it: the focused session stays
// focused whatever the reload brought (another tab and back, sessions another user planned), a
// deleted one hands the focus to the row now in its place, and a delete whose answer never
// came shows the list as the server stored it.

#include "journey/Journey.h"

#include "fClient.EditMPR.h"
#include "fClient.Planning.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QPushButton>
#include <QTabBar>

namespace {

using namespace Journey;

// Long enough for a loaded machine to send the request before it.
constexpr int RequestDeadlineMs = 2000;

class PlanningReloadJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        RegisterClientPlanningForm();
    }
    void TearDown() override
    {
        TJourneyTest::TearDown();
        UnRegisterClientPlanningForm();
    }

    TFrmClientPlanning *OpenPlanning()
    {
        auto *screen = Open<TFrmClientPlanning>(14, QStringLiteral("TFrmClientPlanning"), QStringLiteral("Planning"));
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_TRUE(WaitUntil([screen] { return screen->Model()->RowCount() > 0 && screen->cbSamplers->count() > 0; }));
        }
        return screen;
    }

    // The sessions in the order the grid shows them.
    static QList<qint64> Shown(TFrmClientPlanning *AScreen)
    {
        QList<qint64> ids;
        const int column = AScreen->Model()->ColumnOfItemCode(TPlanningGridModel::icMPRID);
        for (int row = 0; row < AScreen->SortProxy()->rowCount(); ++row) {
            const Variant id = AScreen->SortProxy()->index(row, column).data(TtvnGridModel::ValueRole).value<Variant>();
            ids << (id.IsEmptyOrNull() ? 0 : id.ToInt64());
        }
        return ids;
    }

    // The session of the focused row; 0 when none is focused.
    static qint64 Focused(TFrmClientPlanning *AScreen)
    {
        const TPlanningRow *row = AScreen->Model()->Row(AScreen->grdPlanning->FocusedSourceRow());
        return row ? row->MPRID.GetValueOrDefault(0) : 0;
    }

    static void ClickSession(TFrmClientPlanning *AScreen, qint64 AMPRID)
    {
        const int row = AScreen->Model()->FindRow(TPlanningGridModel::icMPRID, Variant(AMPRID));
        ASSERT_GE(row, 0) << AMPRID;
        ClickCell(AScreen->grdPlanning, SourceCell(AScreen->grdPlanning, row, TPlanningGridModel::icFarmName));
    }

    static void ClickTab(TFrmClientPlanning *AScreen, int ATab)
    {
        QTest::mouseClick(AScreen->tcPlanning, Qt::LeftButton, Qt::NoModifier, AScreen->tcPlanning->tabRect(ATab).center());
        QCoreApplication::processEvents();
    }

    // Another user plans a session of a farm on a day from today.
    void PlanSession(qint64 AMPRID, qint64 AFarmID, int ADays)
    {
        QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), QJsonValue(5));
        session.insert(QStringLiteral("MPRID"), AMPRID);
        session.insert(QStringLiteral("FarmID"), AFarmID);
        session.insert(QStringLiteral("MCDate"), StandInDateText(Day().addDays(ADays)));
        Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
    }

    void DeleteFocused(TFrmClientPlanning *AScreen)
    {
        ASSERT_TRUE(AScreen->btnDelete->isEnabled());
        FPresenter->Answers.push_back(mrYes);
        const int deletes = int(Requests("DELETE", QStringLiteral("/mpr")).size());
        Click(AScreen->btnDelete);
        ASSERT_TRUE(WaitUntil([&] { return Requests("DELETE", QStringLiteral("/mpr")).size() > deletes; }));
    }
};

TEST_F(PlanningReloadJourneyTest, TheFocusedSessionStaysFocusedAcrossReloadsAndADeletedOneHandsOnToTheRowInItsPlace)
{
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Shown(screen), (QList<qint64>{3, 5}));

    // Session 5 opened and closed unchanged: the list reloads with it focused.
    ClickSession(screen, 5);
    TModalSteps steps;
    steps.WhenShown<TfrmEditMPR>([&](TfrmEditMPR &ADialog) {
        ASSERT_TRUE(WaitUntil([&] { return !Requests("GET", QStringLiteral("/mpr/editform")).isEmpty(); }));
        CloseDialog(&ADialog);
    });
    Click(screen->btnEdit);
    EXPECT_TRUE(steps.AllRan(DeadlineMs));
    EXPECT_EQ(Focused(screen), 5);

    // Meanwhile another user plans two sessions that come before it.
    PlanSession(98, 2, 12);
    PlanSession(99, 3, 11);

    // Another tab and back: the list reloads in its new order, session 5 still focused.
    ClickTab(screen, TFrmClientPlanning::ptUnplanned);
    ASSERT_EQ(screen->CurrentTab(), TFrmClientPlanning::ptUnplanned);
    ClickTab(screen, TFrmClientPlanning::ptPlanned);
    ASSERT_EQ(Shown(screen), (QList<qint64>{98, 99, 3, 5}));
    EXPECT_EQ(Focused(screen), 5) << "kept by its session, not its place";

    // Session 98 deleted: the row now in its place takes the focus.
    ClickSession(screen, 98);
    DeleteFocused(screen);
    ASSERT_TRUE(WaitUntil([&] { return Messages().contains(QStringLiteral("Succesfully deleted MPR!")); }))
        << Messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Shown(screen), (QList<qint64>{99, 3, 5}));
    EXPECT_EQ(Focused(screen), 99);

    // A session another user deleted: the focused one is found again after the reload.
    ClickSession(screen, 5);
    Store().Remove(QStringLiteral("mprs"), QStringLiteral("MPRID"), QJsonValue(99));
    ClickTab(screen, TFrmClientPlanning::ptExpired);
    ClickTab(screen, TFrmClientPlanning::ptPlanned);
    ASSERT_EQ(Shown(screen), (QList<qint64>{3, 5}));
    EXPECT_EQ(Focused(screen), 5);
}

TEST_F(PlanningReloadJourneyTest, ADeleteWhoseAnswerNeverCameShowsTheListAsStored)
{
    ReportFailuresAndWaitAtMost(RequestDeadlineMs);
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    PlanSession(98, 2, 12);
    PlanSession(99, 3, 11);
    ClickTab(screen, TFrmClientPlanning::ptUnplanned);
    ClickTab(screen, TFrmClientPlanning::ptPlanned);
    ASSERT_EQ(Shown(screen), (QList<qint64>{98, 99, 3, 5}));
    for (const TLostAnswer &fault : LostAnswers(RequestDeadlineMs)) {
        SCOPED_TRACE(fault.Name);
        const qint64 session = Shown(screen).first();
        Server().ClearFaults();
        Server().AddFault(LostAnswer("DELETE", QStringLiteral("/mpr"), fault));
        FPresenter->Records.clear();
        ClickSession(screen, session);
        DeleteFocused(screen);
        ASSERT_TRUE(WaitUntil([&] { return FPresenter->Records.size() > 1; })) << Messages().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), QJsonValue(session)).isEmpty())
            << "the server deleted it";
        EXPECT_TRUE(Messages().last().contains(QStringLiteral("the change may have been saved"))) << Messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(Shown(screen).contains(session)) << "the list shows what is stored";
    }
    Server().ClearFaults();
}

} // namespace
