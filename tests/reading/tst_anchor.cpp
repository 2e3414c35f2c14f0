/*
 * Checks how a text selection becomes a position in an article and how that position is read back.
 * Selections lose list bullets and surplus white space before they are searched for near a hinted
 * block, and a stored position is either kept or searched for again. Articles come from contentOf
 * and found anchors are compared in the form describe prints, with offsets in UTF-16 units of the
 * raw block text and an exclusive end. The tests share no state, since each builds its own
 * content.
 */
#include "reading/anchor.h"

#include "reading_fixtures.h"

#include <QTest>

#include <limits>

using namespace velmo;
using velmo::test::contentOf;
using velmo::test::describe;

namespace {

// Block numbers and offsets in the expected anchors are counted by hand from these texts, so
// rewording, adding or moving a block shifts them. The shared phrase sits in blocks 2 and 8 on
// purpose, so that block 5 is exactly halfway between its occurrences.
QStringList article()
{
    return {
        QStringLiteral("Title of the study"), // 0
        QStringLiteral("Abstract. We measure things."), // 1
        QStringLiteral("Some context: the shared phrase appears here."), // 2
        QStringLiteral("Block three ends with these words"), // 3
        QStringLiteral("and block four starts here."), // 4
        QString(), // 5
        QStringLiteral("Unrelated text."), // 6
        QStringLiteral("More text."), // 7
        QStringLiteral("Later on, the shared phrase appears here."), // 8
        QStringLiteral("  Leading spaces and a combining accent: cafe\u0301 and an emoji \U0001F600 here.  "), // 9
    };
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in _data, so the two names must change together.
class TestAnchor : public QObject
{
    Q_OBJECT

private slots:
    void normalizesWithIndexMap_data();
    void normalizesWithIndexMap();
    void cleansSelection_data();
    void cleansSelection();
    void findsAnchor_data();
    void findsAnchor();
    void readsTextAtAnchor_data();
    void readsTextAtAnchor();
    void refindsStoredAnchor();
    void mediaTextIsNoPosition();
};

void TestAnchor::normalizesWithIndexMap_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    // One entry for each UTF-16 unit of the normalised text, giving the offset in the input it
    // came from.
    QTest::addColumn<QList<qsizetype>>("map");
    // The run at offsets 3 to 6 becomes one space mapped to 3, its first unit. Leading and
    // trailing runs vanish, so the map starts at 2, where the a stands.
    QTest::newRow("runs collapse to their first unit")
        << QStringLiteral("  a \n\n b  ") << QStringLiteral("a b") << QList<qsizetype>{2, 3, 7};
    QTest::newRow("empty") << QString() << QString() << QList<qsizetype>{};
    QTest::newRow("only spaces") << QStringLiteral("   ") << QString() << QList<qsizetype>{};
    // No-break, em and ideographic spaces and U+FEFF form one run at offsets 1 to 4, hence the
    // jump from 1 to 5. U+0085 counts as white space too, while U+200B stays in the text with its
    // own entry, 8.
    QTest::newRow("the white-space set; zero-width space is not in it")
        << QStringLiteral("a\u00A0\u2003\u3000\uFEFFb\u0085c\u200Bd") << QStringLiteral("a b c\u200Bd")
        << QList<qsizetype>{0, 1, 5, 6, 7, 8, 9};
    // The emoji takes two units and so two map entries, 2 and 3. Counting code points instead
    // would shift the offsets after it.
    QTest::newRow("outside the BMP") << QStringLiteral("x \U0001F600  y") << QStringLiteral("x \U0001F600 y")
                                     << QList<qsizetype>{0, 1, 2, 3, 4, 6};
    // The accent keeps its own entry, 4, because normalising does not compose it with the e before
    // it.
    QTest::newRow("combining accent") << QStringLiteral("cafe\u0301\t\tbar") << QStringLiteral("cafe\u0301 bar")
                                      << QList<qsizetype>{0, 1, 2, 3, 4, 5, 7, 8, 9};
}

void TestAnchor::normalizesWithIndexMap()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QList<qsizetype>, map);
    const NormalizedText normalized = normalize(input);
    QCOMPARE(normalized.text, text);
    QCOMPARE(normalized.map, map);
}

