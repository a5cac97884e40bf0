// Reading: date texts, missing members, class resolution of nested objects and array
// elements, the generic readers' failure modes, hooks and a round trip of every kind.

#include "SerializationFixture.h"

#include <cmath>

namespace {

// One text with the format it is read as and the day number it must give. An Expected of 0 marks a
// text that is not recognised as a date, which is no error.
struct ReadDateCase
{
    const char *Text;
    TJsonDateTimeFormat Format;
    double Expected;
};

// Gives the bare day number for a local wall-clock time, so the table can be written in calendar
// parts. The time is the fraction of the day.
double Days(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return MakeDateTime(y, m, d, h, mi, s, ms).Value;
}

} // namespace

// Checks each text twice: as a number, and by writing the result and the expected value back as
// text, which must match to the last character.
TEST_F(SerializationTest, ReadsDateTexts)
{
    // Digits after the seconds are a count of milliseconds, not a decimal fraction: ".5" is 5 ms
    // and ".500" is 500 ms. Texts with a zone are turned into Amsterdam time, which is UTC+1 in
    // March and UTC+2 in July. So 07:08 at -05:30 is 12:38 UTC and 13:38 local, and 23:30 at
    // -01:00 becomes 01:30 on the next day. In "/Date(86400000+0100)/" the milliseconds alone
    // count: one day after 1970 began in UTC, shown as 01:00, with no extra hour for the offset.
    // dtfDate does not cut off the time.
    const ReadDateCase cases[] = {
        {"2020-03-05T07:08:09.5", dtfDateTime, Days(2020, 3, 5, 7, 8, 9, 5)},
        {"2020-03-05T07:08:09.500", dtfDateTime, Days(2020, 3, 5, 7, 8, 9, 500)},
        {"2020-03-05T07:08:09", dtfDateTime, Days(2020, 3, 5, 7, 8, 9)},
        {"2020-03-05T07:08", dtfDateTime, Days(2020, 3, 5, 7, 8)},
        {"2020-03-05", dtfDateTime, Days(2020, 3, 5)},
        {"2020-03-05T07", dtfDateTime, Days(2020, 3, 5)},   // no minutes: no time
        {"-2020-03-05", dtfDateTime, Days(2020, 3, 5)},     // the sign is skipped
        {"20200305", dtfDateTime, 0},
        {"2020/03/05", dtfDateTime, 0},
        {"", dtfDateTime, 0},
        {"/Date(0)/", dtfDateTime, Days(1970, 1, 1, 1)},    // UTC, shown in local time
        {"/Date(86400000+0100)/", dtfDateTime, Days(1970, 1, 2, 1)},
        {"/Date(0)", dtfDateTime, 0},
        {"/Date(0)/x", dtfDateTime, 0},
        {"2020-03-05T06:08:09.5Z", dtfDateTime, Days(2020, 3, 5, 7, 8, 9, 5)},
        {"2020-07-05T05:08:09.5Z", dtfDateTime, Days(2020, 7, 5, 7, 8, 9, 5)},
        {"2020-03-05T07:08:09.1234Z", dtfDateTime, Days(2020, 3, 5, 7, 8, 9, 123)},   // the Z is not reached
        {"2020-03-05T07:08:09.5+02:00", dtfDateTime, Days(2020, 3, 5, 6, 8, 9, 5)},
        {"2020-03-05T07:08:09.5+0200", dtfDateTime, Days(2020, 3, 5, 6, 8, 9, 5)},
        {"2020-03-05T07:08:09.5-05:30", dtfDateTime, Days(2020, 3, 5, 13, 38, 9, 5)},
        {"2020-03-05T23:30:00.0-01:00", dtfDateTime, Days(2020, 3, 6, 1, 30)},
        {"2020-03-05T07:08:09.5+01:00", dtfDate, Days(2020, 3, 5, 7, 8, 9, 5)},
        {"07:08:09.5", dtfTime, Days(1899, 12, 30, 7, 8, 9, 5)},
        {"07:08", dtfTime, Days(1899, 12, 30, 7, 8)},
        {"0905-01-02T03:04:05.0", dtfDateTime, Days(905, 1, 2, 3, 4, 5)},
    };
    for (const ReadDateCase &c : cases) {
        // Names the text in each failure message, since all cases share the same checks.
        SCOPED_TRACE(c.Text);
        const TDateTime value = JsonUtils::JSONToDateTime(QString::fromLatin1(c.Text), c.Format);
        // The tolerance of 1e-9 day is about 0.09 milliseconds, so a result that is one
        // millisecond off still fails.
        EXPECT_NEAR(value.Value, c.Expected, 1e-9);
        EXPECT_EQ(JsonUtils::DateTimeToJSON(value, dtfDateTime, dtbNoTZ),
                  JsonUtils::DateTimeToJSON(TDateTime(c.Expected), dtfDateTime, dtbNoTZ));
    }
}

