/*
 * Turns an article's or a work's highlights and excerpts into Markdown notes with quotes, page
 * numbers, links back to the passage and formatted references. The gathering functions read the
 * local library and, for page numbers, the article's content file, and fill plain note records.
 * The rendering functions then work on those records alone, so they need neither the library nor
 * the disk. Quotes are gathered in library order and sorted into reading order only when rendered.
 * Text from outside passes through the Markdown or YAML escaping helper where its characters could
 * be read as syntax.
 */
#include "references/markdown_notes.h"

#include "data/open_link.h"
#include "reading/citation.h"
#include "reading/content.h"
#include "references/citation_keys.h"
#include "references/ris.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace velmo {

namespace {

struct Person
{
    QString family;
    QString given;
};

// A literal name, as institutions have, wins over the family name and goes into the family field
// with no given name, so later code never inverts or abbreviates it. Entries that are not objects
// or have no name are left out, and a missing author list gives an empty result.
QList<Person> authorsOf(const Json &csl)
{
    QList<Person> out;
    const auto it = csl.find("author");
    if (it == csl.end() || !it->is_array())
        return out;
    for (const Json &a : *it) {
        if (!a.is_object())
            continue;
        const QString literal = cslField(a, "literal");
        Person p{literal.isEmpty() ? cslField(a, "family") : literal, literal.isEmpty() ? cslField(a, "given") : QString()};
        if (!p.family.isEmpty())
            out.append(p);
    }
    return out;
}

// "Hans-Jürgen" -> "H.-J.", "Ana Maria" -> "A. M."
QString initials(const QString &given)
{
    QStringList words;
    // Skipping empty parts keeps double spaces and stray hyphens from producing a lone full stop.
    for (const QString &word : given.split(u' ', Qt::SkipEmptyParts)) {
        QStringList parts;
        for (const QString &part : word.split(u'-', Qt::SkipEmptyParts))
            parts.append(part.left(1) + u'.');
        words.append(parts.join(u'-'));
    }
    return words.join(u' ');
}

// YAML double-quoted scalar.
QString yamlString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        // Control characters are written as two hex digits, so a line break becomes \x0a and the
        // scalar stays on one line of the front matter.
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'"';
}

// Renders one quote as a blockquote, a source line with page and link, and then the reader's
// comment, if any, as ordinary text. The output ends with a line break, and callers put the blank
// line in front.
QString quoteBlock(const NoteQuote &q, const QString &articleId)
{
    QString out;
    // Each line is trimmed and escaped on its own, because the escaping treats only the first
    // character as a line start. Blank lines keep their ">" so that the quote is not split in two.
    for (const QString &line : q.text.split(u'\n'))
        out += line.trimmed().isEmpty() ? QStringLiteral(">\n") : QStringLiteral("> ") + markdownEscaped(line.trimmed()) + u'\n';
    QStringList trail;
    if (q.page)
        trail.append(QStringLiteral("p. %1").arg(*q.page));
    const QUrl link = openLinkUrl(OpenLink{articleId, q.anchor.startBlock, q.anchor.startOffset});
    // The angle brackets let the address contain parentheses without ending the link early.
    // Percent signs of the encoded address are not taken for placeholders, since there is a single
    // substitution.
    trail.append(QStringLiteral("[Open in Velmo](<%1>)").arg(link.toString(QUrl::FullyEncoded)));
    // Led by a dash, so that no Markdown reads "p. 3" as a list item.
    out += QStringLiteral("\n\u2014 ") + trail.join(QStringLiteral(" \u00B7 ")) + u'\n';
    if (q.comment && !q.comment->trimmed().isEmpty()) {
        out += u'\n';
        for (const QString &line : q.comment->trimmed().split(u'\n'))
            out += markdownEscaped(line.trimmed()) + u'\n';
    }
    return out;
}

// Works on its own copy, so the caller's list keeps its order. Quotes that start at the same
// character keep the order in which they were gathered, which puts highlights before excerpts in
// an article's notes.
QList<NoteQuote> inReadingOrder(QList<NoteQuote> quotes)
{
    std::stable_sort(quotes.begin(), quotes.end(), [](const NoteQuote &a, const NoteQuote &b) {
        return std::pair(a.anchor.startBlock, a.anchor.startOffset) < std::pair(b.anchor.startBlock, b.anchor.startOffset);
    });
    return quotes;
}

// The bibliographic title wins; the title stored with the notes fills in when the record has none.
QString displayTitle(const ArticleNotes &notes)
{
    const QString title = cslField(notes.csl, "title");
    return title.isEmpty() ? notes.title : title;
}

