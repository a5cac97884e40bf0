// The few payload operations with logic: failed logins, the enciphered conception-service
// password, default settings, company meta values, cloning, the OAuth2 error text and the
// login answer's menu.

#include "PayloadFixture.h"

#include "RestServer.Objects.h"
#include "Shared.Codes.h"
#include "Shared.Objects.h"
#include "uEncryption.h"
#include "uRestObjects.Company.h"
#include "uRestObjects.Conception.h"
#include "uRestObjects.PreFarmSettings.h"
#include "uRestObjects.Settings.h"
#include "uRestObjects.User.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Day numbers count in days, so a minute is 1/1440 of one: an argument of 1 adds about 0.000694 to
// the current local time.
double NowPlusMinutes(double AMinutes)
{
    return DateTimeFromQt(QDateTime::currentDateTime()).Value + AMinutes / (24.0 * 60.0);
}

// One millisecond as a part of a day. The clock checks below allow this much on either side for
// rounding between QDateTime and day numbers.
constexpr double Millisecond = 1.0 / 86400000.0;

} // namespace

// The constructor reads the clock itself, so its value cannot be known beforehand. Readings taken
// just before and just after construction enclose it.
TEST_F(PayloadTest, NewUserHasNoFailedLoginsAndMayTryNow)
{
    const double before = NowPlusMinutes(0);
    TKRDUser user;
    const double after = NowPlusMinutes(0);
    ASSERT_TRUE(user.FailedLogins().HasValue());
    EXPECT_EQ(user.FailedLogins().Value(), 0);
    EXPECT_GE(user.NextLoginAttempt.Value, before - Millisecond);
    EXPECT_LE(user.NextLoginAttempt.Value, after + Millisecond);
}

// The rule sits in SetFailedLogins. Four is stored as it is, while five and seven both store 0 and
// move the next attempt to one minute from now, so the limit is "five or more" and not "exactly
// five". Zero and null are stored unchanged and leave the next attempt alone.
TEST_F(PayloadTest, FifthFailedLoginStartsOverAndHoldsTheNextAttemptBackOneMinute)
{
    struct
    {
        QXNullable<qint32> Set;
        QXNullable<qint32> Expected;
        bool Blocks;
    } cases[] = {
        {4, 4, false}, {5, 0, true}, {7, 0, true}, {0, 0, false}, {QXNullable<qint32>(), QXNullable<qint32>(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Set.AsString()));
        TKRDUser user;
        // A fixed moment in March 2023, far from anything the rule would set. If the next attempt
        // still holds exactly this value, it was not touched.
        const TDateTime earlier(45000.25);
        user.NextLoginAttempt = earlier;
        // Both readings already include the minute, so they enclose "time of the call plus one
        // minute" without a fixed waiting time in the test.
        const double before = NowPlusMinutes(1);
        user.SetFailedLogins(c.Set);
        const double after = NowPlusMinutes(1);
        EXPECT_EQ(user.FailedLogins(), c.Expected);
        if (c.Blocks) {
            EXPECT_GE(user.NextLoginAttempt.Value, before - Millisecond);
            EXPECT_LE(user.NextLoginAttempt.Value, after + Millisecond);
        } else {
            EXPECT_EQ(user.NextLoginAttempt.Value, earlier.Value);
        }
    }
}

