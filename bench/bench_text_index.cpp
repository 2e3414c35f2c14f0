// The full-text index on a generated library of 2,000 articles of about 5,000 words each (words
// made of English and Portuguese syllables, accents included, drawn with a Zipf law): articles
// indexed per second on the one worker thread and the size of the index; query times (p50 and
// p95) for a word, two words, a phrase and a prefix being typed; and the longest gap between two
// turns of the UI thread's event loop while the indexer builds the index from the library.

#include <initializer_list>

#include "cpu_time.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "state/library_controller.h"
#include "state/library_index.h"
#include "state/library_indexer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <random>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

constexpr int articleCount = 2000;
constexpr int paragraphsPerArticle = 50;
constexpr int wordsPerParagraph = 100;
constexpr int vocabularySize = 20000;

struct Corpus
{
    QTemporaryDir dir;
    std::shared_ptr<LocalStore> store;
    QStringList vocabulary;
    QList<QStringList> phrases; // two words that stand together in some article
    QList<IndexArticle> articles;
    LocalLibrary library;

    Corpus()
    {
        store = std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library")));
        const QStringList syllables{"ka", "lo", "mi", "sa", "ção", "ré", "tu", "ne", "bra", "sil", "ên", "cia",
            "po", "der", "ma", "ri", "nho", "que", "tem", "al", "fa", "gé", "ni", "os", "dat", "ion", "ter", "mar"};
        std::mt19937 random(7);
        std::uniform_int_distribution<int> syllable(0, int(syllables.size()) - 1);
        std::uniform_int_distribution<int> length(1, 4);
        QSet<QString> seen;
        while (vocabulary.size() < vocabularySize) {
            QString word;
            for (int n = length(random); n > 0; --n)
                word += syllables[syllable(random)];
            if (!seen.contains(word)) {
                seen.insert(word);
                vocabulary.append(word);
            }
        }
        std::vector<double> weights(vocabularySize);
        for (int i = 0; i < vocabularySize; ++i)
            weights[size_t(i)] = 1.0 / (i + 1);
        std::discrete_distribution<int> zipf(weights.begin(), weights.end());

        for (int a = 0; a < articleCount; ++a) {
            const QString id = QStringLiteral("article-%1").arg(a);
            Json blocks = Json::array();
            for (int p = 0; p < paragraphsPerArticle; ++p) {
                QStringList words;
                for (int w = 0; w < wordsPerParagraph; ++w)
                    words.append(vocabulary[zipf(random)]);
                if (p == 7 && a % 10 == 0)
                    phrases.append({words[10], words[11]});
                const QString text = words.join(QLatin1Char(' ')) + QLatin1Char('.');
                blocks.push_back(Json{{"index", p}, {"type", "paragraph"}, {"text", text.toStdString()},
                    {"weight", text.size()}});
            }
            QDir().mkpath(store->articleDir(id));
            QFile file(store->contentFile(id));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(file.fileName()));
            file.write(QByteArray::fromStdString(Json{{"total_weight", 100}, {"blocks", blocks}}.dump()));
            Article meta;
            meta.id = id;
            meta.filename = id + QStringLiteral(".pdf");
            meta.title = vocabulary[a % 500] + QLatin1Char(' ') + vocabulary[(a * 7) % 900];
            meta.status = ArticleStatus::ready;
            meta.createdAt = a;
            auto entry = std::make_shared<LocalArticle>(meta);
            entry->downloadedConvertedAt = 1;
            library.addArticle(entry);
            articles.append(IndexArticle::from(*entry, store->contentFile(id)));
        }
    }
};

Corpus &corpus()
{
    static Corpus c;
    return c;
}

qint64 indexBytes(const QString &path)
{
    qint64 total = 0;
    for (const QString &suffix : {QString(), QStringLiteral("-wal")})
        total += QFileInfo(path + suffix).size();
    return total;
}

// The index built once for the query benchmarks.
LibraryIndex &builtIndex()
{
    static LibraryIndex index;
    if (!index.isOpen()) {
        const QString path = corpus().dir.filePath(QStringLiteral("queries-index.sqlite"));
        index.open(path, QStringLiteral("bench"));
        index.syncArticles(corpus().articles, true);
    }
    return index;
}

