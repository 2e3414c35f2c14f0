/*
 * Scores a converted article, given as JSON, either on its own (broken sentences, stray control
 * characters, page furniture, fragments) or against a known truth (headings, items, equations,
 * reading order, references). The block measures take the flat list that blocksOf makes from the
 * JSON, while the reference measures read the JSON directly. Text is compared through two normal
 * forms: words() for overlap and position, folded() for equality, and both sides of a comparison
 * must go through the same one. The functions keep no state between calls; they return raw counts
 * or block indexes, apart from recall, which returns a ratio.
 */
#include "corpus_metrics.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace velmo::corpus {

// Flattens the JSON blocks into Block values in document order, so the indexes other measures
// return are also positions in the JSON array. A text that is absent or not a string becomes
// empty, and a level or page that is absent or not a number becomes 0.
QList<Block> blocksOf(const Json &content)
{
    QList<Block> out;
    if (!content.contains("blocks"))
        return out;
    for (const Json &b : content["blocks"]) {
        Block block;
        block.type = b["type"].is_string() ? json::toQString(b["type"].get<std::string>()) : QString();
        block.text = b.contains("text") && b["text"].is_string() ? json::toQString(b["text"].get<std::string>())
                                                                 : QString();
        block.level = b.contains("level") && b["level"].is_number() ? b["level"].get<int>() : 0;
        block.page = b.contains("page") && b["page"].is_number() ? b["page"].get<int>() : 0;
        out.append(block);
    }
    return out;
}

// Lower-cased runs of letters and digits, kept when they hold at least one letter: "In 2020, H2O"
// gives "in" and "h2o". Punctuation splits, so "don't" gives "don" and "t".
QStringList words(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    QStringList out;
    // Composed first: a PDF may give an accent as its own combining character.
    auto it = word.globalMatch(text.normalized(QString::NormalizationForm_C));
    while (it.hasNext()) {
        const QString w = it.next().captured(0).toLower();
        if (std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isLetter(); }))
            out.append(w);
    }
    return out;
}

// Reduces a text to its lower-case letters and digits, so that spacing, punctuation and section
// numbers do not matter: "3.1. Main Results" becomes "mainresults".
QString folded(QString text)
{
    // Needs white space after the number, so a text that is just "1984" keeps it. A lone capital
    // counts as a number too: "A Survey" becomes "survey", which is harmless as long as both sides
    // are folded.
    static const QRegularExpression numbering(
        QStringLiteral("^\\s*([0-9]+(\\.[0-9]+)*|[A-Z](\\.[0-9]+)*)\\.?\\s+"));
    text = text.normalized(QString::NormalizationForm_C);
    text.remove(numbering);
    QString out;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

// Share of the reference's words found in the candidate, counted with repeats and without regard
// to order: reference {a, a, b} against {a, b} gives 2/3. Extra candidate words cost nothing, and
// an empty reference scores 1.
double recall(const QStringList &reference, const QStringList &candidate)
{
    if (reference.isEmpty())
        return 1.0;
    QHash<QString, int> have;
    for (const QString &w : candidate)
        ++have[w];
    qsizetype found = 0;
    for (const QString &w : reference) {
        auto it = have.find(w);
        if (it != have.end() && *it > 0) {
            // Each match uses up one occurrence, so a word said twice in the reference must also
            // stand twice in the candidate.
            --*it;
            ++found;
        }
    }
    return double(found) / double(reference.size());
}

bool isMedia(const QString &type)
{
    return type == u"figure" || type == u"table" || type == u"equation";
}

// Defined by exclusion: a type that is not listed, an empty one included, counts as prose.
bool isProse(const QString &type)
{
    static const QSet<QString> other{u"heading"_qs, u"list_item"_qs, u"caption"_qs, u"figure"_qs,
                                     u"table"_qs,   u"equation"_qs,  u"code"_qs,    u"footnote"_qs};
    return !other.contains(type);
}

namespace {

// Looks behind trailing spaces, closing brackets and quotes, so `end.")` still ends a sentence. A
// colon, semicolon or ellipsis counts as an end too; an empty text does not end one.
bool endsSentence(const QString &text)
{
    static const QString closing = QStringLiteral(")]}\"'\u2019\u201d\u00bb");
    qsizetype i = text.size() - 1;
    while (i >= 0 && (text[i].isSpace() || closing.contains(text[i])))
        --i;
    return i >= 0 && QStringLiteral(".!?:;\u2026").contains(text[i]);
}

// The first character that is not a space decides, so a text opening with a digit or a quote is
// not taken as a continuation.
bool startsLower(const QString &text)
{
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        return c.isLetter() && c.isLower();
    }
    return false;
}

} // namespace

