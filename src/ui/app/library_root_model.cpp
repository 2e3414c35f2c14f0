#include "library_root_model.h"

#include "messages.h"

#include "data/api_client.h"
#include "data/local_store.h"
#include "platform/incoming_host.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/settings.h"

#include <QCoroSignal>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>

#include <exception>

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcLibraryRoot, "velmo.library")

// Runs an operation the view started without waiting; an error it ends with is logged.
QCoro::Task<> runLogged(QCoro::Task<> task, const char *what)
{
    try {
        co_await task;
    } catch (const std::exception &error) {
        qCWarning(lcLibraryRoot, "%s failed: %s", what, error.what());
    }
}

// Reports the end of a sync, whatever its outcome, through a signal a waiter can time out on.
class SyncWaiter : public QObject
{
    Q_OBJECT

public:
    QCoro::Task<> run(QPointer<LibraryController> library)
    {
        QPointer<SyncWaiter> self(this);
        try {
            if (library) {
                QCoro::Task<> sync = library->sync();
                co_await sync;
            }
        } catch (...) {
            // The final sync is best effort: sign-out goes on whatever happened.
        }
        if (self)
            Q_EMIT self->finished();
    }

Q_SIGNALS:
    void finished();
};

} // namespace

struct LibraryRootModel::Controllers
{
    std::unique_ptr<LibraryController> library;
    std::unique_ptr<AnnotationsController> annotations;
    std::unique_ptr<LibraryIndexer> indexer;
    bool bootstrapping = false;

    [[nodiscard]] bool busy() const { return bootstrapping || (library && library->syncing()); }
    void destroy()
    {
        indexer.reset();
        annotations.reset();
        library.reset();
    }
};

LibraryIndexer *LibraryRootModel::indexer() const
{
    return m_controllers->indexer.get();
}

bool LibraryRootModel::follow(QObject *receiver, QPointer<LibraryRootModel> &current, LibraryRootModel *root,
    const std::function<void()> &adopt)
{
    if (root == current)
        return false;
    if (current)
        disconnect(current, nullptr, receiver, nullptr);
    current = root;
    if (current)
        connect(current, &LibraryRootModel::stateChanged, receiver, adopt);
    adopt();
    return true;
}

