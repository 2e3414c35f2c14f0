// The drop hint shown while PDF files are dragged over the main window, over the signed-in shell,
// on a wide and a narrow window.

#include "qml_harness.h"
#include "shot_stage.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <stdexcept>

VELMO_SHOT_SCENE(file_drop)
{
    for (const auto &[size, layout] : {std::pair{QSize(1280, 820), QStringLiteral("wide")},
                                       std::pair{QSize(420, 820), QStringLiteral("narrow")}}) {
        stage.signIn();
        QObject *window = stage.show("import Velmo\nMain { }", size);
        stage.settleUntil(
            [window] { return velmo::test::QmlHarness::find(window, QStringLiteral("app-shell")) != nullptr; });
        QQuickWindow *quickWindow = velmo::test::QmlHarness::windowOf(window);
        if (!quickWindow)
            throw std::runtime_error("the main window did not show");
        // The drop area as the window holds it, with its hint up as during a drag.
        QQmlComponent component(&stage.engine());
        component.setData("import QtQuick\nimport Velmo\nFileDropArea { anchors.fill: parent; showHint: true }",
                          QUrl(QStringLiteral("qrc:/shots/FileDrop.qml")));
        auto *area = qobject_cast<QQuickItem *>(component.beginCreate(stage.engine().rootContext()));
        if (!area)
            throw std::runtime_error(component.errorString().toStdString());
        area->setParentItem(quickWindow->contentItem());
        component.completeCreate();
        stage.settle(400);
        stage.shoot(window, QStringLiteral("file-drop-%1").arg(layout));
        delete area;
        delete window;
        stage.settle(100);
    }
}
