#pragma once

// Line-end hyphens: a word hyphenated where its line ends ("process-" + "ing") is joined again,
// while a compound that keeps its hyphen ("time-" + "dependent") stays one, decided by the
// document's own vocabulary: the form it uses elsewhere.

#include "conversion/page_text.h"

#include <QHash>
#include <QString>

namespace velmo::server::conversion {

class Vocabulary
{
public:
    Vocabulary() = default;
    // The words of the pages' lines, folded to lower case, a line's last word left out when it
    // ends in a hyphen (it is half a word).
    explicit Vocabulary(const QList<QList<Line>> &pages);
    void addText(const QString &text, bool lastWordCut);
    [[nodiscard]] int count(const QString &word) const { return words_.value(word.toLower()); }

private:
    QHash<QString, int> words_;
};

// `next` line appended to `text`: after a space, or, when `text` ends in a hyphen after a letter
// and `next` starts with a letter, as the vocabulary has the word: joined ("processing"), or
// hyphenated ("time-dependent"). A form the document never uses elsewhere is joined when it
// goes on in lower case, unless both halves are words of the document on their own.
[[nodiscard]] QString joinLines(const QString &text, const QString &next, const Vocabulary &vocabulary);

} // namespace velmo::server::conversion
