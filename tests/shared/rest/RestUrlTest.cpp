// How an action builds its URL from the manager's settings, its path and its query.
#include "RestTestSupport.h"

#include <optional>

// The cases name only the fields they set; GCC 12 warns about every other one even though each
// has its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace RestTest;

namespace {

struct TUrlCase
{
    const char *Name;
    QString Proto = QStringLiteral("https://");
    qint32 Port = 80;
    QString Root = QStringLiteral("/restapi");
    QString Version = QStringLiteral("V1/");
    QString Path;
    std::optional<qint64> Database;
    std::optional<qint64> Herd;
    qint32 Language = 0;
    qint32 Source = 0;
    QString Device;
    bool ActiveOnly = false;
    QList<QPair<QString, QString>> Query;
    QList<Variant> Args;
    QString Expected;
};

QString UrlOf(const TUrlCase &ACase)
{
    TTestRestActionManager manager;
    manager.SetProto(ACase.Proto);
    manager.SetServer(QStringLiteral("krd.example"));
    manager.SetPort(ACase.Port);
    manager.SetRestRootURI(ACase.Root);
    manager.SetRestVersion(ACase.Version);
    manager.SetLanguageID(ACase.Language);
    manager.SetDeviceID(ACase.Device);
    TRestAction *action = manager.NewAction();
    if (ACase.Database)
        manager.SetActiveDatabaseID(*ACase.Database);
    if (ACase.Herd)
        manager.SetActiveHerdID(*ACase.Herd);
    action->SetRestURI(ACase.Path)->SetSourceID(ACase.Source);
    if (ACase.ActiveOnly)
        action->SetQueryParams(TStandardQueryParams{sqpActiveOnly});
    if (!ACase.Query.isEmpty())
        action->SetQueryParams([&ACase](const IQueryParams &AParams) {
            for (const auto &pair : ACase.Query)
                AParams->Add(pair.first, pair.second);
        });
    if (!ACase.Args.isEmpty())
        action->SetRestURIArgs(ACase.Args);
    const std::unique_ptr<TRestAction> owner(action);
    return action->URL();
}

} // namespace

