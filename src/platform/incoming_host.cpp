#include "incoming_host.h"

#include "incoming_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcIncomingHost, "velmo.incoming")

// Partly written copies start with this; they are never pending.
const QLatin1String partialMark(".receiving-");
// Most file systems limit one name to 255 bytes.
constexpr qsizetype maxNameBytes = 240;

QPointer<IncomingHost> &currentHost()
{
    static QPointer<IncomingHost> host;
    return host;
}

// The host's end of "velmo/incoming".
class HostChannel final : public MethodChannel
{
public:
    explicit HostChannel(IncomingHost *host)
        : m_host(host)
    {
    }

    ~HostChannel() override { QObject::disconnect(m_connection); }

    QString name() const override { return QString::fromLatin1(IncomingFiles::channelName); }

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant) override
    {
        if (!m_host)
            throw MissingHandlerError(name());
        if (method != QLatin1String("takePending"))
            throw ChannelError(QStringLiteral("the host does not implement %1").arg(method).toStdString());
        const QStringList paths = m_host->takePending();
        co_return paths.isEmpty() ? QVariant() : QVariant(QVariantList(paths.begin(), paths.end()));
    }

    void setMethodCallHandler(Handler handler) override
    {
        QObject::disconnect(m_connection);
        if (!handler || !m_host)
            return;
        // The host does not wait for the application: each notice runs on its own.
        m_connection = QObject::connect(m_host, &IncomingHost::fileReceived, m_host, [handler = std::move(handler)] {
            runDetached(handler(MethodCall{QStringLiteral("fileReceived"), QVariant()}));
        });
    }

private:
    static QCoro::Task<> runDetached(QCoro::Task<QVariant> call)
    {
        try {
            co_await call;
        } catch (const std::exception &error) {
            qCWarning(lcIncomingHost, "the application failed to take a received file: %s", error.what());
        }
    }

    QPointer<IncomingHost> m_host;
    QMetaObject::Connection m_connection;
};

} // namespace

IncomingHost::IncomingHost(QString inboxDir, QObject *parent)
    : QObject(parent)
    , m_inboxDir(QDir::cleanPath(QDir(inboxDir).absolutePath()))
{
    if (!currentHost())
        currentHost() = this;
    // Copies left half-written by a process that ended during a copy.
    const QFileInfoList partial = QDir(m_inboxDir).entryInfoList({partialMark + QLatin1Char('*')},
                                                                 QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : partial)
        QFile::remove(file.absoluteFilePath());
}

IncomingHost::~IncomingHost() = default;

IncomingHost *IncomingHost::instance()
{
    return currentHost();
}

IncomingHost::Received IncomingHost::receive(const QString &path)
{
    const QFileInfo source(path);
    auto refuse = [&](Refusal refusal, const QString &error) {
        qCDebug(lcIncomingHost, "refused %s: %s", qPrintable(path), qPrintable(error));
        return Received{refusal, QString(), error};
    };
    if (!source.exists())
        return refuse(Refusal::missing, QStringLiteral("there is no such file"));
    if (!source.isFile())
        return refuse(Refusal::notAFile, QStringLiteral("it is not a file"));
    if (!source.isReadable())
        return refuse(Refusal::unreadable, QStringLiteral("it cannot be read"));
    if (!looksLikePdf(source.absoluteFilePath()))
        return refuse(Refusal::notPdf, QStringLiteral("it is not a PDF file"));

    QDir inbox(m_inboxDir);
    if (!inbox.exists()) {
        if (!QDir().mkpath(m_inboxDir))
            return refuse(Refusal::copyFailed, QStringLiteral("cannot create the inbox %1").arg(m_inboxDir));
        // The inbox holds the user's documents: only the user may read it.
        QFile::setPermissions(m_inboxDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Copy under a hidden name first and rename: the inbox never shows half a file.
    const QString name = inboxName(uniquePrefix(), source.fileName());
    const QString target = inbox.filePath(name);
    const QString partial = inbox.filePath(partialMark + name);
    QFile::remove(partial);
    if (!QFile::copy(source.absoluteFilePath(), partial)) {
        QFile::remove(partial);
        return refuse(Refusal::copyFailed, QStringLiteral("cannot copy it into %1").arg(m_inboxDir));
    }
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return refuse(Refusal::copyFailed, QStringLiteral("cannot store it in %1").arg(m_inboxDir));
    }
    qCDebug(lcIncomingHost, "received %s as %s", qPrintable(path), qPrintable(target));
    Q_EMIT fileReceived();
    return Received{Refusal::none, target, QString()};
}

QStringList IncomingHost::takePending()
{
    const QStringList paths = pending();
    for (const QString &path : paths)
        m_handedOver.insert(path);
    return paths;
}

QStringList IncomingHost::pending() const
{
    QStringList paths;
    const QStringList files = inboxFiles();
    for (const QString &path : files) {
        if (!m_handedOver.contains(path))
            paths.append(path);
    }
    return paths;
}

std::shared_ptr<MethodChannel> IncomingHost::channel()
{
    return std::make_shared<HostChannel>(this);
}

QStringList IncomingHost::inboxFiles() const
{
    // The unique prefix starts with the time of arrival, so the names sort oldest first.
    QStringList paths;
    const QStringList names = QDir(m_inboxDir).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String("__")))
            paths.append(m_inboxDir + QLatin1Char('/') + name);
    }
    return paths;
}

QString IncomingHost::uniquePrefix()
{
    // The time part keeps arrival order: it is the time of arrival in milliseconds (13 digits
    // until the year 2286), moved past the newest name already in the inbox so that files received
    // within one millisecond, or after the clock was set back, still sort in the order they came.
    // The random part keeps the names of separate processes apart.
    if (m_lastStamp < 0) {
        m_lastStamp = 0;
        const QStringList names = QDir(m_inboxDir).entryList(QDir::Files, QDir::Name);
        for (const QString &name : names)
            m_lastStamp = std::max(m_lastStamp, name.left(13).toLongLong());
    }
    m_lastStamp = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastStamp + 1);
    for (;;) {
        const QString prefix = QStringLiteral("%1-%2")
                                   .arg(m_lastStamp, 13, 10, QLatin1Char('0'))
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QStringList clash = QDir(m_inboxDir).entryList({prefix + QLatin1String("__*")}, QDir::Files);
        if (clash.isEmpty())
            return prefix;
    }
}

bool IncomingHost::looksLikePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(1024).contains("%PDF-");
}

QString IncomingHost::inboxName(const QString &prefix, const QString &originalName)
{
    QString name = originalName;
    // A name must stay one path segment without hidden-file meaning.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1String("file"));
    const qsizetype budget = maxNameBytes - prefix.toUtf8().size() - 2;
    if (name.toUtf8().size() > budget) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
        QString stem = name.left(name.size() - extension.size());
        while (!stem.isEmpty() && (stem + extension).toUtf8().size() > budget) {
            stem.chop(1);
            // Never leave half of a surrogate pair behind.
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
        }
        name = stem + extension;
    }
    return prefix + QLatin1String("__") + name;
}

std::shared_ptr<MethodChannel> incomingChannel()
{
    if (IncomingHost *host = IncomingHost::instance())
        return host->channel();
    return makeUnhandledChannel(QString::fromLatin1(IncomingFiles::channelName));
}

} // namespace velmo
