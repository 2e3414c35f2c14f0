// velmo-convert: converts one PDF into a staging folder (see conversion_child.h).

#include "conversion/conversion_child.h"

#include "storage/disk_files.h"
#include "conversion/pdf_converter.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace velmo::server {

namespace {

Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(json::toStd(*text)) : Json(nullptr);
}

// The result is read by the server and removed before the folder moves in: it needs no flushing.
void writeResult(const QString &staging, const ConversionOutput &out)
{
    Json result = Json::object();
    result["error"] = optionalText(out.error);
    result["csl"] = out.csl;
    result["csl_incomplete"] = out.cslIncomplete;
    result["title"] = optionalText(out.title);
    result["publisher"] = optionalText(out.publisher);
    result["journal"] = optionalText(out.journal);
    result["topics"] = json::fromStringList(out.topics);
    QFile file(staging + QStringLiteral("/result.json"));
    const QByteArray bytes = json::dump(result);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw StorageError("cannot write the result into " + staging.toStdString());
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

// A positive integer, all of the text.
template <typename Integer> std::optional<Integer> positive(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value <= 0 || value > std::numeric_limits<Integer>::max() || text.startsWith(u'+'))
        return std::nullopt;
    return Integer(value);
}

// A small document with a line of text in a standard font, converted by a spare before it waits.
QByteArray warmUpPdf()
{
    const QByteArray text = "BT /F1 12 Tf 20 50 Td (Warm up.) Tj ET";
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray xref = "xref\n0 6\n0000000000 65535 f \n";
    int number = 0;
    for (const QByteArray &object : objects) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(++number) + " 0 obj\n" + object + "\nendobj\n";
    }
    const qsizetype start = pdf.size();
    return pdf + xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(start) + "\n%%EOF\n";
}

// What a conversion would otherwise do first: poppler's global parameters (kept while the returned
// document is open), its text and font lookup, a render, and the image writers' plugins.
std::unique_ptr<Poppler::Document> warmUp()
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(warmUpPdf());
    std::unique_ptr<Poppler::Page> page = doc ? doc->page(0) : nullptr;
    if (page) {
        (void)page->textList();
        const QImage render = page->renderToImage(36, 36);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        (void)writer.write(render.isNull() ? QImage(8, 8, QImage::Format_RGB32) : render);
    }
    return doc;
}

void tellServer(const char *line)
{
    const size_t length = std::strlen(line);
    for (size_t done = 0; done < length;) {
        const ssize_t n = ::write(STDOUT_FILENO, line + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the server went away; its job, if any, fails there
        done += size_t(n);
    }
}

// Standard input up to its end, blocked in read() meanwhile (no processor time); nothing when it
// is longer than a job may be or cannot be read.
std::optional<QByteArray> readStandardInput()
{
    QByteArray message;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return message;
        if (message.size() + n > maxJobMessageBytes)
            return std::nullopt;
        message.append(chunk, n);
    }
}

// Ends the child once its files are written: taking the libraries down costs time the server
// would wait for, and the system frees everything anyway.
[[noreturn]] void endWith(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

int convert(const ConversionJob &job)
{
    try {
        // Development mode: a PDF carrying one of these comments crashes the converter or makes it
        // run out of memory, so that the server's handling of both can be seen and tested.
        if (job.dev) {
            QFile file(job.pdf);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (bytes.contains("%velmo-convert:crash"))
                std::raise(SIGSEGV);
            if (bytes.contains("%velmo-convert:exhaust"))
                exhaustMemory();
        }

        const ConversionOptions options{.maxPages = job.maxPages};
        ConversionOutput out = convertPdf(job.pdf, options);
        if (!out.error) {
            qint64 bytes = qint64(json::dump(out.content).size()) + out.cover.size();
            for (const auto &asset : std::as_const(out.assets))
                bytes += asset.second.size();
            if (bytes > job.maxOutputBytes) {
                writeResult(job.staging, failed(pdfTooComplex));
                return 0;
            }
            writeConversion(out, job.staging);
        }
        writeResult(job.staging, out);
    } catch (const std::bad_alloc &) {
        return converterOutOfMemoryExit;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmo-convert: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

std::optional<ConversionJob> parseConversionJob(const QStringList &arguments, bool absolutePaths)
{
    if (arguments.size() < 2)
        return std::nullopt;
    ConversionJob job;
    job.pdf = arguments[0];
    job.staging = arguments[1];
    for (const QString &path : {job.pdf, job.staging})
        if (path.isEmpty() || path.startsWith(u'-') || (absolutePaths && !QDir::isAbsolutePath(path)))
            return std::nullopt;
    bool pages = false;
    bool output = false;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString &option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (option == QLatin1String("--max-pages") && hasValue && !pages) {
            const std::optional<int> value = positive<int>(arguments[++i]);
            if (!value)
                return std::nullopt;
            job.maxPages = *value;
            pages = true;
        } else if (option == QLatin1String("--max-output-bytes") && hasValue && !output) {
            const std::optional<qint64> value = positive<qint64>(arguments[++i]);
            if (!value)
                return std::nullopt;
            job.maxOutputBytes = *value;
            output = true;
        } else if (option == QLatin1String("--dev") && !job.dev) {
            job.dev = true;
        } else {
            return std::nullopt;
        }
    }
    return job;
}

QByteArray jobMessage(const QStringList &arguments)
{
    QByteArray message;
    for (const QString &argument : arguments)
        message += argument.toUtf8() + '\0';
    return message;
}

std::optional<QStringList> jobMessageArguments(const QByteArray &message)
{
    if (message.isEmpty() || message.size() > maxJobMessageBytes || !message.endsWith('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(message.left(message.size() - 1));
    if (utf8.hasError())
        return std::nullopt;
    return text.split(QChar(u'\0'));
}

int runConversionChild(int argc, char *argv[])
{
    // An allocation beyond the address-space limit ends the child with a code the server reads as
    // "too complex", rather than as a crash.
    std::set_new_handler([] { ::_exit(converterOutOfMemoryExit); });
    QCoreApplication app(argc, argv);
    // Figures and the cover are made on a few threads beside the text (the converter shares pages
    // out to at most four), not on every core; the server runs the child at a lower priority.
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(4, QThread::idealThreadCount()));
    const QStringList args = QCoreApplication::arguments();

    if (args.size() == 2 && args[1] == QLatin1String(spareOption)) {
        // Kept open until the end: poppler keeps its global state while a document is open.
        const std::unique_ptr<Poppler::Document> warm = warmUp();
        tellServer(spareReadyLine);
        const std::optional<QByteArray> message = readStandardInput();
        if (message && message->isEmpty())
            return 0; // let go without a job
        const std::optional<QStringList> arguments = message ? jobMessageArguments(*message) : std::nullopt;
        const std::optional<ConversionJob> job = arguments ? parseConversionJob(*arguments, true) : std::nullopt;
        if (!job) {
            std::fputs("velmo-convert: malformed job\n", stderr);
            return 2;
        }
        tellServer(spareTookJobLine);
        const int code = convert(*job);
        if (code == 0)
            tellServer(spareDoneLine);
        endWith(code);
    }

    const std::optional<ConversionJob> job = parseConversionJob(args.mid(1), false);
    if (!job) {
        std::fputs("usage: velmo-convert PDF STAGING [--max-pages N] [--max-output-bytes N] [--dev]\n"
                   "       velmo-convert --spare   (the same arguments as a job on standard input)\n",
            stderr);
        return 2;
    }
    endWith(convert(*job));
}

} // namespace velmo::server
