/*
 * Checks how highlights, excerpts, works and collections are read from JSON and written back. The
 * tests feed small JSON texts to fromJson, or pass built values through toJson and back, and
 * compare the results. Together they fix which fields may be missing, which unknown values fall
 * back, and which gaps must throw DecodeError. The tests share no state and can run in any order.
 */
#include "data/annotations.h"

#include "test_support.h"

#include <QTest>

using namespace velmo;

namespace {
Json parse(const char *text)
{
    return json::parse(std::string_view(text));
}
} // namespace

class TestAnnotations : public QObject
{
    Q_OBJECT

private slots:
    void enumerationFallbacks()
    {
        // An unknown style is replaced rather than refused, and toJson then writes the
        // replacement: "chicago" goes in and "abnt" comes out.
        const Work w = Work::fromJson(parse(R"({"id":"w","style":"chicago","updated_at":1})"));
        QCOMPARE(w.style, CitationStyle::abnt);
        QCOMPARE_JSON(w.toJson()["style"], Json("abnt"));
        QCOMPARE(Work::fromJson(parse(R"({"id":"w","updated_at":1})")).style, CitationStyle::abnt);
        QCOMPARE(Work::fromJson(parse(R"({"id":"w","style":"ieee","updated_at":1})")).style, CitationStyle::ieee);

        const Collection c = Collection::fromJson(parse(R"({"id":"c","color":"magenta","updated_at":1})"));
        QCOMPARE(c.color, CollectionColor::teal);
        QCOMPARE_JSON(c.toJson()["color"], Json("teal"));
        QCOMPARE(CollectionColors::fromWire(QStringLiteral("purple")), CollectionColor::purple);
    }

    void highlightDefaultsAndRequirements()
    {
        // Only text, created_at and deleted are left out here, so these are the fields with
        // defaults.
        const Highlight h = Highlight::fromJson(parse(
            R"({"id":"h","article_id":"a","anchor":{"start_block":0,"start_offset":1,"end_block":2,"end_offset":3},
                "updated_at":4})"));
        QCOMPARE(h.text, QString());
        QCOMPARE(h.createdAt, 0);
        QVERIFY(!h.deleted);
        // This input lacks updated_at and the next one lacks end_offset inside the anchor; both
        // must fail instead of reading as 0.
        QVERIFY_THROWS_EXCEPTION(DecodeError, Highlight::fromJson(parse(
            R"({"id":"h","article_id":"a","anchor":{"start_block":0,"start_offset":1,"end_block":2,"end_offset":3}})")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, Highlight::fromJson(parse(
            R"({"id":"h","article_id":"a","anchor":{"start_block":0,"start_offset":1,"end_block":2},"updated_at":4})")));
    }

    void excerptSourceDefaultsToEmptyObject()
    {
        // A missing source becomes an empty object and not null, while a missing comment stays
        // absent.
        const Excerpt e = Excerpt::fromJson(parse(
            R"({"id":"e","work_id":"w","article_id":"a","anchor":{"start_block":0,"start_offset":0,"end_block":0,
                "end_offset":5},"updated_at":1})"));
        QVERIFY(e.source.get().is_object() && e.source.get().empty());
        QCOMPARE_JSON(e.toJson()["source"], Json::object());
        QVERIFY(!e.comment);
    }

    void collectionKeepsDuplicatesAndOrder()
    {
        const Collection c = Collection::fromJson(
            parse(R"({"id":"c","article_ids":["b","a","b"],"updated_at":1})"));
        QCOMPARE(c.articleIds, QStringList({"b", "a", "b"}));
        // One id of the wrong type fails the whole collection; the number is not skipped.
        QVERIFY_THROWS_EXCEPTION(DecodeError,
                                 Collection::fromJson(parse(R"({"id":"c","article_ids":["b",2],"updated_at":1})")));
    }

    void roundTrips()
    {
        const Anchor anchor{1, 2, 3, 4};
        const Highlight h{"h1", "a1", anchor, "words 😀", 10, 20, true};
        QCOMPARE(Highlight::fromJson(h.toJson()), h);

        Excerpt e{"e1", "w1", "a1", anchor, "quote", QStringLiteral("note"),
                  SharedJson(parse(R"({"title":"T","csl":{"issued":{"date-parts":[[2020]]}}})")), 5, 6, true};
        QCOMPARE(Excerpt::fromJson(e.toJson()), e);
        // An excerpt without a comment must survive the round trip too, and not come back with an
        // empty one.
        e.comment.reset();
        QCOMPARE(Excerpt::fromJson(e.toJson()), e);

        const Work w{"w1", "Thesis", CitationStyle::apa, 7, true};
        QCOMPARE(Work::fromJson(w.toJson()), w);

        const Collection c{"c1", "Reading group", CollectionColor::green, QStringLiteral("desc"), {"a", "b"}, 1, 2, true};
        QCOMPARE(Collection::fromJson(c.toJson()), c);
    }

    void encodesKeysInTableOrder()
    {
        // The comment is unset, yet its key is still expected in the output.
        const Excerpt e{"e", "w", "a", {}, "", std::nullopt, SharedJson(Json::object()), 0, 0, false};
        QCOMPARE(test::keysOf(e.toJson()), QStringList({"id", "work_id", "article_id", "anchor", "text", "comment", "source",
                                    "created_at", "updated_at", "deleted"}));
    }
};

QTEST_GUILESS_MAIN(TestAnnotations)
#include "tst_annotations.moc"
