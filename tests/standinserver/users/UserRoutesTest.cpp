// The stand-in server's users and groups over loopback HTTP: rights, validation kinds, no
// password in any answer, and what a group save keeps.

#include "../StandInTestSupport.h"

#include <QUrlQuery>

using namespace StandInTest;

namespace {

// The "Kind" a save or delete answers with in its JSON body. A refused check still comes back with
// HTTP status 200, so the tests below have to read this member to tell success from failure.
constexpr int KindOK = 0;
constexpr int KindError = 4;

// Adds request helpers to TServerTest. The tests send a request over HTTP and then often look
// straight into Server().Store(), so that an answer which claims one thing while the store holds
// another is noticed.
class UserRoutesTest : public TServerTest
{
protected:
    // With AName left empty the URL gets no query at all, which is how the tests ask for "/user"
    // without a USERID.
    QUrl UrlWith(const QString &APath, const QString &AName = {}, const QString &AValue = {}) const
    {
        QUrl url = Url(APath);
        if (!AName.isEmpty())
            url.setQuery(QUrlQuery{{AName, AValue}});
        return url;
    }
    // AUser serves as name and password alike, so this logs in only accounts whose password equals
    // their name. AnEmptyOrAbsentPasswordKeepsTheStoredOne relies on that to find out whether the
    // viewer's password is still the old one. An empty ABody sends no bytes rather than "{}".
    THttpResult Call(const QByteArray &AVerb, const QUrl &AUrl, const QJsonObject &ABody = {},
                     const QString &AUser = QStringLiteral("admin"))
    {
        const QByteArray body = ABody.isEmpty() ? QByteArray() : QJsonDocument(ABody).toJson(QJsonDocument::Compact);
        return Send(FManager, AVerb, AUrl, body, BasicAuth(AUser, AUser));
    }
    // Reads the user back through the list route instead of the store, so the result is what a
    // client would see. An id that is not in the list gives an empty object, which the tests use
    // to mean that the user does not exist.
    QJsonObject Users(qint64 AId)
    {
        for (const QJsonValue &value : Get(QStringLiteral("/users")).Array())
            if (value.toObject().value(QStringLiteral("Id")).toInteger() == AId)
                return value.toObject();
        return {};
    }
    // A new farm user that passes every check; tests spoil one member at a time.
    static QJsonObject NewUser()
    {
        // Id 0 asks for a new record; the server hands out the real id, which the tests take from
        // "Data" in the answer. The name must not be taken yet and group 4 must exist, or the save
        // is refused.
        return QJsonObject{{QStringLiteral("Id"), 0},
                           {QStringLiteral("UserName"), QStringLiteral("newcomer")},
                           {QStringLiteral("Email"), QStringLiteral("newcomer@example.org")},
                           {QStringLiteral("Enabled"), true},
                           {QStringLiteral("Password"), QStringLiteral("secret")},
                           {QStringLiteral("GROUPID"), 4},
                           {QStringLiteral("FarmID"), 1},
                           {QStringLiteral("Language"), QStringLiteral("nl")},
                           {QStringLiteral("OwnCompanyID"), 1}};
    }
    // The client's envelope around a record.
    static QJsonObject Envelope(const QJsonObject &AData)
    {
        return QJsonObject{{QStringLiteral("Code"), 0}, {QStringLiteral("Kind"), 0}, {QStringLiteral("Data"), AData}};
    }
};

TEST_F(UserRoutesTest, MissingRightsAreRefused)
{
    // A complete, valid update of the viewer's own row, so that only the missing right can be the
    // reason for refusing it. It brings along FarmID 1, which the stored row lacks; the check at
    // the end of the test depends on that difference.
    QJsonObject existing = NewUser();
    existing.insert(QStringLiteral("Id"), 4);
    existing.insert(QStringLiteral("UserName"), QStringLiteral("viewer"));
    const QJsonObject group{{QStringLiteral("ID"), 0}, {QStringLiteral("Name"), QStringLiteral("Other")}};
    struct TCase
    {
        const char *User;
        QByteArray Verb;
        QUrl Url;
        QJsonObject Body;
    };
    // Each row pairs a user with a request that user has no right to; the numbers at the end of
    // some rows are the right codes. Group 4 in the last row also still has users, which
    // AGroupWithUsersIsNotDeleted expects to be answered with an error Kind, so the 403 here shows
    // that the right is checked first.
    const TCase cases[] = {
        {"viewer", "GET", UrlWith(QStringLiteral("/users")), {}},
        {"viewer", "GET", UrlWith(QStringLiteral("/user"), QStringLiteral("USERID"), QStringLiteral("1")), {}},
        {"viewer", "GET", UrlWith(QStringLiteral("/groups")), {}},
        {"viewer", "GET", UrlWith(QStringLiteral("/groups/names")), {}},
        {"viewer", "GET", UrlWith(QStringLiteral("/groups/codes")), {}},
        {"staff", "POST", UrlWith(QStringLiteral("/user")), Envelope(NewUser())},      // no 11
        {"staff", "POST", UrlWith(QStringLiteral("/user")), Envelope(existing)},       // no 14
        {"koda", "DELETE", UrlWith(QStringLiteral("/user"), QStringLiteral("USERID"), QStringLiteral("6")), {}}, // no 15
        {"staff", "POST", UrlWith(QStringLiteral("/group")), Envelope(group)},          // no 17
        {"koda", "DELETE", UrlWith(QStringLiteral("/group"), QStringLiteral("GROUPID"), QStringLiteral("4")), {}},
    };
    // Taken before the loop, so a request that is answered with 403 but carried out all the same
    // shows up as a changed count.
    const int usersBefore = Server().Store().Array(QStringLiteral("users")).size();
    const int groupsBefore = Server().Store().Array(QStringLiteral("groups")).size();
    for (const TCase &test : cases) {
        const THttpResult result = Call(test.Verb, test.Url, test.Body, QString::fromLatin1(test.User));
        EXPECT_EQ(result.Status, 403) << test.User << " " << test.Verb.constData() << " " << test.Url.toString().toStdString();
    }
    EXPECT_EQ(Server().Store().Array(QStringLiteral("users")).size(), usersBefore);
    EXPECT_EQ(Server().Store().Array(QStringLiteral("groups")).size(), groupsBefore);
    // The counts cannot reveal an update, so this looks at the viewer's row itself. Had the
    // refused save gone through, FarmID would now be 1 instead of absent.
    EXPECT_EQ(Server().Store().Find(QStringLiteral("users"), QStringLiteral("Id"), 4).value(QStringLiteral("FarmID")),
              QJsonValue(QJsonValue::Undefined));

    // The rights that are there let the same requests through: koda may create and update.
    EXPECT_EQ(Call("POST", UrlWith(QStringLiteral("/user")), Envelope(NewUser()), QStringLiteral("koda")).Status, 200);
    // Staff was refused both creating and updating above, yet may read the list: reading and
    // writing hang on separate rights.
    EXPECT_EQ(Call("GET", UrlWith(QStringLiteral("/users")), {}, QStringLiteral("staff")).Status, 200);
}

TEST_F(UserRoutesTest, EachUserCheckAnswersWithTheErrorKind)
{
    // One member of NewUser() to spoil and a piece of the message expected for it. What only
    // labels a failing row in the test output.
    struct TCase
    {
        const char *What;
        QString Key;
        QJsonValue Value;   // Undefined: the member is left out
        QString Message;
    };
    // Besides plain omissions, the rows pin down how values are compared: two blanks count as an
    // empty name, and "ADMIN" collides with the existing "admin" because case is ignored. Group 99
    // and group -1 are told apart, the first being unknown and the second not chosen. The password
    // is required here because Id is 0; an existing user may leave it out.
    const TCase cases[] = {
        {"empty name", QStringLiteral("UserName"), QStringLiteral("  "), QStringLiteral("The user name is required.")},
        {"no name", QStringLiteral("UserName"), QJsonValue::Undefined, QStringLiteral("The user name is required.")},
        {"doubled name", QStringLiteral("UserName"), QStringLiteral("ADMIN"), QStringLiteral("already in use")},
        {"bad e-mail", QStringLiteral("Email"), QStringLiteral("newcomer.example.org"), QStringLiteral("no valid e-mail")},
        {"e-mail with blanks", QStringLiteral("Email"), QStringLiteral("new comer@example.org"), QStringLiteral("no valid e-mail")},
        {"unknown group", QStringLiteral("GROUPID"), 99, QStringLiteral("The group 99 does not exist.")},
        {"no group", QStringLiteral("GROUPID"), -1, QStringLiteral("Choose a group")},
        {"new without password", QStringLiteral("Password"), QStringLiteral(""), QStringLiteral("needs a password")},
        {"new with no password", QStringLiteral("Password"), QJsonValue::Undefined, QStringLiteral("needs a password")},
    };
    // The whole array is kept, not just its size, so a refused save that altered an existing row
    // would be caught as well.
    const QJsonArray before = Server().Store().Array(QStringLiteral("users"));
    for (const TCase &test : cases) {
        QJsonObject user = NewUser();
        // Undefined stands for an absent member, which the server has to treat like an empty one
        // for the name and the password.
        if (test.Value.isUndefined())
            user.remove(test.Key);
        else
            user.insert(test.Key, test.Value);
        const THttpResult result = Call("POST", UrlWith(QStringLiteral("/user")), Envelope(user));
        EXPECT_EQ(result.Status, 200) << test.What;
        EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), KindError) << test.What;
        EXPECT_TRUE(result.Object().value(QStringLiteral("Message")).toString().contains(test.Message))
            << test.What << ": " << result.Object().value(QStringLiteral("Message")).toString().toStdString();
    }
    EXPECT_EQ(Server().Store().Array(QStringLiteral("users")), before);

    // The same user unspoilt is stored with what the client sent.
    const THttpResult saved = Call("POST", UrlWith(QStringLiteral("/user")), Envelope(NewUser()));
    // Several spoilt records above also used the name "newcomer". If one of them had been stored,
    // this save would fail as a duplicate.
    ASSERT_EQ(saved.Object().value(QStringLiteral("Kind")).toInt(), KindOK);
    EXPECT_EQ(saved.Object().value(QStringLiteral("Message")).toString(), QStringLiteral("User saved."));
    const QJsonObject data = saved.Object().value(QStringLiteral("Data")).toObject();
    const qint64 id = data.value(QStringLiteral("Id")).toInteger();
    EXPECT_GT(id, 0);
    // Compares what the list returns, not the answer to the save. Id is left out because the
    // server assigned it, and Password because no answer carries it.
    const QJsonObject listed = Users(id);
    for (const QString &key : {QStringLiteral("UserName"), QStringLiteral("Email"), QStringLiteral("GROUPID"),
                              QStringLiteral("FarmID"), QStringLiteral("Language"), QStringLiteral("OwnCompanyID")})
        EXPECT_EQ(listed.value(key), NewUser().value(key)) << key.toStdString();
    // The password can't be read back over HTTP, so the store is asked whether it accepts it; a
    // non-empty record means it does.
    EXPECT_TRUE(Server().Store().CheckCredentials(QStringLiteral("newcomer"), QStringLiteral("secret")).size() > 0);
}

