#pragma once
// The demo world's common ground for every route file: the server's "today", the day-offset
// notation of the demo documents, the scale generator, the rights of farm resources, the
// validate answer and the report PDF.
//
// Dates in the demo documents are written relative to today, so the demo always has a previous
// and a next milk test, planned and overdue visits, expired and fresh reports:
//   "@today"               today                        -> "2020-11-20"
//   "@today-14"            14 days before today         -> "2020-11-06"
//   "@today+7T08:30"       7 days after today, 08:30    -> "2020-11-27T08:30:00.000"
//   "@time 06:00"          a time of day (milking times) -> "06:00:00.000"
// They are resolved when a document is loaded (TStandInStore::LoadDirectory with a day).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

class TStandInServer;
class TStandInStore;
struct TStandInRequest;
struct TStandInResponse;

// The JSON text of a date-time as the payloads carry it ("yyyy-MM-ddTHH:mm:ss.zzz").
QString StandInDateTimeText(const QDateTime &AValue);
QString StandInDateText(const QDate &ADate);   // "yyyy-MM-dd"
// A payload date-time ("2020-11-20", "2020-11-20T08:00:00", "...T00:00:00.000Z", with or without
// milliseconds); nullopt when it is no date.
std::optional<QDateTime> StandInParseDateTime(const QString &AText);

// One offset text ("@today-3T08:00", "@time 06:00") for the day; nullopt when the text is no
// offset.
std::optional<QString> StandInResolveOffset(const QString &AText, const QDate &AToday);
// Every offset text inside the value, resolved for the day.
void StandInResolveDates(QJsonValue &AValue, const QDate &AToday);

// --scale farms=N,animals=M,yields=K: generated farms (after the demo farms), animals of farm 1
// and yields of farm 1's latest session.
struct TStandInScale
{
    int Farms = 0;
    int Animals = 0;
    int Yields = 0;

    bool IsEmpty() const { return Farms <= 0 && Animals <= 0 && Yields <= 0; }
    static std::optional<TStandInScale> FromText(const QString &AText, QString *AError = nullptr);
};
// Adds the generated records to the store (ids above the demo world's).
void StandInApplyScale(TStandInStore &AStore, const TStandInScale &AScale, const QDate &AToday);

// Rights of the farm resources: reading needs "Farms" (20) or "Farms: View all" (101), writes and
// jobs need "Farms: Update" (22).
inline constexpr int StandInFarmRight = 20;
inline constexpr int StandInFarmViewAllRight = 101;
inline constexpr int StandInFarmWriteRight = 22;
std::optional<TStandInResponse> StandInRequireFarmRead(const TStandInRequest &ARequest, const TStandInServer &AServer);
std::optional<TStandInResponse> StandInRequireFarmWrite(const TStandInRequest &ARequest, const TStandInServer &AServer);
// The farm id of a farm user (the user's "FarmID"), or -1 for staff who see every farm.
qint64 StandInOwnFarmOf(const TStandInRequest &ARequest, const TStandInServer &AServer);
// A farm user asking for another farm gets 403.
std::optional<TStandInResponse> StandInRequireFarmAccess(const TStandInRequest &ARequest, const TStandInServer &AServer,
                                                         qint64 AFarmID);

// The records in the order of their keys; records with equal keys keep their stored order.
template <typename TKey>
QJsonArray StandInSortedByKey(std::vector<std::pair<TKey, QJsonObject>> ARecords)
{
    std::stable_sort(ARecords.begin(), ARecords.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
    QJsonArray answer;
    for (const auto &record : ARecords)
        answer.append(record.second);
    return answer;
}

// A whole-number member of a record (0 when absent or no number).
qint64 StandInIdOf(const QJsonObject &AObject, const QString &AKey);
// A whole number from the query; nullopt when missing or not a number.
std::optional<qint64> StandInQueryId(const TStandInRequest &ARequest, const QString &AName);

// The validate answer (TKRDRestValidate): kind 0 OK, 1 warning, 4 error; Data the record or null.
enum class TStandInValidateKind { OK = 0, Warning = 1, Confirm = 2, Question = 3, Error = 4 };
QJsonObject StandInValidateAnswer(TStandInValidateKind AKind, const QString &AMessage,
                                  const QJsonValue &AData = QJsonValue(QJsonValue::Null), int ACode = 0);
// A write the world refuses: the error answer with AMessage and the record as sent.
TStandInResponse StandInRefused(const QString &AMessage, const QJsonValue &AData = QJsonValue(QJsonValue::Null));

// Report archives: a PDF with a title, the farm's name and UBN, the date and lines of values.
struct TStandInReport
{
    QString Title;
    QString FarmName;
    QString UBN;
    QDate Date;
    QStringList Lines;
};
// Needs a QGuiApplication (QPdfWriter draws text with the platform's fonts).
QByteArray StandInReportPdf(const TStandInReport &AReport);
// A PDF document ADocumentTitle: AHeading in large bold type, then the lines, as many pages as
// needed.
QByteArray StandInLinesPdf(const QString &ADocumentTitle, const QString &AHeading, const QStringList &ALines);
// The result report of a session from the world: its farm, milk test date and per animal the
// yields and lab values; nullopt for an unknown session.
std::optional<TStandInReport> StandInSessionReport(const TStandInStore &AStore, qint64 AMPRID,
                                                   const QString &ATitle = QStringLiteral("Milk recording report"));
// A report sent as it is ("application/octet-stream").
TStandInResponse StandInPdfResponse(const QByteArray &APdf);
// Base64 with a line break after every 76 characters, as the payloads' streams carry it.
QString StandInBase64Lines(const QByteArray &AData);
