#pragma once

// Headings: which lines are headings, from the document's own typography, and their levels.

#include "conversion/page_text.h"
#include <QRegularExpression>

namespace velmo::server::conversion {

// "2.1", "3.", "A." at the start of a section heading.
[[nodiscard]] const QRegularExpression &sectionNumberPattern();

// Whether a line's text reads like a heading: short, made of words (not numbers, formulas or
// axis labels), starting with a capital or a section number, not a line cut in mid-sentence.
[[nodiscard]] bool looksLikeHeading(const QString &text, bool anyCase);

// The body size: the most common size of the running text (lines of several words, captions
// aside), weighted by characters, so that tables, labels and short lines do not decide it.
[[nodiscard]] double bodySizeOf(const QList<QList<Line>> &pages);

// Whether a line is a heading of a document whose body text has `bodySize`.
[[nodiscard]] bool isHeadingLine(const Line &line, double bodySize);

// Marks the heading lines of the pages (role Heading): the lines that read as headings, and the next
// line of a heading set over two lines, whatever its first word. Figure text is never a heading.
void markHeadings(QList<QList<Line>> &pages, double bodySize);

// Heading levels by size, largest first, sizes within a point of each other being one level (the
// estimate of a line's size wavers with its letters).
class HeadingLevels
{
public:
    explicit HeadingLevels(const QList<Block> &blocks);
    [[nodiscard]] qint64 levelOf(double size) const;

private:
    QList<double> sizes_; // largest first
};

} // namespace velmo::server::conversion
