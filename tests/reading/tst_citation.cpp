/*
 * Checks how a CSL record becomes the short citation shown to a reader, the fields of an editor,
 * and a CSL record again when those fields are saved. QTest runs a slot once for each row of the
 * _data slot that shares its name, and the slot fetches the row's columns by name. Much of what is
 * tested is absence: a part that is missing, blank or of the wrong JSON type is passed over in
 * favour of the next choice and raises no error. The slots share no state, so each can run alone.
 */
#include "reading/citation.h"

#include <QTest>

using namespace velmo;

// QTest keeps table cells by meta type, and the style is a column in shortCitations_data(). The
// macro specializes a template of Qt's, so it has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(velmo::CitationStyle)

namespace {

Json csl(const char *text)
{
    return json::parse(std::string_view(text));
}

// A 45-character title whose 38-character cut ends in a space.
const char *const longTitle = "Reading habits of students across the country";

} // namespace

class TestCitation : public QObject
{
    Q_OBJECT

private slots:
    void shortCitations_data();
    void shortCitations();
    void shortTitles_data();
    void shortTitles();
    void incompleteRecords_data();
    void incompleteRecords();
    void startingFieldsFromRecord();
    void moreFieldsBuiltOnSave();
    void recordBuiltOnSave_data();
    void recordBuiltOnSave();
};

