/*
 * Turns an image path and an optional tint into an address for the QML engine, and later turns
 * that address back into pixels. mediaImageSource() and requestImage() are the two ends of one
 * format, so the separator and the encoding can only change in both at once. A request decodes
 * first, at no more than the requested size, and tints afterwards if the part before the slash
 * names a theme.
 */
#include "media_image_provider.h"

#include "state/settings.h"

#include <QImageReader>
#include <QPainter>
#include <QQmlEngine>

namespace velmo {

namespace {

// Addresses are "<tint>/<path in base64url>": a file path never meets the URL's own syntax.
constexpr auto encoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

MediaImageProvider::MediaImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQuickImageProvider::ForceAsynchronousImageLoading)
{ }

void MediaImageProvider::installOn(QQmlEngine &engine)
{
    if (!engine.imageProvider(QLatin1String(providerId)))
        engine.addImageProvider(QLatin1String(providerId), new MediaImageProvider);
}

QUrl mediaImageSource(const QString &path, bool tinted, ReaderTheme theme)
{
    // requestImage() tints only when this word parses as a theme name, so it alone carries the
    // choice.
    const QString tint = tinted ? readerThemeName(theme) : QStringLiteral("none");
    return QUrl(QStringLiteral("image://%1/%2/%3")
                    .arg(QLatin1String(MediaImageProvider::providerId), tint,
                        QString::fromLatin1(path.toUtf8().toBase64(encoding))));
}

QImage decodeMediaImage(const QString &path, const QSize &requested)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && requested.isValid() && (requested.width() > 0 || requested.height() > 0)) {
        // A requested side of 0 keeps its natural length in the bound: a 2000x1000 image requested
        // at 500x0 gets the bound 500x1000 and is read at 500x250.
        QSize bound(requested.width() > 0 ? requested.width() : natural.width(),
            requested.height() > 0 ? requested.height() : natural.height());
        if (natural.width() > bound.width() || natural.height() > bound.height())
            reader.setScaledSize(natural.scaled(bound, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    return image;
}

QImage tintForTheme(QImage image, ReaderTheme theme)
{
    if (image.isNull() || theme == ReaderTheme::light)
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Implicit sharing makes this copy cheap; painting on `image` detaches it, so `shape` keeps
    // the untouched pixels.
    const QImage shape = image; // its alpha: transparent parts stay transparent
    QPainter painter(&image);
    if (theme == ReaderTheme::sepia) {
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(image.rect(), QColor(0xF4, 0xEC, 0xD8));
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(image.rect(), QColor(0xE0, 0xE0, 0xE0));
    }
    // The fill covers the whole rectangle, so this multiplies the result by the saved alpha to
    // clear what was transparent before.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, shape);
    painter.end();
    return image;
}

QImage MediaImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    QImage image;
    // Base64url has no slash of its own, so the first one is the separator. Without a tint part
    // before it the image stays null and becomes the blank pixel below.
    if (slash > 0) {
        const QString path = QString::fromUtf8(QByteArray::fromBase64(id.mid(slash + 1).toLatin1(), encoding));
        image = decodeMediaImage(path, requestedSize);
        if (const std::optional<ReaderTheme> theme = readerThemeFromName(id.left(slash)))
            image = tintForTheme(std::move(image), *theme);
    }
    if (image.isNull()) {
        // Unreadable after the header looked fine: a blank pixel rather than an error the view
        // would print; the block already showed the missing-asset text for files it could not open.
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace velmo
