#pragma once

// The registration screen's state: name, e-mail, password and its confirmation, the accepted terms,
// and creating the account. The account is not signed in: once created, the screen shows that a
// confirmation link was sent to the e-mail address, or, when the server verified the account at
// once, that it is ready for signing in.

#include "sign_in_form_model.h"

namespace velmo {

class RegisterModel : public SignInFormModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY confirmationChanged)
    Q_PROPERTY(bool obscure READ obscure WRITE setObscure NOTIFY obscureChanged)
    Q_PROPERTY(bool acceptedTerms READ acceptedTerms WRITE setAcceptedTerms NOTIFY acceptedTermsChanged)
    // The account was created: the confirmation view is shown.
    Q_PROPERTY(bool sent READ sent NOTIFY sentChanged)
    // The e-mail the confirmation link went to (trimmed).
    Q_PROPERTY(QString sentEmail READ sentEmail NOTIFY sentChanged)
    // The server verified the account at once: no link was sent, it signs in now.
    Q_PROPERTY(bool verified READ verified NOTIFY sentChanged)

public:
    static constexpr int minPasswordLength = 8;

    RegisterModel(AppSettings &settings, OAuthCoordinator &oauth, QObject *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString &confirmation);
    [[nodiscard]] bool obscure() const { return m_obscure; }
    void setObscure(bool obscure);
    [[nodiscard]] bool acceptedTerms() const { return m_acceptedTerms; }
    void setAcceptedTerms(bool accepted);
    [[nodiscard]] bool sent() const { return m_sent; }
    [[nodiscard]] QString sentEmail() const { return m_sentEmail; }
    [[nodiscard]] bool verified() const { return m_verified; }

    // Checks the form (terms, name and e-mail, password length, confirmation, in that order) and
    // creates the account.
    QCoro::Task<> registerAccount();
    Q_INVOKABLE void submit();

    // Open the terms of use or the privacy policy in the browser.
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();

Q_SIGNALS:
    void nameChanged();
    void emailChanged();
    void passwordChanged();
    void confirmationChanged();
    void obscureChanged();
    void acceptedTermsChanged();
    void sentChanged();

private:
    void openDocument(bool terms);

    QString m_name;
    QString m_email;
    QString m_password;
    QString m_confirmation;
    bool m_obscure = true;
    bool m_acceptedTerms = false;
    bool m_sent = false;
    bool m_verified = false;
    QString m_sentEmail;
};

} // namespace velmo
