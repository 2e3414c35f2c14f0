/*
 * Turns the library's articles and annotations into the rows of the home tab. A new root passes
 * its controllers to setControllers, which follows the library's change sets; those, like a change
 * of language, lead to refresh(). It works out each section from scratch and gives the rows to
 * that section's list model, where "key" identifies a row. No state is carried from one refresh to
 * the next except the welcome flag, kept to signal only real changes.
 */
#include "home_model.h"

#include "app/library_root_model.h"
#include "cover_image_provider.h"
#include "data/local_store.h"
#include "reading/citation.h"
#include "shelf_format.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "widgets/screen_context.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace velmo {

namespace {

// The three article sections share these roles; rowsOf in refresh() must fill the same names,
// besides "key".
const QList<QByteArray> articleRoles{"title", "coverUrl", "byline", "percent", "percentLabel"};

// When the article was last read: this computer's progress or the server's, the newer.
qint64 lastRead(const LocalArticle &entry)
{
    // Stays 0 when neither side has progress, which places the article after those with a known
    // time.
    qint64 at = 0;
    for (const std::optional<Progress> &progress : {entry.progress, entry.meta.progress})
        if (progress)
            at = std::max(at, progress->updatedAt);
    return at;
}

} // namespace

HomeModel::HomeModel(QObject *parent)
    : QObject(parent)
    , m_continue(articleRoles)
    , m_added(articleRoles)
    , m_want(articleRoles)
    , m_notes({"kind", "passage", "comment", "articleId", "articleTitle", "block", "when"})
{
    // The dates are written in the interface's language.
    onLanguageChanged(this, [this] { refresh(); });
}

HomeModel::~HomeModel() = default;

LibraryRootModel *HomeModel::root() const
{
    return m_root;
}

void HomeModel::setRoot(LibraryRootModel *root)
{
    // The callback reads m_root when it runs, so a null root gives null controllers, which empties
    // the sections.
    const bool changed = LibraryRootModel::follow(this, m_root, root, [this] {
        setControllers(m_root ? m_root->library() : nullptr, m_root ? m_root->annotations() : nullptr);
    });
    if (changed)
        Q_EMIT rootChanged();
}

void HomeModel::setControllers(LibraryController *library, AnnotationsController *annotations)
{
    if (library == m_library && annotations == m_annotations)
        return;
    // Without this the previous library's changes would go on refreshing this model.
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_library = library;
    m_annotations = annotations;
    // Annotation changes come with the library's change sets too (their `annotations` flag).
    if (m_library)
        m_connections.append(connect(m_library, &LibraryController::libraryChanged, this,
            [this](const LibraryChangeSet &changes) {
                if (!changes.isEmpty())
                    refresh();
            }));
    // Runs for a null library too, so that the old library's rows go away.
    refresh();
}

