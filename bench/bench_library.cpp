// Library load, save and shelf filtering on a generated library of 10,000 articles (each with a CSL
// record of about 1 KB and topics) and 50,000 annotations, next to simdjson parsing the same file.

#include "data/local_store.h"
#include "data/wait.h"
#include "state/shelf_query.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <random>

using namespace velmo;

namespace {

const char *const words[] = {"learning", "deep", "análise", "networks", "ação", "reading", "theory", "model",
                             "café", "systems", "data", "review", "ética", "language", "graph", "neural"};

QString phrase(std::mt19937 &rng, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::fromUtf8(words[rng() % std::size(words)]);
    return parts.join(QLatin1Char(' '));
}

Json cslRecord(std::mt19937 &rng, const QString &title, int i)
{
    Json authors = Json::array();
    for (int a = 0; a < 4; ++a)
        authors.push_back({{"family", json::toStd(phrase(rng, 1))}, {"given", json::toStd(phrase(rng, 1))}});
    return Json{{"type", "article-journal"},
                {"title", json::toStd(title)},
                {"author", authors},
                {"issued", {{"date-parts", Json::array({Json::array({1990 + i % 35, 1 + i % 12})})}}},
                {"container-title", json::toStd(phrase(rng, 3))},
                {"publisher", json::toStd(phrase(rng, 2))},
                {"DOI", "10.1234/velmo." + std::to_string(i)},
                {"abstract", json::toStd(phrase(rng, 60))},
                {"page", "101-120"},
                {"volume", std::to_string(i % 80)}};
}

LocalLibrary generateLibrary()
{
    std::mt19937 rng(42);
    LocalLibrary library;
    for (int i = 0; i < 10000; ++i) {
        Article a;
        a.id = QStringLiteral("article-%1").arg(i);
        a.filename = QStringLiteral("paper-%1.pdf").arg(i);
        a.title = phrase(rng, 6);
        a.status = ArticleStatus::ready;
        a.createdAt = 1700000000000 + i;
        a.convertedAt = a.createdAt + 10;
        a.publisher = i % 5 ? std::optional<QString>(QStringLiteral("Publisher %1").arg(i % 40)) : std::nullopt;
        a.journal = i % 3 ? std::optional<QString>(QStringLiteral("Journal %1").arg(i % 120)) : std::nullopt;
        a.topics = {phrase(rng, 1), phrase(rng, 2), QStringLiteral("topic %1").arg(i % 50)};
        a.csl = SharedJson(cslRecord(rng, *a.title, i));
        a.cslIncomplete = false;
        auto entry = std::make_shared<LocalArticle>(a);
        entry->progress = Progress{i % 300, i % 1000, (i % 100) / 100.0, a.createdAt + 100};
        entry->mark = ReadingMark{ReadingStates::all[i % 5], a.createdAt + 200, i % 2 == 0};
        entry->downloadedConvertedAt = a.convertedAt;
        library.addArticle(entry);
    }
    const Anchor anchor{3, 10, 4, 25};
    for (int i = 0; i < 4000; ++i) {
        const QString id = QStringLiteral("work-%1").arg(i);
        library.works.insert(id, Work{id, phrase(rng, 3), CitationStyles::all[i % 3], 1, false});
    }
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("collection-%1").arg(i);
        QStringList ids;
        for (int k = 0; k < 20; ++k)
            ids << QStringLiteral("article-%1").arg((i * 7 + k) % 10000);
        library.collections.insert(id, Collection{id, phrase(rng, 2), CollectionColors::all[i % 6], std::nullopt, ids,
                                                  1, 2, false});
    }
    for (int i = 0; i < 25000; ++i) {
        const QString id = QStringLiteral("highlight-%1").arg(i);
        library.highlights.insert(id, Highlight{id, QStringLiteral("article-%1").arg(i % 10000), anchor,
                                                phrase(rng, 12), 1, 2, false});
    }
    for (int i = 0; i < 20000; ++i) {
        const QString id = QStringLiteral("excerpt-%1").arg(i);
        const LocalArticle &source = **library.articles.find(QStringLiteral("article-%1").arg(i % 10000));
        Json snapshot{{"title", json::toStd(source.meta.displayTitle())}, {"csl", source.meta.csl.get()}};
        library.excerpts.insert(id, Excerpt{id, QStringLiteral("work-%1").arg(i % 4000), source.meta.id, anchor,
                                            phrase(rng, 30), phrase(rng, 8), SharedJson(std::move(snapshot)), 1, 2,
                                            false});
    }
    for (int i = 0; i < 200; ++i)
        library.dirtyAnnotations.insert(QStringLiteral("highlight:highlight-%1").arg(i));
    library.annotationsRev = 1234;
    return library;
}

struct Fixture
{
    QTemporaryDir dir;
    LocalLibrary library = generateLibrary();
    std::unique_ptr<LocalStore> store;
    QByteArray fileBytes;

    Fixture()
    {
        store = std::make_unique<LocalStore>(dir.filePath("library"));
        velmo::waitFor(store->save(library));
        QFile file(store->libraryFile());
        file.open(QIODevice::ReadOnly);
        fileBytes = file.readAll();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_SimdjsonParseReference(benchmark::State &state)
{
    const QByteArray &bytes = fixture().fileBytes;
    simdjson::dom::parser parser;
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
        state.PauseTiming();
        velmo::waitFor(std::move(pending));
        state.ResumeTiming();
    }
}

// The first annotation change after a save copies the maps the save still shares.
void BM_FirstEditAfterSave(benchmark::State &state)
{
    Fixture &f = fixture();
    Excerpt changed = *f.library.excerpts.find("excerpt-7");
    for (auto _ : state) {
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
    for (auto _ : state)
        velmo::waitFor(f.store->save(f.library));
}

void BM_ApplyShelfText(benchmark::State &state)
{
    const QList<LocalArticlePtr> shelf = fixture().library.sorted();
    const ShelfQuery query = initialShelfQuery.copyWith({.text = QStringLiteral("Análise")});
    for (auto _ : state)
        benchmark::DoNotOptimize(applyShelf(shelf, query));
}

void BM_ApplyShelfAllFilters(benchmark::State &state)
{
    const QList<LocalArticlePtr> shelf = fixture().library.sorted();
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
