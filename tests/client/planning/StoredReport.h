#pragma once
// A report of a milk test as the stand-in server stores it in "resultfiles", for tests of the
// printing screen to put in its lists.

#include "uStandInWorld.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTime>

inline QJsonObject StoredReport(qint64 AID, const QJsonValue &AMPRID, qint64 AFarmID, const QDate &ACreated, bool APrinted,
                                const QString &AFarm)
{
    const QString created = StandInDateTimeText(QDateTime(ACreated, QTime(10, 0)));
    return QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TResultFileExt")},
                       {QStringLiteral("ID"), AID},
                       {QStringLiteral("MPRID"), AMPRID},
                       {QStringLiteral("FarmID"), AFarmID},
                       {QStringLiteral("ResultType"), 1},
                       {QStringLiteral("Created"), created},
                       {QStringLiteral("Updated"), created},
                       {QStringLiteral("Printed"), APrinted},
                       {QStringLiteral("FARMNAME"), AFarm},
                       {QStringLiteral("UBN"), QStringLiteral("1234567")}};
}