// Reading fills the members directly and does not go through SetFailedLogins. The count of 6
// therefore stays 6, and the next attempt is the one from the text, not a minute from now. If
// reading used the setter, a stored user would change merely by being loaded.
TEST_F(PayloadTest, ReadingFailedLoginsFromJsonDoesNotRunTheRule)
{
    TKRDUser user;
    Deserialize::FromJSon(&user, QStringLiteral(R"({"FailedLogins":6,"NextAttempt":"2024-01-02T03:04:05.0"})"), false);
    EXPECT_EQ(user.FailedLogins(), QXNullable<qint32>(6));
    EXPECT_EQ(DateTimeToQt(user.NextLoginAttempt), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
}

// The whole text is compared, which fixes more than the keys: ClassName comes first, the inherited
// Id comes last, and nullable members without a value, such as UserName, are left out.
TEST_F(PayloadTest, UserJsonUsesTheServersKeys)
{
    TKRDUser user;
    user.Id = qint64(12);
    user.GroupId = 3;
    user.SetFailedLogins(2);
    // The 60 milliseconds appear in the text as .60, without a leading zero.
    user.NextLoginAttempt = DateTimeFromQt(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 60)));
    user.Messages = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(QString::fromUtf8(Json(user)),
              QStringLiteral(R"({"ClassName":"TKRDUser","GROUPID":3,"Messages":["a","b"],"FailedLogins":2,)"
                             R"("NextAttempt":"2024-01-02T03:04:05.60","Id":12})"));
}

// SetPassword stores only the enciphered text, and Password deciphers it on each side with the
// same key. The accented letter makes sure that text beyond ASCII survives both directions.
TEST_F(PayloadTest, ConceptionPasswordTravelsEnciphered)
{
    TConceptionService service;
    service.SetPassword(QStringLiteral("Geheim \u00e9 123"));
    ASSERT_TRUE(service.EncryptedPassword().HasValue());
    const QString cipher = service.EncryptedPassword().Value();
    EXPECT_NE(cipher, QStringLiteral("Geheim \u00e9 123"));
    // Enciphering the same text again must give the same result, so this comparison holds only
    // while EncryptString is repeatable for a given text and key.
    EXPECT_EQ(cipher, EncryptString(QStringLiteral("Geheim \u00e9 123"), ConceptionServiceKey()));
    EXPECT_EQ(service.Password(), QStringLiteral("Geheim \u00e9 123"));

    const QString json = QString::fromUtf8(Json(service));
    EXPECT_TRUE(json.contains(QStringLiteral("\"Password\":\"") + cipher + QLatin1Char('"'))) << qPrintable(json);
    EXPECT_FALSE(json.contains(QStringLiteral("Geheim")));

    // A fresh object has no password of its own, so what it returns can only come from the
    // enciphered text in the JSON.
    TConceptionService read;
    Deserialize::FromJSon(&read, json, false);
    EXPECT_EQ(read.Password(), QStringLiteral("Geheim \u00e9 123"));
}

// A GUID text without braces has 32 hexadecimal digits and 4 hyphens, 36 characters, and three of
// them in a row make 108. The last check makes sure that a second call gives the same key;
// otherwise a password stored earlier could not be read again.
TEST_F(PayloadTest, ConceptionKeyIsThreeGuidTexts)
{
    const QString key = ConceptionServiceKey();
    EXPECT_EQ(key.size(), 108);
    const QRegularExpression guid(QStringLiteral("^([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-"
                                                 "[0-9A-Fa-f]{12}){3}$"));
    EXPECT_TRUE(guid.match(key).hasMatch()) << qPrintable(key);
    EXPECT_EQ(ConceptionServiceKey(), key);
}

// Null and empty differ here. Writing null throws and leaves the stored member null, while writing
// an empty text stores a value. Reading gives an empty text in both cases.
TEST_F(PayloadTest, ConceptionPasswordWithoutCipherTextReadsEmptyAndNullCannotBeWritten)
{
    TConceptionService service;
    EXPECT_EQ(service.Password(), QString());   // grids show it: no error
    EXPECT_THROW(service.SetPassword(QXNullable<QString>()), Exception);
    EXPECT_TRUE(service.EncryptedPassword().IsNull());
    service.SetPassword(QString());
    EXPECT_TRUE(service.EncryptedPassword().HasValue());
    EXPECT_EQ(service.Password(), QString());
}

