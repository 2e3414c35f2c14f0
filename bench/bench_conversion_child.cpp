// The price of isolation: each iteration converts five generated articles (2 to 40 pages) and stores
// the result, either in this process as the server once did (convertPdf and writeConversion), or as
// the server does now (a velmo-convert child with its limits, then acceptConversion on its staging
// folder). "cpu_ms" is the processor time of one pass, the children's included.

#include "conversion_child.h"
#include "conversion_process.h"
#include "pdf_converter.h"
#include "pdf_samples.h"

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

void BM_ChildProcess(benchmark::State &state)
{
    const QString program = server::findConverter({});
    if (program.isEmpty()) {
        state.SkipWithError("velmo-convert is not built");
        return;
    }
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

} // namespace

BENCHMARK(BM_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChildProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return velmo::bench::runOffscreenBenchmarks(argc, argv);
}
