/*
 * Keeps one text document's paragraph formats and background colours in step with the formatter's
 * properties. Changes to line height, font size or code mode go through applyBlockFormat; marks
 * and matches go through applyMarks, which cuts the marks into segments and hands them to a
 * MarkHighlighter. A new document, or text added to the current one, runs both. Their own format
 * changes are reported as content changes too, so m_formatting is set meanwhile to keep
 * onContentsChange from starting them again.
 */
#include "block_formatter.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace velmo {

int codeIndentColumns(QStringView line)
{
    int columns = 0;
    for (const QChar c : line) {
        // A tab fills up to the next multiple of tabColumns: after two spaces it adds 4 - 2 = 2
        // columns, at column 4 it adds a full 4.
        if (c == QLatin1Char(' '))
            ++columns;
        else if (c == QLatin1Char('\t'))
            columns += BlockFormatter::tabColumns - columns % BlockFormatter::tabColumns;
        else
            break;
        if (columns >= BlockFormatter::maxIndentColumns)
            return BlockFormatter::maxIndentColumns;
    }
    return columns;
}

MarkHighlighter::MarkHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{ }

// Both lists are stored before rehighlight, which calls highlightBlock for the paragraphs straight
// away.
void MarkHighlighter::setSegments(QList<MarkedSegment> segments, QList<BlockMark> found)
{
    m_segments = std::move(segments);
    m_found = std::move(found);
    rehighlight();
}

void MarkHighlighter::highlightBlock(const QString &text)
{
    // A paragraph of the document: [first, first + length) of the block's text.
    const qint64 first = currentBlock().position();
    const qint64 last = first + text.size();
    // Clips a range of the whole text to this paragraph and makes it relative, as setFormat
    // expects. With a paragraph at 10 to 15, the range 8 to 12 becomes start 0, length 2.
    const auto paint = [&](qint64 start, qint64 end, quint32 color) {
        if (end <= first || start >= last)
            return;
        QTextCharFormat format;
        format.setBackground(QColor::fromRgba(color));
        const qint64 from = std::max(start, first);
        const qint64 to = std::min(end, last);
        setFormat(int(from - first), int(to - from), format);
    };
    // The matches must come second: setFormat replaces the format set before, so a match hides the
    // mark beneath it.
    for (const MarkedSegment &segment : std::as_const(m_segments))
        if (segment.mark)
            paint(segment.start, segment.end, segment.mark->color);
    for (const BlockMark &match : std::as_const(m_found))
        paint(match.start, match.end, match.color);
}

BlockFormatter::BlockFormatter(QObject *parent)
    : QObject(parent)
{ }

BlockFormatter::~BlockFormatter()
{
    // The highlighter belongs to the document, which may outlive this object; if the document went
    // first, the QPointer is already null and the delete does nothing.
    delete m_highlighter.data();
}

QTextDocument *BlockFormatter::textDocument() const
{
    return m_document ? m_document->textDocument() : nullptr;
}

void BlockFormatter::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    // The old document is let go before the new one is taken. Deleting its highlighter also clears
    // m_highlighter, so applyMarks creates one for the new document instead of reusing one bound
    // to the old.
    disconnect(m_contents);
    delete m_highlighter.data();
    m_document = document;
    if (QTextDocument *doc = textDocument()) {
        m_contents = connect(doc, &QTextDocument::contentsChange, this, &BlockFormatter::onContentsChange);
        applyBlockFormat();
        applyMarks();
    }
    Q_EMIT documentChanged();
}

void BlockFormatter::setMarks(const QVariant &marks)
{
    // A variant that holds no such list yields an empty one, which clears the marks.
    QList<BlockMark> list = marks.value<QList<BlockMark>>();
    if (list == m_marks)
        return;
    m_marks = std::move(list);
    applyMarks();
    Q_EMIT marksChanged();
}

void BlockFormatter::setFound(const QVariant &found)
{
    QList<BlockMark> list = found.value<QList<BlockMark>>();
    if (list == m_found)
        return;
    m_found = std::move(list);
    applyMarks();
    Q_EMIT foundChanged();
}

