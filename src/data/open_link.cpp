/*
 * Turns an article position into a link and parses such a link back, giving up on the first part
 * that does not fit; a valid id with block and offset from 0 survives the round trip.
 */
#include "data/open_link.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace velmo {

QUrl openLinkUrl(const OpenLink &link)
{
    QUrl url;
    url.setScheme(QStringLiteral("velmo"));
    url.setHost(QStringLiteral("article"));
    url.setPath(u'/' + link.articleId);
    QUrlQuery query;
    if (link.block >= 0) {
        query.addQueryItem(QStringLiteral("block"), QString::number(link.block));
        // Offset 0 is left out because parsing restores it as the default.
        if (link.offset > 0)
            query.addQueryItem(QStringLiteral("offset"), QString::number(link.offset));
    }
    url.setQuery(query);
    return url;
}

std::optional<OpenLink> openLinkFromUri(const QUrl &uri)
{
    if (!uri.isValid() || uri.scheme().compare(QLatin1String("velmo"), Qt::CaseInsensitive) != 0
        || uri.host().compare(QLatin1String("article"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString path = uri.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    // One closing slash is tolerated: "abc/" gives "abc", while "abc//" keeps a slash and fails
    // the pattern below.
    if (path.endsWith(u'/'))
        path.chop(1);
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!id.match(path).hasMatch())
        return std::nullopt;
    OpenLink link{path, -1, 0};
    const QUrlQuery query(uri);
    // An absent item keeps the default in `out` and counts as success; a present but empty,
    // non-numeric, overflowing or negative one rejects the whole link.
    auto number = [&](const QString &name, qint64 *out) {
        if (!query.hasQueryItem(name))
            return true;
        bool ok = false;
        const qint64 value = query.queryItemValue(name).toLongLong(&ok);
        if (!ok || value < 0)
            return false;
        *out = value;
        return true;
    };
    if (!number(QStringLiteral("block"), &link.block) || !number(QStringLiteral("offset"), &link.offset))
        return std::nullopt;
    // An offset has meaning only within a block, so "?offset=40" alone yields block -1, offset 0.
    if (link.block < 0)
        link.offset = 0;
    return link;
}

} // namespace velmo
