#include "conversion/pdf_converter.h"

#include "storage/disk_files.h"
#include "conversion/pdf_page_reader.h"
#include "storage/storage.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent>

#include <png.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <utility>

namespace velmo::server {

namespace {

struct Line
{
    QString text;
    QRectF box;
    double size = 0; // font size estimate: the height of the line's word boxes, in points
    int page = 0;    // from 1
    // The text without raised marks (footnote and affiliation marks), with a tab where the words
    // stand far apart (names set side by side): what author lines are read from.
    QString plain;
    // The mean width of its characters, spaces aside: the same on every line of a fixed-width font.
    double charWidth = 0;
};

struct Figure
{
    QRectF box; // points
    int page = 0;
    QString image;
};

struct Block
{
    QString type;
    QString text;
    std::optional<QString> image;
    int page = 0;
    double size = 0;
    QRectF last;      // the block's last line
    double markerX = 0; // left edge of a list item's first line
};

const QRegularExpression &bulletPattern()
{
    // A bullet symbol, then the item's text.
    static const QRegularExpression re(QStringLiteral("^\\s*([\\x{2022}\\x{25CF}\\x{25E6}\\x{25AA}\\x{25A0}\\x{2023}"
                                                      "\\x{2043}\\x{00B7}\\x{2013}\\x{2014}*\\-])\\s+(\\S.*)$"));
    return re;
}

const QRegularExpression &numberedPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\(?(\\d{1,2}|[a-z]|[ivx]{1,4})[.)])\\s+\\S"));
    return re;
}

const QRegularExpression &captionPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(Figure|Fig\\.|Table|Tabela|Figura|Quadro|Gr\\x{00E1}fico|"
                                                      "Chart|Scheme|Esquema)\\s*\\d+"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool isTableCaption(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(Table|Tabela|Quadro)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

// Typographic ligatures (U+FB00..U+FB06: ff, fi, fl, ffi, ffl, long st, st) become their letters, so
// that the text can be searched, selected and translated as words.
QString expandLigatures(QString text)
{
    static const char *const letters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0xFB00 && c <= 0xFB06)
            text.replace(i, 1, QLatin1String(letters[c - 0xFB00]));
    }
    return text;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Words in poppler's reading order, gathered into visual lines.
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
            // A space far wider than the line's usual one parts names set side by side too, where
            // the font's boxes are so tall that a gap of one and a half heights is never reached.
            QList<double> widths;
            for (const auto &[at, width] : std::as_const(spaces))
                widths.append(width);
            const double usual = std::max(median(widths), 0.1 * current.size);
            for (const auto &[at, width] : std::as_const(spaces))
                if (width > 3 * usual && width > 1.5 * current.charWidth)
                    current.plain[at] = u'\t';
            static const QRegularExpression tabs(QStringLiteral(" *\t[ \t]*"));
            static const QRegularExpression spaces(QStringLiteral(" {2,}"));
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
        const bool raised = !current.plain.isEmpty() && box.height() < 0.8 * lastWord.height()
            && box.bottom() < lastWord.bottom() - 0.15 * lastWord.height() && !text.contains(aWord);
        if (!current.plain.isEmpty()) {
            const double gap = box.left() - previous.right();
            if (gap > 1.5 * std::max(box.height(), previous.height())) {
                current.plain += u'\t';
            } else if (!raised && (previousSpace || gap > 0.15 * box.height())) {
                spaces.append({current.plain.size(), gap});
                current.plain += u' ';
            } else if (raised) {
                current.plain += u' ';
            }
        }
        if (!raised) {
            current.plain += text;
            lastWord = box;
        }
        current.box = current.box.isNull() ? box : current.box.united(box);
        heights.append(box.height());
        previous = box;
        previousSpace = word.spaceAfter;
    }
    flush();
    return lines;
}

QString normalisedRepeat(const QString &text)
{
    QString s = text.toLower();
    s.remove(QRegularExpression(QStringLiteral("\\d+")));
    return s.simplified();
}

// "2.1", "3.", "A." at the start of a section heading.
const QRegularExpression &sectionNumberPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2}(\\.\\d{1,2}){0,3}\\.?|[A-Z]\\.(\\d{1,2}\\.?)*)\\s+\\S"));
    return re;
}

// Whether a line's text reads like a heading: short, made of words (not numbers, formulas or
// axis labels), starting with a capital or a section number, not a line cut in mid-sentence.
bool looksLikeHeading(const QString &text, bool anyCase)
{
    const QString t = text.trimmed();
    if (t.size() > 160 || t.count(u' ') >= 20)
        return false;
    qsizetype letters = 0;
    qsizetype others = 0;
    for (QChar c : t) {
        if (c.isLetter())
            ++letters;
        else if (!c.isSpace())
            ++others;
    }
    if (letters < 3 || letters < 2 * others)
        return false;
    const auto numbered = sectionNumberPattern().match(t);
    // The first letter or digit (a section number in a font without a character map reads as a
    // symbol that says nothing).
    const auto first = std::find_if(t.cbegin(), t.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    if (!numbered.hasMatch() && (first == t.cend() || (first->isLower() && !anyCase)))
        return false;
    return !QStringLiteral(",;-").contains(t.back());
}

// Running text and captions: never cut out as part of a figure.
bool isProse(const Line &line)
{
    return line.text.count(u' ') >= 5 || captionPattern().match(line.text).hasMatch();
}

bool isPageNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(page\\s+|p\\x{00E1}gina\\s+|p\\.\\s*)?\\d{1,4}(\\s*(/|of|de)\\s*\\d{1,4})?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(text.trimmed()).hasMatch();
}

