// AnnotationsController on a real LibraryController: ids, commands with their tombstones and dirty
// keys, the queries' order and filters, and forwarded notifications. The server answers nothing
// useful: these tests look at the library right after each command.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::FakeVelmo;
using namespace std::chrono_literals;

namespace {

// The members are built in the order they are declared and destroyed in reverse: the client needs
// the fake server's address, the store needs the directory, the library needs both, and the
// annotations need the library. Moving a member up or down can leave another one using something
// not yet built or already gone.
struct Rig
{
    QTemporaryDir dir;
    FakeVelmo fake;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(
        fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms});
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    // The library's clock reads this field through the captured `this`, so a test moves time by
    // assigning to it. Until then records are stamped 1000.
    qint64 now = 1000;
    LibraryController library{api, store, [this] { return now; }};
    AnnotationsController annotations{library};

    Rig()
    {
        // Keep the articles the tests add from being mirrored away by the passes that follow.
        fake.putArticle(FakeVelmo::article("a1", 10));
        fake.putArticle(FakeVelmo::article("a2", 20));
        fake.putArticle(FakeVelmo::article("a3", 30));
        // Only the library's copies get a title and a `csl` record, both derived from the id: a1
        // becomes "Title a1" with DOI 10.1/a1. The excerpt snapshot test reads exactly these
        // values back.
        for (const auto &[id, a] : fake.articles) {
            Json withCsl = a;
            withCsl["title"] = "Title " + id.toStdString();
            withCsl["csl"] = Json{{"DOI", "10.1/" + id.toStdString()}};
            library.library().addArticle(std::make_shared<LocalArticle>(Article::fromJson(withCsl)));
        }
    }
    // Commands start a pass in the background that uses the fake server and the store. Waiting
    // here lets it finish before the members it works with are destroyed.
    ~Rig() { QTRY_VERIFY_WITH_TIMEOUT(!library.syncing(), 5000); }
    // This is the library's own set, not a copy, so a test can clear it and then see just the keys
    // that the next command adds.
    OrderedSet<QString> &dirty() { return library.library().dirtyAnnotations; }
};

// Makes a range of five characters inside one block: at(1, 2) runs from offset 2 to offset 7 of
// block 1.
Anchor at(qint64 block, qint64 offset)
{
    return Anchor{block, offset, block, offset + 5};
}

// Accepts whatever can be iterated and whose records have an `id`. The order is kept, so one
// comparison checks both the filter and the sort of a query.
QStringList idsOf(const auto &records)
{
    QStringList out;
    for (const auto &r : records)
        out.append(r.id);
    return out;
}

} // namespace

class TestAnnotationsController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idsAreTimeDashRandom();
    void commandsMarkDirtyNotifyAndSync();
    void excerptComments_data();
    void excerptComments();
    void excerptSnapshotsItsArticle();
    void worksRenameAndSort();
    void deleteWorkCascades();
    void highlightsTombstoneAndOrder();
    void collections();
    void addToCollectionsChangesOnlyWhatDiffers();
    void articlesInHidesLocallyDeleted();
    void disposeStopsForwarding();
};

void TestAnnotationsController::idsAreTimeDashRandom()
{
    Rig rig;
    // Ten base-36 digits, a dash, then one to seven more base-36 digits.
    const QRegularExpression shape(QStringLiteral("^[0-9a-z]{10}-[0-9a-z]{1,7}$"));
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = rig.annotations.newId();
        QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    QCOMPARE(seen.size(), 2000); // many share a microsecond; the random part tells them apart
    const QString id = rig.annotations.newId();
    // The part before the dash is the time in microseconds, written in base 36. Dividing by 1000
    // gives milliseconds, which must lie within five seconds of the system clock; the rig's clock
    // at 1000 plays no part in ids.
    const qint64 micros = id.section('-', 0, 0).toLongLong(nullptr, 36);
    QVERIFY(qAbs(micros / 1000 - QDateTime::currentMSecsSinceEpoch()) < 5000);
}

void TestAnnotationsController::commandsMarkDirtyNotifyAndSync()
{
    Rig rig;
    QSignalSpy changed(&rig.annotations, &AnnotationsController::changed);
    // No event loop runs between this call and the checks below, so they see what the command did
    // by itself, before the pass could reach the server.
    const Highlight h = rig.annotations.addHighlight("a1", at(1, 2), "text");
    // The change, its key and the notification are there before the command returns.
    QCOMPARE(changed.size(), 1);
    QVERIFY(rig.dirty().contains("highlight:" + h.id));
    QCOMPARE(h.createdAt, 1000);
    QCOMPARE(h.updatedAt, 1000);
    // Saved, then a pass pushes it.
    QTRY_VERIFY_WITH_TIMEOUT(rig.fake.annotations.contains("highlight:" + h.id), 5000);
    // The server holds the record before the pass has ended, so the dirty key can be checked only
    // once syncing is over.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.library.syncing(), 5000);
    QVERIFY(rig.dirty().isEmpty());
    // Reads the library back from disk, which shows that the highlight was saved as well as
    // pushed.
    QVERIFY(velmo::waitFor(rig.store->load()).highlights.contains(h.id));
}

