#include "data/local_library.h"

#include <algorithm>

namespace velmo {

using namespace json;

namespace {

// A list member of the library file: absent or null gives no elements; every element must be an object.
const Json *objectList(const Json &json, std::string_view key)
{
    const Json *list = present(json, key);
    if (!list)
        return nullptr;
    if (!list->is_array())
        throw DecodeError("\"" + std::string(key) + "\" must be a list");
    for (const Json &item : *list) {
        if (!item.is_object())
            throw DecodeError("\"" + std::string(key) + "\" must hold objects");
    }
    return list;
}

template <typename Record>
void decodeInto(OrderedMap<QString, Record> &map, const Json &json, std::string_view key)
{
    if (const Json *list = objectList(json, key)) {
        map.reserve(qsizetype(list->size()));
        for (const Json &item : *list) {
            Record record = Record::fromJson(item);
            const QString id = record.id; // read before the record is moved
            map.insert(id, std::move(record));
        }
    }
}

template <typename Record>
Json encodeMap(const OrderedMap<QString, Record> &map)
{
    Json list = Json::array();
    list.get_ref<Json::array_t &>().reserve(size_t(map.size()));
    for (const auto &[id, record] : map)
        list.push_back(record.toJson());
    return list;
}

template <typename Record>
std::optional<Json> recordJson(const OrderedMap<QString, Record> &map, const QString &id)
{
    if (const Record *record = map.find(id))
        return record->toJson();
    return std::nullopt;
}

template <typename Record>
void adopt(OrderedMap<QString, Record> &map, const Json &object)
{
    Record record = Record::fromJson(object);
    const QString id = record.id; // read before the record is moved
    map.insert(id, std::move(record));
}

} // namespace

LocalLibrary LocalLibrary::fromJson(const Json &json)
{
    requireObject(json, "library");
    LocalLibrary library;
    if (const Json *list = objectList(json, "articles")) {
        library.articles.reserve(qsizetype(list->size()));
        for (const Json &item : *list)
            library.addArticle(std::make_shared<LocalArticle>(LocalArticle::fromJson(item)));
    }
    if (const Json *list = objectList(json, "uploads")) {
        for (const Json &item : *list)
            library.uploads.append(PendingUpload::fromJson(item));
    }
    decodeInto(library.works, json, "works");
    decodeInto(library.excerpts, json, "excerpts");
    decodeInto(library.highlights, json, "highlights");
    decodeInto(library.collections, json, "collections");
    for (const QString &key : optionalStringList(json, "dirty_annotations"))
        library.dirtyAnnotations.insert(key);
    // Files written before collections existed restart the annotation pull from revision 0.
    if (member(json, "collections"))
        library.annotationsRev = optionalInteger(json, "annotations_rev").value_or(0);
    return library;
}

Json LocalLibrary::toJson() const
{
    Json json = Json::object();
    Json list = Json::array();
    list.get_ref<Json::array_t &>().reserve(size_t(articles.size()));
    for (const auto &[id, entry] : articles)
        list.push_back(entry->toJson());
    json["articles"] = std::move(list);
    Json uploadList = Json::array();
    for (const PendingUpload &upload : uploads)
        uploadList.push_back(upload.toJson());
    json["uploads"] = std::move(uploadList);
    json["works"] = encodeMap(works);
    json["excerpts"] = encodeMap(excerpts);
    json["highlights"] = encodeMap(highlights);
    json["collections"] = encodeMap(collections);
    json["dirty_annotations"] = fromStringList(dirtyAnnotations.values());
    json["annotations_rev"] = annotationsRev;
    return json;
}

QList<LocalArticlePtr> LocalLibrary::sorted() const
{
    QList<LocalArticlePtr> list = articles.values();
    std::sort(list.begin(), list.end(), [](const LocalArticlePtr &a, const LocalArticlePtr &b) {
        return a->meta.createdAt > b->meta.createdAt;
    });
    return list;
}

std::optional<Json> LocalLibrary::annotationJson(const QString &key) const
{
    const auto [kind, id] = splitAnnotationKey(key);
    if (kind == AnnotationKinds::highlight)
        return recordJson(highlights, id);
    if (kind == AnnotationKinds::excerpt)
        return recordJson(excerpts, id);
    if (kind == AnnotationKinds::work)
        return recordJson(works, id);
    if (kind == AnnotationKinds::collection)
        return recordJson(collections, id);
    return std::nullopt;
}

void LocalLibrary::adoptAnnotation(const QString &kind, const Json &object)
{
    if (kind == AnnotationKinds::highlight)
        adopt(highlights, object);
    else if (kind == AnnotationKinds::excerpt)
        adopt(excerpts, object);
    else if (kind == AnnotationKinds::work)
        adopt(works, object);
    else if (kind == AnnotationKinds::collection)
        adopt(collections, object);
}

LocalLibrary LocalLibrary::snapshot() const
{
    LocalLibrary copy = *this;
    copy.articles.clear();
    copy.articles.reserve(articles.size());
    for (const auto &[id, entry] : articles)
        copy.articles.insert(id, std::make_shared<LocalArticle>(*entry));
    return copy;
}

std::pair<QString, QString> splitAnnotationKey(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {key, QString()};
    return {key.left(colon), key.mid(colon + 1)};
}

QString annotationKey(const QString &kind, const QString &id)
{
    return kind + QLatin1Char(':') + id;
}

} // namespace velmo
