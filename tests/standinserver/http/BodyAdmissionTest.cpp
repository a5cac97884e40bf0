// Bodies are admitted from their request's header: a request without a valid login or with a
// body over the limit is answered before a byte of its body is read, and the bodies of all
// requests on their way in share one bounded budget.

#include "../StandInTestSupport.h"

using namespace StandInTest;

namespace {

constexpr qint64 MiB = 1024 * 1024;

QByteArray Head(const QByteArray &AAuthorization, qint64 ALength, const QByteArray &APath = "/restapi/V1/echo")
{
    QByteArray head = "POST " + APath + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(ALength) + "\r\n";
    if (!AAuthorization.isEmpty())
        head += "Authorization: " + AAuthorization + "\r\n";
    return head + "\r\n";
}

QByteArray StatusLine(const QByteArray &AAnswer)
{
    return AAnswer.left(AAnswer.indexOf("\r\n"));
}

bool HasHead(const QByteArray &AData)
{
    return AData.contains("\r\n\r\n");
}

// Writes ABytes of body in pieces as the socket takes them, without holding them all at once.
void WriteBody(TRawClient &AClient, qint64 ABytes)
{
    const QByteArray piece(MiB, ' ');
    for (qint64 sent = 0; sent < ABytes;) {
        const qint64 size = qMin<qint64>(piece.size(), ABytes - sent);
        AClient.Socket().write(piece.constData(), size);
        sent += size;
        while (AClient.Socket().bytesToWrite() > 4 * MiB)
            if (!AClient.Socket().waitForBytesWritten(WaitMs))
                return;
    }
    AClient.Socket().flush();
}

} // namespace

class BodyAdmissionTest : public TServerTest
{
protected:
    void SetUp() override
    {
        TServerTest::SetUp();
        Server().AddRoute("POST", QStringLiteral("/echo"), [](TStandInRequest &ARequest, TStandInServer &) {
            return TStandInResponse::Text(200, QString::number(ARequest.Body.size()));
        });
    }
};

TEST_F(BodyAdmissionTest, RefusedRequestsAreAnsweredFromTheirHeaderBeforeTheBody)
{
    struct TCase
    {
        const char *Name;
        QByteArray Authorization;
        qint64 Length;
        QByteArray Status;
    };
    const QByteArray admin = BasicAuth(QStringLiteral("admin"), QStringLiteral("admin"));
    const TCase cases[] = {
        {"no login, 250 MB", {}, 250 * MiB, "HTTP/1.1 401"},
        {"wrong password, 250 MB", BasicAuth(QStringLiteral("admin"), QStringLiteral("nope")), 250 * MiB, "HTTP/1.1 401"},
        {"over the limit", admin, TStandInHttpConnection::MaxBodyBytes + 1, "HTTP/1.1 413"},
        {"no login, small, waiting for 100 Continue", {}, 1000, "HTTP/1.1 401"},
    };
    for (const TCase &test : cases) {
        TRawClient client;
        ASSERT_TRUE(client.Connect(FThread->Port())) << test.Name;
        // Only the header: the answer may not wait for the body.
        QByteArray head = Head(test.Authorization, test.Length);
        if (test.Length < TStandInHttpConnection::MaxSkippedBodyBytes)
            head.insert(head.size() - 2, "Expect: 100-continue\r\n");
        client.Write(head);
        const QByteArray answer = client.ReadUntil(HasHead);
        EXPECT_EQ(StatusLine(answer).left(12), test.Status) << test.Name << ": " << answer.toStdString();
        EXPECT_TRUE(answer.contains("Connection: close")) << test.Name;
        EXPECT_TRUE(client.WaitClosed()) << test.Name;
    }
    const QList<QJsonObject> refused = Server().Requests("POST", QStringLiteral("/echo"));
    ASSERT_EQ(refused.size(), 3);
    for (const QJsonObject &entry : refused) {
        EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 401);
        EXPECT_TRUE(entry.value(QStringLiteral("bodyUnread")).toBool());
        EXPECT_GT(entry.value(QStringLiteral("bodySize")).toDouble(), 0);
    }
    EXPECT_EQ(Server().BodyBudget().Peak(), 0);

    // A small refused body is read and dropped: the connection goes on with the next request.
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    client.Write(Head({}, 1000));
    const QByteArray first = client.ReadUntil(HasHead);
    EXPECT_EQ(StatusLine(first), QByteArray("HTTP/1.1 401 Unauthorized"));
    EXPECT_TRUE(first.contains("Connection: keep-alive"));
    client.Write(QByteArray(1000, '{') + Head(admin, 5) + "hello");
    const QByteArray both = client.ReadAnswers(2);
    ASSERT_EQ(TRawClient::CompleteAnswers(both), 2) << both.toStdString();
    EXPECT_TRUE(both.endsWith("\r\n\r\n5")) << both.toStdString();
    EXPECT_EQ(Server().BodyBudget().InUse(), 0);
}