// Null and empty count as the same text in either direction, but otherwise the comparison is
// literal: "1" is not "01", and letter case matters. A value against a missing default is not the
// default.
TEST_F(PayloadTest, SettingIsDefaultComparesTextsExactly)
{
    struct
    {
        QXNullable<QString> Value;
        QXNullable<QString> Default;
        bool Expected;
    } cases[] = {
        {QXNullable<QString>(), QXNullable<QString>(), true},
        {QXNullable<QString>(), QString(), true},
        {QString(), QXNullable<QString>(), true},
        {QStringLiteral("1"), QStringLiteral("01"), false},
        {QStringLiteral("abc"), QStringLiteral("ABC"), false},
        {QStringLiteral("abc"), QStringLiteral("abc"), true},
        {QStringLiteral("x"), QXNullable<QString>(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Value.AsString() + QLatin1Char('/') + c.Default.AsString()));
        TSetting setting;
        setting.SettingStrValue = c.Value;
        setting.DefaultValue = c.Default;
        EXPECT_EQ(setting.IsDefault(), c.Expected);
    }
}

// Three values of kinds 3, 5 and 3 get the IDs 1, 2 and 3. Kind 3 must give the first of them, not
// the last. Comparing pointers shows that the result is the list's own object and not a copy, so
// MetaValues keeps ownership.
TEST_F(PayloadTest, GetMetaValueGivesTheFirstOfItsKind)
{
    TCompanyEditFormFull company;
    for (qint32 kind : {3, 5, 3}) {
        auto value = std::make_unique<TCompanyMetaValue>();
        value->Kind = kind;
        value->ID = qint64(company.MetaValues.size() + 1);
        company.MetaValues.push_back(std::move(value));
    }
    TCompanyMetaValue *found = nullptr;
    ASSERT_TRUE(company.GetMetaValue(3, found));
    EXPECT_EQ(found, company.MetaValues[0].get());
    ASSERT_TRUE(company.GetMetaValue(5, found));
    EXPECT_EQ(found, company.MetaValues[1].get());
    // A miss must also clear the pointer, which still holds the value found for kind 5.
    EXPECT_FALSE(company.GetMetaValue(7, found));
    EXPECT_EQ(found, nullptr);
}

// The filler sets every member of the source, so one that cloning forgets shows up in the member
// comparison or in the JSON.
TEST_F(PayloadTest, ClonedCodeEqualsItsSourceAndIsIndependent)
{
    TSOQXCode code;
    payloadtest::TMemberFiller filler;
    filler.Fill(code);
    std::unique_ptr<TSOQXCode> clone = CloneObject(&code);
    ASSERT_TRUE(clone);
    payloadtest::ExpectSameMembers(code, *clone, QStringLiteral("TSOQXCode"));
    EXPECT_EQ(Json(*clone), Json(code));

    // Neither value can equal the filled one: the filler's texts start with "Text", and its 64-bit
    // numbers lie above 5000000000.
    clone->description1 = QStringLiteral("changed");
    clone->code = 99;
    EXPECT_NE(code.description1, clone->description1);
    EXPECT_NE(code.code, 99);

    // Missing members of the source reset the clone's (a fresh object has nothing to keep).
    TSOQXCode sparse;
    sparse.code = 4;
    std::unique_ptr<TSOQXCode> sparseClone = CloneObject(&sparse);
    EXPECT_EQ(sparseClone->code, 4);
    EXPECT_TRUE(sparseClone->abbr.IsNull());
    EXPECT_EQ(CloneObject<TSOQXCode>(nullptr), nullptr);
}

