#include "data/sync_service.h"

#include "data/api_client.h"
#include "data/file_digest.h"
#include "data/local_store.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Pages of annotation changes one pass asks for at most (the server pages long lists); a longer
// list goes on in the next pass.
constexpr int maxAnnotationPages = 1000;
// A batch of annotation writes: at most the records a server takes in one, and about a megabyte.
constexpr qsizetype maxBatchRecords = 500;
constexpr qsizetype maxBatchBytes = 1024 * 1024;
// The whole article list is read again at least this often.
constexpr qint64 fullMirrorIntervalMs = 24LL * 60 * 60 * 1000;

fs::path toPath(const QString &path)
{
    return fs::path(path.toStdU16String());
}

void removeTree(const QString &dir)
{
    std::error_code ec;
    fs::remove_all(toPath(dir), ec);
    if (ec)
        qWarning("velmo: cannot delete %s: %s", qPrintable(dir), ec.message().c_str());
}

void makeDir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create " + dir.toStdString());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

// Copies `from` to `to` when `from` exists; answers whether it did.
bool copyIfPresent(const QString &from, const QString &to)
{
    std::error_code ec;
    if (!fs::is_regular_file(toPath(from), ec))
        return false;
    fs::copy_file(toPath(from), toPath(to), fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw std::runtime_error("cannot copy " + from.toStdString() + ": " + ec.message());
    return true;
}

// The path inside the staging directory that corresponds to `finalPath` inside the article directory.
QString staged(const LocalStore &store, const QString &id, const QString &finalPath)
{
    return store.partialArticleDir(id) + finalPath.mid(store.articleDir(id).size());
}

} // namespace

QString syncOutcomeName(SyncOutcome outcome)
{
    switch (outcome) {
    case SyncOutcome::ok:
        return QStringLiteral("ok");
    case SyncOutcome::offline:
        return QStringLiteral("offline");
    case SyncOutcome::unauthorized:
        return QStringLiteral("unauthorized");
    case SyncOutcome::otherAccount:
        return QStringLiteral("other_account");
    }
    return {};
}

bool holdsEntry(const LocalLibrary &library, const LocalArticlePtr &entry)
{
    const LocalArticlePtr *current = library.articles.find(entry->meta.id);
    return current && *current == entry;
}

bool isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

SyncService::SyncService(std::shared_ptr<ApiClient> api, std::shared_ptr<LocalStore> store, Clock clock)
    : m_api(std::move(api))
    , m_store(std::move(store))
    , m_clock(std::move(clock))
{ }

bool SyncService::fatal(const ApiException &error)
{
    return !error.status().has_value() || *error.status() == 401;
}

bool SyncService::storeGone() const
{
    return !m_store->isOpen(m_generation);
}

QCoro::Task<> SyncService::save(const LocalLibrary &library)
{
    // Bound to the pass's generation: after a wipe and the next account's load, nothing of this
    // pass reaches the new library file.
    auto writing = m_store->save(library, m_generation);
    co_await writing;
}

QCoro::Task<SyncOutcome> SyncService::sync(std::shared_ptr<LocalLibrary> library, Notify notify)
{
    const Notify tell = [notify] {
        if (notify)
            notify();
    };
    m_generation = m_store->generation();
    if (storeGone())
        co_return SyncOutcome::ok; // signed out: nothing to do for this library any more
    // The wipe stops the pass at once (its client is the ending session's) and waits for it.
    const LocalStore::PassHold hold = m_store->holdForPass([api = m_api] { api->close(); });
    try {
        // Nothing of this library goes to another account: a key ring entry another profile
        // overwrote, say, holds that account's session.
        if (library->accountId) {
            auto asking = m_api->accountId();
            const QString signedIn = co_await asking;
            if (signedIn != *library->accountId) {
                qInfo("velmo: the session is another account's than the library's: nothing is sent");
                co_return SyncOutcome::otherAccount;
            }
        }
        auto askingFeatures = m_api->features();
        const QSet<QString> features = co_await askingFeatures;
        auto uploading = uploads(library, tell);
        co_await uploading;
        auto pushingProgress = progress(library);
        co_await pushingProgress;
        auto syncingAnnotations = annotations(library, features);
        co_await syncingAnnotations;
        auto mirroring = mirror(library, features);
        co_await mirroring;
        tell();
        auto downloading = downloads(library, tell);
        co_await downloading;
    } catch (const ApiException &error) {
        if (storeGone())
            co_return SyncOutcome::ok; // stopped by the wipe, not by the server
        co_return error.status() == 401 ? SyncOutcome::unauthorized : SyncOutcome::offline;
    }
    co_return SyncOutcome::ok;
}

