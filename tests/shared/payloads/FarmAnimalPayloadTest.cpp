// Farm, farm overview and animal payloads: the keys the server relies on (letter case
// included), what the constructors make, the progress object of the overview, the
// animal's lactation and reproduction lookups and its source id.

#include "PayloadFixture.h"

#include "uKRD.Global.h"
#include "uRestObjects.Animal.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.FarmOverview.h"

#include <QDate>
#include <QStringList>

#include <map>

using namespace payloadtest;

namespace {

// The class's own keys in order (its parents' follow; the registry-wide test checks that).
QStringList OwnKeys(const char *AClassName)
{
    const TClassInfo *cls = ClassNamed(AClassName);
    // The marker keeps an unregistered class apart from a registered one that adds no keys:
    // TAnimalEditFormSmall expects an empty list, so returning an empty list here would make the
    // two look alike.
    if (!cls)
        return {QStringLiteral("<not registered>")};
    const auto &fields = TRttiCacheList::GetFieldCache(*cls).SerializableFields();
    // Inherited fields sit after the class's own ones in the cached list, so the parent's field
    // count tells how many to drop from the end. A class without a parent drops none.
    const size_t inherited =
        cls->ClassParent() ? TRttiCacheList::GetFieldCache(*cls->ClassParent()).SerializableFields().size() : 0;
    QStringList keys;
    // The sum is compared instead of size minus inherited because both are unsigned: a parent with
    // more fields than the child would wrap the difference to a huge number. With 8 fields of
    // which 5 are inherited, i runs over 0, 1 and 2.
    for (size_t i = 0; i + inherited < fields.size(); ++i)
        keys << fields[i].JsonFieldName();
    return keys;
}

// Lets the cases name calendar dates while the payload members and the lactation keys hold TDate
// values.
TDate Day(int AYear, int AMonth, int ADay)
{
    return DateFromQt(QDate(AYear, AMonth, ADay));
}

} // namespace

