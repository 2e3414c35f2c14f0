#pragma once

// Small helpers shared by the request handlers.

#include "data/json.h"
#include "http/http_server.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>

#include <optional>

namespace velmo::server {

// Request bodies nest at most this deep and hold at most this many members in one object.
inline constexpr int maxJsonDepth = 32;
inline constexpr int maxJsonMembers = 256;

// Whether the text is JSON within those bounds (checked without building it).
[[nodiscard]] bool acceptableJsonShape(QByteArrayView text);

// The request body parsed as a JSON object, or none when it is not one or lies beyond those bounds.
[[nodiscard]] std::optional<Json> jsonObject(const HttpRequest &request);

// A text member, or none when absent or not text.
[[nodiscard]] std::optional<QString> stringField(const Json &object, const char *key);

// A file name from a client, reduced to its last component without control characters.
[[nodiscard]] QString cleanFileName(const QString &name, const QString &fallback);

// Whether the bytes start like a PDF ("%PDF-" within the first kilobyte).
[[nodiscard]] bool looksLikePdf(const QByteArray &bytes);

template <typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await future;
}

} // namespace velmo::server
