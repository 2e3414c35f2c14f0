/*
 * Checks how a LocalLibrary is written, read back and changed in memory. A library travels by two
 * routes, a JSON tree (toJson, fromJson) and file bytes (toFile, fromFile), and the tests hold
 * both to the same results and the same rejections. The remaining tests cover duplicate ids,
 * sorting, annotation keys and snapshots. The tests share no state: they build their libraries
 * from the small helpers at the top or from JSON literals.
 */
#include "data/local_library.h"

#include "test_support.h"

#include <QTest>

using namespace velmo;

namespace {

Json parse(const char *text)
{
    return json::parse(std::string_view(text));
}

// The filename follows from the id, so "a" gives "a.pdf". The result is a shared pointer, so a
// test can still change the entry through it, as the digest test does.
LocalArticlePtr entry(const QString &id, qint64 createdAt)
{
    Article a;
    a.id = id;
    a.filename = id + QStringLiteral(".pdf");
    a.status = ArticleStatus::ready;
    a.createdAt = createdAt;
    return std::make_shared<LocalArticle>(a);
}

QStringList ids(const QList<LocalArticlePtr> &list)
{
    QStringList out;
    for (const auto &e : list)
        out << e->meta.id;
    return out;
}

} // namespace

class TestLocalLibrary : public QObject
{
    Q_OBJECT

private slots:
    void fileFormatRoundTrip()
    {
        LocalLibrary library;
        library.addArticle(entry("a", 1));
        library.addArticle(entry("b", 2));
        library.uploads.append({"/root/uploads/1-2.pdf", "x.pdf", QStringLiteral("too large")});
        library.works.insert("w", Work{"w", "Thesis", CitationStyle::ieee, 3, false});
        // Quotes, a line break and an emoji make this text depend on correct escaping and UTF-8 in
        // both the writer and the reader.
        library.highlights.insert("h", Highlight{"h", "a", {0, 1, 0, 4}, "text \"quoted\"\n😀", 1, 2, true});
        // The 3.0 next to the integer 1, and the nested é, are values whose spelling could change
        // in a rewrite; the byte comparisons below would show it.
        library.excerpts.insert("e", Excerpt{"e", "w", "a", {0, 0, 1, 2}, "q", std::nullopt,
                                             SharedJson(parse(R"({"title":"T","csl":{"x":3.0,"y":[1,"é"]}})")), 1, 2,
                                             false});
        (*library.articles.find("a"))->meta.csl = SharedJson(parse(R"({"issued":{"date-parts":[[2020,1.5]]}})"));
        library.collections.insert("c", Collection{"c", "C", CollectionColor::pink, std::nullopt, {"a"}, 1, 2, false});
        // The work goes in before the highlight, the reverse of alphabetical order, so the later
        // check on values() shows that insertion order survives the file.
        library.dirtyAnnotations.insert("work:w");
        library.dirtyAnnotations.insert("highlight:h");
        library.annotationsRev = 42;

        const Json encoded = library.toJson();
        QCOMPARE(test::keysOf(encoded), QStringList({"articles", "uploads", "works", "excerpts", "highlights", "collections",
                                    "dirty_annotations", "annotations_rev"}));

        // Dumping and parsing again sends the values through real text, not just from one tree to
        // another.
        const LocalLibrary back = LocalLibrary::fromJson(json::parse(json::dump(encoded)));
        QCOMPARE_JSON(back.toJson(), encoded);
        // The file path (streamed text, simdjson reader) gives the same library as the tree path.
        const QByteArray file = library.toFile();
        // Byte equality is stricter than equal JSON: the streamed text has to match the dump in
        // key order, escaping and number format.
        QCOMPARE(file, json::dump(encoded));
        QCOMPARE(LocalLibrary::fromFile(file).toFile(), file);
        QCOMPARE(back.articles.keys(), QStringList({"a", "b"}));
        QCOMPARE(back.dirtyAnnotations.values(), QStringList({"work:w", "highlight:h"}));
        QCOMPARE(back.annotationsRev, 42);
    }

