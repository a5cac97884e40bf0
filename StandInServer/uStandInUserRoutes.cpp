// The users and groups of the service: the user list and one user (never with the password),
// saving and deleting users, the group list, the group names, the right codes, saving and
// deleting groups.
//
// Validation failures are answered as a validate envelope of kind "error" with status 200, so
// the client shows the message; a missing right is a 403.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace {

// Reading users and groups needs "Users"; creating, changing and deleting users need their own
// rights; changing and deleting groups needs "Users: Groups".
constexpr int RightUsers = 10;
// The values from here on must agree with the Code column of RightCodes, because the client picks
// a group's rights from that list. SaveUser chooses between 11 and 14 by the posted id, so a group
// holding only 14 can change users but not create one.
constexpr int RightUserCreate = 11;
constexpr int RightUserUpdateAny = 14;
constexpr int RightUserDeleteAny = 15;
constexpr int RightGroups = 17;

// Now on the server's today, which the demo world's dates are relative to.
QString NowText(const TStandInServer &AServer)
{
    // The day is the server's and the time of day is the machine's clock, so stamps fit the seeded
    // dates and still differ within a day.
    return StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime()));
}

// A whole number member; nullopt when absent, null or not a number.
std::optional<qint64> MemberId(const QJsonObject &AObject, const QString &AKey)
{
    // A missing key gives an undefined value, which is no double either, so one test covers
    // absent, null and text. An id sent as the text "5" therefore counts as absent.
    const QJsonValue value = AObject.value(AKey);
    if (!value.isDouble())
        return std::nullopt;
    // A fraction is cut off: 3.7 becomes 3.
    return static_cast<qint64>(value.toDouble());
}

// Works on its own copy, so the stored record keeps its password. Every user object these routes
// answer has to pass through here, including those in the answers to saving and deleting.
QJsonObject WithoutPassword(QJsonObject AUser)
{
    AUser.remove(QStringLiteral("Password"));
    AUser.insert(QStringLiteral("ClassName"), QStringLiteral("TKRDUser"));
    return AUser;
}

bool IsEmailAddress(const QString &AText)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s.]+$"));
    return pattern.match(AText).hasMatch();
}

// The right codes with their category (description1) and name (description2).
struct TRightCode
{
    int Code;
    const char *Category;
    const char *Name;
};

// Answered in this order by "/groups/codes". A name such as "Update" occurs in both categories, so
// only code or category and name together tell rights apart. SaveGroup does not check posted
// rights against this table; it stores whatever integers it gets.
constexpr TRightCode RightCodes[] = {
    {10, "Users", "Users"},         {11, "Users", "Create"},        {12, "Users", "Update"},
    {13, "Users", "Delete"},        {14, "Users", "Update any"},    {15, "Users", "Delete any"},
    {16, "Users", "View any"},      {17, "Users", "Groups"},        {20, "Farms", "Farms"},
    {21, "Farms", "Create"},        {22, "Farms", "Update"},        {23, "Farms", "Delete"},
    {24, "Farms", "Update all"},    {25, "Farms", "Delete all"},    {101, "Farms", "View all"},
    {102, "Farms", "View FHRS"},    {103, "Farms", "View CRV"},     {104, "Farms", "View KRD"},
};

// Anything but an array gives an empty array, and items that are no numbers are dropped without an
// error: [10, "11", 14.9] becomes [10, 14]. Order and duplicates stay as posted.
QJsonArray IntegerArray(const QJsonValue &AValue)
{
    QJsonArray result;
    for (const QJsonValue &item : AValue.toArray())
        if (item.isDouble())
            result.append(static_cast<double>(static_cast<qint64>(item.toDouble())));
    return result;
}

