#pragma once

// The export of a work as a Word or PDF document, formatted by the field's own tools: pandoc with
// its built-in citeproc and the official CSL styles (ABNT, APA, IEEE) with their CSL locales, and,
// for PDF, pandoc's HTML printed by WeasyPrint. The document is built as pandoc's JSON AST, so no
// text of a record is ever read as Markdown or HTML. Bibliographic records of any shape are reduced
// to valid CSL-JSON first. Rendering runs child processes under one time limit and blocks: callers
// run it on a worker thread.

#include "data/annotations.h"
#include "data/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo::server {

enum class ExportFormat { docx, pdf };

// "docx" or "pdf"; none for anything else.
[[nodiscard]] std::optional<ExportFormat> exportFormatFromText(const QString &text);

// One quoted passage of the document with the reference it cites.
struct ExportQuote
{
    QString text;
    std::optional<QString> comment;
    QString refId; // the id of its record in ExportInput::references
    std::optional<int> page; // the PDF page it was taken from: the citation's locator
};

struct ExportInput
{
    QString title;
    CitationStyle style = CitationStyle::abnt;
    bool comments = true;
    QList<ExportQuote> quotes; // in the document's order
    QList<Json> references; // CSL-JSON items (see cleanCslItem), each cited article once
};

// Where the tools and the data they read live, and the time one export may take.
struct ExportTools
{
    QString pandoc = QStringLiteral("pandoc");
    QString weasyprint = QStringLiteral("weasyprint");
    QString stylesDir = QStringLiteral("/usr/share/citation-style-language/styles");
    QString localesDir = QStringLiteral("/usr/share/citation-style-language/locales");
    // A folder holding the app's Literata faces (literata-latin-400-normal.woff2, ...); the PDF falls
    // back to a serif face when it is empty or missing.
    QString fontDir;
    int timeoutMs = 120'000;
};

// The tools as installed by Debian's packages, with the faces of this build's application.
[[nodiscard]] ExportTools defaultExportTools();

struct ExportResult
{
    QByteArray bytes;
    // "export_timeout" when the time limit ran out, "export_failed" when a tool failed.
    std::optional<QString> error;
    QString log; // the failing tool's error output, for the server log
};

// The CSL file name of a style ("apa.csl", ...) and the CSL locale it is formatted with.
[[nodiscard]] QString cslStyleFile(CitationStyle style);
[[nodiscard]] QString cslLocale(CitationStyle style);

// A valid CSL-JSON item with the id `id` from a record of any shape: names, dates and text
// members of the wrong type are repaired or dropped, private members ("_replace") removed, and a
// missing title replaced by `fallbackTitle`.
[[nodiscard]] Json cleanCslItem(const Json &record, const QString &id, const QString &fallbackTitle);

// The document as pandoc's JSON AST (without "pandoc-api-version", which rendering adds): the title,
// each quote followed by its citation and, when asked, its comment, and the reference list.
[[nodiscard]] Json pandocDocument(const ExportInput &input);

// Whether the tools needed for `format` can be found.
[[nodiscard]] bool exportToolsAvailable(const ExportTools &tools, ExportFormat format);

// Runs pandoc (and WeasyPrint for PDF) in a temporary folder; blocks for at most tools.timeoutMs.
[[nodiscard]] ExportResult renderExport(const ExportInput &input, ExportFormat format, const ExportTools &tools);

} // namespace velmo::server
