// Annotating on the reader screen offscreen: a selection dragged across blocks and each action of
// the selection bar (and its keys), the bar above or below the selection, quick save with the
// flashed card in the side panel, the save sheet (with and without works), and the remove sheet.

#include "app/velmo_app.h"
#include "qml_harness.h"
#include "ui_input.h"
#include "reader_fixture.h"
#include "reader_model.h"
#include "reader_window.h"
#include "reading/anchor.h"
#include "velmo_palette.h"
#include "velmo_theme.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace velmo;
using velmo::test::isShown;
using velmo::test::QmlHarness;
using velmo::test::ReaderRig;
using velmo::test::tap;
using velmo::test::typeText;

namespace {

const QString article = QStringLiteral("a1");

} // namespace

class TestReaderAnnotatingScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VelmoTheme::loadFonts(); }

    void init()
    {
        m_stage = std::make_unique<test::ReaderStage>();
        m_rig = &m_stage->rig;
        m_reader = m_stage->reader.get();
        m_rig->addSample(article);
    }

    void cleanup()
    {
        const QStringList warnings = m_stage->harness.takeWarnings();
        m_stage.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The side panel of a work with thirty excerpts of this article reaches its last card by the
    // wheel, the touchpad, Page Down and the scroll bar.
    void sidePanelScrollsToItsEnd_data() { VELMO_SCROLL_WAYS_DATA(); }
    void sidePanelScrollsToItsEnd()
    {
        QFETCH(velmo::test::ScrollWay, way);
        const Work work = m_rig->annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        for (int i = 0; i < 30; ++i)
            m_rig->annotations.saveExcerpt(
                Anchor{1, i, 1, i + 4}, article, QStringLiteral("Excerpt number %1.").arg(i), work.id);
        QQuickItem *screen = m_reader->show(article);
        QVERIFY(screen);
        QQuickItem *cards = nullptr;
        QTRY_VERIFY((cards = QmlHarness::find(m_reader->window, QStringLiteral("side-panel-excerpts")))
            && cards->isVisible());
        QTRY_COMPARE(cards->property("count").toInt(), 30);
        VERIFY_SCROLLS_TO_LAST_ENTRY(cards, way);
    }

    // Highlight from the bar: the dragged selection is stored on its exact characters, painted at
    // once, and the selection and the bar are gone.
    void highlightFromTheBar()
    {
        QQuickItem *screen = m_reader->show(article);
        QVERIFY(screen);
        const int end = dragSelect(1, 3);
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("selection-bar")));
        tap(m_reader->window, QStringLiteral("selection-highlight"));
        const QList<Highlight> highlights = m_rig->annotations.highlightsOf(article);
        QCOMPARE(highlights.size(), 1);
        QCOMPARE(highlights.at(0).anchor, (Anchor{1, 0, 3, end}));
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QVERIFY(!model->selection()->hasSelection());
        QVERIFY(!isShown(m_reader->window, QStringLiteral("selection-bar")));
        for (int block : {1, 2, 3})
            QVERIFY(model->marks().contains(block));
        QTRY_COMPARE(
            m_reader->blockAt(2)->property("hasMarks").toBool(), true); // handed to the block's view
    }

    // Copy from the bar puts the selection on the clipboard, keeps it and puts the bar away.
    void copyFromTheBar()
    {
        QQuickItem *screen = m_reader->show(article);
        QVERIFY(screen);
        dragSelect(1, 2);
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        tap(m_reader->window, QStringLiteral("selection-copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), model->selection()->selectedText().trimmed());
        QVERIFY(model->selection()->hasSelection());
        QTRY_VERIFY(!isShown(m_reader->window, QStringLiteral("selection-bar")));
    }

    // The bar sits above a selection with room over it, below one near the top of the window.
    void barAboveOrBelow()
    {
        QQuickItem *screen = m_reader->show(article);
        QVERIFY(screen);
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QQuickItem *bar = QmlHarness::find(m_reader->window, QStringLiteral("selection-bar"));
        dragSelect(3, 4);
        QTRY_VERIFY(bar->isVisible());
        const QPointF start = model->selection()->primaryAnchor();
        QVERIFY(bar->property("placedAbove").toBool());
        QCOMPARE(bar->mapToScene(QPointF(0, bar->height())).y(), start.y() - 8);
        // The first line of the article, right under the top bar: the bar goes below.
        dragSelect(0, 0);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(!bar->property("placedAbove").toBool());
        QCOMPARE(bar->mapToScene(QPointF(0, 0)).y(), model->selection()->secondaryAnchor().y() + 20);
        const QRectF box = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QVERIFY(box.left() >= 8 && box.right() <= m_reader->window->width() - 8);
    }

    // With the panel open on a wide window Reference saves into the current work and its card is
    // emphasised for a moment; with Shift it opens the sheet, which saves with the comment.
    void referenceQuickSaveAndSheet()
    {
        const Work work = m_rig->annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        QQuickItem *screen = m_reader->show(article);
        QVERIFY(screen);
        QVERIFY(isShown(m_reader->window, QStringLiteral("side-panel")));
        dragSelect(1, 1);
        tap(m_reader->window, QStringLiteral("selection-reference"));
        QCOMPARE(m_rig->annotations.excerptsOf(work.id).size(), 1);
        const QString first = m_rig->annotations.excerptsOf(work.id).at(0).id;
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = QmlHarness::find(m_reader->window, QStringLiteral("side-panel-card-") + first)));
        QVERIFY(card->property("flash").toBool());
        QCOMPARE(m_reader->textOf(QStringLiteral("side-panel-count")), QStringLiteral("1 excerpt"));
        QTRY_VERIFY_WITH_TIMEOUT(!card->property("flash").toBool(), 6000);

        dragSelect(2, 2);
        tap(m_reader->window, QStringLiteral("selection-reference"), Qt::ShiftModifier);
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("save-excerpt")));
        QCOMPARE(m_rig->annotations.excerptsOf(work.id).size(), 1);
        QVERIFY(QmlHarness::find(m_reader->window, QStringLiteral("save-work-") + work.id)->property("selected").toBool());
        QQuickItem *comment = QmlHarness::find(m_reader->window, QStringLiteral("comment"));
        QTRY_VERIFY(comment->hasActiveFocus());
        typeText(m_reader->window, QStringLiteral("  key claim "));
        tap(m_reader->window, QStringLiteral("save-excerpt"));
        QTRY_VERIFY(!QmlHarness::find(m_reader->window, QStringLiteral("save-excerpt")));
        QCOMPARE(m_rig->annotations.excerptsOf(work.id).size(), 2);
        const Excerpt saved = m_rig->annotations.excerptsOf(work.id).at(1);
        QCOMPARE(saved.comment, QStringLiteral("key claim"));
        QCOMPARE(test::ReaderWindow::modelOf(screen)->flashId(), saved.id);
    }

    // In the comment, Enter breaks the line and Ctrl+Enter (Return or the keypad's Enter) saves.
    void commentSavesWithCtrlEnter_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return);
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Enter);
    }
    void commentSavesWithCtrlEnter()
    {
        QFETCH(int, key);
        const Work work = m_rig->annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        QQuickItem *screen = m_reader->show(article, -1, 900);
        QVERIFY(screen);
        dragSelect(1, 1);
        QTest::keyClick(m_reader->window, Qt::Key_R);
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("save-excerpt")));
        QTRY_VERIFY(QmlHarness::find(m_reader->window, QStringLiteral("comment"))->hasActiveFocus());
        typeText(m_reader->window, QStringLiteral("first"));
        QTest::keyClick(m_reader->window, Qt::Key(key));
        typeText(m_reader->window, QStringLiteral("second"));
        QVERIFY(m_rig->annotations.excerptsOf(work.id).isEmpty());
        QTest::keyClick(m_reader->window, Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(!QmlHarness::find(m_reader->window, QStringLiteral("save-excerpt")));
        QCOMPARE(m_rig->annotations.excerptsOf(work.id).size(), 1);
        QCOMPARE(m_rig->annotations.excerptsOf(work.id).at(0).comment, std::optional<QString>(QStringLiteral("first\nsecond")));
    }

    // The panel is drawn in the page theme's colours, not the interface's: a dark page has a dark
    // panel while the interface is light, and it follows a change of the page theme.
    void sidePanelFollowsThePageTheme()
    {
        m_rig->annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        m_rig->settings().setTheme(ReaderTheme::dark);
        QQuickItem *screen = m_reader->show(article);
        QVERIFY(screen);
        QVERIFY(!VelmoTheme::instance()->dark());
        QQuickItem *panel = QmlHarness::find(m_reader->window, QStringLiteral("side-panel"));
        QVERIFY(isShown(m_reader->window, QStringLiteral("side-panel")));
        QCOMPARE(panel->property("color").value<QColor>(), QColor(0xFF121212));
        QQuickItem *count = QmlHarness::find(m_reader->window, QStringLiteral("side-panel-count"));
        QCOMPARE(count->property("color").value<QColor>(), VelmoPalette::dark().inkMuted);
        m_rig->settings().setTheme(ReaderTheme::sepia);
        QTRY_COMPARE(panel->property("color").value<QColor>(), QColor(0xFFF4ECD8));
        QCOMPARE(count->property("color").value<QColor>(), VelmoPalette::light().inkMuted);
    }

    // Closed, the panel stays closed for the next article opened; the bar's button opens it again,
    // and that too is remembered.
    void panelStaysAsTheUserLeftIt()
    {
        QVERIFY(m_reader->show(article));
        QVERIFY(isShown(m_reader->window, QStringLiteral("side-panel")));
        tap(m_reader->window, QStringLiteral("side-panel-close"));
        QTRY_VERIFY(!isShown(m_reader->window, QStringLiteral("side-panel")));
        QCOMPARE(m_rig->settings().readerPanelOpen(), false);

        m_reader = &m_stage->reopen();
        QVERIFY(m_reader->show(article));
        QVERIFY(!isShown(m_reader->window, QStringLiteral("side-panel")));
        tap(m_reader->window, QStringLiteral("reader-panel-toggle"));
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("side-panel")));
        QCOMPARE(m_rig->settings().readerPanelOpen(), true);
        m_reader = &m_stage->reopen();
        QVERIFY(m_reader->show(article));
        QVERIFY(isShown(m_reader->window, QStringLiteral("side-panel")));
    }

    // Narrow, with no works: R opens the sheet, Save waits for a project made with "New project".
    void sheetWithoutWorks()
    {
        QQuickItem *screen = m_reader->show(article, -1, 900);
        QVERIFY(screen);
        QVERIFY(!isShown(m_reader->window, QStringLiteral("side-panel")));
        QVERIFY(!isShown(m_reader->window, QStringLiteral("reader-panel-toggle")));
        dragSelect(1, 1);
        QTest::keyClick(m_reader->window, Qt::Key_R);
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("save-excerpt")));
        QVERIFY(!QmlHarness::find(m_reader->window, QStringLiteral("save-excerpt"))->isEnabled());
        tap(m_reader->window, QStringLiteral("save-new-work"));
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("work-name")));
        QTRY_VERIFY(QmlHarness::find(m_reader->window, QStringLiteral("work-name"))->hasActiveFocus());
        typeText(m_reader->window, QStringLiteral("Dissertation"));
        QTest::keyClick(m_reader->window, Qt::Key_Return);
        QTRY_VERIFY(QmlHarness::find(m_reader->window, QStringLiteral("save-excerpt"))->isEnabled());
        tap(m_reader->window, QStringLiteral("save-excerpt"));
        QTRY_VERIFY(!QmlHarness::find(m_reader->window, QStringLiteral("save-excerpt")));
        const QList<Work> works = m_rig->annotations.works();
        QCOMPARE(works.size(), 1);
        QCOMPARE(m_rig->annotations.excerptsOf(works.at(0).id).size(), 1);
        QCOMPARE(m_rig->settings().lastWorkId(), works.at(0).id);
    }

    // With a selection H highlights, Ctrl+C copies and keeps it, Tab reaches the bar's buttons and
    // Enter runs the focused one.
    void keyboard()
    {
        QQuickItem *screen = m_reader->show(article);
        QVERIFY(screen);
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QTest::keyClick(m_reader->window, Qt::Key_H); // no selection: nothing
        QVERIFY(m_rig->annotations.highlightsOf(article).isEmpty());
        dragSelect(1, 1);
        QTest::keyClick(m_reader->window, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), model->selection()->selectedText().trimmed());
        QVERIFY(model->selection()->hasSelection());
        QTest::keyClick(m_reader->window, Qt::Key_H);
        QCOMPARE(m_rig->annotations.highlightsOf(article).size(), 1);

        dragSelect(3, 3);
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("selection-bar")));
        QTest::keyClick(m_reader->window, Qt::Key_Tab);
        QQuickItem *highlight = QmlHarness::find(m_reader->window, QStringLiteral("selection-highlight"));
        QTRY_VERIFY(highlight->hasActiveFocus());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(highlight);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Highlight"));
        QTest::keyClick(m_reader->window, Qt::Key_Tab);
        QTRY_VERIFY(QmlHarness::find(m_reader->window, QStringLiteral("selection-reference"))->hasActiveFocus());
        QTest::keyClick(m_reader->window, Qt::Key_Tab);
        QTRY_VERIFY(QmlHarness::find(m_reader->window, QStringLiteral("selection-copy"))->hasActiveFocus());
        QTest::keyClick(m_reader->window, Qt::Key_Backtab);
        QTest::keyClick(m_reader->window, Qt::Key_Backtab);
        QTest::keyClick(m_reader->window, Qt::Key_Return);
        QCOMPARE(m_rig->annotations.highlightsOf(article).size(), 2);
        QTRY_VERIFY(screen->hasActiveFocus());
    }

    // A tap on a highlight offers "Remove"; choosing it removes the highlight and its mark at once.
    void removeSheet()
    {
        const Highlight h = m_rig->annotations.addHighlight(article, Anchor{1, 0, 1, 40},
            textAt(ArticleContent::fromJson(test::sampleContent(40)), Anchor{1, 0, 1, 40}));
        QQuickItem *screen = m_reader->show(article);
        QVERIFY(screen);
        ReaderModel *model = test::ReaderWindow::modelOf(screen);
        QVERIFY(model->marks().contains(1));
        QQuickItem *text = m_reader->textOfBlock(1);
        QTest::mouseClick(m_reader->window, Qt::LeftButton, {}, text->mapToScene(QPointF(10, 6)).toPoint());
        QTRY_VERIFY(isShown(m_reader->window, QStringLiteral("remove-highlight")));
        tap(m_reader->window, QStringLiteral("remove-highlight"));
        QVERIFY(m_rig->annotations.highlightsOf(article).isEmpty());
        QVERIFY(!model->marks().contains(1));
        QTRY_VERIFY(!isShown(m_reader->window, QStringLiteral("remove-highlight")));
        Q_UNUSED(h);
    }

private:
    // Drags from the start of block `from` to the middle of the first line of block `to`; answers
    // the end offset in block `to`.
    int dragSelect(int from, int to)
    {
        QQuickItem *first = m_reader->textOfBlock(from);
        QQuickItem *last = m_reader->textOfBlock(to);
        if (!first || !last)
            return -1;
        const QPoint start = first->mapToScene(QPointF(1, 4)).toPoint();
        const QPoint end = last->mapToScene(QPointF(last->width() / 2, 4)).toPoint();
        QQuickWindow *window = m_reader->window;
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(window, start + (end - start) * step / 5);
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
        return last->property("selectionEnd").toInt();
    }

    std::unique_ptr<test::ReaderStage> m_stage;
    ReaderRig *m_rig = nullptr;
    test::ReaderWindow *m_reader = nullptr;
};

QTEST_MAIN(TestReaderAnnotatingScreen)
#include "tst_reader_annotating_screen.moc"
