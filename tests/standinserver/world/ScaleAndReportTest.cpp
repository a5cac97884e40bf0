// The scale generator (many farms, many animals, many yields) and the report PDF helper.

#include "WorldTestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

using namespace StandInTest;

TEST(StandInScale, SwitchTextIsReadStrictly)
{
    const std::optional<TStandInScale> scale = TStandInScale::FromText(QStringLiteral("farms=10,animals=20,yields=30"));
    ASSERT_TRUE(scale.has_value());
    EXPECT_EQ(scale->Farms, 10);
    EXPECT_EQ(scale->Animals, 20);
    EXPECT_EQ(scale->Yields, 30);
    for (const char *bad : {"farms", "farms=x", "cows=3", "farms=-1"})
        EXPECT_FALSE(TStandInScale::FromText(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST_F(TWorldTest, ScaledWorldAnswersFarmListAndAnimalsInOrder)
{
    const int demoFarms = static_cast<int>(Store().Array(QStringLiteral("farms")).size());
    int demoAnimalsOfFarm1 = 0;
    for (const QJsonValue &animal : Store().Array(QStringLiteral("animals")))
        demoAnimalsOfFarm1 += animal.toObject().value(QStringLiteral("FARMID")).toInt() == 1;
    FThread.reset();
    ASSERT_TRUE(StartWorld(Day(), TStandInScale{10000, 10000, 500}));

    const THttpResult farms = Call("GET", QStringLiteral("/farms/searchlist"),
                                   {{QStringLiteral("OrderField"), QStringLiteral("UBN")}, {QStringLiteral("Order"), QStringLiteral("0")}});
    ASSERT_EQ(farms.Status, 200);
    const QJsonArray rows = farms.Array();
    ASSERT_EQ(rows.size(), demoFarms + 10000);
    for (qsizetype i = 1; i < rows.size(); ++i)
        ASSERT_LE(rows.at(i - 1).toObject().value(QStringLiteral("UBN")).toString().toLongLong(),
                  rows.at(i).toObject().value(QStringLiteral("UBN")).toString().toLongLong()) << i;

    const THttpResult animals = Call("GET", QStringLiteral("/farms/animals"), {{QStringLiteral("FARMID"), QStringLiteral("1")}});
    ASSERT_EQ(animals.Status, 200);
    const QJsonArray herd = animals.Array();
    ASSERT_EQ(herd.size(), demoAnimalsOfFarm1 + 10000);
    for (qsizetype i = 1; i < herd.size(); ++i)
        ASSERT_LT(herd.at(i - 1).toObject().value(QStringLiteral("ANIMALID")).toInteger(),
                  herd.at(i).toObject().value(QStringLiteral("ANIMALID")).toInteger()) << i;

    // The generated yields belong to one session of farm 1 on or before today.
    QSet<qint64> sessions;
    int generated = 0;
    for (const QJsonValue &daily : Store().Array(QStringLiteral("milkyields")))
        if (daily.toObject().value(QStringLiteral("AnimalID")).toInteger() >= 900000) {
            ++generated;
            sessions.insert(daily.toObject().value(QStringLiteral("MPRID")).toInteger());
        }
    EXPECT_EQ(generated, 500);
    ASSERT_EQ(sessions.size(), 1);
    const QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(*sessions.begin()));
    EXPECT_EQ(session.value(QStringLiteral("FarmID")).toInt(), 1);
    EXPECT_LE(QDate::fromString(session.value(QStringLiteral("MCDate")).toString(), QStringLiteral("yyyy-MM-dd")), Day());
}

// A loose sanity bound on the program's start with a large world (not a benchmark). The aim of
// 3 s holds for an optimised program; under the sanitizers it is only a guard against a start
// that has gone quadratic. The bound is on the processor time the program used, so a machine
// busy with other work (parallel tests) does not fail it.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 StartBoundMs = 30000;
#else
constexpr qint64 StartBoundMs = 3000;
#endif

// User plus system time of a running process in ms, from /proc; -1 when it cannot be read.
static qint64 ProcessorTimeMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After "pid (name) " come the state (field 3) ... utime (field 14) and stime (field 15).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

TEST(StandInScale, ProgramStartsQuicklyWithALargeWorld)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../StandInServer/StandInServer");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "program not built at " << program.toStdString();
    QProcess process;
    process.start(program, {QStringLiteral("--data"), TStandInServer::DemoDataFolder(), QStringLiteral("--today"),
                            QStringLiteral("2020-11-20"), QStringLiteral("--scale"), QStringLiteral("farms=10000,animals=10000")});
    ASSERT_TRUE(process.waitForStarted(WaitMs));
    // On a busy machine the wall-clock wait is far longer than the processor time it measures.
    const int startWaitMs = static_cast<int>(std::max<qint64>(WaitMs, 4 * StartBoundMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.canReadLine(); }, startWaitMs)) << process.readAllStandardError().toStdString();
    const qint64 used = ProcessorTimeMs(process.processId());
    EXPECT_TRUE(QString::fromUtf8(process.readLine()).startsWith(QStringLiteral("listening on http://")));
    ASSERT_GE(used, 0);
    EXPECT_LT(used, StartBoundMs);
    process.kill();
    process.waitForFinished(WaitMs);
}

