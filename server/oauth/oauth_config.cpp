/*
 * Turns the command line and a JSON file into one OAuthConfig. addOAuthOptions() registers the
 * options and has to run before the parser processes the arguments; readOAuthOptions() then
 * chooses the file and passes it to loadOAuthConfigFile(), which builds each provider from
 * defaultProviderConfig() and the settings in the file. The helpers report bad settings by
 * throwing DecodeError, which the loader turns into a message and a false result. The caller's
 * config is filled in place, so after a failure it may already hold part of the file.
 */
#include "oauth/oauth_config.h"

#include "data/json.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QUrl>

namespace velmo::server {

namespace {

// Shared by registration and lookup, so both use the same option names.
const QCommandLineOption configOption(QStringLiteral("oauth-config"),
    QStringLiteral("JSON file with the OAuth providers' settings (default "
                   "<data>/oauth.json when it exists)."),
    QStringLiteral("file"));
const QCommandLineOption devSignInOption(QStringLiteral("oauth-dev-sign-in"),
    QStringLiteral("With --dev: providers without settings sign in on a "
                   "development page of this server."));

// Provider endpoints must be TLS; plain HTTP only on this machine (a provider stand-in).
bool acceptableEndpoint(const QString &address)
{
    // Strict mode refuses a malformed address instead of repairing it, and the host test drops
    // relative ones such as "accounts.google.com".
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress host(url.host());
    return url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

// Absent and null both give none, which keeps a default. A blank string is a value: it comes back
// empty and replaces the default. Other types throw.
std::optional<QString> text(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw DecodeError(std::string("\"") + key + "\" must be text");
    return json::toQString(value->get<std::string>()).trimmed();
}

// A secret given inline or, better, in a file of its own (relative to the configuration file).
QByteArray secret(const Json &object, const char *key, const char *fileKey, const QDir &base)
{
    // The file wins: when its key is given, the inline value is not looked at. Trimming removes
    // the newline an editor leaves at the end.
    if (const std::optional<QString> file = text(object, fileKey)) {
        QFile f(base.absoluteFilePath(*file));
        if (!f.open(QIODevice::ReadOnly))
            throw DecodeError(std::string("cannot read the file of \"") + fileKey + "\"");
        return f.readAll().trimmed();
    }
    return text(object, key).value_or(QString()).toUtf8();
}

// The order matters: defaults, then the issuer, which may clear the endpoints, then the endpoints
// given here, and the address checks last, on the final values.
OAuthProviderConfig readProvider(const QString &key, const Json &object, const QDir &base)
{
    if (!object.is_object())
        throw DecodeError("must be an object");
    OAuthProviderConfig p = defaultProviderConfig(key);
    p.clientId = text(object, "client_id").value_or(QString());
    if (p.clientId.isEmpty())
        throw DecodeError("\"client_id\" is required");
    if (const std::optional<QString> issuer = text(object, "issuer")) {
        // Another issuer (ORCID's sandbox, a stand-in): its endpoints come from its discovery
        // document unless given here.
        if (p.issuers.value(0) != *issuer) {
            p.issuers = {*issuer};
            p.authorizationEndpoint.clear();
            p.tokenEndpoint.clear();
            p.jwksUri.clear();
            p.userinfoEndpoint.clear();
        }
    }
    // Pairs each JSON name with the field of p it fills, so that assignment and validation run
    // over the same list.
    const std::pair<const char *, QString *> endpoints[] = {{"authorization_endpoint", &p.authorizationEndpoint},
        {"token_endpoint", &p.tokenEndpoint}, {"jwks_uri", &p.jwksUri}, {"userinfo_endpoint", &p.userinfoEndpoint}};
    for (const auto &[name, field] : endpoints)
        if (const std::optional<QString> value = text(object, name))
            *field = *value;
    if (const std::optional<QString> scope = text(object, "scope"))
        p.scope = *scope;
    // A blank issuer fails here too, as it has no host.
    if (json::member(object, "issuer") && !acceptableEndpoint(p.issuers.value(0)))
        throw DecodeError("\"issuer\" must be an https address");
    // Empty endpoints are skipped because they are left to discovery.
    for (const auto &[name, field] : endpoints)
        if (!field->isEmpty() && !acceptableEndpoint(*field))
            throw DecodeError(std::string("\"") + name + "\" must be an https address");

    // A non-empty key ID is what makes usesClientAssertion() true, so it is read for Apple alone.
    // The PEM text is checked here for presence, not for being a usable key.
    if (key == QLatin1String("apple")) {
        p.teamId = text(object, "team_id").value_or(QString());
        p.keyId = text(object, "key_id").value_or(QString());
        p.privateKeyPem = secret(object, "private_key", "private_key_file", base);
        if (p.teamId.isEmpty() || p.keyId.isEmpty() || p.privateKeyPem.isEmpty())
            throw DecodeError("\"team_id\", \"key_id\" and \"private_key_file\" are required");
    } else {
        p.clientSecret = QString::fromUtf8(secret(object, "client_secret", "client_secret_file", base));
        if (p.clientSecret.isEmpty())
            throw DecodeError("\"client_secret_file\" (or \"client_secret\") is required");
    }
    return p;
}

} // namespace

// An unknown key yields an empty configuration, not an error; loadOAuthConfigFile() checks the key
// beforehand. The client's own fields stay empty for readProvider() to fill.
OAuthProviderConfig defaultProviderConfig(const QString &key)
{
    OAuthProviderConfig p;
    if (key == QLatin1String("google")) {
        // Google's ID tokens name either form of its issuer.
        p.issuers = {QStringLiteral("https://accounts.google.com"), QStringLiteral("accounts.google.com")};
        p.authorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
        p.tokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");
        p.jwksUri = QStringLiteral("https://www.googleapis.com/oauth2/v3/certs");
        p.userinfoEndpoint = QStringLiteral("https://openidconnect.googleapis.com/v1/userinfo");
        p.scope = QStringLiteral("openid email profile");
    } else if (key == QLatin1String("apple")) {
        p.issuers = {QStringLiteral("https://appleid.apple.com")};
        p.authorizationEndpoint = QStringLiteral("https://appleid.apple.com/auth/authorize");
        p.tokenEndpoint = QStringLiteral("https://appleid.apple.com/auth/token");
        p.jwksUri = QStringLiteral("https://appleid.apple.com/auth/keys");
        // Asking for the name or the e-mail makes Apple post its answer as a form.
        p.scope = QStringLiteral("name email");
        // Tied to the scope above. The configuration file has no setting for it, so a different
        // scope leaves it on.
        p.formPost = true;
    } else if (key == QLatin1String("orcid")) {
        p.issuers = {QStringLiteral("https://orcid.org")};
        p.authorizationEndpoint = QStringLiteral("https://orcid.org/oauth/authorize");
        p.tokenEndpoint = QStringLiteral("https://orcid.org/oauth/token");
        p.jwksUri = QStringLiteral("https://orcid.org/oauth/jwks");
        p.userinfoEndpoint = QStringLiteral("https://orcid.org/oauth/userinfo");
        p.scope = QStringLiteral("openid");
    }
    return p;
}

// `error` must not be null; it is written on failure only.
bool loadOAuthConfigFile(const QString &path, OAuthConfig &config, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the OAuth configuration %1").arg(path);
        return false;
    }
    // This warns and carries on. Mode 0640 triggers it through the group bit, 0600 does not.
    if (file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup))
        qWarning().noquote() << "velmo-server:" << path
                             << "can be read by other users; it may hold secrets (chmod 600 it)";
    // Relative secret files are looked up beside the configuration file, not in the working
    // directory.
    const QDir base = QFileInfo(path).absoluteDir();
    // Names the setting being read, for the message in the catch block, as in: provider "google"
    // "client_id" is required.
    QString where = QStringLiteral("the file");
    try {
        const Json root = json::parse(file.readAll());
        if (!root.is_object())
            throw DecodeError("must be a JSON object");
        if (const std::optional<QString> callback = text(root, "callback_base")) {
            where = QStringLiteral("\"callback_base\"");
            // An empty text is not a valid QUrl, so a blank value is refused; leave the member out
            // or null to use the server's public address.
            if (!QUrl(*callback, QUrl::StrictMode).isValid() || QUrl(*callback).host().isEmpty())
                throw DecodeError("must be an absolute address");
            config.callbackBase = *callback;
        }
        const Json *providers = json::member(root, "providers");
        if (providers && !providers->is_object())
            throw DecodeError("\"providers\" must be an object");
        if (providers) {
            for (auto it = providers->begin(); it != providers->end(); ++it) {
                const QString key = json::toQString(it.key());
                where = QStringLiteral("provider \"%1\"").arg(key);
                // Case counts: "Google" is refused. Without this test an unknown name would go
                // through readProvider() with no defaults.
                if (!oauthProviderKeys.contains(key))
                    throw DecodeError("is not one of google, apple, orcid");
                config.providers.insert(key, readProvider(key, it.value(), base));
            }
        }
    } catch (const DecodeError &e) {
        *error = QStringLiteral("OAuth configuration %1: %2 %3").arg(path, where, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void addOAuthOptions(QCommandLineParser &parser)
{
    parser.addOptions({configOption, devSignInOption});
}

bool readOAuthOptions(
    const QCommandLineParser &parser, const QString &dataDir, bool dev, OAuthConfig &config, QString *error)
{
    QString path = parser.value(configOption);
    const QString data = dataDir.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmo-server")
        : dataDir;
    // The default file is optional, and config stays as it was without it. A path given by option
    // is never replaced by the default, so a missing file there is an error.
    if (path.isEmpty() && QFile::exists(data + QStringLiteral("/oauth.json")))
        path = data + QStringLiteral("/oauth.json");
    if (!path.isEmpty() && !loadOAuthConfigFile(path, config, error))
        return false;
    if (parser.isSet(devSignInOption)) {
        // Refused rather than ignored, so a server started without --dev does not come up with the
        // option silently dropped.
        if (!dev) {
            *error = QStringLiteral("--oauth-dev-sign-in is for development only and needs --dev");
            return false;
        }
        config.devSignIn = true;
    }
    return true;
}

} // namespace velmo::server
