#pragma once

// Words of the pivot language that come through an Apertium route untranslated (the first stage
// made a form the second does not know: Catalan "autocorrelació", Spanish "permutación") are put
// into Portuguese after the engine: by a short table of words the pivot's suffix rules cannot reach,
// then by those rules ("-ció" -> "-ção", "-ància" -> "-ância", "-ant" -> "-ando"), a rule's word
// being taken only when it is a Portuguese word (Debian's Brazilian and Portuguese word lists) or
// the ending is one no Portuguese word has. Words that are Portuguese already, placeholders and
// anything else stay as they are.

#include <QString>

#include <QStringList>

#include <string>
#include <vector>

namespace velmo::server {

class PostEditor
{
public:
    // `pivot`: "spanish", "catalan" or "galician" (a route's name); `wordLists`: files of Portuguese
    // words, one per line. Without a readable list only the table applies.
    PostEditor(const QString &pivot, const QStringList &wordLists);

    [[nodiscard]] QString edit(const QString &text) const;
    [[nodiscard]] bool isPortuguese(const QString &lowerWord) const;

    // Debian's Brazilian and European Portuguese word lists.
    [[nodiscard]] static QStringList systemWordLists();

private:
    [[nodiscard]] QString editWord(const QString &word) const;

    QString m_pivot;
    std::vector<std::string> m_words; // sorted, lower case, UTF-8
};

} // namespace velmo::server
