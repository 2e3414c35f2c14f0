#pragma once

#include <algorithm>

// A small in-memory Velmo server on the scriptable HTTP test server: the article list, reading data,
// annotations with revisions, uploads and article files. Tests change its state directly and can
// put a hook in front of every request (to change the library while a request is in flight, or to
// inject faults).

#include "data/json.h"
#include "data/ordered_map.h"
#include "http_test_server.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmo::test {

class FakeVelmo
{
public:
    // Called first for every request; answering a reply replaces the normal answer.
    using Hook = std::function<std::optional<Reply>(const RecordedRequest &request)>;

    FakeVelmo()
    {
        server.onRequest("*", QStringLiteral("/*"), [this](const RecordedRequest &request) { return answer(request); });
    }

    static Json article(const QString &id, qint64 createdAt = 1, std::optional<qint64> convertedAt = std::nullopt)
    {
        Json a{{"id", json::toStd(id)}, {"filename", json::toStd(id) + ".pdf"},
            {"status", convertedAt ? "ready" : "queued"}, {"created_at", createdAt}};
        if (convertedAt)
            a["converted_at"] = *convertedAt;
        return a;
    }

    static Json content(const QString &text, const QStringList &images = {})
    {
        Json blocks = Json::array();
        blocks.push_back({{"type", "paragraph"}, {"text", json::toStd(text)}});
        for (const QString &image : images)
            blocks.push_back({{"type", "figure"}, {"image", json::toStd(image)}});
        return Json{{"blocks", blocks}};
    }

    // Adds or replaces an article with its content, PDF and (when it has "cover_at") cover.
    void putArticle(const Json &a, const Json &articleContent = content(QStringLiteral("text")))
    {
        const QString id = json::toQString(a["id"].get<std::string>());
        articles.insert(id, a);
        contents[id] = articleContent;
        files[QStringLiteral("/articles/%1/pdf").arg(id)] = "%PDF-" + id.toUtf8();
        files[QStringLiteral("/articles/%1/cover").arg(id)] = "JPEG-" + id.toUtf8();
    }

    // Stores an annotation as a client would, with a new revision.
    Json putAnnotation(const QString &kind, const QString &id, Json object)
    {
        object["kind"] = json::toStd(kind);
        object["id"] = json::toStd(id);
        object["rev"] = ++rev;
        annotations.insert(kind + QLatin1Char(':') + id, object);
        return object;
    }

    HttpTestServer server;
    OrderedMap<QString, Json> articles;
    QHash<QString, Json> contents;
    QHash<QString, QByteArray> files; // GET path -> body
    OrderedMap<QString, Json> annotations;
    qint64 rev = 0;
    int pageSize = 0; // changes per answer of GET /annotations, as the real server pages them; 0: all
    int uploads = 0;
    // The account of every session: GET /me answers it; none answers 404.
    std::optional<QString> accountId;
    Hook hook;

    // The answer to a request as this server's own route gives it (another server can route to
    // one fake per account this way).
    Reply respond(const RecordedRequest &request) { return answer(request); }

private:
    Reply answer(const RecordedRequest &request)
    {
        if (hook)
            if (std::optional<Reply> r = hook(request))
                return *r;
        const QString path = request.decodedPath();
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QByteArray &method = request.method;

        if (method == "GET" && path == QLatin1String("/me") && accountId)
            return Reply::json(200, Json{{"id", json::toStd(*accountId)}, {"email", "reader@example.org"}, {"name", "Reader"}});
        if (method == "GET" && path == QLatin1String("/articles")) {
            Json list = Json::array();
            for (const auto &[id, a] : articles)
                list.push_back(a);
            return Reply::json(200, list);
        }
        if (method == "POST" && path == QLatin1String("/articles")) {
            const QString id = QStringLiteral("up%1").arg(++uploads);
            const Json a = article(id, 1000 + uploads);
            articles.insert(id, a);
            return Reply::json(201, a);
        }
        if (method == "GET" && path == QLatin1String("/annotations")) {
            const qint64 since = request.queryValue(QStringLiteral("since")).value_or(QStringLiteral("0")).toLongLong();
            QList<Json> newer;
            for (const auto &[key, item] : annotations)
                if (item["rev"].get<qint64>() > since)
                    newer.append(item);
            std::sort(newer.begin(), newer.end(),
                [](const Json &x, const Json &y) { return x["rev"].get<qint64>() < y["rev"].get<qint64>(); });
            const bool more = pageSize > 0 && newer.size() > pageSize;
            if (more)
                newer.resize(pageSize);
            Json items = Json::array();
            for (const Json &item : newer)
                items.push_back(item);
            Json answer{{"items", items}, {"rev", more ? newer.last()["rev"].get<qint64>() : rev}};
            if (more)
                answer["more"] = true;
            return Reply::json(200, answer);
        }
        if (method == "PUT" && parts.size() == 3 && parts[0] == QLatin1String("annotations")) {
            const QString key = parts[1] + QLatin1Char(':') + parts[2];
            // A deletion stays: a late edit of a deleted record answers the tombstone.
            if (const Json *stored = annotations.find(key); stored && stored->value("deleted", false))
                return Reply::json(200, *stored);
            return Reply::json(200, putAnnotation(parts[1], parts[2], request.json()));
        }
        if (parts.size() >= 2 && parts[0] == QLatin1String("articles")) {
            const QString id = parts[1];
            Json *a = articles.find(id);
            if (!a)
                return Reply::json(404, Json{{"detail", "article_not_found"}});
            if (method == "PUT" && parts.size() == 3 && parts[2] == QLatin1String("progress")) {
                (*a)["progress"] = request.json();
                return Reply::json(200, request.json());
            }
            if (method == "PUT" && parts.size() == 3 && parts[2] == QLatin1String("state")) {
                (*a)["reading_state"] = request.json();
                return Reply::json(200, request.json());
            }
            if (method == "GET" && parts.size() == 3 && parts[2] == QLatin1String("content"))
                return Reply::json(200, contents.value(id));
            if (method == "GET" && files.contains(path))
                return Reply::bytes(200, files.value(path));
        }
        return Reply::json(404, Json{{"detail", "not_found"}});
    }
};

} // namespace velmo::test
