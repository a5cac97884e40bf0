// Writes and reads back a list of 10,000 payload-like objects and compares the time with
// RapidJSON's own parse and write of the same text, and with a binding written by hand
// (RapidJSON's tree, each member assigned in code). Also reads 10,000 daily yields from a
// REST result's bytes, as the screens do.

#include "RestServer.ActionManager.h"
#include "RestServer.HTTPClient.h"
#include "uRestObjects.MilkYields.h"
#include "uRestObjects.MCResultItem.h"
#include "uSO.h"
#include "uSOClasses.h"

#include "BenchRatio.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

enum class TBenchKind : quint8 { bkOne, bkTwo, bkThree };

class TBenchCode : public TSerializableObject
{
    KRD_SERIALIZABLE(TBenchCode, TSerializableObject, "uBench")
public:
    qint32 Code = 0;
    QXNullable<QString> Description;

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
        item->Weight = 512.25 + i % 100 * 0.5;
        item->Fat = 4.31 + (i % 10) * 0.01;
        item->Price = Currency::FromRaw(123456 + i);
        item->Created = TDateTime(43900.5 + i * 0.001);
        item->Born = TDate(40000 + i % 3000);
        item->MilkTime = TTime(0.25 + (i % 50) * 0.001);
        item->Active = i % 2 == 0;
        item->Enabled = i % 3 == 0;
        item->Guid = QUuid::createUuid();
        item->Kind = TBenchKind(i % 3);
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
    TObjectList<TBenchItem> List = MakeList();
    QByteArray Text = Serialize::ListToJsonUtf8(List, true, false);
    QString TextUtf16 = QString::fromUtf8(Text);
};

TData &Data()
{
    static TData data;
    return data;
}

constexpr unsigned ParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

// Reading is timed, freeing what was read is not (for the anchors neither): freeing 10,000
// objects costs the same whoever made them, and a screen frees its list much later.
template <class TResult>
void FreeUntimed(benchmark::State &AState, TResult &AResult)
{
    AState.PauseTiming();
    AResult = TResult();
    AState.ResumeTiming();
}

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
        if (!list || list->size() != size_t(ItemCount))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list.get());
        FreeUntimed(state, list);
    }
}

// The same through RapidJSON's reader events instead of simdjson's parse.
void OursReadRapidJsonEvents(benchmark::State &state)
{
    JsonFastParser = false;
    for (auto _ : state) {
        IList<TBenchItem> list = Deserialize::CreateListFromJSonUtf8<TBenchItem>(Data().Text);
        if (!list || list->size() != size_t(ItemCount))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list.get());
        FreeUntimed(state, list);
    }
    JsonFastParser = true;
}

void OursReadQString(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TBenchItem> list = Deserialize::CreateListFromJSon<TBenchItem>(Data().TextUtf16);
        benchmark::DoNotOptimize(list.get());
        FreeUntimed(state, list);
    }
}

void RapidJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse<ParseFlags>(Data().Text.constData(), size_t(Data().Text.size()));
        benchmark::DoNotOptimize(&doc);
        FreeUntimed(state, doc);
    }
}

void RapidJsonParseDefaultFlags(benchmark::State &state)
{
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(Data().Text.constData(), size_t(Data().Text.size()));
        benchmark::DoNotOptimize(&doc);
        FreeUntimed(state, doc);
    }
}


// The second anchor: the tree parse, then every member assigned in code.
template <class T>
QXNullable<T> NullableOf(const rapidjson::Value &AObject, const char *AKey, T (*AGet)(const rapidjson::Value &))
{
    const auto it = AObject.FindMember(AKey);
    if (it == AObject.MemberEnd() || it->value.IsNull())
        return QXNullable<T>();
    return QXNullable<T>(AGet(it->value));
}

QString StringOf(const rapidjson::Value &AValue) { return QString::fromUtf8(AValue.GetString(), AValue.GetStringLength()); }
qint64 Int64Of(const rapidjson::Value &AValue) { return AValue.GetInt64(); }
qint32 IntOf(const rapidjson::Value &AValue) { return AValue.GetInt(); }
double DoubleOf(const rapidjson::Value &AValue) { return AValue.GetDouble(); }
bool BoolOf(const rapidjson::Value &AValue) { return AValue.GetBool(); }
double DateOf(const rapidjson::Value &AValue, TJsonDateTimeFormat AFormat)
{
    return JsonUtils::JSONToDateTime(AValue.GetString(), AValue.GetStringLength(), AFormat);
}

std::unique_ptr<TBenchCode> CodeByHand(const rapidjson::Value &AObject)
{
    auto code = std::make_unique<TBenchCode>();
    code->Code = AObject["Code"].GetInt();
    code->Description = NullableOf<QString>(AObject, "Description", StringOf);
    return code;
}