// Finds prose blocks whose sentence seems to go on in a later block: no end mark here and a
// lower-case start there. The index returned is that of the first half.
QList<qsizetype> brokenJoints(const QList<Block> &blocks)
{
    QList<qsizetype> broken;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!isProse(blocks[i].type) || blocks[i].text.trimmed().isEmpty() || endsSentence(blocks[i].text))
            continue;
        // Floating matter may rightly stand inside a sentence, so it is stepped over: "the
        // results", figure, caption, "show that" is still one broken joint. A heading or list item
        // stops the search, and the pair is not counted.
        qsizetype j = i + 1;
        while (j < blocks.size()
               && (isMedia(blocks[j].type) || blocks[j].type == u"caption" || blocks[j].type == u"footnote"))
            ++j;
        if (j < blocks.size() && isProse(blocks[j].type) && startsLower(blocks[j].text))
            broken.append(i);
    }
    return broken;
}

int controlCharacters(const QList<Block> &blocks)
{
    int count = 0;
    for (const Block &b : blocks) {
        // A code block's lines are its own: its line breaks are the format's.
        const bool code = b.type == u"code";
        // Counts U+0000 to U+001F, tabs included, and U+007F to U+009F. Each true comparison adds
        // 1.
        for (QChar c : b.text)
            count += (c.unicode() <= 0x1f && !(code && c == u'\n')) || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
    }
    return count;
}

// Finds blocks that look like page furniture: at the edge of a page, and either a page number by
// pattern or a short text that recurs on at least three pages.
QList<qsizetype> furnitureBlocks(const QList<Block> &blocks)
{
    static const QRegularExpression pageNumber(
        QStringLiteral("^\\s*(page|p\\.|seite|p\u00e1gina|pag\\.)?\\s*([0-9]{1,4}|[ivxlc]{1,7})"
                       "(\\s*(of|/|de|von|sur)\\s*[0-9]{1,4})?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    // Running heads, footers and page numbers are among the first or last two blocks of their page.
    QList<bool> edge(blocks.size(), false);
    // A block is at the edge when a neighbour one or two places away is on another page or beyond
    // the list. This relies on the blocks of a page standing together; on a page of four blocks or
    // fewer, every block is at the edge.
    for (qsizetype i = 0; i < blocks.size(); ++i)
        for (qsizetype d = 1; d <= 2; ++d)
            edge[i] = edge[i] || i - d < 0 || blocks[i - d].page != blocks[i].page || i + d >= blocks.size()
                || blocks[i + d].page != blocks[i].page;
    // For each text, the distinct pages where it stands at an edge; a set, so that a repeat on one
    // page does not count twice.
    QHash<QString, QSet<int>> pagesOf;
    QList<QString> keys;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block &b = blocks[i];
        QString key;
        // At most 12 words, to keep ordinary paragraphs out. Digits are dropped so that "12
        // Annals" and "14 Annals" share the key "annals".
        if (edge[i] && !isMedia(b.type) && b.type != u"code" && words(b.text).size() <= 12) {
            key = folded(QString(b.text).remove(digits));
            if (!key.isEmpty())
                pagesOf[key].insert(b.page);
        }
        // Appended for blocks that do not qualify too, with an empty key, so that keys stays
        // parallel to blocks.
        keys.append(key);
    }
    QList<qsizetype> found;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block &b = blocks[i];
        if (isMedia(b.type) || b.type == u"code")
            continue;
        if (edge[i] && (pageNumber.match(b.text).hasMatch() || (!keys[i].isEmpty() && pagesOf[keys[i]].size() >= 3)))
            found.append(i);
    }
    return found;
}

// Blocks other than media whose trimmed text has one to three characters. Counting in UCS-4 makes
// a character outside the basic plane one, not two; blank blocks are not reported.
QList<qsizetype> fragments(const QList<Block> &blocks)
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (isMedia(blocks[i].type))
            continue;
        const auto length = blocks[i].text.trimmed().toUcs4().size();
        if (length >= 1 && length <= 3)
            found.append(i);
    }
    return found;
}

