// The JSON keys (letter case and spelling as the server expects them), member kinds and
// repeated keys of the farm settings, recording sessions, result files, report mail and
// planning payloads, and the registration of the envelopes they travel in.

#include "PayloadFixture.h"

#include "RestServer.Objects.h"
#include "uRestObjects.Base.h"

using namespace payloadtest;

namespace {

// Holds the settings' 34 own members in table order. Six entries of Cases() join this list
// (TBaseFarmSettings, TFarmSettings, TFarmSettingsForm, TMPR, TMPRResult and TMPREditForm), so an
// edit here changes what is expected of all six classes. "Equipment" stands at position 21,
// counted from 0, and the "Equipment@" marks of the three session classes are worked out from
// that. Inserting or removing an entry before it shifts all three marks by the same amount.
const Members &BaseFarmSettingsOwn()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Being local to the function, the list exists before Cases() copies from it, whatever
    // order the globals are initialised in.
    static const Members m = {
        {"ICAR", rftNullableInteger}, {"RECOGNIZED", rftNullableInteger}, {"MilkingsCount", rftNullableInteger},
        {"BOTTLEFILLING", rftNullableInteger}, {"MCFREQ", rftNullableInteger}, {"CCFREQ", rftNullableInteger},
        {"RESEARCH", rftNullableInteger}, {"ALTERNEND", rftNullableBoolean}, {"MILK_PRODUCTION", rftNullableInteger},
        {"SFORM_SORTING", rftNullableInteger}, {"SFORM_OVERVIEW", rftNullableInteger},
        {"RESULT_ANIMAL", rftNullableInteger}, {"RESULT_GROUPINGS", rftDynArray},
        {"RESULT_SORTING", rftNullableInteger}, {"RESULT_FORM", rftNullableInteger},
        {"HerdLevel", rftNullableInteger}, {"ProcessCompany", rftNullableInteger}, {"SamplerID", rftNullableInt64},
        {"Send_EDINRS", rftNullableInteger}, {"Send_MPR", rftNullableInteger},
        {"Send_SampleForm", rftNullableInteger}, {"Equipment", rftNullableString},
        {"ParlourType", rftNullableInteger}, {"ParlourStalls", rftNullableInteger}, {"DryPeriod", rftNullableInteger},
        {"MilkTests", rftDynArray}, {"SamplingInputMethod", rftNullableInteger},
        {"MilkingSource", rftNullableInteger}, {"MilkOwnUse", rftNullableDouble},
        {"ScanDirectionHorz", rftNullableInteger}, {"ScanDirectionVert", rftNullableInteger},
        {"AvgCalvingAge", rftNullableInteger}, {"ReportView", rftNullableInteger}, {"MPRType", rftNullableInteger}};
    return m;
}

// The six milking keys are times of day here (rftNullableTime), while MPROwn() expects the same
// six keys as full date-times. The spelling is shared but the kind is not, so the two lists can't
// be merged.
const Members &FarmSettingsOwn()
{
    static const Members m = {
        {"SettingID", rftNullableInt64}, {"FarmID", rftNullableInt64}, {"MILKING1_START", rftNullableTime},
        {"MILKING1_END", rftNullableTime}, {"MILKING2_START", rftNullableTime}, {"MILKING2_END", rftNullableTime},
        {"MILKING3_START", rftNullableTime}, {"MILKING3_END", rftNullableTime}, {"SamplerName", rftNullableString}};
    return m;
}

// Of the 23 members, "CalculatedAvgCalvingAge" is the one that is not an array. rftDynArray says
// nothing about what an array holds; SessionPayloadArraysHoldTheirElementKinds checks that for two
// of these code lists.
const Members &FarmSettingsFormOwn()
{
    static const Members m = {
        {"ResearchCodes", rftDynArray}, {"MilkproductionCodes", rftDynArray}, {"AnimalOverviewCodes", rftDynArray},
        {"SampleFormSortingCodes", rftDynArray}, {"SampleFormOverviewCodes", rftDynArray},
        {"MPRGroupingCodes", rftDynArray}, {"MPRSortingCodes", rftDynArray}, {"HerdLevelCodes", rftDynArray},
        {"ProcessCompanies", rftDynArray}, {"RecognitionCodes", rftDynArray}, {"SampleFormGroupCodes", rftDynArray},
        {"FreqCellCountCodes", rftDynArray}, {"MCFrequencies", rftDynArray}, {"BottleFillingCodes", rftDynArray},
        {"SendPreferenceCodes", rftDynArray}, {"SendPrefPrintableCodes", rftDynArray},
        {"SamplingInputMethodCodes", rftDynArray}, {"MilkingSourceCodes", rftDynArray},
        {"ScanDirectionVertCodes", rftDynArray}, {"CalculatedAvgCalvingAge", rftNullableInteger},
        {"ReportViewCodes", rftDynArray}, {"MPRTypeCodes", rftDynArray}, {"SamplingOrderTypeCodes", rftDynArray}};
    return m;
}

