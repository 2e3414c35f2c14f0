#include "conversion/headings.h"

#include "conversion/text_patterns.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace velmo::server::conversion {

const QRegularExpression &sectionNumberPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2}(\\.\\d{1,2}){0,3}\\.?|[A-Z]\\.(\\d{1,2}\\.?)*)\\s+\\S"));
    return re;
}

// Whether a line's text reads like a heading: short, made of words (not numbers, formulas or
// axis labels), starting with a capital or a section number, not a line cut in mid-sentence.
bool looksLikeHeading(const QString &text, bool anyCase)
{
    const QString t = text.trimmed();
    if (t.size() > 160 || t.count(u' ') >= 20)
        return false;
    qsizetype letters = 0;
    qsizetype others = 0;
    // Letters against other signs, the section number aside.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d{1,2}(\\.\\d{1,2}){0,3}\\.?|[A-Z]\\.(\\d{1,2}\\.?)*)\\s+"));
    const QString words = QString(t).remove(number);
    for (QChar c : words) {
        if (c.isLetter())
            ++letters;
        else if (!c.isSpace())
            ++others;
    }
    if (letters < 3 || letters < 2 * others)
        return false;
    const auto numbered = sectionNumberPattern().match(t);
    // The first letter or digit (a section number in a font without a character map reads as a
    // symbol that says nothing).
    const auto first = std::find_if(t.cbegin(), t.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    if (!numbered.hasMatch() && (first == t.cend() || (first->isLower() && !anyCase)))
        return false;
    return !QStringLiteral(",;-").contains(t.back());
}

namespace {

// The size (keys are half points) with the most characters.
double mostCommonSize(const std::map<int, qsizetype> &sizeChars)
{
    int bodyKey = 0;
    qsizetype best = -1;
    for (const auto &[key, chars] : sizeChars)
        if (chars > best) {
            best = chars;
            bodyKey = key;
        }
    return bodyKey / 2.0;
}

} // namespace

double bodySizeOf(const QList<QList<Line>> &pages)
{
    std::map<int, qsizetype> sizeChars;
    for (const QList<Line> &lines : std::as_const(pages))
        for (const Line &l : lines)
            if (isProse(l) && !captionPattern().match(l.text).hasMatch())
                sizeChars[int(std::lround(l.size * 2))] += l.text.size();
    if (sizeChars.empty())
        for (const QList<Line> &lines : std::as_const(pages))
            for (const Line &l : lines)
                sizeChars[int(std::lround(l.size * 2))] += l.text.size();
    return mostCommonSize(sizeChars);
}

bool isHeadingLine(const Line &l, double bodySize, bool spaceAbove, bool italicApart, double bodyFontSize)
{
    // A heading is larger than the body (a numbered one may be only a little larger, as bold
    // subsection headings are) and reads like one: see looksLikeHeading.
    // A subsection heading set in bold at the body's size is known by its number of two levels
    // or more ("3.1.", "A.2") before a capitalised word.
    static const QRegularExpression subsection(
        QStringLiteral("^\\s*(\\d{1,2}(\\.\\d{1,2}){1,3}|[A-Z](\\.\\d{1,2}){1,3})\\.?\\s+\\p{Lu}"));
    const double ratio = l.size / std::max(bodySize, 1.0);
    // At the body's size by the size its font is set at, where the boxes of its words say less (a
    // line of capitals without descenders).
    const double fontRatio = bodyFontSize > 0 ? l.fontSize / bodyFontSize : 0;
    const bool numbered = sectionNumberPattern().match(l.text).hasMatch();
    const bool shortLine = l.text.count(u' ') < 12 && !l.text.endsWith(u'.');
    const bool numberedAtBodySize = ratio >= 0.97 && subsection.match(l.text).hasMatch() && shortLine;
    // Bold at the body's size: a section numbered "1 Motivation" or "1. Introduction", or an
    // unnumbered one standing apart with space above it.
    // (The estimate of a line's size, from its words' boxes, is a little under the body's for a
    // line without descenders.)
    const bool boldAtBodySize = std::max(ratio, fontRatio) >= (numbered ? 0.9 : 0.97)
        && (l.traits.bold || italicApart || inSmallCaps(l)) && !l.traits.monospace && l.text.count(u' ') < 10
        && !QStringLiteral(".,;:").contains(l.text.back()) && (numbered || spaceAbove);
    // Larger than the body: by its words' boxes, and by its font's size where both are known
    // (the boxes of a bitmap font's glyphs may be far taller than its letters).
    const bool larger = ratio >= (numbered ? 1.05 : 1.15) && (fontRatio == 0 || l.fontSize == 0 || fontRatio >= 1.03);
    if (!numberedAtBodySize && !boldAtBodySize && !larger)
        return false;
    const bool rotated = l.text.size() >= 2 && l.box.height() > l.box.width();
    if (captionPattern().match(l.text).hasMatch() || bulletPattern().match(l.text).hasMatch() || l.traits.monospace
        || l.traits.math)
        return false;
    // A title may start with a name in lower case ("zoo: ...").
    return !rotated && looksLikeHeading(l.text, ratio >= 1.4 && l.text.count(u' ') >= 2);
}

// A word set off from the body's face: bold or small capitals.
bool emphasised(const LineWord &w)
{
    return w.traits.bold || isSmallCapsFont(w.fontName);
}

bool inSmallCaps(const Line &line)
{
    qsizetype caps = 0, all = 0;
    for (const LineWord &w : line.words) {
        all += w.text.size();
        caps += isSmallCapsFont(w.fontName) ? w.text.size() : 0;
    }
    return all > 0 && 2 * caps > all;
}

double bodyFontSizeOf(const QList<QList<Line>> &pages)
{
    std::map<int, qsizetype> sizeChars;
    for (const QList<Line> &lines : pages)
        for (const Line &l : lines)
            if (isProse(l) && l.fontSize > 0)
                sizeChars[int(std::lround(l.fontSize * 2))] += l.text.size();
    return mostCommonSize(sizeChars);
}

int numberingDepth(const QString &text)
{
    static const QRegularExpression arabic(QStringLiteral("^\\s*(\\d{1,2}(\\.\\d{1,2}){0,3})\\.?\\s+\\S"));
    static const QRegularExpression appendix(QStringLiteral("^\\s*[A-Z]((\\.\\d{1,2}){0,3})\\.?\\s+\\S"));
    static const QRegularExpression roman(QStringLiteral("^\\s*[IVX]{1,5}\\.\\s+\\S"));
    if (const auto m = arabic.match(text); m.hasMatch())
        return int(m.captured(1).count(u'.')) + 1;
    if (const auto m = appendix.match(text); m.hasMatch() && (!m.captured(1).isEmpty() || text.contains(u'.')))
        return int(m.captured(1).count(u'.')) + 1;
    if (roman.match(text).hasMatch())
        return 1;
    return 0;
}

namespace {

// A numbered heading run into its paragraph: the line's first words set in bold, a number
// before them and a full stop after them, then the paragraph in the body's face. Returns the
// heading's words and the paragraph's as two lines, or nothing.
std::optional<std::pair<Line, Line>> splitRunIn(const Line &line, bool spaceAbove, bool unnumberedHeadings)
{
    if (captionPattern().match(line.text).hasMatch())
        return std::nullopt;
    qsizetype bold = 0;
    while (bold < line.words.size() && emphasised(line.words[bold]))
        ++bold;
    // The heading ends at its first full stop after the number: a bold word right after it is
    // the paragraph's own (a package's name set in bold).
    for (qsizetype k = 1; k + 1 < bold; ++k)
        if (line.words[k].text.endsWith(u'.') && line.words[k].text.size() > 2 && line.words[k + 1].text.front().isUpper()
            && numberingDepth(line.text) > 0) {
            bold = k + 1;
            break;
        }
    if (bold == 0 || bold >= line.words.size() || bold > 12)
        return std::nullopt;
    // Unnumbered, in a paper whose headings are unnumbered, it starts a paragraph set apart, with
    // no full stop of its own: a heading of two words or more, not a bold word of the running
    // text. (Where the sections are numbered, an unnumbered run-in is a paragraph's lead-in, and
    // so is one that ends its words with a full stop, as an author writes it.)
    const bool stop = line.words[bold - 1].text.endsWith(u'.');
    const bool unnumberedRunIn = unnumberedHeadings && spaceAbove && !stop && bold >= 2 && bold <= 8 && numberingDepth(line.text) == 0;
    if (!stop && !unnumberedRunIn)
        return std::nullopt;
    auto part = [&](qsizetype from, qsizetype to) {
        Line out = line;
        out.words = line.words.mid(from, to - from);
        QStringList texts;
        out.box = QRectF();
        for (const LineWord &w : std::as_const(out.words)) {
            texts.append(w.text);
            out.box = out.box.isNull() ? w.box : out.box.united(w.box);
        }
        out.text = texts.join(u' ');
        out.plain = out.text;
        out.traits.bold = from == 0;
        return out;
    };
    Line heading = part(0, bold);
    if (stop)
        heading.text.chop(1);
    if ((numberingDepth(heading.text) == 0 && !unnumberedRunIn) || !looksLikeHeading(heading.text, false))
        return std::nullopt;
    heading.plain = heading.text;
    return std::pair{heading, part(bold, line.words.size())};
}

const QRegularExpression &threeLetters()
{
    static const QRegularExpression re(QStringLiteral("\\p{L}{3}"));
    return re;
}

// Whether other short lines stand on the line's baseline beside it, as the cells of a table's row.
bool inTableRow(const QList<Line> &lines, qsizetype i)
{
    const Line &line = lines[i];
    return std::any_of(lines.cbegin(), lines.cend(), [&](const Line &other) {
        return &other != &line && std::abs(other.baseline - line.baseline) < 1.0 && other.rotation == line.rotation
            && other.text.count(u' ') < 4
            && (other.box.left() >= line.box.right() || other.box.right() <= line.box.left());
    });
}

const QRegularExpression &referencesHeading()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+\\.?\\s+)?(references|bibliography|literature|literatur|"
                                                      "refer\\x{00EA}ncias|referencias|bibliographie|r\\x{00E9}f\\x{00E9}rences|"
                                                      "literaturverzeichnis|literatura)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// An appendix's heading: numbered ("A.1", "B Proofs"), or named so.
bool isAppendix(const QString &text)
{
    static const QRegularExpression appendix(
        QStringLiteral("^\\s*((?i:appendix|anhang|ap\\x{00EA}ndice|annexe)\\b|[A-Z]\\.?\\s+\\p{Lu})"));
    return numberingDepth(text) > 0 || appendix.match(text).hasMatch();
}

// In the bibliography, its entries' lines (a journal's name in larger or bold type) are no
// headings: only an appendix after it, numbered or much larger than the body.
bool inReferences(const Line &line, double bodySize, bool references)
{
    return references && !isAppendix(line.text) && line.size < 1.3 * bodySize;
}

// A single word, not in bold, with no running text after it (the next line short too): a label
// of a drawing or a table, not a section's heading.
bool isLoneWord(const QList<Line> &lines, qsizetype i)
{
    return numberingDepth(lines[i].text) == 0 && !lines[i].traits.bold && !lines[i].text.trimmed().contains(u' ')
        && i + 1 < lines.size()
        && lines[i + 1].page == lines[i].page && lines[i + 1].text.count(u' ') < 3
        && lines[i + 1].role != LineRole::Heading;
}

// Names and affiliations under a title: on page 1, after the title and before the abstract or
// the first section, a line of capitalised words only (names, "and" between them), or one that
// names an institution or an address.
bool isByline(const QList<Line> &lines, qsizetype i)
{
    const Line &line = lines[i];
    if (line.page != 1)
        return false;
    static const QRegularExpression institution(QStringLiteral(
        "@|\\b(Universit|Universidad|Universidade|Université|Institut|Department|Departamento|Faculty|Facult|School of|"
        "College|Laborator|Center for|Centre|Inc\\.|GmbH)"),
        QRegularExpression::CaseInsensitiveOption);
    if (institution.match(line.text).hasMatch())
        return true;
    static const QRegularExpression start(QStringLiteral("^\\s*(abstract|summary|resumo|resumen|zusammenfassung|r\\x{00E9}sum\\x{00E9}|keywords)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    bool afterTitle = false;
    for (qsizetype j = 0; j < i; ++j) {
        if (lines[j].role == LineRole::Heading)
            afterTitle = true;
        if (start.match(lines[j].text).hasMatch() || numberingDepth(lines[j].text) > 0)
            return false;
    }
    if (!afterTitle)
        return false;
    static const QRegularExpression names(QStringLiteral(
        "^(\\p{Lu}[\\p{L}.'\\-]*|and|und|e|y|et|&|,)(\\s+(\\p{Lu}[\\p{L}.'\\-]*|and|und|e|y|et|&|,))+,?$"));
    // Words of a title in capitals ("The Thirteen Key Steps") are no names.
    static const QRegularExpression titleWords(QStringLiteral(
        "\\b(The|A|An|Of|For|In|On|With|To|From|Using|How|What|Why|Der|Die|Das|Le|La|Les|O|Os|As|El|Los)\\b(?!\\.)"));
    const QString words = QString(line.text).replace(u',', QStringLiteral(" , ")).simplified();
    return line.text.count(u' ') < 10 && names.match(words).hasMatch() && !titleWords.match(line.text).hasMatch();
}

} // namespace

void markHeadings(QList<QList<Line>> &pages, double bodySize)
{
    const double bodyFontSize = bodyFontSizeOf(pages);
    bool references = false; // past the heading of the bibliography
    qsizetype numbered = 0;
    for (const QList<Line> &lines : std::as_const(pages))
        for (const Line &line : lines)
            if (line.role != LineRole::FigureText && numberingDepth(line.text) > 0 && isHeadingLine(line, bodySize))
                ++numbered;
    for (QList<Line> &lines : pages) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            Line &line = lines[i];
            const Line *previous = i > 0 ? &lines[i - 1] : nullptr;
            // Only text lines are judged: figure text, code, formulas, table cells and notes never
            // head anything.
            if (line.role != LineRole::Text)
                continue;
            if (previous && previous->role != LineRole::Text && previous->role != LineRole::Heading)
                previous = nullptr;
            // A heading's second line: as large, or in bold as its bold first line was (a heading
            // at the body's size), right under it.
            const auto allEmphasised = [](const Line &l) {
                return !l.words.isEmpty() && std::all_of(l.words.cbegin(), l.words.cend(), emphasised);
            };
            const bool continued = previous && previous->role == LineRole::Heading && !previous->minorHeading
                && std::abs(line.size - previous->size) < 1.0
                && (line.size >= bodySize * 1.15 || (allEmphasised(*previous) && allEmphasised(line) && line.text.count(u' ') < 8))
                && std::abs(line.box.top() - previous->box.bottom()) <= std::max(previous->box.height(), 1.0);
            // Space above: more than the gap between lines of running text (whose boxes nearly touch),
            // and not the head of a table's column (short lines on its baseline, short lines after it,
            // or a row of numbers).
            const bool spaceAbove = (!previous || line.box.top() - previous->box.bottom() > 0.3 * line.box.height()
                                        || line.box.bottom() < previous->box.top())
                && !(i + 1 < lines.size() && !lines[i + 1].text.contains(threeLetters()))
                && !(inTableRow(lines, i) && (i + 1 >= lines.size() || lines[i + 1].text.count(u' ') < 3));
            if (!continued && isByline(lines, i))
                continue;
            // A line wholly in italic, well apart from the text above it, with running text in
            // the body's face under it (a subsubsection of many journals).
            const Line *next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
            const bool italicApart = line.traits.italic && !line.traits.bold && spaceAbove && previous
                && line.box.top() - previous->box.bottom() > 0.8 * line.box.height() && next && next->page == line.page
                && !next->traits.italic && next->text.count(u' ') >= 4
                && std::all_of(line.words.cbegin(), line.words.cend(), [](const LineWord &w) { return w.traits.italic; });
            // A line that starts in bold and goes on in the body's face is a run-in heading or none.
            const bool mixed = !line.words.isEmpty() && emphasised(line.words.front()) && !emphasised(line.words.back());
            if (mixed && line.size / std::max(bodySize, 1.0) >= 0.75) {
                if (auto split = splitRunIn(line, spaceAbove, numbered < 3)) {
                    split->first.role = LineRole::Heading;
                    split->first.minorHeading = true;
                    lines[i] = split->first;
                    lines.insert(i + 1, split->second);
                    ++i;
                    continue;
                }
                // A paragraph's lead-in in bold, ended by its full stop or colon: no heading.
                const auto plain = std::find_if(line.words.cbegin(), line.words.cend(),
                    [](const LineWord &w) { return !emphasised(w); });
                const QString &lastLead = (plain - 1)->text;
                if ((lastLead.endsWith(u'.') || lastLead.endsWith(u':')) && line.size / std::max(bodySize, 1.0) < 1.05)
                    continue;
            }
            if ((continued || isHeadingLine(line, bodySize, spaceAbove, italicApart, bodyFontSize)) && !inReferences(line, bodySize, references)
                && (continued || !isLoneWord(lines, i))) {
                line.role = LineRole::Heading;
                line.minorHeading = italicApart && !line.traits.bold;
                if (referencesHeading().match(line.text).hasMatch())
                    references = true;
                else if (references && isAppendix(line.text))
                    references = false; // the appendices after the bibliography
                continue;
            }
        }
    }
}

HeadingLevels::HeadingLevels(const QList<Block> &blocks)
{
    // The depth most numbered headings of each size have.
    QList<std::pair<double, QList<int>>> bySize;
    for (const Block &b : blocks) {
        if (b.type != QLatin1String("heading"))
            continue;
        const int depth = numberingDepth(b.text);
        if (depth == 0)
            continue;
        largestNumbered_ = std::max(largestNumbered_, b.size);
        auto it = std::find_if(bySize.begin(), bySize.end(), [&](const auto &s) { return std::abs(s.first - b.size) < 1.0; });
        if (it == bySize.end())
            bySize.append({b.size, {depth}});
        else
            it->second.append(depth);
    }
    for (auto &[size, depths] : bySize) {
        std::sort(depths.begin(), depths.end());
        int best = depths.front();
        qsizetype bestCount = 0;
        for (int d : depths)
            if (const qsizetype n = depths.count(d); n > bestCount) {
                best = d;
                bestCount = n;
            }
        numberedSizes_.append({size, best});
    }
    for (const Block &b : blocks)
        if (b.type == QLatin1String("heading") && !b.minorHeading)
            majorSizes_.append(b.size);
    for (const Block &b : blocks) {
        if (b.type != QLatin1String("heading") || numberingDepth(b.text) > 0)
            continue;
        const bool numberedSize = std::any_of(numberedSizes_.cbegin(), numberedSizes_.cend(),
            [&](const auto &s) { return std::abs(s.first - b.size) < 1.0; });
        if (!numberedSize)
            sizes_.append(b.size);
        if (!numberedSizes_.isEmpty() && b.size >= largestNumbered_ + 1.0)
            offset_ = 1;
    }
    std::sort(sizes_.begin(), sizes_.end(), std::greater<>());
}

qint64 HeadingLevels::levelBySize(double size) const
{
    qint64 level = 1;
    for (qsizetype i = 1; i < sizes_.size() && sizes_[i] >= size; ++i)
        if (sizes_[i - 1] - sizes_[i] >= 1.0)
            ++level;
    return level;
}

qint64 HeadingLevels::levelOf(const Block &heading) const
{
    if (heading.minorHeading && numberingDepth(heading.text) == 0) {
        Block standalone = heading;
        standalone.minorHeading = false;
        const bool besideMajor = std::any_of(majorSizes_.cbegin(), majorSizes_.cend(),
            [&](double size) { return std::abs(size - heading.size) < 1.0; });
        return levelOf(standalone) + (besideMajor ? 1 : 0);
    }
    if (numberedSizes_.isEmpty())
        return levelBySize(heading.size);
    if (const int depth = numberingDepth(heading.text); depth > 0)
        return depth + offset_;
    // Unnumbered: as the numbered headings of its size; larger than all of them, a title (1);
    // else one below the deepest numbered heading larger than it.
    for (const auto &[size, depth] : numberedSizes_)
        if (std::abs(size - heading.size) < 1.0)
            return depth + offset_;
    if (heading.size >= largestNumbered_ + 1.0)
        return 1;
    int below = 0;
    for (const auto &[size, depth] : numberedSizes_)
        if (size > heading.size)
            below = std::max(below, depth);
    return below + 1 + offset_;
}

} // namespace velmo::server::conversion
