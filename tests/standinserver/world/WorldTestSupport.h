#pragma once
// A stand-in server with the demo world on a fixed day, and requests with a query.

#include "../StandInTestSupport.h"
#include "uStandInWorld.h"

#include <QUrlQuery>

namespace StandInTest {

class TWorldTest : public ::testing::Test
{
protected:
    static QDate Day() { return QDate(2020, 11, 20); }

    void SetUp() override { ASSERT_TRUE(StartWorld(Day())); }
    void TearDown() override { FThread.reset(); }

    bool StartWorld(const QDate &AToday, const TStandInScale &AScale = {})
    {
        TStandInOptions options;
        options.DataFolder = TStandInServer::DemoDataFolder();
        options.EnableControl = true;
        options.Today = AToday;
        options.Scale = AScale;
        FThread = std::make_unique<TStandInServerThread>(options);
        QString error;
        const bool started = FThread->Start(&error);
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns bool.
        EXPECT_TRUE(started) << error.toStdString();
        return started;
    }

    TStandInServer &Server() { return FThread->Server(); }
    TStandInStore &Store() { return FThread->Server().Store(); }

    THttpResult Call(const QByteArray &AVerb, const QString &APath, const QList<QPair<QString, QString>> &AQuery = {},
                     const QString &AUser = QStringLiteral("admin"), const QByteArray &ABody = {})
    {
        QUrl url = FThread->Url(APath);
        QUrlQuery query;
        for (const auto &item : AQuery)
            query.addQueryItem(item.first, item.second);
        url.setQuery(query);
        // The user name is sent as the password too.
        return Send(FManager, AVerb, url, ABody, BasicAuth(AUser, AUser));
    }

    QNetworkAccessManager FManager;
    std::unique_ptr<TStandInServerThread> FThread;
};

} // namespace StandInTest