// A comment is trimmed before it is stored, and one with nothing left counts as absent: " note "
// becomes "note", while three spaces become no comment at all.
void TestAnnotationsController::excerptComments_data()
{
    QTest::addColumn<std::optional<QString>>("given");
    QTest::addColumn<std::optional<QString>>("stored");
    using O = std::optional<QString>;
    QTest::newRow("absent") << O() << O();
    QTest::newRow("three spaces") << O("   ") << O();
    QTest::newRow("padded") << O(" note ") << O("note");
}

void TestAnnotationsController::excerptComments()
{
    QFETCH(std::optional<QString>, given);
    QFETCH(std::optional<QString>, stored);
    Rig rig;
    const Work w = rig.annotations.createWork("W", CitationStyle::apa);
    const Excerpt e = rig.annotations.saveExcerpt(at(0, 0), "a1", "quote", w.id, given);
    QCOMPARE(e.comment, stored);

    // Moving the clock tells the two stamps apart: the edit sets `updatedAt` to 2000 and
    // `createdAt` stays at 1000.
    rig.now = 2000;
    rig.annotations.setComment(e.id, "x");
    QCOMPARE(rig.library.library().excerpts.value(e.id).comment, QString("x"));
    QCOMPARE(rig.library.library().excerpts.value(e.id).updatedAt, 2000);
    QCOMPARE(rig.library.library().excerpts.value(e.id).createdAt, 1000);
    // An empty text removes the comment instead of storing an empty string, the same rule as when
    // the excerpt is saved.
    rig.annotations.setComment(e.id, "");
    QCOMPARE(rig.library.library().excerpts.value(e.id).comment, std::nullopt);

    // A deleted excerpt stays in the map as a tombstone, so its last comment can still be read.
    // The later edit must leave that tombstone as it is.
    rig.annotations.setComment(e.id, "kept");
    rig.annotations.deleteExcerpt(e.id);
    rig.annotations.setComment(e.id, "ignored on a deleted excerpt");
    QCOMPARE(rig.library.library().excerpts.value(e.id).comment, QString("kept"));
}

void TestAnnotationsController::excerptSnapshotsItsArticle()
{
    Rig rig;
    const Excerpt known = rig.annotations.saveExcerpt(at(0, 0), "a1", "q", "no-such-work");
    // The title and `csl` are copied from the library's article when the excerpt is saved, so the
    // excerpt carries its own source data.
    QCOMPARE(known.source.get()["title"].get<std::string>(), std::string("Title a1"));
    QCOMPARE(known.source.get()["csl"]["DOI"].get<std::string>(), std::string("10.1/a1"));
    QCOMPARE(known.workId, "no-such-work"); // not checked
    // No article "zz" is in the library. The excerpt is saved all the same, with null for both the
    // title and the `csl` record.
    const Excerpt unknown = rig.annotations.saveExcerpt(at(0, 0), "zz", "q", "w");
    QVERIFY(unknown.source.get()["title"].is_null());
    QVERIFY(unknown.source.get()["csl"].is_null());
}

void TestAnnotationsController::worksRenameAndSort()
{
    Rig rig;
    const Work beta = rig.annotations.createWork("  Beta ", CitationStyle::ieee);
    const Work alpha = rig.annotations.createWork("alpha", CitationStyle::abnt);
    QCOMPARE(beta.name, "Beta");
    // "alpha" comes before "Beta", so the sort ignores case: by character code the capital B would
    // come first. It was also created second, so this is not creation order.
    QCOMPARE(idsOf(rig.annotations.works()), (QStringList{alpha.id, beta.id}));

    // Drops the keys left by the two creations. Otherwise the check that a blank rename marks
    // nothing dirty could not hold.
    rig.dirty().clear();
    rig.annotations.renameWork(alpha.id, "  ");
    QCOMPARE(rig.annotations.work(alpha.id)->name, "alpha");
    QVERIFY(rig.dirty().isEmpty());

    rig.annotations.renameWork(alpha.id, " Gamma ");
    rig.annotations.setStyle(alpha.id, CitationStyle::ieee);
    QCOMPARE(rig.annotations.work(alpha.id)->name, "Gamma");
    QCOMPARE(rig.annotations.work(alpha.id)->style, CitationStyle::ieee);
    // The rename moves the work behind "Beta", so the order follows the current name.
    QCOMPARE(idsOf(rig.annotations.works()), (QStringList{beta.id, alpha.id}));
    // The rename and the style change touch the same work, and the set holds its key once.
    QCOMPARE(rig.dirty().size(), 1);
}