// A text with the right shape but an impossible value throws, unlike an unrecognised text, which
// gives 0. The message tells whether the date or the time part was refused.
TEST_F(SerializationTest, ImpossibleDatesAndTimesFail)
{
    const char *dates[] = {"2020-02-30", "2019-02-29", "2020-13-01", "0000-01-01", "2020-00-10"};
    for (const char *text : dates) {
        try {
            JsonUtils::JSONToDateTime(QString::fromLatin1(text), dtfDateTime);
            // Reached when nothing was thrown. ADD_FAILURE records this and lets the loop go on to
            // the next text.
            ADD_FAILURE() << text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to date encode"));
        }
    }
    // The upper limits are exclusive: hour 24, minute 60 and second 60 are all refused, so
    // midnight at the end of a day has to be written as 00:00 of the next.
    const char *times[] = {"2020-03-05T24:00", "2020-03-05T07:60", "2020-03-05T07:08:60"};
    for (const char *text : times) {
        try {
            JsonUtils::JSONToDateTime(QString::fromLatin1(text), dtfDateTime);
            ADD_FAILURE() << text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to time encode"));
        }
    }
    // 2020 is a leap year, so the day refused above for 2019 is accepted here.
    EXPECT_NO_THROW(JsonUtils::JSONToDateTime(QStringLiteral("2020-02-29"), dtfDateTime));
}

