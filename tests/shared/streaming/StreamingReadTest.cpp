// The readers take the text straight into the objects; whatever order the keys come in,
// and whatever the text holds, they give what reading through the JSON tree gives.

#include "../serialization/SerializationFixture.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <random>

namespace {

TJsonDocument ParseTree(const QByteArray &AText)
{
    TJsonDocument document;
    document.Parse(AText.constData(), size_t(AText.size()));
    return document;
}

// The members of every object in reverse order (ClassName last), or shuffled.
void Reorder(TJsonValue &AValue, std::mt19937 *AShuffle)
{
    if (AValue.IsArray()) {
        for (TJsonValue &element : AValue.GetArray())
            Reorder(element, AShuffle);
        return;
    }
    if (!AValue.IsObject())
        return;
    for (auto it = AValue.MemberBegin(); it != AValue.MemberEnd(); ++it)
        Reorder(it->value, AShuffle);
    auto *first = &*AValue.MemberBegin();
    auto *last = first + AValue.MemberCount();
    if (AShuffle) {
        // Swapping members swaps their names and values together.
        for (auto *m = last - 1; m > first; --m) {
            auto *other = first + std::uniform_int_distribution<long>(0, m - first)(*AShuffle);
            m->name.Swap(other->name);
            m->value.Swap(other->value);
        }
    } else {
        for (auto *a = first, *b = last - 1; a < b; ++a, --b) {
            a->name.Swap(b->name);
            a->value.Swap(b->value);
        }
    }
}

QByteArray Reordered(const QByteArray &AText, std::mt19937 *AShuffle)
{
    TJsonDocument document = ParseTree(AText);
    Reorder(document, AShuffle);
    return Serialize::PrintJson(document, true);
}

std::unique_ptr<TSampleAnimal> MakeAnimal(int ANumber)
{
    auto animal = std::make_unique<TSampleAnimal>();
    animal->AnimalID = qint64(1000 + ANumber);
    animal->Count = ANumber % 12 + 1;
    animal->Big = 1LL << 40;
    animal->Name = QStringLiteral("Bella \"%1\" \u00e9\u20ac").arg(ANumber);
    animal->Weight = 612.5;
    animal->Price = Currency::FromRaw(123456);
    animal->Born = MakeDateTime(2020, 3, 29, 2, 30, 0, 5);
    animal->Day = TDate(MakeDateTime(2021, 1, 2).Value);
    animal->At = TTime(0.5);
    animal->Alive = ANumber % 2 == 0;
    animal->Kind = TSampleKind::skBull;
    animal->Guid = QUuid::fromString(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}"));
    animal->Tags = {QStringLiteral("a"), QStringLiteral("b\\c")};
    animal->Numbers = {1, -2, 3};
    animal->BigNumbers = {1LL << 50};
    animal->Kinds = {TSampleKind::skHeifer, TSampleKind::skCow};
    animal->Weights = {0.1, 2.5e10};
    animal->Moments = {MakeDateTime(2000, 1, 1, 12)};
    animal->Breed = std::make_unique<TSampleCodeEx>();
    animal->Breed->Code = 7;
    static_cast<TSampleCodeEx &>(*animal->Breed).Extra = 42;
    for (int c = 0; c < 3; ++c) {
        auto code = c == 1 ? std::make_unique<TSampleCodeEx>() : std::make_unique<TSampleCode>();
        code->Code = c;
        code->Description = QStringLiteral("Code %1").arg(c);
        animal->Codes.push_back(std::move(code));
    }
    animal->Photo = std::make_unique<TSerializableStream>();
    animal->Photo->SetData(QByteArray("\x00\x01\xff photo", 9));
    animal->NName = QStringLiteral("n");
    animal->NCount = 3;
    animal->NPrice = Currency::FromRaw(5);
    animal->NAlive = false;
    animal->MCDate = TDate(MakeDateTime(2022, 5, 6).Value);
    animal->Created = MakeDateTime(2019, 7, 8, 9, 10, 11);
    return animal;
}

QByteArray Text(TSerializableObject &AObject) { return Serialize::ToJsonUtf8(&AObject); }

template <class T>
QByteArray ListText(const IList<T> &AList)
{
    return AList ? Serialize::ListToJsonUtf8(AList, true, false) : QByteArray("<no list>");
}

// What the tree reader makes of a text: one object (hooks as CreateFromJSon runs them).
template <class T>
QByteArray TreeObject(const QByteArray &AText, bool AIgnoreMissing)
{
    TJsonDocument document;
    const TJsonValue *root = Deserialize::ParseObjectText(AText, document);
    std::unique_ptr<T> object = root ? Deserialize::CreateFromJSon<T>(root, AIgnoreMissing) : nullptr;
    return object ? Text(*object) : QByteArray("<no object>");
}

template <class T>
QByteArray StreamObject(const QByteArray &AText, bool AIgnoreMissing)
{
    std::unique_ptr<T> object = Deserialize::CreateFromJSonUtf8<T>(AText, AIgnoreMissing);
    return object ? Text(*object) : QByteArray("<no object>");
}

// What the tree reader makes of a list text: each element read into a new object.
template <class T>
QByteArray TreeList(const QByteArray &AText)
{
    try {
        TJsonDocument document;
        const TJsonValue *root = Deserialize::ParseArrayText(AText, document);
        IList<T> list;
        if (root) {
            list = std::make_shared<TObjectList<T>>();
            for (const TJsonValue &element : root->GetArray()) {
                auto item = std::make_unique<T>();
                if (!element.IsObject() && !element.IsNull())
                    throw EJsonCastError(QStringLiteral("element"));
                if (element.IsObject())
                    Deserialize::DoProcessJSon(item.get(), element, false);
                list->push_back(std::move(item));
            }
        }
        return ListText(list);
    } catch (const std::exception &) {
        return "<thrown>";
    }
}

template <class T>
QByteArray StreamList(const QByteArray &AText)
{
    try {
        return ListText(Deserialize::CreateListFromJSonUtf8<T>(AText));
    } catch (const std::exception &) {
        return "<thrown>";
    }
}

} // namespace

