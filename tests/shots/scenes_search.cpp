// The search destination, wide and narrow: the first view with recent searches, the loading
// skeleton, results with every card state (adding, in the library, open page, add), nothing found,
// offline and an error. The screen searches through its own in-process server, whose search asks
// local stand-ins of the four scholarly services answering from their recorded documents.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "qml_harness.h"
#include "scholarly_upstream.h"
#include "search/search_screen_model.h"
#include "server_fixture.h"
#include "shot_stage.h"
#include "state/library_controller.h"
#include "state/settings.h"

#include <QQuickItem>
#include <QTemporaryDir>

#include <stdexcept>

using velmo::SearchScreenModel;
using velmo::test::QmlHarness;
using velmo::test::Reply;
using velmo::test::ScholarlyUpstream;

namespace {

// Reads the model from the screen's "model" property. The cast gives null when the property is
// absent or holds another type, and the throw then ends this scene run with a message that names
// the cause.
SearchScreenModel *modelOf(QObject *root)
{
    auto *model = qvariant_cast<SearchScreenModel *>(root->property("model"));
    if (!model)
        throw std::runtime_error("the search screen has no model");
    return model;
}

// Makes one source answer with its recorded document, after swapping each link's first text for
// its second in the raw bytes. A link has to be spelled exactly as in the document, since a text
// that is not found leaves the body as it was. With the pairs given below, the article's PDF
// address becomes /files/alphafold.pdf on the local upstream, so adding that result downloads from
// there.
void answerRecorded(ScholarlyUpstream &upstream, const QString &source, const QString &document,
    const QList<std::pair<QByteArray, QString>> &links = {})
{
    QByteArray body = ScholarlyUpstream::document(document);
    for (const auto &[from, to] : links)
        body.replace(from, to.toUtf8());
    // arXiv answers with an Atom feed and the other sources with JSON, so the content type follows
    // the source.
    upstream.answer(source,
        Reply::bytes(200, body, source == QLatin1String("arxiv") ? "application/atom+xml" : "application/json"));
}

} // namespace

