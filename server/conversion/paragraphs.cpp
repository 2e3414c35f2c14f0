#include "conversion/paragraphs.h"

#include "conversion/code.h"
#include "conversion/hyphenation.h"
#include "conversion/references.h"
#include "conversion/text_patterns.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <variant>

namespace velmo::server::conversion {

namespace {

bool endsSentence(const QString &t)
{
    static const QRegularExpression end(QStringLiteral("[.!?:;\\x{2026}][\"')\\]\\x{201D}\\x{2019}]*$"));
    return end.match(t).hasMatch();
}

bool startsLower(const QString &t)
{
    return !t.isEmpty() && t.front().isLower();
}

bool isTextBlock(const Block &b)
{
    return !b.image && b.type != QLatin1String("code") && b.type != QLatin1String("footnote");
}

void appendLineText(QString &to, const QString &text)
{
    if (to.endsWith(u'-') && to.size() > 1 && to.at(to.size() - 2).isLetter() && startsLower(text)) {
        to.chop(1); // a word hyphenated at the line end
        to += text;
    } else {
        to += (to.isEmpty() ? QString() : u" "_qs) + text;
    }
}

// The usual space between two lines of a paragraph, from the document's running text: single and
// double spacing alike read as one paragraph, a larger space as a new one.
double bodyLineGap(const QList<QList<Line>> &pages)
{
    QList<double> gaps;
    for (const QList<Line> &lines : pages)
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const Line &a = lines[i - 1];
            const Line &b = lines[i];
            if (a.role != LineRole::Text || b.role != LineRole::Text || std::abs(a.size - b.size) >= 1.0
                || a.text.count(u' ') < 5 || b.text.count(u' ') < 5)
                continue;
            const double h = std::max(a.box.height(), 1.0);
            const double gap = b.box.top() - a.box.bottom();
            if (gap > -0.3 * h && gap < 2.5 * h && b.box.left() < a.box.right() && b.box.right() > a.box.left())
                gaps.append(gap / h);
        }
    // The lower third: paragraph spaces never outnumber the lines within paragraphs.
    if (gaps.size() < 6)
        return 0.15;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 3];
}

struct Note
{
    Block block;
    int anchor = -1; // line of the page that holds the marker
};

// The footnotes of a page, each with the line that holds its marker.
QList<Note> notesOf(const QList<Line> &lines)
{
    QList<Note> notes;
    for (const Line &l : lines) {
        if (l.role != LineRole::Footnote)
            continue;
        QString text = l.text;
        if (!l.noteMarker.isEmpty() || notes.isEmpty()) {
            if (!l.noteMarker.isEmpty() && text.startsWith(l.noteMarker))
                text = text.mid(l.noteMarker.size()).trimmed();
            Note n;
            n.block.type = QStringLiteral("footnote");
            n.block.marker = l.noteMarker;
            n.block.text = text;
            n.block.page = l.page;
            n.block.size = l.size;
            n.block.last = l.box;
            n.anchor = l.noteAnchor;
            notes.append(n);
        } else {
            appendLineText(notes.last().block.text, text);
            notes.last().block.last = l.box;
        }
    }
    return notes;
}

} // namespace

