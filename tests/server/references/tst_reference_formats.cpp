// References in and out: round trips through BibTeX, biblatex (real pandoc), RIS and CSL-JSON keep
// the record; files as common exporters write them import entry by entry, bad entries named and the
// rest kept; citation keys are readable, unique and the same in any part of the library.

#include "references/citation_keys.h"
#include "references/reference_formats.h"
#include "references/ris.h"

#include <QTest>

using namespace velmo;
using namespace velmo::server;

// Lets the enum travel through a QTest data column. It has to stand outside any namespace and
// before the first addColumn that uses the type.
Q_DECLARE_METATYPE(velmo::server::ReferenceFormat)

namespace {

// Used by both the round trip and the citation key table. A change to the first family name, the
// year or the first title word also changes the expected key "zeileis2005zoo".
Json zooRecord()
{
    return json::parse(QByteArrayLiteral(R"({"type": "article-journal",
        "title": "zoo: S3 Infrastructure for Regular and Irregular Time Series",
        "author": [{"family": "Zeileis", "given": "Achim"}, {"family": "Grothendieck", "given": "Gábor"},
                   {"family": "Müller", "given": "Hans-Jürgen"}],
        "container-title": "Journal of Statistical Software", "volume": "14", "issue": "6", "page": "1-27",
        "issued": {"date-parts": [[2005]]}, "DOI": "10.18637/jss.v014.i06"})"));
}

// Reads strings and whole numbers alike, so a volume of "14" and one of 14 compare equal. A
// missing key and a value of another kind both give an empty string.
QString field(const Json &csl, const char *key)
{
    const auto it = csl.find(key);
    if (it == csl.end())
        return {};
    return it->is_string() ? json::toQString(it->get<std::string>())
         : it->is_number() ? QString::number(it->get<qint64>())
                           : QString();
}

// One "family/given" entry per author in record order, so a comparison catches swapped authors as
// well as changed names. An author without a given name ends in "/".
QStringList families(const Json &csl)
{
    QStringList out;
    if (csl.contains("author"))
        for (const Json &a : csl["author"])
            out.append(field(a, "family") + u'/' + field(a, "given"));
    return out;
}

// Takes the first number of the first date: [[2019, 3]] gives 2019, and a record without "issued"
// gives 0. When "issued" is there it must hold date-parts.
int year(const Json &csl)
{
    return csl.contains("issued") ? int(csl["issued"]["date-parts"][0][0].get<qint64>()) : 0;
}

} // namespace