TEST_F(UserRoutesTest, NoAnswerCarriesAPassword)
{
    const QJsonObject saved =
        Call("POST", UrlWith(QStringLiteral("/user")), Envelope(NewUser())).Object().value(QStringLiteral("Data")).toObject();
    // An empty object would pass the next check without proving anything.
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_FALSE(saved.contains(QStringLiteral("Password")));
    // Covers the list, a user by id, the form without USERID, and the user just created, whose
    // password is known to be "secret".
    const QByteArray bodies[] = {
        Get(QStringLiteral("/users")).Body,
        Call("GET", UrlWith(QStringLiteral("/user"), QStringLiteral("USERID"), QStringLiteral("1"))).Body,
        Call("GET", UrlWith(QStringLiteral("/user"))).Body,
        Call("GET", UrlWith(QStringLiteral("/user"), QStringLiteral("USERID"), QString::number(saved.value(QStringLiteral("Id")).toInteger()))).Body,
    };
    for (const QByteArray &body : bodies) {
        // The two checks after this one look for something absent and would pass on an empty body
        // too.
        EXPECT_FALSE(body.isEmpty());
        // Searches the raw text, so the member is found at any depth. The next line looks for the
        // value itself, in case it is sent under another name.
        EXPECT_FALSE(body.contains("Password")) << body.constData();
        EXPECT_FALSE(body.contains("\"secret\"")) << body.constData();
    }
    // An error object parses to an empty array, so the matching size shows that the first body
    // really was the full user list.
    EXPECT_EQ(QJsonDocument::fromJson(bodies[0]).array().size(), Server().Store().Array(QStringLiteral("users")).size());
}