// Fills each member with a value that is easy to lose, then writes, reads and writes again under
// three date settings. Comparing the two texts is not enough: a member dropped by the writer would
// be missing from both, so the members are compared one by one as well.
TEST_F(SerializationTest, RoundTripOfEveryMemberKind)
{
    TSampleAnimal a;
    a.AnimalID = qint64(-5);
    a.Count = -7;
    a.Big = -9000000000LL;
    // Holds a two-byte UTF-8 letter, a four-byte character that takes a surrogate pair in QString,
    // and quotes and a newline that JSON must escape.
    a.Name = QString::fromUtf8("M\xc3\xbc \xf0\x9f\x90\x84 \"q\"\n");
    // One third has no finite decimal form. It is compared for exact equality below, so the writer
    // has to put out enough digits to restore the same double.
    a.Weight = 1.0 / 3;
    a.Price = Currency::FromRaw(-123456);
    // 02:30 occurs twice that night, first at UTC+2 and then at UTC+1. The wall-clock time has to
    // come back the same under each date setting.
    a.Born = MakeDateTime(2021, 10, 31, 2, 30, 0, 1);   // the repeated hour of the autumn change
    a.Day = TDate(MakeDateTime(2000, 2, 29).Value);
    a.At = TTime(MakeDateTime(1899, 12, 30, 13, 14, 15, 16).Value);
    a.Alive = true;
    a.Kind = TSampleKind::skHeifer;
    a.Guid = QUuid::createUuid();
    // The null QString may come back as an empty one, because Qt compares the two as equal.
    a.Tags = {QStringLiteral("a"), QString()};
    a.Numbers = {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    // The largest qint64 has no exact double, so a reader that went through double would change
    // it.
    a.BigNumbers = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    a.Kinds = {TSampleKind::skBull};
    a.Weights = {0.1, 1e300};
    a.Moments = {MakeDateTime(2020, 1, 1, 1, 1, 1, 1), MakeDateTime(1999, 12, 31)};
    // A descendant in a member declared as TSampleCode: the read has to restore both the class and
    // its Extra.
    a.Breed = std::make_unique<TSampleCodeEx>();
    a.Breed->Code = 4;
    static_cast<TSampleCodeEx &>(*a.Breed).Extra = 8;
    a.Codes.push_back(std::make_unique<TSampleCode>());
    a.Codes.back()->Description = QStringLiteral("d");
    a.Photo = std::make_unique<TSerializableStream>();
    QByteArray bytes;
    // The bytes wrap at 256, and as 7 shares no factor with 256 the first 256 of them take every
    // byte value once, zero included. 300 bytes make 400 Base64 characters, enough to be split
    // over several lines.
    for (int i = 0; i < 300; ++i)
        bytes.append(char(i * 7));
    a.Photo->SetData(bytes);
    a.NName = QStringLiteral("n");
    a.NBig = qint64(1) << 40;
    a.NCount = -1;
    a.NWeight = -2.25;
    a.NPrice = Currency::FromRaw(1);
    a.NGuid = QUuid::createUuid();
    a.NBorn = MakeDateTime(2022, 2, 2, 22, 22, 22, 222);
    a.NDay = TDate(MakeDateTime(2022, 2, 3).Value);
    a.NAt = TTime(MakeDateTime(1899, 12, 30, 0, 0, 0, 1).Value);
    a.NAlive = true;
    a.MCDate = TDate(MakeDateTime(2020, 5, 5).Value);
    a.Created = MakeDateTime(2001, 1, 1);

    // The behaviour is a global that the writer consults; TearDown puts the earlier one back.
    for (TJsonDateTimeBehavior behavior : {dtbNoTZ, dtbNormal, dtbNormalAsUTC}) {
        JsonDefaultDateTimeBehavior = behavior;
        const QString text = Json(a);
        auto b = Deserialize::CreateFromJSon<TSampleAnimal>(text, false);
        // Has to be an ASSERT, as the checks below dereference b. The JSON is shown when the read
        // gives no object.
        ASSERT_TRUE(b) << qPrintable(text);
        EXPECT_EQ(Json(*b).toStdString(), text.toStdString());
        EXPECT_EQ(b->AnimalID, a.AnimalID);
        EXPECT_EQ(b->Count, a.Count);
        EXPECT_EQ(b->Big, a.Big);
        EXPECT_EQ(b->Name, a.Name);
        EXPECT_EQ(b->Weight, a.Weight);
        EXPECT_EQ(b->Price, a.Price);
        EXPECT_EQ(b->Born, a.Born);
        EXPECT_EQ(b->Day, a.Day);
        // Times of day are compared within 1e-12 day, about 0.1 microsecond, while full date-times
        // have to be equal.
        EXPECT_NEAR(b->At.Value, a.At.Value, 1e-12);
        EXPECT_EQ(b->Alive, a.Alive);
        EXPECT_EQ(b->Kind, a.Kind);
        EXPECT_EQ(b->Guid, a.Guid);
        EXPECT_EQ(b->Tags, a.Tags);
        EXPECT_EQ(b->Numbers, a.Numbers);
        EXPECT_EQ(b->BigNumbers, a.BigNumbers);
        EXPECT_EQ(b->Kinds, a.Kinds);
        EXPECT_EQ(b->Weights, a.Weights);
        EXPECT_EQ(b->Moments, a.Moments);
        ASSERT_TRUE(b->Breed);
        // The cast on the next line relies on this class: Extra exists in TSampleCodeEx alone.
        EXPECT_EQ(b->Breed->ClassName(), QStringLiteral("TSampleCodeEx"));
        EXPECT_EQ(static_cast<TSampleCodeEx &>(*b->Breed).Extra, QXNullable<qint32>(8));
        ASSERT_EQ(b->Codes.size(), 1u);
        EXPECT_EQ(b->Codes[0]->Description, QXNullable<QString>(QStringLiteral("d")));
        ASSERT_TRUE(b->Photo);
        EXPECT_EQ(b->Photo->Data(), bytes);
        EXPECT_EQ(b->NName, a.NName);
        EXPECT_EQ(b->NBig, a.NBig);
        EXPECT_EQ(b->NCount, a.NCount);
        EXPECT_EQ(b->NWeight, a.NWeight);
        EXPECT_EQ(b->NPrice, a.NPrice);
        EXPECT_EQ(b->NGuid, a.NGuid);
        EXPECT_EQ(b->NBorn, a.NBorn);
        EXPECT_EQ(b->NDay, a.NDay);
        EXPECT_NEAR(b->NAt.Value().Value, a.NAt.Value().Value, 1e-12);
        EXPECT_EQ(b->NAlive, a.NAlive);
        EXPECT_EQ(b->MCDate, a.MCDate);
        EXPECT_EQ(b->Created, a.Created);
    }
}

// A single "MCDate" in the JSON sets the field of TSampleAnimal and the hidden one of
// TSampleRecord.
TEST_F(SerializationTest, RepeatedKeyFillsEveryMember)
{
    TSampleAnimal a;
    Deserialize::FromJSon(&a, QStringLiteral(R"({"MCDate":"2020-01-01"})"), false);
    const QXNullable<TDate> expected(TDate(MakeDateTime(2020, 1, 1).Value));
    EXPECT_EQ(a.MCDate, expected);
    EXPECT_EQ(a.TSampleRecord::MCDate, expected);
    // Written once, from the class's own member.
    a.TSampleRecord::MCDate = TDate(MakeDateTime(1990, 1, 1).Value);
    EXPECT_TRUE(Json(a).contains(QStringLiteral(R"("MCDate":"2020-01-01")")));
    EXPECT_EQ(Json(a).count(QStringLiteral("MCDate")), 1);
    // The parent's field still holds 1990-01-01 here. Its value must not appear in place of the
    // null one.
    a.MCDate = nullptr;
    EXPECT_FALSE(Json(a).contains(QStringLiteral("MCDate")));
}

// The last argument of the read decides what happens to members the JSON lacks: false resets them
// to zero, empty or null, and true keeps what the object held. The table runs both settings over
// an empty object and over explicit nulls.
TEST_F(SerializationTest, MissingMembersResetOrKept)
{
    // Builds a new object for each case, because a read changes it. Each member starts at a value
    // other than its reset value, so that keeping and resetting can be told apart.
    auto filled = [] {
        auto a = std::make_unique<TSampleAnimal>();
        a->Count = 5;
        a->Name = QStringLiteral("x");
        a->Kind = TSampleKind::skBull;
        a->NName = QStringLiteral("n");
        a->Numbers = {1};
        a->Breed = std::make_unique<TSampleCode>();
        a->Photo = std::make_unique<TSerializableStream>();
        return a;
    };
    struct
    {
        const char *Json;
        bool Ignore;
        qint32 Count;
        TSampleKind Kind;
        bool NNameNull, BreedNil, PhotoNil;
    } cases[] = {
        {"{}", false, 0, TSampleKind::skCow, true, true, true},
        {"{}", true, 5, TSampleKind::skBull, false, false, false},
        {R"({"Count":null,"Kind":null,"NName":null,"Breed":null,"Photo":null})", false, 0, TSampleKind::skCow, true, true, true},
        // Null counts as missing for plain members; an object or stream member is freed
        // unless its key is absent.
        {R"({"Count":null,"Kind":null,"NName":null,"Breed":null,"Photo":null})", true, 5, TSampleKind::skBull, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Json) + (c.Ignore ? " ignore" : ""));
        auto a = filled();
        Deserialize::FromJSon(a.get(), QString::fromLatin1(c.Json), c.Ignore);
        EXPECT_EQ(a->Count, c.Count);
        EXPECT_EQ(a->Kind, c.Kind);
        EXPECT_EQ(a->NName.IsNull(), c.NNameNull);
        EXPECT_EQ(a->Breed == nullptr, c.BreedNil);
        EXPECT_EQ(a->Photo == nullptr, c.PhotoNil);
        // None of the texts has a "Name", so this member depends on the Ignore setting alone.
        EXPECT_EQ(a->Name, c.Ignore ? QStringLiteral("x") : QString());
        // Arrays are always read: absent means empty.
        EXPECT_TRUE(a->Numbers.empty());
    }
}

