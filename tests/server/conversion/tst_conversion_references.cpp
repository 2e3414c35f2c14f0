// The reference list of generated articles: every entry one "reference" block (an entry carried
// over a page break too), the content's "references" in order with their labels and records, and
// the text's citation markers linked to the entries they name.

#include "conversion/pdf_converter.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::server;

namespace {

// Blocks may carry a "text" that is not a string; they yield a null QString, where get() on them
// would throw.
QString text(const Json &block)
{
    return block["text"].is_string() ? json::toQString(block["text"].get<std::string>()) : QString();
}

// The block whose text starts with `start`, or null.
const Json *blockStarting(const Json &content, const QString &start)
{
    // The first match in block order wins, so `start` has to be distinctive. The pointer leads
    // into `content` and is valid only as long as the ConversionOutput that owns it.
    for (const Json &b : content["blocks"])
        if (text(b).startsWith(start))
            return &b;
    return nullptr;
}

// "marker=r1,r2" for each link of the block.
QStringList linksOf(const Json &block)
{
    QStringList out;
    if (!block.contains("links"))
        return out;
    // The offsets of a link count in the converted QString, with `end` exclusive: a "[2]" starting
    // at 19 has end 22 and is cut out with mid(19, 3).
    const QString t = text(block);
    for (const Json &l : block["links"]) {
        QStringList refs;
        for (const Json &r : l["refs"])
            refs << json::toQString(r.get<std::string>());
        out << t.mid(l["start"].get<qsizetype>(), l["end"].get<qsizetype>() - l["start"].get<qsizetype>()) + u'='
                + refs.join(u',');
    }
    return out;
}

struct Fonts
{
    int body, bold;
};

// Draws the title and the first heading on a new page and leaves that page open. Callers go on
// drawing below the heading, from y = 165, with the returned fonts.
Fonts startArticle(test::PdfBuilder &pdf, const QString &title)
{
    const Fonts f{pdf.addFont({u"CMR10"_qs}), pdf.addFont({u"CMBX12"_qs, true})};
    pdf.newPage();
    pdf.text(f.bold, 17, 72, 90, title);
    pdf.text(f.bold, 12, 72, 140, u"1 Introduction"_qs);
    return f;
}

} // namespace

