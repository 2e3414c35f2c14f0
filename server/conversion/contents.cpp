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

namespace {

bool isContentsTitle(const QString &text)
{
    static const QRegularExpression title(QStringLiteral("^\\s*(table of )?(contents|sum\\x{00E1}rio|\\x{00CD}ndice|"
                                                         "inhalt|inhaltsverzeichnis|table des mati\\x{00E8}res|sommaire|"
                                                         "obsah|indice)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return title.match(text).hasMatch();
}

// A contents without leaders: under its title, entries that end in their page number.
void removeEntriesUnderTitle(QList<Line> &lines)
{
    static const QRegularExpression entry(QStringLiteral("\\p{L}.*\\s(\\d{1,4}|[ivxlc]{1,6})$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isContentsTitle(lines[i].text))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && lines[end].page == lines[i].page && entry.match(lines[end].text).hasMatch())
            ++end;
        if (end - i - 1 >= 2)
            lines.erase(lines.begin() + i + 1, lines.begin() + end);
    }
}

} // namespace

void removeContents(QList<QList<Line>> &pages)
{
    for (QList<Line> &lines : pages) {
        removeEntriesUnderTitle(lines);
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
                            // Across the whole page: an entry may have been read together with
                            // its neighbour in the other column of the contents.
                            return l.role != LineRole::FigureText && isEntryLike(l.text)
                                && std::any_of(spans.cbegin(), spans.cend(), [&](const Span &s) {
                                       return centre.y() >= s.box.top() - 0.5 && centre.y() <= s.box.bottom() + 0.5;
                                   });
                        }),
            lines.end());
    }
}

} // namespace velmo::server::conversion
