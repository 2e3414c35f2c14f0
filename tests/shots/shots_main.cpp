// velmo-shots OUTDIR [scene...] [--themes light,dark] [--languages en,pt]
// Seeds an in-process local server (a verified account with converted sample articles), then runs
// every registered scene once per theme and language and writes <name>-<theme>-<language>.png.

#include "app/velmo_app.h"
#include "data/auth_api.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "pdf_samples.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "server_fixture.h"
#include "shot_stage.h"
#include "state/settings.h"
#include "theme/velmo_theme.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

// Runs the registered scenes against one in-process server and saves what they show as pictures.
// Scenes enter a shared map before main starts; main then seeds the account and calls each chosen
// scene between beginScene and endScene of a single stage. Qt's warnings, exceptions from scenes
// and failures of the stage all end in one list, which is emptied before each run and read after
// it; anything left there makes the exit code 1. The plugin is imported here because a statically
// linked QML module is otherwise not available to "import Velmo".
Q_IMPORT_QML_PLUGIN(VelmoPlugin)

namespace velmo::shots {

namespace {

// Scenes register from static objects in other source files, whose order of construction is not
// fixed. A static inside the function is built on first use, so the map exists whichever of them
// comes first. The map is sorted, so scenes run in the order of their names: references before
// search.
std::map<QString, SceneFunction> &scenes()
{
    static std::map<QString, SceneFunction> registry;
    return registry;
}

// Warnings and errors that QML prints while a scene runs, reported with the scene's name.
QStringList &recordedWarnings()
{
    static QStringList warnings;
    return warnings;
}

// Qt calls this for each message once main has installed it. What passes the filters is printed at
// once and also recorded, and a single recorded message is enough to mark the scene run as failed.
void recordMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The request log of the server and other chatter stay quiet; the offscreen platform's note
    // that it cannot size windows by hints is not the scene's fault.
    if (type == QtDebugMsg || type == QtInfoMsg || message.contains(QLatin1String("propagateSizeHints")))
        return;
    // QtPdf 6.4 posts the deletion of a file it never made when a PDF document gets its first
    // source: a harmless fault of the library, not of the PDF page.
    if (message == QLatin1String("QCoreApplication::postEvent: Unexpected null receiver"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    recordedWarnings().append(message);
}

// Blocks the caller but keeps events, timers and network answers flowing through a nested loop; a
// plain sleep would freeze the screens and the requests they wait for.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A single stage serves all runs. beginScene resets the session, the server address, the theme and
// the language; anything else a scene changes in the settings or the local store is still there
// for the next one.
class RealStage final : public Stage
{
public:
    RealStage(const QString &outDir, test::ServerFixture &server, QString email, QString password)
        : m_outDir(outDir)
        , m_server(server)
        , m_email(std::move(email))
        , m_password(std::move(password))
    {
        // Preferences go to a file in the temporary directory and secrets to a store in memory, so
        // a run does not touch the settings of an installed application. The steps build on each
        // other: the settings need the preferences, the app needs the settings and the store, and
        // the engine has to exist before the app can attach to it.
        m_prefs = QSettingsPreferencesStore::openFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_settings = velmo::waitFor(AppSettings::load(m_prefs, std::make_shared<MemorySecureStore>(),
                                               AppSettings::defaultAuthApiFactory()));
        velmo::waitFor(m_settings->setServerUrl(serverUrl()));
        m_store = std::make_shared<LocalStore>(m_dir.filePath(QStringLiteral("library")));
        m_app = std::make_unique<VelmoApp>(*m_settings, m_store);
        m_engine = std::make_unique<QQmlEngine>();
        // Lets the engine find QML modules that are built into the program's resources.
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_app->attachEngine(m_engine.get());
    }

    ~RealStage() override
    {
        // The shown objects go first, while their engine still exists, then the engine, and then
        // the app that was attached to it. The settings and the store that the app was built on
        // are members declared earlier, so they are destroyed after it.
        endScene();
        m_engine.reset();
        m_app.reset();
    }

    // Prepares a scene: signed out, the given theme and language, nothing on screen.
    void beginScene(const QString &theme, const QString &language)
    {
        m_theme = theme;
        m_language = language;
        velmo::waitFor(m_settings->clearSession());
        // A scene may have pointed the settings at another server, so the seeded one is set again
        // before every run.
        velmo::waitFor(m_settings->setServerUrl(serverUrl()));
        // Any name other than "dark" gives the light theme, while the pictures keep the name as it
        // was passed.
        m_settings->setAppTheme(theme == QLatin1String("dark") ? AppTheme::dark : AppTheme::light);
        m_settings->setAppLocale(language);
        pump(50);
    }

    // Deletes in the order of showing, so a framed item goes before its frame window. An object
    // that is already gone has a null pointer here, and deleting that does nothing. The final pump
    // delivers events still pending from the teardown; warnings they cause count for this scene,
    // because main reads the list afterwards.
    void endScene()
    {
        for (const QPointer<QObject> &object : m_shown)
            delete object.data();
        m_shown.clear();
        pump(50);
    }

    [[nodiscard]] QUrl serverUrl() const override { return QUrl(m_server.baseUrl()); }
    [[nodiscard]] QString email() const override { return m_email; }
    [[nodiscard]] QString password() const override { return m_password; }
    [[nodiscard]] AppSettings &settings() override { return *m_settings; }
    [[nodiscard]] VelmoApp &app() override { return *m_app; }
    [[nodiscard]] QQmlEngine &engine() override { return *m_engine; }

    void signIn() override
    {
        AuthApi api(serverUrl());
        const AuthTokens tokens = velmo::waitFor(api.login(m_email, m_password));
        // Stores the address and both tokens together; the session lasts until the next beginScene
        // clears it.
        velmo::waitFor(m_settings->setServer(serverUrl(), tokens.accessToken, tokens.refreshToken));
    }

    // Returns the object made from the scene's own QML, never the frame around it, so that a scene
    // can read its properties. When that QML fails to load, the errors are recorded and the answer
    // is null.
    QObject *show(const QByteArray &qml, QSize size, const QVariantMap &properties) override
    {
        QQmlComponent component(m_engine.get());
        // The address need not exist: it is the base for relative imports and the name that error
        // messages show.
        component.setData(qml, QUrl(QStringLiteral("qrc:/shots/Scene.qml")));
        QObject *object = component.createWithInitialProperties(properties);
        if (!object) {
            for (const QQmlError &error : component.errors())
                recordedWarnings().append(error.toString());
            return nullptr;
        }
        // Recorded before the frame is made, so endScene also destroys the object when the frame
        // fails.
        m_shown.append(object);
        auto *window = qobject_cast<QQuickWindow *>(object);
        // A document that is not a window itself gets a themed one around it.
        if (!window) {
            QQmlComponent frame(m_engine.get());
            frame.setData("import Velmo\nThemedWindow { }", QUrl(QStringLiteral("qrc:/shots/Frame.qml")));
            window = qobject_cast<QQuickWindow *>(frame.create());
            if (!window) {
                for (const QQmlError &error : frame.errors())
                    recordedWarnings().append(error.toString());
                return object;
            }
            m_shown.append(window);
            if (auto *item = qobject_cast<QQuickItem *>(object)) {
                // This places the item in the window but does not make the window its owner, which
                // is why both are listed in m_shown.
                item->setParentItem(window->contentItem());
                item->setSize(QSizeF(size));
            }
        }
        window->resize(size);
        // Equal minimum and maximum sizes ask the platform to keep the window at the size of the
        // picture.
        window->setMinimumSize(size);
        window->setMaximumSize(size);
        window->show();
        pump(100);
        return object;
    }

    void settle(int ms) override { pump(ms); }

    // Checks the condition before the deadline, so one that already holds costs no waiting, and
    // checks again about every 25 ms. A timeout is only answered with false, neither thrown nor
    // recorded, so a scene that cares has to look at the result.
    bool settleUntil(const std::function<bool()> &done, int timeoutMs) override
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            pump(25);
        }
        return true;
    }