// The session's 44 own members. "Equipment" is also a member of the farm settings the session
// inherits from, so the joined list holds it twice: at 33 from here and at 44 + 21 = 65 from
// BaseFarmSettingsOwn(). Changing the number of entries in this list means changing the marks of
// TMPR, TMPRResult and TMPREditForm in Cases().
const Members &MPROwn()
{
    static const Members m = {
        {"MPRID", rftNullableInt64}, {"FarmID", rftNullableInt64}, {"ANIMALCOUNT", rftNullableInteger},
        {"AnimalsDry", rftNullableInteger}, {"AnimalsMilking", rftNullableInteger}, {"MCDate", rftNullableDate},
        {"MILKING1_START", rftNullableDateTime}, {"MILKING1_END", rftNullableDateTime},
        {"MILKING2_START", rftNullableDateTime}, {"MILKING2_END", rftNullableDateTime},
        {"MILKING3_START", rftNullableDateTime}, {"MILKING3_END", rftNullableDateTime},
        {"Milk305", rftNullableDouble}, {"Fat305", rftNullableDouble}, {"Prot305", rftNullableDouble},
        {"Lact305", rftNullableDouble}, {"Milk305Std", rftNullableDouble}, {"Fat305Std", rftNullableDouble},
        {"Prot305Std", rftNullableDouble}, {"Lact305Std", rftNullableDouble}, {"MPR24H", rftNullableInteger},
        {"Milk", rftNullableDouble}, {"MilkPerCow", rftNullableDouble}, {"Fat", rftNullableDouble},
        {"Prot", rftNullableDouble}, {"Lact", rftNullableDouble}, {"Urea", rftNullableDouble},
        {"CellCount", rftNullableInteger}, {"NettoOpbrengst", rftNullableInteger}, {"BSK", rftNullableDouble},
        {"Confirmed", rftNullableBoolean}, {"PrevMCDate", rftNullableDate}, {"MCDiff", rftNullableInteger},
        {"Equipment", rftNullableString}, {"LabDate", rftNullableDate}, {"ExternalID", rftNullableInt64},
        {"SourceID", rftNullableInt64}, {"EJR", rftNullableInteger}, {"ProtPerc", rftNullableDouble},
        {"FatPerc", rftNullableDouble}, {"LactPerc", rftNullableDouble}, {"ProgressItems", rftDynArray},
        {"NefaPercToHigh", rftNullableDouble}, {"FiatStatus", rftNullableInteger}};
    return m;
}

// Adds 11 members in front of the session's, which moves the inherited "Equipment" from 65 to 76.
// The three descriptions are plain rftString rather than nullable, so they have no null state in
// which the key could be left out; the constructor test in SessionPayloadLogicTest.cpp expects
// them in the JSON of a fresh object.
const Members &MPRResultOwn()
{
    static const Members m = {
        {"ResearchDescription", rftString}, {"CC_FreqDescription", rftString},
        {"Milk_MethodDescription", rftString}, {"ResearchCodes", rftDynArray}, {"MilkproductionCodes", rftDynArray},
        {"FreqCellCountCodes", rftDynArray}, {"MCFrequencies", rftDynArray}, {"Warnings", rftNullableInteger},
        {"Errors", rftNullableInteger}, {"ProgressItemCodes", rftDynArray}, {"NullableProgressCodes", rftDynArray}};
    return m;
}

