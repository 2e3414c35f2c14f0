// What a request may do before its body is read: the Host and Origin it may name, whether it must be
// signed in, how large its body may be and where it goes, and which content type a JSON route takes.
// Deciding this from the head keeps a stranger from making the server read, hold or parse a body.

#include "velmo_server.h"

#include <QUrl>

namespace velmo::server {

namespace {

constexpr qint64 kilobyte = 1024;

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
    policy.maxBytes = 64 * kilobyte;

    // A web page the user visits can reach the loopback address; it names its own host (DNS
    // rebinding) or sends its origin. The desktop client sends neither a foreign host nor an origin.
    if (!head.headers.contains("host")) {
        if (!head.http10)
            policy.refusal = HttpResponse::error(400, QStringLiteral("invalid_host"));
    } else if (!m_allowedHosts.contains(hostOf(head.header("host")))) {
        policy.refusal = HttpResponse::error(421, QStringLiteral("invalid_host"));
    }
    const QStringList &s = head.segments;
    const QByteArray &m = head.method;
    const qsizetype n = s.size();
    const QString first = s.value(0);
    // An OAuth provider returns to its callback from its own site (Apple posts a form), and the
    // development sign-in page posts a form; the attempt's sealed state guards both.
    const bool oauthForm = n == 4 && first == QLatin1String("auth") && s[1] == QLatin1String("oauth")
        && (s[3] == QLatin1String("callback") || s[3] == QLatin1String("dev"));
    const bool providerReturn = oauthForm && s[3] == QLatin1String("callback");
    if (!policy.refusal && !providerReturn && head.headers.contains("origin")
        && !m_allowedOrigins.contains(QString::fromLatin1(head.header("origin")).trimmed().toLower()))
        policy.refusal = HttpResponse::error(403, QStringLiteral("origin_not_allowed"));
    if (policy.refusal)
        return policy;

    bool json = true;
    if (first == QLatin1String("auth")) {
        policy.maxBytes = 8 * kilobyte;
        json = !oauthForm;
    } else if (first == QLatin1String("me") || first == QLatin1String("articles")
        || first == QLatin1String("annotations") || first == QLatin1String("search")
        || first == QLatin1String("works")) {
        // Signed-in routes: a caller without a valid token is refused before its body is read.
        if (!authenticate(head)) {
            policy.refusal = HttpResponse::error(401, QStringLiteral("unauthorized"));
            return policy;
        }
        if (n == 1 && first == QLatin1String("articles") && m == "POST") {
            policy.maxBytes = m_config.maxPdfBytes + 256 * kilobyte; // the multipart framing around the file
            policy.tooLargeDetail = QStringLiteral("file_too_large");
            policy.toFile = true;
            json = false;
        } else if (n == 2 && first == QLatin1String("me") && s[1] == QLatin1String("avatar")) {
            policy.maxBytes = 2 * 1024 * kilobyte; // the largest avatar
            policy.tooLargeDetail = QStringLiteral("avatar_too_large");
            json = false;
        } else if ((n == 3 && first == QLatin1String("articles") && s[2] == QLatin1String("csl"))
            || (n == 3 && first == QLatin1String("annotations"))) {
            policy.maxBytes = 1024 * kilobyte;
        }
    }
    const bool hasBody = head.headers.contains("transfer-encoding") || head.header("content-length").toLongLong() > 0;
    if (json && hasBody && !isJsonType(head.header("content-type")))
        policy.refusal = HttpResponse::error(415, QStringLiteral("unsupported_media_type"));
    return policy;
}

} // namespace velmo::server
