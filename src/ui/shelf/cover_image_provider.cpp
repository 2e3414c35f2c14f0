#include "cover_image_provider.h"

#include <QFile>
#include <QImageReader>
#include <QQmlEngine>
#include <QRunnable>
#include <QThreadPool>

namespace velmo {

namespace {

// A JPEG ends with its end-of-image marker; a file cut short does not (the decoder would fill the
// missing part with grey and call it a success).
bool jpegComplete(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() < 4)
        return false;
    const qint64 tail = std::min<qint64>(in.size(), 64);
    in.seek(in.size() - tail);
    QByteArray end = in.read(tail);
    while (!end.isEmpty() && (end.back() == '\0' || end.back() == '\n' || end.back() == '\r' || end.back() == ' '))
        end.chop(1);
    return end.endsWith(QByteArrayLiteral("\xFF\xD9"));
}

// Covers decode on a pool of their own: a screen of them never queues behind the store's file
// work on the global pool, nor holds it up.
Q_GLOBAL_STATIC(QThreadPool, coverPool)

// The decoding, run on the pool. It answers through a queued signal, so a response the engine has
// already dropped (a delegate scrolled away) is simply not told.
class CoverDecode : public QObject, public QRunnable
{
    Q_OBJECT

public:
    CoverDecode(QString file, int width)
        : m_file(std::move(file))
        , m_width(width)
    { }

    void run() override
    {
        QString error;
        QImage image = CoverImageProvider::decode(m_file, m_width, &error);
        Q_EMIT decoded(image, error);
    }

Q_SIGNALS:
    void decoded(const QImage &image, const QString &error);

private:
    QString m_file;
    int m_width = 0;
};

class CoverResponse : public QQuickImageResponse
{
public:
    CoverResponse(const QString &file, int width)
    {
        auto *decode = new CoverDecode(file, width);
        connect(decode, &CoverDecode::decoded, this, [this](const QImage &image, const QString &error) {
            m_image = image;
            m_error = error;
            Q_EMIT finished();
        });
        coverPool()->start(decode);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

private:
    QImage m_image;
    QString m_error;
};

} // namespace

QQuickImageResponse *CoverImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    const QString encoded = id.section(QLatin1Char('?'), 0, 0);
    const QString file = QUrl::fromPercentEncoding(encoded.toUtf8());
    return new CoverResponse(file, requestedSize.width() > 0 ? requestedSize.width() : 0);
}

QImage CoverImageProvider::decode(const QString &file, int width, QString *error)
{
    QImageReader reader(file);
    const QSize full = reader.size();
    if (!reader.canRead() || !full.isValid()) {
        *error = reader.errorString();
        return {};
    }
    if (reader.format() == "jpeg" && !jpegComplete(file)) {
        *error = QStringLiteral("the picture is cut short");
        return {};
    }
    if (width > 0 && width < full.width())
        reader.setScaledSize(QSize(width, std::max(1, int(qint64(full.height()) * width / full.width()))));
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        *error = reader.errorString();
        return {};
    }
    return image;
}

QThreadPool *CoverImageProvider::decodePool()
{
    return coverPool();
}

void CoverImageProvider::installOn(QQmlEngine *engine)
{
    if (engine && !engine->imageProvider(QLatin1String(providerName)))
        engine->addImageProvider(QLatin1String(providerName), new CoverImageProvider);
}

QUrl CoverImageProvider::urlFor(const QString &file, qint64 stamp)
{
    // One arg() call: a second one would also replace the "%2" of an encoded "/" in the path.
    return QUrl(QStringLiteral("image://%1/%2?v=%3")
                    .arg(QLatin1String(providerName), QString::fromLatin1(QUrl::toPercentEncoding(file)),
                        QString::number(stamp)));
}

} // namespace velmo

#include "cover_image_provider.moc"
