/*
 * Turns words in reading order into lines by one pass that compares each word with the one before
 * it and closes the line when the two no longer sit side by side. Each word feeds two strings: the
 * full text, and a plain one without raised marks in which wide gaps become tabs. Closing a line
 * settles what needs all of its words: median height, mean character width, dominant font and the
 * final tabs. The order of the input words decides the result, since nothing here sorts them.
 */
#include "conversion/line_assembly.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace velmo::server::conversion {

// Runs from the end because a replacement lengthens the text: the indexes still to be visited stay
// valid.
QString expandLigatures(QString text)
{
    // Indexed by the distance from U+FB00, so U+FB03 takes entry 3, "ffi".
    static const char *const letters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0xFB00 && c <= 0xFB06)
            text.replace(i, 1, QLatin1String(letters[c - 0xFB00]));
    }
    return text;
}

// Sorts its own copy, so the caller's list keeps its order. An even count gives the upper middle
// value: 1, 2, 3, 4 gives 3.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

namespace {

// The font, size and traits that most of the line's characters are set in.
void dominantFont(Line &line)
{
    QHash<QString, qsizetype> byFont;
    qsizetype bold = 0, italic = 0, monospace = 0, math = 0, all = 0;
    QList<double> sizes;
    for (const LineWord &w : std::as_const(line.words)) {
        const qsizetype n = w.text.size();
        byFont[w.fontName] += n;
        all += n;
        bold += w.traits.bold ? n : 0;
        italic += w.traits.italic ? n : 0;
        monospace += w.traits.monospace ? n : 0;
        math += w.traits.math ? n : 0;
        // One entry per character makes the median follow the text's length, not the number of
        // words.
        for (qsizetype i = 0; i < n; ++i)
            sizes.append(w.fontSize);
    }
    qsizetype best = -1;
    for (auto it = byFont.cbegin(); it != byFont.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            line.fontName = it.key();
        }
    line.fontSize = median(sizes);
    // A trait needs a strict majority: 10 bold characters of 20 do not make the line bold.
    line.traits = FontTraits{2 * bold > all, 2 * italic > all, 2 * monospace > all, 2 * math > all};
}

} // namespace

QList<Line> pageLines(const QList<PdfWord> &words, int pageNumber)
{
    QList<Line> lines;
    Line current;
    QList<double> heights;
    QRectF previous;
    QRectF lastWord; // the last word of the line that is not a raised mark
    double inkWidth = 0;
    qsizetype inkChars = 0;
    bool previousSpace = false;
    // The spaces put into `plain` between words, with their widths (see flush).
    QList<std::pair<qsizetype, double>> spaces;
    auto flush = [&] {
        if (!current.text.trimmed().isEmpty()) {
            current.size = median(heights);
            current.charWidth = inkChars > 0 ? inkWidth / double(inkChars) : 0;
            current.text = current.text.simplified();
            dominantFont(current);
            // A space far wider than the line's usual one parts names set side by side too, where
            // the font's boxes are so tall that a gap of one and a half heights is never reached.
            QList<double> widths;
            for (const auto &[at, width] : std::as_const(spaces))
                widths.append(width);
            // With size 10, character width 5 and spaces of 3, 3 and 12, the usual space is 3; 12
            // exceeds both 9 and 7.5 and becomes a tab. The floor of a tenth of the size keeps
            // tiny gaps from making an ordinary space look wide.
            const double usual = std::max(median(widths), 0.1 * current.size);
            for (const auto &[at, width] : std::as_const(spaces))
                if (width > 3 * usual && width > 1.5 * current.charWidth)
                    current.plain[at] = u'\t';
            static const QRegularExpression tabs(QStringLiteral(" *\t[ \t]*"));
            static const QRegularExpression spaces(QStringLiteral(" {2,}"));
            // Must follow the loop above, whose stored positions hold only until runs of blanks
            // are collapsed.
            current.plain
                = current.plain.replace(tabs, QStringLiteral("\t")).replace(spaces, QStringLiteral(" ")).trimmed();
            lines.append(current);
        }
        current = Line{};
        current.page = pageNumber;
        heights.clear();
        spaces.clear();
        inkWidth = 0;
        inkChars = 0;
    };
    current.page = pageNumber;
    for (const PdfWord &word : words) {
        const QRectF box = word.box;
        const QString text = expandLigatures(word.text);
        if (text.isEmpty())
            continue;
        if (!current.text.isEmpty()) {
            const double overlap = std::min(box.bottom(), previous.bottom()) - std::max(box.top(), previous.top());
            // For boxes 10 high, the overlap must exceed 5 and the gap stay below 40; a step back
            // to the left of more than a point also ends the line.
            const bool sameLine = overlap > 0.5 * std::min(box.height(), previous.height())
                                  && box.left() >= previous.left() - 1.0
                                  && box.left() - previous.right() < 4 * std::max(box.height(), 1.0);
            if (!sameLine)
                flush();
        }
        if (!current.text.isEmpty())
            current.text += previousSpace || box.left() - previous.right() > 0.15 * box.height() ? u" "_qs : QString();
        current.text += text;
        inkWidth += box.width();
        inkChars += text.size();
        // A mark is smaller than the word before it and stands higher, and is no word (a word
        // after a taller one, "An R Package" with a large R, stays).
        static const QRegularExpression aWord(QStringLiteral("\\p{L}{3}"));
        // Compared with the last full word, not the previous box, so a second mark in a row is
        // still recognised. After a word 10 high with its bottom at 100, a mark is under 8 high
        // and ends above 98.5.
        const bool raised = !current.plain.isEmpty() && box.height() < 0.8 * lastWord.height()
            && box.bottom() < lastWord.bottom() - 0.15 * lastWord.height() && !text.contains(aWord);
        if (!current.plain.isEmpty()) {
            const double gap = box.left() - previous.right();
            if (gap > 1.5 * std::max(box.height(), previous.height())) {
                current.plain += u'\t';
            } else if (!raised && (previousSpace || gap > 0.15 * box.height())) {
                // The size before the append is the index of the space itself, which closing the
                // line may overwrite with a tab.
                spaces.append({current.plain.size(), gap});
                current.plain += u' ';
            } else if (raised) {
                // The mark's text is dropped but a space stands in for it, unrecorded, so it
                // neither affects the usual width nor turns into a tab.
                current.plain += u' ';
            }
        }
        if (!raised) {
            current.plain += text;
            lastWord = box;
        }
        if (current.words.isEmpty()) {
            current.baseline = word.baseline;
            current.rotation = word.rotation;
        }
        const FontTraits flags{word.boldFlag, word.italicFlag, word.fixedWidth, false};
        current.words.append(LineWord{text, box, word.fontName, word.fontSize, word.baseline, fontTraitsOf(word.fontName, flags)});
        current.box = current.box.isNull() ? box : current.box.united(box);
        heights.append(box.height());
        // Raised marks count here too: the next gap is measured from the mark's right edge.
        previous = box;
        previousSpace = word.spaceAfter;
    }
    flush();
    return lines;
}

} // namespace velmo::server::conversion
