#pragma once

// Small helpers of the keyboard tests: the focus ring of a control, Tab until an item has the
// keyboard, and the attached objects (Accessible, ToolTip) of an item.

#include "qml_harness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace velmo::test {

// An attached object of an item, found by its class ("QQuickAccessibleAttached", ...).
inline QObject *attachedOf(QQuickItem *item, const char *className)
{
    for (QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), className) == 0)
            return child;
    return nullptr;
}

inline QString accessibleName(QQuickItem *item)
{
    QObject *accessible = attachedOf(item, "QQuickAccessibleAttached");
    return accessible ? accessible->property("name").toString() : QString();
}

// Whether the control shows its focus ring.
inline bool ringShown(QQuickItem *control)
{
    QQuickItem *ring = QmlHarness::find(control, QStringLiteral("focus-ring"));
    return ring && ring->isVisible();
}

// Presses Tab until the item with `key` (looked up from the window, overlay included) has the
// keyboard, at most `limit` times.
inline bool tabTo(QObject *root, const QString &key, int limit = 60)
{
    QQuickWindow *window = qobject_cast<QQuickWindow *>(QmlHarness::windowOf(root));
    const auto focused = [&] {
        QQuickItem *item = QmlHarness::find(window->contentItem(), key);
        return item && item->hasActiveFocus();
    };
    for (int i = 0; i < limit && !focused(); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    return focused();
}

// Makes the window the one that gets keys and window shortcuts.
inline bool activateWindow(QObject *root)
{
    QWindow *window = QmlHarness::windowOf(root);
    window->requestActivate();
    return QTest::qWaitForWindowActive(window);
}

} // namespace velmo::test
