/*
 * Lets one process per user own a local socket and passes the arguments of later launches to it.
 * claim() first tries deliver(); with no instance there it calls listen(), and only when that and
 * a second delivery fail does it remove the socket and listen again. In the listening process
 * accept() gathers the bytes of each connection until decode() yields a whole message, answers
 * with ack and then emits received(). Receiving is driven by socket signals and so needs a running
 * event loop, whereas deliver() blocks in its waits.
 */
#include "single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "velmo.instance")

constexpr char magic[4] = {'V', 'L', 'M', 'O'};
constexpr char ack = 0x06;
// The four magic bytes and the four-byte payload length; decode() reads the length only once all
// eight are there.
constexpr int headerBytes = 8;
void appendLength(QByteArray &bytes, quint32 length)
{
    // The bytes are the same whatever the host's byte order: a length of 5 goes out as 00 00 00
    // 05.
    const quint32 big = qToBigEndian(length);
    bytes.append(reinterpret_cast<const char *>(&big), sizeof big);
}

// How long the first instance waits for a connected launch to send its whole message.
constexpr int receiveLimitMs = 5000;

// The platform's part: the name of the user's socket, and whether the process at the other end of
// a connection belongs to the current user.
#ifdef Q_OS_UNIX
QString userSocketName()
{
    const QString name = QStringLiteral("velmo-%1").arg(::getuid());
    // The runtime folder belongs to the user alone (mode 0700), so nobody else can reach or
    // pre-empt the socket there; elsewhere Qt's temporary folder and private socket modes serve.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The owner check keeps out a folder inherited from another user's session. With uid 1000 and
    // /run/user/1000 the result is the absolute path /run/user/1000/velmo-1000, otherwise the bare
    // name velmo-1000; claim() places its lock file according to which of the two it gets.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).ownerId() == ::getuid())
        return QDir(runtime).filePath(name);
    return name;
}

bool peerIsCurrentUser(const QLocalSocket &socket)
{
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A failed query counts as a foreign peer, so the connection is not used.
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}
#else
QString userSocketName()
{
    // Named pipes are per machine: the user's name keeps users apart, and the pipe is created with
    // access for this user only.
    QString user = qEnvironmentVariable("USERNAME");
    // A user name "user 1" becomes "user_1" and gives the name velmo-user_1.
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return QStringLiteral("velmo-%1").arg(user);
}

bool peerIsCurrentUser(const QLocalSocket &)
{
    return true;
}
#endif

} // namespace

QString SingleInstance::defaultServerName()
{
    return userSocketName();
}

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance()
{
    close();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

// The full `timeout` applies anew to the lock and to each wait in both deliveries, so a claim can
// block for several times that long.
SingleInstance::Claim SingleInstance::claim(const QStringList &arguments, std::chrono::milliseconds timeout)
{
    // Two launches at the same moment must not both become the instance (listening replaces a
    // socket file that is in the way): they take turns.
    const QString lockPath = QDir::isAbsolutePath(m_serverName) ? m_serverName + QStringLiteral(".lock")
                                                                : QDir::temp().filePath(m_serverName + QStringLiteral(".lock"));
    // Held until claim() returns, so it covers connecting, removing and listening together: a
    // launch that takes it next finds the socket already listening and forwards its arguments.
    QLockFile lock(lockPath);
    if (!lock.tryLock(int(timeout.count())))
        qCDebug(lcInstance, "cannot take %s; claiming without it", qPrintable(lockPath));
    switch (deliver(arguments, timeout)) {
    case Delivery::delivered:
        return Claim::forwarded;
    case Delivery::unanswered:
        return Claim::unanswered;
    case Delivery::foreignPeer:
        qCWarning(lcInstance, "the socket %s belongs to another user; running without it", qPrintable(m_serverName));
        return Claim::standalone;
    case Delivery::noInstance:
        break;
    }
    if (listen())
        return Claim::primary;

    // Either another launch began listening a moment ago, or a crashed instance left its socket.
    switch (deliver(arguments, timeout)) {
    case Delivery::delivered:
        return Claim::forwarded;
    case Delivery::unanswered:
        return Claim::unanswered;
    case Delivery::foreignPeer:
        return Claim::standalone;
    case Delivery::noInstance:
        break;
    }
    qCDebug(lcInstance, "removing the stale socket %s", qPrintable(m_serverName));
    // Reached only after the second delivery found nobody. Removing the socket of a live instance
    // would leave that instance running but out of reach of later launches.
    QLocalServer::removeServer(m_serverName);
    if (listen())
        return Claim::primary;
    qCWarning(lcInstance, "cannot listen on %s; running without forwarding", qPrintable(m_serverName));
    return Claim::standalone;
}

void SingleInstance::close()
{
    // The server is the parent of the sockets it hands out, so deleting it also ends connections
    // still open. The null pointer makes a repeated call do nothing and lets isListening() answer
    // false.
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

SingleInstance::Delivery SingleInstance::deliver(const QStringList &arguments, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    // A failed or timed-out connect counts as no instance, which lets claim() go on to listen().
    if (!socket.waitForConnected(int(timeout.count())))
        return Delivery::noInstance;
    // Checked before the write, so the arguments never go to another user's process.
    if (!peerIsCurrentUser(socket))
        return Delivery::foreignPeer;
    socket.write(encode(arguments));
    // One wait may write only part of a long message, hence the loop; the time limit starts again
    // with each part.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(timeout.count())))
            return Delivery::unanswered;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(timeout.count())))
            return Delivery::unanswered;
    }
    char answer = 0;
    socket.getChar(&answer);
    socket.disconnectFromServer();
    // Only the ack byte proves that the arguments were taken; another byte is treated like
    // silence.
    return answer == ack ? Delivery::delivered : Delivery::unanswered;
}

