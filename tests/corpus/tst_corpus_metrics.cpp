#include "corpus_metrics.h"

#include <QTest>

using namespace velmo::corpus;

namespace {

// "type:page:text" per block; "heading2:1:Intro" gives a heading of level 2.
QList<Block> make(const QStringList &rows)
{
    QList<Block> out;
    for (const QString &row : rows) {
        const auto parts = row.split(u':');
        Block b;
        b.type = parts[0];
        if (b.type.startsWith(u"heading") && b.type.size() > 7) {
            b.level = b.type.mid(7).toInt();
            b.type = u"heading"_qs;
        }
        b.page = parts[1].toInt();
        b.text = parts.mid(2).join(u':');
        out.append(b);
    }
    return out;
}

} // namespace

class TstCorpusMetrics : public QObject
{
    Q_OBJECT

private slots:
    void brokenJoints_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("broken");
        QTest::newRow("sentence ends") << QStringList{u"paragraph:1:It ends here."_qs, u"paragraph:1:then more"_qs} << 0;
        QTest::newRow("cut mid-sentence")
            << QStringList{u"paragraph:1:the model is"_qs, u"paragraph:1:fitted by least squares."_qs} << 1;
        QTest::newRow("next starts upper case")
            << QStringList{u"paragraph:1:Results for"_qs, u"paragraph:1:Table 2 follow."_qs} << 0;
        QTest::newRow("closing quote after the stop")
            << QStringList{u"paragraph:1:he said \"yes.\""_qs, u"paragraph:1:and left"_qs} << 0;
        QTest::newRow("across a figure and its caption")
            << QStringList{u"paragraph:3:the estimates of"_qs, u"figure:3:"_qs, u"caption:3:Figure 1: Fit."_qs,
                           u"paragraph:4:each coefficient."_qs}
            << 1;
        QTest::newRow("a heading between is no joint")
            << QStringList{u"paragraph:1:no stop"_qs, u"heading:1:Methods"_qs, u"paragraph:1:lower"_qs} << 0;
        QTest::newRow("list items are not prose")
            << QStringList{u"list_item:1:first item"_qs, u"list_item:1:second item"_qs} << 0;
    }
    void brokenJoints()
    {
        QFETCH(QStringList, blocks);
        QFETCH(int, broken);
        QCOMPARE(velmo::corpus::brokenJoints(make(blocks)).size(), broken);
    }

    void fragments_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("count");
        QTest::newRow("one to three characters") << QStringList{u"paragraph:1:a"_qs, u"paragraph:1:(b)"_qs} << 2;
        QTest::newRow("four characters are text") << QStringList{u"paragraph:1:word"_qs} << 0;
        QTest::newRow("white space around") << QStringList{u"paragraph:1:  x  "_qs} << 1;
        QTest::newRow("empty is no fragment") << QStringList{u"paragraph:1:"_qs} << 0;
        QTest::newRow("media are left out") << QStringList{u"equation:1:x"_qs, u"figure:1:ab"_qs} << 0;
        // Counted in characters, not UTF-16 units: three mathematical letters are six units.
        QTest::newRow("characters beyond the BMP") << QStringList{u"paragraph:1:\U0001D465\U0001D466\U0001D467"_qs} << 1;
    }
    void fragments()
    {
        QFETCH(QStringList, blocks);
        QFETCH(int, count);
        QCOMPARE(velmo::corpus::fragments(make(blocks)).size(), count);
    }

    void controlCharacters()
    {
        QCOMPARE(velmo::corpus::controlCharacters(make({u"paragraph:1:tab\there\nline"_qs})), 2);
        QCOMPARE(velmo::corpus::controlCharacters(make({u"paragraph:1:\u0085\u009f\u007f ok \u00a0"_qs})), 3);
        QCOMPARE(velmo::corpus::controlCharacters(make({u"paragraph:1:plain text"_qs})), 0);
        QCOMPARE(velmo::corpus::controlCharacters(make({u"code:1:x <- 1\n  y\tz"_qs})), 1);
    }

    void furniture_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("count");
        QTest::newRow("page numbers")
            << QStringList{u"paragraph:1:12"_qs, u"paragraph:2:Page 3 of 9"_qs, u"paragraph:3:xiv"_qs} << 3;
        QTest::newRow("running head on three pages")
            << QStringList{u"paragraph:2:Journal of Software 2"_qs, u"paragraph:2:Body one."_qs,
                           u"paragraph:2:Body two."_qs, u"paragraph:2:Body three."_qs, u"paragraph:3:Journal of Software 3"_qs,
                           u"paragraph:3:Body four."_qs, u"paragraph:3:Body five."_qs, u"paragraph:3:Body six."_qs,
                           u"paragraph:4:Journal of Software 4"_qs}
            << 3;
        QTest::newRow("on two pages only")
            << QStringList{u"paragraph:2:Short head"_qs, u"paragraph:3:Short head"_qs} << 0;
        // The same short line in the middle of pages is the text's own, not furniture.
        QTest::newRow("repeated inside the pages")
            << QStringList{u"paragraph:1:A."_qs,  u"paragraph:1:B."_qs,  u"paragraph:1:Proof."_qs, u"paragraph:1:C."_qs,
                           u"paragraph:1:D."_qs,  u"paragraph:2:A."_qs,  u"paragraph:2:B."_qs,     u"paragraph:2:Proof."_qs,
                           u"paragraph:2:C."_qs,  u"paragraph:2:D."_qs,  u"paragraph:3:A."_qs,     u"paragraph:3:B."_qs,
                           u"paragraph:3:Proof."_qs, u"paragraph:3:C."_qs, u"paragraph:3:D."_qs}
            << 12;
        QTest::newRow("a year is no page number") << QStringList{u"paragraph:1:In 2004 we"_qs} << 0;
        // An axis label or a table's cell inside the page is a fragment, not a page number.
        QTest::newRow("a number inside the page")
            << QStringList{u"paragraph:1:Text."_qs, u"paragraph:1:More."_qs, u"paragraph:1:250"_qs,
                           u"paragraph:1:Again."_qs, u"paragraph:1:End."_qs}
            << 0;
    }
    void furniture()
    {
        QFETCH(QStringList, blocks);
        QFETCH(int, count);
        QCOMPARE(velmo::corpus::furnitureBlocks(make(blocks)).size(), count);
    }

    void headings()
    {
        // The converter's levels start at 2 (the title is its level 1): compared from each top.
        const auto blocks = make({u"heading1:1:A Title"_qs, u"heading2:1:1 Introduction"_qs,
                                  u"heading3:1:1.1 Data"_qs, u"heading2:2:2 Results"_qs, u"heading2:2:Figure axis"_qs});
        const auto s = scoreHeadings(blocks, {u"Introduction"_qs, u"Data"_qs, u"Results"_qs, u"Discussion"_qs},
                                     {1, 2, 2, 1}, u"A title"_qs);
        QCOMPARE(s.truth, 4);
        QCOMPARE(s.found, 3);
        QCOMPARE(s.emitted, 4);
        QCOMPARE(s.levelsAgree, 2); // "Results" is a subsection emitted as a section
    }

    void items()
    {
        const auto blocks = make({u"code:1:R> fit <- lm(y ~ x, data = d)\nR> summary(fit)"_qs, u"code:2:plot(fit)"_qs,
                                  u"paragraph:2:summary of the fit"_qs});
        const auto s = scoreItems(blocks, u"code"_qs,
                                  {u"fit <- lm(y ~ x, data = d)\nsummary(fit)"_qs, u"coef(fit)\nconfint(fit)"_qs, u"}"_qs});
        QCOMPARE(s.truth, 2); // the chunk without words is left out
        QCOMPARE(s.found, 1);
        QCOMPARE(s.emitted, 2);
    }

    void equations()
    {
        // Two displays after "as follows"; one after "we minimise the loss", cut in two.
        const auto blocks = make({u"paragraph:1:The model is as follows"_qs, u"equation:1:"_qs, u"equation:1:"_qs,
                                  u"paragraph:1:and we minimise the loss"_qs, u"equation:1:"_qs, u"equation:1:"_qs});
        const auto s = scoreEquations(blocks, {u"is as follows"_qs, u"is as follows"_qs, u"minimise the loss"_qs});
        QCOMPARE(s.truth, 3);
        QCOMPARE(s.found, 2);
        QCOMPARE(s.emitted, 4);
    }

    // A link is right when its marker names the entry: a label among the marker's numbers and
    // ranges, else the entry's first author (or team) and year in its text.
    void references()
    {
        const velmo::Json content = velmo::json::parse(QByteArrayLiteral(R"({"blocks": [
            {"text": "See [2-3] and [4], as Smith (2020) and R Core Team (2019) did.", "links": [
                {"start": 4, "end": 9, "refs": ["r1", "r2"]}, {"start": 14, "end": 17, "refs": ["r3"]},
                {"start": 22, "end": 34, "refs": ["r4"]}, {"start": 39, "end": 56, "refs": ["r5"]}]}],
            "references": [
                {"id": "r1", "label": "2", "csl": {}}, {"id": "r2", "label": "3", "csl": {}},
                {"id": "r3", "label": "5", "csl": {}},
                {"id": "r4", "label": null, "csl": {"author": [{"family": "Smith"}], "issued": {"date-parts": [[2021]]}}},
                {"id": "r5", "label": null, "csl": {"author": [{"literal": "R Core Team"}], "issued": {"date-parts": [[2019]]}}}]})"));
        const auto s = scoreReferences(content);
        QCOMPARE(s.entries, 5);
        QCOMPARE(s.linkedRefs, 5);
        QCOMPARE(s.rightRefs, 3); // [4] is not entry 5, and Smith's entry is of 2021
    }

    // Entries matched by title, else first author and year; a field wrong counts against both
    // precision and recall, one missing or unprinted (null) only against recall or not at all.
    void entryFields()
    {
        const velmo::Json content = velmo::json::parse(QByteArrayLiteral(R"({"blocks": [], "references": [
            {"id": "r1", "csl": {"title": "Sorting networks", "author": [{"family": "Batcher"}], "issued": {"date-parts": [[1968]]}}},
            {"id": "r2", "csl": {"title": "Other words", "author": [{"family": "Knuth"}], "issued": {"date-parts": [[1973]]},
                                 "DOI": "10.1/X"}},
            {"id": "r3", "csl": {"title": "Not in the truth"}}]})"));
        const velmo::Json truth = velmo::json::parse(QByteArrayLiteral(R"([
            {"authors": ["Batcher"], "title": "Sorting Networks.", "year": 1968, "doi": "10.1/b"},
            {"authors": ["Knuth"], "title": "The Art of Computer Programming", "year": 1973, "doi": "10.1/x"},
            {"authors": null, "title": "Missing entry", "year": null, "doi": null}])"));
        const auto s = scoreEntries(content, truth);
        // Batcher: authors, title, year right, DOI missing; Knuth (by author and year): authors,
        // year, DOI right, title wrong; the missing entry: its title.
        QCOMPARE(s.truePositives, 6);
        QCOMPARE(s.falsePositives, 1);
        QCOMPARE(s.falseNegatives, 3);
    }

    void composedAccents()
    {
        // "Introdução" as a PDF's text may give it: c and a with combining cedilla and tilde.
        const QString decomposed = u"1 Introduc\u0327a\u0303o"_qs;
        QCOMPARE(folded(decomposed), folded(u"Introdução"_qs));
        QCOMPARE(words(decomposed), QStringList{u"introdução"_qs});
    }

    void order()
    {
        const QStringList converted = words(u"alpha beta gamma delta epsilon beta zeta"_qs);
        // beta occurs twice in the conversion and is not compared; eta is missing.
        const auto s = scoreOrder({u"alpha"_qs, u"delta"_qs, u"gamma"_qs, u"beta"_qs, u"epsilon"_qs, u"eta"_qs}, converted);
        QCOMPARE(s.anchors, 6);
        QCOMPARE(s.compared, 4);
        QCOMPARE(s.inOrder, 3);
    }
};

QTEST_GUILESS_MAIN(TstCorpusMetrics)
#include "tst_corpus_metrics.moc"
