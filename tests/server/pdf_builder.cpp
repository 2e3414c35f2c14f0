/*
 * Builds a small PDF in memory. Fonts and pages collect in lists, drawing calls append operators
 * to the last page's content, and finish() turns the lists into numbered objects, a
 * cross-reference table and a trailer. A font's index in the list is both the number callers pass
 * and its resource name, so font 0 is /F0 on the pages. Fonts must be added before their text is
 * measured. Measuring and the written /Widths arrays share glyphWidth(), so lines break at the
 * widths a reader finds in the file.
 */
#include "pdf_builder.h"

#include <QtMath>

#include <algorithm>

namespace velmo::test {

namespace {

// Fixed notation, because PDF numbers have no exponent form; 0.5 becomes "0.500".
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 3);
}

// Bytes that would end or break a PDF name become # and two hex digits, so "A B" gives "/A#20B".
// Bytes from 0x80 up fail the range test whether char is signed or not, and are escaped too.
QByteArray pdfName(const QString &name)
{
    QByteArray out = "/";
    for (const char c : name.toLatin1())
        out += (c > ' ' && c < '~' && !QByteArray("()<>[]{}/%#").contains(c)) ? QByteArray(1, c)
                                                                                : "#" + QByteArray(1, c).toHex();
    return out;
}

QByteArray pdfString(const QString &text)
{
    QByteArray out = "(";
    for (const char c : text.toLatin1()) {
        // Bare parentheses or backslashes could end the literal string early or start an escape,
        // so "a(b" is written as (a\(b).
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

} // namespace

QByteArray winAnsi(const QString &text)
{
    // These characters sit in the 0x80 to 0x9F range, where WinAnsi differs from Latin-1.
    static const QMap<char16_t, uchar> windows{
        {u'\u2018', 0x91}, {u'\u2019', 0x92}, {u'\u201C', 0x93}, {u'\u201D', 0x94}, {u'\u2022', 0x95},
        {u'\u2013', 0x96}, {u'\u2014', 0x97}, {u'\u2026', 0x85}, {u'\u2020', 0x86}, {u'\u2021', 0x87},
    };
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Exactly one byte goes out for each UTF-16 unit, so a character outside the basic plane
        // gives two "?".
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += char(c.unicode());
        else if (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)
            out += char(uchar(c.unicode()));
        else
            out += char(windows.value(c.unicode(), '?'));
    }
    return out;
}

int PdfBuilder::addFont(const FontFace &face)
{
    fonts_.append(Font{face, false, {}, {}});
    return int(fonts_.size() - 1);
}

int PdfBuilder::addType3Font(const QMap<int, QString> &glyphNames, const QString &name, const QMap<int, int> &widths)
{
    fonts_.append(Font{FontFace{name}, true, glyphNames, name, widths});
    return int(fonts_.size() - 1);
}

void PdfBuilder::newPage(double width, double height)
{
    pages_.append(Page{width, height, {}});
}

// Drawing before any newPage() starts a page of the default size. The reference is good only until
// the next page is appended.
PdfBuilder::Page &PdfBuilder::page()
{
    if (pages_.isEmpty())
        newPage();
    return pages_.last();
}

double PdfBuilder::glyphWidth(const Font &font, uchar code) const
{
    // Widths are in thousandths of the font size. The 600 fallback equals the advance that
    // finish() writes into the glyph procedures.
    if (font.type3)
        return font.type3Widths.value(code, 600);
    if (font.face.fixedWidth)
        return 600;
    const char c = char(code);
    if (c == ' ')
        return 250;
    // From here on the widths are rough classes by letter shape; codes that match none, including
    // those from 0x80 up, get 480.
    if (QByteArray("ijlt.,;:'!|").contains(c))
        return 280;
    if (QByteArray("frI()[]-").contains(c))
        return 340;
    if (c == 'm' || c == 'w')
        return 740;
    if (c == 'M' || c == 'W')
        return 900;
    if (c >= 'A' && c <= 'Z')
        return 680;
    if (c >= '0' && c <= '9')
        return 500;
    return 480;
}

