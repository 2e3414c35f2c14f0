/*
 * Checks the reading of an article's content file into typed blocks, the refusal of files of the
 * wrong shape, and the splitting of a text into runs according to the marks that lie over it. The
 * parsing tests give JSON to ArticleContent and expect either matching fields or a DecodeError.
 * The segment tests use a small notation instead: marksFrom() turns a row's text into marks,
 * segmentMarks() splits the length, and describe() writes the runs back as text, so that a failure
 * shows both layouts in readable form.
 */
#include "reading/content.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

namespace {

// Marks written as "start-end kind" separated by ";", kind "eN" (excerpt of colour N) or "hN"
// (highlight "hN" of colour N): "0-6 e1; 3-9 h2".
QList<BlockMark> marksFrom(const QString &layout)
{
    QList<BlockMark> marks;
    for (const QString &item : layout.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Items after the first begin with the space that follows the semicolon. Untrimmed, it
        // would become an empty first part and shift the range to parts[1].
        const QStringList parts = item.trimmed().split(QLatin1Char(' '));
        // Empty parts are kept because one of them carries the sign: "-5-50" splits into "", "5"
        // and "50", while "2-5" gives just "2" and "5".
        const QStringList range = parts[0].split(QLatin1Char('-'), Qt::KeepEmptyParts);
        // A leading "-" makes the start negative: "-5-50".
        const bool negative = range[0].isEmpty();
        BlockMark mark;
        // With a leading "-" the digits of the start are in the second part: "-5-50" gives -5. The
        // end is the last part in both forms and so cannot be written as negative.
        mark.start = negative ? -range[1].toLongLong() : range[0].toLongLong();
        mark.end = range.last().toLongLong();
        // The digits after the kind letter are the colour: "e1" gives 1 and "h2" gives 2. A
        // highlight also takes the whole word as its id, while an excerpt leaves the id unset,
        // which is what tells the two apart.
        mark.color = parts[1].mid(1).toUInt();
        if (parts[1].startsWith(QLatin1Char('h')))
            mark.highlightId = parts[1];
        marks.append(mark);
    }
    return marks;
}

// Segments written as "start-end[ kind][*]" separated by "|"; "*" marks a tappable run.
QString describe(const QList<MarkedSegment> &segments)
{
    QStringList out;
    for (const MarkedSegment &s : segments) {
        QString item = QStringLiteral("%1-%2").arg(s.start).arg(s.end);
        // A run without a mark is plain and shows only its range. The id is preferred over the
        // colour because it names the very highlight that won.
        if (s.mark)
            item += QLatin1Char(' ')
                + (s.mark->highlightId ? *s.mark->highlightId : QStringLiteral("e%1").arg(s.mark->color));
        // Asks the segment itself instead of deriving the star from the id, so the expected texts
        // also check which runs can be tapped.
        if (s.isTappable())
            item += QLatin1Char('*');
        out.append(item);
    }
    // An empty list gives an empty string, which keeps "no runs" apart from one empty run, written
    // "0-0".
    return out.join(QLatin1Char('|'));
}

} // namespace

class TestContent : public QObject
{
    Q_OBJECT

private slots:
    void readsContentFile();
    void rejectsWrongShape_data();
    void rejectsWrongShape();
    void mediaTypes_data();
    void mediaTypes();
    void segmentsMarks_data();
    void segmentsMarks();
};

