// The milk-yield, laboratory-result and sampling-order payloads: keys (with the server's
// own spelling and letter case), member kinds, nested classes, envelopes, what a new object
// writes, and a server answer read into the right members.

#include "PayloadFixture.h"

#include "uKRD.Global.h"
#include "uRestObjects.MCResultItem.h"
#include "uRestObjects.MilkYields.h"
#include "uRestObjects.Orders.h"

using namespace payloadtest;

namespace {

// A function-local static builds the table on first use and returns the same object afterwards, so
// the reference stays valid for callers. Members declared by the class itself are listed here and
// those of its base come from BaseRestObjectMembers(). A key such as "LactatieWaarde" is part of
// the exchange format and has to stay letter for letter as the server writes it.
const Members &BaseDailyYieldMembers()
{
    static const Members members = Join({
        {{"ID", rftNullableInt64}, {"AnimalID", rftNullableInt64}, {"MPRID", rftNullableInt64},
         {"MilkingDate", rftNullableDate}, {"ItemNR", rftNullableInteger}, {"MilkYieldsConfirmed", rftNullableBoolean},
         {"LactatieWaarde", rftNullableInteger}, {"BSK", rftNullableDouble}, {"Milkings", rftNullableInteger},
         {"LabCode", rftNullableString}, {"KRDNr", rftNullableString}, {"MCRemark", rftNullableInteger},
         {"AnimalStatus", rftNullableInteger}, {"SourceID", rftNullableInteger}, {"Prot305", rftNullableDouble},
         {"Fat305", rftNullableDouble}, {"Lact305", rftNullableDouble}, {"Milk305", rftNullableDouble},
         {"OriginalAnimalStatus", rftNullableInteger}, {"MilkLact", rftNullableDouble},
         {"ProtLact", rftNullableDouble}, {"FatLact", rftNullableDouble}, {"FiatStatus", rftNullableInteger}},
        BaseRestObjectMembers()});
    return members;
}

// Builds on BaseDailyYieldMembers(), so a member added there reaches the expectations for
// TBaseMPRDailyYield, TMPRDailyYield and TMPRDailyYieldForm at once. "Yields" and "Orders" are
// recorded here only as arrays; what their elements are is checked in MilkYieldNestedClasses.
const Members &DailyYieldMembers()
{
    static const Members members = Join({
        {{"Country", rftNullableString}, {"Eartag", rftNullableString}, {"Name", rftNullableString},
         {"OriginalName", rftNullableString}, {"Number", rftNullableInteger}, {"CurrentStatus", rftNullableInteger},
         {"Yields", rftDynArray}, {"Orders", rftDynArray}},
        BaseDailyYieldMembers()});
    return members;
}

// One entry per payload class with its full member list, inherited members included. TMPRYield and
// TMPRDailyYieldPostForm list their members without joining BaseRestObjectMembers(), so the shared
// base members are not expected on them. The keys are not always the C++ names: "RACK_NUMBER" is
// read into RackNumber, and the spelling in "MPRDaiylyYieldsID" is the key itself.
const std::vector<ClassCase> &Cases()
{
    static const std::vector<ClassCase> cases = {
        {"TMPRYield",
         {{"ID", rftNullableInt64}, {"Yield", rftNullableDouble}, {"Start", rftNullableDateTime},
          {"RACK_NUMBER", rftNullableInteger}, {"ROW_NR", rftNullableInteger}, {"Barcode", rftNullableString},
          {"Milking", rftNullableInteger}, {"MCResult", rftClass}, {"SourceIDYield", rftNullableInteger},
          {"SourceIDSample", rftNullableInteger}, {"Status", rftNullableInteger}}},
        {"TBaseMPRDailyYield", BaseDailyYieldMembers()},
        {"TMPRDailyYield", DailyYieldMembers()},
        {"TMPRDailyYieldForm",
         Join({{{"MCStatusProdCodes", rftDynArray}, {"MCRemarkCodes", rftDynArray}, {"MCNullRemStatCodes", rftDynArray},
               {"SamplingOrderCodes", rftDynArray}, {"ConfirmedCount", rftNullableInteger}},
              DailyYieldMembers()})},
        {"TMPRDailyYieldPostForm",
         {{"Yields", rftDynArray}, {"Confirmed", rftNullableBoolean}, {"SendLabOrders", rftNullableBoolean}}},
        {"TRackData",
         Join({{{"CurrentNR", rftNullableInteger}, {"NewNR", rftNullableInteger}, {"MPRID", rftNullableInt64},
               {"Delete", rftNullableBoolean}},
              BaseRestObjectMembers()})},
        {"TMCResultItem",
         Join({{{"ID", rftNullableInt64}, {"MCResultID", rftNullableInt64}, {"RowNr", rftNullableInteger},
               {"RowID", rftNullableString}, {"Remark", rftNullableString}, {"Fat", rftNullableDouble},
               {"Protein", rftNullableDouble}, {"Lactose", rftNullableDouble}, {"Solids", rftNullableDouble},
               {"NPN_CU", rftNullableDouble}, {"Cells", rftNullableInteger}, {"QValue", rftNullableDouble},
               {"SNF", rftNullableDouble}, {"BHB", rftNullableDouble}, {"Acetone", rftNullableDouble},
               {"Barcode", rftNullableString}, {"NEFA", rftNullableDouble}, {"PCR4", rftNullableDouble},
               {"PCR16", rftNullableDouble}, {"PAG", rftNullableDouble}, {"RSVirus", rftNullableDouble},
               {"Denovo", rftNullableDouble}, {"Preformed", rftNullableDouble}, {"Mixed", rftNullableDouble}},
              BaseRestObjectMembers()})},
        {"TAnimalSamplingOrder",
         Join({{{"ID", rftNullableInt64}, {"MPRDaiylyYieldsID", rftNullableInt64}, {"OrderType", rftNullableInteger},
               {"Value", rftNullableString}},
              BaseRestObjectMembers()})},
    };
    return cases;
}

} // namespace

