#include "conversion/furniture.h"

#include "conversion/text_patterns.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <numeric>

// Furniture is looked for where it stands: in the head and foot of each page, the top and bottom
// rows set apart from the text (rows by position, not by reading order, so that a head read after
// a column is still found). A line there is a running head or foot when its text, numbers aside,
// stands at about the same height on 40 % of the pages or more (heads that alternate between even
// and odd pages stand on half each); a head whose text changes (the section's title) when it
// stands where repeated heads stand. A stamp ("Draft") is the same short text at the same place on
// half of the pages, anywhere on them.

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
        // Heads alternating between even and odd pages stand on half of the pages each.
        const auto n = std::count_if(s.tops.cbegin(), s.tops.cend(), [&](double t) { return std::abs(t - at) <= 6.0; });
        return n >= 2 && 5 * n >= 2 * pageCount;
    };
    QList<QList<bool>> furniture(pageCount);
    for (qsizetype p = 0; p < pageCount; ++p) {
        furniture[p] = QList<bool>(pages[p].size(), false);
        for (const EdgeLine &e : std::as_const(edges[p]))
            furniture[p][e.line] = repeated(keyOf(pages[p][e.line], e.top), pages[p][e.line].box.top());
    }

    // Heads whose text changes (the current section's title): a line of the head or foot set where
    // repeated heads stand on three pages or more, at their height and size.
    struct Slot
    {
        bool top = false;
        double y = 0;
        double size = 0;
        QSet<qsizetype> pages;
    };
    QList<Slot> headSlots;
    auto slotOf = [&](bool top, const Line &l) -> Slot * {
        for (Slot &s : headSlots)
            if (s.top == top && std::abs(s.y - l.box.top()) <= 3.0 && std::abs(s.size - l.fontSize) <= 0.2)
                return &s;
        return nullptr;
    };
    for (qsizetype p = 0; p < pageCount; ++p)
        for (const EdgeLine &e : std::as_const(edges[p])) {
            const Line &l = pages[p][e.line];
            if (!furniture[p][e.line])
                continue;
            Slot *s = slotOf(e.top, l);
            if (!s) {
                headSlots.append(Slot{e.top, l.box.top(), l.fontSize, {}});
                s = &headSlots.last();
            }
            s->pages.insert(p);
        }
    for (qsizetype p = 0; p < pageCount; ++p)
        for (const EdgeLine &e : std::as_const(edges[p])) {
            const Line &l = pages[p][e.line];
            const Slot *s = slotOf(e.top, l);
            if (s && s->pages.size() >= 3 && l.text.count(u' ') < 12 && !captionPattern().match(l.text).hasMatch())
                furniture[p][e.line] = true;
        }

    // Stamps anywhere on the page ("Draft", a watermark): the same short text at the same place on
    // at least three pages and half of them.
    QHash<QString, QList<std::pair<qsizetype, QPointF>>> stamps;
    for (qsizetype p = 0; p < pageCount; ++p)
        for (const Line &l : std::as_const(pages[p]))
            if (l.text.count(u' ') < 3)
                stamps[l.text.simplified().toLower()].append({p, l.box.topLeft()});
    for (auto it = stamps.cbegin(); it != stamps.cend(); ++it) {
        if (it.value().size() < std::max<qsizetype>(3, (pageCount + 1) / 2))
            continue;
        QList<double> xs, ys;
        for (const auto &[p, at] : it.value()) {
            xs.append(at.x());
            ys.append(at.y());
        }
        const QPointF at(median(xs), median(ys));
        QList<qsizetype> onPages;
        for (const auto &[p, where] : it.value())
            if (std::abs(where.x() - at.x()) <= 6.0 && std::abs(where.y() - at.y()) <= 6.0)
                onPages.append(p);
        if (onPages.size() < std::max<qsizetype>(3, (pageCount + 1) / 2))
            continue;
        for (qsizetype p : onPages)
            for (qsizetype i = 0; i < pages[p].size(); ++i)
                if (pages[p][i].text.simplified().toLower() == it.key()
                    && std::abs(pages[p][i].box.left() - at.x()) <= 6.0 && std::abs(pages[p][i].box.top() - at.y()) <= 6.0)
                    furniture[p][i] = true;
    }

    for (qsizetype p = 0; p < pageCount; ++p) {
        // A page number stands alone in its row, or beside furniture only (a head with its number).
        QHash<int, int> others; // per row, its lines that are neither
        for (const EdgeLine &e : std::as_const(edges[p]))
            if (!furniture[p][e.line] && !isPageNumber(pages[p][e.line].text))
                ++others[e.row];
        QList<qsizetype> drop;
        for (qsizetype i = 0; i < pages[p].size(); ++i)
            if (furniture[p][i])
                drop.append(i);
        for (const EdgeLine &e : std::as_const(edges[p]))
            if (!furniture[p][e.line] && isPageNumber(pages[p][e.line].text) && others.value(e.row) == 0)
                drop.append(e.line);
        std::sort(drop.begin(), drop.end(), std::greater<>());
        for (qsizetype i : drop)
            pages[p].removeAt(i);
    }
}

} // namespace velmo::server::conversion
