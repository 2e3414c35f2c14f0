// The references destination in the main window of the seeded account: the works and a work's
// excerpts (one with an incomplete record, one of a deleted article) wide and narrow, the new-work
// dialog, the comment prompt, the delete confirmation and the record dialog showing a failed save.
// The scene's works are deleted again at its end.

#include "app/library_root_model.h"
#include "data/wait.h"
#include "qml_harness.h"
#include "shot_stage.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <stdexcept>

using velmo::test::QmlHarness;

namespace {

QQuickItem *need(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    if (!item)
        throw std::runtime_error("missing " + key.toStdString());
    return item;
}

void click(velmo::shots::Stage &stage, QObject *root, const QString &key)
{
    QmlHarness::click(need(root, key));
    stage.settle(450);
}

void escape(velmo::shots::Stage &stage, QObject *window)
{
    QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
    stage.settle(350);
}

// A copy of an article with its record reduced to authors without a year.
velmo::LocalArticlePtr withoutYear(const velmo::LocalArticlePtr &article)
{
    auto copy = std::make_shared<velmo::LocalArticle>(*article);
    velmo::Json csl = article->meta.csl.get().is_object() ? article->meta.csl.get() : velmo::Json::object();
    csl.erase("issued");
    if (!csl.contains("author"))
        csl["author"] = velmo::Json::array({velmo::Json{{"family", "Costa"}, {"given", "Daniel"}}});
    copy->meta.csl = velmo::SharedJson(csl);
    return copy;
}

} // namespace

VELMO_SHOT_SCENE(references)
{
    stage.signIn();
    QObject *window = stage.show("import Velmo\nMain { }", {1280, 820});
    stage.settleUntil([window] { return QmlHarness::find(window, QStringLiteral("app-shell")) != nullptr; });
    QQuickItem *shell = need(window, QStringLiteral("app-shell"));
    auto *root = qvariant_cast<velmo::LibraryRootModel *>(shell->property("root"));
    if (!root)
        throw std::runtime_error("no library root");
    velmo::LibraryController &library = *root->library();
    velmo::AnnotationsController &annotations = *root->annotations();
    // The window of the shots may never become active, which is when the library syncs by itself.
    stage.settle(800);
    velmo::waitFor(library.sync());
    stage.settleUntil([&library] { return library.articles().size() >= 2; }, 20000);
    const QList<velmo::LocalArticlePtr> articles = library.articles();
    if (articles.size() < 2)
        throw std::runtime_error("the seeded articles did not arrive: " + std::to_string(articles.size()) + " outcome "
            + std::to_string(library.lastOutcome() ? int(*library.lastOutcome()) : -1));

    // Two works; the chosen one quotes both articles (the second with no year in its record) and an
    // article deleted since, whose excerpt kept its record.
    const velmo::Work review = annotations.createWork(QStringLiteral("Literature review"), velmo::CitationStyle::abnt);
    const velmo::Work thesis = annotations.createWork(QStringLiteral("Thesis, chapter 2"), velmo::CitationStyle::apa);
    const QString first = articles.at(0)->meta.id;
    const QString second = articles.at(1)->meta.id;
    // The second article's record loses its year on the server for the scene, and gets it back at
    // the end.
    velmo::Json original
        = articles.at(1)->meta.csl.get().is_object() ? articles.at(1)->meta.csl.get() : velmo::Json::object();
    original["_replace"] = true;
    velmo::Json noYear = withoutYear(articles.at(1))->meta.csl.get();
    noYear["_replace"] = true;
    velmo::waitFor(library.updateCsl(second, noYear));
    annotations.saveExcerpt({2, 0, 2, 40}, first,
        QStringLiteral(
            "Reading on screens rewards skimming, yet understanding still asks for slow, deliberate attention."),
        thesis.id, QStringLiteral("Opening argument of the chapter."));
    annotations.saveExcerpt({5, 10, 5, 60}, first,
        QStringLiteral("Readers who annotate remember more of what they read a week later."), thesis.id);
    annotations.saveExcerpt({1, 0, 1, 30}, second,
        QStringLiteral("Attention is a budget that every interface spends on our behalf."), thesis.id);
    const velmo::Excerpt gone = annotations.saveExcerpt({3, 0, 3, 30}, QStringLiteral("deleted-article"),
        QStringLiteral("The slow reader is not behind; she is elsewhere."), thesis.id);
    velmo::Excerpt kept = library.library().excerpts.value(gone.id);
    kept.source = velmo::SharedJson(velmo::Json{{"title", "The Slow Reader"},
        {"csl",
            velmo::Json{{"author", velmo::Json::array({velmo::Json{{"family", "Rocha"}, {"given", "Elisa"}}})},
                {"issued", velmo::Json{{"date-parts", velmo::Json::array({velmo::Json::array({2018})})}}},
                {"title", "The Slow Reader"}}}});
    library.library().excerpts.insert(gone.id, kept);
    annotations.saveExcerpt(
        {4, 0, 4, 10}, first, QStringLiteral("Margins are where reading becomes writing."), review.id);
    library.notifyListeners();

    QMetaObject::invokeMethod(shell, "select", Q_ARG(QVariant, 3));
    stage.settle(400);
    click(stage, window, QStringLiteral("work-tile-") + thesis.id);
    stage.settle(300);
    stage.shoot(window, QStringLiteral("references-wide"));

    click(stage, window, QStringLiteral("excerpt-comment-action"));
    stage.shoot(window, QStringLiteral("references-comment-prompt"));
    escape(stage, window);

    click(stage, window, QStringLiteral("new-work"));
    stage.shoot(window, QStringLiteral("references-new-work"));
    escape(stage, window);

    click(stage, window, QStringLiteral("work-options"));
    click(stage, window, QStringLiteral("work-delete"));
    stage.shoot(window, QStringLiteral("references-delete-confirm"));
    escape(stage, window);

    // The record dialog with the venue's fields: type, volume, issue, pages, publisher, DOI and link.
    QMetaObject::invokeMethod(
        need(window, QStringLiteral("work-view")), "editRecord", Q_ARG(QVariant, articles.at(0)->meta.id));
    stage.settle(400);
    stage.shoot(window, QStringLiteral("references-record-dialog"));
    escape(stage, window);

    // The record dialog of an article the server does not know: its save fails.
    auto ghost = std::make_shared<velmo::LocalArticle>(*withoutYear(articles.at(1)));
    ghost->meta.id = QStringLiteral("not-on-the-server");
    library.library().addArticle(ghost);
    QMetaObject::invokeMethod(
        need(window, QStringLiteral("work-view")), "editRecord", Q_ARG(QVariant, QStringLiteral("not-on-the-server")));
    stage.settle(400);
    click(stage, window, QStringLiteral("biblio-save"));
    stage.settleUntil([window] {
        QQuickItem *error = QmlHarness::find(window, QStringLiteral("biblio-error"));
        return error && error->isVisible();
    });
    stage.settle(200);
    stage.shoot(window, QStringLiteral("references-record-error"));
    escape(stage, window);

    // Narrow: the list alone, and the work as a page.
    window->setProperty("width", 420);
    stage.settle(500);
    stage.shoot(window, QStringLiteral("references-narrow"));
    click(stage, window, QStringLiteral("work-tile-") + thesis.id);
    stage.settle(400);
    stage.shoot(window, QStringLiteral("references-narrow-work"));
    click(stage, window, QStringLiteral("work-back"));

    annotations.deleteWork(thesis.id);
    annotations.deleteWork(review.id);
    velmo::waitFor(library.updateCsl(second, original));
    stage.settleUntil([&library] { return !library.syncing(); });
}
