#pragma once

// What the sign-in and registration screens share: the OAuth providers the server offers (loaded
// once when the screen is made; all absent until the answer arrives) and starting an OAuth
// sign-in in the browser.

#include "account_form_model.h"

namespace velmo {

class OAuthCoordinator;

class SignInFormModel : public AccountFormModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root")
    Q_PROPERTY(bool providersLoaded READ providersLoaded NOTIFY providersChanged)
    Q_PROPERTY(bool googleAvailable READ googleAvailable NOTIFY providersChanged)
    Q_PROPERTY(bool appleAvailable READ appleAvailable NOTIFY providersChanged)
    Q_PROPERTY(bool orcidAvailable READ orcidAvailable NOTIFY providersChanged)

public:
    // How a failure to load the providers is treated.
    enum class ProviderFailures { ignoreAll, ignoreServerErrors };

    SignInFormModel(
        AppSettings &settings, OAuthCoordinator &oauth, ProviderFailures failures, QObject *parent = nullptr);
    ~SignInFormModel() override;

    [[nodiscard]] bool providersLoaded() const { return m_providersLoaded; }
    [[nodiscard]] bool googleAvailable() const { return m_google; }
    [[nodiscard]] bool appleAvailable() const { return m_apple; }
    [[nodiscard]] bool orcidAvailable() const { return m_orcid; }
    [[nodiscard]] bool offers(const QString &provider) const;

    // Starts an OAuth sign-in for "google", "apple" or "orcid": checks that the server offers it,
    // records the attempt, asks the server for the provider's address and opens it in the browser.
    // The attempt is completed by the application root, not here.
    QCoro::Task<> startOAuth(QString provider);
    Q_INVOKABLE void continueWith(const QString &provider);

Q_SIGNALS:
    void providersChanged();

private:
    QCoro::Task<> loadProviders(ProviderFailures failures);

    QPointer<OAuthCoordinator> m_oauth;
    bool m_providersLoaded = false;
    bool m_google = false;
    bool m_apple = false;
    bool m_orcid = false;
};

} // namespace velmo
