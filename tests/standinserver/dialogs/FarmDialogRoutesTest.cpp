// The farm dialog's resources: edit and settings forms (new and stored), the UBN refusals, the
// removal of a farm with everything that hangs on it, and the outside source of master data.

#include "../world/WorldTestSupport.h"

using namespace StandInTest;

namespace {

// Get fetches either form, Post sends it back changed, and CountOf looks into the store for what a
// request left behind.
class FarmDialogRoutesTest : public TWorldTest
{
protected:
    // Serves both the edit form and the settings form, so the path is put into the failure message
    // to tell which one failed. Farm id 0 asks for the form of a new farm.
    QJsonObject Get(const QString &APath, qint64 AFarmID)
    {
        const THttpResult answer = Call("GET", APath, {{QStringLiteral("FARMID"), QString::number(AFarmID)}});
        EXPECT_EQ(answer.Status, 200) << APath.toStdString();
        return answer.Object();
    }
    // The envelope carries Data alone, without Kind, and the route has to accept that. The farm is
    // not named in the query, so it is known to the server only by the id inside the data.
    THttpResult Post(const QString &APath, const QJsonObject &AData, const QString &AUser = QStringLiteral("admin"))
    {
        return Call("POST", APath, {}, AUser, QJsonDocument(QJsonObject{{QStringLiteral("Data"), AData}}).toJson());
    }
    // Counts the records whose key equals the id by adding each comparison as 0 or 1. The default
    // of -1 keeps records without the key, or with null in it, from counting as id 0.
    int CountOf(const QString &ADocument, const QString &AKey, qint64 AID)
    {
        int count = 0;
        for (const QJsonValue &value : Store().Array(ADocument))
            count += value.toObject().value(AKey).toInteger(-1) == AID;
        return count;
    }
};

TEST_F(FarmDialogRoutesTest, FormsCarryTheirListsForNewAndStoredFarms)
{
    const QJsonObject stored = Get(QStringLiteral("/farms/editform"), 1);
    EXPECT_EQ(stored.value(QStringLiteral("UBN")).toString(), QStringLiteral("1234567"));
    const QJsonObject fresh = Get(QStringLiteral("/farms/editform"), 0);
    // A new farm's form has no ID key at all, and this absence is what makes the later post an
    // insert.
    EXPECT_FALSE(fresh.contains(QStringLiteral("ID")));
    for (const QJsonObject &form : {stored, fresh})
        EXPECT_FALSE(form.value(QStringLiteral("CountryCodes")).toArray().isEmpty());
    const QJsonObject settings = Get(QStringLiteral("/farms/settingsform"), 1);
    EXPECT_EQ(settings.value(QStringLiteral("MilkingsCount")).toInt(), 2);
    EXPECT_FALSE(settings.value(QStringLiteral("MilkingSourceCodes")).toArray().isEmpty());
    EXPECT_FALSE(Get(QStringLiteral("/farms/settingsform"), 0).value(QStringLiteral("MPRTypeCodes")).toArray().isEmpty());
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/editform"), {{QStringLiteral("FARMID"), QStringLiteral("99")}}).Status, 404);
    // Farm 2 is a stored farm, so the 403 comes from the user's right and not from a missing
    // record as in the 404 above.
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/editform"), {{QStringLiteral("FARMID"), QStringLiteral("2")}}, QStringLiteral("farmer")).Status, 403);
}

TEST_F(FarmDialogRoutesTest, NewFarmAndItsSettingsAreStored)
{
    // The form is sent back as it came, choice lists included, with only two fields changed. This
    // lets the test see below that the server takes CountryCodes out before it stores the farm.
    QJsonObject farm = Get(QStringLiteral("/farms/editform"), 0);
    farm.insert(QStringLiteral("UBN"), QStringLiteral("7777777"));
    farm.insert(QStringLiteral("name"), QStringLiteral("De Nieuwe Stal"));
    THttpResult answer = Post(QStringLiteral("/farms/editform"), farm);
    ASSERT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), 0);
    const qint64 id = answer.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ID")).toInteger();
    EXPECT_GT(id, 4);
    EXPECT_FALSE(Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), id).contains(QStringLiteral("CountryCodes")));

    // The settings form is fetched with the id just given, because the FarmID it brings along is
    // the only thing that ties the following post to the new farm.
    QJsonObject settings = Get(QStringLiteral("/farms/settingsform"), id);
    settings.insert(QStringLiteral("MilkingsCount"), 3);
    // The test sets only the id. The stored SamplerName must then be the name of sampler 2, so the
    // server has to look it up in the sampler list while saving.
    settings.insert(QStringLiteral("SamplerID"), 2);
    answer = Post(QStringLiteral("/farms/settingsform"), settings);
    ASSERT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), 0);
    const QJsonObject stored = Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), id);
    EXPECT_EQ(stored.value(QStringLiteral("MilkingsCount")).toInt(), 3);
    EXPECT_EQ(stored.value(QStringLiteral("SamplerName")).toString(), QStringLiteral("Anouk Bakker (car 2)"));
    EXPECT_FALSE(stored.contains(QStringLiteral("MPRTypeCodes")));

    // Settings of no stored farm are refused.
    settings.insert(QStringLiteral("FarmID"), 0);
    EXPECT_EQ(Post(QStringLiteral("/farms/settingsform"), settings).Object().value(QStringLiteral("Kind")).toInt(), 4);
}

