#pragma once

// Messages: the window's transient messages ("snack bars"). View models and screens call show();
// the application window shows each message at the bottom for a few seconds. One instance serves
// the whole process; QML reads it as the singleton `Messages`.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

class Messages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The message shown last (kept for tests and for a window that opens later).
    Q_PROPERTY(QString last READ last NOTIFY shown)

public:
    [[nodiscard]] static Messages *instance();
    // QML's singleton: the process-wide instance, owned by C++.
    static Messages *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    [[nodiscard]] QString last() const { return m_last; }

    // Shows `text` as a transient message; an empty text is ignored.
    Q_INVOKABLE void show(const QString &text);

Q_SIGNALS:
    void shown(const QString &text);

private:
    Messages() = default;
    QString m_last;
};

} // namespace velmo
