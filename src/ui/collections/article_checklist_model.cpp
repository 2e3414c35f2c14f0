/*
 * Presents articles as a flat list of rows with a title and a check mark. setArticles() turns the
 * current rows into the new list by single removals, moves and insertions instead of a model
 * reset, so views can keep their scroll position and delegates. m_rowOf maps an article id to its
 * row and has to be rebuilt whenever rows shift. Check marks are looked up in m_chosen when data()
 * is called, so the two chosen-changed methods just tell views to read them again.
 */
#include "article_checklist_model.h"

#include <QSet>

namespace velmo {

ArticleChecklistModel::ArticleChecklistModel(const OrderedSet<QString> &chosen, QObject *parent)
    : QAbstractListModel(parent)
    , m_chosen(chosen)
{ }

// Relies on each id occurring once in `articles`. Going from A,B,C,D to C,A,E first removes D and
// B, leaving A,C; then C moves up to row 0, A is found in place at row 1, and E is inserted at row
// 2.
void ArticleChecklistModel::setArticles(const QList<LocalArticlePtr> &articles)
{
    const int before = int(m_rows.size());
    if (m_rows.isEmpty()) {
        // An empty insertion would announce the range 0 to -1, which beginInsertRows() does not
        // accept.
        if (articles.isEmpty())
            return;
        beginInsertRows({}, 0, int(articles.size()) - 1);
        m_rows = articles;
        reindex(0);
        endInsertRows();
        Q_EMIT countChanged();
        return;
    }
    // Rows whose article left the library go first, from the end.
    QSet<QString> wanted;
    wanted.reserve(articles.size());
    for (const LocalArticlePtr &article : articles)
        wanted.insert(article->meta.id);
    // Going backwards keeps the row numbers still to be visited valid after a removal.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row)
        if (!wanted.contains(m_rows[row]->meta.id)) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    reindex(0);
    // Then each wanted article in place: kept, changed, moved up from further down, or new.
    for (int row = 0; row < articles.size(); ++row) {
        const LocalArticlePtr &article = articles[row];
        // Rows before `row` already match `articles`, so a known article is found at `row` or
        // further down, and -1 means it is new.
        const int at = m_rowOf.value(article->meta.id, -1);
        if (at == row) {
            if (m_rows[row] != article) {
                m_rows[row] = article;
                Q_EMIT dataChanged(index(row), index(row), {TitleRole});
            }
        } else if (at > row) {
            // For a move upwards, the destination given to beginMoveRows() is the final row
            // itself, which matches QList::move().
            beginMoveRows({}, at, at, {}, row);
            m_rows.move(at, row);
            m_rows[row] = article;
            endMoveRows();
            reindex(row);
            Q_EMIT dataChanged(index(row), index(row), {TitleRole});
        } else {
            beginInsertRows({}, row, row);
            m_rows.insert(row, article);
            endInsertRows();
            reindex(row);
        }
    }
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

// Starting from 0 also drops the ids of removed rows. A later start leaves the entries of the rows
// before it untouched, which is enough after a move or insertion at `from`.
void ArticleChecklistModel::reindex(int from)
{
    if (from == 0)
        m_rowOf.clear();
    for (int row = from; row < m_rows.size(); ++row)
        m_rowOf.insert(m_rows[row]->meta.id, row);
}

void ArticleChecklistModel::chosenChanged(const QString &id)
{
    const int row = rowOf(id);
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row), {CheckedRole});
}

void ArticleChecklistModel::allChosenChanged()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {CheckedRole});
}

int ArticleChecklistModel::rowOf(const QString &id) const
{
    return m_rowOf.value(id, -1);
}

int ArticleChecklistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ArticleChecklistModel::data(const QModelIndex &index, int role) const
{
    // Also turns away row numbers past the end, so the access to m_rows below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LocalArticle &article = *m_rows[index.row()];
    switch (role) {
    case IdRole:
        return article.meta.id;
    case TitleRole:
        return article.meta.displayTitle();
    case CheckedRole:
        return m_chosen.contains(article.meta.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ArticleChecklistModel::roleNames() const
{
    return {{IdRole, "articleId"}, {TitleRole, "title"}, {CheckedRole, "checked"}};
}

} // namespace velmo
