// Progress messages of long server jobs: plain JSON or Base64 of its UTF-8 bytes decode to the
// same members with their defaults; anything else is no message. The job simulator's messages,
// received over the push connection, decode alike in both forms.

#include "PushTestSupport.h"

#include "Shared.JobProgress.h"

#include <QUuid>

using namespace PushTest;

namespace {

// The text becomes UTF-8 before it is encoded: "ü" is the two bytes C3 BC and gives "w7w=". Base64
// is pure ASCII, so reading it as Latin-1 loses nothing.
QString Base64Of(const QString &AText)
{
    return QString::fromLatin1(AText.toUtf8().toBase64());
}

// The members in one line, to compare whole messages.
QString Members(const TJobProgressMessage &AMessage)
{
    // Empty members keep their place between the bars, so a message with nothing set gives five
    // bars and "running". The values used in the tests hold no bar themselves, so no member can be
    // taken for its neighbour.
    return QStringList{AMessage.Error, AMessage.WorkerID, AMessage.UBN, AMessage.FileName, AMessage.Message,
                       AMessage.Finished ? QStringLiteral("finished") : QStringLiteral("running")}
        .join(QLatin1Char('|'));
}

} // namespace

// Each JSON text is decoded as it stands and again after Base64Of, and both results must give the
// same line from Members.
TEST(JobProgressTest, PlainAndBase64FormsDecodeToTheSameMembers)
{
    const QString worker = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
    struct TCase
    {
        const char *Name;
        QString Json;
        QString Expected;
    };
    // Expected follows the order of Members: error, worker, UBN, file, message, state. In the
    // error case "Registry unreachable||7|||running" the worker, file and message are empty. A
    // member of the wrong type counts as missing: the number 1234567 leaves UBN empty, and the
    // text "true" leaves the state at running.
    const TCase cases[] = {
        {"every member",
         QStringLiteral("{\"error\":\"\",\"workerid\":\"%1\",\"ubn\":\"1234567\",\"file\":\"basis.csv\","
                        "\"message\":\"Processing 1 of 3\",\"finished\":false}")
             .arg(worker),
         QStringLiteral("|%1|1234567|basis.csv|Processing 1 of 3|running").arg(worker)},
        {"finished", QStringLiteral("{\"message\":\"Done\",\"finished\":true}"), QStringLiteral("||||Done|finished")},
        {"without finished", QStringLiteral("{\"message\":\"Step\"}"), QStringLiteral("||||Step|running")},
        {"error", QStringLiteral("{\"ubn\":\"7\",\"error\":\"Registry unreachable\"}"),
         QStringLiteral("Registry unreachable||7|||running")},
        {"empty object", QStringLiteral("{}"), QStringLiteral("|||||running")},
        {"text beyond Latin-1", QStringLiteral("{\"message\":\"Bühl – 5 dieren\"}"),
         QStringLiteral("||||Bühl – 5 dieren|running")},
        {"members of another type", QStringLiteral("{\"ubn\":1234567,\"message\":null,\"finished\":\"true\"}"),
         QStringLiteral("|||||running")},
        {"unknown members", QStringLiteral("{\"percent\":50,\"message\":\"half\"}"), QStringLiteral("||||half|running")},
    };
    for (const TCase &c : cases) {
        const std::optional<TJobProgressMessage> plain = TJobProgressMessage::Decode(c.Json);
        const std::optional<TJobProgressMessage> base64 = TJobProgressMessage::Decode(Base64Of(c.Json));
        // These stop the test before an empty optional is dereferenced.
        ASSERT_TRUE(plain.has_value()) << c.Name;
        ASSERT_TRUE(base64.has_value()) << c.Name;
        EXPECT_EQ(Members(*plain), c.Expected) << c.Name;
        EXPECT_EQ(Members(*base64), c.Expected) << c.Name;
    }

    // Base64 broken into lines, as some encoders write it.
    const QString longJson = QStringLiteral("{\"message\":\"%1\",\"finished\":true}").arg(QStringLiteral("x").repeated(120));
    // The JSON is 150 characters long, 120 of them the message, so its Base64 has 200 characters
    // and needs more than one line.
    QString lines = Base64Of(longJson);
    // The step is 78, not 76, because each pass also adds the two characters of the line break.
    // Breaks go in at 76 and 154, which leaves lines of 76, 76 and 48 characters.
    for (qsizetype at = 76; at < lines.size(); at += 78)
        lines.insert(at, QStringLiteral("\r\n"));
    // Makes sure that the text really was broken; otherwise the rest would only repeat the
    // unbroken case.
    ASSERT_TRUE(lines.contains(QStringLiteral("\r\n")));
    const std::optional<TJobProgressMessage> broken = TJobProgressMessage::Decode(lines);
    ASSERT_TRUE(broken.has_value());
    // All 120 characters are back, so nothing was lost or added at the breaks.
    EXPECT_EQ(broken->Message.size(), 120);
    EXPECT_TRUE(broken->Finished);
}

// Decode has to answer with an empty optional, not with a message full of defaults, so a caller
// can tell foreign text from an empty progress object.
TEST(JobProgressTest, TextThatIsNoProgressMessageDecodesToNothing)
{
    // The entries cover the ways a text can fail: as JSON, as Base64, and as Base64 that decodes
    // well but then holds no JSON object.
    const QString cases[] = {
        QString(),
        QStringLiteral("Processing"),                                // neither JSON nor Base64 of it
        QStringLiteral("{not json}"),
        QStringLiteral("{\"message\":\"cut\""),                      // not closed: read as Base64, fails
        QStringLiteral("[{\"message\":\"in an array\"}]"),
        Base64Of(QStringLiteral("[1,2]")),                           // Base64 of JSON that is no object
        Base64Of(QStringLiteral("plain words")),                     // Base64 of no JSON
        QStringLiteral("eyJtZXNzYWdlIjoiYSJ9!"),                     // not Base64
        QStringLiteral("ZXlK€"),
    };
    for (const QString &text : cases)
        EXPECT_FALSE(TJobProgressMessage::Decode(text).has_value()) << text.toStdString();
}

