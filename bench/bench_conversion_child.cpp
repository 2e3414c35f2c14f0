// The price of isolation: each iteration converts five generated articles (2 to 40 pages) and stores
// the result, either in this process as the server once did (convertPdf and writeConversion), or as
// the server does now (a velmo-convert child with its limits, then acceptConversion on its staging
// folder), with a child started per article or with a spare started ahead of need. "cpu_ms" is the
// processor time of one pass, the children's included.

#include "conversion/conversion_child.h"
#include "conversion/conversion_process.h"
#include "conversion/pdf_converter.h"
#include "pdf_samples.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "cpu_time.h"
#include "offscreen_main.h"

namespace {

using velmo::bench::cpuMs;
namespace server = velmo::server;

// The generated articles, written once into a folder that lives as long as the program.
const QStringList &articles()
{
    static QTemporaryDir folder;
    static const QStringList files = [] {
        QStringList written;
        for (int pages : {2, 5, 10, 20, 40}) {
            const QString path = folder.filePath(QStringLiteral("paper-%1-pages.pdf").arg(pages));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(velmo::test::makeArticlePdf({.pages = pages, .paragraphsPerPage = 4}));
            written.append(path);
        }
        return written;
    }();
    return files;
}

template <typename ConvertOne> void run(benchmark::State &state, ConvertOne convertOne)
{
    const QStringList &files = articles();
    QTemporaryDir out;
    const double start = cpuMs();
    int n = 0;
    for (auto _ : state) {
        for (const QString &file : files) {
            const QString dir = out.filePath(QString::number(++n));
            QDir().mkpath(dir);
            if (!convertOne(file, dir))
                state.SkipWithError("conversion failed");
            QDir(dir).removeRecursively();
        }
    }
    state.counters["cpu_ms"] = state.iterations() > 0 ? (cpuMs() - start) / double(state.iterations()) : 0.0;
}

void BM_InProcess(benchmark::State &state)
{
    run(state, [](const QString &pdf, const QString &dir) {
        const server::ConversionOutput output = server::convertPdf(pdf);
        if (output.error)
            return false;
        server::writeConversion(output, dir);
        return true;
    });
}

// The converter program; empty, with the benchmark skipped, when it is not built.
QString converter(benchmark::State &state)
{
    const QString program = server::findConverter({});
    if (program.isEmpty())
        state.SkipWithError("velmo-convert is not built");
    return program;
}

void BM_ChildProcess(benchmark::State &state)
{
    const QString program = converter(state);
    if (program.isEmpty())
        return;
    const server::ConversionLimits limits;
    run(state, [&](const QString &pdf, const QString &dir) {
        QEventLoop loop;
        server::ChildExit ended;
        auto *child = new server::ConverterProcess(
            program, server::converterArguments(pdf, dir, limits, false), limits, [&](const server::ChildExit &exit) {
                ended = exit;
                loop.quit();
            });
        child->start();
        loop.exec();
        return !server::acceptConversion(ended, dir, limits).error;
    });
}

// As the server does with its spare: the child for the next article is started while this one
// converts, so that each conversion finds one past its start-up.
void BM_SpareChildProcess(benchmark::State &state)
{
    const QString program = converter(state);
    if (program.isEmpty())
        return;
    const server::ConversionLimits limits;
    auto startSpare = [&] {
        auto *spare = new server::ConverterProcess(program, limits);
        spare->startSpare();
        return spare;
    };
    server::ConverterProcess *spare = startSpare();
    run(state, [&](const QString &pdf, const QString &dir) {
        // Like the server, which hands its job over whenever the spare's process runs.
        while (spare->state() == QProcess::Starting)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QEventLoop loop;
        server::ChildExit ended;
        server::ConverterProcess *child = std::exchange(spare, nullptr);
        const bool handed
            = child->hand(server::converterArguments(pdf, dir, limits, false), [&](const server::ChildExit &exit) {
                  ended = exit;
                  loop.quit();
              });
        spare = startSpare();
        if (!handed)
            return false;
        loop.exec();
        return !server::acceptConversion(ended, dir, limits).error;
    });
    delete spare;
}

} // namespace

BENCHMARK(BM_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChildProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpareChildProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return velmo::bench::runOffscreenBenchmarks(argc, argv);
}
