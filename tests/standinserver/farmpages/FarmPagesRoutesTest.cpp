// The stand-in server's resources of the farm overview's animal and session pages over
// loopback HTTP: the animal grid's save with its refusals, the sample form, the session report
// by the session's state, publishing, mail, the results overview and the sample orders.

#include "../StandInTestSupport.h"

#include <QUrlQuery>

using namespace StandInTest;

namespace {

// The values of Kind in an answer: done, done with something to tell, and refused. They are read
// apart from the HTTP status, as a refusal by content often comes with 200.
constexpr int KindOK = 0;
constexpr int KindWarning = 1;
constexpr int KindError = 4;

// Works on TServerTest and builds its requests with Send, so that each test has control over the
// URL, the raw body and the sign-in.
class FarmPagesRoutesTest : public TServerTest
{
protected:
    // Posts as admin with at most one query pair, and with none when AQueryName is empty. Requests
    // by another user or with another verb have to go through Send directly.
    THttpResult PostRaw(const QString &APath, const QByteArray &ABody, const QString &AQueryName = {},
                        const QString &AQueryValue = {})
    {
        QUrl url = Url(APath);
        if (!AQueryName.isEmpty())
            url.setQuery(QUrlQuery{{AQueryName, AQueryValue}});
        return Send(FManager, "POST", url, ABody, BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    }
    // The animals of a farm as the grid sends them: the stored records without class names.
    QJsonArray AnimalsOf(qint64 AFarmID)
    {
        // Read from the store in stored order. That order matters to the save, because the first
        // offender is decided by the place in the list. The same method also serves to compare a
        // farm's animals before and after.
        QJsonArray list;
        for (const QJsonValue &value : Server().Store().Array(QStringLiteral("animals"))) {
            QJsonObject animal = value.toObject();
            if (animal.value(QStringLiteral("FARMID")).toInteger() != AFarmID)
                continue;
            animal.remove(QStringLiteral("ClassName"));
            list.append(animal);
        }
        return list;
    }
    // Takes an array or an object. Anything else becomes an empty object, because toObject() falls
    // back to that.
    static QByteArray Compact(const QJsonValue &AValue)
    {
        return AValue.isArray() ? QJsonDocument(AValue.toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(AValue.toObject()).toJson(QJsonDocument::Compact);
    }
    static QJsonObject Envelope(const QJsonObject &AData)
    {
        return QJsonObject{{QStringLiteral("Kind"), 0}, {QStringLiteral("Message"), QString()}, {QStringLiteral("Data"), AData}};
    }
    // Decodes the file out of a result file's base64 text. A missing FileContent gives empty
    // bytes, which then fail the check for a PDF start.
    static QByteArray Pdf(const QJsonObject &AResultFile)
    {
        return QByteArray::fromBase64(AResultFile.value(QStringLiteral("FileContent")).toString().toLatin1());
    }
};

TEST_F(FarmPagesRoutesTest, AnimalSaveRefusesDoubledOrTooSmallNumbersWithTheFirstOffender)
{
    struct TCase
    {
        const char *Name;
        qint64 AnimalID;   // the animal whose number is changed
        QJsonValue Number;
        qint64 Offender;   // the animal the answer names (0: saved)
    };
    // Farm 1: Bella 1, Clara 2, Daisy 10, ... Hanna 3.
    const TCase cases[] = {
        {"doubled", 7, 2, 7},            // Hanna takes Clara's number: Hanna comes after Clara
        {"zero", 3, 0, 3},
        {"negative", 4, -5, 4},
        {"free number", 3, 42, 0},
        {"no number", 5, QJsonValue(QJsonValue::Null), 0},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        // Read anew for each case, since all cases share one server: once "free number" is saved,
        // animal 3 keeps 42 in the list of the next case.
        QJsonArray animals = AnimalsOf(1);
        // Qt shares the data until one side changes, so this copy keeps the old values while the
        // loop below edits animals.
        const QJsonArray before = animals;
        for (qsizetype i = 0; i < animals.size(); ++i) {
            // toObject() gives a copy, so the changed animal has to be put back into the array or
            // the edit is lost.
            QJsonObject animal = animals[i].toObject();
            if (animal.value(QStringLiteral("ANIMALID")).toInteger() == test.AnimalID) {
                animal.insert(QStringLiteral("NUMBER"), test.Number);
                animals[i] = animal;
            }
        }
        const THttpResult answer = PostRaw(QStringLiteral("/farms/animals"), Compact(animals));
        ASSERT_EQ(answer.Status, 200) << answer.Body.toStdString();
        const QJsonObject validate = answer.Object();
        if (test.Offender != 0) {
            EXPECT_EQ(validate.value(QStringLiteral("Kind")).toInt(), KindError);
            EXPECT_FALSE(validate.value(QStringLiteral("Message")).toString().isEmpty());
            EXPECT_EQ(validate.value(QStringLiteral("Data")).toObject().value(QStringLiteral("ANIMALID")).toInteger(),
                      test.Offender);
            // Compares the whole farm and not just the changed animal, so a save that wrote the
            // rows ahead of the offender would fail here.
            EXPECT_EQ(AnimalsOf(1), before) << "a refused list changes nothing";
        } else {
            EXPECT_EQ(validate.value(QStringLiteral("Kind")).toInt(), KindOK);
            const QJsonObject stored =
                Server().Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), static_cast<double>(test.AnimalID));
            // Compared as JSON values, so the case without a number needs a stored null. A missing
            // key would be Undefined and not equal.
            EXPECT_EQ(stored.value(QStringLiteral("NUMBER")), test.Number);
        }
    }
}

TEST_F(FarmPagesRoutesTest, AnimalSaveStoresNamesAndNeedsAnArrayOfKnownAnimals)
{
    // Only the first animal is changed, and the list goes back whole, as the grid sends it.
    QJsonArray animals = AnimalsOf(2);
    QJsonObject first = animals[0].toObject();
    first.insert(QStringLiteral("NAME"), QStringLiteral("Jolientje"));
    animals[0] = first;
    ASSERT_EQ(PostRaw(QStringLiteral("/farms/animals"), Compact(animals)).Object().value(QStringLiteral("Kind")).toInt(), KindOK);
    EXPECT_EQ(Server().Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), first.value(QStringLiteral("ANIMALID")))
                  .value(QStringLiteral("NAME"))
                  .toString(),
              QStringLiteral("Jolientje"));

    // This is the animal that was just saved without complaint, sent bare instead of in an array.
    // Only the shape is wrong, hence 400.
    EXPECT_EQ(PostRaw(QStringLiteral("/farms/animals"), Compact(first)).Status, 400);
    // The same record under an id that is not stored gives 404: the save only updates animals and
    // does not insert them.
    QJsonObject unknown = first;
    unknown.insert(QStringLiteral("ANIMALID"), 9999);
    EXPECT_EQ(PostRaw(QStringLiteral("/farms/animals"), Compact(QJsonArray{unknown})).Status, 404);
    // A viewer may read but not save.
    EXPECT_EQ(Send(FManager, "POST", Url(QStringLiteral("/farms/animals")), Compact(animals),
                   BasicAuth(QStringLiteral("viewer"), QStringLiteral("viewer")))
                  .Status,
              403);
}

