// The animal dialog's resources: the edit form with its lists and lactations, the save that
// inserts or updates the animal and applies lactations and deletions, the refusal of a second
// animal with the same life number, the reproductions and the sessions of an animal.

#include "../world/WorldTestSupport.h"

using namespace StandInTest;

namespace {

// The tests send requests with Call and then read Store() directly, so that a route's answer is
// checked against what was really written and not only against another answer of the server.
class AnimalRoutesTest : public TWorldTest
{
protected:
    // Id 0 asks for the form of a new animal. The status is checked with EXPECT because gtest's
    // ASSERT macros return without a value and so do not compile in a method that returns one.
    // After a wrong status the test therefore goes on with whatever object came back.
    QJsonObject Form(qint64 AID)
    {
        const THttpResult answer = Call("GET", QStringLiteral("/farms/animals/editform"), {{QStringLiteral("ANIMALID"), QString::number(AID)}});
        EXPECT_EQ(answer.Status, 200);
        return answer.Object();
    }
    // Sends the form in the same kind of envelope the server answers with. The status is left to
    // the caller, so the same helper serves the accepted saves, the refusals with Kind 4 and the
    // 403 of a user without the right.
    THttpResult Post(const QJsonObject &AForm, const QString &AUser = QStringLiteral("admin"))
    {
        const QJsonObject envelope{{QStringLiteral("Kind"), 0}, {QStringLiteral("Data"), AForm}};
        return Call("POST", QStringLiteral("/farms/animals/editform"), {}, AUser, QJsonDocument(envelope).toJson());
    }
    // Walks the whole lactations document and keeps the ids in stored order. An animal without
    // lactations gives an empty list.
    QList<qint64> LactationIds(qint64 AAnimalID)
    {
        QList<qint64> ids;
        for (const QJsonValue &value : Store().Array(QStringLiteral("lactations")))
            if (value.toObject().value(QStringLiteral("AnimalID")).toInteger() == AAnimalID)
                ids.append(value.toObject().value(QStringLiteral("ID")).toInteger());
        return ids;
    }
};

TEST_F(AnimalRoutesTest, FormCarriesTheAnimalItsLactationsAndTheLists)
{
    const QJsonObject form = Form(3);
    EXPECT_EQ(form.value(QStringLiteral("NAME")).toString(), QStringLiteral("Daisy"));
    // The size is compared with the store and not with a fixed number. The next check is needed
    // with it, as two empty lists would be equal too.
    EXPECT_EQ(form.value(QStringLiteral("LactationList")).toArray().size(), LactationIds(3).size());
    EXPECT_FALSE(LactationIds(3).isEmpty());
    for (const char *list : {"CountryCodes", "MCStatusProdCodes", "AnimalSourceCodes", "BreedList"})
        EXPECT_FALSE(form.value(QLatin1String(list)).toArray().isEmpty()) << list;

    // The form of a new animal must leave the ANIMALID key out, not carry it as 0, while the
    // choice lists are there just as for a stored animal.
    const QJsonObject empty = Form(0);
    EXPECT_FALSE(empty.contains(QStringLiteral("ANIMALID")));
    EXPECT_FALSE(empty.value(QStringLiteral("BreedList")).toArray().isEmpty());
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/animals/editform"), {{QStringLiteral("ANIMALID"), QStringLiteral("999")}}).Status, 404);
    // A farm user reads only the animals of its own farm.
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/animals/editform"), {{QStringLiteral("ANIMALID"), QStringLiteral("9")}},
                   QStringLiteral("farmer")).Status, 403);
}

TEST_F(AnimalRoutesTest, SaveAppliesLactationsAndDeletions)
{
    QJsonObject form = Form(3);
    QJsonArray lactations = form.value(QStringLiteral("LactationList")).toArray();
    // The id has to be read before the row leaves the list, because the deletion is told to the
    // server by id in LactationsToDelete.
    const qint64 removed = lactations.first().toObject().value(QStringLiteral("ID")).toInteger();
    lactations.removeFirst();
    // The new row has no ID, which marks it as one to insert. One row goes and one comes, so the
    // stored count must equal the length of the list sent: a lost insert would leave one too few,
    // an ignored deletion one too many.
    lactations.append(QJsonObject{{QStringLiteral("LactNo"), 9}, {QStringLiteral("CalvingDate"), QStringLiteral("2020-11-20")},
                                  {QStringLiteral("Calves"), 1}});
    form.insert(QStringLiteral("LactationList"), lactations);
    form.insert(QStringLiteral("LactationsToDelete"), QJsonArray{removed});
    form.insert(QStringLiteral("NAME"), QStringLiteral("Daisy II"));
    const THttpResult answer = Post(form);
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), 0);
    EXPECT_EQ(answer.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ANIMALID")).toInt(), 3);
    EXPECT_FALSE(LactationIds(3).contains(removed));
    EXPECT_EQ(LactationIds(3).size(), lactations.size());
    EXPECT_EQ(Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), 3).value(QStringLiteral("NAME")).toString(),
              QStringLiteral("Daisy II"));
    // The stored animal is a plain animal record.
    EXPECT_FALSE(Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), 3).contains(QStringLiteral("BreedList")));
}

