/*
 * Sends a Quick window synthetic wheel, touchpad, key and mouse input, and judges from the items'
 * geometry and properties whether a view has scrolled to its end. The scrolling calls build on
 * each other: one gesture goes out, a frame is awaited, the view comes to rest, and only then is
 * the end condition tested. That order matters because positions read during a movement would not
 * be final. The window must be able to render, since the waits depend on swapped frames. Failures
 * come back as false or as a text giving the reason, so the calling test decides how to report
 * them.
 */
#include "ui_input.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace velmo::test {

namespace {

// Real devices stamp their events; a view's flick speed comes from the time between them.
ulong nextTimestamp(ulong step)
{
    // Shared by all wheel events of the process, so time keeps rising from one gesture to the
    // next: the first event sent with a step of 16 is stamped 100016, the second 100032.
    static ulong stamp = 100000;
    stamp += step;
    return stamp;
}

// A touchpad's events carry the system's pixel deltas (the source says so); a wheel's, notches.
void sendWheel(QQuickWindow *window, QPointF at, QPoint pixels, QPoint angle, Qt::ScrollPhase phase)
{
    const Qt::MouseEventSource source
        = phase == Qt::NoScrollPhase ? Qt::MouseEventNotSynthesized : Qt::MouseEventSynthesizedBySystem;
    QWheelEvent event(at, window->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false, source);
    event.setTimestamp(nextTimestamp(16));
    QCoreApplication::sendEvent(window, &event);
}

QPointF middleOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

} // namespace

// Positive steps scroll down, which Qt expresses as negative deltas. Three steps of notches are
// three separate events of -120; three steps of pixels are a begin, three updates of -40 pixels
// each, and an end. Zero steps send nothing as notches, but still a begin and an end as pixels.
void wheel(QQuickWindow *window, QPointF at, int steps, WheelKind kind)
{
    const int direction = steps < 0 ? 1 : -1; // a wheel turned towards the user scrolls down
    const int count = std::abs(steps);
    if (kind == WheelKind::notches) {
        for (int i = 0; i < count; ++i)
            sendWheel(window, at, {}, QPoint(0, 120 * direction), Qt::NoScrollPhase);
        return;
    }
    sendWheel(window, at, {}, {}, Qt::ScrollBegin);
    for (int i = 0; i < count; ++i)
        sendWheel(window, at, QPoint(0, 40 * direction), QPoint(0, 40 * direction * 3), Qt::ScrollUpdate);
    sendWheel(window, at, {}, {}, Qt::ScrollEnd);
}

bool nextFrame(QQuickWindow *window)
{
    // The spy has to listen before the frame is requested, or a quick swap could be missed. The
    // explicit update makes an idle window draw too; otherwise the wait could run its full five
    // seconds and return false.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(5000);
}

bool atRest(QQuickItem *view)
{
    // Parents are walked as well, because an outer flickable that still moves carries the view
    // along. An item without these properties yields an invalid variant, which reads as false.
    for (QQuickItem *item = view; item; item = item->parentItem())
        if (item->property("moving").toBool() || item->property("flicking").toBool())
            return false;
    return true;
}

bool inSight(QQuickItem *view, QQuickItem *item)
{
    if (!view || !item || !item->isVisible() || !item->window())
        return false;
    // Clipped to the window, so an entry inside the view but below the window's edge does not
    // count. The whole entry has to fit: with a view ending at 400, a bottom edge at 400.4 passes
    // and one at 400.6 does not.
    const QRectF viewBox = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()))
                               .intersected(QRectF(QPointF(0, 0), view->window()->size()));
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Half a pixel of slack for fractional cell sizes.
    return viewBox.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box);
}

// The condition is tested before each gesture and once after the last, so a view already there
// gets no input at all.
bool wheelUntil(QQuickItem *view, WheelKind kind, const std::function<bool()> &done, Towards towards, int maxGestures)
{
    QQuickWindow *window = view->window();
    const int sign = towards == Towards::end ? 1 : -1;
    for (int gesture = 0; gesture < maxGestures; ++gesture) {
        if (done())
            return true;
        wheel(window, middleOf(view), sign * (kind == WheelKind::notches ? 1 : 3), kind);
        if (!nextFrame(window) || !QTest::qWaitFor([view] { return atRest(view); }, 5000))
            return false;
    }
    return done();
}

