/*
 * Decides for one item whether its tooltip may show, by following the pop-ups in its window. An
 * OverlayWatch turns children joining, leaving, showing or hiding in the overlay into one changed
 * signal, and covering picks the topmost pop-up that takes input. A TipGuard finds the watch of
 * its item's window, listens to that signal and compares the covering pop-up with the item's
 * ancestors. Guards in the same window share one watch.
 */
#include "tip_guard.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace velmo {

OverlayWatch::OverlayWatch(QQuickItem *overlay)
    : QObject(overlay)
    , m_overlay(overlay)
{
    connect(overlay, &QQuickItem::childrenChanged, this, &OverlayWatch::watchChildren);
    // childrenChanged reports later changes, so the children already there are picked up here.
    watchChildren();
}

OverlayWatch *OverlayWatch::of(QQuickItem *overlay)
{
    // The watch is a direct child of its overlay, so it is found again here and is deleted with
    // the overlay.
    if (auto *watch = overlay->findChild<OverlayWatch *>(QString(), Qt::FindDirectChildrenOnly))
        return watch;
    return new OverlayWatch(overlay);
}

QQuickItem *OverlayWatch::overlayOf(const QQuickWindow *window)
{
    if (!window)
        return nullptr;
    for (QQuickItem *child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay"))
            return child;
    return nullptr;
}

void OverlayWatch::watchChildren()
{
    for (QQuickItem *child : m_overlay->childItems()) {
        if (m_watched.contains(child))
            continue;
        m_watched.insert(child);
        connect(child, &QQuickItem::visibleChanged, this, &OverlayWatch::changed);
        // The pointer serves as a key here. Were it left in the set, a new item at the same
        // address would be taken for a watched one and never connected.
        connect(child, &QObject::destroyed, this, [this, child] { m_watched.remove(child); });
    }
    Q_EMIT changed();
}

QQuickItem *OverlayWatch::covering() const
{
    // A pop-up's item is the overlay's child that its pop-up owns; the overlay stacks them by z,
    // then in the order they joined it.
    QQuickItem *top = nullptr;
    for (QQuickItem *child : m_overlay->childItems()) {
        const QObject *popup = child->parent();
        if (!child->isVisible() || !child->inherits("QQuickPopupItem") || !popup || popup->inherits("QQuickToolTip"))
            continue;
        // A notice that takes no input (closes by itself, not modal) is left uncovered.
        const bool takesInput = popup->property("modal").toBool() || popup->property("closePolicy").toInt() != 0;
        // With equal z the later child wins, hence >= and not >.
        if (takesInput && (!top || child->z() >= top->z()))
            top = child;
    }
    return top;
}

TipGuard::TipGuard(QObject *attachee)
    : QObject(attachee)
    , m_item(qobject_cast<QQuickItem *>(attachee))
{
    if (!m_item)
        return;
    connect(m_item, &QQuickItem::windowChanged, this, &TipGuard::attachToWindow);
    attachToWindow();
}

void TipGuard::attachToWindow()
{
    disconnect(m_contentChanges);
    m_window = m_item ? m_item->window() : nullptr;
    // The overlay is made with the window's first pop-up: until then, watch for it.
    if (m_window && !OverlayWatch::overlayOf(m_window))
        m_contentChanges = connect(m_window->contentItem(), &QQuickItem::childrenChanged, this, &TipGuard::update);
    update();
}

void TipGuard::update()
{
    QQuickItem *overlay = OverlayWatch::overlayOf(m_window);
    OverlayWatch *watch = overlay ? OverlayWatch::of(overlay) : nullptr;
    if (watch != m_watch) {
        disconnect(m_overlayChanges);
        m_watch = watch;
        if (watch) {
            // Once the overlay exists, its watch replaces the wait for new content children.
            disconnect(m_contentChanges);
            m_overlayChanges = connect(watch, &OverlayWatch::changed, this, &TipGuard::update);
        }
    }
    QQuickItem *top = m_watch ? m_watch->covering() : nullptr;
    bool clear = !top;
    // Climbs from the item itself to the root; meeting the covering pop-up on the way means that
    // the item is inside it. With no pop-up, clear is already true and the loop is skipped.
    for (QQuickItem *up = m_item; up && !clear; up = up->parentItem())
        clear = up == top;
    if (clear == m_clear)
        return;
    m_clear = clear;
    Q_EMIT clearChanged();
}

} // namespace velmo