// The resolution at which pages are looked at for figures; the thresholds below are in its pixels.
constexpr double detectionDpi = 24.0;

// A page as figure detection sees it: grey levels at the detection resolution, ink below 225,
// without its text (detection masks the text's boxes anyway). Made from the reading of the page's
// words, without rendering it.
QImage detectionImage(const PdfPageReader &reader)
{
    return reader.inkOfLastPage(detectionDpi);
}

// Regions of the page with ink outside the text: figures drawn or embedded as images. `image` is
// the page at the detection resolution (detectionImage). A region never holds running text
// (`proseBoxes`: lines of several words, captions): such text is split off the region, whose rest
// is kept when it is still tall enough, so that paragraphs and captions stay text, not picture.
QList<QRectF> detectFigures(const QImage &image, const QList<QRectF> &textBoxes, const QList<QRectF> &proseBoxes)
{
    constexpr double scale = detectionDpi / 72.0;
    if (image.isNull())
        return {};
    const int w = image.width();
    const int h = image.height();
    std::vector<uint8_t> text(size_t(w) * size_t(h), 0);
    auto pixels = [&](const QRectF &r) {
        return QRect(QPoint(std::max(0, int(std::floor(r.left() * scale)) - 1),
                         std::max(0, int(std::floor(r.top() * scale)) - 1)),
            QPoint(std::min(w - 1, int(std::ceil(r.right() * scale)) + 1),
                std::min(h - 1, int(std::ceil(r.bottom() * scale)) + 1)));
    };
    for (const QRectF &r : textBoxes) {
        const QRect px = pixels(r);
        for (int y = px.top(); y <= px.bottom(); ++y)
            std::fill(text.begin() + qsizetype(y) * w + px.left(), text.begin() + qsizetype(y) * w + px.right() + 1, 1);
    }
    const uchar *const grey = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    auto ink = [&](int x, int y) {
        return grey[y * stride + x] < 225 && !text[size_t(y) * size_t(w) + size_t(x)];
    };

    // Bands of rows with ink between rows `from` and `to`, looking at columns [x0, x1] only and
    // skipping rows in `blocked`; each band becomes the box of its ink when it is large enough.
    auto regions = [&](int from, int to, int x0, int x1, const std::vector<uint8_t> &blocked) {
        std::vector<int> rowInk(size_t(h), 0);
        for (int y = from; y <= to; ++y)
            if (!blocked[size_t(y)])
                for (int x = x0; x <= x1; ++x)
                    rowInk[size_t(y)] += ink(x, y) ? 1 : 0;
        QList<QRect> found;
        int y = from;
        while (y <= to) {
            if (rowInk[size_t(y)] < 2) {
                ++y;
                continue;
            }
            const int start = y;
            int end = y;
            int gap = 0;
            for (int yy = y + 1; yy <= to; ++yy) {
                if (rowInk[size_t(yy)] >= 2) {
                    end = yy;
                    gap = 0;
                } else if (++gap > 2) {
                    break;
                }
            }
            y = end + 1;
            if (end - start + 1 < 24) // 72 points
                continue;
            int xmin = w;
            int xmax = -1;
            int count = 0;
            for (int yy = start; yy <= end; ++yy) {
                if (blocked[size_t(yy)])
                    continue;
                for (int x = x0; x <= x1; ++x) {
                    if (ink(x, yy)) {
                        xmin = std::min(xmin, x);
                        xmax = std::max(xmax, x);
                        ++count;
                    }
                }
            }
            if (xmax - xmin + 1 >= 24 && count >= 40)
                found.append(QRect(QPoint(xmin, start), QPoint(xmax, end)));
        }
        return found;
    };
    auto toPoints = [&](const QRect &r) {
        return QRectF((r.left() - 1) / scale, (r.top() - 1) / scale, (r.width() + 2) / scale, (r.height() + 2) / scale);
    };
    auto proseInside = [&](const QRectF &box) {
        QList<QRectF> inside;
        for (const QRectF &p : proseBoxes)
            if (box.contains(p.center()))
                inside.append(p);
        return inside;
    };

    QList<QRectF> figures;
    const std::vector<uint8_t> none(size_t(h), 0);
    for (const QRect &region : regions(0, h - 1, 0, w - 1, none)) {
        const QList<QRectF> prose = proseInside(toPoints(region));
        if (prose.isEmpty()) {
            figures.append(toPoints(region));
            continue;
        }
        std::vector<uint8_t> blocked(size_t(h), 0);
        for (const QRectF &p : prose) {
            const QRect px = pixels(p);
            std::fill(blocked.begin() + px.top(), blocked.begin() + px.bottom() + 1, 1);
        }
        for (const QRect &part : regions(region.top(), region.bottom(), region.left(), region.right(), blocked))
            if (proseInside(toPoints(part)).isEmpty())
                figures.append(toPoints(part));
    }
    return figures;
}

