// Measures of one converted paper against its truth (tools/corpus/README.md defines each one).
#pragma once

#include "data/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmo::corpus {

struct Block
{
    QString type;
    QString text;
    int level = 0; // 0: none
    int page = 0;
};

[[nodiscard]] QList<Block> blocksOf(const Json &content);

// Words as compared: runs of letters and digits that hold a letter, folded to lower case, accents
// composed (NFC).
[[nodiscard]] QStringList words(const QString &text);
// Headings and titles as compared: composed (NFC), without numbering, punctuation, spaces and case.
[[nodiscard]] QString folded(QString text);

// The share of `reference`'s items (with repeats) found in `candidate`; 1 for an empty reference.
[[nodiscard]] double recall(const QStringList &reference, const QStringList &candidate);

[[nodiscard]] bool isMedia(const QString &type);
[[nodiscard]] bool isProse(const QString &type);

// The counters below give the indices of the blocks they count (`--explain` prints them).

// A prose block ending without terminal punctuation whose next block (figures, tables, equations,
// captions and footnotes skipped) is prose starting with a lower-case letter.
[[nodiscard]] QList<qsizetype> brokenJoints(const QList<Block> &blocks);
// Characters U+0000-U+001F and U+007F-U+009F in any block's text.
[[nodiscard]] int controlCharacters(const QList<Block> &blocks);
// Blocks among the first or last two of their page that are a page number, or short and repeated
// (digits aside) in that place on three pages or more: running heads and footers.
[[nodiscard]] QList<qsizetype> furnitureBlocks(const QList<Block> &blocks);
// Blocks outside media whose text is 1 to 3 characters long.
[[nodiscard]] QList<qsizetype> fragments(const QList<Block> &blocks);

struct HeadingScore
{
    int truth = 0;
    int found = 0;      // true headings emitted as headings
    int emitted = 0;    // headings emitted, the title's aside (precision: found / emitted)
    int levelsAgree = 0; // found headings at the true level (both counted from their top level)
};
[[nodiscard]] HeadingScore scoreHeadings(const QList<Block> &blocks, const QStringList &truth,
                                         const QList<int> &levels, const QString &title);

struct ItemScore
{
    int truth = 0;
    int found = 0;
    int emitted = 0;
};
// Items of the truth (code chunks, footnotes) found whole: one block of `type` holds at least
// 80 % of the item's words. Items without words are left out.
[[nodiscard]] ItemScore scoreItems(const QList<Block> &blocks, const QString &type, const QStringList &truth);

// Display equations: the truth gives, per display, the last three words of the text before it;
// a run of equation blocks is keyed the same way. A key's displays count as found whole when as
// many equation blocks follow that text as the source has displays there.
[[nodiscard]] ItemScore scoreEquations(const QList<Block> &blocks, const QStringList &keys);
[[nodiscard]] QString keyBefore(const QStringList &wordsSoFar);

struct OrderScore
{
    int anchors = 0;  // once-only words of the source
    int compared = 0; // of those, the ones found exactly once in the conversion
    int inOrder = 0;  // the longest run of them in the source's order
};
[[nodiscard]] OrderScore scoreOrder(const QStringList &anchors, const QStringList &converted);

} // namespace velmo::corpus

namespace velmo::corpus {

// The reference list and the citations linked to it, from the content's "references" and the
// blocks' "links". A link is right when its marker names each entry it leads to: the entry's
// printed label among the marker's numbers and labels ("[3-5]" names 3, 4 and 5), else the
// entry's first author and year in the marker's text.
struct ReferenceScore
{
    int entries = 0;
    int linkedRefs = 0; // entries named by the links, with repeats
    int rightRefs = 0;
};
[[nodiscard]] ReferenceScore scoreReferences(const Json &content);

} // namespace velmo::corpus

namespace velmo::corpus {

// The parsed entries' fields against the truth's entries (authors in order, title, year, DOI):
// each true entry is matched to a parsed one by its title, else by first author and year; a field
// right is a true positive, a field wrong counts against both, one missing against recall. Parsed
// entries matched to none are not judged (the truth need not hold the whole list).
struct EntryScore
{
    int truePositives = 0;
    int falsePositives = 0;
    int falseNegatives = 0;
};
[[nodiscard]] EntryScore scoreEntries(const Json &content, const Json &truthEntries);

} // namespace velmo::corpus
