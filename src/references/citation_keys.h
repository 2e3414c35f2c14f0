#pragma once

// Citation keys for LaTeX and pandoc writers: the first author's family name, the year and the first
// significant word of the title ("zeileis2005zoo"), folded to ASCII letters and digits, with "a",
// "b", ... after the year when several records of a library would share one. Keys are given over
// the whole library in a stable order, so an export of any part of it uses the same keys.

#include "data/json.h"
#include "data/local_library.h"

#include <QHash>

#include <QList>
#include <QString>

namespace velmo {

// The key of one record before duplicates are told apart; "untitled" parts fall back to "anon",
// "nd" (no date) and nothing.
[[nodiscard]] QString baseCitationKey(const Json &csl);

struct KeyedRecord
{
    QString id;    // the article's id
    qint64 order = 0; // when it entered the library: earlier records keep the plain key
    Json csl;
};

// The keys of every record, in the order given, unique among them.
[[nodiscard]] QStringList citationKeys(const QList<KeyedRecord> &library);

// The keys of every article of a library, by article id.
[[nodiscard]] QHash<QString, QString> citationKeysOf(const LocalLibrary &library);

// ASCII letters and digits only, accents dropped ("Müller-Łukasz" -> "MullerLukasz").
[[nodiscard]] QString asciiFold(const QString &text);

} // namespace velmo
