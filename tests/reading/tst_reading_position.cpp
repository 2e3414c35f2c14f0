/*
 * Checks the arithmetic that links a scroll position, a saved place in an article and a reading
 * state. One sample article with uneven weights serves most tests, so their expected numbers can
 * be traced to the same four blocks. Visible items give a block and character offset, that pair
 * gives a fraction of the total weight or an alignment to scroll back to, and the fraction moves
 * the state forward. Several tests repeat the call on an article without blocks, where results
 * must stay defined.
 */
#include "reading/reading_position.h"
#include "reading/reading_state_rule.h"

#include "reading_fixtures.h"

#include <QTest>

// Declaring the item type is enough for the columns holding QList<VisibleItem> as well, since Qt
// derives the metatype of a list from that of its element.
Q_DECLARE_METATYPE(velmo::VisibleItem)
Q_DECLARE_METATYPE(velmo::ReadingState)

using namespace velmo;
using velmo::test::contentOf;

namespace {

// Blocks: 0 text "a"×100 (weight 100), 1 figure (weight 50), 2 text "b"×101 (weight 101),
// 3 text "c"×10 (weight 20); total weight 300 (a little over the sum of the blocks: 271).
ArticleContent sample()
{
    ArticleContent content = contentOf({QString(100, u'a'), QString(), QString(101, u'b'), QString(10, u'c')});
    content.blocks[1].type = QStringLiteral("figure");
    // The figure has text on purpose: where the tests expect its offset to be ignored, the reason
    // must be its type and not a lack of characters.
    content.blocks[1].text = QStringLiteral("alt text of the figure");
    content.blocks[1].weight = 50;
    // Ten characters but a weight of 20, so limiting an offset by weight and limiting it by text
    // length give different results.
    content.blocks[3].weight = 20;
    content.totalWeight = 300;
    return content;
}

} // namespace

class TestReadingPosition : public QObject
{
    Q_OBJECT

private slots:
    void clampsBlockIndex_data();
    void clampsBlockIndex();
    void percent_data();
    void percent();
    void percentOfEmptyContent();
    void endOfArticle_data();
    void endOfArticle();
    void positionFromVisibleItems_data();
    void positionFromVisibleItems();
    void restoresAlignment_data();
    void restoresAlignment();
    void advancesState_data();
    void advancesState();
    void advancesMarkOnlyOnChange();
};

void TestReadingPosition::clampsBlockIndex_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<qint64>("expected");
    // With no blocks the answer is 0, which is not a valid index, so a caller still has to check
    // for an empty article before using it.
    QTest::newRow("no blocks") << 0 << qint64(5) << qint64(0);
    QTest::newRow("negative") << 4 << qint64(-3) << qint64(0);
    QTest::newRow("inside") << 4 << qint64(2) << qint64(2);
    QTest::newRow("past the end") << 4 << qint64(9) << qint64(3);
}

void TestReadingPosition::clampsBlockIndex()
{
    QFETCH(int, blocks);
    QFETCH(qint64, index);
    QFETCH(qint64, expected);
    // Builds a list of the given number of one-letter blocks. The text plays no part, as just the
    // count limits the index.
    QCOMPARE(clampBlockIndex(contentOf(QStringList(blocks, QStringLiteral("x"))), index), expected);
}

void TestReadingPosition::percent_data()
{
    QTest::addColumn<qint64>("block");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<double>("expected");
    QTest::newRow("start") << qint64(0) << qint64(0) << 0.0;
    // The fraction is the weight of the blocks before this one plus the offset inside it, divided
    // by the total: (0 + 30) / 300.
    QTest::newRow("inside first block") << qint64(0) << qint64(30) << 30.0 / 300;
    QTest::newRow("negative offset") << qint64(0) << qint64(-8) << 0.0;
    QTest::newRow("media ignores offset") << qint64(1) << qint64(40) << 100.0 / 300;
    // Blocks 0 and 1 contribute 150, and the offset of 500 is limited to the block's weight of
    // 101, giving 251.
    QTest::newRow("offset capped at weight") << qint64(2) << qint64(500) << 251.0 / 300;
    // Offset 15 exceeds the 10 characters but not the weight of 20, so it counts in full: 251 + 15
    // = 266.
    QTest::newRow("text shorter than weight") << qint64(3) << qint64(15) << 266.0 / 300;
    QTest::newRow("last block past its weight") << qint64(3) << qint64(999) << 271.0 / 300;
    // Clamping changes the block and keeps the offset: block -4 becomes 0 with offset 10. Likewise
    // block 42 in the next row becomes 3, giving 251 + 5.
    QTest::newRow("negative block clamps to 0") << qint64(-4) << qint64(10) << 10.0 / 300;
    QTest::newRow("block past the end clamps to last") << qint64(42) << qint64(5) << 256.0 / 300;
}

