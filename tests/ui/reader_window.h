#pragma once

// The reader screen in a window of its own, as the tests of the reader drive it: a StackView whose
// page is the reader of one article on a ReaderRig's controllers, and the views of its blocks.

#include "app/velmo_app.h"
#include "qml_harness.h"
#include "reader_fixture.h"
#include "reader_model.h"

#include <QPointer>
#include <QStringList>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

namespace velmo::test {

// isVisible also takes hidden parents into account, but an item scrolled out of the window still
// counts as shown.
inline bool isShown(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// Types `text` key by key into whatever has the focus.
inline void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Clicks the middle of the item named `key` once it is laid out inside its window.
inline void tap(QObject *root, const QString &key, Qt::KeyboardModifiers modifiers = {})
{
    QQuickItem *item = nullptr;
    // Looks the item up afresh on each poll, as a delegate may have been replaced meanwhile, and
    // leaves it in item for the click. In a 1400 by 800 window a centre at (700, 900) keeps the
    // wait going.
    const auto placed = [&] {
        item = QmlHarness::find(root, key);
        if (!item || !item->isVisible() || item->width() <= 0 || !item->window())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
    };
    // On a timeout this returns from tap, so nothing below runs with a null item.
    QTRY_VERIFY2(placed(), qPrintable(key));
    if (!modifiers) {
        QmlHarness::click(item);
        return;
    }
    QTest::mouseClick(item->window(), Qt::LeftButton, modifiers,
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

struct ReaderWindow
{
    QmlHarness &harness;
    ReaderRig &rig;
    QPointer<QQuickWindow> window;

    ~ReaderWindow() { delete window; }

    // Opens the reader of `articleId`; its screen once the list is placed, or null.
    QQuickItem *show(const QString &articleId, int startBlock = -1, int width = 1400)
    {
        const QByteArray qml = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Velmo\n"
                               "Window {\n width: "
            + QByteArray::number(width)
            + "; height: 800; visible: true\n"
              " property QtObject library\n property QtObject annotations\n property string articleId\n"
              " property int startBlock: -1\n"
              " StackView { id: stack; objectName: 'stack'; anchors.fill: parent }\n"
              " Component { id: page; ReaderScreen { objectName: 'reader'; navigator: stack } }\n"
              " Component.onCompleted: stack.push(page, { library: library, annotations: annotations,"
              " articleId: articleId, startBlock: startBlock })\n"
              "}\n";
        QQmlComponent component(&harness.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/reader_test.qml")));
        // Initial properties are set before Component.onCompleted runs, so the push already sees
        // the controllers and the article.
        QObject *object = component.createWithInitialProperties({
            {QStringLiteral("library"), QVariant::fromValue<QObject *>(&rig.library)},
            {QStringLiteral("annotations"), QVariant::fromValue<QObject *>(&rig.annotations)},
            {QStringLiteral("articleId"), articleId},
            {QStringLiteral("startBlock"), startBlock},
        });
        if (!object) {
            qWarning() << component.errors();
            return nullptr;
        }
        window = qobject_cast<QQuickWindow *>(object);
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        QQuickItem *screen = nullptr;
        // A model in a phase other than Ready ends the wait as well, so a screen that is returned
        // need not have its list placed.
        const auto ready = [&] {
            screen = QmlHarness::find(window, QStringLiteral("reader"));
            return screen
                && (screen->property("positioned").toBool() || modelOf(screen)->phase() != ReaderModel::Phase::Ready);
        };
        if (!QTest::qWaitFor(ready))
            return nullptr;
        return screen;
    }

    static ReaderModel *modelOf(QQuickItem *screen) { return screen->property("model").value<ReaderModel *>(); }

    // The view of block `index`, when the list has built it.
    QQuickItem *blockAt(int index) const
    {
        QQuickItem *list = QmlHarness::find(window, QStringLiteral("reader-list"));
        QQuickItem *item = nullptr;
        // The list builds views only around the visible part, so item stays null for an index far
        // from it.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }
    QQuickItem *textOfBlock(int index) const
    {
        QQuickItem *block = blockAt(index);
        return block ? QmlHarness::find(block, QStringLiteral("block-text")) : nullptr;
    }
    QString textOf(const QString &key) const
    {
        QQuickItem *item = QmlHarness::find(window, key);
        // The marker makes a failed comparison name the key that was not found.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(key);
    }
};

// What a test of the reader screen stands on: the rig's library, the application object, a QML
// harness and the reader's window (made again by `reopen`), torn down in the reverse order.
struct ReaderStage
{
    ReaderStage()
        : app(rig.settings(), rig.store)
        , reader(std::make_unique<ReaderWindow>(harness, rig))
    { }
    ~ReaderStage() { reader.reset(); }

    // A fresh window for the next `show`.
    ReaderWindow &reopen()
    {
        reader = std::make_unique<ReaderWindow>(harness, rig);
        return *reader;
    }

    ReaderRig rig;
    VelmoApp app;
    QmlHarness harness;
    std::unique_ptr<ReaderWindow> reader;
};

} // namespace velmo::test
