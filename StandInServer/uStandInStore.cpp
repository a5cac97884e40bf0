/*
 * Keeps named JSON documents in memory, filled from a folder of .json files, and answers lookups,
 * changes and sign-ins on them. Reads go through Value, which copies a document out under FMutex,
 * so Array, Object and Find work on a snapshot. Element changes go through Update, which runs a
 * callback under the same lock. Users and groups are ordinary documents, and a user's rights are
 * found by way of its GROUPID. Login also keeps failure rows by name and address, which it touches
 * only inside its Update call, so one lock covers both.
 */
#include "uStandInStore.h"

#include "uStandInWorld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

// The first match wins. An empty object means "not found", and a real match is never empty because
// it contains AKey; callers can therefore rely on isEmpty().
QJsonObject FindIn(const QJsonArray &AArray, const QString &AKey, const QJsonValue &AValue)
{
    for (const QJsonValue &element : AArray) {
        const QJsonObject object = element.toObject();
        if (object.contains(AKey) && TStandInStore::SameKey(object.value(AKey), AValue))
            return object;
    }
    return {};
}

// Only JSON numbers count: a code stored as the text "5" does not match 5.
bool ArrayContains(const QJsonArray &AArray, int ACode)
{
    for (const QJsonValue &value : AArray)
        if (value.isDouble() && value.toDouble() == ACode)
            return true;
    return false;
}

} // namespace

// Lets an id match whether it is stored as a number or as text: 12 and "12" are the same key.
// Null, booleans and missing values match nothing, not even each other, so two elements that both
// lack the key are not taken for the same one.
bool TStandInStore::SameKey(const QJsonValue &A, const QJsonValue &B)
{
    if (A.isDouble() && B.isDouble())
        return A.toDouble() == B.toDouble();
    auto text = [](const QJsonValue &AValue) {
        if (AValue.isDouble()) {
            const double number = AValue.toDouble();
            // Whole numbers are printed as integers, because the default format for doubles keeps
            // six digits and would turn 1234567 into "1.23457e+06". The bound keeps the cast
            // within the range where doubles hold whole numbers exactly.
            if (std::floor(number) == number && std::abs(number) < 9.0e15)
                return QString::number(static_cast<qint64>(number));
            return QString::number(number);
        }
        return AValue.toString();
    };
    if (!(A.isDouble() || A.isString()) || !(B.isDouble() || B.isString()))
        return false;
    return text(A) == text(B);
}

bool TStandInStore::LoadDirectory(const QString &AFolder, QString *AError, const QDate &AToday)
{
    const QDir folder(AFolder);
    if (!folder.exists()) {
        if (AError)
            *AError = QStringLiteral("Data folder not found: %1").arg(AFolder);
        return false;
    }
    // Files are collected here first, so one unreadable or malformed file makes the load fail
    // without changing the store.
    QMap<QString, QJsonValue> loaded;
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            if (AError)
                *AError = QStringLiteral("Cannot read %1").arg(info.absoluteFilePath());
            return false;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError) {
            if (AError)
                *AError = QStringLiteral("%1: %2 at offset %3")
                              .arg(info.fileName(), error.errorString())
                              .arg(error.offset);
            return false;
        }
        QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        // Without a valid AToday the dates stay as they are in the file.
        if (AToday.isValid())
            StandInResolveDates(value, AToday);
        // The document name is the file name without its last extension: "farms.json" becomes
        // "farms".
        loaded.insert(info.completeBaseName(), value);
    }
    // The lock is taken only for the merge, not while files are read. Documents of the same name
    // are replaced; others already in the store remain.
    QMutexLocker lock(&FMutex);
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
        FDocuments.insert(it.key(), it.value());
    return true;
}

QJsonValue TStandInStore::Value(const QString &AName) const
{
    QMutexLocker lock(&FMutex);
    // An unknown name gives Undefined, which Array and Object turn into an empty array or object.
    return FDocuments.value(AName, QJsonValue(QJsonValue::Undefined));
}

QJsonArray TStandInStore::Array(const QString &AName) const
{
    return Value(AName).toArray();
}

QJsonObject TStandInStore::Object(const QString &AName) const
{
    return Value(AName).toObject();
}

void TStandInStore::SetValue(const QString &AName, const QJsonValue &AValue)
{
    QMutexLocker lock(&FMutex);
    FDocuments.insert(AName, AValue);
}

// Reading, changing and writing back happen under one lock, so two changes at once cannot
// overwrite each other. AChange runs with FMutex held and should work on the value it is given,
// without calling methods that lock. An unknown name starts as Undefined and is created by the
// insert.
void TStandInStore::Update(const QString &AName, const std::function<void(QJsonValue &)> &AChange)
{
    QMutexLocker lock(&FMutex);
    QJsonValue value = FDocuments.value(AName, QJsonValue(QJsonValue::Undefined));
    AChange(value);
    FDocuments.insert(AName, value);
}