void TestContent::readsContentFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("content.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // In a raw literal the \n, \t and \r of the code block stay as backslash sequences, so it is
    // the JSON parser that turns them into real characters. The keys "engine" and "bbox" belong to
    // no field tested here and must not cause a refusal.
    file.write(R"({"title": "Über Café 😀", "total_weight": 120, "engine": "v2", "blocks": [
        {"index": 0, "type": "heading", "text": "Intro", "level": 1, "page": 1, "weight": 5},
        {"index": 1, "type": "figure", "text": null, "image": "fig1.png", "level": null, "page": 2, "weight": 100, "bbox": [1, 2]},
        {"index": 2, "type": "sidebar", "weight": 15},
        {"index": 3, "type": "code", "text": "def f(x):\n\tif x:\n        return  x\r\n", "language": "python", "weight": 40},
        {"index": 4, "type": "footnote", "text": "See the appendix.", "marker": "12", "weight": 17}
    ]})");
    // Closing flushes the buffered text to disk; the second QFile could otherwise read an
    // incomplete file.
    file.close();

    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const ArticleContent content = ArticleContent::parse(in.readAll());

    QCOMPARE(content.title, QStringLiteral("Über Café 😀"));
    // Taken from the file as given, not added up: the five block weights come to 177.
    QCOMPARE(content.totalWeight, 120);
    QCOMPARE(content.blocks.size(), 5);
    const Block &heading = content.blocks[0];
    QCOMPARE(heading.type, QStringLiteral("heading"));
    QCOMPARE(heading.text, QStringLiteral("Intro"));
    QCOMPARE(heading.level, 1);
    QCOMPARE(heading.page, 1);
    QCOMPARE(heading.weight, 5);
    QVERIFY(!heading.isMedia());
    const Block &figure = content.blocks[1];
    QVERIFY(figure.isMedia());
    // A JSON null for an optional member reads the same as a missing key: no value, as opposed to
    // an empty text. textOrEmpty() removes that difference for callers that only need a string.
    QVERIFY(!figure.text);
    QCOMPARE(figure.textOrEmpty(), QString());
    QCOMPARE(figure.image, QStringLiteral("fig1.png"));
    QVERIFY(!figure.level);
    // A block type the reader does not know is kept with its name, so the other blocks keep their
    // positions and the file still opens.
    const Block &unknown = content.blocks[2];
    QCOMPARE(unknown.type, QStringLiteral("sidebar"));
    QVERIFY(!unknown.text && !unknown.image && !unknown.page);
    QVERIFY(!unknown.language && !unknown.marker);
    // Code comes as written: line breaks, tabs and runs of spaces untouched.
    const Block &code = content.blocks[3];
    QCOMPARE(code.text, QStringLiteral("def f(x):\n\tif x:\n        return  x\r\n"));
    QCOMPARE(code.language, QStringLiteral("python"));
    QVERIFY(!code.isMedia());
    const Block &footnote = content.blocks[4];
    QCOMPARE(footnote.marker, QStringLiteral("12"));
    QCOMPARE(footnote.text, QStringLiteral("See the appendix."));
    QVERIFY(!footnote.isMedia());
    // Blocks without them are written without the keys of code and footnotes.
    QVERIFY(!heading.toJson().contains("language") && !heading.toJson().contains("marker"));

    // What the records write reads back the same.
    QCOMPARE(ArticleContent::fromJson(content.toJson()), content);
}

// Rows differ from a valid file in one point each where they can. Index, type and weight are
// required in a block; the other members may be missing or null, as readsContentFile() shows, but
// must have the right type when they hold a value.
void TestContent::rejectsWrongShape_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray block = R"({"index": 0, "type": "paragraph", "text": "a", "weight": 1})";
    // Wraps a single block in an otherwise valid file, so a refusal can only come from that block.
    const auto withBlock
        = [](const char *blockJson) { return QByteArray(R"({"total_weight": 1, "blocks": [)") + blockJson + "]}"; };
    // A syntax error must surface as the same DecodeError as a wrong shape, so callers have one
    // exception to catch.
    QTest::newRow("malformed JSON") << QByteArray(R"({"total_weight": 1, "blocks": [)");
    QTest::newRow("not an object") << QByteArray("[]");
    QTest::newRow("no total_weight") << QByteArray(R"({"blocks": []})");
    // Even a whole real is refused: 3.0 is not stored as an integer, and the integer fields are
    // strict about that.
    QTest::newRow("total_weight real") << QByteArray(R"({"total_weight": 3.0, "blocks": []})");
    QTest::newRow("total_weight text") << QByteArray(R"({"total_weight": "3", "blocks": []})");
    QTest::newRow("total_weight null") << QByteArray(R"({"total_weight": null, "blocks": []})");
    QTest::newRow("title number") << QByteArray(R"({"title": 3, "total_weight": 1, "blocks": []})");
    QTest::newRow("no blocks") << QByteArray(R"({"total_weight": 1})");
    QTest::newRow("blocks null") << QByteArray(R"({"total_weight": 1, "blocks": null})");
    // The block inside is valid; only the list around it is missing.
    QTest::newRow("blocks object") << (QByteArray(R"({"total_weight": 1, "blocks": )") + block + "}");
    QTest::newRow("block not object") << withBlock("[0, \"paragraph\"]");
    QTest::newRow("block without index") << withBlock(R"({"type": "paragraph", "weight": 1})");
    QTest::newRow("block without type") << withBlock(R"({"index": 0, "weight": 1})");
    QTest::newRow("block without weight") << withBlock(R"({"index": 0, "type": "paragraph"})");
    QTest::newRow("index real") << withBlock(R"({"index": 0.5, "type": "paragraph", "weight": 1})");
    QTest::newRow("type null") << withBlock(R"({"index": 0, "type": null, "weight": 1})");
    QTest::newRow("text number") << withBlock(R"({"index": 0, "type": "paragraph", "text": 7, "weight": 1})");
    QTest::newRow("image list") << withBlock(R"({"index": 0, "type": "figure", "image": [], "weight": 1})");
    QTest::newRow("level text") << withBlock(R"({"index": 0, "type": "heading", "level": "1", "weight": 1})");
    QTest::newRow("page real") << withBlock(R"({"index": 0, "type": "heading", "page": 1.5, "weight": 1})");
    QTest::newRow("weight null") << withBlock(R"({"index": 0, "type": "paragraph", "weight": null})");
    QTest::newRow("language number") << withBlock(R"({"index": 0, "type": "code", "language": 3, "weight": 1})");
    QTest::newRow("marker list") << withBlock(R"({"index": 0, "type": "footnote", "marker": ["1"], "weight": 1})");
}

