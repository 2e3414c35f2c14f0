/*
 * Cuts an article into sentence-sized pieces for a translation engine and builds the translation
 * file from the answers. prepareArticle() splits the title and the blocks, hides protected spans
 * behind placeholders, counts characters and guesses the language; batches() lists what goes to
 * the engine; translationJson() takes the answers and rebuilds the text with its alignment.
 * Batches carry no identifiers, so both ends agree only because they walk the same PreparedArticle
 * in the same order with the same tests. Counts that disagree end in std::invalid_argument.
 */
#include "translation/translation_text.h"

#include "translation/protected_spans.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <stdexcept>

namespace velmo::server {

namespace {

// Words that end with a full stop without ending the sentence (compared in lower case, without it).
const QSet<QString> &abbreviations()
{
    // Built at the first call and shared afterwards. An entry must be lower case and lack its last
    // stop, since the lookup compares words in that form: "Fig" or "e.g." as an entry would not be
    // found.
    static const QSet<QString> words = {
        QStringLiteral("e.g"),
        QStringLiteral("i.e"),
        QStringLiteral("al"),
        QStringLiteral("fig"),
        QStringLiteral("figs"),
        QStringLiteral("eq"),
        QStringLiteral("eqs"),
        QStringLiteral("ref"),
        QStringLiteral("refs"),
        QStringLiteral("tab"),
        QStringLiteral("sec"),
        QStringLiteral("secs"),
        QStringLiteral("vs"),
        QStringLiteral("cf"),
        QStringLiteral("approx"),
        QStringLiteral("no"),
        QStringLiteral("nos"),
        QStringLiteral("vol"),
        QStringLiteral("vols"),
        QStringLiteral("pp"),
        QStringLiteral("p"),
        QStringLiteral("dr"),
        QStringLiteral("mr"),
        QStringLiteral("mrs"),
        QStringLiteral("ms"),
        QStringLiteral("prof"),
        QStringLiteral("st"),
        QStringLiteral("jr"),
        QStringLiteral("sr"),
        QStringLiteral("ch"),
        QStringLiteral("chap"),
        QStringLiteral("eds"),
        QStringLiteral("ed"),
        QStringLiteral("resp"),
        QStringLiteral("viz"),
        QStringLiteral("ca"),
        QStringLiteral("inc"),
        QStringLiteral("ltd"),
        QStringLiteral("co"),
        QStringLiteral("dept"),
        QStringLiteral("univ"),
        QStringLiteral("est"),
        QStringLiteral("min"),
        QStringLiteral("max"),
        QStringLiteral("tbl"),
        QStringLiteral("app"),
        QStringLiteral("eqn"),
        QStringLiteral("var"),
    };
    return words;
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

// Whether the sentence [start, end) ends with an abbreviation or an initial, so that the next one
// continues it.
bool endsWithAbbreviation(const QString &text, qsizetype start, qsizetype end)
{
    qsizetype e = end;
    // Ranges keep their trailing white space, so the stop is looked for in front of it: "see Fig.
    // " is judged by the stop after "Fig".
    while (e > start && isSpace(text[e - 1]))
        --e;
    if (e <= start || text[e - 1] != u'.')
        return false;
    const qsizetype dot = e - 1;
    // Walks back over letters, and over an inner stop when a letter stands before it: "(e.g."
    // gives "e.g" and halts at the bracket.
    qsizetype b = dot;
    // The word before the stop may itself hold stops ("e.g", "i.e").
    while (b > start && (text[b - 1].isLetter() || (text[b - 1] == u'.' && b - 1 > start && text[b - 2].isLetter())))
        --b;
    // No word stands directly before the stop, as in "in 1998.", so the stop does end the
    // sentence.
    if (b == dot)
        return false;
    const QString word = text.mid(b, dot - b);
    if (abbreviations().contains(word.toLower()))
        return true;
    // A single capital letter is an initial ("J. Smith"), and so are runs like "A.B".
    if (word.size() == 1 && word[0].isUpper())
        return true;
    // Two initials without a space: "J.A." leaves "J.A", which has size 3 with a stop in the
    // middle.
    return word.size() == 3 && word[1] == u'.' && word[0].isUpper() && word[2].isUpper();
}

} // namespace

// Takes the boundaries of QTextBoundaryFinder first, then joins ranges that were cut too early.
// Neither pass leaves a gap: a raw range starts where the last one ended, and a join only moves an
// end forward.
QList<TextRange> splitSentences(const QString &text)
{
    QList<TextRange> raw;
    if (text.isEmpty())
        return raw;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    qsizetype last = 0;
    // toNextBoundary() answers -1 when no boundary is left, which ends the loop.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (at > last) {
            raw.append({last, at});
            last = at;
        }
        if (at >= text.size())
            break;
    }
    if (last < text.size())
        raw.append({last, text.size()});