void TestAnchor::cleansSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("cleaned");
    // A bullet is dropped at the start of a line, indented or not, and the line break then
    // collapses to a single space.
    QTest::newRow("bullets of list items")
        << QStringLiteral("• first item\n  • second item") << QStringLiteral("first item second item");
    QTest::newRow("bullet inside a line is kept") << QStringLiteral("a • b") << QStringLiteral("a • b");
    QTest::newRow("bullet without a space after it is kept") << QStringLiteral("•x") << QStringLiteral("•x");
    QTest::newRow("indented bullet after a tab") << QStringLiteral("\t•\tindented") << QStringLiteral("indented");
    QTest::newRow("leading line feed") << QStringLiteral("\n• a") << QStringLiteral("a");
    QTest::newRow("text before the first bullet") << QStringLiteral("end of paragraph.\n• item one\n\n• item two")
                                                  << QStringLiteral("end of paragraph. item one item two");
    // Nothing is left once the bullets go, which is the case where a search must find no anchor
    // rather than match an empty string.
    QTest::newRow("only bullets") << QStringLiteral("• \n• ") << QString();
    QTest::newRow("only white space") << QStringLiteral(" \n\t ") << QString();
}

void TestAnchor::cleansSelection()
{
    QFETCH(QString, selection);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanSelection(selection), cleaned);
}

void TestAnchor::findsAnchor_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<qint64>("hint");
    QTest::addColumn<QList<qint64>>("onlyBlocks"); // empty: not given
    QTest::addColumn<QString>("anchor");
    const QStringList a = article();
    const QString phrase = QStringLiteral("the shared phrase");
    QTest::newRow("nearer occurrence wins") << a << phrase << qint64(6) << QList<qint64>{} << "8:10-8:27";
    QTest::newRow("nearer occurrence, other side") << a << phrase << qint64(2) << QList<qint64>{} << "2:14-2:31";
    // Blocks 2 and 8 both lie three blocks from the hint. A tie gives no anchor instead of an
    // arbitrary pick.
    QTest::newRow("equally near: ambiguous") << a << phrase << qint64(5) << QList<qint64>{} << "none";
    // Block 8 is nearer to hint 6 (distance 2 against 4), but it is outside the allowed set, so
    // block 2 is chosen.
    QTest::newRow("only blocks overrides distance") << a << phrase << qint64(6) << QList<qint64>{2, 3} << "2:14-2:31";
    QTest::newRow("only blocks without an occurrence") << a << phrase << qint64(6) << QList<qint64>{7} << "none";
    QTest::newRow("across two blocks") << a << QStringLiteral("ends with these words\n\nand block four") << qint64(3)
                                       << QList<qint64>{} << "3:12-4:14";
    // Spacing in the selection need not match the article: the block boundary matches a plain
    // space, and the doubled space and the tab match single ones.
    QTest::newRow("across two blocks, other spacing")
        << a << QStringLiteral(" ends with  these\twords and block four\n") << qint64(0) << QList<qint64>{}
        << "3:12-4:14";
    // The match ends in block 4, which is not in the set; it still counts because it starts in
    // block 3.
    QTest::newRow("only the start block is tested")
        << a << QStringLiteral("these words and block") << qint64(0) << QList<qint64>{3} << "3:22-4:9";
    // Block 5 is empty and adds no second space to the searched text, so the match runs from block
    // 4 straight into block 6.
    QTest::newRow("across an empty block")
        << a << QStringLiteral("starts here. Unrelated") << qint64(4) << QList<qint64>{} << "4:15-6:9";
    QTest::newRow("combining accent") << a << QStringLiteral("cafe\u0301 and") << qint64(9) << QList<qint64>{}
                                      << "9:41-9:50";
    QTest::newRow("outside the BMP") << a << QStringLiteral("emoji \U0001F600 here.") << qint64(0) << QList<qint64>{}
                                     << "9:54-9:68";
    // The start offset 60 is the first half of the pair; two units for the emoji and five for the
    // rest give the end, 67.
    QTest::newRow("starting at a surrogate pair")
        << a << QStringLiteral("\U0001F600 here") << qint64(0) << QList<qint64>{} << "9:60-9:67";
    QTest::newRow("list item bullet in the selection")
        << a << QStringLiteral("• Leading spaces") << qint64(0) << QList<qint64>{} << "9:2-9:16";
    QTest::newRow("not in the article") << a << QStringLiteral("absent words") << qint64(0) << QList<qint64>{}
                                        << "none";
    QTest::newRow("white space only") << a << QStringLiteral(" \n ") << qint64(0) << QList<qint64>{} << "none";
    QTest::newRow("bullets only") << a << QStringLiteral("• \n• ") << qint64(0) << QList<qint64>{} << "none";
    // The text aba occurs at offsets 0 and 2 of block 1. Both are at distance 0 from the hint, so
    // the search has to see the overlapping second one to notice the tie.
    QTest::newRow("overlapping occurrences in one block tie")
        << QStringList{QStringLiteral("x"), QStringLiteral("ababa")} << QStringLiteral("aba") << qint64(1)
        << QList<qint64>{} << "none";
    // Matches start in blocks 0 and 1 and share the middle block. A search that resumed after the
    // end of the first match would miss the nearer one.
    QTest::newRow("overlapping occurrence nearer the hint")
        << QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")} << QStringLiteral("a a")
        << qint64(2) << QList<qint64>{} << "1:0-2:1";
    // The hint does not fit in 32 bits, so narrowing it would change which occurrence is nearer.
    QTest::newRow("hint far past the end") << a << phrase << qint64(5'000'000'000) << QList<qint64>{} << "8:10-8:27";
    // Subtracting this hint from a block number overflows qint64, so the distance cannot be a
    // plain signed difference; block 2 must still come out nearer than block 8.
    QTest::newRow("hint at the lowest integer")
        << a << phrase << std::numeric_limits<qint64>::min() << QList<qint64>{} << "2:14-2:31";
    QTest::newRow("empty article") << QStringList{} << QStringLiteral("text") << qint64(0) << QList<qint64>{} << "none";
}