TEST_F(UserRoutesTest, AnEmptyOrAbsentPasswordKeepsTheStoredOne)
{
    // Both ways a client can say "no new password": an empty string and no member at all.
    for (const QJsonValue &password : {QJsonValue(QStringLiteral("")), QJsonValue(QJsonValue::Undefined)}) {
        QJsonObject user = Users(4);
        ASSERT_FALSE(user.isEmpty());
        user.insert(QStringLiteral("Email"), QStringLiteral("viewer@changed.example"));
        if (password.isUndefined())
            user.remove(QStringLiteral("Password"));
        else
            user.insert(QStringLiteral("Password"), password);
        const THttpResult result = Call("POST", UrlWith(QStringLiteral("/user")), Envelope(user));
        ASSERT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), KindOK);
        // Call logs in with viewer/viewer, so 200 means that the old password still works. The
        // request goes without USERID because the viewer has no right to ask for other users and
        // would get 403 for that.
        EXPECT_EQ(Call("GET", UrlWith(QStringLiteral("/user")), {}, QStringLiteral("viewer")).Status, 200);
        EXPECT_EQ(Users(4).value(QStringLiteral("Email")).toString(), QStringLiteral("viewer@changed.example"));
    }
    QJsonObject user = Users(4);
    user.insert(QStringLiteral("Password"), QStringLiteral("another"));
    ASSERT_EQ(Call("POST", UrlWith(QStringLiteral("/user")), Envelope(user)).Object().value(QStringLiteral("Kind")).toInt(), KindOK);
    // The same request that succeeded in the loop now fails at the login, since "viewer" is no
    // longer the password.
    EXPECT_EQ(Call("GET", UrlWith(QStringLiteral("/user")), {}, QStringLiteral("viewer")).Status, 401);
    EXPECT_FALSE(Server().Store().CheckCredentials(QStringLiteral("viewer"), QStringLiteral("another")).isEmpty());
}

