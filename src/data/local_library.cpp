/*
 * Turns the local library into JSON and back, and tracks which records changed. One decoding
 * template serves both the nlohmann tree and the simdjson document, and one writing template
 * serves both the live library and its snapshot, so each direction has a single definition of the
 * layout. Change sets reduce successive edits of an id to their net effect. Annotations are
 * addressed by a key of kind, colon and id, whose kind selects one of four maps.
 */
#include "data/local_library.h"

#include "data/json_dom.h"

#include <algorithm>

namespace velmo {

using namespace json::fields;

namespace {

// The two overloads hide which JSON form is being read: the argument type selects fromJson or
// fromDom, so decodeLibrary needs no branch for it.
template <typename Record>
Record decodeAs(const JsonRef &value)
{
    return Record::fromJson(value.json());
}

template <typename Record>
Record decodeAs(const json::DomValue &value)
{
    return Record::fromDom(value);
}

template <typename Record, typename V>
void decodeInto(OrderedMap<QString, Record> &map, const V &json, std::string_view key)
{
    forEachObject(json, key, [&](const V &item) {
        Record record = decodeAs<Record>(item);
        const QString id = record.id; // read before the record is moved
        map.insert(id, std::move(record));
    });
}

template <typename V>
LocalLibrary decodeLibrary(const V &json)
{
    // A malformed record throws out of this function, so the caller gets either a complete library
    // or none, not a half-filled one.
    requireObject(json, "library");
    LocalLibrary library;
    forEachObject(json, "articles", [&](const V &item) {
        library.addArticle(std::make_shared<LocalArticle>(decodeAs<LocalArticle>(item)));
    });
    forEachObject(json, "uploads", [&](const V &item) { library.uploads.append(decodeAs<PendingUpload>(item)); });
    decodeInto(library.works, json, "works");
    decodeInto(library.excerpts, json, "excerpts");
    decodeInto(library.highlights, json, "highlights");
    decodeInto(library.collections, json, "collections");
    for (const QString &key : optionalStringList(json, "dirty_annotations"))
        library.dirtyAnnotations.insert(key);
    // Files written before collections existed restart the annotation pull from revision 0.
    if (json.member("collections"))
        library.annotationsRev = optionalInteger(json, "annotations_rev").value_or(0);
    library.accountId = optionalString(json, "account_id");
    library.articlesRev = optionalInteger(json, "articles_rev").value_or(0);
    library.articlesFullAt = optionalInteger(json, "articles_full_at").value_or(0);
    library.journal = {}; // a loaded library has no changes to publish
    return library;
}

template <typename Record>
void writeMap(json::Writer &out, std::string_view key, const OrderedMap<QString, Record> &map)
{
    out.key(key).beginArray();
    for (const auto &[id, record] : map)
        record.write(out);
    out.endArray();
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
    return decodeLibrary(JsonRef(json));
}

LocalLibrary LocalLibrary::fromDom(const json::DomValue &json)
{
    return decodeLibrary(json);
}

// Taking the bytes by value lets a caller move them in. QByteArray is implicitly shared, so if the
// caller keeps its own copy, clearing the parameter below frees nothing.
LocalLibrary LocalLibrary::fromFile(QByteArray bytes)
{
    const json::DomDocument document(std::as_const(bytes));
    bytes = {}; // the document holds copies of its strings: the text is not needed while decoding
    return decodeLibrary(document.root());
}

// Goes through the text writer and parses the result, so the tree gets the same keys, order and
// omissions as the saved file.
Json LocalLibrary::toJson() const
{
    return json::toTree(*this);
}

namespace {

// The library file's layout, shared by the library and its snapshots.
template <typename Library, typename ForEachArticle>
void writeLibrary(json::Writer &out, const Library &library, ForEachArticle &&forEachArticle)
{
    out.beginObject();
    out.key("articles").beginArray();
    // Articles arrive through a callback because the library holds pointers to them while the
    // snapshot holds values.
    forEachArticle([&](const LocalArticle &entry) { entry.write(out); });
    out.endArray();
    out.key("uploads").beginArray();
    for (const PendingUpload &upload : library.uploads)
        upload.write(out);
    out.endArray();
    writeMap(out, "works", library.works);
    writeMap(out, "excerpts", library.excerpts);
    writeMap(out, "highlights", library.highlights);
    // Written even when empty: decodeLibrary reads annotations_rev only if this key is present, so
    // leaving it out would lose the saved revision.
    writeMap(out, "collections", library.collections);
    out.field("dirty_annotations", library.dirtyAnnotations.values());
    out.field("annotations_rev", library.annotationsRev);
    if (library.accountId)
        out.field("account_id", *library.accountId);
    // A zero is left out, as is zero articles_full_at below; decoding reads a missing value as 0,
    // so the round trip is exact.
    if (library.articlesRev != 0)
        out.field("articles_rev", library.articlesRev);
    if (library.articlesFullAt != 0)
        out.field("articles_full_at", library.articlesFullAt);
    out.endObject();
}

template <typename Library, typename ForEachArticle>
QByteArray libraryFile(const Library &library, qsizetype articleCount, ForEachArticle &&forEachArticle)
{
    json::Writer out;
    // A size estimate that avoids repeated regrowth, not a limit. With 1000 articles and 2000
    // excerpts and highlights together it reserves 2,048,000 + 1,024,000 = 3,072,000 bytes.
    out.reserve(size_t(articleCount) * 2048 + size_t(library.excerpts.size() + library.highlights.size()) * 512);
    writeLibrary(out, library, forEachArticle);
    const std::string text = out.take();
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

void LocalLibrary::write(json::Writer &out) const
{
    writeLibrary(out, *this, [this](auto &&f) {
        for (const auto &[id, entry] : articles)
            f(*entry);
    });
}

QByteArray LocalLibrary::toFile() const
{
    return libraryFile(*this, articles.size(), [this](auto &&f) {
        for (const auto &[id, entry] : articles)
            f(*entry);
    });
}

QByteArray LibrarySnapshot::toFile() const
{
    return libraryFile(*this, qsizetype(articles.size()), [this](auto &&f) {
        for (const LocalArticle &entry : articles)
            f(entry);
    });
}

QList<LocalArticlePtr> LocalLibrary::sorted() const
{
    QList<LocalArticlePtr> list = articles.values();
    std::sort(list.begin(), list.end(), [](const LocalArticlePtr &a, const LocalArticlePtr &b) {
        return newerFirst(a, b);
    });
    return list;
}

void LibraryChangeSet::noteAdded(const QString &id)
{
    if (removed.remove(id))
        changed.insert(id); // replaced under the same id
    else
        added.insert(id);
}

// An id added and then removed within the same set cancels out and leaves no trace; an id that
// existed before ends up in removed alone.
void LibraryChangeSet::noteRemoved(const QString &id)
{
    changed.remove(id);
    if (!added.remove(id))
        removed.insert(id);
}

// An added id stays just added, since publishing the addition already covers its later edits.
void LibraryChangeSet::noteChanged(const QString &id)
{
    if (!added.contains(id))
        changed.insert(id);
}

// Replays a later set on top of this one, so the order of the two matters. If this set has removed
// "a" and the later one added it, "a" ends as changed; if this one added it and the later one
// removed it, it vanishes.
void LibraryChangeSet::merge(const LibraryChangeSet &later)
{
    // A reset supersedes whatever was collected before. A reset already set here survives merging
    // a later set without one.
    if (later.reset) {
        *this = later;
        return;
    }
    for (const QString &id : later.removed)
        noteRemoved(id);
    for (const QString &id : later.added)
        noteAdded(id);
    for (const QString &id : later.changed)
        noteChanged(id);
    uploads = uploads || later.uploads;
    annotations = annotations || later.annotations;
}

// Gives none both for a kind outside these four and for an id with no record in its map.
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

// Stores the record without touching dirtyAnnotations. A kind outside these four stores nothing.
void LocalLibrary::adoptAnnotation(const QString &kind, const Json &object)
{
    journal.annotations = true;
    if (kind == AnnotationKinds::highlight)
        adopt(highlights, object);
    else if (kind == AnnotationKinds::excerpt)
        adopt(excerpts, object);
    else if (kind == AnnotationKinds::work)
        adopt(works, object);
    else if (kind == AnnotationKinds::collection)
        adopt(collections, object);
}

LibrarySnapshot LocalLibrary::snapshot() const
{
    // The values follow the member order of LibrarySnapshot; the leading empty braces stand for
    // the articles, filled below.
    LibrarySnapshot copy{
        {}, uploads, works, excerpts, highlights, collections, dirtyAnnotations, annotationsRev, accountId,
        articlesRev, articlesFullAt};
    copy.articles.reserve(size_t(articles.size()));
    // Copies the article itself rather than its pointer, so later edits to the live entry do not
    // reach the snapshot.
    for (const auto &[id, entry] : articles)
        copy.articles.push_back(*entry);
    return copy;
}

// Splits at the first colon, so an id may contain colons but a kind may not: "k:a:b" gives "k" and
// "a:b". Without a colon the whole key becomes the kind and the id is empty.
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
