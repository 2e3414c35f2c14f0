#pragma once

#include <QString>

namespace velmo {

// The name of the no-journal bucket of the source filter, for a language code ("en", "pt").
[[nodiscard]] QString noJournalLabel(const QString &languageCode);

} // namespace velmo
