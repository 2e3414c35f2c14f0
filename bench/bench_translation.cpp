// Translation with the default engine (Apertium, offline) on a real-sized article: 30,000 words of
// real English prose (the licence texts every Debian system ships), cut into paragraphs.
// - BM_ApertiumEngine: the engine alone on the article's sentences; "chars_per_s" is the speed.
// - BM_TimeToReadyTranslation: the whole job on the in-process server, from the request to "ready"
//   (reading the content, sentence splitting, the engine, writing the file), while a client signs in
//   again and again; "max_sign_in_ms" is the slowest sign-in meanwhile (the event loop's response).
// - BM_TranslationQuality/route/protected: the evaluation set of tools/translation (sentences of the
//   corpus papers' abstracts with Brazilian Portuguese references written by hand) through each
//   Apertium route (0 catalan, 1 spanish, 2 galician), with and without protected spans: chrF, BLEU,
//   English words left and Spanish/Catalan/Galician words leaked. VELMO_TRANSLATION_OUTPUT names a
//   folder for the outputs, one file per run.
// Both first report "cpu_ms", the processor time of this process and its child processes, which stays
// meaningful when other work shares the machine.

#include "data/wait.h"
#include "pdf_samples.h"
#include "server_fixture.h"
#include "translation/translation_engine.h"
#include "translation/translation_text.h"
#include "translation_quality.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "cpu_time.h"
#include "offscreen_main.h"


