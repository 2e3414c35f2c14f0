#include "conversion/references.h"

#include "conversion/reference_parser.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmo::server::conversion {

namespace {

using Re = QRegularExpression;

const Re &bracketLabel()
{
    static const Re re(QStringLiteral("^\\s*\\[[^\\]\\s][^\\]]{0,24}\\]"));
    return re;
}

const Re &numberLabel()
{
    static const Re re(QStringLiteral("^\\s*(\\d{1,4})(\\.|\\))?\\s+\\D"));
    return re;
}

// What follows a reference list and is none of it.
bool endsList(const Line &line)
{
    static const Re after(QStringLiteral("^(Affiliations?|Author'?s'? address(es)?|Addresses|Corresponding author|"
                                         "Acknowledg(e)?ments?|Appendi(x|ces)|Index)\\b:?"),
        Re::CaseInsensitiveOption);
    return after.match(line.text.trimmed()).hasMatch();
}

struct ListLine
{
    Line *line;
    qsizetype page;
};

bool overlapsColumn(const Line &a, const Line &b)
{
    return a.box.left() < b.box.right() && b.box.left() < a.box.right();
}

bool endsWithUnfinishedAddress(const QString &text)
{
    // The last word is an address broken where a line may break one: after "http:", a slash, a
    // dot, a hyphen and the like.
    const QString last = text.mid(text.lastIndexOf(u' ') + 1);
    static const Re address(QStringLiteral("^<?((https?|ftp):|doi:|10\\.\\d{4,9}/|www\\.)"), Re::CaseInsensitiveOption);
    return address.match(last).hasMatch() && QStringLiteral("/.-_=?&#:~").contains(last.back());
}

// Joins the next line to a text: a word hyphenated at the line end rejoined, an address broken
// there kept whole, else a space.
void joinLine(QString &t, const QString &text)
{
    if (t.endsWith(u'-') && t.size() > 1 && t.at(t.size() - 2).isLetter() && !text.isEmpty() && text.front().isLower()
        && !endsWithUnfinishedAddress(t)) {
        t.chop(1);
        t += text;
    } else if (endsWithUnfinishedAddress(t) && !text.isEmpty() && !text.front().isUpper()) {
        t += text;
    } else {
        t += u' ' + text;
    }
}

} // namespace

bool isBibliographyTitle(const QString &text)
{
    static const Re re(QStringLiteral("^(\\d{1,2}\\.?|[IVX]{1,4}\\.|[A-Z]\\.)?\\s*(References?|Bibliography|Bibliograf\\x{00ED}a|Bibliografia|"
                                      "Bibliographie|Literature( Cited)?|Works Cited|Cited Literature|Literatur|"
                                      "Literaturverzeichnis|Refer\\x{00EA}ncias( Bibliogr\\x{00E1}ficas)?|Referencias( bibliogr\\x{00E1}ficas)?|"
                                      "R\\x{00E9}f\\x{00E9}rences( bibliographiques)?|Literatura|Reference List|"
                                      "\\x{0392}\\x{03B9}\\x{03B2}\\x{03BB}\\x{03B9}\\x{03BF}\\x{03B3}\\x{03C1}\\x{03B1}\\x{03C6}\\x{03AF}\\x{03B1})"
                                      "\\s*:?$"),
        Re::CaseInsensitiveOption);
    return re.match(text.simplified().normalized(QString::NormalizationForm_C)).hasMatch();
}