void BM_IndexArticles(benchmark::State &state)
{
    Corpus &c = corpus();
    double articlesPerSecond = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString path = c.dir.filePath(QStringLiteral("build-index.sqlite"));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        LibraryIndex index;
        index.open(path, QStringLiteral("bench"));
        const double cpuBefore = bench::cpuMs();
        // In the indexer's chunks, each its own transaction.
        for (qsizetype first = 0; first < c.articles.size(); first += LibraryIndexer::chunkSize)
            index.syncArticles(c.articles.mid(first, LibraryIndexer::chunkSize), false);
        const double cpu = bench::cpuMs() - cpuBefore;
        articlesPerSecond = c.articles.size() / (cpu / 1000.0);
        index.close();
        bytes = indexBytes(path);
    }
    state.counters["articles_per_cpu_s"] = articlesPerSecond;
    state.counters["index_MB"] = double(bytes) / 1e6;
    state.counters["words_M"] = double(articleCount) * paragraphsPerArticle * wordsPerParagraph / 1e6;
}

// Each query kind 200 times with other words; p50 and p95 in milliseconds.
void runQueries(benchmark::State &state, const std::function<QString(int)> &query)
{
    LibraryIndex &index = builtIndex();
    std::vector<double> times;
    qsizetype found = 0;
    for (auto _ : state) {
        times.clear();
        for (int i = 0; i < 200; ++i) {
            const QString typed = query(i);
            QElapsedTimer timer;
            timer.start();
            const IndexResults results = index.search(typed);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            found += results.total;
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[times.size() * 95 / 100];
    state.counters["articles_found_avg"] = double(found) / double(state.iterations() * 200);
}

// Words of the middle of the vocabulary: found in some articles, not in all.
QString middleWord(int i)
{
    return corpus().vocabulary[200 + (i * 37) % 3000];
}

void BM_QueryWord(benchmark::State &state)
{
    runQueries(state, [](int i) { return middleWord(i) + QLatin1Char(' '); });
}

void BM_QueryTwoWords(benchmark::State &state)
{
    runQueries(state, [](int i) { return middleWord(i) + QLatin1Char(' ') + middleWord(i + 1) + QLatin1Char(' '); });
}

void BM_QueryPhrase(benchmark::State &state)
{
    runQueries(state, [](int i) {
        const QStringList &pair = corpus().phrases[i % corpus().phrases.size()];
        return QLatin1Char('"') + pair[0] + QLatin1Char(' ') + pair[1] + QLatin1Char('"');
    });
}

void BM_QueryPrefix(benchmark::State &state)
{
    runQueries(state, [](int i) { return middleWord(i).left(3); });
}

// The indexer builds the index of the loaded library on its worker thread; a 1 ms timer on the UI
// thread measures the longest gap between its turns (the UI thread copies the entries and posts
// the jobs; nothing else).
void BM_UiStallWhileIndexing(benchmark::State &state)
{
    Corpus &c = corpus();
    double longest = 0;
    for (auto _ : state) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(c.store->indexFile() + suffix);
        auto api = std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("t"),
            ApiClient::UnauthorizedHandler{}, ApiTimeouts{200ms, 200ms});
        LibraryController library(api, c.store);
        for (const auto &[id, entry] : c.library.articles)
            library.library().addArticle(std::make_shared<LocalArticle>(*entry));
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        double worst = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, double(now - last) / 1e6);
            last = now;
        });
        ticks.start();
        last = clock.nsecsElapsed();
        LibraryIndexer indexer(library, c.store);
        // The constructor's copy of the library counts as a stall too.
        worst = std::max(worst, double(clock.nsecsElapsed() - last) / 1e6);
        velmo::waitFor(indexer.idle());
        ticks.stop();
        longest = worst;
        state.counters["build_s"] = double(clock.nsecsElapsed()) / 1e9;
    }
    state.counters["longest_stall_ms"] = longest;
}

} // namespace

BENCHMARK(BM_IndexArticles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_QueryWord)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QueryTwoWords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QueryPhrase)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QueryPrefix)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UiStallWhileIndexing)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
