// The reader in the main window against the real local server: a generated PDF is uploaded,
// converted and synced; the shell opens it; the user scrolls, asks for a translation (which this
// server cannot make), finds a word, opens and closes the outline and leaves; the position reaches the server. Annotating: a highlight and an
// excerpt made in the window reach the server and a second library synced from it.

#include "app/library_root_model.h"
#include "app/messages.h"
#include "app/velmo_app.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "pdf_samples.h"
#include "profile_fixture.h"
#include "qml_harness.h"
#include "reader_model.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "server_fixture.h"
#include "ui_input.h"
#include "velmo_theme.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::QmlHarness;
using velmo::test::ServerFixture;

// Runs the main window against a server started for each test and drives it with real key and
// mouse events. Both tests go the same way: sign up, upload, wait for the conversion, load the
// window, hand the session to the settings, and open the article once the library has downloaded
// it. Syncing, layout and page changes finish in the event loop, so most checks retry until they
// hold; a plain check marks something that must already be true at that point. What the window did
// is then compared with the local library and with the server's answers.
class TestReaderEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the font loading is done before either
    // window exists.
    void initTestCase() { VelmoTheme::loadFonts(); }

    void readAndLeave()
    {
        // A server without a translator: the translate request must show its error.
        ServerFixture server([](server::ServerConfig &config) { config.translation.engine = server::TranslationEngineKind::none; });
        const auto account = server.signUp(QStringLiteral("reader@example.org"));
        const test::HttpResult uploaded = server.upload(account.access, test::makeArticlePdf({.pages = 4}));
        QCOMPARE(uploaded.status, 201);
        const QString id = QString::fromStdString(uploaded.json()["id"].get<std::string>());
        // The upload answers before the article is converted, so the test waits for the final
        // status here, before a window is loaded.
        QCOMPARE(QString::fromStdString(server.waitForConversion(account.access, id)["status"].get<std::string>()),
            QStringLiteral("ready"));

        test::SettingsFixture fixture;
        auto store = std::make_shared<LocalStore>(fixture.dir.filePath(QStringLiteral("library")));
        VelmoApp app(*fixture.settings, store);
        QmlHarness harness;
        QObject *window = harness.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        // The session is set with the window already showing, and waitFor() holds the test until
        // that is done; the shell is looked for only afterwards.
        velmo::waitFor(fixture.settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QQuickItem *shell = nullptr;
        // The assignment sits inside the macro so that each retry searches again; the pointer
        // keeps the result of the last search, which is not null once the check passes.
        QTRY_VERIFY((shell = QmlHarness::find(window, QStringLiteral("app-shell"))));
        auto *root = shell->property("root").value<LibraryRootModel *>();
        QVERIFY(root);
        QTRY_VERIFY(root->library());
        LibraryController *library = root->library();
        // The left side guards the right one while the article is not in the library yet. Listing
        // and downloading it take several requests, hence 30 seconds instead of the macro's usual
        // five.
        QTRY_VERIFY_WITH_TIMEOUT(library->byId(id) && library->byId(id)->downloadedConvertedAt, 30000);

        // The function is called by name, with QVariant arguments as untyped QML parameters
        // require; invokeMethod() returns false when nothing matches, so a renamed function fails
        // here and not in a later wait.
        QVERIFY(QMetaObject::invokeMethod(shell, "openAt", Q_ARG(QVariant, id), Q_ARG(QVariant, -1)));
        QQuickItem *reader = nullptr;
        QTRY_VERIFY((reader = QmlHarness::find(window, QStringLiteral("reader"))));
        auto *model = reader->property("model").value<ReaderModel *>();
        // No retry: the article is already downloaded, so the model must be ready as soon as the
        // reader is found.
        QCOMPARE(model->phase(), ReaderModel::Phase::Ready);
        QTRY_VERIFY(reader->property("positioned").toBool());
        QObject *navigator = shell->property("navigator").value<QObject *>();
        // The reader has taken its position and the navigator is idle before any input is sent, so
        // no click or key arrives while the page is still opening.
        QTRY_VERIFY(!navigator->property("busy").toBool());
        QVERIFY(model->blocks()->rowCount() > 5);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("reader-title"))->property("text").toString(),
            QStringLiteral("Reading in the Age of Machines"));

        // This server has no translator: the request answers an error, shown as a message.
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("translation-request")));
        // The text is compared in full, so a change to this wording has to be made here too.
        QTRY_COMPARE(Messages::instance()->last(), QStringLiteral("Translation is not configured on the server"));

        QQuickWindow *quickWindow = QmlHarness::windowOf(window);
        // Key events sent to the window go to the item with the focus; after the click on the
        // translation button the reader must have it back before the shortcuts are tried.
        QTRY_VERIFY(reader->hasActiveFocus());
        // In the main window too, Ctrl+F reaches the reader's find bar (not the search screen's
        // box) and Ctrl+Shift+O its outline.
        QTest::keyClick(quickWindow, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("find-field"))->hasActiveFocus());
        for (const QChar c : QStringLiteral("zqx")) // no match: the list stays where it is
            QTest::keyClick(quickWindow, c.toLatin1());
        QTRY_COMPARE(QmlHarness::find(window, QStringLiteral("find-count"))->property("text").toString(),
            QStringLiteral("No matches"));
        QTest::keyClick(quickWindow, Qt::Key_Escape);
        QTRY_VERIFY(!model->find()->active());
        QTest::keyClick(quickWindow, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("outline-panel"))->isVisible());
        // The same shortcut closes the panel again. The reader must then regain the focus, or the
        // Page Down keys below would go elsewhere.
        QTest::keyClick(quickWindow, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("outline-panel"))->isVisible());
        QTRY_VERIFY(reader->hasActiveFocus());
        QVERIFY(test::nextFrame(quickWindow)); // the text laid out again at the full width
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(quickWindow, Qt::Key_PageDown);
        // Only some progress past the first block is required, so the test does not depend on how
        // much text fits on a page.
        QTRY_VERIFY(model->currentBlock() > 0);
        // Read before leaving, because the model belongs to a reader that is gone after the click
        // on the back button.
        const int block = model->currentBlock();
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("reader-back")));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("reader")));

        // Closing saved the position at once and ended the reading, which synced it.
        QVERIFY(library->byId(id)->progress);
        // Compared without a retry: once the reader has disappeared the library must already hold
        // the block. Only the server is given time to catch up.
        QCOMPARE(library->byId(id)->progress->blockIndex, block);
        QCOMPARE(library->byId(id)->currentState(), ReadingState::reading);
        // Asks the server anew on each retry. A missing or null progress gives -1, which cannot
        // equal the block, known to be above 0; with block 7 the answers might run -1, -1, 7.
        const auto progressOnServer = [&] {
            const Json article = server.get(QStringLiteral("/articles/") + id, account.access).json();
            return article.contains("progress") && article["progress"].is_object()
                ? int(article["progress"]["block_index"].get<qint64>())
                : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(progressOnServer(), block, 20000);
        // Checked last, after the reader has closed, so that a warning raised while closing can
        // count as well.
        VERIFY_NO_QML_WARNINGS(harness);
    }

    void highlightAndExcerptReachTheServer()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("annotator@example.org"));
        const test::HttpResult uploaded = server.upload(account.access, test::makeArticlePdf({.pages = 3}));
        QCOMPARE(uploaded.status, 201);
        const QString id = QString::fromStdString(uploaded.json()["id"].get<std::string>());
        server.waitForConversion(account.access, id);

        test::SettingsFixture fixture;
        auto store = std::make_shared<LocalStore>(fixture.dir.filePath(QStringLiteral("library")));
        VelmoApp app(*fixture.settings, store);
        QmlHarness harness;
        QObject *window = harness.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QQuickWindow *quickWindow = QmlHarness::windowOf(window);
        quickWindow->resize(1300, 860); // wide: the side panel is shown
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        velmo::waitFor(fixture.settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QQuickItem *shell = nullptr;
        QTRY_VERIFY((shell = QmlHarness::find(window, QStringLiteral("app-shell"))));
        auto *root = shell->property("root").value<LibraryRootModel *>();
        // The order matters: root is tested before its two controllers are asked for, and both
        // must exist because the next steps use them directly.
        QTRY_VERIFY(root && root->library() && root->annotations());
        LibraryController *library = root->library();
        QTRY_VERIFY_WITH_TIMEOUT(library->byId(id) && library->byId(id)->downloadedConvertedAt, 30000);
        // Created before the reader opens, since an excerpt needs a work to go into. Its id finds
        // the excerpt below and proves the link again in the second library.
        const Work work = root->annotations()->createWork(QStringLiteral("Thesis"), CitationStyle::apa);

        QVERIFY(QMetaObject::invokeMethod(shell, "openAt", Q_ARG(QVariant, id), Q_ARG(QVariant, -1)));
        QQuickItem *reader = nullptr;
        QTRY_VERIFY((reader = QmlHarness::find(window, QStringLiteral("reader"))));
        QTRY_VERIFY(reader->property("positioned").toBool());
        QTRY_VERIFY(!shell->property("navigator").value<QObject *>()->property("busy").toBool());
        // This depends on the window width set above; in a narrower window the excerpt's card
        // could not be looked for in the panel.
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("side-panel"))->isVisible());
        auto *model = reader->property("model").value<ReaderModel *>();

        // Select across the first two text blocks by dragging, then choose Highlight; then a word
        // of the next block, saved by Reference straight into the panel's work.
        const auto textBlocks = [&] {
            QList<QQuickItem *> texts;
            QQuickItem *list = QmlHarness::find(window, QStringLiteral("reader-list"));
            // Walks the rows in reading order and stops at three usable texts. An answer with
            // fewer means the list is not laid out far enough yet, and the caller tries again.
            for (int i = 0; i < model->blocks()->rowCount() && texts.size() < 3; ++i) {
                QQuickItem *item = nullptr;
                // A list view creates items only for rows near the view and gives null for the
                // others; those rows are skipped.
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
                QQuickItem *text = item ? QmlHarness::find(item, QStringLiteral("block-text")) : nullptr;
                // Short texts are passed over: 20 characters are too few, 21 will do. This leaves
                // enough text under the drag, which ends a third of the way across.
                if (text && text->isVisible() && text->property("text").toString().size() > 20)
                    texts.append(text);
            }
            return texts;
        };
        QList<QQuickItem *> texts;
        QTRY_COMPARE((texts = textBlocks()).size(), 3);
        const auto drag = [&](QQuickItem *from, QQuickItem *to) {
            // Positions are mapped to the scene because the mouse events are sent to the window.
            // Four pixels down lies in the first line of the text.
            const QPoint start = from->mapToScene(QPointF(1, 4)).toPoint();
            const QPoint end = to->mapToScene(QPointF(to->width() / 3, 4)).toPoint();
            QTest::mousePress(quickWindow, Qt::LeftButton, {}, start);
            // Moves in between turn press and release into a drag. From (100, 200) to (180, 240)
            // they go to (120, 210), (140, 220), (160, 230) and the end point itself.
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(quickWindow, start + (end - start) * step / 4);
            QTest::mouseRelease(quickWindow, Qt::LeftButton, {}, end);
        };
        drag(texts.at(0), texts.at(1));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("selection-bar"))->isVisible());
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("selection-highlight")));
        QTRY_COMPARE(root->annotations()->highlightsOf(id).size(), 1);
        // With the same item at both ends, the drag runs from its left edge to a third of its
        // width, so this selection stays inside one block.
        drag(texts.at(2), texts.at(2));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("selection-bar"))->isVisible());
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("selection-reference")));
        QTRY_COMPARE(root->annotations()->excerptsOf(work.id).size(), 1);
        // Copies are kept, as the reference values for the server's answer and the second library.
        const Highlight highlight = root->annotations()->highlightsOf(id).at(0);
        const Excerpt excerpt = root->annotations()->excerptsOf(work.id).at(0);
        // Marks are keyed by block, and the first block of the highlight must have one as soon as
        // the controller lists the highlight.
        QVERIFY(model->marks().contains(highlight.anchor.startBlock));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("side-panel-card-") + excerpt.id));

        // The changes sync by themselves; the server holds both.
        const auto onServer = [&] {
            // Looking for the ids in the raw answer is enough, because each identifies its item;
            // both must be in the same answer.
            const QByteArray body = server.get(QStringLiteral("/annotations?since=0"), account.access).body;
            return body.contains(highlight.id.toUtf8()) && body.contains(excerpt.id.toUtf8());
        };
        QTRY_VERIFY_WITH_TIMEOUT(onServer(), 20000);

        // A second computer syncs them into its own library.
        QTemporaryDir otherDir;
        // A fresh directory means an empty library, so whatever is found in it after the sync came
        // from the server.
        auto otherStore = std::make_shared<LocalStore>(otherDir.filePath(QStringLiteral("library")));
        LibraryController other(std::make_shared<ApiClient>(QUrl(server.baseUrl()), account.access), otherStore);
        // The sync has finished when this returns, so the lookups below need no retries.
        velmo::waitFor(other.sync());
        const Highlight *mirrored = other.library().highlights.find(highlight.id);
        QVERIFY(mirrored);
        QCOMPARE(mirrored->anchor, highlight.anchor);
        QCOMPARE(mirrored->text, highlight.text);
        const Excerpt *copied = other.library().excerpts.find(excerpt.id);
        QVERIFY(copied);
        // The excerpt must still point to the same work, not just carry the same text.
        QCOMPARE(copied->workId, work.id);
        QCOMPARE(copied->text, excerpt.text);
        VERIFY_NO_QML_WARNINGS(harness);
    }
};

// This main sets up a GUI application, which the windows, focus and input events need.
QTEST_MAIN(TestReaderEndToEnd)
#include "tst_reader_end_to_end.moc"
