#include "conversion/code.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmo::server::conversion {

namespace {

// An address set in a fixed-width font (a URL, a DOI, an e-mail address, or the rest of a URL
// broken at the line's end) belongs to the sentence around it, not to code.
bool isAddress(const QString &word)
{
    static const QRegularExpression address(QStringLiteral(
        "^(?:<?(?:https?|ftp)://\\S+|www\\.\\S+|(?:doi:)?10\\.\\d{4,9}/\\S+|[\\w.+-]+@[\\w-]+(?:\\.[\\w-]+)+"
        "|[\\w.~%-]+(?:/[\\w.~%#?=&-]*)+)[.,;:)>]*$"));
    return address.match(word).hasMatch();
}

} // namespace

bool isCodeLine(const Line &line, double bodySize)
{
    // A sentence that names a function or an address in a fixed-width font is prose.
    qsizetype fixed = 0, all = 0;
    for (const LineWord &w : line.words) {
        all += w.text.size();
        fixed += w.traits.monospace && !isAddress(w.text) ? w.text.size() : 0;
    }
    return line.rotation == 0 && all > 0 && fixed >= 0.6 * double(all) && line.size < 1.3 * std::max(bodySize, 1.0);
}

void markCode(QList<QList<Line>> &pages, double bodySize)
{
    for (QList<Line> &lines : pages)
        for (Line &line : lines)
            if ((line.role == LineRole::Text || line.role == LineRole::Heading) && isCodeLine(line, bodySize))
                line.role = LineRole::Code;
}

QString codeText(const QList<Line> &lines)
{
    if (lines.isEmpty())
        return {};
    // One character's advance: in a fixed-width font every word box is that times its length.
    QList<double> widths;
    double margin = lines.first().box.left();
    for (const Line &l : lines) {
        margin = std::min(margin, l.box.left());
        for (const LineWord &w : l.words)
            if (w.traits.monospace && !w.text.isEmpty())
                widths.append(w.box.width() / double(w.text.size()));
    }
    const double advance = std::max(median(widths), 0.5);
    auto spacesFor = [&](double distance) { return int(std::lround(std::max(distance, 0.0) / advance)); };
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        // A blank line of the listing keeps its place.
        if (i > 0 && lines[i - 1].page == l.page && l.box.top() - lines[i - 1].box.bottom() > 0.8 * l.box.height())
            out.append(QString());
        QString text(spacesFor(l.box.left() - margin), u' ');
        for (qsizetype k = 0; k < l.words.size(); ++k) {
            const LineWord &w = l.words[k];
            if (k > 0) {
                const double gap = w.box.left() - l.words[k - 1].box.right();
                text += QString(gap > 0.3 * advance ? std::max(1, spacesFor(gap)) : 0, u' ');
            }
            text += w.text;
        }
        out.append(text);
    }
    return out.join(u'\n');
}

} // namespace velmo::server::conversion
