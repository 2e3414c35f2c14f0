/*
 * Turns raw request input into checked values: a JSON object body, a string field of it, a bare
 * file name and a quick PDF test. Input that does not fit gives nullopt, the fallback or false, so
 * callers handle it without exceptions.
 */
#include "server_util.h"

namespace velmo::server {

std::optional<Json> jsonObject(const HttpRequest &request)
{
    try {
        Json value = json::parse(request.body);
        if (!value.is_object())
            return std::nullopt;
        return value;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> stringField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return json::toQString(it->get<std::string>());
}

QString cleanFileName(const QString &name, const QString &fallback)
{
    QString n = name;
    // Backslashes count as separators too, so "docs\old\a.pdf" ends as "a.pdf".
    n.replace(u'\\', u'/');
    n = n.section(u'/', -1);
    QString clean;
    for (const QChar c : std::as_const(n))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            clean += c;
    clean = clean.trimmed();
    if (clean.size() > 255)
        clean = clean.left(255);
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return fallback;
    return clean;
}

bool looksLikePdf(const QByteArray &bytes)
{
    return bytes.left(1024).contains("%PDF-");
}

} // namespace velmo::server