void HomeModel::refresh()
{
    QList<LocalArticlePtr> reading;
    QList<LocalArticlePtr> added;
    QList<LocalArticlePtr> want;
    const LocalLibrary *library = m_library ? &m_library->library() : nullptr;
    if (library) {
        // Newest first: the library controller's order.
        for (const LocalArticlePtr &entry : m_library->articles()) {
            const ReadingState state = entry->currentState();
            // Collected without a limit because the order is still to come: with 15 articles being
            // read, all 15 are sorted and the first 12 kept. Stopping at 12 here would keep the
            // newest added instead of the last read. The other two sections keep the library's
            // order and can stop early.
            if (state == ReadingState::reading)
                reading.append(entry);
            if (state == ReadingState::want && want.size() < articlesPerSection)
                want.append(entry);
            if (added.size() < articlesPerSection)
                added.append(entry);
        }
        // A stable sort leaves articles with equal times, 0 included, newest first.
        std::stable_sort(reading.begin(), reading.end(),
            [](const LocalArticlePtr &a, const LocalArticlePtr &b) { return lastRead(*a) > lastRead(*b); });
        if (reading.size() > articlesPerSection)
            reading.resize(articlesPerSection);
    }
    const auto rowsOf = [this](const QList<LocalArticlePtr> &entries) {
        QList<QVariantHash> rows;
        for (const LocalArticlePtr &entry : entries) {
            const Article &a = entry->meta;
            // Author and year are each left out when the citation has none; joining a list then
            // leaves no stray separator.
            QStringList byline;
            if (const std::optional<QString> author = firstAuthor(a.csl.get()))
                byline.append(*author);
            if (const std::optional<qint64> year = cslYear(a.csl.get()))
                byline.append(QString::number(*year));
            rows.append({{"key", a.id}, {"title", a.displayTitle()},
                {"coverUrl", entry->downloadedCoverAt
                        ? CoverImageProvider::urlFor(m_library->store().coverFile(a.id), *entry->downloadedCoverAt)
                        : QUrl()},
                {"byline", byline.join(QStringLiteral(" · "))},
                {"percent", entry->progress ? entry->progress->percent : 0.0},
                {"percentLabel", shelf::percentLabel(*entry)}});
        }
        return rows;
    };
    m_continue.setRows(rowsOf(reading));
    m_added.setRows(rowsOf(added));
    m_want.setRows(rowsOf(want));

    // The newest live highlights and excerpts of articles in the library.
    struct Note
    {
        QString key;
        QString kind;
        QString text;
        QString comment;
        QString articleId;
        qint64 block;
        qint64 at;
    };
    QList<Note> notes;
    if (library) {
        // Annotations marked deleted are still in the map, so they are skipped here. The check
        // that the article exists is also what lets the title lookup below dereference its result.
        for (const auto &[id, h] : library->highlights)
            if (!h.deleted && library->articles.contains(h.articleId))
                notes.append({annotationKey(AnnotationKinds::highlight, id), AnnotationKinds::highlight, h.text,
                    QString(), h.articleId, h.anchor.startBlock, h.createdAt});
        for (const auto &[id, e] : library->excerpts)
            if (!e.deleted && library->articles.contains(e.articleId))
                notes.append({annotationKey(AnnotationKinds::excerpt, id), AnnotationKinds::excerpt, e.text,
                    e.comment.value_or(QString()), e.articleId, e.anchor.startBlock, e.createdAt});
    }
    // Bounded by the list's size so that the sort's middle never passes its end: 3 notes give 3,
    // 50 give 8.
    const qsizetype shown = std::min<qsizetype>(notes.size(), notesShown);
    // Only the shown part needs an order. The key settles equal times, as a partial sort is not
    // stable and such notes could otherwise swap places.
    std::partial_sort(notes.begin(), notes.begin() + shown, notes.end(),
        [](const Note &a, const Note &b) { return a.at != b.at ? a.at > b.at : a.key < b.key; });
    QList<QVariantHash> noteRows;
    const QLocale locale;
    for (qsizetype i = 0; i < shown; ++i) {
        const Note &n = notes.at(i);
        // simplified() turns line breaks and runs of spaces into single spaces, so a passage reads
        // as one line.
        noteRows.append({{"key", n.key}, {"kind", n.kind}, {"passage", n.text.simplified()}, {"comment", n.comment},
            {"articleId", n.articleId}, {"articleTitle", library->articles.value(n.articleId)->meta.displayTitle()},
            {"block", int(n.block)},
            {"when", locale.toString(QDateTime::fromMSecsSinceEpoch(n.at), QLocale::ShortFormat)}});
    }
    m_notes.setRows(noteRows);

    // A library still loading may only look empty, and an upload counts as content. Without a
    // library there is no welcome either.
    const bool welcome = library && !m_library->loading() && library->articles.isEmpty() && library->uploads.isEmpty();
    if (welcome != m_welcome) {
        m_welcome = welcome;
        Q_EMIT welcomeChanged();
    }
}

} // namespace velmo
