#pragma once

// What the view models of the account screens take from the running application: its settings,
// the language the interface shows, and a signal when that language changes. Tests that build a
// view model on their own settings (without an application root) get the language of the stored
// preference, English by default.

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

namespace velmo {

class AppLocalizations;
class AppSettings;

// The settings of the application root (VelmoApp), or null when none was made.
[[nodiscard]] AppSettings *applicationSettings();

// "en" or "pt": the language of the interface right now.
[[nodiscard]] QString interfaceLanguage(const AppSettings &settings);
// The catalogue of that language.
[[nodiscard]] const AppLocalizations &interfaceL10n(const AppSettings &settings);

// Calls `onChange` on `receiver` whenever the interface language changes (through the application
// root); answers the connection, invalid when there is no root.
QMetaObject::Connection onLanguageChanged(QObject *receiver, std::function<void()> onChange);

// Runs an operation a view started without waiting for it; an error it ends with is logged with
// `what`. The operation must guard its own object after each wait.
void runDetached(QCoro::Task<> task, const char *what);

} // namespace velmo
