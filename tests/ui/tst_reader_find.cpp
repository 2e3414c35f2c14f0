// Finding in the article and its outline, on content built here: matches folded by case and accent
// in every kind of text block and never across two blocks, the current match and its moves, the
// painted matches, a change of language; the outline's entries, depths, the section being read,
// and its rows kept by block.

#include "article_finder.h"
#include "outline_model.h"
#include "reader_find.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;

namespace {

// Blocks written "type:text" (a heading "heading2:text" with its level).
std::shared_ptr<const ArticleContent> contentOf(const QStringList &blocks)
{
    auto content = std::make_shared<ArticleContent>();
    for (const QString &written : blocks) {
        // Only the first colon separates, so "caption:Figure 1: mean" gives the type "caption" and
        // the text "Figure 1: mean". Without a colon the whole string would become both type and
        // text.
        const qsizetype colon = written.indexOf(QLatin1Char(':'));
        Block block;
        // Taken before the append, so the index equals the block's position in the list, which the
        // expected values rely on.
        block.index = content->blocks.size();
        block.type = written.left(colon);
        if (block.type.startsWith(QLatin1String("heading"))) {
            // Whatever follows the seven letters of "heading" is the level: "heading2" gives 2,
            // while "heading0" or a bare "heading" gives 0, a heading without a level.
            block.level = block.type.mid(7).toInt();
            block.type = QStringLiteral("heading");
        }
        block.text = written.mid(colon + 1);
        content->blocks.append(block);
    }
    return content;
}

// Matches written "block:start-end".
QStringList written(const QList<FoundMatch> &matches)
{
    // The end is exclusive: "salt" at the start of block 0 is written "0:0-4".
    QStringList out;
    for (const FoundMatch &m : matches)
        out << QStringLiteral("%1:%2-%3").arg(m.block).arg(m.start).arg(m.end);
    return out;
}

// What counts is that the two values differ, so a mark shows whether it was painted as the current
// match or as another one.
constexpr quint32 matchColor = 0xFF00FF00;
constexpr quint32 currentColor = 0xFFFF0000;

} // namespace

