// The JSON keys (letter case as the server expects them), member kinds and key flags of
// every class of the common payloads, and the registration of their envelopes.

#include "PayloadFixture.h"

#include "RestServer.Objects.h"

using namespace payloadtest;

namespace {

// These five members stand once because two entries of Cases use them: TSOBaseRestValidate as its
// whole table and the user envelope as its inherited tail. Their order counts, since the keys are
// compared as an ordered list.
const Members &ValidateMembers()
{
    static const Members m = {{"Code", rftInteger}, {"Message", rftString}, {"Kind", rftEnumeration},
                              {"Extra", rftNullableInt64}, {"AnswerList", rftDynArray}};
    return m;
}

// Each entry gives the registered class name, the full member table in order and, where there is
// one, the key member. Inherited members follow the class's own: TKRDGroup has six of its own,
// then Created, Updated and User, nine in all. No entry fills Shadowed, so a member that turns out
// to be shadowed fails the test. A new, renamed or moved member of a listed class must be changed
// here as well.
const std::vector<ClassCase> &Cases()
{
    // Built on the first call, not at program start, so the shared tables it copies from are ready
    // whatever the order of static initialisation.
    static const std::vector<ClassCase> cases = {
        {"TBaseRestObject", BaseRestObjectMembers()},
        {"TBaseRestFile", {{"FileName", rftString}, {"FileContent", rftSerializableStream}}},
        {"TSOQXCode",
         {{"code", rftInt64}, {"abbr", rftNullableString}, {"description1", rftNullableString},
          {"description2", rftNullableString}, {"description3", rftNullableString},
          {"description4", rftNullableString}, {"sort", rftNullableInteger}, {"value1", rftNullableInteger},
          {"value2", rftNullableInteger}, {"inActive", rftNullableBoolean}},
         "code"},
        {"TSOHATEOASLink", {{"Rel", rftString}, {"href", rftString}}},
        {"TSOBaseUser", {{"Id", rftNullableInt64}}},
        {"TKRDUser",
         {{"FarmID", rftNullableInt64}, {"GROUPID", rftNullableInteger}, {"UserName", rftNullableString},
          {"Password", rftNullableString}, {"Email", rftNullableString}, {"Enabled", rftNullableBoolean},
          {"Language", rftNullableString}, {"Created", rftNullableDateTime}, {"Updated", rftNullableDateTime},
          {"System", rftNullableBoolean}, {"Messages", rftDynArray}, {"FailedLogins", rftNullableInteger},
          {"NextAttempt", rftDateTime}, {"OwnCompanyID", rftNullableInt64}, {"Id", rftNullableInt64}}},
        {"TKRDLoginRequest", {{"ClientType", rftNullableInteger}}},
        {"TKRDLoginResponse", {{"MainMenu", rftDynArray}, {"Language", rftNullableString}}},
        {"TKRDGroup",
         Join({{{"ID", rftNullableInteger}, {"Enabled", rftNullableBoolean}, {"Name", rftNullableString},
                {"Rights", rftDynArray}, {"Capabilities", rftDynArray}, {"AccessibleCompanies", rftDynArray}},
               BaseRestObjectMembers()})},
        {"TKRDGroupCodes", {{"Rights", rftDynArray}}},
        {"TCompanyBase", {{"ID", rftNullableInt64}, {"CompanyName", rftNullableString}}},
        {"TCompanyEditFormFull",
         {{"MetaValues", rftDynArray}, {"ValueTypeCodelist", rftDynArray}, {"ID", rftNullableInt64},
          {"CompanyName", rftNullableString}}},
        {"TCompanyMetaValue",
         {{"Value", rftNullableString}, {"Kind", rftInteger}, {"ID", rftNullableInt64},
          {"Data", rftSerializableStream}, {"Ignore", rftNullableBoolean}}},
        {"TSetting",
         {{"ID", rftNullableInt64}, {"DBSettingType", rftNullableInteger}, {"SettingStrValue", rftNullableString},
          {"IsTest", rftBoolean}, {"DefaultValue", rftNullableString}, {"SettingType", rftNullableInteger}}},
        {"TSettingsForm", {{"Codelist", rftDynArray}, {"Settings", rftDynArray}}},
        {"TSettingsContainer", {{"Settings", rftDynArray}}},
        {"TConceptionService",
         {{"Name", rftNullableString}, {"Username", rftNullableString}, {"Password", rftNullableString},
          {"URL", rftNullableString}, {"ID", rftNullableInt64}},
         "ID"},
        {"TSampler",
         Join({{{"SamplerID", rftNullableInt64}, {"SamplerNAME", rftNullableString}}, BaseRestObjectMembers()})},
        {"TKRDWorkerResponse", {{"WorkerID", rftGuid}}},
        {"TKRDWorkerTerminate", {{"WorkerID", rftGuid}}},
        {"TWebServiceSyncParams",
         {{"WSCallBackID", rftString}, {"FarmID", rftNullableInt64}, {"UseTestURL", rftBoolean},
          {"CheckDate", rftNullableDate}, {"PreviousCheckDate", rftNullableDate}, {"TargetID", rftString},
          {"TargetType", rftEnumeration}, {"ForceUpdate", rftBoolean}}},
        {"TSOValidateAnswer", {{"Code", rftInteger}, {"YesNo", rftEnumeration}, {"RecordId", rftInt64}}},
        {"TSOBaseRestValidate", ValidateMembers()},
        {"TKRDRestValidate<uRestObjects.User.TKRDUser>",
         Join({{{"CheckFields", rftDynArray}, {"Data", rftClass}}, ValidateMembers()})},
        {"TSORestOAuth2TokenRequest",
         {{"grant_type", rftNullableString}, {"username", rftNullableString}, {"password", rftNullableString},
          {"client_id", rftNullableString}, {"client_secret", rftNullableString},
          {"redirect_uri", rftNullableString}}},
        {"TSORestOAuth2Successful",
         {{"access_token", rftNullableString}, {"token_type", rftNullableString}, {"expires_in", rftNullableInteger},
          {"refresh_token", rftNullableString}, {"scope", rftNullableString}, {"state", rftNullableString},
          {"redirect_uri", rftNullableString}}},
        {"TSORestOAuth2Unsuccessful", {{"error", rftNullableString}, {"error_description", rftNullableString}}},
        {"TSOBaseActionMenuItem", {}},
        {"TSOActionMenuItem",
         {{"FormId", rftInteger}, {"Caption", rftNullableString}, {"ClassFormName", rftNullableString},
          {"AutomateClassFormName", rftNullableString}, {"PackageFile", rftNullableString},
          {"HelpContext", rftInteger}, {"Exclusive", rftBoolean}, {"SingleInstance", rftBoolean},
          {"KeepOpen", rftBoolean}, {"Modal", rftBoolean}, {"MenuNumber", rftNullableString},
          {"Enabled", rftBoolean}, {"VisibleInToolbar", rftBoolean}, {"ResourceId", rftNullableString},
          {"AutoMenuNumber", rftBoolean}, {"AvailableInSearch", rftBoolean}, {"Hint", rftNullableString},
          {"MenuItemStatus", rftEnumeration}, {"SubMenuItemList", rftDynArray}, {"ReadOnly", rftBoolean},
          {"HasEditForms", rftBoolean}, {"Links", rftDynArray}, {"IsMainItem", rftBoolean}}},
    };
    return cases;
}

} // namespace

