#include "articles/link_safety.h"

namespace velmo::server {

namespace {

bool inSubnet(const QHostAddress &a, const char *subnet)
{
    return a.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)));
}

// The IPv4 address held in four bytes of an IPv6 address, from byte `at` on.
QHostAddress embeddedIPv4(const QHostAddress &a, int at)
{
    const Q_IPV6ADDR bytes = a.toIPv6Address();
    return QHostAddress(
        quint32(bytes[at]) << 24 | quint32(bytes[at + 1]) << 16 | quint32(bytes[at + 2]) << 8 | quint32(bytes[at + 3]));
}

} // namespace

bool isPublicAddress(const QHostAddress &address)
{
    QHostAddress a = address;
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        a = QHostAddress(ip4);
    if (a.isNull() || a.isLoopback() || a.isLinkLocal() || a.isMulticast() || a.isBroadcast() || a.isSiteLocal()
        || a.isUniqueLocalUnicast() || a == QHostAddress::AnyIPv6 || a == QHostAddress::AnyIPv4)
        return false;
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        static const char *const reserved[] = {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8",
            "169.254.0.0/16", "172.16.0.0/12", "192.0.0.0/24", "192.0.2.0/24", "192.168.0.0/16", "198.18.0.0/15",
            "198.51.100.0/24", "203.0.113.0/24", "224.0.0.0/4", "240.0.0.0/4"};
        for (const char *subnet : reserved)
            if (inSubnet(a, subnet))
                return false;
        return true;
    }
    // NAT64 and 6to4 carry an IPv4 address that a gateway reaches; it must be public itself.
    if (inSubnet(a, "64:ff9b::/96"))
        return isPublicAddress(embeddedIPv4(a, 12));
    if (inSubnet(a, "2002::/16"))
        return isPublicAddress(embeddedIPv4(a, 2));
    // Local-use NAT64, Teredo (an obfuscated IPv4 inside), IPv4-compatible, discard-only and
    // documentation ranges are never a paper's home.
    static const char *const reserved6[]
        = {"64:ff9b:1::/48", "2001::/32", "::/96", "100::/64", "2001:db8::/32", "fec0::/10"};
    for (const char *subnet : reserved6)
        if (inSubnet(a, subnet))
            return false;
    return true;
}

bool isFetchableLink(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool redirectAllowed(const QUrl &from, const QUrl &to)
{
    if (!isFetchableLink(to))
        return false;
    return !(from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"));
}

} // namespace velmo::server
