// The planning screen through the tabbed-document manager against the stand-in server, with
// today fixed on both sides: the dates and paths of each tab, red overdue rows, the sampler
// filter, the preview of the planning report, deleting and editing a session.

#include "ScreenTestSupport.h"

#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "fClient.Planning.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "uStandInWorld.h"

#include <QAction>
#include <QFrame>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <QPdfDocument>
#include <QRegularExpression>

namespace {

// Drives the planning screen as a user would and checks both what it shows and what it asks of the
// server. A test opens the screen with OpenPlanning, works its controls, then reads the grid
// through Shown or ShownMPRIDs, the request log through Requests and the message boxes through
// FPresenter. Row numbers are positions in the sort proxy, so they mean rows as displayed. Request
// counts add up from the opening of the screen unless a test clears the log, which is why some
// tests take a count beforehand. An answer to a question has to be queued before the click that
// raises it.
class TPlanningScreenTest : public TScreenTest
{
protected:
    void SetUp() override
    {
        TScreenTest::SetUp();
        // The form has to be registered before Open can ask for it by its class name.
        RegisterClientPlanningForm();
    }
    void TearDown() override
    {
        TScreenTest::TearDown();
        // Unregistering comes after the base tear-down, so the class stays known while the base
        // fixture is still cleaning up.
        UnRegisterClientPlanningForm();
    }

    // Opens the tab and waits for the samplers, which arrive later than the screen itself; a test
    // that picked one at once could find the list empty. ASSERT macros cannot be used in a
    // function that returns a value, so a failure here does not end the test and callers have to
    // ASSERT the pointer themselves.
    TFrmClientPlanning *OpenPlanning()
    {
        TFrmClientPlanning *screen = Open<TFrmClientPlanning>(14, QStringLiteral("TFrmClientPlanning"), QStringLiteral("Planning"));
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_TRUE(WaitFor([screen] { return screen->cbSamplers->count() == 4; })) << "the sampler list arrives";
        }
        return screen;
    }

    // The shown rows' values of an item code, in the grid's order.
    static QList<Variant> Shown(TFrmClientPlanning *AScreen, int AItemCode)
    {
        QList<Variant> values;
        // The column comes from the source model but is used on the proxy below. That holds as
        // long as the proxy reorders rows and leaves the columns where they are.
        const int column = AScreen->Model()->ColumnOfItemCode(AItemCode);
        for (int row = 0; row < AScreen->SortProxy()->rowCount(); ++row)
            values << AScreen->SortProxy()->index(row, column).data(TtvnGridModel::ValueRole).value<Variant>();
        return values;
    }
    // A row without a session yields 0 instead of being skipped, so positions in the list stay
    // equal to displayed rows. With the rows null, 3 the result is 0, 3, and indexOf(3) gives 1,
    // which can go straight to Focus.
    static QList<qint64> ShownMPRIDs(TFrmClientPlanning *AScreen)
    {
        QList<qint64> ids;
        for (const Variant &value : Shown(AScreen, TPlanningGridModel::icMPRID))
            ids << (value.IsEmptyOrNull() ? 0 : value.ToInt64());
        return ids;
    }
    static QDate DateOf(const Variant &AValue) { return krd::DayNumberDate(AValue.ToDouble()); }
    // Takes a displayed row, the numbering that Shown and ShownMPRIDs use, and makes it current so
    // that the edit and delete buttons follow it.
    void Focus(TFrmClientPlanning *AScreen, int ARow)
    {
        AScreen->grdPlanning->setCurrentIndex(AScreen->SortProxy()->index(ARow, 1));
    }
};

