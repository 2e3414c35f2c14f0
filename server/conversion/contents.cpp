#include "conversion/contents.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmo::server::conversion {

bool isLeaderLine(const QString &text)
{
    // A row of dots (four spaced, or six close: not an ellipsis), then a page number (arabic or
    // roman) or nothing (the number set apart as a word of its own line).
    static const QRegularExpression leader(
        QStringLiteral("((\\.\\s){4,}\\.?|\\.{6,})\\s*(\\d{1,4}|[ivxlc]{1,6})?\\s*$|\\x{2026}\\s*\\d{1,4}\\s*$"),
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
    static const QRegularExpression numbered(QStringLiteral("^\\s*(\\d{1,2}(\\.\\d{1,2}){0,3}|[A-Z])\\.?\\s+\\S"));
    for (QList<Line> &lines : pages) {
        removeEntriesUnderTitle(lines);
        // The span the leaders cover down the page, and where their lines start.
        double top = 0, bottom = 0;
        QList<double> starts;
        for (const Line &l : std::as_const(lines)) {
            if (l.role == LineRole::FigureText || !isLeaderLine(l.text))
                continue;
            top = starts.isEmpty() ? l.box.top() : std::min(top, l.box.top());
            bottom = starts.isEmpty() ? l.box.bottom() : std::max(bottom, l.box.bottom());
            starts.append(l.box.left());
        }
        if (starts.size() < 3)
            continue;
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                        [&](const Line &l) {
                            const double y = l.box.center().y();
                            if (l.role == LineRole::FigureText || y < top - 0.5 || y > bottom + 0.5)
                                return false;
                            // Across the whole page: an entry may have been read together with
                            // its neighbour in the other column of the contents. An entry whose
                            // page number was read apart starts where entries with leaders do.
                            const bool aligned = std::any_of(starts.cbegin(), starts.cend(),
                                [&](double x) { return std::abs(x - l.box.left()) < 3; });
                            return isEntryLike(l.text) || (aligned && numbered.match(l.text).hasMatch());
                        }),
            lines.end());
    }
}

} // namespace velmo::server::conversion