IList<TBenchItem> ReadByHand(const QByteArray &AText)
{
    rapidjson::Document doc;
    doc.Parse<ParseFlags>(AText.constData(), size_t(AText.size()));
    if (doc.HasParseError() || !doc.IsArray())
        return nullptr;
    auto list = std::make_shared<TObjectList<TBenchItem>>();
    list->reserve(doc.Size());
    for (const rapidjson::Value &e : doc.GetArray()) {
        auto item = std::make_unique<TBenchItem>();
        item->ID = NullableOf<qint64>(e, "ID", Int64Of);
        item->FarmID = NullableOf<qint64>(e, "FarmID", Int64Of);
        item->Name = NullableOf<QString>(e, "Name", StringOf);
        item->Code = StringOf(e["Code"]);
        item->Number = e["Number"].GetInt();
        item->Count = NullableOf<qint32>(e, "Count", IntOf);
        item->Weight = NullableOf<double>(e, "Weight", DoubleOf);
        item->Fat = e["Fat"].GetDouble();
        item->Price = Currency::FromDouble(e["Price"].GetDouble());
        if (const auto it = e.FindMember("Created"); it != e.MemberEnd())
            item->Created = TDateTime(DateOf(it->value, dtfDateTime));
        if (const auto it = e.FindMember("Born"); it != e.MemberEnd())
            item->Born = TDate(std::trunc(DateOf(it->value, dtfDate)));
        if (const auto it = e.FindMember("MilkTime"); it != e.MemberEnd()) {
            const double t = DateOf(it->value, dtfTime);
            item->MilkTime = TTime(t - std::trunc(t));
        }
        if (const auto it = e.FindMember("Active"); it != e.MemberEnd())
            item->Active = it->value.GetBool();
        item->Enabled = NullableOf<bool>(e, "Enabled", BoolOf);
        const rapidjson::Value &guid = e["Guid"];
        item->Guid = QUuid::fromString(QLatin1StringView(guid.GetString(), guid.GetStringLength()));
        if (const auto it = e.FindMember("Kind"); it != e.MemberEnd())
            item->Kind = TBenchKind(it->value.GetInt());
        item->Remark = NullableOf<QString>(e, "Remark", StringOf);
        for (const rapidjson::Value &r : e["Rights"].GetArray())
            item->Rights.push_back(r.GetInt());
        item->Breed = CodeByHand(e["Breed"]);
        for (const rapidjson::Value &c : e["Codes"].GetArray())
            item->Codes.push_back(CodeByHand(c));
        list->push_back(std::move(item));
    }
    return list;
}

void HandRead(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TBenchItem> list = ReadByHand(Data().Text);
        if (!list || list->size() != size_t(ItemCount))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list.get());
        FreeUntimed(state, list);
    }
}

// 10,000 daily yields with three milkings each, as a REST result holds them.
struct TYieldData
{
    QByteArray Text;
    TRestResult Result;

    TYieldData()
    {
        TObjectList<TMPRDailyYield> list;
        for (int i = 0; i < ItemCount; ++i) {
            auto day = std::make_unique<TMPRDailyYield>();
            day->ID = qint64(5000000 + i);
            day->AnimalID = qint64(1000000 + i);
            day->MPRID = qint64(77);
            day->MilkingDate = TDate(45000 + i % 30);
            day->ItemNR = i;
            day->MilkYieldsConfirmed = i % 2 == 0;
            day->LactatieWaarde = 2 + i % 5;
            day->BSK = 0.5 + i % 7;
            day->Milkings = 3;
            day->LabCode = QStringLiteral("LAB%1").arg(i % 100);
            day->KRDNr = QStringLiteral("NL %1").arg(300000000 + i);
            day->AnimalStatus = 1;
            day->Prot305 = 3.41;
            day->Fat305 = 4.22;
            day->Lact305 = 4.6;
            day->Milk305 = 9876.5;
            day->MilkLact = 123.4 + i % 10;
            day->ProtLact = 3.3;
            day->FatLact = 4.1;
            day->Country = QStringLiteral("NL");
            day->Eartag = QStringLiteral("NL%1").arg(500000000 + i);
            day->Name = QStringLiteral("Koe %1 \u00e9").arg(i);
            day->Number = i;
            day->CurrentStatus = 2;
            for (int m = 1; m <= 3; ++m) {
                auto yield = std::make_unique<TMPRYield>();
                yield->ID = qint64(9000000 + i * 3 + m);
                yield->Yield = 10.5 + m;
                yield->Start = TDateTime(45000.25 + m * 0.3 + i % 30);
                yield->RackNumber = i / 10;
                yield->RowNR = i % 10;
                yield->Barcode = QStringLiteral("%1").arg(700000000 + i * 3 + m);
                yield->Milking = m;
                yield->MCResult = std::make_unique<TMCResultItem>();
                yield->MCResult->ID = qint64(8000000 + i * 3 + m);
                yield->MCResult->Fat = 4.12;
                yield->MCResult->Protein = 3.45;
                yield->MCResult->Lactose = 4.61;
                yield->MCResult->Cells = 120 + m;
                yield->MCResult->Barcode = yield->Barcode;
                yield->SourceIDYield = 1;
                yield->SourceIDSample = 2;
                yield->Status = 0;
                day->Yields.push_back(std::move(yield));
            }
            list.push_back(std::move(day));
        }
        Text = Serialize::ListToJsonUtf8(list, true, false);
        Result.SetResponse(THTTPResponse::Create(
            200, QStringLiteral("OK"), {{"Content-Type", "application/json; charset=utf-8"}}, Text));
    }
};