QCoro::Task<> SyncService::uploads(std::shared_ptr<LocalLibrary> library, Notify notify)
{
    const QList<PendingUpload> pending = library->uploads;
    for (const PendingUpload &upload : pending) {
        if (upload.error)
            continue;
        std::optional<UploadResult> result;
        std::optional<QString> error;
        bool accepted = false;
        try {
            auto sending = m_api->upload(upload.path, upload.filename);
            result = co_await sending;
            accepted = true;
        } catch (const DecodeError &e) {
            // The server took the file but its answer is unreadable: sending it again would make a
            // second article. The mirror brings the article.
            qWarning(
                "velmo: upload of %s accepted with an unreadable answer: %s", qPrintable(upload.filename), e.what());
            accepted = true;
        } catch (const ApiException &e) {
            if (fatal(e))
                throw;
            const int status = *e.status();
            if (status == 400 || status == 413)
                error = e.detail(); // refused for good: shown under the upload, never sent again
        } catch (const std::runtime_error &e) {
            qWarning("velmo: staged upload unreadable: %s", e.what());
            error = QString::fromLatin1(missingUploadError);
        }

        if (accepted) {
            library->uploads.removeOne(upload);
            library->noteUploadsChanged();
            if (result) {
                LocalArticlePtr entry = library->articles.value(result->article.id);
                if (!entry) {
                    entry = std::make_shared<LocalArticle>(result->article);
                    library->addArticle(entry);
                }
                // The staged copy's digest tells the article's PDF until the server's record does.
                if (!entry->pdfSha256() && upload.sha256) {
                    entry->sha256 = upload.sha256;
                    library->noteChanged(entry->meta.id);
                }
            }
            // Saved before the staged copy goes: a crash in between must not upload it again.
            auto saving = save(*library);
            co_await saving;
            std::error_code ec;
            fs::remove(toPath(upload.path), ec);
            notify();
            continue;
        }
        if (error) {
            const qsizetype at = library->uploads.indexOf(upload);
            if (at >= 0) {
                PendingUpload marked = upload;
                marked.error = error;
                library->uploads[at] = marked;
                library->noteUploadsChanged();
                notify();
            }
        }
        auto saving = save(*library);
        co_await saving;
    }
}

QCoro::Task<> SyncService::progress(std::shared_ptr<LocalLibrary> library)
{
    QList<std::pair<LocalArticlePtr, Progress>> progressToSend;
    QList<std::pair<LocalArticlePtr, ReadingMark>> marksToSend;
    for (const auto &[id, entry] : library->articles) {
        if (entry->progressDirty && entry->progress)
            progressToSend.append({entry, *entry->progress});
        if (entry->markDirty && entry->mark)
            marksToSend.append({entry, *entry->mark});
    }

    for (const auto &[entry, sent] : progressToSend) {
        try {
            auto putting = m_api->putProgress(entry->meta.id, sent);
            const Progress answer = co_await putting;
            // Adopt the answer only when the reader did not move on during the request.
            if (entry->progress == sent) {
                entry->progress = answer;
                entry->progressDirty = false;
                library->noteChanged(entry->meta.id);
            }
        } catch (const ApiException &e) {
            if (fatal(e))
                throw;
        }
    }
    for (const auto &[entry, sent] : marksToSend) {
        try {
            auto putting = m_api->putReadingState(entry->meta.id, sent);
            const ReadingMark answer = co_await putting;
            if (entry->mark == sent) {
                entry->mark = answer;
                entry->markDirty = false;
                library->noteChanged(entry->meta.id);
            }
        } catch (const ApiException &e) {
            if (fatal(e))
                throw;
        }
    }
    if (!progressToSend.isEmpty() || !marksToSend.isEmpty()) {
        auto saving = save(*library);
        co_await saving;
    }
}