    // The account and the digests are optional: written only when known, read from the file and
    // the tree alike, and absent or null in an older file.
    void ownerAndDigestsWhenKnown()
    {
        LocalLibrary library;
        library.accountId = QStringLiteral("u1");
        LocalArticlePtr a = entry("a", 1);
        // The two digests differ so that the checks below can tell which one pdfSha256() returns:
        // the one in meta wins over the entry's own.
        a->meta.sha256 = QStringLiteral("from-server");
        a->sha256 = QStringLiteral("learned-here");
        library.addArticle(a);
        library.uploads.append(PendingUpload{"/root/uploads/1-2.pdf", "x.pdf", std::nullopt, QStringLiteral("staged")});
        const QByteArray file = library.toFile();
        const Json tree = json::parse(file);
        QCOMPARE(tree["account_id"].get<std::string>(), std::string("u1"));
        for (const LocalLibrary &back : {LocalLibrary::fromFile(file), LocalLibrary::fromJson(tree)}) {
            QCOMPARE(back.accountId, std::optional<QString>("u1"));
            QCOMPARE(back.articles.value("a")->meta.sha256, std::optional<QString>("from-server"));
            QCOMPARE(back.articles.value("a")->sha256, std::optional<QString>("learned-here"));
            QCOMPARE(back.articles.value("a")->pdfSha256(), std::optional<QString>("from-server"));
            QCOMPARE(back.uploads.first().sha256, std::optional<QString>("staged"));
        }

        // Here meta.sha256, error and account_id are null, while the digests of the entry and of
        // the upload are absent. Both forms must read as no value.
        const QByteArray older = R"({"articles":[{"meta":{"id":"a","filename":"a.pdf","status":"ready","created_at":1,)"
                                 R"("sha256":null}}],"uploads":[{"path":"/p","filename":"p.pdf","error":null}],)"
                                 R"("account_id":null})";
        const LocalLibrary back = LocalLibrary::fromFile(older);
        QCOMPARE(back.accountId, std::nullopt);
        QCOMPARE(back.articles.value("a")->pdfSha256(), std::nullopt);
        QCOMPARE(back.uploads.first().sha256, std::nullopt);
        const Json rewritten = json::parse(back.toFile());
        QVERIFY(!rewritten.contains("account_id"));
        QVERIFY(!rewritten["articles"][0].contains("sha256"));
        QVERIFY(!rewritten["articles"][0]["meta"].contains("sha256"));
        QVERIFY(!rewritten["uploads"][0].contains("sha256"));
    }