TEST_F(PayloadTest, MilkYieldKeysAndKinds)
{
    // A class has to pass two checks: its members match the table, and the class found under its
    // name is also catalogued. The streamed class name tells which entry failed the second check.
    for (const ClassCase &c : Cases()) {
        ExpectClassMembers(c);
        EXPECT_TRUE(IsCatalogued(ClassNamed(c.ClassName))) << c.ClassName;
    }
}

TEST_F(PayloadTest, MilkYieldNestedClasses)
{
    // Reading a nested object looks its class up by name.
    const MemberKindCase cases[] = {
        {"TMPRYield", "MCResult", rftClass, rftUnknown, "TMCResultItem"},
        {"TMPRDailyYield", "Yields", rftDynArray, rftClass, "TMPRYield"},
        {"TMPRDailyYield", "Orders", rftDynArray, rftClass, "TAnimalSamplingOrder"},
        {"TMPRDailyYieldForm", "MCStatusProdCodes", rftDynArray, rftClass, "TSOQXCode"},
        {"TMPRDailyYieldForm", "MCRemarkCodes", rftDynArray, rftClass, "TSOQXCode"},
        {"TMPRDailyYieldForm", "MCNullRemStatCodes", rftDynArray, rftInteger, ""},
        {"TMPRDailyYieldForm", "SamplingOrderCodes", rftDynArray, rftClass, "TSOQXCode"},
        {"TMPRDailyYieldPostForm", "Yields", rftDynArray, rftClass, "TMPRDailyYield"},
    };
    // For a plain object member the fourth field is rftUnknown, because there is no element kind;
    // for an array it is the kind of the elements. The last field names the class of the object or
    // element and is empty for "MCNullRemStatCodes", whose elements are integers.
    for (const MemberKindCase &c : cases)
        ExpectMemberKind(c);
}

TEST_F(PayloadTest, MilkYieldEnvelopesAreRegistered)
{
    // An envelope is a template, so each payload it carries is a separate class with its own
    // registered name. The name holds the unit-qualified payload type between the angle brackets,
    // the same form that arrives as "ClassName" in the answer read by
    // BatchPostAnswerCarriesTheDailyYield. Both payloads are expected in both envelope kinds.
    for (const char *name : {"TKRDRestValidate<uRestObjects.MilkYields.TMPRDailyYield>",
                             "TKRDRestValidate<uRestObjects.MilkYields.TRackData>",
                             "TSOBaseObjectRestValidate<uRestObjects.MilkYields.TMPRDailyYield>",
                             "TSOBaseObjectRestValidate<uRestObjects.MilkYields.TRackData>"}) {
        SCOPED_TRACE(name);
        ExpectEnvelope(name);
    }
}

