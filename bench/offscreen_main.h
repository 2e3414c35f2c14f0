#pragma once

// The main of a benchmark that needs Qt's GUI types without a display (fonts for generated PDFs,
// image codecs): an offscreen application, then Google Benchmark.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace velmo::bench {

// Drops informational messages (the development server logs every request): a benchmark measures
// the requests, not the log.
inline void dropInfoMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
}

inline int runOffscreenBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace velmo::bench
