// The main window: the signed-in shell on a wide and a narrow window, with each destination.

#include "qml_harness.h"
#include "shot_stage.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The main window of a signed-in user, once its shell shows.
QObject *showShell(velmo::shots::Stage &stage, QSize size)
{
    stage.signIn();
    QObject *window = stage.show("import Velmo\nMain { }", size);
    stage.settleUntil([window] { return velmo::test::QmlHarness::find(window, QStringLiteral("app-shell")) != nullptr; });
    stage.settle(300);
    return window;
}

} // namespace

VELMO_SHOT_SCENE(shell)
{
    for (const auto &[size, layout] : {std::pair{QSize(1280, 820), QStringLiteral("wide")},
                                       std::pair{QSize(420, 820), QStringLiteral("narrow")}}) {
        QObject *window = showShell(stage, size);
        QQuickItem *shell = velmo::test::QmlHarness::find(window, QStringLiteral("app-shell"));
        if (!shell)
            throw std::runtime_error("the shell did not show");
        const QStringList tabs{QStringLiteral("home"), QStringLiteral("search"), QStringLiteral("library"),
                               QStringLiteral("references"), QStringLiteral("profile")};
        for (int index = 0; index < tabs.size(); ++index) {
            QMetaObject::invokeMethod(shell, "select", Q_ARG(QVariant, index));
            stage.settle(300);
            stage.shoot(window, QStringLiteral("shell-%1-%2").arg(tabs.at(index), layout));
        }
        delete window;
        stage.settle(100);
    }
}
