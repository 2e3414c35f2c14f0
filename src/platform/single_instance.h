#pragma once

// One running Velmo per user. The first launch listens on a local socket private to the user; a
// later launch connects, hands over its arguments in one framed message, waits for the answer and
// exits, and the first instance receives them (received()). A socket left behind by an instance
// that crashed is removed and listened on again.
//
// Message: "VLMO", the payload length (4 bytes, big endian), then the payload: each argument as its
// UTF-8 length (4 bytes, big endian) and its bytes. The first instance answers one byte (0x06) once
// it has taken them.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace velmo {

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        primary,    // this process is the one instance and listens
        forwarded,  // a running instance took the arguments: this process should exit
        unanswered, // a running instance accepted the connection but did not answer
        standalone, // the socket cannot be used: run without forwarding
    };

    static constexpr qint64 maxPayloadBytes = 1 << 20;

    // The current user's socket: in the user's private runtime folder where there is one
    // (XDG_RUNTIME_DIR), named after the user.
    [[nodiscard]] static QString defaultServerName();

    explicit SingleInstance(QString serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    [[nodiscard]] const QString &serverName() const { return m_serverName; }
    [[nodiscard]] bool isListening() const;

    // Hands `arguments` to the running instance, or becomes the running instance.
    Claim claim(const QStringList &arguments, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Stops listening (before the application winds down, so that a new launch starts afresh).
    void close();

    [[nodiscard]] static QByteArray encode(const QStringList &arguments);
    // The arguments of a complete message at the start of `buffer`, consuming it; none while the
    // message is incomplete. Throws std::invalid_argument for bytes that are not a message.
    [[nodiscard]] static std::optional<QStringList> decode(QByteArray &buffer);

Q_SIGNALS:
    // Arguments handed over by a later launch.
    void received(const QStringList &arguments);

private:
    enum class Delivery { delivered, noInstance, unanswered, foreignPeer };

    Delivery deliver(const QStringList &arguments, std::chrono::milliseconds timeout);
    bool listen();
    void accept();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

} // namespace velmo
