/*
 * Answers labels from the process-wide catalogues; a code other than "pt" becomes "en" first,
 * because lookupAppLocalizations throws for unsupported languages.
 */
#include "l10n/labels.h"

#include "l10n/app_localizations.h"

namespace velmo {

QString noJournalLabel(const QString &languageCode)
{
    return lookupAppLocalizations(languageCode == QLatin1String("pt") ? QStringLiteral("pt") : QStringLiteral("en"))
        .noJournal();
}

QString readingStateLabel(ReadingState state, const AppLocalizations &l10n)
{
    return l10n.readingStateLabel(state);
}

} // namespace velmo
