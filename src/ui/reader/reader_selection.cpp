/*
 * Keeps the selection as two points, an anchor and a focus, clamped to the current content.
 * Presses, drags, word and whole-text selection all end in set(), which ignores repeats and
 * announces visible changes through changed() and a higher revision. sliceFor() and selectedText()
 * read the points in order through start() and end(), so a backward drag gives the same result. A
 * selection exists only while the points differ; a plain press leaves them equal and shows
 * nothing.
 */
#include "reader_selection.h"

#include "reading/translation.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmo {

ReaderSelection::ReaderSelection(QObject *parent)
    : QObject(parent)
{ }

void ReaderSelection::setContent(std::shared_ptr<const ArticleContent> content)
{
    m_content = std::move(content);
    // The old points address the previous content's blocks and text lengths, so they cannot be
    // carried over.
    clear();
}

// Media blocks count as length 0, so offset 0 is the only position inside one.
qint64 ReaderSelection::lengthOf(qint64 block) const
{
    if (!m_content || block < 0 || block >= m_content->blocks.size())
        return 0;
    const Block &b = m_content->blocks.at(block);
    return b.isMedia() ? 0 : b.textOrEmpty().size();
}

ReaderSelection::Point ReaderSelection::clamped(int block, int offset) const
{
    // Absent or empty content gives (0, 0). With 3 blocks, block 9 becomes 2, and the offset is
    // then limited by block 2's length.
    const qint64 count = m_content ? m_content->blocks.size() : 0;
    const qint64 b = std::clamp<qint64>(block, 0, std::max<qint64>(count - 1, 0));
    return Point{b, std::clamp<qint64>(offset, 0, lengthOf(b))};
}

void ReaderSelection::set(Point anchor, Point focus)
{
    // Read before the points move, so that a selection shrinking to nothing is announced too.
    const bool wasSelected = hasSelection();
    if (m_active && anchor == m_anchor && focus == m_focus)
        return;
    m_anchor = anchor;
    m_focus = focus;
    m_active = true;
    if (!wasSelected && !hasSelection())
        return; // a press without a drag: nothing shows yet
    m_toolbarHidden = false;
    ++m_revision;
    Q_EMIT changed();
}

void ReaderSelection::press(int block, int offset, bool extend)
{
    if (!m_content || m_content->blocks.isEmpty())
        return;
    const Point at = clamped(block, offset);
    if (extend && m_active)
        set(m_anchor, at);
    else
        set(at, at);
}

void ReaderSelection::dragTo(int block, int offset)
{
    if (!m_active || !m_content)
        return;
    set(m_anchor, clamped(block, offset));
}

void ReaderSelection::selectWord(int block, int offset)
{
    if (!m_content || m_content->blocks.isEmpty())
        return;
    const Point at = clamped(block, offset);
    const QString text
        = m_content->blocks.at(at.block).isMedia() ? QString() : m_content->blocks.at(at.block).textOrEmpty();
    qint64 from = at.offset;
    qint64 to = at.offset;
    // In "ab cd" at offset 2, `from` walks back to 0 and `to` stays at 2, so a position just after
    // a word selects that word.
    while (from > 0 && isWordCharacter(text.at(from - 1)))
        --from;
    while (to < text.size() && isWordCharacter(text.at(to)))
        ++to;
    if (from == to && to < text.size())
        ++to; // not in a word: the character itself
    set(Point{at.block, from}, Point{at.block, to});
}

void ReaderSelection::selectAll()
{
    if (!m_content || m_content->blocks.isEmpty())
        return;
    const qint64 last = m_content->blocks.size() - 1;
    set(Point{0, 0}, Point{last, lengthOf(last)});
}

void ReaderSelection::clear()
{
    const bool wasSelected = hasSelection();
    m_active = false;
    m_anchor = m_focus = Point{};
    m_toolbarHidden = false;
    if (wasSelected) {
        ++m_revision;
        Q_EMIT changed();
    }
}

QPoint ReaderSelection::sliceFor(int block) const
{
    if (!hasSelection() || block < start().block || block > end().block)
        return {};
    // A selection from (2, 5) to (4, 3) gives block 2 from 5 to its end, block 3 whole, and block
    // 4 from 0 to 3.
    const qint64 from = block == start().block ? start().offset : 0;
    const qint64 to = block == end().block ? end().offset : lengthOf(block);
    return QPoint(int(from), int(to));
}

QString ReaderSelection::selectedText() const
{
    if (!hasSelection())
        return {};
    QStringList pieces;
    for (qint64 block = start().block; block <= end().block; ++block) {
        const Block &b = m_content->blocks.at(block);
        if (b.isMedia())
            continue;
        const QPoint slice = sliceFor(int(block));
        // Skipped so that a selection ending at offset 0 of a block adds no trailing line feed.
        if (slice.x() == slice.y())
            continue;
        QString piece = b.textOrEmpty().mid(slice.x(), slice.y() - slice.x());
        if (b.type == QLatin1String("list_item") && slice.x() == 0)
            piece.prepend(QStringLiteral("• "));
        pieces.append(piece);
    }
    return pieces.join(QLatin1Char('\n'));
}

bool ReaderSelection::copy() const
{
    const QString text = selectedText().trimmed();
    // A selection of whitespace alone leaves the clipboard as it was.
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void ReaderSelection::hideToolbar()
{
    if (m_toolbarHidden || !hasSelection())
        return;
    m_toolbarHidden = true;
    ++m_revision;
    Q_EMIT changed();
}

// Anchors have their own signal and leave the revision alone, so moving them does not make the
// slices re-evaluate.
void ReaderSelection::setPrimaryAnchor(QPointF point)
{
    if (point == m_primary)
        return;
    m_primary = point;
    Q_EMIT anchorsChanged();
}

void ReaderSelection::setSecondaryAnchor(QPointF point)
{
    if (point == m_secondary)
        return;
    m_secondary = point;
    Q_EMIT anchorsChanged();
}

} // namespace velmo
