/*
 * Keeps a copy of one collection and its articles and narrows the inherited shelf to them. A new
 * id, new controllers or a published change of the annotations all lead to refresh(), which reads
 * the collection again, updates the id set behind the shelf's scope and announces the result. The
 * texts and the progress are computed from that copy when asked. Once the collection is gone or
 * its deletion is confirmed, the close is requested and refresh() does nothing more.
 */
#include "collection_screen_model.h"

#include "collection_format.h"
#include "l10n/app_localizations.h"
#include "screen_context.h"
#include "shelf_model.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

namespace velmo {

CollectionScreenModel::CollectionScreenModel(QObject *parent)
    : CollectionScreenModel(applicationSettings(), parent)
{ }

CollectionScreenModel::CollectionScreenModel(AppSettings *settings, QObject *parent)
    : LibraryScreenModel(settings, parent)
{
    actions()->selectCommand = nullptr;
    actions()->announce();
    shelf()->setScope([this](const QString &id) { return m_scope.contains(id); });
    connect(shelf(), &ShelfModel::countChanged, this, &CollectionScreenModel::filteredEmptyChanged);
    onLanguageChanged(this, [this] { Q_EMIT collectionChanged(); });
}

CollectionScreenModel::~CollectionScreenModel() = default;

void CollectionScreenModel::setControllers(LibraryController *library, AnnotationsController *annotations)
{
    LibraryScreenModel::setControllers(library, annotations);
    // Drops the link to the previous controller, so that its changes no longer refresh this page
    // and setting the same one twice does not connect twice.
    disconnect(m_changes);
    if (annotations)
        m_changes = connect(annotations, &AnnotationsController::annotationsChanged, this, [this] { refresh(); });
    refresh();
    Q_EMIT controllersChanged();
}

void CollectionScreenModel::setCollectionId(const QString &id)
{
    if (id == m_collectionId)
        return;
    m_collectionId = id;
    refresh();
}

void CollectionScreenModel::setSourceActions(ArticleActions *source)
{
    if (source == m_sourceActions)
        return;
    m_sourceActions = source;
    // With a null source the commands copied earlier stay in place.
    if (source) {
        ArticleActions &own = *actions();
        own.open = source->open;
        own.reconvertCommand = source->reconvertCommand;
        own.confirmDeleteCommand = source->confirmDeleteCommand;
        own.setReadingStateCommand = source->setReadingStateCommand;
        own.editRecordCommand = source->editRecordCommand;
        own.addToCollectionCommand = source->addToCollectionCommand;
        own.savePdfCommand = source->savePdfCommand;
        own.selectCommand = nullptr;
        own.announce();
    }
    Q_EMIT sourceActionsChanged();
}

void CollectionScreenModel::refresh()
{
    AnnotationsController *controller = annotations();
    // The id and the controllers may be set in either order: nothing is read until both are there.
    // After a close request the last state stays as it is while the page goes away.
    if (m_collectionId.isEmpty() || !controller || m_closeRequested)
        return;
    const std::optional<Collection> live = controller->collection(m_collectionId);
    // The state is emptied and announced before the close is requested, so a listener of
    // closeRequested already finds exists() false.
    if (!live) {
        m_collection.reset();
        m_articles.clear();
        m_scope.clear();
        shelf()->setScope([this](const QString &id) { return m_scope.contains(id); });
        Q_EMIT collectionChanged();
        requestClose();
        return;
    }
    m_collection = *live;
    m_articles = controller->articlesIn(m_collectionId);
    QSet<QString> scope;
    scope.reserve(m_articles.size());
    for (const LocalArticlePtr &article : m_articles)
        scope.insert(article->meta.id);
    // The scope is set again just when the set of ids differs. A changed name, order or reading
    // state leaves the ids equal, yet the signals below still go out, since the read line depends
    // on such changes.
    if (scope != m_scope) {
        m_scope = scope;
        shelf()->setScope([this](const QString &id) { return m_scope.contains(id); });
    }
    Q_EMIT collectionChanged();
    Q_EMIT filteredEmptyChanged();
}

void CollectionScreenModel::requestClose()
{
    if (m_closeRequested)
        return;
    // Set before the signal, so a handler that leads back here cannot emit it a second time.
    m_closeRequested = true;
    Q_EMIT closeRequested();
}

QString CollectionScreenModel::name() const
{
    return m_collection ? m_collection->name : QString();
}

QString CollectionScreenModel::color() const
{
    return CollectionColors::name(m_collection ? m_collection->color : CollectionColor::teal);
}

QString CollectionScreenModel::description() const
{
    return m_collection ? m_collection->description.value_or(QString()) : QString();
}

QStringList CollectionScreenModel::articleIds() const
{
    return m_collection ? m_collection->articleIds : QStringList();
}

QString CollectionScreenModel::readLine() const
{
    return collections::readLine(l10n(), collections::readCount(m_articles), m_articles.size());
}

double CollectionScreenModel::readFraction() const
{
    // The empty case avoids dividing by zero; 2 read of 5 gives 0.4.
    return m_articles.isEmpty() ? 0.0 : double(collections::readCount(m_articles)) / double(m_articles.size());
}

bool CollectionScreenModel::filteredEmpty() const
{
    // An empty collection does not count as filtered empty, so the two messages exclude each
    // other.
    return !m_articles.isEmpty() && shelf()->count() == 0;
}

void CollectionScreenModel::rename(const QString &name)
{
    if (annotations() && exists())
        annotations()->renameCollection(m_collectionId, name);
}

QString CollectionScreenModel::deleteTitle() const
{
    return l10n().translate("Collections", "Delete collection?");
}

QString CollectionScreenModel::deleteExplanation() const
{
    return QLatin1Char('"') + name() + QLatin1Char('"')
        + l10n().translate("Collections", " will be deleted. Articles stay in your library.");
}

void CollectionScreenModel::deleteConfirmed()
{
    if (m_closeRequested || !annotations())
        return;
    // If the deletion is published during this call, refresh() has already asked for the close and
    // the request below does nothing.
    annotations()->deleteCollection(m_collectionId);
    requestClose();
}

QList<LocalArticlePtr> CollectionScreenModel::filterArticles() const
{
    // Gives the whole collection rather than the rows the shelf shows after filtering.
    return m_articles;
}

} // namespace velmo