    QList<TextRange> merged;
    for (const TextRange &r : std::as_const(raw)) {
        if (!merged.isEmpty()) {
            TextRange &previous = merged.last();
            // A sentence that is only white space, or one after an abbreviation, joins the one before.
            bool blank = true;
            for (qsizetype i = r.start; i < r.end && blank; ++i)
                blank = isSpace(text[i]);
            // The test looks at the range as already joined, so runs of initials chain: "J. A.
            // Smith wrote." comes as [0,3), [3,6), [6,18); the first join gives [0,6), which ends
            // with the initial "A.", and the second gives [0,18).
            if (blank || endsWithAbbreviation(text, previous.start, previous.end)) {
                previous.end = r.end;
                continue;
            }
        }
        // A blank range at the very start has no predecessor to join and stays a range of its own;
        // assembleBlock() copies it.
        merged.append(r);
    }
    return merged;
}

// A range of white space alone collapses to an empty one at its end. assembleBlock() then copies
// all of it as leading white space and nothing as trailing, so it appears once.
TextRange trimmedRange(const QString &text, TextRange range)
{
    while (range.start < range.end && isSpace(text[range.start]))
        ++range.start;
    while (range.end > range.start && isSpace(text[range.end - 1]))
        --range.end;
    return range;
}

bool needsTranslation(const QString &text)
{
    // The loop sees UTF-16 units, and isLetter() cannot judge half of a surrogate pair. A high
    // surrogate therefore counts as a letter, which keeps scripts outside the basic plane but also
    // lets a lone emoji through.
    for (const QChar c : text)
        if (c.isLetter() || c.isHighSurrogate())
            return true;
    return false;
}

std::optional<QString> detectLanguage(const QString &text)
{
    struct Language
    {
        const char *code;
        QSet<QString> words;
    };
    // Several words stand in more than one list ("que" in three, "un" in three) and raise all
    // those scores at once, so related languages score close together and the lead test below
    // matters.
    static const QList<Language> languages = [] {
        auto set = [](std::initializer_list<const char *> list) {
            QSet<QString> s;
            for (const char *w : list)
                s.insert(QString::fromUtf8(w));
            return s;
        };
        return QList<Language>{
            {"en",
                set({"the", "and", "of", "to", "is", "in", "that", "with", "for", "this", "are", "was", "we", "which",
                    "be", "from", "by", "on", "it", "an", "as", "not", "have", "these", "their"})},
            {"pt",
                set({"o", "os", "as", "e", "do", "da", "dos", "das", "não", "uma", "um", "que", "para", "com", "em",
                    "no", "na", "nos", "nas", "é", "são", "pelo", "pela", "mais", "foi", "ao"})},
            {"es",
                set({"el", "los", "las", "la", "y", "del", "que", "es", "un", "una", "para", "con", "en", "por", "se",
                    "al", "lo", "como", "más", "son", "fue", "pero", "sus", "este", "esta"})},
            {"fr",
                set({"le", "les", "la", "et", "des", "du", "un", "une", "est", "pour", "dans", "que", "qui", "sur",
                    "pas", "par", "au", "aux", "ce", "cette", "sont", "avec", "nous", "il"})},
            {"de",
                set({"der", "die", "das", "und", "ist", "nicht", "ein", "eine", "zu", "den", "dem", "mit", "von", "im",
                    "auf", "sich", "für", "des", "auch", "wir", "sind", "wird", "werden"})},
            {"it",
                set({"il", "lo", "gli", "e", "di", "che", "è", "non", "un", "una", "per", "con", "del", "della", "dei",
                    "delle", "nel", "nella", "sono", "anche", "questo", "alla"})},
        };
    }();

    // Keyed by the pointer, not by the characters. That works because both the counting and the
    // lookup use the `code` pointers of the one static list.
    QHash<const char *, int> score;
    int words = 0;
    // Looks at the first 20,000 characters: plenty for a guess, cheap for a long article.
    const QString sample = text.left(20000).toLower();
    qsizetype i = 0;
    // A word is an unbroken run of letters, so "l'eau" counts as two words, "l" and "eau".
    while (i < sample.size()) {
        while (i < sample.size() && !sample[i].isLetter())
            ++i;
        const qsizetype begin = i;
        while (i < sample.size() && sample[i].isLetter())
            ++i;
        if (i == begin)
            break;
        const QString word = sample.mid(begin, i - begin);
        ++words;
        for (const Language &l : languages)
            if (l.words.contains(word))
                ++score[l.code];
    }
    if (words < 5)
        return std::nullopt;
    const char *best = nullptr;
    int bestScore = 0;
    int second = 0;
    // Keeps the two highest scores. A language that ties with the best lands in `second`, so a tie
    // fails the lead test and gives no language.
    for (const Language &l : languages) {
        const int s = score.value(l.code);
        if (s > bestScore) {
            second = bestScore;
            bestScore = s;
            best = l.code;
        } else if (s > second) {
            second = s;
        }
    }
    // Frequent words make up a good share of any running text; demand a clear lead as well.
    if (!best || bestScore * 10 < words || bestScore * 4 < second * 5)
        return std::nullopt;
    // The winner holds at least a tenth of the words and leads by at least a quarter. Of 100
    // words, 12 hits against 9 pass (120 >= 100, 48 >= 45); 12 against 10 do not (48 < 50).
    return QString::fromLatin1(best);
}

