/*
 * Rebuilds the rows of works when the annotations, the interface language or the layout change,
 * and keeps one selected id consistent with them. Changes go through refresh(), which derives the
 * rows from the controller, drops a selection that no longer exists and lets the list model merge
 * the rows by key. The setters emit their own signals after refresh(), so listeners find rows and
 * selection already in step.
 */
#include "references_model.h"

#include "l10n/app_localizations.h"
#include "screen_context.h"
#include "state/annotations_controller.h"

#include <QSet>

namespace velmo {

ReferencesModel::ReferencesModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
    , m_works({"key", "name", "styleLabel", "subtitle", "selected"})
{
    onLanguageChanged(this, [this] { refresh(); });
}

ReferencesModel::ReferencesModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_works({"key", "name", "styleLabel", "subtitle", "selected"})
{
    onLanguageChanged(this, [this] { refresh(); });
}

ReferencesModel::~ReferencesModel() = default;

void ReferencesModel::setAnnotations(AnnotationsController *annotations)
{
    if (m_annotations == annotations)
        return;
    // Only one connection is kept, so a replaced controller no longer triggers refresh().
    disconnect(m_changes);
    m_annotations = annotations;
    if (annotations)
        m_changes = connect(annotations, &AnnotationsController::changed, this, &ReferencesModel::refresh);
    refresh();
    Q_EMIT annotationsChanged();
}

void ReferencesModel::setAvailableWidth(double width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    // Only crossing the threshold has an effect beyond storing the width: 900 to 950 is silent,
    // while 950 to 1000 refreshes the rows and emits wideChanged.
    const bool wasWide = wide();
    m_width = width;
    if (wasWide != wide()) {
        refresh(); // tiles show the selection only side by side
        Q_EMIT wideChanged();
    }
}

bool ReferencesModel::activate(const QString &workId)
{
    if (!wide())
        return false;
    // The answer is true even when select() ignores the id, for example because that work is
    // already selected.
    select(workId);
    return true;
}

void ReferencesModel::select(const QString &workId)
{
    // An unknown id is refused here, since refresh() would clear it again at once.
    if (m_selected == workId || !m_annotations || !m_annotations->work(workId))
        return;
    m_selected = workId;
    refresh();
    Q_EMIT selectionChanged();
}

void ReferencesModel::clearSelection()
{
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    refresh();
    Q_EMIT selectionChanged();
}

QString ReferencesModel::subtitle(const AppLocalizations &l10n, const QList<Excerpt> &excerpts)
{
    // The set counts an article once however many excerpts it has: article ids a, a, b make 3
    // excerpts and 2 articles.
    QSet<QString> articles;
    for (const Excerpt &e : excerpts)
        articles.insert(e.articleId);
    const QString excerptsText
        = AppLocalizations::plural(excerpts.size(), l10n.translate("ReferencesModel", "0 excerpts"),
            l10n.translate("ReferencesModel", "1 excerpt"), l10n.translate("ReferencesModel", "%1 excerpts"));
    const QString articlesText
        = AppLocalizations::plural(articles.size(), l10n.translate("ReferencesModel", "0 articles"),
            l10n.translate("ReferencesModel", "1 article"), l10n.translate("ReferencesModel", "%1 articles"));
    return excerptsText + QStringLiteral(" · ") + articlesText;
}

void ReferencesModel::refresh()
{
    QList<QVariantHash> rows;
    bool selectionLive = false;
    if (m_annotations) {
        static const AppLocalizationsEn english;
        const AppLocalizations &l10n = m_settings ? interfaceL10n(*m_settings) : english;
        for (const Work &work : m_annotations->works()) {
            selectionLive = selectionLive || work.id == m_selected;
            // The narrow layout only turns the row's flag off. m_selected survives, so widening
            // the screen shows the selection again.
            rows.append({{QStringLiteral("key"), work.id}, {QStringLiteral("name"), work.name},
                {QStringLiteral("styleLabel"), CitationStyles::name(work.style).toUpper()},
                {QStringLiteral("subtitle"), subtitle(l10n, m_annotations->excerptsOf(work.id))},
                {QStringLiteral("selected"), wide() && work.id == m_selected}});
        }
    }
    // This is also true when there is no controller, so detaching it clears the selection. After
    // clearSelection() the id is already empty, which keeps selectionChanged from being emitted
    // twice.
    const bool cleared = !m_selected.isEmpty() && !selectionLive;
    if (cleared) {
        m_selected.clear();
        for (QVariantHash &row : rows)
            row.insert(QStringLiteral("selected"), false);
    }
    // The stale id is emptied before this call, so a view reacting to the row changes does not
    // read a selectedWorkId that is gone.
    m_works.setRows(rows);
    if (cleared)
        Q_EMIT selectionChanged();
}

} // namespace velmo
