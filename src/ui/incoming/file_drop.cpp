#include "file_drop.h"

#include "messages.h"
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
    QJSEngine::setObjectOwnership(drop, QJSEngine::CppOwnership);
    return drop;
}

bool FileDrop::accepts(const QList<QUrl> &urls) const
{
    for (qsizetype i = 0; i < urls.size() && i < maxJudged; ++i) {
        const QUrl &url = urls.at(i);
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile() && IncomingHost::looksLikePdf(url.toLocalFile()))
            return true;
    }
    return false;
}

int FileDrop::drop(const QList<QUrl> &urls)
{
    IncomingHost *host = IncomingHost::instance();
    int taken = 0;
    int notPdf = 0;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) {
            ++notPdf;
            continue;
        }
        if (!host)
            continue;
        const IncomingHost::Received received = host->receive(url.toLocalFile());
        if (received.taken())
            ++taken;
        else if (received.refusal != IncomingHost::Refusal::copyFailed)
            ++notPdf;
    }
    const int total = int(urls.size());
    // Whole sentences for one and for several: the catalogues carry no plural forms.
    if (taken == total && taken == 1)
        Messages::instance()->show(tr("Adding 1 PDF file to your library…"));
    else if (taken == total)
        Messages::instance()->show(tr("Adding %1 PDF files to your library…").arg(taken));
    else if (taken > 0)
        Messages::instance()->show(
            tr("Adding %1 of %2 files to your library: only PDF files can be added.").arg(taken).arg(total));
    else if (notPdf == total)
        Messages::instance()->show(tr("Only PDF files can be added to your library."));
    else
        Messages::instance()->show(tr("These files could not be added to your library."));
    return taken;
}

} // namespace velmo
