#pragma once

// The reference list: the lines under the bibliography's heading are marked entry by entry (a
// label, a hanging indent or space above starts an entry), each entry becomes one "reference"
// block, wherever its lines fall (columns, pages), and each block is read into a CSL item.

#include "conversion/page_text.h"
#include "data/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmo::server::conversion {

struct Reference
{
    QString id;   // "r1", "r2", ... in the list's order
    qsizetype block = 0;
    std::optional<QString> label; // printed ("12", "Knu84"), or "Smith et al. 2020" for author-year lists
    bool printedLabel = false;
    Json csl = Json::object();
};

// Whether a line's text names the bibliography ("References", "Bibliografia", "Literatur", ...).
[[nodiscard]] bool isBibliographyTitle(const QString &text);

// Marks the lines of the reference list: the first line of each entry Reference, the others
// ReferenceContinued; the bibliography's title becomes a heading. Run after headings are marked.
void markReferences(QList<QList<Line>> &pages);

[[nodiscard]] inline bool isReferenceRole(LineRole role)
{
    return role == LineRole::Reference || role == LineRole::ReferenceContinued;
}

// Adds a reference line to the blocks: a new "reference" block for an entry's first line, else
// the line joins the entry being read.
void addReferenceLine(QList<Block> &blocks, const Line &line);

// The reference blocks read into CSL, in order; a block that reads as no entry becomes a paragraph
// (joined to such a paragraph before it while its sentence goes on), so block indices may change.
[[nodiscard]] QList<Reference> collectReferences(QList<Block> &blocks);

// The content's "references" array.
[[nodiscard]] Json referencesJson(const QList<Reference> &references);

} // namespace velmo::server::conversion
