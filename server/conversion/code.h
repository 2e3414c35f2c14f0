#pragma once

// Program code and its output: lines set in a fixed-width font become code blocks whose text keeps
// the lines, their indentation and the runs of spaces as printed.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

// Whether a line is set as code: most of its characters in a fixed-width font, at about the body's
// size (a title set in a typewriter face is no code).
[[nodiscard]] bool isCodeLine(const Line &line, double bodySize);

// Marks the code lines of the pages (role Code); a heading or figure label in a fixed-width font
// at the body's size is code too.
void markCode(QList<QList<Line>> &pages, double bodySize);

// The text of a run of code lines: one line each, indented by their distance from the leftmost
// line in characters, the spaces between words as wide as they are printed.
[[nodiscard]] QString codeText(const QList<Line> &lines);

} // namespace velmo::server::conversion