// Each test draws an article, converts it and follows the result both ways: from a reference
// through its "block" index to the text in "blocks", and from a paragraph's links through the ids
// "r1", "r2" and so on back to the references.
class TestConversionReferences : public QObject
{
    Q_OBJECT

private slots:
    // A numbered list whose second entry runs over a page break, then an appendix.
    void numberedEntriesAndTheirMarkers()
    {
        test::PdfBuilder pdf;
        const Fonts f = startArticle(pdf, u"Sorting Networks in Practice"_qs);
        // Covers a single number, a list, a range, and a number that no entry has.
        pdf.paragraph(f.body, 10, 72, 165, 468, 12,
            u"Batcher's networks [2] sort in parallel, and later work [1, 3] refined them; see [2-3] for surveys "
            u"of the field and [9] for nothing at all."_qs);
        pdf.text(f.bold, 12, 72, 660, u"References"_qs);
        pdf.paragraph(f.body, 10, 72, 684, 468, 12,
            u"[1] D. E. Knuth. The Art of Computer Programming, volume 3. Addison-Wesley, Reading, MA, 1973."_qs);
        // Set near the foot of the page, so that the entry breaks in the middle of the journal's
        // name.
        pdf.text(f.body, 10, 72, 740, u"[2] K. E. Batcher. Sorting networks and their applications. Journal of"_qs);
        pdf.newPage();
        // The rest of the entry has no number of its own. Volume, pages and year stand only here,
        // so the record checked below is right only if both halves were joined before it was read.
        pdf.text(f.body, 10, 72, 90, u"Parallel Sorting, 4(2):307-314, 1968."_qs);
        pdf.text(f.body, 10, 72, 108, u"[3] M. Ajtai, J. Koml\u00F3s, and E. Szemer\u00E9di. An O(n log n) sorting network."_qs);
        pdf.text(f.body, 10, 72, 120, u"Combinatorica, 3(1):1-19, 1983. doi:10.1007/BF02579338."_qs);
        pdf.text(f.bold, 12, 72, 160, u"Appendix"_qs);
        // The year in brackets makes the paragraph look a little like an entry; the heading above
        // it has to end the list.
        pdf.paragraph(f.body, 10, 72, 184, 468, 12, u"This paragraph follows the list and is none of it (2004)."_qs);
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
        QVERIFY(!out.error);
        const Json &content = out.content;

        QVERIFY(content.contains("references"));
        const Json &refs = content["references"];
        // Three, not four or five: neither the carried-over line nor the appendix may count as an
        // entry.
        QCOMPARE(refs.size(), size_t(3));
        const Json &blocks = content["blocks"];
        for (size_t i = 0; i < refs.size(); ++i) {
            // Ids and labels count from 1 while the array counts from 0, so refs[1] is "r2" with
            // label "2". The label drops the square brackets, but the block's text keeps them.
            QCOMPARE(refs[i]["id"].get<std::string>(), "r" + std::to_string(i + 1));
            QCOMPARE(refs[i]["label"].get<std::string>(), std::to_string(i + 1));
            const Json &block = blocks[refs[i]["block"].get<size_t>()];
            QCOMPARE(block["type"].get<std::string>(), "reference");
            QVERIFY(text(block).startsWith(u"[%1]"_qs.arg(i + 1)));
        }
        const Json &batcher = blocks[refs[1]["block"].get<size_t>()];
        QVERIFY2(text(batcher).endsWith(u"Journal of Parallel Sorting, 4(2):307-314, 1968."_qs), qPrintable(text(batcher)));
        const Json &csl = refs[1]["csl"];
        QCOMPARE(csl["author"][0]["family"].get<std::string>(), "Batcher");
        QCOMPARE(csl["issued"]["date-parts"][0][0].get<int>(), 1968);
        QCOMPARE(csl["volume"].get<std::string>(), "4");
        QCOMPARE(csl["page"].get<std::string>(), "307-314");
        // The "doi:" before the number and the full stop after it are not part of the DOI.
        QCOMPARE(refs[2]["csl"]["DOI"].get<std::string>(), "10.1007/BF02579338");
        QCOMPARE(refs[2]["csl"]["author"].size(), size_t(3));

        const Json *intro = blockStarting(content, u"Batcher's networks"_qs);
        QVERIFY(intro);
        // The range "[2-3]" names both of its ends. "[9]" has no entry and so gives no link, which
        // is why the list stops at three.
        QCOMPARE(linksOf(*intro), (QStringList{u"[2]=r2"_qs, u"[1, 3]=r1,r3"_qs, u"[2-3]=r2,r3"_qs}));
        const Json *after = blockStarting(content, u"This paragraph follows"_qs);
        QVERIFY(after);
        QCOMPARE((*after)["type"].get<std::string>(), "paragraph");
        const Json *heading = blockStarting(content, u"References"_qs);
        QVERIFY(heading);
        QCOMPARE((*heading)["type"].get<std::string>(), "heading");
    }

