// Reads 10,000 animals from their JSON list into a grid model and sorts them naturally by
// name, and compares the time with RapidJSON's parse of the same text.

#include "tvnGridModel.h"
#include "tvnGridSortProxy.h"
#include "uRestObjects.Animal.h"

#include "BenchRatio.h"
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int ItemCount = 10000;
// Ties a grid column to an animal's field: Columns() stores these codes and AnimalValue switches
// on them. They are not column positions: cName is 6, yet its column stands at index 2.
enum TCode { cID = 1, cNumber = 2, cName = 6, cBirthdate = 7, cLactNo = 8 };

QByteArray MakeText()
{
    static const char *const names[] = {"Bella", "Clara", "Dora", "Anna", "Fien", "Greet", "Hanna", "Ida"};
    TObjectList<TAnimal> list;
    for (int i = 0; i < ItemCount; ++i) {
        auto animal = std::make_unique<TAnimal>();
        // 7919 and 10,000 share no factor, so spread takes each value from 0 to 9999 once: i = 1
        // gives 7919, i = 2 gives 5838. The product stays below 80 million and so fits an int.
        const int spread = (i * 7919) % ItemCount;   // an order unlike the list's
        animal->ID = qint64(5000000 + i);
        animal->FARMID = qint64(4711);
        animal->Number = spread;
        animal->Country = QStringLiteral("NL");
        animal->Eartag = QString::number(600000000 + spread);
        // Every 50th animal, 200 in all, keeps its name unset. For the others the remainder picks
        // the word and the quotient the number: spread 7919 gives "Ida 989". The numbers have one
        // to four digits, which is where natural order and plain text order differ.
        if (i % 50 != 0)   // a few animals without a name
            animal->Name = QStringLiteral("%1 %2").arg(QLatin1String(names[spread % 8])).arg(spread / 8);
        animal->Birthdate = TDate(40000 + i % 3000);
        animal->LactNo = i % 9;
        animal->Haircolor = QStringLiteral("black and white");
        animal->Breed = i % 20;
        animal->Status = 1;
        list.push_back(std::move(animal));
    }
    return Serialize::ListToJsonUtf8(list, true, false);
}

const QByteArray &Text()
{
    // Built on the first call, which main makes before a benchmark runs, so no timing includes it.
    // The classes are registered and the date setting is made by then, and the text is written
    // under that setting.
    static const QByteArray text = MakeText();
    return text;
}

std::vector<TtvnGridColumn> Columns()
{
    std::vector<TtvnGridColumn> columns(5);
    columns[0] = {cID, "ID", "General"};
    columns[1] = {cNumber, "Number", "General"};
    columns[1].Sort = TtvnGridSort::gsNatural;
    columns[2] = {cName, "Name", "General"};
    columns[2].Sort = TtvnGridSort::gsNatural;
    columns[3] = {cBirthdate, "Birthdate", "General"};
    columns[4] = {cLactNo, "Lact.No.", "General"};
    return columns;
}

// Handed to the model as its way from an animal and a column code to a cell's value; a code
// outside TCode gives a null Variant.
Variant AnimalValue(const TAnimal &a, int code)
{
    switch (code) {
    case cID: return a.ID;
    case cNumber: return a.Number;
    case cName: return a.Name;
    case cBirthdate: return a.Birthdate;
    case cLactNo: return a.LactNo;
    default: return Variant::Null();
    }
}

constexpr unsigned ParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

void ReadAndSort(benchmark::State &state)
{
    TtvnListGridModel<TAnimal> model(AnimalValue);
    model.SetColumns(Columns());
    for (auto _ : state) {
        model.SetList(Deserialize::CreateListFromJSonUtf8<TAnimal>(Text()));
        // A new proxy for each pass, so no order is carried over from the last one. It is gone
        // before the next SetList changes the model.
        TtvnGridSortProxy proxy;
        proxy.setSourceModel(&model);
        // The position of the Name column, not its code.
        proxy.sort(2);
        if (model.rowCount() != ItemCount || proxy.rowCount() != ItemCount)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0)).row());
    }
}

void ReadOnly(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TAnimal> list = Deserialize::CreateListFromJSonUtf8<TAnimal>(Text());
        benchmark::DoNotOptimize(list.get());
    }
}

void SortOnly(benchmark::State &state)
{
    TtvnListGridModel<TAnimal> model(AnimalValue);
    model.SetColumns(Columns());
    // Read once before the loop, so that only the proxy's setup and its sort are timed.
    model.SetList(Deserialize::CreateListFromJSonUtf8<TAnimal>(Text()));
    for (auto _ : state) {
        TtvnGridSortProxy proxy;
        proxy.setSourceModel(&model);
        proxy.sort(2);
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0)).row());
    }
}

void RapidJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse<ParseFlags>(Text().constData(), size_t(Text().size()));
        benchmark::DoNotOptimize(&doc);
    }
}


} // namespace

int main(int argc, char **argv)
{
    RegisterRestObjectsAnimalClasses();
    JsonDefaultDateTimeBehavior = dtbNoTZ;   // the client's setting
    std::printf("%d animals, %lld bytes of JSON\n", ItemCount, qint64(Text().size()));

    benchmark::RegisterBenchmark("grid/read_and_sort", ReadAndSort)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("grid/read", ReadOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("grid/sort", SortOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/rapidjson", RapidJsonParse)->Unit(benchmark::kMillisecond);

    return RunBenchmarksWithRatios(argc, argv, {
        {"grid/read_and_sort", "read/rapidjson"},
        {"grid/read", "read/rapidjson"},
        {"grid/sort", "read/rapidjson"},
    });
}
