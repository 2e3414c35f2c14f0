#include "conversion/layout.h"

#include "conversion/line_assembly.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

// Recursive XY-cut over word boxes: a node is cut at a gutter (a gap in the projection of its words
// on the x axis) when both sides are columns of text, else at its widest gap in the projection on
// the y axis; what cannot be cut is a region. Gutters go first, so two columns are never sliced into
// rows; a block spanning the columns (a title, an abstract, a wide figure) blocks every gutter of
// its node until a horizontal cut has set it apart, and so breaks the column flow where it stands.
// Everything is done in the frame of the page's text direction, so that a page set sideways reads
// the same way.

namespace velmo::server::conversion {

namespace {

// A box in the frame where the text of rotation `rot` (quarter turns) runs left to right and lines
// follow each other downwards, and back.
QRectF toFrame(const QRectF &r, int rot)
{
    switch (rot) {
    case 1: return QRectF(r.top(), -r.right(), r.height(), r.width());
    case 2: return QRectF(-r.right(), -r.bottom(), r.width(), r.height());
    case 3: return QRectF(-r.bottom(), r.left(), r.height(), r.width());
    default: return r;
    }
}

QRectF fromFrame(const QRectF &r, int rot)
{
    switch (rot) {
    case 1: return QRectF(-r.bottom(), r.left(), r.height(), r.width());
    case 2: return QRectF(-r.right(), -r.bottom(), r.width(), r.height());
    case 3: return QRectF(r.top(), -r.right(), r.height(), r.width());
    default: return r;
    }
}

// A baseline (y, or x on a page set sideways) in the frame and back.
double baselineToFrame(double b, int rot) { return rot == 1 || rot == 2 ? -b : b; }

struct Item
{
    QRectF box; // in the frame
    double size = 0; // 0 for a figure
    int index = 0;   // in poppler's order; -1 for a figure
};

struct Gap
{
    double from = 0;
    double to = 0;
    [[nodiscard]] double width() const { return to - from; }
};

// The gaps between the projections of the boxes on one axis.
QList<Gap> projectionGaps(QList<std::pair<double, double>> spans)
{
    std::sort(spans.begin(), spans.end());
    QList<Gap> gaps;
    double reach = spans.isEmpty() ? 0 : spans.front().second;
    for (qsizetype i = 1; i < spans.size(); ++i) {
        if (spans[i].first > reach)
            gaps.append(Gap{reach, spans[i].first});
        reach = std::max(reach, spans[i].second);
    }
    return gaps;
}

// Rows of text among the items: clusters of their vertical centres.
int rowsOf(const QList<const Item *> &items, double em)
{
    QList<double> centres;
    for (const Item *i : items)
        centres.append(i->box.center().y());
    std::sort(centres.begin(), centres.end());
    int rows = centres.isEmpty() ? 0 : 1;
    for (qsizetype i = 1; i < centres.size(); ++i)
        rows += centres[i] - centres[i - 1] > 0.5 * em ? 1 : 0;
    return rows;
}

QRectF extentOf(const QList<const Item *> &items)
{
    QRectF r;
    for (const Item *i : items)
        r = r.isNull() ? i->box : r.united(i->box);
    return r;
}

class XyCut
{
public:
    QList<QList<const Item *>> leaves;

