// The user and group screens and their dialogs, opened through the tabbed-document manager of
// a main window logged in against the stand-in server with the demo world, driven offscreen.

#include "fClient.EditGroup.h"
#include "fClient.EditUser.h"
#include "fClient.GroupManagement.h"
#include "fClient.Main.h"
#include "fClient.Menu.h"
#include "fClient.UserManagement.h"

#include "DemoServerTest.h"

#include "IvJsonDic.h"
#include "Shared.ManagerContainer.h"
#include "Shared.TranslationManager.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"
#include "uClient.UserScreens.h"
#include "cxtvnEditors.h"
#include "uStandInServer.h"


#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Upper limit in milliseconds for the waits on the server and the screens. QTest::qWaitFor returns
// as soon as its condition holds, so a passing test doesn't spend this time; only a condition that
// stays false costs the full ten seconds.
constexpr int WaitMs = 10000;

// Runs AWork on the dialog of class T as soon as it shows (inside its modal loop). A dialog
// that AWork leaves open is closed, so a failing test cannot hang.
template <class T>
void OnNextDialog(std::function<void(T &)> AWork, bool *ARan = nullptr)
{
    // The dialog doesn't exist yet when this is called, and the click that opens it returns only
    // after its modal loop ends. So the call must come before the click, and the timer lives on
    // the heap to outlast this function. It fires inside the nested event loop. Whatever AWork
    // captures by reference must live until the dialog has closed.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, AWork, ARan] {
        // Only visible widgets count, so a dialog of the same class that was closed but not yet
        // destroyed is passed over. Until one shows, the timer simply tries again 5 ms later.
        T *dialog = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<T *>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        if (!dialog)
            return;
        // Stopped before AWork runs, because AWork usually spins the event loop with qWaitFor and
        // a further tick would start it a second time on the same dialog. The timer is deleted
        // later because this lambda is still running from its signal.
        timer->stop();
        timer->deleteLater();
        // AWork may close the dialog and so let it be destroyed; the QPointer then turns null
        // instead of dangling.
        QPointer<T> guard(dialog);
        AWork(*dialog);
        // Set when AWork returns, which includes the early return of a failed ASSERT inside it. It
        // therefore tells that the dialog appeared, while the checks inside report their own
        // failures.
        if (ARan)
            *ARan = true;
        // A dialog that was just told to save closes only when the server has answered, so it gets
        // up to 3 seconds to go by itself. After that it is rejected, which ends the modal loop
        // and lets the opening click return.
        if (guard && guard->isVisible() && !QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, 3000))
            guard->reject();
    });
    timer->start();
}

// A control of a form by its component name.
template <class T>
T *Child(QObject *AForm, const char *AName)
{
    // The search goes down through all nested children and needs both the object name and the type
    // to match. The check is an EXPECT because gtest's ASSERT can only be used in functions that
    // return void; the name is added to the failure text.
    T *child = AForm->findChild<T *>(QString::fromLatin1(AName));
    EXPECT_NE(child, nullptr) << AName;
    return child;
}

// Does nothing unless KRD_SCREENSHOT_DIR is set, so ordinary runs write no files. The scale factor
// goes into the file name so that runs at different scales don't overwrite each other: "edit-user"
// gives edit-user-x1.png by default and edit-user-x2.png with QT_SCALE_FACTOR=2.
void SaveScreenshot(QWidget *AWidget, const QString &AName)
{
    const QString folder = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    // Lets the event loop run so that pending layout and paint work is done before the widget is
    // grabbed.
    QTest::qWait(100);
    EXPECT_TRUE(AWidget->grab().save(folder + QStringLiteral("/%1-x%2.png").arg(AName, scale)));
}

// Fixture for the tests below. A test usually logs in with Start, opens a screen with OpenUsers or
// OpenGroups, arms OnNextDialog and then clicks a button. It judges the result from three sides:
// the grid models, the server's store and request log, and the messages recorded by FPresenter.
// The server and the presenter come from the base class, so its SetUp must run first and its
// TearDown last.
class UsersScreensTest : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        RegisterClientMenuForm();
        RegisterUserManagementForm();
        RegisterGroupManagementForm();
        FLaunchers = std::make_unique<TDialogLaunchersScope>();
        RegisterDialogLaunchers();
        // The program's languages, as the main window finds them beside the program.
        TTranslationManager::Instance()->LoadDictionary(QStringLiteral(KRD_LANGUAGE_FILE), 1033);
        // The container has to exist before the next line, which dereferences it to register the
        // managers. Both happen before Start builds the main window, whose tabs are reached
        // through GetTDIManager.
        CreateManagerContainer();
        RegisterManagers(*GetManagerContainer());
    }
    void TearDown() override
    {
        // The window is made last, in Start, and goes first, while the launchers, the translations
        // and the server of the base class still exist. In a test that never called Start the
        // pointer is null and the reset does nothing.
        FWindow.reset();   // frees the container
        FLaunchers.reset();
        TTranslationManager::ReleaseInstance();
        TDemoServerTest::TearDown();
    }

    // Logs in through command line arguments instead of the login form. AUser serves as both name
    // and password, so this works only for demo users whose password equals their name:
    // Start("staff") passes /username:staff and /password:staff.
    void Start(const QString &AUser = QStringLiteral("admin"))
    {
        const QStringList arguments{QStringLiteral("/server:") + ServerText(), QStringLiteral("/username:") + AUser,
                                    QStringLiteral("/password:") + AUser, QStringLiteral("/autologin"),
                                    QStringLiteral("/ns")};
        FWindow = std::make_unique<TfrmClientMain>(arguments);
        ASSERT_FALSE(FWindow->StartFailed());
        // A fixed size before the first show gives the grids a known area, which the mouse clicks
        // and the height comparison in the tests build on.
        FWindow->resize(1100, 750);
        FWindow->show();
        // Login and the opening of the first tab go on in the event loop after the window is
        // shown. Exactly one open tab is the sign that both are done and that a screen can be
        // opened.
        ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, WaitMs));
    }

    // Opens the user screen by its form number and returns it with its lists loaded. The cast
    // gives null when the manager returns no form or one of another class, so callers check the
    // result before using it.
    TfrmClientUserManageMain *OpenUsers()
    {
        auto *screen = qobject_cast<TfrmClientUserManageMain *>(GetTDIManager()->OpenFormByID(13, false));
        if (screen)
            WaitForUsers(screen);
        return screen;
    }
    // Counterpart of OpenUsers for the group screen: null when the form is of another class,
    // otherwise returned once no refresh is pending, so that the model can be compared with the
    // store at once.
    TfrmClientGroupManageMain *OpenGroups()
    {
        auto *screen = qobject_cast<TfrmClientGroupManageMain *>(GetTDIManager()->OpenFormByID(15, false));
        if (screen) {
            EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->PendingRefreshes() == 0; }, WaitMs));
        }
        return screen;
    }
    // Waits until the screen has no list request outstanding. Needed after anything that makes the
    // screen read its users again, since the model may hold the old rows until then. A timeout is
    // recorded as a failure but doesn't end the test.
    static void WaitForUsers(TfrmClientUserManageMain *AScreen)
    {
        EXPECT_TRUE(QTest::qWaitFor([AScreen] { return AScreen->PendingRefreshes() == 0; }, WaitMs));
    }

    // The user names a grid shows, in the grid's order.
    static QStringList Names(TfrmClientUserManageMain *AScreen, TfrmClientUserManageMain::TUserGrid AGrid)
    {
        // Both grids are views on the one UsersModel, each through its own proxy. Proxy rows
        // therefore have to be mapped back to source rows before the name can be read. The result
        // follows the grid's sorting, so tests that compare contents sort both sides first.
        QStringList names;
        TtvnGridSortProxy *proxy = AScreen->Proxy(AGrid);
        for (int row = 0; row < proxy->rowCount(); ++row)
            names.append(AScreen->UsersModel()->Row(proxy->mapToSource(proxy->index(row, 0)).row()).UserName);
        return names;
    }
    // Finds the row in the shared model, not in a grid, which is the numbering that FocusSourceRow
    // and MapFromSource expect. The name must match exactly, capitals included; -1 means that no
    // such user is loaded.
    static int SourceRowOf(TfrmClientUserManageMain *AScreen, const QString &AUserName)
    {
        for (int row = 0; row < AScreen->UsersModel()->RowCount(); ++row)
            if (AScreen->UsersModel()->Row(row).UserName == AUserName)
                return row;
        return -1;
    }
    // Clicks the row of a user in a grid, as the user does.
    static void ClickUser(TfrmClientUserManageMain *AScreen, const char *AGrid, const QString &AUserName)
    {
        // Goes through real mouse handling, where FocusSourceRow sets the focus directly. The
        // mapped index is invalid when the user belongs to the other grid or is filtered out. The
        // row is scrolled into view first, because a click at the rectangle of a row outside the
        // viewport would not reach it.
        auto *grid = Child<TtvnGridView>(AScreen, AGrid);
        const int source = SourceRowOf(AScreen, AUserName);
        ASSERT_GE(source, 0);
        const QModelIndex index = grid->MapFromSource(AScreen->UsersModel()->index(source, 0));
        ASSERT_TRUE(index.isValid());
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    // Returned by value, so the array is a snapshot: a save made afterwards doesn't show in it and
    // the store has to be asked again. StoredUser works the same way, and the tests take an empty
    // object from it to mean that the user doesn't exist.
    QJsonArray Store(const QString &AName) { return FServer->Server().Store().Array(AName); }
    QJsonObject StoredUser(const QString &AUserName) { return FServer->Server().Store().FindUser(AUserName); }

    std::unique_ptr<TDialogLaunchersScope> FLaunchers;
    std::unique_ptr<TfrmClientMain> FWindow;
};

