#pragma once

// multipart/form-data bodies (RFC 7578).

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo::server {

struct FormPart
{
    QString name;
    std::optional<QString> filename;
    QByteArray contentType;
    QByteArray data;
};

// The boundary named by a Content-Type header, or empty when it is not multipart/form-data.
[[nodiscard]] QByteArray multipartBoundary(const QByteArray &contentType);

// The parts of the body; none when the body is malformed.
[[nodiscard]] std::optional<QList<FormPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary);

} // namespace velmo::server
