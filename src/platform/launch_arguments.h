#pragma once

// What a launch of Velmo asks for: PDF files to add and "velmo:" links (the OAuth return, the
// password-reset link). The desktop file starts "velmo %U", so files may come as "file:" URLs.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace velmo {

class IncomingHost;

struct LaunchRequest
{
    QStringList files; // absolute, cleaned paths
    QList<QUrl> links; // "velmo:" links, in the order given

    [[nodiscard]] bool isEmpty() const { return files.isEmpty() && links.isEmpty(); }
    // The request as arguments another instance parses back to the same request.
    [[nodiscard]] QStringList toArguments() const;
};

// The arguments after the program name: "velmo:" links are kept, "file:" URLs and plain paths
// become absolute paths (relative ones against `workingDir`), options and other URLs are skipped
// with a debug line.
[[nodiscard]] LaunchRequest parseLaunchArguments(const QStringList &arguments, const QString &workingDir);

// What a launch asks of the program itself rather than of the running application: "-h"/"--help"
// prints the usage, "-v"/"--version" the version; either ends the launch at once (no window, no
// display needed). The first of them given wins.
enum class LaunchInfo { none, help, version };
[[nodiscard]] LaunchInfo launchInfoRequested(const QStringList &arguments);
// The usage printed for --help.
[[nodiscard]] QString launchUsage();
// The line printed for --version: "velmo 1.1.0 (2)".
[[nodiscard]] QString launchVersionLine();

// Hands the files of a request to the host (which copies the PDFs into its inbox) and each link to
// `onLink`.
void routeLaunch(const LaunchRequest &request, IncomingHost &host, const std::function<void(const QUrl &)> &onLink);

} // namespace velmo
