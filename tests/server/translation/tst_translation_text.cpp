// Sentence splitting, language guessing and the alignment of a translated block, checked as
// invariants over generated and real text and through the reader's own ArticleTranslation.

#include "reading/translation.h"
#include "translation/translation_text.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace velmo;
using namespace velmo::server;

namespace {

// Cuts each half-open range [start, end) out of the text, so a test can compare sentences as
// strings. For "Reading is slow. Writing is slower." the ranges 0 to 17 and 17 to 35 give the two
// sentences, the first with its trailing space.
QStringList texts(const QString &text, const QList<TextRange> &ranges)
{
    QStringList out;
    for (const TextRange &r : ranges)
        out.append(text.mid(r.start, r.end - r.start));
    return out;
}

// A stand-in for an engine whose output differs in length from its input and holds characters
// outside the Basic Multilingual Plane and combining marks: every piece becomes "«n» " + reversed
// words + an emoji.
QStringList fakeTranslate(const QStringList &pieces)
{
    QStringList out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Only the space character separates words, and runs of it collapse, so a line break
        // inside a paragraph stays within a "word" and reaches the output.
        QStringList words = pieces[i].split(u' ', Qt::SkipEmptyParts);
        std::reverse(words.begin(), words.end());
        // The number is the piece's index within the list passed in, so it starts again at 0 on
        // each call. arg() runs on the prefix alone, which keeps a "%1" in the source words from
        // being replaced. "The cat sat." at index 1 becomes "«1» sat. cat The" plus the suffix.
        // The emoji takes two UTF-16 units at the very end, so a boundary one unit short would
        // split it.
        out.append(QStringLiteral("«%1» ").arg(i) + words.join(u' ') + QStringLiteral(" e\u0301 \U0001F600"));
    }
    return out;
}

