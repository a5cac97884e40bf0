// A request that changes something on the server (POST, PUT, PATCH, DELETE) is sent at most
// once: when the connection drops before the answer, it fails instead of going out again.
#include "../RestTestSupport.h"
#include "RestServer.NoAnswer.h"

#ifdef KRD_HAVE_STANDINSERVER

using namespace RestTest;

namespace {

class SentOnceTest : public TRestServerTest
{
};

} // namespace

TEST_F(SentOnceTest, ADroppedNonIdempotentRequestIsNotSentAgain)
{
    TStandInFault drop;
    drop.Path = QStringLiteral("/test/echo");
    drop.Drop = TStandInDelivery::dBeforeAnswer;
    Server().AddFault(drop);

    const struct
    {
        QByteArray Verb;
        TRestActionType Type;
    } verbs[] = {{"POST", ratPost}, {"PUT", ratPut}, {"PATCH", ratPatch}, {"DELETE", ratDelete}};
    for (const auto &v : verbs) {
        for (const bool asynchronous : {false, true}) {
            SCOPED_TRACE(::testing::Message() << v.Verb.constData() << (asynchronous ? " async" : " sync"));
            Server().ClearLog();
            TRestAction *action = FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"));
            if (v.Type != ratDelete)
                action->SetContentJson(QStringLiteral("{\"Name\":\"once\"}"));
            std::shared_ptr<IRestResult> result;
            QString lastError;
            const TRestResultProc keep = [&result, &lastError, action](const std::shared_ptr<IRestResult> &AResult) {
                result = AResult;
                lastError = action->LastErrorMessage();
                AResult->SetErrorHandled(true);
            };
            if (asynchronous) {
                switch (v.Type) {
                case ratPost: action->PostASync(keep); break;
                case ratPut: action->PutASync(keep); break;
                case ratPatch: action->PatchASync(keep); break;
                default: action->DeleteASync(keep); break;
                }
                ASSERT_TRUE(WaitFor([&result] { return result != nullptr; }));
            } else {
                switch (v.Type) {
                case ratPost: action->Post(keep); break;
                case ratPut: action->Put(keep); break;
                case ratPatch: action->Patch(keep); break;
                default: action->Delete(keep); break;
                }
            }
            ASSERT_TRUE(result);
            EXPECT_EQ(result->GetHTTPStatus(), 0);
            // It went out: the server may have done it, so it is no failed connection.
            EXPECT_EQ(result->GetContent(), NoAnswerText());
            EXPECT_EQ(result->GetContent(), QStringLiteral("The server did not answer in time; the change may have been saved."));
            EXPECT_FALSE(lastError.isEmpty());
            // Give a second copy time to arrive, then count.
            QTest::qWait(300);
            EXPECT_EQ(Logged(QStringLiteral("/test/echo"), v.Verb).size(), 1);
        }
    }
    // Without the fault the same requests still go out with their body.
    Server().ClearFaults();
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->SetContentJson(QStringLiteral("{\"a\":1}"))->Post(result);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetHTTPStatus(), 200);
    const QJsonObject echo = QJsonDocument::fromJson(result->GetContent().toUtf8()).object();
    EXPECT_EQ(echo.value(QStringLiteral("body")).toString(), QStringLiteral("{\"a\":1}"));
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Delete(result);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetHTTPStatus(), 200);
}

#endif
