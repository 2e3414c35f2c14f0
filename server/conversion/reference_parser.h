#pragma once

// One entry of a bibliography, as printed, read into a CSL-JSON item: its label ("12", "Knu84"),
// authors, title, container, year, volume, issue, pages, publisher, DOI and URL. Numbered,
// alphabetic and author-year styles (APA, JSS, IEEE, Chicago, ABNT) are read by the same rules.

#include "data/json.h"

#include <QString>

#include <optional>

namespace velmo::server::conversion {

struct ParsedReference
{
    std::optional<QString> label; // printed before the entry, without brackets or the dot
    Json csl = Json::object();
};

[[nodiscard]] ParsedReference parseReference(const QString &entry);

// "Smith", "Smith and Jones", "Smith et al." with the year: how author-year citations name an entry.
[[nodiscard]] std::optional<QString> authorYearLabel(const Json &csl);

} // namespace velmo::server::conversion