// Whether the page has room for a figure: a text-free area of at least 72 x 72 points inside the
// area its text covers, or little text at all. Pages without one are not rendered for detection.
bool mayHoldFigure(const QList<QRectF> &boxes)
{
    if (boxes.size() < 10)
        return true;
    QRectF area;
    for (const QRectF &b : boxes)
        area = area.isNull() ? b : area.united(b);
    constexpr double cell = 12.0;
    constexpr int need = 6; // cells of 12 points: 72 points, the smallest figure looked for
    const int cols = std::max(1, int(std::ceil(area.width() / cell)));
    const int rows = std::max(1, int(std::ceil(area.height() / cell)));
    std::vector<uint8_t> used(size_t(cols) * size_t(rows), 0);
    for (const QRectF &b : boxes) {
        const int c0 = std::clamp(int((b.left() - area.left()) / cell), 0, cols - 1);
        const int c1 = std::clamp(int((b.right() - area.left()) / cell), 0, cols - 1);
        const int r0 = std::clamp(int((b.top() - area.top()) / cell), 0, rows - 1);
        const int r1 = std::clamp(int((b.bottom() - area.top()) / cell), 0, rows - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                used[size_t(r) * size_t(cols) + size_t(c)] = 1;
    }
    std::vector<int> freeAbove(size_t(cols), 0); // free cells ending at this row, per column
    for (int r = 0; r < rows; ++r) {
        int run = 0;
        for (int c = 0; c < cols; ++c) {
            freeAbove[size_t(c)] = used[size_t(r) * size_t(cols) + size_t(c)] ? 0 : freeAbove[size_t(c)] + 1;
            run = freeAbove[size_t(c)] >= need ? run + 1 : 0;
            if (run >= need)
                return true;
        }
    }
    return false;
}

QByteArray encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return bytes;
}

// PNG for rendered figures, written with libpng directly: Qt's writer tries every row filter at a
// high compression level, which costs more than rendering the figure. One cheap filter and fast
// deflate keep flat charts small and photographs lossless at a fraction of the time.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushPngBytes(png_structp) {}

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888); // pages are opaque: no alpha
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // libpng reports errors by longjmp: nothing with a destructor is created between here and the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendPngBytes, flushPngBytes);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// ---- bibliographic record ----

bool plausibleTitle(const QString &title)
{
    const QString t = title.trimmed();
    static const QRegularExpression junk(QStringLiteral("(^microsoft word|\\.(docx?|pdf|tex|dvi|indd)$|^untitled$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return t.size() >= 4 && !junk.match(t).hasMatch();
}

Json personName(const QString &raw)
{
    QString name = raw.simplified();
    name.remove(QRegularExpression(QStringLiteral("[\\d*\\x{2020}\\x{2021}\\x{00B9}\\x{00B2}\\x{00B3}]+$")));
    name = name.trimmed();
    Json author = Json::object();
    if (name.isEmpty())
        return author;
    if (name.contains(u',')) {
        const QStringList parts = name.split(u',');
        author["family"] = json::toStd(parts[0].trimmed());
        if (!parts[1].trimmed().isEmpty())
            author["given"] = json::toStd(parts[1].trimmed());
        return author;
    }
    const qsizetype space = name.lastIndexOf(u' ');
    if (space < 0) {
        author["family"] = json::toStd(name);
        return author;
    }
    author["family"] = json::toStd(name.mid(space + 1));
    author["given"] = json::toStd(name.left(space));
    return author;
}

bool looksLikeNames(const QStringList &names)
{
    if (names.isEmpty() || names.size() > 30)
        return false;
    static const QRegularExpression word(QStringLiteral("^[\\p{Lu}][\\p{L}'\\-.]*$"));
    static const QRegularExpression lower(QStringLiteral("^(da|de|do|dos|das|van|von|der|den|la|le|di|del|y)$"));
    for (const QString &name : names) {
        QString n = name;
        n.remove(QRegularExpression(QStringLiteral("[\\d*\\x{2020}\\x{2021}\\x{00B9}\\x{00B2}\\x{00B3}]+$")));
        const QStringList words = n.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2 || words.size() > 5)
            return false;
        for (const QString &wd : words)
            if (!word.match(wd).hasMatch() && !lower.match(wd).hasMatch())
                return false;
    }
    return true;
}

struct Biblio
{
    Json csl = Json::object();
    std::optional<QString> title;
    std::optional<QString> journal;
    std::optional<QString> publisher;
};

// Words of affiliations, which can look like names ("ETH Zurich", "GKX Associates Inc.").
bool isAffiliation(const QString &text)
{
    static const QRegularExpression words(QStringLiteral(
        "\\b(Universit\\w*|Univ\\.?|Institut\\w*|Inc\\.?|Ltd\\.?|GmbH|Corp\\w*|Associates|Department|Dept\\.?|"
        "School|College|Laborat\\w*|Cent(er|re|ro)|Project|Faculd\\w*|Facult\\w*|Escola|Instituto|Research|"
        "Hospital|Foundation|Company|Group|Street|Road|Box|USA|ETH)\\b"));
    return words.match(text).hasMatch();
}

// The names of a line of authors: separated by commas, semicolons, "and" (in several languages)
// or wide gaps, without e-mail addresses and marks; empty when the line is not only names.
QStringList namesOfLine(QString text)
{
    static const QRegularExpression email(QStringLiteral("\\S+@\\S+"));
    static const QRegularExpression joiners(
        QStringLiteral("\\s+(and|e|&|und|y|et)\\s+"), QRegularExpression::CaseInsensitiveOption);
    text.remove(email);
    text.replace(joiners, QStringLiteral(","));
    QStringList names;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[,;\\t]")), Qt::SkipEmptyParts)) {
        QString n = part.simplified();
        n.remove(QRegularExpression(QStringLiteral("^(by|por|von)\\s+"), QRegularExpression::CaseInsensitiveOption));
        // A mark left at the end ("Lima*", "Souza2") and a mark letter on its own go.
        n.remove(QRegularExpression(QStringLiteral("[\\d*\\x{2020}\\x{2021}\\x{00B9}\\x{00B2}\\x{00B3}]+$")));
        if (n.isEmpty() || (n.size() == 1 && n.front().isLower()))
            continue;
        if (isAffiliation(n))
            return {};
        // NAMES IN CAPITALS read as names.
        if (n == n.toUpper() && n.contains(QRegularExpression(QStringLiteral("\\p{Lu}{3}")))) {
            QStringList words = n.toLower().split(u' ', Qt::SkipEmptyParts);
            for (QString &w : words)
                w[0] = w[0].toUpper();
            n = words.join(u' ');
        }
        names.append(n);
    }
    return looksLikeNames(names) ? names : QStringList();
}

