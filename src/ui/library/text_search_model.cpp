/*
 * Runs the library's text search and turns its answers into rows for display. A changed query, an
 * index update or a change of controllers leads to a new run, which either clears the results or
 * starts an asynchronous search. Each run takes a new generation number, and an answer is shown
 * only if its number is still the latest. The last answer is kept, so a library change can rebuild
 * the rows from it without searching again.
 */
#include "text_search_model.h"

#include "cover_image_provider.h"
#include "data/local_store.h"
#include "app/library_root_model.h"
#include "reading/citation.h"
#include "state/library_controller.h"
#include "state/library_indexer.h"
#include "widgets/screen_context.h"

#include <QRegularExpression>

namespace velmo {

TextSearchModel::TextSearchModel(QObject *parent)
    : QObject(parent)
    , m_results({"title", "authors", "year", "coverUrl", "matches", "snippets"})
{
}

TextSearchModel::~TextSearchModel() = default;

LibraryRootModel *TextSearchModel::root() const
{
    return m_root;
}

void TextSearchModel::setRoot(LibraryRootModel *root)
{
    const bool changed = LibraryRootModel::follow(this, m_root, root, [this] {
        // Without a root both controllers are null, and the run that follows their change empties
        // the results.
        setControllers(m_root ? m_root->library() : nullptr, m_root ? m_root->indexer() : nullptr);
    });
    if (changed)
        Q_EMIT rootChanged();
}

void TextSearchModel::setControllers(LibraryController *library, LibraryIndexer *indexer)
{
    if (library == m_library && indexer == m_indexer)
        return;
    // The old controllers may live on, and their signals would still start searches or rebuild
    // rows here.
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_library = library;
    m_indexer = indexer;
    if (m_indexer)
        m_connections.append(connect(m_indexer, &LibraryIndexer::updated, this, &TextSearchModel::run));
    // Titles, covers and deletions show at once; the index catches up with the text.
    if (m_library)
        m_connections.append(connect(m_library, &LibraryController::libraryChanged, this, [this] { show(m_last); }));
    run();
}

void TextSearchModel::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    Q_EMIT queryChanged();
    run();
}

void TextSearchModel::open(const QString &articleId, int block)
{
    // The reader finds the query's first phrase, else its first word, and shows it at the passage.
    static const QRegularExpression phrase(QStringLiteral("\"([^\"]+)\""));
    const QRegularExpressionMatch quoted = phrase.match(m_query);
    // The query `deep "neural nets"` gives `neural nets`; `deep learning` gives `deep`. An
    // unclosed quote does not match, so its mark is removed before the first word is taken.
    const QString findText = quoted.hasMatch() ? quoted.captured(1).simplified()
                                               : m_query.simplified().remove(u'"').section(u' ', 0, 0);
    Q_EMIT openAtRequested(articleId, block, findText);
}

void TextSearchModel::run()
{
    // Counted up even when the query is empty, so a search still under way cannot refill the
    // cleared results.
    const quint64 generation = ++m_generation;
    if (!m_indexer || ftsTerms(m_query).isEmpty()) {
        m_done = false;
        show(IndexResults{});
        return;
    }
    runDetached(search(m_query, generation), "searching the library's text");
}

// The query is taken by value because the coroutine outlives the call and m_query may change
// meanwhile.
QCoro::Task<> TextSearchModel::search(QString query, quint64 generation)
{
    QPointer<TextSearchModel> self(this);
    QPointer<LibraryIndexer> indexer = m_indexer;
    QCoro::Task<IndexResults> asking = indexer->search(query, maxRows);
    const IndexResults results = co_await asking;
    // The model may be gone after the wait, so `self` is tested before m_generation is read.
    if (!self || generation != m_generation)
        co_return;
    // Set before show(), whose answered() signal lets listeners read it.
    m_done = true;
    show(results);
}

QString TextSearchModel::styledSnippet(const QString &snippet)
{
    // Escaping comes first: done later, it would also escape the bold tags added below.
    QString styled = snippet.toHtmlEscaped();
    styled.replace(LibraryIndex::markStart, QLatin1String("<b>")).replace(LibraryIndex::markEnd, QLatin1String("</b>"));
    styled.replace(QLatin1Char('\n'), QStringLiteral(" · "));
    return styled;
}

void TextSearchModel::show(const IndexResults &results)
{
    // On a library change `results` is m_last itself, so this must stay harmless as a
    // self-assignment.
    m_last = results;
    QList<QVariantHash> rows;
    int total = int(results.total);
    for (const IndexHit &hit : results.hits) {
        const LocalArticlePtr entry = m_library ? m_library->byId(hit.articleId) : nullptr;
        if (!entry) {
            // A hit whose article has left the library is not counted: a total of 12 with one such
            // hit becomes 11.
            --total;
            continue;
        }
        const Article &a = entry->meta;
        QStringList authors = startingFields(a).authors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (authors.size() > 3)
            authors = authors.mid(0, 3) << QStringLiteral("…");
        const std::optional<qint64> year = cslYear(a.csl.get());
        QVariantList snippets;
        for (const IndexSnippet &s : hit.snippets)
            snippets.append(QVariantMap{{"text", styledSnippet(s.text)}, {"kind", s.kind}, {"block", int(s.block)},
                {"offset", int(s.offset)}});
        rows.append(QVariantHash{{"key", a.id}, {"title", a.displayTitle()}, {"authors", authors.join(QStringLiteral("; "))},
            {"year", year ? QString::number(*year) : QString()},
            {"coverUrl", entry->downloadedCoverAt
                    ? CoverImageProvider::urlFor(m_library->store().coverFile(a.id), *entry->downloadedCoverAt)
                    : QUrl()},
            {"matches", hit.matches}, {"snippets", snippets}});
    }
    m_results.setRows(rows);
    m_total = std::max(0, total);
    Q_EMIT answered();
}

} // namespace velmo
