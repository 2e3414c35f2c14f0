#include "conversion/furniture.h"

#include "conversion/text_patterns.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <numeric>

// Furniture is looked for where it stands: in the head and foot of each page, the top and bottom
// rows set apart from the text (rows by position, not by reading order, so that a head read after
// a column is still found). A line
// there is a running head or foot when its text, numbers aside, stands at about the same height on
// enough pages: most pages, or most pages of one parity, for the heads that alternate between even
// and odd pages.

namespace velmo::server::conversion {

namespace {

QString normalisedRepeat(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QString s = text.toLower();
    s.remove(digits);
    return s.simplified();
}

struct EdgeLine
{
    qsizetype line = 0;
    bool top = false;
    int row = 0;
};

// The lines of the page's head and foot: its top and bottom rows (lines whose heights overlap are a
// row) as far as the last of the two outermost gaps wider than lines of text have between them. A page whose first rows are all text at the usual spacing has no head.
QList<EdgeLine> edgeLines(const QList<Line> &lines)
{
    QList<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return lines[a].box.top() < lines[b].box.top(); });
    QList<int> row(lines.size());
    QList<QRectF> rows;
    for (qsizetype k = 0; k < order.size(); ++k) {
        const QRectF &box = lines[order[k]].box;
        if (rows.isEmpty() || box.center().y() > rows.last().bottom())
            rows.append(box);
        else
            rows.last() = rows.last().united(box);
        row[order[k]] = int(rows.size() - 1);
    }
    const int count = int(rows.size());
    auto apart = [&](int upper, int lower) {
        const double gap = rows[lower].top() - rows[upper].bottom();
        return gap >= 0.6 * std::min(rows[upper].height(), rows[lower].height());
    };
    int headRows = 0; // rows [0, headRows) are the head
    for (int r = std::min(1, count - 2); r >= 0 && headRows == 0; --r)
        if (apart(r, r + 1))
            headRows = r + 1;
    int footFrom = count; // rows [footFrom, count) are the foot
    for (int r = std::max(1, count - 2); r < count && footFrom == count; ++r)
        if (apart(r - 1, r))
            footFrom = r;
    QList<EdgeLine> edge;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (row[i] < headRows || row[i] >= footFrom)
            edge.append(EdgeLine{i, row[i] < headRows, row[i]});
    return edge;
}

} // namespace

bool isPageNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(page\\s+|p\\x{00E1}gina\\s+|seite\\s+|p\\.\\s*)?\\d{1,4}(\\s*(/|of|de|von)\\s*\\d{1,4})?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression roman(QStringLiteral("^[ivxlc]{1,7}$"));
    const QString t = text.trimmed();
    return re.match(t).hasMatch() || roman.match(t).hasMatch();
}

void removePageFurniture(QList<QList<Line>> &pages)
{
    const qsizetype pageCount = pages.size();
    struct Seen
    {
        QList<qsizetype> pages;
        QList<double> tops;
    };
    QHash<QString, Seen> seen; // by text and edge
    QList<QList<EdgeLine>> edges(pageCount);
    auto keyOf = [](const Line &l, bool top) { return (top ? u'^' : u'_') + normalisedRepeat(l.text); };
    for (qsizetype p = 0; p < pageCount; ++p) {
        edges[p] = edgeLines(pages[p]);
        QSet<QString> once;
        for (const EdgeLine &e : std::as_const(edges[p])) {
            const QString key = keyOf(pages[p][e.line], e.top);
            // Captions alike but for their numbers are no heads.
            if (key.size() < 3 || once.contains(key) || captionPattern().match(pages[p][e.line].text).hasMatch())
                continue;
            once.insert(key);
            seen[key].pages.append(p);
            seen[key].tops.append(pages[p][e.line].box.top());
        }
    }
    // Whether a key repeats at the same height on enough pages, and this line stands there.
    auto repeated = [&](const QString &key, double top) {
        const auto it = seen.constFind(key);
        if (pageCount < 2 || it == seen.cend())
            return false;
        const Seen &s = *it;
        const double at = median(s.tops);
        if (std::abs(top - at) > 6.0)
            return false;
        qsizetype odd = 0, even = 0;
        for (qsizetype k = 0; k < s.pages.size(); ++k)
            if (std::abs(s.tops[k] - at) <= 6.0)
                ++((s.pages[k] % 2 == 0) ? odd : even); // page indices from 0: index 0 is page 1
        const qsizetype n = odd + even;
        const qsizetype oddPages = (pageCount + 1) / 2;
        const qsizetype evenPages = pageCount / 2;
        return n >= 2
               && (2 * odd >= oddPages + (oddPages > 2 ? 0 : 1) || 2 * even >= std::max<qsizetype>(evenPages, 2)
                   || 5 * n >= 2 * pageCount);
    };
    for (qsizetype p = 0; p < pageCount; ++p) {
        // A page number stands alone in its row, or beside furniture only (a head with its number).
        QList<bool> furniture(pages[p].size(), false);
        QHash<int, int> others; // per row, its lines that are neither
        for (const EdgeLine &e : std::as_const(edges[p])) {
            const Line &l = pages[p][e.line];
            furniture[e.line] = repeated(keyOf(l, e.top), l.box.top());
            if (!furniture[e.line] && !isPageNumber(l.text))
                ++others[e.row];
        }
        QList<qsizetype> drop;
        for (const EdgeLine &e : std::as_const(edges[p]))
            if (furniture[e.line] || (isPageNumber(pages[p][e.line].text) && others.value(e.row) == 0))
                drop.append(e.line);
        std::sort(drop.begin(), drop.end(), std::greater<>());
        for (qsizetype i : drop)
            pages[p].removeAt(i);
    }
}

} // namespace velmo::server::conversion
