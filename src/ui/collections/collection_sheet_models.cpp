/*
 * Holds the unsaved state of the two collection sheets and writes it to the annotations controller
 * on save. In both, start() fills the values from the controllers, toggle() changes a set of
 * chosen ids, and save() hands over that whole set. A published change or a new language runs
 * refresh(), which renews what is listed around the user's choices but leaves the choices alone.
 * The article list reads its check marks straight from the chosen set, whereas the collection rows
 * carry a copy of theirs.
 */
#include "collection_sheet_models.h"

#include "collection_format.h"
#include "l10n/app_localizations.h"
#include "screen_context.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

namespace velmo {

// ---- New or edited collection ------------------------------------------------------------------

NewCollectionSheetModel::NewCollectionSheetModel(QObject *parent)
    : NewCollectionSheetModel(applicationSettings(), parent)
{ }

// The list keeps a reference to m_chosen and cannot notice a change by itself, so code that
// changes the set must also call chosenChanged() or allChosenChanged().
NewCollectionSheetModel::NewCollectionSheetModel(AppSettings *settings, QObject *parent)
    : CollectionsLink(settings, parent)
    , m_articles(new ArticleChecklistModel(m_chosen, this))
{ }

NewCollectionSheetModel::~NewCollectionSheetModel() = default;

// The check marks come from `initialIds`, not from the edited collection, so the caller passes the
// collection's articles when editing. An id that names no live collection leaves m_editing empty,
// and the sheet then creates a new one.
void NewCollectionSheetModel::start(const QString &editingId, const QStringList &initialIds)
{
    m_editing = annotations() && !editingId.isEmpty() ? annotations()->collection(editingId) : std::nullopt;
    m_name = m_editing ? m_editing->name : QString();
    m_description = m_editing ? m_editing->description.value_or(QString()) : QString();
    m_color = m_editing ? m_editing->color : CollectionColor::teal;
    m_chosen.clear();
    for (const QString &id : initialIds)
        m_chosen.insert(id);
    m_editingGone = false;
    refresh();
    // Rows that were already listed may have a different mark under the new set, so all are
    // announced.
    m_articles->allChosenChanged();
    Q_EMIT started();
    Q_EMIT nameChanged();
    Q_EMIT descriptionChanged();
    Q_EMIT colorChanged();
    Q_EMIT chosenChanged();
}

void NewCollectionSheetModel::refresh()
{
    m_articles->setArticles(library() ? library()->articles() : QList<LocalArticlePtr>());
    // Looked up afresh on every refresh, so the flag also returns to false if the collection comes
    // back. The edited name, description and colour are not reloaded.
    const bool gone = m_editing && (!annotations() || !annotations()->collection(m_editing->id));
    if (gone != m_editingGone) {
        m_editingGone = gone;
        Q_EMIT editingGoneChanged();
    }
    Q_EMIT chosenChanged(); // the label's language
}

void NewCollectionSheetModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

void NewCollectionSheetModel::setDescription(const QString &description)
{
    if (description == m_description)
        return;
    m_description = description;
    Q_EMIT descriptionChanged();
}

QString NewCollectionSheetModel::color() const
{
    return CollectionColors::name(m_color);
}

void NewCollectionSheetModel::setColor(const QString &color)
{
    // A name that matches no colour changes nothing and emits nothing.
    for (CollectionColor value : CollectionColors::all)
        if (CollectionColors::name(value) == color && value != m_color) {
            m_color = value;
            Q_EMIT colorChanged();
        }
}

QStringList NewCollectionSheetModel::colors()
{
    QStringList names;
    for (CollectionColor value : CollectionColors::all)
        names.append(CollectionColors::name(value));
    return names;
}

QString NewCollectionSheetModel::chosenLabel() const
{
    return collections::chosenLabel(l10n(), m_chosen.size());
}

void NewCollectionSheetModel::toggle(const QString &articleId)
{
    // remove() tells whether the id was there. Unchecking and checking again moves an id to the
    // end: A, B, C becomes B, C, A after toggling A twice.
    if (!m_chosen.remove(articleId))
        m_chosen.insert(articleId);
    m_articles->chosenChanged(articleId);
    Q_EMIT chosenChanged();
}

QString NewCollectionSheetModel::save()
{
    AnnotationsController *controller = annotations();
    if (!controller || !canSave())
        return {};
    // A collection that is gone falls through to the creation below, so the answered id is then
    // the new collection's, not editingId().
    if (m_editing && !m_editingGone) {
        controller->updateCollection(m_editing->id, m_color, m_description, m_name);
        controller->setCollectionArticles(m_editing->id, m_chosen.values());
        return m_editing->id;
    }
    return controller->createCollection(m_name, m_color, m_chosen.values(), m_description);
}

// ---- Add one article to collections ------------------------------------------------------------

AddToCollectionModel::AddToCollectionModel(QObject *parent)
    : AddToCollectionModel(applicationSettings(), parent)
{ }

AddToCollectionModel::AddToCollectionModel(AppSettings *settings, QObject *parent)
    : CollectionsLink(settings, parent)
    , m_rows({"key", "name", "color", "checked"})
{ }

AddToCollectionModel::~AddToCollectionModel() = default;

void AddToCollectionModel::start(const QString &articleId)
{
    m_articleId = articleId;
    const LocalArticlePtr article = library() ? library()->byId(articleId) : nullptr;
    m_articleTitle = article ? article->meta.displayTitle() : QString();
    m_chosen.clear();
    // Membership is read from the collections once, here; afterwards m_chosen alone decides what
    // is checked.
    if (annotations())
        for (const Collection &collection : annotations()->collections())
            if (collection.articleIds.contains(articleId))
                m_chosen.insert(collection.id);
    refresh();
    Q_EMIT started();
}

// Takes `checked` from m_chosen and not from the stored collection, so a change arriving while the
// sheet is open does not undo unsaved checks.
void AddToCollectionModel::refresh()
{
    QList<QVariantHash> rows;
    if (annotations())
        for (const Collection &collection : annotations()->collections())
            rows.append({{QStringLiteral("key"), collection.id}, {QStringLiteral("name"), collection.name},
                {QStringLiteral("color"), CollectionColors::name(collection.color)},
                {QStringLiteral("checked"), m_chosen.contains(collection.id)}});
    m_rows.setRows(rows);
}

void AddToCollectionModel::toggle(const QString &collectionId)
{
    if (!m_chosen.remove(collectionId))
        m_chosen.insert(collectionId);
    // The rows hold `checked` as a value, so they are rebuilt to show the new mark.
    refresh();
}

void AddToCollectionModel::addCreated(const QString &collectionId)
{
    // An empty id is what the new-collection sheet's save() answers when it created nothing.
    if (collectionId.isEmpty())
        return;
    m_chosen.insert(collectionId);
    refresh();
}

void AddToCollectionModel::save()
{
    if (annotations() && !m_articleId.isEmpty())
        annotations()->addToCollections(m_articleId, m_chosen);
}

} // namespace velmo
