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

// Whether a line is a heading of a document whose body text has `bodySize`: larger than the body,
// or at its size when it is set in bold and numbered, or bold with space above it (`spaceAbove`),
// or in italic set well apart over running text (`italicApart`). Small capitals count as bold.
// `bodyFontSize`, the size the body's font is set at, judges a line whose words' boxes are small.
[[nodiscard]] bool isHeadingLine(const Line &line, double bodySize, bool spaceAbove = false, bool italicApart = false,
    double bodyFontSize = 0);

// Whether most of a line's characters are set in small capitals.
[[nodiscard]] bool inSmallCaps(const Line &line);

// The size the body's font is set at: the most common of the running text's, by characters.
[[nodiscard]] double bodyFontSizeOf(const QList<QList<Line>> &pages);

// The depth of a heading's number: "2" and "2." 1, "2.1" 2, "A.1" 2, "IV." 1; 0 when it has none.
[[nodiscard]] int numberingDepth(const QString &text);

// Marks the heading lines of the pages (role Heading): the lines that read as headings, and the next
// line of a heading set over two lines, whatever its first word. A numbered heading run into its
// paragraph ("2.1. Methods. We ...", bold) is split from the paragraph's first words. Figure text
// is never a heading.
void markHeadings(QList<QList<Line>> &pages, double bodySize);

// Heading levels, the same across the paper: by the depth of their numbers, and an unnumbered
// heading at the level of the numbered ones of its size (a "References" set as the sections
// are); sizes no numbered heading has rank by size, larger first (sizes within a point of each
// other being one, as the estimate of a line's size wavers with its letters). A title larger than
// every numbered heading is level 1 and the numbered ones below it. An unnumbered heading of the
// lesser kind (run in, or in italic) is one level below the others of its size.
class HeadingLevels
{
public:
    explicit HeadingLevels(const QList<Block> &blocks);
    [[nodiscard]] qint64 levelOf(const Block &heading) const;

private:
    [[nodiscard]] qint64 levelBySize(double size) const;
    QList<double> sizes_;                        // of unnumbered headings of no numbered size, largest first
    QList<double> majorSizes_;                   // of the headings not of the lesser kind
    QList<std::pair<double, int>> numberedSizes_; // a size and the depth most numbered headings of it have
    double largestNumbered_ = 0;
    qint64 offset_ = 0; // 1 when a title stands over the numbered headings
};

} // namespace velmo::server::conversion