TEST(RestUrlTest, Table)
{
    const QString base = QStringLiteral("https://krd.example/restapi/V1");
    TUrlCase cases[] = {
        {.Name = "plain", .Path = QStringLiteral("farms/editform"), .Expected = base + QStringLiteral("/farms/editform")},
        {.Name = "port 443 written", .Port = 443, .Path = QStringLiteral("/x"),
         .Expected = QStringLiteral("https://krd.example:443/restapi/V1/x")},
        {.Name = "other port", .Proto = QStringLiteral("http://"), .Port = 8080, .Path = QStringLiteral("/x"),
         .Expected = QStringLiteral("http://krd.example:8080/restapi/V1/x")},
        {.Name = "root not repeated", .Path = QStringLiteral("/restapi/farms"), .Expected = base + QStringLiteral("/farms")},
        {.Name = "root case-sensitive", .Path = QStringLiteral("/RestApi/farms"),
         .Expected = base + QStringLiteral("/RestApi/farms")},
        {.Name = "root with slashes", .Root = QStringLiteral("restapi/"), .Path = QStringLiteral("a/"),
         .Expected = base + QStringLiteral("/a")},
        {.Name = "no root, no version", .Root = QString(), .Version = QString(), .Path = QStringLiteral("a"),
         .Expected = QStringLiteral("https://krd.example/a")},
        {.Name = "language", .Path = QStringLiteral("/x"), .Language = 2, .Expected = base + QStringLiteral("/x?language=2")},
        {.Name = "language 0 and nothing else", .Path = QStringLiteral("/x"), .Language = 0,
         .Query = {}, .Expected = base + QStringLiteral("/x")},
        {.Name = "standard pairs in order", .Path = QStringLiteral("/x"), .Language = 3, .Source = 7,
         .Device = QStringLiteral("dev"), .ActiveOnly = true,
         .Query = {{QStringLiteral("FARMID"), QStringLiteral("12")}, {QStringLiteral("A"), QStringLiteral("b")}},
         .Expected = base + QStringLiteral("/x?language=3&sourceid=7&deviceid=dev&activeonly=activeonly&FARMID=12&A=b")},
        {.Name = "path with a query", .Path = QStringLiteral("/x?y=1"),
         .Query = {{QStringLiteral("Z"), QStringLiteral("2")}}, .Expected = base + QStringLiteral("/x?y=1&Z=2")},
        {.Name = "dbid dropped", .Path = QStringLiteral("a/<dbid>/b"), .Expected = base + QStringLiteral("/a/b")},
        {.Name = "trailing dbid kept", .Path = QStringLiteral("a/<dbid>"), .Expected = base + QStringLiteral("/a/<dbid>")},
        {.Name = "dbid any case", .Path = QStringLiteral("a/<DbId>/b/<dbid>"), .Database = 42,
         .Expected = base + QStringLiteral("/a/42/b/42")},
        {.Name = "herdid", .Path = QStringLiteral("<herdid>/h/<HERDID>/"), .Herd = 9,
         .Expected = base + QStringLiteral("/9/h/9")},
        {.Name = "herdid dropped", .Path = QStringLiteral("<herdid>/h"), .Expected = base + QStringLiteral("/h")},
        {.Name = "double percent", .Path = QStringLiteral("/a%%b"), .Expected = base + QStringLiteral("/a%b")},
        {.Name = "value escapes", .Path = QStringLiteral("/s"),
         .Query = {{QStringLiteral("Q"), QStringLiteral("a b&c#d+e%f%%g")}, {QStringLiteral("N"), QStringLiteral("Zoë")}},
         .Expected = base + QStringLiteral("/s?Q=a%20b%26c%23d%2Be%25f%g&N=Zo%C3%AB")},
        {.Name = "value kept", .Path = QStringLiteral("/s"), .Query = {{QStringLiteral("P"), QStringLiteral("a/b=c?d")}},
         .Expected = base + QStringLiteral("/s?P=a/b=c?d")},
        {.Name = "format arguments", .Path = QStringLiteral("/farm/%d/%s"), .Args = {Variant(qint32(5)), Variant("x")},
         .Expected = base + QStringLiteral("/farm/5/x")},
    };
    for (const TUrlCase &test : cases)
        EXPECT_EQ(UrlOf(test), test.Expected) << test.Name;
}

TEST(RestUrlTest, FaultsOfTheUrl)
{
    TUrlCase twice{.Name = "twice", .Path = QStringLiteral("/x"),
                   .Query = {{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("A"), QStringLiteral("2")}}};
    EXPECT_THROW(UrlOf(twice), EDuplicateKeyError);
    TUrlCase language{.Name = "language twice", .Path = QStringLiteral("/x"), .Language = 1,
                      .Query = {{QStringLiteral("language"), QStringLiteral("2")}}};
    EXPECT_THROW(UrlOf(language), EDuplicateKeyError);
    TUrlCase caseDiffers{.Name = "names are case-sensitive", .Path = QStringLiteral("/x"), .Language = 1,
                         .Query = {{QStringLiteral("LANGUAGE"), QStringLiteral("2")}},
                         .Expected = QStringLiteral("https://krd.example/restapi/V1/x?language=1&LANGUAGE=2")};
    EXPECT_EQ(UrlOf(caseDiffers), caseDiffers.Expected);
    for (const char *path : {"/a%", "/a%s", "/a%2F", "/a%z"}) {
        TUrlCase percent{.Name = path, .Path = QLatin1String(path)};
        EXPECT_THROW(UrlOf(percent), EConvertError) << path;
    }
}

TEST(RestUrlTest, UrlReadsTheManagersDatabaseNow)
{
    TTestRestActionManager manager;
    manager.SetProto(QStringLiteral("http://"));
    manager.SetServer(QStringLiteral("h"));
    manager.SetPort(80);
    const std::unique_ptr<TRestAction> action(manager.NewAction());
    action->SetRestURI(QStringLiteral("/db/<dbid>/x"));
    EXPECT_EQ(action->URL(), QStringLiteral("http://h/db/x"));
    manager.SetActiveDatabaseID(qint64(17));
    EXPECT_EQ(action->URL(), QStringLiteral("http://h/db/17/x"));
}

