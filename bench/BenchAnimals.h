#pragma once
// The 10,000 animals of one farm that the animal benchmarks read, as the server writes them
// (some without a number or a name), and RapidJSON's parse of the same text as the anchor.

#include "BenchAnswer.h"
#include "uRestObjects.Animal.h"
#include "uSO.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace BenchAnimals {

constexpr int ItemCount = 10000;

inline QByteArray MakeText()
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

inline const QByteArray &Text()
{
    static const QByteArray text = MakeText();
    return text;
}

// The answer of "/farms/animals" with that text, as the screens receive it.
inline const IHTTPResponse &Response()
{
    static const IHTTPResponse response = BenchAnswer::JsonResponse(Text());
    return response;
}

// The list read as the animals page and the animal dialog read it.
inline IList<TAnimal> ScreenRead()
{
    return BenchAnswer::ScreenRead<TAnimal>(Response());
}

inline void RapidJsonParse(benchmark::State &state)
{
    constexpr unsigned flags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse<flags>(Text().constData(), size_t(Text().size()));
        benchmark::DoNotOptimize(&doc);
    }
}

} // namespace BenchAnimals