void BlockFormatter::setLineHeight(double lineHeight)
{
    if (qFuzzyCompare(lineHeight, m_lineHeight))
        return;
    m_lineHeight = lineHeight;
    applyBlockFormat();
    Q_EMIT lineHeightChanged();
}

void BlockFormatter::setFontPixelSize(double size)
{
    if (qFuzzyCompare(size, m_fontPixelSize))
        return;
    m_fontPixelSize = size;
    applyBlockFormat();
    Q_EMIT lineHeightChanged();
}

void BlockFormatter::setPreformatted(bool preformatted)
{
    if (preformatted == m_preformatted)
        return;
    m_preformatted = preformatted;
    applyBlockFormat();
    Q_EMIT preformattedChanged();
}

QString BlockFormatter::highlightAt(int offset) const
{
    // Ends are exclusive, so an offset where two segments meet belongs to the later one. The
    // tappable test comes before the mark and its id are dereferenced.
    for (const MarkedSegment &segment : m_segments)
        if (segment.start <= offset && offset < segment.end && segment.isTappable())
            return *segment.mark->highlightId;
    return {};
}

void BlockFormatter::onContentsChange(int, int, int added)
{
    // New text (the block changed language): its paragraphs need the line height again, and the
    // marks are cut anew for its length.
    if (m_formatting || added == 0)
        return;
    applyBlockFormat();
    applyMarks();
}

void BlockFormatter::applyBlockFormat()
{
    QTextDocument *doc = textDocument();
    if (!doc)
        return;
    m_formatting = true;
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // Lines m_lineHeight × the font size apart, as typographers count it (the font's own line
    // spacing already holds some leading, so a proportional height would space them wider).
    if (m_fontPixelSize > 0)
        format.setLineHeight(m_lineHeight * m_fontPixelSize, QTextBlockFormat::FixedHeight);
    else
        format.setLineHeight(m_lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    // The width of a space turns columns into pixels, which holds for all characters only in a
    // monospace font.
    const double column = QFontMetricsF(doc->defaultFont()).horizontalAdvance(QLatin1Char(' '));
    if (!m_preformatted) {
        // The zeros are set explicitly because a merge keeps properties it is not given: the
        // hanging indent would otherwise stay after code mode is switched off.
        format.setLeftMargin(0);
        format.setTextIndent(0);
        cursor.mergeBlockFormat(format);
    } else {
        // Code: every line of the program is a paragraph. One too long for the column wraps with
        // its continuation indented past the line's own indentation (a hanging indent: the first
        // line starts at the margin, its leading white space drawn as it is).
        for (QTextBlock line = doc->begin(); line.isValid(); line = line.next()) {
            // Four leading spaces give (4 + 2) columns; at 8 pixels each the margin is 48 and the
            // text indent -48, so the first line starts at 0 and wrapped parts at 48.
            const double indent = (codeIndentColumns(line.text()) + continuationColumns) * column;
            format.setLeftMargin(indent);
            format.setTextIndent(-indent);
            QTextCursor(line).mergeBlockFormat(format);
        }
    }
    QTextOption option = doc->defaultTextOption();
    // Outside code mode the distance comes from a fresh QTextOption, which undoes the code tab
    // stops.
    const double tabs = m_preformatted ? tabColumns * column : QTextOption().tabStopDistance();
    if (!qFuzzyCompare(option.tabStopDistance(), tabs)) {
        option.setTabStopDistance(tabs);
        doc->setDefaultTextOption(option);
    }
    m_formatting = false;
}

void BlockFormatter::applyMarks()
{
    QTextDocument *doc = textDocument();
    // characterCount includes the final paragraph separator, so an empty document counts 1 and has
    // length 0.
    const qint64 length = doc ? doc->characterCount() - 1 : 0;
    m_segments = m_marks.isEmpty() ? QList<MarkedSegment>() : segmentMarks(length, m_marks);
    if (!doc)
        return;
    // An existing highlighter still has to run with empty lists, or the colours it painted earlier
    // would remain.
    if (m_segments.isEmpty() && m_found.isEmpty() && !m_highlighter)
        return; // plain text: no highlighter pass
    if (!m_highlighter)
        m_highlighter = new MarkHighlighter(doc);
    m_formatting = true;
    m_highlighter->setSegments(m_segments, m_found);
    m_formatting = false;
}

} // namespace velmo
