#pragma once

// Scores of machine translation against reference translations, with sacreBLEU's definitions:
// corpus BLEU (13a tokenisation, up to 4-grams, brevity penalty, "exp" smoothing of empty orders)
// and chrF (character n-grams up to 6 without white space, beta 2: precision and recall averaged
// over the orders present, then their F-score). Plus counts of words the output left in English or in a
// neighbouring language, read from Debian's word lists.

#include <QSet>
#include <QString>
#include <QStringList>

namespace velmo::bench {

[[nodiscard]] double corpusBleu(const QStringList &hypotheses, const QStringList &references);
[[nodiscard]] double corpusChrF(const QStringList &hypotheses, const QStringList &references);

// The words of a text: runs of letters, lower case.
[[nodiscard]] QStringList wordsOf(const QString &text);

// A word list of /usr/share/dict, lower case; empty when the list is not installed.
[[nodiscard]] QSet<QString> wordList(const QString &name);

struct LeftoverWords
{
    int english = 0; // English words of the source in the output that are not Portuguese
    int foreign = 0; // Spanish, Catalan or Galician words in the output that are neither Portuguese nor in the source
};

// Words the reference has too (names it keeps) are never counted.
[[nodiscard]] LeftoverWords leftoverWords(const QString &source, const QString &output, const QString &reference);

} // namespace velmo::bench
