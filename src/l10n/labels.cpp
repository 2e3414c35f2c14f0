#include "l10n/labels.h"

namespace velmo {

QString noJournalLabel(const QString &languageCode)
{
    return languageCode == QLatin1String("pt") ? QStringLiteral("Sem revista") : QStringLiteral("No journal");
}

} // namespace velmo
