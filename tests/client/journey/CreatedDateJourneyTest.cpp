// The "Created" date of a stored group or user as the dialog shows it: the stored date, and
// nothing for a record stored without one (today's date belongs to a new record only).

#include "journey/Journey.h"

#include "uClient.DialogLaunchers.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace Journey;

struct TCreatedCase
{
    const char *Dialog;
    const char *Document;      // the store's document of the record
    const char *Key;
    qint64 ID;
    QJsonValue Created;        // null: stored without one
    QString Year;              // the year "Created" shows; empty: it shows nothing
    bool (*Open)(qint32 &);
};

class CreatedDateJourneyTest : public TJourneyTest
{
};

TEST_F(CreatedDateJourneyTest, AStoredRecordShowsItsOwnCreationDateOrNone)
{
    const QList<TCreatedCase> cases{
        {"group without", "groups", "ID", 2, QJsonValue(), QString(), &ExecuteEditGroup},
        {"group with", "groups", "ID", 3, QStringLiteral("2019-05-06T10:00:00.0"), QStringLiteral("2019"), &ExecuteEditGroup},
        {"user without", "users", "Id", 2, QJsonValue(), QString(), &ExecuteEditUser},
        {"user with", "users", "Id", 3, QStringLiteral("2019-05-06T10:00:00.0"), QStringLiteral("2019"), &ExecuteEditUser},
    };
    for (const TCreatedCase &c : cases) {
        SCOPED_TRACE(c.Dialog);
        QJsonObject record = Store().Find(QLatin1String(c.Document), QLatin1String(c.Key), double(c.ID));
        ASSERT_FALSE(record.isEmpty());
        record.insert(QStringLiteral("Created"), c.Created);
        Store().Upsert(QLatin1String(c.Document), QLatin1String(c.Key), record);

        QString created;
        bool modifiedShown = true;
        TModalSteps steps;
        steps.WhenShown<QDialog>([&](QDialog &ADialog) {
            auto *name = ADialog.findChild<QLineEdit *>(QStringLiteral("edGroupName"));
            if (!name)
                name = Child<QLineEdit>(&ADialog, QStringLiteral("edUserName"));
            ASSERT_TRUE(WaitUntil([&] { return !name->text().isEmpty(); }));
            created = Child<QLabel>(&ADialog, QStringLiteral("lblCreated"))->text();
            modifiedShown = Child<QLabel>(&ADialog, QStringLiteral("lblModified"))->isVisible();
            Press(Qt::Key_Escape);
        });
        qint32 id = qint32(c.ID);
        c.Open(id);
        EXPECT_TRUE(steps.AllRan());
        if (c.Year.isEmpty())
            EXPECT_EQ(created, QString()) << created.toStdString();
        else
            EXPECT_TRUE(created.contains(c.Year)) << created.toStdString();
        EXPECT_EQ(modifiedShown, !c.Created.isNull());
        EXPECT_TRUE(Changes().isEmpty());
    }
}

} // namespace
