/*
 * Delivers a mail either by logging it whole or by saving it as a MIME message in a folder created
 * on demand. The constructor fixes which of the two happens. The caller's nowMs supplies both the
 * Date header and the start of the file name.
 */
#include "accounts/mailer.h"

#include "storage/disk_files.h"
#include "storage/storage.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

namespace velmo::server {

Mailer::Mailer(bool printToLog, QString outboxDir)
    : m_printToLog(printToLog)
    , m_outbox(std::move(outboxDir))
{
}

QString Mailer::send(const QString &to, const QString &subject, const QString &body, qint64 nowMs)
{
    if (m_printToLog) {
        qInfo().noquote() << "velmo-server: mail to" << to << "\nSubject:" << subject << "\n" << body;
        return {};
    }
    if (!QDir().mkpath(m_outbox))
        throw StorageError("cannot create the outbox");
    const QString date = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toString(Qt::RFC2822Date);
    // The encoded word keeps non-ASCII text and line breaks out of the header: "Hi" becomes
    // =?UTF-8?B?SGk=?=.
    const QByteArray subjectWord = "=?UTF-8?B?" + subject.toUtf8().toBase64() + "?=";
    QByteArray message;
    message += "From: Velmo <no-reply@velmo.local>\r\n";
    message += "To: " + to.toUtf8() + "\r\n";
    message += "Subject: " + subjectWord + "\r\n";
    message += "Date: " + date.toUtf8() + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=UTF-8\r\n";
    message += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    // Expects bare \n in the body; an existing \r\n would turn into \r\r\n.
    message += body.toUtf8().replace("\n", "\r\n") + "\r\n";
    // The random digits keep mails of the same millisecond apart.
    const QString path = QStringLiteral("%1/%2-%3.eml")
                             .arg(m_outbox)
                             .arg(nowMs)
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    writeFileDurably(path, message);
    qInfo().noquote() << "velmo-server: mail to" << to << "(" << subject << ") written to" << path;
    return path;
}

} // namespace velmo::server
