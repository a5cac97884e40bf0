// The JSON form written by Serialize: class names, member order, left-out members,
// GUIDs, numbers and the three date behaviours.

#include "SerializationFixture.h"

#include <QTimeZone>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Compares the text that the Serialize and JsonUtils writers give with expected literals, and for
// strings with what RapidJSON's own writer gives. Small builders make the sample objects; most
// tests run a table of cases in a loop, and some read the text back through Deserialize, so a form
// that looks right but loses a value fails too. Date behaviour and compact output are global
// settings that the writers consult, so the exact texts hold only while output is compact and,
// unless a test says otherwise, dates carry no zone. The offsets expected in date texts, +01:00 in
// winter and +02:00 in summer, also need the matching local zone.
std::unique_ptr<TSampleCode> Code(qint32 ACode, const char *ADescription = nullptr)
{
    auto code = std::make_unique<TSampleCode>();
    code->Code = ACode;
    // A null pointer leaves Description null, so the member is missing from the text; an empty
    // string would set it and be written as "".
    if (ADescription)
        code->Description = QString::fromUtf8(ADescription);
    return code;
}

// Each value here appears literally in the "every kind set" case of WritesTheExpectedJsonTexts, so
// a change here needs the same change there. The caller owns the result and gets a new object on
// each call.
std::unique_ptr<TSampleAnimal> FilledAnimal()
{
    auto a = std::make_unique<TSampleAnimal>();
    a->AnimalID = qint64(7);
    a->Count = 3;
    // Too large for 32 bits, so a writer that narrowed the value on its way would give another
    // number.
    a->Big = 9000000000LL;
    a->Name = QStringLiteral("Bella \"B\"");
    a->Weight = 0.1;
    // The raw value counts ten-thousandths: 123456 is written as 12.3456, and 15000 in NPrice
    // below as 1.5, without trailing zeros.
    a->Price = Currency::FromRaw(123456);
    // The last argument is milliseconds, which are written as a plain number without padding: 5
    // gives ".5", 50 in NBorn gives ".50" and 999 gives ".999".
    a->Born = MakeDateTime(2020, 3, 5, 7, 8, 9, 5);
    // Day and At are both built from the full date-time, yet the text shows only "2020-03-05" for
    // the one and "07:08:09.5" for the other.
    a->Day = TDate(a->Born.Value);
    a->At = TTime(a->Born.Value);
    a->Alive = true;
    // Enumerations are written as their number: skHeifer is 1 and skBull is 2, here and in Kinds.
    // Reordering the enumeration would change the text.
    a->Kind = TSampleKind::skBull;
    // Given in lower case, but expected in the text in upper case and with its braces.
    a->Guid = QUuid(QStringLiteral("{6f1d2b3c-4a5b-4c6d-8e7f-90a1b2c3d4e5}"));
    a->Tags = {QStringLiteral("x"), QString::fromUtf8("\xc3\xbf\xc3\xa9")};
    a->Numbers = {1, -2};
    a->BigNumbers = {9000000000LL};
    a->Kinds = {TSampleKind::skHeifer, TSampleKind::skBull};
    a->Weights = {1.5, 2};
    a->Moments = {MakeDateTime(2021, 1, 2)};
    a->Breed = Code(5, "Holstein");
    a->Codes.push_back(Code(1));
    // A descendant in a list of TSampleCode: its element must carry the name of its real class and
    // its own member Extra, not just what the list's element type knows.
    auto extra = std::make_unique<TSampleCodeEx>();
    extra->Code = 2;
    extra->Extra = 9;
    a->Codes.push_back(std::move(extra));
    a->Photo = std::make_unique<TSerializableStream>();
    // The bytes are written as Base64 text, so "abc" becomes "YWJj".
    a->Photo->SetData(QByteArray("abc"));
    // Empty, zero and false count as set in a nullable member. NName, NCount and NAlive must
    // therefore appear in the text, where a null would be left out.
    a->NName = QString();
    a->NBig = qint64(-1);
    a->NCount = 0;
    a->NWeight = 2.5;
    a->NPrice = Currency::FromRaw(15000);
    a->NGuid = QUuid(QStringLiteral("{00000000-0000-0000-0000-0000000000ab}"));
    a->NBorn = MakeDateTime(2020, 7, 1, 12, 0, 0, 50);
    a->NDay = TDate(MakeDateTime(2020, 7, 1).Value);
    // 1899-12-30 is day zero, so the value is only a fraction of a day, here one millisecond short
    // of midnight.
    a->NAt = TTime(MakeDateTime(1899, 12, 30, 23, 59, 59, 999).Value);
    a->NAlive = false;
    // This is the value that reaches the text: "2020-01-01" is expected once, and the parent's
    // 1999 date not at all.
    a->MCDate = TDate(MakeDateTime(2020, 1, 1).Value);
    a->TSampleRecord::MCDate = TDate(MakeDateTime(1999, 1, 1).Value);   // the parent's member, same key
    a->Created = MakeDateTime(2019, 12, 31, 23, 59, 59, 999);
    return a;
}

