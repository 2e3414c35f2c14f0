/*
 * Runs the converter as a child process under time, memory, size and processor limits, then
 * decides whether what it left on disk can be used. However a child ends, its fate becomes a
 * ChildExit that report() passes once to the callback, unless the child was cancelled.
 * ConverterProcess depends on the event loop for its timer and process signals. acceptConversion()
 * uses just its arguments and the disk, so it can run on another thread; it reads the ChildExit
 * first and looks at the staging folder only after a normal exit with code 0.
 */
#include "conversion/conversion_process.h"

#include "reading/content.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace velmo::server {

// A configured path is final: if it is not executable the result is empty, with no fallback to the
// other places. Empty means that no converter was found.
QString findConverter(const QString &configured)
{
    if (!configured.isEmpty())
        return QFileInfo(configured).isExecutable() ? configured : QString();
    const QString nextToUs = QCoreApplication::applicationDirPath() + QStringLiteral("/velmo-convert");
    if (QFileInfo(nextToUs).isExecutable())
        return nextToUs;
#ifdef VELMO_CONVERTER_BUILD_PATH
    // Tests and tools that run the server in their own process find the one of their build tree.
    const QString built = QStringLiteral(VELMO_CONVERTER_BUILD_PATH);
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return {};
}

// The same list serves as the command line of a child started for its job and, through
// jobMessage(), as the job handed to a spare.
QStringList converterArguments(const QString &pdf, const QString &staging, const ConversionLimits &limits, bool dev)
{
    QStringList args{pdf, staging, QStringLiteral("--max-pages"), QString::number(limits.maxPages),
        QStringLiteral("--max-output-bytes"), QString::number(limits.maxOutputBytes)};
    if (dev)
        args << QStringLiteral("--dev");
    return args;
}

// Delegates to the spare's constructor, which connects the signals, so both kinds of child share
// one set of handlers.
ConverterProcess::ConverterProcess(
    QString program, QStringList arguments, const ConversionLimits &limits, Done done, QObject *parent)
    : ConverterProcess(std::move(program), limits, parent)
{
    m_arguments = std::move(arguments);
    m_done = std::move(done);
}

ConverterProcess::ConverterProcess(QString program, const ConversionLimits &limits, QObject *parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_limits(limits)
{
    m_deadline.setSingleShot(true);
    // The flag is set before the kill because the kill itself looks like a crash; ended() needs
    // the flag to tell the two apart.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        m_process.kill();
    });
    connect(&m_process, &QProcess::finished, this, &ConverterProcess::ended);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ConverterProcess::readSpare);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess sends no finished() for a program that failed to start, so this is the one
        // place that reports it. A spare without a job has no callback, and report() then does
        // nothing.
        if (error == QProcess::FailedToStart) {
            // Reported from the event loop: the caller of start() is still starting it.
            QTimer::singleShot(0, this, [this] {
                ChildExit exit;
                exit.started = false;
                report(exit);
            });
        }
    });
}

ConverterProcess::~ConverterProcess()
{
    cancel();
}

// Also called by ended() to run a job again after its spare died, so it must work on an object
// whose process has already run once.
void ConverterProcess::start()
{
    m_deadline.start(m_limits.timeoutMs);
    launch(m_arguments, false);
}

void ConverterProcess::startSpare()
{
    m_spare = true;
    // No deadline runs here: a spare may wait for its job for any length of time.
    launch({QString::fromLatin1(spareOption)}, true);
}

// All checks come before the first change, so after a false the object is as it was. A spare takes
// one job only.
bool ConverterProcess::hand(QStringList arguments, Done done)
{
    if (!m_spare || m_handed || m_process.state() != QProcess::Running)
        return false;
    m_handed = true;
    // Kept after the message is sent, because ended() starts a new child with them if the spare
    // dies before taking the job.
    m_arguments = std::move(arguments);
    m_done = std::move(done);
    m_deadline.start(m_limits.timeoutMs);
    m_process.write(jobMessage(m_arguments));
    // The channel closes once the pending bytes are written, so the child sees the end of its
    // input after the whole job.
    m_process.closeWriteChannel();
    return true;
}