TEST_F(TPlanningScreenTest, EachTabPostsItsPathAndDefaultDatesAndColoursOverdueRowsRed)
{
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    const QDate today = Day();
    struct TCase
    {
        int Tab;
        QString Path;
        QDate Start;
        QDate End;
        bool PreviewVisible;
    };
    // With today as T the periods are T to T+14, T+1 to T+30 and T-30 to T. Tabs 1 and 2 post to
    // the same path and differ only in their dates. The last case goes back from tab 2 to tab 0,
    // so the dates must be set afresh and not carried over from the tab before.
    const TCase cases[] = {
        {0, QStringLiteral("/planning/planned"), today, today.addDays(14), true},
        {1, QStringLiteral("/planning/unplanned"), today.addDays(1), today.addDays(30), false},
        {2, QStringLiteral("/planning/unplanned"), today.addDays(-30), today, false},
        {0, QStringLiteral("/planning/planned"), today, today.addDays(14), true},
    };
    // These flags keep the colour checks from passing on data that never puts them to work: at
    // least one row has to be red, and at least one visit of today has to appear on tab 2 without
    // being red.
    bool sawRed = false;
    bool sawTodayNotRed = false;
    for (const TCase &c : cases) {
        Server().ClearLog();
        // Selecting the tab that is already current changes nothing and so would send no request;
        // in that case the list is loaded directly. Either way one post is expected.
        if (screen->tcPlanning->currentIndex() != c.Tab)
            screen->tcPlanning->setCurrentIndex(c.Tab);
        else
            screen->LoadList();
        // The log is read without waiting, so the list has to be loaded by the time the tab change
        // or LoadList returns.
        const QList<QJsonObject> posts = Requests("POST", c.Path);
        ASSERT_EQ(posts.size(), 1) << c.Path.toStdString() << " tab " << c.Tab;
        EXPECT_TRUE(Requests("POST", c.Tab == 0 ? QStringLiteral("/planning/unplanned") : QStringLiteral("/planning/planned")).isEmpty());
        const QJsonObject body = BodyOf(posts.first());
        // The first ten characters are the date part, so 2020-11-18T00:00:00.000Z is compared as
        // 2020-11-18 and the time plays no part.
        EXPECT_EQ(body.value(QStringLiteral("StartDate")).toString().left(10), c.Start.toString(Qt::ISODate));
        EXPECT_EQ(body.value(QStringLiteral("EndDate")).toString().left(10), c.End.toString(Qt::ISODate));
        EXPECT_TRUE(body.value(QStringLiteral("Samplers")).toArray().isEmpty());
        // isVisibleTo tells whether the button would show if the screen did, so the result does
        // not depend on the window being on display.
        EXPECT_EQ(screen->btnPreview->isVisibleTo(screen), c.PreviewVisible);

        // The rows are the server's, newest first; past dates are red except on "Planned".
        const QList<Variant> dates = Shown(screen, TPlanningGridModel::icDate);
        ASSERT_FALSE(dates.isEmpty()) << "the demo world has visits on every tab";
        for (int row = 0; row < dates.size(); ++row) {
            const QDate date = DateOf(dates[row]);
            EXPECT_GE(date, c.Start);
            EXPECT_LE(date, c.End);
            // Equal dates are allowed, since visits can fall on the same day. The first row has no
            // row above it to compare with.
            if (row > 0) {
                EXPECT_LE(date, DateOf(dates[row - 1])) << "sorted by date, descending";
            }
            const bool red = screen->SortProxy()->index(row, 1).data(TtvnGridModel::RedRowRole).toBool();
            // On tab 2 a visit of yesterday is red and one of today is not. Tab 1 starts tomorrow,
            // so none of its rows can be red, and tab 0 shows no red whatever the date.
            EXPECT_EQ(red, c.Tab != 0 && date < today) << date.toString().toStdString();
            // The flag and the colour the view paints with are checked separately. A row that sets
            // no colour gives an invalid QColor, which is unequal to red.
            EXPECT_EQ(screen->SortProxy()->index(row, 1).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red), red);
            sawRed |= red;
            sawTodayNotRed |= c.Tab == 2 && date == today && !red;
        }
        Screenshot(FMain.get(), QStringLiteral("planning-tab%1").arg(c.Tab));
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawTodayNotRed) << "a visit due today is not overdue";
}