// A missing class or a wrong key list ends only the helper's run for that class, because a fatal
// gtest assertion returns from the function it stands in. The loop then goes on, and one run
// reports every class that differs.
TEST_F(PayloadTest, KeysKindsAndKeyMembersOfEveryClass)
{
    for (const ClassCase &c : Cases())
        ExpectClassMembers(c);
}

// Complements the member tables, which say only that a member is an array. Here the element kind
// is checked and, for arrays of objects, the declared class, which must also be found again by its
// name.
TEST_F(PayloadTest, ElementKindsOfArrays)
{
    // The last text is empty for plain values, and then the member must declare no class at all.
    // SubMenuItemList declares the base class TSOBaseActionMenuItem, not TSOActionMenuItem, so
    // that a menu can hold both full items and bare base items. The last row looks into the
    // sampler envelope, whose members Cases does not list.
    const ElementCase cases[] = {
        {"TKRDUser", "Messages", rftString, ""},
        {"TKRDGroup", "Rights", rftInteger, ""},
        {"TKRDGroup", "Capabilities", rftInteger, ""},
        {"TKRDGroup", "AccessibleCompanies", rftInt64, ""},
        {"TKRDGroupCodes", "Rights", rftClass, "TSOQXCode"},
        {"TKRDLoginResponse", "MainMenu", rftClass, "TSOActionMenuItem"},
        {"TCompanyEditFormFull", "MetaValues", rftClass, "TCompanyMetaValue"},
        {"TCompanyEditFormFull", "ValueTypeCodelist", rftClass, "TSOQXCode"},
        {"TSettingsForm", "Codelist", rftClass, "TSOQXCode"},
        {"TSettingsForm", "Settings", rftClass, "TSetting"},
        {"TSettingsContainer", "Settings", rftClass, "TSetting"},
        {"TSOBaseRestValidate", "AnswerList", rftClass, "TSOValidateAnswer"},
        {"TSOActionMenuItem", "SubMenuItemList", rftClass, "TSOBaseActionMenuItem"},
        {"TSOActionMenuItem", "Links", rftClass, "TSOHATEOASLink"},
        {"TKRDRestValidate<uRestObjects.Sampler.TSampler>", "CheckFields", rftInteger, ""},
    };
    for (const ElementCase &c : cases)
        ExpectArrayElements(c);
}