    void cut(const QList<const Item *> &items, int depth)
    {
        if (items.size() <= 1 || depth > 64) {
            leaves.append(items);
            return;
        }
        QList<double> sizes;
        for (const Item *i : items)
            if (i->index >= 0)
                sizes.append(i->size);
        if (sizes.isEmpty()) { // figures only
            leaves.append(items);
            return;
        }
        const double em = std::max(median(sizes), 1.0);

        // A gutter: both sides wide enough to be columns of text, and several rows each (or, on a
        // single row, a wide gap between two wide parts).
        QList<std::pair<double, double>> xs;
        for (const Item *i : items)
            xs.append({i->box.left(), i->box.right()});
        // The widest candidates first, a few of them: each costs a pass over the node.
        const QRectF all = extentOf(items);
        QList<Gap> candidates;
        for (const Gap &g : projectionGaps(xs))
            if (g.width() >= 0.6 * em && g.from - all.left() >= 8 * em && all.right() - g.to >= 8 * em)
                candidates.append(g);
        std::sort(candidates.begin(), candidates.end(), [](const Gap &a, const Gap &b) { return a.width() > b.width(); });
        std::optional<Gap> gutter;
        for (qsizetype k = 0; k < std::min<qsizetype>(candidates.size(), 8) && !gutter; ++k) {
            const Gap &g = candidates[k];
            const auto [left, right] = split(items, [&](const Item *i) { return i->box.center().x() < g.from; });
            const bool columns = rowsOf(left, em) >= 2 && rowsOf(right, em) >= 2;
            const bool apart = g.width() >= 1.5 * em && g.from - all.left() >= 12 * em && all.right() - g.to >= 12 * em;
            if (columns || apart)
                gutter = g;
        }
        if (gutter) {
            const auto [left, right] = split(items, [&](const Item *i) { return i->box.center().x() < gutter->from; });
            cut(left, depth + 1);
            cut(right, depth + 1);
            return;
        }

        // A gutter that a few words cross: a line or figure across both columns (cut across above
        // and below it first, so that it breaks the columns' flow where it stands), or a word that
        // runs from one column into the gutter (it stays in its column).
        if (blockedGutter(items, em, all, depth))
            return;

        // Else across, at the widest gaps (all of those about as wide, so that a column of evenly
        // spaced lines is cut in one go).
        QList<std::pair<double, double>> ys;
        for (const Item *i : items)
            ys.append({i->box.top(), i->box.bottom()});
        const QList<Gap> gaps = projectionGaps(ys);
        double widest = 0;
        for (const Gap &g : gaps)
            widest = std::max(widest, g.width());
        if (gaps.isEmpty()) {
            leaves.append(items);
            return;
        }
        QList<double> cuts;
        for (const Gap &g : gaps)
            if (g.width() >= 0.9 * widest)
                cuts.append((g.from + g.to) / 2);
        QList<QList<const Item *>> bands(cuts.size() + 1);
        for (const Item *i : items) {
            const auto at = std::upper_bound(cuts.cbegin(), cuts.cend(), i->box.center().y()) - cuts.cbegin();
            bands[at].append(i);
        }
        for (const QList<const Item *> &band : std::as_const(bands))
            if (!band.isEmpty())
                cut(band, depth + 1);
    }

private:
    bool blockedGutter(const QList<const Item *> &items, double em, const QRectF &all, int depth)
    {
        const int rows = rowsOf(items, em);
        const int most = std::min(4, rows / 8); // words across the gutter at any point
        if (most < 1)
            return false;
        // Runs of x where at most `most` words stand, from a sweep over the words' ends.
        QList<std::pair<double, int>> ends;
        for (const Item *i : items) {
            ends.append({i->box.left(), 1});
            ends.append({i->box.right(), -1});
        }
        std::sort(ends.begin(), ends.end());
        QList<Gap> runs;
        int cover = 0;
        double from = 0;
        bool open = false;
        for (const auto &[x, step] : std::as_const(ends)) {
            const int before = cover;
            cover += step;
            if (before > most && cover <= most) {
                from = x;
                open = true;
            } else if (before <= most && cover > most && open) {
                runs.append(Gap{from, x});
                open = false;
            }
        }
        std::sort(runs.begin(), runs.end(), [](const Gap &a, const Gap &b) { return a.width() > b.width(); });
        for (qsizetype k = 0; k < std::min<qsizetype>(runs.size(), 4); ++k) {
            const Gap &g = runs[k];
            if (g.width() < 0.6 * em || g.from - all.left() < 8 * em || all.right() - g.to < 8 * em)
                continue;
            // Rows that bridge the gap (words on both sides, no space wider than a word space
            // between them there) stand across; the rest are split at it.
            QList<const Item *> sorted = items;
            std::sort(sorted.begin(), sorted.end(),
                [](const Item *a, const Item *b) { return a->box.center().y() < b->box.center().y(); });
            QList<const Item *> left, right, across;
            for (qsizetype r = 0; r < sorted.size();) {
                qsizetype end = r + 1;
                while (end < sorted.size() && sorted[end]->box.center().y() - sorted[end - 1]->box.center().y() <= 0.5 * em)
                    ++end;
                QList<const Item *> row = sorted.mid(r, end - r);
                std::sort(row.begin(), row.end(), [](const Item *a, const Item *b) { return a->box.left() < b->box.left(); });
                bool before = false, after = false;
                double widest = 0;
                double reach = row.front()->box.right();
                for (qsizetype k = 0; k < row.size(); ++k) {
                    before = before || row[k]->box.left() < g.from;
                    after = after || row[k]->box.right() > g.to;
                    if (k > 0) {
                        const double gap = row[k]->box.left() - reach;
                        if (gap > 0 && row[k]->box.left() > g.from && reach < g.to)
                            widest = std::max(widest, gap);
                        reach = std::max(reach, row[k]->box.right());
                    }
                }
                // A word space is measured by the row's own type (a line of prose over a grid of
                // tiny formula pieces bridges at its own word spaces, not at theirs).
                QList<double> heights;
                for (const Item *i : std::as_const(row))
                    heights.append(i->box.height());
                const double rowEm = std::max(median(heights), 1.0);
                const bool bridges = before && after && widest < 0.5 * rowEm;
                for (const Item *i : std::as_const(row))
                    (bridges ? across : i->box.center().x() < (g.from + g.to) / 2 ? left : right).append(i);
                r = end;
            }
            if (rowsOf(left, em) < 3 || rowsOf(right, em) < 3)
                continue;
            if (across.isEmpty()) {
                cut(left, depth + 1);
                cut(right, depth + 1);
                return true;
            }
            // Bands: the rows of what stands across, and what lies between them.
            QList<std::pair<double, double>> spans;
            for (const Item *i : std::as_const(across))
                spans.append({i->box.top() - 0.25 * em, i->box.bottom() + 0.25 * em});
            std::sort(spans.begin(), spans.end());
            QList<std::pair<double, double>> merged;
            for (const auto &span : std::as_const(spans)) {
                if (!merged.isEmpty() && span.first <= merged.last().second)
                    merged.last().second = std::max(merged.last().second, span.second);
                else
                    merged.append(span);
            }
            QList<QList<const Item *>> bands(2 * merged.size() + 1);
            for (const Item *i : items) {
                const double y = i->box.center().y();
                qsizetype band = 0;
                for (const auto &[top, bottom] : std::as_const(merged)) {
                    if (y < top)
                        break;
                    band += y <= bottom ? 1 : 2;
                    if (y <= bottom)
                        break;
                }
                bands[band].append(i);
            }
            if (std::count_if(bands.cbegin(), bands.cend(), [](const auto &b) { return !b.isEmpty(); }) < 2)
                continue;
            for (const QList<const Item *> &band : std::as_const(bands))
                if (!band.isEmpty())
                    cut(band, depth + 1);
            return true;
        }
        return false;
    }

