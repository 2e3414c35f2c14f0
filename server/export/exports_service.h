#pragma once

// The export of a work: the work and its live excerpts of the calling account, each cited article's
// record (or the one its excerpt saved when the article was deleted), rendered off the event loop.

#include "export/work_export.h"
#include "http/route_table.h"
#include "storage/storage.h"

#include <QCoroTask>
#include <QObject>
#include <QThreadPool>

#include <optional>
#include <utility>

namespace velmo::server {

class ExportsService : public QObject
{
    Q_OBJECT
public:
    // `files`: where articles' contents are, for the page of each quote.
    ExportsService(ExportTools tools, int threads, Store &store, ArticleFiles &files, QObject *parent = nullptr);
    ~ExportsService() override;

    // The export workers (reference formatting runs there too).
    [[nodiscard]] QThreadPool &workers() { return m_workers; }

    // GET /works/{id}/export?format=pdf|docx[&comments=1]. Takes its arguments by reference: callers await it.
    QCoro::Task<HttpResponse> exportWork(const Caller &caller, const QString &workId, const HttpRequest &request);

private:
    // The document of a live work of the account with the work's name; none for another account's
    // or an unknown work.
    std::optional<std::pair<ExportInput, QString>> exportInput(const QString &userId, const QString &workId,
                                                               bool comments);

    ExportTools m_tools;
    Store &m_store;
    ArticleFiles &m_files;
    QThreadPool m_workers;
};

} // namespace velmo::server
