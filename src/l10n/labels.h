#pragma once

// Labels shared by several screens.

#include <QString>

namespace velmo {

class AppLocalizations;
enum class ReadingState;

// The name of the no-journal bucket of the source filter, for a language code ("en", "pt"); any
// other code gets the English name.
[[nodiscard]] QString noJournalLabel(const QString &languageCode);

// The label of a reading state in the catalogue's language.
[[nodiscard]] QString readingStateLabel(ReadingState state, const AppLocalizations &l10n);

} // namespace velmo
