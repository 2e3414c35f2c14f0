// Conversion of a set of articles into content, next to `pdftotext` on the same files: the corpus of
// real papers when it has been fetched (tools/corpus/fetch.sh; $VELMO_CORPUS_DIR or
// ~/.cache/velmo-corpus), else generated articles. Both sides convert every file of the set once per
// iteration; pdftotext runs as the command-line tool (a process per file), which is how it is
// usually used, and BM_PdftotextStart measures starting that process alone, so that its share can
// be taken out (the conversion runs in the server's own process).
// Besides the wall time, each benchmark reports "cpu_ms": the processor time one pass over the set
// costs, counting every thread of the conversion and the pdftotext processes. It stays meaningful
// when other work shares the machine, where wall times swing widely.

#include "conversion/layout.h"
#include "conversion/pdf_converter.h"
#include "pdf_samples.h"
#include "server_fixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "cpu_time.h"
#include "offscreen_main.h"


namespace {

struct Corpus
{
    QTemporaryDir dir;
    QStringList files;
    qint64 bytes = 0;
};

Corpus &corpus()
{
    static Corpus c = [] {
        Corpus made;
        const QString cache = qEnvironmentVariableIsSet("VELMO_CORPUS_DIR")
            ? qEnvironmentVariable("VELMO_CORPUS_DIR")
            : QDir::homePath() + QStringLiteral("/.cache/velmo-corpus");
        const QDir papers(cache + QStringLiteral("/papers"));
        for (const QFileInfo &paper : papers.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
            made.files << paper.filePath();
            made.bytes += paper.size();
        }
        if (!made.files.isEmpty())
            return made;
        int n = 0;
        for (int pages : {2, 5, 10, 20, 40}) {
            const QByteArray pdf = velmo::test::makeArticlePdf({.pages = pages, .paragraphsPerPage = 4});
            const QString path = made.dir.filePath(QStringLiteral("article-%1.pdf").arg(++n));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(pdf);
            made.files << path;
            made.bytes += pdf.size();
        }
        return made;
    }();
    return c;
}

using velmo::bench::cpuMs;

void reportCpu(benchmark::State &state, double startMs)
{
    state.counters["cpu_ms"] = state.iterations() > 0 ? (cpuMs() - startMs) / double(state.iterations()) : 0.0;
}

void convertAll(benchmark::State &state, const velmo::server::ConversionOptions &options)
{
    const Corpus &c = corpus();
    const double start = cpuMs();
    for (auto _ : state) {
        for (const QString &file : c.files) {
            velmo::server::ConversionOutput out = velmo::server::convertPdf(file, options);
            if (out.error)
                state.SkipWithError("conversion failed");
            benchmark::DoNotOptimize(out.content);
        }
    }
    reportCpu(state, start);
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.counters["files"] = double(c.files.size());
}

void BM_Convert(benchmark::State &state)
{
    convertAll(state, {});
}

void BM_ConvertTextOnly(benchmark::State &state)
{
    convertAll(state, {.figures = false, .cover = false});
}

void BM_ConvertWithoutCover(benchmark::State &state)
{
    convertAll(state, {.figures = true, .cover = false});
}

// Starting pdftotext without a file (it prints its version): the process start in BM_Pdftotext,
// once per file.
void BM_PdftotextStart(benchmark::State &state)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        state.SkipWithError("pdftotext is not installed (poppler-utils)");
        return;
    }
    const Corpus &c = corpus();
    const double start = cpuMs();
    for (auto _ : state) {
        for (qsizetype i = 0; i < c.files.size(); ++i) {
            QProcess p;
            p.start(tool, {QStringLiteral("-v")});
            p.waitForFinished(-1);
            benchmark::DoNotOptimize(p.readAllStandardError());
        }
    }
    reportCpu(state, start);
    state.counters["files"] = double(c.files.size());
}

void BM_Pdftotext(benchmark::State &state)
{
    const Corpus &c = corpus();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        state.SkipWithError("pdftotext is not installed (poppler-utils)");
        return;
    }
    const double start = cpuMs();
    for (auto _ : state) {
        for (const QString &file : c.files) {
            QProcess p;
            p.start(tool, {file, QStringLiteral("-")});
            p.waitForFinished(-1);
            benchmark::DoNotOptimize(p.readAllStandardOutput());
        }
    }
    reportCpu(state, start);
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.counters["files"] = double(c.files.size());
}

// From the upload of each file to its article being ready, one file after the other, through the
// in-process server on 127.0.0.1 (multipart upload, queue, conversion, files written and synced),
// with the spare converter (spare:1, as the server runs) or a converter started per upload (spare:0).
void BM_UploadToReady(benchmark::State &state)
{
    const bool spare = state.range(0) != 0;
    const Corpus &c = corpus();
    QList<QByteArray> pdfs;
    for (const QString &file : c.files) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        pdfs.append(f.readAll());
    }
    velmo::test::ServerFixture server([spare](velmo::server::ServerConfig &c) { c.spareConverter = spare; });
    const velmo::test::Account account = server.signUp(QStringLiteral("bench@example.org"));
    const double start = cpuMs();
    int round = 0;
    for (auto _ : state) {
        // Bytes of their own each round: the same ones again would answer the stored article at once.
        const QByteArray mark = "\n% round " + QByteArray::number(++round) + "\n";
        for (const QByteArray &pdf : std::as_const(pdfs)) {
            const velmo::test::HttpResult up = server.upload(account.access, pdf + mark);
            const velmo::Json article
                = server.waitForConversion(account.access, QString::fromStdString(up.json()["id"].get<std::string>()));
            if (article["status"] != "ready")
                state.SkipWithError("conversion failed");
        }
    }
    reportCpu(state, start);
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.counters["files"] = double(c.files.size());
}

} // namespace

// The layout stage alone on one page's words: two columns of text (a usual page), and thousands of
// tiny words strewn over the page (a bad input: no columns, no rows).
std::vector<velmo::server::PdfWord> pageWords(bool strewn)
{
    std::vector<velmo::server::PdfWord> words;
    if (strewn) {
        quint32 seed = 7;
        for (int i = 0; i < 6000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double x = (seed >> 8) % 5400 / 10.0 + 36;
            const double y = (seed >> 4) % 7200 / 10.0 + 36;
            words.push_back({QStringLiteral("w"), QRectF(x, y, 1.2, 1.5), true, {}, 1.5, y + 1.2});
        }
        return words;
    }
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 60; ++row)
            for (int w = 0; w < 9; ++w) {
                const double x = 72 + column * 240 + w * 25;
                const double y = 72 + row * 11;
                words.push_back({QStringLiteral("word%1").arg(w), QRectF(x, y, 22, 9), true, {}, 10, y + 7});
            }
    return words;
}

void BM_Layout(benchmark::State &state)
{
    const std::vector<velmo::server::PdfWord> words = pageWords(state.range(0) == 1);
    const QList<velmo::server::PdfWord> list(words.cbegin(), words.cend());
    for (auto _ : state)
        benchmark::DoNotOptimize(velmo::server::conversion::layoutLines(list, 1));
    state.counters["words"] = double(list.size());
}

BENCHMARK(BM_Layout)->ArgName("strewn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadToReady)->ArgName("spare")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertWithoutCover)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertTextOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftotextStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fonts for the generated PDFs, image codecs for covers.
int main(int argc, char **argv)
{
    return velmo::bench::runOffscreenBenchmarks(argc, argv);
}
