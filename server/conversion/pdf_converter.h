#pragma once

// Converts a PDF into the article content format: text blocks in reading order (headings by font
// size, list items, captions, body text), figures cut from the page as images, a cover rendered from
// the first page, and a CSL record gathered from the document's metadata and first page.
// Pure and thread-safe: every call opens its own document.

#include "data/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo::server {

struct ConversionOutput
{
    std::optional<QString> error;      // "pdf_read_failed" or "pdf_no_selectable_text"
    Json content;                      // {"title", "total_weight", "blocks"}
    QList<std::pair<QString, QByteArray>> assets; // image file name -> PNG bytes
    QByteArray cover;                  // JPEG, empty when the first page could not be rendered
    Json csl = Json::object();
    bool cslIncomplete = true;
    std::optional<QString> title;
    std::optional<QString> publisher;
    std::optional<QString> journal;
    QStringList topics; // the paper's keywords
};

struct ConversionOptions
{
    bool figures = true; // look for figures on pages with room for one
    bool cover = true;
    // The shelf shows covers at most about 290 logical pixels wide; 480 pixels stay sharp there up to
    // a 1.5x display scale (and at 2x on all but the widest tiles) at a third of the cost of 600.
    int coverWidth = 480;
    // A document of more pages ends in "pdf_too_many_pages" before any is read; 0: no limit.
    int maxPages = 0;
    // A cover of more pixels (a page a few points wide and metres long) is not made.
    double maxCoverPixels = 16'000'000;
};

[[nodiscard]] ConversionOutput convertPdf(const QString &pdfPath, const ConversionOptions &options = {});

// Writes content.json, assets/ and cover.jpg into `dir`, a folder of its own, each file's data
// flushed to disk; the folder's entries are flushed by whoever moves it into place
// (ArticleFiles::adoptConversion). Throws StorageError.
void writeConversion(const ConversionOutput &output, const QString &dir);

// The reading weight of a media block (figures count this much once passed).
inline constexpr qint64 mediaBlockWeight = 200;

} // namespace velmo::server
