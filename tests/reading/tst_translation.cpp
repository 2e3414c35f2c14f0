/*
 * Checks how a translation file is read, how its texts are laid over an article, and how positions
 * move between the original and the translated text. Two fixtures feed the position tests:
 * aligned() holds six blocks of edge-case sentence pairs for convert() and sentenceAt(), while
 * cats() pairs two real sentences so that anchors can also snap to word edges. The anchor tests
 * combine the rules that the offset, sentence and snapping tests pin down one at a time, so when
 * several fail together, start with those.
 */
#include "reading/translation.h"

#include "reading_fixtures.h"

#include <QTest>

using namespace velmo;
using velmo::test::contentOf;
using Direction = ArticleTranslation::Direction;

// Direction passes through a QVariant between addColumn() and QFETCH(), so it is declared as a
// metatype; the macro has to stand at global scope.
Q_DECLARE_METATYPE(velmo::ArticleTranslation::Direction)

namespace {

// Block 0: one long sentence; block 1: two sentences with a gap at original 10; block 2: no
// alignment; block 3: an empty original sentence; block 4: halves to round; block 5: the
// extremes of the integer range.
ArticleTranslation aligned()
{
    // A segment reads original start, original end, translated start, translated end. Block 5 is
    // 2^64 - 1 units long, more than a signed 64-bit difference can hold.
    return ArticleTranslation::parse(R"({"title": null, "converted_at": 7, "blocks": [
        {"text": null, "sentences": [[0, 100, 0, 120]]},
        {"text": null, "sentences": [[0, 10, 0, 12], [11, 30, 13, 40]]},
        {"text": null, "sentences": []},
        {"text": null, "sentences": [[5, 5, 7, 9]]},
        {"text": null, "sentences": [[0, 4, 0, 2]]},
        {"text": null, "sentences": [[-9223372036854775808, 9223372036854775807, -9223372036854775808, 9223372036854775807]]}
    ]})");
}

// "The cat sat. " / "O gato sentou. " and "It was happy." / "Ele estava feliz.", sentences aligned;
// the first original sentence carries its trailing space.
const QString original = QStringLiteral("The cat sat. It was happy.");
// With its space the first sentence takes 15 units here against 13 in the original; cats() and the
// expected anchors rely on these lengths, so a changed word means recounting them.
const QString translatedText = QStringLiteral("O gato sentou. Ele estava feliz.");

ArticleTranslation cats()
{
    ArticleTranslation translation;
    translation.texts = {translatedText};
    // The sentences touch at 13 in the original and 15 in the translation. A range start at 13
    // belongs to the second sentence, a range end at 13 to the first.
    translation.sentences = {{{0, 13, 0, 15}, {13, 26, 15, 32}}};
    return translation;
}

QString describeAnchor(const Anchor &a)
{
    return velmo::test::describe(a);
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void readsTranslationFile();
    void rejectsWrongShape_data();
    void rejectsWrongShape();
    void appliesTranslatedTexts();
    void convertsOffsets_data();
    void convertsOffsets();
    void snapsToWords_data();
    void snapsToWords();
    void findsSentence();
    void mapsAnchorToTranslation();
    void mapsAnchorToOriginal_data();
    void mapsAnchorToOriginal();
};

void TestTranslation::readsTranslationFile()
{
    const ArticleTranslation t = ArticleTranslation::parse(R"({"title": "Título", "converted_at": 1700000000123,
        "model": "x", "blocks": [
        {"text": "Olá \uD83D\uDE00", "sentences": [[0, 5, 0, 6]], "extra": true},
        {"text": null, "sentences": []},
        {"sentences": [[1, 2, 3, 4], [5, 6, 7, 8]]}
    ]})");
    QCOMPARE(t.title, QStringLiteral("Título"));
    QCOMPARE(t.convertedAt, 1700000000123);
    // A missing text reads the same as a null one: no translation for that block.
    QCOMPARE(t.texts, (QList<std::optional<QString>>{QStringLiteral("Olá \U0001F600"), std::nullopt, std::nullopt}));
    QCOMPARE(t.sentences.size(), 3);
    QCOMPARE(t.sentences[0], (QList<AlignedSentence>{{0, 5, 0, 6}}));
    QVERIFY(t.sentences[1].isEmpty());
    QCOMPARE(t.sentences[2], (QList<AlignedSentence>{{1, 2, 3, 4}, {5, 6, 7, 8}}));

    QVERIFY(t.matchesConversion(1700000000123));
    QVERIFY(!t.matchesConversion(1700000000124));
    QVERIFY(!t.matchesConversion(std::nullopt));

    const ArticleTranslation minimal = ArticleTranslation::parse(R"({"blocks": []})");
    QVERIFY(!minimal.title && !minimal.convertedAt && minimal.texts.isEmpty());
}