QQuickItem *scrollBarOf(QQuickItem *view)
{
    if (!view)
        return nullptr;
    // Matched by class name through the meta-object, which needs no private Qt Quick header.
    for (QQuickItem *child : view->childItems())
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical)
            return child;
    // A scroll view's bar belongs to the view around the flickable.
    for (QQuickItem *child : view->parentItem() ? view->parentItem()->childItems() : QList<QQuickItem *>())
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical)
            return child;
    return nullptr;
}

bool scrollBarShows(QQuickItem *view)
{
    QQuickItem *bar = scrollBarOf(view);
    auto *handle = bar ? bar->property("contentItem").value<QQuickItem *>() : nullptr;
    return bar && bar->isVisible() && handle && handle->isVisible() && handle->opacity() > 0 && handle->height() > 0;
}

bool dragScrollBarToEnd(QQuickItem *view)
{
    if (!scrollBarShows(view))
        return false;
    QQuickItem *bar = scrollBarOf(view);
    auto *handle = bar->property("contentItem").value<QQuickItem *>();
    QQuickWindow *window = view->window();
    const QPointF start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    // The far end of the bar, inside the window (a drag past it would leave the window).
    QPointF end = bar->mapToScene(QPointF(bar->width() / 2, bar->height() - 1));
    // With a window 400 high and a bar reaching down to 450, the drag ends at 399.
    end.setY(std::min(end.y(), qreal(window->height() - 1)));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start.toPoint());
    const int steps = 12;
    // Evenly spaced moves, the last exactly on the end point: from 20 to 380 the pointer goes to
    // 50, 80 and so on.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, (start + (end - start) * i / steps).toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end.toPoint());
    return true;
}

const char *nameOf(ScrollWay way)
{
    switch (way) {
    case ScrollWay::notches: return "notches";
    case ScrollWay::pixels: return "pixels";
    case ScrollWay::pageKeys: return "page keys";
    case ScrollWay::bar: return "bar";
    }
    return "";
}

bool lastEntryInSight(QQuickItem *view)
{
    const int count = view->property("count").toInt();
    if (count <= 0)
        return false;
    // Stays null when the view has not created an item for the last index, as happens far from the
    // visible part; that counts as not in sight.
    QQuickItem *last = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, count - 1));
    return inSight(view, last);
}

// An empty string means success.
QString scrollToEnd(QQuickItem *view, ScrollWay way, const std::function<bool()> &atEnd)
{
    if (!view || !view->window())
        return QStringLiteral("no view in a window");
    // A view lays its entries out a frame after they arrive: the bar shows once it has.
    if (!nextFrame(view->window()) || !QTest::qWaitFor([view] { return scrollBarShows(view); }, 5000))
        return QStringLiteral("no scroll bar shows");
    // A view that starts at its end would pass without any input having worked, so this is
    // reported as a failure.
    if (atEnd())
        return QStringLiteral("already at the end before scrolling");
    switch (way) {
    case ScrollWay::notches:
    case ScrollWay::pixels:
        if (!wheelUntil(view, way == ScrollWay::notches ? WheelKind::notches : WheelKind::pixels, atEnd))
            return QStringLiteral("the wheel did not reach the end");
        return {};
    case ScrollWay::pageKeys:
        // Key events go to the window's focus item, so without this the presses would not reach
        // the view.
        view->forceActiveFocus(Qt::TabFocusReason);
        for (int press = 0; press < 100 && !atEnd(); ++press) {
            QTest::keyClick(view->window(), Qt::Key_PageDown);
            if (!nextFrame(view->window()) || !QTest::qWaitFor([view] { return atRest(view); }, 5000))
                return QStringLiteral("the view never came to rest");
        }
        return atEnd() ? QString() : QStringLiteral("Page Down did not reach the end");
    case ScrollWay::bar:
        if (!dragScrollBarToEnd(view))
            return QStringLiteral("no scroll bar handle to drag");
        if (!QTest::qWaitFor([&] { return atRest(view) && atEnd(); }, 5000))
            return QStringLiteral("dragging the scroll bar did not reach the end");
        return {};
    }
    return QStringLiteral("unknown way");
}

QString scrollToLastEntry(QQuickItem *view, ScrollWay way)
{
    return scrollToEnd(view, way, [view] { return lastEntryInSight(view); });
}

} // namespace velmo::test
