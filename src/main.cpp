// Velmo's entry point: prepares the settings and the one local store of the process, then shows the
// interface. The interface decides from the session whether the sign-in flow or the library shows.

#include "app/velmo_app.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "platform/keychain_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "state/settings.h"
#include "theme/velmo_theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelmoPlugin)

namespace {

// The first "velmo:" link among the arguments: the link the application was opened with.
QUrl initialLink(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i));
        if (url.scheme().compare(QLatin1String("velmo"), Qt::CaseInsensitive) == 0)
            return url;
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication::setOrganizationName(QStringLiteral("Velmo"));
    QGuiApplication::setApplicationName(QStringLiteral("Velmo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmo"));
    QGuiApplication application(argc, argv);
    // The Basic style is the one Velmo restyles; it renders fully on every platform.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QStringList families = velmo::VelmoTheme::loadFonts();
    if (!families.contains(velmo::VelmoTheme::fontFamily()))
        qDebug("velmo: the interface typeface %s is not available", qPrintable(velmo::VelmoTheme::fontFamily()));

    auto preferences = velmo::QSettingsPreferencesStore::openNative(QStringLiteral("Velmo"), QStringLiteral("Velmo"));
    auto secure = std::make_shared<velmo::KeychainSecureStore>();
    std::unique_ptr<velmo::AppSettings> settings =
        velmo::waitFor(velmo::AppSettings::load(preferences, secure, velmo::AppSettings::defaultAuthApiFactory()));

    // "<application-support>/library", the one local store of the process.
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    auto store = std::make_shared<velmo::LocalStore>(support + QStringLiteral("/library"));

    velmo::VelmoTheme theme(nullptr);
    velmo::VelmoApp root(*settings, store);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    root.attachEngine(&engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    root.start(initialLink(QCoreApplication::arguments()));
    const int code = QGuiApplication::exec();
    root.stop();
    return code;
}