    template<typename Pred>
    static std::pair<QList<const Item *>, QList<const Item *>> split(const QList<const Item *> &items, Pred first)
    {
        QList<const Item *> a;
        QList<const Item *> b;
        for (const Item *i : items)
            (first(i) ? a : b).append(i);
        return {a, b};
    }
};

// Leaves stacked one under the other at about the same width are one region (the rows of a
// column, a title over an abstract of its width).
QList<QList<const Item *>> mergedRegions(const QList<QList<const Item *>> &leaves)
{
    QList<QList<const Item *>> regions;
    QRectF last;
    for (const QList<const Item *> &leaf : leaves) {
        const QRectF box = extentOf(leaf);
        const double overlap = std::min(box.right(), last.right()) - std::max(box.left(), last.left());
        const double wider = std::max(box.width(), last.width());
        if (!regions.isEmpty() && box.top() >= last.bottom() - 1.0 && overlap >= 0.8 * wider) {
            regions.last().append(leaf);
            last = last.united(box);
        } else {
            regions.append(leaf);
            last = box;
        }
    }
    return regions;
}

int dominantRotation(const QList<PdfWord> &words)
{
    std::array<qsizetype, 4> chars{};
    for (const PdfWord &w : words)
        chars[size_t(w.rotation & 3)] += w.text.size();
    return int(std::max_element(chars.cbegin(), chars.cend()) - chars.cbegin());
}

// A manuscript's line numbers: numbers in a column of their own beside all other text, counting up
// down the page.
QList<bool> lineNumbers(const QList<Item> &items, const QList<PdfWord> &words)
{
    static const QRegularExpression number(QStringLiteral("^\\d{1,4}$"));
    QList<bool> numeric(items.size());
    double textLeft = std::numeric_limits<double>::max();
    double textRight = std::numeric_limits<double>::lowest();
    for (qsizetype i = 0; i < items.size(); ++i) {
        numeric[i] = number.match(words[items[i].index].text).hasMatch();
        if (!numeric[i]) {
            textLeft = std::min(textLeft, items[i].box.left());
            textRight = std::max(textRight, items[i].box.right());
        }
    }
    QList<bool> drop(items.size(), false);
    for (const bool leftSide : {true, false}) {
        QList<qsizetype> side;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (numeric[i] && (leftSide ? items[i].box.right() < textLeft - 1 : items[i].box.left() > textRight + 1))
                side.append(i);
        if (side.size() < 5)
            continue;
        std::sort(side.begin(), side.end(), [&](qsizetype a, qsizetype b) { return items[a].box.top() < items[b].box.top(); });
        qsizetype rising = 0;
        for (qsizetype k = 1; k < side.size(); ++k)
            rising += words[items[side[k]].index].text.toInt() > words[items[side[k - 1]].index].text.toInt() ? 1 : 0;
        if (rising >= 0.8 * double(side.size() - 1))
            for (qsizetype i : side)
                drop[i] = true;
    }
    return drop;
}

} // namespace

QList<QList<PdfWord>> pageRegions(const QList<PdfWord> &words, const QList<QRectF> &figures)
{
    if (words.isEmpty())
        return {};
    const int rot = dominantRotation(words);
    QList<Item> items;
    std::map<int, QList<int>> across; // words in other directions, by rotation
    for (int i = 0; i < int(words.size()); ++i) {
        if ((words[i].rotation & 3) != rot) {
            across[words[i].rotation & 3].append(i);
            continue;
        }
        const double size = words[i].fontSize > 0 ? words[i].fontSize : words[i].box.height();
        items.append(Item{toFrame(words[i].box, rot), size, i});
    }
    const QList<bool> numbers = lineNumbers(items, words);
    QList<const Item *> kept;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!numbers[i])
            kept.append(&items[i]);
    const QRectF body = extentOf(kept);
    // Figures stand in the page as boxes without words: one across the columns breaks their flow.
    QList<Item> pictures;
    for (const QRectF &f : figures)
        pictures.append(Item{toFrame(f, rot), 0, -1});
    for (const Item &f : std::as_const(pictures))
        kept.append(&f);