namespace {

// The server took a pushed record: its version is adopted, and the record is clean, unless the
// record changed while the request travelled.
void settlePushed(LocalLibrary &library, const QString &kind, const QString &key, const QByteArray &sentText,
    const std::optional<Json> &answer)
{
    const std::optional<Json> now = library.annotationJson(key);
    if (!now || json::dump(*now) != sentText)
        return;
    if (answer) {
        try {
            library.adoptAnnotation(kind, *answer);
        } catch (const DecodeError &e) {
            // Keep the version sent, which the server accepted; its copy arrives with the next pull.
            qWarning("velmo: server answered an unreadable %s: %s", qPrintable(key), e.what());
        }
    }
    library.dirtyAnnotations.remove(key);
}

} // namespace

QCoro::Task<> SyncService::pushOneByOne(std::shared_ptr<LocalLibrary> library, QList<QString> keys)
{
    for (const QString &key : keys) {
        if (!library->dirtyAnnotations.contains(key))
            continue; // cancelled meanwhile (a server deletion adopted by an earlier pass)
        const auto [kind, id] = splitAnnotationKey(key);
        if (kind == AnnotationKinds::excerpt) {
            // An excerpt is never sent before its work has been accepted.
            const Excerpt *excerpt = library->excerpts.find(id);
            if (excerpt && library->dirtyAnnotations.contains(annotationKey(AnnotationKinds::work, excerpt->workId)))
                continue;
        }
        const std::optional<Json> record = library->annotationJson(key);
        if (!record) {
            library->dirtyAnnotations.remove(key);
            continue;
        }
        const QByteArray sentText = json::dump(*record);
        std::optional<Json> answer;
        try {
            auto putting = m_api->putAnnotation(kind, id, *record);
            answer = co_await putting;
        } catch (const DecodeError &e) {
            // Stored, but the answer is unreadable: the version sent is the server's now.
            qWarning("velmo: server answered %s unreadably: %s", qPrintable(key), e.what());
        } catch (const ApiException &e) {
            if (fatal(e))
                throw;
            continue;
        }
        settlePushed(*library, kind, key, sentText, answer);
    }
}

QCoro::Task<> SyncService::pushInBatches(std::shared_ptr<LocalLibrary> library, QList<QString> keys)
{
    struct Sent
    {
        QString key;
        QString kind;
        QByteArray text;
    };
    qsizetype next = 0;
    while (next < keys.size()) {
        QList<AnnotationPut> batch;
        QList<Sent> sent;
        QSet<QString> works; // the works in this batch
        qsizetype bytes = 0;
        for (; next < keys.size() && batch.size() < maxBatchRecords && bytes < maxBatchBytes; ++next) {
            const QString &key = keys[next];
            if (!library->dirtyAnnotations.contains(key))
                continue;
            const auto [kind, id] = splitAnnotationKey(key);
            if (kind == AnnotationKinds::excerpt) {
                // An excerpt is never sent before its work has been accepted: one whose work is in
                // this batch goes in the next, after the answer.
                const Excerpt *excerpt = library->excerpts.find(id);
                const QString workKey = excerpt ? annotationKey(AnnotationKinds::work, excerpt->workId) : QString();
                if (excerpt && works.contains(workKey))
                    break;
                if (excerpt && library->dirtyAnnotations.contains(workKey))
                    continue;
            }
            const std::optional<Json> record = library->annotationJson(key);
            if (!record) {
                library->dirtyAnnotations.remove(key);
                continue;
            }
            QByteArray text = json::dump(*record);
            bytes += text.size();
            if (kind == AnnotationKinds::work)
                works.insert(key);
            sent.append(Sent{key, kind, std::move(text)});
            batch.append(AnnotationPut{kind, id, *record});
        }
        if (batch.isEmpty())
            continue;
        std::optional<QList<AnnotationPutResult>> results;
        try {
            auto putting = m_api->putAnnotations(std::move(batch));
            results = co_await putting;
        } catch (const DecodeError &e) {
            // Which records were stored is unknown: they stay dirty and go again (harmlessly) next pass.
            qWarning("velmo: server answered a batch of annotations unreadably: %s", e.what());
        } catch (const ApiException &e) {
            if (fatal(e))
                throw;
        }
        if (!results)
            continue;
        // A refused record stays dirty, as when it is sent alone.
        for (qsizetype i = 0; i < sent.size(); ++i)
            if ((*results)[i].status == 200)
                settlePushed(*library, sent[i].kind, sent[i].key, sent[i].text, (*results)[i].record);
    }
}