// Covers absent arrays, a value that is no array, conversion of the elements, and an error halfway
// through an array of objects.
TEST_F(SerializationTest, ArrayMembers)
{
    TSampleAnimal a;
    a.Numbers = {1};
    a.Codes.push_back(std::make_unique<TSampleCode>());
    // Missing members are to be kept here, yet both arrays, filled above, come back empty.
    Deserialize::FromJSon(&a, QStringLiteral(R"({})"), true);
    EXPECT_TRUE(a.Numbers.empty());   // absent reads as an empty array
    EXPECT_TRUE(a.Codes.empty());

    TJsonDocument doc;
    doc.Parse(R"({"Numbers":5})");
    try {
        // Works on the parsed document, so the cast error for a number in place of an array
        // reaches the test directly.
        Deserialize::DoProcessJSon(&a, doc, false);
        FAIL() << "no error";
    } catch (const EJsonCastError &) {
    }

    // Numbers come through the library's conversions.
    Deserialize::FromJSon(&a, QStringLiteral(R"({"Numbers":[1,"2",3.9,-3.9,true],"Tags":[1,"b",false],)"
                                             R"("Moments":["2020-01-02"],"Kinds":[2,0]})"),
                          false);
    // Fractions are cut towards zero, so 3.9 gives 3 and -3.9 gives -3, not -4. The text "2" is
    // converted, and true counts as 1.
    EXPECT_EQ(a.Numbers, (std::vector<qint32>{1, 2, 3, -3, 1}));
    // Numbers and booleans become their JSON text.
    EXPECT_EQ(a.Tags, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("false")}));
    EXPECT_EQ(a.Moments, (std::vector<TDateTime>{MakeDateTime(2020, 1, 2)}));
    // Enum elements are read by their number: 2 is skBull and 0 is skCow.
    EXPECT_EQ(a.Kinds, (std::vector<TSampleKind>{TSampleKind::skBull, TSampleKind::skCow}));

    // A failing element leaves the object array empty, with no freed objects in it.
    a.Codes.push_back(std::make_unique<TSampleCode>());
    // The first element is valid and the second fails on its "Code", so the error comes after one
    // object has already been created. Neither that one nor the one pushed above may remain.
    doc.Parse(R"({"Codes":[{"Code":1},{"Code":"x"}]})");
    EXPECT_THROW(Deserialize::DoProcessJSon(&a, doc, false), EJsonCastError);
    EXPECT_TRUE(a.Codes.empty());
    doc.Parse(R"({"Codes":[null]})");
    // A null element is an error in an array member, while CreateListFromJSon turns it into a
    // default object.
    EXPECT_THROW(Deserialize::DoProcessJSon(&a, doc, false), EJsonCastError);
}

