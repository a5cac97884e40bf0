// Large answers on the screens' reading path (the result filled from the response, then read
// as the screens read it): a list of one 50 MB string, which is no list of records and no
// record, and a list of 700,000 small records, read as the groups, farms and samplers lists
// and as the planning and completion-overview records; a list of one record and then the
// 50 MB string, whose start is a list's; and a 10 MB list of real groups. Each is compared
// with RapidJSON's parse of the same text in the same process.

#include "BenchAnswer.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.Group.h"
#include "uRestObjects.MPR.h"
#include "uRestObjects.Planning.h"
#include "uRestObjects.Registry.h"
#include "uRestObjects.Sampler.h"
#include "uSO.h"

#include <QCoreApplication>

#include "BenchRatio.h"
#include <rapidjson/document.h>

#include <cstdio>

namespace {

QByteArray OneLongString()
{
    return "[\"" + QByteArray(50 * 1024 * 1024, 'x') + "\"]";
}

// A record first, then the long string: its start is a list's.
QByteArray LateLongString()
{
    return "[{\"ID\":1},\"" + QByteArray(50 * 1024 * 1024, 'x') + "\"]";
}

QByteArray SmallRecords(int ACount)
{
    QByteArray text = "[";
    text.reserve(qsizetype(ACount) * 16);
    for (int i = 1; i <= ACount; ++i) {
        if (i > 1)
            text += ',';
        text += "{\"ID\":" + QByteArray::number(i) + "}";
    }
    return text + "]";
}

// Groups as the server writes them, about 10 MB.
QByteArray RealGroups()
{
    QByteArray text = "[";
    for (int i = 1; text.size() < 10 * 1024 * 1024; ++i) {
        if (i > 1)
            text += ',';
        text += "{\"ClassName\":\"TKRDGroup\",\"ID\":" + QByteArray::number(i) + ",\"Enabled\":true,\"Name\":\"Group "
                + QByteArray::number(i) + "\",\"Rights\":[1,2,3,5,8],\"Capabilities\":[1],\"AccessibleCompanies\":[1,2]}";
    }
    return text + "]";
}

struct TAnswer
{
    QByteArray Text;
    IHTTPResponse Response;
};

TAnswer &Answer(int AWhich)
{
    static TAnswer answers[4] = {{OneLongString(), {}}, {SmallRecords(700000), {}}, {RealGroups(), {}}, {LateLongString(), {}}};
    TAnswer &answer = answers[AWhich];
    if (!answer.Response)
        answer.Response = BenchAnswer::JsonResponse(answer.Text);
    return answer;
}

template <class T>
void ListRead(benchmark::State &state)
{
    TAnswer &answer = Answer(int(state.range(0)));
    for (auto _ : state) {
        TRestResult result;
        result.SetResponse(answer.Response);
        IList<T> list = ReadList<T>(result);
        benchmark::DoNotOptimize(list.get());
    }
}

template <class T>
void RecordRead(benchmark::State &state)
{
    TAnswer &answer = Answer(int(state.range(0)));
    for (auto _ : state) {
        TRestResult result;
        result.SetResponse(answer.Response);
        std::unique_ptr<T> record = ReadRecord<T>(result);
        benchmark::DoNotOptimize(record.get());
    }
}

void RapidJsonParse(benchmark::State &state)
{
    TAnswer &answer = Answer(int(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(answer.Text.constData(), size_t(answer.Text.size()));
        benchmark::DoNotOptimize(&doc);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    RegisterAllSerializableClasses();
    const char *names[4] = {"string50MB", "records700k", "groups10MB", "late50MB"};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int which = 0; which < 4; ++which) {
        const std::string tail = std::string("/") + names[which];
        const auto add = [&](const std::string &AName, auto AFunction) {
            benchmark::RegisterBenchmark((AName + tail).c_str(), AFunction)->Arg(which)->Unit(benchmark::kMillisecond);
            pairs.push_back({AName + tail + "/" + std::to_string(which), "rapidjson" + tail + "/" + std::to_string(which)});
        };
        add("rapidjson", RapidJsonParse);
        add("groups", ListRead<TKRDGroup>);
        if (which == 2)
            continue;
        add("farms", ListRead<TFarmSearch>);
        if (which == 3)
            continue;
        add("samplers", ListRead<TSampler>);
        add("planning", RecordRead<TPlanningItemsForm>);
        add("completion", RecordRead<TMPRCompletionOverviewForm>);
    }
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