QStringList TStandInStore::Names() const
{
    QMutexLocker lock(&FMutex);
    return FDocuments.keys();
}

QJsonObject TStandInStore::Find(const QString &AName, const QString &AKey, const QJsonValue &AValue) const
{
    return FindIn(Array(AName), AKey, AValue);
}

// Replaces the first element with the same key as a whole, without merging fields, or appends the
// element. If AElement lacks AKey nothing can match, and it is appended.
void TStandInStore::Upsert(const QString &AName, const QString &AKey, const QJsonObject &AElement)
{
    Update(AName, [&](QJsonValue &AValue) {
        QJsonArray array = AValue.toArray();
        for (int i = 0; i < array.size(); ++i) {
            if (SameKey(array.at(i).toObject().value(AKey), AElement.value(AKey))) {
                array.replace(i, AElement);
                AValue = array;
                return;
            }
        }
        array.append(AElement);
        AValue = array;
    });
}

bool TStandInStore::Remove(const QString &AName, const QString &AKey, const QJsonValue &AValue)
{
    bool removed = false;
    Update(AName, [&](QJsonValue &ADocument) {
        QJsonArray array = ADocument.toArray();
        // Going backwards keeps the indexes still to be visited valid after a removal. All matches
        // go, not just the first.
        for (int i = array.size() - 1; i >= 0; --i)
            if (SameKey(array.at(i).toObject().value(AKey), AValue)) {
                array.removeAt(i);
                removed = true;
            }
        ADocument = array;
    });
    return removed;
}

// An empty or unknown document gives 1. Ids stored as text count as 0 here. The number is not
// reserved: until an element with it is stored, the next call returns it again.
qint64 TStandInStore::NextId(const QString &AName, const QString &AKey) const
{
    qint64 highest = 0;
    for (const QJsonValue &element : Array(AName))
        highest = qMax(highest, static_cast<qint64>(element.toObject().value(AKey).toDouble()));
    return highest + 1;
}

void TStandInStore::AddUser(const QString &AName, const QString &APassword, int AGroupID, const QJsonObject &AExtra)
{
    Update(QStringLiteral("users"), [&](QJsonValue &AValue) {
        QJsonArray users = AValue.toArray();
        qint64 id = 0;
        int existing = -1;
        for (int i = 0; i < users.size(); ++i) {
            const QJsonObject user = users.at(i).toObject();
            // One pass finds both the highest id and the user's own entry. With ids 3 and 7, a new
            // user gets 8.
            id = qMax(id, static_cast<qint64>(user.value(QStringLiteral("Id")).toDouble()));
            if (user.value(QStringLiteral("UserName")).toString().compare(AName, Qt::CaseInsensitive) == 0)
                existing = i;
        }
        // An existing user keeps its Id, but the rest is rebuilt from these defaults, so earlier
        // failures and extra fields are dropped.
        QJsonObject user{{QStringLiteral("ClassName"), QStringLiteral("TKRDUser")},
                         {QStringLiteral("Id"), existing >= 0 ? users.at(existing).toObject().value(QStringLiteral("Id"))
                                                              : QJsonValue(id + 1)},
                         {QStringLiteral("UserName"), AName},
                         {QStringLiteral("Password"), APassword},
                         {QStringLiteral("GROUPID"), AGroupID},
                         {QStringLiteral("Enabled"), true},
                         {QStringLiteral("Language"), QStringLiteral("en")},
                         {QStringLiteral("System"), false},
                         {QStringLiteral("FailedLogins"), 0},
                         {QStringLiteral("NextAttempt"), QStringLiteral("2024-01-01T00:00:00.0")}};
        // The extras come last and so can override any default above, even the Id.
        for (auto it = AExtra.begin(); it != AExtra.end(); ++it)
            user.insert(it.key(), it.value());
        if (existing >= 0)
            users.replace(existing, user);
        else
            users.append(user);
        AValue = users;
    });
}

QJsonObject TStandInStore::FindUser(const QString &AName) const
{
    for (const QJsonValue &element : Array(QStringLiteral("users"))) {
        const QJsonObject user = element.toObject();
        if (user.value(QStringLiteral("UserName")).toString().compare(AName, Qt::CaseInsensitive) == 0)
            return user;
    }
    return {};
}

// Compares without counting failures or looking at locks; Login does that. A user whose "Enabled"
// is missing or not a boolean counts as enabled.
QJsonObject TStandInStore::CheckCredentials(const QString &AName, const QString &APassword) const
{
    if (AName.isEmpty())
        return {};
    const QJsonObject user = FindUser(AName);
    if (user.isEmpty())
        return {};
    if (user.value(QStringLiteral("Password")).toString() != APassword)
        return {};
    if (user.value(QStringLiteral("Enabled")).isBool() && !user.value(QStringLiteral("Enabled")).toBool())
        return {};
    return user;
}

