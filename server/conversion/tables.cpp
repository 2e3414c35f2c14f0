#include "conversion/tables.h"

#include "conversion/text_patterns.h"

#include <algorithm>

namespace velmo::server::conversion {

void markTableText(QList<QList<Line>> &pages, QList<QList<Figure>> &figures)
{
    for (qsizetype p = 0; p < pages.size() && p < figures.size(); ++p) {
        QList<Line> &lines = pages[p];
        for (Figure &f : figures[p]) {
            if (f.type != QLatin1String("figure"))
                continue;
            // The caption stands within a few lines of the region, across the same column.
            const bool captioned = std::any_of(lines.cbegin(), lines.cend(), [&](const Line &l) {
                if (l.role != LineRole::Text || !captionPattern().match(l.text).hasMatch() || !isTableCaption(l.text))
                    return false;
                const double reach = 3 * std::max(l.box.height(), 4.0);
                const bool across = l.box.left() < f.box.right() && l.box.right() > f.box.left();
                const bool above = l.box.bottom() <= f.box.top() + 1 && f.box.top() - l.box.bottom() < reach;
                const bool below = l.box.top() >= f.box.bottom() - 1 && l.box.top() - f.box.bottom() < reach;
                return across && (above || below);
            });
            if (!captioned)
                continue;
            f.type = QStringLiteral("table");
            for (Line &l : lines)
                if ((l.role == LineRole::FigureText || l.role == LineRole::Text) && f.box.contains(l.box.center())) {
                    l.role = LineRole::TableText;
                    f.text += (f.text.isEmpty() ? QString() : u" "_qs) + l.text;
                }
        }
    }
}

} // namespace velmo::server::conversion
