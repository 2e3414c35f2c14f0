// The search screen's view model against the in-process server, whose search asks local stand-ins
// of the scholarly services: phases, paging with de-duplication across pages, the generation guard,
// recent searches, the result buttons and additions to the library.

#include "app/messages.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "http_test_server.h"
#include "legal/legal_links.h"
#include "profile_fixture.h"
#include "scholarly_upstream.h"
#include "search/search_screen_model.h"
#include "server_fixture.h"
#include "state/library_controller.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace velmo;
using namespace velmo::test;
using Action = SearchResultsModel::Action;

// Lets a SearchResult travel in a QVariant, which the test data table of bylines needs. It has to
// stand outside any namespace and before the first use of the type there.
Q_DECLARE_METATYPE(velmo::SearchResult)

namespace {

// The client, its library and the screen's model on a server whose search asks `upstream`.
struct SearchRig
{
    // serverUrl changes only where the client sends its requests; the rig's own server still
    // starts and signs the account up. Exactly the sources listed are enabled, the other known
    // ones are switched off.
    explicit SearchRig(const QStringList &sources = {QStringLiteral("openalex")}, const QUrl &serverUrl = {})
    {
        // The callback uses the upstream member, which is declared before the server and therefore
        // already exists here.
        server
            = std::make_unique<ServerFixture>([this](server::ServerConfig &c) { upstream.configure(c.search, 2000); });
        account = server->signUp(QStringLiteral("ana@example.org"));
        for (const QString &id : AppSettings::knownSources())
            settings.settings->setSourceEnabled(id, sources.contains(id));
        api = std::make_shared<ApiClient>(serverUrl.isEmpty() ? QUrl(server->baseUrl()) : serverUrl, account.access);
        library = std::make_unique<LibraryController>(
            api, std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library"))));
        // The library is loaded before the model gets it, so the result buttons start from its
        // real content.
        velmo::waitFor(library->init());
        model = std::make_unique<SearchScreenModel>(*settings.settings);
        model->setLibrary(library.get());
        // Watches the results model through the whole test and reports a broken row signal or
        // index as a test failure, even where the test itself checks only counts or titles.
        tester = std::make_unique<QAbstractItemModelTester>(
            model->results(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // The titles in row order, so a position in this list is also the row in the results model.
    [[nodiscard]] QStringList titles() const
    {
        QStringList out;
        for (const SearchResult &r : model->results()->results())
            out.append(r.title);
        return out;
    }
    // The first row with exactly this title, or -1 if there is none.
    [[nodiscard]] int rowOf(const QString &title) const
    {
        const QStringList all = titles();
        return int(all.indexOf(title));
    }

    // The order of the members matters, as they are destroyed from the last to the first: the
    // tester before the model, the model before its library and settings, the server before the
    // upstream it asks.
    ScholarlyUpstream upstream;
    std::unique_ptr<ServerFixture> server;
    Account account;
    SettingsFixture settings;
    // Holds the files of the local store, so it has to outlive the library.
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<LibraryController> library;
    std::unique_ptr<SearchScreenModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Stands in for the system browser: it notes the address and reports success, so a test can check
// what would have been opened.
class RecordingLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Fields left out stay unset, so a test names only what it is about.
SearchResult result(
    const QString &title, std::optional<QString> doi = {}, QStringList authors = {}, std::optional<qint64> year = {})
{
    SearchResult r;
    r.title = title;
    r.doi = std::move(doi);
    r.authors = std::move(authors);
    r.year = year;
    return r;
}

// An OpenAlex work in the service's format.
Json openAlexWork(const std::string &title, const Json &doi, const Json &pdf = nullptr)
{
    // The work counts as open access exactly when a PDF address is given. There is no landing page
    // until a test adds one, and the id is the same for every work, so tests tell works apart by
    // DOI and title.
    return Json{{"id", "https://openalex.org/W1"}, {"doi", doi}, {"title", title}, {"publication_year", 2020},
        {"authorships", Json::array()},
        {"primary_location", {{"is_oa", !pdf.is_null()}, {"landing_page_url", nullptr}, {"pdf_url", pdf}}}};
}

} // namespace

class TestSearchScreenModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bylines_data()
    {
        QTest::addColumn<SearchResult>("r");
        QTest::addColumn<QString>("expected");
        // Three names is the limit: with four authors the first three are kept and et al. is
        // added, while exactly three are written out in full.
        QTest::newRow("four authors") << result("t", {}, {"A", "B", "C", "D"}, 2021) << "A, B, C et al. · 2021";
        QTest::newRow("three authors") << result("t", {}, {"A", "B", "C"}, 2021) << "A, B, C · 2021";
        QTest::newRow("year only") << result("t", {}, {}, 2021) << "2021";
        // The dot belongs between two parts, so it is left out when either the authors or the year
        // is missing.
        QTest::newRow("authors only") << result("t", {}, {"A"}) << "A";
        QTest::newRow("neither") << result("t") << "";
    }

    void bylines()
    {
        QFETCH(SearchResult, r);
        QFETCH(QString, expected);
        QCOMPARE(resultByline(r), expected);
    }

    void sameKeys()
    {
        // The same DOI in any case or with spaces around; titles without DOI compare folded.
        QCOMPARE(sameKey(result("x", QStringLiteral(" 10.1/ABC "))), sameKey(result("y", QStringLiteral("10.1/abc"))));
        // Outer spaces go, runs of spaces and tabs become one space, and case and accents are
        // dropped: both sides end up as "resume of folding".
        QCOMPARE(sameKey(result(QStringLiteral("  Résumé   of\tFOLDING "))),
            sameKey(result(QStringLiteral("resume of folding"))));
        // A result with a DOI is known by the DOI alone, so it does not match one that has only
        // the title.
        QVERIFY(sameKey(result("Folding", QStringLiteral("10.1/a"))) != sameKey(result("Folding")));
        // A DOI made of spaces counts as none, so the key falls back to the title, here an empty
        // one. Every result with neither has this same key.
        QCOMPARE(sameKey(result("", QStringLiteral("  "))), QStringLiteral("title:"));
    }

    void decodesPages()
    {
        // A null title or year is accepted like a missing one, and the second entry has nothing
        // but authors; neither makes the page invalid.
        const SearchPage page = SearchPage::fromJson(
            Json::parse("{\"results\": [{\"title\": null, \"year\": null, \"doi\": \"10.1/x\", \"pdf_url\": "
                        "\"https://x/a.pdf\", \"sources\": [\"arxiv\"]}, {\"authors\": [\"A\"]}]}"));
        QCOMPARE(page.results.size(), 2);
        QCOMPARE(page.results[0].title, QString());
        QCOMPARE(page.results[0].pdfUrl, QStringLiteral("https://x/a.pdf"));
        QCOMPARE(page.results[1].authors, QStringList{"A"});
        // The page has no failed list at all, which reads as no source having failed.
        QVERIFY(page.failed.isEmpty());
        // In turn: no results, results that are not an array, an entry that is not an object, a
        // year given as text, a failed list that is not an array, and a page that is not an
        // object. One wrong entry rejects the whole page.
        for (const char *bad : {"{\"failed\": []}", "{\"results\": {}}", "{\"results\": [3]}",
                 "{\"results\": [{\"year\": \"2020\"}]}", "{\"results\": [], \"failed\": \"arxiv\"}", "[]"})
            QVERIFY_THROWS_EXCEPTION(DecodeError, SearchPage::fromJson(Json::parse(bad)));
    }

    void aFullPageOffersMore_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("shownAfterEachLoad");
        QTest::addColumn<bool>("moreAtEnd");
        // A first page of 19 is not full, so nothing more is offered.
        QTest::newRow("19") << 19 << QList<int>{19} << false;
        // With exactly 20 the full page offers more; the second load brings nothing, so the count
        // stays at 20 and the offer ends.
        QTest::newRow("20") << 20 << QList<int>{20, 20} << false;
        QTest::newRow("45") << 45 << QList<int>{20, 40, 45} << false;
    }

    void aFullPageOffersMore()
    {
        QFETCH(int, total);
        QFETCH(QList<int>, shownAfterEachLoad);
        SearchRig rig;
        rig.upstream.generate(QStringLiteral("openalex"), total);
        velmo::waitFor(rig.model->runSearch(QStringLiteral("generated")));
        QCOMPARE(rig.model->phase(), SearchScreenModel::Results);
        // For 45 works the rounds see 20 rows on page 1, 40 on page 2 and 45 on page 3. The last
        // page brought only 5, so hasMore() turns false there and no further load is started.
        for (int i = 0; i < shownAfterEachLoad.size(); ++i) {
            QCOMPARE(rig.model->results()->rowCount(), shownAfterEachLoad[i]);
            QCOMPARE(rig.model->page(), i + 1);
            const bool last = i + 1 == shownAfterEachLoad.size();
            QCOMPARE(rig.model->hasMore(), !last);
            if (!last)
                velmo::waitFor(rig.model->runLoadMore());
        }
        QCOMPARE(rig.model->summary(), QStringLiteral("%1 results").arg(shownAfterEachLoad.last()));
    }

    void laterPagesDropWhatIsAlreadyShown()
    {
        SearchRig rig;
        const QByteArray first = rig.upstream.openAlexWorks(0, 20);
        // Seven works, of which five are to remain. The first repeats the DOI of a work on page
        // one, in other case and under another title. The second repeats only a title and has no
        // DOI, so its key is the title and does not match the key of a work known by its DOI.
        Json second = Json{{"results",
            Json::array({openAlexWork("Generated work 3 again", "https://doi.org/10.5555/GEN.3"),
                openAlexWork("  Generated   WORK 7 ", nullptr), openAlexWork("Résumé of folding", nullptr),
                openAlexWork("resume  of FOLDING", nullptr), openAlexWork("", nullptr), openAlexWork("", nullptr),
                openAlexWork("New work", "https://doi.org/10.9/new")})}};
        rig.upstream.onRequest(
            "GET", ScholarlyUpstream::searchPath(QStringLiteral("openalex")), [&](const RecordedRequest &r) {
                // Page 1 gets the generated works; any later page gets the mixed list above.
                const bool one = r.queryValue(QStringLiteral("page")) == QStringLiteral("1");
                return Reply::bytes(200, one ? first : json::dump(second), "application/json");
            });
        velmo::waitFor(rig.model->runSearch(QStringLiteral("generated")));
        velmo::waitFor(rig.model->runLoadMore());
        // The first 20 rows are page one, so what is left is what the second page added.
        const QStringList added = rig.titles().mid(20);
        // The same DOI is dropped; titles equal after folding are one work; works with neither
        // DOI nor title are all kept.
        QCOMPARE(added, (QStringList{"Generated WORK 7", "Résumé of folding", "", "", "New work"}));
        QCOMPARE(rig.model->page(), 2);
        // The second page held 7 works, fewer than a full 20, so there is nothing further to load.
        QVERIFY(!rig.model->hasMore());
    }

    void phasesFollowTheAnswer()
    {
        {
            // Every searched source failed and nothing came: offline.
            SearchRig rig({QStringLiteral("openalex"), QStringLiteral("crossref")});
            rig.upstream.answer(QStringLiteral("openalex"), Reply::json(500, Json::object()));
            // An answer with status 200 that is not JSON counts as a failed source just like the
            // 500 above, so both have failed.
            rig.upstream.answer(QStringLiteral("crossref"), Reply::text(200, "not json"));
            velmo::waitFor(rig.model->runSearch(QStringLiteral("folding")));
            QCOMPARE(rig.model->phase(), SearchScreenModel::Offline);
        }
        {
            // One failed, the other found nothing: empty.
            SearchRig rig({QStringLiteral("openalex"), QStringLiteral("crossref")});
            rig.upstream.answer(QStringLiteral("openalex"), Reply::json(500, Json::object()));
            // An empty list is a proper answer. One source that answered is enough for the phase
            // to be Empty and not Offline.
            rig.upstream.answer(
                QStringLiteral("crossref"), Reply::json(200, Json{{"message", {{"items", Json::array()}}}}));
            velmo::waitFor(rig.model->runSearch(QStringLiteral("folding")));
            QCOMPARE(rig.model->phase(), SearchScreenModel::Empty);
        }
        {
            // One failed, the other found some: results, and the summary says so.
            SearchRig rig({QStringLiteral("openalex"), QStringLiteral("crossref")});
            rig.upstream.answer(QStringLiteral("openalex"), Reply::json(429, Json::object()));
            velmo::waitFor(rig.model->runSearch(QStringLiteral("folding")));
            QCOMPARE(rig.model->phase(), SearchScreenModel::Results);
            QCOMPARE(rig.model->failedSources(), QStringList{"openalex"});
            QCOMPARE(rig.model->summary(), QStringLiteral("3 results · some sources did not respond"));
        }
        {
            // The server refuses: the error phase with the sentence of its code.
            SearchRig rig;
            velmo::waitFor(rig.model->runSearch(QStringLiteral("a")));
            QCOMPARE(rig.model->phase(), SearchScreenModel::Error);
            // errorDetail() keeps the server's code, while errorText() turns it into the sentence
            // shown to the user.
            QCOMPARE(rig.model->errorDetail(), QStringLiteral("search_too_short"));
            QCOMPARE(rig.model->errorText(), QStringLiteral("Search query too short"));
        }
        {
            // The server cannot be reached: offline.
            SearchRig rig({QStringLiteral("openalex")}, QUrl(QStringLiteral("http://127.0.0.1:1")));
            // Nothing is expected to listen on port 1 of the local machine, so the connection
            // itself fails. That leads to the same phase as every source failing behind a server
            // that does answer.
            velmo::waitFor(rig.model->runSearch(QStringLiteral("folding")));
            QCOMPARE(rig.model->phase(), SearchScreenModel::Offline);
        }
    }

    void anAnswerThatCannotBeReadIsAnError()
    {
        // Only a broken server answers like this, so a scripted one plays it.
        HttpTestServer broken;
        // The reply is valid JSON with status 200, and only the year has the wrong type. It
        // therefore gets past the transport and fails in decoding, which must end in Error and not
        // in Offline.
        broken.on("GET", QStringLiteral("/search"),
            Reply::json(200, Json{{"results", Json::array({Json{{"year", "old"}}})}}));
        // Only the client is pointed at the scripted server; the account still comes from the
        // rig's own one.
        SearchRig rig({QStringLiteral("openalex")}, broken.url());
        velmo::waitFor(rig.model->runSearch(QStringLiteral("folding")));
        QCOMPARE(rig.model->phase(), SearchScreenModel::Error);
        QCOMPARE(rig.model->errorText(), QStringLiteral("The server's answer could not be read."));
    }

    void theQueryIsTrimmedAndRemembered()
    {
        SearchRig rig;
        // Spaces alone are trimmed to nothing, so the screen stays in its initial phase, no source
        // is asked and nothing is remembered.
        velmo::waitFor(rig.model->runSearch(QStringLiteral("   ")));
        QCOMPARE(rig.model->phase(), SearchScreenModel::Initial);
        QCOMPARE(rig.upstream.requests().size(), 0);
        QVERIFY(rig.model->recentSearches().isEmpty());

        velmo::waitFor(rig.model->runSearch(QStringLiteral("  protein folding ")));
        // The trimmed words replace the text in the box as well, so the box, the query and the
        // request to the source agree.
        QCOMPARE(rig.model->text(), QStringLiteral("protein folding"));
        QCOMPARE(rig.model->query(), QStringLiteral("protein folding"));
        QCOMPARE(
            rig.upstream.requests().first().queryValue(QStringLiteral("search")), QStringLiteral("protein folding"));
        // The same words in other case do not make a second entry: the list keeps one, in the
        // latest spelling.
        velmo::waitFor(rig.model->runSearch(QStringLiteral("Protein Folding")));
        QCOMPARE(rig.model->recentSearches(), QStringList{"Protein Folding"});
        QCOMPARE(rig.model->searchedSources(), QStringList{"openalex"});
        rig.model->clearRecentSearches();
        QVERIFY(rig.model->recentSearches().isEmpty());
    }

    void aClearDropsTheRunningSearch()
    {
        SearchRig rig;
        // The delay keeps the answer away long enough for clear() to come while the search is
        // still running.
        rig.upstream.answer(QStringLiteral("openalex"),
            Reply::bytes(200, ScholarlyUpstream::document(QStringLiteral("openalex_works.json")), "application/json")
                .withDelay(std::chrono::milliseconds(300)));
        // The task runs at once up to its first wait and is not awaited yet, which is why the
        // Loading phase can be checked on the next line.
        QCoro::Task<> running = rig.model->runSearch(QStringLiteral("folding"));
        QCOMPARE(rig.model->phase(), SearchScreenModel::Loading);
        QCOMPARE(rig.model->loadingLine(), QStringLiteral("Searching in OpenAlex…"));
        rig.model->clear();
        // Waiting for the cleared search to end gives its late answer the chance to do harm; the
        // checks below show that it changed neither the phase, the text nor the rows.
        velmo::waitFor(std::move(running));
        QCOMPARE(rig.model->phase(), SearchScreenModel::Initial);
        QCOMPARE(rig.model->text(), QString());
        QCOMPARE(rig.model->results()->rowCount(), 0);

        // A newer search wins over an older one whose answer comes after it: each query finds its
        // own work, and the older one's answer is held until the newer search has shown its own.
        auto olderAnswer = std::make_shared<ReplyGate>();
        // Takes the place of the delayed answer set for this path above.
        rig.upstream.onRequest("GET", ScholarlyUpstream::searchPath(QStringLiteral("openalex")),
            [olderAnswer](const RecordedRequest &r) {
                const QString query = r.queryValue(QStringLiteral("search")).value_or(QString());
                Reply reply = Reply::json(
                    200, Json{{"results", Json::array({openAlexWork(json::toStd(query) + " work", nullptr)})}});
                // Only the older query is held back; the newer one is answered at once.
                if (query == QLatin1String("older"))
                    reply.heldBy(olderAnswer);
                return reply;
            });
        QCoro::Task<> older = rig.model->runSearch(QStringLiteral("older"));
        // Goes on only when the older request has reached the source and is being held. Without
        // this wait the two searches might not overlap at all.
        QTRY_COMPARE(olderAnswer->held(), 1);
        velmo::waitFor(rig.model->runSearch(QStringLiteral("newer")));
        QCOMPARE(rig.titles(), QStringList{QStringLiteral("newer work")});
        olderAnswer->release();
        // The older search now gets its answer and runs to its end, and the list must still show
        // the newer work.
        velmo::waitFor(std::move(older));
        QCOMPARE(rig.titles(), QStringList{QStringLiteral("newer work")});
        QCOMPARE(rig.model->phase(), SearchScreenModel::Results);
        QCOMPARE(rig.model->query(), QStringLiteral("newer"));
        // Three searches reached the source: folding, older and newer. Dropping a search discards
        // its answer, not the request already sent.
        QCOMPARE(rig.upstream.searchCount(QStringLiteral("openalex")), 3);
    }

    void theFourButtons()
    {
        SearchRig rig;
        Json works = Json::array({openAlexWork("Free", "https://doi.org/10.1/free",
                                      json::toStd(rig.upstream.url(QStringLiteral("/files/free.pdf")).toString())),
            openAlexWork(
                "Broken link", nullptr, json::toStd(rig.upstream.url(QStringLiteral("/missing.pdf")).toString())),
            openAlexWork("Closed", "https://doi.org/10.1/closed")});
        // Only now does this work get a landing page, as openAlexWork() leaves it null.
        works[2]["primary_location"]["landing_page_url"] = "https://publisher.example/closed";
        works.push_back(openAlexWork("Nowhere", nullptr));
        // Without DOI, landing page, PDF or id this work has no address left, so its page cannot
        // be opened.
        works[3]["id"] = nullptr;
        rig.upstream.answer(QStringLiteral("openalex"), Reply::json(200, Json{{"results", works}}));
        velmo::waitFor(rig.model->runSearch(QStringLiteral("buttons")));
        SearchResultsModel *rows = rig.model->results();
        // Rows are found by title on each call, so the helpers do not depend on the order of the
        // results.
        auto actionOf = [&](const QString &title) { return Action(rows->action(rig.rowOf(title))); };
        auto canOpen = [&](const QString &title) {
            return rows->data(rows->index(rig.rowOf(title)), SearchResultsModel::CanOpenPageRole).toBool();
        };
        QCOMPARE(actionOf("Free"), Action::Add);
        QCOMPARE(actionOf("Closed"), Action::OpenPage);
        QVERIFY(canOpen("Closed"));
        QCOMPARE(actionOf("Nowhere"), Action::OpenPage);
        // Action and CanOpenPageRole are separate answers: this work also reports OpenPage, and
        // only the role tells that there is no page to open.
        QVERIFY(!canOpen("Nowhere"));

        // Adding: a spinner, then "In library"; a failure brings "+ Library" back with a message.
        QCoro::Task<> adding = rig.model->runAdd(rows->results()[rig.rowOf("Free")]);
        // Checked before waiting: runAdd() has already marked the row by the time it hands back
        // its task.
        QCOMPARE(actionOf("Free"), Action::Adding);
        velmo::waitFor(std::move(adding));
        QCOMPARE(actionOf("Free"), Action::InLibrary);
        QCOMPARE(rig.library->articles().size(), 1);
        // Nothing is set up at this address, so the download fails. The row must fall back to Add,
        // so that the user can try again.
        velmo::waitFor(rig.model->runAdd(rows->results()[rig.rowOf("Broken link")]));
        QCOMPARE(actionOf("Broken link"), Action::Add);
        QCOMPARE(Messages::instance()->last(), QStringLiteral("Could not download the PDF"));

        // A library article with the same DOI makes a result "In library" in any later search too.
        const QString id = rig.library->articles().first()->meta.id;
        // The call gives back an error if there is one, so an empty answer means success. The
        // article that was added as Free now carries the DOI of Closed, in capitals.
        QVERIFY(!velmo::waitFor(rig.library->updateCsl(id, Json{{"title", "Free"}, {"DOI", "10.1/CLOSED"}})));
        // No new search is run here: the row follows the change in the library by itself, and
        // 10.1/CLOSED matches 10.1/closed.
        QTRY_COMPARE(actionOf("Closed"), Action::InLibrary);
        // A second model has no memory of what the first one added, so InLibrary can only come
        // from comparing its results with the library.
        SearchScreenModel later(*rig.settings.settings);
        later.setLibrary(rig.library.get());
        velmo::waitFor(later.runSearch(QStringLiteral("buttons")));
        // The row is looked up in the first model's list; it fits here because both searches got
        // the same answer from the source.
        QCOMPARE(later.results()->action(rig.rowOf("Closed")), Action::InLibrary);
    }

    void pagesOpenInTheBrowser()
    {
        SearchRig rig;
        RecordingLauncher launcher;
        // The launcher is shared by the whole process, so the earlier one is kept to be put back
        // at the end.
        UrlLauncher *previous = setUrlLauncher(&launcher);
        Json works = Json::array({openAlexWork("Closed", nullptr), openAlexWork("Odd", nullptr)});
        works[0]["primary_location"]["landing_page_url"] = "https://publisher.example/closed";
        // Plain words and not a web address, so there is nothing to hand to a browser.
        works[1]["primary_location"]["landing_page_url"] = "publisher page";
        rig.upstream.answer(QStringLiteral("openalex"), Reply::json(200, Json{{"results", works}}));
        velmo::waitFor(rig.model->runSearch(QStringLiteral("pages")));
        rig.model->openPage(rig.rowOf("Closed"));
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://publisher.example/closed"))});
        rig.model->openPage(rig.rowOf("Odd"));
        // Still one address: the odd page never reached the launcher, and the user gets a message
        // instead.
        QCOMPARE(launcher.opened.size(), 1);
        QCOMPARE(Messages::instance()->last(), QStringLiteral("Could not open the page"));
        // The recording launcher is a local object, so the shared pointer must let go of it before
        // the function returns.
        setUrlLauncher(previous);
    }
};

// Supplies main() and runs the slots in the order they are declared. The include after it brings
// in the moc code for a class defined in a source file.
QTEST_MAIN(TestSearchScreenModel)
#include "tst_search_screen_model.moc"
