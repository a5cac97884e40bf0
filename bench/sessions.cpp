// The batch entry on 1,000 animals with three milkings each, against RapidJSON's parse of the
// same answer (P): loading (read, set the list, sort by item number, fetch the first 40 rows'
// cells), one yield edit with its bottle validation, and the save (post form written).

#include "BenchAnswer.h"
#include "fClient.EditMPRAnimals.h"
#include "tvnGridSortProxy.h"
#include "uClient.MPRAnimal.Datasource.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Registry.h"

#include <QApplication>

#include "BenchRatio.h"
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int AnimalCount = 1000;
using DS = TMPRAnimalDatasource;

// Builds the JSON once from fixed formulas, so each run measures the same rows. Only the first
// milking of a row gets a rack place, a barcode and a result; the other two carry just a yield and
// a start.
QByteArray MakeText()
{
    TObjectList<TMPRDailyYieldForm> list;
    for (int i = 0; i < AnimalCount; ++i) {
        auto row = std::make_unique<TMPRDailyYieldForm>();
        // 7919 shares no factor with 1000, so spread takes each value from 0 to 999 exactly once:
        // i = 0, 1, 2 give 0, 919, 838. Item numbers therefore stay unique but arrive shuffled,
        // which gives the sort in Load real work.
        const int spread = (i * 7919) % AnimalCount;   // an order unlike the item numbers'
        row->ID = qint64(100000 + i);
        row->AnimalID = qint64(200000 + i);
        row->MPRID = qint64(90);
        row->MilkingDate = TDate(45000);
        row->ItemNR = spread + 1;
        row->Milkings = 3;
        row->MilkYieldsConfirmed = i % 3 == 0;
        row->Country = QStringLiteral("NL");
        row->Eartag = QString::number(600000000 + spread);
        row->Name = QStringLiteral("Cow %1").arg(spread);
        row->Number = spread;
        for (int m = 1; m <= 3; ++m) {
            auto yield = std::make_unique<TMPRYield>();
            // Unique over the whole list: row 0 gets 1 to 3, row 1 gets 4 to 6.
            yield->ID = qint64(i * 3 + m);
            yield->Yield = 10.0 + (i % 170) / 10.0;
            yield->Start = TDateTime(45000 + m * 0.25);
            yield->Milking = m;
            yield->SourceIDYield = 1;
            if (m == 1) {
                // Racks hold 90 places counted from 1, so no two animals share one: spread 919
                // lands in rack 11, row 20, with barcode BC000919.
                yield->RackNumber = 1 + spread / 90;
                yield->RowNR = 1 + spread % 90;
                yield->Barcode = QStringLiteral("BC%1").arg(spread, 6, 10, QLatin1Char('0'));
                yield->MCResult = std::make_unique<TMCResultItem>();
                yield->MCResult->Protein = 3.4;
                yield->MCResult->Fat = 4.1;
                yield->MCResult->Cells = 120 + i % 50;
            }
            row->Yields.push_back(std::move(yield));
        }
        for (int code = 1; code <= 3; ++code) {
            auto status = std::make_unique<TSOQXCode>();
            status->code = code;
            status->description1 = QStringLiteral("Status %1").arg(code);
            row->MCRemarkCodes.push_back(std::move(status));
        }
        row->MCNullRemStatCodes = {1, 2};
        list.push_back(std::move(row));
    }
    return Serialize::ListToJsonUtf8(list, true, false);
}

// Built on the first call and shared from then on; main makes that call before any benchmark runs,
// so building the text is not timed.
const QByteArray &Text()
{
    static const QByteArray text = MakeText();
    return text;
}

// The answer of "/mpr/animals" with that text, as the batch entry receives it.
const IHTTPResponse &Response()
{
    static const IHTTPResponse response = BenchAnswer::JsonResponse(Text());
    return response;
}

TMPR &Session()
{
    static TMPR session;
    session.MilkingsCount = 3;
    session.MILK_PRODUCTION = 1;
    session.BOTTLEFILLING = 1;
    return session;
}

// The dialog is created on first use, which has to come after main's QApplication exists. It lives
// on the heap because main must delete it before that application ends; after that delete the
// reference is dead and this must not be called again.
TfrmEditMPRAnimals &Dialog()
{
    static TfrmEditMPRAnimals *dialog = [] {
        auto *result = new TfrmEditMPRAnimals(0);
        result->Datasource()->SetCapabilityProc([](quint8 ACode) { return ACode == 12; });
        result->Datasource()->SetMPR(&Session());
        return result;
    }();
    return *dialog;
}