// ---- users ----------------------------------------------------------------------------------

TEST_F(UsersScreensTest, TheGridsShowTheDemoWorldsUsers)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetTDIManager()->GetActiveForm(), screen);

    // The expected split is worked out from the store: a FarmID above 0 puts a user in the farm
    // grid. A record without the key reads as 0 and counts as staff.
    QStringList staff;
    QStringList farmers;
    for (const QJsonValue &value : Store(QStringLiteral("users"))) {
        const QJsonObject user = value.toObject();
        (user.value(QStringLiteral("FarmID")).toInteger() > 0 ? farmers : staff)
            .append(user.value(QStringLiteral("UserName")).toString());
    }
    // Without a farm user in the demo world the farm grid comparison would pass on two empty lists
    // and prove nothing.
    ASSERT_FALSE(farmers.isEmpty());
    QStringList shownStaff = Names(screen, TfrmClientUserManageMain::ugUsers);
    QStringList shownFarmers = Names(screen, TfrmClientUserManageMain::ugFarms);
    shownStaff.sort();
    shownFarmers.sort();
    staff.sort();
    farmers.sort();
    EXPECT_EQ(shownStaff, staff);
    EXPECT_EQ(shownFarmers, farmers);
    // No row focused at first.
    EXPECT_EQ(screen->FocusedRow(TfrmClientUserManageMain::ugUsers), -1);
    EXPECT_EQ(screen->FocusedRow(TfrmClientUserManageMain::ugFarms), -1);

    // Every row against the store: farm, group and language looked up, disabled ones styled.
    TUserGridModel *model = screen->UsersModel();
    // The store keeps the language as a code, while the grid shows the language's own name for
    // itself. The lambda looks that name up by the ISO key "nl" and gives an empty string if the
    // dictionary has no such language, which the check after it catches.
    const QString nativeDutch = [] {
        for (int i = 0; i < GetTranslationManager()->GetLanguageCount(); ++i)
            if (GetTranslationManager()->GetLanguage(i)->ISOKey() == QLatin1String("nl"))
                return GetTranslationManager()->GetLanguage(i)->NativeName;
        return QString();
    }();
    EXPECT_FALSE(nativeDutch.isEmpty());
    int disabled = 0;
    // Runs over the shared model, so staff and farm users are checked in one loop. The trace adds
    // the user's name to any failure inside it.
    for (int row = 0; row < model->RowCount(); ++row) {
        const TUserGridRow &shown = model->Row(row);
        SCOPED_TRACE(shown.UserName.toStdString());
        const QJsonObject user = StoredUser(shown.UserName);
        const QJsonObject group = FServer->Server().Store().Group(user.value(QStringLiteral("GROUPID")).toInteger());
        EXPECT_EQ(shown.GroupName, group.value(QStringLiteral("Name")).toString());
        EXPECT_EQ(shown.Email, user.value(QStringLiteral("Email")).toString());
        if (user.value(QStringLiteral("Language")).toString() == QLatin1String("nl")) {
            EXPECT_EQ(shown.Language, nativeDutch);
        }
        const qint64 farmId = user.value(QStringLiteral("FarmID")).toInteger();
        if (farmId > 0) {
            const QJsonObject farm =
                FServer->Server().Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), double(farmId));
            EXPECT_EQ(shown.FarmName, farm.value(QStringLiteral("name")).toString());
            EXPECT_EQ(shown.FarmUBN, farm.value(QStringLiteral("UBN")).toString());
            EXPECT_FALSE(shown.FarmName.isEmpty());
        } else {
            EXPECT_TRUE(shown.FarmName.isEmpty());
        }
        const QModelIndex index = model->index(row, 0);
        // A record without the Enabled key counts as enabled. For such rows the model must give no
        // colour at all: an empty variant converts to an invalid QColor, which equals QColor().
        const bool enabled = user.value(QStringLiteral("Enabled")).toBool(true);
        if (!enabled)
            ++disabled;
        EXPECT_EQ(model->data(index, Qt::BackgroundRole).value<QColor>(),
                  enabled ? QColor() : DisabledRowBackground());
        EXPECT_EQ(model->data(index, Qt::ForegroundRole).value<QColor>(), enabled ? QColor() : DisabledRowText());
    }
    // Makes sure that the loop really met disabled rows; otherwise the colour checks would have
    // covered only the plain case.
    EXPECT_GE(disabled, 2);   // a staff user and a farm user
    // The farm band shows in the farm grid only.
    const QString farmBand = QStringLiteral("Farm");
    // Both grids show the same model with the same bands, so the farm columns have to be switched
    // off in the staff grid, where they would be empty.
    EXPECT_FALSE(Child<TtvnGridView>(screen, "grdtvUsers")->BandedHeader()->IsBandVisible(farmBand));
    EXPECT_TRUE(Child<TtvnGridView>(screen, "grdtvFarms")->BandedHeader()->IsBandVisible(farmBand));
    SaveScreenshot(FWindow.get(), QStringLiteral("user-management"));
}

