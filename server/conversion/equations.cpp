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

bool isFormulaLine(const Line &line)
{
    if (line.rotation != 0 || line.traits.monospace)
        return false;
    qsizetype math = 0, prose = 0, proseWords = 0;
    static const QRegularExpression word(QStringLiteral("\\p{L}{3,}"));
    for (const LineWord &w : line.words) {
        if (w.traits.math) {
            math += w.text.size();
            continue;
        }
        // Letters of a text font count as prose; digits, operators and brackets belong to either.
        qsizetype letters = 0;
        for (QChar c : w.text)
            letters += c.isLetter() ? 1 : 0;
        prose += letters;
        // "where", "and", "if" may stand in a display; a run of words is a sentence.
        if (w.text.contains(word) && !w.traits.italic)
            ++proseWords;
        // Operators of a text font (=, +, <) and Greek or symbols drawn from it are math.
        for (QChar c : w.text)
            math += c.category() == QChar::Symbol_Math || (c.script() == QChar::Script_Greek) ? 1 : 0;
    }
    return math > 0 && math >= prose && proseWords <= 2;
}

QList<QRectF> displayEquationBoxes(const QList<Line> &lines, const QList<QRectF> &exclude)
{
    QList<QRectF> displays;
    QList<qsizetype> formulaLines;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!inside(lines[i].box, exclude) && isFormulaLine(lines[i]))
            formulaLines.append(i);
    // Lines of one display: a formula over several lines (a fraction, limits under a sum, aligned
    // rows) stands within a line's height of the next.
    QList<QList<qsizetype>> groups;
    for (qsizetype i : std::as_const(formulaLines)) {
        const QRectF &b = lines[i].box;
        bool joined = false;
        for (QList<qsizetype> &g : groups) {
            QRectF u;
            for (qsizetype k : std::as_const(g))
                u = u.isNull() ? lines[k].box : u.united(lines[k].box);
            const double reach = std::max(lines[i].size, 4.0);
            const bool sameColumn = b.left() < u.right() + 2 * reach && b.right() > u.left() - 2 * reach;
            if (sameColumn && b.top() < u.bottom() + reach && b.bottom() > u.top() - reach) {
                g.append(i);
                joined = true;
                break;
            }
        }
        if (!joined)
            groups.append(QList<qsizetype>{i});
    }
    for (const QList<qsizetype> &g : std::as_const(groups)) {
        QRectF box;
        for (qsizetype k : g)
            box = box.isNull() ? lines[k].box : box.united(lines[k].box);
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
        // A bare number alone is no display (a table's row, a page number).
        if (g.size() == 1 && lines[g.first()].text.size() <= 1)
            continue;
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
