// Search over the four scholarly sources.
// - ParseAnswer/<source>: one recorded answer of each service read into results.
// - MergePage: four pages of 20 results (a quarter of them found twice) merged in turn and joined by DOI.
// - SearchFourSources: one page through SearchService against local stand-ins answering after 20,
//   40, 60 and 80 ms (no cache); "overhead_ms" is the time beyond the slowest source.
// - SearchCached: the same page again, answered from the cache.

#include "data/json.h"
#include "scholarly_upstream.h"
#include "search/search_service.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>

#include <benchmark/benchmark.h>

using namespace velmo;
using namespace velmo::server;
using velmo::test::Reply;
using velmo::test::ScholarlyUpstream;

namespace {

SearchOutcome runPage(SearchService &service, const QString &query)
{
    QEventLoop loop;
    SearchOutcome outcome;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<SearchOutcome> task
            = service.search(query, QStringList{"openalex", "arxiv", "crossref", "semanticscholar"}, 1);
        outcome = co_await task;
        done = true;
        loop.quit();
    };
    QCoro::Task<> running = run();
    // A cached page is answered without waiting.
    if (!done)
        loop.exec();
    return outcome;
}

void ParseAnswer(benchmark::State &state, const char *source, const char *document)
{
    const QByteArray body = ScholarlyUpstream::document(QString::fromLatin1(document));
    const SearchSource *s = findSearchSource(QString::fromLatin1(source));
    for (auto _ : state)
        benchmark::DoNotOptimize(s->parse(body));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK_CAPTURE(ParseAnswer, openalex, "openalex", "openalex_works.json");
BENCHMARK_CAPTURE(ParseAnswer, arxiv, "arxiv", "arxiv_query.xml");
BENCHMARK_CAPTURE(ParseAnswer, crossref, "crossref", "crossref_works.json");
BENCHMARK_CAPTURE(ParseAnswer, semanticscholar, "semanticscholar", "semanticscholar_search.json");

void MergePage(benchmark::State &state)
{
    QList<QList<SearchHit>> lists;
    for (int s = 0; s < 4; ++s) {
        QList<SearchHit> list;
        for (int i = 0; i < 20; ++i) {
            SearchHit h;
            h.title = QStringLiteral("Work %1 of source %2").arg(i).arg(s);
            h.authors = {QStringLiteral("Ana Lima"), QStringLiteral("Bruno Costa")};
            h.doi = i % 4 == 0 ? QStringLiteral("10.1/shared.%1").arg(i) : QStringLiteral("10.1/s%1.%2").arg(s).arg(i);
            h.sources = {QString::number(s)};
            list.append(h);
        }
        lists.append(list);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeHits(lists));
}
BENCHMARK(MergePage);

void SearchFourSources(benchmark::State &state)
{
    ScholarlyUpstream upstream;
    const std::pair<const char *, int> delays[]
        = {{"openalex", 20}, {"arxiv", 40}, {"crossref", 60}, {"semanticscholar", 80}};
    for (const auto &[id, ms] : delays) {
        const QString source = QString::fromLatin1(id);
        upstream.answer(source,
            Reply::bytes(200, ScholarlyUpstream::recorded(source), "application/json")
                .withDelay(std::chrono::milliseconds(ms)));
    }
    SearchConfig config;
    upstream.configure(config, 3000);
    config.cacheTtlMs = state.range(0) ? 60'000 : 0;
    QNetworkAccessManager network;
    SearchService service(config, &network, systemClock());
    // Connections are opened (and, for the cached case, the page kept) before timing.
    runPage(service, state.range(0) ? QStringLiteral("protein folding") : QStringLiteral("warm up"));
    double overhead = 0;
    int failed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const SearchOutcome outcome = runPage(service, QStringLiteral("protein folding"));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        overhead += ms - (state.range(0) ? 0 : 80);
        failed += int(outcome.failed.size());
    }
    state.counters["overhead_ms"] = overhead / double(state.iterations());
    state.counters["failed"] = failed;
}
BENCHMARK(SearchFourSources)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void SearchCached(benchmark::State &state)
{
    SearchFourSources(state);
}
BENCHMARK(SearchCached)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
