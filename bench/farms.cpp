// The farm overview's list work: reading a 10,000-farm answer of "/farms/searchlist" as the
// screen does, then filling the search list for a text that matches most farms; compared with
// RapidJSON's parse of the same text in the same process.

#include "fClient.Farms.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.Registry.h"
#include "uSO.h"

#include <QApplication>
#include <QTreeWidget>

#include "BenchRatio.h"
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int FarmCount = 10000;

// The answer as the server writes it: generated farms as the stand-in server's scale option
// names them ("Generated farm 00001", UBN "8" and six digits).
QString AnswerText()
{
    QString text = QStringLiteral("[");
    for (int i = 1; i <= FarmCount; ++i) {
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
    QString Text = AnswerText();
    QByteArray Utf8 = Text.toUtf8();
};

TData &Data()
{
    static TData data;
    return data;
}

// Read and fill: the answer's text to the list, then the tree for "farm" (every farm matches).
void ReadAndFill(benchmark::State &state)
{
    QTreeWidget tree;
    for (auto _ : state) {
        IList<TFarmSearch> list = Deserialize::CreateListFromJSon<TFarmSearch>(Data().Text);
        const int matches = FillFarmSearchTree(&tree, list.get(), QStringLiteral("farm"), QStringLiteral("Farm"));
        if (matches != FarmCount)
            state.SkipWithError("not every farm matched");
        benchmark::DoNotOptimize(matches);
    }
}

void ReadOnly(benchmark::State &state)
{
    for (auto _ : state) {
        IList<TFarmSearch> list = Deserialize::CreateListFromJSon<TFarmSearch>(Data().Text);
        benchmark::DoNotOptimize(list.get());
    }
}

void FillOnly(benchmark::State &state)
{
    QTreeWidget tree;
    IList<TFarmSearch> list = Deserialize::CreateListFromJSon<TFarmSearch>(Data().Text);
    for (auto _ : state) {
        const int matches = FillFarmSearchTree(&tree, list.get(), QStringLiteral("farm"), QStringLiteral("Farm"));
        benchmark::DoNotOptimize(matches);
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
    // Aim: read_and_fill at most 3x.
    return RunBenchmarksWithRatios(argc, argv, {
        {"farms/read_and_fill", "farms/rapidjson"},
        {"farms/read", "farms/rapidjson"},
        {"farms/fill", "farms/rapidjson"},
    });
}