// The rows follow the order of choice for the name part: usable authors, then the record's title,
// then the fallback, then "Sem título". The year part is chosen separately and becomes "s.d." when
// no whole number is found, whichever name was used.
void TestCitation::shortCitations_data()
{
    QTest::addColumn<QByteArray>("record"); // "" for none
    QTest::addColumn<CitationStyle>("style");
    QTest::addColumn<QString>("fallback"); // null for none
    QTest::addColumn<QString>("citation");
    // The month and day are there to show that only the first number of the date reaches the
    // citation: [2021, 5, 3] gives 2021.
    const QByteArray three
        = R"({"author": [{"family": "Silva", "given": "Ana"}, {"family": "Souza"}, {"family": "Lima"}],
                                 "issued": {"date-parts": [[2021, 5, 3]]}})";
    const QByteArray two
        = R"({"author": [{"family": "Silva"}, {"family": "Souza"}], "issued": {"date-parts": [[2021]]}})";
    const QByteArray four
        = R"({"author": [{"family": "Silva"}, {"family": "Souza"}, {"family": "Lima"}, {"family": "Reis"}],
                                "issued": {"date-parts": [[2021]]}})";
    // A given name alone does not make a usable author, and the empty family has no "literal" to
    // replace it, so this record has a year but nobody to name.
    const QByteArray untitled = R"({"author": [{"given": "Ana", "family": ""}], "issued": {"date-parts": [[1999]]}})";
    const auto abnt = CitationStyle::abnt;
    const auto apa = CitationStyle::apa;
    const auto ieee = CitationStyle::ieee;
    // Left default-constructed because that makes it null, which shortCitations() turns into no
    // fallback at all. An empty but non-null string would be passed on as a fallback title.
    const QString none;

    // The limits differ by style. ABNT names up to three authors, joined by semicolons, and
    // shortens from the fourth on; APA and IEEE already shorten at three and join two with "&".
    QTest::newRow("three authors, ABNT") << three << abnt << none << "Silva; Souza; Lima, 2021";
    QTest::newRow("three authors, APA") << three << apa << none << "Silva et al., 2021";
    QTest::newRow("three authors, IEEE") << three << ieee << none << "Silva et al., 2021";
    QTest::newRow("two authors, APA") << two << apa << none << "Silva & Souza, 2021";
    QTest::newRow("two authors, IEEE") << two << ieee << none << "Silva & Souza, 2021";
    QTest::newRow("two authors, ABNT") << two << abnt << none << "Silva; Souza, 2021";
    QTest::newRow("four authors, ABNT") << four << abnt << none << "Silva et al., 2021";
    QTest::newRow("one author, APA") << QByteArray(
        R"({"author": [{"family": "Silva"}], "issued": {"date-parts": [[2020]]}})")
                                     << apa << none << "Silva, 2020";
    QTest::newRow("literal author, no year")
        << QByteArray(R"({"author": [{"literal": "WHO"}]})") << apa << none << "WHO, s.d.";
    // An empty family counts as missing, so the name is taken from "literal". Testing only for the
    // key's presence would give ", 2010".
    QTest::newRow("empty family falls back to literal")
        << QByteArray(R"({"author": [{"family": "", "literal": "UNESCO"}], "issued": {"date-parts": [[2010]]}})")
        << abnt << none << "UNESCO, 2010";
    // The unusable first entry is dropped before authors are counted, so Lima stands alone with no
    // "et al.", and the title is not used because one usable author remains.
    QTest::newRow("nameless author skipped")
        << QByteArray(R"({"title": "On names", "author": [{"given": "Ana"}, {"family": "Lima"}]})") << apa << none
        << "Lima, s.d.";
    // The year survives although the authors do not: the fallback title takes the place of the
    // names and 1999 still follows it.
    QTest::newRow("only a nameless author: the title")
        << untitled << apa << QStringLiteral("Fallback") << "Fallback, 1999";
    // A title standing in for the authors is shortened as shortTitle() does: 45 characters exceed
    // the limit, the first 38 are kept, and the space at their end goes before the ellipsis is
    // added.
    QTest::newRow("no author, long title") << QByteArray(R"({"title": ")") + longTitle + R"("})" << abnt << none
                                           << "Reading habits of students across the…, s.d.";
    QTest::newRow("record title before the fallback")
        << QByteArray(R"({"title": "Record title"})") << abnt << QStringLiteral("Fallback") << "Record title, s.d.";
    QTest::newRow("fallback title") << QByteArray() << abnt << QStringLiteral("Fallback") << "Fallback, s.d.";
    QTest::newRow("no record, no fallback") << QByteArray() << apa << none << "Sem título, s.d.";
    // Blank means nothing but spaces, not just empty. Both the record's title and the fallback
    // fail that test here, which leaves the fixed text.
    QTest::newRow("blank title and fallback")
        << QByteArray(R"({"title": "  "})") << apa << QStringLiteral(" ") << "Sem título, s.d.";
    // Members of another shape count as absent.
    QTest::newRow("record not an object") << QByteArray(R"(["Silva"])") << apa << none << "Sem título, s.d.";
    QTest::newRow("author not a list") << QByteArray(R"({"title": "T", "author": {"family": "Silva"}})") << apa << none
                                       << "T, s.d.";
    // Four ways for an entry to be unusable: text, a number, null, and an object whose family is a
    // number. None may throw, and together they count as no author.
    QTest::newRow("author entries not objects")
        << QByteArray(R"({"author": ["Silva", 3, null, {"family": 7}]})") << apa << QStringLiteral("F") << "F, s.d.";
    // Text is not accepted as a year here, even when it reads as one. startingFields() is more
    // lenient and shows the same value so that it can be corrected.
    QTest::newRow("year as text") << QByteArray(
        R"({"author": [{"family": "Silva"}], "issued": {"date-parts": [["2021"]]}})")
                                  << apa << none << "Silva, s.d.";
    QTest::newRow("year not whole") << QByteArray(
        R"({"author": [{"family": "Silva"}], "issued": {"date-parts": [[2021.5]]}})")
                                    << apa << none << "Silva, s.d.";
    // JSON may write a whole number as a real, so the value decides and not its stored type:
    // 2021.0 is a year while 2021.5 in the row above is not, and it is not rounded either.
    QTest::newRow("year whole real") << QByteArray(
        R"({"author": [{"family": "Silva"}], "issued": {"date-parts": [[2021.0]]}})")
                                     << apa << none << "Silva, 2021";
    // CSL nests the date as a list of lists. A bare [2021] has a number where the inner list
    // belongs, so it yields no year.
    QTest::newRow("date-parts not nested")
        << QByteArray(R"({"author": [{"family": "Silva"}], "issued": {"date-parts": [2021]}})") << apa << none
        << "Silva, s.d.";
    // The inner list exists but has no first element, so its size has to be checked before the
    // year is read.
    QTest::newRow("date-parts empty") << QByteArray(
        R"({"author": [{"family": "Silva"}], "issued": {"date-parts": [[]]}})")
                                      << apa << none << "Silva, s.d.";
    QTest::newRow("issued not an object")
        << QByteArray(R"({"author": [{"family": "Silva"}], "issued": "2021"})") << apa << none << "Silva, s.d.";
}

void TestCitation::shortCitations()
{
    QFETCH(QByteArray, record);
    QFETCH(CitationStyle, style);
    QFETCH(QString, fallback);
    QFETCH(QString, citation);
    // Empty bytes are not valid JSON and would fail to parse, so a row without a record becomes a
    // null value instead.
    const Json value = record.isEmpty() ? Json() : json::parse(record);
    // Tests for null and not for emptiness, so the row whose fallback is a single space still
    // passes a title, and shortCitation() itself has to find it blank.
    const std::optional<QString> fallbackTitle = fallback.isNull() ? std::nullopt : std::optional(fallback);
    QCOMPARE(shortCitation(value, style, fallbackTitle), citation);
}

