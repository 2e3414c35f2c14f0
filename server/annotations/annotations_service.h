#pragma once

// Annotations (highlights, excerpts, works, collections): one record at a time by kind and id, and
// the changes after a revision.

#include "http/route_table.h"
#include "server_config.h"

#include <QHash>

#include <variant>

namespace velmo::server {

class AnnotationsService
{
public:
    AnnotationsService(const ServerConfig &config, Store &store);

    // Records in one batch at most.
    static constexpr int maxBatchRecords = 500;

    HttpResponse put(const Caller &caller, const QString &kind, const QString &id, const HttpRequest &request);
    // {"items": [{"kind", "id", "record"}...]}: a result per entry, in order.
    HttpResponse putBatch(const Caller &caller, const HttpRequest &request);
    HttpResponse list(const Caller &caller, const HttpRequest &request);

private:
    // The record to store, or the refusal of it. `articles` remembers which article ids the account has.
    std::variant<AnnotationWrite, HttpResponse> check(
        const Caller &caller, const QString &kind, const QString &id, Json body, QHash<QString, bool> &articles);
    qint64 quota(const Caller &caller);

    const ServerConfig &m_config;
    Store &m_store;
};

} // namespace velmo::server
