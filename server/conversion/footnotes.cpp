#include "conversion/footnotes.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmo::server::conversion {

namespace {

const QRegularExpression &markerPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}|[*\\x{2020}\\x{2021}\\x{00A7}\\x{00B6}\\x{2016}]{1,3}|[a-z])$"));
    return re;
}

// The note's marker when the line starts one: a raised or smaller first word, or a number or
// symbol standing alone before the note's text.
QString markerOf(const Line &line)
{
    if (line.words.size() < 2)
        return {};
    const LineWord &first = line.words[0];
    QString mark = first.text;
    QString rest;
    const auto glued = QRegularExpression(QStringLiteral("^(\\d{1,2}|[*\\x{2020}\\x{2021}\\x{00A7}\\x{00B6}])(\\p{Lu}.*)$"))
                           .match(mark);
    const LineWord &next = line.words[1];
    const bool raised = first.box.height() < 0.85 * next.box.height() || first.baseline < next.baseline - 0.15 * next.box.height();
    if (!markerPattern().match(mark).hasMatch()) {
        // "1Supported by ...": the mark set close to the note's first word.
        if (!glued.hasMatch())
            return {};
        mark = glued.captured(1);
    }
    const bool symbol = !mark.front().isLetterOrNumber();
    if (!raised && !symbol && !glued.hasMatch() && !next.text.front().isUpper())
        return {};
    if (!raised && mark.front().isLetter())
        return {};
    return mark;
}

// Whether the line's first word stands above the line's baseline.
bool raisedFirst(const Line &line)
{
    return line.words.size() >= 2
           && line.words[0].baseline < line.words[1].baseline - 0.15 * line.words[1].box.height();
}

// The line of the page that holds `mark` as a raised mark after a word, before `before`.
int anchorOf(const QList<Line> &lines, const QString &mark, qsizetype before)
{
    for (qsizetype i = 0; i < before; ++i) {
        const Line &l = lines[i];
        if (l.role != LineRole::Text && l.role != LineRole::Heading)
            continue;
        for (qsizetype k = 1; k < l.words.size(); ++k) {
            const LineWord &w = l.words[k];
            const LineWord &prev = l.words[k - 1];
            const bool raised = w.box.height() < 0.85 * prev.box.height() && w.box.bottom() < prev.box.bottom() - 0.1 * prev.box.height();
            if (raised && (w.text == mark || w.text.startsWith(mark + u',')))
                return int(i);
        }
    }
    return -1;
}

} // namespace

void markFootnotes(QList<QList<Line>> &pages, double bodySize)
{
    const double small = 0.93 * std::max(bodySize, 1.0);
    for (QList<Line> &lines : pages) {
        double pageBottom = 0;
        for (const Line &l : std::as_const(lines))
            pageBottom = std::max(pageBottom, l.box.bottom());
        qsizetype i = 1;
        while (i < lines.size()) {
            const Line &start = lines[i];
            const Line &above = lines[i - 1];
            // A note may start with an address set in a fixed-width font, after a raised marker (a
            // listing's line numbers stand on the line, not above it).
            const bool text = start.role == LineRole::Text || (start.role == LineRole::Code && raisedFirst(start));
            const QString mark = text && start.size < small ? markerOf(start) : QString();
            // Below the text it follows, in the lower part of the page.
            if (mark.isEmpty() || start.box.top() < above.box.bottom() || start.box.top() < 0.5 * pageBottom
                || (above.role == LineRole::Text && above.size < small)) {
                ++i;
                continue;
            }
            // The notes run to the foot of the page or column: small lines, none above the first.
            qsizetype end = i + 1;
            // A formula inside a note stays one; a note's line holding a taller symbol is still
            // below the body's size.
            auto inNote = [&](const Line &l) {
                return l.role == LineRole::Equation || (l.role == LineRole::Text && l.size < 0.99 * bodySize)
                       || (l.role == LineRole::Code && l.size < small);
            };
            while (end < lines.size() && inNote(lines[end]) && lines[end].box.top() >= start.box.top())
                ++end;
            const bool atFoot = end == lines.size() || lines[end].box.top() < start.box.top();
            if (!atFoot) {
                i = end;
                continue;
            }
            for (qsizetype k = i; k < end; ++k) {
                Line &l = lines[k];
                if (l.role != LineRole::Text && l.role != LineRole::Code)
                    continue;
                const QString m = k == i ? mark : markerOf(l);
                l.role = LineRole::Footnote;
                if (!m.isEmpty()) {
                    l.noteMarker = m;
                    l.noteAnchor = anchorOf(lines, m, i);
                }
            }
            i = end;
        }
    }
}

} // namespace velmo::server::conversion