void TestAnnotationsController::deleteWorkCascades()
{
    Rig rig;
    const Work w = rig.annotations.createWork("W", CitationStyle::apa);
    const Work other = rig.annotations.createWork("Other", CitationStyle::apa);
    // The three excerpts are saved out of reading order on purpose, so that creation order cannot
    // pass for a sort.
    const Excerpt late = rig.annotations.saveExcerpt(at(5, 0), "a1", "c", w.id);
    const Excerpt early = rig.annotations.saveExcerpt(at(1, 9), "a2", "a", w.id);
    // Offset 10 must come after offset 9 in the same block, although this excerpt belongs to
    // another article than the one before it.
    const Excerpt middle = rig.annotations.saveExcerpt(at(1, 10), "a1", "b", w.id);
    const Excerpt kept = rig.annotations.saveExcerpt(at(0, 0), "a1", "k", other.id);
    // Reading order interleaves articles by position.
    QCOMPARE(idsOf(rig.annotations.excerptsOf(w.id)), (QStringList{early.id, middle.id, late.id}));

    rig.dirty().clear();
    rig.annotations.deleteWork(w.id);
    // Three excerpts and the work itself make four keys. The excerpt of the other work adds none.
    QCOMPARE(rig.dirty().size(), 4);
    for (const QString &id : {early.id, middle.id, late.id})
        QVERIFY(rig.library.library().excerpts.value(id).deleted);
    // Deleting sets a flag and keeps the record, so the deletion can still be pushed. The queries
    // below leave such records out.
    QVERIFY(rig.library.library().works.value(w.id).deleted);
    QCOMPARE(idsOf(rig.annotations.works()), QStringList{other.id});
    QVERIFY(rig.annotations.excerptsOf(w.id).isEmpty());
    QCOMPARE(idsOf(rig.annotations.excerptsInArticle("a1")), QStringList{kept.id});

    // Live excerpts of a deleted work stay hidden from the article's list.
    const Excerpt orphan = rig.annotations.saveExcerpt(at(0, 1), "a1", "o", w.id);
    // Saving into a deleted work succeeds and the excerpt is live. It is the state of its work
    // that keeps it out of the article's list.
    QVERIFY(!rig.library.library().excerpts.value(orphan.id).deleted);
    QCOMPARE(idsOf(rig.annotations.excerptsInArticle("a1")), QStringList{kept.id});
}

void TestAnnotationsController::highlightsTombstoneAndOrder()
{
    Rig rig;
    // Created first but placed later in the text. `highlightsOf` returns it first, so unlike
    // `excerptsOf` it does not sort by position.
    const Highlight second = rig.annotations.addHighlight("a1", at(9, 0), "later in text");
    const Highlight first = rig.annotations.addHighlight("a1", at(0, 0), "earlier in text");
    rig.annotations.addHighlight("a2", at(0, 0), "other article");
    QCOMPARE(idsOf(rig.annotations.highlightsOf("a1")), (QStringList{second.id, first.id})); // map order

    rig.now = 3000;
    rig.annotations.removeHighlight(second.id);
    QCOMPARE(idsOf(rig.annotations.highlightsOf("a1")), QStringList{first.id});
    // The removal is stamped with the clock at that moment, so the tombstone is newer than the
    // highlight it replaces.
    QCOMPARE(rig.library.library().highlights.value(second.id).updatedAt, 3000);
    // A deleted highlight is stamped again; an unknown id changes nothing.
    rig.now = 4000;
    rig.dirty().clear();
    rig.annotations.removeHighlight(second.id);
    rig.annotations.removeHighlight("unknown");
    QCOMPARE(rig.library.library().highlights.value(second.id).updatedAt, 4000);
    // One key from two calls: the repeated removal marks its highlight dirty again, while the
    // unknown id leaves no key behind.
    QCOMPARE(rig.dirty().values(), QList<QString>{"highlight:" + second.id});
}

