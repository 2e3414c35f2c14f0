#pragma once

// The sign-in screen's state: e-mail and password, the hidden password, and signing in. A
// successful sign-in stores the session in the settings, which makes the application show the
// library.

#include "sign_in_form_model.h"

namespace velmo {

class LoginModel : public SignInFormModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root")
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool obscure READ obscure WRITE setObscure NOTIFY obscureChanged)

public:
    LoginModel(AppSettings &settings, OAuthCoordinator &oauth, QObject *parent = nullptr);

    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] bool obscure() const { return m_obscure; }
    void setObscure(bool obscure);

    // The e-mail as the recovery screen receives it: without surrounding white space.
    Q_INVOKABLE [[nodiscard]] QString trimmedEmail() const { return m_email.trimmed(); }

    // Signs in with the e-mail (trimmed) and the password exactly as typed.
    QCoro::Task<> signIn();
    Q_INVOKABLE void submit();
    // The screen shows again after the pages over it closed: an earlier attempt's error goes with
    // the password, and a non-empty `email` (the address just registered, say) replaces the e-mail.
    Q_INVOKABLE void reenter(const QString &email);

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void obscureChanged();

private:
    QString m_email;
    QString m_password;
    bool m_obscure = true;
};

} // namespace velmo