LibraryRootModel::LibraryRootModel(AppSettings &settings, std::shared_ptr<LocalStore> store, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_store(std::move(store))
    , m_controllers(std::make_shared<Controllers>())
{
}

LibraryRootModel::~LibraryRootModel()
{
    // Incoming files and lifecycle first (nothing imports or restarts sync), then the annotations,
    // then the library. Deleting a
    // controller whose load or sync is still running would pull its state from under that work, so
    // a busy library is silenced now and deleted once the work has ended.
    m_incoming.reset();
    m_windowActive = false;
    // The index stops at once (after the job running): nothing of it outlives a sign-out's wipe.
    m_controllers->indexer.reset();
    if (m_controllers->library)
        m_controllers->library->dispose();
    if (!m_controllers->busy()) {
        m_controllers->destroy();
        return;
    }
    auto *retire = new QTimer(QCoreApplication::instance());
    retire->setInterval(100);
    QObject::connect(retire, &QTimer::timeout, retire, [controllers = m_controllers, retire] {
        if (controllers->busy())
            return;
        controllers->destroy();
        retire->deleteLater();
    });
    retire->start();
}

void LibraryRootModel::setWindowActive(bool active)
{
    if (active == m_windowActive)
        return;
    m_windowActive = active;
    Q_EMIT windowActiveChanged();
    if (!m_library || !m_loaded)
        return;
    if (active)
        m_library->startAutoSync();
    else
        m_library->stopAutoSync();
}

QCoro::Task<> LibraryRootModel::bootstrap()
{
    if (m_started)
        co_return;
    m_started = true;
    QPointer<LibraryRootModel> self(this);
    AppSettings &settings = m_settings;
    std::shared_ptr<LocalStore> store = m_store;
    std::shared_ptr<Controllers> controllers = m_controllers;
    controllers->bootstrapping = true;
    // Whatever way this ends, the controllers are no longer held by the bootstrap.
    const auto finished = qScopeGuard([controllers] { controllers->bootstrapping = false; });

    // 1. The session check. Nothing here may keep the library from opening: offline, a refused
    // session (the sync loop refreshes or signs out later) and a failed wipe are all ignored.
    std::optional<MeProfile> termsProfile;
    const std::optional<QUrl> serverUrl = settings.serverUrl();
    const QString token = settings.accessToken().value_or(QString());
    if (serverUrl && !token.isEmpty() && settings.authApiFactory()) {
        try {
            std::unique_ptr<AuthApi> auth = settings.authApiFactory()(*serverUrl);
            QCoro::Task<MeProfile> me = auth->me(token);
            MeProfile profile = co_await me;
            if (!self)
                co_return;
            if (settings.applyProfile(profile)) {
                // Another account: the previous one's library is wiped before it is ever loaded.
                QCoro::Task<> wipe = store->clear();
                co_await wipe;
            }
            if (profile.termsRequired)
                termsProfile = profile;
        } catch (const std::exception &error) {
            qCDebug(lcLibraryRoot, "session check skipped: %s", error.what());
        }
    }
    if (!self)
        co_return;
    // The session may have ended while the check ran (sign-out, a new address): this root is on its
    // way out and opens nothing.
    if (!settings.serverUrl() || settings.accessToken().value_or(QString()).isEmpty())
        co_return;

    // 2. The controllers, shown at once.
    controllers->library =
        std::make_unique<LibraryController>(std::shared_ptr<ApiClient>(settings.apiClient()), store);
    controllers->library->claimFor(settings.accountId());
    controllers->annotations = std::make_unique<AnnotationsController>(*controllers->library);
    controllers->indexer = std::make_unique<LibraryIndexer>(*controllers->library, store);
    m_library = controllers->library.get();
    m_annotations = controllers->annotations.get();
    m_termsProfile = termsProfile;
    m_ready = true;
    Q_EMIT stateChanged();

    // 3. The stored library, then sync (now and every 30 seconds while the window is active).
    QCoro::Task<> init = controllers->library->init();
    co_await init;
    if (!self)
        co_return;
    m_loaded = true;
    if (m_windowActive)
        m_library->startAutoSync();

    // 4. Files handed over by the operating system: those waiting since before this library opened
    // (received while signed out, say) now, later ones as they arrive.
    m_incoming = std::make_unique<IncomingFiles>(importHandler(m_library), incomingChannel());
    try {
        QCoro::Task<> incoming = m_incoming->start();
        co_await incoming;
    } catch (const std::exception &error) {
        qCWarning(lcLibraryRoot, "taking the received files failed: %s", error.what());
    }
}

IncomingFiles::FilesHandler LibraryRootModel::importHandler(QPointer<LibraryController> library)
{
    QPointer<LibraryRootModel> root(this);
    return [library, root](QList<IncomingFiles::FilePair> files) -> QCoro::Task<> {
        if (!library || library->disposed())
            co_return;
        QCoro::Task<LibraryController::ImportResult> import = library->importFiles(files);
        const LibraryController::ImportResult result = co_await import;
        // A library closed during the import may have staged only part of the batch: every
        // received file stays for the next start.
        if (!library || library->disposed())
            co_return;
        const QList<LibraryController::FilePair> &rejected = result.rejected;
        // A file that could not be staged stays in the inbox and is tried again at the next start.
        if (rejected.size() == 1)
            Messages::instance()->show(tr("Could not add %1 to your library: it could not be copied into the "
                                          "library folder. Velmo will try again the next time it starts.")
                                           .arg(rejected.first().second));
        else if (rejected.size() > 1)
            Messages::instance()->show(tr("%1 files could not be added to your library: they could not be copied "
                                          "into the library folder. Velmo will try again the next time it starts.")
                                           .arg(rejected.size()));
        else
            announceDuplicates(root, result.duplicates);
        for (const IncomingFiles::FilePair &file : files) {
            if (!rejected.contains(file) && QFileInfo::exists(file.first) && !QFile::remove(file.first))
                qCWarning(lcLibraryRoot, "cannot remove the received file %s", qPrintable(file.first));
        }
    };
}

void LibraryRootModel::announceDuplicates(LibraryRootModel *root, const QList<LibraryController::Duplicate> &duplicates)
{
    if (duplicates.isEmpty())
        return;
    QStringList names;
    for (const LibraryController::Duplicate &duplicate : duplicates)
        names.append(duplicate.file.second);
    const QString text = duplicates.size() == 1 ? tr("Already in your library")
                                                : tr("Already in your library: %1").arg(names.join(QStringLiteral(", ")));
    if (!root)
        return Messages::instance()->show(text);
    const QPointer<LibraryRootModel> target(root);
    const std::optional<QString> articleId = duplicates.first().articleId;
    Messages::instance()->show(text, tr("Open"), [target, articleId] {
        if (!target)
            return;
        if (articleId)
            Q_EMIT target->openArticleRequested(*articleId);
        else
            Q_EMIT target->showLibraryRequested();
    });
}

QCoro::Task<> LibraryRootModel::signOut()
{
    // Everything needed after the session is cleared is taken now: clearing it disposes this root.
    AppSettings &settings = m_settings;
    std::shared_ptr<LocalStore> store = m_store;
    const std::optional<QUrl> serverUrl = settings.serverUrl();
    const std::optional<QString> token = settings.accessToken();
    QPointer<LibraryController> library = m_library;

    if (library) {
        auto waiter = std::make_unique<SyncWaiter>();
        auto finished = qCoro(waiter.get(), &SyncWaiter::finished, signOutSyncLimit);
        QCoro::Task<> run = waiter->run(library);
        if (!run.isReady()) {
            auto outcome = co_await finished;
            if (!outcome)
                qCDebug(lcLibraryRoot, "the final sync took too long; signing out without it");
        }
        if (library)
            library->stopAutoSync();
    }

    if (serverUrl && token && !token->isEmpty() && settings.authApiFactory()) {
        try {
            std::unique_ptr<AuthApi> auth = settings.authApiFactory()(*serverUrl);
            QCoro::Task<Json> logout = auth->logout(*token);
            co_await logout;
        } catch (const std::exception &error) {
            // The server may be unreachable or refuse: the local sign-out goes on.
            qCDebug(lcLibraryRoot, "logout on the server failed: %s", error.what());
        }
    }

    QCoro::Task<> clear = settings.clearSession();
    co_await clear;
    QCoro::Task<> wipe = store->clear();
    co_await wipe;
}

QCoro::Task<> LibraryRootModel::afterAccountDeleted()
{
    AppSettings &settings = m_settings;
    std::shared_ptr<LocalStore> store = m_store;
    if (m_library)
        m_library->stopAutoSync();
    try {
        QCoro::Task<> wipe = store->clear();
        co_await wipe;
    } catch (const std::exception &error) {
        qCDebug(lcLibraryRoot, "wiping the deleted account's library failed: %s", error.what());
    }
    QCoro::Task<> clear = settings.clearSession();
    co_await clear;
}

void LibraryRootModel::start()
{
    runLogged(bootstrap(), "opening the library");
}

void LibraryRootModel::requestSignOut()
{
    runLogged(signOut(), "signing out");
}

void LibraryRootModel::requestAfterAccountDeleted()
{
    runLogged(afterAccountDeleted(), "closing the deleted account");
}

void LibraryRootModel::acceptTerms()
{
    if (!m_termsProfile)
        return;
    m_termsProfile.reset();
    Q_EMIT stateChanged();
}

} // namespace velmo

#include "library_root_model.moc"