// Lengths are UTF-16 units, as QString counts them. Up to 40 a title stays whole; beyond that 38
// units are kept at most and the ellipsis is added, so the result never exceeds 39 in these rows.
void TestCitation::shortTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shortened");
    QTest::newRow("40 units whole") << QString(40, u'x') << QString(40, u'x');
    QTest::newRow("41 units cut to 38") << QString(41, u'x') << QString(38, u'x') + u'…';
    QTest::newRow("trailing spaces of the cut removed")
        << QString::fromLatin1(longTitle) << QStringLiteral("Reading habits of students across the…");
    // The emoji takes units 38 and 39, so a cut after 38 would keep only its first half and leave
    // invalid text. The whole character is dropped, leaving 37 units before the ellipsis.
    QTest::newRow("cut inside a surrogate pair")
        << QString(37, u'x') + QStringLiteral("\U0001F600 and more text") << QString(37, u'x') + u'…';
    // One "x" fewer, and the pair fills units 37 and 38. It ends exactly at the cut and must be
    // kept, so the guard may not drop a complete pair.
    QTest::newRow("surrogate pair within the cut") << QString(36, u'x') + QStringLiteral("\U0001F600 and more text")
                                                   << QString(36, u'x') + QStringLiteral("\U0001F600…");
}

void TestCitation::shortTitles()
{
    QFETCH(QString, title);
    QFETCH(QString, shortened);
    QCOMPARE(shortTitle(title), shortened);
}

// A record is complete when it has a non-empty author list and an "issued" object. The rows spoil
// one of the two at a time, so that each condition is seen to matter by itself.
void TestCitation::incompleteRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("incomplete");
    QTest::newRow("none") << QByteArray("null") << true;
    QTest::newRow("empty") << QByteArray("{}") << true;
    QTest::newRow("not an object") << QByteArray("[1]") << true;
    QTest::newRow("authors without issued") << QByteArray(R"({"author": [{"family": "Silva"}]})") << true;
    QTest::newRow("issued without authors") << QByteArray(R"({"issued": {"date-parts": [[2021]]}})") << true;
    QTest::newRow("empty author list") << QByteArray(R"({"author": [], "issued": {}})") << true;
    QTest::newRow("author not a list") << QByteArray(R"({"author": {"family": "Silva"}, "issued": {}})") << true;
    QTest::newRow("issued null") << QByteArray(R"({"author": [{"family": "Silva"}], "issued": null})") << true;
    // Only the presence of the object is tested, not a year within it. Such a record counts as
    // complete although its short citation would still read "s.d.".
    QTest::newRow("empty issued object is enough")
        << QByteArray(R"({"author": [{"family": "Silva"}], "issued": {}})") << false;
    QTest::newRow("complete") << QByteArray(R"({"author": [{"literal": "WHO"}], "issued": {"date-parts": [[2021]]}})")
                              << false;
}

void TestCitation::incompleteRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, incomplete);
    QCOMPARE(isIncomplete(json::parse(record)), incomplete);
}

void TestCitation::startingFieldsFromRecord()
{
    Article article;
    // With the suffix removed, "paper" is the title expected below whenever the record has no
    // usable one. The capitals check that the suffix is matched regardless of case.
    article.filename = QStringLiteral("paper.PDF");
    article.csl = SharedJson(csl(R"({"title": "A title", "container-title": "Journal of Tests",
        "author": [{"family": "Silva", "given": "Ana"}, {"literal": "WHO"}, {"given": "João"}, {"family": "Lima", "given": ""}],
        "issued": {"date-parts": [[2019, 4]]}, "DOI": "10.1/x"})"));
    // One line for each author, in record order. The literal-only "WHO" keeps its place as an
    // empty line, a given name alone stands without a comma, and an empty given name leaves no
    // trailing comma after Lima.
    QCOMPARE(startingFields(article),
        (BiblioFields{QStringLiteral("Silva, Ana\n\nJoão\nLima"), QStringLiteral("2019"), QStringLiteral("A title"),
            QStringLiteral("Journal of Tests"), false, QString(), QStringLiteral("10.1/x")}));

    // Type, volume, issue, pages, publisher and address; CSL's numbers read as text.
    article.csl = SharedJson(csl(R"({"type": "paper-conference", "volume": 12, "issue": "3", "page": "1-10",
        "publisher": "ACM", "URL": "https:/)" R"(/example.org/p"})"));
    const BiblioFields venue = startingFields(article);
    QCOMPARE((QStringList{venue.type, venue.volume, venue.issue, venue.pages, venue.publisher, venue.url}),
        (QStringList{"paper-conference", "12", "3", "1-10", "ACM", "https:/" "/example.org/p"}));

    // No record: empty fields and the article's display title.
    article.csl = SharedJson();
    QCOMPARE(startingFields(article), (BiblioFields{QString(), QString(), QStringLiteral("paper"), QString(), false}));

    // A year of another shape is shown for correction; members of the wrong shape are empty.
    article.csl = SharedJson(csl(R"({"title": 5, "author": "Silva", "container-title": ["x"],
        "issued": {"date-parts": [["2021"]]}})"));
    // The title 5 is not text, so the file name is used. The year "2021" is kept although
    // shortCitation() would refuse it: the editor shows what the record holds.
    QCOMPARE(startingFields(article),
        (BiblioFields{QString(), QStringLiteral("2021"), QStringLiteral("paper"), QString(), false}));

    // Literal-only authors open as empty lines and save no "author".
    article.csl = SharedJson(csl(R"({"author": [{"literal": "WHO"}]})"));
    const BiblioFields literal = startingFields(article);
    QCOMPARE(literal.authors, QString());
    // The empty line must not be saved as an empty author or an empty list, either of which would
    // be sent in place of the literal name.
    QVERIFY(!toCsl(literal).contains("author"));
}