// One run takes nine pictures: initial, loading and results in two widths, then empty, offline and
// error in the wide one. With two themes and two languages that makes 36 files.
VELMO_SHOT_SCENE(search)
{
    // Declared before the server that is configured to ask it, and so destroyed after it.
    ScholarlyUpstream upstream;
    // The free PDFs of the recorded answers are served here; one of them takes its time (adding).
    answerRecorded(upstream, QStringLiteral("openalex"), QStringLiteral("openalex_works.json"),
        {{"https://www.nature.com/articles/s41586-021-03819-2.pdf",
            upstream.url(QStringLiteral("/files/alphafold.pdf")).toString()}});
    answerRecorded(upstream, QStringLiteral("arxiv"), QStringLiteral("arxiv_query.xml"),
        {{"http://arxiv.org/pdf/1706.03762v7", upstream.url(QStringLiteral("/slow/attention.pdf")).toString()},
            {"http://arxiv.org/pdf/2401.00001v1", upstream.url(QStringLiteral("/files/helices.pdf")).toString()}});
    answerRecorded(upstream, QStringLiteral("crossref"), QStringLiteral("crossref_works.json"));
    answerRecorded(upstream, QStringLiteral("semanticscholar"), QStringLiteral("semanticscholar_search.json"));
    // Covers the address that the arXiv link was rewritten to above. The reply stalls before its
    // first byte, which keeps that download under way.
    upstream.on("GET", QStringLiteral("/slow/*"), Reply::bytes(200, "%PDF-", "application/pdf").stallAfterBytes(0));

    velmo::test::ServerFixture server([&](velmo::server::ServerConfig &c) { upstream.configure(c.search, 1500); });
    const velmo::test::Account account = server.signUp(QStringLiteral("search-shots@example.org"));
    // Has to outlive the library, whose store lies inside it; the reverse order of destruction
    // sees to that.
    QTemporaryDir dir;
    // This library belongs to the scene's own account and server, not to the stage's seeded one,
    // so every screen shown below is handed it through setLibrary.
    velmo::LibraryController library(std::make_shared<velmo::ApiClient>(QUrl(server.baseUrl()), account.access),
        std::make_shared<velmo::LocalStore>(dir.filePath(QStringLiteral("library"))));
    velmo::waitFor(library.init());

    velmo::AppSettings &settings = stage.settings();
    // The stage keeps its settings from run to run, and the previous run left every source
    // enabled. Setting each one again gives the first pictures the same state in every theme and
    // language.
    for (const QString &id : velmo::AppSettings::knownSources())
        settings.setSourceEnabled(id, id != QLatin1String("semanticscholar"));
    settings.clearRecentSearches();
    for (const char *q : {"reading comprehension on screens", "attention economy", "protein folding"})
        settings.addRecentSearch(QString::fromUtf8(q));

    const QByteArray qml = "import Velmo\nSearchScreen { }";
    for (const auto &[size, suffix] : {std::pair{QSize(1280, 820), "wide"}, std::pair{QSize(420, 820), "narrow"}}) {
        QObject *root = stage.show(qml, size);
        SearchScreenModel *model = modelOf(root);
        model->setLibrary(&library);
        stage.settle(300);
        stage.shoot(root, QStringLiteral("search-initial-") + suffix);
    }

    settings.setSourceEnabled(QStringLiteral("semanticscholar"), true);
    for (const auto &[size, suffix] : {std::pair{QSize(1280, 820), "wide"}, std::pair{QSize(420, 820), "narrow"}}) {
        QObject *root = stage.show(qml, size);
        SearchScreenModel *model = modelOf(root);
        model->setLibrary(&library);
        // Loading: the sources take their time.
        upstream.on("GET", QStringLiteral("/openalex/works"),
            Reply::bytes(200, ScholarlyUpstream::document(QStringLiteral("openalex_works.json")), "application/json")
                .withDelay(std::chrono::milliseconds(1200)));
        model->search(QStringLiteral("protein folding loading"));
        // The picture is taken after about 300 ms, while OpenAlex holds its answer back for 1200
        // ms, so the search is still loading.
        stage.settle(300);
        stage.shoot(root, QStringLiteral("search-loading-") + suffix);
        // Lets the delayed search finish before the answers are replaced and the next search
        // starts.
        stage.settleUntil([model] { return model->phase() != SearchScreenModel::Loading; });

        // Results with every card state: one added, one being added, the others to add or to open.
        answerRecorded(upstream, QStringLiteral("openalex"), QStringLiteral("openalex_works.json"),
            {{"https://www.nature.com/articles/s41586-021-03819-2.pdf",
                upstream.url(QStringLiteral("/files/alphafold.pdf")).toString()}});
        model->search(QStringLiteral("protein folding"));
        stage.settleUntil([model] { return model->phase() == SearchScreenModel::Results; });
        // The two steps below use rows 0 and 1, so they need at least two results.
        if (model->results()->rowCount() > 1) {
            // The first add is waited for and the second is only started, so the picture shows one
            // finished card next to one in progress.
            velmo::waitFor(model->runAdd(model->results()->results().at(0)));
            model->add(1);
        }
        stage.settle(400);
        stage.shoot(root, QStringLiteral("search-results-") + suffix);
    }

    QObject *root = stage.show(qml, {1280, 820});
    SearchScreenModel *model = modelOf(root);
    model->setLibrary(&library);
    // One body serves the three JSON services: OpenAlex lists its hits under "results", Crossref
    // under "message.items" and Semantic Scholar under "data", and here each list is empty.
    for (const velmo::server::SearchSource &s : velmo::server::searchSources())
        upstream.answer(QLatin1String(s.id),
            Reply::json(200,
                velmo::Json{{"results", velmo::Json::array()}, {"message", {{"items", velmo::Json::array()}}},
                    {"data", velmo::Json::array()}}));
    // Has to follow the loop, which also gave arXiv the JSON body; a feed without entries is its
    // way of saying that nothing was found.
    upstream.answer(QStringLiteral("arxiv"),
        Reply::bytes(200, "<feed xmlns=\"http://www.w3.org/2005/Atom\"></feed>", "application/atom+xml"));
    model->search(QStringLiteral("quantum basket weaving"));
    stage.settleUntil([model] { return model->phase() == SearchScreenModel::Empty; });
    stage.settle(200);
    stage.shoot(root, QStringLiteral("search-empty"));

    // Every source now fails with 503, and the scene waits for the model to report this as
    // offline, not as an empty result.
    for (const velmo::server::SearchSource &s : velmo::server::searchSources())
        upstream.answer(QLatin1String(s.id), Reply::json(503, velmo::Json::object()));
    model->search(QStringLiteral("protein folding offline"));
    stage.settleUntil([model] { return model->phase() == SearchScreenModel::Offline; });
    stage.settle(200);
    stage.shoot(root, QStringLiteral("search-offline"));

    // The sources still answer 503, so it is the one-letter query that leads to the error phase
    // instead of the offline one.
    model->search(QStringLiteral("a"));
    stage.settleUntil([model] { return model->phase() == SearchScreenModel::Error; });
    stage.settle(200);
    stage.shoot(root, QStringLiteral("search-error"));
    // The settings outlive the scene, so the queries made here would otherwise show up in later
    // scenes.
    settings.clearRecentSearches();
}
