/*
 * Runs searches against the server and turns the answers into the rows, phase and texts the screen
 * shows. A search or a further page starts a coroutine that marks the state as loading, awaits
 * fetchPage, drops a stale answer, then stores the outcome and signals it. The getters build their
 * texts from the members when read, so members must be written before the signal that announces
 * them. Row buttons come from actionFor, which combines the library with two sets of PDF
 * addresses; a change to any of these needs refreshActions.
 */
#include "search_screen_model.h"

#include "app/library_root_model.h"
#include "app/messages.h"
#include "data/api_client.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "legal/legal_links.h"
#include "search/sources_model.h"
#include "state/library_controller.h"
#include "state/settings.h"
#include "state/shelf_query.h"
#include "widgets/screen_context.h"

#include <QRegularExpression>
#include <QUrl>

namespace velmo {

namespace {

// A page holding more than this many results may have a next one.
constexpr qsizetype fullPage = 19;

// A page, or why there is none: the server's error, or "invalid_search_answer" for an answer
// that is not a search page.
struct PageAnswer
{
    // Once fetchPage returns, exactly one of the two is set, so callers test `failure` first and
    // then read `page` without a check.
    std::optional<SearchPage> page;
    std::optional<ApiException> failure;
};

// The parameters are taken by value because the coroutine outlives the call: its frame has to own
// the query, the sources and a share of the client until the answer arrives.
QCoro::Task<PageAnswer> fetchPage(std::shared_ptr<ApiClient> api, QString query, QStringList sources, int number)
{
    PageAnswer answer;
    try {
        QCoro::Task<Json> request = api->search(query, sources, number);
        const Json json = co_await request;
        answer.page = SearchPage::fromJson(json);
    } catch (const ApiException &e) {
        answer.failure = e;
    } catch (const DecodeError &) {
        // A page that fails to decode becomes an ordinary failure with a local code, which
        // errorText and runLoadMore recognise and word themselves.
        answer.failure = ApiException(200, QStringLiteral("invalid_search_answer"));
    }
    co_return answer;
}

} // namespace

// The DOI wins when there is one: " 10.1000/ABC " and "10.1000/abc" both give "doi:10.1000/abc".
// Otherwise the folded title counts, with each run of whitespace reduced to one space. A result
// with a DOI and one without therefore never share a key, even under the same title.
QString sameKey(const SearchResult &result)
{
    const QString doi = result.doi.value_or(QString()).trimmed().toLower();
    if (!doi.isEmpty())
        return QStringLiteral("doi:") + doi;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QStringLiteral("title:") + foldText(result.title).split(space, Qt::SkipEmptyParts).join(u' ');
}

SearchScreenModel::SearchScreenModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
{
    attach();
}

SearchScreenModel::SearchScreenModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
{
    attach();
}

SearchScreenModel::~SearchScreenModel() = default;

void SearchScreenModel::attach()
{
    m_results = new SearchResultsModel([this](const SearchResult &r) { return actionFor(r); }, this);
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &SearchScreenModel::settingsChanged);
    // Texts are translated on each read, so a new language only needs them read again:
    // settingsChanged covers sourcesLine, changed covers loadingLine, summary and errorText.
    onLanguageChanged(this, [this] {
        Q_EMIT settingsChanged();
        Q_EMIT changed();
    });
}

LibraryRootModel *SearchScreenModel::root() const
{
    return m_root;
}

void SearchScreenModel::setRoot(LibraryRootModel *root)
{
    if (root == m_root)
        return;
    if (m_root)
        disconnect(m_root, nullptr, this, nullptr);
    m_root = root;
    // The root's library can change later, so each state change reads it again; setLibrary ignores
    // an unchanged one.
    if (m_root)
        connect(m_root, &LibraryRootModel::stateChanged, this,
            [this] { setLibrary(m_root ? m_root->library() : nullptr); });
    setLibrary(m_root ? m_root->library() : nullptr);
    Q_EMIT rootChanged();
}

void SearchScreenModel::setLibrary(LibraryController *library)
{
    if (library == m_library)
        return;
    // Without this the old controller would go on refreshing the rows. On the first call the
    // connection is empty and nothing happens.
    disconnect(m_libraryConnection);
    m_library = library;
    if (m_library)
        m_libraryConnection
            = connect(m_library, &LibraryController::libraryChanged, m_results, &SearchResultsModel::refreshActions);
    m_results->refreshActions();
}

const AppLocalizations &SearchScreenModel::l10n() const
{
    return m_settings ? interfaceL10n(*m_settings) : lookupAppLocalizations(QStringLiteral("en"));
}

QString SearchScreenModel::translated(const char *source) const
{
    return l10n().translate("SearchScreenModel", source);
}

// Signals even when the phase stays the same, since callers set other fields first and rely on
// `changed` to announce them. showClear depends on the phase but is notified through textChanged,
// hence the second signal.
void SearchScreenModel::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT changed();
    Q_EMIT textChanged();
}

void SearchScreenModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