void TestAnchor::findsAnchor()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, selection);
    QFETCH(qint64, hint);
    QFETCH(QList<qint64>, onlyBlocks);
    QFETCH(QString, anchor);
    // An empty list in the table means no restriction at all, so these rows cannot express a set
    // that allows no block.
    std::optional<QSet<qint64>> only;
    if (!onlyBlocks.isEmpty())
        only = QSet<qint64>(onlyBlocks.begin(), onlyBlocks.end());
    const ArticleContent content = contentOf(texts);
    const std::optional<Anchor> found = anchorFor(content, selection, hint, only);
    QCOMPARE(describe(found), anchor);
    // A found anchor covers exactly the selected characters, up to white space.
    if (found)
        QCOMPARE(normalize(textAt(content, *found)).text, cleanSelection(selection));
}

void TestAnchor::readsTextAtAnchor_data()
{
    QTest::addColumn<Anchor>("anchor");
    QTest::addColumn<QString>("text");
    QTest::newRow("inside one block") << Anchor{1, 1, 1, 3} << QStringLiteral("ne");
    QTest::newRow("whole block") << Anchor{0, 0, 0, 4} << QStringLiteral("zero");
    // Blocks are joined by one line feed each. The empty block 4 contributes nothing between its
    // two, which gives a, two line feeds, b.
    QTest::newRow("empty middle block still joins") << Anchor{3, 0, 5, 1} << QStringLiteral("a\n\nb");
    QTest::newRow("null text block joins as empty") << Anchor{5, 1, 7, 2} << QStringLiteral("\n\nse");
    QTest::newRow("surrogate pair") << Anchor{8, 2, 8, 4} << QStringLiteral("\U0001F600");
    // An empty range and an invalid one both read as empty text, and QCOMPARE does not tell a null
    // QString from an empty one.
    QTest::newRow("equal offsets") << Anchor{1, 2, 1, 2} << QString();
    // The text one has length 3, so end offset 4 is out of range. The whole anchor is refused
    // rather than cut to fit.
    QTest::newRow("end past the end block") << Anchor{1, 0, 1, 4} << QString();
    QTest::newRow("reversed offsets") << Anchor{1, 3, 1, 1} << QString();
    QTest::newRow("negative start offset") << Anchor{1, -1, 1, 2} << QString();
    QTest::newRow("negative start block") << Anchor{-1, 0, 0, 2} << QString();
    // The article has nine blocks, so 8 is the last valid block number.
    QTest::newRow("end block past the article") << Anchor{7, 0, 9, 1} << QString();
    QTest::newRow("end block before start block") << Anchor{2, 0, 1, 1} << QString();
}

