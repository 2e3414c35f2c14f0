/*
 * Tests how the library's records convert between JSON and typed values, and the small rules built
 * on them, such as which title or reading state to show. Article cases start from a minimal record
 * and often merge a patch into it, so a result can be traced to one change. Decoding refuses
 * members of the wrong type, yet unknown words for a reading or translation state are tolerated.
 * The last cases cover local values kept beside an article's own data.
 */
#include "data/models.h"

#include "test_support.h"

#include <QTest>

using namespace velmo;

namespace {

Json parse(const char *text)
{
    return json::parse(std::string_view(text));
}

// These four members are enough for an article to decode. The text is parsed anew on each call, so
// a patch merged in one test cannot reach another.
Json minimalArticle()
{
    return parse(R"({"id":"a1","filename":"paper.pdf","status":"ready","created_at":5})");
}

} // namespace

class TestModels : public QObject
{
    Q_OBJECT

private slots:
    void articleDefaults()
    {
        const Article a = Article::fromJson(minimalArticle());
        QCOMPARE(a.id, QStringLiteral("a1"));
        QCOMPARE(a.status, ArticleStatus::ready);
        // Without the flag in the input, the citation data counts as incomplete.
        QVERIFY(a.cslIncomplete);
        QCOMPARE(a.translation.status, QStringLiteral("none"));
        QVERIFY(a.topics.isEmpty());
        QVERIFY(!a.title && !a.convertedAt && !a.progress && !a.readingState && a.csl.isNull());
    }

    void articleEncodesKeysInOrder()
    {
        const Json encoded = Article::fromJson(minimalArticle()).toJson();
        // All sixteen keys are written although the input had four. Absent values appear as null,
        // so the shape does not depend on what is known.
        QCOMPARE(test::keysOf(encoded), QStringList({"id", "filename", "title", "status", "error", "created_at", "converted_at",
                                    "progress", "publisher", "journal", "topics", "cover_at", "reading_state",
                                    "csl", "csl_incomplete", "translation"}));
        QVERIFY(encoded["translation"].is_object());
        QVERIFY(encoded["title"].is_null());
    }

