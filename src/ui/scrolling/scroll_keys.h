#pragma once

// ScrollKeys: what the navigation keys do in Velmo's scrolling surfaces. Lists with a current entry
// move it (Page Up/Down by a page of rows, Home/End to the ends; the view keeps it in sight); pages
// without entries (a profile, a sheet, a dialog with long content) move their content (Up/Down by a
// line, Page Up/Down by a page less a line, Home/End to the ends). QML reads it as the singleton
// `ScrollKeys`.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QQuickItem;

namespace velmo {

// Where a flickable's content can be: contentY from `top` (the first pixel shown at the view's top)
// to `bottom` (the last pixel at its bottom), in a view `page` high.
struct ScrollSpan
{
    qreal top = 0;
    qreal bottom = 0;
    qreal page = 0;
};

class ScrollKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // How far an arrow key or one notch of a wheel moves a page without entries.
    Q_PROPERTY(qreal lineStep READ lineStep CONSTANT)

public:
    static constexpr qreal defaultLineStep = 48;

    [[nodiscard]] static ScrollKeys *instance();
    static ScrollKeys *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    [[nodiscard]] static qreal lineStep() { return defaultLineStep; }

    // The span of a Flickable (or ListView, GridView) as it is laid out now: its origin, content
    // height, margins and height.
    [[nodiscard]] static ScrollSpan spanOf(const QQuickItem &flickable);
    // The contentY that `key` leads to from `contentY`; contentY itself for any other key.
    [[nodiscard]] static qreal scrolledTo(int key, qreal contentY, const ScrollSpan &span);
    // The entry that `key` makes current in a view of `count` entries, `columns` to a row and
    // `pageRows` rows to a page, from `current` (-1: none yet); -1 for keys that do not move it.
    // Up and Down move by a row, Left and Right by an entry only where `columns` > 1.
    [[nodiscard]] static int indexFor(int key, int current, int count, int columns, int pageRows);

    // Moves `flickable` for `key` (a Qt::Key) and answers whether the key was a navigation key
    // for it (Up, Down, Page Up, Page Down, Home, End; with modifiers other than keypad, none is).
    Q_INVOKABLE bool scroll(QQuickItem *flickable, int key, int modifiers) const;
    // Moves the current entry of `view` (a ListView or GridView with `columns` columns) for a
    // navigation key, keeping it in sight; answers whether the key was one for this view.
    Q_INVOKABLE bool moveCurrent(QQuickItem *view, int key, int modifiers, int columns) const;

    // Whether `item` is `container` or lies inside it (a view's header holding the keyboard).
    Q_INVOKABLE [[nodiscard]] static bool isWithin(const QQuickItem *item, const QQuickItem *container);

private:
    ScrollKeys() = default;
};

} // namespace velmo
