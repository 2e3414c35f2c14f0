#pragma once

// The answer of the server's search: one page of results and the sources that did not answer,
// with the byline a result card shows and the key that tells two results apart across pages.

#include "data/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

struct SearchResult
{
    QString title; // "" when the source gave none
    QStringList authors;
    std::optional<qint64> year;
    std::optional<QString> venue;
    std::optional<QString> doi;
    std::optional<QString> url;
    std::optional<QString> pdfUrl; // a freely downloadable PDF: the result can be added

    // Throws DecodeError when a member has the wrong type.
    [[nodiscard]] static SearchResult fromJson(const Json &value);
    friend bool operator==(const SearchResult &, const SearchResult &) = default;
};

struct SearchPage
{
    QList<SearchResult> results;
    QStringList failed; // ids of the requested sources that did not answer

    // Throws DecodeError when "results" is missing or anything has the wrong type.
    [[nodiscard]] static SearchPage fromJson(const Json &value);
};

// "A, B, C et al. · 2021": up to three authors (" et al." from the fourth) and the year, either
// part left out when unknown; "" with neither.
[[nodiscard]] QString resultByline(const SearchResult &result);

} // namespace velmo
