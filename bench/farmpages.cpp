// The farm overview's animal grid: 10,000 animals read from their JSON list into the grid's
// source and sorted naturally on "Number" (ascending, as the page shows them), compared with
// RapidJSON's parse of the same text in the same process.

#include "tvnGridSortProxy.h"
#include "uClient.Animals.Datasource.h"

#include "BenchAnimals.h"
#include "BenchRatio.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

using namespace BenchAnimals;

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
        source.SetAnimalList(ScreenRead());
        if (proxy.rowCount() != ItemCount)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0)).row());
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