void TestAnchor::readsTextAtAnchor()
{
    QFETCH(Anchor, anchor);
    QFETCH(QString, text);
    ArticleContent content
        = contentOf({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("a"),
            QString(), QStringLiteral("b"), QString(), QStringLiteral("seven"), QStringLiteral("8 \U0001F600 8")});
    // contentOf always sets a text, so the block without one has to be made here; the row from
    // block 5 to 7 crosses it.
    content.blocks[6].text.reset();
    QCOMPARE(textAt(content, anchor), text);
}

void TestAnchor::refindsStoredAnchor()
{
    const ArticleContent content = contentOf(article());
    const QString crossing = QStringLiteral("ends with these words and block four");

    // Still covering its text (compared normalised): the stored anchor stands, even where the
    // text occurs elsewhere too.
    QCOMPARE(describe(refindAnchor(content, {3, 12, 4, 14}, crossing)), "3:12-4:14");
    QCOMPARE(describe(refindAnchor(content, {8, 10, 8, 27}, QStringLiteral("the shared phrase"))), "8:10-8:27");

    // A new conversion moved the text: searched again near the stored start block.
    QStringList moved = article();
    // One block in front moves the others up by one while their offsets stay, so the expected
    // anchors differ from the stored ones only in block numbers.
    moved.prepend(QStringLiteral("A new front page"));
    const ArticleContent reconverted = contentOf(moved);
    QCOMPARE(describe(refindAnchor(reconverted, {3, 12, 4, 14}, crossing)), "4:12-5:14");
    // Stored block 8 now holds other text. The phrase is in blocks 3 and 9, at distances 5 and 1
    // from it, so 9 wins.
    QCOMPARE(describe(refindAnchor(reconverted, {8, 10, 8, 27}, QStringLiteral("the shared phrase"))), "9:10-9:27");
    // Out of range: no crash, the text is found again.
    QCOMPARE(describe(refindAnchor(content, {40, 0, 41, 3}, QStringLiteral("More text."))), "7:0-7:10");
    // Ambiguous or gone: not painted.
    QCOMPARE(describe(refindAnchor(reconverted, {6, 0, 6, 3}, QStringLiteral("the shared phrase"))), "none");
    QCOMPARE(describe(refindAnchor(content, {1, 0, 1, 5}, QStringLiteral("vanished"))), "none");
}

// A table's cells ride along for search; positions and quotes never count them.
void TestAnchor::mediaTextIsNoPosition()
{
    // The middle block starts as a paragraph and is turned into a table below with its text left
    // in place, so the empty results come from the kind of block and not from missing text.
    ArticleContent content = contentOf({QStringLiteral("one"), QStringLiteral("North 12"), QStringLiteral("two")});
    content.blocks[1].type = QStringLiteral("table");
    content.blocks[1].image = QStringLiteral("t.png");
    QCOMPARE(textAt(content, Anchor{0, 0, 2, 3}), QStringLiteral("one\n\ntwo"));
    // Offsets 0 to 5 would cover North if the cell text counted.
    QCOMPARE(textAt(content, Anchor{1, 0, 1, 5}), QString());
}

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestAnchor)
#include "tst_anchor.moc"