void TestContent::rejectsWrongShape()
{
    QFETCH(QByteArray, file);
    // Passes only if a DecodeError is thrown; no exception, or one of an unrelated type, fails the
    // row. The cast shows that the result is dropped on purpose.
    QVERIFY_THROWS_EXCEPTION(DecodeError, (void)ArticleContent::parse(file));
}

void TestContent::mediaTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("media");
    QTest::newRow("equation") << "equation" << true;
    QTest::newRow("figure") << "figure" << true;
    QTest::newRow("table") << "table" << true;
    QTest::newRow("heading") << "heading" << false;
    QTest::newRow("list_item") << "list_item" << false;
    QTest::newRow("caption") << "caption" << false;
    QTest::newRow("code") << "code" << false;
    QTest::newRow("footnote") << "footnote" << false;
    // The comparison is case-sensitive, so "Figure" is an unknown type and not a figure.
    QTest::newRow("unknown") << "Figure" << false;
}

void TestContent::mediaTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, media);
    Block block;
    // Nothing but the type is set, so the answer cannot depend on an image being present.
    block.type = type;
    QCOMPARE(block.isMedia(), media);
}

// Starts and ends of marks, limited to the text, cut it into runs, and each run then gets at most
// one mark: a highlight before an excerpt, and within a kind the one listed first.
void TestContent::segmentsMarks_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("segments");
    QTest::newRow("no marks: one plain run") << 10 << ""
                                             << "0-10";
    QTest::newRow("no marks, empty text") << 0 << ""
                                          << "0-0";
    // Unlike the row above, marks on an empty text leave no run at all: 0-4 is limited to 0-0 and
    // there is no stretch between two borders.
    QTest::newRow("marks on empty text") << 0 << "0-4 e1"
                                         << "";
    QTest::newRow("one excerpt") << 10 << "2-5 e1"
                                 << "0-2|2-5 e1|5-10";
    // Borders fall at 0, 3, 6, 9 and 10. Both marks cover 3-6 and the highlight wins there; 6-9
    // has the same mark but stays a separate run, since neighbours are not merged.
    QTest::newRow("highlight wins over excerpt listed first") << 10 << "0-6 e1; 3-9 h2"
                                                              << "0-3 e1|3-6 h2*|6-9 h2*|9-10";
    QTest::newRow("highlight wins over excerpt listed after") << 10 << "3-9 h2; 0-6 e1"
                                                              << "0-3 e1|3-6 h2*|6-9 h2*|9-10";
    QTest::newRow("first of two highlights") << 10 << "0-5 h1; 2-8 h2"
                                             << "0-2 h1*|2-5 h1*|5-8 h2*|8-10";
    QTest::newRow("first of two excerpts") << 10 << "0-5 e1; 2-8 e2"
                                           << "0-2 e1|2-5 e1|5-8 e2|8-10";
    QTest::newRow("clamped to the text") << 10 << "-5-50 e1"
                                         << "0-10 e1";
    // Both ends are limited to 10, which is already a border, so the text stays in one piece.
    QTest::newRow("entirely past the end") << 10 << "20-30 h1"
                                           << "0-10";
    // A mark that covers nothing still adds its border, so the plain text is split at 4. Code
    // using the runs must accept plain neighbours.
    QTest::newRow("empty mark paints nothing") << 10 << "4-4 h1"
                                               << "0-4|4-10";
    // Both ends become borders, at 3 and 7, but no run starts at or after 7 and ends by 3, so the
    // mark is never applied.
    QTest::newRow("reversed mark paints nothing") << 10 << "7-3 h1"
                                                  << "0-3|3-7|7-10";
    QTest::newRow("same range twice") << 10 << "2-5 e1; 2-5 e2"
                                      << "0-2|2-5 e1|5-10";
}

void TestContent::segmentsMarks()
{
    QFETCH(int, length);
    QFETCH(QString, marks);
    QFETCH(QString, segments);
    QCOMPARE(describe(segmentMarks(length, marksFrom(marks))), segments);
}

QTEST_GUILESS_MAIN(TestContent)
#include "tst_content.moc"