TEST_F(TPlanningScreenTest, RowsCarryTheCodeListDescriptionsAndHiddenColumnsStayHidden)
{
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    const QJsonObject codes = Store().Object(QStringLiteral("codelists"));
    // The expected text is read from the server's own code list, so the test follows the demo
    // data. It relies on the listed sessions using the first entry.
    const QString method = codes.value(QStringLiteral("MilkProductionCodelist")).toArray().first().toObject().value(QStringLiteral("description1")).toString();
    for (const Variant &value : Shown(screen, TPlanningGridModel::icMilkMethod))
        EXPECT_EQ(value.ToString(), method);
    for (const Variant &value : Shown(screen, TPlanningGridModel::icFarmName))
        EXPECT_FALSE(value.ToString().isEmpty());
    // The casts give the braced list one element type and let a failing code print as a number.
    // Hidden columns still carry data: ShownMPRIDs reads one of them.
    for (int code : {int(TPlanningGridModel::icFarmID), int(TPlanningGridModel::icConfirmed), int(TPlanningGridModel::icMilkTestDeviation),
                     int(TPlanningGridModel::icMPRID)})
        EXPECT_TRUE(screen->grdPlanning->isColumnHidden(screen->Model()->ColumnOfItemCode(code))) << code;
    EXPECT_FALSE(screen->grdPlanning->isColumnHidden(screen->Model()->ColumnOfItemCode(TPlanningGridModel::icDate)));
}

TEST_F(TPlanningScreenTest, SamplerFilterEndDateAndClearButton)
{
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    // The post counts below run on from here: 1 for choosing the sampler, 2 for the end date, 3
    // for the Delete key, 4 for choosing again, 5 for the clear button. A step put in between
    // shifts the later ones.
    Server().ClearLog();
    // Finds the entry by the ID attached to it, not by its position or text; the same 2 has to
    // come back in the posted Samplers array.
    const int index = screen->cbSamplers->IndexOfObject(2);
    ASSERT_GE(index, 0);
    screen->cbSamplers->setCurrentIndex(index);
    ASSERT_EQ(Requests("POST", QStringLiteral("/planning/planned")).size(), 1);
    EXPECT_EQ(BodyOf(Requests("POST", QStringLiteral("/planning/planned")).last()).value(QStringLiteral("Samplers")).toArray(),
              QJsonArray{2});
    for (const Variant &sampler : Shown(screen, TPlanningGridModel::icSampler))
        EXPECT_EQ(sampler.ToString(), screen->cbSamplers->itemText(index));

    // A later end date moves the start date's maximum and reloads.
    const QDate end = Day().addDays(40);
    screen->deEnd->SetDate(DateFromQt(end).Value);
    EXPECT_EQ(Requests("POST", QStringLiteral("/planning/planned")).size(), 2);
    EXPECT_EQ(screen->deStart->Properties()->MaxDate, DateFromQt(end).Value);

    // The Delete key clears the sampler as the clear button does.
    QTest::keyClick(screen->cbSamplers, Qt::Key_Delete);
    EXPECT_EQ(screen->cbSamplers->currentIndex(), -1);
    ASSERT_EQ(Requests("POST", QStringLiteral("/planning/planned")).size(), 3);
    // The Delete key left nothing selected, so a sampler is chosen again to give the button
    // something to clear.
    screen->cbSamplers->setCurrentIndex(index);
    ASSERT_EQ(Requests("POST", QStringLiteral("/planning/planned")).size(), 4);

    screen->btnClearSampler->click();
    EXPECT_EQ(screen->cbSamplers->currentIndex(), -1);
    EXPECT_EQ(screen->cbSamplers->count(), 4) << "clearing keeps the samplers to choose from";
    ASSERT_EQ(Requests("POST", QStringLiteral("/planning/planned")).size(), 5);
    EXPECT_TRUE(BodyOf(Requests("POST", QStringLiteral("/planning/planned")).last()).value(QStringLiteral("Samplers")).toArray().isEmpty());
}

