#pragma once

// SyncService: one synchronisation pass between the in-memory library and the server. A pass uploads
// staged PDFs, pushes reading progress and reading states, pushes and pulls annotations, mirrors the
// server's article list and downloads what is missing or outdated (cover, content with its images and
// the PDF, translation). It keeps no state between passes: everything pending is recorded in the
// library, so every step can run again harmlessly. The library is saved after each step that changed
// it, so an interrupted pass loses nothing already done.
//
// User actions keep changing the library while a pass waits for the server: the pass works on copies
// of the lists, re-checks after every request that the entry or record it holds is still current, and
// checks the store's closed flag (sign-out) before and after every request that writes article files.

#include "data/clock.h"
#include "data/local_library.h"

#include <QCoroTask>
#include <QSet>

#include <exception>
#include <functional>
#include <memory>

namespace velmo {

class ApiClient;
class ApiException;
class LocalStore;

// otherAccount: the session belongs to another account than the library; the pass sent nothing.
enum class SyncOutcome { ok, offline, unauthorized, otherAccount };

[[nodiscard]] QString syncOutcomeName(SyncOutcome outcome);

class SyncService
{
public:
    // Called whenever something visible changed during the pass.
    using Notify = std::function<void()>;

    // The text stored as the error of an upload whose staged copy has gone.
    static constexpr char missingUploadError[] = "arquivo importado sumiu do aparelho";

    // `clock` decides when the whole article list is read again (at least daily).
    SyncService(std::shared_ptr<ApiClient> api, std::shared_ptr<LocalStore> store, Clock clock = systemClock());

    // Runs one pass; the caller keeps the service alive until it ends. A library that records its account first asks
    // the server whose session this is, and another account's ends the pass as otherAccount before anything is sent.
    // No connection (or a server error on the article list or on that question) answers offline, a refused session
    // answers unauthorized; other server errors only skip the item concerned.
    // Errors that are not server errors (a failed save of the library) fail the pass. The library is kept alive by the
    // pass, so its owner may go away meanwhile.
    [[nodiscard]] QCoro::Task<SyncOutcome> sync(std::shared_ptr<LocalLibrary> library, Notify notify);

    // True for failures that end a pass: no connection, or the session refused.
    [[nodiscard]] static bool fatal(const ApiException &error);

private:
    QCoro::Task<> uploads(std::shared_ptr<LocalLibrary> library, Notify notify);
    QCoro::Task<> progress(std::shared_ptr<LocalLibrary> library);
    QCoro::Task<> annotations(std::shared_ptr<LocalLibrary> library, QSet<QString> features);
    // Sends the dirty records of `keys` (works first) one request each, or in batches to a server
    // that takes them.
    QCoro::Task<> pushOneByOne(std::shared_ptr<LocalLibrary> library, QList<QString> keys);
    QCoro::Task<> pushInBatches(std::shared_ptr<LocalLibrary> library, QList<QString> keys);
    QCoro::Task<> mirror(std::shared_ptr<LocalLibrary> library, QSet<QString> features);
    QCoro::Task<> downloads(std::shared_ptr<LocalLibrary> library, Notify notify);
    QCoro::Task<bool> downloadCover(std::shared_ptr<LocalLibrary> library, LocalArticlePtr entry);
    // Builds the complete new article directory next to the old one and swaps it in. Answers false
    // when it stopped because the store was closed.
    QCoro::Task<bool> download(LocalArticlePtr entry);
    QCoro::Task<bool> syncTranslation(std::shared_ptr<LocalLibrary> library, LocalArticlePtr entry);
    // Digests "original.pdf" of each entry whose PDF's SHA-256 is still unknown, once: a later
    // import of the same file is then recognised.
    QCoro::Task<> learnDigests(std::shared_ptr<LocalLibrary> library);

    // Deletes an article's directory, ignoring a failure (the next mirror or wipe tries again).
    QCoro::Task<> dropArticleFiles(QString id);
    // Saves the library unless the store was closed or wiped since the pass began.
    QCoro::Task<> save(const LocalLibrary &library);
    // The store was closed since the pass began, or wiped and reopened for someone else.
    [[nodiscard]] bool storeGone() const;

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<LocalStore> m_store;
    Clock m_clock;
    // The store generation the running pass started under (one pass at a time per service).
    quint64 m_generation = 0;
};

// True when the library still holds exactly this entry under its id.
[[nodiscard]] bool holdsEntry(const LocalLibrary &library, const LocalArticlePtr &entry);

// True for an image reference that is a bare file name (no directory part, not "." or "..").
[[nodiscard]] bool isBareFileName(const QString &name);

} // namespace velmo