// Creates a user or changes one. All checks come before the single Upsert at the end, so a refused
// save leaves the store as it was. Keep new checks above the point where the user object is
// filled.
TStandInResponse SaveUser(TStandInRequest &ARequest, TStandInServer &AServer)
{
    // The body is read before any right is checked, because the right needed depends on the id
    // inside it.
    const QJsonValue json = ARequest.Json();
    if (!json.isObject())
        return TStandInResponse::BadRequest(QStringLiteral("The user body is no JSON object"));
    // The client posts the user inside its validate envelope; a bare user is taken as well.
    QJsonObject body = json.toObject();
    if (body.value(QStringLiteral("Data")).isObject())
        body = body.value(QStringLiteral("Data")).toObject();

    // No id, a zero or negative one, or one that is no number means a new user; the tests on id
    // below all split at this same border.
    const qint64 id = MemberId(body, QStringLiteral("Id")).value_or(0);
    if (auto refused = AServer.RequireRight(ARequest, id > 0 ? RightUserUpdateAny : RightUserCreate))
        return *refused;

    TStandInStore &store = AServer.Store();
    QJsonObject user;
    if (id > 0) {
        // An update starts from the stored record, so members the body is not read for, such as
        // "Created", "System" and the login counters, survive the save.
        user = store.Find(QStringLiteral("users"), QStringLiteral("Id"), static_cast<double>(id));
        if (user.isEmpty())
            return StandInRefused(QStringLiteral("The user %1 does not exist.").arg(id));
    }

    const QString name = body.value(QStringLiteral("UserName")).toString().trimmed();
    if (name.isEmpty())
        return StandInRefused(QStringLiteral("The user name is required."));
    // Names must be unique without regard to case. The user's own record is left out by id, so
    // user 5 can go from "Anna" to "anna", while user 7 cannot take that name.
    for (const QJsonValue &value : store.Array(QStringLiteral("users"))) {
        const QJsonObject other = value.toObject();
        if (MemberId(other, QStringLiteral("Id")).value_or(0) != id
            && other.value(QStringLiteral("UserName")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return StandInRefused(QStringLiteral("The user name %1 is already in use.").arg(name));
    }
    // The address is optional, so only a text that is not empty after trimming has to match the
    // pattern.
    const QString email = body.value(QStringLiteral("Email")).toString().trimmed();
    if (!email.isEmpty() && !IsEmailAddress(email))
        return StandInRefused(QStringLiteral("%1 is no valid e-mail address.").arg(email));
    // The group is required on updates too: it is read from the body alone, and the stored one
    // does not stand in for it.
    const std::optional<qint64> groupId = MemberId(body, QStringLiteral("GROUPID"));
    if (!groupId || *groupId <= 0)
        return StandInRefused(QStringLiteral("Choose a group for the user."));
    // Together with the check in the group DELETE route this keeps every saved user pointing at an
    // existing group.
    if (store.Group(*groupId).isEmpty())
        return StandInRefused(QStringLiteral("The group %1 does not exist.").arg(*groupId));
    // Taken as typed, without trimming. On an update an empty or absent password keeps the stored
    // one, which is needed because the client never receives it and cannot send it back.
    const QString password = body.value(QStringLiteral("Password")).toString();
    if (id <= 0 && password.isEmpty())
        return StandInRefused(QStringLiteral("A new user needs a password."));

    // Read once, so a new user gets the same text in "Created" and "Updated".
    const QString now = NowText(AServer);
    if (id <= 0) {
        // "NextAttempt" takes the machine's full date and time, not the server's day used for
        // "Created". Since it lies not ahead of the present moment and "FailedLogins" is 0, the
        // record starts without a lock.
        user = QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDUser")},
                           {QStringLiteral("Id"), static_cast<double>(store.NextId(QStringLiteral("users"), QStringLiteral("Id")))},
                           {QStringLiteral("Created"), now},
                           {QStringLiteral("System"), false},
                           {QStringLiteral("FailedLogins"), 0},
                           {QStringLiteral("NextAttempt"), StandInDateTimeText(QDateTime::currentDateTime())}};
    }
    user.insert(QStringLiteral("UserName"), name);
    user.insert(QStringLiteral("GROUPID"), static_cast<double>(*groupId));
    // An absent address clears the stored one, unlike "Enabled" and "Language" below, where an
    // absent member keeps what is stored.
    if (email.isEmpty())
        user.remove(QStringLiteral("Email"));
    else
        user.insert(QStringLiteral("Email"), email);
    // Only a real boolean changes the flag. Otherwise a stored value stays, and a record that has
    // none becomes enabled.
    if (body.value(QStringLiteral("Enabled")).isBool())
        user.insert(QStringLiteral("Enabled"), body.value(QStringLiteral("Enabled")));
    else if (!user.contains(QStringLiteral("Enabled")))
        user.insert(QStringLiteral("Enabled"), true);
    if (body.value(QStringLiteral("Language")).isString())
        user.insert(QStringLiteral("Language"), body.value(QStringLiteral("Language")));
    // Farm and own company: none when the body has none (staff users, no company).
    for (const QString &key : {QStringLiteral("FarmID"), QStringLiteral("OwnCompanyID")}) {
        // The member is removed rather than set to 0, because StandInOwnFarmOf takes any number as
        // the user's own farm: a stored 0 would shut the user out of all real farms, while no
        // member leaves them open.
        const std::optional<qint64> value = MemberId(body, key);
        if (value && *value > 0)
            user.insert(key, static_cast<double>(*value));
        else
            user.remove(key);
    }
    if (!password.isEmpty())
        user.insert(QStringLiteral("Password"), password);
    user.insert(QStringLiteral("Updated"), now);
    // Upsert replaces the whole element with this id, so the object must be complete here; a
    // member not carried over from the stored record would be lost.
    store.Upsert(QStringLiteral("users"), QStringLiteral("Id"), user);
    return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("User saved."), WithoutPassword(user)));
}

