// Annotation writes through the real server over HTTP on 127.0.0.1.
// - PutOne/<n>: one PUT /annotations/work/{id} of a new record into an account that already holds n
//   records (0 and 50,000); a write should cost the same at both.
// - PutBatch: one PUT /annotations of 500 new records, the unit of a first sync.
// - RecountAccount/<n>: summing every record of an account of n records, which each write paid
//   before storage use was kept as a counter (and which the daily repair still does).

#include "server_fixture.h"
#include "storage/sqlite_store.h"

#include "offscreen_main.h"


#include <benchmark/benchmark.h>

#include <memory>

using namespace velmo;
using namespace velmo::test;

namespace {

Json work(const std::string &id, qint64 updatedAt)
{
    return Json{{"id", id}, {"name", "A thesis on the reading of articles"}, {"style", "apa"},
        {"updated_at", updatedAt}, {"deleted", false}};
}

struct Filled
{
    std::unique_ptr<ServerFixture> fixture;
    Account account;
};

// A server whose account holds `records` works, stored in batches of 500.
Filled filled(int records)
{
    Filled f{std::make_unique<ServerFixture>(), {}};
    f.account = f.fixture->signUp(QStringLiteral("bench@example.org"));
    for (int start = 0; start < records; start += 500) {
        Json items = Json::array();
        for (int i = start; i < std::min(records, start + 500); ++i) {
            const std::string id = "fill-" + std::to_string(i);
            items.push_back(Json{{"kind", "work"}, {"id", id}, {"record", work(id, 1)}});
        }
        const HttpResult r = f.fixture->send("PUT", QStringLiteral("/annotations"), Json{{"items", items}}, f.account.access);
        if (r.status != 200)
            qFatal("filling failed: %d", r.status);
    }
    return f;
}

void BM_PutOne(benchmark::State &state)
{
    Filled f = filled(int(state.range(0)));
    int next = 0;
    for (auto _ : state) {
        const std::string id = "new-" + std::to_string(next++);
        const HttpResult r = f.fixture->send(
            "PUT", QStringLiteral("/annotations/work/%1").arg(QString::fromStdString(id)), work(id, 2), f.account.access);
        if (r.status != 200)
            state.SkipWithError("PUT failed");
    }
}

void BM_PutBatch(benchmark::State &state)
{
    Filled f = filled(0);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Json items = Json::array();
        for (int i = 0; i < 500; ++i, ++next) {
            const std::string id = "batch-" + std::to_string(next);
            items.push_back(Json{{"kind", "work"}, {"id", id}, {"record", work(id, 1)}});
        }
        const Json body{{"items", items}};
        state.ResumeTiming();
        const HttpResult r = f.fixture->send("PUT", QStringLiteral("/annotations"), body, f.account.access);
        if (r.status != 200)
            state.SkipWithError("batch failed");
    }
    state.counters["records_per_s"] = benchmark::Counter(double(state.iterations()) * 500, benchmark::Counter::kIsRate);
}

void BM_RecountAccount(benchmark::State &state)
{
    Filled f = filled(int(state.range(0)));
    server::SqliteStore store(f.fixture->dataDir() + QStringLiteral("/velmo.sqlite"));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.repairStorageUsed());
}

BENCHMARK(BM_PutOne)->Arg(0)->Arg(50'000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_PutBatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecountAccount)->Arg(50'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    velmo::bench::dropInfoMessages();
    return velmo::bench::runOffscreenBenchmarks(argc, argv);
}