TEST(StandInProgram, RefusesABadDayOrScale)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../StandInServer/StandInServer");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "program not built at " << program.toStdString();
    for (const QStringList &arguments : {QStringList{QStringLiteral("--today"), QStringLiteral("20-11-2020")},
                                         QStringList{QStringLiteral("--scale"), QStringLiteral("cows=3")}}) {
        QProcess process;
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(WaitMs));
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(StandInReport, PdfHoldsTitleFarmAndLines)
{
    TStandInReport report;
    report.Title = QStringLiteral("Milk recording report");
    report.FarmName = QStringLiteral("Hoeve De Linde");
    report.UBN = QStringLiteral("1234567");
    report.Date = QDate(2020, 11, 20);
    for (int i = 1; i <= 120; ++i)   // more than a page
        report.Lines << QStringLiteral("Cow %1  milk %2 kg").arg(i).arg(20 + i % 9);
    const QByteArray pdf = StandInReportPdf(report);
    ASSERT_TRUE(pdf.startsWith("%PDF"));

    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
    ASSERT_GE(document.pageCount(), 2);
    const QString first = document.getAllText(0).text();
    EXPECT_TRUE(first.contains(report.FarmName)) << first.toStdString();
    EXPECT_TRUE(first.contains(report.UBN));
    EXPECT_TRUE(first.contains(report.Title));
    EXPECT_TRUE(first.contains(QStringLiteral("20-11-2020")));
    // Later pages carry the remaining lines (the extractor may split their words: compare
    // without white space).
    QString last = document.getAllText(document.pageCount() - 1).text();
    last.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(last.contains(QStringLiteral("Cow120"))) << last.toStdString();
}

// A session's report from the world names its farm and carries the lab values.
TEST_F(TWorldTest, SessionReportOfTheWorldOpensWithTheFarmsName)
{
    const QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 4);
    ASSERT_FALSE(session.isEmpty());
    const QJsonObject farm = Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), session.value(QStringLiteral("FarmID")));
    const std::optional<TStandInReport> report = StandInSessionReport(Store(), 4);
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(StandInSessionReport(Store(), 9999).has_value());

    const TStandInResponse response = StandInPdfResponse(StandInReportPdf(*report));
    EXPECT_EQ(response.ContentType, QByteArray("application/octet-stream"));
    QBuffer buffer;
    buffer.setData(response.Body);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
    const QString text = document.getAllText(0).text();
    EXPECT_TRUE(text.contains(farm.value(QStringLiteral("name")).toString())) << text.toStdString();
    EXPECT_TRUE(text.contains(farm.value(QStringLiteral("UBN")).toString()));
    EXPECT_TRUE(text.contains(QStringLiteral("fat"))) << text.toStdString();
}

TEST(StandInReport, Base64LinesAre76CharactersLong)
{
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data.append(char(i * 31));
    const QString text = StandInBase64Lines(data);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 1);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines.at(i).size(), 76) << i;
    EXPECT_LE(lines.last().size(), 76);
    EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), data);
    EXPECT_EQ(StandInBase64Lines("abc"), QStringLiteral("YWJj"));
}