bool isInsideSurrogatePair(const QString &text, qsizetype at)
{
    // The two ends of the text are valid cuts, and excluding them also keeps both index reads in
    // range.
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

bool isBeforeCombiningMark(const QString &text, qsizetype at)
{
    // Looks at one UTF-16 unit and counts only non-spacing marks, such as U+0301 after "e".
    // Position 0 is a valid cut even if the text begins with a mark.
    return at > 0 && at < text.size() && text[at].category() == QChar::Mark_NonSpacing;
}

// The invariants every aligned block keeps: segments in text order, inside both texts, covering
// both texts without gaps, never cutting a surrogate pair or a letter from its combining mark.
void checkAlignment(const QString &original, const AlignedBlock &block)
{
    // Two cursors hold the end of the previous segment in each text. A segment is {original start,
    // original end, translated start, translated end}, and each must begin exactly at its cursor,
    // which rules out gaps and overlaps at once.
    qsizetype originalAt = 0;
    qsizetype translatedAt = 0;
    for (const auto &s : block.segments) {
        QCOMPARE(s[0], originalAt);
        QCOMPARE(s[2], translatedAt);
        // The original side must advance on each segment, while the translated side may stay in
        // place, since a translation can be empty.
        QVERIFY2(s[1] > s[0], "an empty original sentence");
        QVERIFY(s[3] >= s[2]);
        QVERIFY(s[1] <= original.size());
        QVERIFY(s[3] <= block.text.size());
        for (const qsizetype cut : {s[0], s[1]}) {
            QVERIFY2(!isInsideSurrogatePair(original, cut), qPrintable(original));
            QVERIFY2(!isBeforeCombiningMark(original, cut), qPrintable(original));
        }
        for (const qsizetype cut : {s[2], s[3]}) {
            QVERIFY(!isInsideSurrogatePair(block.text, cut));
            QVERIFY(!isBeforeCombiningMark(block.text, cut));
        }
        originalAt = s[1];
        translatedAt = s[3];
    }
    // The loop alone would accept segments that stop early, or none at all. These two checks
    // demand that the last segment reaches the end of both texts, so a block without segments
    // passes only when both texts are empty.
    QCOMPARE(originalAt, original.size());
    QCOMPARE(translatedAt, block.text.size());
}

QString realText()
{
    QFile file(QStringLiteral("/usr/share/common-licenses/GPL-3"));
    // An unreadable file gives an empty string, which alignsRealText reports as a failure instead
    // of looping over nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Qt Test runs the private slots, and a slot with a twin ending in _data runs once for each row
// that twin adds. The remaining slots build their own input.
class TestTranslationText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In each row the expected sentences joined together give back the text exactly: white space
    // after a sentence belongs to that sentence, and leading white space to the first.
    // checkAlignment needs this to find no gaps.
    void splitsSentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sentences");
        QTest::newRow("two sentences") << QStringLiteral("Reading is slow. Writing is slower.")
                                       << QStringList{QStringLiteral("Reading is slow. "),
                                              QStringLiteral("Writing is slower.")};
        // A capital follows each abbreviation, so a rule of "full stop, space, capital" would
        // wrongly split before "Paper" and "Screens".
        QTest::newRow("e.g. and i.e.") << QStringLiteral("Some media, e.g. Paper, help. Others, i.e. Screens, do not.")
                                       << QStringList{QStringLiteral("Some media, e.g. Paper, help. "),
                                              QStringLiteral("Others, i.e. Screens, do not.")};
        QTest::newRow("figure") << QStringLiteral("See Fig. 2 for the data. It is clear.")
                                << QStringList{
                                       QStringLiteral("See Fig. 2 for the data. "), QStringLiteral("It is clear.")};
        QTest::newRow("et al.") << QStringLiteral("As Silva et al. Showed, it works. Yes.")
                                << QStringList{
                                       QStringLiteral("As Silva et al. Showed, it works. "), QStringLiteral("Yes.")};
        QTest::newRow("decimal") << QStringLiteral("The mean was 3.14 seconds. Fine.")
                                 << QStringList{QStringLiteral("The mean was 3.14 seconds. "), QStringLiteral("Fine.")};
        QTest::newRow("initial") << QStringLiteral("Written by J. Smith in Oxford. Then read.")
                                 << QStringList{QStringLiteral("Written by J. Smith in Oxford. "),
                                        QStringLiteral("Then read.")};
        // The last sentence has no end mark and must still come out, or the tail of a block would
        // be lost.
        QTest::newRow("question and exclamation")
            << QStringLiteral("Why read? Because! Done")
            << QStringList{QStringLiteral("Why read? "), QStringLiteral("Because! "), QStringLiteral("Done")};
        QTest::newRow("leading white space")
            << QStringLiteral("  Hello there.") << QStringList{QStringLiteral("  Hello there.")};
        // Empty text gives no ranges at all, not one empty range, in line with the ban on empty
        // original sentences in checkAlignment.
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void splitsSentences()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sentences);
        QCOMPARE(texts(text, splitSentences(text)), sentences);
    }

    // An empty expected language means that no guess is made, because the test turns a missing
    // result into an empty string. The last two rows cover that case: two words are too little
    // evidence, and digits are none.
    void guessesLanguage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral(
            "The results of this study show that the readers were faster on paper than on screens.")
                            << QStringLiteral("en");
        QTest::newRow("pt") << QStringLiteral(
            "Os resultados deste estudo mostram que os leitores foram mais rápidos no papel do que na tela.")
                            << QStringLiteral("pt");
        QTest::newRow("es") << QStringLiteral("Los resultados de este estudio muestran que los lectores fueron más "
                                              "rápidos en el papel que en la pantalla.")
                            << QStringLiteral("es");
        QTest::newRow("fr") << QStringLiteral("Les résultats de cette étude montrent que les lecteurs sont plus "
                                              "rapides sur le papier que sur les écrans.")
                            << QStringLiteral("fr");
        QTest::newRow("de") << QStringLiteral("Die Ergebnisse der Studie zeigen, dass die Leser auf Papier schneller "
                                              "sind als auf dem Bildschirm und das ist nicht neu.")
                            << QStringLiteral("de");
        QTest::newRow("too short") << QStringLiteral("Reading time") << QString();
        QTest::newRow("numbers only") << QStringLiteral("1 2 3 4 5 6 7 8 9") << QString();
    }
    void guessesLanguage()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QCOMPARE(detectLanguage(text).value_or(QString()), language);
    }

    // Generated blocks: random sentences with abbreviations, numbers, emoji, combining marks and odd
    // white space, aligned with a translation of another length.
    void alignsGeneratedText()
    {
        const QStringList parts = {QStringLiteral("Reading"), QStringLiteral("e.g."), QStringLiteral("Fig. 3"),
            QStringLiteral("et al."), QStringLiteral("3.5"), QStringLiteral("\U0001F4D6"), QStringLiteral("cafe\u0301"),
            QStringLiteral("na\u0303o"), QStringLiteral("\U0001D400x"), QStringLiteral("(2020)"),
            QStringLiteral("text"), QStringLiteral("screens")};
        // Only the first four endings carry a sentence mark, so the last two join words into
        // longer sentences. All six end in white space, so the last segment has to take in
        // trailing white space too.
        const QStringList ends = {QStringLiteral(". "), QStringLiteral("? "), QStringLiteral("!  "),
            QStringLiteral(".\n"), QStringLiteral(" "), QStringLiteral(", ")};
        // The fixed seed gives the same texts on each run, so a failing round can be repeated.
        QRandomGenerator random(18);
        for (int round = 0; round < 300; ++round) {
            QString text;
            // The upper bound is exclusive: a text has 1 to 39 words and is never empty.
            const int words = int(random.bounded(1, 40));
            for (int w = 0; w < words; ++w) {
                text += parts[random.bounded(int(parts.size()))];
                text += ends[random.bounded(int(ends.size()))];
            }
            const BlockSentences block = sentencesOf(text);
            const AlignedBlock aligned = assembleBlock(block, fakeTranslate(block.pieces()));
            checkAlignment(text, aligned);
            // A failed check inside checkAlignment returns only from that helper, not from this
            // slot. Without this test the loop would go on and bury the first failing text under
            // later ones.
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << "text:" << text;
                return;
            }
        }
    }

    void alignsRealText()
    {
        const QString text = realText();
        QVERIFY2(!text.isEmpty(), "the GPL text of base-files is missing");
        // Each paragraph is one block, as the converter makes them.
        int sentences = 0;
        // A single line break stays inside its paragraph, so sentences that run over several lines
        // are covered as well.
        for (const QString &paragraph : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
            const BlockSentences block = sentencesOf(paragraph);
            sentences += int(block.sentences.size());
            checkAlignment(paragraph, assembleBlock(block, fakeTranslate(block.pieces())));
            if (QTest::currentTestFailed())
                return;
        }
        // Keeps the test from passing on little input: a truncated file, or a splitter that
        // returns whole paragraphs, would satisfy the alignment checks but yield fewer sentences.
        QVERIFY(sentences > 300);
        QCOMPARE(detectLanguage(text).value_or(QString()), QStringLiteral("en"));
    }

    // Pieces without letters are not sent, and the white space between sentences is kept.
    void keepsWhatNeedsNoTranslation()
    {
        // "(1) 12.5%. " holds no letters, so it is absent from the pieces and is copied as it
        // stands. The pieces come without surrounding white space, and assembleBlock puts back the
        // two spaces after "sat.".
        const QString text = QStringLiteral("(1) 12.5%. The cat sat.  The dog ran.");
        const BlockSentences block = sentencesOf(text);
        QCOMPARE(block.pieces(), (QStringList{QStringLiteral("The cat sat."), QStringLiteral("The dog ran.")}));
        const AlignedBlock aligned
            = assembleBlock(block, {QStringLiteral("O gato sentou."), QStringLiteral("O cão correu.")});
        QCOMPARE(aligned.text, QStringLiteral("(1) 12.5%. O gato sentou.  O cão correu."));
        checkAlignment(text, aligned);
        // The block has two pieces, so one answer and three answers are both refused. Answers are
        // matched by position, and a wrong count would pair sentences with the wrong translations.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)assembleBlock(block, {QStringLiteral("one")}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            (void)assembleBlock(block, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    }

    // The file as the reader reads it: media and empty blocks keep the original, offsets map inside the
    // matching sentence both ways.
    void fileReadsInTheReader()
    {
        ArticleContent content;
        content.title = QStringLiteral("Reading on screens");
        const QStringList blockTexts = {QStringLiteral("Introduction"), QStringLiteral("We read. Then we write a lot."),
            QString(), QStringLiteral("42")};
        for (int i = 0; i < 5; ++i) {
            Block b;
            b.index = i;
            b.type = i == 2 ? QStringLiteral("figure") : QStringLiteral("paragraph");
            // The figure at index 2 takes no text, so later blocks read one entry back: block 3
            // gets the empty string and block 4 gets "42".
            if (i != 2)
                b.text = i < 2 ? blockTexts[i] : blockTexts[i - 1];
            content.blocks.append(b);
        }
        const PreparedArticle prepared = prepareArticle(content);
        // One answer list for each batch, in batch order, because translationJson matches them by
        // position.
        QList<QStringList> answers;
        for (const QStringList &batch : prepared.batches())
            answers.append(fakeTranslate(batch));
        const ArticleTranslation translation = ArticleTranslation::fromJson(translationJson(prepared, answers, 77));
        QCOMPARE(translation.convertedAt, std::optional<qint64>(77));
        QVERIFY(translation.title && translation.title->contains(QStringLiteral("screens")));
        // There is one entry for each block, translated or not, so a block index is valid in both
        // lists. A block without a translation holds no value, and apply() then keeps its original
        // text.
        QCOMPARE(translation.texts.size(), content.blocks.size());
        QVERIFY(translation.texts[0].has_value());
        QVERIFY(!translation.texts[2].has_value()); // the figure
        QVERIFY(!translation.texts[4].has_value()); // only a number
        const ArticleContent shown = translation.apply(content);
        QCOMPARE(shown.blocks[4].text, content.blocks[4].text);

        // "Then" starts the second sentence of block 1: it maps to the start of that sentence's
        // translation and back.
        const qint64 then = content.blocks[1].textOrEmpty().indexOf(QStringLiteral("Then"));
        const AlignedSentence second = translation.sentences[1][1];
        QCOMPARE(translation.toTranslatedOffset(1, then), second.translatedStart);
        QCOMPARE(translation.toOriginalOffset(1, second.translatedStart), then);
        QVERIFY(shown.blocks[1].textOrEmpty().mid(second.translatedStart).startsWith(QStringLiteral("«1»")));
        // Dropping the first batch leaves one answer list too few, which must throw instead of
        // writing a shifted translation.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)translationJson(prepared, answers.mid(1), 77));
    }
};

// Creates only a core application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestTranslationText)
#include "tst_translation_text.moc"