void TestAnnotationsController::collections()
{
    Rig rig;
    const QString zed = rig.annotations.createCollection(" Zed ", CollectionColor::blue, {"a1"}, std::nullopt);
    const QString eta = rig.annotations.createCollection("Éta", CollectionColor::pink, {}, QString("  about  "));
    const QString alpha = rig.annotations.createCollection("alpha", CollectionColor::green, {}, QString("   "));
    QCOMPARE(rig.library.library().collections.value(zed).name, "Zed");
    QCOMPARE(rig.library.library().collections.value(eta).description, QString("about"));
    QCOMPARE(rig.library.library().collections.value(alpha).description, std::nullopt);
    // "Éta" stands between "alpha" and "Zed", so names are compared as words of a language. By
    // character code É would follow Z, and the lower-case "alpha" would follow "Zed".
    QCOMPARE(idsOf(rig.annotations.collections()), (QStringList{alpha, eta, zed}));

    // The blank name keeps the old one, since a collection needs a name. The empty description
    // removes the stored one, since a description is optional.
    rig.annotations.updateCollection(eta, CollectionColor::orange, QString(""), "  ");
    // This is a copy of the record. Later commands do not show in it, so it is read again before
    // the next checks.
    Collection c = rig.library.library().collections.value(eta);
    QCOMPARE(c.name, "Éta");
    QCOMPARE(c.color, CollectionColor::orange);
    QCOMPARE(c.description, std::nullopt);

    // The blank name is ignored; the next call is the one that sets the name.
    rig.annotations.renameCollection(eta, " ");
    rig.annotations.renameCollection(eta, "Beta");
    rig.annotations.setCollectionArticles(eta, {"a2", "a3"});
    c = rig.library.library().collections.value(eta);
    QCOMPARE(c.name, "Beta");
    QCOMPARE(c.articleIds, (QStringList{"a2", "a3"}));

    rig.annotations.deleteCollection(eta);
    QCOMPARE(idsOf(rig.annotations.collections()), (QStringList{alpha, zed}));
    rig.annotations.renameCollection(eta, "Back"); // deleted: ignored
    QCOMPARE(rig.library.library().collections.value(eta).name, "Beta");
}

void TestAnnotationsController::addToCollectionsChangesOnlyWhatDiffers()
{
    Rig rig;
    // The three cases: `a` lacks a1 and is asked for, `b` holds it twice and is not asked for, `c`
    // neither holds it nor is asked for.
    const QString a = rig.annotations.createCollection("A", CollectionColor::teal, {"a2"}, std::nullopt);
    const QString b = rig.annotations.createCollection("B", CollectionColor::teal, {"a1", "a3", "a1"}, std::nullopt);
    const QString c = rig.annotations.createCollection("C", CollectionColor::teal, {"a3"}, std::nullopt);
    rig.dirty().clear();
    // The list names the collections that are to hold the article, so the call also removes it
    // from others. a1 goes to the end of `a`, and both of its entries leave `b`.
    rig.annotations.addToCollections("a1", {a});
    QCOMPARE(rig.library.library().collections.value(a).articleIds, (QStringList{"a2", "a1"}));
    QCOMPARE(rig.library.library().collections.value(b).articleIds, QStringList{"a3"});
    QCOMPARE(rig.library.library().collections.value(c).articleIds, QStringList{"a3"});
    // The keys of `a` and `b`. A collection whose list stays the same must not be marked, or it
    // would be pushed for nothing.
    QCOMPARE(rig.dirty().size(), 2);
    QVERIFY(!rig.dirty().contains("collection:" + c));
}

void TestAnnotationsController::articlesInHidesLocallyDeleted()
{
    Rig rig;
    // "gone" is not in the library, so three ids give two articles.
    const QString id = rig.annotations.createCollection("C", CollectionColor::teal, {"a1", "a3", "gone"}, std::nullopt);
    // Newest first, as the library sorts.
    QCOMPARE(rig.annotations.articlesIn(id).size(), 2);
    // a3 was created at 30 and a1 at 10, so a3 leads although the collection lists a1 first.
    QCOMPARE(rig.annotations.articlesIn(id).first()->meta.id, "a3");
    // The article itself is still in the library here. Its id in `deletedIds` is enough to hide
    // it.
    rig.library.library().deletedIds.insert("a3");
    QCOMPARE(rig.annotations.articlesIn(id).size(), 1);
    QCOMPARE(rig.annotations.articlesIn(id).first()->meta.id, "a1");
    QVERIFY(rig.annotations.articlesIn("unknown").isEmpty());
    rig.annotations.deleteCollection(id);
    QVERIFY(rig.annotations.articlesIn(id).isEmpty());
}

void TestAnnotationsController::disposeStopsForwarding()
{
    Rig rig;
    QSignalSpy changed(&rig.annotations, &AnnotationsController::changed);
    // The notification is passed on during the call, so the count can be checked without running
    // the event loop.
    rig.library.notifyListeners();
    QCOMPARE(changed.size(), 1);
    // Cuts the link between the two controllers. The library still notifies its own listeners, but
    // the annotations no longer repeat it.
    rig.annotations.dispose();
    rig.library.notifyListeners();
    QCOMPARE(changed.size(), 1);
}

// The tests need an event loop for timers and sockets but no window, so they run on a
// QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestAnnotationsController)
#include "tst_annotations_controller.moc"
