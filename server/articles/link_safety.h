#pragma once

// Which addresses and redirects a link import may follow: a user's link must not reach the
// server's own machine or network, directly, through an address that embeds one, or by a redirect.

#include <QHostAddress>
#include <QUrl>

namespace velmo::server {

// Loopback, private, link-local, multicast, reserved, and IPv6 forms that embed or reach such IPv4
// addresses (NAT64 64:ff9b::/96, 6to4 2002::/16, Teredo, IPv4-compatible) are not public.
[[nodiscard]] bool isPublicAddress(const QHostAddress &address);

// Whether a link may lead from `from` to `to`: http or https, a host, no user name, and never from
// https down to http.
[[nodiscard]] bool isFetchableLink(const QUrl &url);
[[nodiscard]] bool redirectAllowed(const QUrl &from, const QUrl &to);

} // namespace velmo::server