// One entry per block, media included, so that an anchor's block index can be used directly as the
// list index. An empty path or an unreadable file gives an empty list, which callers treat as
// having no page numbers.
QList<std::optional<qint64>> pagesOf(const QString &contentFile)
{
    QList<std::optional<qint64>> pages;
    QFile file(contentFile);
    if (contentFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return pages;
    try {
        // Looping over a member of the parsed temporary keeps that temporary alive for the whole
        // loop. Going through a function that returns a reference into it would not do so before
        // C++23.
        for (const Block &b : ArticleContent::parse(file.readAll()).blocks)
            pages.append(b.page);
    } catch (const std::exception &) {
        pages.clear(); // a damaged content file gives no pages; the quotes still come
    }
    return pages;
}

} // namespace

// Expects a single line without leading white space: the checks for list and heading starts look
// at the very beginning of the text only. Callers with longer text split and trim it first.
QString markdownEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (QStringLiteral("\\`*_[]<>#|~").contains(c))
            out += u'\\';
        // A line that would start a list, a heading or a rule.
        else if (out.isEmpty() && QStringLiteral("-+=").contains(c))
            out += u'\\';
        out += c;
    }
    // "1. " or "1) " at the start would begin an ordered list.
    static const QRegularExpression ordered(QStringLiteral("^(\\d{1,9})([.)])"));
    out.replace(ordered, QStringLiteral("\\1\\\\\\2"));
    return out;
}

// Builds one reference as Markdown, with the title in italics for a work that stands alone, or the
// container in italics when there is one. Empty fields are dropped together with their
// punctuation, so each separator is added next to the field it introduces. The result has no list
// marker or line break; the caller adds them.
QString formattedReference(const Json &csl, const QString &fallbackTitle, CitationStyle style)
{
    const QList<Person> people = authorsOf(csl);
    const std::optional<qint64> year = cslYear(csl);
    // Only the ABNT style uses the Portuguese mark for a missing date.
    const QString yearText = year ? QString::number(*year) : (style == CitationStyle::abnt ? u"[s.d.]"_qs : u"n.d."_qs);
    QString title = cslField(csl, "title");
    if (title.isEmpty())
        title = fallbackTitle;
    const QString container = cslField(csl, "container-title");
    const QString volume = cslField(csl, "volume");
    const QString issue = cslField(csl, "issue");
    const QString pages = cslField(csl, "page");
    const QString doi = cslField(csl, "DOI");
    const QString publisher = cslField(csl, "publisher");
    QStringList names;
    QString out;
    switch (style) {
    // With every field present this gives: DOE, Jane. Deep nets. Neural Letters, v. 12, n. 3, p.
    // 45-67, 2020.
    case CitationStyle::abnt: {
        for (const Person &p : people)
            names.append(p.given.isEmpty() ? p.family.toUpper() : p.family.toUpper() + QStringLiteral(", ") + p.given);
        if (!names.isEmpty())
            out += names.join(QStringLiteral("; ")) + QStringLiteral(". ");
        if (container.isEmpty()) {
            out += u'*' + markdownEscaped(title) + QStringLiteral("*. ");
            if (!publisher.isEmpty())
                out += markdownEscaped(publisher) + QStringLiteral(", ");
            out += yearText + u'.';
        } else {
            out += markdownEscaped(title) + QStringLiteral(". *") + markdownEscaped(container) + u'*';
            if (!volume.isEmpty())
                out += QStringLiteral(", v. ") + volume;
            if (!issue.isEmpty())
                out += QStringLiteral(", n. ") + issue;
            if (!pages.isEmpty())
                out += QStringLiteral(", p. ") + pages;
            out += QStringLiteral(", ") + yearText + u'.';
        }
        break;
    }
    // With every field present this gives: Doe, J. (2020). Deep nets. Neural Letters, 12(3),
    // 45-67. The volume shares the italics of the container, while the issue stands outside them,
    // which is why the closing asterisk comes between the two.
    case CitationStyle::apa: {
        for (const Person &p : people)
            names.append(p.given.isEmpty() ? p.family : p.family + QStringLiteral(", ") + initials(p.given));
        // The ampersand is glued to the last name before joining. Two names then need only a
        // space, as in "Doe, J. & Roe, R.", while three or more take commas, including one before
        // the ampersand.
        if (names.size() > 1)
            names.last() = QStringLiteral("& ") + names.last();
        if (!names.isEmpty())
            out += names.join(names.size() > 2 ? QStringLiteral(", ") : QStringLiteral(" ")) + u' ';
        out += u'(' + yearText + QStringLiteral("). ");
        if (container.isEmpty()) {
            out += u'*' + markdownEscaped(title) + QStringLiteral("*.");
            if (!publisher.isEmpty())
                out += u' ' + markdownEscaped(publisher) + u'.';
        } else {
            out += markdownEscaped(title) + QStringLiteral(". *") + markdownEscaped(container);
            if (!volume.isEmpty())
                out += QStringLiteral(", ") + volume;
            out += u'*';
            if (!issue.isEmpty())
                out += u'(' + issue + u')';
            if (!pages.isEmpty())
                out += QStringLiteral(", ") + pages;
            out += u'.';
        }
        break;
    }
    // With every field present this gives: J. Doe, "Deep nets," Neural Letters, vol. 12, no. 3,
    // pp. 45-67, 2020. Initials come before the family name here, unlike in the other two styles.
    case CitationStyle::ieee: {
        for (const Person &p : people)
            names.append(p.given.isEmpty() ? p.family : initials(p.given) + u' ' + p.family);
        // Same joining as above: "J. Doe and R. Roe" for two names, and commas with a final "and"
        // from three on.
        if (names.size() > 1)
            names.last() = QStringLiteral("and ") + names.last();
        if (!names.isEmpty())
            out += names.join(names.size() > 2 ? QStringLiteral(", ") : QStringLiteral(" ")) + QStringLiteral(", ");
        if (container.isEmpty()) {
            out += u'*' + markdownEscaped(title) + u'*';
            if (!publisher.isEmpty())
                out += QStringLiteral(". ") + markdownEscaped(publisher);
            out += QStringLiteral(", ") + yearText + u'.';
        } else {
            out += u'"' + markdownEscaped(title) + QStringLiteral(",\" *") + markdownEscaped(container) + u'*';
            if (!volume.isEmpty())
                out += QStringLiteral(", vol. ") + volume;
            if (!issue.isEmpty())
                out += QStringLiteral(", no. ") + issue;
            if (!pages.isEmpty())
                out += QStringLiteral(", pp. ") + pages;
            out += QStringLiteral(", ") + yearText + u'.';
        }
        break;
    }
    }
    if (!doi.isEmpty())
        out += QStringLiteral(" <https://doi.org/") + doi + u'>';
    return out;
}