TEST_F(BodyAdmissionTest, EightLargeBodiesAtOnceShareOneBoundedBudget)
{
    // Eight refused from their header at once: none of their bodies is held.
    {
        std::vector<std::unique_ptr<TRawClient>> clients;
        for (int i = 0; i < 8; ++i) {
            clients.push_back(std::make_unique<TRawClient>());
            ASSERT_TRUE(clients.back()->Connect(FThread->Port()));
            clients.back()->Write(Head({}, 250 * MiB) + QByteArray(MiB, ' '));
        }
        for (auto &client : clients) {
            EXPECT_EQ(StatusLine(client->ReadUntil(HasHead)).left(12), QByteArray("HTTP/1.1 401"));
            EXPECT_TRUE(client->WaitClosed());
        }
        EXPECT_EQ(Server().BodyBudget().Peak(), 0);
    }

    // Eight admissible bodies at once: as many as fit the budget are read, the others are
    // refused at once with 503 and a time to try again.
    const QByteArray admin = BasicAuth(QStringLiteral("admin"), QStringLiteral("admin"));
    const qint64 size = TStandInHttpConnection::MaxBodyBytes - MiB;
    const int fit = static_cast<int>(TStandInServer::MaxBodyBytesAtOnce / size);
    ASSERT_LT(fit, 8);
    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<TRawClient>());
        ASSERT_TRUE(clients.back()->Connect(FThread->Port()));
        clients.back()->Write(Head(admin, size));
    }
    std::vector<bool> refused(clients.size(), false);
    QElapsedTimer clock;
    clock.start();
    int refusedCount = 0;
    while (refusedCount < 8 - fit && clock.elapsed() < WaitMs) {
        for (size_t i = 0; i < clients.size(); ++i) {
            if (refused[i] || !HasHead(clients[i]->ReadUntil(HasHead, 20)))
                continue;
            const QByteArray answer = clients[i]->Received();
            EXPECT_EQ(StatusLine(answer).left(12), QByteArray("HTTP/1.1 503")) << answer.toStdString();
            EXPECT_TRUE(answer.contains("Retry-After: 1"));
            refused[i] = true;
            ++refusedCount;
        }
    }
    ASSERT_EQ(refusedCount, 8 - fit);
    EXPECT_EQ(Server().BodyBudget().InUse(), fit * size);
    for (size_t i = 0; i < clients.size(); ++i) {
        if (refused[i])
            continue;
        WriteBody(*clients[i], size);
        const QByteArray answer = clients[i]->ReadAnswers(1);
        EXPECT_EQ(StatusLine(answer), QByteArray("HTTP/1.1 200 OK"));
        EXPECT_TRUE(answer.endsWith("\r\n\r\n" + QByteArray::number(size)));
    }
    EXPECT_LE(Server().BodyBudget().Peak(), TStandInServer::MaxBodyBytesAtOnce);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Server().BodyBudget().InUse() == 0; }, WaitMs));

    // Room again once they are done.
    TRawClient later;
    ASSERT_TRUE(later.Connect(FThread->Port()));
    later.Write(Head(admin, size));
    WriteBody(later, size);
    EXPECT_EQ(StatusLine(later.ReadAnswers(1)), QByteArray("HTTP/1.1 200 OK"));
}