// Both parsers the readers can use (the fast one only where the build has it).
class StreamingReadTest : public SerializationTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        SerializationTest::SetUp();
        FFastParser = JsonFastParser;
        JsonFastParser = GetParam();
    }
    void TearDown() override
    {
        JsonFastParser = FFastParser;
        SerializationTest::TearDown();
    }

private:
    bool FFastParser = true;
};

INSTANTIATE_TEST_SUITE_P(Parsers, StreamingReadTest, ::testing::Bool());

TEST_P(StreamingReadTest, KeysInAnotherOrderGiveTheSameObjects)
{
    TObjectList<TSampleAnimal> animals;
    for (int i = 0; i < 4; ++i)
        animals.push_back(MakeAnimal(i));
    const QByteArray written = Serialize::ListToJsonUtf8(animals, true, false);
    const IList<TSampleAnimal> inOrder = Deserialize::CreateListFromJSonUtf8<TSampleAnimal>(written);
    ASSERT_TRUE(inOrder);
    ASSERT_EQ(ListText(inOrder), written);
    // Nested classes come out as written: the descendant named by "ClassName".
    EXPECT_EQ((*inOrder)[0]->Breed->ClassName(), QStringLiteral("TSampleCodeEx"));
    EXPECT_EQ((*inOrder)[0]->Codes[1]->ClassName(), QStringLiteral("TSampleCodeEx"));

    std::mt19937 shuffle(20260512);
    const QByteArray reversed = Reordered(written, nullptr);
    ASSERT_NE(reversed, written);
    std::vector<QByteArray> texts{reversed};
    for (int i = 0; i < 5; ++i)
        texts.push_back(Reordered(written, &shuffle));
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.left(200).toStdString());
        const IList<TSampleAnimal> list = Deserialize::CreateListFromJSonUtf8<TSampleAnimal>(text);
        EXPECT_EQ(ListText(list), written);
        const IList<TSampleAnimal> fromQString = Deserialize::CreateListFromJSon<TSampleAnimal>(QString::fromUtf8(text));
        EXPECT_EQ(ListText(fromQString), written);
    }

    // One object, with and without missing members ignored.
    const QByteArray one = Text(*animals[1]);
    for (const QByteArray &text : {one, Reordered(one, nullptr), Reordered(one, &shuffle)}) {
        for (bool ignoreMissing : {false, true}) {
            std::unique_ptr<TSampleAnimal> object = Deserialize::CreateFromJSonUtf8<TSampleAnimal>(text, ignoreMissing);
            ASSERT_TRUE(object);
            EXPECT_EQ(Text(*object), one);
        }
    }
}

