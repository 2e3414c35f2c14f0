#pragma once

// Small pieces shared by the OAuth endpoints and the calls to the providers: form encoding, JSON
// members as the providers send them, the error codes, and the one way refusals are logged.

#include "data/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velmo::server::oauth::wire {

inline const QString oauthInvalid = QStringLiteral("oauth_invalid");
inline const QString oauthDenied = QStringLiteral("oauth_denied");

[[nodiscard]] QString percent(const QString &value);
// An application/x-www-form-urlencoded body or query: "+" is a blank; the first of repeated names wins.
[[nodiscard]] QHash<QString, QString> formFields(const QByteArray &encoded);
[[nodiscard]] QByteArray formBody(const QList<std::pair<QString, QString>> &fields);

// A text member, trimmed; "" when absent or not text.
[[nodiscard]] QString text(const Json &object, const char *key);
// Literal true, or the text "true" (Apple's "email_verified").
[[nodiscard]] bool isTrue(const Json &object, const char *key);
// The e-mail of ID token or userinfo claims, only when the provider verified it.
[[nodiscard]] std::optional<QString> verifiedEmail(const Json &claims);
[[nodiscard]] QString nameFrom(const Json &claims);

// Why a sign-in was refused, for the administrator; never a code, state, token or secret.
void logRefusal(const QString &provider, const char *why);

} // namespace velmo::server::oauth::wire
