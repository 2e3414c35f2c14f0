// velmo-server: the local Velmo server.

#include "oauth/oauth_config.h"
#include "conversion/conversion_options.h"
#include "translation/translation_options.h"
#include "velmo_server.h"
#include "velmo_version.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int maxHttpThreads = 16; // past this, threads contend for the store more than they serve

// The signal handler writes to end 0 and the notifier in main() reads from end 1. Global because a
// signal handler receives no context pointer; both ends are -1 until socketpair() fills them.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where few functions may be called. write() is one of them; logging and
// quitting the event loop are not, so they happen in the notifier's callback. A failed write has
// no remedy here and is ignored.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

// Reads the options, checks them into a ServerConfig, then runs the server until a signal ends the
// event loop. Returns 2 for an option value or key file that cannot be used, 1 when the signal
// channel or the server cannot be set up, and otherwise the event loop's code. The option checks
// come before the server object exists, so a refused command line starts nothing.
int main(int argc, char *argv[])
{
    // Rendering covers and figures needs Qt's image formats but no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The platform variable must be set before this line, because the constructor loads the
    // platform plugin. A value already given in the environment is kept.
    QGuiApplication app(argc, argv);
    // Name and version are set before the parser runs, since --version prints both.
    QCoreApplication::setApplicationName(QStringLiteral("velmo-server"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(velmo::velmoVersionText));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local Velmo server."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data directory (database, articles, outbox)."),
                                        QStringLiteral("dir"));
    // With a default here, parser.value() returns text even when the option is absent, and that
    // text goes through the same checks as a user's value.
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Address and port to listen on."),
                                          QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8765"));
    const QCommandLineOption devOption(QStringLiteral("dev"),
                                       QStringLiteral("Development mode: verify new accounts at once, print mail to the log."));
    const QCommandLineOption privateOption(QStringLiteral("allow-private-fetch"),
                                           QStringLiteral("Let link imports fetch loopback and private addresses."));
    const QCommandLineOption publicOption(QStringLiteral("public-url"),
                                          QStringLiteral("Address used in links sent by e-mail."), QStringLiteral("url"));
    const QCommandLineOption hostOption(QStringLiteral("allowed-host"),
        QStringLiteral("A host name requests may name besides the local ones (repeatable)."), QStringLiteral("name"));
    const QCommandLineOption workersOption(QStringLiteral("workers"),
        QStringLiteral("Conversions at once (default 2)."), QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption quotaOption(QStringLiteral("quota-mb"),
                                         QStringLiteral("Storage quota of new accounts in MB (default 2048)."),
                                         QStringLiteral("mb"), QStringLiteral("2048"));
    const QCommandLineOption termsOption(QStringLiteral("terms-version"),
                                         QStringLiteral("Version of the terms of use in force (default %1); accounts that "
                                                        "accepted another one are asked to accept it.")
                                             .arg(QLatin1String(velmo::server::defaultTermsVersion)),
                                         QStringLiteral("version"), QLatin1String(velmo::server::defaultTermsVersion));
    const QCommandLineOption sessionOption(QStringLiteral("session-days"),
        QStringLiteral("Days after sign-in when a session ends however often it is "
                       "refreshed (default 90)."),
        QStringLiteral("days"), QStringLiteral("90"));
    // Has no parser default: the fallback depends on the machine and is worked out below, where
    // isSet() tells the two cases apart.
    const QCommandLineOption threadsOption(QStringLiteral("threads"),
        QStringLiteral("Threads serving requests (default: the number of cores, at most %1).").arg(maxHttpThreads),
        QStringLiteral("n"));
    const QCommandLineOption logOption(QStringLiteral("log-requests"),
        QStringLiteral("Log every request to <data>/logs/requests.log (kept under --log-max-mb)."));
    const QCommandLineOption logSizeOption(QStringLiteral("log-max-mb"),
        QStringLiteral("Size of the request log before it is rotated (default 16)."), QStringLiteral("mb"),
        QStringLiteral("16"));
    // Help text and default both come from HttpLimits, so a changed limit there shows up here
    // without an edit.
    const QCommandLineOption connectionsOption(QStringLiteral("max-connections"),
        QStringLiteral("Open connections at most (default %1, less when the file limit is lower).")
            .arg(velmo::server::HttpLimits().maxConnections),
        QStringLiteral("n"), QString::number(velmo::server::HttpLimits().maxConnections));
    parser.addOptions({dataOption, listenOption, devOption, privateOption, publicOption, hostOption, workersOption,
        quotaOption, termsOption, sessionOption, threadsOption, logOption, logSizeOption, connectionsOption});
    // These three add their own options, which the matching read functions pick up after parsing.
    // They must run before process(), which refuses options it does not know.
    velmo::server::addTranslationOptions(parser);
    velmo::server::addOAuthOptions(parser);
    velmo::server::addConversionOptions(parser);
    // Search: where each service answers, how it can reach the operator, and the time limit.
    const QCommandLineOption openAlexOption(QStringLiteral("openalex-url"), QStringLiteral("OpenAlex API address."),
                                            QStringLiteral("url"), velmo::server::SearchConfig().openAlexUrl);
    // Like its neighbours, takes its default from a fresh SearchConfig, so copying the option back
    // into the config later changes nothing when the option is absent.
    const QCommandLineOption arxivOption(QStringLiteral("arxiv-url"), QStringLiteral("arXiv API address."),
                                         QStringLiteral("url"), velmo::server::SearchConfig().arxivUrl);
    const QCommandLineOption crossrefOption(QStringLiteral("crossref-url"), QStringLiteral("Crossref API address."),
                                            QStringLiteral("url"), velmo::server::SearchConfig().crossrefUrl);
    const QCommandLineOption s2Option(QStringLiteral("semantic-scholar-url"),
                                      QStringLiteral("Semantic Scholar API address."), QStringLiteral("url"),
                                      velmo::server::SearchConfig().semanticScholarUrl);
    const QCommandLineOption contactOption(QStringLiteral("search-contact"),
                                           QStringLiteral("E-mail address sent to OpenAlex and Crossref (their polite pool)."),
                                           QStringLiteral("email"));
    const QCommandLineOption s2KeyOption(QStringLiteral("semantic-scholar-key-file"),
                                         QStringLiteral("File holding a Semantic Scholar API key."), QStringLiteral("file"));
    const QCommandLineOption searchTimeoutOption(QStringLiteral("search-timeout-ms"),
                                                 QStringLiteral("Time limit of each search source (default 8000)."),
                                                 QStringLiteral("ms"), QStringLiteral("8000"));
    parser.addOptions({openAlexOption, arxivOption, crossrefOption, s2Option, contactOption, s2KeyOption,
                       searchTimeoutOption});
    // Ends the program itself for --help, --version and unknown options, so the code below sees a
    // command line that parsed. Values are still plain text and are checked one by one.
    parser.process(app);

    velmo::server::ServerConfig config;
    config.dataDir = parser.value(dataOption);
    config.dev = parser.isSet(devOption);
    config.allowPrivateFetch = parser.isSet(privateOption);
    config.publicUrl = parser.value(publicOption);
    config.allowedHosts = parser.values(hostOption);

    const QString listen = parser.value(listenOption);
    // The last colon separates the port, because an IPv6 address has colons of its own: [::1]:8765
    // splits into [::1] and 8765.
    const qsizetype colon = listen.lastIndexOf(u':');
    bool portOk = false;
    // Without a colon portOk stays false, and the check below refuses the value.
    const uint port = colon < 0 ? 0 : listen.mid(colon + 1).toUInt(&portOk);
    QString host = colon < 0 ? QString() : listen.left(colon);
    // QHostAddress wants IPv6 without the brackets, so [::1] becomes ::1.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // QHostAddress parses numeric addresses and looks up no names, so this one name is translated
    // by hand. Other host names give a null address and are refused.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    const QHostAddress address(host);
    // The range is checked before the cast to quint16, which would silently turn 70000 into 4464.
    // Port 0 passes and lets the system choose a free port.
    if (!portOk || port > 65535 || address.isNull()) {
        qCritical("velmo-server: --listen wants an address and a port, such as 127.0.0.1:8765");
        return 2;
    }
    config.address = address;
    config.port = quint16(port);
    // Shared by the number conversions below; each one overwrites it, so it must be tested before
    // the next conversion.
    bool ok = false;
    config.conversionThreads = parser.value(workersOption).toInt(&ok);
    if (!ok || config.conversionThreads < 1) {
        qCritical("velmo-server: --workers wants a positive number");
        return 2;
    }
    // The core count is held between 1 and maxHttpThreads: 8 cores give 8 threads, 64 give 16. A
    // number given with --threads is refused when out of range, not adjusted.
    config.httpThreads = std::min(maxHttpThreads, std::max(1, QThread::idealThreadCount()));
    if (parser.isSet(threadsOption)) {
        config.httpThreads = parser.value(threadsOption).toInt(&ok);
        if (!ok || config.httpThreads < 1 || config.httpThreads > maxHttpThreads) {
            qCritical("velmo-server: --threads wants a number from 1 to %d", maxHttpThreads);
            return 2;
        }
    }
    // --log-max-mb is read only together with --log-requests; otherwise requestLogBytes keeps the
    // value ServerConfig gives it. The default of 16 becomes 16777216 bytes.
    if (parser.isSet(logOption)) {
        const qint64 logMb = parser.value(logSizeOption).toLongLong(&ok);
        if (!ok || logMb < 1) {
            qCritical("velmo-server: --log-max-mb wants a positive number");
            return 2;
        }
        config.requestLogBytes = logMb * 1024 * 1024;
    }
    config.maxConnections = parser.value(connectionsOption).toInt(&ok);
    if (!ok || config.maxConnections < 1) {
        qCritical("velmo-server: --max-connections wants a positive number");
        return 2;
    }
    // Each connection is one open file; the database, article files and converters need some more.
    const qint64 files = velmo::server::raiseOpenFileLimit();
    constexpr qint64 reservedFiles = 256;
    // Lowers the number instead of refusing to start. With 256 connections asked for, a file limit
    // of 1024 changes nothing, 400 leaves 144, and 300 would leave 44, so the floor of 64 applies.
    // A limit of 0 or less skips the adjustment.
    if (files > 0 && config.maxConnections > files - reservedFiles) {
        config.maxConnections = int(std::max<qint64>(64, files - reservedFiles));
        qWarning("velmo-server: the open-file limit (%lld) holds %d connections", files, config.maxConnections);
    }
    // Read as 64 bits because the product needs it: 2048 MB are 2147483648 bytes, one more than a
    // 32-bit int holds. Zero is accepted, unlike for the other counts.
    const qint64 quota = parser.value(quotaOption).toLongLong(&ok);
    if (!ok || quota < 0) {
        qCritical("velmo-server: --quota-mb wants a number");
        return 2;
    }
    config.storageQuotaBytes = quota * 1024 * 1024;
    const qint64 sessionDays = parser.value(sessionOption).toLongLong(&ok);
    if (!ok || sessionDays < 1) {
        qCritical("velmo-server: --session-days wants a positive number");
        return 2;
    }
    // The multiplication runs in qint64 from the left; 90 days are 7776000000 ms, beyond 32 bits.
    config.sessionLifetimeMs = sessionDays * 24 * 60 * 60 * 1000;
    config.termsVersion = parser.value(termsOption).trimmed();
    // The option has a default, so this is reached when a blank version was given explicitly.
    if (config.termsVersion.isEmpty()) {
        qCritical("velmo-server: --terms-version wants a version, such as %s", velmo::server::defaultTermsVersion);
        return 2;
    }
    QString conversionError;
    // The three read functions share one pattern: they fill their part of the config, or return
    // false with a message that is printed before the exit with 2.
    if (!velmo::server::readConversionOptions(parser, config.conversion, &conversionError)) {
        qCritical().noquote() << "velmo-server:" << conversionError;
        return 2;
    }
    QString translationError;
    if (!velmo::server::readTranslationOptions(parser, config.translation, &translationError)) {
        qCritical().noquote() << "velmo-server:" << translationError;
        return 2;
    }
    QString oauthError;
    // Takes dataDir and dev as input, so both must be in the config before this call.
    if (!velmo::server::readOAuthOptions(parser, config.dataDir, config.dev, config.oauth, &oauthError)) {
        qCritical().noquote() << "velmo-server:" << oauthError;
        return 2;
    }
    // A reference, so the assignments below write straight into config.
    velmo::server::SearchConfig &search = config.search;
    search.openAlexUrl = parser.value(openAlexOption);
    search.arxivUrl = parser.value(arxivOption);
    search.crossrefUrl = parser.value(crossrefOption);
    search.semanticScholarUrl = parser.value(s2Option);
    search.contactEmail = parser.value(contactOption).trimmed();
    search.sourceTimeoutMs = parser.value(searchTimeoutOption).toInt(&ok);
    // Text that is not a number and limits under 100 ms are both refused; 100 itself passes.
    if (!ok || search.sourceTimeoutMs < 100) {
        qCritical("velmo-server: --search-timeout-ms wants a number of milliseconds (at least 100)");
        return 2;
    }
    if (parser.isSet(s2KeyOption)) {
        QFile keyFile(parser.value(s2KeyOption));
        if (!keyFile.open(QIODevice::ReadOnly)) {
            qCritical().noquote() << "velmo-server: cannot read" << keyFile.fileName();
            return 2;
        }
        // The command line carries the path, so the key itself does not show in the process list.
        // Trimming removes the line break that editors put at the end of a file, which would
        // otherwise become part of the key.
        search.semanticScholarKey = QString::fromUtf8(keyFile.readAll()).trimmed();
    }
    if (!address.isLoopback())
        qWarning("velmo-server: listening on a non-loopback address: put it behind TLS before exposing it");

    // SIGINT and SIGTERM end the event loop through a socket pair, so that shutdown runs normally.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        qCritical("velmo-server: cannot install signal handlers");
        return 1;
    }
    // Needs the descriptor from socketpair(), so it is created after that call. It reports through
    // the event loop, which brings the signal back into ordinary code.
    QSocketNotifier notifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        // Takes the byte out of the socket; left there, it would make the notifier fire again and
        // again.
        [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
        qInfo("velmo-server: shutting down");
        // Makes app.exec() return, after which main() stops the server in the normal way.
        QCoreApplication::quit();
    });
    // Installed after the socket pair and notifier exist, so onSignal() has a valid descriptor. A
    // signal during server startup leaves its byte in the socket, and the program quits once the
    // event loop runs.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where the system allows it, instead of
    // failing with EINTR in code that does not expect it.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

#ifdef VELMO_SERVER_TEST_SEAMS
    // Only in the tests' build of this program: the process dies the moment an upload is stored,
    // before its answer is sent, as a crash or a power cut at the worst time would.
    if (qEnvironmentVariableIsSet("VELMO_TEST_DIE_AFTER_STORING"))
        config.articleStored = [](const QString &) { ::raise(SIGKILL); };
#endif
    // Declared after app and therefore destroyed before it, so the server's Qt objects do not
    // outlive the application object.
    velmo::server::VelmoServer server(config);
    QString error;
    // Exits with 1, not 2: the options were acceptable, but the server could not start with them.
    if (!server.start(&error)) {
        qCritical().noquote() << "velmo-server:" << error;
        return 1;
    }
    qInfo().noquote() << "velmo-server: listening on" << server.baseUrl() << "with data in" << config.dataDir
                      << "on" << config.httpThreads << "threads" << (config.dev ? "(development mode)" : "");
    // Blocks until the notifier's callback calls quit(). stop() then runs while the application
    // object still exists, and the loop's exit code is passed on.
    const int code = app.exec();
    server.stop();
    return code;
}