// Adds 23 more members in front of MPRResultOwn(), so the inherited "Equipment" lands at 76 + 23 =
// 99. The four "Descr" members are plain strings and, like the descriptions of the parent, appear
// in the JSON of a fresh form.
const Members &MPREditFormOwn()
{
    static const Members m = {
        {"FARMNAMEDescr", rftString}, {"UBNDescr", rftString}, {"MILK_METHODDescr", rftString},
        {"MC_FREQDescr", rftString}, {"SampleFormSortingCodes", rftDynArray},
        {"SampleFormOverviewCodes", rftDynArray}, {"AnimalOverviewCodes", rftDynArray},
        {"MPRGroupingCodes", rftDynArray}, {"MPRSortingCodes", rftDynArray}, {"HerdLevelCodes", rftDynArray},
        {"RecognitionCodes", rftDynArray}, {"SampleFormGroupCodes", rftDynArray}, {"BottleFillingCodes", rftDynArray},
        {"AddMissingAnimals", rftNullableBoolean}, {"SamplingOrderTypeCodes", rftDynArray},
        {"SamplingInputMethodCodes", rftDynArray}, {"MilkingSourceCodes", rftDynArray},
        {"SamplerName", rftNullableString}, {"ScanDirectionVertCodes", rftDynArray}, {"ReportViewCodes", rftDynArray},
        {"MPRTypeCodes", rftDynArray}, {"ICARFrequencyCodes", rftDynArray}, {"MPRNumber", rftNullableInteger}};
    return m;
}

// These keys differ from those of the farm settings and are not interchangeable with them:
// "Recognized" here against "RECOGNIZED" there, and "Milkings" against "MilkingsCount". "MCDate"
// stands at position 3, from which the mark of TMailSendItem is worked out.
const Members &MPRBasicOwn()
{
    static const Members m = {
        {"MPRID", rftNullableInt64}, {"FarmID", rftNullableInt64}, {"ANIMALCOUNT", rftNullableInteger},
        {"MCDate", rftNullableDate}, {"MilkingSource", rftNullableInteger}, {"Recognized", rftNullableInteger},
        {"MPRType", rftNullableInteger}, {"Milkings", rftNullableInteger}};
    return m;
}

// "MCDate" is the last of the 11 own members and repeats the key of the row it derives from. In
// the joined list the second one is at 11 + 3 = 14.
const Members &MailSendItemOwn()
{
    static const Members m = {
        {"FarmName", rftNullableString}, {"Email", rftNullableString}, {"EmailAdditional", rftNullableString},
        {"Language", rftNullableString}, {"Send_EDINRS", rftNullableInteger}, {"Send_MPR", rftNullableInteger},
        {"Send_SampleForm", rftNullableInteger}, {"MailTypeVal", rftNullableInteger},
        {"CompanyID", rftNullableInt64}, {"LastIenR", rftNullableDateTime}, {"MCDate", rftNullableDate}};
    return m;
}

// Shared by TResultFile, TCallbackResultFile and TResultFileExt, which put their extra members in
// front. None of the three joins BaseRestObjectMembers(), so "ID" has to be listed here.
const Members &ResultFileOwn()
{
    static const Members m = {
        {"ID", rftNullableInt64}, {"MPRID", rftNullableInt64}, {"FarmID", rftNullableInt64},
        {"ResultType", rftNullableInteger}, {"Created", rftNullableDateTime}, {"Updated", rftNullableDateTime},
        {"User", rftNullableInt64}, {"FileContent", rftSerializableStream}, {"FileName", rftNullableString},
        {"Printed", rftNullableBoolean}};
    return m;
}

// Leaves out "ID", "FarmID", "User" and "Printed" of the result file. "FileContent" is missing too
// because the two derived classes declare it with different kinds: a stream in TPublicResultFile,
// a nullable string in TPublicTextFile.
const Members &PublicBaseFileOwn()
{
    static const Members m = {
        {"MPRID", rftNullableInt64}, {"ResultType", rftNullableInteger}, {"Created", rftNullableDateTime},
        {"Updated", rftNullableDateTime}, {"FileName", rftNullableString}};
    return m;
}

