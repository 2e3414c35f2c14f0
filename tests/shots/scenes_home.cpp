// Home against the seeded server: an article being read, the newest articles, one marked to read
// and the newest highlight and excerpt, wide and narrow; and the welcome of an empty library.

#include "app/library_root_model.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "home_model.h"
#include "qml_harness.h"
#include "shot_stage.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using velmo::test::QmlHarness;

namespace {

// Window size paired with the word that ends the picture's name; the words must differ, or the
// narrow pass would reuse the names of the wide one.
const std::pair<QSize, QString> layouts[]
    = {{QSize(1280, 820), QStringLiteral("wide")}, {QSize(420, 820), QStringLiteral("narrow")}};

} // namespace

VELMO_SHOT_SCENE(home)
{
    for (const auto &[size, layout] : layouts) {
        stage.signIn();
        QObject *window = stage.show("import Velmo\nMain { }", size);
        velmo::LibraryRootModel *root = nullptr;
        // The poll looks the shell up afresh, since it may not exist yet, and leaves its last
        // finding in root for the code below.
        stage.settleUntil([&] {
            QQuickItem *shell = QmlHarness::find(window, QStringLiteral("app-shell"));
            root = shell ? shell->property("root").value<velmo::LibraryRootModel *>() : nullptr;
            return root && root->library() && !root->library()->loading();
        }, 30000);
        if (!root)
            throw std::runtime_error("no library");
        velmo::LibraryController *library = root->library();
        velmo::waitFor(library->sync());
        // Two articles are needed because the last is marked as being read and the first as
        // wanted; with a single one the second mark would replace the first.
        stage.settleUntil([&] { return library->articles().size() >= 2; }, 60000);
        const QList<velmo::LocalArticlePtr> articles = library->articles();
        const QString reading = articles.last()->meta.id;
        velmo::waitFor(library->saveProgress(reading, velmo::Progress{3, 0, 0.42, 1700000000000}));
        velmo::waitFor(library->setReadingState(reading, velmo::ReadingState::reading));
        velmo::waitFor(library->setReadingState(articles.first()->meta.id, velmo::ReadingState::want));
        velmo::AnnotationsController *annotations = root->annotations();
        // Added only when the article has no highlight yet, so a pass that finds one from before
        // does not stack a duplicate.
        if (annotations->highlightsOf(reading).isEmpty())
            annotations->addHighlight(reading, velmo::Anchor{1, 0, 1, 40},
                QStringLiteral("Reading on screens changes how attention is spent across a page."));
        // What Ctrl+1 does (a window of the virtual display may never be active for shortcuts).
        QMetaObject::invokeMethod(QmlHarness::find(window, QStringLiteral("app-shell")), "goTo", Q_ARG(QVariant, 0));
        stage.settle(1200);
        stage.shoot(window, QStringLiteral("home-%1").arg(layout));
        // Its end: want to read and the highlights and excerpts.
        QQuickItem *flick = QmlHarness::find(window, QStringLiteral("home-flick"));
        // The end of the scroll is the content height less the visible height: 1500 in 700 gives
        // 800. Content shorter than the view would give a negative offset, hence the floor of 0.
        if (flick)
            flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        stage.settle(400);
        stage.shoot(window, QStringLiteral("home-end-%1").arg(layout));
        delete window;
        stage.settle(100);
    }
}

VELMO_SHOT_SCENE(home_welcome)
{
    // Declared first so that it is destroyed last: the controller and the store go before their
    // folder is removed.
    QTemporaryDir dir;
    auto api = std::make_shared<velmo::ApiClient>(stage.serverUrl(), QStringLiteral("token"));
    auto store = std::make_shared<velmo::LocalStore>(dir.filePath(QStringLiteral("library")));
    velmo::LibraryController library(api, store);
    // The folder is new and no sync is requested, so the controller starts with nothing in it,
    // which is what brings up the welcome.
    velmo::waitFor(library.init());
    for (const auto &[size, layout] : layouts) {
        QObject *page = stage.show("import Velmo\nHomePage { }", size);
        auto *model = page->property("model").value<velmo::HomeModel *>();
        if (!model)
            throw std::runtime_error("no home model");
        // The page stands alone here, without Main, so its model has to be handed the controller.
        // It gets a plain address of a local, which is why the page is deleted inside the loop,
        // while the library still exists.
        model->setControllers(&library, nullptr);
        stage.settle(400);
        stage.shoot(page, QStringLiteral("home-welcome-%1").arg(layout));
        delete page;
        stage.settle(100);
    }
}