    // Accepts a window or an item inside one. A null root, as show answers after a failure, ends
    // as a recorded warning instead of a crash.
    void shoot(QObject *root, const QString &name) override
    {
        QQuickWindow *window = qobject_cast<QQuickWindow *>(root);
        if (!window)
            if (auto *item = qobject_cast<QQuickItem *>(root))
                window = item->window();
        if (!window) {
            recordedWarnings().append(QStringLiteral("%1: nothing on screen to shoot").arg(name));
            return;
        }
        // For example, "search-empty" in the dark theme and Portuguese becomes
        // search-empty-dark-pt.png. Taking a name twice in one run overwrites the first picture.
        const QString path = QStringLiteral("%1/%2-%3-%4.png").arg(m_outDir, name, m_theme, m_language);
        if (!window->grabWindow().save(path))
            recordedWarnings().append(QStringLiteral("%1: could not write %2").arg(name, path));
        else
            ++m_written;
    }

    [[nodiscard]] int written() const { return m_written; }

private:
    QString m_outDir;
    test::ServerFixture &m_server;
    QString m_email;
    QString m_password;
    // Declared before the settings and the store that keep files in it, so the directory is
    // removed after they are gone.
    QTemporaryDir m_dir;
    std::shared_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<AppSettings> m_settings;
    std::shared_ptr<LocalStore> m_store;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    // Guarded pointers, because a scene or QML may destroy a shown object before endScene does.
    QList<QPointer<QObject>> m_shown;
    QString m_theme;
    QString m_language;
    int m_written = 0;
};

// A verified account with a name and a few converted articles.
void seed(test::ServerFixture &server, const QString &email, const QString &password)
{
    // Any failure in this function throws; main catches it and stops before the first scene, since
    // the scenes rely on this account.
    const test::HttpResult reg = server.send("POST", QStringLiteral("/auth/register"),
                                             Json{{"email", json::toStd(email)},
                                                  {"password", json::toStd(password)},
                                                  {"name", "Ana Silva"},
                                                  {"locale", "pt"},
                                                  {"accepted_terms", true}});
    if (reg.status != 201)
        throw std::runtime_error("registration failed: " + reg.body.toStdString());
    const test::HttpResult login = server.send("POST", QStringLiteral("/auth/login"),
                                               Json{{"email", json::toStd(email)}, {"password", json::toStd(password)}});
    if (login.status != 200)
        throw std::runtime_error("login failed: " + login.body.toStdString());
    const QString token = json::toQString(login.json()["access_token"].get<std::string>());

    // The first sample keeps its default values and the second replaces the visible ones, so the
    // two articles can be told apart. The references scene needs both of them.
    const QList<test::SamplePdf> samples = [] {
        test::SamplePdf first;
        test::SamplePdf second;
        second.title = QStringLiteral("Attention Spans and Scholarly Reading");
        second.authors = QStringLiteral("Daniel Costa and Elisa Rocha");
        second.header = QStringLiteral("Review of Information Practice, vol. 7, 2023");
        second.copyright = QStringLiteral("\u00A9 2023 The authors. https://doi.org/10.5555/rip.2023.07.");
        second.pages = 2;
        return QList<test::SamplePdf>{first, second};
    }();
    for (const test::SamplePdf &sample : samples) {
        const test::HttpResult upload = server.upload(token, test::makeArticlePdf(sample));
        if (upload.status != 201 && upload.status != 200)
            throw std::runtime_error("upload failed: " + upload.body.toStdString());
        // Waits for each conversion, so no scene meets an article that is still being processed.
        server.waitForConversion(token, json::toQString(upload.json()["id"].get<std::string>()));
    }
}

} // namespace

