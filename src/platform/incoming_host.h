#pragma once

// IncomingHost: the native host's side of files handed over by the operating system. A PDF given
// on the command line, forwarded by a second launch or dropped on the window is copied into the
// inbox folder ("<application-support>/inbox") as "<unique prefix>__<original name>"; the copy is
// what the application imports, so the user's own file is never moved or deleted.
//
// The inbox is the list of pending files: what is in it at start-up (files received while nobody
// was signed in, or whose import failed) is pending again, and takePending() hands every path over
// once per run. The host offers itself to the application as the channel "velmo/incoming"
// (channel()), answering "takePending" and calling "fileReceived" when a file arrived.
//
// The first host made is the process's (instance()): the library root and the drop area find it
// there.

#include "method_channel.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmo {

class IncomingHost : public QObject
{
    Q_OBJECT

public:
    // Why a file was not taken.
    enum class Refusal { none, missing, notAFile, unreadable, notPdf, copyFailed };

    struct Received
    {
        Refusal refusal = Refusal::none;
        QString path;  // the copy in the inbox, when taken
        QString error; // what went wrong, when refused

        [[nodiscard]] bool taken() const { return refusal == Refusal::none; }
    };

    explicit IncomingHost(QString inboxDir, QObject *parent = nullptr);
    ~IncomingHost() override;

    // The process's host: the first one made that still lives; null when there is none.
    [[nodiscard]] static IncomingHost *instance();

    [[nodiscard]] const QString &inboxDir() const { return m_inboxDir; }

    // Copies the PDF at `path` into the inbox and announces it (fileReceived). A missing file, a
    // folder, an unreadable file or one that is not a PDF is refused with a debug line; nothing is
    // changed then.
    Received receive(const QString &path);
    // The inbox files not handed over yet in this run, oldest first; each is answered once.
    QStringList takePending();
    // The same without handing anything over.
    [[nodiscard]] QStringList pending() const;

    // The channel "velmo/incoming" served by this host.
    [[nodiscard]] std::shared_ptr<MethodChannel> channel();

    // Whether the file starts like a PDF ("%PDF-" within its first kilobyte, as readers accept).
    [[nodiscard]] static bool looksLikePdf(const QString &path);
    // The inbox name of a received file: "<prefix>__<name>", the name shortened (keeping its
    // extension) so that the whole stays within common file-name limits.
    [[nodiscard]] static QString inboxName(const QString &prefix, const QString &originalName);

Q_SIGNALS:
    void fileReceived();

private:
    [[nodiscard]] QStringList inboxFiles() const;
    [[nodiscard]] QString uniquePrefix();

    QString m_inboxDir;
    QSet<QString> m_handedOver;
    // The time part of the newest name given (or found in the inbox); -1 until first needed.
    qint64 m_lastStamp = -1;
};

// The channel of the process's host, or one that has no handler when the process has no host.
[[nodiscard]] std::shared_ptr<MethodChannel> incomingChannel();

} // namespace velmo
