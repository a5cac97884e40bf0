// The shell's resources over real HTTP: /version, /login, /group, /company/editform, with
// Basic authorisation and the log.

#include "../StandInTestSupport.h"
#include "uStandInSafety.h"

#include <QImage>

using namespace StandInTest;

namespace {

// True when no object anywhere in the value holds a null member or an empty array.
bool Clean(const QJsonValue &AValue)
{
    if (AValue.isObject()) {
        // The copy needs a name: toObject returns a temporary, and the iterators must refer to one
        // object that lives through the whole loop.
        const QJsonObject object = AValue.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Only members of an object are tested for null and empty. {"a":[]} fails here, while
            // {"a":[null]} passes, because an element of an array may be null.
            if (it.value().isNull() || (it.value().isArray() && it.value().toArray().isEmpty()))
                return false;
            // Goes on into the member, so that a null several levels down is found as well.
            if (!Clean(it.value()))
                return false;
        }
    }
    if (AValue.isArray())
        for (const QJsonValue &element : AValue.toArray())
            if (!Clean(element))
                return false;
    // Plain values end the recursion. A null or an empty array handed in directly also counts as
    // clean, in line with what the answers may hold at the top level.
    return true;
}

} // namespace

TEST_F(TServerTest, VersionAnswersJsonAndIsLogged)
{
    const THttpResult result = Get(QStringLiteral("/version"));
    ASSERT_EQ(result.Status, 200);
    // Only the start is compared, so a charset may follow the type.
    EXPECT_TRUE(result.Header("Content-Type").startsWith("application/json"));
    EXPECT_EQ(result.Object().value(QStringLiteral("VERSION")).toString(), QStringLiteral("5.2.0.14"));

    const QList<QJsonObject> requests = Server().Requests("GET", QStringLiteral("/version"));
    // Stops the test here if the entry is missing, since first() must not be called on an empty
    // list.
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject entry = requests.first();
    // Requests takes the path below the root, but the entry holds the full path as it was sent.
    EXPECT_EQ(entry.value(QStringLiteral("path")).toString(), QStringLiteral("/restapi/V1/version"));
    EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 200);
    EXPECT_EQ(entry.value(QStringLiteral("user")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(entry.value(QStringLiteral("headers")).toObject().value(QStringLiteral("User-Agent")).toString(),
              QStringLiteral("Tervane Rest Client"));
    // The log does not have to show the header as sent: the expected text comes from the function
    // that gives its logged form, so the test follows if that form changes.
    EXPECT_EQ(entry.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString(),
              StandInLoggedAuthorization(BasicAuth(QStringLiteral("admin"), QStringLiteral("admin"))));
}

TEST_F(TServerTest, BasicAuthorisationDecidesBetween200And401)
{
    struct TCase
    {
        const char *Name;
        QByteArray Authorization;
        int Status;
    };
    // User names and the scheme are compared without regard to case, passwords with it: "STAFF"
    // gets in, the password "Staff" does not. "staffstaff" is good Base64 but cannot be split into
    // name and password. All ways to fail give the same 401.
    const TCase cases[] = {
        {"valid", BasicAuth(QStringLiteral("staff"), QStringLiteral("staff")), 200},
        {"user name in other case", BasicAuth(QStringLiteral("STAFF"), QStringLiteral("staff")), 200},
        {"scheme in lower case", "basic " + QByteArray("staff:staff").toBase64(), 200},
        {"no header", {}, 401},
        {"wrong password", BasicAuth(QStringLiteral("staff"), QStringLiteral("Staff")), 401},
        {"unknown user", BasicAuth(QStringLiteral("nobody"), QStringLiteral("staff")), 401},
        {"disabled user", BasicAuth(QStringLiteral("retired"), QStringLiteral("retired")), 401},
        {"not Base64", "Basic !!!not base64!!!", 401},
        {"no colon", "Basic " + QByteArray("staffstaff").toBase64(), 401},
        {"other scheme", "Bearer abc", 401},
    };
    for (const TCase &test : cases) {
        const THttpResult result = Send(FManager, "GET", Url(QStringLiteral("/version")), {}, test.Authorization);
        EXPECT_EQ(result.Status, test.Status) << test.Name;
        // A 401 has to name the scheme and realm the client should use; the accepted cases are not
        // checked for it.
        if (test.Status == 401) {
            EXPECT_EQ(result.Header("WWW-Authenticate"), QByteArray("Basic realm=\"restapi\"")) << test.Name;
        }
    }
    const QList<QJsonObject> requests = Server().Requests("GET", QStringLiteral("/version"));
    // Refused requests are logged too, so there is one entry for each of the ten cases.
    ASSERT_EQ(requests.size(), static_cast<qsizetype>(std::size(cases)));
    EXPECT_EQ(requests.last().value(QStringLiteral("status")).toInt(), 401);
    // The last case is the Bearer one. No user was recognised, so the member is absent rather than
    // empty.
    EXPECT_FALSE(requests.last().contains(QStringLiteral("user")));
}

TEST_F(TServerTest, AddedUserCanLogIn)
{
    // The same login fails first, so the 200 afterwards can only come from adding the user to the
    // running server.
    EXPECT_EQ(Get(QStringLiteral("/version"), QStringLiteral("tester"), QStringLiteral("p:w ö")).Status, 401);
    // The password holds a colon, a space and a letter outside ASCII. Name and password must
    // therefore be split at the first colon only: "tester:p:w ö" gives "tester" and "p:w ö". The
    // last argument is the ID of the user's group, read back below.
    Server().AddUser(QStringLiteral("tester"), QStringLiteral("p:w ö"), 3);
    EXPECT_EQ(Get(QStringLiteral("/version"), QStringLiteral("tester"), QStringLiteral("p:w ö")).Status, 200);
    const THttpResult group = Get(QStringLiteral("/group"), QStringLiteral("tester"), QStringLiteral("p:w ö"));
    EXPECT_EQ(group.Object().value(QStringLiteral("ID")).toInt(), 3);
}

TEST_F(TServerTest, LoginAnswersTheMenuTreeAndLanguage)
{
    const THttpResult result = Post(QStringLiteral("/login"),
                                    QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDLoginRequest")},
                                                {QStringLiteral("ClientType"), 0}});
    ASSERT_EQ(result.Status, 200);
    const QJsonObject answer = result.Object();
    // Checks the whole menu tree at once for members that should have been left out.
    EXPECT_TRUE(Clean(answer));
    EXPECT_EQ(answer.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TKRDLoginResponse"));
    EXPECT_EQ(answer.value(QStringLiteral("Language")).toString(), QStringLiteral("en"));
    const QJsonArray menu = answer.value(QStringLiteral("MainMenu")).toArray();
    ASSERT_EQ(menu.size(), 1);
    const QJsonObject root = menu.first().toObject();
    EXPECT_EQ(root.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TSOActionMenuItem"));
    // The default of -1 tells a missing member from a real 0: toInt without it would give 0 in
    // both cases.
    EXPECT_EQ(root.value(QStringLiteral("FormId")).toInt(-1), 0);
    EXPECT_EQ(root.value(QStringLiteral("ClassFormName")).toString(), QStringLiteral("TfrmClientMenu"));

    // Keyed by FormId, so the comparison does not depend on the order of the menu items.
    QMap<int, QString> screens;
    for (const QJsonValue &value : root.value(QStringLiteral("SubMenuItemList")).toArray()) {
        const QJsonObject item = value.toObject();
        EXPECT_EQ(item.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TSOActionMenuItem"));
        EXPECT_TRUE(item.value(QStringLiteral("Enabled")).toBool());
        screens.insert(item.value(QStringLiteral("FormId")).toInt(), item.value(QStringLiteral("ClassFormName")).toString());
    }
    const QMap<int, QString> expected{{12, QStringLiteral("TFrmClientFarms")},
                                      {13, QStringLiteral("TfrmClientUserManageMain")},
                                      {14, QStringLiteral("TFrmClientPlanning")},
                                      {15, QStringLiteral("TfrmClientGroupManageMain")},
                                      {16, QStringLiteral("TFrmPrinting")},
                                      {17, QStringLiteral("TfrmSystemSettings")},
                                      {18, QStringLiteral("TfrmEditCompanies")},
                                      {19, QStringLiteral("TfrmMPRCompletionOverview")}};
    // Comparing whole maps also catches a screen too many or a changed form name, not just a
    // missing one.
    EXPECT_EQ(screens, expected);

    // The language is the user's own.
    const THttpResult viewer = Post(QStringLiteral("/login"), QJsonObject{{QStringLiteral("ClientType"), 0}},
                                    QStringLiteral("viewer"), QStringLiteral("viewer"));
    // The answer above was "en" for the default login; the same request from the viewer gives
    // "nl", so the value cannot be fixed in the route.
    EXPECT_EQ(viewer.Object().value(QStringLiteral("Language")).toString(), QStringLiteral("nl"));
    EXPECT_EQ(Post(QStringLiteral("/login"), {}, QStringLiteral("admin"), QStringLiteral("wrong")).Status, 401);
}

TEST_F(TServerTest, GroupIsTheUsersOwnOrTheNamedOne)
{
    // Without GROUPID the group is taken from the login.
    const THttpResult staff = Get(QStringLiteral("/group"), QStringLiteral("staff"), QStringLiteral("staff"));
    ASSERT_EQ(staff.Status, 200);
    const QJsonObject group = staff.Object();
    EXPECT_EQ(group.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TKRDGroup"));
    EXPECT_EQ(group.value(QStringLiteral("ID")).toInt(), 2);
    EXPECT_TRUE(group.value(QStringLiteral("Rights")).toArray().contains(20));
    // Group 2 lacks capability 11 while group 3 below has it, which shows that the two answers
    // really come from different groups.
    EXPECT_FALSE(group.value(QStringLiteral("Capabilities")).toArray().contains(11));

    // Naming a group overrides the user's own one.
    const THttpResult koda = Get(QStringLiteral("/group?GROUPID=3"));
    EXPECT_EQ(koda.Object().value(QStringLiteral("Name")).toString(), QStringLiteral("KODA staff"));
    EXPECT_TRUE(koda.Object().value(QStringLiteral("Capabilities")).toArray().contains(11));

    // A group without capabilities leaves the member out rather than sending [].
    const THttpResult viewer = Get(QStringLiteral("/group"), QStringLiteral("viewer"), QStringLiteral("viewer"));
    EXPECT_FALSE(viewer.Object().contains(QStringLiteral("Capabilities")));

    // An unknown ID answers 404 and does not fall back to the user's own group.
    EXPECT_EQ(Get(QStringLiteral("/group?GROUPID=99")).Status, 404);
}

TEST_F(TServerTest, CompanyEditFormCarriesTheBanner)
{
    const THttpResult own = Get(QStringLiteral("/company/editform"));
    ASSERT_EQ(own.Status, 200);
    const QJsonObject company = own.Object();
    EXPECT_TRUE(Clean(company));
    EXPECT_EQ(company.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TCompanyEditFormFull"));
    EXPECT_EQ(company.value(QStringLiteral("ID")).toInt(), 1);
    // Sorted by Kind, so that the checks below find their values wherever they stand in the array.
    QMap<int, QJsonObject> byKind;
    for (const QJsonValue &value : company.value(QStringLiteral("MetaValues")).toArray()) {
        const QJsonObject meta = value.toObject();
        EXPECT_EQ(meta.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TCompanyMetaValue"));
        byKind.insert(meta.value(QStringLiteral("Kind")).toInt(), meta);
    }
    // Decoding the Base64 text and loading it as an image proves that the data is a real picture.
    // A kind that is missing gives an empty value and so a null image, which fails here as well.
    for (int kind : {101, 102}) {
        const QByteArray picture = QByteArray::fromBase64(byKind.value(kind).value(QStringLiteral("Data")).toString().toLatin1());
        EXPECT_FALSE(QImage::fromData(picture).isNull()) << kind;
    }
    // This kind keeps its content as text in Value, whereas the two pictures keep theirs in Data.
    EXPECT_EQ(byKind.value(103).value(QStringLiteral("Value")).toString(), QStringLiteral("$00602000"));
    EXPECT_FALSE(company.value(QStringLiteral("ValueTypeCodelist")).toArray().isEmpty());

    // The KODA user's own company is the second one.
    EXPECT_EQ(Get(QStringLiteral("/company/editform"), QStringLiteral("koda"), QStringLiteral("koda"))
                  .Object().value(QStringLiteral("CompanyName")).toString(),
              QStringLiteral("Northern Herd Testing"));
    // COMPANYID wins over the user's own company, which is number 1 for the default login.
    EXPECT_EQ(Get(QStringLiteral("/company/editform?COMPANYID=2")).Object().value(QStringLiteral("ID")).toInt(), 2);

    // ID 0 asks for an empty form for a new company. It has neither ID nor MetaValues yet, but
    // still brings the code list that is needed to fill it in.
    const QJsonObject fresh = Get(QStringLiteral("/company/editform?COMPANYID=0")).Object();
    EXPECT_FALSE(fresh.contains(QStringLiteral("ID")));
    EXPECT_FALSE(fresh.contains(QStringLiteral("MetaValues")));
    EXPECT_EQ(fresh.value(QStringLiteral("ValueTypeCodelist")).toArray().first().toObject()
                  .value(QStringLiteral("ClassName")).toString(),
              QStringLiteral("TSOQXCode"));
    // Only 0 has the special meaning; any other ID has to exist, so 7 answers 404.
    EXPECT_EQ(Get(QStringLiteral("/company/editform?COMPANYID=7")).Status, 404);
}

TEST_F(TServerTest, UnknownPathsVerbsAndRootsAreRefused)
{
    // The login is valid here, so the 404 is about the path alone.
    EXPECT_EQ(Get(QStringLiteral("/no/such/resource")).Status, 404);
    // The path exists but has no route for this verb, which is told apart from an unknown path:
    // 405 instead of 404.
    EXPECT_EQ(Send(FManager, "DELETE", Url(QStringLiteral("/version")), {},
                   BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")))
                  .Status,
              405);
    QUrl outside = Url(QStringLiteral("/version"));
    // Replaces the whole path but keeps host and port. The resource name is a known one, so only
    // the other root can cause the 404.
    outside.setPath(QStringLiteral("/restapi/V2/version"));
    EXPECT_EQ(Send(FManager, "GET", outside, {}, BasicAuth(QStringLiteral("admin"), QStringLiteral("admin"))).Status, 404);
    // Without credentials even an unknown resource answers 401: the login comes first.
    EXPECT_EQ(Send(FManager, "GET", Url(QStringLiteral("/no/such/resource"))).Status, 401);
    // The control resource answers here, because the fixture enabled it.
    EXPECT_EQ(Send(FManager, "GET", FThread->BaseUrl().resolved(QUrl(QStringLiteral("/__control/log")))).Status, 200);
}

TEST_F(TServerTest, HeadAnswersWithoutBody)
{
    const THttpResult result = Send(FManager, "HEAD", Url(QStringLiteral("/version")), {},
                                    BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_EQ(result.Status, 200);
    EXPECT_TRUE(result.Body.isEmpty());
    EXPECT_EQ(result.Header("Content-Length"), QByteArray("22"));

    // A HEAD route of its own takes precedence over the GET one.
    Server().AddRoute("HEAD", QStringLiteral("/version"), [](TStandInRequest &, TStandInServer &) {
        // Status and header both differ from what the GET route gives, so the checks below show
        // which route answered.
        TStandInResponse response = TStandInResponse::Empty(204);
        response.SetHeader("X-Head", "own");
        return response;
    });
    const THttpResult own = Send(FManager, "HEAD", Url(QStringLiteral("/version")), {},
                                 BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_EQ(own.Status, 204);
    EXPECT_EQ(own.Header("X-Head"), QByteArray("own"));
}
