#pragma once

// The shelf's search of all text: the query typed in the shelf's search box with "Search all text"
// on, run on the library's full-text index as it is typed (an answer to an older query is dropped),
// and its results as rows by article: cover, title, authors, year, the count of matched passages
// and up to three snippets with the matched words marked. Rows are kept by article id (moves,
// inserts, removes, changes, never a reset); the search runs again when the index changes.

#include "row_list_model.h"
#include "state/library_index.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class LibraryController;
class LibraryIndexer;
class LibraryRootModel;

class TextSearchModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryRootModel *root READ root WRITE setRoot NOTIFY rootChanged)
    // key (article id), title, authors, year ("" when unknown), coverUrl, matches, snippets: a list of
    // {text (styled: matched words in <b>), kind, block, offset}.
    Q_PROPERTY(velmo::RowListModel *results READ results CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    // Articles found (also beyond the rows shown).
    Q_PROPERTY(int total READ total NOTIFY answered)
    // The query has searchable words and its answer came: "no results" may show.
    Q_PROPERTY(bool done READ done NOTIFY answered)

public:
    static constexpr int maxRows = 100;

    explicit TextSearchModel(QObject *parent = nullptr);
    ~TextSearchModel() override;
    TextSearchModel(const TextSearchModel &) = delete;
    TextSearchModel &operator=(const TextSearchModel &) = delete;

    [[nodiscard]] LibraryRootModel *root() const;
    void setRoot(LibraryRootModel *root);
    // For tests without a root.
    void setControllers(LibraryController *library, LibraryIndexer *indexer);
    [[nodiscard]] RowListModel *results() { return &m_results; }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] bool done() const { return m_done; }

    Q_INVOKABLE void setQuery(const QString &text);
    // A click on a snippet (or on the article's row, block -1): opens the reader there.
    Q_INVOKABLE void open(const QString &articleId, int block);

    // A snippet of the index as styled text: escaped, the matched words in <b>.
    [[nodiscard]] static QString styledSnippet(const QString &snippet);

Q_SIGNALS:
    void rootChanged();
    void queryChanged();
    void answered();
    // `findText`: what the reader looks for there (the query's phrase or first word).
    void openAtRequested(const QString &articleId, int block, const QString &findText);

private:
    void run();
    QCoro::Task<> search(QString query, quint64 generation);
    void show(const IndexResults &results);

    QPointer<LibraryRootModel> m_root;
    QPointer<LibraryController> m_library;
    QPointer<LibraryIndexer> m_indexer;
    QList<QMetaObject::Connection> m_connections;
    RowListModel m_results;
    QString m_query;
    quint64 m_generation = 0;
    IndexResults m_last;
    int m_total = 0;
    bool m_done = false;
};

} // namespace velmo