struct JsonCase
{
    const char *Name;
    // A factory rather than an object, so that each object is made inside the loop under its own
    // trace. Every lambda's more specific pointer converts to the base class, which lets one table
    // hold different classes.
    std::function<std::unique_ptr<TSerializableObject>()> Make;
    // UTF-8, since it is decoded with fromUtf8 before the comparison.
    const char *Expected;
};

// A sample object holding only AText, as RapidJSON's own writer writes it.
QByteArray RapidJsonOfSampleText(const QString &AText)
{
    const QByteArray utf8 = AText.toUtf8();
    rapidjson::StringBuffer expected;
    rapidjson::Writer<rapidjson::StringBuffer> writer(expected);
    writer.StartObject();
    writer.Key("ClassName");
    writer.String("TSampleOther");
    writer.Key("Text");
    // The length is passed because the text may hold a NUL. Without it RapidJSON would stop at the
    // first one, and a text starting with U+0000 would come out empty.
    writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
    writer.EndObject();
    return QByteArray(expected.GetString(), qsizetype(expected.GetSize()));
}

} // namespace

TEST_F(SerializationTest, WritesTheExpectedJsonTexts)
{
    // The expected texts are raw literals except for the Tags line, which needs its \x escapes
    // turned into bytes; a raw literal would keep the backslashes as characters.
    const JsonCase cases[] = {
        {"empty code: class name first, a plain integer always, a null left out",
         [] { return std::make_unique<TSampleCode>(); }, R"({"ClassName":"TSampleCode","Code":0})"},
        {"a set but empty nullable text is written",
         [] {
             // Code(5) leaves Description null. Assigning even a null QString sets the nullable,
             // and that alone decides that the member is written.
             auto c = Code(5);
             c->Description = QString();
             return c;
         },
         R"({"ClassName":"TSampleCode","Code":5,"Description":""})"},
        {"descendant: own members before the parent's",
         [] {
             auto c = std::make_unique<TSampleCodeEx>();
             c->Code = 1;
             c->Extra = -4;
             return c;
         },
         R"({"ClassName":"TSampleCodeEx","Extra":-4,"Code":1})"},
        {"empty animal: plain members always, nullables, empty arrays and nil objects left out",
         [] { return std::make_unique<TSampleAnimal>(); },
         R"({"ClassName":"TSampleAnimal","Count":0,"Big":0,"Name":"","Weight":0,"Price":0,)"
         R"("Born":"1899-12-30T00:00:00.0","Day":"1899-12-30","At":"00:00:00.0","Alive":false,"Kind":0,)"
         R"("Guid":"{00000000-0000-0000-0000-000000000000}"})"},
        {"every kind set; nested objects and elements carry their class; repeated key written once",
         [] { return FilledAnimal(); },
         R"({"ClassName":"TSampleAnimal","AnimalID":7,"Count":3,"Big":9000000000,"Name":"Bella \"B\"",)"
         R"("Weight":0.1,"Price":12.3456,"Born":"2020-03-05T07:08:09.5","Day":"2020-03-05","At":"07:08:09.5",)"
         R"("Alive":true,"Kind":2,"Guid":"{6F1D2B3C-4A5B-4C6D-8E7F-90A1B2C3D4E5}",)"
         "\"Tags\":[\"x\",\"\xc3\xbf\xc3\xa9\"],"
         R"("Numbers":[1,-2],"BigNumbers":[9000000000],"Kinds":[1,2],"Weights":[1.5,2],)"
         R"("Moments":["2021-01-02T00:00:00.0"],)"
         R"("Breed":{"ClassName":"TSampleCode","Code":5,"Description":"Holstein"},)"
         R"("Codes":[{"ClassName":"TSampleCode","Code":1},{"ClassName":"TSampleCodeEx","Extra":9,"Code":2}],)"
         R"("Photo":"YWJj","NName":"","NBig":-1,"NCount":0,"NWeight":2.5,"NPrice":1.5,)"
         R"("NGuid":"{00000000-0000-0000-0000-0000000000AB}","NBorn":"2020-07-01T12:00:00.50",)"
         R"("NDay":"2020-07-01","NAt":"23:59:59.999","NAlive":false,"MCDate":"2020-01-01",)"
         R"("Created":"2019-12-31T23:59:59.999"})"},
        {"generic envelope named after its argument's unit; private members",
         [] {
             // All three members are filled here. The next case leaves them unset, and only
             // Message remains in its text, because it is a plain string while a nil Data and an
             // empty CheckFields are left out.
             auto e = std::make_unique<TSampleEnvelope<TSampleCode>>();
             e->SetMessage(QStringLiteral("ok"));
             e->Data = Code(3);
             e->CheckFields = {4};
             return e;
         },
         R"({"ClassName":"TSampleEnvelope<uSampleObjects.TSampleCode>","Message":"ok",)"
         R"("Data":{"ClassName":"TSampleCode","Code":3},"CheckFields":[4]})"},
        {"envelope of the base class",
         [] { return std::make_unique<TSampleEnvelope<TSerializableObject>>(); },
         R"({"ClassName":"TSampleEnvelope<uSOClasses.TSerializableObject>","Message":""})"},
        {"control characters and quotes escaped",
         [] {
             auto o = std::make_unique<TSampleOther>();
             // The slash at the end is expected unchanged, although JSON would also allow it to be
             // escaped.
             o->Text = QStringLiteral("a\\b\n\t\"c\"/");
             return o;
         },
         R"({"ClassName":"TSampleOther","Text":"a\\b\n\t\"c\"/"})"},
    };
    for (const JsonCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TSerializableObject> object = c.Make();
        EXPECT_EQ(Json(*object), QString::fromUtf8(c.Expected));
        // The tree form prints to the same text.
        const TJsonDocument tree = Serialize::ToJsonObject(*object, true, false);
        EXPECT_EQ(QString::fromUtf8(Serialize::PrintJson(tree)), QString::fromUtf8(c.Expected));
    }
}