TEST_F(TPlanningScreenTest, PreviewShowsTheReportOfThePeriodThroughTheViewer)
{
    QList<QByteArray> shown;
    // The hook collects the archive bytes meant for the viewer. It writes to the list by
    // reference, so the list is declared first and outlives the hook scope.
    TReportArchiveHooksScope hooks([&shown](const QByteArray &AArchive) { shown << AArchive; });
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    ASSERT_GT(screen->Model()->RowCount(), 0);
    screen->btnPreview->click();
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
    const QJsonObject request = BodyOf(Requests("POST", QStringLiteral("/planning/report")).last());
    const QJsonObject data = request.value(QStringLiteral("Data")).toObject();
    // The default of -1 tells a real 0 from a field that is absent or null, which toInt() alone
    // would also turn into 0.
    EXPECT_EQ(data.value(QStringLiteral("SamplerID")).toInt(-1), 0) << "no sampler: 0, not null";
    EXPECT_EQ(data.value(QStringLiteral("StartDate")).toString().left(10), Day().toString(Qt::ISODate));

    // The document reads from the buffer and the buffer from the byte array in the list. Declared
    // in this order, each source outlives its reader.
    QBuffer buffer(&shown.first());
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Loading from a device returns no result, so the status is what tells whether the bytes were
    // a readable PDF.
    ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
    QString text = document.getAllText(0).text();
    // Text taken from a PDF can be broken up or spaced differently from the source, so both sides
    // are compared without white space. Only the first page is searched, so the names have to fit
    // on it.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const Variant &name : Shown(screen, TPlanningGridModel::icFarmName))
        EXPECT_TRUE(text.contains(name.ToString().remove(QRegularExpression(QStringLiteral("\\s"))))) << text.toStdString();
    EXPECT_TRUE(screen->ppArchiveReader1->Archive().isEmpty()) << "the archive is cleared after printing";
    EXPECT_TRUE(FPresenter->Records.isEmpty());

    // The preview window itself, for the screenshots.
    TReportArchiveDocument archive;
    // The bytes are loaded a second time because the screen's reader has already dropped its
    // archive. The preview uses this document by reference, so the archive is declared before it.
    ASSERT_TRUE(archive.Load(shown.first()));
    TReportArchivePreview preview(*screen->ppArchiveReader1, archive.Document());
    preview.resize(900, 700);
    preview.show();
    // Lets the event loop run so that the window is painted before the picture is taken.
    QTest::qWait(50);
    Screenshot(&preview, QStringLiteral("planning-preview"));
}

TEST_F(TPlanningScreenTest, EmptyGridAndEmptyReportBothTellTheUser)
{
    QList<QByteArray> shown;
    TReportArchiveHooksScope hooks([&shown](const QByteArray &AArchive) { shown << AArchive; });
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);

    // The sessions go after the list was loaded: the server has nothing to report.
    for (const QJsonValue &value : Store().Array(QStringLiteral("mprs")))
        Store().Remove(QStringLiteral("mprs"), QStringLiteral("MPRID"), value.toObject().value(QStringLiteral("MPRID")));
    // The grid still holds the rows loaded earlier, so the click gets past the screen's own check
    // for an empty grid and it is the server's answer that raises the message.
    ASSERT_GT(screen->Model()->RowCount(), 0);
    screen->btnPreview->click();
    ASSERT_TRUE(WaitFor([&] { return !FPresenter->Records.isEmpty(); }));
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("No planning present for this period."));
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtError);
    EXPECT_TRUE(shown.isEmpty());

    // An empty grid asks nothing of the server.
    screen->LoadList();
    ASSERT_EQ(screen->Model()->RowCount(), 0);
    // The first click has already posted once, so the test compares with this count; an unchanged
    // number shows that the second click ended before any request.
    const qsizetype reports = Requests("POST", QStringLiteral("/planning/report")).size();
    screen->btnPreview->click();
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("No planning present!"));
    EXPECT_EQ(FPresenter->Records.last().Caption, QStringLiteral("Preview planning"));
    EXPECT_EQ(Requests("POST", QStringLiteral("/planning/report")).size(), reports);
}