#ifdef KRD_HAVE_STANDINSERVER

// Adds to the server fixture a way to run one simulated job from start to end and get its decoded
// messages.
class JobProgressServerTest : public TPushServerTest
{
protected:
    // Runs a job of the simulator on a fresh channel and decodes what reaches the subscriber.
    QList<TJobProgressMessage> RunJob(const TStandInJobScript &AScript, QString *AWorkerID, QStringList *ATexts)
    {
        TSubscriber screen;
        // A new channel for each job keeps messages of an earlier run out of the count.
        const QString channel = FManager->NewChannelID();
        // Subscribing comes before the job starts, since a message for a channel without handlers
        // is dropped.
        FManager->Subscribe(channel, screen.Handler());
        const QUuid worker = Server().StartJob(channel, AScript, QStringLiteral("ubn"), QStringLiteral("1234567"));
        *AWorkerID = worker.toString(QUuid::WithBraces).toUpper();
        // One message more than there are steps: 3 steps give 4 messages, and the last one carries
        // the outcome.
        const int expected = AScript.Steps + 1;
        // A missed count is reported but does not end the helper, so the unsubscribing below still
        // happens before screen goes out of scope.
        EXPECT_TRUE(WaitFor([&] { return screen.Received.size() == expected; })) << screen.Received.size();
        // Handler makes a new value here; it matches the subscribed one because object and method
        // are the same.
        FManager->Unsubscribe(channel, screen.Handler());
        *ATexts = screen.Received;
        QList<TJobProgressMessage> messages;
        for (const QString &text : screen.Received) {
            const std::optional<TJobProgressMessage> message = TJobProgressMessage::Decode(text);
            // Text that does not decode is reported and left out, so the list comes back shorter
            // and the size checks of the caller stop the test before it indexes too far.
            EXPECT_TRUE(message.has_value()) << text.toStdString();
            if (message)
                messages.append(*message);
        }
        return messages;
    }
};

// Four jobs run over one connection: a plain and a Base64 one that succeed, then the same pair
// failing.
TEST_F(JobProgressServerTest, SimulatorsPlainAndBase64MessagesDecodeTheSame)
{
    ConnectManager();
    ASSERT_TRUE(WaitIdentified());
    TStandInJobScript script;
    script.Steps = 3;
    script.IntervalMs = 5;

    for (const bool fail : {false, true}) {
        script.Fail = fail;
        // Set in both passes. The successful jobs must still end with an empty Error, so the text
        // alone does not make a job fail.
        script.ErrorText = QStringLiteral("Registry unreachable");
        script.Base64 = false;
        QString plainWorker;
        QStringList plainTexts;
        const QList<TJobProgressMessage> plain = RunJob(script, &plainWorker, &plainTexts);
        script.Base64 = true;
        QString base64Worker;
        QStringList base64Texts;
        const QList<TJobProgressMessage> base64 = RunJob(script, &base64Worker, &base64Texts);

        // Both sizes must be right before the loop below reads the entries 0 to 3.
        ASSERT_EQ(plain.size(), 4) << fail;
        ASSERT_EQ(base64.size(), 4) << fail;
        // A brace is no Base64 character, so the first character tells the forms apart. Without
        // this check the test could compare plain messages with plain ones and still pass.
        EXPECT_TRUE(plainTexts.first().startsWith(QLatin1Char('{')));
        EXPECT_FALSE(base64Texts.first().startsWith(QLatin1Char('{')));
        for (int i = 0; i < 4; ++i) {
            // Every job has its own worker, so each list is checked against the ID from its own
            // run, which RunJob gives in upper case with braces.
            EXPECT_EQ(plain[i].WorkerID, plainWorker) << i;
            EXPECT_EQ(base64[i].WorkerID, base64Worker) << i;
            // Apart from the worker, the forms carry the same message.
            TJobProgressMessage a = plain[i];
            TJobProgressMessage b = base64[i];
            // Only the copies are cleared, so that Members can compare everything else in one go.
            a.WorkerID.clear();
            b.WorkerID.clear();
            EXPECT_EQ(Members(a), Members(b)) << i << " fail " << fail;
            EXPECT_EQ(a.UBN, QStringLiteral("1234567"));
        }
        // This holds in the failing pass too: the job starts like any other, and the failure shows
        // only at the end.
        EXPECT_FALSE(plain[0].Finished);
        EXPECT_FALSE(plain[0].Message.isEmpty());
        EXPECT_TRUE(plain[0].Error.isEmpty());
        // A failed job ends with its error text and Finished still false, so a screen that waits
        // for Finished alone would not notice the end. Looking at the Base64 list is enough, as
        // the loop has shown that the plain one is equal.
        if (fail) {
            EXPECT_EQ(base64.last().Error, QStringLiteral("Registry unreachable"));
            EXPECT_FALSE(base64.last().Finished);
        } else {
            EXPECT_TRUE(base64.last().Error.isEmpty());
            EXPECT_TRUE(base64.last().Finished);
        }
    }
}

#endif