// One case per class, with its full member list joined from the most derived class down to the
// base, the order in which the member table lists them. A class without a shared list has its
// members written out in place.
const std::vector<ClassCase> &Cases()
{
    // The last part of a case names the repeated keys as "key@position", where the position counts
    // from 0 and points at the parent's copy, the second of the two. For TMPR that is 44 own
    // members plus index 21 in the farm settings, giving "Equipment@65". Adding, removing or
    // moving members ahead of that copy means counting again.
    static const std::vector<ClassCase> cases = {
        {"TBaseFarmSettings", Join({BaseFarmSettingsOwn(), BaseRestObjectMembers()})},
        {"TFarmSettings", Join({FarmSettingsOwn(), BaseFarmSettingsOwn(), BaseRestObjectMembers()})},
        {"TFarmSettingsForm",
         Join({FarmSettingsFormOwn(), FarmSettingsOwn(), BaseFarmSettingsOwn(), BaseRestObjectMembers()})},
        {"TMPR", Join({MPROwn(), BaseFarmSettingsOwn(), BaseRestObjectMembers()}), "", {"Equipment@65"}},
        {"TMPRResult", Join({MPRResultOwn(), MPROwn(), BaseFarmSettingsOwn(), BaseRestObjectMembers()}), "",
         {"Equipment@76"}},
        {"TMPREditForm",
         Join({MPREditFormOwn(), MPRResultOwn(), MPROwn(), BaseFarmSettingsOwn(), BaseRestObjectMembers()}), "",
         {"Equipment@99"}},
        {"TMPRBasic", Join({MPRBasicOwn(), BaseRestObjectMembers()})},
        {"TMPRLogEntry",
         {{"ID", rftNullableInt64}, {"MPRID", rftNullableInt64}, {"LogType", rftNullableInteger},
          {"LogText", rftNullableString}, {"Created", rftNullableDateTime}, {"UserID", rftNullableInt64},
          {"SourceID", rftNullableInteger}, {"Subject", rftNullableInteger}, {"Username", rftNullableString}}},
        {"TMPRLogEntriesForm", {{"Entries", rftDynArray}, {"SubjectCodes", rftDynArray}, {"TypeCodes", rftDynArray}}},
        {"TMPRCompletionOverview",
         {{"MPRID", rftNullableInt64}, {"MilkTests", rftDynArray}, {"ProgressItems", rftDynArray},
          {"AnimalCount", rftNullableInteger}, {"LinkedResults", rftNullableInteger},
          {"IncompleteAnimals", rftNullableInteger}, {"BarcodesFilled", rftNullableInteger},
          {"BarcodesLab", rftNullableInteger}, {"MCDate", rftNullableDate}, {"UBN", rftNullableString},
          {"FarmID", rftNullableInt64}, {"LabDate", rftNullableDate}, {"ProgressItemsToShow", rftDynArray},
          {"MPRType", rftNullableInteger}, {"MPRTypeDescription", rftNullableString},
          {"MilkingSource", rftNullableInteger}, {"MilkingSourceDescription", rftNullableString},
          {"MinBarcodeLength", rftNullableInteger}, {"Warnings", rftNullableInteger}, {"Errors", rftNullableInteger},
          {"SamplingInputMethod", rftNullableInteger}, {"MilkingCount1", rftNullableInteger},
          {"MilkingCount2", rftNullableInteger}, {"MilkingCount3", rftNullableInteger}}},
        {"TMPRCompletionOverviewForm",
         {{"StartDate", rftNullableDate}, {"EndDate", rftNullableDate}, {"ProgressCodeList", rftDynArray},
          {"MilkTestsCodeList", rftDynArray}, {"Items", rftDynArray}}},
        {"TMPRICARFrequencyOverview",
         {{"UBN", rftNullableString}, {"FarmID", rftNullableInt64}, {"Number", rftNullableInteger},
          {"LastMCDate", rftNullableDate}, {"SinceVacationCount", rftNullableInteger}}},
        {"TMPRICARFrequencyOverviewRequest",
         {{"MPRType", rftNullableInteger}, {"IncludeVacationMonth", rftNullableBoolean},
          {"StartYear", rftNullableInteger}, {"EndNumber", rftNullableInteger}, {"StartNumber", rftNullableInteger}}},
        {"TMPRICARFrequencyOverviewForm", {{"Items", rftDynArray}}},
        {"TMPRICARFrequencyOverviewFormRequestData",
         {{"MPRTypeCodeList", rftDynArray}, {"StartMonth", rftNullableInteger}, {"VacationMonthCodeList", rftDynArray}}},
        {"TMailSendItem", Join({MailSendItemOwn(), MPRBasicOwn(), BaseRestObjectMembers()}), "", {"MCDate@14"}},
        {"TResultFile", ResultFileOwn()},
        {"TCallbackResultFile", Join({{{"WSCallbackID", rftString}}, ResultFileOwn()})},
        {"TResultFileExt",
         Join({{{"FARMNAME", rftNullableString}, {"UBN", rftNullableString}}, ResultFileOwn()})},
        {"TPublicBaseFile", PublicBaseFileOwn()},
        {"TPublicResultFile", Join({{{"FileContent", rftSerializableStream}}, PublicBaseFileOwn()})},
        {"TPublicTextFile", Join({{{"FileContent", rftNullableString}}, PublicBaseFileOwn()})},
        {"TPlanningReport",
         Join({{{"SamplerID", rftNullableInt64}, {"Report", rftClass}, {"StartDate", rftNullableDate},
                {"EndDate", rftNullableDate}},
               BaseRestObjectMembers()})},
        {"TPlanningItem",
         {{"MCDate", rftNullableDate}, {"FarmName", rftNullableString}, {"FarmUBN", rftNullableString},
          {"MilkMethod", rftNullableInteger}, {"SamplerID", rftNullableInt64}, {"PreviousMCDate", rftNullableDate},
          {"MilkTestDeviation", rftNullableInteger}, {"MilkTestFrequency", rftNullableInteger},
          {"FarmID", rftNullableInt64}, {"MPRID", rftNullableInt64}, {"SamplerName", rftNullableString}}},
        {"TPlanningItemsForm",
         {{"PlanningItems", rftDynArray}, {"MilkProductionCodelist", rftDynArray},
          {"MilkTestFrequencyCodelist", rftDynArray}}},
        {"TPlanningItemSearch", {{"StartDate", rftNullableDate}, {"EndDate", rftNullableDate}, {"Samplers", rftDynArray}}},
    };
    return cases;
}

} // namespace

