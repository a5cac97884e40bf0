// The farm overview's animal and session pages: saving the animal grid, the sample form of a
// session, the session report (preview, publish, mail), the results overview and the lab's
// sample orders.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace {

qint64 IdOf(const QJsonObject &AObject, const QString &AKey)
{
    return static_cast<qint64>(AObject.value(AKey).toDouble());
}

// Gives a value only when the whole text, without its outer spaces, is a number that fits 64 bits:
// " 42 " gives 42, while an empty text and "42a" give nothing. Zero and negative numbers pass and
// are left to the search that follows.
std::optional<qint64> QueryId(const TStandInRequest &ARequest, const QString &AName)
{
    bool ok = false;
    const qint64 id = ARequest.QueryValue(AName).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// An empty object stands for an unknown session. The handlers test for it before they read the
// FarmID, which they need for the access test.
QJsonObject SessionOf(const TStandInServer &AServer, qint64 AMPRID)
{
    return AServer.Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(AMPRID));
}

// The session of the body's "Data" ("MPRID"), or of a bare object without an envelope.
qint64 BodySessionId(const TStandInRequest &ARequest, bool AEnveloped)
{
    // AEnveloped has to fit the route, as the two shapes are not told apart here. A body without
    // "Data", or without a numeric MPRID, gives 0; the callers then search for session 0 and do
    // not answer a 400 of their own.
    const QJsonObject body = ARequest.JsonObject();
    const QJsonObject data = AEnveloped ? body.value(QStringLiteral("Data")).toObject() : body;
    return data.value(QStringLiteral("MPRID")).isDouble() ? IdOf(data, QStringLiteral("MPRID")) : 0;
}

// The report of a session as a result file ("FileContent" the PDF's Base64 lines).
QJsonObject ResultFile(const TStandInServer &AServer, const QJsonObject &ASession, const QString &ATitle, int AResultType,
                       const QString &AFilePrefix)
{
    const qint64 mprId = IdOf(ASession, QStringLiteral("MPRID"));
    const std::optional<TStandInReport> report = StandInSessionReport(AServer.Store(), mprId, ATitle);
    const QJsonObject farm =
        AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), ASession.value(QStringLiteral("FarmID")));
    // The file name joins the prefix, the farm's UBN and the session id: "MPR", "7654321" and 12
    // give "MPR_7654321_12.pdf". For a farm that is not found the UBN is empty, and the name
    // becomes "MPR__12.pdf".
    QJsonObject file{{QStringLiteral("ClassName"), QStringLiteral("TResultFile")},
                     {QStringLiteral("MPRID"), mprId},
                     {QStringLiteral("FarmID"), ASession.value(QStringLiteral("FarmID"))},
                     {QStringLiteral("ResultType"), AResultType},
                     {QStringLiteral("FileName"),
                      QStringLiteral("%1_%2_%3.pdf").arg(AFilePrefix, farm.value(QStringLiteral("UBN")).toString()).arg(mprId)}};
    // Without a report the result file is still answered, but it lacks the "FileContent" key, so a
    // reader must not count on that key being there.
    if (report)
        file.insert(QStringLiteral("FileContent"), StandInBase64Lines(StandInReportPdf(*report)));
    return file;
}

} // namespace