void TestReadingPosition::percent()
{
    QFETCH(qint64, block);
    QFETCH(qint64, offset);
    QFETCH(double, expected);
    // QCOMPARE allows a tiny relative difference between doubles, so the divisions need not match
    // bit for bit.
    QCOMPARE(percentAt(sample(), block, offset), expected);
}

void TestReadingPosition::percentOfEmptyContent()
{
    ArticleContent noWeight = sample();
    // A zero total must give 0 and not a division by zero.
    noWeight.totalWeight = 0;
    QCOMPARE(percentAt(noWeight, 2, 10), 0.0);
    ArticleContent noBlocks;
    noBlocks.totalWeight = 100;
    QCOMPARE(percentAt(noBlocks, 0, 0), 0.0);
    // A total below the sum of the weights is capped at 1.
    ArticleContent small = sample();
    small.totalWeight = 200;
    // The weights read so far are 251 + 20 = 271, more than the total of 200. Uncapped, the result
    // would be 1.355.
    QCOMPARE(percentAt(small, 3, 20), 1.0);
}

void TestReadingPosition::endOfArticle_data()
{
    QTest::addColumn<QList<VisibleItem>>("items");
    QTest::addColumn<bool>("expected");
    QTest::newRow("nothing laid out") << QList<VisibleItem>{} << false;
    // Items hold a block index, a top and a bottom, with the edges as fractions of the viewport: 0
    // is its top and 1 its bottom. A bottom of exactly 1.0 counts as reached, and 1.01 in the next
    // row does not.
    QTest::newRow("last block bottom exactly at viewport bottom")
        << QList<VisibleItem>{{2, -0.5, 0.2}, {3, 0.2, 1.0}} << true;
    QTest::newRow("last block bottom below the viewport") << QList<VisibleItem>{{3, 0.2, 1.01}} << false;
    QTest::newRow("last block not laid out") << QList<VisibleItem>{{1, 0.0, 0.4}, {2, 0.4, 0.9}} << false;
}

void TestReadingPosition::endOfArticle()
{
    QFETCH(QList<VisibleItem>, items);
    QFETCH(bool, expected);
    QCOMPARE(reachedEnd(sample(), items), expected);
    // An article without blocks counts as finished whatever the items are, even for the empty list
    // that is false above.
    QVERIFY(reachedEnd(ArticleContent{}, items));
}

void TestReadingPosition::positionFromVisibleItems_data()
{
    QTest::addColumn<QList<VisibleItem>>("items");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint64>("block");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("empty list") << QList<VisibleItem>{} << false << qint64(0) << qint64(0);
    // A block whose bottom lies exactly on the viewport top is already scrolled out, so the second
    // item does not count either.
    QTest::newRow("all above the top") << QList<VisibleItem>{{0, -1.0, -0.2}, {1, -0.2, 0.0}} << false << qint64(0)
                                       << qint64(0);
    QTest::newRow("block starts at the top") << QList<VisibleItem>{{2, 0.0, 0.5}} << true << qint64(2) << qint64(0);
    // The hidden share of the block times its length gives the offset: 0.25 of a height of 0.5 is
    // half, and half of 101 characters is 50.5, rounded to 51.
    QTest::newRow("half scrolled out: 50.5 rounds up")
        << QList<VisibleItem>{{2, -0.25, 0.25}} << true << qint64(2) << qint64(51);
    // Block 0 has left the viewport, and of the other two block 2 has the higher top. Its hidden
    // share is 0.1 / 0.6, and that share of 101 characters is 16.8, rounded to 17.
    QTest::newRow("topmost block wins whatever the order")
        << QList<VisibleItem>{{3, 0.5, 0.9}, {2, -0.1, 0.5}, {0, -2.0, -0.5}} << true << qint64(2) << qint64(17);
    QTest::newRow("media has no characters") << QList<VisibleItem>{{1, -0.3, 0.3}} << true << qint64(1) << qint64(0);
    // Index 7 becomes 3 before the text is measured, so half of its 10 characters gives 5.
    QTest::newRow("index past the end clamps") << QList<VisibleItem>{{7, -0.5, 0.5}} << true << qint64(3) << qint64(5);
    // The first item ends at 0 and is skipped. The second has no height to divide by and must give
    // offset 0.
    QTest::newRow("zero-height item") << QList<VisibleItem>{{0, -0.0, 0.0}, {0, 0.1, 0.1}} << true << qint64(0)
                                      << qint64(0);
}

