#pragma once

// TipGuard: whether an item's tooltip may show now. A tooltip never covers an open pop-up: while a
// menu, sheet or dialog is open, only items inside the topmost one show theirs (notices that take
// no input, like the snack bar, do not count). Views read it attached to the item with the tip:
//   ToolTip.visible: hovered && TipGuard.clear

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace velmo {

// Tells when a pop-up of one window's overlay opens or closes; one per overlay, its child.
class OverlayWatch : public QObject
{
    Q_OBJECT

public:
    // The watch of `overlay`, made on first use.
    [[nodiscard]] static OverlayWatch *of(QQuickItem *overlay);
    // The window's overlay, or null before any pop-up made one.
    [[nodiscard]] static QQuickItem *overlayOf(const QQuickWindow *window);
    // The item of the topmost open pop-up that tooltips must not cover, or null.
    [[nodiscard]] QQuickItem *covering() const;

Q_SIGNALS:
    void changed();

private:
    explicit OverlayWatch(QQuickItem *overlay);
    void watchChildren();

    QQuickItem *m_overlay;
    QSet<QQuickItem *> m_watched;
};

class TipGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached to the item whose tooltip it guards")
    QML_ATTACHED(TipGuard)
    Q_PROPERTY(bool clear READ clear NOTIFY clearChanged)

public:
    explicit TipGuard(QObject *attachee);
    static TipGuard *qmlAttachedProperties(QObject *object) { return new TipGuard(object); }

    // No pop-up is open, or the item is inside the topmost one.
    [[nodiscard]] bool clear() const { return m_clear; }

Q_SIGNALS:
    void clearChanged();

private:
    void attachToWindow();
    void update();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QPointer<OverlayWatch> m_watch;
    QMetaObject::Connection m_overlayChanges;
    QMetaObject::Connection m_contentChanges;
    bool m_clear = true;
};

} // namespace velmo