// The lines of names under the title (several lines when names are set in rows).
QStringList namesUnderTitle(const QList<Line> &firstPage, qsizetype after)
{
    QStringList names;
    for (qsizetype i = after + 1; i < firstPage.size() && i <= after + 6; ++i) {
        const QStringList line = namesOfLine(firstPage[i].plain);
        if (line.isEmpty()) {
            if (!names.isEmpty() || i > after + 3)
                break;
            continue;
        }
        names += line;
    }
    return names;
}

Biblio gatherBiblio(const Poppler::Document &doc, const QList<Block> &blocks, const QString &firstPagesText,
    const QList<Line> &firstPage)
{
    Biblio b;
    // Title: the document's metadata when it is plausible, else the first heading of page 1, else
    // the first line of page 1 that stands over a line of names.
    QString title = doc.info(QStringLiteral("Title")).simplified();
    qsizetype titleBlock = -1;
    // A section's heading ("Introduction", "1 Motivation") is no title.
    static const QRegularExpression sectionWord(
        QStringLiteral("^(abstract|introduction|resumo|resumen|r\\x{00E9}sum\\x{00E9}|zusammenfassung|einleitung|"
                       "introdu\\x{00E7}\\x{00E3}o|introducci\\x{00F3}n|contents|inhaltsverzeichnis)$"),
        QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < blocks.size() && blocks[i].page == 1; ++i) {
        if (blocks[i].type == QLatin1String("heading")) {
            if (!sectionNumberPattern().match(blocks[i].text).hasMatch()
                && !sectionWord.match(blocks[i].text.trimmed()).hasMatch())
                titleBlock = i;
            break;
        }
    }
    qsizetype titleLine = -1; // the title's last line on page 1
    if (titleBlock >= 0) {
        for (qsizetype i = 0; i < firstPage.size(); ++i)
            if (firstPage[i].box == blocks[titleBlock].last)
                titleLine = i;
    } else {
        for (qsizetype i = 0; i + 1 < firstPage.size() && i < 6; ++i)
            if (firstPage[i].text.count(u' ') >= 2 && !namesOfLine(firstPage[i + 1].plain).isEmpty()) {
                titleLine = i;
                break;
            }
    }
    // The title's lines without their marks (a footnote mark after the last word).
    QString titleText;
    if (titleLine >= 0) {
        qsizetype firstLine = titleLine;
        while (titleBlock >= 0 && firstLine > 0
            && std::abs(firstPage[firstLine - 1].size - firstPage[titleLine].size) < 1.0
            && firstPage[firstLine].box.top() - firstPage[firstLine - 1].box.bottom()
                <= firstPage[titleLine].box.height())
            --firstLine;
        for (qsizetype i = firstLine; i <= titleLine; ++i)
            titleText += (titleText.isEmpty() ? QString() : u" "_qs) + QString(firstPage[i].plain).replace(u'\t', u' ');
    }
    if (!plausibleTitle(title))
        title = !titleText.isEmpty() ? titleText.simplified()
            : titleBlock >= 0        ? blocks[titleBlock].text.simplified()
                                     : QString();

    // Authors: the names under the title as the page shows them (in order, without marks and
    // affiliations), else the metadata's, without copyright notes and years.
    QStringList names = titleLine >= 0 ? namesUnderTitle(firstPage, titleLine) : QStringList();
    if (names.isEmpty()) {
        QString meta = doc.info(QStringLiteral("Author"));
        meta.remove(QRegularExpression(QStringLiteral("(\\(c\\)|\\x{00A9}|copyright|\\b(19|20)\\d{2}\\b)"),
            QRegularExpression::CaseInsensitiveOption));
        names = namesOfLine(meta.simplified());
    }
    Json authors = Json::array();
    for (const QString &n : std::as_const(names)) {
        Json author = personName(n);
        if (!author.empty())
            authors.push_back(author);
    }

    // Year: a copyright, publication or version line of the first pages, else a year in the front
    // matter (the lines around the title and names; the body's citations are other works' years).
    std::optional<int> year;
    const int thisYear = QDate::currentDate().year() + 1;
    static const QRegularExpression stamped(
        QStringLiteral("(\\x{00A9}|\\(c\\)|copyright|published|publicado|publicada|received|"
                       "recebido|accepted|aceito|version|vers\\x{00E3}o|versi\\x{00F3}n|"
                       "compiled|typeset)[\\s\\S]{0,70}?\\b((19|20)\\d{2})\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyYear(QStringLiteral("\\b((19|20)\\d{2})\\b"));
    if (auto m = stamped.match(firstPagesText); m.hasMatch() && m.captured(2).toInt() <= thisYear) {
        year = m.captured(2).toInt();
        // A range such as "2001-2022" names the latest edition last.
        static const QRegularExpression range(QStringLiteral("^\\s*[-\\x{2013}\\x{2014}]\\s*((19|20)\\d{2})\\b"));
        const auto later = range.match(firstPagesText.mid(m.capturedEnd(2)));
        if (later.hasMatch() && later.captured(1).toInt() > *year && later.captured(1).toInt() <= thisYear)
            year = later.captured(1).toInt();
    }
    if (!year) {
        QString front;
        static const QRegularExpression bodyStarts(
            QStringLiteral("^(\\d{1,2}\\.?\\s+\\p{Lu}\\S*(\\s+\\S+){0,6}|\\S+)$"));
        for (qsizetype i = 0; i < firstPage.size() && i <= std::max<qsizetype>(titleLine, 0) + 8; ++i) {
            const QString t = firstPage[i].text.trimmed();
            if (i > titleLine
                && (sectionWord.match(t).hasMatch() || (bodyStarts.match(t).hasMatch() && t.front().isDigit())))
                break; // the body begins
            front += firstPage[i].text + u'\n';
        }
        auto it = anyYear.globalMatch(front);
        while (it.hasNext()) {
            const int y = it.next().captured(1).toInt();
            if (y <= thisYear) {
                year = y;
                break;
            }
        }
    }

    // DOI anywhere in the first pages.
    static const QRegularExpression doiPattern(QStringLiteral("\\b(10\\.\\d{4,9}/[^\\s\"<>]+)"));
    std::optional<QString> doi;
    if (auto m = doiPattern.match(firstPagesText); m.hasMatch()) {
        QString d = m.captured(1);
        while (!d.isEmpty() && QStringLiteral(".,;:)]}").contains(d.back()))
            d.chop(1);
        doi = d;
    }

    // Journal: a line that names one.
    static const QRegularExpression journalPattern(QStringLiteral("^((International |European |American |Brazilian )?"
                                                                  "(Journal|Proceedings|Revista|Annals|Anais|Transactions|"
                                                                  "Cadernos|Letters)\\b[^\\n,\\d]{0,120})"),
                                                   QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : firstPagesText.split(u'\n')) {
        const auto m = journalPattern.match(line.trimmed());
        if (m.hasMatch()) {
            b.journal = m.captured(1).trimmed();
            break;
        }
    }
    static const char *const publishers[] = {"Elsevier", "Springer", "Wiley", "IEEE", "ACM", "Taylor & Francis", "SAGE",
                                              "Oxford University Press", "Cambridge University Press", "MDPI",
                                              "Nature Publishing Group", "PLOS", "Frontiers", "SciELO", "De Gruyter",
                                              "Emerald", "BMJ", "American Chemical Society"};
    for (const char *p : publishers) {
        if (firstPagesText.contains(QLatin1String(p))) {
            b.publisher = QString::fromLatin1(p);
            break;
        }
    }

    Json &csl = b.csl;
    csl["type"] = b.journal ? "article-journal" : "article";
    if (!title.isEmpty()) {
        csl["title"] = json::toStd(title);
        b.title = title;
    }
    if (!authors.empty())
        csl["author"] = authors;
    if (year)
        csl["issued"] = Json{{"date-parts", Json::array({Json::array({*year})})}};
    if (doi)
        csl["DOI"] = json::toStd(*doi);
    if (b.journal)
        csl["container-title"] = json::toStd(*b.journal);
    if (b.publisher)
        csl["publisher"] = json::toStd(*b.publisher);
    return b;
}

struct CutFigure
{
    int pageIndex = 0;
    QRectF box;
    QByteArray png;
};

struct FigurePage
{
    int pageIndex = 0;
    QList<QRectF> textBoxes;
    QList<QRectF> proseBoxes; // running text and captions, never part of a figure
};

// Figures are cut at this resolution, a little sharper than a reading column needs; a figure that
// would exceed maxFigurePixels (a poster-sized page) is cut at a lower resolution instead.
constexpr double figureDpi = 150.0;
constexpr double maxFigurePixels = 4'000'000;

// Cuts the figures found on a page out of it as PNG files.
void cutFiguresOfPage(PdfPageReader &reader, int pageIndex, const QList<QRectF> &boxes, QList<CutFigure> &cut)
{
    struct Crop
    {
        QRectF box;
        double dpi = figureDpi;
        QRect pixels;
    };
    QList<Crop> crops;
    QRect together; // the crops at the usual resolution
    for (const QRectF &box : boxes) {
        const double pixels = box.width() * box.height() * (figureDpi / 72.0) * (figureDpi / 72.0);
        const double dpi = pixels > maxFigurePixels ? figureDpi * std::sqrt(maxFigurePixels / pixels) : figureDpi;
        const double s = dpi / 72.0;
        const QRect px(
            int(box.left() * s), int(box.top() * s), int(std::ceil(box.width() * s)), int(std::ceil(box.height() * s)));
        crops.append(Crop{box, dpi, px});
        if (dpi == figureDpi)
            together = together.united(px);
    }
    // Every render reads the whole page again, which costs more than drawing the figures: the
    // figures of a page are cut from one render of the area they span.
    QImage shared;
    if (crops.size() > 1 && double(together.width()) * together.height() <= maxFigurePixels)
        shared = reader.render(pageIndex, figureDpi, together);
    for (const Crop &crop : std::as_const(crops)) {
        const QRect inShared = crop.pixels.translated(-together.topLeft());
        const bool fromShared = crop.dpi == figureDpi && !shared.isNull() && shared.rect().contains(inShared);
        const QImage image = fromShared ? shared.copy(inShared) : reader.render(pageIndex, crop.dpi, crop.pixels);
        const QByteArray png = encodePng(image);
        if (!png.isEmpty()) // a figure whose picture could not be made is dropped
            cut.append(CutFigure{pageIndex, crop.box, png});
    }
}

// The boxes of a page's lines for figure detection, and whether the page has room for a figure.
FigurePage figurePageOf(int pageIndex, const QList<Line> &lines, bool *candidate)
{
    FigurePage figurePage{pageIndex, {}, {}}; // every line masks text when looking for figures
    QList<const Line *> body; // page numbers aside, the lines that leave room for a figure or not
    for (qsizetype i = 0; i < lines.size(); ++i) {
        figurePage.textBoxes.append(lines[i].box);
        if (isProse(lines[i]))
            figurePage.proseBoxes.append(lines[i].box);
        if (!((i == 0 || i == lines.size() - 1) && isPageNumber(lines[i].text)))
            body.append(&lines[i]);
    }
    // Lines of a code listing (a fixed-width font: the same width per character as several other
    // lines of their size) leave blank space to their right that is no room for a figure; they
    // count as reaching the next text on their row. Most pages of papers with code would
    // otherwise be rendered to look for figures that are not there.
    QRectF area;
    for (const Line *l : std::as_const(body))
        area = area.isNull() ? l->box : area.united(l->box);
    auto perChar = [](const Line *l) { return l->charWidth; };
    QList<QRectF> boxes;
    for (const Line *l : std::as_const(body)) {
        QRectF box = l->box;
        // Alike lines, and whether one of them is the next or previous line of the listing.
        int alike = 0;
        bool stacked = false;
        if (l->text.size() >= 16) {
            for (const Line *o : std::as_const(body)) {
                if (o == l || o->text.size() < 16 || o->text == l->text || std::abs(o->size - l->size) >= 0.5
                    || std::abs(perChar(o) - perChar(l)) > 0.015 * perChar(l))
                    continue;
                ++alike;
                const double gap = std::max(o->box.top() - l->box.bottom(), l->box.top() - o->box.bottom());
                stacked = stacked || (gap < l->box.height() && std::abs(o->box.left() - l->box.left()) < 1.0);
            }
        }
        if (alike >= 2 && stacked) {
            double right = area.right();
            for (const Line *o : std::as_const(body))
                if (o->box.left() > l->box.right() && o->box.top() < l->box.bottom() && o->box.bottom() > l->box.top())
                    right = std::min(right, o->box.left());
            box.setRight(right);
        }
        boxes.append(box);
    }
    *candidate = !lines.isEmpty() && mayHoldFigure(boxes);
    return figurePage;
}

struct PagesRead
{
    QList<std::pair<int, QList<Line>>> lines; // the lines of each page read, by page index
    QList<CutFigure> figures;
};

// Reads pages, with its own copy of the document (a document is not thread-safe), taking the next
// page not yet taken from `next` (shared by every reader of the document) until none is left, and
// finds and cuts the figures of those with room for one.
PagesRead readPagesOf(const QString &pdfPath, std::atomic<int> *next, int pageCount, bool figures)
{
    PdfPageReader reader(pdfPath);
    PagesRead read;
    for (int p = (*next)++; p < pageCount; p = (*next)++) {
        QList<Line> lines = pageLines(reader.words(p), p + 1);
        bool candidate = false;
        const FigurePage figurePage = figurePageOf(p, lines, &candidate);
        if (figures && candidate) {
            const QList<QRectF> boxes
                = detectFigures(detectionImage(reader), figurePage.textBoxes, figurePage.proseBoxes);
            cutFiguresOfPage(reader, p, boxes, read.figures);
        }
        read.lines.append({p, std::move(lines)});
    }
    return read;
}

// The cover: page 1 rendered as poppler-qt6 renders it, `width` pixels wide, as a JPEG; none when
// it would take more than `maxPixels`.
QByteArray coverOf(const QString &pdfPath, int width, double maxPixels)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdfPath);
    std::unique_ptr<Poppler::Page> first = doc ? doc->page(0) : nullptr;
    const QSizeF size = first ? first->pageSizeF() : QSizeF();
    if (size.width() <= 0 || width * (width * size.height() / size.width()) > maxPixels)
        return {};
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    const double dpi = width * 72.0 / first->pageSizeF().width();
    const QImage render = first->renderToImage(dpi, dpi);
    return render.isNull() ? QByteArray() : encode(render.convertToFormat(QImage::Format_RGB32), "JPEG", 85);
}

} // namespace