TEST_F(AnimalRoutesTest, NewAnimalGetsAnIdUnlessItsLifeNumberIsTaken)
{
    // The form of a new animal has no farm or life number that the test could rely on, so both are
    // filled in before the post. With no ANIMALID in it the save is an insert.
    QJsonObject form = Form(0);
    form.insert(QStringLiteral("FARMID"), 1);
    form.insert(QStringLiteral("COUNTRY"), QStringLiteral("NL"));
    form.insert(QStringLiteral("EARTAG"), QStringLiteral("500000137"));   // Bella's
    THttpResult answer = Post(form);
    ASSERT_EQ(answer.Status, 200);
    // A taken life number is refused inside the envelope: the HTTP status stays 200, Kind is 4 and
    // Data gives the sent record back.
    EXPECT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), 4);
    EXPECT_EQ(answer.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("EARTAG")).toString(), QStringLiteral("500000137"));

    // The same form goes again with a free number. Its lactation names no animal, so finding it
    // under the new id shows that the server filled in AnimalID after it had given the animal its
    // id.
    form.insert(QStringLiteral("EARTAG"), QStringLiteral("500009999"));
    form.insert(QStringLiteral("LactationList"), QJsonArray{QJsonObject{{QStringLiteral("LactNo"), 1}}});
    answer = Post(form);
    ASSERT_EQ(answer.Object().value(QStringLiteral("Kind")).toInt(), 0);
    const qint64 id = answer.Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ANIMALID")).toInteger();
    EXPECT_GT(id, 17);
    EXPECT_EQ(LactationIds(id).size(), 1);
    // The form now repeats a life number that has just been stored. For admin that gives 200 with
    // Kind 4, so the 403 shows that the user's right is checked before the content.
    EXPECT_EQ(Post(form, QStringLiteral("viewer")).Status, 403);
}

TEST_F(AnimalRoutesTest, ReproductionsAndSessionsOfAnAnimal)
{
    const THttpResult reproductions = Call("GET", QStringLiteral("/farms/animals/reproductions"), {{QStringLiteral("ANIMALID"), QStringLiteral("1")}});
    ASSERT_EQ(reproductions.Status, 200);
    EXPECT_FALSE(reproductions.Object().value(QStringLiteral("Reproductions")).toArray().isEmpty());
    EXPECT_FALSE(reproductions.Object().value(QStringLiteral("AnimalReproTypeCodeList")).toArray().isEmpty());

    const THttpResult sessions = Call("GET", QStringLiteral("/mprlist/animal"),
                                      {{QStringLiteral("ANIMALID"), QStringLiteral("1")}, {QStringLiteral("FARMID"), QStringLiteral("1")}});
    ASSERT_EQ(sessions.Status, 200);
    const QJsonArray rows = sessions.Array();
    // This must be an ASSERT, since the next line reads rows 0 and 1 and at() needs an index
    // within the array.
    ASSERT_EQ(rows.size(), 2);
    // The dates are compared as text, which follows the calendar only while they are written year
    // first, as in 2020-11-20. The strict comparison also asks for two different dates.
    EXPECT_LT(rows.at(0).toObject().value(QStringLiteral("MCDate")).toString(), rows.at(1).toObject().value(QStringLiteral("MCDate")).toString());
    // A new animal (id 0) took part in nothing.
    EXPECT_TRUE(Call("GET", QStringLiteral("/mprlist/animal"),
                     {{QStringLiteral("ANIMALID"), QStringLiteral("0")}, {QStringLiteral("FARMID"), QStringLiteral("1")}}).Array().isEmpty());
    // The animal exists, so the 400 comes from the FARMID that is left out.
    EXPECT_EQ(Call("GET", QStringLiteral("/mprlist/animal"), {{QStringLiteral("ANIMALID"), QStringLiteral("1")}}).Status, 400);
}

} // namespace
