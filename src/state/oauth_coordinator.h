#pragma once

// OAuth sign-in and the application's own links, as the application root runs them.
//
// An attempt is recorded (in memory and under the preference "oauth.pending") before the browser
// opens, so it survives a restart for 15 minutes. Its result comes back through one of two
// channels: the callback link "velmo://oauth/callback" or a poll of the server every 2 seconds.
// Whichever arrives first completes the attempt (exchanges the code for tokens and stores the
// session in AppSettings); the completion guard and the pending record make sure it happens once.
// Password-reset links are handed to the interface through resetToken.

#include "data/clock.h"
#include "data/oauth_pkce.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velmo {

class AppSettings;
class PreferencesStore;

// The attempt in flight, in memory and under "oauth.pending". None of its operations fails.
class PendingOAuthStore
{
public:
    explicit PendingOAuthStore(PreferencesStore &preferences, Clock clock = systemClock());

    // The attempt held in memory (what the poll looks at).
    [[nodiscard]] const std::optional<PendingOAuth> &current() const { return m_current; }

    // Holds the attempt and writes it under "oauth.pending"; a failing write is ignored.
    QCoro::Task<> start(PendingOAuth pending);
    // The attempt in memory; otherwise the stored one when it decodes and is at most 15 minutes
    // old (it is then held in memory). A stored value that is not a record, or is older, is
    // removed; one that cannot be read at all (not JSON) is left as it is.
    QCoro::Task<std::optional<PendingOAuth>> recover();
    // Forgets the attempt in memory and in the preferences; a failing removal is ignored.
    QCoro::Task<> clear();

private:
    PreferencesStore &m_preferences;
    Clock m_clock;
    std::optional<PendingOAuth> m_current;
};

class OAuthCoordinator : public QObject
{
    Q_OBJECT
    // A password-reset token waiting for the new-password screen; empty when none.
    Q_PROPERTY(QString resetToken READ resetTokenText NOTIFY resetTokenChanged)

public:
    static constexpr std::chrono::milliseconds defaultPollInterval{2000};

    // `settings` must outlive the coordinator.
    explicit OAuthCoordinator(AppSettings &settings, Clock clock = systemClock(), QObject *parent = nullptr);
    ~OAuthCoordinator() override;

    [[nodiscard]] PendingOAuthStore &pending() { return m_pending; }
    [[nodiscard]] const OAuthCompletionGuard &completionGuard() const { return m_guard; }

    // Sign-in screens: records a new attempt for `provider` ("google", "apple", "orcid") and
    // answers the provider's sign-in address to open in the browser. When the server cannot give
    // one, the attempt is forgotten again and the ApiException is thrown on.
    [[nodiscard]] QCoro::Task<QUrl> startAttempt(QString provider);

    // Application root: brings back an attempt recorded before a restart (not awaited) and starts
    // the poll; stop() ends the poll.
    void start();
    void stop();
    [[nodiscard]] bool isPolling() const { return m_pollTimer.isActive(); }
    void setPollInterval(std::chrono::milliseconds interval) { m_pollTimer.setInterval(interval); }

    // One poll of the pending attempt: completes it when the server has a code, forgets it when
    // the server reports an error. Never fails.
    QCoro::Task<> pollPendingOAuth();
    // Exchanges the code of the pending attempt with this state for a session. A state that is not
    // the pending attempt's, or whose completion already runs, is ignored. An ApiException forgets
    // the attempt silently; other errors are thrown.
    QCoro::Task<> completeOAuth(QString code, QString state);

    [[nodiscard]] std::optional<QString> resetToken() const { return m_resetToken; }
    [[nodiscard]] QString resetTokenText() const { return m_resetToken.value_or(QString()); }
    // Hands the waiting reset token to the screen that opens it, and forgets it.
    [[nodiscard]] std::optional<QString> takeResetToken();

public Q_SLOTS:
    // The link that started the application, or a later one: an OAuth return completes its
    // attempt (not awaited); a reset link sets resetToken; any other link is ignored.
    void handleDeepLink(const QUrl &link);

Q_SIGNALS:
    // A reset link arrived: the interface opens the new-password screen once it can, and takes the
    // token with takeResetToken().
    void resetTokenChanged();

private:
    [[nodiscard]] QUrl serverAddress() const;
    // Runs a task without waiting for it; an error it ends with is logged.
    void detach(QCoro::Task<> task, const char *what);

    AppSettings &m_settings;
    PendingOAuthStore m_pending;
    OAuthCompletionGuard m_guard;
    Clock m_clock;
    QTimer m_pollTimer;
    std::optional<QString> m_resetToken;
};

} // namespace velmo
