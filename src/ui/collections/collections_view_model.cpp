/*
 * Builds the cards and the summary text of a collections grid. refresh() takes the collections
 * from the annotations controller and matches them against the library in one pass, then turns
 * each collection's articles into a row and counts the distinct articles for the summary. Rows are
 * stored before summaryChanged goes out, because empty() reads the row count when that signal
 * arrives. The layout functions forward to shared free functions and touch no state.
 */
#include "collections_view_model.h"

#include "collection_format.h"
#include "cover_image_provider.h"
#include "data/local_store.h"
#include "l10n/app_localizations.h"
#include "screen_context.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QHash>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

namespace velmo {

namespace {
constexpr int mosaicCells = 4;
}

CollectionsViewModel::CollectionsViewModel(QObject *parent)
    : CollectionsViewModel(applicationSettings(), parent)
{ }

CollectionsViewModel::CollectionsViewModel(AppSettings *settings, QObject *parent)
    : CollectionsLink(settings, parent)
    , m_cards({"key", "name", "color", "count", "subtitle", "covers"})
{
    // Fills the cards at once, so a view bound to a new model does not wait for the first
    // published change.
    refresh();
}

CollectionsViewModel::~CollectionsViewModel() = default;

int CollectionsViewModel::columnsFor(double viewWidth)
{
    return collections::columnsFor(viewWidth);
}

double CollectionsViewModel::cardWidth(double viewWidth)
{
    return collections::cardWidth(viewWidth);
}

double CollectionsViewModel::cardHeight(double viewWidth)
{
    return collections::cardHeight(viewWidth);
}

void CollectionsViewModel::refresh()
{
    // Without an annotations controller the list is empty, so the cards are cleared and the
    // summary counts zero.
    const QList<Collection> list = annotations() ? annotations()->collections() : QList<Collection>();
    // One pass over the library for all collections: each collection's articles in the library's
    // order, as the controller's articlesIn answers them.
    QList<QList<LocalArticlePtr>> members(list.size());
    // An article held by two collections counts on both cards but once here: collections {a, b}
    // and {b, c} give card counts of 2 and 2 and a summary of 3 articles.
    QSet<QString> distinct;
    if (!list.isEmpty() && library()) {
        QHash<QString, QList<int>> holders; // article id -> indexes of the collections naming it
        for (int i = 0; i < list.size(); ++i)
            for (const QString &id : list[i].articleIds) {
                // Indexes arrive in rising order, so comparing with the last one is enough to drop
                // an id repeated within one collection.
                QList<int> &who = holders[id];
                if (who.isEmpty() || who.last() != i)
                    who.append(i);
            }
        const QSet<QString> &deleted = library()->library().deletedIds;
        for (const LocalArticlePtr &entry : library()->articles()) {
            // The walk goes over the library, so an id that a collection names but the library
            // lacks adds nothing to its count.
            const auto found = holders.constFind(entry->meta.id);
            if (found == holders.cend() || deleted.contains(entry->meta.id))
                continue;
            distinct.insert(entry->meta.id);
            for (int i : *found)
                members[i].append(entry);
        }
    }
    QList<QVariantHash> rows;
    rows.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const Collection &collection = list[i];
        const QList<LocalArticlePtr> &articles = members[i];
        QVariantList covers;
        // mid() stops at the end of a shorter list, so two articles give two covers. Reaching this
        // body means the library exists, since members are filled only then.
        for (const LocalArticlePtr &article : articles.mid(0, mosaicCells)) {
            const QUrl url = article->downloadedCoverAt ? CoverImageProvider::urlFor(
                                 library()->store().coverFile(article->meta.id), *article->downloadedCoverAt)
                                                        : QUrl();
            covers.append(
                QVariantMap{{QStringLiteral("url"), url}, {QStringLiteral("title"), article->meta.displayTitle()}});
        }
        rows.append({{QStringLiteral("key"), collection.id}, {QStringLiteral("name"), collection.name},
            {QStringLiteral("color"), CollectionColors::name(collection.color)},
            {QStringLiteral("count"), int(articles.size())},
            {QStringLiteral("subtitle"),
                collections::articlesLabel(l10n(), articles.size()) + QStringLiteral(" · ")
                    + collections::readLabel(l10n(), collections::readCount(articles))},
            {QStringLiteral("covers"), covers}});
    }
    m_cards.setRows(rows);
    m_summary = collections::collectionsLabel(l10n(), list.size()) + QStringLiteral(" · ")
        + collections::articlesLabel(l10n(), distinct.size());
    Q_EMIT summaryChanged();
}

} // namespace velmo
