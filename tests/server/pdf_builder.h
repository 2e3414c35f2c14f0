#pragma once

// A raw PDF writer for converter tests that need exact control over the page: text in fonts named
// as TeX names them (poppler substitutes a system face to draw them, and reads the text through the
// font's encoding), descriptor flags, Type 3 fonts with chosen codes and glyph names and no
// ToUnicode (as the bitmap fonts of older TeX), text at any place and angle, rules and boxes.
//
//     PdfBuilder pdf;
//     const int body = pdf.addFont({u"CMR10"_qs});
//     pdf.newPage();
//     double y = pdf.paragraph(body, 10, 72, 100, 220, 12, u"Two columns ..."_qs);
//     writePdf(dir, pdf.finish());

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

namespace velmo::test {

class PdfBuilder
{
public:
    struct FontFace
    {
        QString baseName; // "CMR10", "ABCDEF+CMTT10", "Times-Bold"
        bool bold = false;
        bool italic = false;
        bool fixedWidth = false; // also gives every character the same width
        bool serif = true;
        bool symbolic = false;
    };

    // A font that is not embedded, with WinAnsi encoding: text is written as Latin-1 plus the
    // Windows quotes, dashes and bullet. Returns its number for text().
    int addFont(const FontFace &face);

    // A Type 3 font whose glyphs are filled boxes, with codes -> glyph names in its encoding's
    // Differences (names such as "a14" say nothing; "ffi" or "quotedblleft" do) and no ToUnicode.
    // Glyphs are 600 units wide (as in a typewriter face) unless `widths` says otherwise.
    int addType3Font(const QMap<int, QString> &glyphNames, const QString &name = QStringLiteral("T3"),
        const QMap<int, int> &widths = {});

    // Pages are US Letter unless told; coordinates are points from the page's top left, `y` the
    // text's baseline.
    void newPage(double width = 612, double height = 792);
    void text(int font, double size, double x, double y, const QString &text, double degrees = 0);
    // Raw codes in a font (for Type 3 fonts).
    void codes(int font, double size, double x, double y, const QByteArray &codes);
    void rule(double x1, double y1, double x2, double y2, double width = 0.5);
    void box(const QRectF &box, bool filled = false);

    // The width of the text in the font, as the font's widths set it.
    [[nodiscard]] double textWidth(int font, double size, const QString &text) const;

    // Sets `text` in lines of at most `width` from (x, y) down, `leading` apart, the first line
    // indented by `indent`. Returns the baseline of the last line.
    double paragraph(int font, double size, double x, double y, double width, double leading, const QString &text,
        double indent = 0);

    void setTitle(const QString &title) { title_ = title; }

    [[nodiscard]] QByteArray finish() const;

private:
    struct Font
    {
        FontFace face;
        bool type3 = false;
        QMap<int, QString> glyphNames;
        QString type3Name;
        QMap<int, int> type3Widths;
    };
    struct Page
    {
        double width = 612;
        double height = 792;
        QByteArray content;
    };
    [[nodiscard]] double glyphWidth(const Font &font, uchar code) const;
    [[nodiscard]] Page &page();

    QList<Font> fonts_;
    QList<Page> pages_;
    QString title_;
};

// Text as WinAnsi codes: Latin-1 as it is, the Windows quotes, dashes and bullet at their codes,
// anything else as "?".
[[nodiscard]] QByteArray winAnsi(const QString &text);

} // namespace velmo::test