QCoro::Task<> SyncService::annotations(std::shared_ptr<LocalLibrary> library, QSet<QString> features)
{
    // Push: works first, so that an excerpt can follow its work in the same pass.
    QList<QString> keys = library->dirtyAnnotations.values();
    std::stable_partition(
        keys.begin(), keys.end(), [](const QString &key) { return key.startsWith(QLatin1String("work:")); });
    if (features.contains(QLatin1String(ServerFeatures::annotationsBatch)) && keys.size() > 1) {
        auto pushing = pushInBatches(library, keys);
        co_await pushing;
    } else {
        auto pushing = pushOneByOne(library, keys);
        co_await pushing;
    }

    // Pull every change after the last revision seen, page after page. A page that does not move
    // the revision on, or a refused change, ends the pull for this pass (the next one asks again).
    bool changed = !keys.isEmpty();
    for (int page = 0; page < maxAnnotationPages; ++page) {
        std::optional<AnnotationChanges> pulled;
        try {
            auto pulling = m_api->listAnnotations(library->annotationsRev);
            pulled = co_await pulling;
        } catch (const ApiException &e) {
            if (fatal(e))
                throw;
        }
        if (!pulled)
            break;
        const AnnotationChanges &changes = *pulled;
        bool refused = false;
        for (const Json &item : changes.items) {
            try {
                const QString kind = json::requiredString(item, "kind");
                const QString key = annotationKey(kind, json::requiredString(item, "id"));
                const bool deleted = json::optionalBool(item, "deleted", false);
                // A dirty local record wins over a server change; a server deletion wins over anything.
                if (!library->dirtyAnnotations.contains(key) || deleted) {
                    library->adoptAnnotation(kind, item);
                    if (deleted)
                        library->dirtyAnnotations.remove(key);
                }
            } catch (const DecodeError &e) {
                qWarning("velmo: refused an unreadable annotation change: %s", e.what());
                refused = true;
            }
        }
        if (!changes.items.isEmpty() || library->annotationsRev != changes.rev)
            changed = true;
        // The revision moves past a change only once that change was taken: after a refusal the next
        // pass asks again from the same revision (the items taken now are taken again harmlessly).
        const bool advanced = !refused && changes.rev > library->annotationsRev;
        if (!refused)
            library->annotationsRev = changes.rev;
        if (!changes.more || !advanced)
            break;
    }
    // Nothing pushed, nothing received: the file already says all this.
    if (changed) {
        auto saving = save(*library);
        co_await saving;
    }
}

