/*
 * Serves rows stored as hashes to item views and edits them in place to match a new list. Roles
 * are numbered from Qt::UserRole in the order of m_roles, and data() and roleNames() must agree on
 * that numbering. setRows() first removes the rows whose key is gone, then walks the new list from
 * the top, so that after step i the rows 0 to i match it.
 */
#include "row_list_model.h"

#include <QSet>

namespace velmo {

namespace {

QString keyOf(const QVariantHash &row)
{
    return row.value(QStringLiteral("key")).toString();
}

} // namespace

RowListModel::RowListModel(QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{
    // Prepending gives "key" the number Qt::UserRole and moves the passed roles up by one.
    if (!m_roles.contains("key"))
        m_roles.prepend("key");
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    // Qt::UserRole + 2 reads the third name in m_roles. Built-in roles such as Qt::DisplayRole
    // give a negative column and so an invalid value.
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.at(column)));
}

QHash<int, QByteArray> RowListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles.at(i));
    return names;
}

int RowListModel::indexOfKey(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (keyOf(m_rows.at(i)) == key)
            return i;
    return -1;
}

QVariant RowListModel::value(const QString &key, const QString &role) const
{
    const int i = indexOfKey(key);
    return i < 0 ? QVariant() : m_rows.at(i).value(role);
}

void RowListModel::setRows(const QList<QVariantHash> &rows)
{
    const qsizetype before = m_rows.size();
    QSet<QString> wanted;
    for (const QVariantHash &row : rows)
        wanted.insert(keyOf(row));
    // Rows that left, from the end so that indexes stay valid.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (wanted.contains(keyOf(m_rows.at(i))))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // Then each position in turn: the row already there, one moved up from further down, or a new one.
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantHash &next = rows.at(i);
        const QString key = keyOf(next);
        if (i < m_rows.size() && keyOf(m_rows.at(i)) == key) {
            if (m_rows.at(i) != next) {
                m_rows[i] = next;
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        // Going from A, B, C to C, A, D: B has been removed, C moves from 1 to 0, A then matches
        // at 1, and D is inserted at 2.
        int from = -1;
        for (int j = i + 1; j < m_rows.size(); ++j)
            if (keyOf(m_rows.at(j)) == key) {
                from = j;
                break;
            }
        if (from >= 0) {
            // `from` is greater than i, so the row moves up and Qt's destination argument equals
            // its final index. A downward move would need one more.
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
            // A move tells views only about position, so changed contents need their own
            // dataChanged.
            if (m_rows.at(i) != next) {
                m_rows[i] = next;
                Q_EMIT dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next);
            endInsertRows();
        }
    }
    // No tail needs trimming: the old rows that remain are all wanted, and with distinct keys each
    // has been matched or moved into place. A repeated key could leave a surplus row.
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

} // namespace velmo