// Runs before main, through the static object that VELMO_SHOT_SCENE declares. The name is the key
// in the map, so a second scene with the same name would replace the first.
SceneRegistration::SceneRegistration(const char *name, SceneFunction function)
{
    scenes()[QString::fromUtf8(name)] = function;
}

} // namespace velmo::shots

// Exits with 2 when no output directory is given, with 1 when the directory, the seeding or a
// scene run fails, and with 0 otherwise.
int main(int argc, char *argv[])
{
    using namespace velmo::shots;
    // Both names are set before the application exists, so that any path Qt derives from them is
    // right from the start.
    QGuiApplication::setOrganizationName(QStringLiteral("Velmo"));
    QGuiApplication::setApplicationName(QStringLiteral("Velmo Shots"));
    QGuiApplication application(argc, argv);
    // The style has to be chosen before the first Qt Quick control is loaded; later calls have no
    // effect.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    velmo::VelmoTheme::loadFonts();
    // Without animations a picture shows the final state and not a frame on the way to it.
    velmo::VelmoTheme::instance()->setAnimationDuration(0);

    QStringList themes{QStringLiteral("light"), QStringLiteral("dark")};
    QStringList languages{QStringLiteral("en"), QStringLiteral("pt")};
    QString outDir;
    QStringList only;
    const QStringList args = QCoreApplication::arguments().mid(1);
    // The first plain word is the directory and later ones are scene names; an option also
    // consumes the word after it. So "out search --themes dark" renders only the search scene, in
    // the dark theme and both languages, into out.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--themes") && i + 1 < args.size())
            themes = args.at(++i).split(u',', Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--languages") && i + 1 < args.size())
            languages = args.at(++i).split(u',', Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--list")) {
            for (const auto &[name, function] : scenes())
                std::printf("%s\n", qPrintable(name));
            return 0;
        } else if (outDir.isEmpty())
            outDir = arg;
        else
            only.append(arg);
    }
    if (outDir.isEmpty()) {
        std::fprintf(stderr, "usage: velmo-shots OUTDIR [scene...] [--themes light,dark] [--languages en,pt] [--list]\n");
        return 2;
    }
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "velmo-shots: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    outDir = QDir(outDir).absolutePath();

    const QString email = QStringLiteral("ana.silva@example.org");
    const QString password = QStringLiteral("leitura-atenta-2026");
    // Installed before the server starts, so the filter also applies to what is logged while
    // seeding.
    qInstallMessageHandler(recordMessage);
    // Scenes show failed sign-ins in every theme and language: no lock-out for the seeded account.
    velmo::test::ServerFixture server([](velmo::server::ServerConfig &config) {
        config.loginAttempts = 1000000;
        config.loginAttemptsPerAddress = 1000000;
    });
    try {
        seed(server, email, password);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmo-shots: seeding the local server failed: %s\n", error.what());
        return 1;
    }

    recordedWarnings().clear();
    int failures = 0;
    int written = 0;
    {
        // The block ends the stage's life while the message handler is still installed and the
        // server still runs.
        RealStage stage(outDir, server, email, password);
        for (const auto &[name, function] : scenes()) {
            if (!only.isEmpty() && !only.contains(name))
                continue;
            for (const QString &theme : themes) {
                for (const QString &language : languages) {
                    // Cleared before beginScene, so messages from preparing a scene count for that
                    // scene and those of the previous run do not.
                    recordedWarnings().clear();
                    stage.beginScene(theme, language);
                    try {
                        function(stage);
                    } catch (const std::exception &error) {
                        // An exception ends only this run: it is recorded like a warning, endScene
                        // still cleans up, and the next run follows.
                        recordedWarnings().append(QString::fromUtf8(error.what()));
                    }
                    stage.endScene();
                    if (!recordedWarnings().isEmpty()) {
                        // Counts runs, not messages: a scene that warns in two themes and two
                        // languages adds four.
                        ++failures;
                        std::fprintf(stderr, "velmo-shots: scene %s (%s, %s) printed:\n  %s\n", qPrintable(name),
                                     qPrintable(theme), qPrintable(language),
                                     qPrintable(recordedWarnings().join(QStringLiteral("\n  "))));
                    }
                }
            }
        }
        written = stage.written();
    }
    qInstallMessageHandler(nullptr);
    std::printf("velmo-shots: %d picture(s) in %s%s\n", written, qPrintable(outDir),
                failures ? qPrintable(QStringLiteral(", %1 scene run(s) with warnings").arg(failures)) : "");
    return failures ? 1 : 0;
}