TEST_F(UsersScreensTest, TheSearchLooksInNameThenEmailWithoutRegardToCase)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    // One search text with the names expected in each grid. The expected lists must be written in
    // sorted order, because the shown names are sorted before the comparison.
    struct TCase
    {
        QString Typed;
        QStringList Staff;
        QStringList Farmers;
    };
    // "ADM" against admin shows that capitals don't matter. "hoeve" finds zuiderhoeve by name, but
    // farmer doesn't contain it, so that row has to come from the e-mail. "x y" matches nobody and
    // must leave both grids empty.
    const TCase cases[] = {
        {QStringLiteral("ADM"), {QStringLiteral("admin")}, {}},
        {QStringLiteral("LINDE"), {}, {QStringLiteral("farmer")}},   // the e-mail only
        {QStringLiteral("hoeve"), {}, {QStringLiteral("farmer"), QStringLiteral("zuiderhoeve")}},
        {QStringLiteral("x y"), {}, {}},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Typed.toStdString());
        Child<QLineEdit>(screen, "edSearch")->clear();
        QTest::keyClicks(Child<QLineEdit>(screen, "edSearch"), test.Typed);
        // Typing only starts the filter timer, and the filter is applied when it fires. The test
        // first sees the timer running and then waits for it to stop; reading the grids earlier
        // would give the result of the previous text.
        EXPECT_TRUE(screen->ttFilterUsers->isActive());
        EXPECT_FALSE(Child<QToolButton>(screen, "imgClearCloseSearch")->isHidden());
        ASSERT_TRUE(QTest::qWaitFor([screen] { return !screen->ttFilterUsers->isActive(); }, WaitMs));
        QStringList staff = Names(screen, TfrmClientUserManageMain::ugUsers);
        QStringList farmers = Names(screen, TfrmClientUserManageMain::ugFarms);
        staff.sort();
        farmers.sort();
        EXPECT_EQ(staff, test.Staff);
        EXPECT_EQ(farmers, test.Farmers);
    }
    // The clear image empties the box: every user again.
    Child<QToolButton>(screen, "imgClearCloseSearch")->click();
    // The image hides at once, but the full lists come back only after the filter timer has run,
    // hence the wait that follows.
    EXPECT_TRUE(Child<QToolButton>(screen, "imgClearCloseSearch")->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([screen] { return !screen->ttFilterUsers->isActive(); }, WaitMs));
    // A user stands in one of the two grids, never in both, so the two sizes together must give
    // the number of stored users.
    EXPECT_EQ(Names(screen, TfrmClientUserManageMain::ugUsers).size() + Names(screen, TfrmClientUserManageMain::ugFarms).size(),
              Store(QStringLiteral("users")).size());
}

TEST_F(UsersScreensTest, ANewFarmUserIsPostedAndFocusedInTheFarmGridOnly)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    // A staff row is focused before "New": afterwards it must not stay focused as well.
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvUsers")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("staff"))));
    ASSERT_TRUE(Child<QPushButton>(screen, "btnNew")->isEnabled());

    // The ids are read from the store instead of being written here. The second farm and the last
    // company are taken so that a dialog which merely kept the first entry would not pass by
    // accident.
    const QJsonObject farm = Store(QStringLiteral("farms")).at(1).toObject();
    const QJsonObject company = Store(QStringLiteral("companies")).last().toObject();
    const qint64 farmId = farm.value(QStringLiteral("ID")).toInteger();
    const qint64 companyId = company.value(QStringLiteral("ID")).toInteger();
    bool ran = false;
    // Armed before btnNew is clicked, as the click returns only when the dialog has closed. The
    // references captured here stay valid for that reason: the whole lambda runs inside that
    // click.
    OnNextDialog<TfrmEditUser>(
        [&](TfrmEditUser &ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("New User"));
            EXPECT_TRUE(ADialog.btnSave->isEnabled());
            EXPECT_TRUE(Child<QLabel>(&ADialog, "lblModified")->isHidden());
            Child<TcxTextEdit>(&ADialog, "edUserName")->setText(QStringLiteral("bakker"));
            Child<TcxTextEdit>(&ADialog, "edEmail")->setText(QStringLiteral("info@bakker.example"));
            Child<TcxTextEdit>(&ADialog, "edPassword")->setText(QStringLiteral("melk"));
            // The combo boxes carry an id with each item. IndexOfObject turns the id into a
            // position and SetItemIndex selects it, so the test doesn't depend on the order of the
            // lists.
            Child<TcxComboBox>(&ADialog, "cbFarm")->SetItemIndex(Child<TcxComboBox>(&ADialog, "cbFarm")->IndexOfObject(farmId));
            Child<TcxComboBox>(&ADialog, "cbGroups")->SetItemIndex(Child<TcxComboBox>(&ADialog, "cbGroups")->IndexOfObject(4));
            Child<TcxComboBox>(&ADialog, "cbCompany")->SetItemIndex(Child<TcxComboBox>(&ADialog, "cbCompany")->IndexOfObject(companyId));
            // The language is picked by the text the user sees; the posted data below must
            // nevertheless hold the code "nl".
            const int dutch = Child<TcxComboBox>(&ADialog, "cbLanguage")->findText(QStringLiteral("Nederlands"));
            ASSERT_GE(dutch, 0);
            Child<TcxComboBox>(&ADialog, "cbLanguage")->SetItemIndex(dutch);
            // Choosing a group makes the dialog ask the server for that group's rights. The memo
            // can be read only after that answer is in.
            EXPECT_TRUE(QTest::qWaitFor([&] { return ADialog.PendingRequests() == 0; }, WaitMs));
            EXPECT_FALSE(Child<TcxMemo>(&ADialog, "mmGroupRights")->Text().isEmpty());
            SaveScreenshot(&ADialog, QStringLiteral("edit-user-new"));
            ADialog.btnSave->click();
        },
        &ran);
    Child<QPushButton>(screen, "btnNew")->click();
    EXPECT_TRUE(ran);
    WaitForUsers(screen);

    const QList<QJsonObject> posts = FServer->Server().Requests("POST", QStringLiteral("/user"));
    ASSERT_EQ(posts.size(), 1);
    // The log keeps the body as text, so it is parsed again, and the fields are taken from the
    // object under "Data". A body that isn't valid JSON gives an empty object, which fails the
    // checks below.
    const QJsonObject sent =
        QJsonDocument::fromJson(posts[0].value(QStringLiteral("body")).toString().toUtf8()).object().value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(sent.value(QStringLiteral("GROUPID")).toInteger(), 4);
    EXPECT_EQ(sent.value(QStringLiteral("FarmID")).toInteger(), farmId);
    EXPECT_EQ(sent.value(QStringLiteral("OwnCompanyID")).toInteger(), companyId);
    EXPECT_EQ(sent.value(QStringLiteral("Language")).toString(), QStringLiteral("nl"));
    const QJsonObject stored = StoredUser(QStringLiteral("bakker"));
    ASSERT_FALSE(stored.isEmpty());
    // Message boxes don't open in these tests: they land in FPresenter->Records, where text,
    // caption and type can be checked. The list is tested for content first because last() may not
    // be called on an empty one.
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("User saved."));

    // Focused in the farm grid, and only there.
    const int farmRow = screen->FocusedRow(TfrmClientUserManageMain::ugFarms);
    ASSERT_GE(farmRow, 0);
    EXPECT_EQ(screen->UsersModel()->Row(farmRow).Id, stored.value(QStringLiteral("Id")).toInteger());
    EXPECT_EQ(screen->UsersModel()->Row(farmRow).FarmName, farm.value(QStringLiteral("name")).toString());
    // The staff row focused before "New" must have lost its focus in both measures, the source row
    // and the record index.
    EXPECT_EQ(screen->FocusedRow(TfrmClientUserManageMain::ugUsers), -1);
    EXPECT_EQ(screen->RecIndex(TfrmClientUserManageMain::ugUsers), -1);
}

