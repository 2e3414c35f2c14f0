/*
 * Sorts files handed to the application into taken, failed and not PDF, and tells the user the
 * result in one message. drop() separates local paths from other URLs, receive() offers the paths
 * to the host one by one, and announce() picks the sentence from the tally. Launches enter through
 * receiveAndAnnounce(), which skips the URL step.
 */
#include "file_drop.h"

#include "messages.h"
#include "velmo_app.h"
#include "platform/incoming_host.h"

#include <QFileInfo>
#include <QJSEngine>

namespace velmo {

namespace {
// A drag of a whole folder's contents is judged by its first files.
constexpr qsizetype maxJudged = 50;
} // namespace

FileDrop *FileDrop::instance()
{
    static FileDrop *drop = new FileDrop();
    return drop;
}

FileDrop *FileDrop::create(QQmlEngine *, QJSEngine *)
{
    FileDrop *drop = instance();
    // Each engine that asks gets the same object, so QML must not take ownership and delete it
    // with an engine.
    QJSEngine::setObjectOwnership(drop, QJSEngine::CppOwnership);
    return drop;
}

bool FileDrop::accepts(const QList<QUrl> &urls) const
{
    // One match is enough. The limit bounds the file checks made during a drag: a list whose only
    // PDF is at index 50 is refused here, although drop() itself has no such limit.
    for (qsizetype i = 0; i < urls.size() && i < maxJudged; ++i) {
        const QUrl &url = urls.at(i);
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile() && IncomingHost::looksLikePdf(url.toLocalFile()))
            return true;
    }
    return false;
}

int FileDrop::drop(const QList<QUrl> &urls)
{
    QStringList paths;
    int notLocal = 0;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
        else
            ++notLocal;
    }
    Tally tally = receive(paths);
    // Other URLs never reach the host but still belong to the batch. Two local PDFs and one web
    // address give a total of 3, with 2 taken and 1 not PDF.
    tally.total += notLocal;
    tally.notPdf += notLocal;
    announce(tally);
    return tally.taken;
}

FileDrop::Tally FileDrop::receive(const QStringList &paths)
{
    IncomingHost *host = IncomingHost::instance();
    Tally tally;
    tally.total = int(paths.size());
    if (!host)
        return tally;
    for (const QString &path : paths) {
        const IncomingHost::Received received = host->receive(path);
        if (received.taken()) {
            ++tally.taken;
        } else if (received.refusal == IncomingHost::Refusal::copyFailed) {
            // The old count is tested before it grows, so only the first failure leaves its name.
            if (tally.failed++ == 0)
                tally.firstFailure = QFileInfo(path).fileName();
        } else {
            ++tally.notPdf;
        }
    }
    return tally;
}

void FileDrop::receiveAndAnnounce(const QStringList &paths)
{
    announce(receive(paths));
}

void FileDrop::announce(const Tally &tally)
{
    // A launch without files stays silent.
    if (tally.total == 0)
        return;
    const VelmoApp *app = VelmoApp::instance();
    const bool signedIn = !app || app->configured();
    Messages &messages = *Messages::instance();
    // Whole sentences for one and for several: the catalogues carry no plural forms.
    if (tally.failed > 0) {
        // Failures come before the other outcomes, so a batch of 3 with 1 taken, 1 failed and 1
        // not PDF reports 1 of 3. The file is named only when it was the whole batch.
        if (tally.failed == 1 && tally.total == 1)
            messages.show(tr("Could not add %1 to your library: Velmo could not store a copy of it (is the disk "
                             "full?).")
                              .arg(tally.firstFailure));
        else
            messages.show(tr("%1 of %2 files could not be added to your library: Velmo could not store a copy of "
                             "them (is the disk full?).")
                              .arg(tally.failed)
                              .arg(tally.total));
    } else if (tally.taken == tally.total && !signedIn) {
        messages.show(tally.taken == 1
                          ? tr("1 PDF file will be added to your library once you sign in.")
                          : tr("%1 PDF files will be added to your library once you sign in.").arg(tally.taken));
    } else if (tally.taken == tally.total && tally.taken == 1) {
        messages.show(tr("Adding 1 PDF file to your library…"));
    } else if (tally.taken == tally.total) {
        messages.show(tr("Adding %1 PDF files to your library…").arg(tally.taken));
    } else if (tally.taken > 0) {
        messages.show(tr("Adding %1 of %2 files to your library: only PDF files can be added.")
                          .arg(tally.taken)
                          .arg(tally.total));
    } else {
        messages.show(tr("Only PDF files can be added to your library."));
    }
}

} // namespace velmo