TEST_F(SerializationTest, CurrencyAndNumberConversions)
{
    TSampleAnimal a;
    Deserialize::FromJSon(&a, QStringLiteral(R"({"Price":1.23456,"NPrice":12.3456,"Count":"12","Big":2.9,)"
                                             R"("Weight":"1.5","Alive":1,"NAlive":"true","Name":12.5,"NCount":-2.7})"),
                          false);
    EXPECT_EQ(a.Price.Raw(), 12346);
    EXPECT_EQ(a.NPrice.Value().Raw(), 123456);
    EXPECT_EQ(a.Count, 12);
    EXPECT_EQ(a.Big, 2);
    EXPECT_EQ(a.Weight, 1.5);
    EXPECT_TRUE(a.Alive);
    EXPECT_EQ(a.NAlive, QXNullable<bool>(true));
    EXPECT_EQ(a.Name, QStringLiteral("12.5"));
    EXPECT_EQ(a.NCount, QXNullable<qint32>(-2));

    // Each text has one value that cannot be converted: a word or an array for a number, an object
    // for a text, an unknown word for a boolean, a number beyond the range of qint64, and a number
    // where an object is needed.
    const char *failing[] = {R"({"Count":"abc"})", R"({"Count":[1]})", R"({"Name":{}})", R"({"Alive":"maybe"})",
                             R"({"Big":1e30})", R"({"Breed":5})"};
    for (const char *json : failing) {
        TJsonDocument doc;
        doc.Parse(json);
        EXPECT_THROW(Deserialize::DoProcessJSon(&a, doc, false), EJsonCastError) << json;
    }
}

// The letters of a GUID may be in either case, even mixed, as the comparison is between parsed
// values. The layout is strict.
TEST_F(SerializationTest, GuidTexts)
{
    TSampleAnimal a;
    Deserialize::FromJSon(&a, QStringLiteral(R"({"Guid":"{6f1d2b3c-4a5b-4c6d-8e7f-90a1b2c3d4e5}"})"), false);
    EXPECT_EQ(a.Guid, QUuid(QStringLiteral("{6F1D2B3C-4A5B-4C6D-8E7F-90A1B2C3D4E5}")));
    Deserialize::FromJSon(&a, QStringLiteral(R"({"Guid":"{00fFaA09-Bb1c-4C6d-8e7F-90a1b2c3d4e5}"})"), false);
    EXPECT_EQ(a.Guid, QUuid(QStringLiteral("{00FFAA09-BB1C-4C6D-8E7F-90A1B2C3D4E5}")));
    // Each text breaks one rule: no braces, a letter that is no hex digit at either end, nothing
    // between the braces, a space before the closing brace, and a wrong character in place of a
    // dash or a digit.
    for (const char *bad : {"6f1d2b3c-4a5b-4c6d-8e7f-90a1b2c3d4e5", "{6f1d2b3c-4a5b-4c6d-8e7f-90a1b2c3d4eZ}", "{}",
                            "{gf1d2b3c-4a5b-4c6d-8e7f-90a1b2c3d4e5}", "{6f1d2b3c-4a5b-4c6d-8e7f-90a1b2c3d4e5 }",
                            "{6f1d2b3c-4a5b+4c6d-8e7f-90a1b2c3d4e5}", "{6f1d2b3c-4a5b-4c6d-8e7f-90a1b2c3d4-5}"}) {
        TJsonDocument doc;
        doc.Parse((std::string(R"({"NGuid":")") + bad + "\"}").c_str());
        try {
            Deserialize::DoProcessJSon(&a, doc, false);
            ADD_FAILURE() << bad;
        } catch (const EConvertError &e) {
            // The message quotes the refused text as it stood in the JSON. The error is an
            // EConvertError and not a cast error, since the JSON value itself is a proper string.
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid GUID value").arg(QLatin1String(bad)));
        }
    }
}