TEST_F(UsersScreensTest, ANewUserIsFocusedInItsGridWhicheverAnswerComesFirst)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    // After a new user the screen reads two user lists, and the order of the answers isn't fixed.
    // The four cases pair each kind of user with each list being late, so that the focus may not
    // depend on which list arrives last.
    struct TCase
    {
        const char *Name;
        bool FarmUser;
        int LateCall;   // which of the two user lists answers late
    };
    const TCase cases[] = {{"late1", true, 1}, {"late2", true, 2}, {"late3", false, 1}, {"late4", false, 2}};
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        // A row of the other grid is focused before "New".
        const QString other = test.FarmUser ? QStringLiteral("admin") : QStringLiteral("farmer");
        ASSERT_TRUE(Child<TtvnGridView>(screen, test.FarmUser ? "grdtvUsers" : "grdtvFarms")
                        ->FocusSourceRow(SourceRowOf(screen, other)));
        qint64 newId = 0;
        // Takes the place of the dialog: the user is put straight into the store and its id handed
        // back through AID, as after a save. It returns false, which is also what
        // TfrmEditUser::Execute returns after a successful save. The lambda refers to variables of
        // this loop pass and is replaced in the next one.
        DialogLaunchers().EditUser = [&](qint32 &AID) {
            TStandInStore &store = FServer->Server().Store();
            newId = store.NextId(QStringLiteral("users"), QStringLiteral("Id"));
            QJsonObject user{{QStringLiteral("Id"), double(newId)},
                             {QStringLiteral("UserName"), QString::fromLatin1(test.Name)},
                             {QStringLiteral("GROUPID"), 4},
                             {QStringLiteral("Enabled"), true}};
            // The presence of a farm decides the grid. Without the key the user belongs to the
            // staff grid, as in the first test.
            if (test.FarmUser)
                user.insert(QStringLiteral("FarmID"), 1);
            store.Upsert(QStringLiteral("users"), QStringLiteral("Id"), user);
            AID = qint32(newId);
            return false;
        };
        // Delays a single answer by 300 ms, the first or the second call to /users as the case
        // says, so the other list overtakes it.
        TStandInFault late;
        late.Verb = "GET";
        late.Path = QStringLiteral("/users");
        late.FirstCall = test.LateCall;
        late.Calls = 1;
        late.DelayMs = 300;
        const int fault = FServer->Server().AddFault(late);
        Child<QPushButton>(screen, "btnNew")->click();
        WaitForUsers(screen);
        // Removed after each pass, so a delay of one case can't carry over into the next one's
        // reading.
        FServer->Server().RemoveFault(fault);

        const auto mine = test.FarmUser ? TfrmClientUserManageMain::ugFarms : TfrmClientUserManageMain::ugUsers;
        const auto others = test.FarmUser ? TfrmClientUserManageMain::ugUsers : TfrmClientUserManageMain::ugFarms;
        // The new user must be focused in its own grid and nothing in the other, although a row
        // there had the focus before. btnEdit being enabled shows that the buttons follow the new
        // focus too.
        const int row = screen->FocusedRow(mine);
        ASSERT_GE(row, 0);
        EXPECT_EQ(screen->UsersModel()->Row(row).Id, newId);
        EXPECT_EQ(screen->FocusedRow(others), -1);
        EXPECT_EQ(screen->RecIndex(others), -1);
        EXPECT_TRUE(Child<QPushButton>(screen, "btnEdit")->isEnabled());
    }
}

TEST_F(UsersScreensTest, SaveWaitsForTheUserAndSendsOnce)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    // With 500 ms between the opening of the dialog and the answer, the test can look at the
    // dialog while it has no record yet.
    TStandInFault delay;
    delay.Verb = "GET";
    delay.Path = QStringLiteral("/user");
    delay.DelayMs = 500;
    FServer->Server().AddFault(delay);
    // Cleared after login and loading, so that the count of posts at the end covers this dialog
    // only.
    FServer->Server().ClearLog();

    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvFarms")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("farmer"))));
    ASSERT_TRUE(Child<QPushButton>(screen, "btnEdit")->isEnabled());
    const QJsonObject before = StoredUser(QStringLiteral("farmer"));
    bool ran = false;
    OnNextDialog<TfrmEditUser>(
        [&](TfrmEditUser &ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Edit User"));
            // Nothing to save or edit before the user is shown.
            EXPECT_FALSE(ADialog.btnSave->isEnabled());
            EXPECT_FALSE(Child<TcxTextEdit>(&ADialog, "edUserName")->isEnabled());
            // A click on a disabled button does nothing. This is the first of three clicks on
            // Save, of which only the one after the record is shown may reach the server.
            ADialog.btnSave->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.RecordShown(); }, WaitMs));
            EXPECT_TRUE(ADialog.btnSave->isEnabled());
            EXPECT_EQ(Child<TcxTextEdit>(&ADialog, "edUserName")->text(), QStringLiteral("farmer"));
            EXPECT_FALSE(Child<QLabel>(&ADialog, "lblModified")->isHidden());
            SaveScreenshot(&ADialog, QStringLiteral("edit-user"));
            ADialog.btnSave->click();
            // Save must go off within the click itself, before the server answers. That is what
            // makes the next click harmless, and the single post counted below confirms it.
            EXPECT_FALSE(ADialog.btnSave->isEnabled());
            ADialog.btnSave->click();
        },
        &ran);
    Child<QPushButton>(screen, "btnEdit")->click();
    EXPECT_TRUE(ran);
    WaitForUsers(screen);
    EXPECT_EQ(FServer->Server().Requests("POST", QStringLiteral("/user")).size(), 1);
    // Saved as it was shown: the stored values came back unchanged.
    const QJsonObject after = StoredUser(QStringLiteral("farmer"));
    for (const QString &key : {QStringLiteral("GROUPID"), QStringLiteral("FarmID"), QStringLiteral("Language"),
                               QStringLiteral("OwnCompanyID"), QStringLiteral("Email"), QStringLiteral("Password")})
        EXPECT_EQ(after.value(key), before.value(key)) << key.toStdString();
}

TEST_F(UsersScreensTest, StoredValuesTheListsDoNotOfferAreKept)
{
    // A farm, language and company that the dialog's lists do not offer.
    QJsonObject farmer = StoredUser(QStringLiteral("farmer"));
    // Changed before Start, so the screen reads these values at its first load. The lists have no
    // entry for them, and the combo boxes then show no selection rather than some other entry.
    farmer.insert(QStringLiteral("FarmID"), 99);
    farmer.insert(QStringLiteral("Language"), QStringLiteral("de"));
    farmer.insert(QStringLiteral("OwnCompanyID"), 77);
    FServer->Server().Store().Upsert(QStringLiteral("users"), QStringLiteral("Id"), farmer);
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvFarms")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("farmer"))));
    OnNextDialog<TfrmEditUser>([&](TfrmEditUser &ADialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.RecordShown(); }, WaitMs));
        EXPECT_EQ(Child<TcxComboBox>(&ADialog, "cbFarm")->currentIndex(), -1);
        EXPECT_EQ(Child<TcxComboBox>(&ADialog, "cbLanguage")->currentIndex(), -1);
        EXPECT_EQ(Child<TcxComboBox>(&ADialog, "cbCompany")->currentIndex(), -1);
        // The company is picked: that one is sent.
        Child<TcxComboBox>(&ADialog, "cbCompany")->SetItemIndex(Child<TcxComboBox>(&ADialog, "cbCompany")->IndexOfObject(1));
        ADialog.btnSave->click();
    });
    Child<QPushButton>(screen, "btnEdit")->click();
    WaitForUsers(screen);
    const QJsonObject stored = StoredUser(QStringLiteral("farmer"));
    // Farm and language were not touched, so the save must bring back 99 and "de" even though
    // their boxes were empty. An empty box alone thus doesn't mean "cleared"; the next test shows
    // the opposite case, where the user clears it. The company was picked, so 77 gives way to 1.
    EXPECT_EQ(stored.value(QStringLiteral("FarmID")).toInteger(), 99);
    EXPECT_EQ(stored.value(QStringLiteral("Language")).toString(), QStringLiteral("de"));
    EXPECT_EQ(stored.value(QStringLiteral("OwnCompanyID")).toInteger(), 1);
    EXPECT_EQ(stored.value(QStringLiteral("GROUPID")).toInteger(), farmer.value(QStringLiteral("GROUPID")).toInteger());
}

