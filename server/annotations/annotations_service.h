#pragma once

// Annotations (highlights, excerpts, works, collections): one record at a time by kind and id, and
// the changes after a revision.

#include "http/route_table.h"
#include "server_config.h"

namespace velmo::server {

class AnnotationsService
{
public:
    AnnotationsService(const ServerConfig &config, Store &store);

    HttpResponse put(const Caller &caller, const QString &kind, const QString &id, const HttpRequest &request);
    HttpResponse list(const Caller &caller, const HttpRequest &request);

private:
    const ServerConfig &m_config;
    Store &m_store;
};

} // namespace velmo::server
