/*
 * Puts the client's managers in front of a running demo server, so that a test can open a dialog
 * and judge it by what the server received. SetUp builds the container, fixes the clock and logs
 * in; a test then seeds the store with PrepareSession, works a dialog and reads the requests back
 * through Posts. The store belongs to the server and is written directly, so the client sees a
 * seed only when it loads data afterwards. Failures the client reports gather in FServerErrors,
 * which fails no test by itself.
 */
#pragma once
// The session dialogs against the stand-in server: the REST manager and the rights manager of
// the container logged in as a demo user, and a prepared two-milking session of farm 1.

#include "../DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "uClient.Clock.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"
#include "uStandInWorld.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace SessionTest {

class TSessionDialogTest : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        CreateManagerContainer();
        // Both managers are registered before Build, and LogIn fetches them only after it.
        RegisterRestActionManager(*GetManagerContainer());
        RegisterRightsManager(*GetManagerContainer());
        GetManagerContainer()->Build();
        // The client's clock stands at 09:00 on the server's own day, so dates counted from
        // Today() mean the same on both sides.
        FClock = std::make_unique<TClientClockScope>(QDateTime(FServer->Server().Today(), QTime(9, 0)));
        LogIn(QStringLiteral("staff"));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the managers go before the server they talk to.
        // GoogleTest also calls this when a derived SetUp skipped early; FClock is then still
        // empty and reset does nothing.
        FClock.reset();
        FreeManagerContainer();
        TDemoServerTest::TearDown();
    }

    // Can be called again within a test to change the user; the rights are refreshed last, once
    // the new name is set. The password is the user name itself.
    void LogIn(const QString &AUser)
    {
        const auto rest = GetRestActionManager();
        rest->SetProto(QStringLiteral("http://"));
        rest->SetServer(QStringLiteral("127.0.0.1"));
        rest->SetPort(FServer->Port());
        rest->SetRestRootURI(QStringLiteral("/restapi"));
        rest->SetRestVersion(QStringLiteral("V1/"));
        rest->SetUsername(AUser);
        rest->SetPassword(AUser);
        rest->SetAuthenticationMode(amBasic);
        // As the main window does: failures are reported, never thrown into the event loop.
        rest->SetServerErrorProc([this](int AStatus, const QString &) { FServerErrors << AStatus; });
        // An exception carries no HTTP status, so it is noted as 500 and looks the same in the
        // list as a 500 from the server.
        rest->SetServerExceptionProc([this](const QString &, const QString &) { FServerErrors << 500; });
        GetRightsManager()->Refresh();
    }

    QDate Today() const { return FServer->Server().Today(); }
    TStandInStore &Store() { return FServer->Server().Store(); }

    // Session 90 of farm 1, two milkings, racks by bottle filling 1; row 1 in rack 3 bottle
    // 88 and confirmed, rows 2 to ARows without yields.
    qint64 PrepareSession(int ARows, int AMilkings = 2)
    {
        const QString day = StandInDateText(Today().addDays(2));
        // Starts from a copy of session 1, so every field not replaced below, the farm among them,
        // keeps that session's value.
        QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 1);
        session.insert(QStringLiteral("MPRID"), 90);
        session.insert(QStringLiteral("MCDate"), day);
        session.insert(QStringLiteral("MilkingsCount"), AMilkings);
        session.insert(QStringLiteral("BOTTLEFILLING"), 1);
        session.insert(QStringLiteral("MILK_PRODUCTION"), 1);
        session.insert(QStringLiteral("SamplingInputMethod"), 0);
        session.insert(QStringLiteral("MilkingSource"), 2);
        session.insert(QStringLiteral("MilkTests"), QJsonArray{1, 2});
        session.insert(QStringLiteral("ProgressItems"), QJsonArray{});
        session.insert(QStringLiteral("MILKING1_START"), day + QStringLiteral("T05:30:00.000"));
        session.insert(QStringLiteral("MILKING1_END"), day + QStringLiteral("T07:00:00.000"));
        session.insert(QStringLiteral("MILKING2_START"), day + QStringLiteral("T12:30:00.000"));
        session.insert(QStringLiteral("MILKING2_END"), day + QStringLiteral("T13:30:00.000"));
        // The third milking's times are written even when AMilkings is 2; MilkingsCount alone
        // tells how many count.
        session.insert(QStringLiteral("MILKING3_START"), day + QStringLiteral("T17:30:00.000"));
        session.insert(QStringLiteral("MILKING3_END"), day + QStringLiteral("T18:30:00.000"));
        Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
        // All keys follow from the item number: item 1 gets ID 5001, animal 501, number 601 and
        // eartag 700000001. With ARows 0 the session has no rows.
        for (int item = 1; item <= ARows; ++item) {
            QJsonArray yields;
            if (item == 1) {
                yields.append(QJsonObject{{QStringLiteral("ID"), 9001}, {QStringLiteral("Yield"), 20.0},
                                          {QStringLiteral("Start"), day + QStringLiteral("T05:30:00.000")},
                                          {QStringLiteral("RACK_NUMBER"), 3}, {QStringLiteral("ROW_NR"), 88},
                                          {QStringLiteral("Milking"), 1}, {QStringLiteral("SourceIDYield"), 1}});
                // Later milkings get yields 9002 and 9003 without rack or bottle, starting at the
                // session's own times. Only 2 and 3 have a time of their own, so AMilkings should
                // stay within 1 to 3.
                for (int m = 2; m <= AMilkings; ++m)
                    yields.append(QJsonObject{{QStringLiteral("ID"), 9000 + m}, {QStringLiteral("Yield"), 15.0},
                                              {QStringLiteral("Start"), day + (m == 2 ? QStringLiteral("T12:30:00.000")
                                                                                      : QStringLiteral("T17:30:00.000"))},
                                              {QStringLiteral("Milking"), m}, {QStringLiteral("SourceIDYield"), 1}});
            }
            Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"),
                           QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRDailyYield")},
                                       {QStringLiteral("ID"), 5000 + item},
                                       {QStringLiteral("AnimalID"), 500 + item},
                                       {QStringLiteral("MPRID"), 90},
                                       {QStringLiteral("MilkingDate"), day},
                                       {QStringLiteral("ItemNR"), item},
                                       {QStringLiteral("MilkYieldsConfirmed"), item == 1},
                                       {QStringLiteral("Milkings"), item == 1 ? AMilkings : 0},
                                       {QStringLiteral("Country"), QStringLiteral("NL")},
                                       {QStringLiteral("Eartag"), QStringLiteral("7000%1").arg(item, 5, 10, QLatin1Char('0'))},
                                       {QStringLiteral("Name"), QStringLiteral("Cow %1").arg(item)},
                                       {QStringLiteral("Number"), 600 + item},
                                       {QStringLiteral("Yields"), yields},
                                       {QStringLiteral("Orders"), QJsonArray{}}});
        }
        return 90;
    }

    QList<QJsonObject> Posts(const QString &APath) const
    {
        // The prefix repeats the root and version set in LogIn and must change with them. APath
        // brings its own leading slash: "/mpr/editform" is looked up as
        // "/restapi/V1/mpr/editform".
        return FServer->Server().Requests("POST", QStringLiteral("/restapi/V1") + APath);
    }

    std::unique_ptr<TClientClockScope> FClock;
    // Statuses in the order they were reported; a second LogIn does not clear them.
    QList<int> FServerErrors;
};

} // namespace SessionTest
