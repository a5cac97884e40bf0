// The group dialog as a user meets it: opened through its launcher, typed into, saved with a
// click or left with Escape, and judged by what the server stored.

#include "journey/Journey.h"

#include "uClient.DialogLaunchers.h"

#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest-spi.h>

namespace {

using namespace Journey;

// Drives the group dialog from end to end against group 2, which must start out named "Staff". In
// the two editing tests a handler is registered with TModalSteps first, then ExecuteEditGroup is
// called, and the handler works the dialog while that call is running. What was sent and stored is
// checked only after the launcher returns. The last test turns the step helper on itself, with a
// dialog that has no handler.
class GroupJourneyTest : public TJourneyTest
{
};

TEST_F(GroupJourneyTest, ANameTypedOverTheOldOneIsStoredAndTheOtherValuesStay)
{
    const QJsonObject before = Store().Group(2);
    ASSERT_EQ(before.value(QStringLiteral("Name")).toString(), QStringLiteral("Staff"));
    TModalSteps steps;
    steps.WhenShown<QDialog>([&](QDialog &ADialog) {
        auto *name = Child<QLineEdit>(&ADialog, QStringLiteral("edGroupName"));
        // ASSERT_TRUE returns from this lambda only, so the test body still goes on to its own
        // checks after a failure here.
        ASSERT_TRUE(WaitUntil([&] { return name->isEnabled() && name->text() == QStringLiteral("Staff"); }));
        Focus(name);
        SelectAllAndType(QStringLiteral("Melkers Noord"));
        Press(Qt::Key_Tab);
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
    });
    qint32 id = 2;
    ExecuteEditGroup(id);
    EXPECT_TRUE(steps.AllRan());
    EXPECT_EQ(id, 2);

    // Exactly one POST: a save sent twice would leave the same stored name and otherwise go
    // unnoticed.
    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/group"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject stored = Store().Group(2);
    EXPECT_EQ(stored.value(QStringLiteral("Name")).toString(), QStringLiteral("Melkers Noord"));
    for (const char *key : {"Rights", "AccessibleCompanies", "Capabilities", "Enabled"})
        EXPECT_EQ(stored.value(QLatin1String(key)), before.value(QLatin1String(key))) << key;
    EXPECT_TRUE(steps.StrayModals().isEmpty());
}

TEST_F(GroupJourneyTest, EscapeAfterTypingSendsNothing)
{
    TModalSteps steps;
    steps.WhenShown<QDialog>([&](QDialog &ADialog) {
        auto *name = Child<QLineEdit>(&ADialog, QStringLiteral("edGroupName"));
        ASSERT_TRUE(WaitUntil([&] { return name->isEnabled() && !name->text().isEmpty(); }));
        Focus(name);
        SelectAllAndType(QStringLiteral("Niet bewaren"));
        Press(Qt::Key_Escape);
    });
    qint32 id = 2;
    ExecuteEditGroup(id);
    EXPECT_TRUE(steps.AllRan());
    // The unchanged name alone would not show a request that wrote the same values back.
    EXPECT_TRUE(Changes().isEmpty());
    EXPECT_EQ(Store().Group(2).value(QStringLiteral("Name")).toString(), QStringLiteral("Staff"));
}

// The layer's own guard: a modal that nobody answers is closed after the deadline and fails
// the test instead of hanging it.
TEST_F(GroupJourneyTest, AModalNobodyAnswersIsClosedAtTheDeadline)
{
    QStringList stray;
    {
        TModalSteps steps(300);
        QDialog lonely;
        lonely.setWindowTitle(QStringLiteral("Nobody answers"));
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                                 &failures);
            lonely.exec();
        }
        // The reporter's scope has to end first: while it lives, a failure of these checks would
        // land in the array instead of failing the test.
        ASSERT_EQ(failures.size(), 1);
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Nobody answers"), std::string::npos);
        // Copied out because steps ends with this block.
        stray = steps.StrayModals();
    }
    EXPECT_EQ(stray.size(), 1);
}

} // namespace
