// Library load, save and shelf filtering on a generated library of 10,000 articles (each with a CSL
// record of about 1 KB and topics) and 50,000 annotations, next to simdjson parsing the same file.

#include "data/local_store.h"
#include "data/wait.h"
#include "generated_library.h"
#include "state/shelf_query.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <random>

using namespace velmo;
using velmo::bench::generateLibrary;

namespace {

// The library in memory, the store it was saved to and the bytes of the saved file, shared by the
// benchmarks. The folder is declared first so that it is destroyed last, after the store that
// works in it.
struct Fixture
{
    QTemporaryDir dir;
    LocalLibrary library = generateLibrary();
    std::unique_ptr<LocalStore> store;
    QByteArray fileBytes;

    Fixture()
    {
        store = std::make_unique<LocalStore>(dir.filePath("library"));
        // The save has to be finished before the file is opened, or the bytes read back could be
        // incomplete.
        velmo::waitFor(store->save(library));
        QFile file(store->libraryFile());
        file.open(QIODevice::ReadOnly);
        fileBytes = file.readAll();
    }
};

Fixture &fixture()
{
    // Built on the first call and kept until the program ends. Benchmarks first call it ahead of
    // their loops, so generating and saving the library is not timed.
    static Fixture f;
    return f;
}

void BM_SimdjsonParseReference(benchmark::State &state)
{
    const QByteArray &bytes = fixture().fileBytes;
    simdjson::dom::parser parser;
    // simdjson reads a little past the end of its input and needs padding there. Copying into a
    // padded string once, and reusing the parser's memory, leaves the loop with parsing alone.
    simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}

// The same with a new parser each time, as a load does: its memory is fresh.
void BM_SimdjsonParseFreshParser(benchmark::State &state)
{
    const QByteArray &bytes = fixture().fileBytes;
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        // These bytes come without a padded string, so simdjson may copy them into a padded buffer
        // of its own, and that copy counts as part of the time. The root points into the parser's
        // memory and is valid only while that parser lives.
        if (parser.parse(bytes.constData(), size_t(bytes.size())).get(root))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_Load(benchmark::State &state)
{
    LocalStore &store = *fixture().store;
    for (auto _ : state) {
        LocalLibrary loaded = velmo::waitFor(store.load());
        // A load that came back short would look fast, so the article count is checked.
        if (loaded.articles.size() != 10000)
            state.SkipWithError("wrong library");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture().fileBytes.size());
}

// What save() costs the calling (UI) thread: the snapshot and queueing the write.
void BM_SaveCallingThread(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto pending = f.store->save(f.library);
        // Waiting for the write is left out of the time, but it must happen: otherwise writes
        // would pile up behind one another from one iteration to the next.
        state.PauseTiming();
        velmo::waitFor(std::move(pending));
        state.ResumeTiming();
    }
}

// The first annotation change after a save copies the maps the save still shares.
void BM_FirstEditAfterSave(benchmark::State &state)
{
    Fixture &f = fixture();
    // Relies on the generated library having an excerpt with this id, as the result is
    // dereferenced without a check.
    Excerpt changed = *f.library.excerpts.find("excerpt-7");
    for (auto _ : state) {
        // The timing is turned inside out here: saving and waiting are paused, and only the edit
        // between them counts. The wait comes after the edit, so that the edit meets a save that
        // has not been waited for.
        state.PauseTiming();
        auto pending = f.store->save(f.library);
        state.ResumeTiming();
        changed.updatedAt += 1;
        f.library.excerpts.insert(changed.id, changed);
        state.PauseTiming();
        velmo::waitFor(std::move(pending));
        state.ResumeTiming();
    }
}

void BM_SaveToDisk(benchmark::State &state)
{
    Fixture &f = fixture();
    // Snapshot, queueing and write together, until the store reports the save as done.
    for (auto _ : state)
        velmo::waitFor(f.store->save(f.library));
}

void BM_ApplyShelfText(benchmark::State &state)
{
    // The sorted list is made once, ahead of the loop, so that only the filtering is measured.
    const QList<LocalArticlePtr> shelf = fixture().library.sorted();
    const ShelfQuery query = initialShelfQuery.copyWith({.text = QStringLiteral("Análise")});
    for (auto _ : state)
        benchmark::DoNotOptimize(applyShelf(shelf, query));
}

void BM_ApplyShelfAllFilters(benchmark::State &state)
{
    const QList<LocalArticlePtr> shelf = fixture().library.sorted();
    // Text, reading state, source and topic are all set, so this query exercises the conditions
    // together.
    const ShelfQuery query = initialShelfQuery.copyWith(
        {.text = QStringLiteral("learn"), .state = ReadingState::reading,
         .source = SourceFilter{QStringLiteral("Publisher 3"), std::nullopt}, .topic = QStringLiteral("topic 8")});
    for (auto _ : state)
        benchmark::DoNotOptimize(applyShelf(shelf, query));
}

void BM_TopicOptions(benchmark::State &state)
{
    const QList<LocalArticlePtr> shelf = fixture().library.sorted();
    for (auto _ : state)
        benchmark::DoNotOptimize(topicOptions(shelf));
}

void BM_SourceOptions(benchmark::State &state)
{
    const QList<LocalArticlePtr> shelf = fixture().library.sorted();
    for (auto _ : state)
        benchmark::DoNotOptimize(sourceOptions(shelf));
}

} // namespace

BENCHMARK(BM_SimdjsonParseReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParseFreshParser)->Unit(benchmark::kMillisecond);
// Real time is used where waitFor waits for the store: by default the library goes by the
// processor time of the calling thread, which would miss work done on another one.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveCallingThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstEditAfterSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyShelfText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyShelfAllFilters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicOptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceOptions)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
