/*
 * Gives screens their settings, language and texts from the running application, with fallbacks
 * when there is none, and starts tasks nobody awaits.
 */
#include "screen_context.h"

#include "app/velmo_app.h"
#include "l10n/app_localizations.h"
#include "state/settings.h"

#include <QLoggingCategory>

#include <exception>

namespace velmo {

namespace {
Q_LOGGING_CATEGORY(lcScreens, "velmo.screens")

QCoro::Task<> runLogged(QCoro::Task<> task, const char *what)
{
    try {
        // An exception from the task resurfaces at this co_await; with no caller awaiting, the log
        // is where it shows.
        co_await task;
    } catch (const std::exception &error) {
        qCWarning(lcScreens, "%s failed: %s", what, error.what());
    }
}
} // namespace

void runDetached(QCoro::Task<> task, const char *what)
{
    // `what` is kept as a bare pointer until the task ends, so it should be a string literal.
    runLogged(std::move(task), what);
}

AppSettings *applicationSettings()
{
    VelmoApp *app = VelmoApp::instance();
    return app ? &app->settings() : nullptr;
}

QString interfaceLanguage(const AppSettings &settings)
{
    // Compared by address: other settings objects use their own stored locale, or "en" without
    // one.
    if (VelmoApp *app = VelmoApp::instance(); app && &app->settings() == &settings)
        return app->languageCode();
    const std::optional<QString> preference = settings.appLocale();
    return preference.value_or(QStringLiteral("en"));
}

const AppLocalizations &interfaceL10n(const AppSettings &settings)
{
    return lookupAppLocalizations(interfaceLanguage(settings));
}

QMetaObject::Connection onLanguageChanged(QObject *receiver, std::function<void()> onChange)
{
    VelmoApp *app = VelmoApp::instance();
    if (!app)
        return {};
    return QObject::connect(app, &VelmoApp::languageChanged, receiver, std::move(onChange));
}

} // namespace velmo