// The name in "ClassName" is matched without regard to case. An unknown or absent name falls back
// to the declared class. A registered class that does not descend from the declared one is an
// error and not a fallback.
TEST_F(SerializationTest, NestedClassResolution)
{
    struct
    {
        const char *Json;
        const char *ExpectedClass;   // nullptr: the read fails with EInvalidCast
    } cases[] = {
        {R"({"Breed":{"ClassName":"TSampleCodeEx","Code":1,"Extra":2}})", "TSampleCodeEx"},
        {R"({"Breed":{"ClassName":"TSampleCode","Code":1}})", "TSampleCode"},
        {R"({"Breed":{"ClassName":"tsamplecode","Code":1}})", "TSampleCode"},
        {R"({"Breed":{"ClassName":"TSampleNotRegistered","Code":1}})", "TSampleCode"},
        {R"({"Breed":{"Code":1}})", "TSampleCode"},
        {R"({"Breed":{"ClassName":"TSampleOther","Code":1}})", nullptr},
        {R"({"Codes":[{"ClassName":"TSampleCodeEx","Extra":3},{"ClassName":"Nope"},{}]})", "TSampleCodeEx"},
        {R"({"Codes":[{"ClassName":"TSampleOther"}]})", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Json);
        TSampleAnimal a;
        TJsonDocument doc;
        doc.Parse(c.Json);
        if (!c.ExpectedClass) {
            try {
                Deserialize::DoProcessJSon(&a, doc, false);
                ADD_FAILURE() << "no error";
            } catch (const EInvalidCast &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Invalid class typecast"));
            }
            // After the failure the member stays empty; no object of the wrong class is left
            // behind.
            EXPECT_FALSE(a.Breed);
            EXPECT_TRUE(a.Codes.empty());
            // The generic reader gives no object instead.
            EXPECT_FALSE(Deserialize::CreateFromJSon<TSampleAnimal>(QString::fromLatin1(c.Json), false));
            continue;
        }
        Deserialize::DoProcessJSon(&a, doc, false);
        // The texts fill either Breed or Codes, so a null Breed means that this case is about the
        // array.
        if (a.Breed) {
            EXPECT_EQ(a.Breed->ClassName(), QLatin1String(c.ExpectedClass));
            EXPECT_EQ(a.Breed->Code, 1);
        } else {
            // Three elements for three rules: a descendant by name, an unknown name and no name.
            // The last two become the declared class.
            ASSERT_EQ(a.Codes.size(), 3u);
            EXPECT_EQ(a.Codes[0]->ClassName(), QStringLiteral("TSampleCodeEx"));
            EXPECT_EQ(static_cast<TSampleCodeEx &>(*a.Codes[0]).Extra, QXNullable<qint32>(3));
            EXPECT_EQ(a.Codes[1]->ClassName(), QStringLiteral("TSampleCode"));
            EXPECT_EQ(a.Codes[2]->ClassName(), QStringLiteral("TSampleCode"));
        }
    }

    // An envelope of the base class holds whatever registered class the JSON names.
    auto envelope = Deserialize::CreateFromJSon<TSampleEnvelope<TSerializableObject>>(
        QStringLiteral(R"({"Data":{"ClassName":"TSampleCodeEx","Extra":1},"CheckFields":[1,2]})"), false);
    ASSERT_TRUE(envelope);
    ASSERT_TRUE(envelope->Data);
    EXPECT_EQ(envelope->Data->ClassName(), QStringLiteral("TSampleCodeEx"));
    EXPECT_EQ(envelope->CheckFields, (std::vector<qint32>{1, 2}));
}

// The registry serves the whole process, so TSampleCode is registered again at the end. Should an
// ASSERT leave the test early, the next SetUp does it.
TEST_F(SerializationTest, UnregisteredDeclaredClassIsNotInTheClassCache)
{
    TRttiCacheList::UnregisterClass(TSampleCode::StaticClassInfo());
    struct
    {
        // The message quotes the name from the JSON, not the declared class, and so has an empty
        // name when the object gives none. With TSampleCode registered, the same texts are read
        // without error.
        const char *Json, *Message;
    } cases[] = {
        {R"({"Breed":{"ClassName":"TSampleCode"}})", "Class \"TSampleCode\" not in class cache"},
        {R"({"Breed":{"ClassName":"Unknown"}})", "Class \"Unknown\" not in class cache"},
        {R"({"Breed":{}})", "Class \"\" not in class cache"},
    };
    for (const auto &c : cases) {
        TSampleAnimal a;
        TJsonDocument doc;
        doc.Parse(c.Json);
        try {
            Deserialize::DoProcessJSon(&a, doc, false);
            ADD_FAILURE() << c.Json;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
        }
    }
    // Array elements fall back to the declared class without the registry.
    TSampleAnimal a;
    Deserialize::FromJSon(&a, QStringLiteral(R"({"Codes":[{"ClassName":"TSampleCode","Code":4}]})"), false);
    ASSERT_EQ(a.Codes.size(), 1u);
    EXPECT_EQ(a.Codes[0]->Code, 4);
    RegisterSerializableClass<TSampleCode>();
}

