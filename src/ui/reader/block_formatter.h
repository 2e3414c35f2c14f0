#pragma once

// Paints a block's formatting over the plain-text document of its TextEdit: the line height, the
// layout of program code (a continuation indent for wrapped lines, tab stops), the marks
// (highlights and saved excerpts) and over them the find bar's matches, as background colours.
// The text stays plain, so a character offset in the view is the UTF-16 offset that positions and
// anchors store; only formats change. A block without marks or matches gets no highlighter pass.

#include "reading/content.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QStringView>
#include <QSyntaxHighlighter>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The columns a line of code is indented by: its leading spaces, a tab reaching the next tab stop;
// at most BlockFormatter::maxIndentColumns.
[[nodiscard]] int codeIndentColumns(QStringView line);

class MarkHighlighter : public QSyntaxHighlighter
{
public:
    explicit MarkHighlighter(QTextDocument *document);
    void setSegments(QList<MarkedSegment> segments, QList<BlockMark> found);

protected:
    void highlightBlock(const QString &text) override;

private:
    QList<MarkedSegment> m_segments;
    QList<BlockMark> m_found;
};

class BlockFormatter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The TextEdit's document.
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    // The block's marks (a QList<BlockMark> from the reader's list model).
    Q_PROPERTY(QVariant marks READ marks WRITE setMarks NOTIFY marksChanged)
    // The find bar's matches in the block (a QList<BlockMark>), painted over the marks.
    Q_PROPERTY(QVariant found READ found WRITE setFound NOTIFY foundChanged)
    // Line height as a multiple of the font size (1.6 for body text), and that font size in pixels.
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    Q_PROPERTY(double fontPixelSize READ fontPixelSize WRITE setFontPixelSize NOTIFY lineHeightChanged)
    // Program code: a wrapped line continues two columns past its own indentation, and tabs stop
    // every four columns, in the document's (monospace) font.
    Q_PROPERTY(bool preformatted READ preformatted WRITE setPreformatted NOTIFY preformattedChanged)

public:
    explicit BlockFormatter(QObject *parent = nullptr);
    ~BlockFormatter() override;

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] QVariant marks() const { return QVariant::fromValue(m_marks); }
    void setMarks(const QVariant &marks);
    [[nodiscard]] QVariant found() const { return QVariant::fromValue(m_found); }
    void setFound(const QVariant &found);
    [[nodiscard]] double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double lineHeight);
    [[nodiscard]] double fontPixelSize() const { return m_fontPixelSize; }
    void setFontPixelSize(double size);
    [[nodiscard]] bool preformatted() const { return m_preformatted; }
    void setPreformatted(bool preformatted);

    static constexpr int continuationColumns = 2;
    static constexpr int tabColumns = 4;
    static constexpr int maxIndentColumns = 12; // deeper code still keeps room for its wrapped parts

    // The highlight painted at `offset`, or "" when none (a saved excerpt is not tappable).
    Q_INVOKABLE [[nodiscard]] QString highlightAt(int offset) const;

Q_SIGNALS:
    void documentChanged();
    void marksChanged();
    void foundChanged();
    void lineHeightChanged();
    void preformattedChanged();

private:
    [[nodiscard]] QTextDocument *textDocument() const;
    void onContentsChange(int position, int removed, int added);
    void applyBlockFormat();
    void applyMarks();

    QPointer<QQuickTextDocument> m_document;
    QList<BlockMark> m_marks;
    QList<BlockMark> m_found;
    QList<MarkedSegment> m_segments;
    double m_lineHeight = 1.0;
    double m_fontPixelSize = 0; // 0: the font's own line spacing
    bool m_preformatted = false;
    QPointer<MarkHighlighter> m_highlighter; // a child of the document
    QMetaObject::Connection m_contents;
    bool m_formatting = false;
};

} // namespace velmo