TEST_F(UserRoutesTest, DeletingAUser)
{
    struct TCase
    {
        QString Id;
        int Kind;
        QString Message;
    };
    // The order matters, as all rows run against the same store: user 6 is deleted by the third
    // row and is therefore unknown to the fourth. Call logs in as admin, whose own id is 1.
    const TCase cases[] = {
        {QStringLiteral("999"), KindError, QStringLiteral("The user 999 does not exist.")},
        {QStringLiteral("1"), KindError, QStringLiteral("You cannot delete your own account.")},
        {QStringLiteral("6"), KindOK, QStringLiteral("User deleted.")},
        {QStringLiteral("6"), KindError, QStringLiteral("The user 6 does not exist.")},
    };
    for (const TCase &test : cases) {
        const THttpResult result = Call("DELETE", UrlWith(QStringLiteral("/user"), QStringLiteral("USERID"), test.Id));
        EXPECT_EQ(result.Status, 200);
        EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), test.Kind) << test.Id.toStdString();
        EXPECT_EQ(result.Object().value(QStringLiteral("Message")).toString(), test.Message);
    }
    EXPECT_FALSE(Users(1).isEmpty());
    EXPECT_TRUE(Users(6).isEmpty());
    // An id that is not a number is a malformed request and gets a 400, whereas the unknown but
    // well-formed 999 above gets 200 with an error Kind.
    EXPECT_EQ(Call("DELETE", UrlWith(QStringLiteral("/user"), QStringLiteral("USERID"), QStringLiteral("x"))).Status, 400);
}

