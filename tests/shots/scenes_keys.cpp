// The keyboard: the shortcuts sheet over the library and the search screen, and the focus ring on
// a destination, a state dot, the confirming button of the delete question, a profile row and the
// sign-in button, on a wide and a narrow window.

#include "qml_harness.h"
#include "shot_stage.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <stdexcept>
#include <tuple>

using velmo::test::QmlHarness;

namespace {

QQuickWindow *windowOf(QObject *root)
{
    return qobject_cast<QQuickWindow *>(QmlHarness::windowOf(root));
}

// Presses Tab until the item with `key` has the keyboard.
bool tabTo(velmo::shots::Stage &stage, QObject *root, const QString &key)
{
    for (int i = 0; i < 160; ++i) {
        QQuickItem *item = QmlHarness::find(windowOf(root)->contentItem(), key);
        if (item && item->hasActiveFocus())
            return true;
        QTest::keyClick(windowOf(root), Qt::Key_Tab);
        stage.settle(20);
    }
    return false;
}

// The first shown item, depth first, whose key starts with `prefix`.
QQuickItem *firstWithPrefix(QQuickItem *item, const QString &prefix)
{
    if (item->objectName().startsWith(prefix) && item->isVisible() && item->width() > 0)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = firstWithPrefix(child, prefix))
            return found;
    return nullptr;
}

} // namespace

VELMO_SHOT_SCENE(keys)
{
    for (const auto &[size, layout] : {std::pair{QSize(1280, 820), QStringLiteral("wide")},
                                       std::pair{QSize(420, 820), QStringLiteral("narrow")}}) {
        stage.signIn();
        QObject *window = stage.show("import Velmo\nMain { }", size);
        stage.settleUntil([window] { return QmlHarness::find(window, QStringLiteral("library-screen")) != nullptr; });
        windowOf(window)->requestActivate();
        if (!QTest::qWaitForWindowActive(windowOf(window)))
            throw std::runtime_error("the window did not become active");
        stage.settle(500);

        // The sheet over a destination: its key, then the sheet's own key.
        const std::tuple<Qt::Key, Qt::Key, Qt::KeyboardModifiers, const char *> sheets[] = {
            {Qt::Key_3, Qt::Key_F1, Qt::NoModifier, "library"},
            {Qt::Key_2, Qt::Key_Slash, Qt::ControlModifier, "search"},
        };
        for (const auto &[destination, key, modifiers, name] : sheets) {
            QTest::keyClick(windowOf(window), destination, Qt::ControlModifier);
            stage.settle(300);
            QTest::keyClick(windowOf(window), key, modifiers);
            stage.settle(400);
            stage.shoot(window, QStringLiteral("keys-sheet-%1-%2").arg(QLatin1String(name), layout));
            QTest::keyClick(windowOf(window), Qt::Key_Escape);
            stage.settle(300);
        }

        QTest::keyClick(windowOf(window), Qt::Key_3, Qt::ControlModifier);
        stage.settle(500);
        if (tabTo(stage, window, QStringLiteral("state-dot-reading"))) {
            stage.settle(100);
            stage.shoot(window, QStringLiteral("keys-ring-dot-") + layout);
        }
        if (tabTo(stage, window, QStringLiteral("nav-references"))) {
            stage.settle(100);
            stage.shoot(window, QStringLiteral("keys-ring-nav-") + layout);
        }
        QQuickItem *more = firstWithPrefix(windowOf(window)->contentItem(), QStringLiteral("more-"));
        if (more) {
            QmlHarness::click(more);
            stage.settle(400);
            QQuickItem *entry = QmlHarness::find(windowOf(window)->contentItem(), QStringLiteral("more-delete"));
            if (entry) {
                QmlHarness::click(entry);
                stage.settle(500);
                if (tabTo(stage, window, QStringLiteral("confirm-yes"))) {
                    stage.settle(100);
                    stage.shoot(window, QStringLiteral("keys-ring-confirm-") + layout);
                }
                QTest::keyClick(windowOf(window), Qt::Key_Escape);
                stage.settle(300);
            }
        }
        // The profile's rows: sign-out and deletion in the error colour, the ring on the last.
        QTest::keyClick(windowOf(window), Qt::Key_5, Qt::ControlModifier);
        stage.settle(600);
        if (tabTo(stage, window, QStringLiteral("profile-delete"))) {
            stage.settle(100);
            stage.shoot(window, QStringLiteral("keys-ring-profile-") + layout);
        }
        delete window;
        stage.settle(100);
    }
}

// The sign-in screen with the keyboard on its button.
VELMO_SHOT_SCENE(keys_sign_in)
{
    for (const auto &[size, layout] : {std::pair{QSize(1280, 820), QStringLiteral("wide")},
                                       std::pair{QSize(420, 820), QStringLiteral("narrow")}}) {
        QObject *window = stage.show("import Velmo\nMain { }", size);
        stage.settleUntil([window] { return QmlHarness::find(window, QStringLiteral("sign-in")) != nullptr; });
        windowOf(window)->requestActivate();
        if (!QTest::qWaitForWindowActive(windowOf(window)))
            throw std::runtime_error("the window did not become active");
        stage.settle(300);
        if (tabTo(stage, window, QStringLiteral("login-submit"))) {
            stage.settle(100);
            stage.shoot(window, QStringLiteral("keys-ring-sign-in-") + layout);
        }
        delete window;
        stage.settle(100);
    }
}
