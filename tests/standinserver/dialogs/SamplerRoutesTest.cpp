// The sampler list's writes: insert and rename with their refusals, and the removal that
// clears the sampler wherever farms and sessions name it.

#include "../world/WorldTestSupport.h"

using namespace StandInTest;

namespace {

// Builds the body of a sampler save. Id and name are QJsonValue so that a test can send null for
// either: a null id means a new sampler, a number renames the one with that id.
QByteArray Envelope(const QJsonValue &AID, const QJsonValue &AName)
{
    const QJsonObject data{{QStringLiteral("ClassName"), QStringLiteral("TSampler")},
                           {QStringLiteral("SamplerID"), AID},
                           {QStringLiteral("SamplerNAME"), AName}};
    return QJsonDocument(QJsonObject{{QStringLiteral("Kind"), 0}, {QStringLiteral("Data"), data}}).toJson();
}

class SamplerRoutesTest : public TWorldTest
{
protected:
    // Takes finished bytes from Envelope and leaves the status unchecked, so it serves accepted,
    // refused and forbidden saves alike.
    THttpResult Post(const QByteArray &ABody, const QString &AUser = QStringLiteral("admin"))
    {
        return Call("POST", QStringLiteral("/sampler"), {}, AUser, ABody);
    }
    int SamplerCount() { return int(Store().Array(QStringLiteral("samplers")).size()); }
};

TEST_F(SamplerRoutesTest, NewSamplerGetsTheNextIdAndIsListed)
{
    // Counted before the post, so that the test does not depend on how many samplers the world
    // starts with.
    const int before = SamplerCount();
    const THttpResult answer = Post(Envelope(QJsonValue::Null, QStringLiteral("Els Visser (car 5)")));
    ASSERT_EQ(answer.Status, 200);
    const QJsonObject body = answer.Object();
    EXPECT_EQ(body.value(QStringLiteral("Kind")).toInt(), 0);
    const qint64 id = body.value(QStringLiteral("Data")).toObject().value(QStringLiteral("SamplerID")).toInteger();
    EXPECT_GT(id, 4);
    EXPECT_EQ(SamplerCount(), before + 1);
    // Collects over all rows of the list. Id and name must match in the same row, so a row with
    // the right id and an old name does not count.
    bool listed = false;
    for (const QJsonValue &row : Call("GET", QStringLiteral("/samplerlist")).Array())
        listed |= row.toObject().value(QStringLiteral("SamplerID")).toInteger() == id &&
                  row.toObject().value(QStringLiteral("SamplerNAME")).toString() == QStringLiteral("Els Visser (car 5)");
    EXPECT_TRUE(listed);
}

TEST_F(SamplerRoutesTest, RenameKeepsTheIdAndFollowsIntoFarmSettings)
{
    // Farm settings hold a copy of the sampler's name beside the id, and farm 1 uses sampler 1. A
    // rename that wrote only the sampler list would leave the old name in the settings.
    const THttpResult answer = Post(Envelope(1, QStringLiteral("Jan de Vries (car 9)")));
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), 0);
    EXPECT_EQ(Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), 1).value(QStringLiteral("SamplerNAME")).toString(),
              QStringLiteral("Jan de Vries (car 9)"));
    EXPECT_EQ(Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), 1).value(QStringLiteral("SamplerName")).toString(),
              QStringLiteral("Jan de Vries (car 9)"));
}

