// Writes and reads back a list of 10,000 payload-like objects and compares the time with
// RapidJSON's own parse and write of the same text.

#include "uSO.h"
#include "uSOClasses.h"

#include "BenchRatio.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// MakeList casts i % 3 to this type, so it relies on the values running from 0 to 2 without a gap.
enum class TBenchKind : quint8 { bkOne, bkTwo, bkThree };

class TBenchCode : public TSerializableObject
{
    KRD_SERIALIZABLE(TBenchCode, TSerializableObject, "uBench")
public:
    qint32 Code = 0;
    QXNullable<QString> Description;

    // Each member is listed with its JSON name as text, so renaming a C++ field does not change
    // its name in the table.
    static void DefineMembers(TMemberTable<TBenchCode> &t)
    {
        t.Add("Code", &TBenchCode::Code).Key();
        t.Add("Description", &TBenchCode::Description);
    }
};

// 20 members of mixed kinds, one nested object and one array of objects.
class TBenchItem : public TSerializableObject
{
    KRD_SERIALIZABLE(TBenchItem, TSerializableObject, "uBench")
public:
    // The QXNullable fields can be unset as well as hold a value; the plain numbers, the flag and
    // the enum start from the defaults given here. The nested objects are held by unique_ptr, so
    // an item owns them and cannot be copied, only moved.
    QXNullable<qint64> ID;
    QXNullable<qint64> FarmID;
    QXNullable<QString> Name;
    QString Code;
    qint32 Number = 0;
    QXNullable<qint32> Count;
    QXNullable<double> Weight;
    double Fat = 0;
    Currency Price;
    QXNullable<TDateTime> Created;
    QXNullable<TDate> Born;
    QXNullable<TTime> MilkTime;
    bool Active = false;
    QXNullable<bool> Enabled;
    TGUID Guid;
    TBenchKind Kind = TBenchKind::bkOne;
    QXNullable<QString> Remark;
    std::vector<qint32> Rights;
    std::unique_ptr<TBenchCode> Breed;
    std::vector<std::unique_ptr<TBenchCode>> Codes;

    static void DefineMembers(TMemberTable<TBenchItem> &t)
    {
        t.Add("ID", &TBenchItem::ID).Key().DBField("ID");
        t.Add("FarmID", &TBenchItem::FarmID).DBField("FARMID");
        t.Add("Name", &TBenchItem::Name).DBField("NAME");
        t.Add("Code", &TBenchItem::Code);
        t.Add("Number", &TBenchItem::Number);
        t.Add("Count", &TBenchItem::Count);
        t.Add("Weight", &TBenchItem::Weight);
        t.Add("Fat", &TBenchItem::Fat);
        t.Add("Price", &TBenchItem::Price);
        t.Add("Created", &TBenchItem::Created);
        t.Add("Born", &TBenchItem::Born);
        t.Add("MilkTime", &TBenchItem::MilkTime);
        t.Add("Active", &TBenchItem::Active);
        t.Add("Enabled", &TBenchItem::Enabled);
        t.Add("Guid", &TBenchItem::Guid);
        t.Add("Kind", &TBenchItem::Kind);
        t.Add("Remark", &TBenchItem::Remark);
        t.Add("Rights", &TBenchItem::Rights);
        t.Add("Breed", &TBenchItem::Breed);
        t.Add("Codes", &TBenchItem::Codes);
    }
};

constexpr int ItemCount = 10000;

// Fills the items by formula from i, so that the values vary but are the same in each run, apart
// from the Guid. With one Breed and three Codes per item, the list holds 40,000 TBenchCode objects
// besides its 10,000 items.
TObjectList<TBenchItem> MakeList()
{
    TObjectList<TBenchItem> list;
    for (int i = 0; i < ItemCount; ++i) {
        auto item = std::make_unique<TBenchItem>();
        item->ID = qint64(1000000 + i);
        item->FarmID = qint64(4711 + i % 13);
        item->Name = QStringLiteral("Animal %1 de Vries").arg(i);
        item->Code = QStringLiteral("NL%1").arg(100000000 + i);
        item->Number = i;
        item->Count = i % 7;
        // The remainder is taken first, so the weight runs from 512.25 to 561.75 in steps of 0.5,
        // all exact in binary. The hundredths of Fat below, 4.31 to 4.40, have no exact binary
        // form, so both sorts of double are covered.
        item->Weight = 512.25 + i % 100 * 0.5;
        item->Fat = 4.31 + (i % 10) * 0.01;
        item->Price = Currency::FromRaw(123456 + i);
        item->Created = TDateTime(43900.5 + i * 0.001);
        item->Born = TDate(40000 + i % 3000);
        item->MilkTime = TTime(0.25 + (i % 50) * 0.001);
        item->Active = i % 2 == 0;
        item->Enabled = i % 3 == 0;
        // Random, so the text differs from one run to the next; within a run it is made once and
        // shared by the benchmarks.
        item->Guid = QUuid::createUuid();
        item->Kind = TBenchKind(i % 3);
        // Leaves Remark unset in three items out of four, so 2,500 have one.
        if (i % 4 == 0)
            item->Remark = QStringLiteral("Checked by the vet");
        item->Rights = {1, 2, 3};
        item->Breed = std::make_unique<TBenchCode>();
        item->Breed->Code = i % 20;
        item->Breed->Description = QStringLiteral("Holstein-Friesian");
        for (int c = 0; c < 3; ++c) {
            auto code = std::make_unique<TBenchCode>();
            code->Code = c;
            code->Description = QStringLiteral("Code %1").arg(c);
            item->Codes.push_back(std::move(code));
        }
        list.push_back(std::move(item));
    }
    return list;
}

