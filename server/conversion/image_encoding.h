#pragma once

// Images of the article as files: figures as PNG, the cover as JPEG.

#include <QByteArray>
#include <QImage>

namespace velmo::server::conversion {

[[nodiscard]] QByteArray encode(const QImage &image, const char *format, int quality = -1);

// PNG for rendered figures, written with libpng directly: Qt's writer tries every row filter at a
// high compression level, which costs more than rendering the figure. One cheap filter and fast
// deflate keep flat charts small and photographs lossless at a fraction of the time.
[[nodiscard]] QByteArray encodePng(const QImage &image);

} // namespace velmo::server::conversion