TEST_F(UserRoutesTest, TheRightCodesWithCategoryAndName)
{
    const THttpResult result = Get(QStringLiteral("/groups/codes"));
    ASSERT_EQ(result.Status, 200);
    QList<int> codes;
    for (const QJsonValue &value : result.Object().value(QStringLiteral("Rights")).toArray()) {
        const QJsonObject code = value.toObject();
        codes.append(code.value(QStringLiteral("code")).toInt());
        const QString category = code.value(QStringLiteral("description1")).toString();
        // The category follows from the code just appended: 17 still belongs to "Users", while 20
        // and 104 belong to "Farms".
        EXPECT_EQ(category, codes.last() < 20 ? QStringLiteral("Users") : QStringLiteral("Farms"));
        EXPECT_FALSE(code.value(QStringLiteral("description2")).toString().isEmpty());
    }
    // Compares the order as well as the contents, so a new right has to be added here in its
    // place. The parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(codes, (QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 101, 102, 103, 104}));

    // The names list carries no rights, the group list does.
    const QJsonArray names = Get(QStringLiteral("/groups/names")).Array();
    const QJsonArray groups = Get(QStringLiteral("/groups")).Array();
    // The loop indexes both arrays with the same i, so it must not run when their sizes differ. It
    // also expects both routes to list the groups in the same order.
    ASSERT_EQ(names.size(), groups.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].toObject().value(QStringLiteral("Name")), groups[i].toObject().value(QStringLiteral("Name")));
        EXPECT_FALSE(names[i].toObject().contains(QStringLiteral("Rights")));
    }
}

TEST_F(UserRoutesTest, SavingAGroupKeepsItsCapabilities)
{
    const QJsonObject stored = Server().Store().Group(2);
    const QJsonArray capabilities = stored.value(QStringLiteral("Capabilities")).toArray();
    // With no capabilities stored, the comparisons below would hold even if saving dropped them.
    ASSERT_FALSE(capabilities.isEmpty());

    // Every right unchecked: the client leaves the empty arrays out.
    const QJsonObject group{{QStringLiteral("ID"), 2},
                            {QStringLiteral("Name"), QStringLiteral("Staff")},
                            {QStringLiteral("Enabled"), true}};
    const THttpResult result = Call("POST", UrlWith(QStringLiteral("/group")), Envelope(group));
    ASSERT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), KindOK);
    EXPECT_EQ(result.Object().value(QStringLiteral("Message")).toString(), QStringLiteral("Group saved."));
    const QJsonObject read =
        Call("GET", UrlWith(QStringLiteral("/group"), QStringLiteral("GROUPID"), QStringLiteral("2"))).Object();
    // Members missing from the request are not all treated alike: absent Rights and
    // AccessibleCompanies are cleared, because that is how the client reports that nothing is
    // checked, while absent Capabilities keep their stored value.
    EXPECT_TRUE(read.value(QStringLiteral("Rights")).toArray().isEmpty());
    EXPECT_TRUE(read.value(QStringLiteral("AccessibleCompanies")).toArray().isEmpty());
    EXPECT_EQ(read.value(QStringLiteral("Capabilities")).toArray(), capabilities);

    // Rights and companies that are sent are stored.
    QJsonObject withRights = group;
    withRights.insert(QStringLiteral("Rights"), QJsonArray{10, 104});
    withRights.insert(QStringLiteral("AccessibleCompanies"), QJsonArray{2});
    ASSERT_EQ(Call("POST", UrlWith(QStringLiteral("/group")), Envelope(withRights)).Object().value(QStringLiteral("Kind")).toInt(), KindOK);
    EXPECT_EQ(Server().Store().Group(2).value(QStringLiteral("Rights")).toArray(), (QJsonArray{10, 104}));
    EXPECT_EQ(Server().Store().Group(2).value(QStringLiteral("AccessibleCompanies")).toArray(), QJsonArray{2});
    EXPECT_EQ(Server().Store().Group(2).value(QStringLiteral("Capabilities")).toArray(), capabilities);
}

