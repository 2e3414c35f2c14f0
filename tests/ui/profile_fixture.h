#pragma once

// Real settings for the profile-area tests: a preferences file in a temporary directory and an
// in-memory secure store, English unless a test changes the language.

#include "data/wait.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "state/settings.h"

#include <QTemporaryDir>

#include <memory>

namespace velmo::test {

struct SettingsFixture
{
    SettingsFixture()
    {
        auto prefs = QSettingsPreferencesStore::openFile(dir.filePath(QStringLiteral("prefs.ini")));
        settings = velmo::waitFor(
            AppSettings::load(prefs, std::make_shared<MemorySecureStore>(), AppSettings::defaultAuthApiFactory()));
        settings->setAppLocale(QStringLiteral("en"));
    }

    // Stores a session on `server` with `token` (no refresh token).
    void signIn(const QUrl &server, const QString &token) { velmo::waitFor(settings->setServer(server, token)); }

    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
};

} // namespace velmo::test