// Runs the whole table, so a renamed key, a changed kind or a moved member in a payload class has
// to be matched by an edit of the lists above.
TEST_F(PayloadTest, SessionPayloadsKeepTheServersKeysKindsAndOrder)
{
    for (const ClassCase &c : Cases())
        ExpectClassMembers(c);
}

TEST_F(PayloadTest, SessionPayloadArraysHoldTheirElementKinds)
{
    // The member lists stop at rftDynArray, so the element kind is pinned here. The last column
    // names the element class and is empty for arrays of plain numbers. Note the different widths:
    // "Samplers" holds rftInt64, the status and test lists hold rftInteger. The table is a
    // selection, not all arrays of these classes.
    const ElementCase cases[] = {
        {"TBaseFarmSettings", "RESULT_GROUPINGS", rftInteger, ""},
        {"TBaseFarmSettings", "MilkTests", rftInteger, ""},
        {"TFarmSettingsForm", "SamplingOrderTypeCodes", rftClass, "TSOQXCode"},
        {"TFarmSettingsForm", "ResearchCodes", rftClass, "TSOQXCode"},
        {"TMPR", "ProgressItems", rftInteger, ""},
        {"TMPRResult", "ProgressItemCodes", rftClass, "TSOQXCode"},
        {"TMPRResult", "NullableProgressCodes", rftInteger, ""},
        {"TMPREditForm", "ICARFrequencyCodes", rftClass, "TSOQXCode"},
        {"TMPRLogEntriesForm", "Entries", rftClass, "TMPRLogEntry"},
        {"TMPRLogEntriesForm", "TypeCodes", rftClass, "TSOQXCode"},
        {"TMPRCompletionOverview", "ProgressItemsToShow", rftInteger, ""},
        {"TMPRCompletionOverviewForm", "Items", rftClass, "TMPRCompletionOverview"},
        {"TMPRCompletionOverviewForm", "MilkTestsCodeList", rftClass, "TSOQXCode"},
        {"TMPRICARFrequencyOverviewForm", "Items", rftClass, "TMPRICARFrequencyOverview"},
        {"TMPRICARFrequencyOverviewFormRequestData", "VacationMonthCodeList", rftClass, "TSOQXCode"},
        {"TPlanningItemsForm", "PlanningItems", rftClass, "TPlanningItem"},
        {"TPlanningItemsForm", "MilkTestFrequencyCodelist", rftClass, "TSOQXCode"},
        {"TPlanningItemSearch", "Samplers", rftInt64, ""},
    };
    for (const ElementCase &c : cases)
        ExpectArrayElements(c);
    // "Report" is a single object, not an array, so it doesn't fit the table. The declared class
    // is compared by the address of its class info, which a class of the same name elsewhere would
    // not satisfy.
    const TRttiCachedField *report = FieldOf("TPlanningReport", "Report");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->RttiField().DeclaredClass(), &TBaseRestFile::StaticClassInfo());
}

