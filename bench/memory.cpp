// Memory of a large read: a 10 MB farm list (the farm records and the search list) and
// 10,000 animals read from a REST answer as the screens read them, then freed. Reports as
// counters, against the text's size:
//   peak_x_text   the most memory in use during the read, over what was in use before;
//   retained_KB   what stays in use once the list is freed (mmapped blocks included);
//   bytes_per_obj what the read list holds per object, and text_per_obj its share of the text.
// Aims: retained at most 2 MB (2048 KB), peak at most 5x the text.
//
// Memory in use is counted by this program's own malloc and free (they forward to the C
// library's), so the peak inside one call is seen; mallinfo2 gives the same figure for what
// stays in use (its in-use and mmapped bytes), reported as retained_mallinfo_KB.

#include "BenchAnimals.h"
#include "BenchAnswer.h"
#include "BenchRatio.h"
#include "uRestObjects.Animal.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.Registry.h"
#include "uSO.h"

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <malloc.h>

// ---------------------------------------------------------------------------------------------
// Counting allocator: the C library's, with the bytes in use and their peak.

extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}

namespace {

std::atomic<long long> InUse{0};
std::atomic<long long> Peak{0};

inline void Count(void *APointer)
{
    if (!APointer)
        return;
    const long long now = InUse.fetch_add(static_cast<long long>(malloc_usable_size(APointer)), std::memory_order_relaxed)
                          + static_cast<long long>(malloc_usable_size(APointer));
    long long peak = Peak.load(std::memory_order_relaxed);
    while (now > peak && !Peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

inline void Uncount(void *APointer)
{
    if (APointer)
        InUse.fetch_sub(static_cast<long long>(malloc_usable_size(APointer)), std::memory_order_relaxed);
}

} // namespace

extern "C" {
void *malloc(size_t ASize)
{
    void *p = __libc_malloc(ASize);
    Count(p);
    return p;
}
void free(void *APointer)
{
    Uncount(APointer);
    __libc_free(APointer);
}
void *calloc(size_t ACount, size_t ASize)
{
    void *p = __libc_calloc(ACount, ASize);
    Count(p);
    return p;
}
void *realloc(void *APointer, size_t ASize)
{
    Uncount(APointer);
    void *p = __libc_realloc(APointer, ASize);
    if (p)
        Count(p);
    else if (APointer && ASize != 0)
        Count(APointer);   // not moved, still in use
    return p;
}
void *memalign(size_t AAlignment, size_t ASize)
{
    void *p = __libc_memalign(AAlignment, ASize);
    Count(p);
    return p;
}
void *aligned_alloc(size_t AAlignment, size_t ASize)
{
    return memalign(AAlignment, ASize);
}
int posix_memalign(void **AResult, size_t AAlignment, size_t ASize)
{
    void *p = memalign(AAlignment, ASize);
    if (!p)
        return ENOMEM;
    *AResult = p;
    return 0;
}
}

namespace {

long long MallinfoInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// ---------------------------------------------------------------------------------------------
// The texts.

QByteArray FarmsText(int ACount)
{
    TObjectList<TFarm> list;
    for (int i = 1; i <= ACount; ++i) {
        auto farm = std::make_unique<TFarm>();
        farm->ID = qint64(i);
        farm->UBN = QString::number(8000000 + i);
        farm->Name = QStringLiteral("Generated farm %1").arg(i, 6, 10, QLatin1Char('0'));
        farm->StreetName = QStringLiteral("Dorpsstraat");
        farm->StreetNumber = QString::number(1 + i % 200);
        farm->PostalCode = QStringLiteral("%1 AB").arg(1000 + i % 9000);
        farm->Place = QStringLiteral("Zwolle");
        farm->PhoneNumber = QStringLiteral("038-%1").arg(4000000 + i);
        farm->Email = QStringLiteral("farm%1@example.nl").arg(i);
        farm->CountryCode = 528;
        farm->Language = QStringLiteral("NL");
        farm->ExternalID = qint64(900000 + i);
        farm->CompanyID = qint64(1 + i % 12);
        farm->BreedCode = 1;
        farm->ICARFreq = 4;
        farm->Created = TDateTime(45000.5 + i % 300);
        list.push_back(std::move(farm));
    }
    return Serialize::ListToJsonUtf8(list, true, false);
}

QByteArray SearchText(size_t ABytes)
{
    QByteArray text = "[";
    for (int i = 1; text.size() < qsizetype(ABytes); ++i) {
        if (i > 1)
            text += ',';
        text += QStringLiteral("{\"ClassName\":\"TFarmSearch\",\"Name\":\"Generated farm %1\",\"UBN\":\"8%2\",\"ID\":%3,"
                               "\"ExternalID\":%4}")
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(900000 + i)
                    .toUtf8();
    }
    return text + ']';
}

constexpr size_t TenMB = 10 * 1024 * 1024;

// One read of the answer and its release, with the figures as counters.
template <class T>
void ReadAndFree(benchmark::State &state, const QByteArray &AText)
{
    const IHTTPResponse response = BenchAnswer::JsonResponse(AText);
    // Once before, so that what a first read sets up for good (class tables) is not counted.
    BenchAnswer::ScreenRead<T>(BenchAnswer::JsonResponse(AText.left(AText.indexOf("},{") + 1) + ']'));
    double peak = 0, retained = 0, retainedMallinfo = 0, perObject = 0;
    size_t count = 0;
    for (auto _ : state) {
        const long long before = InUse.load();
        const long long beforeMallinfo = MallinfoInUse();
        Peak.store(before);
        {
            IList<T> list = BenchAnswer::ScreenRead<T>(response);
            if (!list || list->empty()) {
                state.SkipWithError("read failed");
                break;
            }
            count = list->size();
            perObject = double(InUse.load() - before) / double(count);
        }
        peak = double(Peak.load() - before) / double(AText.size());
        retained = double(InUse.load() - before) / 1024.0;
        retainedMallinfo = double(MallinfoInUse() - beforeMallinfo) / 1024.0;
    }
    state.counters["peak_x_text"] = peak;
    state.counters["retained_KB"] = retained;
    state.counters["retained_mallinfo_KB"] = retainedMallinfo;
    state.counters["bytes_per_obj"] = perObject;
    state.counters["text_per_obj"] = count ? double(AText.size()) / double(count) : 0;
    state.counters["text_MB"] = double(AText.size()) / (1024.0 * 1024.0);
}

void Farms(benchmark::State &state)
{
    // As many farms as make 10 MB of text.
    static const QByteArray text = FarmsText(int(TenMB / (FarmsText(1000).size() / 1000)));
    ReadAndFree<TFarm>(state, text);
}

void FarmSearch(benchmark::State &state)
{
    static const QByteArray text = SearchText(TenMB);
    ReadAndFree<TFarmSearch>(state, text);
}

void Animals(benchmark::State &state)
{
    ReadAndFree<TAnimal>(state, BenchAnimals::Text());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    RegisterAllSerializableClasses();
    JsonDefaultDateTimeBehavior = dtbNoTZ;
    benchmark::RegisterBenchmark("memory/farms_10MB", Farms)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("memory/farm_search_10MB", FarmSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("memory/animals_10000", Animals)->Unit(benchmark::kMillisecond)->Iterations(3);
    return RunBenchmarksWithRatios(argc, argv, {});
}
