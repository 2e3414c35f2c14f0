#include "conversion/bibliographic_record.h"

#include "conversion/front_matter.h"
#include "conversion/headings.h"
#include "conversion/text_patterns.h"

#include <QRegularExpression>

#include <poppler-qt6.h>

namespace velmo::server::conversion {

namespace {

bool plausibleTitle(const QString &title)
{
    const QString t = title.trimmed();
    static const QRegularExpression junk(QStringLiteral("(^microsoft word|\\.(docx?|pdf|tex|dvi|indd)$|^untitled$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // An identifier is no title ("doi:10.1016/...", an address).
    static const QRegularExpression identifier(QStringLiteral("^(doi:|10\\.\\d{4,}/|https?://|urn:|arXiv:)"),
        QRegularExpression::CaseInsensitiveOption);
    return t.size() >= 4 && !junk.match(t).hasMatch() && !identifier.match(t).hasMatch();
}

Json personName(const QString &raw)
{
    QString name = raw.simplified();
    name.remove(QRegularExpression(QStringLiteral("[\\d*\\x{2020}\\x{2021}\\x{00B9}\\x{00B2}\\x{00B3}]+$")));
    name = name.trimmed();
    Json author = Json::object();
    if (name.isEmpty())
        return author;
    if (name.contains(u',')) {
        const QStringList parts = name.split(u',');
        author["family"] = json::toStd(parts[0].trimmed());
        if (!parts[1].trimmed().isEmpty())
            author["given"] = json::toStd(parts[1].trimmed());
        return author;
    }
    const qsizetype space = name.lastIndexOf(u' ');
    if (space < 0) {
        author["family"] = json::toStd(name);
        return author;
    }
    author["family"] = json::toStd(name.mid(space + 1));
    author["given"] = json::toStd(name.left(space));
    return author;
}

bool looksLikeNames(const QStringList &names)
{
    if (names.isEmpty() || names.size() > 30)
        return false;
    static const QRegularExpression word(QStringLiteral("^[\\p{Lu}][\\p{L}'\\-.]*$"));
    static const QRegularExpression lower(QStringLiteral("^(da|de|do|dos|das|van|von|der|den|la|le|di|del|y)$"));
    for (const QString &name : names) {
        QString n = name;
        n.remove(QRegularExpression(QStringLiteral("[\\d*\\x{2020}\\x{2021}\\x{00B9}\\x{00B2}\\x{00B3}]+$")));
        const QStringList words = n.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2 || words.size() > 5)
            return false;
        for (const QString &wd : words)
            if (!word.match(wd).hasMatch() && !lower.match(wd).hasMatch())
                return false;
    }
    return true;
}

// Words of affiliations, which can look like names ("ETH Zurich", "GKX Associates Inc.").
bool isAffiliation(const QString &text)
{
    static const QRegularExpression words(QStringLiteral(
        "\\b(Universit\\w*|Univ\\.?|Institut\\w*|Inc\\.?|Ltd\\.?|GmbH|Corp\\w*|Associates|Department|Dept\\.?|"
        "School|College|Laborat\\w*|Cent(er|re|ro)|Project|Faculd\\w*|Facult\\w*|Escola|Instituto|Research|"
        "Hospital|Foundation|Company|Group|Street|Road|Box|USA|ETH)\\b"));
    return words.match(text).hasMatch();
}

// The names of a line of authors: separated by commas, semicolons, "and" (in several languages)
// or wide gaps, without e-mail addresses and marks; empty when the line is not only names.
QStringList namesOfLine(QString text)
{
    static const QRegularExpression email(QStringLiteral("\\S+@\\S+"));
    static const QRegularExpression joiners(
        QStringLiteral("\\s+(and|e|&|und|y|et)\\s+"), QRegularExpression::CaseInsensitiveOption);
    text.remove(email);
    text.replace(joiners, QStringLiteral(","));
    QStringList names;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[,;\\t]")), Qt::SkipEmptyParts)) {
        QString n = part.simplified();
        n.remove(QRegularExpression(QStringLiteral("^(by|por|von)\\s+"), QRegularExpression::CaseInsensitiveOption));
        // A mark left at the end ("Lima*", "Souza2") and a mark letter on its own go.
        n.remove(QRegularExpression(QStringLiteral("[\\d*\\x{2020}\\x{2021}\\x{00B9}\\x{00B2}\\x{00B3}]+$")));
        if (n.isEmpty() || (n.size() == 1 && n.front().isLower()))
            continue;
        if (isAffiliation(n))
            return {};
        // NAMES IN CAPITALS read as names.
        if (n == n.toUpper() && n.contains(QRegularExpression(QStringLiteral("\\p{Lu}{3}")))) {
            QStringList words = n.toLower().split(u' ', Qt::SkipEmptyParts);
            for (QString &w : words)
                w[0] = w[0].toUpper();
            n = words.join(u' ');
        }
        names.append(n);
    }
    return looksLikeNames(names) ? names : QStringList();
}

// The lines of names under the title (several lines when names are set in rows).
QStringList namesUnderTitle(const QList<Line> &firstPage, qsizetype after)
{
    // Names set in blocks over their affiliations (JSS, ACM) come as name rows between affiliation rows.
    QStringList names;
    for (qsizetype i = after + 1; i < firstPage.size() && i <= after + 8; ++i) {
        const QStringList line = namesOfLine(firstPage[i].plain);
        if (line.isEmpty()) {
            const QString text = firstPage[i].plain;
            const bool between = isAffiliation(text) || text.contains(u'@');
            if ((!names.isEmpty() && !between) || (names.isEmpty() && i > after + 3))
                break;
            continue;
        }
        names += line;
    }
    return names;
}

} // namespace

Biblio gatherBiblio(const Poppler::Document &doc, const QList<Block> &blocks, const QString &firstPagesText,
    const QList<Line> &firstPage)
{
    Biblio b;
    // Title: the document's metadata when it is plausible, else the first heading of page 1, else
    // the first line of page 1 that stands over a line of names.
    QString title = doc.info(QStringLiteral("Title")).simplified();
    qsizetype titleBlock = -1;
    // A section's heading ("Introduction", "1 Motivation") is no title.
    static const QRegularExpression sectionWord(
        QStringLiteral("^(abstract|introduction|resumo|resumen|r\\x{00E9}sum\\x{00E9}|zusammenfassung|einleitung|"
                       "introdu\\x{00E7}\\x{00E3}o|introducci\\x{00F3}n|contents|inhaltsverzeichnis)$"),
        QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < blocks.size() && blocks[i].page == 1; ++i) {
        if (blocks[i].type == QLatin1String("heading")) {
            if (!sectionNumberPattern().match(blocks[i].text).hasMatch()
                && !sectionWord.match(blocks[i].text.trimmed()).hasMatch())
                titleBlock = i;
            break;
        }
    }
    qsizetype titleLine = -1; // the title's last line on page 1
    std::optional<TitleLines> visible = visibleTitle(firstPage);
    // Names set larger than the title (sizes read from bitmap fonts can say so) are no title.
    if (visible && !namesOfLine(firstPage[visible->first].plain).isEmpty())
        visible.reset();
    if (visible) {
        titleLine = visible->last;
    } else if (titleBlock >= 0) {
        for (qsizetype i = 0; i < firstPage.size(); ++i)
            if (firstPage[i].box == blocks[titleBlock].last)
                titleLine = i;
    } else {
        for (qsizetype i = 0; i + 1 < firstPage.size() && i < 6; ++i)
            if (firstPage[i].text.count(u' ') >= 2 && !namesOfLine(firstPage[i + 1].plain).isEmpty()) {
                titleLine = i;
                break;
            }
    }
    // The title's lines without their marks (a footnote mark after the last word).
    QString titleText;
    if (titleLine >= 0) {
        qsizetype firstLine = visible ? visible->first : titleLine;
        while (!visible && titleBlock >= 0 && firstLine > 0
            && std::abs(firstPage[firstLine - 1].size - firstPage[titleLine].size) < 1.0
            && firstPage[firstLine].box.top() - firstPage[firstLine - 1].box.bottom()
                <= firstPage[titleLine].box.height())
            --firstLine;
        for (qsizetype i = firstLine; i <= titleLine; ++i)
            titleText += (titleText.isEmpty() ? QString() : u" "_qs) + QString(firstPage[i].plain).replace(u'\t', u' ');
    }
    // The metadata's title only where page 1 prints it too, or prints none.
    auto folded = [](const QString &t) {
        QString out;
        for (const QChar c : t.normalized(QString::NormalizationForm_KC))
            if (c.isLetterOrNumber())
                out += c.toLower();
        return out;
    };
    // Agreeing: most of its words are printed on page 1 (a logo or a formula may break a few).
    if (plausibleTitle(title) && !titleText.isEmpty()) {
        QString pageText;
        for (const Line &l : firstPage)
            pageText += l.text + u' ';
        const QString page = folded(pageText);
        const QStringList words = title.split(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}]+")), Qt::SkipEmptyParts);
        qsizetype printed = 0;
        for (const QString &w : words)
            printed += page.contains(folded(w));
        if (words.isEmpty() || printed * 5 < words.size() * 4)
            title.clear();
    }
    if (!plausibleTitle(title))
        title = !titleText.isEmpty() ? titleText.simplified()
            : titleBlock >= 0        ? blocks[titleBlock].text.simplified()
                                     : QString();

