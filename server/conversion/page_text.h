#pragma once

// What the converter's stages pass on: the lines of a page, the figures cut from it, and the
// blocks the article is made of before they become its content.

#include "conversion/font_traits.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace velmo::server::conversion {

// What a line is in the article, decided by the stages before lines become blocks (headings,
// figure text, ...); blocks are assembled by role. Text is the default: body text, list items and
// captions, told apart when blocks are made.
enum class LineRole {
    Text,
    Heading,
    FigureText, // inside a figure (a chart's words): the figure's text, out of the reading flow
    TableText,  // a table's cells: the table's text for search, out of the flow
    Equation,   // part of a displayed formula: the formula's picture stands for it
    Code,       // program code or output, kept line by line
    Footnote,   // a note at the page's foot: follows the paragraph that holds its marker
    Reference,          // the first line of a bibliography entry
    ReferenceContinued, // a later line of the entry above
};

// A word of a line as set on the page: what headings, code and formulas are told apart by.
struct LineWord
{
    QString text; // ligatures expanded
    QRectF box;
    QString fontName;
    double fontSize = 0;
    double baseline = 0;
    FontTraits traits;
};

struct Line
{
    QString text;
    QRectF box;
    double size = 0; // font size estimate: the height of the line's word boxes, in points
    int page = 0;    // from 1
    // The text without raised marks (footnote and affiliation marks), with a tab where the words
    // stand far apart (names set side by side): what author lines are read from.
    QString plain;
    // The mean width of its characters, spaces aside: the same on every line of a fixed-width font.
    double charWidth = 0;
    QList<LineWord> words;
    // The font most of its characters are set in, and its size and traits (by characters).
    QString fontName;
    double fontSize = 0;
    FontTraits traits;
    double baseline = 0; // of its first word
    int rotation = 0;    // quarter turns, as poppler reads the page
    int region = 0;      // of its page, in reading order (a column, a full-width block, a box)
    LineRole role = LineRole::Text;
    // A footnote's first line: its marker as printed, and the index on its page of the line that
    // holds the marker in the text (-1 where none was found).
    QString noteMarker;
    int noteAnchor = -1;
    // A heading of the lesser kind beside those of its size: run into its paragraph ("2.1. Methods.
    // We ...", split from it), or set in italic where they are bold. It ranks below them.
    bool minorHeading = false;
};

struct Figure
{
    QRectF box; // points
    int page = 0;
    QString image;
    QString type = QStringLiteral("figure"); // "figure", "table" or "equation"
    QString text; // the words inside it (labels, cells), for search
};

struct Block
{
    QString type;
    QString text;
    std::optional<QString> image;
    int page = 0;
    double size = 0;
    QRectF last;      // the block's last line
    double markerX = 0; // left edge of a list item's first line
    QString marker;     // a footnote's marker
    bool minorHeading = false; // see Line::minorHeading
};

[[nodiscard]] double median(QList<double> values);

} // namespace velmo::server::conversion
