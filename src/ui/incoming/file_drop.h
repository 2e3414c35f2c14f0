#pragma once

// FileDrop: what the window does with files dropped on it. Local PDF files are handed to the
// process's IncomingHost, which keeps them in its inbox until the library imports them; the user
// is told what was taken. QML reads it as the singleton `FileDrop` (FileDropArea uses it).

#include <QList>
#include <QObject>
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

private:
    FileDrop() = default;
};

} // namespace velmo
