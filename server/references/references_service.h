#pragma once

// The reference interchange of an account: GET /references/export (BibTeX, biblatex, RIS or
// CSL-JSON of the whole library, some articles, a collection or the articles a work cites, with the
// library's citation keys), POST /references/parse (a .bib, .ris or .json file read into CSL items
// with the files each entry names) and GET /styles (the installed CSL styles). Formatting runs on
// the export workers, off the event loop.

#include "export/csl_styles.h"
#include "http/http_server.h"
#include "references/reference_formats.h"
#include "storage/storage.h"

#include <QCoroTask>
#include <QThreadPool>

#include <optional>

namespace velmo::server {

class ReferencesService
{
public:
    ReferencesService(Store &store, QThreadPool &workers, ReferenceTools tools = {},
        QString stylesDir = QStringLiteral("/usr/share/citation-style-language/styles"));

    [[nodiscard]] QCoro::Task<HttpResponse> exportReferences(QString userId, HttpRequest request);
    [[nodiscard]] QCoro::Task<HttpResponse> parse(HttpRequest request);
    [[nodiscard]] HttpResponse styles();

    // The installed styles, read once.
    [[nodiscard]] const QList<CslStyle> &installedStyles();
    [[nodiscard]] const QString &stylesDir() const { return m_stylesDir; }

    static constexpr qint64 maxParseBytes = 10 * 1024 * 1024;

private:
    Store &m_store;
    QThreadPool &m_workers;
    ReferenceTools m_tools;
    QString m_stylesDir;
    std::optional<QList<CslStyle>> m_styles;
};

} // namespace velmo::server
