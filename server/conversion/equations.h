#pragma once

// Display equations: formulas set apart from the text, mostly in math fonts, with their number.
// Each display, however many lines it takes, becomes one picture cropped around it.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

// Whether a line is part of a displayed formula: most of its characters in math fonts or symbols,
// hardly a word of prose (inline math in a sentence stays text).
[[nodiscard]] bool isFormulaLine(const Line &line);

// The boxes of the page's displayed formulas, each with its number ("(3)") and every line of a
// display over several lines; lines inside `exclude` (figures) are not looked at.
[[nodiscard]] QList<QRectF> displayEquationBoxes(const QList<Line> &lines, const QList<QRectF> &exclude = {});

// Marks the lines inside a page's equations as part of them (role Equation) and gives each
// equation their text.
void markEquationText(QList<QList<Line>> &pages, QList<QList<Figure>> &equations);

} // namespace velmo::server::conversion
