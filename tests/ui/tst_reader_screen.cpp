// The reader screen driven offscreen through its keys: blocks drawn by kind in the reading faces,
// selection across blocks by dragging, Ctrl+A and Ctrl+C, a tap on a highlight, the keyboard, the
// restored line, the translation toggle, the settings sheet, the figure viewer and the PDF page.

#include "app/messages.h"
#include "app/velmo_app.h"
#include "pdf_samples.h"
#include "block_formatter.h"
#include "qml_harness.h"
#include "reader_fixture.h"
#include "reader_model.h"
#include "reader_window.h"
#include "reader_marks.h"
#include "reading/anchor.h"
#include "velmo_theme.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace velmo;
using velmo::test::QmlHarness;
using velmo::test::ReaderRig;

using velmo::test::isShown;
using velmo::test::tap;

// Each test starts from a fresh rig, app and harness built in init. It first puts its articles,
// images and translations into the rig, and only then calls show, which opens a reader window over
// them and returns the screen item. From there the tests send key and mouse events or call the
// screen's jumpTo, and read results back from QML items found by object name, from the ReaderModel
// and from the rig's settings and stores. Results that arrive through the event loop are awaited
// with the QTRY macros, while a plain QCOMPARE demands that the change is already there. cleanup
// fails a test that left QML warnings behind, even if its own checks passed.
class TestReaderScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. The family checks through QFontInfo need the fonts registered,
    // or they would see whatever fallback the system picks.
    void initTestCase() { VelmoTheme::loadFonts(); }

    // Runs before each test function and also before each row of a data-driven one, so no row sees
    // the settings or files of another.
    void init()
    {
        m_rig = std::make_unique<ReaderRig>();
        // The app works on the rig's own settings and store, so the rig has to exist first and a
        // test can change settings through the rig and watch the screen follow.
        m_app = std::make_unique<VelmoApp>(m_rig->settings(), m_rig->store);
        m_harness = std::make_unique<QmlHarness>();
    }

    // Runs after a failed test as well, so it must cope with objects that were never made.
    void cleanup()
    {
        // The warnings have to be taken out while the harness still exists; the null check covers
        // an init that stopped before making it.
        QStringList warnings = m_harness ? m_harness->takeWarnings() : QStringList();
        // QtPdf 6.4 posts the deletion of a file it never made when a document gets its first
        // source (a harmless fault of the library, printed as this warning).
        warnings.removeAll(QStringLiteral("QCoreApplication::postEvent: Unexpected null receiver"));
        // Users go before what they use: the reader was built from the harness and the rig, and
        // the app from the rig's settings and store.
        m_reader.reset();
        m_harness.reset();
        m_app.reset();
        m_rig.reset();
        // QVERIFY2 returns from the function when it fails, so it stands after the resets; placed
        // earlier it would leave this test's objects alive into the next init.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Every kind of block as its view draws it, in the faces the reader names.
    void blocksByKind()
    {
        m_rig->addSample(QStringLiteral("a1"));
        m_rig->writeImage(QStringLiteral("a1"), QStringLiteral("figure.png"), QSize(400, 200), Qt::darkCyan);
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        QQuickItem *heading = textOfBlock(0);
        QVERIFY(heading);
        QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 27); // 18 × 1.5
        QCOMPARE(heading->property("font").value<QFont>().weight(), QFont::Bold);
        // QFontInfo gives the family that was really matched, whereas QFont::family only repeats
        // the requested name and would pass even with the font absent.
        QCOMPARE(QFontInfo(heading->property("font").value<QFont>()).family(), QStringLiteral("Literata"));
        QCOMPARE(heading->property("color").value<QColor>(), QColor(0x1A, 0x1A, 0x1A));
        QQuickItem *listItem = textOfBlock(2);
        QVERIFY(listItem->property("x").toDouble() > 0); // after its bullet
        QVERIFY(listItem->property("text").toString().startsWith(QStringLiteral("Block 2"))); // no bullet in the text
        QQuickItem *caption = textOfBlock(6);
        QVERIFY(caption->property("font").value<QFont>().italic());
        QCOMPARE(caption->property("font").value<QFont>().pixelSize(), 15); // 18 × 0.85, rounded
        QQuickItem *figure = QmlHarness::find(blockAt(5), QStringLiteral("block-image"));
        QVERIFY(figure && figure->isVisible());
        QTRY_COMPARE(figure->property("status").toInt(), 1); // Image.Ready
        // The column is wider than the 400 pixel image, so the figure is scaled up to 648 wide;
        // the 2:1 shape of the file then makes it 324 high.
        QCOMPARE(figure->width(), 680.0 - 32);
        QCOMPARE(figure->height(), figure->width() / 2);

        // Changed while the article is open: the blocks on screen must take the new face at once,
        // without being reopened.
        m_rig->settings().setFontFamily(QStringLiteral("Inter"));
        QCOMPARE(QFontInfo(textOfBlock(1)->property("font").value<QFont>()).family(), QStringLiteral("Inter"));
        m_rig->settings().setTheme(ReaderTheme::sepia);
        QCOMPARE(screen->property("color").value<QColor>(), QColor(0xF4, 0xEC, 0xD8));
        QCOMPARE(textOfBlock(1)->property("color").value<QColor>(), QColor(0x5B, 0x46, 0x36));
        QCOMPARE(textOf(QStringLiteral("reader-percent")), QStringLiteral("0%"));
        // jumpTo is a QML function, so it is called by name and its arguments have to be passed as
        // QVariant. The view of block 8 may not exist until the list has moved there, hence the
        // wait that follows.
        QMetaObject::invokeMethod(screen, "jumpTo", Q_ARG(QVariant, 8), Q_ARG(QVariant, 0.0));
        QTRY_VERIFY(blockAt(8));
        // Only figure.png was written to the rig, so this block has no file to draw and shows its
        // replacement text.
        QQuickItem *missing = QmlHarness::find(blockAt(8), QStringLiteral("block-missing"));
        QVERIFY(missing && missing->isVisible());
        QCOMPARE(missing->property("text").toString(), QStringLiteral("[image unavailable]"));
    }

    // Program code keeps its lines in the monospace face on a tinted box, a wrapped line continues
    // indented; the footnote after its paragraph is smaller and muted with its marker beside it.
    // Dragging inside the code selects its exact characters, and H highlights them.
    void codeAndFootnoteBlocks()
    {
        // Content with a code block at index 2, a paragraph at 4 and its footnote at 5, the
        // indexes used throughout this test.
        m_rig->add(QStringLiteral("a1"), json::dump(test::codeContent()));
        m_rig->writeImage(QStringLiteral("a1"), QStringLiteral("mean.png"), QSize(120, 30), Qt::black);
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        ReaderModel *model = modelOf(screen);
        QQuickItem *code = textOfBlock(2);
        QVERIFY(code);
        const QFont codeFont = code->property("font").value<QFont>();
        QCOMPARE(QFontInfo(codeFont).family(), QStringLiteral("DejaVu Sans Mono"));
        QVERIFY(QFontInfo(codeFont).fixedPitch());
        QCOMPARE(codeFont.pixelSize(), 16); // 18 × 0.9, rounded
        // The view must hold the code character for character, because the offsets searched in the
        // sample below are used directly as positions in the view.
        QCOMPARE(code->property("text").toString(), test::sampleCode());
        QQuickItem *box = QmlHarness::find(blockAt(2), QStringLiteral("block-code-box"));
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->property("color").value<QColor>(), model->codeColor());
        QVERIFY(box->height() > code->height()); // the text sits inside the box
        // Seven lines of code, one of them too long for the column: eight lines on screen, and the
        // wrapped part continues two columns past the line's own indentation of four.
        QCOMPARE(code->property("lineCount").toInt(), 8);
        const QString text = test::sampleCode();
        const int longLine = int(text.indexOf(QStringLiteral("    print(")));
        // Gives the cursor rectangle at a text position, in the coordinates of the code item.
        // Positions count UTF-16 units, as QString::indexOf does, so both can be mixed.
        const auto rectAt = [&](int offset) {
            QRectF r;
            QMetaObject::invokeMethod(code, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, offset));
            return r;
        };
        const QRectF lineStart = rectAt(longLine);
        // Finds the first character after the wrap by walking along the long line until the
        // rectangle moves to another y.
        int continued = longLine;
        while (continued < text.size() && rectAt(continued).y() == lineStart.y())
            ++continued;
        // Makes sure the walk stopped inside the long line's own text and did not run on to the
        // ">>>" line further down.
        QVERIFY(continued < text.indexOf(QStringLiteral(">>>")));
        const double column = QFontMetricsF(codeFont).horizontalAdvance(QLatin1Char(' '));
        // longLine points at the first of the four leading spaces, so lineStart is column 0. The
        // wrapped part belongs at 4 + 2 = 6 columns, give or take less than a pixel.
        QVERIFY2(qAbs(rectAt(continued).x() - (lineStart.x() + 6 * column)) < 1,
            qPrintable(QStringLiteral("%1 %2").arg(rectAt(continued).x()).arg(lineStart.x())));
        // A line without indentation starts at the left edge again, so the hanging indent of the
        // wrapped line does not leak into its neighbours.
        QCOMPARE(rectAt(int(text.indexOf(QStringLiteral(">>>")))).x(), lineStart.x());
        // The tab and the blank line keep their places.
        QVERIFY(rectAt(int(text.indexOf(QStringLiteral("return")))).x() >= lineStart.x() + 4 * column - 1);

        QQuickItem *note = textOfBlock(5);
        // The footnote's view may be created a little after the window is shown, so it is awaited
        // before its properties are read.
        QTRY_VERIFY(note);
        QCOMPARE(note->property("font").value<QFont>().pixelSize(), 14); // 18 × 0.8, rounded
        QCOMPARE(QFontInfo(note->property("font").value<QFont>()).family(), QStringLiteral("Literata"));
        QCOMPARE(note->property("color").value<QColor>(), VelmoTheme::withOpacity(model->textColor(), 0.7));
        QQuickItem *marker = QmlHarness::find(blockAt(5), QStringLiteral("block-lead"));
        QVERIFY(marker && marker->isVisible());
        QCOMPARE(marker->property("text").toString(), QStringLiteral("1 "));
        // The note begins to the right of its marker; one pixel is allowed for rounding.
        QVERIFY(note->x() >= marker->x() + marker->width() - 1);
        QVERIFY(blockAt(5)->y() > blockAt(4)->y());

        // Drag from the comment's emoji to the end of "sum(values)" on the next line.
        const int from = int(text.indexOf(QStringLiteral("😀")));
        // The end of a selection is exclusive: the position of " / len" lies just behind the
        // closing bracket of "sum(values)".
        const int to = int(text.indexOf(QStringLiteral(" / len")));
        QQuickWindow *window = code->window();
        const QRectF a = rectAt(from);
        const QRectF b = rectAt(to);
        // One pixel to the right of the position and at half the line's height, so the hit falls
        // on this character and neither on the previous one nor on the next line.
        const QPoint start = code->mapToScene(a.topLeft() + QPointF(1, a.height() / 2)).toPoint();
        const QPoint end = code->mapToScene(b.topLeft() + QPointF(1, b.height() / 2)).toPoint();
        // The pointer travels in five equal steps between press and release, so the reader sees a
        // real drag with intermediate positions.
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(window, start + (end - start) * step / 5);
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
        // The line break and the tab must come through unchanged, since code is copied with its
        // exact white space.
        QCOMPARE(model->selection()->selectedText(), QStringLiteral("😀\n\treturn sum(values)"));
        QCOMPARE(code->property("selectionStart").toInt(), from);
        QCOMPARE(code->property("selectionEnd").toInt(), to);
        // H acts on the current selection, and the highlight has to be in the store as soon as the
        // key event returns.
        QTest::keyClick(window, Qt::Key_H);
        const QList<Highlight> highlights = m_rig->annotations.highlightsOf(QStringLiteral("a1"));
        QCOMPARE(highlights.size(), 1);
        // The anchor reads start block, start offset, end block, end offset, with the end
        // exclusive. Both ends lie in block 2 here.
        QCOMPARE(highlights.at(0).anchor, (Anchor{2, from, 2, to}));
        // Painted over exactly those characters of the code's document.
        QTextDocument *document = code->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        // Turns a document offset into one relative to its line, because format ranges count from
        // the start of their text block. A range covers start up to but not including start +
        // length, and the first one covering the offset decides.
        const auto paintedAt = [&](int offset) {
            const QTextBlock line = document->findBlock(offset);
            for (const QTextLayout::FormatRange &range : line.layout()->formats())
                if (offset - line.position() >= range.start && offset - line.position() < range.start + range.length)
                    return range.format.background().color() == QColor::fromRgba(highlightMarkColor(ReaderTheme::light));
            return false;
        };
        QTRY_VERIFY(paintedAt(from));
        // The emoji takes two UTF-16 units, so from + 1 is its second half and must be painted
        // along with the first.
        QVERIFY(paintedAt(from + 1) && paintedAt(to - 1));
        // The characters just outside the anchor stay unpainted, which catches a range that is off
        // by one at either end.
        QVERIFY(!paintedAt(from - 1) && !paintedAt(to));
    }

    // How far a line of code is indented: spaces, tabs to the next stop of four, and a limit.
    void codeIndentation_data()
    {
        // Each row gives a line of code and the number of columns its leading white space is
        // worth.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("columns");
        QTest::newRow("none") << "print(x)" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("spaces") << "    return x" << 4;
        QTest::newRow("tab") << "\treturn x" << 4;
        // The tab goes to the next stop and does not add four: two spaces reach column 2, and the
        // tab then moves to 4, not 6.
        QTest::newRow("spaces then tab") << "  \tx" << 4;
        // The tab reaches column 4 and the two spaces after it count singly, giving 6.
        QTest::newRow("tab then spaces") << "\t  x" << 6;
        QTest::newRow("only white space") << "   " << 3;
        QTest::newRow("inner spaces do not count") << "a    b" << 0;
        // Forty spaces are cut to the formatter's limit.
        QTest::newRow("deep") << QString(40, QLatin1Char(' ')) + QStringLiteral("x") << BlockFormatter::maxIndentColumns;
    }
    void codeIndentation()
    {
        QFETCH(QString, line);
        QFETCH(int, columns);
        QCOMPARE(codeIndentColumns(line), columns);
    }

    // Dragging from the start of block 1 into block 3 selects across three blocks; the selection
    // survives scrolling its views away and back; Ctrl+A and Ctrl+C select and copy everything.
    void selectingAndCopying()
    {
        m_rig->addSample(QStringLiteral("a1"));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        ReaderModel *model = modelOf(screen);
        QQuickItem *first = textOfBlock(1);
        QQuickItem *third = textOfBlock(3);
        // One pixel into the first line, so the selection starts at offset 0 of block 1.
        const QPoint from = first->mapToScene(QPointF(1, 4)).toPoint();
        const QPointF toLocal(third->width() / 2, 4);
        const QPoint to = third->mapToScene(toLocal).toPoint();
        QQuickWindow *window = first->window();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(window, from + (to - from) * step / 5);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        // The drag ended in the middle of the first line of block 3.
        const int endOffset = third->property("selectionEnd").toInt();
        // Where the drag ends depends on glyph widths, so the offset is read from the view and
        // only bounded here: it must be neither at the start of block 3 nor past its first hundred
        // characters.
        QVERIFY2(endOffset > 10 && endOffset < 100, qPrintable(QString::number(endOffset)));
        const ArticleContent &content = *model->content();
        // Blocks are joined by a line break, and list items get a bullet that is not part of their
        // stored text. Blocks 1 and 2 are taken whole, block 3 up to the drag's end.
        const QString expected = content.blocks.at(1).textOrEmpty() + QStringLiteral("\n• ")
            + content.blocks.at(2).textOrEmpty() + QStringLiteral("\n• ")
            + content.blocks.at(3).textOrEmpty().left(endOffset);
        QCOMPARE(model->selection()->selectedText(), expected);
        // Each view shows only its own slice of the selection: block 1 is covered in full, all 200
        // characters, and block 3 from its beginning.
        QCOMPARE(first->property("selectionStart").toInt(), 0);
        QCOMPARE(first->property("selectionEnd").toInt(), 200);
        QCOMPARE(third->property("selectionStart").toInt(), 0);
        // The anchors of the actions over the selection: its start and just under its end.
        const QPointF primary = model->selection()->primaryAnchor();
        const QPointF secondary = model->selection()->secondaryAnchor();
        QVERIFY2(
            qAbs(primary.y() - first->mapToScene(QPointF(0, 0)).y()) < 12, qPrintable(QString::number(primary.y())));
        QVERIFY(secondary.y() > third->mapToScene(QPointF(0, 0)).y());
        QVERIFY(qAbs(secondary.x() - to.x()) < 12);
        // The text the selection yields anchors back onto the same characters.
        const std::optional<Anchor> anchor = anchorFor(content, expected, 1);
        QVERIFY(anchor);
        // The added bullets do not shift the result: the offsets count the characters of the
        // blocks alone.
        QCOMPARE(*anchor, (Anchor{1, 0, 3, endOffset}));

        // Far away and back: the rebuilt views show their slices again.
        QMetaObject::invokeMethod(screen, "jumpTo", Q_ARG(QVariant, 35), Q_ARG(QVariant, 0.0));
        // The list must really have dropped the view of block 1; otherwise the return trip would
        // not show that the selection lives in the model and is applied to newly built views.
        QTRY_VERIFY(!blockAt(1));
        QMetaObject::invokeMethod(screen, "jumpTo", Q_ARG(QVariant, 0), Q_ARG(QVariant, 0.0));
        QTRY_VERIFY(blockAt(2));
        QTRY_COMPARE(textOfBlock(2)->property("selectionEnd").toInt(), 200);
        QCOMPARE(model->selection()->selectedText(), expected);

        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        const QString all = model->selection()->selectedText();
        QVERIFY(all.startsWith(QStringLiteral("Block 0: ")));
        QVERIFY(all.endsWith(content.blocks.last().textOrEmpty()));
        QVERIFY(!all.contains(QStringLiteral("\n\n"))); // media blocks add nothing
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        // The clipboard gets the selected text without white space at its ends.
        QCOMPARE(QGuiApplication::clipboard()->text(), all.trimmed());
        // With a selection present Escape only clears it; without one it leaves the reader, as the
        // keyboard test shows.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!model->selection()->hasSelection());
        // A double-click selects a word.
        const QPoint word = textOfBlock(1)->mapToScene(QPointF(20, 4)).toPoint();
        QTest::mouseDClick(window, Qt::LeftButton, {}, word);
        QCOMPARE(model->selection()->selectedText(), QStringLiteral("Block"));
    }

    // A click on a highlight calls back with its id; a click on plain text does not.
    void tapOnAHighlight()
    {
        m_rig->addSample(QStringLiteral("a1"));
        // Stored before the screen opens, so the highlight is there from the first drawing. It
        // covers the first 40 characters of block 1, and its text is taken from the sample with
        // the same anchor.
        const Highlight h = m_rig->annotations.addHighlight(QStringLiteral("a1"), Anchor{1, 0, 1, 40},
            textAt(ArticleContent::fromJson(test::sampleContent(40)), Anchor{1, 0, 1, 40}));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        QSignalSpy tapped(modelOf(screen), &ReaderModel::highlightTapped);
        QQuickItem *text = textOfBlock(1);
        QQuickWindow *window = text->window();
        // Ten pixels into the first line lies within the highlighted characters.
        QTest::mouseClick(window, Qt::LeftButton, {}, text->mapToScene(QPointF(10, 6)).toPoint());
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(tapped.at(0).at(0).toString(), h.id);
        // Block 3 carries no highlight, so the count below must stay at one.
        QTest::mouseClick(window, Qt::LeftButton, {}, textOfBlock(3)->mapToScene(QPointF(10, 6)).toPoint());
        QCOMPARE(tapped.count(), 1);
    }

    // The keyboard scrolls (and makes positions count), changes the size, and Escape leaves.
    void keyboard()
    {
        m_rig->addSample(QStringLiteral("a1"));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        ReaderModel *model = modelOf(screen);
        QQuickItem *list = QmlHarness::find(screen, QStringLiteral("reader-list"));
        QQuickWindow *window = list->window();
        const double top = list->property("contentY").toDouble();
        QTest::keyClick(window, Qt::Key_PageDown);
        // The page key must move by more than half the visible height.
        QVERIFY(list->property("contentY").toDouble() > top + list->height() / 2);
        // The user's scroll is what lets a position count as progress; the pending progress itself
        // follows a moment later and is awaited.
        QVERIFY(model->userScrolled());
        QTRY_VERIFY(model->pendingProgress());
        QTest::keyClick(window, Qt::Key_End);
        QTRY_COMPARE(model->percentText(), QStringLiteral("100%"));
        QTest::keyClick(window, Qt::Key_Home);
        QTRY_COMPARE(model->currentBlock(), 0);
        // Each press changes the size by one: 18 becomes 19, and the two presses of minus below
        // bring it to 17.
        QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(m_rig->settings().fontSize(), 19.0);
        QTRY_COMPARE(textOfBlock(1)->property("font").value<QFont>().pixelSize(), 19);
        QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(m_rig->settings().fontSize(), 17.0);
        // The signal is declared in QML and has no C++ member to point at, so the spy uses the
        // string form.
        QSignalSpy left(screen, SIGNAL(leave()));
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(left.count(), 1);
        // Leaving closes the article in the library, and the position reached by the keys has been
        // stored with it by then.
        QTRY_VERIFY(m_rig->library.library().openIds.isEmpty());
        QVERIFY(m_rig->library.byId(QStringLiteral("a1"))->progress);
    }

    // The stored line is at the top after opening, and the list reports it without saving.
    void opensAtTheStoredLine()
    {
        const LocalArticlePtr entry = m_rig->addSample(QStringLiteral("a1"));
        // Set on the entry before the screen is shown, because the position is restored on
        // opening.
        entry->progress = Progress{12, 100, 0.3, 1};
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        ReaderModel *model = modelOf(screen);
        // Looks up where block 12 lies in the viewport, with index -1 while it is not visible, so
        // it can be polled until the list has settled.
        const auto top = [model] {
            for (const VisibleItem &item : model->visibleItems())
                if (item.index == 12)
                    return item;
            return VisibleItem{-1, 0, 0};
        };
        // A negative leading edge means the block begins above the top of the viewport, as it must
        // when the stored line is in its middle.
        QTRY_VERIFY(top().index == 12 && top().leading < 0);
        const VisibleItem item = top();
        // Relates the hidden part to the block's height: a block 200 pixels high has to start at
        // about -100, within 4 pixels.
        QVERIFY(qAbs(item.leading / (item.trailing - item.leading) + 0.5) < 0.02);
        // Restoring the position is not the user's scrolling, so opening an article must not
        // produce progress to save.
        QVERIFY(!model->pendingProgress());
        QCOMPARE(model->currentBlock(), 12);
    }

    // The article is stored as ready together with an upper-case translation of the same blocks.
    // One press has to swap the block texts, the title and the button's label.
    void translationToggle()
    {
        const Json content = test::sampleContent(40);
        m_rig->add(QStringLiteral("a1"), json::dump(content), QStringLiteral("ready"));
        m_rig->writeTranslation(
            QStringLiteral("a1"), json::dump(test::upperCaseTranslation(content, ReaderRig::convertedAt)));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        // The label names what a press does.
        QCOMPARE(textOf(QStringLiteral("translation-toggle-label")), QStringLiteral("Show translation"));
        tap(m_window, QStringLiteral("translation-toggle"));
        QTRY_COMPARE(textOf(QStringLiteral("translation-toggle-label")), QStringLiteral("Show original"));
        QVERIFY(textOfBlock(1)->property("text").toString().startsWith(QStringLiteral("PT BLOCK 1")));
        QCOMPARE(textOf(QStringLiteral("reader-title")), QStringLiteral("Amostra"));
    }

    // The sheet starts from the defaults; every change applies at once.
    void settingsSheet()
    {
        // No setting is touched before the sheet opens, so the checked choices and the slider's 18
        // are the defaults.
        m_rig->addSample(QStringLiteral("a1"));
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        tap(m_window, QStringLiteral("reader-settings"));
        QTRY_VERIFY(isShown(m_window, QStringLiteral("reader-typeface")));
        QVERIFY(QmlHarness::find(m_window, QStringLiteral("typeface-Literata"))->property("checked").toBool());
        QVERIFY(QmlHarness::find(m_window, QStringLiteral("theme-light"))->property("checked").toBool());
        QQuickItem *slider = QmlHarness::find(m_window, QStringLiteral("reader-font-size"));
        QCOMPARE(slider->property("value").toDouble(), 18.0);
        tap(m_window, QStringLiteral("theme-dark"));
        QCOMPARE(m_rig->settings().theme(), ReaderTheme::dark);
        // Compared without waiting: the screen behind the open sheet has to be recoloured by the
        // time the tap returns.
        QCOMPARE(screen->property("color").value<QColor>(), QColor(0x12, 0x12, 0x12));
        tap(m_window, QStringLiteral("typeface-Inter"));
        QCOMPARE(m_rig->settings().fontFamily(), QStringLiteral("Inter"));
        // The slider's right end.
        QQuickWindow *window = slider->window();
        // Two pixels inside the right edge, so the click still hits the slider; it must land
        // exactly on the largest size, 28.
        const QPoint right = slider->mapToScene(QPointF(slider->width() - 2, slider->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, right);
        QCOMPARE(m_rig->settings().fontSize(), 28.0);
        QObject *label = slider->findChild<QObject *>(QStringLiteral("reader-font-size-label"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("28"));
        QTest::keyClick(window, Qt::Key_Escape);
        // Closing removes the sheet's items from the window, so the lookup itself comes back
        // empty.
        QTRY_VERIFY(!QmlHarness::find(m_window, QStringLiteral("reader-typeface")));
    }

    // Reconvert in the More menu asks first: dismissing the question converts nothing; its filled
    // "Reconvert" asks the server (gone here, which the message says).
    void reconvertAsksFirst()
    {
        m_rig->addSample(QStringLiteral("a1"));
        QVERIFY(show(QStringLiteral("a1")));
        // The message object is shared by the whole process, but the spy counts only what is shown
        // from here on, so earlier tests do not disturb the counts below.
        QSignalSpy shown(Messages::instance(), &Messages::shown);
        tap(m_window, QStringLiteral("reader-more"));
        tap(m_window, QStringLiteral("reader-reconvert"));
        QTRY_VERIFY(isShown(m_window, QStringLiteral("confirm-yes")));
        QCOMPARE(QmlHarness::find(m_window, QStringLiteral("confirm-title"))->property("text").toString(),
            QStringLiteral("Reconvert article?"));
        // Only the end of the sentence is compared, as the text before it is not this test's
        // concern.
        QVERIFY(QmlHarness::find(m_window, QStringLiteral("confirm-explanation"))
                    ->property("text").toString().endsWith(QStringLiteral("\" will be converted again from its PDF.")));
        QCOMPARE(QmlHarness::find(m_window, QStringLiteral("confirm-yes"))->property("text").toString(),
            QStringLiteral("Reconvert"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!QmlHarness::find(m_window, QStringLiteral("confirm-yes")));
        QTest::qWait(100); // a window in which a reconversion started anyway would have failed and said so
        QCOMPARE(shown.size(), 0);

        tap(m_window, QStringLiteral("reader-more"));
        tap(m_window, QStringLiteral("reader-reconvert"));
        QTRY_VERIFY(isShown(m_window, QStringLiteral("confirm-yes")));
        tap(m_window, QStringLiteral("confirm-yes"));
        // The failed request reports back later, so exactly one message is awaited before its text
        // is read.
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Needs a connection"));
    }

    // A click on a loaded figure opens it in a viewer with an image item of its own, and the close
    // button hides that again.
    void figureViewer()
    {
        m_rig->addSample(QStringLiteral("a1"));
        m_rig->writeImage(QStringLiteral("a1"), QStringLiteral("figure.png"), QSize(400, 200), Qt::darkCyan);
        QQuickItem *screen = show(QStringLiteral("a1"));
        QVERIFY(screen);
        // Scrolls the figure to the top first, so that the click reaches it inside the window.
        QMetaObject::invokeMethod(screen, "jumpTo", Q_ARG(QVariant, 5), Q_ARG(QVariant, 0.0));
        QQuickItem *figure = QmlHarness::find(blockAt(5), QStringLiteral("block-image"));
        QTRY_COMPARE(figure->property("status").toInt(), 1);
        QmlHarness::click(figure);
        QTRY_VERIFY(isShown(m_window, QStringLiteral("figure-viewer-image")));
        // The viewer's image loads separately from the one in the block, so its Ready status is
        // awaited as well.
        QTRY_COMPARE(QmlHarness::find(m_window, QStringLiteral("figure-viewer-image"))->property("status").toInt(), 1);
        tap(m_window, QStringLiteral("figure-viewer-close"));
        QTRY_VERIFY(!isShown(m_window, QStringLiteral("figure-viewer-image")));
    }

    // The PDF page at the reader's page; a missing or damaged file says so.
    void pdfPage_data()
    {
        // An empty file means that none is written, and an empty message means that the page is
        // expected to open.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << test::makeArticlePdf() << QString();
        QTest::newRow("missing") << QByteArray()
                                 << "The original PDF is not on this device yet. It downloads with the next sync.";
        // The header is that of a PDF but nothing valid follows, so the failure comes from reading
        // the file and not from its absence.
        QTest::newRow("damaged") << QByteArray("%PDF-1.4 nothing else")
                                 << "Could not open the original PDF: the file is damaged or unreadable.";
    }
    void pdfPage()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        m_rig->addSample(QStringLiteral("a1"));
        if (!file.isEmpty())
            ReaderRig::write(m_rig->store->pdfFile(QStringLiteral("a1")), file);
        // The reader opens at block 21, which the sample places on the page the PDF view reports
        // as 2.
        QQuickItem *screen = show(QStringLiteral("a1"), 21);
        QVERIFY(screen);
        // The stack is busy while a page slides in; a tap during that time could miss the button
        // or be ignored.
        QTRY_VERIFY(!QmlHarness::find(m_window, QStringLiteral("stack"))->property("busy").toBool());
        tap(m_window, QStringLiteral("reader-pdf"));
        QTRY_VERIFY(isShown(m_window, QStringLiteral("pdf-title")));
        QCOMPARE(textOf(QStringLiteral("pdf-title")), QStringLiteral("A study of reading"));
        if (message.isEmpty()) {
            QTRY_VERIFY(isShown(m_window, QStringLiteral("pdf-view")));
            // The document loads and the view moves to its page after it is shown, so the page
            // number is awaited.
            QTRY_COMPARE(QmlHarness::find(m_window, QStringLiteral("pdf-view"))->property("currentPage").toInt(), 2);
        } else {
            QTRY_VERIFY(isShown(m_window, QStringLiteral("pdf-message")));
            QCOMPARE(textOf(QStringLiteral("pdf-message")), message);
        }
        QQuickItem *stack = QmlHarness::find(m_window, QStringLiteral("stack"));
        // The same wait is needed before going back, since the PDF page may still be sliding in.
        QTRY_VERIFY(!stack->property("busy").toBool());
        tap(m_window, QStringLiteral("pdf-back"));
        QTRY_VERIFY(!QmlHarness::find(m_window, QStringLiteral("pdf-title")));
        QVERIFY(isShown(m_window, QStringLiteral("reader-list")));
    }

    // Covers an article that is listed but has no content yet, and one whose content cannot be
    // read; both show a status text.
    void statesWithoutContent()
    {
        m_rig->add(QStringLiteral("later"), std::nullopt);
        QVERIFY(show(QStringLiteral("later")));
        QCOMPARE(textOf(QStringLiteral("reader-status")), QStringLiteral("Still downloading this article…"));
        QVERIFY(!isShown(m_window, QStringLiteral("reader-list")));
        // Removes the first window before the second article is shown; the QPointer turns null by
        // itself until show sets it again.
        delete m_window;
        // This is well-formed JSON, but blocks is a number where a list is needed, so it parses
        // and still gives no article.
        m_rig->add(QStringLiteral("broken"), QByteArray("{\"blocks\": 3}"));
        QVERIFY(show(QStringLiteral("broken")));
        QCOMPARE(textOf(QStringLiteral("reader-status")), QStringLiteral("Could not open this article"));
    }

    // The drawn page icon: 24 × 24 in the palette's ink unless given a colour.
    void pageIcon()
    {
        // The QML is compiled from the string, so the icon is tested alone, without a reader
        // window.
        auto *icon = qobject_cast<QQuickItem *>(m_harness->loadSource("import Velmo\nPageIcon { }"));
        QVERIFY(icon);
        QCOMPARE(icon->implicitWidth(), 24.0);
        QCOMPARE(icon->property("color").value<QColor>(), VelmoTheme::instance()->palette().ink);
        // Only the size is given, and the implicit height has to follow it.
        auto *large
            = qobject_cast<QQuickItem *>(m_harness->loadSource("import Velmo\nPageIcon { size: 48; color: 'red' }"));
        QVERIFY(large);
        QCOMPARE(large->implicitHeight(), 48.0);
    }

private:
    // Opens the article in a new reader window and keeps that window for the lookups by name. With
    // the default start block of -1 the stored position decides where the article opens. The
    // result can be null, so callers verify it before use.
    QQuickItem *show(const QString &articleId, int startBlock = -1, int width = 1400)
    {
        m_reader = std::make_unique<test::ReaderWindow>(*m_harness, *m_rig);
        QQuickItem *screen = m_reader->show(articleId, startBlock, width);
        m_window = m_reader->window;
        return screen;
    }
    static ReaderModel *modelOf(QQuickItem *screen) { return test::ReaderWindow::modelOf(screen); }
    // This and the helpers below go through m_reader, so they may be called only after show. The
    // result is null while the list has no view for that block.
    QQuickItem *blockAt(int index) const { return m_reader->blockAt(index); }
    QQuickItem *textOfBlock(int index) const { return m_reader->textOfBlock(index); }
    QString textOf(const QString &key) const { return m_reader->textOf(key); }

    // Declared in the order of construction, so destruction without cleanup would also run from
    // the reader back to the rig.
    std::unique_ptr<ReaderRig> m_rig;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
    std::unique_ptr<test::ReaderWindow> m_reader;
    // The window can be deleted under the test, as statesWithoutContent does, and the QPointer
    // then becomes null instead of dangling.
    QPointer<QQuickWindow> m_window;
};

// Provides main with the application object that windows, fonts and the clipboard need. The moc
// file is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestReaderScreen)
#include "tst_reader_screen.moc"