// A farm user becomes a staff user: the farm is cleared with Delete, the company with
// Backspace, and the save sends neither.
TEST_F(UsersScreensTest, FarmAndCompanyAreClearedByKeys)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    const QJsonObject before = StoredUser(QStringLiteral("farmer"));
    // The user must have both values to begin with, or clearing them would show nothing.
    ASSERT_GT(before.value(QStringLiteral("FarmID")).toInteger(), 0);
    ASSERT_GT(before.value(QStringLiteral("OwnCompanyID")).toInteger(), 0);
    ClickUser(screen, "grdtvFarms", QStringLiteral("farmer"));
    ASSERT_TRUE(Child<QPushButton>(screen, "btnEdit")->isEnabled());
    bool ran = false;
    OnNextDialog<TfrmEditUser>(
        [&](TfrmEditUser &ADialog) {
            // Waits for the requests as well as for the record, so that no late answer can change
            // the dialog while keys are being sent.
            ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.RecordShown() && ADialog.PendingRequests() == 0; }, WaitMs));
            auto *farm = Child<TcxComboBox>(&ADialog, "cbFarm");
            auto *company = Child<TcxComboBox>(&ADialog, "cbCompany");
            EXPECT_FALSE(farm->currentText().isEmpty());
            EXPECT_FALSE(company->currentText().isEmpty());
            // The lists offer an empty item first.
            EXPECT_TRUE(farm->itemText(0).isEmpty());
            EXPECT_TRUE(company->itemText(0).isEmpty());
            // The click puts the focus in the e-mail box, and four Tabs must lead from there to
            // the farm box. The focused widget is asked for again at each key because the previous
            // Tab has moved it. This also pins down the tab order of the dialog.
            QTest::mouseClick(Child<TcxTextEdit>(&ADialog, "edEmail"), Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);   // Language
            for (int i = 0; i < 3; ++i)                                   // Enabled, Password, Farm
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), farm);
            QTest::keyClick(farm, Qt::Key_Delete);
            EXPECT_TRUE(farm->currentText().isEmpty());
            company->setFocus();
            QTest::keyClick(company, Qt::Key_Backspace);
            EXPECT_TRUE(company->currentText().isEmpty());
            QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
        },
        &ran);
    QTest::mouseClick(Child<QPushButton>(screen, "btnEdit"), Qt::LeftButton);
    EXPECT_TRUE(ran);
    WaitForUsers(screen);

    const QList<QJsonObject> posts = FServer->Server().Requests("POST", QStringLiteral("/user"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject sent =
        QJsonDocument::fromJson(posts[0].value(QStringLiteral("body")).toString().toUtf8()).object().value(QStringLiteral("Data")).toObject();
    // isDouble is false both when the key is absent and when its value is null, so either way of
    // sending "no farm" is accepted. The body is printed on failure to show which one was sent.
    EXPECT_FALSE(sent.value(QStringLiteral("FarmID")).isDouble()) << posts[0].value(QStringLiteral("body")).toString().toStdString();
    EXPECT_FALSE(sent.value(QStringLiteral("OwnCompanyID")).isDouble());
    EXPECT_EQ(sent.value(QStringLiteral("GROUPID")).toInteger(), before.value(QStringLiteral("GROUPID")).toInteger());
    const QJsonObject after = StoredUser(QStringLiteral("farmer"));
    // The saved record must have lost the keys altogether. That is what moves the user to the
    // staff grid, where the next lines look for him.
    EXPECT_FALSE(after.contains(QStringLiteral("FarmID")));
    EXPECT_FALSE(after.contains(QStringLiteral("OwnCompanyID")));
    // Now a staff user.
    EXPECT_TRUE(Names(screen, TfrmClientUserManageMain::ugUsers).contains(QStringLiteral("farmer")));
    EXPECT_FALSE(Names(screen, TfrmClientUserManageMain::ugFarms).contains(QStringLiteral("farmer")));
}

// A refusal is shown and keeps the input; an answer of another kind than OK or error (a
// warning) shows nothing and closes nothing; OK shows its message as information.
TEST_F(UsersScreensTest, OnlyOKSavesAndOnlyOKAndErrorAreShown)
{
    Start();
    // The HTTP status is 200 in both prepared answers, so only Kind decides what the dialog does.
    // Three saves follow: the first gets Kind 4 and is shown as an error, the second gets Kind 1
    // and shows nothing, and the third is answered by the server itself.
    const QJsonObject refused{{QStringLiteral("Kind"), 4}, {QStringLiteral("Message"), QStringLiteral("Not now.")}};
    TStandInFault first = TStandInFault::StatusJson("POST", QStringLiteral("/user"), 200, refused);
    // Limited to one call; otherwise the later saves in this test would be refused as well.
    first.Calls = 1;
    FServer->Server().AddFault(first);
    qint32 id = 0;
    OnNextDialog<TfrmEditUser>([&](TfrmEditUser &ADialog) {
        QTest::keyClicks(Child<TcxTextEdit>(&ADialog, "edUserName"), QStringLiteral("jansen"));
        QTest::keyClicks(Child<TcxTextEdit>(&ADialog, "edPassword"), QStringLiteral("kaas"));
        auto *groups = Child<TcxComboBox>(&ADialog, "cbGroups");
        groups->setFocus();
        QTest::keyClick(groups, Qt::Key_Down);
        ASSERT_GE(groups->currentIndex(), 0);
        QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
        // Saving() stays true until the answer has been handled. Only then can the test tell
        // whether the dialog stayed open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ADialog.Saving(); }, WaitMs));
        EXPECT_TRUE(ADialog.isVisible());
        EXPECT_TRUE(ADialog.btnSave->isEnabled());
        EXPECT_EQ(Child<TcxTextEdit>(&ADialog, "edUserName")->text(), QStringLiteral("jansen"));
        ASSERT_EQ(FPresenter->Records.size(), 1);
        EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("Not now."));
        EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtError);

        // The warning carries an id of 42. The dialog stays open, and at the end the caller's id
        // must be that of the stored user, so this one may not be left standing.
        const QJsonObject warned{{QStringLiteral("Kind"), 1},
                                 {QStringLiteral("Message"), QStringLiteral("Saved; the e-mail is missing.")},
                                 {QStringLiteral("Data"), QJsonObject{{QStringLiteral("Id"), 42}}}};
        TStandInFault second = TStandInFault::StatusJson("POST", QStringLiteral("/user"), 200, warned);
        second.Calls = 1;
        FServer->Server().AddFault(second);
        QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ADialog.Saving(); }, WaitMs));
        EXPECT_TRUE(ADialog.isVisible());
        EXPECT_EQ(FPresenter->Records.size(), 1);

        // The server's own answer: OK, the id taken, the dialog closed.
        QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
    });
    // Returns only after the whole exchange above. The result is false although the user was
    // saved, so success is judged by the id handed back and by the store.
    EXPECT_FALSE(TfrmEditUser::Execute(id));
    const QJsonObject stored = StoredUser(QStringLiteral("jansen"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(id, stored.value(QStringLiteral("Id")).toInteger());
    // Three answers but two messages: the error and the final OK. The warning in between left no
    // trace.
    ASSERT_EQ(FPresenter->Records.size(), 2);
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("User saved."));
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtInformation);
}

TEST_F(UsersScreensTest, AFailedLoadKeepsSaveOff)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    // No limit on the calls, so the user can't be loaded however often the dialog asks.
    FServer->Server().AddFault(TStandInFault::StatusJson("GET", QStringLiteral("/user"), 404, QJsonObject()));
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvUsers")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("viewer"))));
    FServer->Server().ClearLog();
    OnNextDialog<TfrmEditUser>([&](TfrmEditUser &ADialog) {
        // Waits for the requests to end and not for RecordShown, which stays false after a failed
        // load and would only run into the time limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.PendingRequests() == 0; }, WaitMs));
        EXPECT_FALSE(ADialog.RecordShown());
        EXPECT_FALSE(ADialog.btnSave->isEnabled());
        // Called directly, past the disabled button, to show that SaveUser itself refuses without
        // a loaded record. Otherwise the values of an empty dialog could replace those of the
        // stored user.
        ADialog.SaveUser();
        ADialog.reject();
    });
    Child<QPushButton>(screen, "btnEdit")->click();
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("The user could not be loaded."));
    EXPECT_EQ(FServer->Server().Requests("POST", QStringLiteral("/user")).size(), 0);
}

