/*
 * Turns navigation key presses into a new scroll position or a new current entry. The arithmetic
 * sits in static functions that take plain numbers, while scroll() and moveCurrent() read those
 * numbers from the Quick item's properties by name, call the arithmetic and write the result back.
 * Both answer false, changing nothing, when the key is not theirs, so the caller can tell whether
 * it was used.
 */
#include "scroll_keys.h"

#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Keys on the numeric keypad carry KeypadModifier, so it is masked out; Shift, Ctrl and the like
// still disqualify the key.
bool plain(int modifiers)
{
    return (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A property the item lacks reads as 0, and so does NaN or infinity, which would otherwise spread
// through the span and into contentY.
qreal number(const QQuickItem &item, const char *name)
{
    const qreal value = item.property(name).toReal();
    return std::isfinite(value) ? value : 0;
}

} // namespace

ScrollKeys *ScrollKeys::instance()
{
    static ScrollKeys *const keys = new ScrollKeys;
    return keys;
}

ScrollKeys *ScrollKeys::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the QML engine must not take ownership and delete
    // it.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

ScrollSpan ScrollKeys::spanOf(const QQuickItem &flickable)
{
    const qreal origin = number(flickable, "originY");
    const qreal page = flickable.height();
    const qreal top = origin - number(flickable, "topMargin");
    const qreal bottom = origin + number(flickable, "contentHeight") + number(flickable, "bottomMargin") - page;
    // Content shorter than the view would put bottom above top: with origin 0, no margins, height
    // 300 and page 500, bottom is -200. Raising it to top keeps the bounds valid for std::clamp.
    return {top, std::max(top, bottom), page};
}

qreal ScrollKeys::scrolledTo(int key, qreal contentY, const ScrollSpan &span)
{
    // A page of 600 steps 552; one of 60 would step 12, so it steps 48 instead.
    const qreal pageStep = std::max(lineStep(), span.page - lineStep());
    qreal target = contentY;
    switch (key) {
    case Qt::Key_Up: target = contentY - lineStep(); break;
    case Qt::Key_Down: target = contentY + lineStep(); break;
    case Qt::Key_PageUp: target = contentY - pageStep; break;
    case Qt::Key_PageDown: target = contentY + pageStep; break;
    case Qt::Key_Home: return span.top;
    case Qt::Key_End: return span.bottom;
    default: return contentY;
    }
    return std::clamp(target, span.top, span.bottom);
}

int ScrollKeys::indexFor(int key, int current, int count, int columns, int pageRows)
{
    if (count <= 0)
        return -1;
    const int step = std::max(1, columns);
    const int page = step * std::max(1, pageRows);
    const int from = std::clamp(current, 0, count - 1);
    int target = -1;
    switch (key) {
    case Qt::Key_Home: return 0;
    case Qt::Key_End: return count - 1;
    case Qt::Key_PageUp: target = current < 0 ? 0 : from - page; break;
    case Qt::Key_PageDown: target = current < 0 ? 0 : from + page; break;
    case Qt::Key_Up: target = current < 0 ? 0 : from - step; break;
    case Qt::Key_Down:
        // With 10 entries in 4 columns, Down from 6 gives 10, past the end, and lands on 9; from
        // 8, already in the last row, it stays at 8.
        target = current < 0 ? 0 : from + step;
        // Down from above a short last row goes to its last entry.
        if (target >= count && from / step < (count - 1) / step)
            target = count - 1;
        break;
    case Qt::Key_Left: if (step == 1) return -1; target = current < 0 ? 0 : from - 1; break;
    case Qt::Key_Right: if (step == 1) return -1; target = current < 0 ? 0 : from + 1; break;
    default: return -1;
    }
    // A page past either end stops at that end's entry.
    if (key == Qt::Key_PageDown || key == Qt::Key_PageUp)
        return std::clamp(target, 0, count - 1);
    // Answering the unchanged entry rather than -1 makes moveCurrent() still count the key as used
    // at an edge.
    if (target < 0 || target >= count)
        return from;
    return target;
}

bool ScrollKeys::scroll(QQuickItem *flickable, int key, int modifiers) const
{
    if (!flickable || !plain(modifiers))
        return false;
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Home: case Qt::Key_End: break;
    default: return false;
    }
    const ScrollSpan span = spanOf(*flickable);
    const qreal from = number(*flickable, "contentY");
    // A flick still in motion would keep moving contentY after the write below.
    QMetaObject::invokeMethod(flickable, "cancelFlick");
    flickable->setProperty("contentY", scrolledTo(key, from, span));
    return true;
}

bool ScrollKeys::moveCurrent(QQuickItem *view, int key, int modifiers, int columns) const
{
    if (!view || !plain(modifiers))
        return false;
    const int count = view->property("count").toInt();
    if (count <= 0)
        return false;
    const qreal rowHeight = columns > 1 ? number(*view, "cellHeight") : 0;
    QQuickItem *current = view->property("currentItem").value<QQuickItem *>();
    const qreal entryHeight = rowHeight > 0 ? rowHeight : current && current->height() > 0 ? current->height() : 0;
    // One row fewer than fit, so a row stays as context: 500 high with entries of 120 fits 4 and
    // moves 3. Without a known height a page is one row.
    const int pageRows = entryHeight > 0 ? std::max(1, int(view->height() / entryHeight) - 1) : 1;
    const int target = indexFor(key, view->property("currentIndex").toInt(), count, columns, pageRows);
    if (target < 0)
        return false;
    view->setProperty("currentIndex", target);
    // Contain (4 in ListView and GridView): the entry comes into sight by the shortest move.
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, 4));
    return true;
}

bool ScrollKeys::isWithin(const QQuickItem *item, const QQuickItem *container)
{
    if (!container)
        return false;
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (up == container)
            return true;
    return false;
}

} // namespace velmo
