// Bibliography entries as journals print them, read into CSL: each case is one entry in one
// house style and the fields it must give (others may be present).

#include "conversion/citations.h"
#include "conversion/reference_parser.h"

#include <QTest>

using namespace velmo;
using namespace velmo::server::conversion;

// Runs the bibliography parser and the citation finder over literal strings, with no PDF and no
// server involved. One half feeds single entries to parseReference and compares the label and
// chosen CSL members. The other half parses small bibliographies with that same function, turns
// the results into numbered references and checks which stretches of a sentence citationsIn links
// to them. A parser failure can therefore show up in the citation rows too. Every row is
// independent, as no state is kept between them.
class TestReferenceParser : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // for each row added here.
    void entriesAreReadIntoCsl_data()
    {
        QTest::addColumn<QString>("entry");
        // Without brackets or the dot after a number; an empty string stands for an entry that
        // prints no label.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected"); // CSL members that must be there, as JSON

        // En dashes in page ranges become hyphens, and the full stop that closes the entry must
        // not end up in the DOI.
        QTest::newRow("jss")
            << u"Zeileis A, Grothendieck G (2005). \u201Czoo: S3 Infrastructure for Regular and Irregular Time "
               u"Series.\u201D Journal of Statistical Software, 14(6), 1\u201327. doi:10.18637/jss.v014.i06."_qs
            << QString()
            << uR"({"author":[{"family":"Zeileis","given":"A"},{"family":"Grothendieck","given":"G"}],
                   "issued":{"date-parts":[[2005]]},"title":"zoo: S3 Infrastructure for Regular and Irregular Time Series",
                   "container-title":"Journal of Statistical Software","volume":"14","issue":"6","page":"1-27",
                   "DOI":"10.18637/jss.v014.i06","type":"article-journal"})"_qs;
        // The resolver's address is cut from the DOI. Initials stay as printed, so "T." keeps its
        // dot here while the row above gives a bare "A".
        QTest::newRow("apa")
            << u"Hothorn, T., Bretz, F., & Westfall, P. (2008). Simultaneous inference in general parametric "
               u"models. Biometrical Journal, 50(3), 346\u2013363. https://doi.org/10.1002/bimj.200810425"_qs
            << QString()
            << uR"({"author":[{"family":"Hothorn","given":"T."},{"family":"Bretz","given":"F."},{"family":"Westfall","given":"P."}],
                   "issued":{"date-parts":[[2008]]},"title":"Simultaneous inference in general parametric models",
                   "container-title":"Biometrical Journal","volume":"50","issue":"3","page":"346-363",
                   "DOI":"10.1002/bimj.200810425"})"_qs;
        // Given names come first and the year last; the comma inside the closing quotation mark is
        // not part of the title.
        QTest::newRow("ieee")
            << u"[3] D. E. Knuth, L. Lamport, and M. Smith, \u201CLiterate programming,\u201D The Computer Journal, "
               u"vol. 27, no. 2, pp. 97\u2013111, 1984."_qs
            << u"3"_qs
            << uR"({"author":[{"family":"Knuth","given":"D. E."},{"family":"Lamport","given":"L."},{"family":"Smith","given":"M."}],
                   "issued":{"date-parts":[[1984]]},"title":"Literate programming","container-title":"The Computer Journal",
                   "volume":"27","issue":"2","page":"97-111"})"_qs;
        // No quotation marks set off the title, so full stops must separate it, yet the one after
        // the initial "E." must not end the author. The place, "Reading, MA", stays out of the
        // publisher.
        QTest::newRow("plain, a book")
            << u"[1] Donald E. Knuth. The TeXbook. Addison-Wesley, Reading, MA, 1986."_qs << u"1"_qs
            << uR"({"author":[{"family":"Knuth","given":"Donald E."}],"issued":{"date-parts":[[1986]]},
                   "title":"The TeXbook","publisher":"Addison-Wesley","type":"book"})"_qs;
        QTest::newRow("alphabetic")
            << u"[Lam94] Leslie Lamport. LaTeX: A Document Preparation System. Addison-Wesley, 2nd edition, 1994."_qs
            << u"Lam94"_qs
            << uR"({"author":[{"family":"Lamport","given":"Leslie"}],"issued":{"date-parts":[[1994]]},
                   "title":"LaTeX: A Document Preparation System"})"_qs;
        QTest::newRow("chicago")
            << u"Knuth, Donald E. 1984. \u201CLiterate Programming.\u201D The Computer Journal 27 (2): 97\u2013111."_qs
            << QString()
            << uR"({"author":[{"family":"Knuth","given":"Donald E."}],"issued":{"date-parts":[[1984]]},
                   "title":"Literate Programming","volume":"27","issue":"2","page":"97-111"})"_qs;
        // Family names in capitals come back in ordinary case (SILVA gives Silva), and semicolons
        // separate the authors, since commas already split family from given names.
        QTest::newRow("abnt")
            << u"SILVA, J. A.; SOUZA, M. B. An\u00E1lise de dados. Revista Brasileira de Estat\u00EDstica, v. 12, n. 3, "
               u"p. 45-67, 2019."_qs
            << QString()
            << uR"({"author":[{"family":"Silva","given":"J. A."},{"family":"Souza","given":"M. B."}],
                   "issued":{"date-parts":[[2019]]},"title":"Análise de dados",
                   "container-title":"Revista Brasileira de Estatística","volume":"12","issue":"3","page":"45-67"})"_qs;
        // The leading "1." is a label, not text. "40(8):1–18" is split into volume 40, issue 8 and
        // pages 1-18, with no comma before it to end the journal's name.
        QTest::newRow("vancouver, numbered")
            << u"1. Eddelbuettel D, Fran\u00E7ois R (2011) Rcpp: Seamless R and C++ integration. J Stat Softw "
               u"40(8):1\u201318."_qs
            << u"1"_qs
            << uR"({"author":[{"family":"Eddelbuettel","given":"D"},{"family":"François","given":"R"}],
                   "issued":{"date-parts":[[2011]]},"title":"Rcpp: Seamless R and C++ integration",
                   "container-title":"J Stat Softw","volume":"40","issue":"8","page":"1-18"})"_qs;
        // A group's name is kept whole as a literal instead of being split into family and given.
        // The URL keeps its slash but loses the sentence's full stop.
        QTest::newRow("a team as author")
            << u"R Core Team (2020). R: A Language and Environment for Statistical Computing. R Foundation for "
               u"Statistical Computing, Vienna, Austria. URL https://www.R-project.org/."_qs
            << QString()
            << uR"({"author":[{"literal":"R Core Team"}],"issued":{"date-parts":[[2020]]},
                   "URL":"https://www.R-project.org/"})"_qs;
        // The final "R." looks like an initial, but its full stop has to end the title; the commas
        // in "C, C++," must not.
        QTest::newRow("a title ending in a capital")
            << u"Sklyar O, Murdoch D (2021). inline: Inline C, C++, Fortran function calls from R. R package version "
               u"0.3.19."_qs
            << QString()
            << uR"({"author":[{"family":"Sklyar","given":"O"},{"family":"Murdoch","given":"D"}],
                   "title":"inline: Inline C, C++, Fortran function calls from R"})"_qs;
        // "2006a" is split into the number 2006 and the suffix "a". With no issue printed, 50 is
        // the volume and the pages follow directly.
        QTest::newRow("year with a letter")
            << u"Zeileis A (2006a). \u201CImplementing a Class of Structural Change Tests.\u201D Computational "
               u"Statistics & Data Analysis, 50, 2987\u20133008."_qs
            << QString()
            << uR"({"issued":{"date-parts":[[2006]]},"year-suffix":"a",
                   "container-title":"Computational Statistics & Data Analysis","volume":"50","page":"2987-3008"})"_qs;
        // The absence of "issued" is not checked: the test looks only at members listed here.
        QTest::newRow("no year") << u"[7] J. Smith. Unpublished notes on sorting."_qs << u"7"_qs
                                 << uR"({"author":[{"family":"Smith","given":"J."}],
                                        "title":"Unpublished notes on sorting"})"_qs;
        QTest::newRow("greek names")
            << u"[4] \u0399\u03C9\u03AC\u03BD\u03BD\u03B7\u03C2 \u03A0\u03B1\u03C0\u03B1\u03B4\u03CC\u03C0\u03BF\u03C5"
               u"\u03BB\u03BF\u03C2. \u03A4\u03AF\u03C4\u03BB\u03BF\u03C2. 2001."_qs
            << u"4"_qs
            << uR"({"author":[{"family":"Παπαδόπουλος","given":"Ιωάννης"}],"issued":{"date-parts":[[2001]]}})"_qs;
        // Brackets, semicolon and angle brackets all belong to this DOI; only the last full stop
        // is dropped. The volume must come from "17(15)", before it.
        QTest::newRow("doi with brackets")
            << u"Smith J (1998). \u201CA trial.\u201D Statistics in Medicine, 17(15), 1661\u20131670. "
               u"doi:10.1002/(SICI)1097-0258(19980815)17:15<1661::AID-SIM968>3.0.CO;2-2."_qs
            << QString()
            << uR"({"DOI":"10.1002/(SICI)1097-0258(19980815)17:15<1661::AID-SIM968>3.0.CO;2-2","volume":"17"})"_qs;
        // The names after "In" are editors. Because the author array is compared whole, one of
        // them slipping into it fails the row.
        QTest::newRow("proceedings")
            << u"Leisch F (2002). \u201CSweave: Dynamic Generation of Statistical Reports.\u201D In W H\u00E4rdle, "
               u"B R\u00F6nz (eds.), Compstat 2002 \u2014 Proceedings in Computational Statistics, pp. 575\u2013580. "
               u"Physica Verlag, Heidelberg."_qs
            << QString()
            << uR"({"author":[{"family":"Leisch","given":"F"}],"issued":{"date-parts":[[2002]]},
                   "title":"Sweave: Dynamic Generation of Statistical Reports","page":"575-580",
                   "type":"paper-conference"})"_qs;
    }

    void entriesAreReadIntoCsl()
    {
        QFETCH(QString, entry);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        const ParsedReference parsed = parseReference(entry);
        // A missing label and an empty one compare as equal here.
        QCOMPARE(parsed.label.value_or(QString()), label);
        const Json want = json::parse(expected.toUtf8());
        // Extra members in the parsed result pass, but each listed value must match entirely: an
        // author array needs the same people in the same order, and a year must be a number, not a
        // string.
        for (const auto &[key, value] : want.items()) {
            // Comes before the lookup below, which must not index a const object with a key it
            // lacks; the message shows the whole parsed entry.
            QVERIFY2(parsed.csl.contains(key), qPrintable(u"no "_qs + QString::fromStdString(key) + u" in "_qs
                                                   + QString::fromStdString(parsed.csl.dump())));
            QVERIFY2(parsed.csl[key] == value,
                qPrintable(QString::fromStdString(key + ": " + parsed.csl[key].dump() + " instead of " + value.dump())));
        }
    }

    // Markers in the text and the entries they name: the link spans the marker, a range names
    // each entry in it, and author-year markers name the entry of that first author and year.
    void citationsLinkTheirEntries_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links"); // "marker=r1,r2"

        const QStringList numbered{u"[1] A. Adams. First. J, 1(1):1-2, 2001."_qs, u"[2] B. Brown. Second. J, 2001."_qs,
            u"[3] C. Clark. Third. J, 2002."_qs, u"[4] D. Dunn. Fourth. J, 2003."_qs};
        // There are four entries, so [5] must give no link. In "[3, p. 7]" the 7 is a page, and
        // only r3 is named.
        QTest::newRow("numeric") << numbered << u"As shown [2] and in [1, 3] or [2-4]; see [5] and [3, p. 7]."_qs
                                 << QStringList{u"[2]=r2"_qs, u"[1, 3]=r1,r3"_qs, u"[2-4]=r2,r3,r4"_qs,
                                        u"[3, p. 7]=r3"_qs};
        QTest::newRow("alphabetic") << QStringList{u"[Knu84] D. Knuth. Literate programming. 1984."_qs,
                                           u"[Lam86] L. Lamport. LaTeX. 1986."_qs}
                                    << u"Both [Knu84, Lam86] and [Knu84]; not [Xyz99]."_qs
                                    << QStringList{u"[Knu84, Lam86]=r1,r2"_qs, u"[Knu84]=r1"_qs};
        // The two Smith entries of 2019 differ only by suffix and second author, and the two
        // Zeileis entries only by year, so a match on the name alone would pick wrongly.
        const QStringList authorYear{u"Brown J (2018). \u201CA.\u201D J, 1, 1\u20132."_qs,
            u"Smith A, Jones B (2019a). \u201CB.\u201D J, 2, 3\u20134."_qs,
            u"Smith A, Lee C (2019b). \u201CC.\u201D J, 3, 5\u20136."_qs,
            u"Zeileis A (2004). \u201CD.\u201D J, 4, 7\u20138."_qs, u"Zeileis A (2006). \u201CE.\u201D J, 5, 9\u201310."_qs};
        // Two years after one name give two links: the first runs from the name to "2004", the
        // second covers just "2006". The closing "in 2004" has no author beside it and stays plain
        // text.
        QTest::newRow("author-year")
            << authorYear
            << u"Smith and Jones (2019a) extend (Brown, 2018; Smith et al. 2019b), as Zeileis (2004, 2006) did in 2004."_qs
            << QStringList{u"Smith and Jones (2019a)=r2"_qs, u"Brown, 2018=r1"_qs, u"Smith et al. 2019b=r3"_qs,
                   u"Zeileis (2004=r4"_qs, u"2006=r5"_qs};
    }

    void citationsLinkTheirEntries()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QList<Reference> refs;
        for (const QString &e : std::as_const(entries)) {
            ParsedReference p = parseReference(e);
            Reference r;
            // The size is read before the append, so the first entry becomes r1, matching the ids
            // in the expected links.
            r.id = u"r"_qs + QString::number(refs.size() + 1);
            r.printedLabel = p.label.has_value();
            // Entries without a printed label get one built from their parsed authors and year, so
            // parsing has to come first.
            r.label = p.label ? p.label : authorYearLabel(p.csl);
            r.csl = p.csl;
            refs.append(r);
        }
        QStringList got;
        // The offsets index into the text itself, with the end exclusive: "[2]" in the numeric row
        // starts at 9 and ends at 12, giving "[2]=r2".
        for (const CitationLink &l : citationsIn(text, refs))
            got << text.mid(l.start, l.end - l.start) + u'=' + l.refs.join(u',');
        // Unlike the field check above, this compares the full list, so a surplus link or a
        // different order fails as well.
        QCOMPARE(got, links);
    }
};

// Only strings are handled, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestReferenceParser)
#include "tst_reference_parser.moc"
