/*
 * Four command-line options, one for each limit on a conversion, get their default values and help
 * texts from a default-made ConversionLimits. addConversionOptions() must run before the parser
 * parses, and readConversionOptions() after it. Options speak in seconds and MB, the limits in
 * milliseconds and bytes; the conversion happens here, and very large values are cut down rather
 * than refused.
 */
#include "conversion/conversion_options.h"

#include <algorithm>

namespace velmo::server {

namespace {

// Stays above the options: objects in one file are initialised in order, and the options read it.
const ConversionLimits defaults;

const QCommandLineOption timeoutOption(QStringLiteral("conversion-timeout"),
    QStringLiteral("Seconds one conversion may take (default %1).").arg(defaults.timeoutMs / 1000), QStringLiteral("s"),
    QString::number(defaults.timeoutMs / 1000));
const QCommandLineOption memoryOption(QStringLiteral("conversion-memory-mb"),
    QStringLiteral("Address space of one conversion, in MB (default %1).").arg(defaults.memoryBytes >> 20),
    QStringLiteral("mb"), QString::number(defaults.memoryBytes >> 20));
const QCommandLineOption pagesOption(QStringLiteral("conversion-max-pages"),
    QStringLiteral("Longest document converted, in pages (default %1).").arg(defaults.maxPages), QStringLiteral("n"),
    QString::number(defaults.maxPages));
const QCommandLineOption outputOption(QStringLiteral("conversion-max-output-mb"),
    QStringLiteral("Largest conversion (content, figures, cover), in MB (default %1).")
        .arg(defaults.maxOutputBytes >> 20),
    QStringLiteral("mb"), QString::number(defaults.maxOutputBytes >> 20));

} // namespace

void addConversionOptions(QCommandLineParser &parser)
{
    parser.addOptions({timeoutOption, memoryOption, pagesOption, outputOption});
}

bool readConversionOptions(const QCommandLineParser &parser, ConversionLimits &limits, QString *error)
{
    // Text that is no number, zero and negative values are all refused, and the error names the
    // option.
    auto positive = [&](const QCommandLineOption &option, qint64 &value) {
        bool ok = false;
        value = parser.value(option).toLongLong(&ok);
        if (!ok || value < 1) {
            *error = QStringLiteral("--%1 wants a positive number").arg(option.names().constFirst());
            return false;
        }
        return true;
    };
    qint64 seconds = 0, memory = 0, pages = 0, output = 0;
    if (!positive(timeoutOption, seconds) || !positive(memoryOption, memory) || !positive(pagesOption, pages)
        || !positive(outputOption, output))
        return false;
    // Cut before multiplying: a day is 86,400,000 ms, which fits an int. `limits` is first written
    // here, so a refused option leaves it untouched.
    limits.timeoutMs = int(std::min<qint64>(seconds, 24 * 3600) * 1000);
    // A shift by 20 turns MB into bytes, so 512 becomes 536,870,912; the cap keeps the result at
    // 2^50 or below.
    limits.memoryBytes = std::min<qint64>(memory, 1LL << 30) << 20;
    limits.maxPages = int(std::min<qint64>(pages, 1'000'000));
    limits.maxOutputBytes = std::min<qint64>(output, 1LL << 30) << 20;
    return true;
}

} // namespace velmo::server