// What the constructors create is always written; everything else starts empty.
TEST_F(PayloadTest, NewMilkYieldObjectsWriteOnlyWhatTheirConstructorsSet)
{
    // Each entry owns a newly constructed object through the common base class, so one loop can
    // write objects of eight different types.
    struct
    {
        std::unique_ptr<TSerializableObject> Object;
        // The complete text, not a fragment: a member that a constructor starts to fill shows up
        // as an extra key and fails the comparison. TRackData is the one class here with such a
        // value, "Delete" set to false.
        const char *Expected;
    } cases[] = {
        {std::make_unique<TMPRYield>(), R"({"ClassName":"TMPRYield"})"},
        {std::make_unique<TBaseMPRDailyYield>(), R"({"ClassName":"TBaseMPRDailyYield"})"},
        {std::make_unique<TMPRDailyYield>(), R"({"ClassName":"TMPRDailyYield"})"},
        {std::make_unique<TMPRDailyYieldForm>(), R"({"ClassName":"TMPRDailyYieldForm"})"},
        {std::make_unique<TMPRDailyYieldPostForm>(), R"({"ClassName":"TMPRDailyYieldPostForm"})"},
        {std::make_unique<TRackData>(), R"({"ClassName":"TRackData","Delete":false})"},
        {std::make_unique<TMCResultItem>(), R"({"ClassName":"TMCResultItem"})"},
        {std::make_unique<TAnimalSamplingOrder>(), R"({"ClassName":"TAnimalSamplingOrder"})"},
    };
    // Taken by reference because the entries hold a unique_ptr and cannot be copied.
    for (auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        // Whole texts are compared, so the order of the keys counts as well: "ClassName" comes
        // before "Delete".
        EXPECT_EQ(QString::fromUtf8(Serialize::ToJsonUtf8(c.Object.get(), true, true)), QString::fromUtf8(c.Expected));
    }
    // Unset objects and empty arrays do not appear in the texts above, so their initial state is
    // looked at directly: no nested result object, and arrays without elements.
    TMPRYield yield;
    EXPECT_EQ(yield.MCResult, nullptr);
    TMPRDailyYieldForm form;
    EXPECT_FALSE(form.HasYields());
    EXPECT_TRUE(form.Orders.empty());
    EXPECT_TRUE(form.MCStatusProdCodes.empty());
    EXPECT_TRUE(form.MCNullRemStatCodes.empty());
}

TEST_F(PayloadTest, BatchEntryRowReadFromTheServer)
{
    // The text mixes keys from the form, the daily yield and its base, so it shows that inherited
    // members are filled too. There is no "ClassName" in it: the outer type comes from the
    // template argument. "ID" and "Barcode" occur at several levels with different values, which
    // exposes a value that lands in the wrong object.
    const QByteArray json = R"({"ConfirmedCount":2,"MCNullRemStatCodes":[4,7],
        "MCRemarkCodes":[{"code":3,"abbr":"R"}],
        "Country":"NL","Eartag":"123456789","Number":17,
        "Yields":[{"ID":9,"Yield":12.5,"Start":"2024-03-10T18:00:00.000","RACK_NUMBER":4,"ROW_NR":61,
                   "Barcode":"B1","Milking":2,"MCResult":{"ID":5,"NPN_CU":1.25,"Cells":210,"Barcode":"L1"}},
                  {"ID":8,"Start":"2024-03-10T06:00:00.000"}],
        "Orders":[{"ID":3,"MPRDaiylyYieldsID":77,"OrderType":2,"Value":"x"}],
        "ID":77,"AnimalID":1001,"MilkingDate":"2024-03-10","LactatieWaarde":3,"Created":"2024-03-01T10:00:00.000"})";
    std::unique_ptr<TMPRDailyYieldForm> row = Deserialize::CreateFromJSonUtf8<TMPRDailyYieldForm>(json, false);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->ConfirmedCount, QXNullable<qint32>(2));
    // An array of plain integers is read straight into a vector of values, while the arrays of
    // classes hold pointers to objects.
    EXPECT_EQ(row->MCNullRemStatCodes, (std::vector<qint32>{4, 7}));
    ASSERT_EQ(row->MCRemarkCodes.size(), 1u);
    EXPECT_EQ(row->MCRemarkCodes[0]->abbr, QXNullable<QString>(QStringLiteral("R")));
    EXPECT_EQ(row->Number, QXNullable<qint32>(17));
    EXPECT_EQ(row->ID, QXNullable<qint64>(77));
    EXPECT_EQ(row->AnimalID, QXNullable<qint64>(1001));
    EXPECT_EQ(row->LactatieWaarde, QXNullable<qint32>(3));
    EXPECT_EQ(row->MilkingDate, QXNullable<TDate>(DateFromQt(QDate(2024, 3, 10))));
    // Only the presence of the base class member is checked here, not its value.
    EXPECT_TRUE(row->Created.HasValue());

    ASSERT_EQ(row->Yields.size(), 2u);
    // The 18:00 yield comes before the 06:00 one in the text, so sorting by start while reading
    // would put ID 8 here instead of 9. The reference is valid as long as row owns the yield.
    const TMPRYield &first = *row->Yields[0];   // read in the server's order
    EXPECT_EQ(first.ID, QXNullable<qint64>(9));
    EXPECT_EQ(first.RackNumber, QXNullable<qint32>(4));
    // ROW_NR is read through a call, unlike the neighbouring members, although the key is handled
    // like any other.
    EXPECT_EQ(first.ROW_NR(), QXNullable<qint32>(61));
    EXPECT_EQ(first.Milking, QXNullable<qint32>(2));
    // The text carries no zone, and the expected value is built from the same clock time, so 18:00
    // must arrive as 18:00 without a shift.
    EXPECT_EQ(first.Start, QXNullable<TDateTime>(DateTimeFromQt(QDateTime(QDate(2024, 3, 10), QTime(18, 0)))));
    // Stops the test before the nested members are read through a null pointer.
    ASSERT_NE(first.MCResult, nullptr);
    EXPECT_EQ(first.MCResult->NPN_CU, QXNullable<double>(1.25));
    EXPECT_EQ(first.MCResult->Cells, QXNullable<qint32>(210));
    EXPECT_EQ(first.MCResult->Barcode, QXNullable<QString>(QStringLiteral("L1")));
    EXPECT_EQ(first.Barcode, QXNullable<QString>(QStringLiteral("B1")));
    // The second yield has neither "MCResult" nor "Yield" in the text. A missing key leaves the
    // pointer null and the value empty, rather than creating an object or storing 0.
    EXPECT_EQ(row->Yields[1]->MCResult, nullptr);
    EXPECT_TRUE(row->Yields[1]->Yield.IsNull());

    ASSERT_EQ(row->Orders.size(), 1u);
    EXPECT_EQ(row->Orders[0]->MPRDaiylyYieldsID, QXNullable<qint64>(77));
    EXPECT_EQ(row->Orders[0]->OrderType, QXNullable<qint32>(2));

    // Written back, the keys keep the server's spelling.
    const QByteArray written = Serialize::ToJsonUtf8(row.get());
    // Fragments are searched for instead of comparing the whole text, so other members may be
    // written around them. Each fragment includes the colon and the value, which also fixes that
    // numbers go out without quotes or spaces.
    for (const char *key : {"\"RACK_NUMBER\":4", "\"ROW_NR\":61", "\"NPN_CU\":1.25", "\"MPRDaiylyYieldsID\":77",
                            "\"LactatieWaarde\":3", "\"MCNullRemStatCodes\":[4,7]"})
        EXPECT_TRUE(written.contains(key)) << key << " in " << written.constData();
}

