/*
 * Holds what is needed to save a passage of an article as an excerpt of a work, and builds the
 * citation preview for it. The passage arrives as a variant map, which anchor() turns into block
 * and offset positions. The selected work gets a default once, from refresh(), and after that
 * changes only through selectWork(). save() depends on canSave(), stores the excerpt and then
 * records the work as the last one used.
 */
#include "save_sheet_model.h"

#include "reading/citation.h"
#include "screen_context.h"
#include "side_panel_model.h"
#include "state/settings.h"

namespace velmo {

SaveSheetModel::SaveSheetModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
    , m_works({"key", "name", "styleLabel"})
{
    // citation() can depend on the interface language, so views must read it again when the
    // language changes.
    onLanguageChanged(this, [this] { Q_EMIT changed(); });
}

SaveSheetModel::SaveSheetModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_works({"key", "name", "styleLabel"})
{ }

void SaveSheetModel::setLibrary(LibraryController *library)
{
    if (m_library == library)
        return;
    m_library = library;
    Q_EMIT controllersChanged();
    Q_EMIT changed();
}

void SaveSheetModel::setAnnotations(AnnotationsController *annotations)
{
    if (m_annotations == annotations)
        return;
    // Without this the previous controller would go on triggering refresh().
    disconnect(m_annotationsChanges);
    m_annotations = annotations;
    if (annotations)
        m_annotationsChanges = connect(annotations, &AnnotationsController::changed, this, &SaveSheetModel::refresh);
    refresh();
    Q_EMIT controllersChanged();
}

void SaveSheetModel::setArticleId(const QString &id)
{
    if (m_articleId == id)
        return;
    m_articleId = id;
    Q_EMIT changed();
}

void SaveSheetModel::setPassage(const QVariantMap &passage)
{
    m_passage = passage;
    Q_EMIT changed();
}

Anchor SaveSheetModel::anchor() const
{
    // A missing key reads as an invalid QVariant, which converts to 0, so an empty passage gives
    // an anchor of four zeros.
    return Anchor{m_passage.value(QStringLiteral("startBlock")).toLongLong(),
        m_passage.value(QStringLiteral("startOffset")).toLongLong(),
        m_passage.value(QStringLiteral("endBlock")).toLongLong(),
        m_passage.value(QStringLiteral("endOffset")).toLongLong()};
}

void SaveSheetModel::refresh()
{
    if (!m_annotations)
        return;
    // The default is taken once, so later refreshes do not override the user's choice. If the
    // chosen work can no longer be found, the id stays and canSave() is false until another work
    // is selected.
    if (!m_chosen && m_settings) {
        m_chosen = true;
        const std::optional<Work> work = SidePanelModel::currentWork(*m_annotations, *m_settings);
        m_selectedWorkId = work ? work->id : QString();
    }
    m_works.setRows(workRows(*m_annotations));
    Q_EMIT changed();
}

QString SaveSheetModel::citation() const
{
    const std::optional<Work> work = m_annotations ? m_annotations->work(m_selectedWorkId) : std::nullopt;
    // The selected work's style wins. Without a work, a Portuguese interface gives ABNT and other
    // languages, or no settings, give APA.
    CitationStyle style = CitationStyle::apa;
    if (work)
        style = work->style;
    else if (m_settings && interfaceLanguage(*m_settings) == QLatin1String("pt"))
        style = CitationStyle::abnt;
    const LocalArticlePtr article = m_library ? m_library->byId(m_articleId) : nullptr;
    if (!article)
        return shortCitation(Json(), style);
    return shortCitation(article->meta.csl.get(), style, article->meta.displayTitle());
}

void SaveSheetModel::selectWork(const QString &workId)
{
    // Ids the controller does not know are ignored, so a bad call leaves the current selection as
    // it was.
    if (!m_annotations || !m_annotations->work(workId) || workId == m_selectedWorkId)
        return;
    m_chosen = true;
    m_selectedWorkId = workId;
    Q_EMIT changed();
}

bool SaveSheetModel::canSave() const
{
    return m_annotations && m_annotations->work(m_selectedWorkId).has_value() && !quote().isEmpty();
}

QString SaveSheetModel::save(const QString &comment)
{
    // The empty id tells the caller that nothing was saved.
    if (!canSave())
        return {};
    // The copy makes the work that receives the excerpt and the one recorded as last used the
    // same, even if m_selectedWorkId changes during saveExcerpt().
    const QString workId = m_selectedWorkId;
    const Excerpt excerpt = m_annotations->saveExcerpt(anchor(), m_articleId, quote(), workId, comment);
    if (m_settings)
        m_settings->setLastWorkId(workId);
    return excerpt.id;
}

} // namespace velmo
