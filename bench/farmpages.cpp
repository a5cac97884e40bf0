// The farm overview's animal grid: 10,000 animals read from their JSON list into the grid's
// source and sorted naturally on "Number" (ascending, as the page shows them), compared with
// RapidJSON's parse of the same text in the same process.

#include "tvnGridSortProxy.h"
#include "uClient.Animals.Datasource.h"

#include "BenchRatio.h"
#include <rapidjson/document.h>

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int ItemCount = 10000;

QByteArray MakeText()
{
    static const char *const names[] = {"Bella", "Clara", "Dora", "Anna", "Fien", "Greet", "Hanna", "Ida", "Berta", "Bep"};
    TObjectList<TAnimal> list;
    for (int i = 0; i < ItemCount; ++i) {
        auto animal = std::make_unique<TAnimal>();
        const int spread = (i * 7919) % ItemCount;
        animal->ID = qint64(5000000 + i);
        animal->FARMID = qint64(1);
        if (i % 40 != 0)
            animal->Number = spread;
        animal->EarNumber = QString::number(10000 + spread);
        animal->Country = QStringLiteral("NL");
        animal->Eartag = QString::number(600000000 + spread);
        if (i % 50 != 0)
            animal->Name = QStringLiteral("%1 %2").arg(QLatin1String(names[spread % 10])).arg(spread / 10);
        animal->Birthdate = TDate(40000 + i % 3000);
        animal->LactNo = i % 9;
        animal->Haircolor = QStringLiteral("ZB");
        animal->Breed = i % 20;
        animal->Status = 1;
        list.push_back(std::move(animal));
    }
    return Serialize::ListToJsonUtf8(list, true, false);
}

const QByteArray &Text()
{
    static const QByteArray text = MakeText();
    return text;
}

constexpr unsigned ParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

// What a load of the page does: the list read into the source behind the sort proxy (rows
// keep their place while edited, a reload sorts again), sorted on the number.
void LoadAndSort(benchmark::State &state)
{
    TAnimalDatasource source;
    TtvnGridSortProxy proxy;
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(&source);
    proxy.sort(source.ColumnOfItemCode(TAnimalDatasource::icNumber), Qt::AscendingOrder);
    for (auto _ : state) {
        source.SetAnimalList(Deserialize::CreateListFromJSonUtf8<TAnimal>(Text()));
        if (proxy.rowCount() != ItemCount)
            state.SkipWithError("read failed");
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
    QCoreApplication application(argc, argv);
    RegisterRestObjectsAnimalClasses();
    JsonDefaultDateTimeBehavior = dtbNoTZ;
    std::printf("%d animals, %lld bytes of JSON\n", ItemCount, qint64(Text().size()));
    benchmark::RegisterBenchmark("grid/load_sort_number", LoadAndSort)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/rapidjson", RapidJsonParse)->Unit(benchmark::kMillisecond);
    // Aim: at most 4x RapidJSON's parse.
    return RunBenchmarksWithRatios(argc, argv, {{"grid/load_sort_number", "read/rapidjson"}});
}