// Calls the finder, the find state and the outline model directly, with no window or server.
// Functions ending in _data supply the rows for the test of the same name; the others walk one
// object through a series of changes, where each step starts from the state the last one left, so
// their order matters.
class TestReaderFind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void finds_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        // The second match starts at 15, after "Salt " (5), "marsh " (6) and "and " (4).
        QTest::newRow("case") << QStringList{"paragraph:Salt marsh and SALT"} << "salt"
                              << QStringList{"0:0-4", "0:15-19"};
        // Matches inside words count too: "reação" starts at 7 and its "ação" at 9.
        QTest::newRow("accents in the text")
            << QStringList{"paragraph:Ação e reação"} << "acao" << QStringList{"0:0-4", "0:9-13"};
        QTest::newRow("accents in the query")
            << QStringList{"paragraph:the coracao beats"} << "CORAÇÃO" << QStringList{"0:4-11"};
        QTest::newRow("several blocks, reading order") << QStringList{"paragraph:one salt", "paragraph:none",
            "paragraph:salt, salt"} << "salt" << QStringList{"0:4-8", "2:0-4", "2:6-10"};
        // The space in the query does not stand for the gap between two blocks.
        QTest::newRow("never across two blocks")
            << QStringList{"paragraph:salt", "paragraph:marsh"} << "salt marsh" << QStringList{};
        // After 0-2 the search goes on at 2 and finds 2-4; the single letter left at 4 is too
        // short for another match.
        QTest::newRow("matches do not overlap")
            << QStringList{"paragraph:aaaaa"} << "aa" << QStringList{"0:0-2", "0:2-4"};
        QTest::newRow("empty query") << QStringList{"paragraph:anything"} << "" << QStringList{};
        QTest::newRow("no match") << QStringList{"paragraph:anything"} << "nothing" << QStringList{};
        QTest::newRow("code, footnotes, references, headings, captions") << QStringList{"heading1:Mean",
            "code:def mean(v):", "footnote:the mean", "reference:Mean, A. (2001)", "caption:Figure 1: mean",
            "list_item:• mean"} << "mean" << QStringList{"0:0-4", "1:4-8", "2:4-8", "3:0-4", "4:10-14", "5:2-6"};
        // The equation is not searched but still counts as block 0, so the paragraph's match is
        // reported in block 1.
        QTest::newRow("media have no text to find")
            << QStringList{"equation:mean", "paragraph:mean"} << "mean" << QStringList{"1:0-4"};
        // A capital that lower-cases to two units: offsets stay those of the text as shown.
        QTest::newRow("folding that changes the length")
            << QStringList{"paragraph:İzmir and izmir"} << "zmir" << QStringList{"0:1-5", "0:11-15"};
        // Offsets count UTF-16 units: the emoji takes two and the space one, so "Salt" starts at
        // 3.
        QTest::newRow("after a character outside the BMP")
            << QStringList{"paragraph:😀 Salt"} << "salt" << QStringList{"0:3-7"};
        // The line break is matched as a character of its own: "1" is at 4, the break at 5 and "b"
        // at 6.
        QTest::newRow("line breaks of code") << QStringList{"code:a = 1\nb = 2"} << "1\nb" << QStringList{"0:4-7"};
    }
    void finds()
    {
        QFETCH(QStringList, blocks);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const ArticleFinder finder(contentOf(blocks));
        QCOMPARE(written(finder.find(query)), expected);
    }

    // A new query starts at the block being read; the moves wrap; typing refines in place.
    void currentMatch()
    {
        ReaderFind find;
        find.setColors(matchColor, currentColor);
        find.setContent(
            contentOf({"paragraph:salt", "paragraph:x", "paragraph:salt marsh", "paragraph:y", "paragraph:salty"}));
        // "salt" is in blocks 0, 2 and 4. From block 1 on, the first match is the one in block 2,
        // which is number 1 in the list.
        find.setOrigin(1);
        QSignalSpy moved(&find, &ReaderFind::currentMoved);
        find.setQuery(QStringLiteral("salt"));
        QCOMPARE(find.count(), 0); // nothing while the bar is closed
        find.setActive(true);
        QCOMPARE(find.count(), 3);
        QCOMPARE(find.current(), 1);
        QCOMPARE(find.currentBlock(), 2);
        // Setting the query while closed and then opening the bar must announce the move once in
        // total.
        QCOMPARE(moved.count(), 1);
        find.next();
        QCOMPARE(find.currentBlock(), 4);
        find.next();
        QCOMPARE(find.currentBlock(), 0);
        find.previous();
        QCOMPARE(find.currentBlock(), 4);
        // Only block 4 has "salty". The current match stays in that block although its number
        // falls from 2 to 0.
        find.setQuery(QStringLiteral("salty"));
        QCOMPARE(find.count(), 1);
        QCOMPARE(find.currentBlock(), 4);
        // The current match was the last one: a wider query starts over from the first.
        find.setQuery(QStringLiteral("sal"));
        // "sal" is in blocks 0, 2 and 4, and the place is still block 4, so the current match is
        // the third one, number 2.
        QCOMPARE(find.current(), 2);
        // "marsh" is only in block 2, before the current block 4, so nothing is found from there
        // on.
        find.setQuery(QStringLiteral("marsh"));
        QCOMPARE(find.current(), 0); // past the end: wraps to the first
        find.setQuery(QString());
        QCOMPARE(find.count(), 0);
        // No current match is written -1, and moving on from it must leave it at -1.
        QCOMPARE(find.current(), -1);
        find.next(); // nothing to move to
        QCOMPARE(find.current(), -1);
    }

    // Every match painted in its block, the current one in the stronger colour; nothing once closed.
    void paintedMatches()
    {
        ReaderFind find;
        find.setColors(matchColor, currentColor);
        find.setContent(contentOf({"paragraph:ab ab", "paragraph:ab"}));
        find.setActive(true);
        // Attached after the bar is opened, so only the changes from here on are counted.
        QSignalSpy painted(&find, &ReaderFind::marksChanged);
        find.setQuery(QStringLiteral("AB"));
        QCOMPARE(painted.count(), 1);
        BlockMarks marks = find.marks();
        // With no origin set, the first match in the article is the current one. Marks are listed
        // by start within their block and use the same exclusive ends as the matches.
        QCOMPARE(
            marks.value(0), (QList<BlockMark>{{0, 2, currentColor, std::nullopt}, {3, 5, matchColor, std::nullopt}}));
        QCOMPARE(marks.value(1), (QList<BlockMark>{{0, 2, matchColor, std::nullopt}}));
        find.next();
        marks = find.marks();
        QCOMPARE(marks.value(0).at(1).color, currentColor);
        QCOMPARE(marks.value(0).at(0).color, matchColor);
        find.setColors(1, 2); // another page theme
        // One signal each for the query, the move and the new colours; a change that signalled
        // twice would cause needless repaints and fail here.
        QCOMPARE(painted.count(), 3);
        // The second argument of setColors() is the current match's colour, and after next() the
        // current match is the second mark of block 0.
        QCOMPARE(find.marks().value(0).at(1).color, 2u);
        find.setActive(false);
        QVERIFY(find.marks().isEmpty());
        QCOMPARE(find.query(), QStringLiteral("AB")); // kept for the next time the bar opens
    }

    // Another language: the matches are those of the shown text, the current one from its block on.
    void translation()
    {
        ReaderFind find;
        find.setColors(matchColor, currentColor);
        find.setContent(contentOf({"paragraph:the heart", "paragraph:a heart", "paragraph:no"}));
        find.setActive(true);
        find.setQuery(QStringLiteral("coração"));
        QCOMPARE(find.count(), 0);
        find.setQuery(QStringLiteral("heart"));
        // Moves from block 0 to block 1, so that there is a place to lose when the text changes.
        find.next();
        QCOMPARE(find.currentBlock(), 1);
        QSignalSpy moved(&find, &ReaderFind::currentMoved);
        find.setContent(contentOf({"paragraph:o coração", "paragraph:um coracao", "paragraph:CORAÇÃO"}));
        // The new content is searched at once with the query still set, and "heart" is not in this
        // language.
        QCOMPARE(find.count(), 0);
        find.setQuery(QStringLiteral("coração"));
        QCOMPARE(written(find.matches()), (QStringList{"0:2-9", "1:3-10", "2:0-7"}));
        // The change left no current match, so the new query starts from the first block and not
        // from block 1, where the reader of the old text was.
        QCOMPARE(find.currentBlock(), 0);
        find.next();
        // Block 0 no longer matches, so the match in block 1 becomes the first in the list. The
        // current one is kept by its block, not by its number.
        find.setContent(contentOf({"paragraph:the heart", "paragraph:a coração", "paragraph:CORAÇÃO"}));
        QCOMPARE(find.currentBlock(), 1);
        // A lower limit, because the last change stays in block 1 and the test does not settle
        // whether that is announced.
        QVERIFY(moved.count() >= 3);
    }

    void outlineEntries_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QStringList>("expected"); // "block depth text"

        // Depth is relative to the article: with no higher heading, level 2 gets depth 0 and level
        // 3 gets depth 1. In the last row below, level 2 stands under a top heading and gets depth
        // 1.
        QTest::newRow("levels become depths") << QStringList{"heading2:Introduction", "paragraph:x", "heading3:Sites",
            "heading2:Results"} << QStringList{"0 0 Introduction", "2 1 Sites", "3 0 Results"};
        // The blank heading gives no entry, but the next one keeps its own block number, 1,
        // because entries point into the article.
        QTest::newRow("empty headings are left out, spaces folded")
            << QStringList{"heading1:  ", "heading1:Two\n  lines "} << QStringList{"1 0 Two lines"};
        QTest::newRow("no headings") << QStringList{"paragraph:only text", "code:x = 1"} << QStringList{};
        QTest::newRow("a heading without a level is a top one")
            << QStringList{"heading0:Abstract", "heading2:Methods"} << QStringList{"0 0 Abstract", "1 1 Methods"};
    }
    void outlineEntries()
    {
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, expected);
        QStringList entries;
        // The entries are computed from the content alone, so they are tested here without a
        // model.
        for (const OutlineModel::Entry &entry : OutlineModel::entriesOf(*contentOf(blocks)))
            entries << QStringLiteral("%1 %2 %3").arg(entry.block).arg(entry.depth).arg(entry.text);
        QCOMPARE(entries, expected);
    }

    void readingBlock_data()
    {
        // Each item is a block with its top and bottom as fractions of the view's height: 0 is the
        // upper edge, 1 the lower one, and a negative top lies above the view.
        QTest::addColumn<QList<VisibleItem>>("items");
        QTest::addColumn<qint64>("expected");
        // The cast is needed because a row's value must have exactly the column's type; a plain -1
        // would be an int.
        QTest::newRow("none") << QList<VisibleItem>{} << qint64(-1);
        QTest::newRow("one long block") << QList<VisibleItem>{{4, -2, 3}} << qint64(4);
        // The tops are -0.5, 0.1, 0.3 and 0.5. The last one within the upper third is 0.3, that of
        // block 5.
        QTest::newRow("the last one starting in the upper third")
            << QList<VisibleItem>{{3, -0.5, 0.1}, {4, 0.1, 0.3}, {5, 0.3, 0.5}, {6, 0.5, 1.2}} << qint64(5);
        // Block 3 starts too low, at 0.6, so block 2 counts although only its last tenth of the
        // view is left on screen.
        QTest::newRow("the end of one that started above the view")
            << QList<VisibleItem>{{2, -0.5, 0.1}, {3, 0.6, 1.4}} << qint64(2);
        QTest::newRow("none starts in the upper third: the first on screen")
            << QList<VisibleItem>{{3, 0.5, 1.4}, {4, 1.4, 2}} << qint64(3);
        // Block 1 ends at -0.1, above the view, and must not be chosen although it comes first in
        // the list.
        QTest::newRow("laid out but off screen") << QList<VisibleItem>{{1, -0.5, -0.1}, {2, -0.1, 0.9}} << qint64(2);
    }
    void readingBlock()
    {
        QFETCH(QList<VisibleItem>, items);
        QFETCH(qint64, expected);
        QCOMPARE(OutlineModel::readingBlock(items), expected);
    }

    // The section being read, and the rows across a change of language and of content.
    void outlineModel()
    {
        OutlineModel model;
        // Checks on every change that the model's signals agree with its rows, and reports a
        // mismatch as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto original = contentOf(
            {"paragraph:x", "heading1:One", "paragraph:x", "heading2:Two", "paragraph:x", "heading1:Three"});
        model.setContent(original);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.currentRow(), -1); // before the first heading
        // The headings are blocks 1, 3 and 5. The section of block 4 is the one opened by the last
        // heading before it, block 3, which is row 1.
        model.setReadingBlock(4);
        QCOMPARE(model.currentRow(), 1);
        QVERIFY(model.data(model.index(1), OutlineModel::CurrentRole).toBool());
        QVERIFY(!model.data(model.index(0), OutlineModel::CurrentRole).toBool());
        // A heading belongs to its own section, so block 5 selects row 2.
        model.setReadingBlock(5);
        QCOMPARE(model.currentRow(), 2);

        // The spies start after the first content is set, so they count only what the later
        // changes do.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The translation: the same headings in other words, one unchanged.
        const auto translated
            = contentOf({"paragraph:x", "heading1:Um", "paragraph:x", "heading2:Two", "paragraph:x", "heading1:Três"});
        model.setContent(translated);
        QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);
        // One change each for "Um" and "Três"; the row of "Two" is the same in both and must stay
        // silent.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model.data(model.index(2), OutlineModel::TextRole).toString(), QStringLiteral("Três"));
        QCOMPARE(model.currentRow(), 2);

        // Another conversion: rows removed and inserted by block; the current one follows.
        const auto reconverted = contentOf(
            {"heading1:Start", "heading1:Um", "paragraph:x", "paragraph:x", "paragraph:x", "heading1:Três"});
        // Rows are matched by block: the headings were 1, 3 and 5 and are now 0, 1 and 5. Row 3's
        // block goes, block 0 comes in, and the other two rows stay in place without a reset.
        model.setContent(reconverted);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.blockAt(0), 0);
        QCOMPARE(model.blockAt(2), 5);
        // The reading block is still 5, whose heading is row 2 again after one row left and
        // another came in before it.
        QCOMPARE(model.currentRow(), 2);
        QVERIFY(model.data(model.index(2), OutlineModel::CurrentRole).toBool());
        // Null content is allowed and empties the model; the current row goes back to -1 even
        // though a reading block was set.
        model.setContent(nullptr);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.currentRow(), -1);
    }
};

// Only a core application is created, so the classes tested here must work without windows or
// fonts.
QTEST_GUILESS_MAIN(TestReaderFind)
#include "tst_reader_find.moc"