// Failures are counted for each pair of name and address, so one address that fails does not lock
// out another. AUser is filled only when the result is Accepted.
TStandInStore::TLogin TStandInStore::Login(const QString &AName, const QString &APassword, const QString &AAddress,
                                           const QDateTime &ANow, QJsonObject *AUser)
{
    if (AName.isEmpty() || FindUser(AName).isEmpty())
        return TLogin::Refused;
    // The name is lower-cased because users are matched without regard to case; otherwise each
    // spelling would get its own count. The line break keeps name and address apart.
    const QString rowKey = AName.toLower() + QLatin1Char('\n') + AAddress;
    TLogin result = TLogin::Refused;
    Update(QStringLiteral("users"), [&](QJsonValue &AValue) {
        QJsonArray users = AValue.toArray();
        for (int i = 0; i < users.size(); ++i) {
            QJsonObject user = users.at(i).toObject();
            if (user.value(QStringLiteral("UserName")).toString().compare(AName, Qt::CaseInsensitive) != 0)
                continue;
            const std::optional<QDateTime> next = StandInParseDateTime(user.value(QStringLiteral("NextAttempt")).toString());
            const bool recordLocked = next && ANow < *next;
            TLoginRow row = FLoginRows.value(rowKey);
            if (row.LockedUntil.isValid()) {
                // The lock holds only while both the row and the user record say so. Setting
                // NextAttempt back to a past time therefore lifts it early. The password is not
                // looked at yet, so even the right one gets Locked.
                if (recordLocked && ANow < row.LockedUntil) {
                    result = TLogin::Locked;
                    return;
                }
                row = TLoginRow();   // the lock is over: a new row
            }
            if (user.value(QStringLiteral("Password")).toString() != APassword) {
                // The current failure is counted in: with a limit of 3, two failures are stored in
                // the row and the third sets the lock. The row's count then restarts at 0.
                if (row.Failed + 1 >= FailedLoginsBeforeLock) {
                    row = TLoginRow{0, ANow.addMSecs(LockMs)};
                    // NextAttempt only moves forward, so a later time already in the record is
                    // kept.
                    if (!recordLocked || *next < row.LockedUntil)
                        user.insert(QStringLiteral("NextAttempt"), StandInDateTimeText(row.LockedUntil));
                } else {
                    ++row.Failed;
                }
                // The record shows the count of the address that failed last, not a sum over
                // addresses.
                user.insert(QStringLiteral("FailedLogins"), row.Failed);
                users.replace(i, user);
                AValue = users;
                // Room is made only when a new row would exceed the limit. Rows without a running
                // lock are dropped, and their failure counts with them.
                if (FLoginRows.size() >= MaxLoginRows && !FLoginRows.contains(rowKey))
                    FLoginRows.removeIf([&](const auto &AEntry) {
                        return !AEntry.value().LockedUntil.isValid() || AEntry.value().LockedUntil <= ANow;
                    });
                // A table full of locks takes no new address: its failure is refused uncounted.
                if (FLoginRows.size() < MaxLoginRows || FLoginRows.contains(rowKey))
                    FLoginRows.insert(rowKey, row);
                return;
            }
            // A disabled user is refused only after the password has matched; the failure row is
            // left as it was.
            if (user.value(QStringLiteral("Enabled")).isBool() && !user.value(QStringLiteral("Enabled")).toBool())
                return;
            // Success clears the row of this address only; counts and locks of other addresses
            // stay.
            FLoginRows.remove(rowKey);
            if (user.value(QStringLiteral("FailedLogins")).toInt(0) != 0) {
                user.insert(QStringLiteral("FailedLogins"), 0);
                users.replace(i, user);
                AValue = users;
            }
            result = TLogin::Accepted;
            if (AUser)
                *AUser = user;
            return;
        }
    });
    return result;
}

QJsonObject TStandInStore::Group(qint64 AGroupID) const
{
    return Find(QStringLiteral("groups"), QStringLiteral("ID"), QJsonValue(static_cast<double>(AGroupID)));
}

// An unknown user or a GROUPID that is not a number gives an empty object, which the checks below
// read as no rights and no capabilities.
QJsonObject TStandInStore::GroupOfUser(const QString &AName) const
{
    const QJsonObject user = FindUser(AName);
    const QJsonValue groupId = user.value(QStringLiteral("GROUPID"));
    if (!groupId.isDouble())
        return {};
    return Group(static_cast<qint64>(groupId.toDouble()));
}

// User and group are looked up anew on each call, so a changed group takes effect at the next
// check.
bool TStandInStore::UserHasRight(const QString &AName, int ACode) const
{
    return ArrayContains(GroupOfUser(AName).value(QStringLiteral("Rights")).toArray(), ACode);
}

bool TStandInStore::UserHasCapability(const QString &AName, int ACode) const
{
    return ArrayContains(GroupOfUser(AName).value(QStringLiteral("Capabilities")).toArray(), ACode);
}
