// The library destination against the seeded server: the synced shelf as a grid and a list, wide
// and narrow; a state filter, both pickers, the more menu, a selection and the delete question;
// the empty shelf; and an offline shelf with a refused upload.

#include "app/velmo_app.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "library_screen_model.h"
#include "qml_harness.h"
#include "shelf_model.h"
#include "shot_stage.h"
#include "state/library_controller.h"
#include "state/settings.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using velmo::test::QmlHarness;

namespace {

// Finds the item or ends the scene with the missing key in the message, so callers can use the
// result without a null check.
QQuickItem *need(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    if (!item)
        throw std::runtime_error("missing " + key.toStdString());
    return item;
}

velmo::LibraryScreenModel *screenModel(QObject *window)
{
    return need(window, QStringLiteral("library-screen"))->property("model").value<velmo::LibraryScreenModel *>();
}

// Clicks through QTest because the selection shots need Ctrl held. The item's centre is mapped to
// scene coordinates, which are the window's: an item of 100 by 40 at (200, 300) is clicked at
// (250, 320). The pause afterwards gives menus and dialogs time to open before a shot.
void click(velmo::shots::Stage &stage, QObject *root, const QString &key, Qt::KeyboardModifiers modifiers = {})
{
    QQuickItem *item = need(root, key);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, modifiers, centre);
    stage.settle(450);
}

// Menus and dialogs of Qt Quick Controls sit in the window's overlay, not below the item that
// opened them, so the search starts at the window's content item.
void clickInOverlay(velmo::shots::Stage &stage, QObject *root, const QString &key)
{
    click(stage, QmlHarness::windowOf(root)->contentItem(), key);
}

void escape(velmo::shots::Stage &stage, QObject *root)
{
    QTest::keyClick(QmlHarness::windowOf(root), Qt::Key_Escape);
    stage.settle(300);
}

// The main window of the seeded account on its library tab, once the shelf shows its articles and
// their covers.
QObject *showShelf(velmo::shots::Stage &stage, QSize size, velmo::ShelfView view)
{
    // Set before the window is created, so that the shelf opens in this view and does not switch
    // during the shot.
    stage.settings().setLibraryView(view);
    stage.signIn();
    QObject *window = stage.show("import Velmo\nMain { }", size);
    // Gives null until the screen exists, which lets the first wait below poll it; after that wait
    // the model is used without a check.
    const auto model = [window]() -> velmo::LibraryScreenModel * {
        QQuickItem *screen = QmlHarness::find(window, QStringLiteral("library-screen"));
        return screen ? screen->property("model").value<velmo::LibraryScreenModel *>() : nullptr;
    };
    stage.settleUntil([&] { return model() && model()->library(); }, 30000);
    // A window of the virtual display may never become active, and sync follows the active
    // window: refresh as the toolbar does.
    model()->refresh();
    // Both conditions matter: rows can appear while a sync is still running, and a model that is
    // not syncing may simply not have started.
    stage.settleUntil([&] { return model()->shelf()->count() > 0 && !model()->syncing(); }, 60000);
    stage.settle(800);
    return window;
}

// The id completes keys such as "more-" and "cover-". It is read from the shelf at the time of the
// click, so it follows the order then shown.
QString firstId(QObject *window, int row = 0)
{
    return screenModel(window)->shelf()->at(row)->meta.id;
}

const std::pair<QSize, QString> layouts[]
    = {{QSize(1280, 820), QStringLiteral("wide")}, {QSize(420, 820), QStringLiteral("narrow")}};

} // namespace

VELMO_SHOT_SCENE(library)
{
    for (const auto &[size, layout] : layouts) {
        QObject *window = showShelf(stage, size, velmo::ShelfView::grid);
        stage.shoot(window, QStringLiteral("library-grid-%1").arg(layout));

        click(stage, window, QStringLiteral("state-dot-notStarted"));
        stage.shoot(window, QStringLiteral("library-filter-state-%1").arg(layout));
        // The second click on the same dot takes the filter off again, so the later shots start
        // from the whole shelf.
        click(stage, window, QStringLiteral("state-dot-notStarted"));

        click(stage, window, QStringLiteral("topic-chip"));
        stage.shoot(window, QStringLiteral("library-topic-picker-%1").arg(layout));
        escape(stage, window);
        click(stage, window, QStringLiteral("source-chip"));
        stage.shoot(window, QStringLiteral("library-source-picker-%1").arg(layout));
        escape(stage, window);

        click(stage, window, QStringLiteral("more-") + firstId(window));
        stage.shoot(window, QStringLiteral("library-more-menu-%1").arg(layout));
        clickInOverlay(stage, window, QStringLiteral("more-delete"));
        stage.shoot(window, QStringLiteral("library-delete-%1").arg(layout));
        // Escape leaves the question unanswered, so the article stays for the steps and passes
        // that follow. It also closes the menu's flow, which is why the menu is opened again
        // below.
        escape(stage, window);
        click(stage, window, QStringLiteral("more-") + firstId(window));
        clickInOverlay(stage, window, QStringLiteral("more-reconvert"));
        stage.shoot(window, QStringLiteral("library-reconvert-%1").arg(layout));
        escape(stage, window);

        // Ctrl with the click selects a cover instead of opening its article; the second one
        // extends the selection to two.
        click(stage, window, QStringLiteral("cover-") + firstId(window), Qt::ControlModifier);
        click(stage, window, QStringLiteral("cover-") + firstId(window, 1), Qt::ControlModifier);
        stage.shoot(window, QStringLiteral("library-selection-%1").arg(layout));
        escape(stage, window);
        delete window;
        stage.settle(100);

        window = showShelf(stage, size, velmo::ShelfView::list);
        stage.shoot(window, QStringLiteral("library-list-%1").arg(layout));
        delete window;
        stage.settle(100);
    }
}

