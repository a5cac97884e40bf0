#pragma once
// The dialogs against the stand-in server: the demo world, the REST manager of a built
// container pointed at it as a chosen user, a recording presenter, and the statuses the
// main window would have reported.

#include "../DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>

#include <functional>

class TDialogServerTest : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateManagerContainer();
        RegisterRestActionManager(*GetManagerContainer());
        RegisterRightsManager(*GetManagerContainer());
        GetManagerContainer()->Build();
        LogInAs(QStringLiteral("admin"));
        GetRestActionManager()->SetServerErrorProc([this](int AStatus, const QString &) { ReportedStatuses.append(AStatus); });
    }
    void TearDown() override
    {
        FreeManagerContainer();
        TDemoServerTest::TearDown();
    }

    // Before the first rights check of a test: the rights manager reads the group once.
    void LogInAs(const QString &AUser)
    {
        PointAtStandIn(*GetRestActionManager(), FServer->Port(), AUser);
    }

    TStandInStore &Store() { return FServer->Server().Store(); }
    QList<QJsonObject> Requests(const QByteArray &AVerb, const QString &APath) const
    {
        return FServer->Server().Requests(AVerb, APath);
    }

    // Processes events until ADone holds (false when it did not within the time).
    static bool WaitFor(const std::function<bool()> &ADone, int ATimeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ADone()) {
            if (clock.elapsed() > ATimeoutMs)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Runs AStep once the modal dialog of class T is shown (from inside its exec()).
    template <class T>
    static void WhenShown(std::function<void(T &)> AStep)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, AStep] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<T *>(widget); dialog && dialog->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                    AStep(*dialog);
                    return;
                }
        });
        timer->start();
    }

    QList<int> ReportedStatuses;
};

// The value of a query name in a logged request.
inline QString QueryOf(const QJsonObject &ARequest, const QString &AName)
{
    return ARequest.value(QStringLiteral("query")).toObject().value(AName).toString();
}