// Takes the same course as SaveUser, but one right covers both creating and changing, so it can be
// checked before the body is read.
TStandInResponse SaveGroup(TStandInRequest &ARequest, TStandInServer &AServer)
{
    if (auto refused = AServer.RequireRight(ARequest, RightGroups))
        return *refused;
    const QJsonValue json = ARequest.Json();
    if (!json.isObject())
        return TStandInResponse::BadRequest(QStringLiteral("The group body is no JSON object"));
    QJsonObject body = json.toObject();
    // As with users, the group may come inside the envelope's "Data" or bare.
    if (body.value(QStringLiteral("Data")).isObject())
        body = body.value(QStringLiteral("Data")).toObject();

    TStandInStore &store = AServer.Store();
    const qint64 id = MemberId(body, QStringLiteral("ID")).value_or(0);
    QJsonObject group;
    if (id > 0) {
        // Starting from the stored group is what keeps "Created" and capabilities that were not
        // posted.
        group = store.Group(id);
        if (group.isEmpty())
            return StandInRefused(QStringLiteral("The group %1 does not exist.").arg(id));
    }
    const QString name = body.value(QStringLiteral("Name")).toString().trimmed();
    if (name.isEmpty())
        return StandInRefused(QStringLiteral("The group name is required."));
    // The group itself is skipped by id, so saving it under its unchanged name is not taken for a
    // duplicate.
    for (const QJsonValue &value : store.Array(QStringLiteral("groups"))) {
        const QJsonObject other = value.toObject();
        if (MemberId(other, QStringLiteral("ID")).value_or(0) != id
            && other.value(QStringLiteral("Name")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return StandInRefused(QStringLiteral("The group name %1 is already in use.").arg(name));
    }

    const QString now = NowText(AServer);
    // The new id is the next free one in the "groups" document; an id of zero or less in the body
    // is not used.
    if (id <= 0)
        group = QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDGroup")},
                            {QStringLiteral("ID"), static_cast<double>(store.NextId(QStringLiteral("groups"), QStringLiteral("ID")))},
                            {QStringLiteral("Created"), now}};
    group.insert(QStringLiteral("Name"), name);
    // Same rule as for users: a boolean sets the flag, anything else keeps it, and a new group
    // starts enabled.
    if (body.value(QStringLiteral("Enabled")).isBool())
        group.insert(QStringLiteral("Enabled"), body.value(QStringLiteral("Enabled")));
    else if (!group.contains(QStringLiteral("Enabled")))
        group.insert(QStringLiteral("Enabled"), true);
    // The client leaves empty arrays out: absent rights or companies mean none. Capabilities
    // are not edited by the client, so absent ones keep what is stored.
    group.insert(QStringLiteral("Rights"), IntegerArray(body.value(QStringLiteral("Rights"))));
    group.insert(QStringLiteral("AccessibleCompanies"), IntegerArray(body.value(QStringLiteral("AccessibleCompanies"))));
    // An empty array is still an array, so posting [] clears the capabilities, while leaving the
    // member out keeps them.
    if (body.value(QStringLiteral("Capabilities")).isArray())
        group.insert(QStringLiteral("Capabilities"), IntegerArray(body.value(QStringLiteral("Capabilities"))));
    group.insert(QStringLiteral("Updated"), now);
    store.Upsert(QStringLiteral("groups"), QStringLiteral("ID"), group);
    return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("Group saved."), group));
}

} // namespace