// Produces a complete file for one article: YAML front matter, a heading and the quotes. The title
// is always written, while the other keys appear only when they have a value, so no empty entries
// reach the reader's note program.
QString articleNotesMarkdown(const ArticleNotes &notes)
{
    // The front matter has to open the file; anything written before these dashes would turn it
    // into ordinary text.
    QString out = QStringLiteral("---\n");
    out += QStringLiteral("title: ") + yamlString(displayTitle(notes)) + u'\n';
    const QList<Person> people = authorsOf(notes.csl);
    if (!people.isEmpty()) {
        out += QStringLiteral("authors:\n");
        for (const Person &p : people)
            out += QStringLiteral("  - ") + yamlString(p.given.isEmpty() ? p.family : p.family + QStringLiteral(", ") + p.given) + u'\n';
    }
    if (const std::optional<qint64> year = cslYear(notes.csl))
        out += QStringLiteral("year: %1\n").arg(*year);
    if (const QString doi = cslField(notes.csl, "DOI"); !doi.isEmpty())
        out += QStringLiteral("doi: ") + yamlString(doi) + u'\n';
    if (!notes.citationKey.isEmpty())
        out += QStringLiteral("citekey: ") + yamlString(notes.citationKey) + u'\n';
    if (!notes.topics.isEmpty()) {
        out += QStringLiteral("topics:\n");
        for (const QString &t : notes.topics)
            out += QStringLiteral("  - ") + yamlString(t) + u'\n';
    }
    out += QStringLiteral("---\n\n# ") + markdownEscaped(displayTitle(notes)) + u'\n';
    for (const NoteQuote &q : inReadingOrder(notes.quotes))
        out += u'\n' + quoteBlock(q, notes.articleId);
    return out;
}

// Gives each article a section in the order received, then one reference list for all of them.
// Without articles only the work's name is written and the references heading is left out.
QString workNotesMarkdown(const QString &workName, CitationStyle style, const QList<ArticleNotes> &articles)
{
    QString out = QStringLiteral("# ") + markdownEscaped(workName) + u'\n';
    for (const ArticleNotes &a : articles) {
        out += QStringLiteral("\n## ") + markdownEscaped(displayTitle(a)) + u'\n';
        out += u'\n' + markdownEscaped(shortCitation(a.csl, style, a.title));
        // The key sits in a code span, where backslash escapes are not processed, so it is added
        // unescaped.
        if (!a.citationKey.isEmpty())
            out += QStringLiteral(" · `") + a.citationKey + u'`';
        out += u'\n';
        for (const NoteQuote &q : inReadingOrder(a.quotes))
            out += u'\n' + quoteBlock(q, a.articleId);
    }
    if (!articles.isEmpty()) {
        out += QStringLiteral("\n## References\n\n");
        // Pointers are sorted instead of the notes themselves, so the list of articles must
        // outlive this block and stay unchanged meanwhile.
        QList<const ArticleNotes *> sorted;
        for (const ArticleNotes &a : articles)
            sorted.append(&a);
        // Sorts by the finished reference text without regard to case, so the order follows
        // whatever the style puts first. Numbered styles get their numbers after this sort, not by
        // order of citation.
        std::stable_sort(sorted.begin(), sorted.end(), [style](const ArticleNotes *x, const ArticleNotes *y) {
            return formattedReference(x->csl, x->title, style).toLower() < formattedReference(y->csl, y->title, style).toLower();
        });
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            const QString reference = formattedReference(sorted[i]->csl, sorted[i]->title, style);
            // The number is filled in before the reference is appended, so a "%1" inside a title
            // is left as it is.
            out += style == CitationStyle::ieee ? QStringLiteral("%1. ").arg(i + 1) + reference : QStringLiteral("- ") + reference;
            out += QStringLiteral("\n");
        }
    }
    return out;
}