void TestReadingPosition::positionFromVisibleItems()
{
    QFETCH(QList<VisibleItem>, items);
    QFETCH(bool, found);
    QFETCH(qint64, block);
    QFETCH(qint64, offset);
    const std::optional<ReadingPosition> position = positionFromVisible(sample(), items);
    QCOMPARE(position.has_value(), found);
    // Rows without a position carry zeros as placeholders, and the empty optional must not be
    // dereferenced.
    if (found)
        QCOMPARE(*position, (ReadingPosition{block, offset}));
}

void TestReadingPosition::restoresAlignment_data()
{
    QTest::addColumn<qint64>("block");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<VisibleItem>("item");
    QTest::addColumn<double>("expected");
    ArticleContent content = sample();
    QTest::newRow("offset 0") << qint64(0) << qint64(0) << VisibleItem{0, 0.1, 0.5} << 0.0;
    QTest::newRow("media block") << qint64(1) << qint64(30) << VisibleItem{1, 0.1, 0.5} << 0.0;
    // The reverse of reading a position: the block's top is placed above the viewport by the share
    // already read, 50 / 100 of its height of 0.4. Where the item lies now, at 0.3, does not enter
    // the result.
    QTest::newRow("half of a 100-character block 0.4 high")
        << qint64(0) << qint64(50) << VisibleItem{0, 0.3, 0.7} << -0.2;
    // Offset 40 is limited to the 10 characters, so the shift is the whole height and no more.
    QTest::newRow("offset past the text") << qint64(3) << qint64(40) << VisibleItem{3, 0.0, 0.3} << -0.3;
}

void TestReadingPosition::restoresAlignment()
{
    QFETCH(qint64, block);
    QFETCH(qint64, offset);
    QFETCH(VisibleItem, item);
    QFETCH(double, expected);
    QCOMPARE(restoreAlignment(sample(), block, offset, item), expected);
    QCOMPARE(restoreAlignment(ArticleContent{}, block, offset, item), 0.0);
}

void TestReadingPosition::advancesState_data()
{
    QTest::addColumn<ReadingState>("state");
    QTest::addColumn<double>("progress");
    QTest::addColumn<ReadingState>("expected");
    using S = ReadingState;
    QTest::newRow("want, no progress") << S::want << 0.0 << S::want;
    // The smallest progress is enough to leave "want", while exactly 0 keeps the state, so opening
    // an article without scrolling changes nothing.
    QTest::newRow("want, some progress") << S::want << 0.01 << S::reading;
    QTest::newRow("not started, some progress") << S::notStarted << 0.5 << S::reading;
    QTest::newRow("not started, no progress") << S::notStarted << 0.0 << S::notStarted;
    QTest::newRow("reading, finished") << S::reading << 1.0 << S::read;
    // Full progress leads straight to "read" without passing through "reading".
    QTest::newRow("not started, finished at once") << S::notStarted << 1.0 << S::read;
    QTest::newRow("reading stays reading") << S::reading << 0.7 << S::reading;
    // Abandoned is kept even at full progress: scrolling does not undo that choice. Nor does low
    // progress take "read" back in the next row.
    QTest::newRow("abandoned stays abandoned") << S::abandoned << 1.0 << S::abandoned;
    QTest::newRow("read never goes back") << S::read << 0.3 << S::read;
}

void TestReadingPosition::advancesState()
{
    QFETCH(ReadingState, state);
    QFETCH(double, progress);
    QFETCH(ReadingState, expected);
    QCOMPARE(advanceState(state, progress), expected);
}

void TestReadingPosition::advancesMarkOnlyOnChange()
{
    const Progress progress{3, 12, 0.4, 1'700'000'000'000};
    // The mark takes its time from the progress record, not from the clock, so both carry the same
    // moment.
    QCOMPARE(advanceMark(ReadingState::want, progress), (ReadingMark{ReadingState::reading, progress.updatedAt, true}));
    // An unchanged state gives an empty result, so the caller has nothing to store. The next line
    // shows the same for an abandoned article at full progress.
    QVERIFY(!advanceMark(ReadingState::reading, progress));
    QVERIFY(!advanceMark(ReadingState::abandoned, Progress{9, 0, 1.0, 5}));
}

QTEST_GUILESS_MAIN(TestReadingPosition)
#include "tst_reading_position.moc"