QCoro::Task<> SyncService::mirror(std::shared_ptr<LocalLibrary> library, QSet<QString> features)
{
    // The entries as they are when the list is asked for: an entry added, replaced or given a new
    // article by a user action while the answer travels is newer than that answer and is kept.
    QHash<QString, std::pair<LocalArticlePtr, Article>> before;
    before.reserve(library->articles.size());
    for (const auto &[id, entry] : library->articles)
        before.insert(id, {entry, entry->meta});
    const auto changedMeanwhile = [&](const QString &id, const LocalArticlePtr &entry) {
        const auto it = before.constFind(id);
        return it == before.cend() || it->first != entry || !(it->second == entry->meta);
    };

    // A server that lists changes is asked only for those since the last pass; the whole list
    // still comes at least once a day, which repairs whatever a lost change left wrong.
    QList<Article> listed;
    QStringList deletedOnServer;
    bool full = true;
    std::optional<qint64> newRev;
    const qint64 startedAt = m_clock();
    if (features.contains(QLatin1String(ServerFeatures::articlesSince))) {
        const bool whole = library->articlesRev <= 0 || startedAt - library->articlesFullAt >= fullMirrorIntervalMs
            || startedAt < library->articlesFullAt;
        auto asking = m_api->articlesSince(whole ? 0 : library->articlesRev);
        ArticleListChanges answer = co_await asking;
        listed = std::move(answer.articles);
        deletedOnServer = std::move(answer.deleted);
        full = answer.full;
        newRev = answer.rev;
    } else {
        auto listing = m_api->listArticles();
        listed = co_await listing;
    }

    QSet<QString> listedIds;
    listedIds.reserve(listed.size());
    for (const Article &article : listed)
        listedIds.insert(article.id);
    QSet<QString> gone;
    // A change not taken (the entry changed meanwhile) is asked for again from the same revision.
    bool skipped = false;
    if (full) {
        // Ids deleted here stay deleted while a slightly older answer still lists them.
        for (auto it = library->deletedIds.begin(); it != library->deletedIds.end();) {
            if (listedIds.contains(*it))
                ++it;
            else
                it = library->deletedIds.erase(it);
        }
        for (const auto &[id, entry] : library->articles) {
            if (library->deletedIds.contains(id) || (!listedIds.contains(id) && !changedMeanwhile(id, entry)))
                gone.insert(id);
        }
    } else {
        for (const QString &id : std::as_const(deletedOnServer)) {
            library->deletedIds.remove(id);
            const LocalArticlePtr entry = library->articles.value(id);
            if (!entry)
                continue;
            if (changedMeanwhile(id, entry))
                skipped = true;
            else
                gone.insert(id);
        }
    }

    // Entries the server no longer lists go with their files and highlights (excerpts and
    // collections keep their references).
    bool changed = false;
    for (const QString &id : std::as_const(gone))
        library->removeArticle(id);
    // Highlights go with their article, also live ones that arrive for an article already gone (one
    // made on another device while this one deleted the article, pulled after the deletion).
    const auto stays = [&](const Highlight &highlight) {
        return highlight.deleted || library->articles.contains(highlight.articleId)
            || (listedIds.contains(highlight.articleId) && !library->deletedIds.contains(highlight.articleId));
    };
    bool orphans = false;
    for (const auto &[id, highlight] : library->highlights) {
        if (!stays(highlight)) {
            orphans = true;
            break;
        }
    }
    if (orphans) {
        OrderedMap<QString, Highlight> kept;
        for (const auto &[id, highlight] : library->highlights)
            if (stays(highlight))
                kept.insert(id, highlight);
        library->highlights = std::move(kept);
        library->journal.annotations = true;
        changed = true;
    }
    if (!gone.isEmpty()) {
        changed = true;
        for (const QString &id : std::as_const(gone)) {
            auto dropping = dropArticleFiles(id);
            co_await dropping;
        }
    }

    for (const Article &article : listed) {
        if (library->deletedIds.contains(article.id))
            continue;
        LocalArticlePtr entry = library->articles.value(article.id);
        if (!entry) {
            entry = std::make_shared<LocalArticle>(article);
            library->addArticle(entry);
            changed = true;
        }
        if (!(entry->meta == article)) {
            if (changedMeanwhile(article.id, entry)) {
                skipped = true;
            } else {
                entry->meta = article;
                library->noteChanged(article.id);
                changed = true;
            }
        }
        if (!entry->progressDirty && article.progress
            && (!entry->progress || entry->progress->updatedAt < article.progress->updatedAt)) {
            entry->progress = article.progress;
            library->noteChanged(article.id);
            changed = true;
        }
        if (!entry->markDirty && article.readingState
            && (!entry->mark || entry->mark->updatedAt < article.readingState->updatedAt)) {
            entry->mark = article.readingState;
            library->noteChanged(article.id);
            changed = true;
        }
    }
    if (newRev && !skipped && (*newRev != library->articlesRev || full)) {
        library->articlesRev = *newRev;
        if (full)
            library->articlesFullAt = startedAt;
        changed = true;
    }
    // An idle pass over a large library writes nothing.
    if (changed) {
        auto saving = save(*library);
        co_await saving;
    }
}

