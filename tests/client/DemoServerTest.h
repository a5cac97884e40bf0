#pragma once
// What the shell's tests against the server share: the stand-in server with the demo data in
// its own thread, a private folder for the settings and the remembered login, the payload
// classes, and a message presenter that records instead of showing.

#include "RestServer.ActionManager.h"
#include "Splash.Form.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Registry.h"
#include "uStandInServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Points AManager at the stand-in server on APort, logged in as AUser (whose password is the
// user name in the demo world).
inline void PointAtStandIn(IRestActionManager &AManager, quint16 APort, const QString &AUser)
{
    AManager.SetProto(QStringLiteral("http://"));
    AManager.SetServer(QStringLiteral("127.0.0.1"));
    AManager.SetPort(APort);
    AManager.SetUsername(AUser);
    AManager.SetPassword(AUser);
    AManager.SetRestRootURI(QStringLiteral("/restapi"));
    AManager.SetRestVersion(QStringLiteral("V1/"));
}

// The JSON body of a request in the server's log.
inline QJsonObject BodyOf(const QJsonObject &ARequest)
{
    const QJsonValue body = ARequest.value(QStringLiteral("body"));
    return body.isObject() ? body.toObject() : QJsonDocument::fromJson(body.toString().toUtf8()).object();
}

class TDemoServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        FFormerLocalAppData = qgetenv("LOCALAPPDATA");
        qputenv("LOCALAPPDATA", FFolder.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FFolder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FFolder.path());
        RegisterAllSerializableClasses();

        TStandInOptions options;
        options.DataFolder = QStringLiteral(KRD_DEMO_DATA_DIR);
        FServer = std::make_unique<TStandInServerThread>(options);
        QString error;
        ASSERT_TRUE(FServer->Start(&error)) << error.toStdString();

        FPresenter = std::make_shared<TRecordingMessagePresenter>();
        FPresenterScope = std::make_unique<TMessagePresenterScope>(FPresenter);
    }
    void TearDown() override
    {
        // A login shows the splash for the main window to take over; here nobody does.
        TfrmSplash::CloseSplash();
        FPresenterScope.reset();
        FServer.reset();
        qputenv("LOCALAPPDATA", FFormerLocalAppData);
    }

    QString ServerText() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer->Port()); }

    QTemporaryDir FFolder;
    QByteArray FFormerLocalAppData;
    std::unique_ptr<TStandInServerThread> FServer;
    std::shared_ptr<TRecordingMessagePresenter> FPresenter;
    std::unique_ptr<TMessagePresenterScope> FPresenterScope;
};