// Matches true headings to emitted ones by equal folded text, each emitted heading being used at
// most once. Levels are judged just for the headings found, and where `levels` reaches; it may be
// shorter than `truth`.
HeadingScore scoreHeadings(const QList<Block> &blocks, const QStringList &truth, const QList<int> &levels,
                           const QString &title)
{
    HeadingScore score;
    score.truth = int(truth.size());
    const QString foldedTitle = folded(title);
    QList<std::pair<QString, int>> emitted;
    for (const Block &b : blocks)
        if (b.type == u"heading") {
            const QString f = folded(b.text);
            // The article's title emitted as a heading is neither an extra heading nor a candidate
            // for a match.
            if (!foldedTitle.isEmpty() && f == foldedTitle)
                continue;
            emitted.append({f, b.level});
        }
    score.emitted = int(emitted.size());
    QList<bool> used(emitted.size(), false);
    QList<std::pair<int, int>> pairs; // (true level, emitted level) of each heading found
    for (qsizetype t = 0; t < truth.size(); ++t) {
        const QString f = folded(truth[t]);
        for (qsizetype e = 0; e < emitted.size(); ++e) {
            if (!used[e] && emitted[e].first == f) {
                used[e] = true;
                ++score.found;
                if (t < levels.size())
                    pairs.append({levels[t], emitted[e].second});
                break;
            }
        }
    }
    // Levels are compared relative to the topmost matched one on each side, since the two may
    // start at different depths: true levels 1, 2, 2 against emitted 2, 3, 4 agree on the first
    // two.
    if (!pairs.isEmpty()) {
        int topTrue = pairs[0].first, topEmitted = pairs[0].second;
        for (const auto &[t, e] : pairs) {
            topTrue = std::min(topTrue, t);
            topEmitted = std::min(topEmitted, e);
        }
        for (const auto &[t, e] : pairs)
            score.levelsAgree += t - topTrue == e - topEmitted;
    }
    return score;
}

// Counts the true items whose words are found, to at least 80%, in a single block of the given
// type: an item of five words may miss one, an item of four none. Blocks are not used up, so one
// block that merged several items can satisfy them all.
ItemScore scoreItems(const QList<Block> &blocks, const QString &type, const QStringList &truth)
{
    ItemScore score;
    QList<QStringList> candidates;
    for (const Block &b : blocks)
        if (b.type == type)
            candidates.append(words(b.text));
    score.emitted = int(candidates.size());
    for (const QString &item : truth) {
        const QStringList need = words(item);
        // An item without words would get a recall of 1 from any block, so it is left out of the
        // truth count as well.
        if (need.isEmpty())
            continue;
        ++score.truth;
        score.found += std::any_of(candidates.cbegin(), candidates.cend(),
                                   [&](const QStringList &have) { return recall(need, have) >= 0.8; });
    }
    return score;
}

// The last three words, or fewer near the start, joined by spaces; an equation before any word has
// the empty key.
QString keyBefore(const QStringList &wordsSoFar)
{
    return wordsSoFar.mid(std::max<qsizetype>(0, wordsSoFar.size() - 3)).join(u' ');
}

// Places equations by the words before them, not by their content. `keys` holds one key per true
// equation, in the form keyBefore gives.
ItemScore scoreEquations(const QList<Block> &blocks, const QStringList &keys)
{
    ItemScore score;
    score.truth = int(keys.size());
    QHash<QString, int> emittedAfter;
    QStringList sofar;
    for (const Block &b : blocks) {
        if (b.type == u"equation") {
            ++score.emitted;
            ++emittedAfter[keyBefore(sofar)];
        } else if (!isMedia(b.type) && b.type != u"footnote") {
            // Equations add no words, so consecutive ones share a key and are told apart by number
            // alone. Skipped media and footnotes do not shift the key of a following equation.
            sofar += words(b.text);
        }
    }
    QHash<QString, int> displays;
    for (const QString &k : keys)
        ++displays[k];
    // All or nothing per key: where the truth has two equations, emitting one or three credits
    // none, and emitting two credits both.
    for (auto it = displays.cbegin(); it != displays.cend(); ++it)
        if (emittedAfter.value(it.key()) == it.value())
            score.found += it.value();
    return score;
}