// Texts of unusual shape, read both ways: the results (or the absence of one) agree.
TEST_P(StreamingReadTest, StreamedReadsAgreeWithTheTree)
{
    const char *texts[] = {
        R"({"AnimalID":5,"AnimalID":6,"Name":"first wins"})",
        R"({"Unknown":{"a":[1,{"b":null}]},"Name":"x","More":[[]],"Count":"12"})",
        R"({"Breed":{"Code":3,"ClassName":"TSampleCodeEx","Extra":1}})",
        R"({"Breed":{"ClassName":"tsamplecode","Code":4}})",
        R"({"Breed":{"ClassName":"TSampleOther","Code":4}})",
        R"({"Breed":{"ClassName":"NoSuchClass","Code":4}})",
        R"({"Breed":{"ClassName":5,"Code":4}})",
        R"({"Breed":{}})",
        R"({"Breed":null,"Codes":null})",
        R"({"Codes":[{"Code":1},{"ClassName":"TSampleCodeEx","Extra":2},{}]})",
        R"({"Codes":[{"ClassName":"NoSuchClass","Code":1}]})",
        R"({"Codes":[1]})",
        R"({"Codes":[null]})",
        R"({"Codes":{"Code":1}})",
        R"({"Numbers":[1,2.7,"3"],"Kinds":[2,1],"Tags":["x",1]})",
        R"({"Numbers":[true]})",
        R"({"MCDate":"2020-01-02"})",
        R"({"Name":"\u00e9\ud83d\ude00\n\"","NName":null,"Count":null})",
        R"({"Count":1e3,"Big":-9223372036854775808,"Weight":1.5e-320})",
        R"({"Count":99999999999})",
        R"({"Guid":"{12345678-9abc-def0-1234-56789abcdef0}","NGuid":"bad"})",
        R"({"Photo":"AAEC"})",
        R"({"Name":"x"} )",
        "\xEF\xBB\xBF{\"Name\":\"bom\"}",
        R"({"Name":"x"} x)",
        R"({"Name":"x")",
        R"({"Name":"x","Breed":{"Code":1})",
        R"([{"Name":"x"}])",
        R"("text")",
        R"(null)",
        "  ",
        R"({"ClassName":"TSampleAnimal","Name":"n"})",
    };
    for (bool ignoreErrors : {true, false}) {
        JsonIgnoreParseErrors = ignoreErrors;
        for (const char *text : texts) {
            SCOPED_TRACE(text);
            const QByteArray bytes(text);
            for (bool ignoreMissing : {false, true}) {
                QByteArray tree, stream;
                try {
                    tree = TreeObject<TSampleAnimal>(bytes, ignoreMissing);
                } catch (const std::exception &) {
                    tree = "<thrown>";
                }
                try {
                    stream = StreamObject<TSampleAnimal>(bytes, ignoreMissing);
                } catch (const std::exception &) {
                    stream = "<thrown>";
                }
                EXPECT_EQ(stream, tree);
            }
            // The same text as a list element, and inside a list.
            for (const QByteArray &listText : {"[" + bytes + "]", "[" + bytes + "," + bytes + ",null]", bytes})
                EXPECT_EQ(StreamList<TSampleAnimal>(listText), TreeList<TSampleAnimal>(listText)) << listText.toStdString();
        }
    }
}

// Hooks run as before: once per element, the after hook with the element's JSON.
TEST_P(StreamingReadTest, StreamedListsRunTheHooks)
{
    const IList<TSampleHooked> list = Deserialize::CreateListFromJSonUtf8<TSampleHooked>(
        QByteArray(R"([{"Name":"a","Child":{"Name":"c"}},null,{"Name":"b"}])"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0]->Child->Name, QStringLiteral("c"));
    EXPECT_EQ(TSampleHooked::Log().count(QStringLiteral("AfterDeserialize a")), 1);
    EXPECT_EQ(TSampleHooked::Log().count(QStringLiteral("AfterDeserialize b")), 1);
    EXPECT_EQ(TSampleHooked::Log().count(QStringLiteral("AfterDeserialize c")), 0);
}