// Worked out anew from the ranges at each call. assembleBlock() repeats the same trimming and the
// same needsTranslation() test; change both together, or answers land on the wrong sentences.
QStringList BlockSentences::pieces() const
{
    QStringList out;
    for (const TextRange &s : sentences) {
        const TextRange t = trimmedRange(text, s);
        // A range joined after an abbreviation can hold a line break inside, which becomes a space
        // here. Each replacement is one unit for one, so the piece keeps its length.
        const QString piece = text.mid(t.start, t.end - t.start);
        if (needsTranslation(piece))
            out.append(QString(piece).replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' '));
    }
    return out;
}

BlockSentences sentencesOf(const QString &text)
{
    return {text, splitSentences(text)};
}

// For "Good day. Bye." with "Bom dia." and "Tchau." the text becomes "Bom dia. Tchau." with the
// segments [0,10,0,9] and [10,14,9,15]. White space around a sentence belongs to its segment, so
// the segments cover both texts without gaps.
AlignedBlock assembleBlock(const BlockSentences &block, const QStringList &translations)
{
    AlignedBlock out;
    qsizetype next = 0;
    for (const TextRange &s : block.sentences) {
        const TextRange t = trimmedRange(block.text, s);
        const QString piece = block.text.mid(t.start, t.end - t.start);
        const qsizetype translatedStart = out.text.size();
        out.text += block.text.mid(s.start, t.start - s.start); // leading white space
        if (needsTranslation(piece)) {
            if (next >= translations.size())
                throw std::invalid_argument("fewer translations than sentences");
            // White space comes from the original text, so the answer's own is cut off. An empty
            // answer falls back to the original piece, otherwise the sentence would vanish from
            // the translation.
            const QString translated = translations[next++].trimmed();
            out.text += translated.isEmpty() ? piece : translated;
        } else {
            out.text += piece;
        }
        out.text += block.text.mid(t.end, s.end - t.end); // trailing white space
        out.segments.append({s.start, s.end, translatedStart, out.text.size()});
    }
    if (next != translations.size())
        throw std::invalid_argument("more translations than sentences");
    return out;
}

Json alignedBlockJson(const std::optional<AlignedBlock> &block)
{
    Json entry = Json::object();
    if (!block) {
        // An entry is written even for a block without a translation, so that entry n of the file
        // belongs to content block n.
        entry["text"] = nullptr;
        entry["sentences"] = Json::array();
        return entry;
    }
    entry["text"] = json::toStd(block->text);
    Json segments = Json::array();
    for (const auto &s : block->segments)
        segments.push_back(Json::array({s[0], s[1], s[2], s[3]}));
    entry["sentences"] = std::move(segments);
    return entry;
}

