#pragma once

// FileDrop: what the window does with files dropped on it or given to a launch (`velmo file.pdf`,
// or a later launch that hands its files over). Local PDF files are handed to the process's
// IncomingHost, which keeps them in its inbox until the library imports them; the user is told
// what was taken, and what could not be. QML reads it as the singleton `FileDrop` (FileDropArea
// uses it).

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

class FileDrop : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The process-wide instance, owned by C++ (it holds no state of its own: the host is the
    // process's IncomingHost).
    [[nodiscard]] static FileDrop *instance();
    static FileDrop *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // Whether a drag carrying `urls` has something to drop: a local file that is a PDF.
    Q_INVOKABLE [[nodiscard]] bool accepts(const QList<QUrl> &urls) const;
    // Hands the dropped local files to the host, shows a message saying what was taken, and
    // answers how many PDF files were taken.
    Q_INVOKABLE int drop(const QList<QUrl> &urls);

    // What became of a batch of files handed over.
    struct Tally
    {
        int total = 0;
        int taken = 0;
        int notPdf = 0; // not a local PDF file (missing, a folder, another kind of file)
        int failed = 0; // a PDF that could not be stored (a full disk, a folder without rights)
        QString firstFailure; // the file name and the reason of the first failed one
    };
    // Hands the files at `paths` to the host; tells nothing yet.
    [[nodiscard]] static Tally receive(const QStringList &paths);
    // Shows what became of a batch: "Adding 1 PDF file to your library…" (or, signed out, that
    // it waits for the next sign-in), and what could not be taken and why.
    static void announce(const Tally &tally);
    // Both: what the application does with the files of a launch or of a later launch.
    static void receiveAndAnnounce(const QStringList &paths);

private:
    FileDrop() = default;
};

} // namespace velmo
