// velmo-convert: converts one PDF into a staging folder (see conversion_child.h).

#include "conversion_child.h"

#include "disk_files.h"
#include "pdf_converter.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace velmo::server {

namespace {

// A cover taller than this many pixels (a page a few points wide and metres long) is not made.
constexpr double maxCoverPixels = 16'000'000;

Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(json::toStd(*text)) : Json(nullptr);
}

void writeResult(const QString &staging, const ConversionOutput &out)
{
    Json result = Json::object();
    result["error"] = optionalText(out.error);
    result["csl"] = out.csl;
    result["csl_incomplete"] = out.cslIncomplete;
    result["title"] = optionalText(out.title);
    result["publisher"] = optionalText(out.publisher);
    result["journal"] = optionalText(out.journal);
    writeFileDurably(staging + QStringLiteral("/result.json"), json::dump(result));
}

// Reserves address space (untouched) until an allocation fails, at most 64 GB; the memory limit
// should end it first.
void exhaustMemory()
{
    std::vector<std::unique_ptr<char[]>> held;
    for (int i = 0; i < 4096; ++i)
        held.emplace_back(new char[16 << 20]);
}

ConversionOutput failed(const char *code)
{
    ConversionOutput out;
    out.error = QString::fromLatin1(code);
    return out;
}

} // namespace

int runConversionChild(int argc, char *argv[])
{
    // An allocation beyond the address-space limit ends the child with a code the server reads as
    // "too complex", rather than as a crash.
    std::set_new_handler([] { ::_exit(converterOutOfMemoryExit); });
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fputs("usage: velmo-convert PDF STAGING [--max-pages N] [--max-output-bytes N] [--dev]\n", stderr);
        return 2;
    }
    const QString pdf = args[1];
    const QString staging = args[2];
    int maxPages = ConversionLimits().maxPages;
    qint64 maxOutputBytes = ConversionLimits().maxOutputBytes;
    bool dev = false;
    for (qsizetype i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--max-pages") && i + 1 < args.size())
            maxPages = args[++i].toInt();
        else if (args[i] == QLatin1String("--max-output-bytes") && i + 1 < args.size())
            maxOutputBytes = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--dev"))
            dev = true;
    }
    // Figures and the cover are made on a few threads beside the text, not on every core.
    QThreadPool::globalInstance()->setMaxThreadCount(3);

    try {
        // Development mode: a PDF carrying one of these comments crashes the converter or makes it
        // run out of memory, so that the server's handling of both can be seen and tested.
        if (dev) {
            QFile file(pdf);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (bytes.contains("%velmo-convert:crash"))
                std::raise(SIGSEGV);
            if (bytes.contains("%velmo-convert:exhaust"))
                exhaustMemory();
        }

        ConversionOptions options;
        {
            std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
            if (!doc || doc->isLocked() || doc->numPages() < 1) {
                writeResult(staging, failed(pdfReadFailed));
                return 0;
            }
            if (doc->numPages() > maxPages) {
                writeResult(staging, failed(pdfTooManyPages));
                return 0;
            }
            std::unique_ptr<Poppler::Page> first = doc->page(0);
            const QSizeF size = first ? first->pageSizeF() : QSizeF();
            const double coverHeight = size.width() > 0 ? options.coverWidth * size.height() / size.width() : 0;
            if (coverHeight * options.coverWidth > maxCoverPixels)
                options.cover = false;
        }

        ConversionOutput out = convertPdf(pdf, options);
        if (!out.error) {
            qint64 bytes = qint64(json::dump(out.content).size()) + out.cover.size();
            for (const auto &asset : std::as_const(out.assets))
                bytes += asset.second.size();
            if (bytes > maxOutputBytes) {
                writeResult(staging, failed(pdfTooComplex));
                return 0;
            }
            writeConversion(out, staging);
        }
        writeResult(staging, out);
    } catch (const std::bad_alloc &) {
        return converterOutOfMemoryExit;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmo-convert: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace velmo::server