// Strings are copied in runs between the characters that need escaping: the text must be
// the one RapidJSON's own writer gives, for every ASCII character, NUL and non-ASCII text.
TEST_F(SerializationTest, StringsAreEscapedAsRapidJsonEscapesThem)
{
    QString all;
    for (char16_t c = 0; c < 0x80; ++c)
        all += QChar(c);
    // Besides plain and empty text this covers characters of two and four UTF-8 bytes,
    // neighbouring escapes with no run between them, and an escape at the very start.
    const QString texts[] = {all, QStringLiteral("plain"), QString(), QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xf0\x9f\x90\x84\n"),
                             QStringLiteral("\"\"\\\\"), QString(1, QChar(u'\x1f')) + QStringLiteral("x")};
    for (const QString &text : texts) {
        TSampleOther o;
        o.Text = text;
        EXPECT_EQ(Serialize::ToJsonUtf8(&o), RapidJsonOfSampleText(text)) << text.toStdString();
    }
}

// Long runs are copied several bytes at a time: a character to escape at any place of a
// text of any length still comes out as RapidJSON writes it.
TEST_F(SerializationTest, CharactersToEscapeAnywhereInLongTexts)
{
    // Not all of these are escaped: U+007F and the two-byte é must pass unchanged, so a scan that
    // stops at too many characters fails as well as one that misses some. The é also makes the
    // UTF-8 text one byte longer than the character count.
    const QString specials[] = {QString(1, QChar(u'\0')), QStringLiteral("\x1f"), QStringLiteral("\""), QStringLiteral("\\"),
                                QStringLiteral("\x7f"), QStringLiteral("\u00e9"), QStringLiteral("\n")};
    // Lengths 1 to 40 give 820 places, and with seven characters 5740 texts. That covers a special
    // character before, at and after the edge of a block, and in the remainder too short to fill
    // one.
    for (int length = 1; length <= 40; ++length) {
        for (int at = 0; at < length; ++at) {
            for (const QString &special : specials) {
                QString text;
                // The filler runs through the alphabet, so bytes copied twice, skipped or put in
                // the wrong place change the text; a single repeated letter would hide some of
                // that.
                for (int i = 0; i < length; ++i)
                    text += i == at ? special : QString(1, QChar(u'a' + i % 26));
                TSampleOther o;
                o.Text = text;
                ASSERT_EQ(Serialize::ToJsonUtf8(&o), RapidJsonOfSampleText(text)) << length << " " << at;
            }
        }
    }
}