    // An author-year list set with a hanging indent and no space between entries.
    void authorYearEntriesByTheirIndent()
    {
        test::PdfBuilder pdf;
        const Fonts f = startArticle(pdf, u"Robust Covariances for Panels"_qs);
        // Mixes the forms a citation can take: names outside the brackets, several works within
        // one pair, and two years after one name.
        pdf.paragraph(f.body, 10, 72, 165, 468, 12,
            u"Smith and Jones (2019) extend the estimators of (Brown, 2018; Smith and Lee 2019b), as Zeileis (2004, "
            u"2006) did before."_qs);
        pdf.text(f.bold, 12, 72, 300, u"References"_qs);
        const QStringList entries{u"Brown J (2018). \u201CPanels.\u201D Journal of Econometrics, 12(1), 1\u201320."_qs,
            u"Smith A, Jones B (2019). \u201CHeteroskedasticity in Clustered Data and What to Do About It.\u201D"_qs,
            u"Smith A, Lee C (2019b). Robust Inference. Springer-Verlag, New York."_qs,
            u"Zeileis A (2004). \u201CEconometric Computing.\u201D Journal of Statistical Software, 11(10), 1\u201317."_qs,
            u"Zeileis A (2006). \u201CObject-Oriented Computation.\u201D Journal of Statistical Software, 16(9), 1\u201316."_qs};
        // Lines are 12 points apart within and between entries, so only the 18 points of indent
        // (72 against 90) show where an entry starts. Five entries of two lines take y from 324 to
        // 444.
        double y = 324;
        for (const QString &e : entries) {
            pdf.text(f.body, 10, 72, y, e);
            y += 12;
            pdf.text(f.body, 10, 90, y, u"Second line of the entry, indented."_qs);
            y += 12;
        }
        // Text after the list that reads as no entry: one paragraph again, not a block per line.
        pdf.text(f.body, 10, 72, y + 12, u"The authors thank the readers of an early draft for"_qs);
        // The last entry's second line is at 432 and this text starts at 456, a gap of 24 points,
        // back at the margin where entries begin.
        pdf.text(f.body, 10, 72, y + 24, u"their patient comments on the proofs."_qs);
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
        QVERIFY(!out.error);
        const Json &refs = out.content["references"];
        QCOMPARE(refs.size(), size_t(5));
        // Labels are made from the family names and the year, as the text would cite them. The
        // letter in "2019b" is kept, since it tells works of the same year apart.
        QCOMPARE(refs[1]["label"].get<std::string>(), "Smith and Jones 2019");
        QCOMPARE(refs[2]["label"].get<std::string>(), "Smith and Lee 2019b");
        const Json &blocks = out.content["blocks"];
        // The last entry must keep its indented line and must not swallow the thanks that follow.
        QVERIFY(text(blocks[refs[4]["block"].get<size_t>()]).endsWith(u"Second line of the entry, indented."_qs));
        const Json *thanks = blockStarting(out.content, u"The authors thank"_qs);
        QVERIFY(thanks);
        QCOMPARE((*thanks)["type"].get<std::string>(), "paragraph");
        QCOMPARE(text(*thanks),
            u"The authors thank the readers of an early draft for their patient comments on the proofs."_qs);
        const Json *intro = blockStarting(out.content, u"Smith and Jones (2019)"_qs);
        QVERIFY(intro);
        // A link covers only the part that names one work. For two years after one name, the first
        // link holds the name and "(2004", with no closing bracket because that comes after the
        // second year; "2006" is linked alone and takes its author from the name before.
        QCOMPARE(linksOf(*intro), (QStringList{u"Smith and Jones (2019)=r2"_qs, u"Brown, 2018=r1"_qs,
                                      u"Smith and Lee 2019b=r3"_qs, u"Zeileis (2004=r4"_qs, u"2006=r5"_qs}));
    }

    // Hundreds of entries over many pages: each one read, in order, quickly enough to go unnoticed.
    void aLongListStaysWhole()
    {
        test::PdfBuilder pdf;
        const Fonts f = startArticle(pdf, u"A Survey of Everything"_qs);
        pdf.paragraph(f.body, 10, 72, 165, 468, 12, u"Everything has been said before [1-400] and [400]."_qs);
        pdf.text(f.bold, 12, 72, 220, u"References"_qs);
        // Page 1 takes 42 entries (y from 244 to 736) and later pages 56 each (80 to 740), so the
        // 400 entries fill eight pages.
        double y = 244;
        for (int n = 1; n <= 400; ++n) {
            if (y > 740) {
                pdf.newPage();
                y = 80;
            }
            // The first arg() fills each %1 with the number, the second puts a letter for %2:
            // entry 1 gets "Authorb", entry 26 "Authora".
            pdf.text(f.body, 10, 72, y, u"[%1] A. Author%2. Title number %1. Journal, %1(1):1-2, 1990."_qs.arg(n).arg(
                                             QChar(u'a' + n % 26)));
            y += 12;
        }
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
        QVERIFY(!out.error);
        const Json &refs = out.content["references"];
        QCOMPARE(refs.size(), size_t(400));
        // The last label shows that numbering held across the page breaks, with no entry lost or
        // split.
        QCOMPARE(refs[399]["label"].get<std::string>(), "400");
        const Json *intro = blockStarting(out.content, u"Everything has been said"_qs);
        QVERIFY(intro);
        // A range of hundreds is not linked entry by entry.
        QCOMPARE(linksOf(*intro), QStringList{u"[400]=r400"_qs});
    }
};

QTEST_GUILESS_MAIN(TestConversionReferences)
#include "tst_conversion_references.moc"