void TestCitation::recordBuiltOnSave_data()
{
    QTest::addColumn<BiblioFields>("fields");
    QTest::addColumn<QByteArray>("record");
    // Author lines are split at commas and trimmed: "Silva, Ana, Maria" keeps the first two parts,
    // "Ana Silva" has no comma and is all family name, blank lines vanish, the carriage return
    // after João is trimmed away, and "Lima," gets no "given" key.
    QTest::newRow("everything, in order")
        << BiblioFields{QStringLiteral("Silva, Ana, Maria\nAna Silva\n\n  \nSouza , João\r\nLima,"),
               QStringLiteral(" 2021 "), QStringLiteral("  A title "), QStringLiteral(" Venue "), true}
        << QByteArray(R"({"title":"A title","author":[{"family":"Silva","given":"Ana"},{"family":"Ana Silva"},)"
                      R"({"family":"Souza","given":"João"},{"family":"Lima"}],"issued":{"date-parts":[[2021]]},)"
                      R"("container-title":"Venue","_replace":true})");
    // The false flag also leaves no trace: "_replace" is written only when it is true.
    QTest::newRow("nothing filled") << BiblioFields{QStringLiteral("\n \n"), QString(), QStringLiteral("  "), QString(),
        false} << QByteArray("{}");
    // A year that does not parse completely is left out and the rest is still saved, so "202x"
    // does not become 202.
    QTest::newRow("year not a number") << BiblioFields{QString(), QStringLiteral("202x"), QStringLiteral("T"),
        QString(), false} << QByteArray(R"({"title":"T"})");
    QTest::newRow("year not whole") << BiblioFields{QString(), QStringLiteral("2021.5"), QString(), QString(), false}
                                    << QByteArray("{}");
    QTest::newRow("semicolons are not separators") << BiblioFields{QStringLiteral("Silva; Souza"), QString(), QString(),
        QString(), false} << QByteArray(R"({"author":[{"family":"Silva; Souza"}]})");
    // Splitting gives only blank parts, so there is no family and no entry, and without entries
    // the "author" key itself is left out.
    QTest::newRow("a line of commas only")
        << BiblioFields{QStringLiteral(" , ,"), QString(), QString(), QString(), false} << QByteArray("{}");
}

void TestCitation::recordBuiltOnSave()
{
    QFETCH(BiblioFields, fields);
    QFETCH(QByteArray, record);
    // Compares the serialized bytes, so the order of the keys is part of the expectation as well
    // as their values.
    QCOMPARE(json::dump(toCsl(fields)), record);
}

// The fields beyond the first four: each sent when filled, a DOI without its resolver, and a field
// the record had and the editor emptied sent as null so that the server removes it.
void TestCitation::moreFieldsBuiltOnSave()
{
    BiblioFields start;
    start.doi = QStringLiteral("10.1/old");
    start.pages = QStringLiteral("1-2");
    start.type = QStringLiteral("book");
    // Starts as a copy, so the type stays untouched. It is still in the expected output, which
    // shows that filled fields are sent whether or not they changed.
    BiblioFields edited = start;
    edited.doi = QStringLiteral(" https://doi.org/10.1002/bimj.200810425 ");
    // The one field that goes from filled to empty. Without the starting fields as second
    // argument, toCsl() could not tell this from a field that was never filled.
    edited.pages.clear();
    edited.volume = QStringLiteral("50");
    edited.issue = QStringLiteral("3");
    edited.publisher = QStringLiteral("Wiley");
    edited.url = QStringLiteral("https://example.org/a");
    const QByteArray sent = QByteArrayLiteral("{\"type\":\"book\",\"DOI\":\"10.1002/bimj.200810425\",\"volume\":\"50\","
                                              "\"issue\":\"3\",\"page\":null,\"publisher\":\"Wiley\","
                                              "\"URL\":\"https:/" "/example.org/a\"}");
    QCOMPARE(json::dump(toCsl(edited, start)), sent);
    // Empty and empty before: nothing sent.
    QCOMPARE(json::dump(toCsl(BiblioFields{}, BiblioFields{})), QByteArray("{}"));
}

// Runs under QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCitation)
#include "tst_citation.moc"
