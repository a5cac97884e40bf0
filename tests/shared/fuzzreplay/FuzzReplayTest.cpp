// Every fuzz target over its corpus and over every input that once failed it (tests/fuzz).

#include "../../fuzz/FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <ctime>

namespace krd::fuzz {

namespace {
// Shared by Fail, which adds to it while a target runs, and the test, which empties it before each
// input and reads it afterwards.
QStringList &Failures()
{
    static QStringList failures;
    return failures;
}
} // namespace

// Only records the text, so a target runs on after a failed check and can report several for one
// input.
void Fail(const char *ATarget, const QString &AWhat)
{
    Failures().append(QString::fromLatin1(ATarget) + QStringLiteral(": ") + AWhat);
}

} // namespace krd::fuzz

namespace {

class FuzzReplayTest : public ::testing::TestWithParam<krd::fuzz::TTarget>
{
protected:
    void SetUp() override
    {
        FOldTz = qgetenv("TZ");
        // Kept apart from the value, so that TearDown can tell an unset TZ from an empty one.
        FHadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Amsterdam");
        // The C library takes over a changed TZ when tzset() runs, so it follows the change both
        // here and in TearDown.
        tzset();
        krd::fuzz::Initialize();
    }
    void TearDown() override
    {
        if (FHadTz)
            qputenv("TZ", FOldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray FOldTz;
    bool FHadTz = false;
};

TEST_P(FuzzReplayTest, CorpusAndFoundInputsPass)
{
    const krd::fuzz::TTarget target = GetParam();
    int inputs = 0;
    for (const char *kind : {"corpus", "found"}) {
        // A folder that does not exist lists no files, so a target without "found" inputs is fine
        // as long as its corpus has some.
        const QDir dir(QStringLiteral(KRD_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target.Name)));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray input = file.readAll();
            // Emptied per input, so a failure is reported under the file that caused it.
            krd::fuzz::Failures().clear();
            target.Run(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
            for (const QString &failure : krd::fuzz::Failures())
                ADD_FAILURE() << kind << "/" << name.toStdString() << ": " << failure.toStdString();
            ++inputs;
        }
    }
    // A target without a corpus would replay nothing and pass unseen.
    EXPECT_GT(inputs, 0) << target.Name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(krd::fuzz::Targets()),
                         [](const ::testing::TestParamInfo<krd::fuzz::TTarget> &AInfo) {
                             // The name becomes part of the test's name, so it must be unique
                             // among the targets and free of characters such as "-" or ".".
                             return std::string(AInfo.param.Name);
                         });

} // namespace
