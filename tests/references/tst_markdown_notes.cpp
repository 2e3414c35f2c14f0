// Notes as Markdown: read back by pandoc as CommonMark, every quote comes out as written (whatever
// Markdown syntax it holds), in reading order, with its page, comment and link back; the front
// matter carries the record; a work's notes end with its references. And the links they hold.

#include "data/open_link.h"
#include "references/markdown_notes.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

namespace {

// pandoc's JSON AST of a Markdown text.
Json pandocAst(const QString &markdown)
{
    // Needs a pandoc program on the search path. If it cannot be started, waitForFinished()
    // returns false and the caller receives a null value, as it does after a timeout or a failing
    // exit code.
    QProcess pandoc;
    pandoc.start(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("commonmark+yaml_metadata_block"),
                                               QStringLiteral("-t"), QStringLiteral("json")});
    pandoc.write(markdown.toUtf8());
    // Pandoc reads its input to the end before writing a result. With the channel left open it
    // would wait for more until the 30 seconds had passed.
    pandoc.closeWriteChannel();
    if (!pandoc.waitForFinished(30000) || pandoc.exitCode() != 0)
        return nullptr;
    return json::parse(pandoc.readAllStandardOutput());
}

// The plain text of a list of pandoc inlines.
QString inlinesText(const Json &inlines)
{
    // Pandoc tags an inline with its kind in "t" and keeps the content in "c". Emphasis is
    // unwrapped without its asterisks, so a quote whose "*" was taken as markup would come out
    // different from what was written, and the comparison would fail.
    QString out;
    for (const Json &i : inlines) {
        const std::string t = i["t"];
        if (t == "Str")
            out += json::toQString(i["c"].get<std::string>());
        else if (t == "Space" || t == "SoftBreak")
            out += u' ';
        else if (t == "Emph" || t == "Strong")
            out += inlinesText(i["c"]);
        else if (t == "Link")
            out += inlinesText(i["c"][1]);
        else if (t == "Code")
            out += json::toQString(i["c"][1].get<std::string>());
    }
    return out;
}

QStringList blockQuotes(const Json &ast)
{
    // Adds an entry for each paragraph in a quote, not for each quote, so counting the result
    // counts quotes only while each holds a single paragraph.
    QStringList out;
    for (const Json &b : ast["blocks"])
        if (b["t"] == "BlockQuote")
            for (const Json &para : b["c"])
                out.append(inlinesText(para["c"]));
    return out;
}

QStringList paragraphs(const Json &ast)
{
    // Looks at top-level paragraphs only; those inside quotes or lists are not included.
    QStringList out;
    for (const Json &b : ast["blocks"])
        if (b["t"] == "Para")
            out.append(inlinesText(b["c"]));
    return out;
}

QString metaText(const Json &ast, const char *key)
{
    const Json &m = ast["meta"][key];
    return m["t"] == "MetaInlines" ? inlinesText(m["c"]) : QString();
}

ArticleNotes sampleNotes()
{
    ArticleNotes notes;
    notes.articleId = QStringLiteral("a1");
    // Differs from the title in the record, so the tests can tell that the record's title is the
    // one used for the heading.
    notes.title = QStringLiteral("zoo.pdf");
    notes.csl = json::parse(QByteArrayLiteral(R"({"title": "zoo: *Regular* and [Irregular] Time Series",
        "author": [{"family": "Zeileis", "given": "Achim"}, {"family": "Grothendieck", "given": "Gabor"}],
        "issued": {"date-parts": [[2005]]}, "DOI": "10.18637/jss.v014.i06",
        "container-title": "Journal of Statistical Software", "volume": "14", "issue": "6", "page": "1-27"})"));
    notes.citationKey = QStringLiteral("zeileis2005zoo");
    notes.topics = {QStringLiteral("time series")};
    // Listed against reading order, block 9 before block 2, so the output is right only if the
    // notes are sorted by anchor. The texts hold characters that Markdown would read as lists,
    // emphasis, HTML, headings, links or code if left unescaped.
    notes.quotes = {
        NoteQuote{Anchor{9, 4, 9, 30}, QStringLiteral("Second: x_1 * y_2 <b> # not a heading"), QStringLiteral("Why it *matters*"), 3},
        NoteQuote{Anchor{2, 0, 2, 20}, QStringLiteral("- First, 1. not a list [really] `tick`"), std::nullopt, 1},
    };
    return notes;
}

} // namespace

