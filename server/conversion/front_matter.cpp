/*
 * Reads the paper's venue, title and keywords out of the printed lines of its first pages, using
 * line text, size, weight and position. The three public functions are independent of each other
 * and keep no state apart from compiled patterns, so they can be called in any order. Each scans
 * the lines in the order given and reports nothing found as an empty result. The venue and title
 * searches share one pattern for journal names: it locates the name above a volume line in the
 * first, and keeps a journal's masthead from passing as the title in the second.
 */
#include "conversion/front_matter.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmo::server::conversion {

namespace {

using Re = QRegularExpression;

// Brings a page range to one form: "2730 – 2741" and "2730--2741" both become "2730-2741". An
// empty capture stays empty, so a venue without pages needs no special case.
QString dashed(QString pages)
{
    pages.remove(u' ');
    pages.replace(Re(QStringLiteral("[\\-\\x{2013}\\x{2014}]+")), QStringLiteral("-"));
    return pages;
}

// A container's name: a few capitalised words, no sentence.
bool containerLike(const QString &name)
{
    // Digits, commas and colons are outside the class, so a name holding one fails, whatever the
    // venue pattern captured.
    static const Re re(QStringLiteral("^\\p{Lu}[\\p{L}&.'\\- ]{1,80}$"));
    const QString n = name.trimmed();
    // Eight spaces allow nine words; a longer run is taken for a sentence.
    return re.match(n).hasMatch() && n.count(u' ') <= 8;
}

// The optional "JSS" lets a logo's letters stand on the same line before the journal's name.
const Re &journalLine()
{
    static const Re re(QStringLiteral("^(JSS\\s+)?(Journal|Proceedings|Revista|Annals|Anais|Transactions|Letters)\\b"),
        Re::CaseInsensitiveOption);
    return re;
}

} // namespace

// The first line that fits one of the three forms decides, and the forms are tried from most to
// least specific. The order matters: "Pattern Recognition 40 (2007) 2730-2741" also fits the
// volume and issue form, which would take 2007 for the issue.
std::optional<Venue> venueOf(const QList<Line> &firstPage)
{
    // One year ahead is still accepted, since a volume may be dated for the coming year.
    const int thisYear = QDate::currentDate().year() + 1;
    // "Pattern Recognition 40 (2007) 2730-2741", "TUGboat, Volume 32 (2011), No. 2".
    static const Re withYear(QStringLiteral(
        "^(?<c>\\p{Lu}[^\\d(]{1,80}?),?\\s+(?:Vol(?:ume)?\\.?\\s*)?(?<v>\\d{1,4})\\s*\\((?<y>(?:1[89]|20|21|9\\d)\\d\\d)\\)"
        "\\s*,?\\s*(?:(?:No|Number|Issue)\\.?\\s*(?<i>\\d{1,4}(?:[/\\-]\\d{1,4})?))?\\s*,?\\s*(?:pp?\\.\\s*)?"
        "(?<p>\\d+\\s*[\\-\\x{2013}\\x{2014}]+\\s*\\d+)?"));
    // "Biometrical Journal 50(3) 346-363", "J Stat Softw 40(8):1-18".
    static const Re volumeIssue(QStringLiteral(
        "^(?<c>\\p{Lu}[^\\d(]{1,80}?),?\\s+(?<v>\\d{1,4})\\s*\\((?<i>\\d{1,4})\\)\\s*[,:]?\\s*"
        "(?<p>\\d+\\s*[\\-\\x{2013}\\x{2014}]+\\s*\\d+)"));
    // "May 2005, Volume 14, Issue 6." under a journal's name (JSS).
    static const Re volumeIssueWords(QStringLiteral(
        "^(?:\\p{L}+\\.?\\s+)?(?<y>(?:19|20)\\d\\d),\\s+Volume\\s+(?<v>\\d{1,4}),\\s+(?:Issue|Number)\\s+(?<i>\\d{1,4})"));
    // Counts lines in the order given, so on a page of more than 80 lines a venue read later is
    // not found.
    const qsizetype n = std::min<qsizetype>(firstPage.size(), 80);
    for (qsizetype i = 0; i < n; ++i) {
        const QString text = firstPage[i].text.simplified();
        if (text.size() > 120)
            continue;
        Venue v;
        // The container is captured lazily: in "TUGboat, Volume 32 (2011), No. 2" it stops at
        // "TUGboat", leaving volume 32, year 2011 and issue 2. A greedy capture would take in ",
        // Volume", and the comma would then fail the name check.
        if (const auto m = withYear.match(text); m.hasMatch() && containerLike(m.captured(u"c"))) {
            v.container = m.captured(u"c").trimmed();
            v.volume = m.captured(u"v");
            v.issue = m.captured(u"i");
            v.pages = dashed(m.captured(u"p"));
            v.year = m.captured(u"y").toInt();
        } else if (const auto m = volumeIssue.match(text); m.hasMatch() && containerLike(m.captured(u"c"))) {
            // This form prints no year, so the year stays unset: "J Stat Softw 40(8):1-18" gives
            // volume 40, issue 8 and pages 1-18.
            v.container = m.captured(u"c").trimmed();
            v.volume = m.captured(u"v");
            v.issue = m.captured(u"i");
            v.pages = dashed(m.captured(u"p"));
        } else if (const auto m = volumeIssueWords.match(text); m.hasMatch() && i > 0) {
            // The journal's name is the line above (or two above, past a logo's letters).
            for (qsizetype k = i - 1; k >= std::max<qsizetype>(0, i - 2); --k)
                if (journalLine().match(firstPage[k].text.simplified()).hasMatch()) {
                    v.container = firstPage[k].text.simplified().remove(Re(QStringLiteral("^JSS\\s+")));
                    break;
                }
            // Without a journal's name above, the line may be any dated text, so the search goes
            // on below it.
            if (v.container.isEmpty())
                continue;
            v.volume = m.captured(u"v");
            v.issue = m.captured(u"i");
            v.year = m.captured(u"y").toInt();
        } else {
            continue;
        }
        // The patterns let years such as 2060 through so that they are caught here. The whole
        // search ends, so no later line can supply a venue for a draft.
        if (v.volume == QLatin1String("0") || (v.year && *v.year > thisYear))
            return std::nullopt; // a draft's placeholder
        return v;
    }
    return std::nullopt;
}

