#pragma once

// Both sides of a conversion run in a child process (velmo-convert): a crash, a hang or a memory
// blow-up in poppler ends that child, never the server.
//
// The child reads one PDF and writes content.json, assets/, cover.jpg and result.json (the outcome
// and the bibliographic record) into a staging folder. The server starts it at a lower priority
// with limits on address space, file size and processor time, kills it at a deadline, then
// validates the folder before it moves it in.
//
// The server keeps one child started ahead of need (a spare, `velmo-convert --spare`): it loads
// its libraries and poppler's global state, says "ready" on its standard output and blocks on its
// standard input until the server writes one job there (the command line's arguments, each ended
// by a NUL byte) and closes it. It says "job" once it has taken that job, before it opens the PDF,
// so the server knows that a spare which ends without saying so never started the job. A spare
// converts exactly one PDF and exits.

#include "data/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::server {

struct ConversionLimits
{
    int timeoutMs = 5 * 60 * 1000; // wall time of one conversion
    qint64 memoryBytes = 2048LL * 1024 * 1024; // address space of the child (RLIMIT_AS)
    int maxPages = 2000; // longer documents are refused
    qint64 maxOutputBytes = 512LL * 1024 * 1024; // content, figures and cover together
    int niceness = 10; // below the server, which answers sign-ins
};

// What the server learns from a finished conversion.
struct ConversionResult
{
    std::optional<QString> error; // an error code the client knows
    Json csl = Json::object();
    bool cslIncomplete = true;
    std::optional<QString> title;
    std::optional<QString> publisher;
    std::optional<QString> journal;
    QStringList topics; // the paper's keywords
    bool hasCover = false;
};

// Error codes of conversions.
inline constexpr const char *pdfReadFailed = "pdf_read_failed";
inline constexpr const char *pdfTooManyPages = "pdf_too_many_pages";
inline constexpr const char *pdfTooComplex = "pdf_too_complex"; // time, memory or output limit

// The exit code of a child that ran out of memory (its address space is limited).
inline constexpr int converterOutOfMemoryExit = 3;

// What one child converts.
struct ConversionJob
{
    QString pdf;
    QString staging;
    int maxPages = ConversionLimits().maxPages;
    qint64 maxOutputBytes = ConversionLimits().maxOutputBytes;
    bool dev = false;
};

// A spare child's first argument, its lines on standard output and the largest job it reads.
inline constexpr const char *spareOption = "--spare";
inline constexpr const char *spareReadyLine = "ready\n";
inline constexpr const char *spareTookJobLine = "job\n";
// Said once every file of the job is written: the server goes on without waiting for the exit.
inline constexpr const char *spareDoneLine = "done\n";
inline constexpr qsizetype maxJobMessageBytes = 16 * 1024;

// The job from the arguments after the program's name (`PDF STAGING [--max-pages N]
// [--max-output-bytes N] [--dev]`); nothing when they are malformed: an unknown option, a number
// that is not a positive integer, an option given twice, an empty path, or a relative one when
// `absolutePaths` is asked for.
[[nodiscard]] std::optional<ConversionJob> parseConversionJob(const QStringList &arguments, bool absolutePaths);
// A spare's job message: each argument followed by a NUL byte.
[[nodiscard]] QByteArray jobMessage(const QStringList &arguments);
// The arguments of a job message; nothing when it is empty, too long, not ended by a NUL byte or
// not UTF-8.
[[nodiscard]] std::optional<QStringList> jobMessageArguments(const QByteArray &message);

// The child's main: `velmo-convert PDF STAGING --max-pages N --max-output-bytes N [--dev]`, or
// `velmo-convert --spare` with the same arguments as a job message on standard input.
// Exit code 0 whenever result.json was written (the outcome may still be an error), 2 for a
// malformed job.
int runConversionChild(int argc, char *argv[]);

// The converter program: `configured` when set, else velmo-convert next to the running program,
// else the one of this build tree. Empty when none exists.
[[nodiscard]] QString findConverter(const QString &configured);

// The arguments the server passes to the converter.
[[nodiscard]] QStringList converterArguments(
    const QString &pdf, const QString &staging, const ConversionLimits &limits, bool dev);

// How the child ended, read by the server.
struct ChildExit
{
    bool started = true;
    bool timedOut = false;
    bool crashed = false; // ended by a signal
    int signal = 0;
    int exitCode = 0;
};

// Turns a child's end and its staging folder into a result; on success the folder then holds only
// the files the server serves (content.json, cover.jpg, assets/*.png). Runs on a worker thread.
[[nodiscard]] ConversionResult acceptConversion(
    const ChildExit &exit, const QString &staging, const ConversionLimits &limits);

} // namespace velmo::server
