#pragma once

// The small HTML pages a browser shows at the end of an OAuth sign-in, and the development
// sign-in page. Every page is in Portuguese and English, like the server's mail.

#include "http/http_server.h"

#include <QString>

namespace velmo::server::oauth {

// Signed in: the page opens `appLink` (velmo://oauth/callback?...) and tells the person they may
// return to the application, which also learns the result by polling.
[[nodiscard]] HttpResponse successPage(const QString &appLink);
// The sign-in failed with `code` ("oauth_denied", "oauth_email_conflict", "oauth_invalid",
// "oauth_expired", "too_many_attempts").
[[nodiscard]] HttpResponse failurePage(int status, const QString &code);
// Development mode: asks for an e-mail and posts it with `state` to `action`.
[[nodiscard]] HttpResponse devSignInPage(const QString &providerName, const QString &action, const QString &state);

} // namespace velmo::server::oauth