// Sets everything anew on each call, since the same QProcess may first run as a spare and then as
// the child that replaces it. All of it has to be in place before start().
void ConverterProcess::launch(const QStringList &arguments, bool spare)
{
    m_process.setProgram(m_program);
    m_process.setArguments(arguments);
    if (!spare) {
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
    } // a spare reads its job on standard input and tells its progress on standard output
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel); // poppler's complaints go to our log
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each malloc arena reserves address space; one per converting thread keeps the memory limit
    // about real use without the threads queuing for an arena.
    environment.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("4"));
    m_process.setProcessEnvironment(environment);

    // The floors, 64 MB of address space and 1 MB per file, apply even when the configured limits
    // are smaller.
    const rlim_t memory = rlim_t(std::max<qint64>(m_limits.memoryBytes, 64LL * 1024 * 1024));
    const rlim_t fileSize = rlim_t(std::max<qint64>(m_limits.maxOutputBytes, 1024 * 1024));
    // Processor time as a backstop should the deadline timer never fire: a few threads' worth.
    const rlim_t cpuSeconds = rlim_t(std::max(1, m_limits.timeoutMs / 1000) * 4 + 5);
    // Copied like the limits above, so that the code between fork and exec uses plain numbers and
    // no object of the server.
    const int niceness = m_limits.niceness;
    // Runs in the child between fork and exec: system calls only.
    m_process.setChildProcessModifier([memory, fileSize, cpuSeconds, niceness] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive the server
        const rlimit as{memory, memory};
        ::setrlimit(RLIMIT_AS, &as);
        // This limit holds for each file alone; acceptConversion() checks the sum of all files.
        const rlimit fsize{fileSize, fileSize};
        ::setrlimit(RLIMIT_FSIZE, &fsize);
        // With a timeout of 120,000 ms the soft limit is 120 * 4 + 5 = 485 seconds, where the
        // kernel sends SIGXCPU, and the hard limit is 490, where it kills. The soft one comes
        // first so that the signal tells why the child ended.
        const rlimit cpu{cpuSeconds, cpuSeconds + 5};
        ::setrlimit(RLIMIT_CPU, &cpu);
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        [[maybe_unused]] const int niced = ::nice(niceness);
    });
    // The kernel ties the parent-death signal to the thread that forked, not to the whole process,
    // so this has to run on a thread that lives as long as the server.
    m_process.start();
}

void ConverterProcess::readSpare()
{
    // Only the first lines matter; the rest is read and dropped so that the child never blocks.
    const QByteArray said = m_process.readAllStandardOutput();
    // Each piece is cut at 32 bytes before it is added: with 20 bytes held and 100 arriving, 52
    // are kept. The ready, took-job and done lines together must therefore fit in 32 bytes.
    if (m_said.size() < 32)
        m_said += said.left(32);
    const QByteArray ready(spareReadyLine);
    // The flags are worked out from the whole buffer each time, because one line may arrive in
    // several reads. The lines count only in the order ready, took, done.
    m_ready = m_said.startsWith(ready);
    m_took = m_said.startsWith(ready + spareTookJobLine);
    // Its files are written and it is ending: the server need not wait for the exit (a few
    // milliseconds of tearing down the process) to take them.
    if (m_handed && m_said.startsWith(ready + spareTookJobLine + spareDoneLine) && m_done) {
        // report() clears m_done, so later output cannot report twice. It also stops the deadline,
        // which is why the five-second one is set after it, and why the callback must not delete
        // this object directly.
        report(ChildExit{});
        // Should it not end by itself, it is ended.
        m_deadline.start(5000);
    }
}

void ConverterProcess::ended(int code, QProcess::ExitStatus status)
{
    // The result went out with the done line, so the exit code no longer matters and the object
    // just has to go.
    if (m_deleteWhenEnded) {
        deleteLater();
        return;
    }
    if (m_spare && !m_took) {
        // A spare that ends before it took its job never opened the PDF: the job goes to a child
        // started for it, with a deadline of its own. An idle spare that ends has nobody to tell.
        if (!m_handed || !m_done || m_cancelled)
            return;
        qWarning("velmo-server: the spare converter ended before taking its job; starting one for it");
        // From here on it is an ordinary child: if the new one fails too, that is reported and not
        // tried once more.
        m_spare = false;
        // Left running, the spare's deadline could kill the child that replaces it.
        m_deadline.stop();
        // The restart waits for the event loop, as this code still runs inside the finished()
        // signal of the same QProcess.
        QTimer::singleShot(0, this, [this] {
            if (m_cancelled)
                return;
            // The spare may have been killed at its deadline before it took the job; the new child
            // must not inherit that.
            m_timedOut = false;
            start();
        });
        return;
    }
    // A child killed at its deadline gives timedOut and crashed both true, signal 9 and exit code
    // -1. acceptConversion() tests timedOut first, so this counts as too complex and not as a
    // crash.
    ChildExit exit;
    exit.timedOut = m_timedOut;
    exit.crashed = status == QProcess::CrashExit;
    // On a crash QProcess reports the signal as the exit code.
    exit.signal = exit.crashed ? code : 0;
    exit.exitCode = exit.crashed ? -1 : code;
    report(exit);
}

