// Velmo's entry point. One Velmo runs per user: a launch while another runs hands its files and
// links to that one and exits. The one instance keeps the files it is given in its inbox (the
// library imports them once someone is signed in), prepares the settings and the one local store
// of the process, and shows the interface, which decides from the session whether the sign-in
// flow or the library shows.

#include "app/velmo_app.h"
#include "app/window_placement.h"
#include "incoming/file_drop.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "platform/incoming_host.h"
#include "platform/keychain_secure_store.h"
#include "platform/launch_arguments.h"
#include "platform/single_instance.h"
#include "platform/qsettings_preferences_store.h"
#include "state/settings.h"
#include "theme/velmo_theme.h"
#include "velmo_version.h"

#include <QDir>
#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelmoPlugin)

namespace {

// Brings the window to the front when another launch handed something over.
void raise(QQuickWindow *window)
{
    if (!window)
        return;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace

int main(int argc, char *argv[])
{
    // --help and --version answer at once, without a display or a running instance.
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    switch (velmo::launchInfoRequested(rawArguments)) {
    case velmo::LaunchInfo::help:
        std::fputs(qPrintable(velmo::launchUsage()), stdout);
        return 0;
    case velmo::LaunchInfo::version:
        std::fputs(qPrintable(velmo::launchVersionLine() + QLatin1Char('\n')), stdout);
        return 0;
    case velmo::LaunchInfo::none:
        break;
    }

    QApplication::setOrganizationName(QStringLiteral("Velmo"));
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmo"));
    QApplication::setDesktopFileName(QStringLiteral("velmo"));
    QApplication::setApplicationVersion(QString::fromLatin1(velmo::velmoVersionText));
    // A QApplication, so that the file dialogs can be Qt's widget dialog where the desktop offers
    // none of its own.
    QApplication application(argc, argv);
    // The Basic style is the one Velmo restyles; it renders fully on every platform.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Velmo/icons/velmo-256.png")));

    // Files and links this launch was given; paths are made absolute here, where they were meant.
    const velmo::LaunchRequest launch =
        velmo::parseLaunchArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
    velmo::SingleInstance instance(velmo::SingleInstance::defaultServerName());
    switch (instance.claim(launch.toArguments())) {
    case velmo::SingleInstance::Claim::forwarded:
        return 0;
    case velmo::SingleInstance::Claim::unanswered:
        qWarning("Velmo is already running but does not answer; try again in a moment.");
        return 1;
    case velmo::SingleInstance::Claim::primary:
    case velmo::SingleInstance::Claim::standalone:
        break;
    }

    // The native host of received files: they wait in "<application-support>/inbox" until a
    // library takes them, across restarts and sign-ins. Later launches may hand over more while
    // this one is still starting (loading the settings runs the event loop): their links wait
    // for the root.
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    velmo::IncomingHost incoming(support + QStringLiteral("/inbox"));
    // The user hears what became of them once the window shows.
    const velmo::FileDrop::Tally launchFiles = velmo::FileDrop::receive(launch.files);
    QList<QUrl> waitingLinks = launch.links;
    velmo::VelmoApp *linkTarget = nullptr;
    QQuickWindow *window = nullptr;
    QObject::connect(&instance, &velmo::SingleInstance::received, &application, [&](const QStringList &arguments) {
        const velmo::LaunchRequest forwarded = velmo::parseLaunchArguments(arguments, QDir::currentPath());
        velmo::FileDrop::receiveAndAnnounce(forwarded.files);
        velmo::routeLaunch(velmo::LaunchRequest{{}, forwarded.links}, incoming, [&](const QUrl &link) {
            if (linkTarget)
                linkTarget->handleDeepLink(link);
            else
                waitingLinks.append(link);
        });
        raise(window);
    });

    const QStringList families = velmo::VelmoTheme::loadFonts();
    if (!families.contains(velmo::VelmoTheme::fontFamily()))
        qDebug("velmo: the interface typeface %s is not available", qPrintable(velmo::VelmoTheme::fontFamily()));

    auto preferences = velmo::QSettingsPreferencesStore::openNative(QStringLiteral("Velmo"), QStringLiteral("Velmo"));
    auto secure = std::make_shared<velmo::KeychainSecureStore>();
    std::unique_ptr<velmo::AppSettings> settings =
        velmo::waitFor(velmo::AppSettings::load(preferences, secure, velmo::AppSettings::defaultAuthApiFactory()));

    // "<application-support>/library", the one local store of the process.
    auto store = std::make_shared<velmo::LocalStore>(support + QStringLiteral("/library"));

    velmo::VelmoTheme theme(nullptr);
    velmo::VelmoApp root(*settings, store);

    // The window opens where it was last closed (fitted to today's screens), hidden until placed.
    velmo::WindowPlacement &placement = *velmo::WindowPlacement::instance();
    placement.restore(preferences);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    root.attachEngine(&engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    // The first link is the one the application was opened with; the others of this launch, and
    // those handed over meanwhile, follow as later links.
    window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    placement.show(window);
    velmo::FileDrop::announce(launchFiles);
    root.start(waitingLinks.isEmpty() ? QUrl() : waitingLinks.takeFirst());
    linkTarget = &root;
    for (const QUrl &link : std::as_const(waitingLinks))
        root.handleDeepLink(link);
    waitingLinks.clear();

    const int code = QApplication::exec();
    placement.save();
    velmo::waitFor(preferences->flush());
    // A launch from now on starts a new instance instead of handing over to this closing one.
    instance.close();
    linkTarget = nullptr;
    window = nullptr;
    root.stop();
    return code;
}
