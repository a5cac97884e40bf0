// The completion and ICAR frequency overview against the demo server, with the server's and
// the client's today fixed.

#include "SettingsScreenTestSupport.h"

#include "Shared.TDIManager.Intf.h"
#include "fClient.Farms.h"
#include "cxtvnDateEdit.h"
#include "tvnGridView.h"
#include "uClient.Clock.h"
#include "uClient.FarmOverviewActions.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Drives the overview screen as a user would and compares its grids with the records in the
// server's store. The fixture sets this one day on the server, then on the client's clock, and
// OpenOverview starts the client and waits for the filter lists. From there a test reads the
// screen's two models, which hold rows by source row and columns by item code, and the requests
// the server logged. Double clicks end in replaced launchers or a registered farm screen, so what
// a row opens can be checked by its ids. The season lists are also tested alone, without a screen.
const QDate Today(2020, 11, 20);

// The first ten characters are the calendar day, so the time and any zone mark are dropped. A null
// or short value gives an invalid date, which compares as earlier than any valid one and so falls
// outside the periods counted below.
QDate DateOf(const QJsonValue &AValue)
{
    return QDate::fromString(AValue.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The edit holds a day number; the tests compare calendar dates. For an edit that may be empty
// they ask HasDate instead.
QDate EditDate(TcxtvnDateEdit *AEdit)
{
    return krd::DayNumberDate(AEdit->Date());
}

// Both ends are included: 0 to 12 gives thirteen labels with "None" first, 1 to 11 gives eleven.
// The vector owns the labels, so it has to live as long as a call that reads them.
std::vector<std::unique_ptr<TSOQXCode>> MonthLabels(int AFirstCode, int ALastCode)
{
    std::vector<std::unique_ptr<TSOQXCode>> labels;
    for (int code = AFirstCode; code <= ALastCode; ++code) {
        auto label = std::make_unique<TSOQXCode>();
        label->code = code;
        // Code 0 is no month, so it gets its own text. The locale is fixed to English because the
        // expected positions name the months in English, whatever the machine's language.
        label->description1 = code == 0 ? QStringLiteral("None") : QLocale(QLocale::English).monthName(code);
        labels.push_back(std::move(label));
    }
    return labels;
}

// A double click as the mouse makes it: press, release, then the double click.
void DoubleClick(TtvnGridView *AGrid)
{
    // The current cell is the target, so a caller first has to make one current, with
    // FocusSourceRow or a click. visualRect gives viewport coordinates, which is why the events go
    // to the viewport and not to the grid.
    const QPoint point = AGrid->visualRect(AGrid->currentIndex()).center();
    QTest::mousePress(AGrid->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(AGrid->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(AGrid->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(AGrid->viewport(), Qt::LeftButton, {}, point);
}

// A farm screen that records what it is asked to show.
class TFakeFarmScreen : public TfrmClientBase, public IFarmOverviewActions
{
public:
    // Keeps the ids in the order they came, so a test sees both which herds were asked for and
    // that one screen received them.
    void ShowMPRTabFarm(qint64 AFarmID) override { Shown << AFarmID; }
    QList<qint64> Shown;
};

} // namespace

// In each row of the table the selected year is the day's own year: index 1 of 2020 to 2022 when
// the day's month is not past the start month, index 2 of 2019 to 2021 when it is.
TEST(ICARSeasonLists, YearsAndPositionsFollowTheSeasonStart)
{
    struct TCase
    {
        const char *Name;
        // Null stands for no start month; the season then begins in January.
        QXNullable<qint32> StartMonth;
        QDate Day;
        int LabelsFrom;   // codes of the month labels
        QList<int> Years;
        // An index into Years, not a year.
        int SelectedYear;
        // An index into Positions, counted from 0, while the texts of the positions count from 1.
        int SelectedEnd;
        QString FirstPosition;
        QString LastPosition;
    };
    // The selected end is the number of months from the season's start to the day's month, wrapped
    // at twelve. October to February is (2 - 10 + 12) % 12 = 4, October to November 1, October to
    // October 0. A missing month or 13 counts from January, so December gives 11.
    const TCase cases[] = {
        {"October start in February", 10, QDate(2021, 2, 15), 0, {2020, 2021, 2022}, 1, 4, "1: October", "12: September"},
        {"October start in November", 10, QDate(2021, 11, 15), 0, {2019, 2020, 2021}, 2, 1, "1: October", "12: September"},
        {"October start in October", 10, QDate(2021, 10, 1), 0, {2020, 2021, 2022}, 1, 0, "1: October", "12: September"},
        {"no start month at year end", QXNullable<qint32>(), QDate(2021, 12, 31), 0, {2019, 2020, 2021}, 2, 11, "1: January", "12: December"},
        {"no start month in January", QXNullable<qint32>(), QDate(2021, 1, 5), 0, {2020, 2021, 2022}, 1, 0, "1: January", "12: December"},
        {"a month out of range", 13, QDate(2021, 12, 31), 1, {2019, 2020, 2021}, 2, 11, "1: January", "12: December"},
        {"twelve labels, December by its code", 1, QDate(2021, 6, 1), 1, {2019, 2020, 2021}, 2, 5, "1: January", "12: December"},
    };
    for (const TCase &c : cases) {
        // With labels from 0 a month's code equals its index; with labels from 1 it is one more,
        // and December sits at index 11. Both must give the same texts, so a label has to be found
        // by its code.
        const TICARSeasonLists lists = ICARSeasonLists(c.StartMonth, c.Day, MonthLabels(c.LabelsFrom, 12));
        EXPECT_EQ(lists.Years, c.Years) << c.Name;
        EXPECT_EQ(lists.SelectedYear, c.SelectedYear) << c.Name;
        EXPECT_EQ(lists.SelectedEnd, c.SelectedEnd) << c.Name;
        // Stops here on a wrong size, because first() and last() may not be called on an empty
        // list.
        ASSERT_EQ(lists.Positions.size(), 12) << c.Name;
        EXPECT_EQ(lists.Positions.first(), c.FirstPosition) << c.Name;
        EXPECT_EQ(lists.Positions.last(), c.LastPosition) << c.Name;
        EXPECT_GE(lists.SelectedEnd, 0);
        EXPECT_LT(lists.SelectedEnd, 12);
    }
    // Fewer labels than months: no positions.
    EXPECT_TRUE(ICARSeasonLists(10, QDate(2021, 2, 15), MonthLabels(1, 11)).Positions.isEmpty());
}

class TCompletionOverviewScreenTest : public TSettingsScreenTest
{
protected:
    // The base comes first because it provides FServer. The day is set before a test calls Start,
    // so the client meets the fixed day from its first request.
    void SetUp() override
    {
        TSettingsScreenTest::SetUp();
        ASSERT_TRUE(FServer->Server().SetToday(Today));
        FClock = std::make_unique<TClientClockScope>(QDateTime(Today, QTime(9, 30)));
    }
    // The clock is released last, so whatever the base still closes or runs reads the fixed time.
    void TearDown() override
    {
        TSettingsScreenTest::TearDown();
        FClock.reset();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The result can
    // therefore be null, and callers assert on it before use.
    TfrmMPRCompletionOverview *OpenOverview()
    {
        Start();
        TfrmMPRCompletionOverview *screen = Open<TfrmMPRCompletionOverview>(19);
        EXPECT_NE(screen, nullptr);
        if (screen) {
            // The filter lists may arrive after the screen is open; without this wait a test could
            // read empty combo boxes.
            EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->FilterDataLoaded(); }, 5000));
        }
        return screen;
    }
    // The stored record behind a grid row, found by the row's session id. The tests take an empty
    // object as not found.
    QJsonObject Session(const Variant &AMPRID)
    {
        return FServer->Server().Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), double(AMPRID.ToInt64()));
    }
    // Held by pointer so that a test can end one fixed time and begin another.
    std::unique_ptr<TClientClockScope> FClock;
};

