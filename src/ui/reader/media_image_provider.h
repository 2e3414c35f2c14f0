#pragma once

// Images of article blocks (figures, tables, equations), decoded off the UI thread at the size
// they are shown and, for equations, tinted to the reader's page theme. Their addresses are made
// by mediaImageSource(); the decoded pixels are cached by the engine per address, so per tint.

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace velmo {

enum class ReaderTheme;

class MediaImageProvider : public QQuickImageProvider
{
public:
    static constexpr char providerId[] = "velmo-media";

    MediaImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Adds the provider to `engine` unless it already has one.
    static void installOn(QQmlEngine &engine);
};

// The address of the image file `path`, tinted for `theme` when `tinted`.
[[nodiscard]] QUrl mediaImageSource(const QString &path, bool tinted, ReaderTheme theme);

// Decodes `path`, shrunk (never enlarged) to fit `requested` when it is valid; a null image when
// the file cannot be read or decoded.
[[nodiscard]] QImage decodeMediaImage(const QString &path, const QSize &requested);

// Equations follow the page: sepia multiplies by the page colour (white becomes the page, black
// stays black); dark takes the difference from 0xE0E0E0 (white becomes 0x1F1F1F, black 0xE0E0E0).
[[nodiscard]] QImage tintForTheme(QImage image, ReaderTheme theme);

} // namespace velmo