// Measures how many anchors keep their relative order in the converted words. Anchors missing
// there or occurring more than once have no definite position, so they count in `anchors` but not
// in `compared`.
OrderScore scoreOrder(const QStringList &anchors, const QStringList &converted)
{
    OrderScore score;
    score.anchors = int(anchors.size());
    QHash<QString, int> count;
    QHash<QString, int> position;
    for (qsizetype i = 0; i < converted.size(); ++i) {
        ++count[converted[i]];
        position[converted[i]] = int(i);
    }
    QList<int> sequence;
    for (const QString &a : anchors)
        if (count.value(a) == 1)
            sequence.append(position[a]);
    score.compared = int(sequence.size());
    // Longest increasing subsequence, by patience sorting.
    QList<int> tails;
    // tails[k] is the smallest last position of an increasing run of k + 1 anchors. Positions 5,
    // 9, 7, 8 give {5}, {5, 9}, {5, 7}, {5, 7, 8}, so three of four are in order. Its size is the
    // answer; its content need not be an actual run.
    for (int p : std::as_const(sequence)) {
        auto it = std::lower_bound(tails.begin(), tails.end(), p);
        if (it == tails.end())
            tails.append(p);
        else
            *it = p;
    }
    score.inOrder = int(tails.size());
    return score;
}

} // namespace velmo::corpus

namespace velmo::corpus {

namespace {

// The labels a bracketed marker names: its numbers and number ranges expanded, and its words.
QStringList markerLabels(const QString &marker)
{
    QStringList labels;
    // The range alternative must come first, otherwise "3-5" would be taken whole as a word.
    // "[3-5, 8]" gives 3, 4, 5 and 8.
    static const QRegularExpression part(QStringLiteral("(\\d+)\\s*[\\-\\x{2013}]\\s*(\\d+)|[^\\[\\],;\\s]+"));
    auto it = part.globalMatch(marker);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1).isEmpty()) {
            labels.append(m.captured(0));
            continue;
        }
        // Stops 100 past the first number, so that a misread range cannot grow the list without
        // bound. A descending range gives no labels.
        for (int n = m.captured(1).toInt(); n <= m.captured(2).toInt() && n - m.captured(1).toInt() <= 100; ++n)
            labels.append(QString::number(n));
    }
    return labels;
}

} // namespace

// Checks the links from citation markers to reference entries: a link is right when the marker's
// own text agrees with the entry it points to.
ReferenceScore scoreReferences(const Json &content)
{
    ReferenceScore score;
    // Points into `content`, which must stay unchanged while the map is in use.
    QHash<QString, const Json *> byId;
    if (content.contains("references") && content["references"].is_array()) {
        for (const Json &r : content["references"])
            byId.insert(json::toQString(r["id"].get<std::string>()), &r);
        score.entries = int(content["references"].size());
    }
    for (const Json &block : content["blocks"]) {
        if (!block.contains("links") || !block["text"].is_string())
            continue;
        const QString text = json::toQString(block["text"].get<std::string>());
        for (const Json &link : block["links"]) {
            const QString marker = text.mid(link["start"].get<qsizetype>(),
                link["end"].get<qsizetype>() - link["start"].get<qsizetype>());
            for (const Json &id : link["refs"]) {
                // Counted before the lookup, so a link to an id that is not in the list lowers the
                // share of right ones.
                ++score.linkedRefs;
                const Json *r = byId.value(json::toQString(id.get<std::string>()));
                if (!r)
                    continue;
                const Json &csl = (*r)["csl"];
                // A bracketed marker is judged by the entry's label alone; otherwise the marker
                // must show the entry's author and year.
                const bool printed = marker.startsWith(u'[') && (*r)["label"].is_string();
                if (printed) {
                    score.rightRefs += markerLabels(marker).contains(json::toQString((*r)["label"].get<std::string>()));
                    continue;
                }
                const char *key = csl.contains("author") && !csl["author"].empty() && csl["author"][0].contains("family")
                    ? "family"
                    : "literal";
                const bool author = csl.contains("author") && !csl["author"].empty() && csl["author"][0].contains(key)
                    && marker.contains(json::toQString(csl["author"][0][key].get<std::string>()));
                const bool year = csl.contains("issued")
                    && marker.contains(QString::number(csl["issued"]["date-parts"][0][0].get<int>()));
                // A marker that starts with a digit, such as "2019", can pass without a name, on
                // the year alone; "Smith et al. (2019)" passes on both.
                score.rightRefs += (author || marker.front().isDigit()) && year;
            }
        }
    }
    return score;
}

} // namespace velmo::corpus