// The registered name is the generic name with the argument written out with its unit, and it has
// to match letter for letter. Every envelope must be found under that name, be in the catalogue of
// payload classes and descend from TSOBaseRestValidate; ExpectEnvelope checks all three.
TEST_F(PayloadTest, ValidateEnvelopesAreRegisteredUnderTheirGenericNames)
{
    const char *names[] = {
        "TKRDRestValidate<uSOClasses.TSerializableObject>",
        "TKRDRestValidate<uRestObjects.Sampler.TSampler>",
        "TKRDRestValidate<uRestObjects.User.TKRDUser>",
        "TKRDRestValidate<uRestObjects.Group.TKRDGroup>",
        "TKRDRestValidate<uRestObjects.Conception.TConceptionService>",
        "TKRDRestValidate<uRestObjects.Settings.TSettingsContainer>",
        "TKRDRestValidate<uRestObjects.Company.TCompanyEditFormFull>",
        "TSOBaseObjectRestValidate<uRestObjects.User.TKRDUser>",
    };
    for (const char *name : names) {
        SCOPED_TRACE(name);
        // Unlike the loops above, this assertion stands in the test body itself, so the first name
        // that is not registered ends the test and the later names go unchecked.
        ASSERT_NE(ExpectEnvelope(name), nullptr);
        // The record is required, not read-only.
        const TRttiCachedField *data = FieldOf(name, "Data");
        // FieldOf gives nullptr when the envelope has no member of exactly this key, and the
        // checks below go through the pointer.
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->RestConstraintsIsRequired());
        EXPECT_FALSE(data->RestConstraintsIsReadonly());
        // Comparing the whole set also rules out further constraints, which the two flag checks
        // above would let through.
        EXPECT_EQ(data->RestConstraintTypes(), TRestConstraintTypes({rcRequired}));
    }
    // Neither the argument without its unit nor the name in lower case may find a class. A lookup
    // that became more lenient would fail here.
    EXPECT_EQ(TRttiCacheList::GetClass(QStringLiteral("TKRDRestValidate<TKRDUser>")), nullptr);
    EXPECT_EQ(TRttiCacheList::GetClass(QStringLiteral("tkrdrestvalidate<urestobjects.user.tkrduser>")), nullptr);
}
