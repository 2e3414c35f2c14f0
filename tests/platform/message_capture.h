/*
 * Diverts Qt's process-wide message handler into a list for as long as one object lives. Qt calls
 * a plain function, so a static pointer leads it to the live object, which therefore must be the
 * only one at a time. Messages may come from several threads, so appending and reading share one
 * mutex.
 */
#pragma once

// Collects every Qt message (debug lines included) written while it lives.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace velmo::test {

class MessageCapture
{
public:
    MessageCapture()
    {
        // Set before the handler is installed, so that the first message already finds its object.
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        // The old handler goes back first, so new messages stop coming here before the pointer is
        // cleared.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    [[nodiscard]] QStringList messages() const
    {
        // The list is copied while the lock is held, so the caller's copy is unaffected by later
        // messages.
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    [[nodiscard]] QString all() const { return messages().join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (MessageCapture *self = s_current) {
            QMutexLocker lock(&self->m_mutex);
            self->m_messages.append(message);
        }
    }

    static inline MessageCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_messages;
};

} // namespace velmo::test