// "Time" in a proportional font at size 10 is 680 + 280 + 740 + 480 = 2180 units, or 21.8 points.
double PdfBuilder::textWidth(int font, double size, const QString &text) const
{
    const Font &f = fonts_.at(font);
    double width = 0;
    for (const char c : winAnsi(text))
        width += glyphWidth(f, uchar(c));
    return width * size / 1000.0;
}

// The text matrix holds the rotation and the start point. PDF's y axis points up, so y = 100 on a
// 792 point page is written as 692, and positive degrees turn the text counter-clockwise. Hex
// strings need no escaping.
void PdfBuilder::text(int font, double size, double x, double y, const QString &text, double degrees)
{
    Page &p = page();
    const double a = qDegreesToRadians(degrees);
    const double cosA = std::cos(a), sinA = std::sin(a);
    p.content += "BT /F" + QByteArray::number(font) + ' ' + number(size) + " Tf " + number(cosA) + ' '
                 + number(sinA) + ' ' + number(-sinA) + ' ' + number(cosA) + ' ' + number(x) + ' '
                 + number(p.height - y) + " Tm <" + winAnsi(text).toHex() + "> Tj ET\n";
}

// The bytes skip winAnsi(), so codes below 0x20 reach the font unchanged.
void PdfBuilder::codes(int font, double size, double x, double y, const QByteArray &codes)
{
    Page &p = page();
    p.content += "BT /F" + QByteArray::number(font) + ' ' + number(size) + " Tf 1 0 0 1 " + number(x) + ' '
                 + number(p.height - y) + " Tm <" + codes.toHex() + "> Tj ET\n";
}

void PdfBuilder::rule(double x1, double y1, double x2, double y2, double width)
{
    Page &p = page();
    p.content += number(width) + " w " + number(x1) + ' ' + number(p.height - y1) + " m " + number(x2) + ' '
                 + number(p.height - y2) + " l S\n";
}

// Sets no line width: an outline takes that of the last rule() on the page, or PDF's default of 1.
void PdfBuilder::box(const QRectF &box, bool filled)
{
    Page &p = page();
    // The operator wants the lower left corner, hence bottom(): a box from 100 to 150 on a 792
    // point page starts at 642.
    p.content += number(box.left()) + ' ' + number(p.height - box.bottom()) + ' ' + number(box.width()) + ' '
                 + number(box.height()) + (filled ? " re f\n" : " re S\n");
}

double PdfBuilder::paragraph(int font, double size, double x, double y, double width, double leading,
    const QString &text, double indent)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    QString line;
    double lineX = x + indent;
    double lineWidth = width - indent;
    for (const QString &word : words) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        // A word wider than the line is still accepted when the line is empty, so it overflows on
        // its own line instead of leaving a blank one.
        if (!line.isEmpty() && textWidth(font, size, candidate) > lineWidth) {
            // The parameter hides the method of the same name, hence this->.
            this->text(font, size, lineX, y, line);
            y += leading;
            lineX = x;
            lineWidth = width;
            line = word;
        } else {
            line = candidate;
        }
    }
    // Empty text draws nothing and returns y unchanged.
    if (!line.isEmpty())
        this->text(font, size, lineX, y, line);
    return y;
}

