// What a request may do before its body is read: the Host and Origin it may name, whether it must be
// signed in, how large its body may be and where it goes, and which content type a JSON route takes.
// Deciding this from the head keeps a stranger from making the server read, hold or parse a body.

#include "velmo_server.h"

#include "accounts/accounts_service.h"

#include <QUrl>

namespace velmo::server {

namespace {

// "[::1]:8765" -> "[::1]", "Example.org:80" -> "example.org".
QString hostOf(const QByteArray &hostHeader)
{
    const QString host = QString::fromLatin1(hostHeader).trimmed().toLower();
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        return close < 0 ? QString() : host.left(close + 1);
    }
    return host.section(u':', 0, 0);
}

QString hostText(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).toString();
    return u'[' + address.toString().toLower() + u']';
}

bool isJsonType(const QByteArray &contentType)
{
    const qsizetype semi = contentType.indexOf(';');
    const QByteArray type = (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
    return type == "application/json";
}

} // namespace

void VelmoServer::collectAllowedOrigins()
{
    const QString port = QString::number(m_http->port());
    QStringList hosts{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("[::1]")};
    if (!m_config.address.isEqual(QHostAddress::Any) && !m_config.address.isEqual(QHostAddress::AnyIPv4)
        && !m_config.address.isEqual(QHostAddress::AnyIPv6))
        hosts.append(hostText(m_config.address));
    // The addresses the server is known by outside: in mail links and to the OAuth providers.
    for (const QString &base : {m_config.publicUrl, m_config.oauth.callbackBase}) {
        const QUrl url(base);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        const QString host = url.host().toLower();
        hosts.append(host.contains(u':') ? u'[' + host + u']' : host);
        m_allowedOrigins.insert(
            url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                .toString(QUrl::FullyEncoded)
                .toLower());
    }
    for (const QString &name : std::as_const(m_config.allowedHosts)) {
        const QString host = name.trimmed().toLower();
        if (host.isEmpty())
            continue;
        hosts.append(host);
        // A deployment's name is usually served by a proxy on the standard ports.
        m_allowedOrigins.insert(QStringLiteral("https://") + host);
        m_allowedOrigins.insert(QStringLiteral("http://") + host);
    }
    for (const QString &host : std::as_const(hosts)) {
        m_allowedHosts.insert(host);
        m_allowedOrigins.insert(QStringLiteral("http://%1:%2").arg(host, port));
    }
}

BodyPolicy VelmoServer::admit(const HttpRequest &head)
{
    BodyPolicy policy;
    policy.maxBytes = BodyRule{}.maxBytes;

    // A web page the user visits can reach the loopback address; it names its own host (DNS
    // rebinding) or sends its origin. The desktop client sends neither a foreign host nor an origin.
    if (!head.headers.contains("host")) {
        if (!head.http10)
            policy.refusal = HttpResponse::error(400, QStringLiteral("invalid_host"));
    } else if (!m_allowedHosts.contains(hostOf(head.header("host")))) {
        policy.refusal = HttpResponse::error(421, QStringLiteral("invalid_host"));
    }
    const RouteTable::Match match = m_routes.match(head.method, head.segments);
    const BodyRule rule = match.route ? match.route->body : BodyRule{};
    if (!policy.refusal && !rule.anyOrigin && head.headers.contains("origin")
        && !m_allowedOrigins.contains(QString::fromLatin1(head.header("origin")).trimmed().toLower()))
        policy.refusal = HttpResponse::error(403, QStringLiteral("origin_not_allowed"));
    if (policy.refusal)
        return policy;

    // Signed-in routes: a caller without a valid token is refused before its body is read.
    const bool signedIn = match.route ? match.route->access == Access::signedIn : match.signedInOnly;
    if (signedIn && !m_accounts->tokens().caller(head)) {
        policy.refusal = HttpResponse::error(401, QStringLiteral("unauthorized"));
        return policy;
    }
    // No route: answered without reading what was sent.
    if (!match.route) {
        policy.refusal = RouteTable::refusal(match);
        return policy;
    }
    policy.maxBytes = rule.maxBytes;
    policy.tooLargeDetail = rule.tooLargeDetail;
    policy.toFile = rule.toFile;
    const bool hasBody = head.headers.contains("transfer-encoding") || head.header("content-length").toLongLong() > 0;
    if (rule.json && hasBody && !isJsonType(head.header("content-type")))
        policy.refusal = HttpResponse::error(415, QStringLiteral("unsupported_media_type"));
    return policy;
}

} // namespace velmo::server
