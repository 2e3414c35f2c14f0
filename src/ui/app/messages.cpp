#include "messages.h"

#include <QJSEngine>

#include <utility>

namespace velmo {

Messages *Messages::instance()
{
    static Messages *messages = new Messages; // lives as long as the process; never deleted by QML
    return messages;
}

Messages *Messages::create(QQmlEngine *, QJSEngine *)
{
    Messages *messages = instance();
    QJSEngine::setObjectOwnership(messages, QJSEngine::CppOwnership);
    return messages;
}

void Messages::show(const QString &text)
{
    show(text, QString(), {});
}

void Messages::show(const QString &text, const QString &actionText, std::function<void()> action)
{
    if (text.isEmpty())
        return;
    m_last = text;
    m_action = action && !actionText.isEmpty() ? std::move(action) : std::function<void()>();
    m_actionText = m_action ? actionText : QString();
    Q_EMIT shown(text);
}

void Messages::triggerAction()
{
    // Taken first: the action may show another message.
    const std::function<void()> action = std::exchange(m_action, {});
    if (action)
        action();
}

} // namespace velmo
