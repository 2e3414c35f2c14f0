/*
 * Runs the find bar's search over the shown content and steps through the matches. A change of
 * query, content or active state goes through search(), which refills the matches and picks the
 * current one, while next() and previous() only move the index. State is settled before any
 * signal, and currentMoved() comes last, after the count and the paint are announced.
 */
#include "reader_find.h"

#include <algorithm>

namespace velmo {

ReaderFind::ReaderFind(QObject *parent)
    : QObject(parent)
{ }

void ReaderFind::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_active) {
        search(m_origin, 0);
    } else {
        // With no matches left marks() is empty, which removes the paint. The query is kept, so
        // opening the bar again repeats the search.
        m_matches.clear();
        m_current = -1;
    }
    Q_EMIT changed();
    Q_EMIT marksChanged();
    if (m_current >= 0)
        Q_EMIT currentMoved();
}

void ReaderFind::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // While closed the query is only stored; setActive() searches for it later.
    if (!m_active) {
        Q_EMIT changed();
        return;
    }
    // Typing refines in place: from the current match, else from the block being read.
    if (m_current >= 0)
        search(m_matches.at(m_current).block, m_matches.at(m_current).start);
    else
        search(m_origin, 0);
    Q_EMIT changed();
    Q_EMIT marksChanged();
    if (m_current >= 0)
        Q_EMIT currentMoved();
}

void ReaderFind::setContent(std::shared_ptr<const ArticleContent> content)
{
    if (content.get() == m_finder.content())
        return;
    // Read before search() replaces the matches. Only the block is carried over, with offset 0,
    // because offsets within it differ between languages.
    const qint64 from = m_current >= 0 ? m_matches.at(m_current).block : m_origin;
    m_finder = ArticleFinder(std::move(content));
    if (!m_active)
        return;
    search(from, 0);
    Q_EMIT changed();
    Q_EMIT marksChanged();
    if (m_current >= 0)
        Q_EMIT currentMoved();
}

void ReaderFind::setColors(quint32 match, quint32 currentMatch)
{
    if (match == m_matchColor && currentMatch == m_currentColor)
        return;
    m_matchColor = match;
    m_currentColor = currentMatch;
    if (!m_matches.isEmpty())
        Q_EMIT marksChanged();
}

void ReaderFind::search(qint64 fromBlock, qint64 fromOffset)
{
    m_matches = m_finder.find(m_query);
    const auto first = std::find_if(m_matches.cbegin(), m_matches.cend(),
        [&](const FoundMatch &m) { return m.block > fromBlock || (m.block == fromBlock && m.start >= fromOffset); });
    // Takes the first match at or after the start, wrapping to the top if there is none: with
    // matches in blocks 2, 5 and 9, block 6 gives index 2 and block 10 gives 0.
    m_current = m_matches.isEmpty() ? -1 : first == m_matches.cend() ? 0 : int(first - m_matches.cbegin());
}

void ReaderFind::reveal()
{
    if (m_current >= 0)
        Q_EMIT currentMoved();
}

void ReaderFind::next()
{
    if (!m_matches.isEmpty())
        moveTo((m_current + 1) % int(m_matches.size()));
}

void ReaderFind::previous()
{
    // The size is added first because % keeps the sign in C++: from 0 of 4 this gives 3, not -1.
    if (!m_matches.isEmpty())
        moveTo((m_current - 1 + int(m_matches.size())) % int(m_matches.size()));
}

void ReaderFind::moveTo(int current)
{
    const int was = m_current;
    m_current = current;
    Q_EMIT changed();
    // With a single match the index stays put and nothing needs repainting, but currentMoved()
    // still goes out so the view can scroll back to it.
    if (was != current)
        Q_EMIT marksChanged();
    Q_EMIT currentMoved();
}

BlockMarks ReaderFind::marks() const
{
    BlockMarks marks;
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        const FoundMatch &m = m_matches.at(i);
        marks[m.block].append(BlockMark{m.start, m.end, i == m_current ? m_currentColor : m_matchColor, std::nullopt});
    }
    return marks;
}

} // namespace velmo