TYieldData &YieldData()
{
    static TYieldData data;
    return data;
}

void YieldsFromResult(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TMPRDailyYield> list = Deserialize::CreateListFromJSonUtf8<TMPRDailyYield>(YieldData().Result.GetContentUtf8());
        if (!list || list->size() != size_t(ItemCount))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list.get());
        FreeUntimed(state, list);
    }
}

// As screens read before: the result's text as QString, back to UTF-8 for the reader.
void YieldsFromResultText(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TMPRDailyYield> list = Deserialize::CreateListFromJSon<TMPRDailyYield>(
            TRestResult::DecodeText(YieldData().Result.GetContentBytes()));
        benchmark::DoNotOptimize(list.get());
        FreeUntimed(state, list);
    }
}

void YieldsRapidJsonParse(benchmark::State &state)
{
    const QByteArray &text = YieldData().Text;
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse<ParseFlags>(text.constData(), size_t(text.size()));
        benchmark::DoNotOptimize(&doc);
        FreeUntimed(state, doc);
    }
}

void YieldsWrite(benchmark::State &state)
{
    IList<TMPRDailyYield> list = Deserialize::CreateListFromJSonUtf8<TMPRDailyYield>(YieldData().Text);
    for (auto _ : state) {
        QByteArray text = Serialize::ListToJsonUtf8(list, true, false);
        benchmark::DoNotOptimize(text.data());
    }
}

void YieldsRapidJsonWrite(benchmark::State &state)
{
    rapidjson::Document doc;
    doc.Parse<ParseFlags>(YieldData().Text.constData(), size_t(YieldData().Text.size()));
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        doc.Accept(writer);
        benchmark::DoNotOptimize(out.GetString());
    }
}

} // namespace

int main(int argc, char **argv)
{
    RegisterSerializableClass<TBenchCode>();
    RegisterSerializableClass<TBenchItem>();
    JsonDefaultDateTimeBehavior = dtbNoTZ;   // the client's setting
    RegisterRestObjectsMCResultItemClasses();
    RegisterRestObjectsMilkYieldsClasses();
    std::printf("%d objects, %lld bytes of JSON\n", ItemCount, qint64(Data().Text.size()));
    std::printf("%d daily yields, %lld bytes of JSON\n", ItemCount, qint64(YieldData().Text.size()));

    benchmark::RegisterBenchmark("write/ours", OursWrite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/ours_qstring", OursWriteQString)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/ours_dtbNormal", OursWriteNormal)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/rapidjson", RapidJsonWrite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/ours", OursRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/ours_rapidjson_events", OursReadRapidJsonEvents)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/ours_qstring", OursReadQString)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/rapidjson", RapidJsonParse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/rapidjson_default_flags", RapidJsonParseDefaultFlags)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/by_hand", HandRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("yields/read_result_bytes", YieldsFromResult)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("yields/read_result_text", YieldsFromResultText)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("yields/rapidjson", YieldsRapidJsonParse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("yields/write", YieldsWrite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("yields/rapidjson_write", YieldsRapidJsonWrite)->Unit(benchmark::kMillisecond);

    return RunBenchmarksWithRatios(argc, argv, {
        {"write/ours", "write/rapidjson"},
        {"write/ours_qstring", "write/rapidjson"},
        {"write/ours_dtbNormal", "write/rapidjson"},
        {"read/ours", "read/rapidjson"},
        {"read/ours_rapidjson_events", "read/rapidjson"},
        {"read/ours_qstring", "read/rapidjson"},
        {"read/ours", "read/rapidjson_default_flags"},
        {"read/ours", "read/by_hand"},
        {"read/by_hand", "read/rapidjson"},
        {"yields/read_result_bytes", "yields/rapidjson"},
        {"yields/read_result_text", "yields/rapidjson"},
        {"yields/write", "yields/rapidjson_write"},
    });
}
