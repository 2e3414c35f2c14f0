// Find in the article and the outline on the reader screen, driven with real keys and clicks:
// Ctrl+F, typing, Enter, Shift+Enter, F3, Shift+F3 and Escape; matches painted in blocks never
// shown before; the translation; selecting and highlighting with the bar open; Ctrl+Shift+O, the
// arrows and Enter in the outline panel and the sheet, a click on an entry, the section being
// read following the scrolling, and an article without headings.

#include "qml_harness.h"
#include "reader_colors.h"
#include "reader_fixture.h"
#include "reader_model.h"
#include "reader_window.h"
#include "ui_input.h"
#include "velmo_theme.h"

#include <QAccessible>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace velmo;
using velmo::test::isShown;
using velmo::test::QmlHarness;
using velmo::test::ReaderRig;
using velmo::test::tap;
using velmo::test::typeText;

class TestReaderFindScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VelmoTheme::loadFonts(); }

    void init()
    {
        m_stage = std::make_unique<test::ReaderStage>();
        m_rig = &m_stage->rig;
    }

    void cleanup()
    {
        const QStringList warnings = m_stage->harness.takeWarnings();
        m_stage.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The find bar's keys, over blocks the list had not built when the search ran.
    void findBar()
    {
        m_rig->addSample(QStringLiteral("a1"));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QQuickWindow *window = m_reader->window;
        QVERIFY(!m_reader->blockAt(27)); // far below the first screen

        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(isShown(window, QStringLiteral("find-bar")));
        QQuickItem *field = QmlHarness::find(window, QStringLiteral("find-field"));
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(window, QStringLiteral("BLOCK 27"));
        QCOMPARE(model->find()->query(), QStringLiteral("BLOCK 27"));
        QCOMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("1 of 1"));
        // The match is scrolled into view and painted in the current match's colour.
        QTRY_VERIFY(m_reader->blockAt(27) && visible(27));
        QTRY_VERIFY(paintedAt(27, 0, readerColors(ReaderTheme::light).currentMatch));
        QVERIFY(paintedAt(27, 7, readerColors(ReaderTheme::light).currentMatch));
        QVERIFY(!paintedAt(27, 8, readerColors(ReaderTheme::light).currentMatch));
        QVERIFY(model->userScrolled()); // going to a match moves the reading on, as scrolling does

        // Typing refines from the current match: "block 3" matches blocks 3 and 30 to 39.
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Backspace);
        typeText(window, QStringLiteral("3"));
        QCOMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("2 of 11"));
        QCOMPARE(model->find()->currentBlock(), 30);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("3 of 11"));
        QTest::keyClick(window, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("2 of 11"));
        QTest::keyClick(window, Qt::Key_F3);
        QTest::keyClick(window, Qt::Key_F3);
        QCOMPARE(model->find()->currentBlock(), 32);
        QTRY_VERIFY(m_reader->blockAt(32) && visible(32));
        QTest::keyClick(window, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(model->find()->currentBlock(), 31);
        // Every other match is painted too, in the lighter colour.
        QTRY_VERIFY(paintedAt(32, 2, readerColors(ReaderTheme::light).match));
        QTRY_VERIFY(paintedAt(31, 2, readerColors(ReaderTheme::light).currentMatch));
        typeText(window, QStringLiteral("x"));
        QCOMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("No matches"));
        QTest::keyClick(window, Qt::Key_Backspace);

        // Escape closes the bar and clears the paint; the next Escape leaves the reader.
        QSignalSpy left(screen, SIGNAL(leave()));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!isShown(window, QStringLiteral("find-bar")));
        QVERIFY(!model->find()->active());
        QTRY_VERIFY(!paintedAt(31, 2, readerColors(ReaderTheme::light).currentMatch));
        QVERIFY(screen->hasActiveFocus());
        QCOMPARE(left.count(), 0);
        // Opening again finds the same text again.
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("3 of 11"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(left.count(), 1);
    }

    // With the translation shown, the translated text is searched.
    void findInTheTranslation()
    {
        const Json content = test::sampleContent(40);
        m_rig->add(QStringLiteral("a1"), json::dump(content), QStringLiteral("ready"));
        m_rig->writeTranslation(
            QStringLiteral("a1"), json::dump(test::upperCaseTranslation(content, ReaderRig::convertedAt)));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        QQuickWindow *window = m_reader->window;
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("find-field"))->hasActiveFocus());
        typeText(window, QStringLiteral("pt block 12"));
        QCOMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("No matches"));
        tap(window, QStringLiteral("translation-toggle"));
        QTRY_COMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("1 of 1"));
        // The outline shows the translated headings.
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QVERIFY(model->outline()->data(model->outline()->index(1), OutlineModel::TextRole)
                    .toString()
                    .startsWith(QStringLiteral("PT BLOCK 10: ")));
        QTRY_VERIFY(m_reader->blockAt(12) && visible(12));
        QTRY_VERIFY(paintedAt(12, 0, readerColors(ReaderTheme::light).currentMatch));
    }

    // While the bar is open the pointer still selects and the keys still highlight.
    void selectingWithTheBarOpen()
    {
        m_rig->addSample(QStringLiteral("a1"));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QQuickWindow *window = m_reader->window;
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("find-field"))->hasActiveFocus());
        typeText(window, QStringLiteral("ipsum"));
        QVERIFY(model->find()->count() > 40);
        QTRY_VERIFY(m_reader->textOfBlock(1));
        const QPoint word = m_reader->textOfBlock(1)->mapToScene(QPointF(20, 4)).toPoint();
        QTest::mouseDClick(window, Qt::LeftButton, {}, word);
        QCOMPARE(model->selection()->selectedText(), QStringLiteral("Block"));
        QTest::keyClick(window, Qt::Key_H);
        QCOMPARE(m_rig->annotations.highlightsOf(QStringLiteral("a1")).size(), 1);
        QTRY_VERIFY(paintedAt(1, 0, highlightMarkColor(ReaderTheme::light)));
        QVERIFY(model->find()->active());
        QVERIFY(paintedAt(1, 16, readerColors(ReaderTheme::light).match)
            || paintedAt(1, 16, readerColors(ReaderTheme::light).currentMatch));
        QVERIFY(isShown(window, QStringLiteral("find-bar")));
    }

    // The outline panel: Ctrl+Shift+O, the arrows and Enter land at the heading; a click too; the
    // section being read follows the scrolling.
    void outlinePanel()
    {
        m_rig->addSample(QStringLiteral("a1"));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QQuickWindow *window = m_reader->window;
        QCOMPARE(model->outline()->rowCount(), 4); // blocks 0, 10, 20, 30
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(isShown(window, QStringLiteral("outline-panel")));
        QQuickItem *entries = QmlHarness::find(window, QStringLiteral("outline-list"));
        QTRY_VERIFY(entries->hasActiveFocus());
        QCOMPARE(entries->property("currentIndex").toInt(), 0);
        // Named for assistive technology: the list, each heading, and the section being read.
        QCOMPARE(QAccessible::queryAccessibleInterface(entries)->text(QAccessible::Name), QStringLiteral("Outline"));
        QAccessibleInterface *first
            = QAccessible::queryAccessibleInterface(QmlHarness::find(window, QStringLiteral("outline-entry-0")));
        QCOMPARE(first->role(), QAccessible::ListItem);
        QVERIFY(first->text(QAccessible::Name).startsWith(QStringLiteral("Block 0: lorem")));
        QCOMPARE(first->text(QAccessible::Description), QStringLiteral("Section being read"));
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(entries->property("currentIndex").toInt(), 2);
        QVERIFY(!model->userScrolled()); // moving in the outline moves nothing yet
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(atTop(model, 20));
        QVERIFY(model->userScrolled());
        QTRY_VERIFY(model->pendingProgress() && model->pendingProgress()->blockIndex == 20);
        QTRY_COMPARE(model->outline()->currentRow(), 2);

        tap(window, QStringLiteral("outline-entry-10"));
        QTRY_VERIFY(atTop(model, 10));
        QTRY_COMPARE(model->outline()->currentRow(), 1);

        // Escape gives the keys back to the text; scrolling moves the current section.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(screen->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End);
        QTRY_COMPARE(model->outline()->currentRow(), 3);
        QVERIFY(isShown(window, QStringLiteral("outline-panel")));
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(entries->hasActiveFocus());
        QCOMPARE(entries->property("currentIndex").toInt(), 3);
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!isShown(window, QStringLiteral("outline-panel")));
        QVERIFY(screen->hasActiveFocus());
    }

    // On a narrow window the outline is a sheet that closes once a heading is chosen.
    void outlineSheet()
    {
        m_rig->addSample(QStringLiteral("a1"));
        QQuickItem *screen = show(QStringLiteral("a1"), -1, 800);
        QVERIFY(screen);
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QQuickWindow *window = m_reader->window;
        tap(window, QStringLiteral("reader-outline"));
        QTRY_VERIFY(isShown(window, QStringLiteral("outline-sheet-content")));
        QVERIFY(!isShown(window, QStringLiteral("outline-panel")));
        QQuickItem *entries = QmlHarness::find(
            QmlHarness::find(window, QStringLiteral("outline-sheet-content")), QStringLiteral("outline-list"));
        QTRY_VERIFY(entries->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(entries->property("currentIndex").toInt(), 3);
        QTest::keyClick(window, Qt::Key_Enter);
        QTRY_VERIFY(!isShown(window, QStringLiteral("outline-sheet-content")));
        QTRY_VERIFY(atTop(model, 30));
        QTRY_VERIFY(screen->hasActiveFocus());
    }

    // The narrowest windows keep the title readable: find and the outline are in the More menu.
    void narrowMenu()
    {
        m_rig->addSample(QStringLiteral("a1"));
        QQuickItem *screen = show(QStringLiteral("a1"), -1, 420);
        QVERIFY(screen);
        QQuickWindow *window = m_reader->window;
        QVERIFY(!isShown(window, QStringLiteral("reader-find")));
        QVERIFY(!isShown(window, QStringLiteral("reader-outline")));
        tap(window, QStringLiteral("reader-more"));
        QTRY_VERIFY(isShown(window, QStringLiteral("reader-menu-find")));
        tap(window, QStringLiteral("reader-menu-find"));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("find-field"))->hasActiveFocus());
        typeText(window, QStringLiteral("block 2"));
        QCOMPARE(m_reader->textOf(QStringLiteral("find-count")), QStringLiteral("1 of 11"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(screen->hasActiveFocus());
        tap(window, QStringLiteral("reader-more"));
        QTRY_VERIFY(isShown(window, QStringLiteral("reader-menu-outline")));
        tap(window, QStringLiteral("reader-menu-outline"));
        QTRY_VERIFY(isShown(window, QStringLiteral("outline-sheet-content")));
    }

    void articleWithoutHeadings()
    {
        Json blocks = Json::array();
        for (int i = 0; i < 3; ++i)
            blocks.push_back(
                Json{{"index", i}, {"type", "paragraph"}, {"text", "Only text."}, {"page", 1}, {"weight", 10}});
        m_rig->add(
            QStringLiteral("a1"), json::dump(Json{{"title", "Plain"}, {"total_weight", 30}, {"blocks", blocks}}));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        QTest::keyClick(m_reader->window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("outline-empty")));
        QCOMPARE(m_reader->textOf(QStringLiteral("outline-empty")), QStringLiteral("This article has no headings."));
        QVERIFY(!isShown(m_reader->window, QStringLiteral("outline-list")));
    }

