// Import to readable: a PDF handed to the library controller is staged, uploaded by the pass that
// follows, converted by the in-process server on 127.0.0.1, and downloaded by a later pass; it is
// readable once its content is on disk. Automatic sync runs as in the application (window active).
// "after_converted_ms" is the time from the server's converted_at to readable, which the asking
// while an article waits (asking:1, every 2 s) keeps short; asking:0 leaves it to the 30-second
// timer. Each iteration imports one more copy of the same two-page article.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "pdf_samples.h"
#include "server_fixture.h"
#include "state/library_controller.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "offscreen_main.h"
#include "quick_bench.h"

using namespace velmo;
using namespace std::chrono_literals;

namespace {

// How many entries of the library are readable: their converted content is on disk.
int readableCount(const LibraryController &controller)
{
    int readable = 0;
    for (const LocalArticlePtr &entry : controller.articles())
        if (entry->meta.convertedAt && entry->downloadedConvertedAt == entry->meta.convertedAt)
            ++readable;
    return readable;
}

void BM_ImportToReadable(benchmark::State &state)
{
    const bool asking = state.range(0) != 0;
    test::ServerFixture server;
    const test::Account account = server.signUp(QStringLiteral("bench@example.org"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
    const QByteArray bytes = test::makeArticlePdf({.pages = 2, .paragraphsPerPage = 4});
    // Each import sends other bytes (a comment after the end of the file): the same bytes again
    // would be answered as the article already there.
    const auto writeRound = [&](int round) {
        QFile file(pdf);
        file.open(QIODevice::WriteOnly);
        file.write(bytes + "\n% round " + QByteArray::number(round) + "\n");
    };
    auto api = std::make_shared<ApiClient>(QUrl(server.baseUrl()), account.access);
    auto store = std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library")));
    LibraryController controller(api, store);
    velmo::waitFor(controller.init());
    if (!asking)
        controller.setPendingPollIntervals(1h, 1h);
    controller.startAutoSync();
    bench::runUntil([&] { return !controller.syncing(); });

    double afterConverted = 0;
    double worst = 0;
    int imported = 0;
    for (auto _ : state) {
        writeRound(imported);
        const LibraryController::ImportResult result
            = velmo::waitFor(controller.importFiles({{pdf, QStringLiteral("paper.pdf")}}));
        ++imported;
        if (!result.rejected.isEmpty() || !result.duplicates.isEmpty()
            || !bench::runUntil([&] { return readableCount(controller) == imported; }, 120000)) {
            state.SkipWithError("the article did not become readable");
            break;
        }
        const qint64 readableAt = QDateTime::currentMSecsSinceEpoch();
        qint64 convertedAt = 0;
        for (const LocalArticlePtr &entry : controller.articles())
            convertedAt = std::max(convertedAt, entry->meta.convertedAt.value_or(0));
        const double lag = double(readableAt - convertedAt);
        afterConverted += lag;
        worst = std::max(worst, lag);
    }
    controller.stopAutoSync();
    controller.dispose();
    // A load runs after the writes queued before it: none is left to race the folder's removal.
    velmo::waitFor(store->load());
    state.counters["after_converted_ms"] = imported ? afterConverted / imported : 0;
    state.counters["worst_after_converted_ms"] = worst;
}

} // namespace

BENCHMARK(BM_ImportToReadable)->ArgName("asking")->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportToReadable)->ArgName("asking")->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fonts for the generated PDF.
int main(int argc, char **argv)
{
    return velmo::bench::runOffscreenBenchmarks(argc, argv);
}
