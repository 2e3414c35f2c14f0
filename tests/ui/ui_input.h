#pragma once

// Real input for screen tests: wheel notches and touchpad pixel scrolls sent to the window as the
// platform delivers them, dragging a view's scroll bar with the mouse, and the checks that go with
// them (is an entry in sight, has a view come to rest). Nothing here writes a view's properties.

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>

#include <QMetaType>
#include <QString>

#include <functional>

namespace velmo::test {

enum class WheelKind {
    notches, // a mouse wheel: 120 eighths of a degree per notch, no pixel delta
    pixels, // a touchpad: a begin, pixel updates and an end, as libinput reports them
};

// One wheel gesture over `at` (window coordinates): `steps` notches, or `steps` updates of 40
// pixels; positive steps scroll towards the end of the content.
void wheel(QQuickWindow *window, QPointF at, int steps, WheelKind kind);

// Waits for the window's next frame (views lay out their entries when a frame is made).
[[nodiscard]] bool nextFrame(QQuickWindow *window);

// Whether `view` and every view around it have stopped moving.
[[nodiscard]] bool atRest(QQuickItem *view);

// Whether the item is wholly inside `view`'s box on screen (and `view` inside the window).
[[nodiscard]] bool inSight(QQuickItem *view, QQuickItem *item);

// Scrolls `view` with the wheel over its middle, a gesture at a time, each followed by the view
// coming to rest, until `done` answers true or `maxGestures` gestures have been sent; towards the
// end of the content, or back towards its start. Answers whether `done` became true.
enum class Towards { end, start };
[[nodiscard]] bool wheelUntil(QQuickItem *view, WheelKind kind, const std::function<bool()> &done,
    Towards towards = Towards::end, int maxGestures = 120);

// The scroll bar attached to `view`, or null.
[[nodiscard]] QQuickItem *scrollBarOf(QQuickItem *view);

// Whether `view`'s scroll bar shows its handle (there is more than the view shows).
[[nodiscard]] bool scrollBarShows(QQuickItem *view);

// Presses the handle of `view`'s scroll bar with the left button, drags it to the bar's far end in
// steps and releases it there. Answers false when the view shows no scroll bar to drag.
[[nodiscard]] bool dragScrollBarToEnd(QQuickItem *view);

// The ways a user scrolls.
enum class ScrollWay { notches, pixels, pageKeys, bar };
[[nodiscard]] const char *nameOf(ScrollWay way);

// Whether the last entry of a ListView or GridView is made and wholly in sight.
[[nodiscard]] bool lastEntryInSight(QQuickItem *view);

// Scrolls `view` towards its end the given way (the keys go to the view, which takes the focus as
// by Tab) until `atEnd` answers true; answers an empty text, or what went wrong.
[[nodiscard]] QString scrollToEnd(QQuickItem *view, ScrollWay way, const std::function<bool()> &atEnd);

// The same, until the last entry of a ListView or GridView is wholly in sight.
[[nodiscard]] QString scrollToLastEntry(QQuickItem *view, ScrollWay way);

} // namespace velmo::test

// Fails the current test unless `view` reaches its last entry the given way.
#define VERIFY_SCROLLS_TO_LAST_ENTRY(view, way)                                                        \
    do {                                                                                                \
        const QString scrollFailure = velmo::test::scrollToLastEntry((view), (way));                    \
        QVERIFY2(scrollFailure.isEmpty(), qPrintable(scrollFailure));                                   \
    } while (false)

// Rows "notches", "pixels", "page keys" and "bar" of a column "way".
#define VELMO_SCROLL_WAYS_DATA()                                                                        \
    do {                                                                                                \
        QTest::addColumn<velmo::test::ScrollWay>("way");                                                \
        for (const auto way : {velmo::test::ScrollWay::notches, velmo::test::ScrollWay::pixels,          \
                 velmo::test::ScrollWay::pageKeys, velmo::test::ScrollWay::bar})                         \
            QTest::newRow(velmo::test::nameOf(way)) << way;                                             \
    } while (false)

Q_DECLARE_METATYPE(velmo::test::ScrollWay)