// A list repeats short texts from element to element; the elements may share them, but each
// reads as written and changing one leaves the others as they were.
TEST_P(StreamingReadTest, RepeatedTextsReadAsWritten)
{
    const QString names[] = {QStringLiteral("NL"), QStringLiteral("NL"), QString(), QStringLiteral("NL"), QStringLiteral("BE"),
                             QStringLiteral("a text longer than thirty-two bytes, not shared"), QStringLiteral("NL"),
                             QStringLiteral("N"), QStringLiteral("NLx"), QStringLiteral("\u00e9\u00e9"), QStringLiteral("\u00e9\u00e9")};
    TObjectList<TSampleAnimal> animals;
    for (int i = 0; i < 40; ++i) {
        auto animal = std::make_unique<TSampleAnimal>();
        const QString &name = names[size_t(i) % std::size(names)];
        if (!name.isNull())
            animal->Name = name;
        animal->Tags = {name};
        // A member whose text differs every time stops being compared; the next same texts
        // read as well.
        animal->NName = i < 20 ? QStringLiteral("n%1").arg(i) : QStringLiteral("same");
        animals.push_back(std::move(animal));
    }
    const QByteArray written = Serialize::ListToJsonUtf8(animals, true, false);
    const IList<TSampleAnimal> list = Deserialize::CreateListFromJSonUtf8<TSampleAnimal>(written);
    ASSERT_TRUE(list);
    ASSERT_EQ(ListText(list), written);
    (*list)[1]->Name = QStringLiteral("changed");
    (*list)[1]->Tags[0].append(u'x');
    EXPECT_EQ((*list)[0]->Name, QStringLiteral("NL"));
    EXPECT_EQ((*list)[3]->Name, QStringLiteral("NL"));
    EXPECT_EQ((*list)[0]->Tags[0], QStringLiteral("NL"));
    EXPECT_TRUE((*list)[2]->Name.isEmpty());
    EXPECT_EQ((*list)[39]->NName.Value(), QStringLiteral("same"));
}

// New objects of a class whose constructor gives its members values of their own: what the
// text leaves out is reset all the same, in list elements, nested objects and arrays.
TEST_P(StreamingReadTest, MembersLeftOutOfNewObjectsAreReset)
{
    EXPECT_FALSE(TSampleDefaults::StaticClassInfo().OverridesBeforeDeserialize());
    EXPECT_TRUE(TSampleStamped::StaticClassInfo().OverridesBeforeDeserialize());

    const QByteArray text = R"([{"Count":2,"Children":[{"Name":"c"},{}]},{"Name":"x","Plain":4},{},)"
                            R"({"Children":[{"ClassName":"TSampleDefaults","Alive":true}]}])";
    const QByteArray tree = TreeList<TSampleDefaults>(text);
    EXPECT_EQ(StreamList<TSampleDefaults>(text), tree);
    const IList<TSampleDefaults> list = Deserialize::CreateListFromJSonUtf8<TSampleDefaults>(text);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 4u);
    for (const TSampleDefaults *object : {(*list)[1].get(), (*list)[2].get(), (*list)[0]->Children[1].get()}) {
        EXPECT_EQ(object->Count, object == (*list)[0].get() ? 2 : 0);
        EXPECT_TRUE(object->Empty.isNull());
        EXPECT_FALSE(std::signbit(object->Weight));
        EXPECT_EQ(object->Price, Currency());
        EXPECT_EQ(object->Born, TDateTime());
        EXPECT_FALSE(object->Alive);
        EXPECT_EQ(object->Kind, TSampleKind::skCow);
        EXPECT_EQ(object->Guid, TGUID());
        EXPECT_TRUE(object->Kinds.empty());
        EXPECT_TRUE(object->Numbers.empty());
        EXPECT_FALSE(object->Breed);
        EXPECT_TRUE(object->Codes.empty());
        EXPECT_FALSE(object->Photo);
        EXPECT_TRUE(object->NCount.IsNull());
        EXPECT_TRUE(object->NName.IsNull());
    }
    EXPECT_TRUE((*list)[2]->Name.isNull());
    EXPECT_EQ((*list)[1]->Plain.Value(), 4);
    EXPECT_TRUE((*list)[2]->Plain.IsNull());
    EXPECT_TRUE((*list)[3]->Children[0]->Alive);
    EXPECT_EQ((*list)[3]->Children[0]->Count, 0);

    // A before-read hook may set members of one object and not of another: what it set is
    // reset as well when the text leaves the member out.
    const IList<TSampleStamped> stamped =
        Deserialize::CreateListFromJSonUtf8<TSampleStamped>(QByteArray(R"([{"Name":"a"},{"Name":"b"},{"Name":"c"},{"Name":"d"}])"));
    ASSERT_TRUE(stamped);
    for (const auto &object : *stamped)
        EXPECT_TRUE(object->Stamp.IsNull()) << object->Name.toStdString();
}

