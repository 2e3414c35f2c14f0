// An idle sync pass over a large library (nothing to send, nothing to download) next to its floor:
// what such a pass cannot avoid, the two requests (annotation changes and the article list) and
// comparing every listed article with its entry. An idle pass writes no file, so the floor saves
// nothing either.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/sync_service.h"
#include "data/wait.h"
#include "http_test_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace velmo;
using velmo::test::HttpTestServer;
using velmo::test::Reply;

namespace {

constexpr int articleCount = 10000;

// Members are built in the order they are declared: api takes the server's URL and store takes the
// folder's path, so server and dir have to stay above them.
struct Setup
{
    QTemporaryDir dir;
    HttpTestServer server;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(server.url(), QStringLiteral("token"));
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    std::shared_ptr<LocalLibrary> library = std::make_shared<LocalLibrary>();

    Setup()
    {
        Json list = Json::array();
        for (int i = 0; i < articleCount; ++i) {
            Article a;
            a.id = QStringLiteral("article-%1").arg(i);
            a.filename = QStringLiteral("paper %1.pdf").arg(i);
            a.title = QStringLiteral("A title of article %1 about análise").arg(i);
            a.status = ArticleStatus::ready;
            a.createdAt = i;
            a.convertedAt = 100 + i;
            a.topics = {QStringLiteral("topic %1").arg(i % 17)};
            a.csl = SharedJson(Json{{"title", "T"}, {"DOI", "10.1/" + std::to_string(i)}});
            // One Article feeds both sides, the server's list and the local entry, so a listed
            // article equals its entry after the trip through JSON. BM_TwoRoundTripsAndCompare
            // stops with an error if it does not.
            list.push_back(a.toJson());
            auto entry = std::make_shared<LocalArticle>(a);
            entry->downloadedConvertedAt = a.convertedAt; // everything already here
            library->addArticle(entry);
        }
        server.on("GET", QStringLiteral("/articles"), Reply::json(200, list));
        // No items and revision 0: the annotation request brings nothing to merge.
        server.on("GET", QStringLiteral("/annotations"), Reply::json(200, Json{{"items", Json::array()}, {"rev", 0}}));
    }
};

void BM_IdlePass(benchmark::State &state)
{
    // Built outside the timed loop, so creating 10,000 articles is not measured. The passes share
    // one library, so a pass must leave it as it found it for the next one to be idle too.
    Setup setup;
    SyncService service(setup.api, setup.store);
    for (auto _ : state) {
        // Without this the log would grow from pass to pass, and the check for two requests would
        // fail on the second one (2 + 2 = 4).
        setup.server.clearRequests();
        const SyncOutcome outcome = velmo::waitFor(service.sync(setup.library, {}));
        // A pass that gave up early would look fast, so both the outcome and the number of
        // requests must be right for the time to count.
        if (outcome != SyncOutcome::ok || setup.server.requests().size() != 2) {
            state.SkipWithError("an idle pass must succeed with exactly two requests");
            break;
        }
    }
    state.counters["requests"] = double(setup.server.requests().size());
    state.counters["articles"] = articleCount;
}

void BM_TwoRoundTripsAndCompare(benchmark::State &state)
{
    Setup setup;
    for (auto _ : state) {
        // The two requests are waited for one after the other, so the floor holds two full round
        // trips, not two overlapping ones.
        const AnnotationChanges changes = velmo::waitFor(setup.api->listAnnotations(0));
        const QList<Article> articles = velmo::waitFor(setup.api->listArticles());
        int unchanged = 0;
        for (const Article &article : articles) {
            // An id the library lacks gives a null entry; testing it first avoids the dereference
            // and leaves the article out of the count, which then fails the check below.
            const LocalArticlePtr entry = setup.library->articles.value(article.id);
            unchanged += entry && entry->meta == article;
        }
        if (unchanged != articleCount) {
            state.SkipWithError("every listed article must match its entry");
            break;
        }
        benchmark::DoNotOptimize(changes.rev);
    }
}

BENCHMARK(BM_IdlePass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TwoRoundTripsAndCompare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // Qt's networking and event loop need an application object, so it must exist before a
    // benchmark runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
