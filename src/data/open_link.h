#pragma once

// Links that open an article at a passage, written into exported notes so a quote leads back to its
// place: "velmo://article/<id>?block=12&offset=40". Anything else is no such link.

#include <QString>
#include <QUrl>

#include <optional>

namespace velmo {

struct OpenLink
{
    QString articleId;
    qint64 block = -1; // -1: where the reader last was
    qint64 offset = 0;

    friend bool operator==(const OpenLink &, const OpenLink &) = default;
};

[[nodiscard]] QUrl openLinkUrl(const OpenLink &link);

// Scheme "velmo", host "article", the id as the only path segment (letters, digits, "-" and "_", at
// most 64), "block" and "offset" whole numbers from 0 when present.
[[nodiscard]] std::optional<OpenLink> openLinkFromUri(const QUrl &uri);

} // namespace velmo