TEST_F(PayloadTest, BatchPostAnswerCarriesTheDailyYield)
{
    // The outer object names its class in the envelope's registered form and the nested one by its
    // bare class name; both forms must be accepted in one answer.
    const QByteArray json = R"({"ClassName":"TKRDRestValidate<uRestObjects.MilkYields.TMPRDailyYield>",
        "Data":{"ClassName":"TMPRDailyYield","ID":42,"Yields":[{"Yield":7.5,"Milking":1}]},
        "Code":3,"Message":"Check the yields","Kind":4})";
    std::unique_ptr<TKRDRestValidate<TMPRDailyYield>> answer =
        Deserialize::CreateFromJSonUtf8<TKRDRestValidate<TMPRDailyYield>>(json, false);
    ASSERT_TRUE(answer);
    // "Kind" travels as a number, and 4 has to arrive as vrkError. The data is still read along
    // with an error, so callers can get both the message and the yields.
    EXPECT_EQ(answer->Kind, vrkError);
    EXPECT_EQ(answer->Message, QStringLiteral("Check the yields"));
    ASSERT_NE(answer->Data, nullptr);
    EXPECT_EQ(answer->Data->ID, QXNullable<qint64>(42));
    ASSERT_EQ(answer->Data->Yields.size(), 1u);
    // GetYield takes a position in the array counted from 1, not a milking number; with one yield
    // of milking 1 the two coincide.
    EXPECT_EQ(answer->Data->GetYield(1), QXNullable<double>(7.5));

    // Neither the envelope nor its data names a class here, so the template argument alone decides
    // that "Data" becomes a TRackData. "Message" is left out too, and reading still succeeds.
    std::unique_ptr<TKRDRestValidate<TRackData>> racks = Deserialize::CreateFromJSonUtf8<TKRDRestValidate<TRackData>>(
        R"({"Data":{"CurrentNR":3,"NewNR":5,"MPRID":12,"Delete":true},"Kind":0})", false);
    ASSERT_TRUE(racks);
    ASSERT_NE(racks->Data, nullptr);
    EXPECT_EQ(racks->Data->CurrentNR, QXNullable<qint32>(3));
    EXPECT_EQ(racks->Data->NewNR, QXNullable<qint32>(5));
    EXPECT_EQ(racks->Data->MPRID, QXNullable<qint64>(12));
    // The constructor sets Delete to false, so true proves that the value from the answer replaces
    // the default.
    EXPECT_EQ(racks->Data->Delete, QXNullable<bool>(true));
}