TEST_F(SerializationTest, ToJsonOfNilIsEmpty)
{
    // A nil object gives no text at all, not the JSON word null.
    EXPECT_EQ(Serialize::ToJson(nullptr), QString());
}

TEST_F(SerializationTest, NumbersAreShortestRoundTripTexts)
{
    // Whole numbers get no ".0" but negative zero keeps its sign and is "-0.0"; 1e21 is written
    // with an exponent. 123456789012345678 has no exact double, and the nearest one is written as
    // 123456789012345680.
    struct
    {
        double Value;
        const char *Text;
    } cases[] = {{0.1, "0.1"},     {1.0 / 3, "0.3333333333333333"}, {-0.0, "-0.0"},  {1e21, "1e+21"},
                 {123456789012345678.0, "123456789012345680"}, {5e-324, "5e-324"}, {2.5, "2.5"}};
    for (const auto &c : cases) {
        TSampleAnimal a;
        a.Weight = c.Value;
        const TJsonDocument tree = Serialize::ToJsonObject(a, true, false);
        const QByteArray text = Serialize::ToJsonUtf8(&a);
        // The comma marks the end of the number, so that "0.1" does not also match a longer text
        // such as 0.10000000000000001. It relies on Price, a plain member that is always written,
        // following Weight.
        EXPECT_TRUE(text.contains(QByteArray("\"Weight\":") + c.Text + ",")) << text.constData();
        // Reads back exactly.
        auto back = Deserialize::CreateFromJSonUtf8<TSampleAnimal>(text, false);
        ASSERT_TRUE(back);
        // Compares the bits, since == would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&back->Weight, &c.Value, sizeof(double)), 0) << c.Text;
    }
}

TEST_F(SerializationTest, NaNAndInfinityFailTheWrite)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        TSampleAnimal a;
        // JSON has no form for these values, so the write must fail rather than give a text that
        // no reader accepts.
        a.NWeight = bad;
        try {
            Serialize::ToJson(&a);
            FAIL() << "no error";
        } catch (const EJsonException &e) {
            // The message must name the member, in quotes, so that the bad value can be found in a
            // large object. It must mention NaN for the infinities too, as the same check runs for
            // all three values.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"NWeight\""))) << qPrintable(e.Message());
            EXPECT_TRUE(e.Message().contains(QStringLiteral("NaN"))) << qPrintable(e.Message());
        }
        // The same value inside an array, written through the tree form this time, so both ways of
        // writing are shown to refuse it.
        TSampleAnimal b;
        b.Weights = {1, bad};
        EXPECT_THROW(Serialize::ToJsonObject(b, true, false), EJsonException);
    }
}

