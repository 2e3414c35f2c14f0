// The export of a work of 50 excerpts from 10 articles, with comments, in each style and format,
// through the same tools the server runs (pandoc with citeproc; WeasyPrint for PDF). Besides the
// wall time each benchmark reports the document's size in kilobytes. With VELMO_EXPORT_SAMPLES set
// to a folder, each benchmark leaves its document there (<style>.<format>) for looking at.

#include "export/work_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

using velmo::CitationStyle;
using velmo::Json;
using namespace velmo::server;

// Builds one fixed document in memory and times its rendering for six pairs of style and format.
// The quotes point to their references by id, so the two loops here must number them alike, from
// ref1 to ref10. The input is built once per benchmark, outside the timed loop, and a sample file,
// when asked for, comes from one more render after it.
ExportInput work(CitationStyle style)
{
    ExportInput input;
    input.title = QStringLiteral("Thesis: reading in the age of machines");
    input.style = style;
    input.comments = true;
    const char *families[]
        = {"Silva", "Souza", "Lima", "Costa", "Rocha", "Alves", "Pereira", "Gomes", "Ribeiro", "Martins"};
    // Each article has two authors, the second taken three places further on and wrapping round: a
    // = 7 pairs Gomes with Silva, since (7 + 3) % 10 is 0. Years run from 2000 to 2009.
    for (int a = 0; a < 10; ++a) {
        Json record{{"title", "Article number " + std::to_string(a + 1) + " on reading and attention"},
            {"author",
                Json::array({Json{{"family", families[a]}, {"given", "Ana"}},
                    Json{{"family", families[(a + 3) % 10]}, {"given", "Bruno"}}})},
            {"issued", Json{{"date-parts", Json::array({Json::array({2000 + a})})}}},
            {"container-title", "Journal of Reading Studies"}, {"volume", std::to_string(a + 1)}, {"page", "10-20"}};
        input.references.append(cleanCslItem(record, QStringLiteral("ref%1").arg(a + 1), {}));
    }
    // The references are cited in turn, five quotes each: i = 0 and i = 10 both cite ref1. Odd i
    // carry a comment, so 25 quotes have one, and they fall on the even-numbered references: i = 1
    // is excerpt 2, citing ref2.
    for (int i = 0; i < 50; ++i)
        input.quotes.append(ExportQuote{
            QStringLiteral(
                "Excerpt %1: reading is a conversation with the past, and every margin note answers "
                "someone who wrote long before us about attention, memory and the slow work of understanding.")
                .arg(i + 1),
            i % 2 ? std::optional<QString>(QStringLiteral("A comment on excerpt %1.").arg(i + 1)) : std::nullopt,
            QStringLiteral("ref%1").arg(i % 10 + 1)});
    return input;
}

void exportWork(benchmark::State &state, CitationStyle style, ExportFormat format)
{
    const ExportInput input = work(style);
    ExportTools tools = defaultExportTools();
    qint64 bytes = 0;
    for (auto _ : state) {
        const ExportResult result = renderExport(input, format, tools);
        if (result.error) {
            // The tool's log goes into the message, so a failed run shows its cause in the report.
            state.SkipWithError(qPrintable(*result.error + u' ' + result.log));
            // Leaving here also skips the size counter and the sample.
            return;
        }
        bytes = result.bytes.size();
    }
    state.counters["kb"] = double(bytes) / 1024;
    // An unset variable and an empty one both read as an empty string, and no sample is written.
    if (const QString folder = qEnvironmentVariable("VELMO_EXPORT_SAMPLES"); !folder.isEmpty()) {
        const ExportResult sample = renderExport(input, format, tools);
        QFile file(QDir(folder).filePath(QStringLiteral("%1.%2").arg(velmo::CitationStyles::name(style),
            format == ExportFormat::docx ? QStringLiteral("docx") : QStringLiteral("pdf"))));
        if (file.open(QIODevice::WriteOnly))
            file.write(sample.bytes);
    }
}

} // namespace

// The count is fixed at three renders, so the library does not search for one by run time.
BENCHMARK_CAPTURE(exportWork, abnt_docx, CitationStyle::abnt, ExportFormat::docx)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(exportWork, apa_docx, CitationStyle::apa, ExportFormat::docx)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(exportWork, ieee_docx, CitationStyle::ieee, ExportFormat::docx)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(exportWork, abnt_pdf, CitationStyle::abnt, ExportFormat::pdf)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(exportWork, apa_pdf, CitationStyle::apa, ExportFormat::pdf)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(exportWork, ieee_pdf, CitationStyle::ieee, ExportFormat::pdf)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char **argv)
{
    // Qt expects the application object to exist before its event loop or processes are used, so
    // it outlives the whole run.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
