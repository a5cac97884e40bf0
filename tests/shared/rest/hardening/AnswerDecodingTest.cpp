// Answers that cannot be decoded: a body that does not inflate and one that inflates (or
// arrives) larger than the content cap fail with their error. A synchronous caller gets the
// error raised; an asynchronous one sees a failed result and the server-error procedure gets
// status 0 with the message, which the main window shows.
#include "../RestTestSupport.h"

#include "PeakResident.h"

#include <QScopeGuard>

#include <zlib.h>

#ifdef KRD_HAVE_STANDINSERVER

using namespace RestTest;

namespace {

// A gzip stream of ASize zero bytes, made without holding them.
QByteArray GzipOfZeros(qint64 ASize)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    char buffer[64 * 1024];
    qint64 left = ASize;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 piece = std::min<qint64>(left, zeros.size());
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(piece);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof(buffer);
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof(buffer) - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

class AnswerDecodingTest : public TRestServerTest
{
protected:
    void SetUp() override
    {
        TRestServerTest::SetUp();
        Server().AddRoute("GET", QStringLiteral("/test/json"), [](TStandInRequest &, TStandInServer &) {
            return TStandInResponse::Json(QJsonObject{{QStringLiteral("Name"), QStringLiteral("farm")}});
        });
        FManager->SetServerErrorProc([this](int AStatus, const QString &AContent) {
            ServerErrors.append(qMakePair(AStatus, AContent));
        });
    }

    // The answer of an asynchronous GET as its result procedure saw it.
    std::shared_ptr<IRestResult> GetAsync(const QString &APath)
    {
        std::shared_ptr<IRestResult> seen;
        FManager->NewAction()->SetRestURI(APath)->GetASync([&seen](const std::shared_ptr<IRestResult> &AResult) {
            seen = AResult;
        });
        EXPECT_TRUE(WaitFor([&] { return seen != nullptr; }));
        return seen;
    }

    QList<QPair<int, QString>> ServerErrors;
};

} // namespace

TEST_F(AnswerDecodingTest, ABodyThatDoesNotInflateReachesTheCaller)
{
    const struct
    {
        TStandInEncoding Encoding;
        const char *Header;
    } cases[] = {{TStandInEncoding::CorruptGzip, "gzip"}, {TStandInEncoding::CorruptDeflate, "deflate"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Header);
        const QString message = QStringLiteral("The answer of the server cannot be decompressed (%1).").arg(QLatin1String(c.Header));
        Server().ClearFaults();
        TStandInFault corrupt;
        corrupt.Path = QStringLiteral("/test/json");
        corrupt.Encoding = c.Encoding;
        Server().AddFault(corrupt);
        ServerErrors.clear();

        // Synchronous, both forms: raised to the caller, the client back in the pool.
        std::shared_ptr<IRestResult> result;
        try {
            FManager->NewAction()->SetRestURI(QStringLiteral("/test/json"))->Get(result);
            ADD_FAILURE() << "no decompression error";
        } catch (const EDecompressionError &E) {
            EXPECT_EQ(E.Message(), message);
        }
        bool procRan = false;
        EXPECT_THROW(FManager->NewAction()->SetRestURI(QStringLiteral("/test/json"))->Get(
                         [&procRan](const std::shared_ptr<IRestResult> &) { procRan = true; }),
                     EDecompressionError);
        EXPECT_FALSE(procRan);
        EXPECT_EQ(FManager->IdleClientCount(), TBaseRestActionManager::PoolSize);
        EXPECT_TRUE(ServerErrors.isEmpty());

        // Asynchronous: a failed result with the status, then the server-error procedure.
        const std::shared_ptr<IRestResult> seen = GetAsync(QStringLiteral("/test/json"));
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->GetHTTPStatus(), 200);
        EXPECT_FALSE(seen->GetSuccessful());
        EXPECT_EQ(seen->GetContent(), message);
        ASSERT_EQ(ServerErrors.size(), 1);
        EXPECT_EQ(ServerErrors[0].first, 0);
        EXPECT_EQ(ServerErrors[0].second, message);
        EXPECT_TRUE(WaitFor([this] { return FManager->IdleClientCount() == TBaseRestActionManager::PoolSize; }));
    }
}

TEST_F(AnswerDecodingTest, AnInflationBombFailsWithinAStatedMemoryBound)
{
    // 300 MB of zeros in about 300 KB of gzip, against the default cap of 256 MB.
    ASSERT_EQ(MaxContentSize(), DefaultMaxContentSize);
    const QByteArray bomb = GzipOfZeros(qint64(300) * 1024 * 1024);
    ASSERT_LT(bomb.size(), 1024 * 1024);
    Server().AddRoute("GET", QStringLiteral("/test/bomb"), [bomb](TStandInRequest &, TStandInServer &) {
        TStandInResponse response;
        response.ContentType = "application/json";
        response.SetHeader("Content-Encoding", "gzip");
        response.Body = bomb;
        return response;
    });
    const bool measured = ResetPeakResident();
    const qint64 before = PeakResident();
    std::shared_ptr<IRestResult> result;
    try {
        FManager->NewAction()->SetRestURI(QStringLiteral("/test/bomb"))->Get(result);
        ADD_FAILURE() << "the bomb was taken";
    } catch (const EDecompressionError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("The answer of the server is larger than 256 MB."));
    }
    EXPECT_FALSE(result);
    // The inflated size is counted before anything is kept: the process grows by less than 64 MB.
    if (measured && before > 0) {
        EXPECT_LT(PeakResident() - before, qint64(64) * 1024 * 1024);
    }
}

TEST_F(AnswerDecodingTest, APlainAnswerOverTheCapFailsAsWell)
{
    SetMaxContentSize(qint64(1) * 1024 * 1024);
    const auto restore = qScopeGuard([] { SetMaxContentSize(DefaultMaxContentSize); });
    const QByteArray big(3 * 1024 * 1024, 'a');
    Server().AddRoute("GET", QStringLiteral("/test/plain"), [big](TStandInRequest &, TStandInServer &) {
        TStandInResponse response;
        response.ContentType = "text/plain";
        response.Body = big;
        return response;
    });
    const QString message = QStringLiteral("The answer of the server is larger than 1 MB.");
    try {
        std::shared_ptr<IRestResult> result;
        FManager->NewAction()->SetRestURI(QStringLiteral("/test/plain"))->Get(result);
        ADD_FAILURE() << "the answer was taken";
    } catch (const EDecompressionError &E) {
        EXPECT_EQ(E.Message(), message);
    }
    // Stopped while it arrives (status 0) or refused once in (its status): the same message.
    const std::shared_ptr<IRestResult> seen = GetAsync(QStringLiteral("/test/plain"));
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->GetSuccessful());
    EXPECT_EQ(seen->GetContent(), message);
    ASSERT_EQ(ServerErrors.size(), 1);
    EXPECT_EQ(ServerErrors[0], qMakePair(0, message));
    // Within the cap the same answer is taken whole.
    SetMaxContentSize(qint64(4) * 1024 * 1024);
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/plain"))->Get(result);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetContentBytes().size(), big.size());
}

#endif
