// The shelf's list models under QAbstractItemModelTester: the shelf follows sync passes and queries
// with row inserts, removes and dataChanged by article id (never a reset), the selection is one
// dataChanged per toggled row, uploads follow by path, and the picker rows carry their headings.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "profile_fixture.h"
#include "l10n/app_localizations.h"
#include "picker_options_model.h"
#include "shelf_model.h"
#include "state/library_controller.h"
#include "uploads_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::FakeVelmo;
using namespace std::chrono_literals;

// Lets sortsMoveRows carry the sort as a column of its data table.
Q_DECLARE_METATYPE(velmo::ShelfSort)

namespace {

// A fake server, a store in a temporary folder and a real controller between them. The member
// order matters: the store needs dir, the api needs the fake's address, and the controller needs
// both api and store. Destruction runs the other way, so the controller goes first and the folder
// last.
struct Rig
{
    // The store is missing from this list because its own initializer sets it, still ahead of the
    // controller. The callback always returns 777, so nothing the controller takes from it varies
    // between runs.
    Rig()
        : api(std::make_shared<ApiClient>(
            fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms}))
        , controller(api, store, [] { return qint64(777); })
    { }

    // Returns only when models attached to the controller have seen the pass. Without the
    // processEvents call a test would compare rows that do not have the changes yet.
    void sync()
    {
        velmo::waitFor(controller.sync());
        QCoreApplication::processEvents(); // the change set goes out at the end of the turn
    }

    QTemporaryDir dir;
    FakeVelmo fake;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    LibraryController controller;
};

// The creation time matters as much as the title, because the default order is newest first.
// Putting an article with a known id again replaces the earlier one.
Json titled(const QString &id, qint64 createdAt, const QString &title)
{
    Json a = FakeVelmo::article(id, createdAt);
    a["title"] = json::toStd(title);
    return a;
}

// Reads the ids through data() and a role, as a view would, so the test sees the rows the model
// really exposes.
QStringList ids(const ShelfModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), ShelfModel::IdRole).toString());
    return out;
}

// The reference result: the query applied to the controller's whole list in one go. The model
// reaches its rows step by step, so comparing the two shows whether its differences add up.
QStringList expected(const LibraryController &controller, const ShelfQuery &query)
{
    QStringList out;
    for (const LocalArticlePtr &entry : applyShelf(controller.articles(), query))
        out.append(entry->meta.id);
    return out;
}

// Counts resets and structural changes of a model.
struct Changes
{
    // The spies count from construction on, so a Changes is made after the model's first fill. Row
    // moves are not counted; tests that care about them add their own rowsMoved spy.
    explicit Changes(QAbstractItemModel &model)
        : resets(&model, &QAbstractItemModel::modelAboutToBeReset)
        , inserts(&model, &QAbstractItemModel::rowsInserted)
        , removes(&model, &QAbstractItemModel::rowsRemoved)
        , data(&model, &QAbstractItemModel::dataChanged)
    { }
    QSignalSpy resets;
    QSignalSpy inserts;
    QSignalSpy removes;
    QSignalSpy data;
};

} // namespace

class TestShelfModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A sync pass that renames one article, removes one, adds one and moves one changes exactly
    // those rows, without a reset.
    void syncPassUpdatesRowsWithoutReset()
    {
        Rig rig;
        // Creation times run from 100 to 129, so a29 starts on top and a0 at the bottom.
        for (int i = 0; i < 30; ++i)
            rig.fake.putArticle(titled(QStringLiteral("a%1").arg(i), 100 + i, QStringLiteral("Title %1").arg(i)));
        rig.sync();
        ShelfModel model;
        // Attached before setLibrary so that the first fill is checked too. In QtTest mode, a
        // broken model rule, such as a row count that does not match the signals, fails the
        // running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setLibrary(&rig.controller, nullptr);
        QCOMPARE(model.count(), 30);
        QCOMPARE(ids(model).first(), QStringLiteral("a29"));

        Changes changes(model);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        // a10 keeps its time of 110 and therefore its place, so this is purely a change of data.
        // a5 drops from 105 to 50, below the former minimum of 100, and has to travel to the end.
        // a40, at 140, lands on top.
        rig.fake.putArticle(titled("a10", 110, "Renamed"));
        rig.fake.articles.remove("a3");
        rig.fake.putArticle(titled("a40", 140, "Newest"));
        rig.fake.putArticle(titled("a5", 50, "Now the oldest"));
        rig.sync();
        QCOMPARE(changes.resets.size(), 0);
        QCOMPARE(ids(model), expected(rig.controller, {}));
        QCOMPARE(ids(model).first(), QStringLiteral("a40"));
        QCOMPARE(ids(model).last(), QStringLiteral("a5"));
        QCOMPARE(
            model.data(model.index(model.rowOf("a10")), ShelfModel::TitleRole).toString(), QStringLiteral("Renamed"));
        QCOMPARE(changes.inserts.size(), 1); // a40
        QCOMPARE(changes.removes.size(), 1); // a3
        QCOMPARE(moves.size(), 1); // a5 to its new place
        // The rename needs at least one dataChanged. The exact number is left open, because the
        // moved row also has new data to report.
        QVERIFY(changes.data.size() >= 1);

        // An idle pass changes nothing at all.
        Changes idle(model);
        rig.sync();
        QCOMPARE(idle.resets.size() + idle.inserts.size() + idle.removes.size() + idle.data.size(), 0);
    }

    // Each query is applied as a difference from the rows shown: the result always equals the
    // query applied to the whole list, and nothing is reset.
    void queriesApplyAsDifferences()
    {
        Rig rig;
        // Three titles begin with the same word in different accents and case, to exercise folding
        // in the text filter. The topic alternates, so a1, a3 and a5 have "IA", and the publisher
        // falls on a0 and a3, which lets filters overlap.
        const QStringList titles{"Café au lait", "CAFÉ society", "Cafeteria", "Tea time", "Coffee", "Deep learning"};
        for (int i = 0; i < titles.size(); ++i) {
            Json a = titled(QStringLiteral("a%1").arg(i), i, titles.at(i));
            a["topics"] = i % 2 ? Json::array({"IA"}) : Json::array({"bio"});
            if (i % 3 == 0)
                a["publisher"] = "Springer";
            rig.fake.putArticle(a);
        }
        rig.sync();
        ShelfModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setLibrary(&rig.controller, nullptr);
        Changes changes(model);

        QList<ShelfQuery> queries;
        // The fields of a query are text, reading state, source and topic, in that order.
        queries.append(ShelfQuery{QStringLiteral("cafe"), {}, {}, {}});
        queries.append(ShelfQuery{QStringLiteral(" Café "), {}, {}, {}});
        queries.append(ShelfQuery{QString(), {}, {}, QStringLiteral("IA")});
        queries.append(ShelfQuery{QStringLiteral("t"), {}, SourceFilter{QStringLiteral("Springer"), {}}, {}});
        queries.append(ShelfQuery{QString(), ReadingState::read, {}, {}});
        queries.append(ShelfQuery{QString(), ReadingState::notStarted, {}, {}});
        // None of the titles contains this text. The empty query after it then has to bring every
        // row back, the opposite change.
        queries.append(ShelfQuery{QStringLiteral("zzz"), {}, {}, {}});
        queries.append(ShelfQuery{});
        // The model is not restored between queries, so each one starts from the rows the previous
        // one left. The order of the list is thus part of the test.
        for (const ShelfQuery &query : std::as_const(queries)) {
            model.setQuery(query);
            QCOMPARE(ids(model), expected(rig.controller, query));
        }
        QCOMPARE(changes.resets.size(), 0);

        // A change of title while a text filter is active makes the article leave or join.
        model.setQuery(ShelfQuery{QStringLiteral("cafe"), {}, {}, {}});
        // a3 was "Tea time", which the filter hides. The separate check for a3 below makes sure
        // the reference list itself contains it, as two equal lists could both lack it.
        rig.fake.putArticle(titled("a3", 3, "Café again"));
        rig.sync();
        QCOMPARE(ids(model), expected(rig.controller, model.query()));
        QVERIFY(ids(model).contains("a3"));
    }

    void sortsMoveRows_data()
    {
        QTest::addColumn<ShelfSort>("sort");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("date added") << ShelfSort::dateAdded << QStringList{"a4", "a3", "a2", "a1"};
        // Plain character codes would put "Mangroves" and "Zebra mussels" first, then lowercase
        // "beach erosion", and "Álgebra linear" last. Folded, they sort as algebra, beach,
        // mangroves, zebra.
        QTest::newRow("title, accents and case folded") << ShelfSort::title << QStringList{"a2", "a3", "a4", "a1"};
        QTest::newRow("first author, none last") << ShelfSort::firstAuthor << QStringList{"a2", "a4", "a1", "a3"};
        // a4 and a2 are both from 2021, and a4 was added later, so it leads. a1 follows with 2019,
        // and a3 has no year.
        QTest::newRow("year newest first, ties newest added") << ShelfSort::year << QStringList{"a4", "a2", "a1", "a3"};
        // The reading times are 900 for a3, 500 for a1 and 100 for a4; a2 has none.
        QTest::newRow("last read, never read last") << ShelfSort::lastRead << QStringList{"a3", "a1", "a4", "a2"};
    }
    // Each order is reached from the default by row moves only, is remembered in the settings, and
    // a change of an article under it moves that one row.
    void sortsMoveRows()
    {
        QFETCH(ShelfSort, sort);
        QFETCH(QStringList, order);
        Rig rig;
        // A missing author, year or reading time leaves its key out instead of writing null. For
        // a3 the record is then an empty object, which must sort as having neither author nor
        // year.
        const auto put = [&](const QString &id, qint64 createdAt, const QString &title, const char *author,
                             std::optional<int> year, std::optional<qint64> readAt) {
            Json a = titled(id, createdAt, title);
            Json csl = Json::object();
            if (author)
                csl["author"] = Json::array({Json{{"family", author}, {"given", "A."}}});
            if (year)
                csl["issued"] = Json{{"date-parts", Json::array({Json::array({*year})})}};
            a["csl"] = csl;
            if (readAt)
                a["progress"] = Json{{"block_index", 1}, {"char_offset", 0}, {"percent", 0.2}, {"updated_at", *readAt}};
            rig.fake.putArticle(a);
        };
        put("a1", 1, "Zebra mussels", "Souza", 2019, 500);
        put("a2", 2, "Álgebra linear", "Álvares", 2021, std::nullopt);
        put("a3", 3, "beach erosion", nullptr, std::nullopt, 900);
        put("a4", 4, "Mangroves", "Ortiz", 2021, 100);
        rig.sync();
        test::SettingsFixture fixture;
        ShelfModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setLibrary(&rig.controller, fixture.settings.get());
        QCOMPARE(ids(model), (QStringList{"a4", "a3", "a2", "a1"}));

        Changes changes(model);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        // The sort is set on the settings, not on the model. The model has to pick it up from
        // there, which is also how a second shelf comes to the same order.
        fixture.settings->setShelfSort(sort);
        QCOMPARE(ids(model), order);
        QCOMPARE(changes.resets.size() + changes.inserts.size() + changes.removes.size(), 0);
        // Four rows never need more than three moves, since one can stay while the others move
        // around it. The date added case needs none, as that order is already shown.
        QVERIFY(moves.size() < order.size());

        // Another shelf made later starts in the remembered order; a filter keeps it.
        ShelfModel later;
        later.setLibrary(&rig.controller, fixture.settings.get());
        QCOMPARE(ids(later), order);
        later.setQuery(ShelfQuery{QStringLiteral("e"), {}, {}, {}}); // all but "Álgebra linear"... which has one too
        QCOMPARE(ids(later), order);
        later.setQuery(ShelfQuery{QStringLiteral("r"), {}, {}, {}}); // not "Zebra mussels"? it has one: all again
        later.setQuery(ShelfQuery{QStringLiteral("o"), {}, {}, {}}); // "beach erosion" and "Mangroves"
        // "Zebra mussels" and "Álgebra linear" have no "o". The author of a1, Souza, does have
        // one, yet a1 is expected to leave, so this filter must not match on author names.
        QStringList withO = order;
        withO.removeAll(QStringLiteral("a1"));
        withO.removeAll(QStringLiteral("a2"));
        QCOMPARE(ids(later), withO);

        // The oldest article renamed and read again now: under title and last read it moves.
        put("a1", 1, "Aaa first", "Souza", 2019, 5000);
        rig.sync();
        // The same spies have run since before the sort changed, so the total also proves that
        // this update removed and inserted nothing.
        QCOMPARE(changes.resets.size() + changes.inserts.size() + changes.removes.size(), 0);
        if (sort == ShelfSort::title || sort == ShelfSort::lastRead)
            QCOMPARE(ids(model).first(), QStringLiteral("a1"));
        else
            QCOMPARE(ids(model), order);
    }

    // Toggling one article changes one row's selected role; rows keep their selection across a
    // sync that changes them.
    void selectionIsARole()
    {
        Rig rig;
        for (int i = 0; i < 5; ++i)
            rig.fake.putArticle(FakeVelmo::article(QStringLiteral("a%1").arg(i), i));
        rig.sync();
        ShelfModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setLibrary(&rig.controller, nullptr);
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        OrderedSet<QString> selection;
        selection.insert("a2");
        model.setSelection(selection);
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).at(0).toModelIndex().row(), model.rowOf("a2"));
        // Argument 2 of dataChanged is the list of roles. Naming only SelectedRole keeps views
        // from reading the row's other data again on every toggle.
        QCOMPARE(data.at(0).at(2).value<QList<int>>(), QList<int>{ShelfModel::SelectedRole});
        QVERIFY(model.data(model.index(model.rowOf("a2")), ShelfModel::SelectedRole).toBool());

        Json renamed = FakeVelmo::article("a2", 2);
        renamed["title"] = "Changed";
        rig.fake.putArticle(renamed);
        rig.sync();
        // The selection is held by article id, so new data for a2 must not clear it.
        QVERIFY(model.data(model.index(model.rowOf("a2")), ShelfModel::SelectedRole).toBool());
    }

    // The veil follows the offline flag, and a new cover stamp is a new cover address.
    void veilAndCoverFollowState()
    {
        Rig rig;
        Json a = FakeVelmo::article("a1", 1);
        a["status"] = "ready";
        a["converted_at"] = 9;
        rig.fake.putArticle(a);
        // The article is ready on the server, but its content request is answered with 503. The
        // sync therefore leaves it without local content, the state in which the veil depends on
        // the offline flag. Returning nullopt gives no special answer for other requests.
        rig.fake.hook = [](const velmo::test::RecordedRequest &r) -> std::optional<velmo::test::Reply> {
            if (r.decodedPath().startsWith("/articles/a1/content"))
                return velmo::test::Reply::json(503, Json{{"detail", "busy"}});
            return std::nullopt;
        };
        rig.sync();
        ShelfModel model;
        model.setLibrary(&rig.controller, nullptr);
        // A plain QModelIndex is valid only while the rows stay put. It can be kept here because
        // nothing below inserts, removes or moves a row.
        const QModelIndex first = model.index(0);
        QCOMPARE(model.data(first, ShelfModel::VeilRole).toString(), QString());
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        model.setOffline(true);
        QCOMPARE(model.data(first, ShelfModel::VeilRole).toString(), QStringLiteral("notDownloaded"));
        QCOMPARE(data.size(), 1);
        QVERIFY(model.data(first, ShelfModel::CoverUrlRole).toUrl().isEmpty());
        const LocalArticlePtr entry = rig.controller.byId("a1");
        // Changes the entry the controller shares, without a sync. The model must read the stamp
        // at each call for the new address to appear. With the stamp in the address, an image
        // cache keyed by address cannot show the old cover.
        entry->downloadedCoverAt = 4;
        QVERIFY(model.data(first, ShelfModel::CoverUrlRole).toUrl().toString().endsWith("?v=4"));
        entry->downloadedCoverAt = 5;
        QVERIFY(model.data(first, ShelfModel::CoverUrlRole).toUrl().toString().endsWith("?v=5"));
    }

    void uploadsFollowByPath()
    {
        UploadsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first field is the path, which identifies an upload between updates. The third is
        // its error, unset while nothing has gone wrong.
        const PendingUpload a{"/u/a", "a.pdf", std::nullopt};
        const PendingUpload b{"/u/b", "b.pdf", std::nullopt};
        const PendingUpload c{"/u/c", "c.pdf", std::nullopt};
        model.update({a, b});
        QCOMPARE(model.count(), 2);
        Changes changes(model);
        PendingUpload refused = b;
        refused.error = QStringLiteral("file_too_large");
        // b keeps its path, so its row stays and only its error changes, while the row of a goes
        // and one for c is added. The tester checks the signals of each step.
        model.update({refused, c}); // a sent, b refused, c new
        QCOMPARE(changes.resets.size(), 0);
        QCOMPARE(model.uploads(), (QList<PendingUpload>{refused, c}));
        QCOMPARE(model.data(model.index(0), UploadsModel::ErrorRole).toString(), QStringLiteral("file_too_large"));
        model.update({});
        QCOMPARE(model.count(), 0);
    }

    void sourcePickerRows()
    {
        PickerOptionsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const AppLocalizations &en = lookupAppLocalizations(QStringLiteral("en"));
        // Each entry holds a number, a journal and a publisher. Publishers are listed first, then
        // journals. The entry with neither becomes the "No journal" row, which stands under the
        // journal heading.
        model.loadSources({{2, std::nullopt, QStringLiteral("Springer")}, {1, QStringLiteral("Nature"), std::nullopt},
                              {3, std::nullopt, std::nullopt}},
            en);
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows.append(model.data(model.index(row), PickerOptionsModel::KindRole).toString() + QLatin1Char(':')
                + model.data(model.index(row), PickerOptionsModel::LabelRole).toString());
        QCOMPARE(rows,
            (QStringList{"heading:Publisher", "publisher:Springer", "heading:Journal", "journal:Nature",
                "noJournal:No journal"}));
        // Only publishers: only their heading.
        model.loadSources({{2, std::nullopt, QStringLiteral("Springer")}}, en);
        QCOMPARE(model.count(), 2);
    }
};

// Creates the application object before the tests run, which the rig needs because it processes
// events after each sync.
QTEST_MAIN(TestShelfModel)
#include "tst_shelf_model.moc"
