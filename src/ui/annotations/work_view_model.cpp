/*
 * Shows one work with its excerpts and turns it into a document to save. A new library, controller
 * or work id, and the controller's change signal, lead to refresh(), which rebuilds the name,
 * style and rows; edits are passed to the controller. An export has two steps: runExport() puts
 * the bytes in m_document and announces them with exportReady, then saveExport() writes them or
 * discardExport() drops them. The exporting flag stays up between the steps, so a second export
 * cannot replace the bytes meanwhile.
 */
#include "work_view_model.h"

#include "references/markdown_notes.h"

#include "data/api_client.h"
#include "data/local_store.h"
#include "excerpt_source.h"
#include "file_places.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "messages.h"
#include "reading/citation.h"
#include "references/markdown_notes.h"
#include "screen_context.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QBuffer>

namespace velmo {

namespace {

// Any index other than 1 or 2 gives ABNT. For 0, 1 and 2 this is the inverse of indexOf(), and the
// two must change together.
constexpr CitationStyle styleAt(int index)
{
    return index == 1 ? CitationStyle::apa : index == 2 ? CitationStyle::ieee : CitationStyle::abnt;
}

int indexOf(CitationStyle style)
{
    return style == CitationStyle::apa ? 1 : style == CitationStyle::ieee ? 2 : 0;
}

// The names must match the keys that refresh() puts in each row; a new role needs an entry in both
// places.
const QList<QByteArray> excerptRoles = {
    "key", "text", "citation", "title", "comment", "hasComment", "incomplete", "inLibrary", "articleId", "startBlock"};

} // namespace

WorkViewModel::WorkViewModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
    , m_excerpts(excerptRoles)
{
    // The rows hold translated text (the title that stands in for a deleted article), so a
    // language change has to rebuild them.
    onLanguageChanged(this, [this] { refresh(); });
}

WorkViewModel::WorkViewModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_excerpts(excerptRoles)
{
    onLanguageChanged(this, [this] { refresh(); });
}

WorkViewModel::~WorkViewModel() = default;

const AppLocalizations &WorkViewModel::l10n() const
{
    static const AppLocalizationsEn english;
    return m_settings ? interfaceL10n(*m_settings) : english;
}

void WorkViewModel::setLibrary(LibraryController *library)
{
    if (m_library == library)
        return;
    m_library = library;
    refresh();
    Q_EMIT annotationsChanged();
}

void WorkViewModel::setAnnotations(AnnotationsController *annotations)
{
    if (m_annotations == annotations)
        return;
    // Without this the previous controller would go on triggering refresh() after it was replaced.
    disconnect(m_changes);
    m_annotations = annotations;
    if (annotations)
        m_changes = connect(annotations, &AnnotationsController::changed, this, &WorkViewModel::refresh);
    refresh();
    Q_EMIT annotationsChanged();
}

void WorkViewModel::setWorkId(const QString &workId)
{
    if (m_workId == workId)
        return;
    m_workId = workId;
    refresh();
    Q_EMIT workIdChanged();
}

QString WorkViewModel::styleLabel() const
{
    return CitationStyles::name(styleAt(m_styleIndex)).toUpper();
}

void WorkViewModel::setIncludeComments(bool include)
{
    if (m_includeComments == include)
        return;
    m_includeComments = include;
    Q_EMIT includeCommentsChanged();
}

void WorkViewModel::setExporting(bool exporting)
{
    if (m_exporting == exporting)
        return;
    m_exporting = exporting;
    Q_EMIT exportingChanged();
}

void WorkViewModel::refresh()
{
    const std::optional<Work> work = m_annotations ? m_annotations->work(m_workId) : std::nullopt;
    m_live = work.has_value();
    m_name = work ? work->name : QString();
    m_styleIndex = work ? indexOf(work->style) : 0;
    QList<QVariantHash> rows;
    if (work) {
        const QString deletedTitle = l10n().translate("WorkViewModel", "Deleted article");
        for (const Excerpt &excerpt : m_annotations->excerptsOf(work->id)) {
            const ExcerptSource source = excerptSource(excerpt, m_library);
            const Json &record = source.record;
            QString title = source.title;
            if (title.isEmpty())
                title = deletedTitle;
            rows.append({{QStringLiteral("key"), excerpt.id}, {QStringLiteral("text"), excerpt.text},
                {QStringLiteral("citation"), shortCitation(record, work->style, title)},
                {QStringLiteral("title"), title}, {QStringLiteral("comment"), excerpt.comment.value_or(QString())},
                {QStringLiteral("hasComment"), excerpt.comment.has_value()},
                {QStringLiteral("incomplete"), isIncomplete(record)}, {QStringLiteral("inLibrary"), source.inLibrary},
                {QStringLiteral("articleId"), excerpt.articleId},
                {QStringLiteral("startBlock"), excerpt.anchor.startBlock}});
        }
    }
    m_excerpts.setRows(rows);
    Q_EMIT changed();
}

void WorkViewModel::setStyle(int styleIndex)
{
    // The range is checked here because styleAt() would turn an index such as 7 into ABNT.
    // m_styleIndex is not set here; refresh() reads it back from the work.
    if (m_annotations && m_live && styleIndex >= 0 && styleIndex <= 2)
        m_annotations->setStyle(m_workId, styleAt(styleIndex));
}

void WorkViewModel::rename(const QString &name)
{
    if (m_annotations)
        m_annotations->renameWork(m_workId, name);
}

void WorkViewModel::deleteWork()
{
    if (m_annotations)
        m_annotations->deleteWork(m_workId);
}

QString WorkViewModel::commentOf(const QString &excerptId) const
{
    // A missing row gives an invalid value, which becomes "", the same as an excerpt without a
    // comment.
    return m_excerpts.value(excerptId, QStringLiteral("comment")).toString();
}

void WorkViewModel::setComment(const QString &excerptId, const QString &text)
{
    if (m_annotations)
        m_annotations->setComment(excerptId, text);
}

void WorkViewModel::deleteExcerpt(const QString &excerptId)
{
    if (m_annotations)
        m_annotations->deleteExcerpt(excerptId);
}

// The two cases with their own wording come first; any other error gets the general API message.
QString WorkViewModel::exportErrorMessage(const AppLocalizations &l10n, const ApiException &error)
{
    if (error.isOffline())
        return l10n.translate("WorkViewModel", "Needs a connection");
    if (error.status() == 401)
        return l10n.translate("WorkViewModel", "Invalid token");
    return apiErrorMessage(l10n, error);
}

void WorkViewModel::exportAs(const QString &format)
{
    if (m_exporting)
        return;
    auto whole = [](QCoro::Task<bool> task) -> QCoro::Task<> { co_await task; };
    runDetached(whole(runExport(format)), "exporting a work");
}

// Answers true once the document is ready, with the exporting flag still up for saveExport() or
// discardExport() to lower. The format is taken by value because the coroutine still reads it
// after its waits.
QCoro::Task<bool> WorkViewModel::runExport(QString format)
{
    if (m_exporting || !m_live || !m_library)
        co_return false;
    const QPointer<WorkViewModel> self(this);
    const QPointer<LibraryController> library = m_library;
    // The id and the comments choice are copied before the first wait, so a change in the view
    // while the request runs does not alter what is asked for.
    const QString workId = m_workId;
    const bool comments = m_includeComments;
    setExporting(true);
    if (format == QLatin1String("md")) {
        // Notes as Markdown are written here, offline, from the library on this computer.
        const LocalStore &store = library->store();
        // The pointer leads into the library's own data; it is used at once, with no wait in
        // between that could let the library change.
        const Work *work = library->library().works.find(workId);
        const QString text = workNotesMarkdown(work ? work->name : m_name, work ? work->style : CitationStyle::abnt,
            notesOfWork(library->library(), workId, [&store](const QString &id) { return store.contentFile(id); }));
        m_document = text.toUtf8();
        m_format = format;
        Q_EMIT exportReady(m_name + QStringLiteral(".md"));
        co_return true;
    }
    std::optional<QString> failure;
    try {
        // The server formats what it holds: local changes of the work go up first. A sync that ends
        // offline or refused leaves the export request to say so.
        try {
            QCoro::Task<> sync = library->sync();
            co_await sync;
        } catch (const std::exception &e) {
            qDebug("velmo: sync before an export: %s", e.what());
        }
        // Both objects may have gone during the sync, and the lines below use both.
        if (!self || !library)
            co_return false;
        // The shared pointer keeps the client alive through the request even if the library
        // controller goes away.
        const std::shared_ptr<ApiClient> api = library->api();
        QCoro::Task<QByteArray> request = api->exportWork(workId, comments, format);
        QByteArray document = co_await request;
        if (!self)
            co_return false;
        // The document and its format are stored before the signal, since a handler may call
        // saveExport() directly and that reads both.
        m_document = std::move(document);
        m_format = format;
        Q_EMIT exportReady(m_name + u'.' + format);
        co_return true;
    } catch (const ApiException &e) {
        // The message needs this object's settings, so it is made only while the object still
        // exists.
        failure = self ? exportErrorMessage(l10n(), e) : QString();
    } catch (const std::exception &e) {
        qDebug("velmo: export failed: %s", e.what());
    }
    if (!self)
        co_return false;
    setExporting(false);
    if (failure)
        Messages::instance()->show(*failure);
    co_return false;
}

// Ends a successful export. The bytes are dropped and the flag lowered whether or not the write
// succeeds, so trying again after a failure takes a new export.
bool WorkViewModel::saveExport(const QUrl &file)
{
    const QString path = savePath(file, m_format);
    std::optional<QString> error;
    if (path.isEmpty()) {
        error = notALocalFile(file, l10n());
    } else {
        // The buffer reads m_document in place without a copy, so the clearing has to wait until
        // this block has ended.
        QBuffer document(&m_document);
        error = saveCopy(document, path, l10n());
    }
    m_document.clear();
    setExporting(false);
    // With no local path, the message takes the file name from the URL instead.
    const QString name = path.isEmpty() ? file.fileName() : QFileInfo(path).fileName();
    if (error) {
        // Both values go into one arg() call, which fills the places in a single pass: a file
        // named "a%2.md" keeps its "%2" instead of having the error put there.
        Messages::instance()->show(l10n().translate("WorkViewModel", "Could not save “%1”: %2").arg(name, *error));
        return false;
    }
    rememberFolderOf(m_settings, path);
    Messages::instance()->show(l10n().translate("WorkViewModel", "Saved “%1”").arg(name));
    return true;
}

QUrl WorkViewModel::saveFolder() const
{
    return QUrl::fromLocalFile(startFolder(m_settings));
}

QUrl WorkViewModel::suggestedFile(const QString &fileName) const
{
    // The suggested name comes from a work's name, which may hold characters that Windows forbids
    // in file names, and a slash would read as a folder. "Notes: A/B.md" becomes "Notes- A-B.md".
    QString name = fileName;
    for (const QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(c, u'-');
    return QUrl::fromLocalFile(QDir(startFolder(m_settings)).filePath(name));
}

// The way out when the finished document is not saved: without it the flag would stay up and
// exportAs() would ignore further requests.
void WorkViewModel::discardExport()
{
    m_document.clear();
    setExporting(false);
}

} // namespace velmo
