#pragma once

// Notes as Markdown (CommonMark): an article's highlights and excerpts in reading order, each quote
// with its comment, its page and a link back to its place ("velmo://article/..."), under YAML front
// matter with the record (title, authors, year, DOI, citation key, topics); and a work's excerpts
// grouped by article with the references at the end, in the work's style.

#include "data/annotations.h"
#include "data/json.h"
#include "data/local_library.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmo {

struct NoteQuote
{
    Anchor anchor;
    QString text;
    std::optional<QString> comment;
    std::optional<qint64> page;
};

struct ArticleNotes
{
    QString articleId;
    QString title;
    Json csl = Json::object();
    QString citationKey;
    QStringList topics;
    QList<NoteQuote> quotes; // any order: written in reading order
};

[[nodiscard]] QString articleNotesMarkdown(const ArticleNotes &notes);
[[nodiscard]] QString workNotesMarkdown(const QString &workName, CitationStyle style, const QList<ArticleNotes> &articles);

// A reference in the manner of the style (authors, year, title, container, volume, issue, pages,
// DOI), as plain text with the title in italics where the style sets it so (Markdown).
[[nodiscard]] QString formattedReference(const Json &csl, const QString &fallbackTitle, CitationStyle style);

// Text as literal CommonMark inline content: the characters Markdown reads as syntax escaped.
[[nodiscard]] QString markdownEscaped(const QString &text);

// The notes of an article of the library (its highlights and excerpts; pages from its downloaded
// content when there is one), and those of a work (its excerpts, grouped by article in the order of
// their first excerpt). Citation keys are the library's (citation_keys.h).
[[nodiscard]] std::optional<ArticleNotes> notesOfArticle(
    const LocalLibrary &library, const QString &articleId, const QString &contentFile);
[[nodiscard]] QList<ArticleNotes> notesOfWork(
    const LocalLibrary &library, const QString &workId, const std::function<QString(const QString &)> &contentFile);

} // namespace velmo