bool SingleInstance::listen()
{
    // A server from an earlier call is dropped first, so at most one exists at a time.
    close();
    m_server = new QLocalServer(this);
    // Only the user may connect (the socket file's mode on Unix, the pipe's access on Windows).
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        qCDebug(lcInstance, "cannot listen on %s: %s", qPrintable(m_serverName), qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    // Takes all connections waiting at this moment, not just the one that raised the signal.
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!peerIsCurrentUser(*socket)) {
            qCWarning(lcInstance, "refused a connection from another user");
            socket->abort();
            // The disconnected handler that normally deletes a socket is not connected yet, so
            // this branch has to do it.
            socket->deleteLater();
            continue;
        }
        // Shared by the successive calls of the readyRead handler: a message may arrive in several
        // pieces, and each call appends to the same bytes.
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> guard(socket);
        // The limit runs from acceptance and is not extended by arriving data. With the socket as
        // context, the timer's callback is dropped when the socket is deleted.
        QTimer::singleShot(receiveLimitMs, socket, [guard] {
            if (guard && guard->state() == QLocalSocket::ConnectedState) {
                qCDebug(lcInstance, "a launch did not finish its message in time");
                guard->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            std::optional<QStringList> arguments;
            try {
                arguments = decode(*buffer);
            } catch (const std::invalid_argument &error) {
                qCDebug(lcInstance, "dropped a malformed message: %s", error.what());
                socket->abort();
                return;
            }
            // The message is still incomplete; the next readyRead continues with the same buffer.
            if (!arguments)
                return;
            // The answer goes out before received() is emitted, so the waiting launch can exit
            // without waiting for whatever the receivers do.
            socket->write(&ack, 1);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT received(*arguments);
        });
    }
}

// The arguments "a" and "bc" give a payload of 4 + 1 + 4 + 2 = 11 bytes and a message of 19. An
// empty list gives the header alone, which decode() turns back into an empty list.
QByteArray SingleInstance::encode(const QStringList &arguments)
{
    QByteArray payload;
    for (const QString &argument : arguments) {
        const QByteArray text = argument.toUtf8();
        appendLength(payload, quint32(text.size()));
        payload.append(text);
    }
    QByteArray message(magic, sizeof magic);
    appendLength(message, quint32(payload.size()));
    message.append(payload);
    return message;
}

std::optional<QStringList> SingleInstance::decode(QByteArray &buffer)
{
    // Compares as many magic bytes as have arrived: "VL" may still become a message and has to
    // wait, while "VX" is refused at once.
    const qsizetype known = std::min<qsizetype>(buffer.size(), sizeof magic);
    if (buffer.left(known) != QByteArray(magic, known))
        throw std::invalid_argument("not a Velmo launch message");
    if (buffer.size() < headerBytes)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + sizeof magic);
    // Checked before waiting for the payload, so an announced length above 1 MiB is refused
    // without collecting its bytes.
    if (length > maxPayloadBytes)
        throw std::invalid_argument("the message is too long");
    if (buffer.size() < headerBytes + qsizetype(length))
        return std::nullopt;
    const QByteArray payload = buffer.mid(headerBytes, length);
    // Takes off exactly one message; bytes after it stay in the buffer.
    buffer.remove(0, headerBytes + qsizetype(length));
    // The payload: each argument as its UTF-8 length (4 bytes, big endian) and its bytes.
    QStringList arguments;
    qsizetype at = 0;
    while (at < payload.size()) {
        if (payload.size() - at < 4)
            throw std::invalid_argument("an argument's length is cut short");
        const quint32 size = qFromBigEndian<quint32>(payload.constData() + at);
        at += 4;
        // Compares with what is left rather than adding `size` to `at`. With 3 bytes left, a size
        // of 4 throws and a size of 3 ends the loop exactly at the payload's end.
        if (size > quint32(payload.size() - at))
            throw std::invalid_argument("an argument runs past the message");
        arguments.append(QString::fromUtf8(payload.constData() + at, qsizetype(size)));
        at += size;
    }
    return arguments;
}

} // namespace velmo
