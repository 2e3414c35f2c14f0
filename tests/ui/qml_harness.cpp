/*
 * Loads QML into its own engine, collects the warnings and errors that come up, and finds, clicks
 * and screenshots the resulting items. The message handler and the captured list belong to the
 * whole process, so only one harness may live at a time. Loaded roots stay in the harness until
 * its destructor deletes them.
 */
#include "qml_harness.h"

#include <QDir>
#include <QImage>
#include <QMutex>
#include <QQmlComponent>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VelmoPlugin)

namespace velmo::test {

namespace {

QMutex capturedMutex;
QStringList captured;
QtMessageHandler previousHandler = nullptr;

// The offscreen platform says this whenever a widget window shows (the file dialogs): it is about
// the platform, not about Velmo.
bool offscreenNoise(const QString &message)
{
    return message == QLatin1String("This plugin does not support propagateSizeHints()");
}

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !offscreenNoise(message)) {
        // Messages can come from any thread. The lock ends with this block, so the previous
        // handler runs without it.
        QMutexLocker lock(&capturedMutex);
        captured.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QmlHarness::QmlHarness()
    : m_engine(std::make_unique<QQmlEngine>())
{
    {
        // Drops what an earlier harness left behind, before the handler starts adding to the list.
        QMutexLocker lock(&capturedMutex);
        captured.clear();
    }
    previousHandler = qInstallMessageHandler(capture);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

QmlHarness::~QmlHarness()
{
    // Roots go before the engine, which their bindings and contexts still need.
    for (const auto &root : std::as_const(m_roots))
        delete root.data();
    m_engine.reset();
    // Comes after the teardown, so messages printed by destructors still pass through capture.
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QObject *QmlHarness::load(const QUrl &url)
{
    QQmlComponent component(m_engine.get(), url);
    QObject *object = component.create();
    if (!object) {
        // Component errors are held by the component, so they are copied into the list here. The
        // lock waits until create() is done, because create() may print warnings and capture takes
        // the same non-recursive mutex.
        QMutexLocker lock(&capturedMutex);
        for (const auto &error : component.errors())
            captured.append(error.toString());
        return nullptr;
    }
    m_roots.append(object);
    return object;
}

QObject *QmlHarness::loadSource(const QByteArray &qml)
{
    QQmlComponent component(m_engine.get());
    // The URL is the base for relative paths in the source and the file name shown in its errors.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Harness.qml")));
    QObject *object = component.create();
    if (!object) {
        QMutexLocker lock(&capturedMutex);
        for (const auto &error : component.errors())
            captured.append(error.toString());
        return nullptr;
    }
    m_roots.append(object);
    return object;
}

QStringList QmlHarness::warnings() const
{
    QMutexLocker lock(&capturedMutex);
    return captured;
}

QStringList QmlHarness::takeWarnings()
{
    QMutexLocker lock(&capturedMutex);
    // Reads and empties under one lock, so a message arriving in between is not lost.
    return std::exchange(captured, {});
}

// Depth-first search that returns the first match. A window stands for its content item, so its
// own objectName is not compared.
QQuickItem *QmlHarness::find(QObject *root, const QString &key)
{
    if (!root)
        return nullptr;
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        root = window->contentItem();
    if (root->objectName() == key)
        return qobject_cast<QQuickItem *>(root);
    // Visual children first (what is on screen), then any other QObject children.
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = find(child, key))
                return found;
    }
    // Items are skipped here because they are searched through their visual parent.
    for (QObject *child : root->children())
        if (!qobject_cast<QQuickItem *>(child))
            if (QQuickItem *found = find(child, key))
                return found;
    return nullptr;
}

QQuickWindow *QmlHarness::windowOf(QObject *root)
{
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        return window;
    if (auto *item = qobject_cast<QQuickItem *>(root))
        return item->window();
    return nullptr;
}

void QmlHarness::click(QQuickItem *item)
{
    // A failed QVERIFY returns from this function only; the calling test runs on.
    QVERIFY(item);
    QQuickWindow *window = item->window();
    QVERIFY(window);
    // An item of 100 by 40 is clicked at its own (50, 20), mapped to the scene.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void QmlHarness::saveShot(QObject *root, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELMO_QML_SHOTS");
    QQuickWindow *window = windowOf(root);
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    window->grabWindow().save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace velmo::test