// CreateFromJSon gives a null pointer for a text that holds no object, for malformed JSON and also
// for a value that cannot be converted. The caller cannot tell these cases apart while parse
// errors are ignored.
TEST_F(SerializationTest, ObjectReaderFailureModes)
{
    struct
    {
        const char *Text;
        bool GivesObject;
    } cases[] = {
        {"null", false}, {"NULL", false}, {"", false},   {"  \r\n", false}, {"[1]", false},
        {"[]", false},   {"{", false},    {"42", false}, {"\"x\"", false},  {R"({"Code":1} x)", false},
        {R"({"Born":"2020-02-30"})", false},   // an impossible date while filling
        {R"({"Count":"x"})", false},
        {"{}", true},
        {R"({"ClassName":"TSampleOther","Count":3})", true},   // the top-level class name is not consulted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        auto a = Deserialize::CreateFromJSon<TSampleAnimal>(QString::fromLatin1(c.Text), false);
        EXPECT_EQ(bool(a), c.GivesObject);
    }
    auto reset = Deserialize::CreateFromJSon<TSampleAnimal>(QStringLiteral("{}"), false);
    EXPECT_EQ(reset->ClassName(), QStringLiteral("TSampleAnimal"));
    auto named = Deserialize::CreateFromJSon<TSampleAnimal>(QStringLiteral(R"({"ClassName":"TSampleOther","Count":3})"), false);
    // The object is still filled as a TSampleAnimal: Count is 3 although the JSON names another
    // class.
    EXPECT_EQ(named->Count, 3);

    // The cast picks the overload that takes a parsed value; a null pointer gives no object.
    EXPECT_FALSE(Deserialize::CreateFromJSon<TSampleAnimal>(static_cast<const TJsonValue *>(nullptr), false));

    // Deep nesting is no danger to the stack.
    const QString deep = QString(200000, QLatin1Char('[')) + QString(200000, QLatin1Char(']'));
    EXPECT_FALSE(Deserialize::CreateFromJSon<TSampleAnimal>(deep, false));
    // This text is valid JSON, so parsing succeeds. The error comes from the outer array's only
    // element, which is an array and not an object.
    EXPECT_THROW(Deserialize::CreateListFromJSon<TSampleCode>(deep), EJsonCastError);

    // Parse errors propagate only when they are not ignored; other values still give nothing.
    JsonIgnoreParseErrors = false;
    EXPECT_THROW(Deserialize::CreateFromJSon<TSampleAnimal>(QStringLiteral("{"), false), EJsonParserError);
    // A value of the wrong kind gives no object even now, while the list reader and FromJSon both
    // throw for one under this setting.
    EXPECT_FALSE(Deserialize::CreateFromJSon<TSampleAnimal>(QStringLiteral("[1]"), false));
    EXPECT_FALSE(Deserialize::CreateFromJSon<TSampleAnimal>(QStringLiteral("null"), false));
}

// A null result means that the text held no list, while "[]" gives a list that exists and is
// empty. Callers have to test the pointer before they use the size.
TEST_F(SerializationTest, ListReaderFailureModes)
{
    EXPECT_FALSE(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("null")));
    EXPECT_FALSE(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("Null")));
    EXPECT_FALSE(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("")));
    EXPECT_FALSE(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral(" ")));
    EXPECT_FALSE(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("[")));
    EXPECT_FALSE(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("{}")));

    IList<TSampleCode> empty = Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("[]"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    IList<TSampleCode> withNull;
    // This overload puts the list into its second argument.
    Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral(R"([null,{"ClassName":"TSampleCodeEx","Code":2}])"), withNull);
    ASSERT_TRUE(withNull);
    ASSERT_EQ(withNull->size(), 2u);
    // A null element becomes a new object with default values, so positions in the list still
    // match those in the JSON.
    EXPECT_EQ((*withNull)[0]->Code, 0);
    EXPECT_EQ((*withNull)[1]->Code, 2);
    EXPECT_EQ((*withNull)[1]->ClassName(), QStringLiteral("TSampleCode"));   // always a T

    // Element failures reach the caller.
    EXPECT_THROW(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("[1]")), EJsonCastError);
    EXPECT_THROW(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral(R"([{"Code":1},"x"])")), EJsonCastError);
    EXPECT_THROW(Deserialize::CreateListFromJSon<TSampleAnimal>(QStringLiteral(R"([{"Born":"2020-02-30"}])")),
                 EConvertError);

    JsonIgnoreParseErrors = false;
    EXPECT_THROW(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("[")), EJsonParserError);
    // The same text gave a null list above; with parse errors no longer ignored it throws. The
    // text null still counts as no list.
    EXPECT_THROW(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("{}")), EJsonCastError);
    EXPECT_FALSE(Deserialize::CreateListFromJSon<TSampleCode>(QStringLiteral("null")));
}