class TestMarkdownNotes : public QObject
{
    Q_OBJECT

private slots:
    void articleNotesReadBack()
    {
        const QString markdown = articleNotesMarkdown(sampleNotes());
        const Json ast = pandocAst(markdown);
        // Stops here if pandoc gave nothing, before the null value is indexed, and prints the
        // Markdown to show what was refused.
        QVERIFY2(!ast.is_null(), qPrintable(markdown));
        // Front matter values are plain YAML strings, as note tools read them; the heading is Markdown.
        QVERIFY(markdown.contains(QStringLiteral("title: \"zoo: *Regular* and [Irregular] Time Series\"\n")));
        // A header's content is its level, its attributes and then its inlines, hence index 2.
        QCOMPARE(inlinesText(ast["blocks"][0]["c"][2]), QStringLiteral("zoo: *Regular* and [Irregular] Time Series"));
        QCOMPARE(metaText(ast, "citekey"), QStringLiteral("zeileis2005zoo"));
        QCOMPARE(metaText(ast, "doi"), QStringLiteral("10.18637/jss.v014.i06"));
        // In reading order, each exactly as written.
        QCOMPARE(blockQuotes(ast), (QStringList{QStringLiteral("- First, 1. not a list [really] `tick`"),
                                       QStringLiteral("Second: x_1 * y_2 <b> # not a heading")}));
        const QStringList paras = paragraphs(ast);
        QVERIFY2(paras.contains(QStringLiteral("— p. 1 · Open in Velmo")), qPrintable(paras.join(u'|') + u'\n' + markdown));
        QVERIFY(paras.contains(QStringLiteral("Why it *matters*")));
        // Checked in the raw text because inlinesText() keeps a link's label and drops its target.
        // Block 9 and offset 4 are the first two numbers of the quote's anchor.
        QVERIFY(markdown.contains(QStringLiteral("(<velmo://article/a1?block=9&offset=4>)")));
    }

    void workNotesEndWithTheReferences()
    {
        ArticleNotes other;
        other.articleId = QStringLiteral("b2");
        other.title = QStringLiteral("Counting");
        other.csl = json::parse(QByteArrayLiteral(R"({"title": "Counting Things", "author": [{"family": "Lee", "given": "Ann"}],
            "publisher": "Springer", "issued": {"date-parts": [[1999]]}})"));
        // Has neither comment nor page, so the export is also run with both optional parts absent.
        other.quotes = {NoteQuote{Anchor{0, 0, 0, 5}, QStringLiteral("Count"), std::nullopt, std::nullopt}};
        // Zeileis is passed first and Lee second; the references must come out the other way
        // round, so they cannot simply follow the order of the articles.
        const QString markdown = workNotesMarkdown(QStringLiteral("Thesis"), CitationStyle::apa, {sampleNotes(), other});
        const Json ast = pandocAst(markdown);
        QVERIFY2(!ast.is_null(), qPrintable(markdown));
        // Two quotes from the sample and one from the other article.
        QCOMPARE(blockQuotes(ast).size(), 3);
        // Taking the very last block proves that nothing follows the references.
        const Json &last = ast["blocks"].back();
        QCOMPARE(json::toQString(last["t"].get<std::string>()), QStringLiteral("BulletList"));
        QCOMPARE(qsizetype(last["c"].size()), 2);
        // Sorted by author: Lee before Zeileis.
        QCOMPARE(inlinesText(last["c"][0][0]["c"]), QStringLiteral("Lee, A. (1999). Counting Things. Springer."));
        // A list item is a list of blocks, so this goes to the second item, its first block and
        // that block's inlines. The DOI is expected as a full address, the text of the link it was
        // written as.
        QCOMPARE(inlinesText(last["c"][1][0]["c"]),
            QStringLiteral("Zeileis, A. & Grothendieck, G. (2005). zoo: *Regular* and [Irregular] Time Series. "
                           "Journal of Statistical Software, 14(6), 1-27. https://doi.org/10.18637/jss.v014.i06"));
    }

