#pragma once

// The CSL styles installed with the server's dependencies (Debian's citation-style-language-styles:
// about 2,500), listed for the export's style picker. A dependent style (a journal that cites as
// another style does) is formatted with its parent's file and its own locale.

#include <QList>
#include <QString>

#include <optional>

namespace velmo::server {

struct CslStyle
{
    QString id;      // the file's name without ".csl": "apa", "nature"
    QString title;   // "American Psychological Association 7th edition"
    QString format;  // "author-date", "numeric", "note", "label", "author" or empty
    QString parent;  // a dependent style's parent id, else empty
    QString locale;  // its default locale, else empty
};

// Reads the styles of `dir` (the info part of each file only); files that are no CSL style, or
// whose parent is not installed, are left out. Sorted by title.
[[nodiscard]] QList<CslStyle> readCslStyles(const QString &dir);

// The file that formats a style (a dependent one's parent) and its locale; none for an id that is not
// installed. Ids are file names of `dir`, never paths.
struct CslStyleFile
{
    QString path;
    QString locale;
};
[[nodiscard]] std::optional<CslStyleFile> cslStyleFileOf(const QList<CslStyle> &styles, const QString &dir, const QString &id);

} // namespace velmo::server