TEST_F(UsersScreensTest, TheMemoShowsTheRightsOfTheGroupChosenLast)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    // The first group answer (the user's own group) comes late.
    TStandInFault delay;
    // Sets up a race: the rights of the user's own group take 500 ms, while those of the group
    // chosen next come at once. The older answer then arrives last and must not overwrite the
    // memo.
    delay.Verb = "GET";
    delay.Path = QStringLiteral("/group");
    delay.DelayMs = 500;
    delay.Calls = 1;
    FServer->Server().AddFault(delay);
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvFarms")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("farmer"))));

    QString memo;
    OnNextDialog<TfrmEditUser>([&](TfrmEditUser &ADialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.RecordShown(); }, WaitMs));
        EXPECT_EQ(Child<TcxComboBox>(&ADialog, "cbGroups")->ItemObject(Child<TcxComboBox>(&ADialog, "cbGroups")->currentIndex()),
                  StoredUser(QStringLiteral("farmer")).value(QStringLiteral("GROUPID")).toInteger());
        Child<TcxComboBox>(&ADialog, "cbGroups")->SetItemIndex(Child<TcxComboBox>(&ADialog, "cbGroups")->IndexOfObject(1));
        // Waits for both answers, the late one included. Reading the memo earlier would miss the
        // moment at which it could be overwritten.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.PendingRequests() == 0; }, WaitMs));
        memo = Child<TcxMemo>(&ADialog, "mmGroupRights")->Text();
        ADialog.reject();
    });
    Child<QPushButton>(screen, "btnEdit")->click();
    // Two requests must have been made, or there was no race to test.
    EXPECT_GE(FServer->Server().Requests("GET", QStringLiteral("/group")).size(), 2);
    const QStringList lines = memo.split(QLatin1Char('\n'));
    // The expected lines come from group 1, the one chosen last. With three rights the memo would
    // have five lines: the headings " Users:" and " Farms:" and one line for each right, indented
    // more deeply.
    const QJsonArray rights = FServer->Server().Store().Group(1).value(QStringLiteral("Rights")).toArray();
    // Two headings, each right on a line of its own under them.
    EXPECT_EQ(lines.size(), rights.size() + 2) << memo.toStdString();
    EXPECT_EQ(lines.value(0), QStringLiteral(" Users:"));
    EXPECT_TRUE(lines.contains(QStringLiteral(" Farms:")));
    EXPECT_EQ(lines.value(1), QStringLiteral("       Users"));
    EXPECT_EQ(lines.last(), QStringLiteral("       View KRD"));
}

TEST_F(UsersScreensTest, DeletingOneselfShowsTheServersError)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvUsers")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("admin"))));
    ASSERT_TRUE(Child<QPushButton>(screen, "btnDelete")->isEnabled());
    // The answer is queued before the click because the question is asked, and answered from this
    // queue, during the click.
    FPresenter->Answers.push_back(mrOk);
    Child<QPushButton>(screen, "btnDelete")->click();
    // The first record is the question and the second the server's reply, which comes later
    // through the event loop; hence the wait for two.
    ASSERT_TRUE(QTest::qWaitFor([this] { return FPresenter->Records.size() >= 2; }, WaitMs));
    EXPECT_EQ(FPresenter->Records[0].Caption, QStringLiteral("User"));
    EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Are you sure you want to delete this user!"));
    EXPECT_EQ(FPresenter->Records[0].Request.DlgType, mtConfirmation);
    EXPECT_EQ(FPresenter->Records[1].Text, QStringLiteral("You cannot delete your own account."));
    EXPECT_EQ(FPresenter->Records[1].Request.DlgType, mtError);
    EXPECT_FALSE(StoredUser(QStringLiteral("admin")).isEmpty());

    // Another user goes, and both grids are read again.
    FPresenter->Records.clear();
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvFarms")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("zuiderhoeve"))));
    FPresenter->Answers.push_back(mrOk);
    Child<QPushButton>(screen, "btnDelete")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return FPresenter->Records.size() >= 2; }, WaitMs));
    // The caption tells which grid the deletion came from: "User" for the staff grid above, "Farm
    // user" here.
    EXPECT_EQ(FPresenter->Records[0].Caption, QStringLiteral("Farm user"));
    EXPECT_EQ(FPresenter->Records[1].Text, QStringLiteral("User deleted."));
    WaitForUsers(screen);
    EXPECT_FALSE(Names(screen, TfrmClientUserManageMain::ugFarms).contains(QStringLiteral("zuiderhoeve")));
}

TEST_F(UsersScreensTest, StaffMayNotCreateEditOrDelete)
{
    Start(QStringLiteral("staff"));
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(Child<QPushButton>(screen, "btnNew")->isEnabled());
    // A row is focused so that the buttons can't be off merely for want of one. The next line
    // confirms that a real user has the focus, which leaves the missing right as the reason.
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvUsers")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("viewer"))));
    EXPECT_GT(screen->FocusedId(TfrmClientUserManageMain::ugUsers), 0);
    EXPECT_FALSE(Child<QPushButton>(screen, "btnEdit")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(screen, "btnDelete")->isEnabled());
    bool opened = false;
    // Records any attempt to open the dialog. The handlers are then called directly, past the
    // disabled buttons, to show that they check the right themselves.
    DialogLaunchers().EditUser = [&opened](qint32 &) { return opened = true; };
    screen->EditClick();
    screen->NewClick();
    EXPECT_FALSE(opened);
}

TEST_F(UsersScreensTest, EachButtonFollowsItsOwnRight)
{
    // koda's group may create (11) and change any user (14) but not delete any (15).
    Start(QStringLiteral("koda"));
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(Child<QPushButton>(screen, "btnNew")->isEnabled());
    // The right to edit alone isn't enough: the button stays off until a row is focused, as the
    // check two lines further on shows.
    EXPECT_FALSE(Child<QPushButton>(screen, "btnEdit")->isEnabled());
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvFarms")->FocusSourceRow(SourceRowOf(screen, QStringLiteral("vandijk"))));
    EXPECT_TRUE(Child<QPushButton>(screen, "btnEdit")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(screen, "btnDelete")->isEnabled());
    // Without a focused row nothing is edited.
    Child<QLineEdit>(screen, "edSearch")->setText(QStringLiteral("v"));
    ASSERT_TRUE(QTest::qWaitFor([screen] { return !screen->ttFilterUsers->isActive(); }, WaitMs));
    // The name vandijk contains "v", so the row still passes the filter. The focus is therefore
    // dropped by the filtering and not because the row went away.
    EXPECT_EQ(screen->FocusedRow(TfrmClientUserManageMain::ugFarms), -1);
    EXPECT_FALSE(Child<QPushButton>(screen, "btnEdit")->isEnabled());
}

TEST_F(UsersScreensTest, TheUpImageGivesTheFarmGridTheScreen)
{
    Start();
    TfrmClientUserManageMain *screen = OpenUsers();
    ASSERT_NE(screen, nullptr);
    // Gives the staff grid a focused row, so that its loss further down can be seen.
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvUsers")->FocusSourceRow(0));
    const int farmGridHeight = Child<TtvnGridView>(screen, "grdtvFarms")->height();
    Child<QToolButton>(screen, "imgUp")->click();
    // Lets the layout settle, since the new height is compared below.
    QTest::qWait(50);
    EXPECT_TRUE(Child<QWidget>(screen, "upnlUsers")->isHidden());
    EXPECT_TRUE(Child<QToolButton>(screen, "imgUp")->isHidden());
    EXPECT_FALSE(Child<QToolButton>(screen, "imgDown")->isHidden());
    // The search panel normally sits in the staff panel, which is hidden now. It has to move to
    // the farm panel, or the search box would vanish with it.
    EXPECT_EQ(Child<QWidget>(screen, "pnlSearch")->parentWidget(), Child<QWidget>(screen, "pnlFarms"));
    // No user may stay focused in a grid that can't be seen, as the edit and delete buttons act on
    // the focused row.
    EXPECT_EQ(screen->FocusedRow(TfrmClientUserManageMain::ugUsers), -1);
    EXPECT_GT(Child<TtvnGridView>(screen, "grdtvFarms")->height(), farmGridHeight);
    Child<QToolButton>(screen, "imgDown")->click();
    QTest::qWait(50);
    EXPECT_FALSE(Child<QWidget>(screen, "upnlUsers")->isHidden());
    EXPECT_EQ(Child<QWidget>(screen, "pnlSearch")->parentWidget(), Child<QWidget>(screen, "upnlUsers"));
}

