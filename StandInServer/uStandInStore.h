#pragma once
// In-memory data of the stand-in server: named JSON documents ("users", "groups", "companies",
// "menu", "farms", "version", ...) in the payloads' JSON form, seeded from a folder of
// NAME.json files. Every operation takes the store's lock, so tests may read and change the
// data from their own thread while the server answers.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

class TStandInStore
{
public:
    // Reads every NAME.json of the folder as document NAME (replacing one of that name). With a
    // valid day, the day-offset texts of the documents ("@today-3", see uStandInWorld.h) are
    // resolved for it.
    bool LoadDirectory(const QString &AFolder, QString *AError = nullptr, const QDate &AToday = QDate());

    QJsonValue Value(const QString &AName) const;
    QJsonArray Array(const QString &AName) const;
    QJsonObject Object(const QString &AName) const;
    void SetValue(const QString &AName, const QJsonValue &AValue);
    // Changes a document under the lock (read-modify-write without a race).
    void Update(const QString &AName, const std::function<void(QJsonValue &)> &AChange);
    QStringList Names() const;

    // Elements of an array document by a key member ("ID", "Id", ...); compared as numbers when
    // both are numbers, else as texts.
    QJsonObject Find(const QString &AName, const QString &AKey, const QJsonValue &AValue) const;
    // Replaces the element with the same key value, or appends it.
    void Upsert(const QString &AName, const QString &AKey, const QJsonObject &AElement);
    bool Remove(const QString &AName, const QString &AKey, const QJsonValue &AValue);
    // The next free integer of a key member in an array document.
    qint64 NextId(const QString &AName, const QString &AKey) const;

    // Users: the "users" document holds TKRDUser objects with their plain "Password".
    void AddUser(const QString &AName, const QString &APassword, int AGroupID, const QJsonObject &AExtra = {});
    QJsonObject FindUser(const QString &AName) const;
    // The user when name and password match and the account is not disabled; else empty.
    QJsonObject CheckCredentials(const QString &AName, const QString &APassword) const;
    // A login from an address at the time given. Failures count per user and address, so that
    // wrong passwords from one place cannot keep the user out everywhere: the fifth wrong one in
    // a row from an address locks the user there for a minute, and a login from there before
    // then is refused without a look at its password (nor is it counted); a good one ends the
    // row of its address. The user record shows it as the service keeps it: "FailedLogins" the
    // row of the address tried last, "NextAttempt" the end of the latest lock. A lock holds only
    // while the record's "NextAttempt" is ahead too, so moving that back ends every lock of the
    // user. AUser gets the user of an accepted login.
    enum class TLogin { Accepted, Refused, Locked };
    static constexpr int FailedLoginsBeforeLock = 5;
    static constexpr int LockMs = 60 * 1000;
    TLogin Login(const QString &AName, const QString &APassword, const QString &AAddress, const QDateTime &ANow,
                 QJsonObject *AUser = nullptr);
    QJsonObject Group(qint64 AGroupID) const;
    QJsonObject GroupOfUser(const QString &AName) const;
    bool UserHasRight(const QString &AName, int ACode) const;
    bool UserHasCapability(const QString &AName, int ACode) const;

    static bool SameKey(const QJsonValue &A, const QJsonValue &B);

private:
    // The failed logins of one user from one address.
    struct TLoginRow
    {
        int Failed = 0;
        QDateTime LockedUntil;
    };
    // Rows beyond this many are dropped when they hold no lock (a stranger may try from many
    // addresses).
    static constexpr int MaxLoginRows = 10000;

    mutable QMutex FMutex;
    QMap<QString, QJsonValue> FDocuments;
    QHash<QString, TLoginRow> FLoginRows;   // by lower-case user name and address
};