void markReferences(QList<QList<Line>> &pages)
{
    // The bibliography's title: the last line that is only that, set as a heading or apart.
    qsizetype titlePage = -1, titleIndex = -1;
    for (qsizetype p = pages.size() - 1; p >= 0 && titlePage < 0; --p)
        for (qsizetype i = pages[p].size() - 1; i >= 0; --i) {
            const Line &l = pages[p][i];
            if ((l.role == LineRole::Text || l.role == LineRole::Heading) && isBibliographyTitle(l.text)) {
                titlePage = p;
                titleIndex = i;
                break;
            }
        }
    if (titlePage < 0)
        return;
    Line &title = pages[titlePage][titleIndex];
    title.role = LineRole::Heading;
    const double titleSize = title.size;

    // The list's lines, up to the next section of the same rank or what follows a list.
    QList<ListLine> list;
    {
        qsizetype p = titlePage, i = titleIndex + 1;
        for (; p < pages.size(); ++p, i = 0) {
            bool stop = false;
            for (; i < pages[p].size(); ++i) {
                Line &l = pages[p][i];
                // Figure and table text, formulas, code and notes keep what the stages before made of them.
                if ((l.role != LineRole::Text && l.role != LineRole::Heading) || l.text.trimmed().isEmpty())
                    continue;
                // A heading of the title's rank, or a numbered subsection ("13.4 Footnotes") at any size.
                static const Re subsection(QStringLiteral("^\\s*\\d{1,2}(\\.\\d{1,2})+\\.?\\s+\\p{Lu}"));
                const bool heading = l.role == LineRole::Heading && !bracketLabel().match(l.text).hasMatch()
                    && (subsection.match(l.text).hasMatch() || (l.size >= titleSize - 0.5 && !numberLabel().match(l.text).hasMatch()));
                if (heading || endsList(l)) {
                    stop = true;
                    break;
                }
                list.append({&l, p});
            }
            if (stop)
                break;
        }
    }
    if (list.isEmpty())
        return;

    QList<bool> starts(list.size(), false);
    qsizetype bracketed = 0, numbered = 0;
    for (const ListLine &l : std::as_const(list))
        bracketed += bracketLabel().match(l.line->text).hasMatch();
    // Numbered entries count up from 1; a number that does not come next is a year or a page.
    int expected = 1;
    QList<bool> numberStarts(list.size(), false);
    for (qsizetype k = 0; k < list.size(); ++k) {
        const auto m = numberLabel().match(list[k].line->text);
        if (m.hasMatch() && m.captured(1).toInt() == expected) {
            numberStarts[k] = true;
            ++expected;
            ++numbered;
        }
    }
    if (bracketed >= 2 && bracketed * 5 >= list.size() / 2) {
        for (qsizetype k = 0; k < list.size(); ++k)
            starts[k] = bracketLabel().match(list[k].line->text).hasMatch();
    } else if (numbered >= 2 && numbered * 5 >= list.size() / 2) {
        starts = numberStarts;
    } else {
        // A hanging indent: the first line of an entry stands at its column's left edge, the
        // others indented. Without indents, space above starts an entry.
        QList<bool> indented(list.size(), false);
        qsizetype indentedCount = 0;
        for (qsizetype k = 0; k < list.size(); ++k) {
            const Line &l = *list[k].line;
            // The column's edge: the leftmost line over or under it, within a few ems (a page
            // number or a note further out belongs to no entry).
            double margin = l.box.left();
            const double reach = std::max(2.5 * l.size, 15.0);
            for (const ListLine &o : std::as_const(list))
                if (o.page == list[k].page && overlapsColumn(*o.line, l) && o.line->box.left() >= l.box.left() - reach)
                    margin = std::min(margin, o.line->box.left());
            indented[k] = l.box.left() > margin + std::max(3.0, 0.5 * l.size);
            indentedCount += indented[k];
        }
        const bool hanging = indentedCount * 5 >= list.size();
        for (qsizetype k = 0; k < list.size(); ++k) {
            if (hanging) {
                starts[k] = !indented[k];
                continue;
            }
            const Line &l = *list[k].line;
            const Line *prev = k > 0 ? list[k - 1].line : nullptr;
            const bool sameColumn = prev && list[k - 1].page == list[k].page && overlapsColumn(*prev, l)
                && l.box.top() > prev->box.top();
            starts[k] = !sameColumn || l.box.top() - prev->box.bottom() > 0.45 * std::max(l.box.height(), 1.0);
        }
    }
    // Lines before the first entry (a note on the list) stay text.
    bool begun = false;
    for (qsizetype k = 0; k < list.size(); ++k) {
        begun = begun || starts[k];
        if (begun)
            list[k].line->role = starts[k] ? LineRole::Reference : LineRole::ReferenceContinued;
    }
}

void addReferenceLine(QList<Block> &blocks, const Line &line)
{
    Block *cur = nullptr;
    if (line.role == LineRole::ReferenceContinued)
        for (qsizetype i = blocks.size() - 1; i >= 0 && i >= blocks.size() - 3; --i) {
            if (blocks[i].type == QLatin1String("reference")) {
                cur = &blocks[i];
                break;
            }
            if (!blocks[i].image)
                break; // text between: the entry does not go on across it
        }
    if (!cur) {
        Block b;
        b.type = QStringLiteral("reference");
        b.text = line.text.trimmed();
        b.page = line.page;
        b.size = line.size;
        b.last = line.box;
        b.markerX = line.box.left();
        blocks.append(b);
        return;
    }
    joinLine(cur->text, line.text.trimmed());
    cur->last = line.box;
}

QList<Reference> collectReferences(QList<Block> &blocks)
{
    // Without a label, a year or an address a block is no entry but text after the list (a running
    // head, the authors' addresses, a page the list ran into): a paragraph again, the lines of one
    // page that follow each other joined while the sentence goes on.
    QList<ParsedReference> parsed;
    QList<Block> kept;
    kept.reserve(blocks.size());
    bool joinable = false; // the last block kept is text that was taken for an entry
    for (Block &b : blocks) {
        if (b.type != QLatin1String("reference")) {
            kept.append(std::move(b));
            joinable = false;
            continue;
        }
        ParsedReference entry = parseReference(b.text);
        if (entry.label || entry.csl.contains("issued") || entry.csl.contains("DOI") || entry.csl.contains("URL")) {
            parsed.append(std::move(entry));
            kept.append(std::move(b));
            joinable = false;
            continue;
        }
        static const QString ends = QStringLiteral(".!?:;");
        Block &last = kept.isEmpty() ? b : kept.last();
        if (joinable && last.page == b.page && !last.text.isEmpty() && !ends.contains(last.text.back())) {
            joinLine(last.text, b.text);
            last.last = b.last;
            continue;
        }
        b.type = QStringLiteral("paragraph");
        kept.append(std::move(b));
        joinable = true;
    }
    blocks = std::move(kept);

    QList<Reference> refs;
    qsizetype next = 0;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].type != QLatin1String("reference"))
            continue;
        ParsedReference entry = std::move(parsed[next++]);
        Reference r;
        r.id = QStringLiteral("r%1").arg(refs.size() + 1);
        r.block = i;
        r.printedLabel = entry.label.has_value();
        r.label = entry.label ? entry.label : authorYearLabel(entry.csl);
        r.csl = std::move(entry.csl);
        refs.append(std::move(r));
    }
    return refs;
}

Json referencesJson(const QList<Reference> &references)
{
    Json list = Json::array();
    for (const Reference &r : references) {
        Json entry = Json::object();
        entry["id"] = json::toStd(r.id);
        entry["block"] = r.block;
        entry["label"] = r.label ? Json(json::toStd(*r.label)) : Json(nullptr);
        Json csl = r.csl;
        csl["id"] = json::toStd(r.id);
        entry["csl"] = std::move(csl);
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace velmo::server::conversion