// The enabled ids are an unordered set, so walking the known sources gives them their canonical
// order.
QStringList SearchScreenModel::enabledSources() const
{
    const QSet<QString> enabled = m_settings
        ? m_settings->enabledSources()
        : QSet<QString>{QStringLiteral("openalex"), QStringLiteral("arxiv"), QStringLiteral("crossref")};
    QStringList ids;
    for (const QString &id : AppSettings::knownSources())
        if (enabled.contains(id))
            ids.append(id);
    return ids;
}

namespace {

QString joinedNames(const QStringList &ids)
{
    QStringList names;
    for (const QString &id : ids)
        names.append(SourcesModel::displayName(id));
    return names.join(QLatin1String(", "));
}

} // namespace

QStringList SearchScreenModel::sourceNames() const
{
    QStringList names;
    for (const QString &id : enabledSources())
        names.append(SourcesModel::displayName(id));
    return names;
}

QString SearchScreenModel::sourcesLine() const
{
    return translated(QT_TRANSLATE_NOOP("SearchScreenModel", "In %1")).arg(joinedNames(enabledSources()));
}

QStringList SearchScreenModel::recentSearches() const
{
    return m_settings ? m_settings->recentSearches() : QStringList();
}

QString SearchScreenModel::loadingLine() const
{
    return translated(QT_TRANSLATE_NOOP("SearchScreenModel", "Searching in %1…")).arg(joinedNames(m_searched));
}

// Counts the rows loaded so far, not a total: 20 rows and one failed source give "20 results ·
// some sources did not respond" in English.
QString SearchScreenModel::summary() const
{
    const qsizetype count = m_results->results().size();
    QString line = count == 1 ? translated(QT_TRANSLATE_NOOP("SearchScreenModel", "1 result"))
                              : translated(QT_TRANSLATE_NOOP("SearchScreenModel", "%1 results")).arg(count);
    if (!m_failed.isEmpty())
        line += QStringLiteral(" · ")
            + translated(QT_TRANSLATE_NOOP("SearchScreenModel", "some sources did not respond"));
    return line;
}

QString SearchScreenModel::errorText() const
{
    if (m_errorDetail.isEmpty())
        return {};
    if (m_errorDetail == QLatin1String("invalid_search_answer"))
        return translated(QT_TRANSLATE_NOOP("SearchScreenModel", "The server's answer could not be read."));
    return apiErrorMessage(l10n(), m_errorStatus, m_errorDetail);
}

// The order of the tests decides. A running import shows Adding even if the DOI is already on the
// shelf, and a work on the shelf shows InLibrary even without a PDF address. m_added lets a
// finished import count without waiting for its DOI to be found there.
SearchResultsModel::Action SearchScreenModel::actionFor(const SearchResult &result) const
{
    if (result.pdfUrl && m_adding.contains(*result.pdfUrl))
        return SearchResultsModel::Adding;
    if ((result.pdfUrl && m_added.contains(*result.pdfUrl)) || (m_library && m_library->isOnShelf(result.doi)))
        return SearchResultsModel::InLibrary;
    if (!result.pdfUrl)
        return SearchResultsModel::OpenPage;
    return SearchResultsModel::Add;
}

void SearchScreenModel::search(const QString &text)
{
    runDetached(runSearch(text), "searching");
}

QCoro::Task<> SearchScreenModel::runSearch(QString text)
{
    const QString query = text.trimmed();
    // A blank text leaves the rows, the phase and a running request untouched; only clear() leads
    // back to the initial phase.
    if (query.isEmpty())
        co_return;
    setText(query);
    if (m_settings)
        m_settings->addRecentSearch(query);
    const quint64 generation = ++m_generation;
    m_query = query;
    // Kept as asked, so that the loading line, the check for failed sources and later pages refer
    // to the same sources even if the settings change meanwhile.
    m_searched = enabledSources();
    m_failed.clear();
    m_errorDetail.clear();
    m_errorStatus.reset();
    m_hasMore = false;
    // A further page still loading will be dropped without resetting this flag, and runLoadMore
    // would then refuse to start again.
    m_loadingMore = false;
    m_results->replace({});
    setPhase(Loading);

    const std::shared_ptr<ApiClient> api = m_library ? m_library->api() : nullptr;
    if (!api) {
        m_errorDetail = QStringLiteral("needs_connection");
        setPhase(Offline);
        co_return;
    }
    const QPointer<SearchScreenModel> self(this);
    QCoro::Task<PageAnswer> request = fetchPage(api, query, m_searched, 1);
    const PageAnswer answer = co_await request;
    // `self` is tested first because the members of a destroyed model must not be read. If a
    // second search raised the generation from 5 to 6 during the wait, the answer for 5 ends here.
    if (!self || m_generation != generation)
        co_return;
    const std::optional<SearchPage> &page = answer.page;
    const std::optional<ApiException> &failure = answer.failure;
    if (failure) {
        m_errorStatus = failure->status();
        m_errorDetail = failure->detail();
        setPhase(failure->isOffline() ? Offline : Error);
        co_return;
    }
    m_failed = page->failed;
    m_page = 1;
    // A page of 20 results allows another one, a page of 19 does not.
    m_hasMore = page->results.size() > fullPage;
    // Tells an empty answer from no answer: with no results, one failed source out of two gives
    // Empty, both failed give Offline.
    const bool allFailed = std::all_of(
        m_searched.cbegin(), m_searched.cend(), [this](const QString &id) { return m_failed.contains(id); });
    m_results->replace(page->results);
    setPhase(!page->results.isEmpty() ? Results : (allFailed ? Offline : Empty));
}