// Picks one best line first, checks that it stands out from the body, and then widens it to the
// neighbouring lines set alike. The indices returned are inclusive and refer to the list passed
// in.
std::optional<TitleLines> visibleTitle(const QList<Line> &firstPage)
{
    if (firstPage.isEmpty())
        return std::nullopt;
    // The extent of the printed lines, not the sheet, defines the upper half, so wide margins do
    // not shift the limit.
    double top = firstPage.front().box.top(), bottom = firstPage.front().box.bottom();
    QList<double> sizes;
    for (const Line &l : firstPage) {
        top = std::min(top, l.box.top());
        bottom = std::max(bottom, l.box.bottom());
        // Lines of five words or more stand for the body; short labels and formulas would pull the
        // median away from it.
        if (l.text.count(u' ') >= 4)
            sizes.append(l.size);
    }
    // With no such line the body size is 0, and the size test further down then passes for the
    // best candidate.
    const double body = sizes.isEmpty() ? 0 : median(sizes);
    const double limit = top + 0.5 * (bottom - top);
    static const Re letters(QStringLiteral("\\p{L}{2,}"));
    // Section headings ("1 Introduction", "2.1. Data", "II. Methods") and the front matter's own
    // headings are no title.
    static const Re notTitle(QStringLiteral("^((abstract|resumo|resumen|zusammenfassung|r\\x{00E9}sum\\x{00E9}|contents|"
                                            "introduction|keywords|preprint|draft)\\b|(\\d{1,2}(\\.\\d{1,2})*\\.?|[IVX]{1,4}\\.)\\s)"),
        Re::CaseInsensitiveOption);
    static const Re venueWords(QStringLiteral("\\b(Volume|Vol\\.|No\\.|Issue|ISSN|doi|www\\.|https?:)"),
        Re::CaseInsensitiveOption);
    auto candidate = [&](const Line &l) {
        const QString t = l.text.simplified();
        // At least one space is required, so a title of a single word is not found.
        return l.box.top() <= limit && l.rotation == 0 && l.role != LineRole::FigureText && t.count(u' ') >= 1
            && letters.match(t).hasMatch() && !notTitle.match(t).hasMatch() && !venueWords.match(t).hasMatch()
            && !journalLine().match(t).hasMatch() && !t.contains(u'@');
    };
    qsizetype best = -1;
    for (qsizetype i = 0; i < firstPage.size(); ++i) {
        const Line &l = firstPage[i];
        if (!candidate(l))
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const Line &b = firstPage[best];
        // Sizes within 0.8 count as equal, and among equals the earlier line stays unless the
        // later one alone is bold. A 14.5 roman line is thus replaced by a 14.0 bold one, but not
        // by a 15.0 roman one.
        if (l.size > b.size + 0.8 || (std::abs(l.size - b.size) <= 0.8 && l.traits.bold && !b.traits.bold))
            best = i;
    }
    if (best < 0)
        return std::nullopt;
    const Line &chosen = firstPage[best];
    // Set apart from the body: larger, or bold at the body's size.
    if (!(chosen.size >= body * 1.15 || (chosen.traits.bold && chosen.size >= body * 0.95)))
        return std::nullopt;
    // The lines set with it: the same size and weight, stacked close above and below.
    auto sameSet = [&](const Line &a, const Line &b) {
        const double gap = std::abs(b.box.top() - a.box.bottom());
        return std::abs(a.size - b.size) <= 0.8 && a.traits.bold == b.traits.bold && gap <= std::max(a.box.height(), 1.0)
            && a.box.left() < b.box.right() && b.box.left() < a.box.right() && b.box.top() <= limit
            && letters.match(b.text).hasMatch() && !journalLine().match(b.text.simplified()).hasMatch();
    };
    TitleLines lines{best, best};
    while (lines.first > 0 && sameSet(firstPage[lines.first], firstPage[lines.first - 1])
        && firstPage[lines.first - 1].box.top() < firstPage[lines.first].box.top())
        --lines.first;
    // The next line must also stand lower on the page, so a line read next from the top of another
    // column does not join the title.
    while (lines.last + 1 < firstPage.size() && sameSet(firstPage[lines.last], firstPage[lines.last + 1])
        && firstPage[lines.last + 1].box.top() > firstPage[lines.last].box.top())
        ++lines.last;
    return lines;
}

