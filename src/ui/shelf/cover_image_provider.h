#pragma once

// Covers for the shelf, decoded on the thread pool at the width the view asks for (its sourceSize)
// and never larger than the file. Addresses are "image://cover/<percent-encoded file path>?v=<stamp>":
// a new stamp is a new address, so a replaced cover is never served from the cache. A file that is
// missing, not an image, or cut short answers an error, and the view shows its placeholder instead
// of a broken or half-grey picture.

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>

class QQmlEngine;
class QThreadPool;

namespace velmo {

class CoverImageProvider : public QQuickAsyncImageProvider
{
public:
    static constexpr const char *providerName = "cover";

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // Installs the provider on `engine` once.
    static void installOn(QQmlEngine *engine);
    // The address of a cover file with its stamp.
    [[nodiscard]] static QUrl urlFor(const QString &file, qint64 stamp);
    // Decodes `file` at most `width` pixels wide (0: full size); a null image with `error` set when
    // the file cannot be shown whole.
    [[nodiscard]] static QImage decode(const QString &file, int width, QString *error);
    // The pool covers decode on (their own, apart from the global one).
    [[nodiscard]] static QThreadPool *decodePool();
};

} // namespace velmo