TEST_F(FarmDialogRoutesTest, EmptyOrDoubledUbnIsRefused)
{
    // Starts from the stored farm 2, so both posts are updates. The UBN 1234567 belongs to farm 1,
    // which makes the second one a double.
    QJsonObject farm = Get(QStringLiteral("/farms/editform"), 2);
    // Counted before the loop so that a refused post which still added a farm would be noticed.
    const int before = int(Store().Array(QStringLiteral("farms")).size());
    for (const QString &ubn : {QString(), QStringLiteral("1234567")}) {
        farm.insert(QStringLiteral("UBN"), ubn);
        const THttpResult answer = Post(QStringLiteral("/farms/editform"), farm);
        ASSERT_EQ(answer.Status, 200);
        EXPECT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), 4) << ubn.toStdString();
        EXPECT_FALSE(answer.Object().value(QStringLiteral("Message")).toString().isEmpty());
        // The refusal gives the sent farm back with its id, although nothing was stored.
        EXPECT_EQ(answer.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ID")).toInt(), 2);
    }
    EXPECT_EQ(int(Store().Array(QStringLiteral("farms")).size()), before);
    // The form still holds farm 1's UBN, which admin gets back as 200 with Kind 4. The 403 shows
    // that the right is checked first.
    EXPECT_EQ(Post(QStringLiteral("/farms/editform"), farm, QStringLiteral("viewer")).Status, 403);
}

TEST_F(FarmDialogRoutesTest, DeleteRemovesTheFarmWithItsAnimalsSessionsAndSettings)
{
    // Without these two preconditions the zero counts after the removal would also hold for a farm
    // that never had animals or sessions.
    ASSERT_GT(CountOf(QStringLiteral("animals"), QStringLiteral("FARMID"), 2), 0);
    ASSERT_GT(CountOf(QStringLiteral("mprs"), QStringLiteral("FarmID"), 2), 0);
    const THttpResult answer = Call("DELETE", QStringLiteral("/farms"), {{QStringLiteral("FARMID"), QStringLiteral("2")}});
    ASSERT_EQ(answer.Status, 200);
    EXPECT_TRUE(Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), 2).isEmpty());
    EXPECT_EQ(CountOf(QStringLiteral("animals"), QStringLiteral("FARMID"), 2), 0);
    EXPECT_EQ(CountOf(QStringLiteral("mprs"), QStringLiteral("FarmID"), 2), 0);
    EXPECT_EQ(CountOf(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), 2), 0);
    // Yields and lactations do not name the farm. They hang on it through a session and an animal,
    // here session 4 and animal 9, so the removal has to follow those ids before or while it drops
    // their owners.
    EXPECT_EQ(CountOf(QStringLiteral("milkyields"), QStringLiteral("MPRID"), 4), 0);
    EXPECT_EQ(CountOf(QStringLiteral("lactations"), QStringLiteral("AnimalID"), 9), 0);
    // Other farms keep theirs.
    EXPECT_GT(CountOf(QStringLiteral("animals"), QStringLiteral("FARMID"), 1), 0);
    // The same request a second time finds no farm, so a removal is not silently repeated with
    // 200.
    EXPECT_EQ(Call("DELETE", QStringLiteral("/farms"), {{QStringLiteral("FARMID"), QStringLiteral("2")}}).Status, 404);
}

TEST_F(FarmDialogRoutesTest, ExternalSourceUpdatesOrCreatesAFarm)
{
    // External number 900101 belongs to a farm that is already stored, and the answer must be that
    // farm, with ID 1.
    THttpResult answer = Call("POST", QStringLiteral("/external/farm/update"), {{QStringLiteral("EXTERNALID"), QStringLiteral("900101")}});
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Object().value(QStringLiteral("ID")).toInt(), 1);
    // Taken after the first call, so the one extra farm below can only come from number 900500.
    const int before = int(Store().Array(QStringLiteral("farms")).size());
    answer = Call("POST", QStringLiteral("/external/farm/update"), {{QStringLiteral("EXTERNALID"), QStringLiteral("900500")}});
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Object().value(QStringLiteral("name")).toString(), QStringLiteral("Hoeve Buitenzorg"));
    EXPECT_EQ(int(Store().Array(QStringLiteral("farms")).size()), before + 1);
    // Asked again, the same farm is updated.
    answer = Call("POST", QStringLiteral("/external/farm/update"), {{QStringLiteral("EXTERNALID"), QStringLiteral("900500")}});
    // Still one more than before, not two: the farm created by the first request must have kept
    // its external number, or the second request could not find it again.
    EXPECT_EQ(int(Store().Array(QStringLiteral("farms")).size()), before + 1);
    // A number the outside source does not know gives 404, while text that is no number gives 400.
    EXPECT_EQ(Call("POST", QStringLiteral("/external/farm/update"), {{QStringLiteral("EXTERNALID"), QStringLiteral("123")}}).Status, 404);
    EXPECT_EQ(Call("POST", QStringLiteral("/external/farm/update"), {{QStringLiteral("EXTERNALID"), QStringLiteral("x")}}).Status, 400);
}

} // namespace