TEST_F(SerializationTest, NilArrayElementFailsTheWrite)
{
    TSampleAnimal a;
    a.Codes.push_back(Code(1));
    // A nil member is simply left out, but a nil element raises an error instead of being dropped
    // or written as null.
    a.Codes.push_back(nullptr);
    EXPECT_THROW(Serialize::ToJson(&a), EJsonException);
}

namespace {
// One row of the table below: Format selects date, time or both, Behavior how the zone is shown.
// Under dtbNormalAsUTC even dtfDate gives a full date-time.
struct DateCase
{
    TDateTime Value;
    TJsonDateTimeFormat Format;
    TJsonDateTimeBehavior Behavior;
    const char *Expected;
};
} // namespace

TEST_F(SerializationTest, DateTimeTextsInEachBehaviour)
{
    // The same clock time on both sides of the summer time change: 07:08:09 is 06:08:09 in UTC in
    // March, one hour back, and 05:08:09 in July, two hours back.
    const TDateTime winter = MakeDateTime(2020, 3, 5, 7, 8, 9, 5);
    const TDateTime summer = MakeDateTime(2020, 7, 5, 7, 8, 9, 5);
    // A date alone under dtbNormalAsUTC is its local midnight converted, so 5 March becomes 23:00
    // on 4 March. The day in the text differs from the local day, and only the time and the Z
    // allow a reader to get it back.
    const DateCase cases[] = {
        {winter, dtfDateTime, dtbNoTZ, "2020-03-05T07:08:09.5"},
        {winter, dtfDate, dtbNoTZ, "2020-03-05"},
        {winter, dtfTime, dtbNoTZ, "07:08:09.5"},
        {winter, dtfDateTime, dtbNormal, "2020-03-05T07:08:09.5+01:00"},
        {summer, dtfDateTime, dtbNormal, "2020-07-05T07:08:09.5+02:00"},
        {winter, dtfDate, dtbNormal, "2020-03-05"},
        {winter, dtfDateTime, dtbNormalAsUTC, "2020-03-05T06:08:09.5Z"},
        {summer, dtfDateTime, dtbNormalAsUTC, "2020-07-05T05:08:09.5Z"},
        {MakeDateTime(2020, 3, 5), dtfDate, dtbNormalAsUTC, "2020-03-04T23:00:00.0Z"},
        {MakeDateTime(2020, 3, 5, 0, 0, 0, 50), dtfDateTime, dtbNoTZ, "2020-03-05T00:00:00.50"},
        {MakeDateTime(2020, 3, 5, 0, 0, 0, 500), dtfDateTime, dtbNoTZ, "2020-03-05T00:00:00.500"},
        {MakeDateTime(905, 1, 2, 3, 4, 5), dtfDateTime, dtbNoTZ, "0905-01-02T03:04:05.0"},
        // Split into milliseconds by rounding: 4.6 ms is 5 ms, 23:59:59.9996 the next midnight.
        {TDateTime(MakeDateTime(2020, 3, 5, 7, 8, 9).Value + 4.6 / 86400000.0), dtfDateTime, dtbNoTZ,
         "2020-03-05T07:08:09.5"},
        {TDateTime(MakeDateTime(2020, 3, 5, 23, 59, 59, 999).Value + 0.6 / 86400000.0), dtfDateTime, dtbNoTZ,
         "2020-03-06T00:00:00.0"},
        // The hour repeated in autumn takes its first occurrence; an hour skipped in spring
        // cannot be converted: no offset, and the local value for UTC.
        {MakeDateTime(2021, 10, 31, 2, 30), dtfDateTime, dtbNormalAsUTC, "2021-10-31T00:30:00.0Z"},
        {MakeDateTime(2021, 10, 31, 2, 30), dtfDateTime, dtbNormal, "2021-10-31T02:30:00.0+02:00"},
        {MakeDateTime(2021, 10, 31, 3, 30), dtfDateTime, dtbNormal, "2021-10-31T03:30:00.0+01:00"},
        {MakeDateTime(2020, 3, 29, 2, 30), dtfDateTime, dtbNormal, "2020-03-29T02:30:00.0"},
        {MakeDateTime(2020, 3, 29, 2, 30), dtfDateTime, dtbNormalAsUTC, "2020-03-29T02:30:00.0Z"},
        {MakeDateTime(2020, 3, 29, 3, 30), dtfDateTime, dtbNormalAsUTC, "2020-03-29T01:30:00.0Z"},
        // dtbUseGlobal takes the setting (dtbNoTZ in these tests).
        {winter, dtfDateTime, dtbUseGlobal, "2020-03-05T07:08:09.5"},
        // The platform's negative day numbers: the fraction counts forward from the date.
        {TDateTime(-1.25), dtfDateTime, dtbNoTZ, "1899-12-29T06:00:00.0"},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(JsonUtils::DateTimeToJSON(c.Value, c.Format, c.Behavior), QString::fromLatin1(c.Expected));
    }
}