// Keys are compared as ordered, case-sensitive lists, so a member that is renamed, moved, added or
// dropped fails here, and so does a change from "name" to "Name". Each row holds just what the
// class adds itself; a member moved to a parent class has to move to the parent's row too.
TEST_F(PayloadTest, FarmAnimalAndOverviewClassesKeepTheServersKeys)
{
    // TFarmOverview descends from TBaseRestObject and not from TFarm, which is why its address
    // keys are spelled out a second time. A key added to TFarm reaches TFarmEditForm by
    // inheritance but not the overview classes.
    struct
    {
        const char *ClassName;
        const char *Parent;
        const char *Keys;
    } cases[] = {
        {"TFarm", "TBaseRestObject",
         "ID UBN name Prefix StreetName StreetNumber PostalCode Place PhoneNumber Email EmailAdditional CountryCode "
         "Language Comment LastIenR ExternalID CompanyID BreedCode VacationMonth ICARFreq"},
        {"TFarmSearch", "TSerializableObject", "Name UBN ID ExternalID"},
        {"TFarmEditForm", "TFarm", "CountryCodes Companies BreedCodes ICARFreqCodes VacationMonthCodes"},
        {"TFarmOverview", "TBaseRestObject",
         "ID UBN name Prefix StreetName StreetNumber PostalCode Place PhoneNumber Email EmailAdditional CountryCode "
         "Language Comment ICAR RECOGNIZED MILKINGSCOUNT BOTTLEFILLING MCFREQ CCFREQ MM RESEARCH ALTERNEND "
         "MILK_PRODUCTION SFORM_SORTING SFORM_OVERVIEW RESULT_ANIMAL RESULT_GROUPINGS RESULT_SORTING RESULT_FORM "
         "Last_IenR HerdLevel ProcessCompany SamplerID Send_EDINRS Send_MPR Send_SampleForm Equipment "
         "Milking_Source DryPeriod SamplingInputMethod MILKING1_START MILKING1_END MILKING2_START MILKING2_END "
         "MILKING3_START MILKING3_END"},
        {"TFarmOverviewForm", "TFarmOverview",
         "CountryCodes ResearchCodes MilkproductionCodes AnimalOverviewCodes SampleFormSortingCodes "
         "SampleFormOverviewCodes MPRGroupingCodes MPRSortingCodes MPRProgress HerdLevelCodes ProcessCompanies "
         "RecognitionCodes SampleFormGroupCodes FreqCellCountCodes MCFrequencies BottleFillingCodes "
         "SendPreferenceCodes SendPrefPrintableCodes AnimalSourceCodes SamplerName MilkingSourceCodes "
         "SamplingInputCodes MPRList"},
        {"TMCResultsProgress", "TSerializableObject", "PAGResults PCRResults FatResults"},
        {"TMPRResultFileItem", "TSerializableObject", "FileName FileType"},
        {"TMPRProgressLine", "TSerializableObject", "Complete Description"},
        {"TMPRTotalTestOrderItem", "TSerializableObject", "OrderType OrderCount"},
        {"TMPRProgress", "TSerializableObject",
         "IenR MPR RackNumbers ConfirmedYields UnConfirmedYields LoadedSamples MilkYields MPRID RobotFiles Yields "
         "MCResults SampleResults AnimalsWithPosition Last_IenR MCDate ResultFiles AnimalCount ProgressLines "
         "AnimalsWithStatus AnimalsSampled RackNumbersDone Orders MatchedResults"},
        {"TMPRSelectItem", "TSerializableObject", "MPRID MCDate"},
        {"TBaseAnimal", "TBaseRestObject",
         "ANIMALID FARMID OwnerFARMID NUMBER PREV_NUMBER UBN COUNTRY EARTAG NAME BIRTHDATE LactNo LastCalvingDate "
         "HAIRCOLOR BREED BreedName BIRTHFARMUBN DAMNUMBER DamCountry DamEartag GroupNr Status CullingDate "
         "AnimalType Sex CreateSourceID UpdateSourceID EarNumber LastInsDate LastPregDiagnoseDate "
         "LastPregDiagnoseType"},
        {"TAnimal", "TBaseAnimal", "OriginalNumber"},
        {"TAnimalEditFormSmall", "TAnimal", ""},
        {"TAnimalEditForm", "TAnimalEditFormSmall",
         "CountryCodes MCStatusProdCodes BreedList AnimalSourceCodes LactationList LactationsToDelete LastStatus"},
        {"TAnimalLactation", "TBaseRestObject",
         "ID AnimalID LactNo CalvingDate DryOffDate DryOffDateExp Calves ExpCalvingDate Milk305 Fat305 Prot305 LV "
         "NettoOpbrengst BSK DaysInLactation Milk Fat Prot DerivationCode LactStatus AvgCondition"},
        {"TAnimalMovement", "TBaseRestObject",
         "MoveID AnimalID UBN ReportDate ImportDate ExportDate ImportCode ExportCode ImportReason ExportReason "
         "FarmID"},
        {"TAnimalReproduction", "TBaseRestObject",
         "ID AnimalID ExternalId ReproductionType ReproductionSource Date InseminationType AICode BullCountry "
         "BullEartag"},
        {"TAnimalReproductionForm", "TSerializableObject",
         "Reproductions AnimalReproTypeCodeList AnimalSourceTypeCodeList"},
        {"TAnimalBreed", "TBaseRestObject",
         "BreedID BreedNR CountryCode Region Abbreviation Description ProductionGoal Prioriteitrasbalk Archive "
         "SourceID"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ClassName);
        const TClassInfo *cls = ClassNamed(c.ClassName);
        // A failed ASSERT leaves the whole test, not just this row, so later rows go unchecked
        // until this one passes. It has to stop here because the pointer is dereferenced below.
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(cls->ClassParent(), nullptr);
        // Only the direct parent is compared. Longer chains are covered link by link, as
        // TAnimalEditForm, TAnimalEditFormSmall, TAnimal and TBaseAnimal each have a row of their
        // own.
        EXPECT_EQ(cls->ClassParent()->ClassName(), QString::fromLatin1(c.Parent));
        // SkipEmptyParts matters for a class without keys of its own: splitting "" would otherwise
        // give a list holding one empty string, which does not equal the empty list from OwnKeys.
        EXPECT_EQ(OwnKeys(c.ClassName), QString::fromLatin1(c.Keys).split(QLatin1Char(' '), Qt::SkipEmptyParts));
        // No key repeats along these chains: every member is written.
        for (const TRttiCachedField &field : TRttiCacheList::GetFieldCache(*cls).SerializableFields())
            EXPECT_FALSE(field.IsShadowed()) << qPrintable(field.JsonFieldName());
    }
}