void TestTranslation::rejectsWrongShape_data()
{
    // The first row is not complete JSON; the others are valid JSON of the wrong shape. Title,
    // text and converted_at may be absent, but a value of the wrong type must fail, not pass as
    // absent.
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("malformed JSON") << QByteArray(R"({"blocks": [)");
    QTest::newRow("not an object") << QByteArray(R"([{"blocks": []}])");
    QTest::newRow("no blocks") << QByteArray(R"({"title": "x"})");
    QTest::newRow("blocks null") << QByteArray(R"({"blocks": null})");
    QTest::newRow("blocks object") << QByteArray(R"({"blocks": {"text": "a", "sentences": []}})");
    QTest::newRow("title number") << QByteArray(R"({"title": 1, "blocks": []})");
    QTest::newRow("converted_at text") << QByteArray(R"({"converted_at": "7", "blocks": []})");
    QTest::newRow("converted_at real") << QByteArray(R"({"converted_at": 7.5, "blocks": []})");
    QTest::newRow("entry not an object") << QByteArray(R"({"blocks": ["a"]})");
    QTest::newRow("entry without sentences") << QByteArray(R"({"blocks": [{"text": "a"}]})");
    QTest::newRow("sentences null") << QByteArray(R"({"blocks": [{"text": "a", "sentences": null}]})");
    QTest::newRow("sentences flat") << QByteArray(R"({"blocks": [{"sentences": [0, 1, 0, 1]}]})");
    QTest::newRow("segment of three") << QByteArray(R"({"blocks": [{"sentences": [[0, 1, 0]]}]})");
    QTest::newRow("segment of five") << QByteArray(R"({"blocks": [{"sentences": [[0, 1, 0, 1, 9]]}]})");
    // Being whole is not enough: 1.0 equals 1, yet it is written as a real and must be refused.
    QTest::newRow("segment with a real") << QByteArray(R"({"blocks": [{"sentences": [[0, 1.0, 0, 1]]}]})");
    QTest::newRow("segment with a text") << QByteArray(R"({"blocks": [{"sentences": [[0, "1", 0, 1]]}]})");
    QTest::newRow("text number") << QByteArray(R"({"blocks": [{"text": 3, "sentences": []}]})");
}

void TestTranslation::rejectsWrongShape()
{
    QFETCH(QByteArray, file);
    QVERIFY_THROWS_EXCEPTION(DecodeError, (void)ArticleTranslation::parse(file));
}

void TestTranslation::appliesTranslatedTexts()
{
    ArticleContent content = contentOf({QStringLiteral("Hello"), QStringLiteral("Figure 1"), QStringLiteral("kept"),
        QStringLiteral("beyond the file")});
    content.title = QStringLiteral("Original title");
    content.blocks[1].type = QStringLiteral("figure");
    content.blocks[1].image = QStringLiteral("f1.png");
    content.blocks[1].page = 3;

    ArticleTranslation translation;
    translation.texts = {QStringLiteral("Olá"), QStringLiteral("Figura 1"), std::nullopt};
    translation.sentences = {{}, {}, {}};

    const ArticleContent translated = translation.apply(content);
    QCOMPARE(translated.title, QStringLiteral("Original title"));
    // "Olá" has 3 units and "Hello" 5, so weights recomputed from the translated text would change
    // both this total and the block's own weight.
    QCOMPARE(translated.totalWeight, content.totalWeight);
    QCOMPARE(translated.blocks.size(), 4);
    QCOMPARE(translated.blocks[0].text, QStringLiteral("Olá"));
    QCOMPARE(translated.blocks[0].weight, 5); // the original weight stays
    Block figure = content.blocks[1];
    figure.text = QStringLiteral("Figura 1");
    QCOMPARE(translated.blocks[1], figure);
    QCOMPARE(translated.blocks[2], content.blocks[2]); // null entry keeps the original
    QCOMPARE(translated.blocks[3], content.blocks[3]); // beyond the entries

    translation.title = QStringLiteral("Título traduzido");
    QCOMPARE(translation.apply(content).title, QStringLiteral("Título traduzido"));

    // Entries are looked up by the block's own number, never out of range.
    content.blocks[3].index = -1;
    // Looked up by position, block 2 would find the null entry and keep its text; getting "Olá"
    // proves that its index picks entry 0. Index -1 has no entry, so that block keeps its text.
    content.blocks[2].index = 0;
    const ArticleContent renumbered = translation.apply(content);
    QCOMPARE(renumbered.blocks[2].text, QStringLiteral("Olá"));
    QCOMPARE(renumbered.blocks[3].text, QStringLiteral("beyond the file"));
}