// The first heading that yields a term wins; a later one, such as JEL codes after the keywords, is
// not merged in.
QStringList keywordsOf(const QList<Line> &firstPages)
{
    // A separator must follow the heading's words, so a sentence that merely begins with "Index
    // terms" does not match.
    static const Re head(QStringLiteral("^\\s*(Key\\s*words(\\s+and\\s+phrases)?|Index\\s+Terms|Palavras[\\s\\-]chave|"
                                        "Palabras\\s+clave|Schl\\x{00FC}sselw\\x{00F6}rter|Mots[\\s\\-]cl\\x{00E9}s|"
                                        "JEL\\s+(classification|codes?)|Subject\\s+terms)\\s*[:.\\x{2014}\\x{2013}\\-]\\s*"),
        Re::CaseInsensitiveOption);
    for (qsizetype i = 0; i < firstPages.size(); ++i) {
        const auto m = head.match(firstPages[i].text);
        if (!m.hasMatch())
            continue;
        QString text = firstPages[i].text.mid(m.capturedEnd()).trimmed();
        // The list goes on over the next lines while it has not ended.
        for (qsizetype k = i + 1; k < firstPages.size() && k <= i + 3; ++k) {
            const Line &next = firstPages[k];
            // A trailing comma, semicolon or hyphen keeps the list open, as does a next line
            // starting in lower case, unless a full stop has closed it.
            const bool open = text.endsWith(u',') || text.endsWith(u';') || text.endsWith(u'-')
                || (!text.endsWith(u'.') && !next.text.isEmpty() && next.text.front().isLower());
            // A gap taller than the previous line ends the list even when it looks open, which
            // keeps the following paragraph out.
            if (!open || std::abs(next.box.top() - firstPages[k - 1].box.bottom()) > firstPages[k - 1].box.height())
                break;
            // A word broken at the line's end is put together again: "regres-" and "sion" give
            // "regression".
            if (text.endsWith(u'-') && !next.text.isEmpty() && next.text.front().isLower())
                text = text.chopped(1) + next.text.trimmed();
            else
                text += u' ' + next.text.trimmed();
        }
        QStringList terms;
        // An en dash separates terms when it has spaces around it, so "Kaplan–Meier" stays one
        // term.
        for (QString t : text.split(Re(QStringLiteral("\\s*[,;\\x{00B7}\\x{2022}]\\s*|\\s+\\x{2013}\\s+")), Qt::SkipEmptyParts)) {
            t = t.trimmed();
            while (!t.isEmpty() && (t.back() == u'.' || t.back() == u' '))
                t.chop(1);
            // A piece over 80 characters is more likely running text than a term. Repeats are
            // compared with case, and the first one keeps its place.
            if (!t.isEmpty() && t.size() <= 80 && !terms.contains(t))
                terms.append(t);
        }
        if (!terms.isEmpty())
            return terms;
    }
    return {};
}

} // namespace velmo::server::conversion
