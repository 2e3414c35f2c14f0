#pragma once

// Messages: the window's transient messages ("snack bars"). View models and screens call show();
// the application window shows each message at the bottom for a few seconds. One instance serves
// the whole process; QML reads it as the singleton `Messages`.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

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
    // The label of the action button of the message shown last; empty for a message without one.
    Q_PROPERTY(QString actionText READ actionText NOTIFY shown)

public:
    [[nodiscard]] static Messages *instance();
    // QML's singleton: the process-wide instance, owned by C++.
    static Messages *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    [[nodiscard]] QString last() const { return m_last; }
    [[nodiscard]] QString actionText() const { return m_actionText; }

    // Shows `text` as a transient message; an empty text is ignored.
    Q_INVOKABLE void show(const QString &text);
    // The same with a button `actionText` that runs `action` (once, while this message is the last).
    void show(const QString &text, const QString &actionText, std::function<void()> action);
    // The button of the message shown last was pressed.
    Q_INVOKABLE void triggerAction();

Q_SIGNALS:
    void shown(const QString &text);

private:
    Messages() = default;
    QString m_last;
    QString m_actionText;
    std::function<void()> m_action;
};

} // namespace velmo
