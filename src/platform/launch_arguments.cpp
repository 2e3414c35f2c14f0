/*
 * Sorts the command line into files and links and carries the result to its receivers.
 * parseLaunchArguments() tries the "velmo:" and "file:" schemes first, then drops options and
 * foreign URLs, and treats what remains as a path. The resulting request can be turned back into
 * arguments for another instance, or routed straight to the host and the link callback. Requests
 * for help or version are detected by a separate scan of the same arguments.
 */
#include "launch_arguments.h"

#include "incoming_host.h"
#include "velmo_version.h"

#include <QDir>
#include <QLoggingCategory>

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcLaunch, "velmo.launch")

bool hasScheme(const QString &argument, QLatin1String scheme)
{
    // The size must exceed the scheme's so that at() stays in range: "velmo" alone is a plain file
    // name, while "VELMO:x" matches.
    return argument.size() > scheme.size() && argument.startsWith(scheme, Qt::CaseInsensitive)
           && argument.at(scheme.size()) == QLatin1Char(':');
}

} // namespace

QStringList LaunchRequest::toArguments() const
{
    // Files go before links, so the order between the two kinds is lost, but the order within each
    // is kept. The paths are already absolute, so the receiver's working folder does not matter.
    QStringList arguments = files;
    for (const QUrl &link : links)
        arguments.append(link.toString(QUrl::FullyEncoded));
    return arguments;
}

LaunchRequest parseLaunchArguments(const QStringList &arguments, const QString &workingDir)
{
    LaunchRequest request;
    const QDir base(workingDir);
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (hasScheme(argument, QLatin1String("velmo"))) {
            // Strict mode makes a badly encoded link invalid instead of letting QUrl repair it
            // silently.
            const QUrl link(argument, QUrl::StrictMode);
            if (link.isValid())
                request.links.append(link);
            else
                qCDebug(lcLaunch, "skipped the malformed link %s", qPrintable(argument));
            continue;
        }
        if (hasScheme(argument, QLatin1String("file"))) {
            const QUrl url(argument);
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                request.files.append(QDir::cleanPath(url.toLocalFile()));
            else
                qCDebug(lcLaunch, "skipped %s: not a local file", qPrintable(argument));
            continue;
        }
        // A file whose name begins with a dash has to be given with a folder, as in "./-a.pdf", to
        // get past this test.
        if (argument.startsWith(QLatin1Char('-'))) {
            qCWarning(lcLaunch, "skipped the unknown option %s (see velmo --help)", qPrintable(argument));
            continue;
        }
        // "C:\..." is a path on Windows, not a URL of scheme "c".
        if (argument.contains(QLatin1String("://")) && !QDir::isAbsolutePath(argument)) {
            qCDebug(lcLaunch, "skipped %s: Velmo opens only files and its own links", qPrintable(argument));
            continue;
        }
        // With the working folder "/home/u/docs", "../a.pdf" becomes "/home/u/a.pdf"; an absolute
        // argument ignores the base. Whether the file exists is not checked here.
        request.files.append(QDir::cleanPath(base.absoluteFilePath(argument)));
    }
    return request;
}

LaunchInfo launchInfoRequested(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return LaunchInfo::help;
        if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            return LaunchInfo::version;
    }
    return LaunchInfo::none;
}

QString launchUsage()
{
    return QStringLiteral(
        "Usage: velmo [FILE.pdf...] [velmo://LINK]\n"
        "\n"
        "Velmo, a reader for academic articles. PDF files given here are added to your\n"
        "library (right away when you are signed in, otherwise after the next sign-in);\n"
        "velmo:// links complete a sign-in in the browser or open a password reset.\n"
        "When Velmo is already running, it receives the files and links and comes to the front.\n"
        "\n"
        "Options:\n"
        "  -h, --help       Show this help\n"
        "  -v, --version    Show the version\n");
}

QString launchVersionLine()
{
    return QStringLiteral("velmo ") + QLatin1String(velmoVersionText);
}

void routeLaunch(const LaunchRequest &request, IncomingHost &host, const std::function<void(const QUrl &)> &onLink)
{
    // The result of receive() is not looked at, so a refused file does not keep the later files or
    // the links from being handled.
    for (const QString &file : request.files)
        host.receive(file);
    // Calling an empty std::function would throw, so without a callback the links are dropped.
    if (onLink) {
        for (const QUrl &link : request.links)
            onLink(link);
    }
}

} // namespace velmo