QCoro::Task<> SyncService::downloads(std::shared_ptr<LocalLibrary> library, Notify notify)
{
    const QList<LocalArticlePtr> entries = library->articles.values();
    for (const LocalArticlePtr &entry : entries) {
        if (storeGone())
            co_return;
        const QString id = entry->meta.id;
        auto fetchingCover = downloadCover(library, entry);
        const bool coverChanged = co_await fetchingCover;
        if (coverChanged)
            notify();
        if (storeGone()) {
            auto dropping = dropArticleFiles(id);
            co_await dropping;
            co_return;
        }

        const Article &meta = entry->meta;
        const bool wanted = meta.status == ArticleStatus::ready && meta.convertedAt
            && meta.convertedAt != entry->downloadedConvertedAt
            && !(entry->downloadedConvertedAt && library->openIds.contains(id));
        if (!wanted)
            continue;
        bool skipped = false;
        try {
            auto fetchingArticle = download(entry);
            const bool complete = co_await fetchingArticle;
            if (!complete) {
                auto dropping = dropArticleFiles(id);
                co_await dropping;
                co_return;
            }
        } catch (const ApiException &e) {
            if (fatal(e))
                throw;
            continue;
        } catch (const std::runtime_error &) {
            // A file error on an entry that left the library meanwhile: skip it like any deleted entry.
            if (holdsEntry(*library, entry))
                throw;
            skipped = true;
        }
        if (skipped) {
            auto dropping = dropArticleFiles(id);
            co_await dropping;
            continue;
        }
        if (storeGone()) {
            auto dropping = dropArticleFiles(id);
            co_await dropping;
            co_return;
        }
        if (!holdsEntry(*library, entry)) {
            // Deleted or replaced while its files arrived.
            auto dropping = dropArticleFiles(id);
            co_await dropping;
            continue;
        }
        library->noteChanged(id);
        auto saving = save(*library);
        co_await saving;
        notify();
    }

    if (storeGone())
        co_return;
    const QList<LocalArticlePtr> current = library->articles.values();
    for (const LocalArticlePtr &entry : current) {
        if (storeGone())
            co_return;
        if (!holdsEntry(*library, entry))
            continue;
        if (!entry->downloadedConvertedAt || entry->downloadedConvertedAt != entry->meta.convertedAt)
            continue;
        const std::optional<qint64> before = entry->downloadedTranslatedAt;
        auto translating = syncTranslation(library, entry);
        co_await translating;
        if (entry->downloadedTranslatedAt != before) {
            library->noteChanged(entry->meta.id);
            notify();
        }
    }
    auto learning = learnDigests(library);
    co_await learning;
}

QCoro::Task<> SyncService::learnDigests(std::shared_ptr<LocalLibrary> library)
{
    bool learned = false;
    const QList<LocalArticlePtr> current = library->articles.values();
    for (const LocalArticlePtr &entry : current) {
        if (storeGone())
            co_return;
        if (entry->pdfSha256() || !holdsEntry(*library, entry))
            continue;
        const QString pdf = m_store->pdfFile(entry->meta.id);
        if (!QFileInfo::exists(pdf))
            continue;
        QFuture<std::optional<QString>> hashing = QtConcurrent::run([pdf] { return fileSha256(pdf); });
        const std::optional<QString> sha256 = co_await hashing;
        if (!sha256 || storeGone() || !holdsEntry(*library, entry) || entry->pdfSha256())
            continue;
        entry->sha256 = sha256;
        library->noteChanged(entry->meta.id);
        learned = true;
    }
    if (learned && !storeGone()) {
        auto saving = save(*library);
        co_await saving;
    }
}

QCoro::Task<bool> SyncService::downloadCover(std::shared_ptr<LocalLibrary> library, LocalArticlePtr entry)
{
    const std::optional<qint64> coverAt = entry->meta.coverAt;
    if (storeGone() || !coverAt || entry->downloadedCoverAt == coverAt)
        co_return false;
    const QString id = entry->meta.id;
    const QString dir = m_store->articleDir(id);
    // A folder made only for this cover goes again when the cover does not come (a 404 would
    // otherwise leave an empty article folder behind).
    const bool madeDir = !QFileInfo::exists(dir);
    const auto undoDir = [&] {
        if (madeDir)
            QDir().rmdir(dir);
    };
    try {
        makeDir(dir);
        auto fetching = m_api->downloadTo(ApiClient::coverPath(id), m_store->coverFile(id));
        co_await fetching;
    } catch (const ApiException &e) {
        undoDir();
        if (fatal(e) && !storeGone())
            throw;
        co_return false;
    } catch (const std::runtime_error &) {
        undoDir();
        // Wiped (sign-out) or deleted under the download: nothing to keep, nothing to report.
        if (!storeGone() && holdsEntry(*library, entry))
            throw;
    }
    if (storeGone() || !holdsEntry(*library, entry)) {
        auto dropping = dropArticleFiles(id);
        co_await dropping;
        co_return false;
    }
    entry->downloadedCoverAt = coverAt;
    library->noteChanged(id);
    auto saving = save(*library);
    co_await saving;
    co_return true;
}