PreparedArticle prepareArticle(const ArticleContent &content, const QStringList &names)
{
    PreparedArticle out;
    QString sample;
    auto count = [&out](const BlockSentences &b) {
        // Counts the pieces as written, not their masked form, so the length of placeholders does
        // not change the number.
        for (const QString &p : b.pieces())
            out.chars += p.size();
    };
    // Running text names the names that recur; headings are left out (their words are capitalised).
    QStringList running;
    for (const Block &block : content.blocks)
        if (!block.isMedia() && block.type != QLatin1String("heading") && block.type != QLatin1String("code")
            && block.type != QLatin1String("reference"))
            running.append(block.textOrEmpty());
    // Built from the whole article before anything is masked, so a name found to recur in late
    // blocks is protected in the early ones too.
    const SpanProtector protector(names + SpanProtector::recurringNames(running));
    auto protect = [&protector](BlockSentences &b) {
        const QStringList pieces = b.pieces();
        bool any = false;
        for (const QString &piece : pieces) {
            // One entry per piece, also for pieces without spans: restored() pairs answers and
            // masks by index. The list is dropped only when no piece of the block has a span.
            b.masked.append(maskSpans(piece, protector.spansOf(piece)));
            any = any || !b.masked.last().originals.isEmpty();
        }
        if (!any)
            b.masked.clear();
    };
    if (content.title && needsTranslation(*content.title)) {
        out.title = sentencesOf(*content.title);
        protect(*out.title);
        count(*out.title);
    }
    for (const Block &block : content.blocks) {
        const QString text = block.textOrEmpty();
        if (block.isMedia() || !needsTranslation(text)) {
            // Keeps the place of the block; leaving it out would shift the entries after it.
            out.blocks.append(std::nullopt);
            continue;
        }
        BlockSentences sentences = sentencesOf(text);
        // Program code and the entries of the reference list are never translated.
        if (block.type == QLatin1String("code") || block.type == QLatin1String("reference")) {
            // Leaves before protect(), count() and the sample: such a block costs no characters
            // and does not sway the language guess.
            sentences.copyOnly = true;
            out.blocks.append(std::move(sentences));
            continue;
        }
        protect(sentences);
        count(sentences);
        // Stops growing at the 20,000 characters that detectLanguage() looks at. The title is not
        // part of the sample.
        if (sample.size() < 20000)
            sample += text + u'\n';
        out.blocks.append(std::move(sentences));
    }
    out.language = detectLanguage(sample);
    return out;
}

namespace {

// What goes to the engine for a block: its pieces, with placeholders where spans are protected.
QStringList engineText(const BlockSentences &b)
{
    if (b.masked.isEmpty())
        return b.pieces();
    QStringList out;
    for (const MaskedPiece &m : b.masked)
        out.append(m.text);
    return out;
}

// The engine's answers for a block with the protected spans put back; a piece whose placeholders did
// not come back whole stays as it was written.
QStringList restored(const BlockSentences &b, const QStringList &translations)
{
    // Answers whose number differs go on unchanged, so that assembleBlock() finds the wrong count
    // and throws, instead of an index running past the end here.
    if (b.masked.isEmpty() || translations.size() != b.masked.size())
        return translations;
    const QStringList pieces = b.pieces();
    QStringList out;
    for (qsizetype i = 0; i < translations.size(); ++i)
        out.append(unmaskSpans(translations[i], b.masked[i]).value_or(pieces[i]));
    return out;
}

} // namespace

QList<QStringList> PreparedArticle::batches() const
{
    QList<QStringList> out;
    // The title comes first and the blocks follow in order; translationJson() takes the answers in
    // just this order.
    if (title)
        out.append(engineText(*title));
    for (const std::optional<BlockSentences> &b : blocks)
        if (b && !b->copyOnly)
            out.append(engineText(*b));
    return out;
}

Json translationJson(
    const PreparedArticle &article, const QList<QStringList> &translations, std::optional<qint64> convertedAt)
{
    qsizetype next = 0;
    auto take = [&]() -> const QStringList & {
        if (next >= translations.size())
            throw std::invalid_argument("fewer translated batches than batches");
        return translations[next++];
    };
    Json file = Json::object();
    auto assemble = [&](const BlockSentences &b) {
        // A copy-only block had no batch, so it must not call take(): its own pieces stand in for
        // answers. Taking one here would shift the answers of the blocks after it.
        return b.copyOnly ? assembleBlock(b, b.pieces()) : assembleBlock(b, restored(b, take()));
    };
    // Assembled before the blocks because take() hands out the title's batch first. The title is
    // stored as plain text, without segments.
    file["title"] = article.title ? Json(json::toStd(assemble(*article.title).text)) : Json(nullptr);
    file["converted_at"] = convertedAt ? Json(*convertedAt) : Json(nullptr);
    Json blocks = Json::array();
    for (const std::optional<BlockSentences> &b : article.blocks)
        blocks.push_back(alignedBlockJson(b ? std::optional<AlignedBlock>(assemble(*b)) : std::nullopt));
    // Answers left over mean that they do not belong to this article, so no file is returned.
    if (next != translations.size())
        throw std::invalid_argument("more translated batches than batches");
    file["blocks"] = std::move(blocks);
    return file;
}

} // namespace velmo::server
