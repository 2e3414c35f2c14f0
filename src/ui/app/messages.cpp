#include "messages.h"

#include <QJSEngine>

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
    if (text.isEmpty())
        return;
    m_last = text;
    Q_EMIT shown(text);
}

} // namespace velmo
