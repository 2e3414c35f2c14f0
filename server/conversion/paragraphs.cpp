#include "conversion/paragraphs.h"

#include "conversion/references.h"
#include "conversion/text_patterns.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmo::server::conversion {

QList<Block> assembleBlocks(const QList<QList<Line>> &pages, const QList<QList<Figure>> &figures)
{
    QList<Block> blocks;
    auto endsSentence = [](const QString &t) {
        return !t.isEmpty() && QStringLiteral(".!?:;").contains(t.back());
    };
    auto addLine = [&](const Line &line) {
        const bool label = line.role == LineRole::FigureText;
        const bool heading = line.role == LineRole::Heading;
        const auto bullet = bulletPattern().match(line.text);
        const bool listStart = !heading && (bullet.hasMatch() || numberedPattern().match(line.text).hasMatch());
        const bool caption = !heading && !label && captionPattern().match(line.text).hasMatch();
        Block *cur = blocks.isEmpty() || blocks.last().image || blocks.last().type == QLatin1String("reference")
            ? nullptr
            : &blocks.last();
        bool startNew = cur == nullptr;
        if (cur) {
            const double gap = line.box.top() - cur->last.bottom();
            const double height = std::max(cur->last.height(), 1.0);
            const bool sameSize = std::abs(line.size - cur->size) < 1.0;
            if (cur->type == QLatin1String("heading")) {
                startNew = !heading || !sameSize || line.page != cur->page || gap > height || gap < -height;
            } else if (heading || listStart || caption || !sameSize) {
                startNew = true;
            } else if (line.page != cur->page) {
                // A paragraph carried over to the next page continues in lower case.
                startNew = endsSentence(cur->text) || line.text.isEmpty() || !line.text.front().isLower();
            } else {
                startNew = gap > 0.6 * height || gap < -height;
                if (!startNew && cur->type == QLatin1String("list_item") && line.box.left() <= cur->markerX + 1.0)
                    startNew = true; // back at the bullet's column without a bullet: a new paragraph
            }
        }
        QString text = line.text;
        if (startNew) {
            Block b;
            b.type = heading ? u"heading"_qs : caption ? u"caption"_qs : listStart ? u"list_item"_qs : u"paragraph"_qs;
            if (bullet.hasMatch() && listStart)
                text = bullet.captured(2);
            b.text = text;
            b.page = line.page;
            b.size = line.size;
            b.last = line.box;
            b.markerX = line.box.left();
            blocks.append(b);
            return;
        }
        if (cur->text.endsWith(u'-') && cur->text.size() > 1 && cur->text.at(cur->text.size() - 2).isLetter()
            && !text.isEmpty() && text.front().isLower()) {
            cur->text.chop(1); // a word hyphenated at the line end
            cur->text += text;
        } else {
            cur->text += u' ' + text;
        }
        cur->last = line.box;
    };

    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QList<Figure> &onPage = figures[p];
        qsizetype next = 0;
        auto emitFigure = [&](const Figure &f) {
            Block b;
            b.type = QStringLiteral("figure");
            b.image = f.image;
            b.page = int(p) + 1;
            blocks.append(b);
        };
        for (const Line &line : std::as_const(pages[p])) {
            while (next < onPage.size() && onPage[next].box.top() <= line.box.top())
                emitFigure(onPage[next++]);
            if (isReferenceRole(line.role))
                addReferenceLine(blocks, line);
            else
                addLine(line);
        }
        while (next < onPage.size())
            emitFigure(onPage[next++]);
    }
    return blocks;
}

void markTables(QList<Block> &blocks)
{
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].image)
            continue;
        const bool before = i > 0 && blocks[i - 1].type == QLatin1String("caption") && isTableCaption(blocks[i - 1].text);
        const bool after = i + 1 < blocks.size() && blocks[i + 1].type == QLatin1String("caption")
                           && isTableCaption(blocks[i + 1].text);
        if (before || after)
            blocks[i].type = QStringLiteral("table");
    }
}

} // namespace velmo::server::conversion
