/*
 * Backs a library screen: it turns taps, filter choices and dialog answers into calls on the
 * shelf, the library controller and the settings. Controllers arrive through setRoot or
 * setControllers, and a change in the library then updates the uploads, the offline mark and the
 * state signals. The query and the selection live in the shelf, so they are changed there and
 * announced from here. An action that needs confirming leaves as a signal and comes back through
 * its own method, as confirmDeleteRequested does through deleteConfirmed. Long operations run as
 * detached coroutines, which check a QPointer before they touch the screen after a wait.
 */
#include "library_screen_model.h"

#include "app/file_places.h"
#include "app/library_root_model.h"
#include "app/messages.h"
#include "article_actions.h"
#include "cover_image_provider.h"
#include "data/local_store.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "picker_options_model.h"
#include "shelf_format.h"
#include "shelf_model.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/settings.h"
#include "uploads_model.h"
#include "widgets/screen_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

#include <vector>

namespace velmo {

LibraryScreenModel::LibraryScreenModel(QObject *parent)
    : LibraryScreenModel(applicationSettings(), parent)
{ }

LibraryScreenModel::LibraryScreenModel(AppSettings &settings, QObject *parent)
    : LibraryScreenModel(&settings, parent)
{ }

// The settings may be null, so the methods that read them check first. The actions get a lookup
// that reads m_library at the time of the call, so they need no update when the controller is
// replaced.
LibraryScreenModel::LibraryScreenModel(AppSettings *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_shelf(new ShelfModel(this))
    , m_uploads(new UploadsModel(this))
    , m_actions(
          new ArticleActions([this](const QString &id) { return m_library ? m_library->byId(id) : nullptr; }, this))
    , m_pickerOptions(new PickerOptionsModel(this))
    , m_textSearch(new TextSearchModel(this))
{
    connect(m_textSearch, &TextSearchModel::openAtRequested, this, &LibraryScreenModel::openAtRequested);
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &LibraryScreenModel::viewModeChanged);
    // The source label, the summary label and the selection title are translated when read. Their
    // signals are repeated here so that bindings read them again in the new language, though
    // neither the query nor the selection changed.
    onLanguageChanged(this, [this] {
        ++m_languageRevision;
        Q_EMIT languageChanged();
        Q_EMIT queryChanged();
        Q_EMIT selectionChanged();
    });
    // noMatches depends on the shelf's count, so a change of count has to announce the library
    // state too.
    connect(m_shelf, &ShelfModel::countChanged, this, &LibraryScreenModel::libraryStateChanged);

    // The bundle of this screen: open, reconvert, delete, states, select and save. The record editor
    // and collections join by setting their commands.
    m_actions->open = [this](const LocalArticlePtr &article) { Q_EMIT openRequested(article->meta.id); };
    m_actions->reconvertCommand = [this](const LocalArticlePtr &article) {
        Q_EMIT confirmReconvertRequested(article->meta.id, l10n().translate("LibraryScreen", "Reconvert article?"),
            QLatin1Char('"') + article->meta.displayTitle() + QLatin1Char('"')
                + l10n().translate("LibraryScreen", " will be converted again from its PDF."));
    };
    m_actions->confirmDeleteCommand = [this](const LocalArticlePtr &article) {
        Q_EMIT confirmDeleteRequested(article->meta.id, l10n().translate("LibraryScreen", "Delete article?"),
            deleteExplanation(article->meta.id));
    };
    m_actions->setReadingStateCommand = [this](const LocalArticlePtr &article, ReadingState state) {
        if (m_library)
            runDetached(m_library->setReadingState(article->meta.id, state), "setting a reading state");
    };
    // Adds to the selection and does not toggle, so selecting an article twice keeps it selected.
    // It also becomes the anchor from which extendTo measures the next range.
    m_actions->selectCommand = [this](const LocalArticlePtr &article) {
        OrderedSet<QString> next = m_shelf->selection();
        next.insert(article->meta.id);
        m_anchorId = article->meta.id;
        setSelection(next);
    };
    m_actions->savePdfCommand = [this](const LocalArticlePtr &article) { savePdf(article->meta.id); };
    m_actions->editRecordCommand = [this](const LocalArticlePtr &article) {
        Q_EMIT editRecordRequested(article->meta.id);
    };
    m_actions->addToCollectionCommand = [this](const LocalArticlePtr &article) {
        Q_EMIT addToCollectionRequested(article->meta.id);
    };
}

LibraryScreenModel::~LibraryScreenModel() = default;

void LibraryScreenModel::classBegin()
{
    // Done here and not in the constructor, where the object has no QML engine yet. classBegin
    // runs before the QML properties are set, so the provider is in place before a root brings in
    // articles.
    CoverImageProvider::installOn(qmlEngine(this));
}

LibraryRootModel *LibraryScreenModel::root() const
{
    return m_root;
}

void LibraryScreenModel::setRoot(LibraryRootModel *root)
{
    if (root == m_root)
        return;
    // Drops the old root's connections first; otherwise its later state changes would still run
    // adopt.
    if (m_root)
        disconnect(m_root, nullptr, this, nullptr);
    m_root = root;
    m_textSearch->setRoot(root);
    // Reads m_root when it runs, not when it is made, so each stateChanged fetches the controllers
    // the root has at that moment, or null for both when there is no root.
    const auto adopt
        = [this] { setControllers(m_root ? m_root->library() : nullptr, m_root ? m_root->annotations() : nullptr); };
    if (m_root)
        connect(m_root, &LibraryRootModel::stateChanged, this, adopt);
    adopt();
    Q_EMIT rootChanged();
}

void LibraryScreenModel::setControllers(LibraryController *library, AnnotationsController *annotations)
{
    // Stored before the early return: the annotations controller may change while the library
    // stays the same, and that change must not be lost.
    m_annotations = annotations;
    if (library == m_library)
        return;
    // The handle still belongs to the old controller here. Replacing it without disconnecting
    // would leave the old controller calling libraryChanged.
    disconnect(m_libraryConnection);
    m_library = library;
    if (m_library)
        m_libraryConnection
            = connect(m_library, &LibraryController::libraryChanged, this, &LibraryScreenModel::libraryChanged);
    // The shelf gets the new library before libraryChanged announces the state, because the
    // properties read on that signal use the shelf's count.
    m_shelf->setLibrary(m_library, m_settings);
    libraryChanged();
}

AnnotationsController *LibraryScreenModel::annotations() const
{
    return m_annotations;
}

void LibraryScreenModel::libraryChanged()
{
    m_uploads->update(m_library ? m_library->uploads() : QList<PendingUpload>());
    m_shelf->setOffline(offline());
    Q_EMIT libraryStateChanged();
}

const AppLocalizations &LibraryScreenModel::l10n() const
{
    return m_settings ? interfaceL10n(*m_settings) : lookupAppLocalizations(QStringLiteral("en"));
}

void LibraryScreenModel::show(const QString &message) const
{
    Messages::instance()->show(message);
}

// ---- State ------------------------------------------------------------------------------------

QString LibraryScreenModel::viewMode() const
{
    return shelfViewName(m_settings ? m_settings->libraryView() : ShelfView::grid);
}

void LibraryScreenModel::setViewMode(const QString &mode)
{
    if (!m_settings)
        return;
    // An unknown name is ignored, and the view already in use is not written again.
    if (const std::optional<ShelfView> view = shelfViewFromName(mode); view && *view != m_settings->libraryView())
        m_settings->setLibraryView(*view);
}

QString LibraryScreenModel::sort() const
{
    return shelfSortName(m_settings ? m_settings->shelfSort() : ShelfSort::dateAdded);
}

void LibraryScreenModel::setSort(const QString &name)
{
    const std::optional<ShelfSort> sort = shelfSortFromName(name);
    if (m_settings && sort && *sort != m_settings->shelfSort())
        m_settings->setShelfSort(*sort);
}

bool LibraryScreenModel::hasArticles() const
{
    return m_library && !m_library->library().articles.isEmpty();
}

bool LibraryScreenModel::emptyShelf() const
{
    // A pending upload is enough to make the shelf count as not empty, even before the first
    // article exists. With articles but none shown, emptyShelf is false and noMatches is true.
    return !hasArticles() && m_uploads->count() == 0;
}

bool LibraryScreenModel::noMatches() const
{
    return hasArticles() && m_shelf->count() == 0;
}

bool LibraryScreenModel::offline() const
{
    return m_library && m_library->lastOutcome() == SyncOutcome::offline;
}

bool LibraryScreenModel::unauthorized() const
{
    return m_library && m_library->lastOutcome() == SyncOutcome::unauthorized;
}

bool LibraryScreenModel::otherAccount() const
{
    return m_library && m_library->lastOutcome() == SyncOutcome::otherAccount;
}

bool LibraryScreenModel::syncing() const
{
    return m_library && m_library->syncing();
}

// ---- Query ------------------------------------------------------------------------------------

const ShelfQuery &LibraryScreenModel::query() const
{
    return m_shelf->query();
}

void LibraryScreenModel::setQuery(const ShelfQuery &query)
{
    // The setters for text, state, source and topic all end here, so a choice that leaves the
    // query as it was sends no signals.
    if (query == m_shelf->query())
        return;
    m_shelf->setQuery(query);
    // Both signals are needed: queryChanged for the filter fields, and libraryStateChanged because
    // noMatches can change with the query even if no article did.
    Q_EMIT queryChanged();
    Q_EMIT libraryStateChanged();
}

QString LibraryScreenModel::queryText() const
{
    return query().text;
}

QString LibraryScreenModel::queryState() const
{
    return query().state ? shelf::stateKey(*query().state) : QString();
}

QString LibraryScreenModel::sourceLabel() const
{
    return query().source ? query().source->label(l10n().localeName()) : QString();
}

QString LibraryScreenModel::topic() const
{
    return query().topic.value_or(QString());
}

QString LibraryScreenModel::summaryLabel() const
{
    return stateLabel(queryState());
}

QString LibraryScreenModel::summaryCount() const
{
    return shelf::summaryCount(m_shelf->count());
}

int LibraryScreenModel::columnsFor(double width)
{
    return shelf::columnsFor(width);
}

double LibraryScreenModel::tileWidth(double width)
{
    return shelf::tileWidth(width);
}

double LibraryScreenModel::tileHeight(double width)
{
    return shelf::tileHeight(width);
}

int LibraryScreenModel::coverDecodeWidth(double width, double devicePixelRatio)
{
    return shelf::coverDecodeWidth(width, devicePixelRatio);
}

QString LibraryScreenModel::stateLabel(const QString &state) const
{
    // A key that names no state gives the label "All". summaryLabel relies on this when the query
    // has no state filter and queryState answers an empty string.
    if (const std::optional<ReadingState> value = shelf::stateFromKey(state))
        return l10n().readingStateLabel(*value);
    return l10n().translate("ShelfFilters", "All");
}

void LibraryScreenModel::setQueryText(const QString &text)
{
    setQuery(query().copyWith({.text = text}));
    // The text search follows the typing only while full text is on; setFullText hands over the
    // text typed before that.
    if (m_fullText)
        m_textSearch->setQuery(text);
}

void LibraryScreenModel::setFullText(bool on)
{
    if (on == m_fullText)
        return;
    m_fullText = on;
    // Turning full text on starts with the text already in the field, and turning it off clears
    // the search. The shelf's own query stays as it is in both cases.
    m_textSearch->setQuery(on ? query().text : QString());
    Q_EMIT fullTextChanged();
}

void LibraryScreenModel::tapStateDot(const QString &state)
{
    const std::optional<ReadingState> value = shelf::stateFromKey(state);
    // Tapping the state that is already chosen, or passing an unknown key, asks for no state
    // filter; another known state replaces the current one.
    if (!value || query().state == value)
        setQuery(query().copyWith({.state = std::nullopt}));
    else
        setQuery(query().copyWith({.state = *value}));
}

void LibraryScreenModel::chooseSource(const QString &kind, const QString &name)
{
    SourceFilter filter;
    if (kind == QLatin1String("publisher"))
        filter.publisher = name;
    else if (kind == QLatin1String("journal"))
        filter.journal = name;
    setQuery(query().copyWith({.source = filter}));
}

void LibraryScreenModel::clearSource()
{
    setQuery(query().copyWith({.source = std::nullopt}));
}

void LibraryScreenModel::chooseTopic(const QString &topic)
{
    setQuery(query().copyWith({.topic = topic}));
}

void LibraryScreenModel::clearTopic()
{
    setQuery(query().copyWith({.topic = std::nullopt}));
}

void LibraryScreenModel::loadTopicOptions()
{
    // filterArticles is virtual, so a screen that shows part of the library offers the topics of
    // that part alone. loadSourceOptions works the same way.
    m_pickerOptions->loadTopics(topicOptions(filterArticles()));
}

void LibraryScreenModel::loadSourceOptions()
{
    m_pickerOptions->loadSources(sourceOptions(filterArticles()), l10n());
}

QList<LocalArticlePtr> LibraryScreenModel::filterArticles() const
{
    return m_library ? m_library->articles() : QList<LocalArticlePtr>();
}

// ---- Selection --------------------------------------------------------------------------------

bool LibraryScreenModel::selecting() const
{
    return !m_shelf->selection().isEmpty();
}

int LibraryScreenModel::selectedCount() const
{
    return int(m_shelf->selection().size());
}

QString LibraryScreenModel::selectionTitle() const
{
    const int count = selectedCount();
    if (count == 1)
        return l10n().translate("LibraryScreen", "1 selected");
    return l10n().translate("LibraryScreen", "%1 selected").arg(count);
}

QStringList LibraryScreenModel::selectedIds() const
{
    QStringList ids;
    // Ids that the library no longer holds are left out, and without a library the list is empty.
    // It can therefore be shorter than selectedCount, which counts the shelf's selection as it
    // stands.
    for (const QString &id : m_shelf->selection().values())
        if (m_library && m_library->byId(id))
            ids.append(id);
    return ids;
}

void LibraryScreenModel::setSelection(OrderedSet<QString> selection)
{
    // Taken before the change, so that selectingChanged goes out just when the selection starts or
    // ends. Going from one selected article to two emits selectionChanged alone; going from one to
    // none emits both.
    const bool was = selecting();
    m_shelf->setSelection(selection);
    Q_EMIT selectionChanged();
    if (was != selecting())
        Q_EMIT selectingChanged(selecting());
}

void LibraryScreenModel::toggle(const QString &id)
{
    OrderedSet<QString> next = m_shelf->selection();
    // remove tells whether the id was there; if it was not, it is added. Either way the article
    // becomes the anchor, even when it was just deselected.
    if (!next.remove(id))
        next.insert(id);
    m_anchorId = id;
    setSelection(next);
}

void LibraryScreenModel::extendTo(const QString &id)
{
    const int to = m_shelf->rowOf(id);
    const int from = m_anchorId.isEmpty() ? -1 : m_shelf->rowOf(m_anchorId);
    if (to < 0)
        return;
    // Without an anchor on the shelf, for example after clearSelection or when filters hide it,
    // there is no range to draw: the article is toggled and becomes the anchor.
    if (from < 0)
        return toggle(id);
    OrderedSet<QString> next = m_shelf->selection();
    const int step = from <= to ? 1 : -1;
    // Both ends are included and the range may run upwards: from row 5 to row 2 the step is -1 and
    // rows 5, 4, 3 and 2 are added. The exit test comes after the insert, so a range of one row
    // still adds that row. The anchor stays where it was, so the next range starts from the same
    // article.
    for (int row = from;; row += step) {
        next.insert(m_shelf->at(row)->meta.id);
        if (row == to)
            break;
    }
    setSelection(next);
}

void LibraryScreenModel::clearSelection()
{
    m_anchorId.clear();
    setSelection({});
}

void LibraryScreenModel::selectAll()
{
    // Starts from the present selection, so selected articles that are not among the shown ones
    // stay selected.
    OrderedSet<QString> next = m_shelf->selection();
    for (const QString &id : m_shelf->shownIds())
        next.insert(id);
    setSelection(next);
}

bool LibraryScreenModel::back()
{
    // The answer tells the caller whether the step back was used up: true when it ended a
    // selection, false when there was none and the caller may go back itself.
    if (!selecting())
        return false;
    clearSelection();
    return true;
}

void LibraryScreenModel::activate(const QString &id, int modifiers)
{
    // A shelf without selection (a collection's) opens with any modifier.
    const auto keys = m_actions->hasSelect() ? Qt::KeyboardModifiers(modifiers) : Qt::KeyboardModifiers();
    // Shift is tested before Control, so both together extend the range.
    if (keys & Qt::ShiftModifier)
        return extendTo(id);
    // While a selection exists a plain click toggles too, so an article opens only when nothing is
    // selected.
    if (selecting() || (keys & Qt::ControlModifier))
        return toggle(id);
    const LocalArticlePtr article = m_library ? m_library->byId(id) : nullptr;
    if (!article)
        return;
    switch (shelf::tapFor(*article)) {
    case TapAction::open:
        m_actions->openArticle(id);
        break;
    case TapAction::reconvert:
        m_actions->reconvert(id);
        break;
    case TapAction::none:
        break;
    }
}

void LibraryScreenModel::longPress(const QString &id)
{
    if (selecting())
        toggle(id);
    else if (m_actions->hasSelect())
        m_actions->select(id);
}

// ---- Operations -------------------------------------------------------------------------------

void LibraryScreenModel::run(QCoro::Task<std::optional<QString>> operation)
{
    QPointer<LibraryScreenModel> self(this);
    // The lambda captures nothing and takes what it needs as parameters. A coroutine keeps its
    // parameters in its own frame but not the captures of its lambda, and this lambda is gone when
    // run returns, maybe before the operation ends.
    auto report
        = [](QPointer<LibraryScreenModel> self, QCoro::Task<std::optional<QString>> operation) -> QCoro::Task<> {
        const std::optional<QString> code = co_await operation;
        if (self && code)
            self->show(localizeErrorCode(self->l10n(), *code));
    };
    runDetached(report(self, std::move(operation)), "an article action");
}

void LibraryScreenModel::askImport()
{
    Q_EMIT importRequested(QUrl::fromLocalFile(startFolder(m_settings)));
}

void LibraryScreenModel::importFiles(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    // The first local file decides which folder the next file dialog starts in.
    if (!paths.isEmpty())
        rememberFolderOf(m_settings, paths.first());
    runDetached(importPaths(paths), "importing files");
}

QCoro::Task<> LibraryScreenModel::importPaths(QStringList paths)
{
    if (paths.isEmpty() || !m_library)
        co_return;
    QPointer<LibraryScreenModel> self(this);
    QList<LibraryController::FilePair> files;
    for (const QString &path : paths)
        files.append({path, QFileInfo(path).fileName()});
    auto importing = m_library->importFiles(files);
    const LibraryController::ImportResult result = co_await importing;
    // The desktop's file dialog hands over the user's own files, not copies: there are no picker
    // copies to clear here.
    if (!self)
        co_return;
    // Duplicates are announced just when no file was rejected. If two files are duplicates and one
    // is rejected, the message names the rejected one and the duplicates go unmentioned.
    if (result.rejected.isEmpty()) {
        LibraryRootModel::announceDuplicates(m_root, result.duplicates);
        co_return;
    }
    QStringList names;
    for (const LibraryController::FilePair &file : result.rejected)
        names.append(file.second);
    show(l10n().translate("LibraryScreen", "Could not import: ") + names.join(QStringLiteral(", ")));
}

void LibraryScreenModel::dismissUpload(const QString &path)
{
    if (!m_library)
        return;
    // Uploads are told apart by path, and the first match ends the search. Returning at once also
    // means that the loop does not go on over a list that dismissing may change.
    for (const PendingUpload &upload : m_library->uploads())
        if (upload.path == path)
            return runDetached(m_library->dismissUpload(upload), "dismissing an upload");
}

void LibraryScreenModel::refresh()
{
    if (m_library)
        runDetached(m_library->sync(), "refreshing the library");
}

QString LibraryScreenModel::deleteExplanation(const QString &id) const
{
    const LocalArticlePtr article = m_library ? m_library->byId(id) : nullptr;
    const QString title = article ? article->meta.displayTitle() : QString();
    return QLatin1Char('"') + title + QLatin1Char('"')
        + l10n().translate("LibraryScreen", " will be deleted from all devices.");
}

QString LibraryScreenModel::deleteSelectedTitle() const
{
    const qsizetype count = selectedIds().size();
    if (count == 1)
        return l10n().translate("LibraryScreen", "Delete 1 article?");
    return l10n().translate("LibraryScreen", "Delete %1 articles?").arg(count);
}

void LibraryScreenModel::deleteConfirmed(const QString &id)
{
    if (m_library)
        run(m_library->deleteArticle(id));
}

void LibraryScreenModel::deleteSelectedConfirmed()
{
    // The operation holds a guarded pointer of its own and not this, so deletions already under
    // way do not depend on the screen. If the controller goes away first, an id still to be
    // started gives no error.
    QPointer<LibraryController> library = m_library;
    runDetached(runOnSelected([library](QString id) -> QCoro::Task<std::optional<QString>> {
        if (!library)
            co_return std::nullopt;
        auto operation = library->deleteArticle(std::move(id));
        const std::optional<QString> code = co_await operation;
        co_return code;
    }),
        "deleting articles");
}

QString LibraryScreenModel::reconvertSelectedTitle() const
{
    const qsizetype count = selectedIds().size();
    if (count == 1)
        return l10n().translate("LibraryScreen", "Reconvert 1 article?");
    return l10n().translate("LibraryScreen", "Reconvert %1 articles?").arg(count);
}

void LibraryScreenModel::reconvertConfirmed(const QString &id)
{
    if (m_library)
        run(m_library->reconvert(id));
}

void LibraryScreenModel::reconvertSelected()
{
    QPointer<LibraryController> library = m_library;
    runDetached(runOnSelected([library](QString id) -> QCoro::Task<std::optional<QString>> {
        if (!library)
            co_return std::nullopt;
        auto operation = library->reconvert(std::move(id));
        const std::optional<QString> code = co_await operation;
        co_return code;
    }),
        "reconverting articles");
}

// The operation is taken by value on purpose. Its coroutines read the captures of the function
// object, which therefore has to live in this frame until the last task has been awaited.
QCoro::Task<> LibraryScreenModel::runOnSelected(std::function<QCoro::Task<std::optional<QString>>(QString)> operation)
{
    QPointer<LibraryScreenModel> self(this);
    // The ids are copied before the selection is cleared, since clearing empties the set they are
    // read from. The screen leaves selection mode at once and does not wait for the results.
    const QStringList ids = selectedIds();
    clearSelection();
    // Every call starts before the first is awaited: they run together.
    std::vector<QCoro::Task<std::optional<QString>>> running;
    running.reserve(size_t(ids.size()));
    for (const QString &id : ids)
        running.push_back(operation(id));
    std::optional<QString> firstError;
    // All tasks are awaited even after a failure, and one message at most is shown. The first
    // error is the first in selection order, not in time: if the second and third of three fail,
    // the second's is reported.
    for (QCoro::Task<std::optional<QString>> &task : running) {
        const std::optional<QString> code = co_await task;
        if (code && !firstError)
            firstError = code;
    }
    if (self && firstError)
        show(localizeErrorCode(l10n(), *firstError));
}

void LibraryScreenModel::changeSelectedState(const QString &state)
{
    if (const std::optional<ReadingState> value = shelf::stateFromKey(state))
        runDetached(setStateOfSelected(*value), "changing reading states");
}

QCoro::Task<> LibraryScreenModel::setStateOfSelected(ReadingState state)
{
    const QStringList ids = selectedIds();
    clearSelection();
    if (!m_library)
        co_return;
    // All calls are started before the first wait, so m_library is not read again after the
    // coroutine has been suspended and the check above covers the whole loop.
    std::vector<QCoro::Task<>> running;
    running.reserve(size_t(ids.size()));
    for (const QString &id : ids)
        running.push_back(m_library->setReadingState(id, state));
    for (QCoro::Task<> &task : running)
        co_await task;
}

// ---- Saving PDF copies ------------------------------------------------------------------------

void LibraryScreenModel::savePdf(const QString &id)
{
    const LocalArticlePtr article = m_library ? m_library->byId(id) : nullptr;
    // An article that cannot be saved must still pass the turn on, or the rest of a queue started
    // by saveSelected would never be asked for.
    if (!article)
        return saveNextQueued();
    if (!QFileInfo(m_library->store().pdfFile(id)).isFile()) {
        show(l10n().translate("LibraryScreen", "The original PDF is not on this device."));
        return saveNextQueued();
    }
    const QString folder = startFolder(m_settings);
    // The suggested name is the last part of the stored file name, so a name such as "a/b.pdf"
    // suggests "b.pdf" directly in the start folder. The queue now waits until savePdfAnswered is
    // called.
    Q_EMIT savePdfRequested(id, QUrl::fromLocalFile(folder),
        QUrl::fromLocalFile(QDir(folder).filePath(QFileInfo(article->meta.filename).fileName())));
}

void LibraryScreenModel::saveSelected()
{
    // The ids are taken before clearSelection empties them, and they replace whatever was still
    // queued.
    m_saveQueue = selectedIds();
    clearSelection();
    saveNextQueued();
}

void LibraryScreenModel::saveNextQueued()
{
    // The id leaves the queue before savePdf runs, which may call back here at once when it skips
    // an article. With three ids where the second has no PDF, the first is asked for, and its
    // answer leads past the second to the third.
    if (!m_saveQueue.isEmpty())
        savePdf(m_saveQueue.takeFirst());
}

void LibraryScreenModel::savePdfAnswered(const QString &id, const QUrl &destination)
{
    // An empty destination saves nothing and shows no message. The next queued article is still
    // asked for, so it skips one article and does not end the queue.
    if (!destination.isEmpty()) {
        const QString path = savePath(destination, QStringLiteral("pdf"));
        // An empty path means that the destination could not be turned into a local file, which is
        // reported without trying to copy. The folder is remembered only after a copy without
        // error.
        const std::optional<QString> error = path.isEmpty() ? notALocalFile(destination, l10n()) : copyPdf(id, path);
        if (error)
            show(l10n().translate("LibraryScreen", "Could not save the PDF: ") + *error);
        else
            rememberFolderOf(m_settings, path);
    }
    saveNextQueued();
}

std::optional<QString> LibraryScreenModel::copyPdf(const QString &id, const QString &destination) const
{
    // An empty string is still a value, so the caller counts this as a failure; success is the
    // absence of a value.
    if (!m_library)
        return QString();
    QFile source(m_library->store().pdfFile(id));
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    return saveCopy(source, destination, l10n());
}

} // namespace velmo