// ---- groups ---------------------------------------------------------------------------------

TEST_F(UsersScreensTest, TheGroupGridMarksEachRightOfEachGroup)
{
    Start();
    TfrmClientGroupManageMain *screen = OpenGroups();
    ASSERT_NE(screen, nullptr);
    TGroupGridModel *model = screen->GroupsModel();
    const QJsonArray groups = Store(QStringLiteral("groups"));
    // The rows are compared with the store by position below, so the model must hold the groups in
    // stored order and in the same number.
    ASSERT_EQ(model->RowCount(), groups.size());
    const QList<int> codes{10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 101, 102, 103, 104};
    for (int row = 0; row < model->RowCount(); ++row) {
        const QJsonObject group = groups.at(row).toObject();
        SCOPED_TRACE(group.value(QStringLiteral("Name")).toString().toStdString());
        EXPECT_EQ(model->Row(row).Name, group.value(QStringLiteral("Name")).toString());
        const QJsonArray rights = group.value(QStringLiteral("Rights")).toArray();
        for (int code : codes) {
            const int column = model->ColumnOfItemCode(code);
            ASSERT_GE(column, 0) << code;
            // The bands of the grid split at 20: code 17 stands under "Users rights", code 20
            // under "Farms rights". The edit dialog splits its lists at 30 instead, so a code such
            // as 21 would be a farm right here and a user right there.
            EXPECT_EQ(model->Column(column).Band, code < 20 ? QStringLiteral("Users rights") : QStringLiteral("Farms rights"));
            // A right the group lacks must give an empty cell, which reads as an empty string.
            EXPECT_EQ(model->data(model->index(row, column)).toString(),
                      rights.contains(code) ? TGroupGridModel::RightMark() : QString())
                << code;
        }
    }
    // The search: capitals find small letters; a name without the text as one run is out.
    QTest::keyClicks(Child<QLineEdit>(screen, "edSearch"), QStringLiteral("STAFF"));
    // Read straight after typing: unlike on the user screen, no filter timer is waited for here.
    // Both names contain "staff", one of them with a small letter.
    QStringList shown;
    for (int row = 0; row < screen->Proxy()->rowCount(); ++row)
        shown.append(model->Row(screen->Proxy()->mapToSource(screen->Proxy()->index(row, 0)).row()).Name);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("KODA staff"), QStringLiteral("Staff")}));
    Child<QToolButton>(screen, "imgClearCloseSearch")->click();
    EXPECT_EQ(screen->Proxy()->rowCount(), groups.size());
    SaveScreenshot(FWindow.get(), QStringLiteral("group-management"));
}

TEST_F(UsersScreensTest, UncheckingEveryRightStoresNoneAndKeepsTheCapabilities)
{
    Start();
    TfrmClientGroupManageMain *screen = OpenGroups();
    ASSERT_NE(screen, nullptr);
    // Kept to compare with the stored group after the save. It must not be empty, or its survival
    // would mean nothing.
    const QJsonArray capabilities = FServer->Server().Store().Group(2).value(QStringLiteral("Capabilities")).toArray();
    ASSERT_FALSE(capabilities.isEmpty());
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvGroups")->FocusSourceRow(screen->GroupsModel()->FindRow(TGroupGridModel::icId, Variant(qint64(2)))));
    ASSERT_TRUE(Child<QPushButton>(screen, "btnEdit")->isEnabled());
    // The group comes late: nothing may be saved before it is shown.
    TStandInFault delay;
    // Delays only the first answer for a single group, so the checks on the disabled controls run
    // before the record is there.
    delay.Verb = "GET";
    delay.Path = QStringLiteral("/group");
    delay.DelayMs = 400;
    delay.Calls = 1;
    FServer->Server().AddFault(delay);
    bool ran = false;
    OnNextDialog<TfrmEditGroup>(
        [&](TfrmEditGroup &ADialog) {
            EXPECT_FALSE(ADialog.btnSave->isEnabled());
            EXPECT_FALSE(Child<QListWidget>(&ADialog, "chlUserRights")->isEnabled());
            EXPECT_FALSE(Child<TcxTextEdit>(&ADialog, "edGroupName")->isEnabled());
            ADialog.btnSave->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.RecordShown(); }, WaitMs));
            ASSERT_TRUE(ADialog.btnSave->isEnabled());
            EXPECT_EQ(Child<TcxTextEdit>(&ADialog, "edGroupName")->text(), QStringLiteral("Staff"));
            // Codes below 30 are user rights.
            for (QListWidget *list : {Child<QListWidget>(&ADialog, "chlUserRights"), Child<QListWidget>(&ADialog, "chlFarmRights")})
                for (int i = 0; i < list->count(); ++i)
                    EXPECT_EQ(list->item(i)->data(Qt::UserRole).toLongLong() < 30, list == Child<QListWidget>(&ADialog, "chlUserRights"));
            // Some right must be ticked at first, so that the empty list sent later is the result
            // of the unchecking.
            EXPECT_FALSE(TfrmEditGroup::CheckedTags(Child<QListWidget>(&ADialog, "chlUserRights")).empty());
            SaveScreenshot(&ADialog, QStringLiteral("edit-group"));
            // The thumb is drawn where the list stands: at the top, then at the bottom.
            // Kept to a few rows (as on a small screen), the long list scrolls.
            QListWidget *userRights = Child<QListWidget>(&ADialog, "chlUserRights");
            QScrollBar *bar = userRights->verticalScrollBar();
            // Five rows high at most, so the list no longer fits. The scroll bar gets its range
            // only after the layout has run, which the next line waits for.
            userRights->setMaximumHeight(userRights->sizeHintForRow(0) * 5);
            ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0 && bar->isVisible(); }, WaitMs));
            for (const bool atEnd : {false, true}) {
                bar->setValue(atEnd ? bar->maximum() : bar->minimum());
                const QImage image = bar->grab().toImage();
                // The centre of the dark run along the middle, arrow buttons left out.
                const int arrows = image.width() + 2;
                // The thumb is found as the average height of the dark pixels in the middle
                // column. With dark pixels from 20 to 39 in a bar 100 high, the sum is 590 and the
                // count 20, giving 29, which lies in the upper half.
                int sum = 0;
                int count = 0;
                for (int y = arrows; y < image.height() - arrows; ++y)
                    if (qGray(image.pixel(image.width() / 2, y)) < 180) {
                        sum += y;
                        ++count;
                    }
                // Fewer dark pixels than this would mean that no thumb was drawn. It also keeps
                // the count from being 0 in the division below.
                ASSERT_GT(count, 4);
                EXPECT_EQ(sum / count < image.height() / 2, !atEnd) << sum / count;
            }
            bar->setValue(0);
            TfrmEditGroup::SetCheckedTags(Child<QListWidget>(&ADialog, "chlUserRights"), {});
            TfrmEditGroup::SetCheckedTags(Child<QListWidget>(&ADialog, "chlFarmRights"), {});
            // The second click must find Save already off, so only one post is counted below.
            ADialog.btnSave->click();
            ADialog.btnSave->click();
        },
        &ran);
    Child<QPushButton>(screen, "btnEdit")->click();
    EXPECT_TRUE(ran);
    ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->PendingRefreshes() == 0; }, WaitMs));
    const QList<QJsonObject> posts = FServer->Server().Requests("POST", QStringLiteral("/group"));
    ASSERT_EQ(posts.size(), 1);
    // No right is sent, and no capability either.
    const QJsonObject sent = QJsonDocument::fromJson(posts[0].value(QStringLiteral("body")).toString().toUtf8())
                                 .object().value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(sent.value(QStringLiteral("ID")).toInteger(), 2);
    EXPECT_TRUE(sent.value(QStringLiteral("Rights")).toArray().isEmpty());
    // The two lists are treated differently: an empty Rights list is sent and replaces the stored
    // one, while Capabilities are left out of the post and keep their stored value.
    EXPECT_FALSE(sent.contains(QStringLiteral("Capabilities")));
    const QJsonObject stored = FServer->Server().Store().Group(2);
    EXPECT_TRUE(stored.value(QStringLiteral("Rights")).toArray().isEmpty());
    EXPECT_EQ(stored.value(QStringLiteral("Capabilities")).toArray(), capabilities);
    // Looked up again by id, since the refresh after the save may have put the rows in other
    // places.
    const int row = screen->GroupsModel()->FindRow(TGroupGridModel::icId, Variant(qint64(2)));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(screen->GroupsModel()->Row(row).Rights.isEmpty());
}

