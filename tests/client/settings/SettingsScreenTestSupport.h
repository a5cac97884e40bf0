#pragma once
// The administration screens opened through the tabbed-document manager in the main window,
// logged in against the stand-in server with the demo data.

#include "../MainWindowRunTest.h"

#include "fClient.EditCompanies.h"
#include "fClient.MPRCompletion.Overview.h"
#include "fClient.SystemSettings.h"
#include "uClient.DialogLaunchers.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

class TSettingsScreenTest : public MainWindowRunTest
{
protected:
    void SetUp() override
    {
        MainWindowRunTest::SetUp();
        RegisterSystemSettingsForm();
        RegisterEditCompaniesForm();
        RegisterMPRCompletionOverviewForm();
    }

    // Starts the window logged in as AUser (password = name).
    void StartAs(const QString &AUser)
    {
        const QStringList arguments{QStringLiteral("/server:") + ServerText(), QStringLiteral("/username:") + AUser,
                                    QStringLiteral("/password:") + AUser, QStringLiteral("/autologin"), QStringLiteral("/ns")};
        FWindow = std::make_unique<TfrmClientMain>(arguments);
        ASSERT_FALSE(FWindow->StartFailed());
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, 5000));
    }

    template <class TForm>
    TForm *Open(int AFormID)
    {
        QWidget *form = GetTDIManager()->OpenFormByID(AFormID, false);
        return qobject_cast<TForm *>(form);
    }

    QList<QJsonObject> Requests(const QByteArray &AVerb, const QString &APath) const
    {
        return FServer->Server().Requests(AVerb, APath);
    }
    static QJsonObject BodyOf(const QJsonObject &ARequest)
    {
        return QJsonDocument::fromJson(ARequest.value(QStringLiteral("body")).toString().toUtf8()).object();
    }
    // Message dialogs recorded since the last clear.
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto &record : FPresenter->Records)
            texts << record.Caption + QStringLiteral(": ") + record.Text;
        return texts;
    }

    // A screenshot of the window when KRD_SCREENSHOT_DIR is set (taken under Xvfb).
    void Screenshot(QWidget *AWidget, const QString &AName)
    {
        const QString folder = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QTest::qWait(100);
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        AWidget->grab().save(folder + QLatin1Char('/') + AName + QStringLiteral("-") + scale + QStringLiteral(".png"));
    }
};