// After the member's own kind comes the element kind, which is rftUnknown unless the member is an
// array, and then the class name, filled for objects and arrays of objects. The table pins
// differences that are easy to lose: PAGResults is a plain Boolean while MM is nullable, and a
// movement's ReportDate is a date while its ImportDate also carries a time.
TEST_F(PayloadTest, FarmAnimalAndOverviewMemberKinds)
{
    const MemberKindCase cases[] = {
        {"TFarm", "LastIenR", rftNullableDateTime, rftUnknown, ""},
        {"TFarm", "CountryCode", rftNullableInteger, rftUnknown, ""},
        {"TFarm", "CompanyID", rftNullableInt64, rftUnknown, ""},
        {"TFarmEditForm", "VacationMonthCodes", rftDynArray, rftClass, "TSOQXCode"},
        {"TFarmOverview", "MM", rftNullableBoolean, rftUnknown, ""},
        {"TFarmOverview", "RESULT_GROUPINGS", rftDynArray, rftInteger, ""},
        {"TFarmOverview", "Last_IenR", rftNullableDateTime, rftUnknown, ""},
        {"TFarmOverview", "MILKING3_END", rftNullableTime, rftUnknown, ""},
        {"TFarmOverview", "SamplerID", rftNullableInt64, rftUnknown, ""},
        {"TFarmOverviewForm", "MPRProgress", rftClass, rftUnknown, "TMPRProgress"},
        {"TFarmOverviewForm", "MPRList", rftDynArray, rftClass, "TMPRSelectItem"},
        {"TMCResultsProgress", "PAGResults", rftBoolean, rftUnknown, ""},
        {"TMPRProgress", "RackNumbers", rftDynArray, rftInteger, ""},
        {"TMPRProgress", "RackNumbersDone", rftDynArray, rftInteger, ""},
        {"TMPRProgress", "MCResults", rftClass, rftUnknown, "TMCResultsProgress"},
        {"TMPRProgress", "SampleResults", rftBoolean, rftUnknown, ""},
        {"TMPRProgress", "MCDate", rftNullableDate, rftUnknown, ""},
        {"TMPRProgress", "ResultFiles", rftDynArray, rftClass, "TMPRResultFileItem"},
        {"TMPRProgress", "ProgressLines", rftDynArray, rftClass, "TMPRProgressLine"},
        {"TMPRProgress", "Orders", rftDynArray, rftClass, "TMPRTotalTestOrderItem"},
        {"TMPRSelectItem", "MCDate", rftNullableDate, rftUnknown, ""},
        {"TBaseAnimal", "ANIMALID", rftNullableInt64, rftUnknown, ""},
        {"TBaseAnimal", "NUMBER", rftNullableInteger, rftUnknown, ""},
        {"TBaseAnimal", "BIRTHDATE", rftNullableDate, rftUnknown, ""},
        {"TAnimalEditForm", "BreedList", rftDynArray, rftClass, "TAnimalBreed"},
        {"TAnimalEditForm", "LactationList", rftDynArray, rftClass, "TAnimalLactation"},
        {"TAnimalEditForm", "LactationsToDelete", rftDynArray, rftInt64, ""},
        {"TAnimalLactation", "Milk305", rftNullableDouble, rftUnknown, ""},
        {"TAnimalMovement", "ImportDate", rftNullableDateTime, rftUnknown, ""},
        {"TAnimalMovement", "ReportDate", rftNullableDate, rftUnknown, ""},
        {"TAnimalReproduction", "InseminationType", rftNullableString, rftUnknown, ""},
        {"TAnimalReproductionForm", "Reproductions", rftDynArray, rftClass, "TAnimalReproduction"},
        {"TAnimalBreed", "Archive", rftNullableBoolean, rftUnknown, ""},
    };
    for (const MemberKindCase &c : cases)
        ExpectMemberKind(c);
}

// Having an ID member does not make it the key: TFarm has one and still yields no key field.
// TFarmSearch is checked through KeyFieldValue, which must hand back the value stored in its ID,
// 41.
TEST_F(PayloadTest, OnlyTheFarmListRowHasAKeyMember)
{
    for (const char *name : {"TFarm", "TFarmEditForm", "TFarmOverview", "TFarmOverviewForm", "TMPRProgress",
                             "TBaseAnimal", "TAnimal", "TAnimalEditForm", "TAnimalLactation", "TAnimalReproduction"}) {
        SCOPED_TRACE(name);
        const TClassInfo *cls = ClassNamed(name);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(TRttiCacheList::GetKeyField(*cls), nullptr);
    }
    TFarmSearch row;
    row.ID = qint64(41);
    EXPECT_EQ(row.KeyFieldValue(), QXNullable<qint64>(41));
}

// Both classes call the C++ member Name, but TFarm writes it as "name" and TFarmSearch as "Name",
// so the key cannot be derived from the member name.
TEST_F(PayloadTest, FarmWritesLowerCaseNameAndTheFarmListRowUpperCase)
{
    TFarm farm;
    farm.Name = QStringLiteral("De Hoeve");
    farm.UBN = QStringLiteral("1234567");
    // Members are written in declaration order, not in order of assignment: UBN comes before name
    // although it was set last. Members still null, such as ID, are left out altogether.
    EXPECT_EQ(QString::fromUtf8(Json(farm)),
              QStringLiteral(R"({"ClassName":"TFarm","UBN":"1234567","name":"De Hoeve"})"));

    TFarmSearch row;
    row.Name = QStringLiteral("De Hoeve");
    row.ID = qint64(7);
    EXPECT_EQ(QString::fromUtf8(Json(row)), QStringLiteral(R"({"ClassName":"TFarmSearch","Name":"De Hoeve","ID":7})"));

    // The server's own spelling reads back into the same member.
    std::unique_ptr<TFarm> read =
        Deserialize::CreateFromJSon<TFarm>(QStringLiteral(R"({"name":"Zuid","ID":3,"CompanyID":9})"), false);
    // The text has no ClassName and puts name before ID, so reading depends neither on the class
    // marker nor on the order of the keys; the template argument fixes the type to create.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name, QXNullable<QString>(QStringLiteral("Zuid")));
    EXPECT_EQ(read->ID, QXNullable<qint64>(3));
    EXPECT_EQ(read->CompanyID, QXNullable<qint64>(9));
}