TEST_F(UsersScreensTest, WithoutTheRightCodesAGroupIsNotSaved)
{
    Start();
    // Without the codes the dialog has no rights to list, so nothing could be ticked and a save
    // would look like the removal of all rights, as in the test before. That is why saving has to
    // stay off here even though the group itself loads.
    FServer->Server().AddFault(TStandInFault::StatusJson("GET", QStringLiteral("/groups/codes"), 500, QJsonObject()));
    qint32 id = 2;
    OnNextDialog<TfrmEditGroup>([&](TfrmEditGroup &ADialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.RecordShown(); }, WaitMs));
        EXPECT_FALSE(ADialog.CodesLoaded());
        EXPECT_EQ(Child<QListWidget>(&ADialog, "chlUserRights")->count(), 0);
        EXPECT_FALSE(Child<QListWidget>(&ADialog, "chlUserRights")->isEnabled());
        EXPECT_FALSE(ADialog.btnSave->isEnabled());
        // Called past the disabled button; Saving() staying false shows that no request was begun.
        ADialog.SaveGroup();
        EXPECT_FALSE(ADialog.Saving());
        ADialog.reject();
    });
    TfrmEditGroup::Execute(id);
    EXPECT_EQ(id, 2);
    EXPECT_TRUE(FServer->Server().Requests("POST", QStringLiteral("/group")).isEmpty());
    EXPECT_FALSE(FServer->Server().Store().Group(2).value(QStringLiteral("Rights")).toArray().isEmpty());
}

TEST_F(UsersScreensTest, AGroupWithUsersIsNotDeleted)
{
    Start();
    TfrmClientGroupManageMain *screen = OpenGroups();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Child<TtvnGridView>(screen, "grdtvGroups")->FocusSourceRow(screen->GroupsModel()->FindRow(TGroupGridModel::icId, Variant(qint64(4)))));
    // Confirms the question, so it is the server and not the user that stops the deletion.
    FPresenter->Answers.push_back(mrOk);
    Child<QPushButton>(screen, "btnDelete")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return FPresenter->Records.size() >= 2; }, WaitMs));
    EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Are you sure you want to delete this group!"));
    EXPECT_EQ(FPresenter->Records[1].Text, QStringLiteral("The group still has users."));
    EXPECT_EQ(FPresenter->Records[1].Request.DlgType, mtError);
    EXPECT_FALSE(FServer->Server().Store().Group(4).isEmpty());
}

// Answers of a kind other than OK or error show nothing: the group dialog stays open and a
// delete leaves the grid as it was.
TEST_F(UsersScreensTest, GroupAnswersOfOtherKindsShowNothing)
{
    Start();
    TfrmClientGroupManageMain *screen = OpenGroups();
    ASSERT_NE(screen, nullptr);
    auto *grid = Child<TtvnGridView>(screen, "grdtvGroups");
    // Clicks a group by its id. It waits for pending refreshes first, because a refresh may
    // replace the rows between finding the index and clicking on it.
    const auto clickGroup = [&](qint64 AId) {
        ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->PendingRefreshes() == 0; }, WaitMs));
        const QModelIndex index =
            grid->MapFromSource(screen->GroupsModel()->index(screen->GroupsModel()->FindRow(TGroupGridModel::icId, Variant(AId)), 0));
        ASSERT_TRUE(index.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    };
    for (int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        FPresenter->Records.clear();
        const QJsonObject answer{{QStringLiteral("Kind"), kind}, {QStringLiteral("Message"), QStringLiteral("Look again.")},
                                 {QStringLiteral("Data"), QJsonObject{{QStringLiteral("ID"), 2}}}};
        TStandInFault save = TStandInFault::StatusJson("POST", QStringLiteral("/group"), 200, answer);
        save.Calls = 1;
        const int saveFault = FServer->Server().AddFault(save);
        clickGroup(2);
        // Starts as false, so the check after the click also fails when the dialog never opened.
        bool stayed = false;
        OnNextDialog<TfrmEditGroup>([&](TfrmEditGroup &ADialog) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.RecordShown(); }, WaitMs));
            QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ADialog.Saving(); }, WaitMs));
            stayed = ADialog.isVisible();
            QTest::mouseClick(ADialog.btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(screen, "btnEdit"), Qt::LeftButton);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(FPresenter->Records.isEmpty());
        FServer->Server().RemoveFault(saveFault);

        TStandInFault remove = TStandInFault::StatusJson("DELETE", QStringLiteral("/group"), 200, answer);
        remove.Calls = 1;
        const int removeFault = FServer->Server().AddFault(remove);
        clickGroup(2);
        // Counted after clickGroup has waited for the pending refreshes, so any higher number
        // later on comes from this deletion.
        const int refreshes = FServer->Server().Requests("GET", QStringLiteral("/groups")).size();
        FPresenter->Answers.push_back(mrOk);
        QTest::mouseClick(Child<QPushButton>(screen, "btnDelete"), Qt::LeftButton);
        // The log isn't cleared between passes and each pass sends one DELETE. The kinds run 1, 2,
        // 3, so the total after a pass equals its kind.
        ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Server().Requests("DELETE", QStringLiteral("/group")).size() == kind; }, WaitMs));
        // There is no event to wait for when nothing is to happen, so the answer gets 200 ms to
        // arrive and show a wrong reaction.
        QTest::qWait(200);
        ASSERT_EQ(FPresenter->Records.size(), 1);   // the question only
        EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Are you sure you want to delete this group!"));
        EXPECT_EQ(FServer->Server().Requests("GET", QStringLiteral("/groups")).size(), refreshes);
        FServer->Server().RemoveFault(removeFault);
    }
}

TEST_F(UsersScreensTest, ANewGroupIsFocusedAfterItsSave)
{
    Start();
    TfrmClientGroupManageMain *screen = OpenGroups();
    ASSERT_NE(screen, nullptr);
    OnNextDialog<TfrmEditGroup>([&](TfrmEditGroup &ADialog) {
        EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("New Group"));
        EXPECT_TRUE(ADialog.btnSave->isEnabled());
        Child<TcxTextEdit>(&ADialog, "edGroupName")->setText(QStringLiteral("Laboratory"));
        // Saved as disabled so that the row's colour can be checked at the end.
        Child<TcxCheckBox>(&ADialog, "chGroupEnabled")->SetChecked(false);
        // The tags are right codes, not positions in the list; the reloaded group must hold 104
        // and nothing else.
        TfrmEditGroup::SetCheckedTags(Child<QListWidget>(&ADialog, "chlFarmRights"), {104});
        TfrmEditGroup::SetCheckedTags(Child<QListWidget>(&ADialog, "chlCompanies"), {1});
        ADialog.btnSave->click();
    });
    Child<QPushButton>(screen, "btnNew")->click();
    ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->PendingRefreshes() == 0; }, WaitMs));
    // As on the user screen this is a row of the model, not of the sorted grid, so it can be used
    // with GroupsModel directly.
    const int row = screen->FocusedRow();
    ASSERT_GE(row, 0);
    const TGroupGridRow &group = screen->GroupsModel()->Row(row);
    EXPECT_EQ(group.Name, QStringLiteral("Laboratory"));
    EXPECT_EQ(group.Rights, QList<qint32>{104});
    EXPECT_FALSE(group.Enabled);
    EXPECT_EQ(screen->GroupsModel()->data(screen->GroupsModel()->index(row, 0), Qt::BackgroundRole).value<QColor>(),
              DisabledRowBackground());
}

} // namespace
