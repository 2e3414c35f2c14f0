// The library screen offscreen, driven through its keys (any QML warning fails): the empty shelf,
// uploads, the grid and list with their filters, pickers, menus, selection and its bar, the delete
// confirmation and the banners - and, end to end in the main window against the in-process server,
// importing two generated PDFs through the picker's path, conversion and sync, filtering, selecting
// both, changing their state and deleting one. And the keyboard: state dots that keep their places
// and carry their names, their focus ring, tiles named for tooltips and screen readers, and the
// delete question in the error colour with the ring on the button that has the keyboard.

#include "app/file_picker.h"
#include "app/messages.h"
#include "app/velmo_app.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "http_test_server.h"
#include "keyboard_kit.h"
#include "library_screen_model.h"
#include "pdf_samples.h"
#include "profile_fixture.h"
#include "qml_harness.h"
#include "ui_input.h"
#include "server_fixture.h"
#include "shelf_model.h"
#include "state/library_controller.h"
#include "velmo_theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::QmlHarness;
using velmo::test::accessibleName;
using velmo::test::ringShown;
using velmo::test::ServerFixture;
using namespace std::chrono_literals;

namespace {

bool isShown(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0 || !item->window())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
}

QString textOf(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(key);
}

// No pop-up is open or closing over the window (a closing sheet still takes the clicks).
bool overlayIdle(QObject *root)
{
    for (QQuickItem *child : QmlHarness::windowOf(root)->contentItem()->childItems()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickOverlay") != 0)
            continue;
        for (QQuickItem *popupItem : child->childItems())
            if (popupItem->isVisible())
                return false;
    }
    return true;
}

// True once `item`'s centre is where it was at the previous call (bars and sheets that slide in or
// out move everything under them for a while) and no view around it moves: polled, it waits for the
// layout to come to rest.
bool atRest(QQuickItem *item, QPointF &previous)
{
    // A press on a view that is still moving (returning to its bounds after its header changed
    // height) only stops the view: it never reaches the item.
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->property("moving").toBool())
            return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return std::exchange(previous, centre) == centre;
}

void tap(QObject *root, const QString &key, Qt::KeyboardModifiers modifiers = {})
{
    QTRY_VERIFY2(overlayIdle(root), qPrintable(key));
    QTRY_VERIFY2(isShown(root, key), qPrintable(key));
    // Found again at every poll: a view may make the item anew meanwhile (a header that changes
    // with the shelf), leaving an earlier one out of the window.
    QQuickItem *item = nullptr;
    QPointF previous(-1, -1);
    QTRY_VERIFY2((item = QmlHarness::find(root, key)) && item->window() && atRest(item, previous) && isShown(root, key),
        qPrintable(key));
    QTest::mouseClick(item->window(), Qt::LeftButton, modifiers, previous.toPoint());
}

// The overlay's items (menus, sheets, dialogs) are outside the screen's tree: search the window.
QQuickItem *overlayItem(QObject *root, const QString &key)
{
    return QmlHarness::find(QmlHarness::windowOf(root)->contentItem(), key);
}

// Every open pop-up has finished its entrance (menus and sheets slide and grow as they open).
bool popupsSettled(QObject *root)
{
    const QList<QObject *> objects = QmlHarness::windowOf(root)->findChildren<QObject *>();
    for (QObject *object : objects)
        if (object->inherits("QQuickPopup") && object->property("visible").toBool()
            && !object->property("opened").toBool())
            return false;
    return true;
}

bool insideWindow(QQuickItem *item)
{
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(QPointF(0, 0), item->window()->size()).contains(box.center());
}

void tapInOverlay(QObject *root, const QString &key)
{
    QQuickItem *item = nullptr;
    QTRY_VERIFY2((item = overlayItem(root, key)) && item->isVisible() && item->width() > 0, qPrintable(key));
    QPointF previous(-1, -1);
    QTRY_VERIFY2((item = overlayItem(root, key)) && item->window() && popupsSettled(root) && insideWindow(item)
            && atRest(item, previous),
        qPrintable(key));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, previous.toPoint());
}

// Whether a tile of the grid is outlined as the keyboard's current one.
bool anyTileCurrent(QObject *root)
{
    for (const char *id : {"tile-p1", "tile-p2", "tile-p3", "tile-p4", "tile-p5", "tile-p6"}) {
        QQuickItem *tile = QmlHarness::find(root, id);
        if (tile && tile->property("current").toBool())
            return true;
    }
    return false;
}

