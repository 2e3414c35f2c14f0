#pragma once

// multipart/form-data bodies (RFC 7578).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace velmo::server {

struct FormPart
{
    QString name;
    std::optional<QString> filename;
    QByteArray contentType;
    QByteArrayView data; // points into the parsed body, which must outlive it
};

// The boundary named by a Content-Type header, or empty when it is not multipart/form-data.
[[nodiscard]] QByteArray multipartBoundary(const QByteArray &contentType);

// The parts of the body; none when the body is malformed. The parts' data are not copied.
[[nodiscard]] std::optional<QList<FormPart>> parseMultipart(QByteArrayView body, const QByteArray &boundary);

} // namespace velmo::server