struct TData
{
    // Members are initialised in the order they are declared, and each of these is made from the
    // one before: the list, its UTF-8 text, then the same text as UTF-16. Changing the order would
    // read a member before it exists.
    TObjectList<TBenchItem> List = MakeList();
    QByteArray Text = Serialize::ListToJsonUtf8(List, true, false);
    QString TextUtf16 = QString::fromUtf8(Text);
};

TData &Data()
{
    // Made on the first call, which has to come after main has registered the classes and set the
    // date behaviour. main's printf is that call, so the setup falls outside the timings.
    static TData data;
    return data;
}

// Full precision has RapidJSON convert doubles exactly instead of by its faster approximation; the
// iterative flag replaces recursion with a stack of its own.
constexpr unsigned ParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

void OursWrite(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray text = Serialize::ListToJsonUtf8(Data().List, true, false);
        benchmark::DoNotOptimize(text.data());
    }
}

// The default behaviour writes every date with its zone offset: the zone is looked up once,
// not re-read per value.
void OursWriteNormal(benchmark::State &state)
{
    // The setting is global, so the former value is put back after the loop; otherwise the
    // benchmarks that run later would work under dtbNormal too. Data().Text is not affected, as it
    // was written before under dtbNoTZ.
    const TJsonDateTimeBehavior former = JsonDefaultDateTimeBehavior;
    JsonDefaultDateTimeBehavior = dtbNormal;
    for (auto _ : state) {
        QByteArray text = Serialize::ListToJsonUtf8(Data().List, true, false);
        benchmark::DoNotOptimize(text.data());
    }
    JsonDefaultDateTimeBehavior = former;
}

void OursWriteQString(benchmark::State &state)
{
    for (auto _ : state) {
        QString text = Serialize::ListToJson(Data().List, true, false);
        benchmark::DoNotOptimize(text.data());
    }
}

void RapidJsonWrite(benchmark::State &state)
{
    // Parsed once before the loop, so that only the writing is timed. The buffer and the writer
    // are new in each pass: the buffer grows from empty every time, and a Writer takes one
    // complete document unless it is reset.
    rapidjson::Document doc;
    doc.Parse<ParseFlags>(Data().Text.constData(), size_t(Data().Text.size()));
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        doc.Accept(writer);
        benchmark::DoNotOptimize(out.GetString());
    }
}

void OursRead(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TBenchItem> list = Deserialize::CreateListFromJSonUtf8<TBenchItem>(Data().Text);
        // Without this check a read that failed early would count as a fast one. The null test
        // comes first, so size() is not called on a missing list.
        if (!list || list->size() != size_t(ItemCount))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list.get());
    }
}

void OursReadQString(benchmark::State &state)
{
    for (auto _ : state) {
        // Reads the UTF-16 text prepared in TData, so the conversion from UTF-8 is not part of the
        // time.
        IList<TBenchItem> list = Deserialize::CreateListFromJSon<TBenchItem>(Data().TextUtf16);
        benchmark::DoNotOptimize(list.get());
    }
}

void RapidJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        // A new Document in each pass, so its memory is allocated and freed within the timing, as
        // the list's is in OursRead.
        rapidjson::Document doc;
        doc.Parse<ParseFlags>(Data().Text.constData(), size_t(Data().Text.size()));
        benchmark::DoNotOptimize(&doc);
    }
}

// The same parse without the two flags, hence recursive and with the faster conversion of doubles.
// It is a second measure for read/ours, which main therefore pairs twice.
void RapidJsonParseDefaultFlags(benchmark::State &state)
{
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(Data().Text.constData(), size_t(Data().Text.size()));
        benchmark::DoNotOptimize(&doc);
    }
}


} // namespace

int main(int argc, char **argv)
{
    RegisterSerializableClass<TBenchCode>();
    RegisterSerializableClass<TBenchItem>();
    JsonDefaultDateTimeBehavior = dtbNoTZ;   // the client's setting
    std::printf("%d objects, %lld bytes of JSON\n", ItemCount, qint64(Data().Text.size()));

    benchmark::RegisterBenchmark("write/ours", OursWrite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/ours_qstring", OursWriteQString)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/ours_dtbNormal", OursWriteNormal)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/rapidjson", RapidJsonWrite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/ours", OursRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/ours_qstring", OursReadQString)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/rapidjson", RapidJsonParse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/rapidjson_default_flags", RapidJsonParseDefaultFlags)->Unit(benchmark::kMillisecond);

    return RunBenchmarksWithRatios(argc, argv, {
        {"write/ours", "write/rapidjson"},
        {"write/ours_qstring", "write/rapidjson"},
        {"write/ours_dtbNormal", "write/rapidjson"},
        {"read/ours", "read/rapidjson"},
        {"read/ours_qstring", "read/rapidjson"},
        {"read/ours", "read/rapidjson_default_flags"},
    });
}
