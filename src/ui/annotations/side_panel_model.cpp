/*
 * Projects the annotations controller and the settings into two row lists and a few labels. Both
 * constructors end in listen(), which ties language and settings changes to refresh(), while
 * setAnnotations() adds the controller's own signal. refresh() picks the work through
 * currentWork(), rebuilds both lists and emits changed. chooseWork() writes only the setting and
 * leaves the panel's fields to a later refresh().
 */
#include "side_panel_model.h"

#include "excerpt_source.h"
#include "l10n/app_localizations.h"
#include "reading/citation.h"
#include "screen_context.h"
#include "state/settings.h"

namespace velmo {

namespace {

const QList<QByteArray> workRoles = {"key", "name", "styleLabel"};
const QList<QByteArray> excerptRoles = {"key", "text", "citation"};

} // namespace

QList<QVariantHash> workRows(const AnnotationsController &annotations)
{
    QList<QVariantHash> rows;
    for (const Work &work : annotations.works())
        rows.append({{QStringLiteral("key"), work.id}, {QStringLiteral("name"), work.name},
            {QStringLiteral("styleLabel"), CitationStyles::name(work.style).toUpper()}});
    return rows;
}

SidePanelModel::SidePanelModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
    , m_works(workRoles)
    , m_excerpts(excerptRoles)
{
    listen();
}

SidePanelModel::SidePanelModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_works(workRoles)
    , m_excerpts(excerptRoles)
{
    listen();
}

void SidePanelModel::listen()
{
    onLanguageChanged(this, [this] { refresh(); });
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &SidePanelModel::refresh);
}

std::optional<Work> SidePanelModel::currentWork(const AnnotationsController &annotations, const AppSettings &settings)
{
    // With no stored choice this looks up an empty id; a lookup that finds nothing, as for a
    // deleted work, falls through to the first work.
    if (std::optional<Work> last = annotations.work(settings.lastWorkId().value_or(QString())))
        return last;
    const QList<Work> works = annotations.works();
    return works.isEmpty() ? std::nullopt : std::optional<Work>(works.first());
}

void SidePanelModel::setLibrary(LibraryController *library)
{
    if (m_library == library)
        return;
    m_library = library;
    refresh();
    Q_EMIT controllersChanged();
}

void SidePanelModel::setAnnotations(AnnotationsController *annotations)
{
    if (m_annotations == annotations)
        return;
    // The old controller has to be cut off first, or it would go on triggering refreshes here. On
    // the first call the handle is empty and disconnecting it does nothing.
    disconnect(m_annotationsChanges);
    m_annotations = annotations;
    if (annotations)
        m_annotationsChanges
            = connect(annotations, &AnnotationsController::annotationsChanged, this, &SidePanelModel::refresh);
    refresh();
    Q_EMIT controllersChanged();
}

void SidePanelModel::chooseWork(const QString &workId)
{
    // An id the controller does not know is dropped, so the setting keeps its previous choice.
    if (m_settings && m_annotations && m_annotations->work(workId))
        m_settings->setLastWorkId(workId);
}

void SidePanelModel::refresh()
{
    // A work is found only when both pointers are set, so the branch below uses m_annotations
    // without another check.
    const std::optional<Work> work
        = m_annotations && m_settings ? currentWork(*m_annotations, *m_settings) : std::nullopt;
    m_works.setRows(m_annotations ? workRows(*m_annotations) : QList<QVariantHash>());
    QList<QVariantHash> rows;
    if (work) {
        QList<Excerpt> excerpts = m_annotations->excerptsOf(work->id);
        // Stable, so excerpts with equal times keep the controller's order: times 5, 9, 5 become
        // 9, then the first 5, then the second.
        std::stable_sort(excerpts.begin(), excerpts.end(),
            [](const Excerpt &a, const Excerpt &b) { return a.createdAt > b.createdAt; });
        for (const Excerpt &excerpt : std::as_const(excerpts)) {
            const ExcerptSource source = excerptSource(excerpt, m_library);
            // An empty title is passed on as no title at all.
            const std::optional<QString> title
                = source.title.isEmpty() ? std::nullopt : std::optional<QString>(source.title);
            rows.append({{QStringLiteral("key"), excerpt.id}, {QStringLiteral("text"), excerpt.text},
                {QStringLiteral("citation"), shortCitation(source.record, work->style, title)}});
        }
        static const AppLocalizationsEn english;
        const AppLocalizations &l10n = m_settings ? interfaceL10n(*m_settings) : english;
        m_countText = AppLocalizations::plural(excerpts.size(), l10n.translate("SidePanelModel", "0 excerpts"),
            l10n.translate("SidePanelModel", "1 excerpt"), l10n.translate("SidePanelModel", "%1 excerpts"));
        m_styleLabel = CitationStyles::name(work->style).toUpper();
    } else {
        m_countText.clear();
        m_styleLabel.clear();
    }
    // Set before changed is emitted, since hasWork() and workIndex() derive from it; an empty id
    // means no work.
    m_workId = work ? work->id : QString();
    m_excerpts.setRows(rows);
    Q_EMIT changed();
}

} // namespace velmo