// The default period runs from 17 to 3 days before today: from 20 November that is 3 to 17
// November.
TEST_F(TCompletionOverviewScreenTest, OpensWithTheDefaultPeriodAndItsExactQuery)
{
    TfrmMPRCompletionOverview *screen = OpenOverview();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(EditDate(screen->deStart), QDate(2020, 11, 3));
    EXPECT_EQ(EditDate(screen->deEnd), QDate(2020, 11, 17));
    // The first logged request is the one the screen made by itself on opening.
    const QJsonObject query = Requests("GET", QStringLiteral("/mpr/overview/completion")).constFirst().value(QStringLiteral("query")).toObject();
    // The day goes out as midnight marked Z, not shifted by the local zone; a shift could put it
    // on a neighbouring day.
    EXPECT_EQ(query.value(QStringLiteral("STARTDATE")).toString(), QStringLiteral("2020-11-03T00:00:00.000Z"));
    EXPECT_EQ(query.value(QStringLiteral("ENDDATE")).toString(), QStringLiteral("2020-11-17T00:00:00.000Z"));
    // The filter lists of 20 November with the season from October.
    QStringList years;
    for (int i = 0; i < screen->cbYear->count(); ++i)
        years << screen->cbYear->itemText(i);
    EXPECT_EQ(years, QStringList({"2018 - 2019", "2019 - 2020", "2020 - 2021"}));
    EXPECT_EQ(screen->cbYear->currentText(), QStringLiteral("2020 - 2021"));
    EXPECT_EQ(screen->cbStartNumber->currentText(), QStringLiteral("1: October"));
    // November is one month after the October start, so index 1, shown as position 2.
    EXPECT_EQ(screen->cbEndNumber->currentIndex(), 1);
    EXPECT_EQ(screen->cbEndNumber->currentText(), QStringLiteral("2: November"));
}