// Adds the handlers to the server. The lambdas capture nothing: their AServer parameter hides the
// outer one, so each works on the server handed to it with the request.
void RegisterStandInUserRoutes(TStandInServer &AServer)
{
    AServer.AddRoute("GET", QStringLiteral("/users"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // RequireRight gives a ready answer when the right is missing and nothing when it is held,
        // so handlers return it at once and otherwise go on.
        if (auto refused = AServer.RequireRight(ARequest, RightUsers))
            return *refused;
        QJsonArray answer;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("users")))
            answer.append(WithoutPassword(value.toObject()));
        return TStandInResponse::Json(answer);
    });

    // "USERID" names the user; without it the logged-in one.
    AServer.AddRoute("GET", QStringLiteral("/user"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        QJsonObject user;
        // Presence of the parameter decides, not its value: a user may read the own record without
        // any right, but asking for the own id through "USERID" does need "Users".
        if (ARequest.HasQuery(QStringLiteral("USERID"))) {
            if (auto refused = AServer.RequireRight(ARequest, RightUsers))
                return *refused;
            // An empty "USERID" ends here as a bad request; it does not fall back to the logged-in
            // user.
            const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("USERID"));
            if (!id)
                return TStandInResponse::BadRequest(QStringLiteral("USERID needs a user id"));
            user = AServer.Store().Find(QStringLiteral("users"), QStringLiteral("Id"), static_cast<double>(*id));
        } else {
            user = AServer.CurrentUser(ARequest);
        }
        // Covers both ways in: an id that no user has and a request without a current user.
        if (user.isEmpty())
            return TStandInResponse::NotFound(ARequest.Path);
        return TStandInResponse::Json(WithoutPassword(user));
    });

    AServer.AddRoute("POST", QStringLiteral("/user"), &SaveUser);

    AServer.AddRoute("DELETE", QStringLiteral("/user"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = AServer.RequireRight(ARequest, RightUserDeleteAny))
            return *refused;
        const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("USERID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("USERID needs a user id"));
        TStandInStore &store = AServer.Store();
        // Fetched before the removal, because the answer carries the deleted user.
        const QJsonObject user = store.Find(QStringLiteral("users"), QStringLiteral("Id"), static_cast<double>(*id));
        if (user.isEmpty())
            return StandInRefused(QStringLiteral("The user %1 does not exist.").arg(*id));
        // Compares an optional with a number: a current user without a numeric "Id" gives nullopt,
        // which equals no id.
        if (MemberId(AServer.CurrentUser(ARequest), QStringLiteral("Id")) == *id)
            return StandInRefused(QStringLiteral("You cannot delete your own account."));
        store.Remove(QStringLiteral("users"), QStringLiteral("Id"), static_cast<double>(*id));
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("User deleted."), WithoutPassword(user)));
    });

    AServer.AddRoute("GET", QStringLiteral("/groups"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = AServer.RequireRight(ARequest, RightUsers))
            return *refused;
        // Groups go out whole, with rights and companies; "/groups/names" is the short form.
        return TStandInResponse::Json(AServer.Store().Array(QStringLiteral("groups")));
    });

    // Id, name and enabled flag of every group, for the user dialog's combo.
    AServer.AddRoute("GET", QStringLiteral("/groups/names"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = AServer.RequireRight(ARequest, RightUsers))
            return *refused;
        QJsonArray answer;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("groups"))) {
            const QJsonObject group = value.toObject();
            // A group without "Enabled" is answered without that member, since Qt does not insert
            // an undefined value into an object.
            answer.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDGroup")},
                                      {QStringLiteral("ID"), group.value(QStringLiteral("ID"))},
                                      {QStringLiteral("Enabled"), group.value(QStringLiteral("Enabled"))},
                                      {QStringLiteral("Name"), group.value(QStringLiteral("Name"))}});
        }
        return TStandInResponse::Json(answer);
    });

    AServer.AddRoute("GET", QStringLiteral("/groups/codes"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = AServer.RequireRight(ARequest, RightUsers))
            return *refused;
        // Built from the constant table, so the answer does not depend on the groups in the store.
        QJsonArray rights;
        for (const TRightCode &right : RightCodes)
            rights.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TSOQXCode")},
                                      {QStringLiteral("code"), right.Code},
                                      {QStringLiteral("description1"), QString::fromLatin1(right.Category)},
                                      {QStringLiteral("description2"), QString::fromLatin1(right.Name)}});
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDGroupCodes")},
                                                  {QStringLiteral("Rights"), rights}});
    });

    AServer.AddRoute("POST", QStringLiteral("/group"), &SaveGroup);

    AServer.AddRoute("DELETE", QStringLiteral("/group"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = AServer.RequireRight(ARequest, RightGroups))
            return *refused;
        const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("GROUPID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("GROUPID needs a group id"));
        TStandInStore &store = AServer.Store();
        const QJsonObject group = store.Group(*id);
        if (group.isEmpty())
            return StandInRefused(QStringLiteral("The group %1 does not exist.").arg(*id));
        // Disabled users count too. Removing a group still in use would leave users whose
        // "GROUPID" leads nowhere, which SaveUser refuses to create.
        for (const QJsonValue &value : store.Array(QStringLiteral("users")))
            if (MemberId(value.toObject(), QStringLiteral("GROUPID")) == *id)
                return StandInRefused(QStringLiteral("The group still has users."));
        store.Remove(QStringLiteral("groups"), QStringLiteral("ID"), static_cast<double>(*id));
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("Group deleted."), group));
    });
}
