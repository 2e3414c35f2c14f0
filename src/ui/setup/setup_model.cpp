/*
 * Checks a typed server address and token with a real request and stores them only if the server
 * accepts them. The fields are filled once from the settings and then belong to the user.
 * requestConnect() starts connectToServer(), which validates the input, probes the server, stores
 * the result and finally reports through stateChanged and done.
 */
#include "setup_model.h"

#include "data/api_client.h"
#include "data/auth_api.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "profile/profile_formats.h"
#include "state/settings.h"
#include "widgets/screen_context.h"

#include <QPointer>

#include <exception>

namespace velmo {

SetupModel::SetupModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
{
    init();
}

SetupModel::SetupModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
{
    init();
}

void SetupModel::init()
{
    if (!m_settings)
        return;
    // Read only here: a later settings change announces stateChanged, for tokenOptional, but does
    // not overwrite what the user has typed.
    m_address = m_settings->serverUrl().value_or(defaultServerUrl()).toString();
    m_token = m_settings->accessToken().value_or(QString());
    connect(m_settings, &AppSettings::changed, this, &SetupModel::stateChanged);
}

QString SetupModel::text(const char *source) const
{
    return m_settings ? interfaceL10n(*m_settings).translate("SetupModel", source) : QString::fromUtf8(source);
}

void SetupModel::setAddress(const QString &address)
{
    if (m_address == address)
        return;
    m_address = address;
    Q_EMIT inputChanged();
}

void SetupModel::setToken(const QString &token)
{
    if (m_token == token)
        return;
    m_token = token;
    Q_EMIT inputChanged();
}

bool SetupModel::tokenOptional() const
{
    return m_settings && !m_settings->isConfigured();
}

QString SetupModel::versionText()
{
    return QString::fromLatin1(velmoVersionLine);
}

std::optional<QUrl> SetupModel::parseAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A bare host ("example.org") has no scheme; "localhost:8765" reads as the scheme "localhost"
    // with no host. Only web addresses with a host can reach a server.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<> SetupModel::connectToServer()
{
    if (!m_settings || m_busy)
        co_return;
    AppSettings &settings = *m_settings;
    // The input and the mode are fixed before the first wait, so typing during the check cannot
    // cause an address or token to be stored that was not the one tested.
    const std::optional<QUrl> url = parseAddress(m_address);
    const QString token = m_token.trimmed();
    const bool serverOnly = token.isEmpty() && !settings.isConfigured();
    if (!url) {
        m_error = text(QT_TRANSLATE_NOOP("SetupModel", "Enter the server address"));
        Q_EMIT stateChanged();
        co_return;
    }
    if (token.isEmpty() && settings.isConfigured()) {
        m_error = text(QT_TRANSLATE_NOOP("SetupModel", "Enter the token"));
        Q_EMIT stateChanged();
        co_return;
    }
    QPointer<SetupModel> self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT stateChanged();

    // One listing of the articles with the typed token, without any session refresh.
    ApiClient probe(*url, token);
    // The outcome is kept in these two variables because co_await is not allowed inside a catch
    // handler; storing has to wait until after the try block.
    bool store = false;
    QString error;
    try {
        QCoro::Task<QList<Article>> listing = probe.listArticles();
        co_await listing;
        store = true;
    } catch (const ApiException &exception) {
        // With an empty token and no session, a 401 counts as success, as it shows a server that
        // asks for a sign-in. With a typed token the same 401 means the token was refused.
        if (serverOnly && exception.status() == 401)
            store = true; // the server is there and wants a sign-in
        else if (exception.status() == 401)
            error = text(QT_TRANSLATE_NOOP("SetupModel", "Invalid token"));
        else
            error = apiErrorMessage(interfaceL10n(settings), exception);
    } catch (const std::exception &) {
        // Something answered, but not as a Velmo server does.
        error = apiErrorMessage(interfaceL10n(settings), 200, QStringLiteral("unexpected_answer"));
    }
    if (store) {
        // Only the address is written here, since there is no token to make a session from.
        if (serverOnly) {
            QCoro::Task<> storing = settings.setServerUrl(*url);
            co_await storing;
        } else {
            QCoro::Task<> storing = settings.setServer(*url, token);
            co_await storing;
        }
    }
    // The form may have been closed during the waits. The settings have been written by then, but
    // the members and signals below need a living object.
    if (!self)
        co_return;
    m_busy = false;
    m_error = error;
    Q_EMIT stateChanged();
    if (store)
        Q_EMIT done();
}

// A repeated request while one is running ends at once, because connectToServer() checks m_busy
// before anything else.
void SetupModel::requestConnect()
{
    runDetached(connectToServer(), "connecting to the server");
}

} // namespace velmo