TEST_F(FarmPagesRoutesTest, SampleFormIsAResultFileWithAPdfAndNotFoundWithoutASession)
{
    // A GET, so the request is built by hand here and not by PostRaw.
    QUrl url = Url(QStringLiteral("/farms/sampleform"));
    url.setQuery(QUrlQuery{{QStringLiteral("MPRID"), QStringLiteral("1")}});
    const THttpResult answer = Send(FManager, "GET", url, {}, BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Object().value(QStringLiteral("MPRID")).toInteger(), 1);
    // A PDF file begins with the bytes %PDF, so this shows that the base64 text decodes to one
    // without looking into its content.
    EXPECT_TRUE(Pdf(answer.Object()).startsWith("%PDF"));

    url.setQuery(QUrlQuery{{QStringLiteral("MPRID"), QStringLiteral("999")}});
    EXPECT_EQ(Send(FManager, "GET", url, {}, BasicAuth(QStringLiteral("admin"), QStringLiteral("admin"))).Status, 404);
}

TEST_F(FarmPagesRoutesTest, PreviewAnswersByTheSessionsState)
{
    // MPR 1 published, MPR 2 calculated, MPR 3 not calculated.
    const auto preview = [this](qint64 AMPRID) {
        // Each request asks for RAW output. Whether raw bytes or an envelope come back still
        // depends on the session, as the checks below show.
        return PostRaw(QStringLiteral("/mpr/preview"),
                       Compact(Envelope({{QStringLiteral("MPRID"), AMPRID}, {QStringLiteral("Printed"), false}})),
                       QStringLiteral("OUTPUT"), QStringLiteral("RAW"));
    };
    // A published session answers with the PDF itself as the body, with no JSON around it.
    const THttpResult published = preview(1);
    ASSERT_EQ(published.Status, 200);
    EXPECT_EQ(published.Header("Content-Type"), QByteArray("application/octet-stream"));
    EXPECT_TRUE(published.Body.startsWith("%PDF"));

    // A calculated session that is not published yet gives a warning, with the report packed as
    // base64 into Data. The caller has to look at the content type to tell the two answers apart.
    // Only its start is compared, since a charset may follow.
    const THttpResult calculated = preview(2);
    ASSERT_EQ(calculated.Status, 200);
    EXPECT_TRUE(calculated.Header("Content-Type").startsWith("application/json"));
    const QJsonObject envelope = calculated.Object();
    EXPECT_EQ(envelope.value(QStringLiteral("Kind")).toInt(), KindWarning);
    const QJsonObject data = envelope.value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("ResultType")).toInt(), 6);
    EXPECT_EQ(data.value(QStringLiteral("MPRID")).toInteger(), 2);
    EXPECT_TRUE(Pdf(data).startsWith("%PDF"));

    // Without calculated results there is nothing to show, so the envelope carries the error and
    // leaves the Data key out.
    const QJsonObject open = preview(3).Object();
    EXPECT_EQ(open.value(QStringLiteral("Kind")).toInt(), KindError);
    EXPECT_FALSE(open.contains(QStringLiteral("Data")));

    EXPECT_EQ(preview(999).Status, 404);
}