TEST_F(SamplerRoutesTest, EmptyOrDoubledNamesAreRefusedWithTheDataEchoed)
{
    struct TCase
    {
        const char *Why;
        QJsonValue ID;
        QJsonValue Name;
    };
    // Two spaces count as no name, and the comparison of names ignores case: "anouk bakker (car
    // 2)" collides with the stored "Anouk Bakker (car 2)". The last case shows that a rename is
    // checked against the other samplers as well.
    const TCase cases[] = {{"null name", QJsonValue::Null, QJsonValue::Null},
                           {"blank name", QJsonValue::Null, QStringLiteral("  ")},
                           {"name of sampler 2, new", QJsonValue::Null, QStringLiteral("anouk bakker (car 2)")},
                           {"name of sampler 2, renaming 1", 1, QStringLiteral("Anouk Bakker (car 2)")}};
    const int before = SamplerCount();
    for (const TCase &c : cases) {
        const THttpResult answer = Post(Envelope(c.ID, c.Name));
        ASSERT_EQ(answer.Status, 200) << c.Why;
        const QJsonObject body = answer.Object();
        EXPECT_EQ(body.value(QStringLiteral("Kind")).toInt(), 4) << c.Why;
        EXPECT_FALSE(body.value(QStringLiteral("Message")).toString().isEmpty()) << c.Why;
        // A null name must come back as a missing key. QJsonValue tells the two apart: value()
        // gives Undefined for a missing key, and that is not equal to Null. The other names must
        // return exactly as sent, with their spaces and their letter case.
        EXPECT_EQ(body.value(QStringLiteral("Data")).toObject().value(QStringLiteral("SamplerNAME")), c.Name.isNull() ? QJsonValue(QJsonValue::Undefined) : c.Name)
            << c.Why;
    }
    EXPECT_EQ(SamplerCount(), before);
    // The last case tried to rename sampler 1, so its old name must still be there.
    EXPECT_EQ(Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), 1).value(QStringLiteral("SamplerNAME")).toString(),
              QStringLiteral("Jan de Vries (car 1)"));
}

TEST_F(SamplerRoutesTest, SavingTheSameNameAgainIsNoDouble)
{
    // The name is already in the list, but under the same id. The search for doubles has to leave
    // out the sampler being saved, otherwise no sampler could be saved unchanged.
    const THttpResult answer = Post(Envelope(2, QStringLiteral("Anouk Bakker (car 2)")));
    EXPECT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), 0);
}

TEST_F(SamplerRoutesTest, DeleteClearsTheSamplerInSettingsAndSessions)
{
    // Counts the records that name sampler 1. A cleared SamplerID, whether null or removed, reads
    // as -1 and drops out of the count.
    auto referencing = [this](const QString &ADocument) {
        int count = 0;
        for (const QJsonValue &value : Store().Array(ADocument))
            count += value.toObject().value(QStringLiteral("SamplerID")).toInteger(-1) == 1;
        return count;
    };
    // Both documents must refer to sampler 1 beforehand, otherwise the zero counts after the
    // removal would show nothing.
    ASSERT_GT(referencing(QStringLiteral("farmsettings")), 0);
    ASSERT_GT(referencing(QStringLiteral("mprs")), 0);
    const THttpResult answer = Call("DELETE", QStringLiteral("/sampler"), {{QStringLiteral("SAMPLERID"), QStringLiteral("1")}});
    ASSERT_EQ(answer.Status, 200);
    EXPECT_TRUE(Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), 1).isEmpty());
    EXPECT_EQ(referencing(QStringLiteral("farmsettings")), 0);
    EXPECT_EQ(referencing(QStringLiteral("mprs")), 0);
    // isNull() holds only for a key that is present with null, not for a missing one. The settings
    // must therefore keep SamplerName and set it to null.
    EXPECT_TRUE(Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), 1).value(QStringLiteral("SamplerName")).isNull());
    // Other samplers stay where they were.
    EXPECT_EQ(Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), 2).value(QStringLiteral("SamplerID")).toInt(), 2);
}

TEST_F(SamplerRoutesTest, DeleteAnswersUnknownBadAndForbidden)
{
    EXPECT_EQ(Call("DELETE", QStringLiteral("/sampler"), {{QStringLiteral("SAMPLERID"), QStringLiteral("99")}}).Status, 404);
    EXPECT_EQ(Call("DELETE", QStringLiteral("/sampler"), {{QStringLiteral("SAMPLERID"), QStringLiteral("x")}}).Status, 400);
    // Sampler 2 exists, so the 403 is about the user's right. The last check of this test makes
    // sure that the forbidden request did not remove it all the same.
    EXPECT_EQ(Call("DELETE", QStringLiteral("/sampler"), {{QStringLiteral("SAMPLERID"), QStringLiteral("2")}}, QStringLiteral("viewer")).Status, 403);
    EXPECT_EQ(Post(Envelope(QJsonValue::Null, QStringLiteral("Someone")), QStringLiteral("viewer")).Status, 403);
    EXPECT_FALSE(Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), 2).isEmpty());
}

} // namespace
