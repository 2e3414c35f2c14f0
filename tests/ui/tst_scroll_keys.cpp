// The navigation keys of scrolling surfaces: which entry a key makes current in a list or a grid,
// and where a key moves a page without entries.

#include "scroll_keys.h"

#include <QTest>

using velmo::ScrollKeys;
using velmo::ScrollSpan;

// Both functions under test calculate from the numbers passed in, so tables of rows are enough and
// no window is needed.
class TestScrollKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void indexFor_data()
    {
        // The values of each row follow the order of these columns. An expected -1 means that the
        // key selects nothing, either because the surface does not use it or because there are no
        // entries.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("pageRows");
        QTest::addColumn<int>("expected");

        // A list of 10, 3 rows to a page.
        QTest::newRow("list down") << int(Qt::Key_Down) << 4 << 10 << 1 << 3 << 5;
        QTest::newRow("list down at end stays") << int(Qt::Key_Down) << 9 << 10 << 1 << 3 << 9;
        QTest::newRow("list up at start stays") << int(Qt::Key_Up) << 0 << 10 << 1 << 3 << 0;
        QTest::newRow("list left is not ours") << int(Qt::Key_Left) << 4 << 10 << 1 << 3 << -1;
        QTest::newRow("list page down") << int(Qt::Key_PageDown) << 2 << 10 << 1 << 3 << 5;
        // 8 + 3 would be 11, so the result is held at the last index, 9.
        QTest::newRow("list page down past end") << int(Qt::Key_PageDown) << 8 << 10 << 1 << 3 << 9;
        QTest::newRow("list page up past start") << int(Qt::Key_PageUp) << 1 << 10 << 1 << 3 << 0;
        QTest::newRow("list end") << int(Qt::Key_End) << 2 << 10 << 1 << 3 << 9;
        QTest::newRow("list home") << int(Qt::Key_Home) << 7 << 10 << 1 << 3 << 0;
        QTest::newRow("no current: down starts at the first") << int(Qt::Key_Down) << -1 << 10 << 1 << 3 << 0;
        // Adding a page to -1 would give 2; without a current entry the first one is chosen
        // instead.
        QTest::newRow("no current: page down starts at the first") << int(Qt::Key_PageDown) << -1 << 10 << 1 << 3 << 0;
        QTest::newRow("empty") << int(Qt::Key_End) << -1 << 0 << 1 << 3 << -1;
        QTest::newRow("other key") << int(Qt::Key_A) << 3 << 10 << 1 << 3 << -1;

        // A grid of 10 in 3 columns: rows 0-2, 3-5, 6-8, and 9 alone.
        QTest::newRow("grid right") << int(Qt::Key_Right) << 1 << 10 << 3 << 2 << 2;
        QTest::newRow("grid right wraps to the next row") << int(Qt::Key_Right) << 2 << 10 << 3 << 2 << 3;
        QTest::newRow("grid right at end stays") << int(Qt::Key_Right) << 9 << 10 << 3 << 2 << 9;
        QTest::newRow("grid down a row") << int(Qt::Key_Down) << 4 << 10 << 3 << 2 << 7;
        // Straight below 8 would be 11, which does not exist, but there is still a row below, so
        // the last entry is taken. From 9 there is no further row and the entry stays.
        QTest::newRow("grid down onto a short last row") << int(Qt::Key_Down) << 8 << 10 << 3 << 2 << 9;
        QTest::newRow("grid down in the last row stays") << int(Qt::Key_Down) << 9 << 10 << 3 << 2 << 9;
        QTest::newRow("grid up a row") << int(Qt::Key_Up) << 7 << 10 << 3 << 2 << 4;
        // The entry stays at 2 and does not jump to 0, so the column is kept. A page up from 4,
        // two rows or 6 entries back, does end at 0.
        QTest::newRow("grid up in the first row stays") << int(Qt::Key_Up) << 2 << 10 << 3 << 2 << 2;
        // Two rows of three columns: 1 + 6 = 7.
        QTest::newRow("grid page down two rows") << int(Qt::Key_PageDown) << 1 << 10 << 3 << 2 << 7;
        QTest::newRow("grid page down past end") << int(Qt::Key_PageDown) << 5 << 10 << 3 << 2 << 9;
        QTest::newRow("grid page up past start") << int(Qt::Key_PageUp) << 4 << 10 << 3 << 2 << 0;
    }
    void indexFor()
    {
        QFETCH(int, key);
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, pageRows);
        QFETCH(int, expected);
        QCOMPARE(ScrollKeys::indexFor(key, current, count, columns, pageRows), expected);
    }

    void scrolledTo_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("expected");
        // Read from the class, so the expected positions follow a changed step. The row from -40
        // still needs a step of at least 10 to be stopped at -50.
        const double line = ScrollKeys::lineStep();
        // Content from -50 (a header above the origin) to 1000 at the top of a 400-high view.
        QTest::newRow("down a line") << int(Qt::Key_Down) << 100.0 << 100 + line;
        QTest::newRow("up a line stops at the top") << int(Qt::Key_Up) << -40.0 << -50.0;
        // A page is the view less one line, so the last line seen remains in sight after the move.
        QTest::newRow("page down keeps a line") << int(Qt::Key_PageDown) << 0.0 << 400 - line;
        QTest::newRow("page down stops at the bottom") << int(Qt::Key_PageDown) << 900.0 << 1000.0;
        QTest::newRow("page up stops at the top") << int(Qt::Key_PageUp) << 100.0 << -50.0;
        QTest::newRow("end") << int(Qt::Key_End) << 0.0 << 1000.0;
        QTest::newRow("home") << int(Qt::Key_Home) << 500.0 << -50.0;
        // An unused key returns the position it was given. No -1 here, as negative positions are
        // valid.
        QTest::newRow("other key") << int(Qt::Key_Space) << 123.0 << 123.0;
    }
    void scrolledTo()
    {
        QFETCH(int, key);
        QFETCH(double, from);
        QFETCH(double, expected);
        // The span gives the lowest position, the highest position and the view height, so results
        // stay between -50 and 1000.
        QCOMPARE(ScrollKeys::scrolledTo(key, from, ScrollSpan{-50, 1000, 400}), expected);
    }

    // Content shorter than its view cannot move.
    void shortContentStays()
    {
        // With both limits at 0, each of these keys has to leave the position at 0, whatever its
        // step.
        for (const int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up})
            QCOMPARE(ScrollKeys::scrolledTo(key, 0, ScrollSpan{0, 0, 400}), 0.0);
    }
};

// Runs without an application object, which these calculations do not need.
QTEST_APPLESS_MAIN(TestScrollKeys)
#include "tst_scroll_keys.moc"
