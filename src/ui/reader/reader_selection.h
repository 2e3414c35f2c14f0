#pragma once

// The reader's text selection, owned here in (block, offset) coordinates of the content on screen
// so that it spans blocks and survives their views being destroyed and rebuilt while scrolling.
// Views report presses and drags already mapped to (block, offset) through the block under the
// pointer, and each block view shows its own slice. The selected plain text joins the blocks with
// line feeds; a list item selected from its start carries its bullet ("• "), as drawn.

#include "reading/content.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

class ReaderSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reader")
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    // The selected range (meaningful while hasSelection).
    Q_PROPERTY(int startBlock READ startBlock NOTIFY changed)
    Q_PROPERTY(int startOffset READ startOffset NOTIFY changed)
    Q_PROPERTY(int endBlock READ endBlock NOTIFY changed)
    Q_PROPERTY(int endOffset READ endOffset NOTIFY changed)
    // Bumped on every change, so bindings over sliceFor() re-evaluate.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // Where the selection starts and ends on screen (window coordinates), for the bar of actions
    // over it; set by the view whenever the selection or the scroll position changes.
    Q_PROPERTY(QPointF primaryAnchor READ primaryAnchor WRITE setPrimaryAnchor NOTIFY anchorsChanged)
    Q_PROPERTY(QPointF secondaryAnchor READ secondaryAnchor WRITE setSecondaryAnchor NOTIFY anchorsChanged)
    // Whether the bar of actions was put away over the current selection (after Copy); a new
    // selection brings it back.
    Q_PROPERTY(bool toolbarHidden READ toolbarHidden NOTIFY changed)

public:
    struct Point
    {
        qint64 block = 0;
        qint64 offset = 0;
        friend auto operator<=>(const Point &, const Point &) = default;
    };

    explicit ReaderSelection(QObject *parent = nullptr);

    // The content the offsets address; a new content (another language) clears the selection.
    void setContent(std::shared_ptr<const ArticleContent> content);

    [[nodiscard]] bool hasSelection() const { return m_active && m_anchor != m_focus; }
    [[nodiscard]] Point start() const { return std::min(m_anchor, m_focus); }
    [[nodiscard]] Point end() const { return std::max(m_anchor, m_focus); }
    [[nodiscard]] int startBlock() const { return int(start().block); }
    [[nodiscard]] int startOffset() const { return int(start().offset); }
    [[nodiscard]] int endBlock() const { return int(end().block); }
    [[nodiscard]] int endOffset() const { return int(end().offset); }
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] QPointF primaryAnchor() const { return m_primary; }
    void setPrimaryAnchor(QPointF point);
    [[nodiscard]] QPointF secondaryAnchor() const { return m_secondary; }
    void setSecondaryAnchor(QPointF point);
    [[nodiscard]] bool toolbarHidden() const { return m_toolbarHidden; }
    Q_INVOKABLE void hideToolbar();

    // A press at (block, offset): starts a new selection there, or with `extend` (Shift held)
    // moves the end of the current one.
    Q_INVOKABLE void press(int block, int offset, bool extend);
    // The pointer dragged to (block, offset): the selection runs from the press to there.
    Q_INVOKABLE void dragTo(int block, int offset);
    // The word (letters, numbers, hyphens) around (block, offset).
    Q_INVOKABLE void selectWord(int block, int offset);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();
    // The selected range of `block` as (start, end); (0, 0) when the block holds none of it.
    Q_INVOKABLE [[nodiscard]] QPoint sliceFor(int block) const;
    // Puts the selected text, trimmed, on the clipboard; answers whether there was any.
    Q_INVOKABLE bool copy() const;

Q_SIGNALS:
    void changed();
    void anchorsChanged();

private:
    [[nodiscard]] Point clamped(int block, int offset) const;
    [[nodiscard]] qint64 lengthOf(qint64 block) const;
    void set(Point anchor, Point focus);

    std::shared_ptr<const ArticleContent> m_content;
    Point m_anchor;
    Point m_focus;
    bool m_active = false;
    bool m_toolbarHidden = false;
    int m_revision = 0;
    QPointF m_primary;
    QPointF m_secondary;
};

} // namespace velmo