    void articleRejectsWrongShapes_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::newRow("unknown status") << QByteArray(R"({"status":"done"})");
        QTest::newRow("missing id") << QByteArray(R"({"id":null})"); // a null patch removes the key
        // The value is whole, but a time must be a JSON integer; 3.0 is not converted.
        QTest::newRow("real created_at") << QByteArray(R"({"created_at":3.0})");
        QTest::newRow("text created_at") << QByteArray(R"({"created_at":"5"})");
        QTest::newRow("topic not text") << QByteArray(R"({"topics":["a",1]})");
        QTest::newRow("topics not list") << QByteArray(R"({"topics":"a"})");
        QTest::newRow("csl not object") << QByteArray(R"({"csl":[1]})");
        QTest::newRow("csl_incomplete text") << QByteArray(R"({"csl_incomplete":"yes"})");
        QTest::newRow("title number") << QByteArray(R"({"title":7})");
        // The fault lies in a nested record, yet the whole article is refused and not just its
        // progress.
        QTest::newRow("progress without updated_at")
            << QByteArray(R"({"progress":{"block_index":1,"char_offset":0,"percent":0.5}})");
        QTest::newRow("reading mark without updated_at") << QByteArray(R"({"reading_state":{"state":"read"}})");
    }
    void articleRejectsWrongShapes()
    {
        QFETCH(QByteArray, patch);
        Json json = minimalArticle();
        // A merge patch replaces the members it names and leaves the others alone, so the article
        // differs from a valid one only by the fault in the row.
        json.merge_patch(json::parse(patch));
        QVERIFY_THROWS_EXCEPTION(DecodeError, Article::fromJson(json));
    }

    void readingMarkRules()
    {
        // An unknown reading state falls back to not started, whereas an unknown article status is
        // an error.
        const ReadingMark unknown = ReadingMark::fromJson(parse(R"({"state":"skimmed","updated_at":3})"));
        QCOMPARE(unknown.state, ReadingState::notStarted);
        QVERIFY(!unknown.autoSet);

        const ReadingMark manual{ReadingState::reading, 9, false};
        Json encoded = manual.toJson();
        // The auto flag is written only when it is true. Its absence reads back as false, so a
        // manual mark survives with two members.
        QCOMPARE(encoded.size(), size_t(2));
        QVERIFY(encoded.contains("state") && encoded.contains("updated_at"));

        const ReadingMark automatic{ReadingState::read, 9, true};
        QCOMPARE_JSON(automatic.toJson()["auto"], Json(true));
        QCOMPARE(ReadingMark::fromJson(automatic.toJson()), automatic);
    }

    void readingStateWire()
    {
        // Runs over the full list of states, so a state that lacks a wire name of its own fails
        // here.
        for (ReadingState s : ReadingStates::all)
            QCOMPARE(ReadingStates::fromWire(ReadingStates::wire(s)), s);
        QCOMPARE(ReadingStates::wire(ReadingState::notStarted), QStringLiteral("not_started"));
        QCOMPARE(ReadingStates::fromWire(std::nullopt), ReadingState::notStarted);
        // Names match by exact case: "READ" is unknown and so becomes not started.
        QCOMPARE(ReadingStates::fromWire(QStringLiteral("READ")), ReadingState::notStarted);
    }

    void progressPercentAcceptsIntegers()
    {
        // The percentage may arrive as the integer 1, unlike times, which must match their kind.
        // It is stored as 1.0 and written back as a real.
        const Progress p = Progress::fromJson(parse(R"({"block_index":2,"char_offset":4,"percent":1,"updated_at":7})"));
        QCOMPARE(p.percent, 1.0);
        QVERIFY(p.toJson()["percent"].is_number_float());
    }

    void displayTitle_data()
    {
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("expected");
        // A title made only of spaces counts as missing, so the filename is used. The ending is
        // matched in any letter case, while the rest of the name keeps its own.
        QTest::newRow("blank title, mixed-case ending") << QVariant("   ") << "Deep_Learning.Pdf" << "Deep_Learning";
        QTest::newRow("no title, capitals") << QVariant() << "NOTES.PDF" << "NOTES";
        QTest::newRow("no ending") << QVariant() << "notes.txt" << "notes.txt";
        // One ending is removed, not every one: "a.pdf.pdf" becomes "a.pdf".
        QTest::newRow("only the last ending") << QVariant() << "a.pdf.pdf" << "a.pdf";
        QTest::newRow("title kept untrimmed") << QVariant(" Title ") << "x.pdf" << " Title ";
    }
    void displayTitle()
    {
        QFETCH(QVariant, title);
        QFETCH(QString, filename);
        QFETCH(QString, expected);
        Article a;
        a.filename = filename;
        // An invalid QVariant means no title at all, which is a different state from a title that
        // is blank.
        if (title.isValid())
            a.title = title.toString();
        QCOMPARE(a.displayTitle(), expected);
    }

    void translationInfo()
    {
        TranslationInfo t = TranslationInfo::fromJson(parse(R"({"status":"paused"})"));
        QCOMPARE(t.status, QStringLiteral("paused")); // unknown statuses are kept
        QVERIFY(!t.isReady() && !t.isWorking());
        t.status = QStringLiteral("translating");
        QVERIFY(t.isWorking());
        QCOMPARE(TranslationInfo::fromJson(parse("{}")).status, QStringLiteral("none"));
    }

    void localArticleRoundTrip()
    {
        Json full = minimalArticle();
        // Merges in values that a careless round trip would damage: a repeated topic, an accented
        // letter, a whole-valued real inside opaque data, and a cover time too large for 32 bits.
        full.merge_patch(parse(R"({"title":"Café","topics":["IA","IA"],"csl":{"title":"T","author":[{"family":"S"}],
            "x":3.0},"reading_state":{"state":"want","updated_at":1,"auto":true},"translation":{"status":"ready",
            "translated_at":99},"cover_at":12345678901234})"));
        LocalArticle entry(Article::fromJson(full));
        QCOMPARE(LocalArticle::fromJson(entry.toJson()), entry); // none values survive

        entry.progress = Progress{3, 14, 0.25, 100};
        entry.progressDirty = true;
        entry.mark = ReadingMark{ReadingState::read, 200, false};
        entry.markDirty = true;
        // The three download times differ, so swapping two of them while encoding or decoding
        // would be noticed.
        entry.downloadedConvertedAt = 1;
        entry.downloadedCoverAt = 2;
        entry.downloadedTranslatedAt = 3;
        const LocalArticle back = LocalArticle::fromJson(entry.toJson());
        QCOMPARE(back, entry);
        QVERIFY(back.meta.csl.get()["x"].is_number_float()); // 3.0 stays a real inside opaque members
    }

    void currentState()
    {
        LocalArticle entry(Article::fromJson(minimalArticle()));
        QCOMPARE(entry.currentState(), ReadingState::notStarted);
        entry.meta.readingState = ReadingMark{ReadingState::want, 1, false};
        QCOMPARE(entry.currentState(), ReadingState::want);
        // Even a local mark of not started hides the article's "want". Its presence is enough, so
        // a reader can take an article back to the start.
        entry.mark = ReadingMark{ReadingState::notStarted, 2, false};
        QCOMPARE(entry.currentState(), ReadingState::notStarted); // the local mark wins
    }

    void pendingUpload()
    {
        const PendingUpload u{QStringLiteral("/x/1-2.pdf"), QStringLiteral("a.pdf"), std::nullopt};
        const Json encoded = u.toJson();
        // A missing error is written as an explicit null, so the key is present in both cases.
        QVERIFY(encoded.contains("error") && encoded["error"].is_null());
        QCOMPARE(PendingUpload::fromJson(encoded), u);
        // A path alone is not a valid upload record, and decoding throws instead of filling in the
        // rest.
        QVERIFY_THROWS_EXCEPTION(DecodeError, PendingUpload::fromJson(parse(R"({"path":"p"})")));
    }
};

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