TEST_F(TPlanningScreenTest, DeleteAsksThenRemovesTheSessionAndReloads)
{
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    const QList<qint64> before = ShownMPRIDs(screen);
    const int row = int(before.indexOf(3));   // a planned session without results
    ASSERT_GE(row, 0);
    Focus(screen, row);
    ASSERT_TRUE(screen->btnDelete->isEnabled());

    // No: nothing is sent.
    FPresenter->Answers.push_back(mrNo);
    screen->btnDelete->click();
    EXPECT_EQ(FPresenter->Records.last().Caption, QStringLiteral("Delete MPR"));
    EXPECT_EQ(FPresenter->Records.last().Request.DefaultButton, mdbNo);
    EXPECT_TRUE(Requests("DELETE", QStringLiteral("/mpr")).isEmpty());

    FPresenter->Answers.push_back(mrYes);
    screen->btnDelete->click();
    ASSERT_TRUE(WaitFor([&] { return Messages().contains(QStringLiteral("Succesfully deleted MPR!")); })) << Messages().join('|').toStdString();
    const QList<QJsonObject> deletes = Requests("DELETE", QStringLiteral("/mpr"));
    ASSERT_EQ(deletes.size(), 1);
    // The ID travels in the query string, so it is compared as text.
    EXPECT_EQ(deletes.first().value(QStringLiteral("query")).toObject().value(QStringLiteral("MPRID")).toString(), QStringLiteral("3"));
    EXPECT_FALSE(ShownMPRIDs(screen).contains(3)) << "the list is reloaded";
    EXPECT_EQ(ShownMPRIDs(screen).size(), before.size() - 1);

    // A session with results is refused: the error shows the server's answer and the row stays.
    screen->deStart->SetDate(DateFromQt(Day().addDays(-30)).Value);
    const int withResults = int(ShownMPRIDs(screen).indexOf(2));
    ASSERT_GE(withResults, 0);
    Focus(screen, withResults);
    FPresenter->Answers.push_back(mrYes);
    screen->btnDelete->click();
    // The earlier questions are already recorded, so last() has something to return. Until the
    // answer arrives it is the confirmation itself, and the prefix tells the two apart.
    ASSERT_TRUE(WaitFor([&] { return FPresenter->Records.last().Text.startsWith(QStringLiteral("Error: ")); })) << Messages().join(QLatin1Char('|')).toStdString() << Requests("DELETE", QStringLiteral("/mpr")).size();
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("Error: MPR 2 has results and cannot be deleted.")) << "the message the answer carries";
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtError);
    EXPECT_TRUE(ShownMPRIDs(screen).contains(2));
}

TEST_F(TPlanningScreenTest, TheDatePopUpsOfferToday)
{
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    for (TcxtvnDateEdit *edit : {screen->deStart, screen->deEnd}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        // Finding exactly one tool button makes sure that the click below lands on the drop-down.
        const QList<QToolButton *> buttons = edit->findChildren<QToolButton *>();
        ASSERT_EQ(buttons.size(), 1) << "the drop-down button";
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        auto *popup = edit->findChild<QFrame *>(QStringLiteral("DatePopup"));
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        if (edit == screen->deStart)
            Screenshot(popup, QStringLiteral("planning-date-popup"));
        auto *today = popup->findChild<QPushButton *>(QStringLiteral("btnToday"));
        ASSERT_NE(today, nullptr);
        ASSERT_TRUE(today->isVisible());
        EXPECT_EQ(today->text(), QStringLiteral("Today"));
        Server().ClearLog();
        QTest::mouseClick(today, Qt::LeftButton);
        EXPECT_FALSE(popup->isVisible());
        // The expected day is the system date here, not the Day() of the fixture.
        EXPECT_EQ(krd::DayNumberDate(edit->Date()), QDate::currentDate());
    }
}