    // The saved revision counts only if the file has a collections key. With the key, even as
    // null, 42 is read as 42; without it the result is 0, as it is for a null revision.
    void annotationsRevNeedsCollections_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("rev");
        QTest::newRow("no collections key") << QByteArray(R"({"annotations_rev":42})") << qint64(0);
        QTest::newRow("collections present") << QByteArray(R"({"collections":[],"annotations_rev":42})") << qint64(42);
        QTest::newRow("collections null") << QByteArray(R"({"collections":null,"annotations_rev":42})") << qint64(42);
        QTest::newRow("rev null") << QByteArray(R"({"collections":[],"annotations_rev":null})") << qint64(0);
    }
    void annotationsRevNeedsCollections()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, rev);
        QCOMPARE(LocalLibrary::fromJson(json::parse(file)).annotationsRev, rev);
        QCOMPARE(LocalLibrary::fromFile(file).annotationsRev, rev);
    }

    // The rows are well-formed JSON, so parsing succeeds and the DecodeError comes from the shape
    // of the data.
    void decodingFailures_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("articles not a list") << QByteArray(R"({"articles":{}})");
        QTest::newRow("article not an object") << QByteArray(R"({"articles":[1]})");
        QTest::newRow("entry without meta") << QByteArray(R"({"articles":[{}]})");
        QTest::newRow("dirty key not text") << QByteArray(R"({"dirty_annotations":[1]})");
        // A revision without a collections key reads as 0, so the key is given here to make the
        // value 1.5 matter.
        QTest::newRow("rev real") << QByteArray(R"({"collections":[],"annotations_rev":1.5})");
        QTest::newRow("work without updated_at") << QByteArray(R"({"works":[{"id":"w"}]})");
        QTest::newRow("account not text") << QByteArray(R"({"account_id":7})");
        QTest::newRow("upload digest not text") << QByteArray(R"({"uploads":[{"path":"/p","filename":"p","sha256":1}]})");
    }
    void decodingFailures()
    {
        QFETCH(QByteArray, file);
        QVERIFY_THROWS_EXCEPTION(DecodeError, LocalLibrary::fromJson(json::parse(file)));
        QVERIFY_THROWS_EXCEPTION(DecodeError, LocalLibrary::fromFile(file));
    }

    // w1 comes twice: the second record supplies the name, but the key stays in its first
    // position, ahead of w2.
    void laterDuplicateReplacesEarlierInPlace()
    {
        const LocalLibrary library = LocalLibrary::fromJson(parse(R"({"works":[
            {"id":"w1","name":"first","updated_at":1},{"id":"w2","updated_at":1},
            {"id":"w1","name":"second","updated_at":2}]})"));
        QCOMPARE(library.works.keys(), QStringList({"w1", "w2"}));
        QCOMPARE(library.works.find("w1")->name, QStringLiteral("second"));
    }

    void sortedNewestFirst()
    {
        LocalLibrary library;
        library.addArticle(entry("one", 1));
        library.addArticle(entry("three", 3));
        library.addArticle(entry("two", 2));
        QCOMPARE(ids(library.sorted()), QStringList({"three", "two", "one"}));
        QCOMPARE(library.articles.keys(), QStringList({"one", "three", "two"})); // the map keeps its order
    }

    // A key is the kind, a colon and the id. Ids may hold colons themselves, so splitting stops at
    // the first one: "excerpt:a:b" gives "excerpt" and "a:b".
    void annotationKeys()
    {
        LocalLibrary library;
        library.adoptAnnotation("excerpt", parse(R"({"id":"e:1","work_id":"w","article_id":"a",
            "anchor":{"start_block":0,"start_offset":0,"end_block":0,"end_offset":1},"updated_at":5})"));
        QVERIFY(library.excerpts.contains("e:1"));
        QCOMPARE_JSON(library.annotationJson("excerpt:e:1")->at("updated_at"), Json(5));
        QVERIFY(!library.annotationJson("excerpt:missing"));
        QVERIFY(!library.annotationJson("note:e:1"));

        // Adopting a record of an unknown kind leaves the library as it was.
        const Json before = library.toJson();
        library.adoptAnnotation("note", parse(R"({"id":"n","updated_at":1})"));
        QCOMPARE_JSON(library.toJson(), before);

        QCOMPARE(splitAnnotationKey("excerpt:a:b"), std::make_pair(QStringLiteral("excerpt"), QStringLiteral("a:b")));
        QCOMPARE(annotationKey("work", "x"), QStringLiteral("work:x"));
    }

    void snapshotIsIndependent()
    {
        LocalLibrary library;
        library.addArticle(entry("a", 1));
        library.works.insert("w", Work{"w", "W", CitationStyle::apa, 1, false});
        const QByteArray before = library.toFile();
        // Articles are held by shared pointer, so copying only the pointers would let the later
        // progressDirty change show through. The snapshot needs article data of its own.
        const LibrarySnapshot snap = library.snapshot();
        (*library.articles.find("a"))->progressDirty = true;
        library.works.insert("w", Work{"w", "renamed", CitationStyle::apa, 2, false});
        QVERIFY(!snap.articles.front().progressDirty);
        QCOMPARE(snap.works.find("w")->name, QStringLiteral("W"));
        QCOMPARE(snap.toFile(), before);
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The .moc include is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLocalLibrary)
#include "tst_local_library.moc"