void TestTranslation::convertsOffsets_data()
{
    QTest::addColumn<qint64>("block");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("isEnd");
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<qint64>("expected");
    // A start belongs to the sentence that begins at or before it and ends after it; an end may
    // equal the sentence's end but not its start. The offset is then scaled by the two lengths and
    // kept within the sentence: in block 0, 50 of 100 becomes 60 of 120.
    const auto toT = Direction::toTranslation;
    const auto toO = Direction::toOriginal;
    QTest::newRow("proportional to the translation") << qint64(0) << qint64(50) << false << toT << qint64(60);
    QTest::newRow("and back") << qint64(0) << qint64(60) << false << toO << qint64(50);
    // Original 10 is in neither [0, 10) nor [11, 30), so the last sentence is used and 10 is
    // raised to its start, giving 13. As an end, the same 10 closes the first sentence and gives
    // 12.
    QTest::newRow("start in a gap falls back to the last segment")
        << qint64(1) << qint64(10) << false << toT << qint64(13);
    QTest::newRow("end closes the first segment") << qint64(1) << qint64(10) << true << toT << qint64(12);
    QTest::newRow("start at a segment start") << qint64(1) << qint64(11) << false << toT << qint64(13);
    QTest::newRow("end at zero falls back to the first") << qint64(1) << qint64(0) << true << toT << qint64(0);
    QTest::newRow("past the last segment is clamped") << qint64(1) << qint64(99) << false << toT << qint64(40);
    // The first sentence has to be chosen here: the last one would give 13 instead of 0.
    QTest::newRow("before the first segment is clamped") << qint64(1) << qint64(-5) << false << toT << qint64(0);
    QTest::newRow("to the original, second sentence") << qint64(1) << qint64(13) << false << toO << qint64(11);
    // The original side has no length to divide by, so the result is the translated start, 7.
    QTest::newRow("empty original sentence") << qint64(3) << qint64(5) << false << toT << qint64(7);
    QTest::newRow("half rounds up") << qint64(4) << qint64(1) << false << toT << qint64(1);
    QTest::newRow("one and a half rounds up") << qint64(4) << qint64(3) << false << toT << qint64(2);
    QTest::newRow("block without alignment") << qint64(2) << qint64(17) << false << toT << qint64(17);
    QTest::newRow("block beyond the file") << qint64(9) << qint64(17) << true << toO << qint64(17);
    QTest::newRow("extreme segment values do not overflow") << qint64(5) << qint64(0) << false << toT << qint64(0);
    QTest::newRow("negative block") << qint64(-1) << qint64(17) << false << toO << qint64(17);
}

void TestTranslation::convertsOffsets()
{
    QFETCH(qint64, block);
    QFETCH(qint64, offset);
    QFETCH(bool, isEnd);
    QFETCH(Direction, direction);
    QFETCH(qint64, expected);
    const ArticleTranslation t = aligned();
    QCOMPARE(t.convert(block, offset, isEnd, direction), expected);
    // The shorthands take no isEnd and must agree with convert() for a start, so end rows skip
    // them.
    if (!isEnd) {
        const qint64 viaShorthand = direction == Direction::toTranslation ? t.toTranslatedOffset(block, offset)
                                                                          : t.toOriginalOffset(block, offset);
        QCOMPARE(viaShorthand, expected);
    }
}

void TestTranslation::snapsToWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // "the" runs from 0 to 3 and "translation" from 4 to 15. Between words a start moves forward
    // and an end moves back, so offset 3 gives start 4 and end 3. The start can therefore pass the
    // end, which the anchor tests cover.
    const QString the = QStringLiteral("the translation");
    QTest::newRow("inside a word") << the << qint64(5) << qint64(4) << qint64(15);
    QTest::newRow("word boundary: start of the word") << the << qint64(4) << qint64(4) << qint64(3);
    QTest::newRow("on a space") << the << qint64(3) << qint64(4) << qint64(3);
    QTest::newRow("text start") << the << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("text end") << the << qint64(15) << qint64(15) << qint64(15);
    QTest::newRow("negative") << the << qint64(-3) << qint64(0) << qint64(0);
    QTest::newRow("past the end") << the << qint64(40) << qint64(15) << qint64(15);
    QTest::newRow("empty text") << QString() << qint64(3) << qint64(0) << qint64(0);
    QTest::newRow("hyphenated word") << QStringLiteral("a well-known fact") << qint64(7) << qint64(2) << qint64(12);
    QTest::newRow("digits") << QStringLiteral("page 12345 here") << qint64(7) << qint64(5) << qint64(10);
    QTest::newRow("accented letters") << QStringLiteral("ação rápida") << qint64(2) << qint64(0) << qint64(4);
    QTest::newRow("punctuation stops") << QStringLiteral("(word).") << qint64(3) << qint64(1) << qint64(5);
    QTest::newRow("several spaces") << QStringLiteral("a \t  b") << qint64(2) << qint64(5) << qint64(1);
    // The emoji takes units 1 and 2, so offset 2 would split it; the start goes back to 1 and the
    // end on to 3, without taking in the letters beside it.
    QTest::newRow("inside a surrogate pair") << QStringLiteral("a\U0001F600b") << qint64(2) << qint64(1) << qint64(3);
    // The accent at 4 belongs to the e before it, so the word runs from 0 to 5.
    QTest::newRow("before a combining accent")
        << QStringLiteral("cafe\u0301 au") << qint64(4) << qint64(0) << qint64(5);
}