// Reads the limits from the member table alone; no request is filled or validated here.
TEST_F(PayloadTest, IcarFrequencyRequestBoundsItsPeriod)
{
    // Years run from 2000 to 2200 and both period numbers from 1 to 12, limits included in the
    // expected metadata exactly as written.
    struct
    {
        const char *Key;
        qint32 Min;
        qint32 Max;
    } cases[] = {{"StartYear", 2000, 2200}, {"EndNumber", 1, 12}, {"StartNumber", 1, 12}};
    const auto &cache = TRttiCacheList::GetFieldCache(*ClassNamed("TMPRICARFrequencyOverviewRequest"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Key);
        const TRttiCachedField *field = nullptr;
        // The lookup has to stop the test when it fails, because the next lines dereference the
        // pointer it fills in.
        ASSERT_TRUE(cache.Find(QString::fromLatin1(c.Key), field));
        // Compares the complete set, so a further constraint on one of these keys fails as surely
        // as a missing one.
        EXPECT_EQ(field->RestConstraintTypes(), TRestConstraintTypes({rcRequired, rcMin, rcMax}));
        EXPECT_EQ(field->RestConstraintMin().ToInt32(), c.Min);
        EXPECT_EQ(field->RestConstraintMax().ToInt32(), c.Max);
    }
    // The remaining two keys must carry no constraint attribute at all. Together with the three
    // bounded ones they make up the five members listed for this class in Cases().
    for (const char *free : {"MPRType", "IncludeVacationMonth"}) {
        const TRttiCachedField *field = nullptr;
        ASSERT_TRUE(cache.Find(QString::fromLatin1(free), field));
        EXPECT_FALSE(field->HasRestConstraintsAttribute()) << free;
    }
}

// An envelope is found by its full generic name, in which the record's class is qualified by its
// unit. Renaming a unit or moving a class to another one therefore changes the name that has to be
// registered.
TEST_F(PayloadTest, SessionEnvelopesAreRegisteredUnderTheirGenericNames)
{
    struct
    {
        const char *Name;
        // Holds a reference to the registered class info rather than a copy, because the check
        // below compares addresses.
        const TClassInfo &Record;
    } cases[] = {
        {"TKRDRestValidate<uRestObjects.FarmSettings.TFarmSettingsForm>", *ClassNamed("TFarmSettingsForm")},
        {"TKRDRestValidate<uRestObjects.MPR.TMPREditForm>", *ClassNamed("TMPREditForm")},
        {"TKRDRestValidate<uRestObjects.MailLog.TMailSendItem>", *ClassNamed("TMailSendItem")},
        {"TKRDRestValidate<uRestObjects.ResultFile.TResultFile>", *ClassNamed("TResultFile")},
        {"TKRDRestValidate<uRestObjects.ResultFile.TPublicTextFile>", *ClassNamed("TPublicTextFile")},
        {"TKRDRestValidate<uRestObjects.Planning.TPlanningReport>", *ClassNamed("TPlanningReport")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both pointers are asserted before use, so an envelope that is not registered ends the
        // test here instead of reaching the dereference of its "Data" member.
        ASSERT_NE(ExpectEnvelope(c.Name), nullptr);
        const TRttiCachedField *data = FieldOf(c.Name, "Data");
        ASSERT_NE(data, nullptr);
        // Finding the name is not enough: "Data" must also be declared with the very record the
        // name mentions, so an envelope registered under another record's name is caught.
        EXPECT_EQ(data->RttiField().DeclaredClass(), &c.Record);
    }
}