void SearchScreenModel::clear()
{
    // Cuts off a running search or further page; neither will touch the flags again, so they are
    // reset below.
    ++m_generation;
    setText(QString());
    m_results->replace({});
    m_loadingMore = false;
    m_hasMore = false;
    setPhase(Initial);
}

void SearchScreenModel::loadMore()
{
    runDetached(runLoadMore(), "loading more search results");
}

QCoro::Task<> SearchScreenModel::runLoadMore()
{
    const std::shared_ptr<ApiClient> api = m_library ? m_library->api() : nullptr;
    // m_loadingMore keeps a second request from fetching the same page twice.
    if (m_loadingMore || !m_hasMore || !api)
        co_return;
    const quint64 generation = m_generation;
    m_loadingMore = true;
    Q_EMIT changed();
    const QPointer<SearchScreenModel> self(this);
    QCoro::Task<PageAnswer> request = fetchPage(api, m_query, m_searched, m_page + 1);
    const PageAnswer answer = co_await request;
    if (!self || m_generation != generation)
        co_return;
    const std::optional<SearchPage> &page = answer.page;
    const std::optional<ApiException> &failure = answer.failure;
    m_loadingMore = false;
    // A failure keeps the rows, the phase, m_page and m_hasMore, so the user sees only a message
    // and can ask for the same page again.
    if (failure) {
        Q_EMIT changed();
        if (failure->isOffline())
            Messages::instance()->show(translated(QT_TRANSLATE_NOOP("SearchScreenModel", "No internet connection")));
        else if (failure->detail() == QLatin1String("invalid_search_answer"))
            Messages::instance()->show(
                translated(QT_TRANSLATE_NOOP("SearchScreenModel", "The server's answer could not be read.")));
        else
            Messages::instance()->show(apiErrorMessage(l10n(), *failure));
        co_return;
    }
    QSet<QString> keys;
    for (const SearchResult &r : m_results->results())
        keys.insert(sameKey(r));
    QList<SearchResult> fresh;
    for (const SearchResult &r : page->results) {
        const QString key = sameKey(r);
        // A bare "title:" means neither a DOI nor a usable title, so such results are kept rather
        // than taken for one another. Inserting each new key also catches duplicates within this
        // page.
        if (key == QLatin1String("title:") || !keys.contains(key)) {
            keys.insert(key);
            fresh.append(r);
        }
    }
    for (const QString &id : page->failed)
        if (!m_failed.contains(id))
            m_failed.append(id);
    ++m_page;
    // Judged by the page as received: if 3 of 20 results were duplicates, 17 are appended and
    // another page is still offered.
    m_hasMore = page->results.size() > fullPage;
    m_results->append(fresh);
    Q_EMIT changed();
}

void SearchScreenModel::add(int row)
{
    // The row's stored action blocks a second import, since runAdd turns it to Adding. runAdd gets
    // its own copy of the result because a new search may remove the row during the import.
    if (const SearchResult *r = m_results->at(row); r && m_results->action(row) == SearchResultsModel::Add)
        runDetached(runAdd(*r), "adding a search result");
}

QCoro::Task<> SearchScreenModel::runAdd(SearchResult result)
{
    if (!result.pdfUrl || !m_library)
        co_return;
    const QString pdfUrl = *result.pdfUrl;
    m_adding.insert(pdfUrl);
    m_results->refreshActions();
    const QPointer<SearchScreenModel> self(this);
    QCoro::Task<std::optional<QString>> task = m_library->importFromUrl(pdfUrl);
    const std::optional<QString> error = co_await task;
    if (!self)
        co_return;
    // Both sets are updated before the refresh, so a successful import goes from Adding straight
    // to InLibrary. After an error the address is in neither set, and the result can be added
    // again unless the shelf holds it.
    m_adding.remove(pdfUrl);
    if (!error)
        m_added.insert(pdfUrl);
    m_results->refreshActions();
    if (error)
        Messages::instance()->show(localizeErrorCode(l10n(), *error));
}

void SearchScreenModel::openPage(int row)
{
    const SearchResult *r = m_results->at(row);
    if (!r || !r->url)
        return;
    const QUrl url(*r->url, QUrl::StrictMode);
    // An address such as "example.org/paper" parses as a relative URL without a scheme, so it gets
    // the message and is never passed on to be opened.
    if (!url.isValid() || url.scheme().isEmpty() || !openExternalUrl(url))
        Messages::instance()->show(translated(QT_TRANSLATE_NOOP("SearchScreenModel", "Could not open the page")));
}

void SearchScreenModel::clearRecentSearches()
{
    if (m_settings)
        m_settings->clearRecentSearches();
}

} // namespace velmo