QByteArray PdfBuilder::finish() const
{
    QList<QByteArray> objects; // object n is objects[n - 1]
    // Hands out an object number before its body exists, so objects can refer to ones filled in
    // later.
    auto reserve = [&] {
        objects.append(QByteArray());
        return int(objects.size());
    };
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    // /Length counts the data alone, not the line break before endstream.
    auto stream = [](const QByteArray &data) {
        return "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };

    const int catalog = reserve();
    // Pages name this node as their parent, while its /Kids list is known only after they are
    // numbered.
    const int pagesNode = reserve();
    const int info = reserve();

    QList<int> fontObjects;
    for (const Font &font : fonts_) {
        const int object = reserve();
        fontObjects.append(object);
        if (font.type3) {
            // The map is sorted by code, so its ends give the range. /Widths needs an entry for
            // every code in it: codes 11 and 14 give four widths.
            const int first = font.glyphNames.isEmpty() ? 0 : font.glyphNames.firstKey();
            const int last = font.glyphNames.isEmpty() ? 0 : font.glyphNames.lastKey();
            QByteArray differences, procs, widths;
            for (auto it = font.glyphNames.cbegin(); it != font.glyphNames.cend(); ++it) {
                differences += QByteArray::number(it.key()) + ' ' + pdfName(it.value()) + ' ';
                const int proc = reserve();
                objects[proc - 1] = stream("600 0 0 0 500 700 d1 0 0 500 700 re f");
                // Two codes may share a glyph name, but a dictionary key may appear once. The
                // trailing space keeps "/a1" from matching inside "/a14".
                if (!procs.contains(pdfName(it.value()) + ' '))
                    procs += pdfName(it.value()) + ' ' + ref(proc) + ' ';
            }
            for (int c = first; c <= last; ++c)
                widths += QByteArray::number(font.type3Widths.value(c, 600)) + ' ';
            objects[object - 1] = "<< /Type /Font /Subtype /Type3 /Name " + pdfName(font.type3Name)
                                  + " /FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << "
                                  + procs + ">> /Encoding << /Type /Encoding /Differences [" + differences
                                  + "] >> /FirstChar " + QByteArray::number(first) + " /LastChar "
                                  + QByteArray::number(last) + " /Widths [" + widths + "] /Resources << >> >>";
            continue;
        }
        const int descriptor = reserve();
        // Exactly one of symbolic (4) and nonsymbolic (32) is set. A bold serif face gets 32 + 2 +
        // 262144 = 262178.
        int flags = font.face.symbolic ? 4 : 32;
        flags |= font.face.fixedWidth ? 1 : 0;
        flags |= font.face.serif ? 2 : 0;
        flags |= font.face.italic ? 64 : 0;
        flags |= font.face.bold ? (1 << 18) : 0;
        objects[descriptor - 1] = "<< /Type /FontDescriptor /FontName " + pdfName(font.face.baseName)
                                  + " /Flags " + QByteArray::number(flags)
                                  + " /FontBBox [-100 -250 1000 900] /ItalicAngle " + (font.face.italic ? "-12" : "0")
                                  + " /Ascent 750 /Descent -250 /CapHeight 700 /StemV "
                                  + (font.face.bold ? "140" : "80") + " >>";
        QByteArray widths;
        for (int c = 32; c <= 255; ++c)
            widths += QByteArray::number(glyphWidth(font, uchar(c))) + ' ';
        objects[object - 1] = "<< /Type /Font /Subtype /Type1 /BaseFont " + pdfName(font.face.baseName)
                              + " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 /Widths [" + widths
                              + "] /FontDescriptor " + ref(descriptor) + " >>";
    }
    // Every page gets this same full font list, so a font number means the same on any page.
    QByteArray fontResources;
    for (qsizetype i = 0; i < fontObjects.size(); ++i)
        fontResources += "/F" + QByteArray::number(i) + ' ' + ref(fontObjects[i]) + ' ';

    QList<int> pageObjects;
    for (const Page &page : pages_) {
        const int pageObject = reserve();
        const int content = reserve();
        pageObjects.append(pageObject);
        objects[content - 1] = stream(page.content);
        objects[pageObject - 1] = "<< /Type /Page /Parent " + ref(pagesNode) + " /MediaBox [0 0 " + number(page.width)
                                  + ' ' + number(page.height) + "] /Resources << /Font << " + fontResources
                                  + ">> >> /Contents " + ref(content) + " >>";
    }
    QByteArray kids;
    for (const int p : std::as_const(pageObjects))
        kids += ref(p) + ' ';
    objects[catalog - 1] = "<< /Type /Catalog /Pages " + ref(pagesNode) + " >>";
    objects[pagesNode - 1]
        = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageObjects.size()) + " >>";
    objects[info - 1] = title_.isEmpty() ? QByteArray("<< >>") : "<< /Title " + pdfString(title_) + " >>";

    // The comment line of bytes above 127 marks the file as binary for transfer tools.
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset must be taken before the object is appended, as it points at the object's
        // first byte.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list, which is why the count is one more than the objects.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, since readers seek by multiplication; the space before
    // the line break is part of that.
    for (const qsizetype offset : std::as_const(offsets))
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root " + ref(catalog) + " /Info "
           + ref(info) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace velmo::test