    XyCut xy;
    xy.cut(kept, 0);
    QList<QList<PdfWord>> regions;
    for (QList<const Item *> region : mergedRegions(xy.leaves)) {
        std::sort(region.begin(), region.end(), [](const Item *a, const Item *b) { return a->index < b->index; });
        QList<PdfWord> out;
        for (const Item *i : std::as_const(region))
            if (i->index >= 0)
                out.append(words[i->index]);
        if (!out.isEmpty())
            regions.append(out);
    }
    // Text set across the page's direction: in the margin beside the text, a stamp that leaves the
    // page; elsewhere (the labels of a chart's axes) a region of its own.
    for (const auto &[r, indices] : across) {
        QList<PdfWord> inside;
        for (int i : indices) {
            const QRectF box = toFrame(words[i].box, rot);
            const bool margin = !body.isNull() && (box.right() < body.left() || box.left() > body.right());
            if (!margin)
                inside.append(words[i]);
        }
        if (!inside.isEmpty())
            regions.append(inside);
    }
    return regions;
}

QList<Line> layoutLines(const QList<PdfWord> &words, int pageNumber, const QList<QRectF> &figures)
{
    QList<Line> lines;
    int index = 0;
    for (QList<PdfWord> region : pageRegions(words, figures)) {
        // Lines are assembled in the frame of the region's text direction.
        const int rot = region.front().rotation & 3;
        for (PdfWord &w : region) {
            w.box = toFrame(w.box, rot);
            w.baseline = baselineToFrame(w.baseline, rot);
        }
        for (Line &line : pageLines(region, pageNumber)) {
            line.box = fromFrame(line.box, rot);
            line.baseline = baselineToFrame(line.baseline, rot);
            for (LineWord &w : line.words) {
                w.box = fromFrame(w.box, rot);
                w.baseline = baselineToFrame(w.baseline, rot);
            }
            line.region = index;
            lines.append(std::move(line));
        }
        ++index;
    }
    return lines;
}

} // namespace velmo::server::conversion