QCoro::Task<bool> SyncService::download(LocalArticlePtr entry)
{
    LocalStore &store = *m_store;
    if (storeGone())
        co_return false;
    const QString id = entry->meta.id;
    const std::optional<qint64> convertedAt = entry->meta.convertedAt;
    const QString dir = store.articleDir(id);
    const QString partial = store.partialArticleDir(id);
    removeTree(partial); // left by an earlier attempt

    try {
        makeDir(partial + QStringLiteral("/assets"));

        auto fetchingContent = m_api->contentJson(id);
        const Json content = co_await fetchingContent;
        if (storeGone()) {
            removeTree(partial);
            co_return false;
        }
        writeFile(staged(store, id, store.contentFile(id)), json::dump(content));

        const Json *blocks = json::member(content, "blocks");
        if (blocks && blocks->is_array()) {
            for (const Json &block : *blocks) {
                if (storeGone()) {
                    removeTree(partial);
                    co_return false;
                }
                if (!block.is_object())
                    continue;
                const Json *image = json::member(block, "image");
                if (!image || !image->is_string())
                    continue;
                const QString name = json::toQString(image->get<std::string>());
                if (!isBareFileName(name))
                    continue; // a path with directories is never fetched
                auto fetchingAsset
                    = m_api->downloadTo(ApiClient::assetPath(id, name), staged(store, id, store.assetFile(id, name)));
                co_await fetchingAsset;
            }
        }
        if (storeGone()) {
            removeTree(partial);
            co_return false;
        }

        // The cover and the PDF carry over; the PDF is fetched only once per article.
        copyIfPresent(store.coverFile(id), staged(store, id, store.coverFile(id)));
        if (!copyIfPresent(store.pdfFile(id), staged(store, id, store.pdfFile(id)))) {
            auto fetching = m_api->downloadTo(ApiClient::pdfPath(id), staged(store, id, store.pdfFile(id)));
            co_await fetching;
        }
        if (storeGone()) {
            removeTree(partial);
            co_return false;
        }

        std::error_code ec;
        fs::remove_all(toPath(dir), ec);
        if (ec)
            throw std::runtime_error("cannot delete " + dir.toStdString() + ": " + ec.message());
        fs::rename(toPath(partial), toPath(dir), ec);
        if (ec)
            throw std::runtime_error("cannot move " + partial.toStdString() + ": " + ec.message());
    } catch (const std::runtime_error &) {
        removeTree(partial);
        if (storeGone())
            co_return false; // the store was wiped under the download (sign-out)
        throw;
    } catch (...) {
        removeTree(partial);
        throw;
    }

    entry->downloadedConvertedAt = convertedAt;
    entry->downloadedTranslatedAt.reset(); // the old translation went with the old directory
    co_return true;
}

QCoro::Task<bool> SyncService::syncTranslation(std::shared_ptr<LocalLibrary> library, LocalArticlePtr entry)
{
    LocalStore &store = *m_store;
    if (storeGone())
        co_return false;
    const QString id = entry->meta.id;
    const QString file = store.translationFile(id);
    const TranslationInfo translation = entry->meta.translation;

    if (!translation.isReady()) {
        // Only a downloaded translation left a file to remove: an idle pass touches no file.
        if (entry->downloadedTranslatedAt) {
            QFile::remove(file);
            entry->downloadedTranslatedAt.reset();
            auto saving = save(*library);
            co_await saving;
        }
        co_return true;
    }
    if (entry->downloadedTranslatedAt == translation.translatedAt && QFileInfo::exists(file))
        co_return true;
    try {
        auto fetching = m_api->downloadTo(ApiClient::translationPath(id), file);
        co_await fetching;
    } catch (const ApiException &e) {
        if (fatal(e))
            throw;
        co_return false;
    } catch (const std::runtime_error &) {
        // Wiped or deleted under the download (its folder went with it): skip the entry.
        if (!storeGone() && holdsEntry(*library, entry))
            throw;
    }
    if (storeGone()) {
        QFile::remove(file);
        co_return false;
    }
    if (holdsEntry(*library, entry)) {
        entry->downloadedTranslatedAt = translation.translatedAt;
        auto saving = save(*library);
        co_await saving;
    } else {
        auto dropping = dropArticleFiles(id);
        co_await dropping;
    }
    co_return true;
}

QCoro::Task<> SyncService::dropArticleFiles(QString id)
{
    try {
        auto deleting = m_store->deleteArticleFiles(id);
        co_await deleting;
    } catch (const StoreError &e) {
        qWarning("velmo: %s", e.what());
    }
}

} // namespace velmo