private:
    QQuickItem *show(const QString &articleId, int startBlock = -1, int width = 1400)
    {
        m_reader = m_stage->reader.get();
        return m_reader->show(articleId, startBlock, width);
    }

    // Block `index`'s view lies inside the list's box.
    bool visible(int index) const
    {
        QQuickItem *list = QmlHarness::find(m_reader->window, QStringLiteral("reader-list"));
        QQuickItem *block = m_reader->blockAt(index);
        if (!block)
            return false;
        const double top = block->mapToItem(list, QPointF(0, 0)).y();
        return top + block->height() > 0 && top < list->height();
    }

    // Block `index` starts at the top of the list.
    static bool atTop(ReaderModel *model, qint64 index)
    {
        for (const VisibleItem &item : model->visibleItems())
            if (item.index == index)
                return item.leading > -0.01 && item.leading < 0.05;
        return false;
    }

    // Whether the character at `offset` of block `index` is painted in `color`.
    bool paintedAt(int index, int offset, quint32 color) const
    {
        QQuickItem *text = m_reader->textOfBlock(index);
        if (!text)
            return false;
        QTextDocument *document = text->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        const QTextBlock line = document->findBlock(offset);
        bool painted = false;
        for (const QTextLayout::FormatRange &range : line.layout()->formats())
            if (offset - line.position() >= range.start && offset - line.position() < range.start + range.length)
                painted = range.format.background().color() == QColor::fromRgba(color);
        return painted;
    }

    std::unique_ptr<test::ReaderStage> m_stage;
    ReaderRig *m_rig = nullptr;
    test::ReaderWindow *m_reader = nullptr;
};

QTEST_MAIN(TestReaderFindScreen)
#include "tst_reader_find_screen.moc"
