// A screen's load answered with 50 MB that is not what the screen reads (a list of one long
// string): the screen says it could not read the answer, shows nothing of it as data, and
// refuses it from its first characters instead of reading it all; the window stays usable.

#include "journey/DialogSweep.h"

#include "RestServer.ActionManager.h"
#include "Shared.TDIManager.Intf.h"
#include "uClient.ScreenRest.h"
#include "uStandInServer.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace {

using namespace Journey;

class LargeAnswerJourneyTest : public TSweepTest
{
protected:
    void SetUp() override
    {
        TSweepTest::SetUp();
        if (HasFatalFailure())
            return;
        ReportFailuresAndWaitAtMost(3000);
    }

    void Quiet()
    {
        WaitForServerQuiet([this] { return RequestCount(); });
        const auto manager = std::dynamic_pointer_cast<TBaseRestActionManager>(GetRestActionManager());
        WaitUntil([&] { return manager->RunningRequestCount() == 0 && manager->QueuedActionCount() == 0; });
    }
};

// The rows the screen's lists and grids show (the lists of its combo boxes aside).
int RowsShown(QWidget *AForm)
{
    int rows = 0;
    for (QAbstractItemView *view : AForm->findChildren<QAbstractItemView *>()) {
        bool inCombo = false;
        for (QObject *parent = view->parent(); parent && parent != AForm; parent = parent->parent())
            inCombo = inCombo || qobject_cast<QComboBox *>(parent);
        if (!inCombo && view->model())
            rows += view->model()->rowCount();
    }
    return rows;
}

TEST_F(LargeAnswerJourneyTest, AWrongShapedAnswerOf50MBIsRefusedWithAMessageBeforeItIsRead)
{
    const QByteArray body = "[\"" + QByteArray(50 * 1024 * 1024, 'x') + "\"]";
    int id = 9800;
    for (const QString screen : {QStringLiteral("TfrmClientGroupManageMain"), QStringLiteral("TFrmClientPlanning"),
                                 QStringLiteral("TfrmMPRCompletionOverview"), QStringLiteral("TFrmClientFarms")}) {
        SCOPED_TRACE(screen.toStdString());
        Server().ClearFaults();
        for (const QByteArray verb : {QByteArray("GET"), QByteArray("POST")}) {
            TStandInFault fault;
            fault.Verb = verb;
            fault.Status = 200;
            fault.Body = body;
            fault.ContentType = "application/json";
            Server().AddFault(fault);
        }
        const int firstMessage = FPresenter->Records.size();
        const int refusedBefore = ScreenRestDetail::RefusedByShape;
        QPointer<QWidget> form;
        {
            TModalCloser closer(nullptr);
            form = Open<QWidget>(id++, screen, screen);
            ASSERT_TRUE(form);
            Quiet();
            WaitUntil([&] { return FPresenter->Records.size() > firstMessage; });
        }
        Server().ClearFaults();
        ASSERT_GT(FPresenter->Records.size(), firstMessage) << "no message";
        for (int i = firstMessage; i < FPresenter->Records.size(); ++i)
            EXPECT_TRUE(FPresenter->Records[i].Text.contains(UnreadableAnswerText())) << FPresenter->Records[i].Text.toStdString();
        // Refused from its start: not read as JSON at all.
        EXPECT_GT(ScreenRestDetail::RefusedByShape, refusedBefore);
        ASSERT_TRUE(form);
        EXPECT_EQ(RowsShown(form), 0);
        // Usable: no window left waiting, the screen still open and shown.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(form->isVisible());
        FManager->CloseForm(form);
        QCoreApplication::processEvents();
    }
}

} // namespace
