#pragma once

// Articles: upload and link import, listing, deletion and reconversion, the bibliographic record,
// reading data and the converted files.

#include "articles/file_removals.h"
#include "conversion/conversion_queue.h"
#include "http/route_table.h"
#include "server_config.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmo::server {

class ArticlesService : public QObject
{
    Q_OBJECT
public:
    ArticlesService(const ServerConfig &config, Store &store, ArticleFiles &files, FileRemovals &removals,
        ConversionQueue &conversions, QNetworkAccessManager *network, QObject *parent = nullptr);

    // Coroutines take their arguments by reference: every caller awaits them.
    QCoro::Task<HttpResponse> upload(const Caller &caller, const HttpRequest &request);
    QCoro::Task<HttpResponse> importFromUrl(const Caller &caller, const HttpRequest &request);
    // Every article, or with ?since=REV the changes after that revision (and the deletions).
    HttpResponse list(const Caller &caller, const HttpRequest &request);
    HttpResponse get(const Caller &caller, const QString &id);
    HttpResponse remove(const Caller &caller, const QString &id);
    HttpResponse reconvert(const Caller &caller, const QString &id);
    HttpResponse putCsl(const Caller &caller, const QString &id, const HttpRequest &request);
    HttpResponse putProgress(const Caller &caller, const QString &id, const HttpRequest &request);
    HttpResponse putReadingState(const Caller &caller, const QString &id, const HttpRequest &request);
    // `what` is "pdf", "cover", "content" or "assets" (then `name` is the asset's).
    HttpResponse file(const Caller &caller, const QString &id, const QString &what, const QString &name);

private:
    [[nodiscard]] qint64 now() const { return m_config.clock(); }
    // `pdf` may point into memory that `keepAlive` owns (an upload's mapped temporary file).
    QCoro::Task<HttpResponse> createArticle(const QString &userId, const QString &filename, const QByteArray &pdf,
        const std::optional<QString> &sourceUrl, const std::shared_ptr<const void> &keepAlive);

    const ServerConfig &m_config;
    Store &m_store;
    ArticleFiles &m_files;
    FileRemovals &m_removals;
    ConversionQueue &m_conversions;
    QNetworkAccessManager *m_network;
};

} // namespace velmo::server
