/*
 * Finds citation markers in text and ties each to the ids of the reference entries it names. The
 * references are first indexed by printed label and by year, and each text is then scanned against
 * that index. Bracketed labels are tried first, and author-year markers only when no bracketed one
 * gave a link. Both scans append links in text order, as offsets into the scanned string. A marker
 * that matches no entry gives no link.
 */
#include "conversion/citations.h"

#include <QRegularExpression>

namespace velmo::server::conversion {

namespace {

using Re = QRegularExpression;

// Falls back to the "literal" name when the author has no "family". An author that is absent or
// has neither gives an empty string, which lastWord never finds.
QString familyOf(const Json &csl, size_t n)
{
    if (!csl.contains("author") || csl["author"].size() <= n)
        return {};
    const Json &a = csl["author"][n];
    if (a.contains("family"))
        return json::toQString(a["family"].get<std::string>());
    if (a.contains("literal"))
        return json::toQString(a["literal"].get<std::string>());
    return {};
}

// The suffix is joined on, giving keys such as "2019a", the same form authorYear builds from a
// year and its letter in the text.
QString yearOf(const Json &csl)
{
    if (!csl.contains("issued"))
        return {};
    QString y = QString::number(csl["issued"]["date-parts"][0][0].get<int>());
    if (csl.contains("year-suffix"))
        y += json::toQString(csl["year-suffix"].get<std::string>());
    return y;
}

// The last place `name` stands as a whole word in `text` before `before`, or -1.
qsizetype lastWord(const QString &text, const QString &name, qsizetype from, qsizetype before)
{
    if (name.isEmpty())
        return -1;
    qsizetype at = text.lastIndexOf(name, before - name.size());
    while (at >= from) {
        // Only letters break a word boundary, so "Li" is not found inside "Liu" but is found in
        // "Li2020".
        const bool startOk = at == 0 || !text.at(at - 1).isLetter();
        const qsizetype end = at + name.size();
        const bool endOk = end >= text.size() || !text.at(end).isLetter();
        if (startOk && endOk)
            return at;
        // A negative start would make lastIndexOf count from the end of the text, so a miss at 0
        // has to end the search here.
        at = at > 0 ? text.lastIndexOf(name, at - 1) : -1;
    }
    return -1;
}

// Bracketed markers: "[12]", "[3-5]", "[2, 7]", "[Knu84]", "[Knu84, Lam86]"; a locator ("p. 5")
// may follow a number.
void bracketed(const QString &text, const QHash<QString, QString> &byLabel, QList<CitationLink> &out)
{
    static const Re marker(QStringLiteral("\\[([^\\[\\]]{1,80})\\]"));
    static const Re range(QStringLiteral("^(\\d{1,4})\\s*[\\-\\x{2013}\\x{2014}]\\s*(\\d{1,4})$"));
    static const Re locator(QStringLiteral("^(p|pp|ch|chap|sec|section|fig|eq|thm|cap|S)\\.?\\s*\\S+$"),
        Re::CaseInsensitiveOption);
    auto it = marker.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QStringList refs;
        bool all = true;
        for (const QString &raw : m.captured(1).split(Re(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
            const QString part = raw.trimmed();
            if (const auto r = range.match(part); r.hasMatch()) {
                const int from = r.captured(1).toInt(), to = r.captured(2).toInt();
                // A reversed range or one spanning more than 100 drops the whole marker; "[1-101]"
                // still passes.
                if (to < from || to - from > 100) {
                    all = false;
                    break;
                }
                // Numbers without an entry are skipped: "[3-5]" with only 3 and 5 in the list
                // links to those two.
                for (int n = from; n <= to; ++n)
                    if (const auto found = byLabel.constFind(QString::number(n)); found != byLabel.cend())
                        refs.append(*found);
            } else if (const auto found = byLabel.constFind(part); found != byLabel.cend()) {
                refs.append(*found);
            } else if (!(locator.match(part).hasMatch() && !refs.isEmpty())) {
                // One unknown part rejects the whole marker. A locator is accepted only after a
                // reference, so "[12, p. 5]" links to 12 while "[p. 5]" gives nothing.
                all = false;
                break;
            }
        }
        if (all && !refs.isEmpty())
            out.append({m.capturedStart(), m.capturedEnd(), refs});
    }
}

struct AuthorYear
{
    QString id;
    QString first;
    QString second;
};

// Author-year markers: a year (with its letter) that an entry of the list has, after the family
// name of that entry's first author: "Smith (2020)", "Smith et al. 2020", "(Smith, 2020; Jones
// 2019a)", "Smith and Jones (2019, 2020)".
void authorYear(const QString &text, const QHash<QString, QList<AuthorYear>> &byYear, QList<CitationLink> &out)
{
    // Years 1500 to 2099. The lookarounds keep out longer numbers, decimals, dates and spans such
    // as "2019-2020".
    static const Re yearRe(QStringLiteral("(?<![\\d.\\-/])(1[5-9]\\d\\d|20\\d\\d)([a-z]?)(?![\\d\\-/])"));
    static const Re between(QStringLiteral("^[\\s,;]*(and\\s+|&\\s*)?$"));
    auto it = yearRe.globalMatch(text);
    qsizetype lastEnd = 0;
    QString lastFirst;
    while (it.hasNext()) {
        const auto m = it.next();
        const QString year = m.captured(1) + m.captured(2);
        const auto candidates = byYear.constFind(year);
        if (candidates == byYear.cend())
            continue;
        const qsizetype ys = m.capturedStart();
        // Searching from the end of the previous link keeps links from overlapping and a name from
        // serving twice; 120 characters bound the distance from name to year.
        const qsizetype from = std::max(lastEnd, ys - 120);
        qsizetype best = -1;
        const AuthorYear *chosen = nullptr;
        for (const AuthorYear &c : *candidates) {
            const qsizetype at = lastWord(text, c.first, from, ys);
            if (at < 0)
                continue;
            // Of two entries by the same first author in one year, the one whose second author is named.
            const bool better = at > best
                || (at == best && chosen && !c.second.isEmpty() && lastWord(text, c.second, at, ys) >= 0
                    && (chosen->second.isEmpty() || lastWord(text, chosen->second, at, ys) < 0));
            // The name nearest the year wins. With Smith and Jones listed before Smith and Lee,
            // "Smith and Lee (2020)" first picks Jones's entry, then moves to Lee's at the same
            // position. If neither second author is named, the earlier entry stays.
            if (better) {
                best = at;
                chosen = &c;
            }
        }
        qsizetype start = best;
        if (!chosen && !lastFirst.isEmpty() && between.match(text.mid(lastEnd, ys - lastEnd)).hasMatch()) {
            // A further year of the same authors: "Zeileis (2004, 2006)".
            for (const AuthorYear &c : *candidates)
                if (c.first == lastFirst) {
                    chosen = &c;
                    // The link covers the year alone, which leaves the gap below empty and skips
                    // the check on names.
                    start = ys;
                    break;
                }
        }
        if (!chosen)
            continue;
        // Between the name and its year only other names, "and", "et al.", commas and an opening
        // bracket: "Smith, Jones, and Lee (", "Smith et al. ".
        const QString gap = text.mid(start, ys - start);
        static const Re names(QStringLiteral("^[\\p{L}'\\-]+(\\s*(,|;|&|\\(|and|und|e|y|et\\s+al\\.?|[\\p{Lu}][\\p{L}'\\-]*\\.?))*\\s*$"));
        // "Smith argued in 2020" fails here because "argued" is neither a connecting word nor
        // capitalised. A rejected year leaves lastEnd and lastFirst as they were.
        if (start < ys && (!names.match(gap).hasMatch() || gap.count(u' ') > 8))
            continue;
        qsizetype end = m.capturedEnd();
        // The closing bracket joins the link only if it was opened inside it: "Smith (2020)" takes
        // it, "(Smith, 2020)" does not.
        if (gap.contains(u'(') && !gap.contains(u')') && end < text.size() && text.at(end) == u')')
            ++end;
        out.append({start, end, {chosen->id}});
        lastEnd = end;
        lastFirst = chosen->first;
    }
}

} // namespace

namespace {

struct CitationIndex
{
    QHash<QString, QString> byLabel;
    QHash<QString, QList<AuthorYear>> byYear;
};

CitationIndex indexOf(const QList<Reference> &references)
{
    CitationIndex index;
    for (const Reference &r : references) {
        // When two entries share a label, the later one replaces the earlier.
        if (r.printedLabel && r.label)
            index.byLabel.insert(*r.label, r.id);
        const QString year = yearOf(r.csl);
        const QString first = familyOf(r.csl, 0);
        if (!year.isEmpty() && !first.isEmpty())
            index.byYear[year].append({r.id, first, familyOf(r.csl, 1)});
    }
    return index;
}

QList<CitationLink> linksOf(const QString &text, const CitationIndex &index)
{
    QList<CitationLink> links;
    if (!index.byLabel.isEmpty())
        bracketed(text, index.byLabel, links);
    // The choice is made for each text: one linked "[12]" in a paragraph keeps "Smith (2020)"
    // there from being linked.
    if (links.isEmpty() && !index.byYear.isEmpty())
        authorYear(text, index.byYear, links);
    return links;
}

} // namespace

QList<CitationLink> citationsIn(const QString &text, const QList<Reference> &references)
{
    return linksOf(text, indexOf(references));
}

QHash<qsizetype, QList<CitationLink>> linkCitations(const QList<Block> &blocks, const QList<Reference> &references)
{
    QHash<qsizetype, QList<CitationLink>> out;
    if (references.isEmpty())
        return out;
    // Built once for all blocks, whereas citationsIn builds it anew on each call.
    const CitationIndex index = indexOf(references);
    static const QStringList linked{u"paragraph"_qs, u"list_item"_qs, u"caption"_qs, u"footnote"_qs};
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].image || !linked.contains(blocks[i].type))
            continue;
        QList<CitationLink> links = linksOf(blocks[i].text, index);
        // Blocks without links get no key, so a lookup by block index may find nothing.
        if (!links.isEmpty())
            out.insert(i, std::move(links));
    }
    return out;
}

Json linksJson(const QList<CitationLink> &links)
{
    Json list = Json::array();
    for (const CitationLink &l : links) {
        Json refs = Json::array();
        for (const QString &r : l.refs)
            refs.push_back(json::toStd(r));
        list.push_back(Json{{"start", l.start}, {"end", l.end}, {"refs", std::move(refs)}});
    }
    return list;
}

} // namespace velmo::server::conversion
