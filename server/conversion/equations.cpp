#include "conversion/equations.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmo::server::conversion {

namespace {

const QRegularExpression &equationNumber()
{
    static const QRegularExpression re(QStringLiteral("^\\((\\d{1,3}(\\.\\d{1,3})?[a-z]?|[A-Z]\\.?\\d{1,3}|\\*|[ivx]{1,4})\\)$"));
    return re;
}

bool inside(const QRectF &box, const QList<QRectF> &regions)
{
    return std::any_of(regions.cbegin(), regions.cend(), [&](const QRectF &r) { return r.contains(box.center()); });
}

} // namespace

bool isFormulaLine(const Line &line, bool setApart)
{
    if (line.rotation != 0 || line.traits.monospace)
        return false;
    // Names of functions set upright in formulas.
    static const QRegularExpression function(
        QStringLiteral("^\\W*(log|ln|exp|sin|cos|tan|max|min|det|sup|inf|lim|arg|var|cov|tr|diag|mod|and|if|for)\\W*$"));
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    qsizetype math = 0, prose = 0, proseWords = 0;
    for (const LineWord &w : line.words) {
        if (w.traits.math) {
            math += w.text.size();
            continue;
        }
        // Operators of a text font (=, +, <) and Greek or symbols drawn from it are math.
        for (QChar c : w.text)
            math += c.category() == QChar::Symbol_Math || c.script() == QChar::Script_Greek ? 1 : 0;
        // A word of letters in a text font is prose; a word's first character names its font, so
        // an index set after a math letter ("yobs") reads as prose too, which a display set apart
        // allows a little of.
        if (!w.text.contains(word) || function.match(w.text).hasMatch())
            continue;
        ++proseWords;
        for (QChar c : w.text)
            prose += c.isLetter() ? 1 : 0;
    }
    if (math == 0 || proseWords > (setApart ? 3 : 2))
        return false;
    return math >= prose || (setApart && 2 * math >= prose);
}

bool isFormulaLine(const Line &line)
{
    return isFormulaLine(line, false);
}

QList<QRectF> displayEquationBoxes(const QList<Line> &lines, const QList<QRectF> &exclude)
{
    QList<QRectF> displays;
    QList<qsizetype> formulaLines;
    // The left edges of running text: a line that starts well inside them and is shorter than
    // running text is set apart.
    QList<double> lefts;
    QList<double> widths;
    for (const Line &l : lines)
        if (l.text.count(u' ') >= 6 && l.rotation == 0 && !isFormulaLine(l)) {
            lefts.append(l.box.left());
            widths.append(l.box.width());
        }
    const double proseWidth = median(widths);
    auto setApart = [&](const Line &l) {
        double margin = -1;
        for (double left : std::as_const(lefts))
            if (left <= l.box.left() + 1)
                margin = std::max(margin, left);
        const double em = std::max(l.size, 4.0);
        return margin >= 0 && l.box.left() > margin + 2 * em && l.box.width() < 0.75 * proseWidth;
    };
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!inside(lines[i].box, exclude) && isFormulaLine(lines[i], setApart(lines[i])))
            formulaLines.append(i);
    // A page of hundreds of formula pieces is a chart or a table of symbols, not displays (and
    // merging them would cost the square of their number, over and over).
    if (formulaLines.size() > 300)
        return {};
    // Lines of one display: a formula over several lines (a fraction, limits under a sum, aligned
    // rows, a matrix) stands within a line's height of the next. Groups are merged until no two
    // are that close.
    struct Group
    {
        QRectF box;
        qsizetype lines = 0;
        qsizetype chars = 0;
        double reach = 4;
    };
    QList<Group> groups;
    for (qsizetype i : std::as_const(formulaLines))
        groups.append(Group{lines[i].box, 1, lines[i].text.size(), std::max(std::min(lines[i].size, 14.0), 4.0)});
    auto close = [](const Group &a, const Group &b) {
        const double reach = std::max(a.reach, b.reach);
        return b.box.left() < a.box.right() + 2 * reach && b.box.right() > a.box.left() - 2 * reach
               && b.box.top() < a.box.bottom() + reach && b.box.bottom() > a.box.top() - reach;
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (qsizetype a = 0; a < groups.size() && !merged; ++a)
            for (qsizetype b = a + 1; b < groups.size(); ++b)
                if (close(groups[a], groups[b])) {
                    groups[a].box = groups[a].box.united(groups[b].box);
                    groups[a].lines += groups[b].lines;
                    groups[a].chars += groups[b].chars;
                    groups[a].reach = std::max(groups[a].reach, groups[b].reach);
                    groups.removeAt(b);
                    merged = true;
                    break;
                }
    }
    for (const Group &g : std::as_const(groups)) {
        QRectF box = g.box;
        // A bare symbol alone is no display (a table's row, a mark beside a line); a formula by a
        // figure is its label (an axis's title the figure's region fell short of).
        if (g.chars <= 1)
            continue;
        const QRectF around = box.adjusted(-g.reach, -g.reach, g.reach, g.reach);
        if (std::any_of(exclude.cbegin(), exclude.cend(), [&](const QRectF &f) { return f.intersects(around); }))
            continue;
        // A display stands apart: no running text beside it (a formula's piece of a sentence
        // that poppler read as a line of its own stays in its sentence).
        const bool besideProse = std::any_of(lines.cbegin(), lines.cend(), [&](const Line &l) {
            const double reach = 2 * std::max(l.size, 4.0);
            // Beside it, not just touching its band: a big bracket's box reaches far past its ink.
            const double overlap = std::min(l.box.bottom(), box.bottom()) - std::max(l.box.top(), box.top());
            return overlap > 0.5 * l.box.height() && l.box.left() < box.right() + reach
                   && l.box.right() > box.left() - reach && !box.contains(l.box.center()) && !isFormulaLine(l)
                   && l.text.count(u' ') >= 4;
        });
        if (besideProse)
            continue;
        // Its number at the right margin, on a line of its own as poppler reads it; and a lone
        // symbol or digit of the formula (a subscript, a bracket) that is no formula line alone.
        for (const Line &l : lines) {
            const bool overlaps = l.box.top() < box.bottom() && l.box.bottom() > box.top();
            if (!overlaps || box.contains(l.box.center()))
                continue;
            const double reach = 2 * std::max(l.size, 4.0);
            const bool near = l.box.left() < box.right() + reach && l.box.right() > box.left() - reach;
            const bool number = equationNumber().match(l.text).hasMatch() && l.box.left() >= box.left()
                                && l.box.left() < box.right() + 250;
            if (l.role == LineRole::Text && (number || (near && l.text.size() <= 3)))
                box = box.united(l.box);
        }
        displays.append(box.adjusted(-2, -2, 2, 2));
    }
    return displays;
}

void markEquationText(QList<QList<Line>> &pages, QList<QList<Figure>> &equations)
{
    for (qsizetype p = 0; p < pages.size() && p < equations.size(); ++p)
        for (Line &line : pages[p])
            for (Figure &eq : equations[p])
                if (line.role == LineRole::Text && eq.box.contains(line.box.center())) {
                    line.role = LineRole::Equation;
                    eq.text += (eq.text.isEmpty() ? QString() : u" "_qs) + line.text;
                    break;
                }
}

} // namespace velmo::server::conversion