// A null member and an empty array leave no trace in the JSON, while a plain Boolean has no null
// state and is written as false. That is why TMPRProgress alone of these classes writes more than
// its ClassName: its constructor makes MCResults, whose three flags are plain Booleans, and
// SampleResults is one as well.
TEST_F(PayloadTest, FreshPayloadsWriteOnlyWhatTheirConstructorsMake)
{
    struct
    {
        const char *ClassName;
        const char *Json;
    } cases[] = {
        // The results flags are made by the constructor, so they are always written.
        {"TMPRProgress",
         R"({"ClassName":"TMPRProgress","MCResults":{"ClassName":"TMCResultsProgress","PAGResults":false,)"
         R"("PCRResults":false,"FatResults":false},"SampleResults":false})"},
        // No progress object until a reader fills it.
        {"TFarmOverviewForm", R"({"ClassName":"TFarmOverviewForm"})"},
        {"TFarmEditForm", R"({"ClassName":"TFarmEditForm"})"},
        // The lactations to delete start empty and an empty array is left out.
        {"TAnimalEditForm", R"({"ClassName":"TAnimalEditForm"})"},
        {"TAnimalReproductionForm", R"({"ClassName":"TAnimalReproductionForm"})"},
        {"TMPRProgressLine", R"({"ClassName":"TMPRProgressLine"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ClassName);
        const TClassInfo *cls = ClassNamed(c.ClassName);
        ASSERT_NE(cls, nullptr);
        // Creating through the registry also shows that each class can be built from its
        // registered name. The object is held as TSerializableObject, yet the JSON must name the
        // real class and hold that class's members.
        std::unique_ptr<TSerializableObject> object = cls->CreateInstance();
        EXPECT_EQ(QString::fromUtf8(Json(*object)), QString::fromUtf8(c.Json));
    }

    // The JSON looks the same for a null pointer, an empty list and a member that is not
    // serialized, so the starting state is checked on the objects themselves.
    TFarmOverviewForm overview;
    EXPECT_EQ(overview.MPRProgress, nullptr);
    TMPRProgress progress;
    ASSERT_NE(progress.MCResults, nullptr);
    TAnimalEditForm animal;
    EXPECT_TRUE(animal.LactationsToDelete.empty());
    EXPECT_TRUE(animal.Lactations.empty());
    // Unlike Lactations, which is an empty container from the start, these two lists do not exist
    // on a new animal. Code that adds to them must create the list first, as the tests below do
    // with make_shared.
    EXPECT_EQ(animal.Movements, nullptr);
    EXPECT_EQ(animal.Reproductions, nullptr);
}

// A null and an empty string are treated differently. In the last row the null Completed leaves
// "Complete" out, while the empty description is a set value and is written as "Description":"". A
// line made by the default constructor writes neither key.
TEST_F(PayloadTest, ProgressLineConstructorSetsCompleteAndDescription)
{
    struct
    {
        QXNullable<bool> Completed;
        const char *Description;
        const char *Json;
    } cases[] = {
        {true, "Yields", R"({"ClassName":"TMPRProgressLine","Complete":true,"Description":"Yields"})"},
        {false, "Samples", R"({"ClassName":"TMPRProgressLine","Complete":false,"Description":"Samples"})"},
        {QXNullable<bool>(), "", R"({"ClassName":"TMPRProgressLine","Description":""})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Description);
        TMPRProgressLine line(c.Completed, QString::fromUtf8(c.Description));
        EXPECT_EQ(line.Complete, c.Completed);
        // Value() is read on the next line, and a nullable without a value throws there, so the
        // check must come first and end the test.
        ASSERT_TRUE(line.Description.HasValue());
        EXPECT_EQ(line.Description.Value(), QString::fromUtf8(c.Description));
        EXPECT_EQ(QString::fromUtf8(Json(line)), QString::fromUtf8(c.Json));
    }
}

TEST_F(PayloadTest, FarmOverviewWithoutProgressHasNoProgressObject)
{
    std::unique_ptr<TFarmOverviewForm> form = Deserialize::CreateFromJSon<TFarmOverviewForm>(
        QStringLiteral(R"({"ID":5,"name":"Noord","MILKINGSCOUNT":2,"Milking_Source":3,)"
                       R"("MPRList":[{"MPRID":11,"MCDate":"2024-03-05"},{"MPRID":12}]})"),
        false);
    ASSERT_TRUE(form);
    // Reading other members of the form must not create a progress object, so null tells a caller
    // that the server sent none. Callers have to test the pointer before using it.
    EXPECT_EQ(form->MPRProgress, nullptr);
    EXPECT_EQ(form->name, QXNullable<QString>(QStringLiteral("Noord")));
    EXPECT_EQ(form->MILKINGSCOUNT, QXNullable<qint32>(2));
    EXPECT_EQ(form->Milking_Source, QXNullable<qint32>(3));
    ASSERT_EQ(form->MPRList.size(), 2u);
    EXPECT_EQ(form->MPRList[0]->MPRID, QXNullable<qint64>(11));
    EXPECT_EQ(form->MPRList[0]->MCDate, QXNullable<TDate>(Day(2024, 3, 5)));
    // The second list row has no MCDate in the text. It must stay null rather than become day 0 or
    // take over the date of the row before it.
    EXPECT_TRUE(form->MPRList[1]->MCDate.IsNull());
    // The search is for the bare key name, so even "MPRProgress":null in the output would fail.
    EXPECT_FALSE(Serialize::ToJson(form.get()).contains(QStringLiteral("MPRProgress")));
}

TEST_F(PayloadTest, FarmOverviewWithProgressOwnsItsFlagsAndLists)
{
    const QString json = QStringLiteral(
        R"({"ID":5,"MPRProgress":{"MPRID":77,"RackNumbers":[3,4],"RackNumbersDone":[1],)"
        R"("MCResults":{"PAGResults":true,"FatResults":true},"SampleResults":true,"MCDate":"2024-03-05",)"
        R"("ResultFiles":[{"FileName":"a.pdf","FileType":2}],)"
        R"("ProgressLines":[{"Complete":true,"Description":"Yields"},{"Complete":false,"Description":"Samples"}],)"
        R"("Orders":[{"OrderType":1,"OrderCount":40}]}})");
    std::unique_ptr<TFarmOverviewForm> form = Deserialize::CreateFromJSon<TFarmOverviewForm>(json, false);
    ASSERT_TRUE(form);
    ASSERT_NE(form->MPRProgress, nullptr);
    // The reference points into the object owned by form and is valid only as long as form keeps
    // that progress object.
    const TMPRProgress &progress = *form->MPRProgress;
    EXPECT_EQ(progress.MPRID, QXNullable<qint64>(77));
    // The member is called RackNumbersToDo but travels as "RackNumbers". Its neighbour
    // RackNumbersDone has a key of its own, so the two lists, 3 and 4 against 1, must not end up
    // in each other's place.
    EXPECT_EQ(progress.RackNumbersToDo, (std::vector<qint32>{3, 4}));
    EXPECT_EQ(progress.RackNumbersDone, (std::vector<qint32>{1}));
    ASSERT_NE(progress.MCResults, nullptr);
    EXPECT_TRUE(progress.MCResults->PAGResults);
    // PCRResults is not in the text. As a plain Boolean it cannot show that it was absent, so it
    // reads as false, the same as a flag that was sent as false.
    EXPECT_FALSE(progress.MCResults->PCRResults);
    EXPECT_TRUE(progress.MCResults->FatResults);
    EXPECT_TRUE(progress.SampleResults);
    EXPECT_EQ(progress.MCDate, QXNullable<TDate>(Day(2024, 3, 5)));
    ASSERT_EQ(progress.ResultFiles.size(), 1u);
    EXPECT_EQ(progress.ResultFiles[0]->FileName, QXNullable<QString>(QStringLiteral("a.pdf")));
    EXPECT_EQ(progress.ResultFiles[0]->FileType, QXNullable<qint32>(2));
    ASSERT_EQ(progress.ProgressLines.size(), 2u);
    EXPECT_EQ(progress.ProgressLines[1]->Complete, QXNullable<bool>(false));
    EXPECT_EQ(progress.ProgressLines[1]->Description, QXNullable<QString>(QStringLiteral("Samples")));
    ASSERT_EQ(progress.Orders.size(), 1u);
    EXPECT_EQ(progress.Orders[0]->OrderCount, QXNullable<qint32>(40));

    // Written back the same way: "RackNumbers" is the to-do list's key.
    std::unique_ptr<TFarmOverviewForm> again =
        Deserialize::CreateFromJSon<TFarmOverviewForm>(Serialize::ToJson(form.get()), false);
    ASSERT_TRUE(again);
    // Comparing the two objects member by member after a write and a second read catches a member
    // that reads well but is lost or changed in writing.
    ExpectSameMembers(*form, *again, QStringLiteral("TFarmOverviewForm"));
}

TEST_F(PayloadTest, ProgressKeepsItsResultsFlagsWhenMissingMembersAreIgnored)
{
    TMPRProgress progress;
    // Keeping the address made by the constructor lets the test show that the very same object
    // survives. Comparing flag values would not notice a replacement, since a new object also
    // starts with all flags false.
    TMCResultsProgress *flags = progress.MCResults.get();
    // The last argument, true, makes the reader leave members alone that the text does not
    // mention. MCResults is not mentioned, so it must stay in place while MPRID and SampleResults
    // are filled.
    Deserialize::FromJSon(&progress, QStringLiteral(R"({"MPRID":1,"SampleResults":true})"), true);
    EXPECT_EQ(progress.MCResults.get(), flags);
    EXPECT_EQ(progress.MPRID, QXNullable<qint64>(1));
    EXPECT_TRUE(progress.SampleResults);
}

// ---------------------------------------------------------------------------------------
// Animal lookups.

namespace {

// ID tells rows apart that share a number, such as the two with LactNo 3. It must not be 0 or -99,
// because FoundID uses those values for nothing found and for a contradictory answer.
struct LactationRow
{
    QXNullable<TDate> CalvingDate;   // also the dictionary key (null: day 0)
    QXNullable<qint32> LactNo;
    qint64 ID;
};

// Fills the dictionary in the given order; the lookups must not depend on it.
void FillLactations(TAnimal &AAnimal, const std::vector<LactationRow> &ARows)
{
    for (const LactationRow &row : ARows) {
        auto lactation = std::make_unique<TAnimalLactation>();
        lactation->CalvingDate = row.CalvingDate;
        lactation->LactNo = row.LactNo;
        lactation->ID = row.ID;
        // A null calving date is stored under day 0, while the lactation's own CalvingDate stays
        // null. The date is the key, so the rows of one case all use different dates.
        AAnimal.Lactations.emplace(row.CalvingDate.GetValueOrDefault(), std::move(lactation));
    }
}

// The id of the lactation found, 0 for none; -99 when the result and the out parameter
// disagree (a lookup that leaves the caller's old pointer in place included).
template <class F>
qint64 FoundID(F ALookup)
{
    TAnimalLactation stale;
    stale.ID = qint64(-1);
    // The pointer starts at a real object instead of null so that a lookup which forgets to clear
    // it is noticed. Returning false without touching it gives ok false against a non-null
    // pointer, hence -99; returning true without setting it is caught by the comparison with
    // &stale.
    TAnimalLactation *found = &stale;
    const bool ok = ALookup(found);
    if (ok != (found != nullptr) || found == &stale)
        return -99;
    return found ? found->ID.GetValueOrDefault() : 0;
}

// The rows are plain values and FillLactations builds new lactations from them for each animal, so
// the tests can share this one list without affecting one another.
const std::vector<LactationRow> &Herd()
{
    // Inserted out of date order on purpose.
    static const std::vector<LactationRow> rows = {
        {Day(2022, 4, 1), 3, 3},
        {Day(2020, 2, 1), 1, 1},
        {Day(2023, 6, 1), 3, 4},   // the same number again, calved later
        {Day(2021, 3, 1), 2, 2},
        {Day(2019, 1, 1), QXNullable<qint32>(), 9},
    };
    return rows;
}

} // namespace

// The match is exact and never falls back to a nearby date: 2 March 2021 finds nothing although a
// calving lies one day earlier. Day 0 finds nothing either, as this herd has no lactation with a
// null calving date.
TEST_F(PayloadTest, GetLactationByCalvingDateFindsOnlyThatDate)
{
    TAnimal animal;
    FillLactations(animal, Herd());
    struct
    {
        TDate Date;
        qint64 Expected;
    } cases[] = {
        {Day(2021, 3, 1), 2},
        {Day(2023, 6, 1), 4},
        {Day(2019, 1, 1), 9},
        {Day(2021, 3, 2), 0},
        {TDate(0), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(DateToQt(c.Date).toString(Qt::ISODate)));
        // Two overloads share the name GetLactation, and the argument type picks one: a TDate
        // searches by calving date, a qint32 by lactation number. Keep the types of the case
        // fields as they are, or the other lookup may be tested.
        EXPECT_EQ(FoundID([&](TAnimalLactation *&found) { return animal.GetLactation(c.Date, found); }),
                  c.Expected);
    }
}

// The herd has number 3 twice, calved in 2022 (ID 3) and in 2023 (ID 4), and the earlier one must
// win. Its unnumbered lactation, ID 9, must not answer to 0; GetLactationBeforeDate differs here,
// since it does count a null number as 0.
TEST_F(PayloadTest, GetLactationByNumberTakesTheEarliestCalvingOfThatNumber)
{
    TAnimal animal;
    FillLactations(animal, Herd());
    struct
    {
        qint32 LactNo;
        qint64 Expected;
    } cases[] = {
        {1, 1},
        {2, 2},
        {3, 3},   // 2022 before 2023, whatever the insertion order
        {4, 0},
        {0, 0},   // a null number matches nothing, not even 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.LactNo);
        EXPECT_EQ(FoundID([&](TAnimalLactation *&found) { return animal.GetLactation(c.LactNo, found); }),
                  c.Expected);
    }
}

// Only calvings before the date compete, the highest number wins, and on a tie the earlier calving
// stays. For 1 April 2022 the calving of that same day drops out, leaving null, 1 and 2, so ID 2
// is found. For 2024 both lactations with number 3 compete and the one from 2022 stays. Age
// matters only for ties: number 4 from 2018 beats number 2 from 2021.
TEST_F(PayloadTest, GetLactationBeforeDateTakesTheHighestNumberCalvedStrictlyBefore)
{
    struct
    {
        const char *Name;
        std::vector<LactationRow> Rows;
        TDate Date;
        qint64 Expected;
    } cases[] = {
        {"after everything", Herd(), Day(2024, 1, 1), 3},                // number 3 twice: the earlier calving
        {"equal date excluded", Herd(), Day(2022, 4, 1), 2},
        {"day after a calving", Herd(), Day(2022, 4, 2), 3},
        {"only the unnumbered one", Herd(), Day(2019, 6, 1), 9},
        {"equal to the first calving", Herd(), Day(2019, 1, 1), 0},
        {"no lactations", {}, Day(2024, 1, 1), 0},
        {"null calving date counts as day 0",
         {{QXNullable<TDate>(), 5, 7}, {Day(2020, 1, 1), 1, 8}}, Day(1950, 1, 1), 7},
        {"day 0 itself is not before day 0", {{QXNullable<TDate>(), 5, 7}}, TDate(0), 0},
        {"a null number counts as 0: the earlier calving stays",
         {{Day(2020, 1, 1), QXNullable<qint32>(), 1}, {Day(2021, 1, 1), 0, 2}}, Day(2022, 1, 1), 1},
        {"a higher number calved earlier wins",
         {{Day(2018, 1, 1), 4, 1}, {Day(2021, 1, 1), 2, 2}}, Day(2022, 1, 1), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs an animal of its own, because FillLactations adds to what is already
        // there and rows of earlier cases would join the search.
        TAnimal animal;
        FillLactations(animal, c.Rows);
        EXPECT_EQ(FoundID([&](TAnimalLactation *&found) { return animal.GetLactationBeforeDate(c.Date, found); }),
                  c.Expected);
    }
}

// All three values must match, and the first hit in the list wins: 1/2/300 fits the rows with ID 1
// and ID 3 and yields ID 1. An animal without a list and one with an empty list both answer false
// and clear the out parameter.
TEST_F(PayloadTest, GetReproductionMatchesTypeSourceAndExternalIdInListOrder)
{
    TAnimal animal;
    TAnimalReproduction stale;
    TAnimalReproduction *found = &stale;
    EXPECT_FALSE(animal.GetReproduction(1, 2, 3, found));   // no list at all
    EXPECT_EQ(found, nullptr);

    struct Row
    {
        QXNullable<qint32> Type;
        QXNullable<qint32> Source;
        QXNullable<qint64> ExternalId;
    };
    const Row rows[] = {
        {1, 2, qint64(300)},                       // ID 1
        {1, 2, qint64(301)},                       // ID 2
        {1, 2, qint64(300)},                       // ID 3: same as ID 1, later in the list
        {QXNullable<qint32>(), 2, qint64(302)},    // ID 4
        {0, 0, QXNullable<qint64>()},              // ID 5
    };
    animal.Reproductions = std::make_shared<TObjectList<TAnimalReproduction>>();
    found = &stale;
    EXPECT_FALSE(animal.GetReproduction(1, 2, 300, found));   // an empty list
    EXPECT_EQ(found, nullptr);
    qint64 id = 0;
    for (const Row &row : rows) {
        auto reproduction = std::make_unique<TAnimalReproduction>();
        // The counter is raised before use, so the IDs run from 1 to 5 as noted beside the rows,
        // and 0 stays free to mean that nothing was found.
        reproduction->ID = ++id;
        reproduction->ReproductionType = row.Type;
        reproduction->ReproductionSource = row.Source;
        reproduction->ExternalId = row.ExternalId;
        animal.Reproductions->push_back(std::move(reproduction));
    }
    struct
    {
        qint32 Type;
        qint32 Source;
        qint64 ExternalId;
        qint64 Expected;
    } cases[] = {
        {1, 2, 300, 1}, {1, 2, 301, 2}, {1, 3, 300, 0}, {2, 2, 300, 0}, {1, 2, 999, 0},
        {0, 2, 302, 0},   // a null type matches nothing, not even 0
        {0, 0, 0, 0},     // nor does a null external id
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Type << "/" << c.Source << "/" << c.ExternalId);
        // The pointer is set back before every call. Otherwise the null left by one failed lookup
        // would hide that the next one does not clear it.
        found = &stale;
        const bool ok = animal.GetReproduction(c.Type, c.Source, c.ExternalId, found);
        EXPECT_EQ(ok, found != nullptr);
        EXPECT_EQ(found ? found->ID.GetValueOrDefault() : 0, c.Expected);
    }
}

// The animal's ID decides which field counts. With a null or 0 ID the animal is new: SourceID
// reads CreateSourceID, and SetSourceID writes both fields. Any other ID, -5 included, means
// stored: only UpdateSourceID is read and written. Stored animal 42 with sources 1 and 2 that is
// given 3 ends with 1 and 3.
TEST_F(PayloadTest, SourceIdOfNewAndStoredAnimals)
{
    struct
    {
        const char *Name;
        QXNullable<qint64> ID;
        QXNullable<qint32> Create;
        QXNullable<qint32> Update;
        QXNullable<qint32> Set;
        QXNullable<qint32> ExpectedCreate;
        QXNullable<qint32> ExpectedUpdate;
        QXNullable<qint32> ReadBefore;
    } cases[] = {
        {"new animal, no id", QXNullable<qint64>(), 1, 2, 3, 3, 3, 1},
        {"new animal, id 0", qint64(0), 1, 2, 3, 3, 3, 1},
        {"stored animal", qint64(42), 1, 2, 3, 1, 3, 2},
        {"stored animal, null written", qint64(42), 1, 2, QXNullable<qint32>(), 1, QXNullable<qint32>(), 2},
        {"negative id counts as stored", qint64(-5), 1, QXNullable<qint32>(), 4, 1, 4, QXNullable<qint32>()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TAnimal animal;
        // The ID has to be set before SourceID and SetSourceID are called, since both look at it
        // to tell a new animal from a stored one.
        animal.ID = c.ID;
        animal.CreateSourceID = c.Create;
        animal.UpdateSourceID = c.Update;
        // A stored animal with a null UpdateSourceID reads as null and does not fall back to
        // CreateSourceID; the last row expects this although its create source is 1.
        EXPECT_EQ(animal.SourceID(), c.ReadBefore);
        animal.SetSourceID(c.Set);
        EXPECT_EQ(animal.CreateSourceID, c.ExpectedCreate);
        EXPECT_EQ(animal.UpdateSourceID, c.ExpectedUpdate);
        EXPECT_EQ(animal.SourceID(), c.Set);   // reads back what was written, new or stored
    }
}

// Lactations, Movements and Reproductions exist only in memory, so a copy made through JSON loses
// them. Lactations that must reach the server go through the LactationList of TAnimalEditForm
// instead.
TEST_F(PayloadTest, AnimalCollectionsStayOutOfTheJson)
{
    TAnimal animal;
    animal.ID = qint64(8);
    animal.Number = 12;
    FillLactations(animal, Herd());
    animal.Movements = std::make_shared<TObjectList<TAnimalMovement>>();
    animal.Movements->push_back(std::make_unique<TAnimalMovement>());
    animal.Reproductions = std::make_shared<TObjectList<TAnimalReproduction>>();
    // The C++ members ID and Number are written as "ANIMALID" and "NUMBER".
    EXPECT_EQ(QString::fromUtf8(Json(animal)), QStringLiteral(R"({"ClassName":"TAnimal","ANIMALID":8,"NUMBER":12})"));

    std::unique_ptr<TAnimal> copy = Deserialize::CreateFromJSon<TAnimal>(QString::fromUtf8(Json(animal)), false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ID, QXNullable<qint64>(8));
    EXPECT_TRUE(copy->Lactations.empty());
    EXPECT_EQ(copy->Movements, nullptr);
}

TEST_F(PayloadTest, FarmAndAnimalEnvelopesAreRegisteredAndCarryTheirRecord)
{
    for (const char *name : {"TKRDRestValidate<uRestObjects.Farm.TFarm>",
                             "TKRDRestValidate<uRestObjects.Farm.TFarmEditForm>",
                             "TKRDRestValidate<uRestObjects.Animal.TAnimal>",
                             "TKRDRestValidate<uRestObjects.Animal.TAnimalEditForm>",
                             "TSOBaseObjectRestValidate<uRestObjects.Animal.TAnimalEditForm>"}) {
        SCOPED_TRACE(name);
        // The names are looked up as text, so the unit prefix inside the angle brackets is part of
        // what is registered and must match to the letter.
        ExpectEnvelope(name);
    }

    // The animal dialog's post: the record with its lactations inside the envelope.
    TKRDRestValidate<TAnimalEditForm> envelope;
    envelope.Data = std::make_unique<TAnimalEditForm>();
    envelope.Data->ID = qint64(31);
    // The ID set just before makes this a stored animal, so only UpdateSourceID receives the 3.
    // Swapping these two lines would fill CreateSourceID too, and the null check after reading
    // would fail.
    envelope.Data->SetSourceID(3);
    envelope.Data->LactationsToDelete = {5, 6};
    auto lactation = std::make_unique<TAnimalLactation>();
    lactation->LactNo = 2;
    lactation->CalvingDate = Day(2023, 2, 1);
    envelope.Data->LactationList.push_back(std::move(lactation));
    const QString json = Serialize::ToJson(&envelope);

    std::unique_ptr<TKRDRestValidate<TAnimalEditForm>> read =
        Deserialize::CreateFromJSon<TKRDRestValidate<TAnimalEditForm>>(json, false);
    ASSERT_TRUE(read);
    ASSERT_NE(read->Data, nullptr);
    EXPECT_EQ(read->Data->ID, QXNullable<qint64>(31));
    EXPECT_EQ(read->Data->UpdateSourceID, QXNullable<qint32>(3));
    // The unset create source must come back as null, not as 0, so the reader can tell that the
    // dialog sent none.
    EXPECT_TRUE(read->Data->CreateSourceID.IsNull());
    EXPECT_EQ(read->Data->LactationsToDelete, (std::vector<qint64>{5, 6}));
    ASSERT_EQ(read->Data->LactationList.size(), 1u);
    EXPECT_EQ(read->Data->LactationList[0]->CalvingDate, QXNullable<TDate>(Day(2023, 2, 1)));
}
