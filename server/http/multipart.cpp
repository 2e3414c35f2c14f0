/*
 * Splits a multipart/form-data body into its parts without copying their data. multipartBoundary
 * takes the boundary out of the request's Content-Type; parseMultipart then cuts the body at that
 * boundary and reads each part's name, filename and type from its headers. Both pick parameters
 * through headerParam. An empty boundary means the header gave no usable one, so callers test for
 * it before parsing.
 */
#include "http/multipart.h"

#include <QUrl>

namespace velmo::server {

namespace {

// The value of `param` in a header such as: form-data; name="file"; filename="a.pdf"
std::optional<QByteArray> headerParam(const QByteArray &header, const QByteArray &param)
{
    qsizetype i = 0;
    while (i < header.size()) {
        const qsizetype semi = header.indexOf(';', i);
        if (semi < 0)
            return std::nullopt;
        i = semi + 1;
        while (i < header.size() && header[i] == ' ')
            ++i;
        const qsizetype eq = header.indexOf('=', i);
        if (eq < 0)
            return std::nullopt;
        const QByteArray key = header.mid(i, eq - i).trimmed().toLower();
        qsizetype v = eq + 1;
        QByteArray value;
        // A quoted value may hold semicolons and backslash escapes, so it is read character by
        // character: "a\";b" gives a";b. Without a closing quote the value runs to the header's
        // end.
        if (v < header.size() && header[v] == '"') {
            ++v;
            while (v < header.size() && header[v] != '"') {
                if (header[v] == '\\' && v + 1 < header.size())
                    ++v;
                value += header[v++];
            }
            ++v;
        } else {
            const qsizetype end = header.indexOf(';', v);
            value = header.mid(v, end < 0 ? -1 : end - v).trimmed();
            // Stays on the semicolon, since the next round starts by looking for one.
            v = end < 0 ? header.size() : end;
        }
        if (key == param)
            return value;
        i = v;
    }
    return std::nullopt;
}

} // namespace

QByteArray multipartBoundary(const QByteArray &contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    const std::optional<QByteArray> b = headerParam(contentType, "boundary");
    return b && !b->isEmpty() && b->size() <= 200 ? *b : QByteArray();
}

std::optional<QList<FormPart>> parseMultipart(QByteArrayView body, const QByteArray &boundary)
{
    const QByteArray delimiter = "--" + boundary;
    const QByteArray partEnd = "\r\n" + delimiter;
    // The first delimiter needs no line break before it, as it may open the body; anything ahead
    // of it is skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    QList<FormPart> parts;
    pos += delimiter.size();
    while (true) {
        const QByteArrayView rest = body.sliced(pos);
        if (rest.startsWith("--"))
            return parts; // closing delimiter
        if (!rest.startsWith("\r\n"))
            return std::nullopt;
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            return std::nullopt;
        FormPart part;
        const QList<QByteArray> headers = body.sliced(pos, headEnd - pos).toByteArray().split('\n');
        for (const QByteArray &raw : headers) {
            const QByteArray line = raw.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParam(value, "name").value_or(QByteArray()));
                // The extended form wins whichever comes first: UTF-8''a%20b.pdf has its second
                // quote at index 6, so the text from 7 on decodes to "a b.pdf". Without two quotes
                // the whole value is decoded.
                if (const auto star = headerParam(value, "filename*")) {
                    // RFC 5987: charset'language'percent-encoded
                    const qsizetype q = star->indexOf('\'', star->indexOf('\'') + 1);
                    part.filename = QUrl::fromPercentEncoding(q < 0 ? *star : star->mid(q + 1));
                } else if (const auto plain = headerParam(value, "filename")) {
                    part.filename = QString::fromUtf8(*plain);
                }
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so "hi" followed by \r\n--b
        // yields two bytes of data. If no delimiter follows, the whole body is rejected, earlier
        // parts included.
        const qsizetype next = body.indexOf(partEnd, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.sliced(dataStart, next - dataStart);
        parts.append(std::move(part));
        pos = next + partEnd.size();
    }
}

} // namespace velmo::server