TEST_F(TPlanningScreenTest, DeleteIsOffForRowsWithoutSession)
{
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    screen->tcPlanning->setCurrentIndex(2);
    ASSERT_GT(screen->Model()->RowCount(), 0);
    Focus(screen, 0);
    // Edit stays available for a visit without a session, while Delete needs one.
    EXPECT_TRUE(screen->btnEdit->isEnabled());
    EXPECT_FALSE(screen->btnDelete->isEnabled()) << "an unplanned visit has no session";
}

TEST_F(TPlanningScreenTest, EditOpensTheSessionDialogAndReloadsWithTheRowFocusedAgain)
{
    struct TCall
    {
        qint64 MPRID;
        qint64 FarmID;
    };
    QList<TCall> calls;
    qint64 answerId = -1;   // -1: hand the id back unchanged
    // Replaces the real dialog. The ID is passed by reference, and the value left in it, not the
    // returned False, decides whether the screen reloads: unchanged means reload, 0 means nothing
    // to reload.
    DialogLaunchers().EditMPR = [&](qint64 &vID, qint64 &AFarmID) {
        calls.append({vID, AFarmID});
        if (answerId >= 0)
            vID = answerId;
        return false;   // the dialog never answers True after a save
    };
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(screen->Model()->RowCount(), 2);
    // Row 1 is used because a reload that simply fell back to the first row would go unnoticed
    // with row 0.
    Focus(screen, 1);
    const qint64 mprId = ShownMPRIDs(screen).at(1);
    const qint64 farmId = Shown(screen, TPlanningGridModel::icFarmID).at(1).ToInt64();
    const int samplerLoads = int(Requests("GET", QStringLiteral("/samplerlist")).size());
    const int listLoads = int(Requests("POST", QStringLiteral("/planning/planned")).size());

    screen->btnEdit->click();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().MPRID, mprId);
    EXPECT_EQ(calls.first().FarmID, farmId);
    EXPECT_EQ(screen->RecordIndex(), 1);
    EXPECT_EQ(Requests("POST", QStringLiteral("/planning/planned")).size(), listLoads + 1) << "saved: the list reloads";
    // The samplers are fetched without holding up the screen, so their request is waited for,
    // whereas the list's post is counted at once.
    EXPECT_TRUE(WaitFor([&] { return Requests("GET", QStringLiteral("/samplerlist")).size() == samplerLoads + 1; }));
    EXPECT_EQ(screen->FocusedRowIndex(), 1);
    // When no window is active Qt has no focus widget and hasFocus cannot be true, so that case is
    // accepted too.
    EXPECT_TRUE(screen->grdPlanning->hasFocus() || QApplication::focusWidget() == nullptr);

    // A dialog that hands back no session (cancelled new session) reloads nothing.
    answerId = 0;
    // Raises the grid's double-click signal directly; it has to open the same dialog as the edit
    // button. The post count below stays where the first edit left it.
    screen->grdPlanning->doubleClicked(screen->SortProxy()->index(0, 1));
    Focus(screen, 0);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(Requests("POST", QStringLiteral("/planning/planned")).size(), listLoads + 1);
}

TEST_F(TPlanningScreenTest, ListAnsweredWith404ShowsTheConnectionMessage)
{
    TFrmClientPlanning *screen = OpenPlanning();
    ASSERT_NE(screen, nullptr);
    // Added after the screen is open, so the first load succeeds and only the reload fails.
    Server().AddFault(TStandInFault::StatusJson("POST", QStringLiteral("/planning/planned"), 404, QJsonObject()));
    screen->LoadList();
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Caption, QStringLiteral("Server"));
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("Connection to server lost!"));
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtError);
    // The failed load has to empty the grid, or rows of an earlier answer would pass for current
    // ones.
    EXPECT_EQ(screen->Model()->RowCount(), 0);
}

} // namespace