TEST(RestUrlTest, SetUriSplitsAnAbsoluteUrl)
{
    TTestRestActionManager manager;
    manager.SetRestRootURI(QStringLiteral("/restapi"));
    manager.SetRestVersion(QString());
    const std::unique_ptr<TRestAction> action(manager.NewAction());
    action->SetURI(QStringLiteral("https://auth.example:8443/oauth/token"));
    EXPECT_EQ(action->Proto(), QStringLiteral("https://"));
    EXPECT_EQ(action->Server(), QStringLiteral("auth.example"));
    EXPECT_EQ(action->Port(), 8443);
    EXPECT_EQ(action->RestRootURI(), QString());
    EXPECT_EQ(action->URL(), QStringLiteral("https://auth.example:8443/oauth/token"));
    action->SetURI(QStringLiteral("https://auth.example/t"));
    EXPECT_EQ(action->Port(), 443);
}

TEST(RestUrlTest, ActionCopiesTheManagersSettings)
{
    TTestRestActionManager manager;
    manager.SetClientID(QStringLiteral("client"));
    manager.SetDeviceID(QStringLiteral("device"));
    manager.SetUsername(QStringLiteral("user"));
    manager.SetPassword(QStringLiteral("pw"));
    manager.SetProto(QStringLiteral("https://"));
    manager.SetServer(QStringLiteral("srv"));
    manager.SetPort(1234);
    manager.SetAccept(QStringLiteral("application/json"));
    manager.SetAcceptLanguage(QStringLiteral("nl"));
    manager.SetLanguageID(4);
    manager.SetRestRootURI(QStringLiteral("/r"));
    manager.SetRestVersion(QStringLiteral("V2/"));
    const std::unique_ptr<TRestAction> action(manager.NewAction());
    EXPECT_EQ(action->AuthenticationMode(), amBasic);
    EXPECT_EQ(action->ClientID(), QStringLiteral("client"));
    EXPECT_EQ(action->DeviceID(), QStringLiteral("device"));
    EXPECT_EQ(action->Username(), QStringLiteral("user"));
    EXPECT_EQ(action->Password(), QStringLiteral("pw"));
    EXPECT_EQ(action->Port(), 1234);
    EXPECT_EQ(action->Accept(), QStringLiteral("application/json"));
    EXPECT_EQ(action->AcceptLanguage(), QStringLiteral("nl"));
    EXPECT_EQ(action->LanguageID(), 4);
    EXPECT_EQ(action->RestVersion(), QStringLiteral("V2/"));
    EXPECT_FALSE(action->ShowProgressOnBusyController());
    EXPECT_FALSE(action->Aborted());
    manager.SetServer(QStringLiteral("later"));
    EXPECT_EQ(action->Server(), QStringLiteral("srv"));
}

TEST(RestUrlTest, BodySetters)
{
    TTestRestActionManager manager;
    const std::unique_ptr<TRestAction> action(manager.NewAction());
    action->SetContentJson(QStringLiteral("{\"Naam\":\"Zoë\"}"));
    EXPECT_EQ(action->ContentStream(), QStringLiteral("{\"Naam\":\"Zoë\"}").toUtf8());
    EXPECT_EQ(action->ContentType(), QStringLiteral("application/json"));
    action->SetContent(QStringLiteral("x"));
    EXPECT_EQ(action->ContentStream(), QByteArray("x"));
    const IQueryParams form = std::make_shared<TQueryParams>();
    form->Add(QStringLiteral("a"), QStringLiteral("1 2&3"));
    form->Add(QStringLiteral("b"), QStringLiteral("é"));
    action->SetContentXWWWForm(form);
    EXPECT_EQ(action->ContentStream(), QByteArray("a=1%202%263&b=%C3%A9"));
    EXPECT_EQ(action->ContentType(), QStringLiteral("application/x-www-form-urlencoded"));
    action->SetContentFile(QStringLiteral("/tmp/f"));
    EXPECT_EQ(action->ContentType(), QStringLiteral("application/octet-stream"));
}