TEST_F(TCompletionOverviewScreenTest, ProgressAndOrderCellsFollowTheSessions)
{
    TfrmMPRCompletionOverview *screen = OpenOverview();
    ASSERT_NE(screen, nullptr);
    // Widens the period to 11 September up to today, so that the grid holds sessions with
    // differing progress.
    screen->deStart->SetDate(krd::EncodeDayNumber(Today.addDays(-70), QTime(0, 0)));
    screen->deEnd->SetDate(krd::EncodeDayNumber(Today, QTime(0, 0)));
    // The rows are read straight after the click, without a wait, so the refresh has to complete
    // within it.
    screen->btnRefreshOverview->click();
    TMPRCompletionOverviewDatasource *model = screen->Overview();
    int expectedRows = 0;
    for (const QJsonValue &value : FServer->Server().Store().Array(QStringLiteral("mprs"))) {
        const QDate date = DateOf(value.toObject().value(QStringLiteral("MCDate")));
        // Both end dates count as inside the period.
        expectedRows += date >= Today.addDays(-70) && date <= Today ? 1 : 0;
    }
    ASSERT_EQ(model->RowCount(), expectedRows);
    // The double click at the end of this test uses source row 1, so at least two rows are needed.
    ASSERT_GT(expectedRows, 1);
    const QJsonArray progressCodes = FServer->Server().Store().Object(QStringLiteral("codelists")).value(QStringLiteral("ProgressCodeList")).toArray();
    // Counts the cells without a box; a store without such a case would otherwise let that branch
    // pass untested.
    int blanks = 0;
    for (int row = 0; row < model->RowCount(); ++row) {
        // Looks the session up by the id in the row, so the check does not depend on the order of
        // the rows.
        const QJsonObject session = Session(model->GetValue(row, TMPRCompletionOverviewDatasource::ocMPRID));
        ASSERT_FALSE(session.isEmpty());
        const QJsonArray done = session.value(QStringLiteral("ProgressItems")).toArray();
        const QJsonArray nullable = session.value(QStringLiteral("NullableProgressCodes")).toArray();
        for (const QJsonValue &code : progressCodes) {
            const QJsonValue value = code.toObject().value(QStringLiteral("code"));
            // Two steps: the progress code gives the item code of its column, and that gives the
            // column's index in the model.
            const int column = model->ColumnOfItemCode(screen->ProgressItemCode(qint64(value.toDouble())));
            ASSERT_GE(column, 0);
            const QVariant state = model->data(model->index(row, column), Qt::CheckStateRole);
            // Done is tested before nullable, so a code in both lists is expected to be checked.
            if (done.contains(value)) {
                EXPECT_EQ(state.toInt(), int(Qt::Checked));
            } else if (nullable.contains(value)) {
                // An invalid state means that the model offers no check box at all, which differs
                // from an unchecked one.
                EXPECT_FALSE(state.isValid()) << "no box for a code that is not shown";
                ++blanks;
            } else {
                EXPECT_EQ(state.toInt(), int(Qt::Unchecked));
            }
        }
        // Each order type has its own column; the one of the session's MPRType must be checked.
        const int order = model->ColumnOfItemCode(screen->OrderItemCode(qint64(session.value(QStringLiteral("MPRType")).toDouble())));
        ASSERT_GE(order, 0);
        EXPECT_EQ(model->data(model->index(row, order), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
    EXPECT_GT(blanks, 0);

    const int minLength = model->ColumnOfItemCode(TMPRCompletionOverviewDatasource::ocMinLength);
    EXPECT_EQ(screen->grdOverview->model()->headerData(minLength, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Min barcode length"));

    // Bands follow their check boxes, also after a reload.
    TtvnBandedHeaderView *header = screen->grdOverview->BandedHeader();
    EXPECT_TRUE(header->IsBandVisible(QStringLiteral("Progress")));
    EXPECT_FALSE(header->IsBandVisible(QStringLiteral("Log")));
    screen->cbShowProgress->setChecked(false);
    screen->cbShowLog->setChecked(true);
    EXPECT_FALSE(header->IsBandVisible(QStringLiteral("Progress")));
    // The reload must not put the bands back to their opening state: Progress stays hidden and Log
    // stays shown.
    screen->btnRefreshOverview->click();
    EXPECT_FALSE(header->IsBandVisible(QStringLiteral("Progress")));
    EXPECT_TRUE(header->IsBandVisible(QStringLiteral("Log")));
    EXPECT_TRUE(header->IsBandVisible(QStringLiteral("Orders")));
    EXPECT_FALSE(header->IsBandVisible(QStringLiteral("Milkings")));
    screen->cbShowProgress->setChecked(true);
    Screenshot(FWindow.get(), QStringLiteral("completion-overview"));

    // A double click opens the focused session in the session dialog.
    TDialogLaunchersScope launchers;
    QList<QPair<qint64, qint64>> opened;
    // Replaces the session dialog: it notes the ids it is given and opens nothing, so the test is
    // not held up by a modal window.
    DialogLaunchers().EditMPR = [&](qint64 &AID, qint64 &AFarmID) {
        opened << qMakePair(AID, AFarmID);
        return false;
    };
    // Row 1 and not row 0, so that opening the first row regardless of the focus would be noticed.
    ASSERT_TRUE(screen->grdOverview->FocusSourceRow(1));
    DoubleClick(screen->grdOverview);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.constFirst().first, model->GetValue(1, TMPRCompletionOverviewDatasource::ocMPRID).ToInt64());
    EXPECT_EQ(opened.constFirst().second, model->GetValue(1, TMPRCompletionOverviewDatasource::ocFarmID).ToInt64());
}

TEST_F(TCompletionOverviewScreenTest, FrequencyCountsAndTheFarmScreen)
{
    TfrmMPRCompletionOverview *screen = OpenOverview();
    ASSERT_NE(screen, nullptr);
    // Set before the page is shown, because showing the page is what sends the request whose body
    // is read next.
    screen->cbVacationMonth->setChecked(false);
    screen->pcOverview->setCurrentWidget(screen->tsFrequency);
    const QJsonObject body = BodyOf(Requests("POST", QStringLiteral("/mpr/overview/icarfrequency")).constLast());
    // The year is the first one of "2020 - 2021". The numbers count from 1, so the end combo's
    // index 1 goes out as 2.
    EXPECT_EQ(body.value(QStringLiteral("StartYear")).toInt(), 2020);
    EXPECT_EQ(body.value(QStringLiteral("StartNumber")).toInt(), 1);
    EXPECT_EQ(body.value(QStringLiteral("EndNumber")).toInt(), 2);
    EXPECT_EQ(body.value(QStringLiteral("IncludeVacationMonth")), QJsonValue(false));
    // A null and an absent type are both accepted as no choice of type.
    EXPECT_TRUE(body.value(QStringLiteral("MPRType")).isNull() || body.value(QStringLiteral("MPRType")).isUndefined());

    // October and November 2020, per farm.
    TMPRICARFrequencyDatasource *model = screen->Frequency();
    const QJsonArray farms = FServer->Server().Store().Array(QStringLiteral("farms"));
    // Every farm has a row, also one without sessions in the period, whose count is then 0.
    ASSERT_EQ(model->RowCount(), farms.size());
    for (int row = 0; row < model->RowCount(); ++row) {
        const qint64 farm = model->GetValue(row, TMPRICARFrequencyDatasource::fcHerdID).ToInt64();
        int expected = 0;
        for (const QJsonValue &value : FServer->Server().Store().Array(QStringLiteral("mprs"))) {
            const QDate date = DateOf(value.toObject().value(QStringLiteral("MCDate")));
            // Positions 1 to 2 of the season that starts in October 2020 cover 1 October up to and
            // including 30 November.
            expected += qint64(value.toObject().value(QStringLiteral("FarmID")).toDouble()) == farm && date >= QDate(2020, 10, 1)
                                && date <= QDate(2020, 11, 30)
                            ? 1
                            : 0;
        }
        EXPECT_EQ(model->GetValue(row, TMPRICARFrequencyDatasource::fcNumber).ToInt64(), expected) << farm;
    }
    Screenshot(FWindow.get(), QStringLiteral("completion-frequency"));

    // A double click shows the herd on the farm screen: opened once, then found.
    const QString farmClass = QStringLiteral("TFrmClientFarms");
    // The registry is shared by the whole program, so an existing factory is kept here and put
    // back further down.
    const TFormFactory former = IsFormClassRegistered(farmClass) ? FindFormClass(farmClass) : TFormFactory();
    // Gets one entry for each screen the factory makes, which tells an opened screen from one
    // found again.
    QList<TFakeFarmScreen *> created;
    RegisterFormClass(farmClass, [&created] {
        auto *form = new TFakeFarmScreen;
        created << form;
        return static_cast<QWidget *>(form);
    });
    const int tabs = GetTDIManager()->GetTabCount();
    // Sorted the other way round, the double click still names the row's own herd.
    screen->grdFrequency->sortByColumn(0, Qt::DescendingOrder);
    // Makes sure the sort did turn the rows round: the grid's first row is the model's last. If
    // both orders were equal, a mix-up of grid rows and source rows would go unnoticed.
    ASSERT_EQ(screen->grdFrequency->model()->index(0, 0).data().toString(),
              model->GetValue(model->RowCount() - 1, TMPRICARFrequencyDatasource::fcUBN).ToString());
    // The first double click has to create the farm screen, the second has to find it and hand it
    // another herd.
    for (const int row : {2, 0}) {
        ASSERT_TRUE(screen->grdFrequency->FocusSourceRow(row));
        DoubleClick(screen->grdFrequency);
    }
    // Put back before the checks below, as a failed ASSERT there ends the test while the factory
    // still refers to the local list.
    if (former)
        RegisterFormClass(farmClass, former);
    else
        UnRegisterFormClass(farmClass);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(GetTDIManager()->GetTabCount(), tabs + 1);
    // Both herds reached the same screen, in the order of the double clicks: row 2, then row 0.
    EXPECT_EQ(created.constFirst()->Shown,
              QList<qint64>({model->GetValue(2, TMPRICARFrequencyDatasource::fcHerdID).ToInt64(),
                             model->GetValue(0, TMPRICARFrequencyDatasource::fcHerdID).ToInt64()}));
}

TEST_F(TCompletionOverviewScreenTest, AnAnswerWithoutDatesEmptiesTheEditorsDates)
{
    TfrmMPRCompletionOverview *screen = OpenOverview();
    ASSERT_NE(screen, nullptr);
    // The real code list goes into the made-up answer, so the progress columns exist while code 99
    // of its one item matches none of them.
    const QJsonArray progress = FServer->Server().Store().Object(QStringLiteral("codelists")).value(QStringLiteral("ProgressCodeList")).toArray();
    // One row without a session id: a double click on it opens nothing.
    FServer->Server().AddFault(TStandInFault::StatusJson(
        "GET", QStringLiteral("/mpr/overview/completion"), 200,
        QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRCompletionOverviewForm")},
                    {QStringLiteral("StartDate"), QJsonValue(QJsonValue::Null)},
                    {QStringLiteral("ProgressCodeList"), progress},
                    {QStringLiteral("Items"), QJsonArray{QJsonObject{{QStringLiteral("UBN"), QStringLiteral("7777777")},
                                                                     {QStringLiteral("ProgressItems"), QJsonArray{99}}}}}}));
    // The answer has a null StartDate and no EndDate at all; both must leave their edit empty
    // rather than keep the old date.
    screen->btnRefreshOverview->click();
    EXPECT_FALSE(screen->deStart->HasDate()) << "a null date is no date";
    EXPECT_FALSE(screen->deEnd->HasDate()) << "a missing date is no date";
    EXPECT_TRUE(screen->deStart->text().isEmpty());
    ASSERT_EQ(screen->Overview()->RowCount(), 1);
    EXPECT_EQ(screen->Overview()->GetValue(0, TMPRCompletionOverviewDatasource::ocHerdID).ToString(), QStringLiteral("7777777"));
    EXPECT_EQ(screen->ProgressItemCode(99), 0);   // a code without a column is skipped
    TDialogLaunchersScope launchers;
    int opened = 0;
    DialogLaunchers().EditMPR = [&](qint64 &, qint64 &) {
        ++opened;
        return false;
    };
    // The row can be focused like any other, so it is the missing session id that keeps the dialog
    // closed.
    ASSERT_TRUE(screen->grdOverview->FocusSourceRow(0));
    DoubleClick(screen->grdOverview);
    EXPECT_EQ(opened, 0);

    // A refused frequency request leaves the grid empty and says that it failed.
    FServer->Server().AddFault(TStandInFault::StatusJson("POST", QStringLiteral("/mpr/overview/icarfrequency"), 400, QJsonObject{}));
    // Empties the record so that the one message counted below belongs to the refused request.
    FPresenter->Records.clear();
    screen->pcOverview->setCurrentWidget(screen->tsFrequency);
    EXPECT_EQ(screen->Frequency()->RowCount(), 0);
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_TRUE(FPresenter->Records.first().Text.startsWith(QStringLiteral("Error: "))) << FPresenter->Records.first().Text.toStdString();
}

TEST_F(TCompletionOverviewScreenTest, TheDefaultPeriodCountsCalendarDaysAcrossADaylightSavingChange)
{
    // Late on 10 November 2020: 17 days back crosses the end of summer time (25 October).
    struct TCase
    {
        QDateTime Now;
        QString Start;
        QString End;
    };
    // With clocks going back on 25 October, 17 times 24 hours before 10 November 23:30 is 25
    // October 00:30, one day late. With clocks going forward on 28 March, the same sum from 13
    // April 00:30 gives 26 March 23:30, one day early. Counting calendar days gives 24 October and
    // 27 March.
    const TCase cases[] = {
        {QDateTime(QDate(2020, 11, 10), QTime(23, 30)), QStringLiteral("2020-10-24T00:00:00.000Z"), QStringLiteral("2020-11-07T00:00:00.000Z")},
        {QDateTime(QDate(2021, 4, 13), QTime(0, 30)), QStringLiteral("2021-03-27T00:00:00.000Z"), QStringLiteral("2021-04-10T00:00:00.000Z")},
    };
    Start();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Now.toString(Qt::ISODate).toStdString());
        // Ends the old scope before the new one is made. A plain assignment would build the new
        // one first and destroy the old one last, so the two would overlap in the wrong order.
        FClock.reset();
        FClock = std::make_unique<TClientClockScope>(c.Now);
        // The default period is set when the screen opens, so the screen of the previous case has
        // to go first.
        GetTDIManager()->CloseAllTabs(false, true, -1);
        // The first request in the log is then the one of this case.
        FServer->Server().ClearLog();
        // Opened directly, since OpenOverview would call Start a second time.
        auto *screen = Open<TfrmMPRCompletionOverview>(19);
        ASSERT_NE(screen, nullptr);
        const QList<QJsonObject> gets = Requests("GET", QStringLiteral("/mpr/overview/completion"));
        ASSERT_FALSE(gets.isEmpty());
        const QJsonObject query = gets.constFirst().value(QStringLiteral("query")).toObject();
        // The server's day is still 20 November here; the period follows the client's clock.
        EXPECT_EQ(query.value(QStringLiteral("STARTDATE")).toString(), c.Start);
        EXPECT_EQ(query.value(QStringLiteral("ENDDATE")).toString(), c.End);
        EXPECT_EQ(EditDate(screen->deStart), QDate::fromString(c.Start.left(10), Qt::ISODate));
    }
}

TEST_F(TCompletionOverviewScreenTest, AnEmptiedDateIsLeftOutOfTheRequest)
{
    TfrmMPRCompletionOverview *screen = OpenOverview();
    ASSERT_NE(screen, nullptr);
    struct TCase
    {
        TcxtvnDateEdit *Emptied;
        QString Left;   // the query name left out
        // The other date's query name, which still has to be sent.
        QString Kept;
    };
    const TCase cases[] = {{screen->deStart, QStringLiteral("STARTDATE"), QStringLiteral("ENDDATE")},
                           {screen->deEnd, QStringLiteral("ENDDATE"), QStringLiteral("STARTDATE")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Left.toStdString());
        // Both dates back first (the answer to an incomplete period may leave them empty).
        for (TcxtvnDateEdit *edit : {screen->deStart, screen->deEnd}) {
            // Typed as a user does: click, select all, type over it, Enter. This works for an
            // empty edit as well as a filled one.
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            // The default period again, 3 and 17 November, so each case starts from the same two
            // dates.
            const QDate day = edit == screen->deStart ? Today.addDays(-17) : Today.addDays(-3);
            QTest::keyClicks(edit, TcxtvnDateEdit::DateText(DateFromQt(day).Value));
            QTest::keyClick(edit, Qt::Key_Return);
        }
        ASSERT_TRUE(screen->deStart->HasDate() && screen->deEnd->HasDate());
        // Entering the dates may have sent requests of its own; from here on exactly one is
        // expected, that of the refresh button.
        FServer->Server().ClearLog();
        QTest::mouseClick(c.Emptied, Qt::LeftButton);
        QTest::keyClick(c.Emptied, Qt::Key_Delete);
        QTest::mouseClick(screen->btnRefreshOverview, Qt::LeftButton);
        const QList<QJsonObject> gets = Requests("GET", QStringLiteral("/mpr/overview/completion"));
        ASSERT_EQ(gets.size(), 1);
        const QJsonObject query = gets.constFirst().value(QStringLiteral("query")).toObject();
        EXPECT_FALSE(query.contains(c.Left)) << query.value(c.Left).toString().toStdString();
        EXPECT_TRUE(query.value(c.Kept).toString().endsWith(QStringLiteral("T00:00:00.000Z")));
        // An empty date must not go out as a zero date under any name, so all values of the query
        // are looked at.
        for (const QJsonValue &value : query)
            EXPECT_FALSE(value.toString().startsWith(QStringLiteral("0000"))) << value.toString().toStdString();
    }
}

TEST_F(TCompletionOverviewScreenTest, AFrequencyDoubleClickOpensTheHerdsFarmOnItsMPRPage)
{
    RegisterClientFarmsForm();
    // Runs on every way out of the test, also when an ASSERT ends it early.
    const auto unregister = qScopeGuard([] { UnRegisterClientFarmsForm(); });
    TfrmMPRCompletionOverview *screen = OpenOverview();
    ASSERT_NE(screen, nullptr);
    // The farm screen has to be opened by the double click itself, so that the herd is asked for
    // before the farm list has loaded.
    ASSERT_EQ(GetTDIManager()->FindFormByID(12, false), nullptr) << "the farm screen is closed";
    QTabBar *tabs = screen->pcOverview->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(screen->pcOverview->indexOf(screen->tsFrequency)).center());
    TMPRICARFrequencyDatasource *model = screen->Frequency();
    ASSERT_GT(model->RowCount(), 2);

    // A herd that is not the farm list's first farm.
    int row = -1;
    // Stops at the first match. A herd other than the list's first proves that the farm was
    // chosen, not just shown by default.
    for (int i = 0; i < model->RowCount() && row < 0; ++i)
        if (model->GetValue(i, TMPRICARFrequencyDatasource::fcUBN).ToString() != QStringLiteral("1234567"))
            row = i;
    ASSERT_GE(row, 0);
    const qint64 herd = model->GetValue(row, TMPRICARFrequencyDatasource::fcHerdID).ToInt64();
    const QString ubn = model->GetValue(row, TMPRICARFrequencyDatasource::fcUBN).ToString();
    // The row number belongs to the model, while the grid may show a sorted proxy; the position on
    // screen needs the proxy's index.
    QModelIndex cell = model->index(row, 0);
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(screen->grdFrequency->model()))
        cell = proxy->mapFromSource(cell);
    const QPoint point = screen->grdFrequency->visualRect(cell).center();
    // A first click makes the cell current, which is the cell DoubleClick aims at.
    QTest::mouseClick(screen->grdFrequency->viewport(), Qt::LeftButton, {}, point);
    DoubleClick(screen->grdFrequency);

    auto *farms = qobject_cast<TFrmClientFarms *>(GetTDIManager()->FindFormByID(12, false));
    ASSERT_NE(farms, nullptr);
    // The request waits for the farm list, then the herd's farm shows its sessions.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The log keeps query values as text, so the herd's id is compared as text.
        for (const QJsonObject &request : Requests("GET", QStringLiteral("/mpr")))
            if (request.value(QStringLiteral("query")).toObject().value(QStringLiteral("FARMID")).toString() == QString::number(herd))
                return true;
        return false;
    }, 10000));
    EXPECT_EQ(farms->pgctrlMain->currentWidget(), farms->tsMPR);
    EXPECT_EQ(farms->CurrentID(), herd);
    EXPECT_TRUE(farms->lblFarmNameUBN->text().contains(ubn)) << farms->lblFarmNameUBN->text().toStdString();
    EXPECT_EQ(GetTDIManager()->GetTabCount(), 3);
}
