#pragma once

// In-text citations: each marker in the text ("[12]", "[3-5]", "[Knu84]", "Smith et al. (2020)",
// "(Smith, 2020; Jones 2019a)") becomes a link to the entries of the reference list it names.

#include "conversion/references.h"

#include <QHash>

namespace velmo::server::conversion {

struct CitationLink
{
    qsizetype start = 0; // UTF-16 offsets into the block's text, half-open
    qsizetype end = 0;
    QStringList refs;
};

// The links of one text.
[[nodiscard]] QList<CitationLink> citationsIn(const QString &text, const QList<Reference> &references);

// The links of every text block but the references themselves, by block index.
[[nodiscard]] QHash<qsizetype, QList<CitationLink>> linkCitations(const QList<Block> &blocks,
    const QList<Reference> &references);

[[nodiscard]] Json linksJson(const QList<CitationLink> &links);

} // namespace velmo::server::conversion
