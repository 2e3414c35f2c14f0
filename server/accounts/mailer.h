#pragma once

// Outgoing mail of the local server: in development mode printed to the log; otherwise written as
// .eml files to the outbox folder (and the fact logged, without the message body).

#include <QString>

namespace velmo::server {

class Mailer
{
public:
    Mailer(bool printToLog, QString outboxDir);

    // Answers the path of the written file (empty in development mode); throws StorageError.
    QString send(const QString &to, const QString &subject, const QString &body, qint64 nowMs);

private:
    bool m_printToLog;
    QString m_outbox;
};

} // namespace velmo::server
