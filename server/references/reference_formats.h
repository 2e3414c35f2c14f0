#pragma once

// References in and out of the formats other tools use: BibTeX and biblatex through pandoc,
// CSL-JSON as stored, RIS through our own codec (references/ris.h). Blocking: run off the event
// loop. Each call keeps to its time limit.

#include "data/json.h"
#include "references/ris.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo::server {

enum class ReferenceFormat { bibtex, biblatex, ris, cslJson };

[[nodiscard]] std::optional<ReferenceFormat> referenceFormatNamed(const QString &name); // "bibtex", "biblatex", "ris", "csljson"
[[nodiscard]] QString fileExtension(ReferenceFormat format);
[[nodiscard]] QByteArray contentType(ReferenceFormat format);

struct ReferenceTools
{
    QString pandoc = QStringLiteral("pandoc");
    int timeoutMs = 60000;
};

struct KeyedReference
{
    QString key;
    Json csl;
};

// The file, or none when the tool failed (`error` says why, for the log).
[[nodiscard]] std::optional<QByteArray> exportReferences(const QList<KeyedReference> &references,
    ReferenceFormat format, const ReferenceTools &tools = {}, QString *error = nullptr);

struct ReferenceParse
{
    std::optional<ReferenceFormat> format; // none: not a reference file
    QList<ParsedReference> items;
    QList<std::pair<int, QString>> errors; // entry number (from 1) and code
};

// Detects BibTeX/biblatex, RIS or CSL-JSON and reads every entry it can: an entry BibTeX cannot
// read is reported by its number and the others still come.
[[nodiscard]] ReferenceParse parseReferences(const QByteArray &bytes, const ReferenceTools &tools = {});

// The entries of a BibTeX file as written ("@type{key, ...}"), by balanced braces; an entry whose
// braces never close is returned as it is (pandoc then reports it).
[[nodiscard]] QStringList splitBibtexEntries(const QString &text);

// The paths of a BibTeX `file` field, in the syntaxes exporters write: "path", "path;path",
// "name:path:type" lists (with escaped "\:" in Windows paths).
[[nodiscard]] QStringList bibtexFilePaths(const QString &field);

} // namespace velmo::server
