// The session dialogs for the eye, written as PNG files when KRD_SCREENSHOT_DIR names a folder:
// the session dialog's tabs (staff and the KODA variant), the batch entry with and without the
// tester switch, and the rack numbers dialog.
#include "SessionDialogTestSupport.h"

#include "fClient.EditMPR.h"
#include "fClient.EditMPRAnimals.h"
#include "fClient.EditRackNumber.h"

#include <QDir>
#include <QTabWidget>

#include <gtest/gtest.h>

#ifdef KRD_HAVE_STANDINSERVER

using namespace SessionTest;

namespace {

class SessionScreenshotTest : public TSessionDialogTest
{
protected:
    void SetUp() override
    {
        FDir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
        // Checked before the base SetUp, so a run without the folder builds no container and logs
        // nobody in; the skip leaves SetUp at once and the test body does not run.
        if (FDir.isEmpty())
            GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
        TSessionDialogTest::SetUp();
        QDir().mkpath(FDir);
    }
    void Grab(QWidget &AWidget, const QString &AName)
    {
        // Lets the event loop run for 50 ms, so pending layout and paint events are handled before
        // the picture is taken.
        QTest::qWait(50);
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        // The scale is part of the name, so runs at different scales keep their pictures side by
        // side: "batchentry-x1.png" and, with QT_SCALE_FACTOR at 2, "batchentry-x2.png".
        const QString file = FDir + QLatin1Char('/') + AName + QStringLiteral("-x") + scale + QStringLiteral(".png");
        EXPECT_TRUE(AWidget.grab().save(file)) << file.toStdString();
    }
    QString FDir;
};

TEST_F(SessionScreenshotTest, SessionDialogTabs)
{
    for (const QString &user : {QStringLiteral("staff"), QStringLiteral("koda")}) {
        // Logged in before the dialog is built, so that it opens under this user's rights.
        LogIn(user);
        // Both passes write log entry 1, so the second user's entry replaces the first and the log
        // does not grow.
        Store().Upsert(QStringLiteral("mprlog"), QStringLiteral("ID"),
                       QJsonObject{{QStringLiteral("ID"), 1}, {QStringLiteral("MPRID"), 1}, {QStringLiteral("LogType"), 2},
                                   {QStringLiteral("Subject"), 2}, {QStringLiteral("LogText"), QStringLiteral("3 rows are not confirmed.")},
                                   {QStringLiteral("Created"), StandInDateText(Today()) + QStringLiteral("T10:00:00.000")},
                                   {QStringLiteral("Username"), user}});
        TfrmEditMPR dialog(1, 1);
        dialog.show();
        Grab(dialog, QStringLiteral("mpr-general-") + user);
        dialog.lcGeneral->setCurrentIndex(1);
        Grab(dialog, QStringLiteral("mpr-sorting-") + user);
        dialog.lcGeneral->setCurrentIndex(2);
        // The wait ends with the first log row. After 5 seconds without one the test fails but
        // goes on, and the picture is still written.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.LogModel->rowCount() > 0; }, 5000));
        Grab(dialog, QStringLiteral("mpr-log-") + user);
    }
}

TEST_F(SessionScreenshotTest, BatchEntryAndRackNumbers)
{
    const qint64 id = PrepareSession(30);
    for (bool tester : {false, true}) {
        TfrmEditMPRAnimals dialog(id);
        dialog.SetTesterUI(tester);
        dialog.show();
        // A few typed rows.
        for (int row = 1; row <= 3; ++row) {
            // ViewIndex counts rows as shown while SetValue takes a source row, hence the mapping.
            // Row 1 gets yields 251 and 181 and bottle 89, row 3 gets 253, 183 and 91, following
            // on from bottle 88 of the prepared row.
            const int source = dialog.SourceRow(dialog.ViewIndex(row, TMPRAnimalDatasource::icYield1));
            dialog.SetValue(source, TMPRAnimalDatasource::icYield1, Variant(qint32(250 + row)));
            dialog.SetValue(source, TMPRAnimalDatasource::icYield2, Variant(qint32(180 + row)));
            dialog.SetValue(source, TMPRAnimalDatasource::icRack, Variant(QStringLiteral("3")));
            dialog.SetValue(source, TMPRAnimalDatasource::icBottle, Variant(QString::number(88 + row)));
        }
        // Puts the current cell just below the typed rows, where entry would go on.
        dialog.grdMPRAnimals->setCurrentIndex(dialog.ViewIndex(4, TMPRAnimalDatasource::icYield1));
        Grab(dialog, tester ? QStringLiteral("batchentry-tester") : QStringLiteral("batchentry"));
    }
    TfrmEditRackNumbers racks;
    // Shows session 1 of the demo data, not the prepared session 90.
    racks.SetMPRID(1);
    racks.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return racks.Loaded(); }, 5000));
    Grab(racks, QStringLiteral("racknumbers"));
}

} // namespace

#endif
