/*
 * Presents search results as a flat list for views, each row paired with an action worked out by
 * the supplied callback. The actions are cached in a list parallel to the results: append() fills
 * both, replace() empties both before appending, and refreshActions() asks the callback again when
 * the answers may have changed.
 */
#include "search_results_model.h"

namespace velmo {

SearchResultsModel::SearchResultsModel(ActionOf actionOf, QObject *parent)
    : QAbstractListModel(parent)
    , m_actionOf(std::move(actionOf))
{ }

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    const SearchResult *r = at(index.row());
    if (!r || index.parent().isValid())
        return {};
    switch (role) {
    case TitleRole:
        return r->title;
    case BylineRole:
        return resultByline(*r);
    case VenueRole:
        return r->venue.value_or(QString());
    case HasPdfRole:
        return r->pdfUrl.has_value();
    case ActionRole:
        return int(m_actions.value(index.row(), Add));
    case CanOpenPageRole:
        return r->url.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultsModel::roleNames() const
{
    return {{TitleRole, "title"}, {BylineRole, "byline"}, {VenueRole, "venue"}, {HasPdfRole, "hasPdf"},
        {ActionRole, "action"}, {CanOpenPageRole, "canOpenPage"}};
}

// Null for a row out of range. The pointer goes into m_results, so do not keep it across replace()
// or append().
const SearchResult *SearchResultsModel::at(int row) const
{
    return row >= 0 && row < m_results.size() ? &m_results[row] : nullptr;
}

void SearchResultsModel::replace(QList<SearchResult> results)
{
    // An empty list has no rows to announce: the range would run from 0 to -1.
    if (!m_results.isEmpty()) {
        beginRemoveRows({}, 0, int(m_results.size()) - 1);
        m_results.clear();
        m_actions.clear();
        endRemoveRows();
    }
    append(results);
}

void SearchResultsModel::append(const QList<SearchResult> &results)
{
    if (results.isEmpty())
        return;
    const int first = int(m_results.size());
    // The last row is inclusive: 10 results added to 20 announce rows 20 to 29.
    beginInsertRows({}, first, first + int(results.size()) - 1);
    for (const SearchResult &r : results) {
        m_results.append(r);
        m_actions.append(m_actionOf(r));
    }
    endInsertRows();
}

void SearchResultsModel::refreshActions()
{
    for (int row = 0; row < m_results.size(); ++row) {
        const Action now = m_actionOf(m_results[row]);
        // Only rows whose action differs are announced, and only for that role, so the other
        // fields are not read again.
        if (now == m_actions[row])
            continue;
        m_actions[row] = now;
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i, {ActionRole});
    }
}

} // namespace velmo
