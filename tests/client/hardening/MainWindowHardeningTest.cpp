// The main window's start when the answers of its start-up cannot be decoded: the banner
// request fails with "Logo load failed!" and the start goes on to the menu with the splash
// closed; the asynchronous version request shows its error as a server error.

#include "fClient.Main.h"
#include "fClient.Menu.h"

#include "MainWindowRunTest.h"

#include "Shared.ManagerContainer.h"
#include "Shared.TDIManager.h"
#include "Splash.Form.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"

#include <QTest>

namespace {

class MainWindowHardeningTest : public MainWindowRunTest
{
};

TEST_F(MainWindowHardeningTest, UndecodableStartUpAnswersDoNotStopTheStart)
{
    for (const QString &path : {QStringLiteral("/company/editform"), QStringLiteral("/version")}) {
        TStandInFault damaged;
        damaged.Verb = "GET";
        damaged.Path = path;
        damaged.Encoding = TStandInEncoding::CorruptGzip;
        FServer->Server().AddFault(damaged);
    }
    FWindow = std::make_unique<TfrmClientMain>(QStringList{QStringLiteral("/server:") + ServerText(),
                                                           QStringLiteral("/username:admin"),
                                                           QStringLiteral("/password:admin"), QStringLiteral("/autologin")});
    ASSERT_FALSE(FWindow->StartFailed());
    FWindow->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, 10000));
    // The start ran to its end: the splash is gone.
    EXPECT_EQ(TfrmSplash::Current(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return FPresenter->Records.size() >= 2; }, 10000));
    QStringList texts;
    for (const auto &record : FPresenter->Records)
        texts << record.Caption + QStringLiteral(": ") + record.Text;
    EXPECT_TRUE(texts.contains(QStringLiteral(": Logo load failed!"))) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Server error: The answer of the server cannot be decompressed (gzip).")))
        << texts.join(QLatin1Char('\n')).toStdString();
}

} // namespace
