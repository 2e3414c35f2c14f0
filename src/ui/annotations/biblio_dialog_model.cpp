/*
 * Fills an editable copy of an article's bibliographic record and sends it back as CSL. A change
 * of library or article id runs load(), which refills the fields and keeps the same values in
 * m_start. runSave() hands the edited fields together with m_start to toCsl() and awaits the
 * controller's update. The saving flag brackets that wait, and a returned error code becomes a
 * sentence in the interface language.
 */
#include "biblio_dialog_model.h"

#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "screen_context.h"
#include "state/library_controller.h"

#include <algorithm>

namespace velmo {

BiblioDialogModel::BiblioDialogModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
{ }

BiblioDialogModel::BiblioDialogModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
{ }

BiblioDialogModel::~BiblioDialogModel() = default;

void BiblioDialogModel::setLibrary(LibraryController *library)
{
    if (m_library == library)
        return;
    m_library = library;
    load();
    Q_EMIT sourceChanged();
}

void BiblioDialogModel::setArticleId(const QString &articleId)
{
    if (m_articleId == articleId)
        return;
    m_articleId = articleId;
    load();
    Q_EMIT sourceChanged();
}

BiblioFields BiblioDialogModel::fields() const
{
    return BiblioFields{m_authors, m_year, m_title, m_venue, m_replace, m_type, m_doi, m_volume, m_issue, m_pages,
        m_publisher, m_url};
}

const QStringList &BiblioDialogModel::typeValues()
{
    // "article" is CSL's type of a preprint or working paper.
    static const QStringList values{QString(), QStringLiteral("article-journal"), QStringLiteral("paper-conference"),
        QStringLiteral("chapter"), QStringLiteral("book"), QStringLiteral("report"), QStringLiteral("thesis"),
        QStringLiteral("article")};
    return values;
}

int BiblioDialogModel::typeIndex() const
{
    // indexOf gives -1 for a type the list lacks and the clamp turns it into 0, so a loaded
    // "webpage" shows as "other".
    return std::max<int>(0, int(typeValues().indexOf(m_type)));
}

// Loaded as "webpage", choosing 4 sets "book" and going back to 0 restores "webpage"; loaded as
// "book", choosing 0 leaves the type empty.
void BiblioDialogModel::setTypeIndex(int index)
{
    if (index < 0 || index >= typeValues().size() || index == typeIndex())
        return;
    // "Other" keeps the loaded type when the list does not name it.
    m_type = index == 0 ? (typeValues().contains(m_start.type) ? QString() : m_start.type) : typeValues()[index];
    Q_EMIT fieldsChanged();
}

void BiblioDialogModel::load()
{
    // Without a library or a matching article, a default record replaces whatever the fields held.
    const LocalArticlePtr article = m_library ? m_library->byId(m_articleId) : nullptr;
    const BiblioFields start = article ? startingFields(article->meta) : BiblioFields{};
    m_authors = start.authors;
    m_year = start.year;
    m_title = start.title;
    m_venue = start.venue;
    m_type = start.type;
    m_doi = start.doi;
    m_volume = start.volume;
    m_issue = start.issue;
    m_pages = start.pages;
    m_publisher = start.publisher;
    m_url = start.url;
    m_start = start;
    m_replace = false;
    Q_EMIT fieldsChanged();
}

void BiblioDialogModel::save()
{
    // The task is a parameter, not a capture, so the wrapper coroutine's frame owns it until it
    // finishes. The answer is dropped: the view learns the outcome from the signals.
    runDetached([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await task; }(runSave()), "saving a record");
}

QCoro::Task<bool> BiblioDialogModel::runSave()
{
    if (m_saving || !m_library)
        co_return false;
    const QPointer<BiblioDialogModel> self(this);
    m_saving = true;
    m_error.clear();
    Q_EMIT stateChanged();
    QCoro::Task<std::optional<QString>> update = m_library->updateCsl(m_articleId, toCsl(fields(), m_start));
    const std::optional<QString> code = co_await update;
    // The dialog may be destroyed during the wait, so no member is touched before this check.
    if (!self)
        co_return false;
    m_saving = false;
    if (code) {
        static const AppLocalizationsEn english;
        m_error = localizeErrorCode(m_settings ? interfaceL10n(*m_settings) : english, *code);
    }
    Q_EMIT stateChanged();
    if (code)
        co_return false;
    Q_EMIT saved();
    co_return true;
}

} // namespace velmo