TEST_F(SerializationTest, TimeAloneUnderNormalCarriesTodaysOffset)
{
    // A time alone has no date: it carries the offset its zone has today.
    const int seconds = QTimeZone("Europe/Amsterdam").offsetFromUtc(QDateTime::currentDateTimeUtc());
    const int minutes = seconds / 60;
    // Builds the expected offset from whole minutes: 120 gives "+02:00" and -90 would give
    // "-01:30". The sign is written once, so hours and minutes are both taken from the absolute
    // value; zero is "Z".
    const QString suffix = minutes == 0 ? QStringLiteral("Z")
                                        : QStringLiteral("%1%2:%3")
                                              .arg(QChar(minutes < 0 ? u'-' : u'+'))
                                              .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
                                              .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
    const TDateTime value = MakeDateTime(2020, 3, 5, 7, 8, 9, 5);
    // Taking off the whole days leaves only the fraction of the day, so the March date of the
    // value cannot influence the offset.
    const QString text = JsonUtils::DateTimeToJSON(TDateTime(value.Value - std::trunc(value.Value)), dtfTime, dtbNormal);
    EXPECT_EQ(text, QStringLiteral("07:08:09.5") + suffix);
    // Whatever the zone's history, the time reads back to the millisecond.
    EXPECT_NEAR(JsonUtils::JSONToDateTime(text, dtfTime).Value, value.Value - std::trunc(value.Value), 0.5 / 86400000.0);
    // A date-time of the local-mean-time era goes without offset and reads back exactly too.
    const TDateTime old = MakeDateTime(1900, 6, 1, 12, 0, 0, 0);
    const QString oldText = JsonUtils::DateTimeToJSON(old, dtfDateTime, dtbNormal);
    EXPECT_EQ(oldText, QStringLiteral("1900-06-01T12:00:00.0"));
    // Times are fractions of a day, so the tolerance of 0.5 / 86400000 is half a millisecond.
    EXPECT_NEAR(JsonUtils::JSONToDateTime(oldText, dtfDateTime).Value, old.Value, 0.5 / 86400000.0);
}

TEST_F(SerializationTest, MembersFollowTheGlobalBehaviour)
{
    TSampleAnimal a;
    a.NBorn = MakeDateTime(2020, 3, 5, 7, 8, 9, 5);
    a.NDay = TDate(a.NBorn.Value().Value);
    a.NAt = TTime(a.NBorn.Value().Value);
    // Only the texts of NBorn and NDay are listed. The text of NAt under dtbNormal depends on the
    // offset of the day the test runs, so that member is checked only by reading it back.
    struct
    {
        TJsonDateTimeBehavior Behavior;
        const char *Born, *Day;
    } cases[] = {
        {dtbNoTZ, R"("NBorn":"2020-03-05T07:08:09.5")", R"("NDay":"2020-03-05")"},
        {dtbNormal, R"("NBorn":"2020-03-05T07:08:09.5+01:00")", R"("NDay":"2020-03-05")"},
        {dtbNormalAsUTC, R"("NBorn":"2020-03-05T06:08:09.5Z")", R"("NDay":"2020-03-04T23:00:00.0Z")"},
    };
    for (const auto &c : cases) {
        // The writer and the reader below both run under this setting, so it has to be set before
        // the object is written.
        JsonDefaultDateTimeBehavior = c.Behavior;
        const QString text = Json(a);
        EXPECT_TRUE(text.contains(QLatin1String(c.Born))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QLatin1String(c.Day))) << qPrintable(text);
        // Each behaviour reads back to the same values.
        auto back = Deserialize::CreateFromJSon<TSampleAnimal>(text, false);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->NBorn, a.NBorn);
        // NDay was given a time of day as well, but only its date is written, so what comes back
        // is the whole day.
        EXPECT_EQ(back->NDay, TDate(std::trunc(a.NBorn.Value().Value)));
        // The time comes back without its day, so it is compared with the fraction alone. The
        // tolerance of 1e-9 day is about 0.09 ms, below the one millisecond the text can express.
        EXPECT_NEAR(back->NAt.Value().Value, a.NAt.Value().Value - std::trunc(a.NAt.Value().Value), 1e-9);
    }
}

