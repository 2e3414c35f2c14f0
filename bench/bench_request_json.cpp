// What a JSON body costs the event loop: a record-sized annotation, and the worst bodies of 1 MB
// (the largest a JSON route takes) that a client can send: one object of 100,000 members (refused
// by the shape check) and many objects of the most members allowed (parsed).

#include "http/server_util.h"

#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

QByteArray object(int members, int from = 0)
{
    QByteArray text = "{";
    for (int i = 0; i < members; ++i)
        text += (i ? ",\"k" : "\"k") + QByteArray::number(from + i) + "\":0";
    return text + "}";
}

void readBody(benchmark::State &state, const QByteArray &body)
{
    server::HttpRequest request;
    request.body = body;
    for (auto _ : state)
        benchmark::DoNotOptimize(server::jsonObject(request));
    state.counters["bytes"] = double(body.size());
}

void BM_Record(benchmark::State &state)
{
    readBody(state, R"({"id":"h1","article_id":"a","anchor":{"start_block":0,"start_offset":0,"end_block":2,)"
                    R"("end_offset":4,"text":"some words"},"color":"yellow","updated_at":1700000000000})");
}

void BM_OneWideObject(benchmark::State &state)
{
    readBody(state, object(100'000));
}

QByteArray manyFullObjects()
{
    QByteArray body = "{\"a\":[";
    for (int i = 0; body.size() < 1000 * 1024; ++i)
        body += (i ? "," : "") + object(server::maxJsonMembers);
    return body + "]}";
}

void BM_ManyFullObjects(benchmark::State &state)
{
    readBody(state, manyFullObjects());
}

// The shape check alone on that body, to tell its share from the parse's.
void BM_ManyFullObjectsShapeOnly(benchmark::State &state)
{
    const QByteArray body = manyFullObjects();
    for (auto _ : state)
        benchmark::DoNotOptimize(server::acceptableJsonShape(body));
}

} // namespace

BENCHMARK(BM_Record)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneWideObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyFullObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyFullObjectsShapeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