// A key that differs from a member's in any one byte names no member, also where the
// objects before had the member's key in that place.
TEST_P(StreamingReadTest, KeysDifferingInOneByteAreOtherKeys)
{
    const QByteArray written = Text(*MakeAnimal(3));
    const TRttiFieldCache &cache = TRttiCacheList::GetFieldCache(TSampleAnimal::StaticClassInfo());
    ASSERT_FALSE(cache.SerializableFields().empty());
    for (const TRttiCachedField &field : cache.SerializableFields()) {
        const QByteArray key = field.JsonFieldNameUtf8();
        if (!written.contains("\"" + key + "\":"))
            continue;   // a null member is not written
        for (qsizetype i = 0; i < key.size(); ++i) {
            QByteArray other = key;
            other[i] = char(other[i] ^ 0x01);
            QByteArray changed = written;
            changed.replace("\"" + key + "\":", "\"" + other + "\":");
            const QByteArray listText = "[" + written + "," + written + "," + changed + "," + written + "]";
            SCOPED_TRACE(other.toStdString());
            EXPECT_EQ(StreamList<TSampleAnimal>(listText), TreeList<TSampleAnimal>(listText));
        }
    }
}

// A long list is parsed a run of elements at a time: whatever its texts hold (brackets,
// commas and escaped quotes in strings, at any place in the text), it reads as the tree reads
// it, and a fault anywhere, in any run, fails it as the tree's read does.
TEST_P(StreamingReadTest, LongListsReadAsTheTreeReadsThem)
{
    TObjectList<TSampleAnimal> animals;
    for (int i = 0; i < 1500; ++i) {
        std::unique_ptr<TSampleAnimal> animal = MakeAnimal(i);
        animal->Name = QStringLiteral("\"],[{\\\"x\\\":1},\\\\ %1 %2").arg(i).arg(QString(i % 97, u'{'));
        animal->Tags = {QString(i % 61, u'\\'), QStringLiteral("]},{\"")};
        animals.push_back(std::move(animal));
    }
    // One element longer than a run.
    animals[700]->Name = QString(200 * 1024, u'[');
    const QByteArray written = Serialize::ListToJsonUtf8(animals, true, false);
    ASSERT_GT(written.size(), 1024 * 1024);
    EXPECT_EQ(StreamList<TSampleAnimal>(written), written);
    EXPECT_EQ(StreamList<TSampleAnimal>("\n [ " + written.mid(1) + " \n"), written);

    const qsizetype middle = written.indexOf("},{", written.size() / 2) + 1;
    const qsizetype late = written.indexOf("},{", written.size() - 300 * 1024) + 1;
    const QByteArray faults[] = {
        written.left(middle) + "," + written.mid(middle),          // an empty element
        written.left(late) + "]" + written.mid(late),              // a bracket too many
        written.left(written.size() - 1),                          // no end
        written + "]",                                             // text after the end
        written.left(middle) + "null" + written.mid(middle),       // a value without its comma
        written.left(middle) + ",null" + written.mid(middle),      // a null element
        written.left(middle) + ",[]" + written.mid(middle),        // an element not an object
        written.left(middle) + ",{}" + written.mid(middle),        // an empty object
        written.left(written.size() - 1) + ",]",                   // a comma at the end
        "[," + written.mid(1),                                     // a comma at the start
    };
    for (bool ignoreErrors : {true, false}) {
        JsonIgnoreParseErrors = ignoreErrors;
        for (const QByteArray &text : faults)
            EXPECT_EQ(StreamList<TSampleAnimal>(text), TreeList<TSampleAnimal>(text)) << text.mid(middle - 20, 60).toStdString();
    }
}