// Full precision makes RapidJSON round doubles exactly, and the iterative parser keeps nesting off
// the call stack.
constexpr unsigned ParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

void Load(benchmark::State &state)
{
    TfrmEditMPRAnimals &dialog = Dialog();
    for (auto _ : state) {
        dialog.Datasource()->SetAnimalList(BenchAnswer::ScreenRead<TMPRDailyYieldForm>(Response()));
        dialog.Proxy()->sort(dialog.ColumnOf(DS::icItemNR), Qt::AscendingOrder);
        qint64 cells = 0;
        // Reads through the proxy, so these are the first 40 rows in sorted order. Summing the
        // text lengths gives the fetched cells a result that is used.
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < dialog.Proxy()->columnCount(); ++column)
                cells += dialog.Proxy()->index(row, column).data().toString().size();
        // A wrong row count reports an error, so an incomplete read cannot pass as a fast one.
        if (dialog.Datasource()->RowCount() != AnimalCount)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(cells);
    }
}

void EditYield(benchmark::State &state)
{
    TfrmEditMPRAnimals &dialog = Dialog();
    // Loads a fresh list before the timed loop, so the edits do not depend on what Load left in
    // the shared dialog.
    dialog.Datasource()->SetAnimalList(Deserialize::CreateListFromJSonUtf8<TMPRDailyYieldForm>(Text()));
    int value = 100;
    for (auto _ : state) {
        // Walks through the rows and wraps after the last: value 100 edits row 100 and checks
        // bottle 11, value 1000 edits row 0.
        const int row = value % AnimalCount;
        dialog.SetValue(row, DS::icYield2, Variant(qint32(value % 1000)));
        const bool valid = dialog.ValidateBottle(row, QString::number(1 + value % 90));
        benchmark::DoNotOptimize(valid);
        ++value;
    }
}

void Save(benchmark::State &state)
{
    IList<TMPRDailyYieldForm> list = Deserialize::CreateListFromJSonUtf8<TMPRDailyYieldForm>(Text());
    for (auto _ : state) {
        // As the batch entry's post: the rows go into the body only while it is written.
        TMPRDailyYieldPostForm body;
        body.Confirmed = true;
        // Ownership moves to the body without copying a row. The list keeps its length with null
        // slots, which the loop after writing refills by index.
        for (auto &row : *list)
            body.Yields.emplace_back(row.release());
        const QByteArray json = Serialize::ToJsonUtf8(&body);
        // The cast back is valid because each pointer came out of this same list, in the same
        // order. Without this step the body would free the rows and the next iteration would write
        // nulls.
        for (size_t i = 0; i < body.Yields.size(); ++i)
            (*list)[i].reset(static_cast<TMPRDailyYieldForm *>(body.Yields[i].release()));
        body.Yields.clear();
        benchmark::DoNotOptimize(json.size());
    }
}

void RapidJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        rapidjson::Document doc;
        // Parses from a const buffer, so the shared text stays intact for the next iteration.
        doc.Parse<ParseFlags>(Text().constData(), size_t(Text().size()));
        benchmark::DoNotOptimize(&doc);
    }
}


} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform while constructing the application, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RegisterAllSerializableClasses();
    // A refused bottle answers at once instead of waiting for a click.
    TMessagePresenterScope presenter(std::make_shared<TRecordingMessagePresenter>());
    // Must precede the first Text() call on the next line, since the text is written once and then
    // cached.
    JsonDefaultDateTimeBehavior = dtbNoTZ;
    std::printf("%d animals x 3 milkings, %lld bytes of JSON\n", AnimalCount, qint64(Text().size()));

    benchmark::RegisterBenchmark("batch/load", Load)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("batch/edit_yield", EditYield)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("batch/save", Save)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/rapidjson", RapidJsonParse)->Unit(benchmark::kMillisecond);
    // Aims: load and save at most 4x P, RapidJSON's parse of the same answer; one yield edit with
    // its validation under 1 ms (its time per iteration above).
    const int result = RunBenchmarksWithRatios(argc, argv, {
        {"batch/load", "read/rapidjson"},
        {"batch/save", "read/rapidjson"},
    });
    // Runs while the application still exists. If a filter skipped both dialog benchmarks, this
    // call creates the dialog just to delete it.
    delete &Dialog();
    return result;
}