// The read is told to reset missing members, so a text processed as an empty object would set Code
// to 0. That it stays 5 shows that the object was not touched.
TEST_F(SerializationTest, TextFromJSonFailureModes)
{
    TSampleCode code;
    code.Code = 5;
    for (const char *text : {"NULL", "null", "[1]", "{", "", "17"}) {
        Deserialize::FromJSon(&code, QString::fromLatin1(text), false);
        EXPECT_EQ(code.Code, 5) << text;
    }
    JsonIgnoreParseErrors = false;
    EXPECT_THROW(Deserialize::FromJSon(&code, QStringLiteral("{"), false), EJsonParserError);
    // FromJSon reports a value of the wrong kind as EInvalidCast, where the list reader throws
    // EJsonCastError.
    EXPECT_THROW(Deserialize::FromJSon(&code, QStringLiteral("[1]"), false), EInvalidCast);
    // The word null is accepted in any mix of cases and is no parse error, even under this
    // setting.
    EXPECT_NO_THROW(Deserialize::FromJSon(&code, QStringLiteral("NuLL"), false));
    EXPECT_EQ(code.Code, 5);
    Deserialize::FromJSon(&code, QStringLiteral(R"({"Code":6})"), false);
    EXPECT_EQ(code.Code, 6);
}

// Hooks run on the object passed in, or on each object created for a list, but not on nested ones:
// the child is filled and logs nothing.
TEST_F(SerializationTest, HooksRunOnlyOnTheObjectGiven)
{
    TSampleHooked object;
    object.Name = QStringLiteral("top");
    Deserialize::FromJSon(&object, QStringLiteral(R"({"Name":"top","Child":{"Name":"child"}})"), false);
    ASSERT_TRUE(object.Child);
    EXPECT_EQ(object.Child->Name, QStringLiteral("child"));
    // Before runs before the members are filled (the name is still the old one there).
    EXPECT_EQ(TSampleHooked::Log(), QStringList({QStringLiteral("BeforeDeserialize top"), QStringLiteral("AfterDeserialize top")}));

    TSampleHooked::Log().clear();
    auto created = Deserialize::CreateFromJSon<TSampleHooked>(QStringLiteral(R"({"Name":"n"})"), false);
    // A new object has no name yet when the first hook runs, hence the empty name after
    // "BeforeDeserialize".
    EXPECT_EQ(TSampleHooked::Log(), QStringList({QStringLiteral("BeforeDeserialize "), QStringLiteral("AfterDeserialize n")}));

    TSampleHooked::Log().clear();
    auto list = Deserialize::CreateListFromJSon<TSampleHooked>(QStringLiteral(R"([{"Name":"a"},null,{"Name":"b"}])"));
    ASSERT_TRUE(list);
    // The null element between the two objects gets no hook calls, so three elements leave four
    // entries.
    EXPECT_EQ(TSampleHooked::Log(), QStringList({QStringLiteral("BeforeDeserialize "), QStringLiteral("AfterDeserialize a"),
                                                 QStringLiteral("BeforeDeserialize "), QStringLiteral("AfterDeserialize b")}));

    // DoProcessJSon runs none.
    TSampleHooked::Log().clear();
    TJsonDocument doc;
    doc.Parse(R"({"Name":"x"})");
    Deserialize::DoProcessJSon(&object, doc, false);
    EXPECT_TRUE(TSampleHooked::Log().isEmpty());
    // The JSON has no "Child", and the read resets missing members, so the child from the first
    // read is gone.
    EXPECT_FALSE(object.Child);
}

// Base64 text is broken with CR LF after every 76 characters. 200 bytes make 67 groups of three,
// the last one padded, and so 67 * 4 = 268 characters.
TEST_F(SerializationTest, StreamBase64Lines)
{
    TSerializableStream stream;
    QByteArray bytes(200, 'x');
    stream.SetData(bytes);
    // Moved off the start to show that GetForJson encodes all the data, not just the rest from
    // this position, and leaves the position at 0.
    stream.SetPosition(10);
    const QString text = stream.GetForJson();
    EXPECT_EQ(stream.Position(), 0);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);   // 268 characters: 76 + 76 + 76 + 40
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[3].size(), 268 - 3 * 76);
    EXPECT_EQ(lines.join(QString()), QString::fromLatin1(bytes.toBase64()));
    // The text does contain line breaks, so this checks that none follows the last line.
    EXPECT_FALSE(text.contains(QLatin1Char('\n')) && text.endsWith(QLatin1Char('\n')));

    TSerializableStream back;
    // The decoder has to accept the line breaks that GetForJson put in.
    back.SetFromJson(text);
    EXPECT_EQ(back.Data(), bytes);
    EXPECT_EQ(back.Position(), 0);

    TSerializableStream small;
    small.SetData(QByteArray("abc"));
    // Three bytes make one group of four characters, with no padding and no line break.
    EXPECT_EQ(small.GetForJson(), QStringLiteral("YWJj"));
}