TEST_F(UserRoutesTest, GroupNamesAreRequiredAndUnique)
{
    const QJsonArray before = Server().Store().Array(QStringLiteral("groups"));
    // A missing name, a blank one, and one that differs from the existing "Read only" in case
    // alone.
    for (const QString &name : {QString(), QStringLiteral(" "), QStringLiteral("read ONLY")}) {
        const QJsonObject group{{QStringLiteral("ID"), 0}, {QStringLiteral("Name"), name}};
        const THttpResult result = Call("POST", UrlWith(QStringLiteral("/group")), Envelope(group));
        EXPECT_EQ(result.Status, 200);
        EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), KindError) << name.toStdString();
    }
    EXPECT_EQ(Server().Store().Array(QStringLiteral("groups")), before);
    // A group may keep its own name.
    const QJsonObject own{{QStringLiteral("ID"), 4}, {QStringLiteral("Name"), QStringLiteral("Read only")}};
    // The uniqueness check has to skip the group being saved, here ID 4, or no group could be
    // saved without renaming it.
    EXPECT_EQ(Call("POST", UrlWith(QStringLiteral("/group")), Envelope(own)).Object().value(QStringLiteral("Kind")).toInt(), KindOK);
}

TEST_F(UserRoutesTest, AGroupWithUsersIsNotDeleted)
{
    const THttpResult refused = Call("DELETE", UrlWith(QStringLiteral("/group"), QStringLiteral("GROUPID"), QStringLiteral("4")));
    EXPECT_EQ(refused.Object().value(QStringLiteral("Kind")).toInt(), KindError);
    EXPECT_EQ(refused.Object().value(QStringLiteral("Message")).toString(), QStringLiteral("The group still has users."));
    EXPECT_FALSE(Server().Store().Group(4).isEmpty());

    // A group created just now has no users yet, so the same request that was refused for group 4
    // must succeed for it.
    const QJsonObject group{{QStringLiteral("ID"), 0}, {QStringLiteral("Name"), QStringLiteral("Empty")}};
    const qint64 id = Call("POST", UrlWith(QStringLiteral("/group")), Envelope(group))
                          .Object().value(QStringLiteral("Data")).toObject().value(QStringLiteral("ID")).toInteger();
    // A refused save without "Data" would give id 0 here; stopping keeps the delete from being
    // sent with it.
    ASSERT_GT(id, 0);
    const THttpResult deleted = Call("DELETE", UrlWith(QStringLiteral("/group"), QStringLiteral("GROUPID"), QString::number(id)));
    EXPECT_EQ(deleted.Object().value(QStringLiteral("Kind")).toInt(), KindOK);
    EXPECT_TRUE(Server().Store().Group(id).isEmpty());
}

} // namespace
