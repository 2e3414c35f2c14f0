#pragma once

// Loads QML of the "Velmo" module offscreen and records every warning or error printed meanwhile,
// so that a test can fail on any of them (a broken binding, an unknown property, a missing type).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace velmo::test {

class QmlHarness
{
public:
    QmlHarness();
    ~QmlHarness();
    QmlHarness(const QmlHarness &) = delete;
    QmlHarness &operator=(const QmlHarness &) = delete;

    [[nodiscard]] QQmlEngine &engine() { return *m_engine; }

    // Creates the object of a QML document (a file of the module, "qrc:/Velmo/..."); null with the
    // component's errors recorded as warnings when it cannot be created.
    QObject *load(const QUrl &url);
    // The same for a document given as text (it may import Velmo and use any of its types).
    QObject *loadSource(const QByteArray &qml);

    // Warnings and errors printed since the harness was made (or since takeWarnings).
    [[nodiscard]] QStringList warnings() const;
    QStringList takeWarnings();

    // The first item under `root` (itself included) whose objectName is `key`.
    [[nodiscard]] static QQuickItem *find(QObject *root, const QString &key);
    // The window a loaded root is, or is shown in.
    [[nodiscard]] static QQuickWindow *windowOf(QObject *root);
    // Clicks an item in the middle, through the window, as a user would.
    static void click(QQuickItem *item);
    // Saves a picture of the window as <name>.png in the folder named by the environment variable
    // VELMO_QML_SHOTS, when it is set (for looking at what a test rendered).
    static void saveShot(QObject *root, const QString &name);

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QList<QPointer<QObject>> m_roots;
};

} // namespace velmo::test

// Fails the current test when any QML warning or error was printed.
#define VERIFY_NO_QML_WARNINGS(harness)                                                                 \
    do {                                                                                                \
        const QStringList qmlWarnings = (harness).takeWarnings();                                       \
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join(QLatin1Char('\n'))));               \
    } while (false)
