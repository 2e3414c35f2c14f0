#pragma once

// SHA-256 digests of files, in lower-case hex: how the library and the server tell that a PDF is
// already there. Blocking: run them off the UI thread.

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo {

// The digest of `bytes`.
[[nodiscard]] QString sha256Hex(QByteArrayView bytes);

// The digest of the file at `path`; none when it cannot be read to its end.
[[nodiscard]] std::optional<QString> fileSha256(const QString &path);

// Copies `source` to `target` (replacing it) and answers the digest of the bytes copied. On a
// failure the target is removed and `error` names the cause.
[[nodiscard]] std::optional<QString> copyWithSha256(const QString &source, const QString &target, QString *error);

} // namespace velmo
