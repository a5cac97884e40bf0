// The farm overview's list work: reading a 10,000-farm answer of "/farms/searchlist" as the
// screen does, then filling the search list for a text that matches most farms; compared with
// RapidJSON's parse of the same text in the same process. Also one keystroke in the search box
// at 100,000 farms, on a shown list: the text grows by a letter and still matches every farm,
// and the letter taken back again (the list filled anew).

#include "BenchAnswer.h"
#include "fClient.Farms.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.Registry.h"
#include "uSO.h"

#include <QApplication>
#include <QTreeView>

#include "BenchRatio.h"
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int FarmCount = 10000;
constexpr int ManyFarms = 100000;

// The answer as the server writes it: generated farms as the stand-in server's scale option
// names them ("Generated farm 00001", UBN "8" and six digits).
QString AnswerText(int ACount = FarmCount)
{
    QString text = QStringLiteral("[");
    for (int i = 1; i <= ACount; ++i) {
        if (i > 1)
            text += QLatin1Char(',');
        text += QStringLiteral("{\"ClassName\":\"TFarmSearch\",\"Name\":\"Generated farm %1\",\"UBN\":\"8%2\",\"ID\":%3,"
                               "\"ExternalID\":%4}")
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(900000 + i);
    }
    return text + QLatin1Char(']');
}

struct TData
{
    QByteArray Utf8 = AnswerText().toUtf8();
    IHTTPResponse Response = BenchAnswer::JsonResponse(Utf8);
};

TData &Data()
{
    static TData data;
    return data;
}

// Read and fill: the answer to the list, then the tree for "farm" (every farm matches).
void ReadAndFill(benchmark::State &state)
{
    QTreeView tree;
    for (auto _ : state) {
        IList<TFarmSearch> list = BenchAnswer::ScreenRead<TFarmSearch>(Data().Response);
        const int matches = FillFarmSearchTree(&tree, list, QStringLiteral("farm"), QStringLiteral("Farm"));
        if (matches != FarmCount)
            state.SkipWithError("not every farm matched");
        benchmark::DoNotOptimize(matches);
    }
}

void ReadOnly(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TFarmSearch> list = BenchAnswer::ScreenRead<TFarmSearch>(Data().Response);
        benchmark::DoNotOptimize(list.get());
    }
}

void FillOnly(benchmark::State &state)
{
    QTreeView tree;
    IList<TFarmSearch> list = BenchAnswer::ScreenRead<TFarmSearch>(Data().Response);
    for (auto _ : state) {
        // A new text each time (not one grown from the last): the list is filled anew.
        FillFarmSearchTree(&tree, list, QString(), QStringLiteral("Farm"));
        const int matches = FillFarmSearchTree(&tree, list, QStringLiteral("farm"), QStringLiteral("Farm"));
        benchmark::DoNotOptimize(matches);
    }
}

// The search list as the screen shows it: its first farm focused, then painted.
int ShowAndPaint(QTreeView &ATree, const IList<TFarmSearch> &AList, const QString &AText)
{
    const int matches = FillFarmSearchTree(&ATree, AList, AText, QStringLiteral("Farm"));
    const QAbstractItemModel *model = ATree.model();
    if (model->rowCount() > 0 && !ATree.currentIndex().isValid())
        ATree.setCurrentIndex(model->index(0, 0, model->index(0, 0)));
    ATree.viewport()->repaint();
    return matches;
}

IList<TFarmSearch> &ManyFarmsList()
{
    static IList<TFarmSearch> list = Deserialize::CreateListFromJSonUtf8<TFarmSearch>(AnswerText(ManyFarms).toUtf8());
    return list;
}

// "Generated far" to "Generated farm": the same 100,000 farms match.
void KeystrokeGrows(benchmark::State &state)
{
    QTreeView tree;
    tree.resize(400, 600);
    tree.show();
    for (auto _ : state) {
        state.PauseTiming();
        ShowAndPaint(tree, ManyFarmsList(), QStringLiteral("Generated far"));
        state.ResumeTiming();
        const int matches = ShowAndPaint(tree, ManyFarmsList(), QStringLiteral("Generated farm"));
        if (matches != ManyFarms)
            state.SkipWithError("not every farm matched");
    }
}

// "Generated farm" back to "Generated far": the list filled anew.
void KeystrokeBack(benchmark::State &state)
{
    QTreeView tree;
    tree.resize(400, 600);
    tree.show();
    for (auto _ : state) {
        state.PauseTiming();
        ShowAndPaint(tree, ManyFarmsList(), QStringLiteral("Generated farm"));
        state.ResumeTiming();
        const int matches = ShowAndPaint(tree, ManyFarmsList(), QStringLiteral("Generated far"));
        if (matches != ManyFarms)
            state.SkipWithError("not every farm matched");
    }
}

void RapidJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(Data().Utf8.constData(), size_t(Data().Utf8.size()));
        benchmark::DoNotOptimize(&doc);
    }
}


} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RegisterAllSerializableClasses();
    benchmark::RegisterBenchmark("farms/read_and_fill", ReadAndFill)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("farms/read", ReadOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("farms/fill", FillOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("farms/rapidjson", RapidJsonParse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search/keystroke_grows_100000", KeystrokeGrows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search/keystroke_back_100000", KeystrokeBack)->Unit(benchmark::kMillisecond);
    // Aims: read_and_fill at most 3x; a keystroke at 100,000 farms under 30 ms (its time above).
    return RunBenchmarksWithRatios(argc, argv, {
        {"farms/read_and_fill", "farms/rapidjson"},
        {"farms/read", "farms/rapidjson"},
        {"farms/fill", "farms/rapidjson"},
    });
}
