/*
 * Turns the headings of an article into outline rows and keeps track of which one starts the
 * section being read. setContent() edits the existing rows into the new list step by step, so
 * views keep their state, and setReadingBlock() records the reading position. Both end in
 * updateCurrent(), which derives the current row by binary search and therefore relies on the
 * entries being sorted by block.
 */
#include "outline_model.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

namespace velmo {

OutlineModel::OutlineModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

QList<OutlineModel::Entry> OutlineModel::entriesOf(const ArticleContent &content)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QList<Entry> entries;
    qint64 top = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < content.blocks.size(); ++i) {
        const Block &block = content.blocks.at(i);
        if (block.type != QLatin1String("heading"))
            continue;
        QString text = block.textOrEmpty();
        text.replace(space, QStringLiteral(" "));
        text = text.trimmed();
        // Skipped before `top` is touched, so a blank heading does not affect the depth of the
        // others.
        if (text.isEmpty())
            continue;
        // A missing level, or one below 1, counts as level 1.
        const qint64 level = std::max<qint64>(block.level.value_or(1), 1);
        top = std::min(top, level);
        entries.append(Entry{i, text, int(level)}); // the level, made a depth below
    }
    // Depths are relative to the highest level present and capped at 5: levels 2, 3 and 9 become
    // depths 0, 1 and 5.
    for (Entry &entry : entries)
        entry.depth = int(std::min<qint64>(entry.depth - top, 5));
    return entries;
}

void OutlineModel::setContent(std::shared_ptr<const ArticleContent> content)
{
    // Compares pointers, not text. Null is let through, so that it clears the outline.
    if (content == m_source && content)
        return; // the same content again (new marks): the same headings
    m_source = std::move(content);
    const QList<Entry> next = m_source ? entriesOf(*m_source) : QList<Entry>();
    const int before = int(m_entries.size());
    // Both lists are in block order: remove the rows whose block is gone, insert the new ones,
    // then tell the rows that stayed and changed. The current row follows its entry meanwhile.
    QSet<qint64> blocks;
    for (const Entry &entry : next)
        blocks.insert(entry.block);
    // Goes from the bottom up, so a removal does not shift the rows still to be visited.
    for (int row = int(m_entries.size()) - 1; row >= 0; --row) {
        if (blocks.contains(m_entries.at(row).block))
            continue;
        beginRemoveRows({}, row, row);
        m_entries.removeAt(row);
        // Removing the current row leaves none; removing one above it moves it up, so with row 3
        // current, removing row 1 makes it 2. This is done before endRemoveRows(), when views may
        // read CurrentRole again.
        m_current = row == m_current ? -1 : row < m_current ? m_current - 1 : m_current;
        endRemoveRows();
    }
    // What is left is a subset of `next` in the same order, so a row that does not match means the
    // new heading is absent and belongs exactly here.
    for (int row = 0; row < next.size(); ++row) {
        if (row < m_entries.size() && m_entries.at(row).block == next.at(row).block) {
            if (m_entries.at(row) != next.at(row)) {
                m_entries[row] = next.at(row);
                Q_EMIT dataChanged(index(row), index(row), {TextRole, DepthRole});
            }
            continue;
        }
        beginInsertRows({}, row, row);
        m_entries.insert(row, next.at(row));
        if (m_current >= row)
            ++m_current;
        endInsertRows();
    }
    if (before != m_entries.size())
        Q_EMIT countChanged();
    // The rows have only followed their entries so far; a heading added or removed near the
    // reading position can change which section it falls in.
    updateCurrent();
}

qint64 OutlineModel::readingBlock(const QList<VisibleItem> &items)
{
    qint64 block = -1;
    // Expects the items in list order, as the last match wins. With leading edges at -0.5, 0.2 and
    // 0.6, the second is chosen: 0.2 is below a third, 0.6 is not. The first item on screen is
    // taken wherever it starts.
    for (const VisibleItem &item : items) {
        if (item.trailing <= 0 || item.leading >= 1)
            continue;
        if (block < 0 || item.leading < 1.0 / 3)
            block = item.index;
    }
    return block;
}

void OutlineModel::setReadingBlock(qint64 block)
{
    // Kept so that setContent() can place the same position among new headings.
    m_readingBlock = block;
    updateCurrent();
}

void OutlineModel::updateCurrent()
{
    // Finds the first heading after the reading block and steps back one. With headings at blocks
    // 0, 4 and 9, block 5 gives row 1; a block before the first heading gives -1.
    const auto after = std::upper_bound(m_entries.cbegin(), m_entries.cend(), m_readingBlock,
        [](qint64 block, const Entry &entry) { return block < entry.block; });
    const int current = int(after - m_entries.cbegin()) - 1;
    if (current == m_current)
        return;
    const int was = m_current;
    // Set before the signals, since data() compares against m_current: both the old and the new
    // row then read their new state.
    m_current = current;
    if (was >= 0 && was < m_entries.size())
        Q_EMIT dataChanged(index(was), index(was), {CurrentRole});
    if (current >= 0)
        Q_EMIT dataChanged(index(current), index(current), {CurrentRole});
    Q_EMIT currentRowChanged();
}

int OutlineModel::blockAt(int row) const
{
    // A currentRow() of -1 can be passed straight in and gives -1 back.
    return row >= 0 && row < m_entries.size() ? int(m_entries.at(row).block) : -1;
}

int OutlineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant OutlineModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case BlockRole:
        return int(entry.block);
    case TextRole:
        return entry.text;
    case DepthRole:
        return entry.depth;
    case CurrentRole:
        return index.row() == m_current;
    default:
        return {};
    }
}

QHash<int, QByteArray> OutlineModel::roleNames() const
{
    return {{BlockRole, "block"}, {TextRole, "text"}, {DepthRole, "depth"}, {CurrentRole, "current"}};
}

} // namespace velmo
