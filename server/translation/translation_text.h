#pragma once

// Text work around a translation: cutting a block into sentences, guessing an article's language,
// and assembling a block's translated text with its sentence alignment. All offsets are UTF-16
// code units, half-open.

#include "data/json.h"
#include "reading/content.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmo::server {

struct TextRange
{
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// The sentences of `text`, in order, covering it without gaps: each range runs to the start of the
// next (trailing white space belongs to the sentence before it). Abbreviations such as "e.g.",
// "Fig. 2", "et al." and initials, and decimal numbers, stay inside their sentence. Empty text has
// no sentences.
[[nodiscard]] QList<TextRange> splitSentences(const QString &text);

// The part of a sentence sent to an engine: the range without leading and trailing white space.
[[nodiscard]] TextRange trimmedRange(const QString &text, TextRange range);

// Whether a piece of text has anything to translate (at least one letter).
[[nodiscard]] bool needsTranslation(const QString &text);

// A cheap guess of the language of a text from counts of frequent short words: "en", "pt", "es",
// "fr", "de", "it", or none when too little text or no clear winner.
[[nodiscard]] std::optional<QString> detectLanguage(const QString &text);

// One block to translate: its text and its sentences.
// A piece with its protected spans replaced by placeholders, and what they stood for
// (protected_spans.h).
struct MaskedPiece
{
    QString text;
    QStringList originals;
};

struct BlockSentences
{
    QString text;
    QList<TextRange> sentences;
    // The pieces sent to the engine, one per sentence that needs translation, in order.
    QStringList pieces() const;
    // The same pieces with their protected spans as placeholders (see protected_spans.h); empty
    // when nothing was protected.
    QList<MaskedPiece> masked;
    // Code and reference entries: copied as they are, never sent.
    bool copyOnly = false;
};

[[nodiscard]] BlockSentences sentencesOf(const QString &text);

// A translated block: its text and its segments [original start, original end, translated start,
// translated end].
struct AlignedBlock
{
    QString text;
    QList<std::array<qsizetype, 4>> segments;
};

// Puts a block together from the translations of its pieces (one per `pieces()` entry): every
// sentence keeps its leading and trailing white space around its translation, sentences with nothing
// to translate are copied as they are. Throws std::invalid_argument when the count differs.
[[nodiscard]] AlignedBlock assembleBlock(const BlockSentences &block, const QStringList &translations);

// One block entry of a translation file: {"text", "sentences"}; none gives a null text.
[[nodiscard]] Json alignedBlockJson(const std::optional<AlignedBlock> &block);

// An article cut up for translation: its title and every block that has something to translate
// (media blocks and blocks without letters are none), with the guessed language.
struct PreparedArticle
{
    std::optional<BlockSentences> title;
    QList<std::optional<BlockSentences>> blocks; // one per content block
    std::optional<QString> language;
    qint64 chars = 0; // characters sent to the engine

    // What goes to the engine: the title's pieces first (when there is a title), then one batch per
    // block that has something to translate.
    [[nodiscard]] QList<QStringList> batches() const;
};

// `names`: the names of the article's record (authors, publisher, journal), kept untranslated.
[[nodiscard]] PreparedArticle prepareArticle(const ArticleContent &content, const QStringList &names = {});

// The translation file: {"title", "converted_at", "blocks": [...]} with one entry per content block,
// from the engine's answers to batches(). Throws std::invalid_argument when the answers do not fit.
[[nodiscard]] Json translationJson(
    const PreparedArticle &article, const QList<QStringList> &translations, std::optional<qint64> convertedAt);

} // namespace velmo::server