void TestTranslation::snapsToWords()
{
    QFETCH(QString, text);
    QFETCH(qint64, offset);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QCOMPARE(snapStart(text, offset), start);
    QCOMPARE(snapEnd(text, offset), end);
}

void TestTranslation::findsSentence()
{
    const ArticleTranslation t = aligned();
    QCOMPARE(t.sentenceAt(1, 5, false), (AlignedSentence{0, 10, 0, 12}));
    QCOMPARE(t.sentenceAt(1, 10, true), (AlignedSentence{0, 10, 0, 12}));
    QCOMPARE(t.sentenceAt(1, 10, false), (AlignedSentence{11, 30, 13, 40})); // in the gap: the last one
    QCOMPARE(t.sentenceAt(1, 0, true), (AlignedSentence{0, 10, 0, 12}));
    QVERIFY(!t.sentenceAt(2, 0, false));
    QVERIFY(!t.sentenceAt(6, 0, false));
}

void TestTranslation::mapsAnchorToTranslation()
{
    // In the first check, 4 becomes 4 * 15 / 13 = 4.6, rounded to 5, and 7 becomes 8.1, rounded to
    // 8. Offset 5 lies in "gato" (2 to 6) and 8 in "sentou" (7 to 13), hence 2 and 13.
    const ArticleTranslation t = cats();
    // "cat" lands inside "gato" and "sentou", widened to whole words.
    QCOMPARE(describeAnchor(t.toTranslated({0, 4, 0, 7})), "0:2-0:13");
    // Whole original sentence to whole translated sentence.
    QCOMPARE(describeAnchor(t.toTranslated({0, 13, 0, 26})), "0:15-0:32");
    // A start and end that cross after conversion give an empty anchor, not a reversed one.
    QCOMPARE(describeAnchor(t.toTranslated({0, 13, 0, 13})), "0:15-0:15");
    // Blocks without a translated text keep their converted offsets unsnapped.
    ArticleTranslation untranslated = t;
    untranslated.texts = {std::nullopt};
    QCOMPARE(describeAnchor(untranslated.toTranslated({0, 4, 0, 7})), "0:5-0:8");
    // A block outside the file passes through.
    QCOMPARE(describeAnchor(t.toTranslated({3, 4, 5, 7})), "3:4-5:7");
}

void TestTranslation::mapsAnchorToOriginal_data()
{
    QTest::addColumn<Anchor>("translated");
    QTest::addColumn<bool>("wholeSentences");
    QTest::addColumn<QString>("expected");
    // Translated 2 becomes 1.7, rounded to 2, inside "The", and moves to 0; 13 becomes 11.3,
    // rounded to 11, the end of "sat".
    QTest::newRow("two words widened to words") << Anchor{0, 2, 0, 13} << false << "0:0-0:11";
    QTest::newRow("two words become the whole sentence") << Anchor{0, 2, 0, 13} << true << "0:0-0:12";
    QTest::newRow("a word of the second sentence") << Anchor{0, 19, 0, 25} << true << "0:13-0:26";
    QTest::newRow("spanning both sentences") << Anchor{0, 4, 0, 20} << true << "0:0-0:26";
    // Both sides become 12. The start moves over the space to 13 while the end stays at 12 after
    // the full stop, so the end is raised to the start.
    QTest::newRow("crossing gives an empty anchor") << Anchor{0, 14, 0, 14} << false << "0:13-0:13";
    // The content has one block, so block 4 has no text and snapping brings both offsets to 0.
    // With whole sentences and no alignment, as in the next row, they stay as given.
    QTest::newRow("block beyond the content") << Anchor{4, 3, 4, 6} << false << "4:0-4:0";
    QTest::newRow("whole sentences without alignment") << Anchor{4, 3, 4, 6} << true << "4:3-4:6";
}

void TestTranslation::mapsAnchorToOriginal()
{
    QFETCH(Anchor, translated);
    QFETCH(bool, wholeSentences);
    QFETCH(QString, expected);
    const ArticleContent content = contentOf({original});
    QCOMPARE(describeAnchor(cats().toOriginal(translated, content, wholeSentences)), expected);
}

// Runs without a display. The moc file is included below because the Q_OBJECT class is declared in
// a .cpp.
QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