ConversionOutput convertPdf(const QString &pdfPath, const ConversionOptions &options)
{
    ConversionOutput out;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdfPath);
    if (!doc || doc->isLocked() || doc->numPages() < 1) {
        out.error = QStringLiteral("pdf_read_failed");
        return out;
    }
    const int pageCount = doc->numPages();
    if (options.maxPages > 0 && pageCount > options.maxPages) {
        out.error = QStringLiteral("pdf_too_many_pages");
        return out;
    }

    // 1. Lines of every page, with the figures of the pages that have room for one, while another
    // thread renders the cover. Several threads read the pages, this one too, each taking the next
    // page left: cutting figures costs far more than reading text, and figures come in runs of
    // pages (a section of examples), so pages handed out as they are done keep the threads even.
    QFuture<QByteArray> cover;
    if (options.cover)
        cover = QtConcurrent::run(coverOf, pdfPath, options.coverWidth, options.maxCoverPixels);
    constexpr int pagesPerReader = 2;
    const int readers = std::clamp(std::min(QThread::idealThreadCount(), pageCount / pagesPerReader), 1, 4);
    std::atomic<int> nextPage{0};
    QList<QFuture<PagesRead>> others;
    for (int r = 1; r < readers; ++r)
        others.append(QtConcurrent::run(readPagesOf, pdfPath, &nextPage, pageCount, options.figures));
    QList<PagesRead> read{readPagesOf(pdfPath, &nextPage, pageCount, options.figures)};
    for (QFuture<PagesRead> &future : others)
        read.append(future.result());
    QList<QList<Line>> pages(pageCount);
    QList<CutFigure> figuresCut;
    for (PagesRead &share : read) {
        for (auto &[page, lines] : share.lines)
            pages[page] = std::move(lines);
        figuresCut.append(std::move(share.figures));
    }
    // Figures are numbered in page order.
    std::stable_sort(figuresCut.begin(), figuresCut.end(),
        [](const CutFigure &a, const CutFigure &b) { return a.pageIndex < b.pageIndex; });
    qsizetype wordCount = 0;
    for (const QList<Line> &lines : std::as_const(pages))
        wordCount += lines.size();
    if (wordCount == 0) {
        out.error = QStringLiteral("pdf_no_selectable_text");
        return out;
    }

    // Page 1 as printed, for the record: a journal may repeat the title as the running head of
    // odd pages, which takes it from the text below.
    const QList<Line> firstPage = pages.isEmpty() ? QList<Line>() : pages[0];

    // 2. Running heads and page numbers: the first and last lines of pages that repeat.
    QHash<QString, int> repeats;
    for (const QList<Line> &lines : std::as_const(pages)) {
        QSet<QString> seen;
        for (qsizetype i : {qsizetype(0), lines.size() - 1})
            if (i >= 0 && i < lines.size())
                seen.insert(normalisedRepeat(lines[i].text));
        for (const QString &s : seen)
            ++repeats[s];
    }
    for (QList<Line> &lines : pages) {
        for (qsizetype i : {lines.size() - 1, qsizetype(0)}) {
            if (i < 0 || i >= lines.size())
                continue;
            const QString key = normalisedRepeat(lines[i].text);
            const bool repeated = pageCount >= 3 && repeats.value(key) >= std::max(3, pageCount / 2) && !key.isEmpty();
            if (isPageNumber(lines[i].text) || repeated)
                lines.removeAt(i);
        }
    }

    // 3. The figures found.
    QList<QList<Figure>> figures(pageCount);
    int figureNumber = 0;
    for (const CutFigure &cut : std::as_const(figuresCut)) {
        const QString name = QStringLiteral("p%1-fig%2.png").arg(cut.pageIndex + 1).arg(++figureNumber);
        figures[cut.pageIndex].append(Figure{cut.box, cut.pageIndex + 1, name});
        out.assets.append({name, cut.png});
    }
    for (QList<Figure> &found : figures)
        std::sort(found.begin(), found.end(), [](const Figure &a, const Figure &b) { return a.box.top() < b.box.top(); });

    // Text inside a figure (its labels) stays text beside the picture: the picture's words are
    // still found, selected and translated, and nothing a crop took by mistake is lost.

    // 4. The body size: the most common size of the running text (lines of several words, captions
    // aside), weighted by characters, so that tables, labels and short lines do not decide it.
    std::map<int, qsizetype> sizeChars;
    for (const QList<Line> &lines : std::as_const(pages))
        for (const Line &l : lines)
            if (isProse(l) && !captionPattern().match(l.text).hasMatch())
                sizeChars[int(std::lround(l.size * 2))] += l.text.size();
    if (sizeChars.empty())
        for (const QList<Line> &lines : std::as_const(pages))
            for (const Line &l : lines)
                sizeChars[int(std::lround(l.size * 2))] += l.text.size();
    int bodyKey = 0;
    qsizetype best = -1;
    for (const auto &[key, chars] : sizeChars)
        if (chars > best) {
            best = chars;
            bodyKey = key;
        }
    const double bodySize = bodyKey / 2.0;
    // A heading is larger than the body (a numbered one may be only a little larger, as bold
    // subsection headings are) and reads like one: see looksLikeHeading.
    // A subsection heading set in bold at the body's size is known by its number of two levels
    // or more ("3.1.", "A.2") before a capitalised word.
    static const QRegularExpression subsection(
        QStringLiteral("^\\s*(\\d{1,2}(\\.\\d{1,2}){1,3}|[A-Z](\\.\\d{1,2}){1,3})\\.?\\s+\\p{Lu}"));
    auto isHeadingLine = [&](const Line &l) {
        const double ratio = l.size / std::max(bodySize, 1.0);
        const bool numberedAtBodySize
            = ratio >= 0.97 && subsection.match(l.text).hasMatch() && l.text.count(u' ') < 12 && !l.text.endsWith(u'.');
        if (!numberedAtBodySize && (ratio < 1.05 || (ratio < 1.15 && !sectionNumberPattern().match(l.text).hasMatch())))
            return false;
        const bool rotated = l.text.size() >= 2 && l.box.height() > l.box.width();
        // A title may start with a name in lower case ("zoo: ...").
        return !rotated && looksLikeHeading(l.text, ratio >= 1.4 && l.text.count(u' ') >= 2);
    };

    // 5. Blocks.
    QList<Block> blocks;
    auto endsSentence = [](const QString &t) {
        return !t.isEmpty() && QStringLiteral(".!?:;").contains(t.back());
    };
    // `label`: the line lies inside a figure (a chart's words): text, never a heading or a caption.
    auto addLine = [&](const Line &line, bool label) {
        // The next line of a heading set over two lines is heading too, whatever its first word.
        const Block *last = blocks.isEmpty() ? nullptr : &blocks.last();
        const bool continued = !label && last && last->type == QLatin1String("heading") && last->page == line.page
            && std::abs(line.size - last->size) < 1.0 && line.size >= bodySize * 1.15
            && std::abs(line.box.top() - last->last.bottom()) <= std::max(last->last.height(), 1.0);
        const bool heading = continued || (!label && isHeadingLine(line));
        const auto bullet = bulletPattern().match(line.text);
        const bool listStart = !heading && (bullet.hasMatch() || numberedPattern().match(line.text).hasMatch());
        const bool caption = !heading && !label && captionPattern().match(line.text).hasMatch();
        Block *cur = blocks.isEmpty() || blocks.last().image ? nullptr : &blocks.last();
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

    for (int p = 0; p < pageCount; ++p) {
        const QList<Figure> &onPage = figures[p];
        qsizetype next = 0;
        auto emitFigure = [&](const Figure &f) {
            Block b;
            b.type = QStringLiteral("figure");
            b.image = f.image;
            b.page = p + 1;
            blocks.append(b);
        };
        for (const Line &line : std::as_const(pages[p])) {
            while (next < onPage.size() && onPage[next].box.top() <= line.box.top())
                emitFigure(onPage[next++]);
            const bool label = std::any_of(
                onPage.cbegin(), onPage.cend(), [&](const Figure &f) { return f.box.contains(line.box.center()); });
            addLine(line, label);
        }
        while (next < onPage.size())
            emitFigure(onPage[next++]);
    }

    // Heading levels by size, largest first, sizes within a point of each other being one level (the
    // estimate of a line's size wavers with its letters); a media block next to a table caption is
    // a table.
    QList<double> headingSizes;
    for (const Block &b : std::as_const(blocks))
        if (b.type == QLatin1String("heading"))
            headingSizes.append(b.size);
    std::sort(headingSizes.begin(), headingSizes.end(), std::greater<>());
    auto headingLevel = [&](double size) {
        qint64 level = 1;
        for (qsizetype i = 1; i < headingSizes.size() && headingSizes[i] >= size; ++i)
            if (headingSizes[i - 1] - headingSizes[i] >= 1.0)
                ++level;
        return level;
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].image)
            continue;
        const bool before = i > 0 && blocks[i - 1].type == QLatin1String("caption") && isTableCaption(blocks[i - 1].text);
        const bool after = i + 1 < blocks.size() && blocks[i + 1].type == QLatin1String("caption")
                           && isTableCaption(blocks[i + 1].text);
        if (before || after)
            blocks[i].type = QStringLiteral("table");
    }

    // 6. Bibliographic record from the metadata and the first pages.
    QString firstPagesText;
    for (int p = 0; p < std::min(2, pageCount); ++p)
        for (const Line &l : std::as_const(pages[p]))
            firstPagesText += l.text + u'\n';
    Biblio biblio = gatherBiblio(*doc, blocks, firstPagesText, firstPage);
    out.csl = biblio.csl;
    out.cslIncomplete = !out.csl.contains("author") || out.csl["author"].empty() || !out.csl.contains("issued");
    out.title = biblio.title;
    out.journal = biblio.journal;
    out.publisher = biblio.publisher;

    // 7. The content object.
    Json list = Json::array();
    qint64 total = 0;
    qint64 index = 0;
    for (const Block &b : std::as_const(blocks)) {
        const qint64 weight = b.image ? mediaBlockWeight : qint64(b.text.size());
        total += weight;
        Json block = Json::object();
        block["index"] = index++;
        block["type"] = json::toStd(b.type);
        block["text"] = b.image ? Json(nullptr) : Json(json::toStd(b.text));
        block["image"] = b.image ? Json(json::toStd(*b.image)) : Json(nullptr);
        if (b.type == QLatin1String("heading"))
            block["level"] = headingLevel(b.size);
        else
            block["level"] = nullptr;
        block["page"] = b.page;
        block["weight"] = weight;
        list.push_back(std::move(block));
    }
    out.content = Json::object();
    out.content["title"] = out.title ? Json(json::toStd(*out.title)) : Json(nullptr);
    out.content["total_weight"] = total;
    out.content["blocks"] = std::move(list);

    // 8. The cover.
    out.cover = cover.isValid() ? cover.result() : QByteArray();
    return out;
}

void writeConversion(const ConversionOutput &output, const QString &dir)
{
    if (!output.assets.isEmpty()) {
        const QString assets = dir + QStringLiteral("/assets");
        if (!QDir().mkpath(assets))
            throw StorageError("cannot create " + assets.toStdString());
        for (const auto &[name, bytes] : output.assets)
            writeFileFlushed(assets + u'/' + name, bytes);
    }
    if (!output.cover.isEmpty())
        writeFileFlushed(dir + QStringLiteral("/cover.jpg"), output.cover);
    writeFileFlushed(dir + QStringLiteral("/content.json"), json::dump(output.content));
}

} // namespace velmo::server
