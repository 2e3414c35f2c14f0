// The article list of an account of 10,000 articles, through the real server over HTTP on 127.0.0.1.
// - ListAll: GET /articles, what every sync pass of every device asked for before.
// - ListSinceIdle: GET /articles?since=REV with nothing changed, an idle incremental pass.
// - StoreSinceIdle: the store's part of that answer alone (the server's work without HTTP).

#include "offscreen_main.h"
#include "server_fixture.h"
#include "storage/sqlite_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

using namespace velmo;
using namespace velmo::test;

namespace {

// Times three ways of reading back one account's article list. The library is filled once, on
// first use, and shared by all three benchmarks, along with the revision the server reported after
// the fill. The idle benchmarks ask for changes since that revision, so no benchmark here may
// write to the account.
constexpr int articleCount = 10'000;

struct Library
{
    // Members initialise from top to bottom, and signing up needs the server already there.
    std::unique_ptr<ServerFixture> fixture = std::make_unique<ServerFixture>();
    Account account = fixture->signUp(QStringLiteral("bench@example.org"));
    qint64 rev = 0;

    Library()
    {
        // Written straight into the database in one transaction: uploads would convert each PDF.
        {
            // The connection has a scope of its own: removeDatabase must come after the last
            // QSqlDatabase and QSqlQuery on it are gone, or Qt warns that it is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(fixture->dataDir() + QStringLiteral("/velmo.sqlite"));
            if (!db.open())
                qFatal("cannot open the database");
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO articles (id, user_id, filename, title, status, created_at, converted_at, "
                                     "csl, csl_incomplete, pdf_size) VALUES (?, ?, ?, ?, 'ready', ?, ?, ?, 0, 1000)"));
            for (int i = 0; i < articleCount; ++i) {
                const std::string n = std::to_string(i);
                const Json csl{{"title", "A title of article " + n + " about análise"}, {"DOI", "10.1/" + n},
                    {"author", Json::array({Json{{"family", "Silva"}, {"given", "Ana"}}})},
                    {"issued", Json{{"date-parts", Json::array({Json::array({2020})})}}}};
                // Values bind by position, in the INSERT's column order; status, csl_incomplete
                // and pdf_size are literals there. Article 7 gets created_at 7 and converted_at
                // 107.
                for (const QVariant &v : {QVariant(QStringLiteral("article-%1").arg(i)), QVariant(account.id),
                         QVariant(QStringLiteral("paper %1.pdf").arg(i)),
                         QVariant(QStringLiteral("A title of article %1 about análise").arg(i)), QVariant(qint64(i)),
                         QVariant(qint64(100 + i)), QVariant(QString::fromUtf8(json::dump(csl)))})
                    q.addBindValue(v);
                if (!q.exec())
                    qFatal("insert failed: %s", qPrintable(q.lastError().text()));
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        // Asking from revision 0 returns the whole library, which shows that the server sees rows
        // written behind its back, and yields the revision for the idle passes.
        const Json changes = fixture->get(QStringLiteral("/articles?since=0"), account.access).json();
        if (changes["articles"].size() != std::size_t(articleCount))
            qFatal("the library was not filled");
        rev = changes["rev"].get<qint64>();
    }
};

Library &library()
{
    // Google Benchmark may call a benchmark function several times to settle its iteration count;
    // the static keeps the fill from running again.
    static Library shared;
    return shared;
}

void BM_ListAll(benchmark::State &state)
{
    Library &l = library();
    for (auto _ : state) {
        const HttpResult r = l.fixture->get(QStringLiteral("/articles"), l.account.access);
        if (r.status != 200)
            state.SkipWithError("list failed");
    }
}

void BM_ListSinceIdle(benchmark::State &state)
{
    Library &l = library();
    const QString path = QStringLiteral("/articles?since=%1").arg(l.rev);
    for (auto _ : state) {
        const HttpResult r = l.fixture->get(path, l.account.access);
        // An article in the answer means the pass was not idle. Parsing the body counts in the
        // measured time.
        if (r.status != 200 || !r.json()["articles"].empty())
            state.SkipWithError("idle pass failed");
    }
}

void BM_StoreSinceIdle(benchmark::State &state)
{
    Library &l = library();
    // Opened ahead of the loop, so only the query is timed.
    server::SqliteStore store(l.fixture->dataDir() + QStringLiteral("/velmo.sqlite"));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.articlesSince(l.account.id, l.rev));
}

BENCHMARK(BM_ListAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListSinceIdle)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_StoreSinceIdle)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    velmo::bench::dropInfoMessages();
    return velmo::bench::runOffscreenBenchmarks(argc, argv);
}