    // Authors: the names under the title as the page shows them (in order, without marks and
    // affiliations), else the metadata's, without copyright notes and years.
    QStringList names = titleLine >= 0 ? namesUnderTitle(firstPage, titleLine) : QStringList();
    if (names.isEmpty()) {
        QString meta = doc.info(QStringLiteral("Author"));
        meta.remove(QRegularExpression(QStringLiteral("(\\(c\\)|\\x{00A9}|copyright|\\b(19|20)\\d{2}\\b)"),
            QRegularExpression::CaseInsensitiveOption));
        names = namesOfLine(meta.simplified());
    }
    Json authors = Json::array();
    for (const QString &n : std::as_const(names)) {
        Json author = personName(n);
        if (!author.empty())
            authors.push_back(author);
    }

    // Year: a copyright, publication or version line of the first pages, else a year in the front
    // matter (the lines around the title and names; the body's citations are other works' years).
    const std::optional<Venue> venue = venueOf(firstPage);
    std::optional<int> year;
    if (venue && venue->year)
        year.emplace(*venue->year);
    const int thisYear = QDate::currentDate().year() + 1;
    // A copyright or publication line before a version, and both before the dates of the review.
    static const QRegularExpression published(
        QStringLiteral("(\\x{00A9}|\\(c\\)|copyright|published|publicado|publicada|"
                       "version|vers\\x{00E3}o|versi\\x{00F3}n|compiled|typeset)[\\s\\S]{0,70}?\\b((19|20)\\d{2})\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reviewed(
        QStringLiteral("(accepted|aceito|received|recebido)[\\s\\S]{0,70}?\\b((19|20)\\d{2})\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyYear(QStringLiteral("\\b((19|20)\\d{2})\\b"));
    const QRegularExpressionMatch stampedMatch = [&] {
        const auto m = published.match(firstPagesText);
        if (m.hasMatch() && m.captured(2).toInt() <= thisYear)
            return m;
        // The latest date of the review (accepted after received).
        QRegularExpressionMatch latest;
        auto it = reviewed.globalMatch(firstPagesText);
        while (it.hasNext()) {
            const auto r = it.next();
            if (r.captured(2).toInt() <= thisYear && (!latest.hasMatch() || r.captured(2).toInt() >= latest.captured(2).toInt()))
                latest = r;
        }
        return latest;
    }();
    if (!year && stampedMatch.hasMatch()) {
        const QRegularExpressionMatch &m = stampedMatch;
        year = m.captured(2).toInt();
        // A range such as "2001-2022" names the latest edition last.
        static const QRegularExpression range(QStringLiteral("^\\s*[-\\x{2013}\\x{2014}]\\s*((19|20)\\d{2})\\b"));
        const auto later = range.match(firstPagesText.mid(m.capturedEnd(2)));
        if (later.hasMatch() && later.captured(1).toInt() > *year && later.captured(1).toInt() <= thisYear)
            year = later.captured(1).toInt();
    }
    if (!year) {
        QString front;
        static const QRegularExpression bodyStarts(
            QStringLiteral("^(\\d{1,2}\\.?\\s+\\p{Lu}\\S*(\\s+\\S+){0,6}|\\S+)$"));
        for (qsizetype i = 0; i < firstPage.size() && i <= std::max<qsizetype>(titleLine, 0) + 8; ++i) {
            const QString t = firstPage[i].text.trimmed();
            if (i > titleLine
                && (sectionWord.match(t).hasMatch() || (bodyStarts.match(t).hasMatch() && t.front().isDigit())))
                break; // the body begins
            front += firstPage[i].text + u'\n';
        }
        auto it = anyYear.globalMatch(front);
        while (it.hasNext()) {
            const int y = it.next().captured(1).toInt();
            if (y <= thisYear) {
                year = y;
                break;
            }
        }
    }

    // DOI anywhere in the first pages.
    static const QRegularExpression doiPattern(QStringLiteral("\\b(10\\.\\d{4,9}/[^\\s\"<>]+)"));
    std::optional<QString> doi;
    if (auto m = doiPattern.match(firstPagesText); m.hasMatch()) {
        QString d = m.captured(1);
        while (!d.isEmpty() && QStringLiteral(".,;:)]}").contains(d.back()))
            d.chop(1);
        doi = d;
    }

    if (!doi) {
        // The metadata's, or the XMP packet's (prism:doi, dc:identifier).
        static const QRegularExpression metaDoi(QStringLiteral("(10\\.\\d{4,9}/[^\\s\"<>]+)"));
        for (const QString &source : {doc.info(QStringLiteral("doi")), doc.info(QStringLiteral("Subject")), doc.metadata()}) {
            if (const auto m = metaDoi.match(source); m.hasMatch()) {
                QString d = m.captured(1);
                while (!d.isEmpty() && QStringLiteral(".,;:)]}").contains(d.back()))
                    d.chop(1);
                doi = d;
                break;
            }
        }
    }

    // Journal: the venue line, else a line that names one.
    if (venue)
        b.journal = venue->container;
    static const QRegularExpression journalPattern(QStringLiteral("^((International |European |American |Brazilian )?"
                                                                  "(Journal|Proceedings|Revista|Annals|Anais|Transactions|"
                                                                  "Cadernos|Letters)\\b[^\\n,\\d]{0,120})"),
                                                   QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : firstPagesText.split(u'\n')) {
        if (b.journal)
            break;
        const auto m = journalPattern.match(line.trimmed());
        if (m.hasMatch()) {
            b.journal = m.captured(1).trimmed();
            break;
        }
    }
    static const char *const publishers[] = {"Elsevier", "Springer", "Wiley", "IEEE", "ACM", "Taylor & Francis", "SAGE",
                                              "Oxford University Press", "Cambridge University Press", "MDPI",
                                              "Nature Publishing Group", "PLOS", "Frontiers", "SciELO", "De Gruyter",
                                              "Emerald", "BMJ", "American Chemical Society"};
    for (const char *p : publishers) {
        if (firstPagesText.contains(QLatin1String(p))) {
            b.publisher = QString::fromLatin1(p);
            break;
        }
    }

    Json &csl = b.csl;
    static const QRegularExpression proceedings(QStringLiteral("\\b(Proceedings|Conference|Workshop|Symposium)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    csl["type"] = !b.journal ? "article" : proceedings.match(*b.journal).hasMatch() ? "paper-conference" : "article-journal";
    if (venue) {
        if (!venue->volume.isEmpty())
            csl["volume"] = json::toStd(venue->volume);
        if (!venue->issue.isEmpty())
            csl["issue"] = json::toStd(venue->issue);
        if (!venue->pages.isEmpty())
            csl["page"] = json::toStd(venue->pages);
    }
    b.topics = keywordsOf(firstPage);
    if (!title.isEmpty()) {
        csl["title"] = json::toStd(title);
        b.title = title;
    }
    if (!authors.empty())
        csl["author"] = authors;
    if (year)
        csl["issued"] = Json{{"date-parts", Json::array({Json::array({*year})})}};
    if (doi)
        csl["DOI"] = json::toStd(*doi);
    if (b.journal)
        csl["container-title"] = json::toStd(*b.journal);
    if (b.publisher)
        csl["publisher"] = json::toStd(*b.publisher);
    return b;
}

} // namespace velmo::server::conversion
