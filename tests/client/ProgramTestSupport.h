#pragma once
// The real ClientApp program against the stand-in server with the demo data: each start gets
// a private folder for its settings, runtime files and temporary files.

#include "uStandInServer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        TStandInOptions options;
        options.DataFolder = QStringLiteral(KRD_DEMO_DATA_DIR);
        FServer = std::make_unique<TStandInServerThread>(options);
        QString error;
        ASSERT_TRUE(FServer->Start(&error)) << error.toStdString();
    }
    void TearDown() override { FServer.reset(); }

    // The program logged in as admin against the server, offscreen, in the private folder.
    void PrepareProgram(QProcess &AProcess, const QProcessEnvironment &AExtra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LOCALAPPDATA"), FFolder.filePath(QStringLiteral("local")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FFolder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), FFolder.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FFolder.path());
        environment.insert(QStringLiteral("TMPDIR"), FFolder.path());
        // A program that is killed at the end leaves no leak report.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(AExtra);
        AProcess.setProcessEnvironment(environment);
        AProcess.setProgram(QStringLiteral(KRD_CLIENTAPP_PATH));
        AProcess.setArguments({QStringLiteral("/server:http://127.0.0.1:%1").arg(FServer->Port()),
                               QStringLiteral("/username:admin"), QStringLiteral("/password:admin"),
                               QStringLiteral("/autologin")});
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TStandInServerThread> FServer;
};
