// A REST action given the client's busy manager shows the busy window while it waits for the
// stand-in server and frees it once the answer is in.
#include "RestTestSupport.h"

#include "uClient.BusyManager.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#ifdef KRD_HAVE_STANDINSERVER

namespace {

class BusyRestTest : public RestTest::TRestServerTest
{
protected:
    void TearDown() override
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        RestTest::TRestServerTest::TearDown();
    }
};

TEST_F(BusyRestTest, AsynchronousRequestShowsTheWindowUntilItsAnswerArrives)
{
    TStandInFault slow;
    slow.Verb = "GET";
    slow.Path = QStringLiteral("/test/echo");
    slow.DelayMs = 300;
    Server().AddFault(slow);
    auto busy = std::make_shared<TKRDBusyManager>();
    bool windowDuringAnswer = true;
    bool answered = false;
    FManager->NewAction()
        ->SetRestURI(QStringLiteral("/test/echo"))
        ->SetBusyManager(busy)
        ->GetASync([&](const std::shared_ptr<IRestResult> &AResult) {
            windowDuringAnswer = busy->Busy().Form() != nullptr;
            answered = AResult->GetSuccessful();
        });
    const QPointer<TfrmRestBusy> form = busy->Busy().Form();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->lblCaption->text(), QStringLiteral("Please Wait..."));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(RestTest::WaitFor([&] { return answered; }));
    // An asynchronous answer hides the window before its result procedure runs.
    EXPECT_FALSE(windowDuringAnswer);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BusyRestTest, SynchronousRequestLeavesNoWindow)
{
    auto busy = std::make_shared<TKRDBusyManager>();
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->SetBusyManager(busy)->Get(result);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->GetSuccessful());
    EXPECT_EQ(busy->Busy().Form(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

#endif