// Qt Test calls a slot's _data partner first to fill the table, then runs the slot once per row.
// The pairing is by name, so the two must be renamed together.
class TestReferenceFormats : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsTheRecord_data()
    {
        QTest::addColumn<ReferenceFormat>("format");
        QTest::newRow("bibtex") << ReferenceFormat::bibtex;
        QTest::newRow("biblatex") << ReferenceFormat::biblatex;
        QTest::newRow("ris") << ReferenceFormat::ris;
        QTest::newRow("csl-json") << ReferenceFormat::cslJson;
    }
    // Exports one record and parses the bytes without saying which format they are in, so
    // recognising the format is tested along with the conversion.
    void roundTripKeepsTheRecord()
    {
        QFETCH(ReferenceFormat, format);
        const Json original = zooRecord();
        QString error;
        const std::optional<QByteArray> file
            = exportReferences({KeyedReference{u"zeileis2005zoo"_qs, original}}, format, {}, &error);
        // Has to come before *file: a failed check leaves the slot, so an empty optional is not
        // dereferenced.
        QVERIFY2(file, qPrintable(error));
        const ReferenceParse back = parseReferences(*file);
        // The exported text is the failure message, which shows whether the writer or the parser
        // lost the record.
        QVERIFY2(back.errors.isEmpty(), qPrintable(QString::fromUtf8(*file)));
        QCOMPARE(back.items.size(), 1);
        const Json &csl = back.items.first().csl;
        QCOMPARE(families(csl), families(original));
        QCOMPARE(field(csl, "title"), field(original, "title")); // "zoo" stays in lower case
        QCOMPARE(field(csl, "container-title"), field(original, "container-title"));
        QCOMPARE(year(csl), 2005);
        QCOMPARE(field(csl, "volume"), u"14"_qs);
        QCOMPARE(field(csl, "issue"), u"6"_qs);
        // Page ranges may come back with an en dash, so both forms are accepted.
        QCOMPARE(field(csl, "page").replace(u'\u2013', u'-'), u"1-27"_qs);
        QCOMPARE(field(csl, "DOI"), u"10.18637/jss.v014.i06"_qs);
        QCOMPARE(field(csl, "type"), u"article-journal"_qs);
        // The original record has no id; this one can only come from the key given to the export.
        QCOMPARE(field(csl, "id"), u"zeileis2005zoo"_qs);
    }

    // A .bib as reference tools write it: macros, LaTeX accents and braces, file fields in three
    // syntaxes, an unknown entry type, and one entry that never closes.
    void bibtexFromCommonExporters()
    {
        // The @string macro, then five entries. The third has an unbalanced brace in its title, so
        // its end is not found before the next @ entry starts.
        const QByteArray bib = QByteArrayLiteral(
            "% exported\n"
            "@string{jss = {Journal of Statistical Software}}\n"
            "@article{zeileis2005,\n  author = {Zeileis, Achim and M{\\\"u}ller, J{\\'o}zef},\n"
            "  title = {{zoo}: {S3} Infrastructure},\n  journal = jss,\n  year = {2005},\n"
            "  volume = {14}, number = {6}, pages = {1--27},\n"
            "  file = {Full Text:papers/zoo.pdf:application/pdf;Snapshot:snap.html:text/html}\n}\n"
            "@book{lee1999,\n  author = {Lee, Ann},\n  title = {Counting Things},\n  publisher = {Springer},\n"
            "  year = 1999,\n  file = {/home/ana/Books/lee.pdf}\n}\n"
            "@article{broken,\n  title = {Never {closed},\n  year = {2001}\n"
            "@inproceedings{silva2020,\n  author = {Silva, Ana},\n  title = {Reading at Night},\n"
            "  booktitle = {Proc. Reading},\n  year = {2020},\n  file = {:C\\:/Users/ana/silva.pdf:PDF}\n}\n"
            "@whatever{odd2010,\n  author = {Odd, Olga},\n  title = {Odd Type},\n  year = {2010}\n}\n");
        const ReferenceParse parse = parseReferences(bib);
        // Plain BibTeX input is reported as biblatex too, even with fields such as journal and
        // year.
        QCOMPARE(parse.format, std::optional(ReferenceFormat::biblatex));
        // Entries count from 1 and the @string macro is not counted, so the broken one is number
        // 3. The entry after it must still be imported.
        QCOMPARE(parse.errors, (QList<std::pair<int, QString>>{{3, u"bibtex_syntax_error"_qs}}));
        QCOMPARE(parse.items.size(), 4);
        const Json &zoo = parse.items[0].csl;
        // The LaTeX accents arrive as single letters: M{\"u}ller is Müller.
        QCOMPARE(families(zoo), (QStringList{u"Zeileis/Achim"_qs, u"Müller/Józef"_qs}));
        QCOMPARE(field(zoo, "container-title"), u"Journal of Statistical Software"_qs);
        QCOMPARE(field(zoo, "title"), u"zoo: S3 Infrastructure"_qs);
        // The field holds two name:path:type groups parted by a semicolon, and just the middle
        // part of each is kept.
        QCOMPARE(parse.items[0].files, (QStringList{u"papers/zoo.pdf"_qs, u"snap.html"_qs}));
        QCOMPARE(field(parse.items[1].csl, "type"), u"book"_qs);
        QCOMPARE(parse.items[1].files, QStringList{u"/home/ana/Books/lee.pdf"_qs});
        QCOMPARE(field(parse.items[2].csl, "container-title"), u"Proc. Reading"_qs);
        // The colon after the drive letter is escaped in the file, so it belongs to the path and
        // the backslash is dropped.
        QCOMPARE(parse.items[2].files, QStringList{u"C:/Users/ana/silva.pdf"_qs});
        // An unknown entry type still gives a record with its fields.
        QCOMPARE(field(parse.items[3].csl, "title"), u"Odd Type"_qs);
    }

    void risFromCommonExporters()
    {
        // Begins with a UTF-8 byte order mark and uses CRLF line ends. Of its three records one is
        // complete, one lacks TY and the last has no ER.
        const QByteArray ris = QByteArrayLiteral("\xEF\xBB\xBFTY  - JOUR\r\nAU  - Zeileis, Achim\r\nA1  - Hornik, Kurt\r\n"
                                                 "T1  - Testing for structural\r\n  change in regression\r\n"
                                                 "JO  - J Stat Softw\r\nPY  - 2002/01/01\r\nSP  - 1\r\nEP  - 38\r\n"
                                                 "DO  - 10.18637/jss.v007.i02\r\nKW  - regression\r\nKW  - tests\r\n"
                                                 "L1  - file:///home/ana/strucchange.pdf\r\nER  - \r\n\r\n"
                                                 "AU  - Nobody, N.\r\nER  - \r\n"
                                                 "TY  - BOOK\r\nTI  - Never ended\r\n");
        const ReferenceParse parse = parseReferences(ris);
        QCOMPARE(parse.format, std::optional(ReferenceFormat::ris));
        // Bad records keep their place in the count, from 1, and neither of them appears among the
        // items.
        QCOMPARE(parse.errors, (QList<std::pair<int, QString>>{{2, u"ris_missing_type"_qs}, {3, u"ris_unterminated"_qs}}));
        QCOMPARE(parse.items.size(), 1);
        const Json &csl = parse.items[0].csl;
        // AU and A1 feed the same author list, in file order.
        QCOMPARE(families(csl), (QStringList{u"Zeileis/Achim"_qs, u"Hornik/Kurt"_qs}));
        // The title's continuation line is joined with a single space, whatever its indent.
        QCOMPARE(field(csl, "title"), u"Testing for structural change in regression"_qs);
        QCOMPARE(year(csl), 2002);
        // Built from two tags, SP for the first page and EP for the last.
        QCOMPARE(field(csl, "page"), u"1-38"_qs);
        QCOMPARE(field(csl, "keyword"), u"regression, tests"_qs);
        // The link stays a file URL here; it is not turned into a local path.
        QCOMPARE(parse.items[0].files, QStringList{u"file:///home/ana/strucchange.pdf"_qs});
    }

    void badFilesAreNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Valid JSON of the wrong shape and JSON that is cut short must give different error
        // codes.
        QTest::newRow("csl-json object") << QByteArrayLiteral(R"({"title": "x"})") << u"csljson_not_a_list"_qs;
        QTest::newRow("csl-json malformed") << QByteArrayLiteral("[{\"title\": ") << u"csljson_malformed"_qs;
        QTest::newRow("plain text") << QByteArrayLiteral("just some words") << u"references_unknown_format"_qs;
    }
    void badFilesAreNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const ReferenceParse parse = parseReferences(bytes);
        QVERIFY(parse.items.isEmpty());
        // value(0) gives an empty pair when there are no errors, so that case fails the comparison
        // instead of indexing past the end.
        QCOMPARE(parse.errors.value(0).second, error);
    }

    void filePathsOfEveryExporter_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("plain") << u"/home/a/x.pdf"_qs << QStringList{u"/home/a/x.pdf"_qs};
        QTest::newRow("list") << u"a.pdf;b.pdf"_qs << QStringList{u"a.pdf"_qs, u"b.pdf"_qs};
        QTest::newRow("name:path:type") << u"Paper:dir/x.pdf:PDF"_qs << QStringList{u"dir/x.pdf"_qs};
        // An empty name, then a path with an escaped colon: splitting at every colon would cut it
        // after the drive letter.
        QTest::newRow("escaped drive") << u":C\\:/x/y.pdf:PDF"_qs << QStringList{u"C:/x/y.pdf"_qs};
        // With no name or type around it, the whole value is the path, and its backslashes stay.
        QTest::newRow("bare drive") << u"C:\\x\\y.pdf"_qs << QStringList{u"C:\\x\\y.pdf"_qs};
    }
    void filePathsOfEveryExporter()
    {
        // This local variable hides the field() helper for the rest of the slot.
        QFETCH(QString, field);
        QFETCH(QStringList, paths);
        QCOMPARE(bibtexFilePaths(field), paths);
    }

    // The expected keys join the first author's family name, the year and the first title word
    // that counts, in lower case.
    void citationKeys_data()
    {
        QTest::addColumn<QString>("csl");
        QTest::addColumn<QString>("key");
        QTest::newRow("journal article") << QString::fromUtf8(json::dump(zooRecord())) << u"zeileis2005zoo"_qs;
        // "The" is skipped, accents are folded to plain letters, the hyphen is dropped and the
        // month is ignored.
        QTest::newRow("accents and stop words")
            << uR"({"title": "The Ökonomie of Reading", "author": [{"family": "Łukasz-Müller"}], "issued": {"date-parts": [[2019, 3]]}})"_qs
            << u"lukaszmuller2019okonomie"_qs;
        // An organisation gives its first word, and the year is picked out of the free text "circa
        // 1998".
        QTest::newRow("organisation") << uR"({"title": "Global report", "author": [{"literal": "World Health Organization"}], "issued": {"literal": "circa 1998"}})"_qs
                                      << u"world1998global"_qs;
        // With no author, year or title the key is still not empty: "anon" and "nd" fill in.
        QTest::newRow("nothing known") << u"{}"_qs << u"anonnd"_qs;
    }
    void citationKeys()
    {
        QFETCH(QString, csl);
        QFETCH(QString, key);
        QCOMPARE(baseCitationKey(json::parse(csl.toUtf8())), key);
    }

    // Records that share a key get letters after the year, in the order they entered the library,
    // so an export of part of the library uses the same keys.
    void duplicateKeysGetLetters()
    {
        const Json a = json::parse(QByteArrayLiteral(R"({"title": "Trees", "author": [{"family": "Lee"}], "issued": {"date-parts": [[2020]]}})"));
        const Json other = json::parse(QByteArrayLiteral(R"({"title": "Counting", "author": [{"family": "Lee"}], "issued": {"date-parts": [[2020]]}})"));
        // The number in each entry sets the order, not its place in the list. Among the three
        // "Trees" records x1 (10) gets a, x3 (30) gets b and x4 (40) gets c.
        const QList<KeyedRecord> library{{u"x3"_qs, 30, a}, {u"x1"_qs, 10, a}, {u"x2"_qs, 20, other}, {u"x4"_qs, 40, a}};
        // Keys come back in list order, so x3's b stands first. "Counting" shares author and year
        // but not the title word, so it needs no letter. The velmo:: prefix is needed because the
        // slot citationKeys() hides the function inside this class.
        QCOMPARE(velmo::citationKeys(library), (QStringList{u"lee2020btrees"_qs, u"lee2020atrees"_qs, u"lee2020counting"_qs,
                                            u"lee2020ctrees"_qs}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestReferenceFormats)
#include "tst_reference_formats.moc"
