// Collections in the main window of the seeded account, wide and narrow: the empty collections
// view, the cards, a collection's page (with articles, empty, filtered to none), the new-collection
// and add-to-collection sheets, the rename dialog and the delete confirmation. The scene's
// collections are deleted again at its end.

#include "app/library_root_model.h"
#include "data/wait.h"
#include "library_screen_model.h"
#include "qml_harness.h"
#include "shelf_model.h"
#include "shot_stage.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/settings.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <stdexcept>

using velmo::test::QmlHarness;

namespace {

// Looks in the whole window, its overlay (menus, sheets, dialogs) included.
QQuickItem *need(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(QmlHarness::windowOf(root)->contentItem(), key);
    // Throwing ends the scene with the missing key in the message, so callers use the result
    // without a null check.
    if (!item)
        throw std::runtime_error("missing " + key.toStdString());
    return item;
}

// Looks the item up afresh on each call, because menus, sheets and pages come and go between
// steps. It sends a real mouse press and release through the window, so whatever lies on top at
// that point receives it, and then lets the scene settle before the next step.
void click(velmo::shots::Stage &stage, QObject *root, const QString &key)
{
    QQuickItem *item = need(root, key);
    // The event needs window coordinates, so the item's own centre is mapped to the scene: an
    // unscaled item of 100 by 40 at scene position (20, 10) is clicked at (70, 30).
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre);
    stage.settle(450);
}

// The key goes to the window rather than to a named item, so the caller must have the popup it
// wants closed open and in front.
void escape(velmo::shots::Stage &stage, QObject *window)
{
    QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
    stage.settle(350);
}

void back(velmo::shots::Stage &stage, QObject *window)
{
    click(stage, window, QStringLiteral("collection-back"));
    stage.settle(300);
}

} // namespace

VELMO_SHOT_SCENE(collections)
{
    // Set before the window is made, so the library comes up on its collections and the first shot
    // needs no switch of view.
    stage.settings().setLibraryView(velmo::ShelfView::collections);
    stage.signIn();
    QObject *window = stage.show("import Velmo\nMain { }", {1280, 820});
    stage.settleUntil([window] { return QmlHarness::find(window, QStringLiteral("app-shell")) != nullptr; }, 30000);
    QQuickItem *shell = need(window, QStringLiteral("app-shell"));
    // The cast gives null when the property holds another type, hence the check before the
    // controllers are taken from it.
    auto *root = qvariant_cast<velmo::LibraryRootModel *>(shell->property("root"));
    if (!root)
        throw std::runtime_error("no library root");
    // Both references are borrowed from the window's own root. They stay usable through both
    // layouts because the one window is kept and only resized.
    velmo::LibraryController &library = *root->library();
    velmo::AnnotationsController &annotations = *root->annotations();
    stage.settle(800);
    velmo::waitFor(library.sync());
    // Two articles are the least the scene accepts: one collection takes them all and another only
    // the first, so their cards differ. The size is checked again below, so too few articles end
    // the scene with a clear message.
    stage.settleUntil([&library] { return library.articles().size() >= 2 && !library.syncing(); }, 30000);
    const QList<velmo::LocalArticlePtr> articles = library.articles();
    if (articles.size() < 2)
        throw std::runtime_error("the seeded articles did not arrive");
    QStringList all;
    for (const velmo::LocalArticlePtr &article : articles)
        all.append(article->meta.id);

    const std::pair<QSize, QString> layouts[]
        = {{QSize(1280, 820), QStringLiteral("wide")}, {QSize(420, 820), QStringLiteral("narrow")}};
    // Each pass must begin with no collections, since its first shot is the empty view. The
    // deletions at the end of the pass restore that for the next one.
    for (const auto &[size, layout] : layouts) {
        window->setProperty("width", size.width());
        window->setProperty("height", size.height());
        stage.settle(500);
        stage.shoot(window, QStringLiteral("collections-empty-%1").arg(layout));

        click(stage, window, QStringLiteral("collections-empty-new"));
        stage.shoot(window, QStringLiteral("collections-new-sheet-%1").arg(layout));
        escape(stage, window);

        // The three collections cover the cases of a card: every article with a description, a
        // single article, and none at all. Their ids are kept to build the card keys and to delete
        // them later.
        const QString reading = annotations.createCollection(QStringLiteral("Reading group"),
            velmo::CollectionColor::teal, all, QStringLiteral("Papers for the Thursday seminar."));
        const QString thesis = annotations.createCollection(
            QStringLiteral("Thesis, chapter 2"), velmo::CollectionColor::orange, {all.first()});
        const QString empty
            = annotations.createCollection(QStringLiteral("Someday"), velmo::CollectionColor::purple, {});
        stage.settle(600);
        stage.shoot(window, QStringLiteral("collections-cards-%1").arg(layout));

        click(stage, window, QStringLiteral("collection-card-") + reading);
        stage.settle(400);
        stage.shoot(window, QStringLiteral("collection-screen-%1").arg(layout));

        click(stage, window, QStringLiteral("collection-add-articles"));
        stage.shoot(window, QStringLiteral("collection-edit-sheet-%1").arg(layout));
        // Escape leaves the sheet without confirming it, so the collection still holds the same
        // articles for the shots that follow.
        escape(stage, window);

        // This is the model of the collection's page. The library screen has one of its own, which
        // is fetched further down for the add-to-collection sheet.
        auto *page = need(window, QStringLiteral("collection"))->property("model").value<velmo::LibraryScreenModel *>();
        page->setQueryText(QStringLiteral("zq"));
        stage.settle(400);
        stage.shoot(window, QStringLiteral("collection-filtered-none-%1").arg(layout));
        // The query is cleared once its shot is taken, so the filter does not carry over into the
        // steps after it.
        page->setQueryText(QString());

        click(stage, window, QStringLiteral("collection-menu"));
        click(stage, window, QStringLiteral("collection-rename"));
        stage.shoot(window, QStringLiteral("collection-rename-%1").arg(layout));
        escape(stage, window);

        click(stage, window, QStringLiteral("collection-menu"));
        // Only the question is photographed. Escape then declines it, and the collection is
        // deleted through the controller at the end of the pass.
        click(stage, window, QStringLiteral("collection-delete"));
        stage.shoot(window, QStringLiteral("collection-delete-confirm-%1").arg(layout));
        escape(stage, window);
        // The next step clicks a card, and cards are on the collections view, so the page has to
        // be left first.
        back(stage, window);

        click(stage, window, QStringLiteral("collection-card-") + empty);
        stage.settle(400);
        stage.shoot(window, QStringLiteral("collection-empty-%1").arg(layout));
        back(stage, window);

        // The add-to-collection sheet, as the article menu opens it.
        QQuickItem *screen = need(window, QStringLiteral("library-screen"));
        auto *model = screen->property("model").value<velmo::LibraryScreenModel *>();
        model->actions()->addToCollection(all.first());
        stage.settle(600);
        stage.shoot(window, QStringLiteral("collections-add-to-sheet-%1").arg(layout));
        escape(stage, window);

        // Deleted inside the loop and not after it: the narrow pass would otherwise find three
        // cards where it expects the empty view.
        for (const QString &id : {reading, thesis, empty})
            annotations.deleteCollection(id);
        stage.settle(400);
    }
    stage.settleUntil([&library] { return !library.syncing(); });
}