// Who has the keyboard, for a failure's message.
QString focusHolder(QObject *root)
{
    QQuickWindow *window = QmlHarness::windowOf(root);
    QQuickItem *item = window->activeFocusItem();
    return QStringLiteral("focus: %1 %2, window active: %3, field visible: %4")
        .arg(item ? QString::fromLatin1(item->metaObject()->className()) : QStringLiteral("none"),
            item ? item->objectName() : QString(), window->isActive() ? QStringLiteral("yes") : QStringLiteral("no"),
            QmlHarness::find(root, "search")->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file dialog that shows, if one does.
QFileDialog *fileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Types ASCII text into the window's focused item, key by key.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

class TestLibraryScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        velmo::VelmoTheme::loadFonts();
        velmo::VelmoTheme::instance()->setAnimationDuration(0);
    }

    void init()
    {
        m_fixture = std::make_unique<velmo::test::SettingsFixture>();
        m_store = std::make_shared<LocalStore>(m_fixture->dir.filePath(QStringLiteral("library")));
        m_app = std::make_unique<VelmoApp>(*m_fixture->settings, m_store);
        m_harness = std::make_unique<QmlHarness>();
    }

    void cleanup()
    {
        const QStringList warnings = m_harness ? m_harness->takeWarnings() : QStringList();
        m_harness.reset();
        m_controller.reset();
        m_app.reset();
        m_store.reset();
        m_fixture.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // An empty library shows the empty shelf; an upload alone shows its tile instead, and a refused
    // upload its reason and a Dismiss button that removes it.
    void emptyShelfAndUploads()
    {
        ServerFixture server;
        QObject *window = showScreen(signedIn(server), 420);
        QVERIFY(window);
        QTRY_VERIFY(isShown(window, "shelf-empty"));
        QVERIFY(isShown(window, "empty-import"));

        m_controller->library().uploads.append(
            PendingUpload{m_fixture->dir.filePath("x.pdf"), "x.pdf", QStringLiteral("file_too_large")});
        m_controller->library().noteUploadsChanged();
        m_controller->notifyListeners();
        QTRY_VERIFY(isShown(window, "upload-0"));
        QVERIFY(!QmlHarness::find(window, "shelf-empty"));
        QVERIFY(!isShown(window, "shelf-filters"));
        QCOMPARE(textOf(window, "upload-subtitle"), QStringLiteral("file_too_large"));
        tap(window, "upload-dismiss");
        QTRY_VERIFY(isShown(window, "shelf-empty"));

        // What the import dialog hands over: a list of file addresses from QML. Only local files are
        // imported; the PDF is staged, uploaded and on the shelf.
        const QString pdf = m_fixture->dir.filePath("picked.pdf");
        writeFile(pdf, velmo::test::makeArticlePdf({}));
        QQuickItem *screen = QmlHarness::find(window, "library-screen");
        QQmlExpression importing(qmlContext(screen), screen,
            QStringLiteral("model.importFiles([Qt.resolvedUrl('%1'), Qt.resolvedUrl('https://example.org/a.pdf')])")
                .arg(QUrl::fromLocalFile(pdf).toString()));
        importing.evaluate();
        QVERIFY2(!importing.hasError(), qPrintable(importing.error().toString()));
        QTRY_VERIFY_WITH_TIMEOUT(screenModel(window)->shelf()->count() == 1, 20000);
        QCOMPARE(screenModel(window)->uploads()->count(), 0);
    }

    // The grid with its filters: search, a state dot, the summary, the pickers, a state tag's menu,
    // the more menu, selection with Ctrl-click and Shift-click, Select all, Escape, and a delete
    // question answered no and then yes without a connection.
    void gridFiltersSelectionAndMenus()
    {
        // No server to reach: the articles of this test exist only here, and a pass that reached a
        // server would mirror them away.
        QObject *window = showScreen(deadSession(), 1280, 6);
        QVERIFY(window);
        QTRY_VERIFY(isShown(window, "shelf-grid"));
        QTRY_COMPARE(textOf(window, "summary-count"), QStringLiteral("06"));
        auto *model = screenModel(window);

        // A refused upload shows its tile above the filters.
        m_controller->library().uploads.append(
            PendingUpload{m_fixture->dir.filePath("x.pdf"), "x.pdf", QStringLiteral("file_too_large")});
        m_controller->library().noteUploadsChanged();
        m_controller->notifyListeners();
        QTRY_VERIFY(isShown(window, "upload-0"));
        tap(window, "upload-dismiss");
        QTRY_VERIFY(!isShown(window, "upload-0"));

        // Search: the button opens the field, typing filters, closing clears.
        tap(window, "shelf-search");
        QTRY_VERIFY2(QmlHarness::find(window, "search")->hasActiveFocus(), qPrintable(focusHolder(window)));
        typeText(QmlHarness::windowOf(window), "paper 3");
        QTRY_COMPARE(model->shelf()->count(), 1);
        tap(window, "search-close");
        QTRY_COMPARE(model->shelf()->count(), 6);
        QTRY_VERIFY(isShown(window, "summary-shown"));

        // A state dot filters; its second tap goes back to all.
        tap(window, "state-dot-read");
        QTRY_COMPARE(textOf(window, "summary-label"), QStringLiteral("Read"));
        QTRY_VERIFY(isShown(window, "no-articles"));
        QVERIFY(isShown(window, "shelf-filters"));
        tap(window, "state-dot-read");
        QTRY_COMPARE(textOf(window, "summary-label"), QStringLiteral("All"));
        QVERIFY(!anyTileCurrent(window));

        // The topic picker lists the topics; choosing one filters, its clear button unfilters.
        tap(window, "topic-chip");
        tapInOverlay(window, "topic-biology");
        QTRY_COMPARE(model->shelf()->count(), 3);
        tap(window, "topic-chip-clear");
        QTRY_COMPARE(model->shelf()->count(), 6);
        // Escape closes a picker; the other chip then opens its own.
        tap(window, "topic-chip");
        QTRY_VERIFY(overlayItem(window, "picker-rows") && popupsSettled(window));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        QTRY_VERIFY(overlayIdle(window));
        tap(window, "source-chip");
        tapInOverlay(window, "source-none");
        QTRY_COMPARE(model->sourceLabel(), QStringLiteral("No journal"));
        tap(window, "source-chip-clear");
        QTRY_COMPARE(model->shelf()->count(), 6);

        // The state tag's menu sets the state.
        tap(window, "tag-p1");
        tapInOverlay(window, "state-entry-want");
        QTRY_COMPARE(m_controller->byId("p1")->currentState(), ReadingState::want);
        // The tag took the focus by the click: no tile is outlined as the keyboard's current one.
        QVERIFY(!anyTileCurrent(window));
        // The keyboard in the grid outlines its current tile.
        QQuickItem *grid = QmlHarness::find(window, "shelf-grid");
        grid->forceActiveFocus();
        QVERIFY(!anyTileCurrent(window));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Right);
        QTRY_VERIFY(anyTileCurrent(window));

        // The more menu offers the record editor and collections; Select starts a selection.
        tap(window, "more-p2");
        QTRY_VERIFY(overlayItem(window, "more-select") && overlayItem(window, "more-select")->isVisible());
        QVERIFY(overlayItem(window, "more-biblio")->isVisible());
        QVERIFY(overlayItem(window, "more-collection")->isVisible());
        tapInOverlay(window, "more-select");
        QTRY_VERIFY(isShown(window, "selection-actions"));
        QCOMPARE(textOf(window, "selection-title"), QStringLiteral("1 selected"));
        tap(window, "cover-p4", Qt::ShiftModifier); // p2, p3, p4
        QTRY_COMPARE(textOf(window, "selection-title"), QStringLiteral("3 selected"));
        QVERIFY(QmlHarness::find(window, "select-p3")->property("selected").toBool());
        tap(window, "select-all");
        QTRY_COMPARE(textOf(window, "selection-title"), QStringLiteral("6 selected"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        QTRY_VERIFY(!model->selecting());

        // Delete asks first; Escape keeps the article; a confirmed delete without a connection keeps
        // it too and says why.
        tap(window, "cover-p6", Qt::ControlModifier);
        tap(window, "selection-delete");
        QTRY_VERIFY(overlayItem(window, "confirm-dialog"));
        QTRY_COMPARE(
            textOf(QmlHarness::windowOf(window)->contentItem(), "confirm-title"), QStringLiteral("Delete 1 article?"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        QTRY_VERIFY(overlayIdle(window));
        QVERIFY(model->selecting()); // dismissing the question keeps the selection
        tap(window, "selection-delete");
        QSignalSpy shown(Messages::instance(), &Messages::shown);
        tapInOverlay(window, "confirm-yes");
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Needs a connection"));
        QVERIFY(m_controller->byId("p6"));
        QVERIFY(!model->selecting());
    }

    // Every way a user scrolls the shelf reaches its last article: the wheel in notches and in
    // touchpad pixels, the keyboard (Down, Page Down, End move the current entry and keep it in
    // sight), and the scroll bar dragged with the mouse; in the grid and the list, wide and narrow.
    void shelfScrollsToItsEnd_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("way");
        for (const bool list : {false, true})
            for (const int width : {1280, 420})
                for (const char *way : {"notches", "pixels", "down", "page", "end", "bar"})
                    QTest::addRow("%s %d %s", list ? "list" : "grid", width, way) << list << width << QString::fromLatin1(way);
    }
    void shelfScrollsToItsEnd()
    {
        QFETCH(bool, list);
        QFETCH(int, width);
        QFETCH(QString, way);
        if (list)
            m_fixture->settings->setLibraryView(ShelfView::list);
        QObject *window = showScreen(deadSession(), width, 40);
        QVERIFY(window);
        const QString viewKey = list ? QStringLiteral("shelf-list") : QStringLiteral("shelf-grid");
        QTRY_VERIFY(isShown(window, viewKey));
        QQuickItem *view = QmlHarness::find(window, viewKey);
        auto *shelf = screenModel(window)->shelf();
        QTRY_COMPARE(shelf->count(), 40);
        const QString last = (list ? QStringLiteral("row-") : QStringLiteral("tile-")) + shelf->at(39)->meta.id;
        const auto lastInSight = [&] { return velmo::test::inSight(view, QmlHarness::find(view, last)); };
        QVERIFY(!lastInSight());
        QTRY_VERIFY2(velmo::test::scrollBarShows(view), "no scroll bar");

        QQuickWindow *win = QmlHarness::windowOf(window);
        if (way == u"notches" || way == u"pixels") {
            const auto kind = way == u"notches" ? velmo::test::WheelKind::notches : velmo::test::WheelKind::pixels;
            QVERIFY(velmo::test::wheelUntil(view, kind, lastInSight));
        } else if (way == u"bar") {
            QVERIFY(velmo::test::dragScrollBarToEnd(view));
            QTRY_VERIFY(velmo::test::atRest(view));
            QTRY_VERIFY(lastInSight());
        } else {
            // The keyboard reaches the view by Tab, as a user's would.
            view->forceActiveFocus(Qt::TabFocusReason);
            const int key = way == u"down" ? Qt::Key_Down : way == u"page" ? Qt::Key_PageDown : Qt::Key_End;
            // Pressed until the current entry stops moving: it is then in the last row.
            for (int press = 0, before = -2; press < 60 && view->property("currentIndex").toInt() != before; ++press) {
                before = view->property("currentIndex").toInt();
                QTest::keyClick(win, Qt::Key(key));
                // The current entry stays in sight at every step.
                QQuickItem *current = view->property("currentItem").value<QQuickItem *>();
                QTRY_VERIFY(velmo::test::atRest(view));
                QTRY_VERIFY(velmo::test::inSight(view, current));
            }
            const int columns = list ? 1 : view->property("columns").toInt();
            QVERIFY2(view->property("currentIndex").toInt() >= 40 - columns, qPrintable(view->property("currentIndex").toString()));
            QTRY_VERIFY(lastInSight());
            // And back: Home shows the first entry again.
            QTest::keyClick(win, Qt::Key_Home);
            QTRY_COMPARE(view->property("currentIndex").toInt(), 0);
            QTRY_VERIFY(velmo::test::inSight(view, view->property("currentItem").value<QQuickItem *>()));
        }
    }

    // The search box keeps the keyboard while its results change: typing that removes the grid's
    // current entry (left there by the arrow keys), or a sync pass that changes the shelf, must not
    // hand the focus to an entry, where Ctrl+A would select every article.
    void searchKeepsTheFocusWhileResultsChange()
    {
        QObject *window = showScreen(deadSession(), 1280, 12);
        QVERIFY(window);
        QQuickWindow *w = QmlHarness::windowOf(window);
        QQuickItem *grid = nullptr;
        QTRY_VERIFY((grid = QmlHarness::find(window, QStringLiteral("shelf-grid"))) && isShown(window, "shelf-grid"));
        grid->forceActiveFocus(Qt::TabFocusReason);
        for (int press = 0; press < 4; ++press)
            QTest::keyClick(w, Qt::Key_Right);
        // Paper 9: the filter below removes it.
        QTRY_COMPARE(grid->property("currentIndex").toInt(), 3);

        tap(window, "shelf-search");
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = QmlHarness::find(window, "search")) && field->hasActiveFocus());
        typeText(w, "paper 1");
        QTRY_COMPARE(screenModel(window)->shelf()->count(), 4); // 1, 10, 11, 12
        QVERIFY2(field->hasActiveFocus(), qPrintable(focusHolder(window)));
        // An article arriving from the server changes the shelf under the typing.
        Article meta;
        meta.id = QStringLiteral("late");
        meta.filename = QStringLiteral("late.pdf");
        meta.title = QStringLiteral("Paper 13");
        meta.status = ArticleStatus::ready;
        meta.createdAt = 99;
        m_controller->library().addArticle(std::make_shared<LocalArticle>(meta));
        m_controller->notifyListeners();
        QTRY_COMPARE(screenModel(window)->shelf()->count(), 5);
        QVERIFY2(field->hasActiveFocus(), qPrintable(focusHolder(window)));
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!screenModel(window)->selecting());
        QCOMPARE(field->property("selectedText").toString(), QStringLiteral("paper 1"));
    }

    // Reconvert asks first, from an article's menu and from the selection's bar: dismissing the
    // question converts nothing; its filled "Reconvert" asks the server (unreachable here, which
    // the message says).
    // The sort menu of the toolbar orders the shelf and remembers the choice.
    void sortMenuOrdersTheShelf()
    {
        QObject *window = showScreen(deadSession(), 1280, 4);
        QVERIFY(window);
        auto *model = screenModel(window);
        QTRY_COMPARE(model->shelf()->shownIds(), (QStringList{"p4", "p3", "p2", "p1"}));
        tap(window, "sort");
        tapInOverlay(window, "sort-title");
        QTRY_COMPARE(model->shelf()->shownIds(), (QStringList{"p1", "p2", "p3", "p4"}));
        QCOMPARE(m_fixture->settings->shelfSort(), ShelfSort::title);
        QTRY_VERIFY(overlayIdle(window));
        tap(window, "sort");
        QTRY_VERIFY(overlayItem(window, "sort-title") && popupsSettled(window));
        QVERIFY(overlayItem(window, "sort-title")->property("current").toBool());
        QVERIFY(!overlayItem(window, "sort-dateAdded")->property("current").toBool());
        tapInOverlay(window, "sort-dateAdded");
        QTRY_COMPARE(model->shelf()->shownIds(), (QStringList{"p4", "p3", "p2", "p1"}));
        QCOMPARE(m_fixture->settings->shelfSort(), ShelfSort::dateAdded);
        VERIFY_NO_QML_WARNINGS(*m_harness);
    }

    void reconvertAsksFirst()
    {
        QObject *window = showScreen(deadSession(), 1280, 2);
        QVERIFY(window);
        QTRY_VERIFY(isShown(window, "shelf-grid"));
        QWindow *keys = QmlHarness::windowOf(window);
        QSignalSpy shown(Messages::instance(), &Messages::shown);

        tap(window, "more-p1");
        tapInOverlay(window, "more-reconvert");
        QTRY_VERIFY(overlayItem(window, "confirm-dialog"));
        QTRY_COMPARE(textOf(QmlHarness::windowOf(window)->contentItem(), "confirm-title"), QStringLiteral("Reconvert article?"));
        QCOMPARE(textOf(QmlHarness::windowOf(window)->contentItem(), "confirm-explanation"),
            QStringLiteral("\"Paper 1\" will be converted again from its PDF."));
        QCOMPARE(textOf(QmlHarness::windowOf(window)->contentItem(), "confirm-yes"), QStringLiteral("Reconvert"));
        QTest::keyClick(keys, Qt::Key_Escape);
        QTRY_VERIFY(overlayIdle(window));
        QTest::qWait(100); // a window in which a reconversion started anyway would have failed and said so
        QCOMPARE(shown.size(), 0);
        tap(window, "more-p1");
        tapInOverlay(window, "more-reconvert");
        tapInOverlay(window, "confirm-yes");
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Needs a connection"));

        tap(window, "cover-p1", Qt::ControlModifier);
        tap(window, "cover-p2", Qt::ControlModifier);
        tap(window, "selection-reconvert");
        QTRY_COMPARE(textOf(QmlHarness::windowOf(window)->contentItem(), "confirm-title"),
            QStringLiteral("Reconvert 2 articles?"));
        QTest::keyClick(keys, Qt::Key_Escape);
        QTRY_VERIFY(overlayIdle(window));
        QVERIFY(screenModel(window)->selecting()); // dismissing keeps the selection
        QCOMPARE(shown.size(), 1);
        tap(window, "selection-reconvert");
        tapInOverlay(window, "confirm-yes");
        QTRY_COMPARE(shown.size(), 2);
        QVERIFY(!screenModel(window)->selecting());
    }

    // The list view, a failed conversion's row, the offline banner and a keyboard refresh.
    void listAndBanners()
    {
        m_fixture->settings->setLibraryView(ShelfView::list);
        QObject *window = showScreen(deadSession(), 700, 3);
        QVERIFY(window);
        QTRY_VERIFY(isShown(window, "shelf-list"));
        QVERIFY(isShown(window, "row-p1"));
        QVERIFY(!isShown(window, "offline-banner"));
        // A row whose conversion failed says why in words, not in the server's code.
        LocalArticlePtr failed = m_controller->byId(QStringLiteral("p2"));
        failed->meta.status = ArticleStatus::error;
        failed->meta.error = QStringLiteral("pdf_no_selectable_text");
        failed->downloadedConvertedAt.reset();
        m_controller->library().noteChanged(failed->meta.id);
        m_controller->notifyListeners();
        QTRY_COMPARE(textOf(window, "row-progress-p2"), QStringLiteral("PDF has no selectable text (scanned?)"));
        // The first authors and the year after the title, once the record has them.
        LocalArticlePtr recorded = m_controller->byId(QStringLiteral("p1"));
        recorded->meta.csl = SharedJson(Json::parse(R"({"author": [{"family": "Hothorn"}, {"family": "Bretz"},
            {"family": "Westfall"}], "issued": {"date-parts": [[2008]]}})"));
        m_controller->library().noteChanged(recorded->meta.id);
        m_controller->notifyListeners();
        QTRY_COMPARE(textOf(window, "row-byline-p1"), QStringLiteral("Hothorn et al., 2008"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(window, "offline-banner"), 10000);
        QVERIFY(isShown(window, "row-p1")); // the shelf stays
    }

    // The import button opens the file dialog for several PDFs in the folder the user was last in;
    // an article's "Download PDF" opens a dialog labelled for saving there, with the article's file
    // name filled in. The dialogs are only looked at, then closed.
    void fileDialogsOpenWhereTheUserWasLast()
    {
        // A home of its own, with Documents and Downloads but no Desktop, for the side bar.
        QTemporaryDir places;
        const QString papers = places.filePath(QStringLiteral("papers"));
        for (const char *folder : {"papers", "Documents", "Downloads"})
            QVERIFY(QDir(places.path()).mkpath(QLatin1String(folder)));
        const QByteArray home = qgetenv("HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(places.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(places.filePath(QStringLiteral(".config"))));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            if (config.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", config);
        });
        m_fixture->settings->setLastFolder(papers);
        QObject *window = showScreen(deadSession(), 1280, 2);
        QVERIFY(window);
        QTRY_VERIFY(isShown(window, "shelf-grid"));
        QQuickItem *screen = QmlHarness::find(window, QStringLiteral("library-screen"));

        tap(window, "import");
        auto *importDialog = qvariant_cast<QObject *>(screen->property("importDialog"));
        QVERIFY(importDialog);
        QTRY_VERIFY(importDialog->property("visible").toBool());
        QCOMPARE(importDialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(papers));
        QCOMPARE(importDialog->property("fileMode").toInt(), int(FilePicker::OpenFiles));
        QFileDialog *shown = fileDialog();
        QVERIFY(shown);
        QCOMPARE(shown->windowTitle(), QStringLiteral("Import PDFs"));
        QCOMPARE(shown->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(shown->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(shown->directory().absolutePath(), papers);
        QCOMPARE(shown->nameFilters(), QStringList{QStringLiteral("PDF files (*.pdf)")});
        QCOMPARE(shown->windowModality(), Qt::WindowModal);
        QCOMPARE(shown->size(), QSize(900, 620)); // a long list shows, in a 1280 x 820 window
        QCOMPARE(shown->sidebarUrls(),
            (QList<QUrl>{QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(places.path()),
                QUrl::fromLocalFile(places.filePath(QStringLiteral("Documents"))),
                QUrl::fromLocalFile(places.filePath(QStringLiteral("Downloads")))}));
        QVERIFY(QMetaObject::invokeMethod(importDialog, "close"));
        QTRY_VERIFY(!importDialog->property("visible").toBool());
        QTRY_VERIFY(!fileDialog());

        QVERIFY(QDir().mkpath(m_store->articleDir(QStringLiteral("p1"))));
        writeFile(m_store->pdfFile(QStringLiteral("p1")), "%PDF-1.4 p1");
        QSignalSpy messages(Messages::instance(), &Messages::shown);
        tap(window, "more-p1");
        tapInOverlay(window, "more-pdf");
        auto *saveDialog = qvariant_cast<QObject *>(screen->property("saveDialog"));
        QVERIFY(saveDialog);
        QTRY_VERIFY(saveDialog->property("visible").toBool());
        QCOMPARE(saveDialog->property("title").toString(), QStringLiteral("Save PDF"));
        QCOMPARE(saveDialog->property("acceptLabel").toString(), QStringLiteral("Save"));
        QCOMPARE(saveDialog->property("fileMode").toInt(), int(FilePicker::SaveFile));
        QCOMPARE(saveDialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(papers));
        QCOMPARE(saveDialog->property("selectedFile").toUrl(), QUrl::fromLocalFile(papers + "/p1.pdf"));
        shown = fileDialog();
        QVERIFY(shown);
        QCOMPARE(shown->windowTitle(), QStringLiteral("Save PDF"));
        QCOMPARE(shown->labelText(QFileDialog::Accept), QStringLiteral("Save"));
        QCOMPARE(shown->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(shown->directory().absolutePath(), papers);
        QCOMPARE(shown->selectedFiles(), QStringList{papers + "/p1.pdf"});
        QVERIFY(QMetaObject::invokeMethod(saveDialog, "close"));
        QTRY_VERIFY(!fileDialog());
        // Cancelled: nothing written, nothing said.
        QCOMPARE(messages.size(), 0);
        QCOMPARE(QDir(papers).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A library of one account with another account's session: a refresh sends nothing and the
    // screen says why, while the shelf stays.
    void anotherAccountsSession()
    {
        velmo::test::HttpTestServer server;
        server.on("GET", QStringLiteral("/me"),
            velmo::test::Reply::json(200, Json{{"id", "u2"}, {"email", "b@example.org"}, {"name", "B"}}));
        QObject *window = showScreen({server.url(), QStringLiteral("tok")}, 700, 3);
        QVERIFY(window);
        m_controller->library().accountId = QStringLiteral("u1");
        QVERIFY(!isShown(window, "account-banner"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(window, "account-banner"), 10000);
        QVERIFY(!isShown(window, "offline-banner"));
        QVERIFY(!isShown(window, "session-banner"));
        QVERIFY(isShown(window, "tile-p1"));
        QCOMPARE(server.requests().size(), 1); // the question, and nothing else
    }

    // End to end in the main window: two PDFs imported through the picker's path are uploaded,
    // converted and synced onto the shelf; a filter, a selection of both, a state, a deletion.
    void importConvertFilterSelectDelete()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("shelf@example.org"));
        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        velmo::waitFor(m_fixture->settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(window, "library-screen"), 10000);
        QTRY_VERIFY(isShown(window, "shelf-empty"));
        auto *model = screenModel(window);

        QTemporaryDir picked;
        velmo::test::SamplePdf first;
        first.title = QStringLiteral("Oceans and their Currents");
        velmo::test::SamplePdf second;
        second.title = QStringLiteral("Forests of the North");
        writeFile(picked.filePath("oceans.pdf"), velmo::test::makeArticlePdf(first));
        writeFile(picked.filePath("forests.pdf"), velmo::test::makeArticlePdf(second));
        // What the file dialog's answer runs (importFiles), awaited.
        velmo::waitFor(model->importPaths({picked.filePath("oceans.pdf"), picked.filePath("forests.pdf")}));

        // Converted, mirrored and downloaded: both open on a tap.
        QTRY_VERIFY_WITH_TIMEOUT(model->shelf()->count() == 2 && model->uploads()->count() == 0, 120000);
        const auto readable = [&] {
            for (int row = 0; row < model->shelf()->count(); ++row)
                if (model->shelf()->data(model->shelf()->index(row), ShelfModel::TapRole).toString() != "open")
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readable(), 120000);
        const QString oceans = idOfTitle(model, "Oceans");
        const QString forests = idOfTitle(model, "Forests");
        QVERIFY(!oceans.isEmpty() && !forests.isEmpty());

        // The same PDF picked again under another name is not imported twice; the message's
        // "Open" opens the article it already is, and going back shows the shelf again.
        QVERIFY(QFile::copy(picked.filePath("oceans.pdf"), picked.filePath("oceans (1).pdf")));
        velmo::waitFor(model->importPaths({picked.filePath("oceans (1).pdf")}));
        QTRY_COMPARE(textOf(QmlHarness::windowOf(window)->contentItem(), "snack-message"),
            QStringLiteral("Already in your library"));
        QCOMPARE(model->uploads()->count(), 0);
        QCOMPARE(model->shelf()->count(), 2);
        tapInOverlay(window, "snack-action");
        QQuickItem *reader = nullptr;
        QTRY_VERIFY((reader = QmlHarness::find(window, QStringLiteral("reader"))) && reader->isVisible());
        QCOMPARE(reader->property("articleId").toString(), oceans);
        QObject *shellNavigator = reader->property("navigator").value<QObject *>();
        QVERIFY(shellNavigator);
        QTRY_VERIFY(!shellNavigator->property("busy").toBool());
        tap(reader, "reader-back");
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("reader")));
        QTRY_VERIFY(isShown(window, "library-screen"));

        tap(window, "shelf-search");
        QTRY_VERIFY2(QmlHarness::find(window, "search")->hasActiveFocus(), qPrintable(focusHolder(window)));
        typeText(QmlHarness::windowOf(window), "ocean");
        QTRY_COMPARE(model->shelf()->count(), 1);
        tap(window, "search-close");
        QTRY_COMPARE(model->shelf()->count(), 2);

        tap(window, "cover-" + oceans, Qt::ControlModifier);
        tap(window, "cover-" + forests, Qt::ControlModifier);
        QTRY_COMPARE(textOf(window, "selection-title"), QStringLiteral("2 selected"));
        tap(window, "selection-change-state");
        tapInOverlay(window, "selection-state-read");
        QTRY_VERIFY(!model->selecting());
        LibraryController *library = model->library();
        QTRY_COMPARE(library->byId(oceans)->currentState(), ReadingState::read);
        QTRY_COMPARE(library->byId(forests)->currentState(), ReadingState::read);

        // The record editor opens from the article's menu.
        tap(window, "more-" + oceans);
        tapInOverlay(window, "more-biblio");
        const auto biblioShown = [&] {
            auto *dialog = QmlHarness::windowOf(window)->findChild<QObject *>(QStringLiteral("biblio-dialog"));
            return dialog && dialog->property("opened").toBool();
        };
        QTRY_VERIFY(biblioShown());
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        QTRY_VERIFY(overlayIdle(window));

        tap(window, "more-" + forests);
        tapInOverlay(window, "more-delete");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QmlHarness::windowOf(window)->contentItem(), "confirm-title"),
            QStringLiteral("Delete article?"), 10000);
        tapInOverlay(window, "confirm-yes");
        QTRY_VERIFY_WITH_TIMEOUT(!library->byId(forests), 10000);
        QTRY_COMPARE(model->shelf()->count(), 1);
        // The state went to the server with the next pass.
        QTRY_VERIFY_WITH_TIMEOUT(!library->byId(oceans)->markDirty, 10000);
    }

    // Choosing a state with the mouse moves none of the dots; each is named by its state for
    // screen readers and in its tooltip.
    void stateDotsKeepTheirPlaces()
    {
        QObject *window = showScreen(deadSession(), 1280, 6);
        QVERIFY(window);
        const QStringList keys{"all", "reading", "want", "notStarted", "read", "abandoned"};
        const QStringList names{"All", "Reading", "Want to read", "Not started", "Read", "Abandoned"};
        QList<QQuickItem *> dots;
        for (const QString &key : keys) {
            QTRY_VERIFY(isShown(window, QStringLiteral("state-dot-") + key));
            dots << QmlHarness::find(window, QStringLiteral("state-dot-") + key);
        }
        const auto places = [&] {
            QList<double> xs;
            for (QQuickItem *dot : dots)
                xs << dot->mapToScene(QPointF(0, 0)).x();
            return xs;
        };
        const QList<double> before = places();
        for (const QString &chosen : {QStringLiteral("read"), QStringLiteral("notStarted"), QStringLiteral("all")}) {
            QQuickItem *dot = dots.at(keys.indexOf(chosen));
            tap(window, QStringLiteral("state-dot-") + chosen);
            QTRY_VERIFY(dot->property("expanded").toBool());
            QTRY_COMPARE(dot->property("progress").toDouble(), 1.0);
            // The row lays its dots out when it is polished, before the next frame.
            QSignalSpy frame(QmlHarness::windowOf(window), &QQuickWindow::frameSwapped);
            QmlHarness::windowOf(window)->requestUpdate();
            QTRY_VERIFY(frame.count() > 0);
            QCOMPARE(places(), before);
        }
        for (int i = 0; i < dots.size(); ++i) {
            QCOMPARE(accessibleName(dots.at(i)), names.at(i));
            QObject *toolTip = velmo::test::attachedOf(dots.at(i), "QQuickToolTipAttached");
            QVERIFY(toolTip);
            QCOMPARE(toolTip->property("text").toString(), names.at(i));
        }
    }

    // Tab to a state dot: its ring shows; a click on it keeps the keyboard there without one.
    void stateDotRing()
    {
        QObject *window = showScreen(deadSession(), 1280, 2);
        QVERIFY(window);
        QVERIFY(velmo::test::activateWindow(window));
        QTRY_VERIFY(isShown(window, "state-dot-reading"));
        QVERIFY(velmo::test::tabTo(window, QStringLiteral("state-dot-reading")));
        QQuickItem *reading = QmlHarness::find(window, "state-dot-reading");
        QVERIFY(ringShown(reading));
        tap(window, "state-dot-reading");
        QTRY_VERIFY(reading->property("expanded").toBool());
        QVERIFY(reading->hasActiveFocus());
        QVERIFY(!ringShown(reading));
    }

    // A tile is named by its title, first author and year, for screen readers and when hovered.
    void tilesAreNamed()
    {
        QObject *window = showScreen(deadSession(), 1280, 2);
        QVERIFY(window);
        m_controller->byId("p1")->meta.csl = SharedJson(Json{{"author", Json::array({Json{{"family", "Silva"}}})},
            {"issued", Json{{"date-parts", Json::array({Json::array({2021})})}}}});
        m_controller->library().noteChanged("p1");
        m_controller->notifyListeners();
        const QString name = QStringLiteral("Paper 1 — Silva, 2021");
        QTRY_COMPARE(accessibleName(QmlHarness::find(window, "tile-p1")), name);
        QCOMPARE(accessibleName(QmlHarness::find(window, "tile-p2")), QStringLiteral("Paper 2"));

        QQuickItem *cover = QmlHarness::find(window, "cover-p1");
        QObject *toolTip = velmo::test::attachedOf(cover->parentItem(), "QQuickToolTipAttached");
        QVERIFY(toolTip);
        QCOMPARE(toolTip->property("text").toString(), name);
        QVERIFY(!toolTip->property("visible").toBool());
        QTest::mouseMove(QmlHarness::windowOf(window),
            cover->mapToScene(QPointF(cover->width() / 2, cover->height() / 2)).toPoint());
        QTRY_VERIFY(toolTip->property("visible").toBool());
        auto *popup = toolTip->property("toolTip").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(popup->property("text").toString(), name);
    }

    // Deleting an article: its menu entry and the confirming button are in the error colour;
    // Escape answers no, and Tab shows which button has the keyboard before Space presses it.
    void deleteQuestionInTheErrorColour()
    {
        QObject *window = showScreen(deadSession(), 1280, 2);
        QVERIFY(window);
        QVERIFY(velmo::test::activateWindow(window));
        const QColor error = VelmoTheme::instance()->palette().error();
        const auto askToDelete = [&] {
            tap(window, "more-p1");
            QQuickItem *entry = nullptr;
            QTRY_VERIFY((entry = overlayItem(window, "more-delete")) && entry->isVisible() && popupsSettled(window));
            QCOMPARE(entry->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>(), error);
            tapInOverlay(window, "more-delete");
            QTRY_VERIFY(overlayItem(window, "confirm-yes") && popupsSettled(window));
        };
        askToDelete();
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        QTRY_VERIFY(!overlayItem(window, "confirm-yes"));

        askToDelete();
        QQuickItem *yes = overlayItem(window, "confirm-yes");
        QCOMPARE(QmlHarness::find(yes, "button-background")->property("color").value<QColor>(), error);
        QVERIFY(velmo::test::tabTo(window, QStringLiteral("confirm-yes"), 4));
        QVERIFY(ringShown(yes));
        QQuickItem *no = overlayItem(window, "confirm-no");
        QVERIFY(!ringShown(no));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Tab);
        QTRY_VERIFY(ringShown(no));
        QVERIFY(!ringShown(yes));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Space);
        QTRY_VERIFY(!overlayItem(window, "confirm-yes"));
    }