    void referencesInEachStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("reference");
        // The expectation is Markdown source, not text read back, so the escapes of the title's
        // own asterisks and brackets are visible next to the real emphasis on the journal. ABNT
        // puts family names in capitals and the year last.
        QTest::newRow("abnt") << int(CitationStyle::abnt)
                              << QStringLiteral("ZEILEIS, Achim; GROTHENDIECK, Gabor. zoo: \\*Regular\\* and \\[Irregular\\] "
                                                "Time Series. *Journal of Statistical Software*, v. 14, n. 6, p. 1-27, 2005. "
                                                "<https://doi.org/10.18637/jss.v014.i06>");
        // The same record with initials before the family names, "and" between the two authors,
        // and the title in quotation marks.
        QTest::newRow("ieee") << int(CitationStyle::ieee)
                              << QStringLiteral("A. Zeileis and G. Grothendieck, \"zoo: \\*Regular\\* and \\[Irregular\\] "
                                                "Time Series,\" *Journal of Statistical Software*, vol. 14, no. 6, pp. 1-27, "
                                                "2005. <https://doi.org/10.18637/jss.v014.i06>");
    }
    void referencesInEachStyle()
    {
        QFETCH(int, style);
        QFETCH(QString, reference);
        QCOMPARE(formattedReference(sampleNotes().csl, QString(), CitationStyle(style)), reference);
    }

    void openLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("article"); // empty: not a link of ours
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("offset");
        QTest::newRow("passage") << "velmo://article/a1?block=9&offset=4" << "a1" << 9 << 4;
        // Without a query the block is -1, meaning no passage, and the offset is 0.
        QTest::newRow("article only") << "velmo://article/a_1-B" << "a_1-B" << -1 << 0;
        // Scheme and host are matched regardless of case, as is usual for addresses. The id in the
        // path is not part of that and comes back as written.
        QTest::newRow("capital scheme and host") << "VELMO://Article/a1?block=0" << "a1" << 0 << 0;
        // The whole link is refused instead of opening the article without a passage. Block and
        // offset in the refused rows are only placeholders, since openLinks() returns before
        // comparing them.
        QTest::newRow("negative block") << "velmo://article/a1?block=-2" << "" << 0 << 0;
        QTest::newRow("not a number") << "velmo://article/a1?block=x" << "" << 0 << 0;
        // Decoded, %2F is a slash, so the id would be "../etc". An encoded separator must be
        // refused just like the plain one in the next row.
        QTest::newRow("path escape") << "velmo://article/..%2Fetc" << "" << 0 << 0;
        QTest::newRow("two segments") << "velmo://article/a1/b2" << "" << 0 << 0;
        // The scheme alone is not enough: the same scheme serves other hosts, and only "article"
        // leads to an OpenLink.
        QTest::newRow("other host") << "velmo://oauth/callback?code=1" << "" << 0 << 0;
        QTest::newRow("other scheme") << "https://article/a1" << "" << 0 << 0;
    }
    void openLinks()
    {
        QFETCH(QString, url);
        QFETCH(QString, article);
        QFETCH(int, block);
        QFETCH(int, offset);
        const std::optional<OpenLink> link = openLinkFromUri(QUrl(url));
        QCOMPARE(link.has_value(), !article.isEmpty());
        // The refused rows end here; reading an empty optional below would be undefined behaviour.
        if (!link)
            return;
        QCOMPARE(*link, (OpenLink{article, block, offset}));
        // For the row without a passage, this also means that a block of -1 has to survive being
        // written to a link and read again.
        QCOMPARE(openLinkFromUri(openLinkUrl(*link)), link); // written and read back alike
    }
};

// No GUI application is created; an event dispatcher from QCoreApplication is enough for the
// QProcess calls.
QTEST_GUILESS_MAIN(TestMarkdownNotes)
#include "tst_markdown_notes.moc"
