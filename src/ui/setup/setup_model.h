#pragma once

// The server form: the address and token the user types, checked against the server (one listing
// of the articles) before anything is stored. Without a session an empty token only changes the
// server; with one the token is required and becomes the session.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class AppSettings;

class SetupModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY inputChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY inputChanged)
    // No session is stored: the token is optional and the form says so.
    Q_PROPERTY(bool tokenOptional READ tokenOptional NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    explicit SetupModel(QObject *parent = nullptr);
    explicit SetupModel(AppSettings &settings, QObject *parent = nullptr);

    [[nodiscard]] QString address() const { return m_address; }
    void setAddress(const QString &address);
    [[nodiscard]] QString token() const { return m_token; }
    void setToken(const QString &token);
    [[nodiscard]] bool tokenOptional() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] static QString versionText();

    // The typed address when it is an http or https address with a host; none otherwise.
    [[nodiscard]] static std::optional<QUrl> parseAddress(const QString &text);

    // Checks and stores; emits done() when the connection was stored and the form still exists.
    QCoro::Task<> connectToServer();
    Q_INVOKABLE void requestConnect();

Q_SIGNALS:
    void inputChanged();
    void stateChanged();
    void done();

private:
    void init();
    QString text(const char *source) const;

    AppSettings *m_settings = nullptr;
    QString m_address;
    QString m_token;
    bool m_busy = false;
    QString m_error;
};

} // namespace velmo