TEST_F(SerializationTest, ListAndArrayWriters)
{
    TObjectList<TSampleCode> list;
    list.push_back(Code(1, "a"));
    // Its Extra stays null and is left out of the text, while the plain Code is written as 0.
    list.push_back(std::make_unique<TSampleCodeEx>());
    EXPECT_EQ(Serialize::ListToJson(list, true, false),
              QStringLiteral(R"([{"ClassName":"TSampleCode","Code":1,"Description":"a"},)"
                             R"({"ClassName":"TSampleCodeEx","Code":0}])"));
    const TJsonDocument array = Serialize::ToJsonArray(list, true, false);
    ASSERT_TRUE(array.IsArray());
    ASSERT_EQ(array.Size(), 2u);
    EXPECT_STREQ(array[1]["ClassName"].GetString(), "TSampleCodeEx");

    // The shared list form must give the same text as the plain list above.
    IList<TSampleCode> shared = std::make_shared<TObjectList<TSampleCode>>();
    shared->push_back(Code(2));
    EXPECT_EQ(Serialize::ListToJson(shared, true, false), QStringLiteral(R"([{"ClassName":"TSampleCode","Code":2}])"));
    // An empty list is still a valid array, unlike a nil object, which gives an empty text.
    EXPECT_EQ(Serialize::ListToJson(TObjectList<TSampleCode>(), true, false), QStringLiteral("[]"));
}

TEST_F(SerializationTest, AfterSerializeHookChangesTheWrittenNode)
{
    TSampleHooked parent;
    parent.Name = QStringLiteral("p");
    parent.Child = std::make_unique<TSampleHooked>();
    parent.Child->Name = QStringLiteral("c");
    // The test never sets Written: the after hook adds it to the finished node, so it stands last,
    // behind Child. The child's node is already complete, its own Written included, when the
    // parent's hook runs.
    EXPECT_EQ(Json(parent), QStringLiteral(R"({"ClassName":"TSampleHooked","Name":"p",)"
                                           R"("Child":{"ClassName":"TSampleHooked","Name":"c","Written":true},)"
                                           R"("Written":true})"));
    // The hooks nest: the child's pair runs between the parent's two. The log is shared by the
    // class and compared as a whole, so the object must be written exactly once before this line.
    EXPECT_EQ(TSampleHooked::Log(), QStringList({QStringLiteral("BeforeSerialize p"), QStringLiteral("BeforeSerialize c"),
                                                 QStringLiteral("AfterSerialize c"), QStringLiteral("AfterSerialize p")}));
}

TEST_F(SerializationTest, NonCompactOutputIsIndented)
{
    // A global setting that the writer reads, so it must be changed before Json is called.
    JsonCompactOutput = false;
    TSampleCode code;
    const QString text = Json(code);
    EXPECT_TRUE(text.contains(QLatin1Char('\n')));
    // The added white space must not disturb the reader, which has to return an object from the
    // indented text.
    auto back = Deserialize::CreateFromJSon<TSampleCode>(text, false);
    ASSERT_TRUE(back);
}
