#pragma once

// A translation of an article aligned sentence by sentence with the original: it yields the
// translated copy of the content and converts offsets and anchors between the two texts, so that
// positions, highlights and excerpts are always stored against the original.

#include "data/annotations.h"
#include "reading/content.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// One aligned sentence of a block: [originalStart, originalEnd) of the original text and
// [translatedStart, translatedEnd) of its translation.
struct AlignedSentence
{
    qint64 originalStart = 0;
    qint64 originalEnd = 0;
    qint64 translatedStart = 0;
    qint64 translatedEnd = 0;

    friend bool operator==(const AlignedSentence &, const AlignedSentence &) = default;
};

// A code unit that is a Unicode letter, a Unicode number or the hyphen-minus.
[[nodiscard]] bool isWordCharacter(QChar c);

// Moves an anchor start at `i` back to the start of the word it is inside, then forward over
// white space. Out-of-range or empty text: `i` clamped to [0, length].
[[nodiscard]] qint64 snapStart(const QString &text, qint64 i);
// Moves an anchor end at `i` forward to the end of the word it is inside, then back over white
// space. Out-of-range or empty text: `i` clamped to [0, length].
[[nodiscard]] qint64 snapEnd(const QString &text, qint64 i);

class ArticleTranslation
{
public:
    enum class Direction { toTranslation, toOriginal };

    std::optional<QString> title;
    std::optional<qint64> convertedAt; // the conversion the translation was made from
    QList<std::optional<QString>> texts; // per block; none keeps the original text
    QList<QList<AlignedSentence>> sentences; // per block, in text order

    // Strict: any deviation from the file's shape throws DecodeError.
    [[nodiscard]] static ArticleTranslation fromJson(const Json &json);
    // Parses the bytes of a translation file; malformed JSON or a wrong shape throws DecodeError.
    [[nodiscard]] static ArticleTranslation parse(const QByteArray &bytes);

    // Whether this translation was made from the conversion whose time is `downloadedConvertedAt`;
    // a translation of another conversion is stale and must not be used.
    [[nodiscard]] bool matchesConversion(std::optional<qint64> downloadedConvertedAt) const
    {
        return convertedAt == downloadedConvertedAt;
    }

    // The translated copy of `original`: same blocks in the same order, with the text of every block
    // that has a translated text replaced (weights and everything else kept).
    [[nodiscard]] ArticleContent apply(const ArticleContent &original) const;

    // Maps an offset of block `block` across the alignment, proportionally inside its sentence.
    // `isEnd` tells an end offset (which belongs to the sentence it closes) from a start offset.
    [[nodiscard]] qint64 convert(qint64 block, qint64 offset, bool isEnd, Direction direction) const;

    [[nodiscard]] qint64 toTranslatedOffset(qint64 block, qint64 offset) const;
    [[nodiscard]] qint64 toOriginalOffset(qint64 block, qint64 offset) const;

    // An anchor on the original mapped onto the translation, widened to whole words.
    [[nodiscard]] Anchor toTranslated(const Anchor &anchor) const;
    // An anchor on the translation mapped back onto `original`: widened to whole words, or with
    // `wholeSentences` to the whole original sentences it touches (without trailing white space).
    [[nodiscard]] Anchor toOriginal(const Anchor &anchor, const ArticleContent &original, bool wholeSentences) const;

    // The sentence of block `block` holding an original offset (a start or an end); none when the
    // block has no alignment.
    [[nodiscard]] std::optional<AlignedSentence> sentenceAt(qint64 block, qint64 offset, bool isEnd) const;

    friend bool operator==(const ArticleTranslation &, const ArticleTranslation &) = default;
};

} // namespace velmo
