#include "conversion/contents.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmo::server::conversion {

bool isLeaderLine(const QString &text)
{
    // Three dots or more, spaced or not, then a page number (arabic or roman) or nothing (the
    // number set apart as a word of its own line).
    static const QRegularExpression leader(
        QStringLiteral("(\\.\\s?){3,}\\s*(\\d{1,4}|[ivxlc]{1,6})?\\s*$|\\x{2026}\\s*\\d{1,4}\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return leader.match(text).hasMatch();
}

namespace {

// A line of a contents: an entry with its leader or page number, a column of page numbers. A line of running text beside a contents (where lines of two columns were read as one)
// is none of these.
bool isEntryLike(const QString &text)
{
    static const QRegularExpression numbered(QStringLiteral("(^|\\s)(\\d{1,4}|[ivxlc]{1,6})\\s*$"));
    static const QRegularExpression noLetters(QStringLiteral("^[\\d\\s.\\x{2026}]*$"));
    return isLeaderLine(text) || numbered.match(text).hasMatch() || noLetters.match(text).hasMatch();
}

} // namespace

void removeContents(QList<QList<Line>> &pages)
{
    for (QList<Line> &lines : pages) {
        // The entries of each column of the contents apart: a contents set in two columns beside
        // the body's start leaves the body in the other column alone.
        struct Span
        {
            QRectF box;
            int leaders = 0;
        };
        QList<Span> spans;
        int leaders = 0;
        for (const Line &l : std::as_const(lines)) {
            if (l.role == LineRole::FigureText || !isLeaderLine(l.text))
                continue;
            ++leaders;
            auto same = std::find_if(spans.begin(), spans.end(), [&](const Span &s) {
                const double overlap = std::min(s.box.right(), l.box.right()) - std::max(s.box.left(), l.box.left());
                return overlap > 0.5 * std::min(s.box.width(), l.box.width());
            });
            if (same == spans.end())
                spans.append(Span{l.box, 1});
            else
                *same = Span{same->box.united(l.box), same->leaders + 1};
        }
        if (leaders < 3)
            continue;
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                        [&](const Line &l) {
                            const QPointF centre = l.box.center();
                            return l.role != LineRole::FigureText && isEntryLike(l.text)
                                && std::any_of(spans.cbegin(), spans.cend(), [&](const Span &s) {
                                       return s.box.adjusted(-1, -0.5, 1, 0.5).contains(centre);
                                   });
                        }),
            lines.end());
    }
}

} // namespace velmo::server::conversion