// Collects the live highlights and excerpts of one article; none when the library does not hold
// it. The content file serves only for page numbers, so notes still come without it.
std::optional<ArticleNotes> notesOfArticle(const LocalLibrary &library, const QString &articleId, const QString &contentFile)
{
    const LocalArticlePtr *entry = library.articles.find(articleId);
    if (!entry)
        return std::nullopt;
    const Article &meta = (*entry)->meta;
    // Keys are computed over the whole library even for one article, because its letter depends on
    // the other records. A null record becomes an empty object, so that field lookups simply find
    // nothing.
    ArticleNotes notes{articleId, meta.displayTitle(), meta.csl.isNull() ? Json::object() : meta.csl.get(),
        citationKeysOf(library).value(articleId), meta.topics, {}};
    const QList<std::optional<qint64>> pages = pagesOf(contentFile);
    // Anchors may point past the list when the content file is missing or shorter, so an index out
    // of range means no page.
    auto pageAt = [&](qint64 block) { return block >= 0 && block < pages.size() ? pages[block] : std::nullopt; };
    for (const auto &[id, h] : library.highlights)
        if (h.articleId == articleId && !h.deleted)
            notes.quotes.append(NoteQuote{h.anchor, h.text, std::nullopt, pageAt(h.anchor.startBlock)});
    for (const auto &[id, e] : library.excerpts)
        if (e.articleId == articleId && !e.deleted)
            notes.quotes.append(NoteQuote{e.anchor, e.text, e.comment, pageAt(e.anchor.startBlock)});
    return notes;
}

// Groups the live excerpts of a work by article in one pass. Articles appear in the order in which
// their first excerpt is met, and those without an excerpt in the work do not appear. Highlights
// are not included, since they are not selected by work.
QList<ArticleNotes> notesOfWork(
    const LocalLibrary &library, const QString &workId, const std::function<QString(const QString &)> &contentFile)
{
    QList<ArticleNotes> out;
    const QHash<QString, QString> keys = citationKeysOf(library);
    QHash<QString, qsizetype> index;
    QHash<QString, QList<std::optional<qint64>>> pages;
    for (const auto &[id, e] : library.excerpts) {
        if (e.workId != workId || e.deleted)
            continue;
        // The first excerpt of an article creates its entry, so its content file is read once
        // however many excerpts follow.
        if (!index.contains(e.articleId)) {
            ArticleNotes a;
            a.articleId = e.articleId;
            if (const LocalArticlePtr *entry = library.articles.find(e.articleId)) {
                a.title = (*entry)->meta.displayTitle();
                a.csl = (*entry)->meta.csl.isNull() ? Json::object() : (*entry)->meta.csl.get();
                a.topics = (*entry)->meta.topics;
                pages.insert(e.articleId, pagesOf(contentFile(e.articleId)));
            } else {
                // A deleted article: the record its excerpt saved.
                const Json &source = e.source.get();
                a.title = cslField(source, "title");
                if (source.contains("csl") && source["csl"].is_object())
                    a.csl = source["csl"];
            }
            // A deleted article has no key in the library's table, so this stays empty and the key
            // is left out when rendering.
            a.citationKey = keys.value(e.articleId);
            // The size is taken before appending, which makes it the position of the new entry.
            index.insert(e.articleId, out.size());
            out.append(a);
        }
        // For a deleted article this lookup inserts an empty list, so its quotes come without
        // pages.
        const QList<std::optional<qint64>> &p = pages[e.articleId];
        const qint64 block = e.anchor.startBlock;
        out[index.value(e.articleId)].quotes.append(
            NoteQuote{e.anchor, e.text, e.comment, block >= 0 && block < p.size() ? p[block] : std::nullopt});
    }
    return out;
}

} // namespace velmo
