#pragma once

// `./velmo shots DIR` renders every built screen to PNG files for review, in light and dark and in
// English and Portuguese, against a seeded local server. Each area of screens adds its scenes in a
// file tests/shots/scenes_<area>.cpp:
//
//   VELMO_SHOT_SCENE(login)
//   {
//       QObject *root = stage.show("import Velmo\nLoginScreen { }", {420, 820});
//       stage.settle();
//       stage.shoot(root, "login-narrow");
//   }
//
// A scene runs once per theme and language; shoot() names the files <name>-<theme>-<lang>.png.

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QQmlEngine;

namespace velmo {
class AppSettings;
class LocalStore;
class VelmoApp;
} // namespace velmo

namespace velmo::shots {

class Stage
{
public:
    virtual ~Stage() = default;

    // The seeded local server: a verified account (email()/password()) with a few converted
    // sample articles, highlights, excerpts, a work and a collection.
    [[nodiscard]] virtual QUrl serverUrl() const = 0;
    [[nodiscard]] virtual QString email() const = 0;
    [[nodiscard]] virtual QString password() const = 0;

    // The application's settings (in-memory stores, pointing at the seeded server), its local
    // store and its root. Each scene starts signed out, with the scene's theme and language set.
    [[nodiscard]] virtual AppSettings &settings() = 0;
    [[nodiscard]] virtual VelmoApp &app() = 0;
    [[nodiscard]] virtual QQmlEngine &engine() = 0;
    // Stores a session of the seeded account (signs in over HTTP).
    virtual void signIn() = 0;

    // Creates the QML document `qml` (it imports what it needs, e.g. "import Velmo") with the given
    // initial properties and shows it in a window of `size` (a document that is a Window is shown
    // as it is, resized). Everything shown is destroyed when the scene ends.
    virtual QObject *show(const QByteArray &qml, QSize size = {1280, 820}, const QVariantMap &properties = {}) = 0;
    // Runs the event loop for `ms` milliseconds (animations, loads, answers of the server).
    virtual void settle(int ms = 500) = 0;
    // Runs the event loop until `done` answers true or `timeoutMs` passes; answers `done()`.
    virtual bool settleUntil(const std::function<bool()> &done, int timeoutMs = 10000) = 0;
    // Saves the window showing `root` as <name>-<theme>-<lang>.png.
    virtual void shoot(QObject *root, const QString &name) = 0;
};

using SceneFunction = void (*)(Stage &stage);

struct SceneRegistration
{
    SceneRegistration(const char *name, SceneFunction function);
};

} // namespace velmo::shots

#define VELMO_SHOT_SCENE(name)                                                                          \
    static void velmoShotScene_##name(::velmo::shots::Stage &stage);                                  \
    static const ::velmo::shots::SceneRegistration velmoShotRegistration_##name(#name,                 \
                                                                                 &velmoShotScene_##name); \
    static void velmoShotScene_##name(::velmo::shots::Stage &stage)