TEST_F(FarmPagesRoutesTest, PublishTurnsACalculatedSessionIntoAPublishedOne)
{
    // Session 3 is not calculated. Here the refusal shows in the HTTP status as well, 409 together
    // with Kind 4, while a refused animal save answers 200.
    const THttpResult refused = PostRaw(QStringLiteral("/mpr/publish"), {}, QStringLiteral("MPRID"), QStringLiteral("3"));
    EXPECT_EQ(refused.Status, 409);
    EXPECT_EQ(refused.Object().value(QStringLiteral("Kind")).toInt(), KindError);

    EXPECT_EQ(PostRaw(QStringLiteral("/mpr/publish"), {}, QStringLiteral("MPRID"), QStringLiteral("2")).Status, 200);
    // The new state is read through the preview: for session 2 it gave a JSON warning while the
    // session was only calculated, and raw bytes now show that it counts as published. Printed is
    // left out of this envelope, and the preview must do without it.
    const THttpResult now = PostRaw(QStringLiteral("/mpr/preview"), Compact(Envelope({{QStringLiteral("MPRID"), 2}})),
                                    QStringLiteral("OUTPUT"), QStringLiteral("RAW"));
    EXPECT_EQ(now.Header("Content-Type"), QByteArray("application/octet-stream"));
}

TEST_F(FarmPagesRoutesTest, MailSendsReportOrSampleFormToTheFarmsAddress)
{
    // Says is a piece of text that the answer's message must contain, compared with regard to
    // case.
    struct TCase
    {
        int Type;
        int Kind;
        const char *Says;
    };
    // Type 1 mails the report and type 2 the sample form. Type 7 stands for a type the server does
    // not know, and it is refused in the envelope with status 200.
    const TCase cases[] = {{1, KindOK, "report"}, {2, KindOK, "sample form"}, {7, KindError, "Unknown mail type"}};
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Type);
        const THttpResult answer = PostRaw(
            QStringLiteral("/mpr/mail"),
            Compact(Envelope({{QStringLiteral("MPRID"), 4}, {QStringLiteral("MailTypeVal"), test.Type}})));
        ASSERT_EQ(answer.Status, 200);
        const QJsonObject envelope = answer.Object();
        EXPECT_EQ(envelope.value(QStringLiteral("Kind")).toInt(), test.Kind);
        EXPECT_TRUE(envelope.value(QStringLiteral("Message")).toString().contains(QLatin1String(test.Says))) << answer.Body.toStdString();
        // The request's data comes back in the refused case too, so the caller can tell which mail
        // the answer belongs to.
        EXPECT_EQ(envelope.value(QStringLiteral("Data")).toObject().value(QStringLiteral("MailTypeVal")).toInt(), test.Type);
    }
    // Farm 2's address.
    EXPECT_TRUE(PostRaw(QStringLiteral("/mpr/mail"),
                        Compact(Envelope({{QStringLiteral("MPRID"), 4}, {QStringLiteral("MailTypeVal"), 1}})))
                    .Object()
                    .value(QStringLiteral("Message"))
                    .toString()
                    .contains(QLatin1String("farm2@example.org")));
}

TEST_F(FarmPagesRoutesTest, OverviewReportAndSampleOrders)
{
    // This route takes the bare object with MPRID, not wrapped in an envelope as for preview and
    // mail, and it answers with the result file itself.
    const THttpResult overview =
        PostRaw(QStringLiteral("/mcresult/overviewreport"), Compact(QJsonObject{{QStringLiteral("MPRID"), 1}}));
    ASSERT_EQ(overview.Status, 200);
    EXPECT_TRUE(Pdf(overview.Object()).startsWith("%PDF"));
    EXPECT_EQ(PostRaw(QStringLiteral("/mcresult/overviewreport"), Compact(QJsonObject{{QStringLiteral("MPRID"), 999}})).Status,
              404);

    // The session is named in the query and the body stays empty.
    const QJsonObject orders =
        PostRaw(QStringLiteral("/labresults/orders"), {}, QStringLiteral("MPRID"), QStringLiteral("1")).Object();
    EXPECT_EQ(orders.value(QStringLiteral("Kind")).toInt(), KindOK);
    EXPECT_TRUE(orders.value(QStringLiteral("Message")).toString().contains(QLatin1String("8")));
    // Session 3, the one without calculated results, gets a warning here and not an error.
    EXPECT_EQ(PostRaw(QStringLiteral("/labresults/orders"), {}, QStringLiteral("MPRID"), QStringLiteral("3"))
                  .Object()
                  .value(QStringLiteral("Kind"))
                  .toInt(),
              KindWarning);
}

} // namespace
