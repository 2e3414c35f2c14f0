/*
 * Makes the secrets of a sign-in attempt, turns a waiting attempt into JSON and back, and reads
 * the code, state or reset token out of an incoming link. Both link parsers take the same path:
 * isVelmoLink() must accept the link before queryParameter() looks at its query. A record or link
 * that does not fit gives an empty optional. Only the completion guard keeps state between calls,
 * the set of attempts being completed.
 */
#include "data/oauth_pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <limits>

namespace velmo {

namespace {

// Less one for the terminating zero, which sizeof counts too.
constexpr quint32 alphabetSize = sizeof(OAuthPkce::alphabet) - 1;
static_assert(alphabetSize == 66);

// `length` characters drawn independently and uniformly from the alphabet. Rejection sampling keeps
// the draw exactly uniform (a plain modulo would favour the first characters slightly).
QString randomText(int length)
{
    // The largest multiple of 66 that fits: 4294967295 % 66 is 3, so the limit is 4294967292 and
    // the four draws from there up are thrown away. Below it each remainder from 0 to 65 comes up
    // equally often.
    constexpr quint32 limit = std::numeric_limits<quint32>::max() - (std::numeric_limits<quint32>::max() % alphabetSize);
    QRandomGenerator *random = QRandomGenerator::system();
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        const quint32 draw = random->generate();
        if (draw >= limit)
            continue;
        text.append(QLatin1Char(OAuthPkce::alphabet[draw % alphabetSize]));
    }
    return text;
}

// The value of the first query parameter `name`, decoded as a form field ("+" is a blank); none
// when absent.
std::optional<QString> queryParameter(const QUrl &uri, const QString &name)
{
    // Stays encoded until the pairs are split, so that a %26 or %3D inside a value is not taken
    // for a separator.
    const QString query = uri.query(QUrl::FullyEncoded);
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const auto decode = [](QString part) {
            // Has to come before percent-decoding, which turns %2B into a real plus sign:
            // "a+b%2Bc" becomes "a b+c".
            part.replace(QLatin1Char('+'), QLatin1Char(' '));
            return QUrl::fromPercentEncoding(part.toLatin1());
        };
        if (decode(eq < 0 ? pair : pair.left(eq)) == name)
            return eq < 0 ? QString() : decode(pair.mid(eq + 1));
    }
    return std::nullopt;
}

// True for a link of scheme "velmo", the given host and first path segment. A link without path
// segments has an empty first segment.
bool isVelmoLink(const QUrl &uri, QLatin1StringView host, QLatin1StringView firstSegment)
{
    if (!uri.isValid() || uri.scheme().compare(QLatin1String("velmo"), Qt::CaseInsensitive) != 0
        || uri.host().compare(host, Qt::CaseInsensitive) != 0)
        return false;
    QString path = uri.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // For the OAuth return link the path "/callback" has lost its slash by now and section 0 is
    // "callback". Case counts here, unlike in scheme and host, and further segments are ignored.
    return path.section(QLatin1Char('/'), 0, 0) == firstSegment;
}

} // namespace

OAuthPkce OAuthPkce::generate()
{
    OAuthPkce pkce;
    pkce.state = randomText(stateLength);
    pkce.verifier = randomText(verifierLength);
    pkce.challenge = challengeFor(pkce.verifier);
    return pkce;
}

QString OAuthPkce::challengeFor(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<PendingOAuth> PendingOAuth::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto text = [&](std::string_view key) -> std::optional<QString> {
        const Json *value = json::member(json, key);
        if (!value || !value->is_string())
            return std::nullopt;
        return json::toQString(value->get_ref<const std::string &>());
    };
    const auto provider = text("provider");
    const auto state = text("state");
    const auto verifier = text("verifier");
    const auto challenge = text("challenge");
    const Json *startedAt = json::member(json, "startedAt");
    if (!provider || !state || !verifier || !challenge || !startedAt || !json::isInteger(*startedAt))
        return std::nullopt;
    // The inner braces fill OAuthPkce by position: reordering its three QString fields would swap
    // the secrets here without a compile error.
    return PendingOAuth{*provider, {*state, *verifier, *challenge}, json::asInteger(*startedAt, "startedAt")};
}

Json PendingOAuth::toJson() const
{
    return Json{{"provider", json::toStd(provider)},
                {"state", json::toStd(pkce.state)},
                {"verifier", json::toStd(pkce.verifier)},
                {"challenge", json::toStd(pkce.challenge)},
                {"startedAt", startedAt}};
}

std::optional<OAuthCallback> oauthCallbackFromUri(const QUrl &uri)
{
    if (!isVelmoLink(uri, QLatin1StringView("oauth"), QLatin1StringView("callback")))
        return std::nullopt;
    const std::optional<QString> code = queryParameter(uri, QStringLiteral("code"));
    // An empty code counts as none, whereas a missing state still gives a callback, with an empty
    // state.
    if (!code || code->isEmpty())
        return std::nullopt;
    return OAuthCallback{*code, queryParameter(uri, QStringLiteral("state")).value_or(QString())};
}

std::optional<QString> resetTokenFromUri(const QUrl &uri)
{
    if (!isVelmoLink(uri, QLatin1StringView("auth"), QLatin1StringView("reset")))
        return std::nullopt;
    const std::optional<QString> token = queryParameter(uri, QStringLiteral("token"));
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

// A state taken here is refused until finish() gets the same text, so each true answer needs its
// finish(), also when the completion fails.
bool OAuthCompletionGuard::tryStart(const QString &state)
{
    if (m_inFlight.contains(state))
        return false;
    m_inFlight.insert(state);
    return true;
}

void OAuthCompletionGuard::finish(const QString &state)
{
    m_inFlight.remove(state);
}

} // namespace velmo