// Adds the routes of the animal grid and of the sessions. The session routes all go the same way:
// take the id from the query or the body, answer 404 for an unknown session, test access by the
// session's FarmID and only then do their work. The access test cannot come earlier, because the
// farm is known only from the session.
void RegisterStandInFarmPagesRoutes(TStandInServer &AServer)
{
    // The animal grid's save: the whole list of one farm. A number used twice or below 1 is
    // refused (error kind, the first offender as "Data"); else numbers and names are stored.
    AServer.AddRoute("POST", QStringLiteral("/farms/animals"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonValue body = ARequest.Json();
        if (!body.isArray())
            return TStandInResponse::BadRequest(QStringLiteral("A JSON array of animals is expected"));
        const QJsonArray animals = body.toArray();
        QSet<qint64> farms;
        // The rows are gone through three times: this pass makes sure that each animal exists, the
        // next one checks the numbers, and only the last one writes. A refused list therefore
        // leaves the store as it was.
        for (const QJsonValue &value : animals) {
            const QJsonObject animal = value.toObject();
            if (!animal.value(QStringLiteral("ANIMALID")).isDouble())
                return TStandInResponse::BadRequest(QStringLiteral("Every animal needs its ANIMALID"));
            if (AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), animal.value(QStringLiteral("ANIMALID"))).isEmpty())
                return TStandInResponse::NotFound(QStringLiteral("Animal %1").arg(IdOf(animal, QStringLiteral("ANIMALID"))));
            farms.insert(IdOf(animal, QStringLiteral("FARMID")));
        }
        for (const qint64 farmId : std::as_const(farms))
            if (auto refused = StandInRequireFarmAccess(ARequest, AServer, farmId))
                return *refused;
        QSet<QString> numbers;   // "farm:number"
        for (const QJsonValue &value : animals) {
            QJsonObject animal = value.toObject();
            // This copy is only for the answer: a refused row is echoed as "Data" and needs its
            // class name there. The last pass reads the rows afresh.
            animal.insert(QStringLiteral("ClassName"), QStringLiteral("TAnimal"));
            const QJsonValue number = animal.value(QStringLiteral("NUMBER"));
            // Animals without a number are allowed, and several of them do not count as
            // duplicates.
            if (!number.isDouble())
                continue;
            // The fraction is cut off before the tests: 0.5 becomes 0 and is refused, and 5 and
            // 5.4 count as the same number.
            const qint64 n = static_cast<qint64>(number.toDouble());
            if (n < 1)
                return TStandInResponse::Json(StandInValidateAnswer(
                    TStandInValidateKind::Error, QStringLiteral("Animal number %1 is not allowed: numbers start at 1.").arg(n),
                    animal));
            // The farm is part of the key, so two farms may use the same number. Two rows with
            // number 5 on farm 3 both give "3:5", and the second one is reported.
            const QString key = QStringLiteral("%1:%2").arg(IdOf(animal, QStringLiteral("FARMID"))).arg(n);
            if (numbers.contains(key))
                return TStandInResponse::Json(StandInValidateAnswer(
                    TStandInValidateKind::Error, QStringLiteral("Animal number %1 is used more than once.").arg(n), animal));
            numbers.insert(key);
        }
        // Taken once, so all rows changed by one save carry the same stamp.
        const QString now = StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime()));
        for (const QJsonValue &value : animals) {
            const QJsonObject animal = value.toObject();
            // Starts from the stored animal, so that only NUMBER and NAME are taken from the grid;
            // other members of the row are ignored.
            QJsonObject stored =
                AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), animal.value(QStringLiteral("ANIMALID")));
            const QJsonValue number = animal.value(QStringLiteral("NUMBER"));
            const QJsonValue name = animal.value(QStringLiteral("NAME"));
            // A row with the same number and name is passed over, which keeps its old "Updated"
            // stamp.
            if (stored.value(QStringLiteral("NUMBER")) == number && stored.value(QStringLiteral("NAME")) == name)
                continue;
            // A number or name that is missing or of another type is stored as null, so a row that
            // leaves out NAME clears the stored name.
            stored.insert(QStringLiteral("NUMBER"), number.isDouble() ? number : QJsonValue(QJsonValue::Null));
            stored.insert(QStringLiteral("NAME"), name.isString() ? name : QJsonValue(QJsonValue::Null));
            stored.insert(QStringLiteral("Updated"), now);
            AServer.Store().Upsert(QStringLiteral("animals"), QStringLiteral("ANIMALID"), stored);
        }
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString()));
    });

    // The sample form of a session as a result file.
    AServer.AddRoute("GET", QStringLiteral("/farms/sampleform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> mprId = QueryId(ARequest, QStringLiteral("MPRID"));
        if (!mprId)
            return TStandInResponse::BadRequest(QStringLiteral("MPRID needs a session id"));
        const QJsonObject session = SessionOf(AServer, *mprId);
        if (session.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(*mprId));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
            return *refused;
        return TStandInResponse::Json(ResultFile(AServer, session, QStringLiteral("Sample form"), 3, QStringLiteral("SampleForm")));
    });

    // The session report: a published session ("FiatStatus" 2) answers its PDF as it is; a
    // calculated one (1) a warning envelope with result type 6 (to be published) and the
    // archive; one not calculated yet an error without data.
    AServer.AddRoute("POST", QStringLiteral("/mpr/preview"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const qint64 mprId = BodySessionId(ARequest, true);
        const QJsonObject session = SessionOf(AServer, mprId);
        if (session.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(mprId));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
            return *refused;
        // A missing status counts as 0, not calculated. The answers differ in shape: 2 gives the
        // bare PDF, 1 a JSON envelope with the result file inside and any other value an envelope
        // without data, so the caller has to tell PDF from JSON first.
        const int status = session.value(QStringLiteral("FiatStatus")).toInt(0);
        if (status == 2) {
            const std::optional<TStandInReport> report = StandInSessionReport(AServer.Store(), mprId);
            return StandInPdfResponse(StandInReportPdf(*report));
        }
        if (status == 1)
            return TStandInResponse::Json(StandInValidateAnswer(
                TStandInValidateKind::Warning, QStringLiteral("The results of this MPR are calculated but not published."),
                ResultFile(AServer, session, QStringLiteral("Milk recording report"), 6, QStringLiteral("MPR"))));
        return TStandInResponse::Json(
            StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("The results of this MPR are not calculated yet.")));
    });

    // Publishing a calculated session; one not calculated is a conflict.
    AServer.AddRoute("POST", QStringLiteral("/mpr/publish"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const std::optional<qint64> mprId = QueryId(ARequest, QStringLiteral("MPRID"));
        if (!mprId)
            return TStandInResponse::BadRequest(QStringLiteral("MPRID needs a session id"));
        QJsonObject session = SessionOf(AServer, *mprId);
        if (session.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(*mprId));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
            return *refused;
        // A session that is published already passes this test too. It is stored with 2 once more
        // and gets the same OK, so the call can be repeated.
        if (session.value(QStringLiteral("FiatStatus")).toInt(0) < 1)
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Error,
                                      QStringLiteral("MPR %1 cannot be published before it is calculated.").arg(*mprId)),
                409);
        // The session is a copy, so the new status counts only after the upsert. From then on
        // /mpr/preview answers the bare PDF for it.
        session.insert(QStringLiteral("FiatStatus"), 2);
        AServer.Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString()));
    });

    // Mails the report (type 1) or the sample form (type 2) of a session to the farm.
    AServer.AddRoute("POST", QStringLiteral("/mpr/mail"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonObject data = ARequest.JsonObject().value(QStringLiteral("Data")).toObject();
        const qint64 mprId = BodySessionId(ARequest, true);
        const QJsonObject session = SessionOf(AServer, mprId);
        if (session.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(mprId));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
            return *refused;
        // A missing mail type becomes 0 and is refused below as unknown.
        const int type = data.value(QStringLiteral("MailTypeVal")).toInt(0);
        // The client's own data goes back as "Data" in each answer from here on, refusals
        // included. "Email" and "FarmName" are filled in only when both checks have passed.
        QJsonObject item = data;
        item.insert(QStringLiteral("ClassName"), QStringLiteral("TMailSendItem"));
        if (type != 1 && type != 2)
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("Unknown mail type %1.").arg(type), item));
        const QJsonObject farm =
            AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), session.value(QStringLiteral("FarmID")));
        // The address is that of the stored farm and replaces an "Email" sent by the client. One
        // made of spaces alone counts as missing.
        const QString email = farm.value(QStringLiteral("Email")).toString().trimmed();
        if (email.isEmpty())
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("The farm has no e-mail address."), item));
        item.insert(QStringLiteral("Email"), email);
        item.insert(QStringLiteral("FarmName"), farm.value(QStringLiteral("name")));
        const QString what = type == 1 ? QStringLiteral("The report") : QStringLiteral("The sample form");
        // This answer is all the handler does: it hands nothing to a mail service and stores
        // nothing.
        return TStandInResponse::Json(
            StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("%1 was sent to %2.").arg(what, email), item));
    });

    // The results overview of a session (a bare result file in, one with the archive out).
    AServer.AddRoute("POST", QStringLiteral("/mcresult/overviewreport"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        // The body is the result file itself, so MPRID is read from its top level. With true, the
        // search would look into a "Data" member that a bare file does not have.
        const qint64 mprId = BodySessionId(ARequest, false);
        const QJsonObject session = SessionOf(AServer, mprId);
        if (session.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(mprId));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
            return *refused;
        return TStandInResponse::Json(
            ResultFile(AServer, session, QStringLiteral("Results overview"), 5, QStringLiteral("Overview")));
    });

    // The lab's sample orders of a session: one per animal of the session.
    AServer.AddRoute("POST", QStringLiteral("/labresults/orders"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const std::optional<qint64> mprId = QueryId(ARequest, QStringLiteral("MPRID"));
        if (!mprId)
            return TStandInResponse::BadRequest(QStringLiteral("MPRID needs a session id"));
        const QJsonObject session = SessionOf(AServer, *mprId);
        if (session.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(*mprId));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
            return *refused;
        // Uses the number stored with the session and does not count animals or yields. A missing
        // number gives 0 and so the warning below.
        const int count = session.value(QStringLiteral("ANIMALCOUNT")).toInt(0);
        if (count <= 0)
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Warning, QStringLiteral("MPR %1 has no animals to order samples for.").arg(*mprId)));
        // The orders are not stored; the count in the message is the only trace of them.
        return TStandInResponse::Json(
            StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("Sample orders sent for %1 animals.").arg(count)));
    });
}