namespace {

constexpr int articleWords = 30000;

// Paragraphs of real English text adding up to `articleWords` words.
QStringList realParagraphs()
{
    QStringList paragraphs;
    int words = 0;
    const QDir licenses(QStringLiteral("/usr/share/common-licenses"));
    for (const QString &name : {QStringLiteral("GPL-3"), QStringLiteral("LGPL-2.1"), QStringLiteral("GPL-2"),
             QStringLiteral("GFDL-1.3"), QStringLiteral("MPL-2.0"), QStringLiteral("Apache-2.0"),
             QStringLiteral("Artistic"), QStringLiteral("MPL-1.1")}) {
        QFile file(licenses.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (QString p : QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
            p = p.simplified();
            const int n = int(p.split(u' ', Qt::SkipEmptyParts).size());
            if (n < 8)
                continue;
            paragraphs.append(p);
            words += n;
            if (words >= articleWords)
                return paragraphs;
        }
    }
    return paragraphs;
}

using velmo::bench::cpuMs;

void BM_ApertiumEngine(benchmark::State &state)
{
    velmo::ArticleContent content;
    qint64 i = 0;
    for (const QString &p : realParagraphs()) {
        velmo::Block b;
        b.index = i++;
        b.type = QStringLiteral("paragraph");
        b.text = p;
        content.blocks.append(b);
    }
    const velmo::server::PreparedArticle article = velmo::server::prepareArticle(content);
    const auto engine = velmo::server::makeApertiumEngine();
    if (!engine->isAvailable()) {
        state.SkipWithError("Apertium is not installed");
        return;
    }
    const double start = cpuMs();
    for (auto _ : state) {
        const QList<QStringList> out
            = velmo::waitFor(engine->translate(article.batches(), QStringLiteral("en"), std::chrono::minutes(30)));
        benchmark::DoNotOptimize(out);
    }
    state.counters["cpu_ms"] = (cpuMs() - start) / double(state.iterations());
    state.counters["chars_per_s"]
        = benchmark::Counter(double(article.chars) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["chars"] = double(article.chars);
    state.counters["blocks"] = double(content.blocks.size());
}

void BM_TimeToReadyTranslation(benchmark::State &state)
{
    using velmo::test::ServerFixture;
    ServerFixture server;
    const velmo::test::Account account = server.signUp(QStringLiteral("bench@example.org"));
    velmo::test::SamplePdf sample;
    sample.paragraphs = realParagraphs();
    sample.paragraphsPerPage = 2;
    sample.pages = int(sample.paragraphs.size() + 1) / 2;
    sample.figure = false;
    const QString id = QString::fromStdString(
        server.upload(account.access, velmo::test::makeArticlePdf(sample)).json()["id"].get<std::string>());
    if (server.waitForConversion(account.access, id, 600000)["status"] != "ready") {
        state.SkipWithError("conversion failed");
        return;
    }
    const QByteArray login
        = velmo::json::dump(velmo::Json{{"email", "bench@example.org"}, {"password", "correct horse"}});
    double slowestSignIn = 0;
    int signIns = 0;
    const double start = cpuMs();
    for (auto _ : state) {
        if (server
                .request("POST", QStringLiteral("/articles/") + id + QStringLiteral("/translation"), {}, account.access)
                .status
            != 200) {
            state.SkipWithError("translation refused");
            return;
        }
        // Sign in again and again until the translation is ready.
        for (;;) {
            QElapsedTimer t;
            t.start();
            const velmo::test::HttpResult r = server.request("POST", QStringLiteral("/auth/login"), login);
            slowestSignIn = std::max(slowestSignIn, double(t.nsecsElapsed()) / 1e6);
            ++signIns;
            if (r.status != 200) {
                state.SkipWithError("sign-in failed");
                return;
            }
            const velmo::Json article = server.get(QStringLiteral("/articles/") + id, account.access).json();
            const std::string status = article["translation"].value("status", "none");
            if (status == "ready")
                break;
            if (status != "queued" && status != "translating") {
                state.SkipWithError("translation failed");
                return;
            }
        }
        // Back to "none" for the next iteration: a reconversion makes the translation stale.
        state.PauseTiming();
        server.request("POST", QStringLiteral("/articles/") + id + QStringLiteral("/reconvert"), {}, account.access);
        server.waitForConversion(account.access, id, 600000);
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = (cpuMs() - start) / double(state.iterations());
    state.counters["max_sign_in_ms"] = slowestSignIn;
    state.counters["sign_ins"] = double(signIns);
    state.counters["words"] = articleWords;
}

struct EvalPair
{
    QString english;
    QString portuguese;
};

QList<EvalPair> evaluationSet()
{
    QList<EvalPair> out;
    QFile file(QStringLiteral(VELMO_TRANSLATION_EVAL));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList cells = QString::fromUtf8(line).split(u'\t');
        if (cells.size() == 3)
            out.append({cells[1], cells[2]});
    }
    return out;
}

void BM_TranslationQuality(benchmark::State &state)
{
    const velmo::server::ApertiumRoute route = velmo::server::apertiumRoutes().at(state.range(0));
    const bool protect = state.range(1) != 0;
    const QList<EvalPair> pairs = evaluationSet();
    if (pairs.isEmpty()) {
        state.SkipWithError("tools/translation/eval.tsv cannot be read");
        return;
    }
    velmo::server::ApertiumSettings settings;
    settings.route = route;
    const auto engine = velmo::server::makeApertiumEngine(settings);
    QString why;
    if (!engine->isAvailable(&why)) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    QStringList outputs;
    for (auto _ : state) {
        outputs.clear();
        if (protect) {
            velmo::ArticleContent content;
            for (const EvalPair &p : pairs) {
                velmo::Block b;
                b.index = content.blocks.size();
                b.type = QStringLiteral("paragraph");
                b.text = p.english;
                content.blocks.append(b);
            }
            const velmo::server::PreparedArticle article = velmo::server::prepareArticle(content);
            const QList<QStringList> translated
                = velmo::waitFor(engine->translate(article.batches(), QStringLiteral("en"), std::chrono::minutes(5)));
            const velmo::Json file = velmo::server::translationJson(article, translated, std::nullopt);
            for (const velmo::Json &block : file["blocks"])
                outputs.append(velmo::json::toQString(block["text"].get<std::string>()));
        } else {
            QList<QStringList> batches;
            for (const EvalPair &p : pairs)
                batches.append({p.english});
            const QList<QStringList> translated
                = velmo::waitFor(engine->translate(batches, QStringLiteral("en"), std::chrono::minutes(5)));
            for (const QStringList &t : translated)
                outputs.append(t.value(0));
        }
    }
    QStringList references;
    int english = 0, foreign = 0;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        references.append(pairs[i].portuguese);
        const velmo::bench::LeftoverWords left
            = velmo::bench::leftoverWords(pairs[i].english, outputs.value(i), pairs[i].portuguese);
        english += left.english;
        foreign += left.foreign;
    }
    state.SetLabel(route.name.toStdString() + (protect ? ", protected" : ", plain"));
    state.counters["chrF"] = velmo::bench::corpusChrF(outputs, references);
    state.counters["BLEU"] = velmo::bench::corpusBleu(outputs, references);
    state.counters["english_words"] = english;
    state.counters["foreign_words"] = foreign;
    state.counters["sentences"] = double(pairs.size());
    if (const QByteArray dir = qgetenv("VELMO_TRANSLATION_OUTPUT"); !dir.isEmpty()) {
        QFile out(QString::fromLocal8Bit(dir) + u'/' + route.name + (protect ? u"-protected.txt"_qs : u"-plain.txt"_qs));
        if (out.open(QIODevice::WriteOnly))
            out.write(outputs.join(u'\n').toUtf8() + '\n');
    }
}

} // namespace

BENCHMARK(BM_TranslationQuality)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"route", "protected"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ApertiumEngine)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TimeToReadyTranslation)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Fonts for the generated PDFs, image codecs for covers.
int main(int argc, char **argv)
{
    return velmo::bench::runOffscreenBenchmarks(argc, argv);
}
