#pragma once

// The three password-recovery screens' state: asking for a reset link, the "check your email" page
// that can send it again, and choosing the new password for a reset token. None signs in.

#include "account_form_model.h"

namespace velmo {

// Asks the server to send a reset link to an e-mail address.
class ForgotPasswordModel : public AccountFormModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root")
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)

public:
    // `initialEmail`: what the sign-in screen had in its e-mail field, trimmed.
    ForgotPasswordModel(AppSettings &settings, const QString &initialEmail, QObject *parent = nullptr);

    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);

    QCoro::Task<> sendLink();
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void emailChanged();
    // The link is on its way to `email` (trimmed): the screen gives way to the e-mail-sent page.
    void linkSent(const QString &email);

private:
    QString m_email;
};

// The e-mail-sent page: sends the link again on request.
class EmailSentModel : public AccountFormModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root")
    Q_PROPERTY(QString email READ email CONSTANT)

public:
    EmailSentModel(AppSettings &settings, const QString &email, QObject *parent = nullptr);

    [[nodiscard]] QString email() const { return m_email; }

    // Sends the link again; a transient message confirms it.
    QCoro::Task<> resend();
    Q_INVOKABLE void submitResend();

    // The token typed into the token dialog, without surrounding white space; empty means nothing
    // is to be opened.
    Q_INVOKABLE [[nodiscard]] static QString tokenFromInput(const QString &input) { return input.trimmed(); }

private:
    QString m_email;
};

// Sets a new password with the token of a reset link.
class NewPasswordModel : public AccountFormModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root")
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY confirmationChanged)
    Q_PROPERTY(bool obscure READ obscure WRITE setObscure NOTIFY obscureChanged)

public:
    static constexpr int minPasswordLength = 8;

    NewPasswordModel(AppSettings &settings, const QString &token, QObject *parent = nullptr);

    [[nodiscard]] QString token() const { return m_token; }
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString &confirmation);
    [[nodiscard]] bool obscure() const { return m_obscure; }
    void setObscure(bool obscure);

    // Checks the length, then the confirmation, and sets the password exactly as typed.
    QCoro::Task<> save();
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void passwordChanged();
    void confirmationChanged();
    void obscureChanged();
    // The password was changed (a transient message said so): the screen returns to the first page.
    void saved();

private:
    QString m_token;
    QString m_password;
    QString m_confirmation;
    bool m_obscure = true;
};

} // namespace velmo
