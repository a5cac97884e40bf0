// Reads 10,000 animals from their JSON list into the animal dialog's search popup (its grid
// source behind the filtering proxy) and compares the time with RapidJSON's parse of the same
// text; times the sort when an editor is entered and one keystroke of the popup's filter.

#include "tvnGridSortProxy.h"
#include "uClient.Animals.Datasource.h"

#include "BenchAnimals.h"
#include "BenchRatio.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace BenchAnimals;

// What the dialog does when the farm is set: the list read into the popup's source, behind
// its filtering proxy (not sorted until an editor is entered).
void LoadPopup(benchmark::State &state)
{
    TAnimalDatasource source;
    TtvnGridSortProxy proxy;
    proxy.setSourceModel(&source);
    TAnimalSearchFilter filter(source);
    proxy.SetRowFilter([&filter](int ARow) { return filter.Accepts(ARow); });
    for (auto _ : state) {
        source.SetAnimalList(ScreenRead());
        if (proxy.rowCount() != ItemCount)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0)).row());
    }
}

// Entering the name editor: the popup sorts descending by name.
void EnterNameEditor(benchmark::State &state)
{
    TAnimalDatasource source;
    source.SetAnimalList(Deserialize::CreateListFromJSonUtf8<TAnimal>(Text()));
    for (auto _ : state) {
        TtvnGridSortProxy proxy;
        proxy.setSourceModel(&source);
        proxy.sort(source.ColumnOfItemCode(TAnimalDatasource::icName), Qt::DescendingOrder);
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0)).row());
    }
}

// The read alone, to tell it from the popup's own work.
void ReadOnly(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TAnimal> list = ScreenRead();
        benchmark::DoNotOptimize(list.get());
    }
}

// One keystroke in the name editor: the filter changes from "B" to "Be" and the sorted
// proxy filters every row again.
void FilterKeystroke(benchmark::State &state)
{
    TAnimalDatasource source;
    source.SetAnimalList(Deserialize::CreateListFromJSonUtf8<TAnimal>(Text()));
    TtvnGridSortProxy proxy;
    proxy.setSourceModel(&source);
    TAnimalSearchFilter filter(source);
    proxy.SetRowFilter([&filter](int ARow) { return filter.Accepts(ARow); });
    proxy.sort(source.ColumnOfItemCode(TAnimalDatasource::icName), Qt::DescendingOrder);
    bool longer = true;
    for (auto _ : state) {
        filter.Set(TAnimalDatasource::icName, longer ? QStringLiteral("Be") : QStringLiteral("B"));
        proxy.RefilterRows();
        longer = !longer;
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    RegisterRestObjectsAnimalClasses();
    JsonDefaultDateTimeBehavior = dtbNoTZ;
    std::printf("%d animals, %lld bytes of JSON\n", ItemCount, qint64(Text().size()));

    benchmark::RegisterBenchmark("popup/load", LoadPopup)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("popup/read", ReadOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("popup/enter_name_editor", EnterNameEditor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("popup/keystroke", FilterKeystroke)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/rapidjson", RapidJsonParse)->Unit(benchmark::kMillisecond);
    // Aims: load at most 3x RapidJSON's parse; one keystroke of the filter under 30 ms (its
    // time per iteration above).
    return RunBenchmarksWithRatios(argc, argv, {
        {"popup/load", "read/rapidjson"},
        {"popup/read", "read/rapidjson"},
    });
}
