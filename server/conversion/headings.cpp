#include "conversion/headings.h"

#include "conversion/text_patterns.h"

#include <algorithm>
#include <cmath>
#include <map>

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
    for (QChar c : t) {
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
    int bodyKey = 0;
    qsizetype best = -1;
    for (const auto &[key, chars] : sizeChars)
        if (chars > best) {
            best = chars;
            bodyKey = key;
        }
    return bodyKey / 2.0;
}

bool isHeadingLine(const Line &l, double bodySize)
{
    // A heading is larger than the body (a numbered one may be only a little larger, as bold
    // subsection headings are) and reads like one: see looksLikeHeading.
    // A subsection heading set in bold at the body's size is known by its number of two levels
    // or more ("3.1.", "A.2") before a capitalised word.
    static const QRegularExpression subsection(
        QStringLiteral("^\\s*(\\d{1,2}(\\.\\d{1,2}){1,3}|[A-Z](\\.\\d{1,2}){1,3})\\.?\\s+\\p{Lu}"));
    const double ratio = l.size / std::max(bodySize, 1.0);
    const bool numberedAtBodySize
        = ratio >= 0.97 && subsection.match(l.text).hasMatch() && l.text.count(u' ') < 12 && !l.text.endsWith(u'.');
    if (!numberedAtBodySize && (ratio < 1.05 || (ratio < 1.15 && !sectionNumberPattern().match(l.text).hasMatch())))
        return false;
    const bool rotated = l.text.size() >= 2 && l.box.height() > l.box.width();
    // A title may start with a name in lower case ("zoo: ...").
    return !rotated && looksLikeHeading(l.text, ratio >= 1.4 && l.text.count(u' ') >= 2);
}

void markHeadings(QList<QList<Line>> &pages, double bodySize)
{
    for (QList<Line> &lines : pages) {
        const Line *previous = nullptr;
        for (Line &line : lines) {
            if (line.role != LineRole::Text) {
                previous = nullptr;
                continue;
            }
            const bool continued = previous && previous->role == LineRole::Heading
                && std::abs(line.size - previous->size) < 1.0 && line.size >= bodySize * 1.15
                && std::abs(line.box.top() - previous->box.bottom()) <= std::max(previous->box.height(), 1.0);
            if (continued || isHeadingLine(line, bodySize))
                line.role = LineRole::Heading;
            previous = &line;
        }
    }
}

HeadingLevels::HeadingLevels(const QList<Block> &blocks)
{
    for (const Block &b : blocks)
        if (b.type == QLatin1String("heading"))
            sizes_.append(b.size);
    std::sort(sizes_.begin(), sizes_.end(), std::greater<>());
}

qint64 HeadingLevels::levelOf(double size) const
{
    qint64 level = 1;
    for (qsizetype i = 1; i < sizes_.size() && sizes_[i] >= size; ++i)
        if (sizes_[i - 1] - sizes_[i] >= 1.0)
            ++level;
    return level;
}

} // namespace velmo::server::conversion