private:
    // An address where nobody listens.
    static std::pair<QUrl, QString> deadSession()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const QUrl dead(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        probe.close();
        return {dead, QStringLiteral("token")};
    }

    std::pair<QUrl, QString> signedIn(ServerFixture &server)
    {
        const auto account = server.signUp(QStringLiteral("screen%1@example.org").arg(++m_accounts));
        return {QUrl(server.baseUrl()), account.access};
    }

    static LibraryScreenModel *screenModel(QObject *window)
    {
        QQuickItem *screen = QmlHarness::find(window, QStringLiteral("library-screen"));
        return screen ? screen->property("model").value<LibraryScreenModel *>() : nullptr;
    }

    static QString idOfTitle(LibraryScreenModel *model, const QString &start)
    {
        for (int row = 0; row < model->shelf()->count(); ++row)
            if (model->shelf()->at(row)->meta.displayTitle().startsWith(start, Qt::CaseInsensitive))
                return model->shelf()->at(row)->meta.id;
        return {};
    }

    // The screen alone in a window, over a controller with `articles` readable articles "p1".."pN"
    // ("Paper N", topics biology for odd N, no publisher), signed in to `server`.
    QObject *showScreen(const std::pair<QUrl, QString> &session, int width, int articles = 0)
    {
        auto api = std::make_shared<ApiClient>(
            session.first, session.second, ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms});
        m_controller = std::make_unique<LibraryController>(api, m_store);
        for (int i = 1; i <= articles; ++i) {
            Article meta;
            meta.id = QStringLiteral("p%1").arg(i);
            meta.filename = meta.id + QStringLiteral(".pdf");
            meta.title = QStringLiteral("Paper %1").arg(i);
            meta.status = ArticleStatus::ready;
            meta.createdAt = i;
            if (i % 2)
                meta.topics = QStringList{QStringLiteral("biology")};
            auto entry = std::make_shared<LocalArticle>(meta);
            entry->downloadedConvertedAt = 1;
            m_controller->library().addArticle(entry);
        }
        const QByteArray qml = "import QtQuick\nimport Velmo\n"
                               "Window { width: "
            + QByteArray::number(width)
            + "; height: 820; visible: true\n"
              "  color: VelmoTheme.palette.background\n"
              "  LibraryScreen { anchors.fill: parent; wide: width >= 1000 }\n}\n";
        QObject *window = m_harness->loadSource(qml);
        if (!window || !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        screenModel(window)->setControllers(m_controller.get(), nullptr);
        // Articles of this test are local only: the server's list would remove them, so no sync.
        return window;
    }

    std::unique_ptr<velmo::test::SettingsFixture> m_fixture;
    std::shared_ptr<LocalStore> m_store;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
    std::unique_ptr<LibraryController> m_controller;
    int m_accounts = 0;
};

QTEST_MAIN(TestLibraryScreen)
#include "tst_library_screen.moc"