namespace velmo::corpus {

namespace {

// An entry in comparable form, whichever JSON shape it came from: authors and title folded, DOI in
// lower case. An empty field or a year of 0 means that the entry does not give it.
struct EntryFields
{
    QStringList authors;
    QString title;
    int year = 0;
    QString doi;
};

// Reads CSL fields. An author without a family name is taken by the literal name, and one with
// neither leaves an empty string, which keeps the list's length.
EntryFields parsedFields(const Json &csl)
{
    EntryFields f;
    if (csl.contains("author"))
        for (const Json &a : csl["author"])
            f.authors << folded(json::toQString(a.value("family", a.value("literal", std::string()))));
    if (csl.contains("title") && csl["title"].is_string())
        f.title = folded(json::toQString(csl["title"].get<std::string>()));
    if (csl.contains("issued"))
        f.year = csl["issued"]["date-parts"][0][0].get<int>();
    if (csl.contains("DOI") && csl["DOI"].is_string())
        f.doi = json::toQString(csl["DOI"].get<std::string>()).toLower();
    return f;
}

// The truth's shape is flatter, with authors as plain strings and the year as a number. It must
// normalise as parsedFields does, because scoreEntries compares the results for equality.
EntryFields trueFields(const Json &e)
{
    EntryFields f;
    if (e.contains("authors") && e["authors"].is_array())
        for (const Json &a : e["authors"])
            f.authors << folded(json::toQString(a.get<std::string>()));
    if (e.contains("title") && e["title"].is_string())
        f.title = folded(json::toQString(e["title"].get<std::string>()));
    if (e.contains("year") && e["year"].is_number())
        f.year = e["year"].get<int>();
    if (e.contains("doi") && e["doi"].is_string())
        f.doi = json::toQString(e["doi"].get<std::string>()).toLower();
    return f;
}

} // namespace

// Pairs each true entry with at most one parsed entry, then judges authors, title, year and DOI
// separately. An entry without a partner is compared with empty fields, so each field the truth
// gives becomes a false negative.
EntryScore scoreEntries(const Json &content, const Json &truthEntries)
{
    EntryScore score;
    QList<EntryFields> parsed;
    if (content.contains("references"))
        for (const Json &r : content["references"])
            parsed << parsedFields(r["csl"]);
    QList<bool> used(parsed.size(), false);
    for (const Json &t : truthEntries) {
        const EntryFields want = trueFields(t);
        qsizetype match = -1;
        // An equal title is tried first; the same first author and year serve just when no title
        // matches, which still pairs entries whose title was misread.
        for (qsizetype i = 0; i < parsed.size() && match < 0; ++i)
            if (!used[i] && !want.title.isEmpty() && parsed[i].title == want.title)
                match = i;
        for (qsizetype i = 0; i < parsed.size() && match < 0; ++i)
            if (!used[i] && !want.authors.isEmpty() && !parsed[i].authors.isEmpty()
                && parsed[i].authors.front() == want.authors.front() && parsed[i].year == want.year)
                match = i;
        if (match >= 0)
            used[match] = true;
        const EntryFields got = match >= 0 ? parsed[match] : EntryFields{};
        // A field the truth lacks is not judged. With the title right, the year wrong and the
        // authors absent, an entry adds one true positive, one false positive and two false
        // negatives.
        auto field = [&](bool present, bool has, bool equal) {
            if (!present)
                return;
            if (has && equal)
                ++score.truePositives;
            else if (has) {
                ++score.falsePositives;
                ++score.falseNegatives;
            } else {
                ++score.falseNegatives;
            }
        };
        // Authors must agree as a whole list, in order; one missing name makes the field wrong.
        field(!want.authors.isEmpty(), !got.authors.isEmpty(), got.authors == want.authors);
        field(!want.title.isEmpty(), !got.title.isEmpty(), got.title == want.title);
        field(want.year != 0, got.year != 0, got.year == want.year);
        field(!want.doi.isEmpty(), !got.doi.isEmpty(), got.doi == want.doi);
    }
    // Parsed entries matched to none are not judged: the truth holds the entries a .bib gave, which
    // need not be all of the list.
    return score;
}

} // namespace velmo::corpus