// ErrorType decides the text when writing: the "overwritten" put into error beforehand must not
// appear. The empty error_description is left out.
TEST_F(PayloadTest, OAuth2ErrorTypeIsWrittenAsItsText)
{
    struct
    {
        TSORestOAuth2UnsuccessfulError Type;
        const char *Text;
    } cases[] = {
        {teInvalidRequest, "invalid_request"},   {teInvalidClient, "invalid_client"},
        {teInvalidGrant, "invalid_grant"},       {teInvalidScope, "invalid_scope"},
        {teUnauthorizedClient, "unauthorized_client"}, {teUnsupportedGrantType, "unsupported_grant_type"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        TSORestOAuth2Unsuccessful answer;
        answer.error = QStringLiteral("overwritten");
        answer.ErrorType = c.Type;
        EXPECT_EQ(QString::fromUtf8(Json(answer)),
                  QStringLiteral(R"({"ClassName":"TSORestOAuth2Unsuccessful","error":"%1"})").arg(QLatin1String(c.Text)));
    }
    // Reading does not derive the type from the text.
    TSORestOAuth2Unsuccessful read;
    // Set to a type other than the one the text names, so that a derived type would show up as
    // teInvalidGrant.
    read.ErrorType = teInvalidScope;
    Deserialize::FromJSon(&read, QStringLiteral(R"({"error":"invalid_grant"})"), false);
    EXPECT_EQ(read.error, QXNullable<QString>(QStringLiteral("invalid_grant")));
    EXPECT_EQ(read.ErrorType, teInvalidScope);
}

// The class of each menu element comes from its own ClassName, which lets one list hold full items
// and bare base items. The answer itself and the link carry no ClassName and take the class asked
// for or declared.
TEST_F(PayloadTest, LoginAnswerReadsTheMenuTreeWithSeparators)
{
    const QString json = QStringLiteral(
        R"({"MainMenu":[{"ClassName":"TSOActionMenuItem","FormId":1,"Caption":"Farms","SubMenuItemList":[)"
        R"({"ClassName":"TSOActionMenuItem","FormId":12,"Caption":"Overview","Links":[{"Rel":"self","href":"/farm"}]},)"
        R"({"ClassName":"TSOBaseActionMenuItem"}]}],"Language":"nl"})");
    std::unique_ptr<TKRDLoginResponse> answer = Deserialize::CreateFromJSon<TKRDLoginResponse>(json, false);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->MainMenu.size(), 1u);
    const TSOActionMenuItem &farms = *answer->MainMenu[0];
    EXPECT_EQ(farms.FormId, 1);
    ASSERT_EQ(farms.SubMenuItemList.size(), 2u);
    // The list holds pointers to the base class, so FormId and Links can be reached only after
    // this cast. It gives nullptr if the element was created as a bare base item.
    const auto *overview = dynamic_cast<const TSOActionMenuItem *>(farms.SubMenuItemList[0].get());
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->FormId, 12);
    ASSERT_EQ(overview->Links.size(), 1u);
    EXPECT_EQ(overview->Links[0]->href, QStringLiteral("/farm"));
    EXPECT_EQ(farms.SubMenuItemList[1]->ClassName(), QStringLiteral("TSOBaseActionMenuItem"));
    EXPECT_EQ(answer->Language, QXNullable<QString>(QStringLiteral("nl")));
}

// CheckDate is written without a time and the enumeration as its number, here 2. Plain members
// appear even when they were never set, such as UseTestURL as false and TargetID as an empty text,
// while the unset PreviousCheckDate is missing.
TEST_F(PayloadTest, SyncParamsWriteDatesAsDatesAndTheTargetAsOrdinal)
{
    TWebServiceSyncParams params;
    params.WSCallBackID = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    params.FarmID = qint64(7);
    params.CheckDate = DateFromQt(QDate(2024, 5, 6));
    params.TargetType = wssMPRS;
    EXPECT_EQ(QString::fromUtf8(Json(params)),
              QStringLiteral(R"({"ClassName":"TWebServiceSyncParams","WSCallBackID":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                             R"("FarmID":7,"UseTestURL":false,"CheckDate":"2024-05-06","TargetID":"","TargetType":2,)"
                             R"("ForceUpdate":false})"));
}
