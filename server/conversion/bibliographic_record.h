#pragma once

// The bibliographic record: title, authors, date, journal and publisher from the document's
// metadata and its first pages, as CSL.

#include "conversion/page_text.h"
#include "data/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Poppler {
class Document;
}

namespace velmo::server::conversion {

struct Biblio
{
    Json csl = Json::object();
    std::optional<QString> title;
    std::optional<QString> journal;
    std::optional<QString> publisher;
    QStringList topics; // the paper's keywords
};


[[nodiscard]] Biblio gatherBiblio(const Poppler::Document &doc, const QList<Block> &blocks, const QString &firstPagesText,
    const QList<Line> &firstPage);

} // namespace velmo::server::conversion