// Blocks for up to five seconds. The destructor calls it again, which does no harm once the
// process has ended.
void ConverterProcess::cancel()
{
    m_cancelled = true;
    // Cleared before the kill, because waitForFinished() can run ended() within this call, and it
    // must find nobody to tell.
    m_done = nullptr;
    m_deadline.stop();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void ConverterProcess::report(const ChildExit &exit)
{
    m_deadline.stop();
    // Taking the callback out of the member is what makes the report happen once; a second call
    // returns below.
    Done done = std::exchange(m_done, nullptr);
    if (!done)
        return;
    // deleteLater() and not delete, because this runs inside signals of the object's own members.
    // A process that still runs is left to ended().
    if (m_process.state() == QProcess::NotRunning)
        deleteLater();
    else
        m_deleteWhenEnded = true; // reported early, by its last line
    done(exit);
}

namespace {

// A file shorter than the magic gives fewer bytes and so does not match; one that cannot be opened
// counts as no match too.
bool startsWith(const QString &path, const QByteArray &magic)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(magic.size()) == magic;
}

// A missing key and a null both mean no value. Any other type throws, which acceptConversion()
// turns into a failed conversion.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string(key) + " is not text");
    return json::toQString(it->get<std::string>());
}

} // namespace

// The order of the tests matters, as later ones rely on earlier ones having passed. The staging
// folder is left for the caller to remove, whatever the result.
ConversionResult acceptConversion(const ChildExit &exit, const QString &staging, const ConversionLimits &limits)
{
    auto fail = [&](const char *code, const QString &why) {
        qWarning().noquote() << "velmo-server: conversion failed:" << why;
        ConversionResult failed;
        failed.error = QString::fromLatin1(code);
        return failed;
    };
    if (!exit.started)
        return fail(pdfReadFailed, QStringLiteral("the converter could not be started"));
    if (exit.timedOut)
        return fail(pdfTooComplex, QStringLiteral("over the time limit of %1 ms").arg(limits.timeoutMs));
    if (exit.crashed) {
        // These two signals come from the processor time and file size limits set in launch().
        if (exit.signal == SIGXCPU || exit.signal == SIGXFSZ)
            return fail(pdfTooComplex, QStringLiteral("over a limit (signal %1)").arg(exit.signal));
        return fail(pdfReadFailed, QStringLiteral("the converter crashed (signal %1)").arg(exit.signal));
    }
    // The address space limit sends no signal, it makes allocations fail, so the child has to tell
    // this by its exit code.
    if (exit.exitCode == converterOutOfMemoryExit)
        return fail(pdfTooComplex, QStringLiteral("over the memory limit"));
    if (exit.exitCode != 0)
        return fail(pdfReadFailed, QStringLiteral("the converter ended with code %1").arg(exit.exitCode));

    // Only the files the server serves, plus the result; no links, nothing beyond the size limit.
    const QDir root(staging);
    qint64 total = 0;
    QSet<QString> assets;
    bool cover = false;
    QDirIterator it(
        staging, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = root.relativeFilePath(info.filePath());
        // Tested before isDir() and isFile(), since both follow a link and would describe its
        // target.
        if (info.isSymLink())
            return fail(pdfReadFailed, QStringLiteral("the converter left a link: %1").arg(name));
        if (info.isDir()) {
            if (name != QLatin1String("assets"))
                return fail(pdfReadFailed, QStringLiteral("the converter left a folder: %1").arg(name));
            continue;
        }
        if (!info.isFile())
            return fail(pdfReadFailed, QStringLiteral("the converter left a special file: %1").arg(name));
        total += info.size();
        if (name == QLatin1String("result.json") || name == QLatin1String("content.json"))
            continue;
        if (name == QLatin1String("cover.jpg")) {
            cover = true;
            continue;
        }
        // Exactly one slash keeps out deeper paths such as assets/a/b.png.
        if (name.startsWith(QLatin1String("assets/")) && name.count(u'/') == 1
            && name.endsWith(QLatin1String(".png"))) {
            // Seven characters are "assets/", so assets/fig1.png is kept as fig1.png, the form in
            // which the content names its images.
            assets.insert(name.mid(7));
            continue;
        }
        return fail(pdfReadFailed, QStringLiteral("the converter left an unknown file: %1").arg(name));
    }
    // Includes result.json. With a limit of 100 MB, two files of 60 MB each pass the limit per
    // file and are stopped here.
    if (total > limits.maxOutputBytes)
        return fail(pdfTooComplex, QStringLiteral("%1 bytes of output").arg(total));

    ConversionResult result;
    try {
        QFile resultFile(root.filePath(QStringLiteral("result.json")));
        if (!resultFile.open(QIODevice::ReadOnly))
            return fail(pdfReadFailed, QStringLiteral("the converter left no result"));
        const Json summary = json::parse(resultFile.readAll());
        if (!summary.is_object())
            throw std::invalid_argument("the result is not an object");
        const std::optional<QString> error = optionalText(summary, "error");
        // The converter can exit with 0 and still refuse the document. Its code is passed on only
        // if it is in the known list; any other text becomes pdfReadFailed, and the content is not
        // looked at.
        if (error) {
            static const QSet<QString> known{QString::fromLatin1(pdfReadFailed),
                QStringLiteral("pdf_no_selectable_text"), QString::fromLatin1(pdfTooManyPages),
                QString::fromLatin1(pdfTooComplex)};
            result.error = known.contains(*error) ? *error : QString::fromLatin1(pdfReadFailed);
            return result;
        }
        const auto csl = summary.find("csl");
        const auto incomplete = summary.find("csl_incomplete");
        if (csl == summary.end() || !csl->is_object() || incomplete == summary.end() || !incomplete->is_boolean())
            throw std::invalid_argument("the record is missing");
        result.csl = *csl;
        result.cslIncomplete = incomplete->get<bool>();
        result.title = optionalText(summary, "title");
        result.publisher = optionalText(summary, "publisher");
        result.journal = optionalText(summary, "journal");
        // The key may be missing, but unlike the text fields above a null is refused, because it
        // is not a list.
        if (const auto topics = summary.find("topics"); topics != summary.end()) {
            if (!topics->is_array())
                throw std::invalid_argument("topics is not a list");
            for (const Json &t : *topics) {
                if (!t.is_string())
                    throw std::invalid_argument("a topic is not text");
                result.topics.append(json::toQString(t.get<std::string>()));
            }
        }

        // The content must open in the reader, and every image it names must be there.
        QFile contentFile(root.filePath(QStringLiteral("content.json")));
        if (!contentFile.open(QIODevice::ReadOnly))
            throw std::invalid_argument("content.json is missing");
        const ArticleContent content = ArticleContent::parse(contentFile.readAll());
        for (const Block &block : content.blocks)
            if (block.image && !assets.contains(*block.image))
                throw std::invalid_argument("an image of the content is missing");
        // Goes over every image found, including those that the content does not name; unused
        // images are allowed but must be PNG as well.
        for (const QString &asset : std::as_const(assets))
            if (!startsWith(root.filePath(QStringLiteral("assets/") + asset), QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
                throw std::invalid_argument("an image is not a PNG");
        if (cover && !startsWith(root.filePath(QStringLiteral("cover.jpg")), QByteArrayLiteral("\xFF\xD8\xFF")))
            throw std::invalid_argument("the cover is not a JPEG");
    } catch (const std::exception &e) {
        return fail(
            pdfReadFailed, QStringLiteral("the converter's output is invalid: %1").arg(QString::fromUtf8(e.what())));
    }
    // Removed last, after it has been read, so that the folder passed on holds only files to be
    // served.
    if (!QFile::remove(root.filePath(QStringLiteral("result.json"))))
        return fail(pdfReadFailed, QStringLiteral("cannot remove the result file"));
    result.hasCover = cover;
    return result;
}

} // namespace velmo::server
