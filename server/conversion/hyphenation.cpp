/*
 * Decides, wherever one line of text follows another, whether a hyphen at the break stays. Word
 * counts are gathered first from whole lines, and joinLines then compares how often the joined and
 * the hyphenated form occur. Both sides strip punctuation and ignore case, so "(Time-" can match
 * "time".
 */
#include "conversion/hyphenation.h"

#include <QStringList>

namespace velmo::server::conversion {

namespace {

// A word's letters (and the hyphens inside it), without the punctuation around it.
QString bareWord(const QString &token)
{
    qsizetype from = 0;
    qsizetype to = token.size();
    while (from < to && !token.at(from).isLetter())
        ++from;
    while (to > from && !token.at(to - 1).isLetter())
        --to;
    return token.mid(from, to - from);
}

} // namespace

Vocabulary::Vocabulary(const QList<QList<Line>> &pages)
{
    for (const QList<Line> &lines : pages)
        for (const Line &line : lines)
            addText(line.text, line.text.endsWith(u'-'));
}

void Vocabulary::addText(const QString &text, bool lastWordCut)
{
    QStringList tokens = text.split(u' ', Qt::SkipEmptyParts);
    // Half a word counted here would pass for a word of its own and could sway the tie rule in
    // joinLines.
    if (lastWordCut && !tokens.isEmpty())
        tokens.removeLast();
    for (const QString &token : std::as_const(tokens)) {
        const QString word = bareWord(token);
        if (!word.isEmpty())
            ++words_[word.toLower()];
    }
}

QString joinLines(const QString &text, const QString &next, const Vocabulary &vocabulary)
{
    // The size test comes first so that a lone "-" never reads before the start of the text.
    const bool cut = text.size() > 1 && text.endsWith(u'-') && text.at(text.size() - 2).isLetter() && !next.isEmpty()
        && next.front().isLetter();
    if (!cut)
        return text + u' ' + next;
    // For "a time-" headStart is 2 and the length 7 - 1 - 2 = 4, giving "time"; without a space,
    // lastIndexOf's -1 makes it 0.
    const qsizetype headStart = text.lastIndexOf(u' ') + 1;
    const QString head = bareWord(text.mid(headStart, text.size() - 1 - headStart));
    const QString tail = bareWord(next.section(u' ', 0, 0));
    const QString lastPart = head.section(u'-', -1);
    const QString firstPart = tail.section(u'-', 0, 0);
    const int joined = vocabulary.count(head + tail);
    const int hyphenated = vocabulary.count(head + u'-' + tail);
    // Equal counts, often 0 and 0, land in the else branch, where a first part under three
    // letters, such as "ed", never keeps the hyphen.
    bool join = false;
    if (joined != hyphenated)
        join = joined > hyphenated;
    else
        join = next.front().isLower()
            && !(vocabulary.count(lastPart) > 0 && vocabulary.count(firstPart) > 0 && firstPart.size() >= 3);
    return join ? text.chopped(1) + next : text + next;
}

} // namespace velmo::server::conversion
