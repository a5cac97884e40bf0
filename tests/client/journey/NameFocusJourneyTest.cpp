// The user and group dialogs open with the focus in "Name": what a user types first lands
// there, for a new record and for a stored one once it is shown.

#include "journey/DialogSweep.h"

#include "uClient.DialogLaunchers.h"

#include <QDialog>
#include <QLineEdit>

namespace {

using namespace Journey;

class NameFocusJourneyTest : public TJourneyTest
{
};

struct TNameCase
{
    const char *Name;
    const char *Editor;   // the dialog's "Name"
    qint32 ID;            // 0: a new record
    bool (*Open)(qint32 &vID);
};

TEST_F(NameFocusJourneyTest, WhatIsTypedFirstLandsInName)
{
    const TNameCase cases[] = {
        {"new user", "edUserName", 0, &ExecuteEditUser},
        {"stored user", "edUserName", 2, &ExecuteEditUser},
        {"new group", "edGroupName", 0, &ExecuteEditGroup},
        {"stored group", "edGroupName", 2, &ExecuteEditGroup},
    };
    for (const TNameCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QString before;
        QString after;
        TModalSteps steps;
        steps.WhenShown<QDialog>([&](QDialog &ADialog) {
            auto *name = Child<QLineEdit>(&ADialog, QLatin1String(c.Editor));
            ASSERT_NE(name, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return name->isEnabled() && (c.ID == 0 || !name->text().isEmpty()); }));
            WaitForServerQuiet([this] { return int(Requests({}, {}).size()); });
            before = name->text();
            Type(QStringLiteral("Els"));
            after = name->text();
            CloseDialog(&ADialog);
        });
        qint32 id = c.ID;
        c.Open(id);
        EXPECT_TRUE(steps.AllRan());
        EXPECT_EQ(after.size(), before.size() + 3) << after.toStdString();
        EXPECT_TRUE(after.contains(QLatin1String("Els"))) << after.toStdString();
    }
    EXPECT_TRUE(Changes().isEmpty());
}

} // namespace
