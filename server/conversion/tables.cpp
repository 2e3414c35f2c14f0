/*
 * Detects tables in two ways. textTableBoxes works from line geometry and proposes boxes for
 * captioned tables that no figure covers, while markTableText turns figures beside a table caption
 * into tables and rebuilds their text row by row. Both require captionPattern and isTableCaption
 * to agree on the caption. markTableText edits line roles and figures in place, so a line it has
 * claimed as TableText can no longer serve as a caption for a later figure.
 */
#include "conversion/tables.h"

#include "conversion/text_patterns.h"

#include <algorithm>

namespace velmo::server::conversion {

namespace {

// A line of running text, not a row of cells: words of letters, no wide gaps between them.
bool isRunningText(const Line &l)
{
    qsizetype letters = 0, digits = 0;
    for (QChar c : l.text) {
        letters += c.isLetter() ? 1 : 0;
        digits += c.isDigit() ? 1 : 0;
    }
    // Six or more words, no tab in the plain text and under 30% digits. A line with neither
    // letters nor digits fails, since 0 < 0 is false.
    return l.text.count(u' ') >= 5 && !l.plain.contains(u'\t') && digits < 0.3 * double(letters + digits);
}

} // namespace

QList<QRectF> textTableBoxes(const QList<Line> &lines, const QList<QRectF> &figures)
{
    QList<QRectF> boxes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &caption = lines[i];
        // Both tests are needed: the first demands a number but also accepts figures, the second
        // accepts "Table of contents".
        if (!captionPattern().match(caption.text).hasMatch() || !isTableCaption(caption.text))
            continue;
        const double height = std::max(caption.box.height(), 4.0);
        // With a caption ending at 100 and 10 high, a figure whose top lies from 99 to just under
        // 130 already covers the table.
        const bool found = std::any_of(figures.cbegin(), figures.cend(), [&](const QRectF &f) {
            return f.top() >= caption.box.bottom() - 1 && f.top() - caption.box.bottom() < 3 * height;
        });
        if (found)
            continue;
        qsizetype k = i + 1;
        QRectF last = caption.box;
        // The caption's own further lines.
        while (k < lines.size() && isRunningText(lines[k]) && std::abs(lines[k].size - caption.size) < 1.0
               && lines[k].box.top() - last.bottom() < height) {
            last = lines[k].box;
            ++k;
        }
        QRectF box;
        qsizetype cells = 0;
        for (; k < lines.size() && cells < 80; ++k, ++cells) {
            const Line &l = lines[k];
            // Until the first cell line is taken the box is null, so the gap is measured from the
            // caption's last line.
            const QRectF reach = box.isNull() ? last : box;
            if (isRunningText(l) || l.box.top() > reach.bottom() + 3 * height || l.box.bottom() < caption.box.top())
                break;
            box = box.isNull() ? l.box : box.united(l.box);
        }
        // A single line under a caption is not taken for a table.
        if (cells >= 2)
            boxes.append(box.adjusted(-4, -4, 4, 4));
    }
    return boxes;
}

void markTableText(QList<QList<Line>> &pages, QList<QList<Figure>> &figures)
{
    for (qsizetype p = 0; p < pages.size() && p < figures.size(); ++p) {
        QList<Line> &lines = pages[p];
        for (Figure &f : figures[p]) {
            if (f.type != QLatin1String("figure"))
                continue;
            // The caption stands within a few lines of the region, across the same column.
            const bool captioned = std::any_of(lines.cbegin(), lines.cend(), [&](const Line &l) {
                if (l.role != LineRole::Text || !captionPattern().match(l.text).hasMatch() || !isTableCaption(l.text))
                    return false;
                const double reach = 3 * std::max(l.box.height(), 4.0);
                const bool across = l.box.left() < f.box.right() && l.box.right() > f.box.left();
                const bool above = l.box.bottom() <= f.box.top() + 1 && f.box.top() - l.box.bottom() < reach;
                const bool below = l.box.top() >= f.box.bottom() - 1 && l.box.top() - f.box.bottom() < reach;
                return across && (above || below);
            });
            if (!captioned)
                continue;
            f.type = QStringLiteral("table");
            QList<LineWord> cells;
            for (Line &l : lines)
                if ((l.role == LineRole::FigureText || l.role == LineRole::Text) && f.box.contains(l.box.center())) {
                    l.role = LineRole::TableText;
                    cells.append(l.words);
                }
            // Row by row, left to right, however the columns were read.
            std::sort(cells.begin(), cells.end(), [](const LineWord &a, const LineWord &b) { return a.baseline < b.baseline; });
            // These point into cells, which must not be changed or sorted from here on.
            QList<std::pair<int, const LineWord *>> placed;
            int row = 0;
            for (qsizetype k = 0; k < cells.size(); ++k) {
                // With words 10 high, baselines 100, 101 and 112 give rows 0, 0 and 1: a step of 1
                // stays within 4, a step of 11 does not.
                if (k > 0 && cells[k].baseline - cells[k - 1].baseline > 0.4 * std::max(cells[k].box.height(), 1.0))
                    ++row;
                placed.append({row, &cells[k]});
            }
            std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
                return a.first != b.first ? a.first < b.first : a.second->box.left() < b.second->box.left();
            });
            QStringList words;
            for (const auto &[r, w] : std::as_const(placed))
                words.append(w->text);
            f.text = words.join(u' ');
        }
    }
}

} // namespace velmo::server::conversion