QList<Block> assembleBlocks(const QList<QList<Line>> &pages, const QList<QList<Figure>> &figures)
{
    QList<Block> blocks;
    // Figures, tables and footnotes wait for the paragraph they interrupt to end.
    using Waiting = std::variant<Block, const Line *>;
    QList<Waiting> waiting;
    QList<QRectF> waitingFigures; // boxes of the waiting figures of the current page
    QHash<qsizetype, QList<Line>> codeLines; // by block index
    const double lineGap = bodyLineGap(pages);
    const Vocabulary vocabulary(pages);
    // The current paragraph's left edge after its first line, and its right edge.
    double margin = 0;
    double right = 0;
    int lineCount = 0;

    int lastPage = 0; // of the current block's last line

    std::function<void(const Line &)> addLine;
    // What waited for the paragraph comes after it.
    auto flushWaiting = [&] {
        QList<Waiting> held;
        held.swap(waiting);
        for (const Waiting &w : std::as_const(held)) {
            if (const Block *media = std::get_if<Block>(&w))
                blocks.append(*media);
            else
                addLine(*std::get<const Line *>(w));
        }
    };
    auto startBlock = [&](Block b) {
        flushWaiting();
        blocks.append(std::move(b));
    };
    addLine = [&](const Line &line) {
        const bool label = line.role == LineRole::FigureText;
        const bool heading = line.role == LineRole::Heading;
        const bool code = line.role == LineRole::Code;
        const auto bullet = bulletPattern().match(line.text);
        const bool listStart
            = !heading && !code && (bullet.hasMatch() || numberedPattern().match(line.text).hasMatch());
        const bool caption = !heading && !label && !code && captionPattern().match(line.text).hasMatch();
        Block *cur = blocks.isEmpty() || blocks.last().image || blocks.last().type == QLatin1String("footnote")
                             || blocks.last().type == QLatin1String("reference")
                         ? nullptr
                         : &blocks.last();
        bool startNew = cur == nullptr;
        if (cur) {
            const double gap = line.box.top() - cur->last.bottom();
            const double height = std::max(cur->last.height(), 1.0);
            const bool sameSize = std::abs(line.size - cur->size) < 1.0;
            // The sentence goes on past a page or column end, or past a figure set in its middle.
            const bool continues = sameSize && !endsSentence(cur->text) && startsLower(line.text);
            const bool samePage = line.page == lastPage;
            const bool newColumn = samePage && gap < -height && line.box.left() > cur->last.right() - height;
            const bool pastFigure = samePage && gap > 0
                && std::any_of(waitingFigures.cbegin(), waitingFigures.cend(), [&](const QRectF &f) {
                       return f.top() >= cur->last.bottom() - 1 && f.bottom() <= line.box.top() + 1;
                   });
            if (cur->type == QLatin1String("code")) {
                startNew = !code || (samePage && gap > 2.5 * height);
            } else if (code) {
                startNew = true;
            } else if (cur->type == QLatin1String("heading")) {
                startNew = !heading || !sameSize || !samePage || gap > height || gap < -height;
            } else if (heading || listStart || caption || !sameSize) {
                startNew = true;
            } else if (!samePage || newColumn || pastFigure) {
                startNew = !continues;
            } else {
                startNew = gap > (lineGap + 0.45) * height || gap < -height;
                // An indented first line, or a short last line that ends a sentence. After a
                // paragraph's first line (itself often indented) its next line stands to the right
                // of it only in a hanging indent (a reference), unless the sentence ended.
                if (!startNew && cur->type == QLatin1String("paragraph")) {
                    const double em = std::max(line.size, 1.0);
                    const bool indented = line.box.left() > margin + 0.8 * em && line.box.left() < margin + 5 * em
                                          && line.box.right() > right - 2 * em
                                          && (lineCount >= 2 || endsSentence(cur->text));
                    const bool shortLast
                        = lineCount >= 2 && cur->last.right() < right - 4 * em && endsSentence(cur->text);
                    startNew = indented || shortLast;
                }
                if (!startNew && cur->type == QLatin1String("list_item") && line.box.left() <= cur->markerX + 1.0)
                    startNew = true; // back at the bullet's column without a bullet: a new paragraph
            }
        }
        QString text = line.text;
        if (startNew) {
            Block b;
            b.type = heading ? u"heading"_qs
                     : code  ? u"code"_qs
                     : caption ? u"caption"_qs
                     : listStart ? u"list_item"_qs
                                 : u"paragraph"_qs;
            if (bullet.hasMatch() && listStart)
                text = bullet.captured(2);
            b.text = text;
            b.page = line.page;
            b.size = line.size;
            b.last = line.box;
            b.markerX = line.box.left();
            b.minorHeading = line.minorHeading;
            startBlock(std::move(b));
            margin = line.box.left();
            right = line.box.right();
            lineCount = 1;
            lastPage = line.page;
            if (code)
                codeLines[blocks.size() - 1] = {line};
            return;
        }
        if (code) {
            codeLines[blocks.size() - 1].append(line);
        } else {
            cur->text = joinLines(cur->text, text, vocabulary);
            const bool moved = line.page != lastPage || line.box.top() < cur->last.top();
            margin = lineCount == 1 || moved ? line.box.left() : std::min(margin, line.box.left());
            right = moved ? line.box.right() : std::max(right, line.box.right());
        }
        ++lineCount;
        cur->last = line.box;
        lastPage = line.page;
    };

    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QList<Line> &lines = pages[p];
        const QList<Figure> &onPage = figures[p];
        QList<Note> notes = notesOf(lines);
        waitingFigures.clear();
        qsizetype next = 0;
        auto place = [&](const Figure &f) {
            Block b;
            b.type = f.type;
            b.image = f.image;
            b.text = f.text;
            b.page = int(p) + 1;
            b.last = f.box;
            const bool open = !blocks.isEmpty() && isTextBlock(blocks.last());
            if (f.type == QLatin1String("equation") || !open) {
                startBlock(std::move(b));
            } else {
                waiting.append(std::move(b));
                waitingFigures.append(f.box);
            }
        };
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Line &line = lines[i];
            while (next < onPage.size() && onPage[next].box.top() <= line.box.top())
                place(onPage[next++]);
            // Formulas, table cells and notes are blocks of their own; a figure's labels are its text.
            if (line.role == LineRole::Equation || line.role == LineRole::TableText || line.role == LineRole::Footnote
                || line.role == LineRole::FigureText)
                continue;
            // A bibliography's lines make its entries.
            if (isReferenceRole(line.role)) {
                flushWaiting();
                addReferenceLine(blocks, line);
                continue;
            }
            addLine(line);
            for (Note &n : notes)
                if (n.anchor == int(i)) {
                    waiting.append(n.block);
                    n.anchor = -2;
                }
        }
        while (next < onPage.size())
            place(onPage[next++]);
        // Notes whose marker was not found follow the page's text.
        for (const Note &n : std::as_const(notes))
            if (n.anchor != -2)
                waiting.append(n.block);
    }
    flushWaiting();
    for (auto it = codeLines.cbegin(); it != codeLines.cend(); ++it)
        blocks[it.key()].text = codeText(it.value());
    return blocks;
}

void markTables(QList<Block> &blocks)
{
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].image || blocks[i].type == QLatin1String("equation"))
            continue;
        const bool before = i > 0 && blocks[i - 1].type == QLatin1String("caption") && isTableCaption(blocks[i - 1].text);
        const bool after = i + 1 < blocks.size() && blocks[i + 1].type == QLatin1String("caption")
                           && isTableCaption(blocks[i + 1].text);
        if (before || after)
            blocks[i].type = QStringLiteral("table");
    }
}

} // namespace velmo::server::conversion