VELMO_SHOT_SCENE(library_empty)
{
    for (const auto &[size, layout] : layouts) {
        // The screen is shown alone and its model is given no controllers, so there are no
        // articles to list.
        QObject *window = stage.show("import Velmo\nLibraryScreen { }", size);
        stage.settle(300);
        stage.shoot(window, QStringLiteral("library-empty-%1").arg(layout));
        delete window;
    }
}

// The shelf the seeded account synced, opened again with no server to reach, and an upload the
// server refused.
VELMO_SHOT_SCENE(library_offline)
{
    for (const auto &[size, layout] : layouts) {
        // This first window exists only to fill the app's store with synced articles; the
        // controller below reads the same store without a server.
        QObject *synced = showShelf(stage, size, velmo::ShelfView::grid);
        delete synced;
        stage.settle(300);

        // Listening without a port number lets the system pick a free one. Once the probe is
        // closed nothing listens there, so requests to that address fail quickly instead of
        // reaching a server.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const QUrl dead(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        probe.close();
        auto api = std::make_shared<velmo::ApiClient>(dead, QStringLiteral("token"));
        velmo::LibraryController controller(api, stage.app().store());
        velmo::waitFor(controller.init());
        // The third value is the refusal shown to the reader; the upload further down has none and
        // counts as still waiting. The list is changed directly, so the library must be told with
        // noteUploadsChanged.
        controller.library().uploads.append(velmo::PendingUpload{QStringLiteral("/nowhere/Thesis draft.pdf"),
            QStringLiteral("Thesis draft.pdf"), QStringLiteral("The file is larger than 50 MB")});
        controller.library().noteUploadsChanged();
        // The waiting upload points at a real file, unlike the refused one. The folder is a local
        // of this pass, so the file lasts until both views have been shot.
        QTemporaryDir staged;
        QFile notes(staged.filePath(QStringLiteral("Notes.pdf")));
        notes.open(QIODevice::WriteOnly);
        notes.write("%PDF-1.4");
        notes.close();
        controller.library().uploads.append(
            velmo::PendingUpload{notes.fileName(), QStringLiteral("Notes.pdf"), std::nullopt});
        // The sync is expected to fail, and the failure is what puts the controller in its offline
        // state, so the exception is dropped.
        try {
            velmo::waitFor(controller.sync());
        } catch (const std::exception &) { }
        // One article whose conversion failed, as its tile and its row say it.
        const QList<QString> ids = controller.library().articles.keys();
        if (!ids.isEmpty()) {
            // find gives a pointer to the shared pointer in the map, hence the double dereference.
            // The article is edited in place, which nothing observes until noteChanged is called
            // with its id.
            velmo::LocalArticlePtr *failed = controller.library().articles.find(ids.last());
            (*failed)->meta.status = velmo::ArticleStatus::error;
            (*failed)->meta.error = QStringLiteral("pdf_no_selectable_text");
            controller.library().noteChanged(ids.last());
        }
        for (const velmo::ShelfView view : {velmo::ShelfView::grid, velmo::ShelfView::list}) {
            stage.settings().setLibraryView(view);
            // The screen is used without Main, so its wide property is set here: true at 1280,
            // false at 420.
            QObject *window = stage.show("import Velmo\nLibraryScreen { wide: width >= 1000 }", size);
            screenModel(window)->setControllers(&controller, nullptr);
            stage.settle(800);
            // The grid adds nothing to the name and the list adds "list-", giving
            // library-offline-wide and library-offline-list-wide.
            stage.shoot(window,
                QStringLiteral("library-offline-%1%2")
                    .arg(view == velmo::ShelfView::list ? QStringLiteral("list-") : QString(), layout));
            delete window;
            stage.settle(100);
        }
    }
}

// The search of all text, opened with Ctrl+Shift+F: results by article with marked passages.
VELMO_SHOT_SCENE(library_text_search)
{
    for (const auto &[size, layout] : layouts) {
        QObject *window = showShelf(stage, size, velmo::ShelfView::grid);
        // What Ctrl+Shift+F does (a window of the virtual display may never be active for shortcuts).
        QMetaObject::invokeMethod(need(window, QStringLiteral("library-screen")), "searchAllText");
        stage.settle(300);
        screenModel(window)->setQueryText(QStringLiteral("reading mach"));
        // Results arrive after the query is set, so the shot waits for at least one hit.
        stage.settleUntil([&] { return screenModel(window)->textSearch()->total() > 0; }, 20000);
        stage.settle(500);
        stage.shoot(window, QStringLiteral("library-text-search-%1").arg(layout));
        delete window;
        stage.settle(100);
    }
}

// The sort menu of the library's toolbar, with the shelf in title order.
VELMO_SHOT_SCENE(library_sort)
{
    for (const auto &[size, layout] : layouts) {
        stage.settings().setShelfSort(velmo::ShelfSort::title);
        QObject *window = showShelf(stage, size, velmo::ShelfView::list);
        click(stage, window, QStringLiteral("sort"));
        stage.shoot(window, QStringLiteral("library-sort-menu-%1").arg(layout));
        escape(stage, window);
        // The settings belong to the stage and outlive the window, so the order is put back for
        // the scenes that run later.
        stage.settings().setShelfSort(velmo::ShelfSort::dateAdded);
        delete window;
        stage.settle(100);
    }
}
