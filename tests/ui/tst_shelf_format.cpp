// The shelf's small rules as tables: percent labels, short statuses, what a tap does, the cover
// veils, why a conversion failed, source labels, the grid's column rule and tile size, and the summary count.

#include "l10n/app_localizations.h"
#include "shelf_format.h"

#include <QTest>

using namespace velmo;

namespace {

// Builds the entry the tables vary by three inputs. With downloaded false, downloadedConvertedAt
// keeps its default, which the rules under test take as no local content. The value 5 only has to
// mark content as present. Without a percent, progress stays unset, like an article that was never
// opened.
LocalArticle article(ArticleStatus status, bool downloaded, std::optional<double> percent = std::nullopt)
{
    LocalArticle entry;
    entry.meta.id = QStringLiteral("a1");
    entry.meta.filename = QStringLiteral("a1.pdf");
    entry.meta.status = status;
    if (downloaded)
        entry.downloadedConvertedAt = 5;
    // The percent is a fraction, so 0.374 means 37.4%. The other three numbers are fixed filler
    // that no expectation here depends on.
    if (percent)
        entry.progress = Progress{0, 0, *percent, 1};
    return entry;
}

// Hands out a reference, so the object behind the lookup has to outlive the call. The expected
// texts in the tables are the exact strings of this language and change together with its
// translations.
const AppLocalizations &en()
{
    return lookupAppLocalizations(QStringLiteral("en"));
}

const AppLocalizations &pt()
{
    return lookupAppLocalizations(QStringLiteral("pt"));
}

} // namespace

// QTest stores column values through Qt's meta type system, so types it does not know by itself
// are declared here, at global scope and ahead of the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(velmo::ArticleStatus)

class TestShelfFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An article without progress shows 0% rather than an empty label. The other rows fix the
    // rounding to whole percents: 37.4 goes down to 37, and 99.5 goes up, so 100% can appear
    // slightly before the end.
    void percentLabel_data()
    {
        QTest::addColumn<std::optional<double>>("percent");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << std::optional<double>() << "0%";
        QTest::newRow("0.374") << std::optional<double>(0.374) << "37%";
        // 0.125 is exact in binary, which makes 12.5 a true tie. Rounding ties to the even number
        // would give 12%, so this row tells the two ways of rounding apart.
        QTest::newRow("half up") << std::optional<double>(0.125) << "13%";
        QTest::newRow("0.995") << std::optional<double>(0.995) << "100%";
        QTest::newRow("done") << std::optional<double>(1.0) << "100%";
    }
    void percentLabel()
    {
        QFETCH(std::optional<double>, percent);
        QFETCH(QString, label);
        QCOMPARE(shelf::percentLabel(article(ArticleStatus::ready, true, percent)), label);
    }

    // Status word, row text, tap and veil (online and offline) for every status, with and without
    // downloaded content.
    void statusRules_data()
    {
        // An empty string in the text and veil columns means there is none. The tap column holds
        // the names that statusRules() gives to the TapAction values.
        QTest::addColumn<ArticleStatus>("status");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<QString>("shortStatus");
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QString>("veilOnline");
        QTest::addColumn<QString>("veilOffline");
        using S = ArticleStatus;
        QTest::newRow("queued") << S::queued << false << "Queued"
                                << "Queued"
                                << "none"
                                << "queued"
                                << "queued";
        QTest::newRow("converting") << S::converting << false << "Converting…"
                                    << "Converting…"
                                    << "none"
                                    << "converting"
                                    << "converting";
        // The one case where being offline changes the veil. Online, the content is still on its
        // way and the cover stays clear; offline it cannot arrive, so the tile says it is not
        // downloaded. A tap does nothing either way.
        QTest::newRow("ready, downloading") << S::ready << false << "Downloading…"
                                            << "Downloading…"
                                            << "none"
                                            << ""
                                            << "notDownloaded";
        QTest::newRow("ready, readable") << S::ready << true << ""
                                         << ""
                                         << "open"
                                         << ""
                                         << "";
        QTest::newRow("error without content") << S::error << false << "Error"
                                               << "The PDF could not be converted"
                                               << "reconvert"
                                               << "error"
                                               << "error";
        // A failed conversion does not take away content that was downloaded before. The status
        // and row text still report the error, but a tap opens the old content instead of
        // converting again, and no veil covers the tile.
        QTest::newRow("error with old content") << S::error << true << "Error"
                                                << "The PDF could not be converted"
                                                << "open"
                                                << ""
                                                << "";
    }
    void statusRules()
    {
        QFETCH(ArticleStatus, status);
        QFETCH(bool, downloaded);
        QFETCH(QString, shortStatus);
        QFETCH(QString, rowText);
        QFETCH(QString, tap);
        QFETCH(QString, veilOnline);
        QFETCH(QString, veilOffline);
        const LocalArticle entry = article(status, downloaded);
        // The status and the row text are optional. An absent one becomes a null QString, which
        // compares equal to the empty string in the table.
        QCOMPARE(shelf::shortStatus(entry, en()).value_or(QString()), shortStatus);
        QCOMPARE(shelf::rowProgressText(entry, en()).value_or(QString()), rowText);
        const TapAction action = shelf::tapFor(entry);
        // TapAction is turned into a word so that a failing row prints something readable. Any
        // value other than open or reconvert comes out as none.
        QCOMPARE(action == TapAction::open ? "open" : action == TapAction::reconvert ? "reconvert" : "none", tap);
        // The second argument of veilFor is the offline flag. Both calls use the same entry, so a
        // difference between the two veils can come only from that flag.
        QCOMPARE(shelf::veilName(shelf::veilFor(entry, false)), veilOnline);
        QCOMPARE(shelf::veilName(shelf::veilFor(entry, true)), veilOffline);
    }

    // A failed conversion's row (and the tile's hint) says why in a sentence of the interface's
    // language, never the server's code; a code this version does not know gets the general one.
    void conversionErrorSentences_data()
    {
        QTest::addColumn<QString>("code"); // "" for none
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("portuguese");
        QTest::newRow("read failed") << "pdf_read_failed" << "Could not read the PDF" << "Não foi possível ler o PDF";
        // The code may be followed by a colon and the server's own detail. Only the part before
        // the colon picks the sentence, so "pdf_read_failed: xref broken" reads the same as the
        // bare code and the detail never reaches the reader.
        QTest::newRow("read failed, with the server's words") << "pdf_read_failed: xref broken"
                                                             << "Could not read the PDF" << "Não foi possível ler o PDF";
        QTest::newRow("no text") << "pdf_no_selectable_text" << "PDF has no selectable text (scanned?)"
                                 << "PDF sem texto selecionável (escaneado?)";
        QTest::newRow("too many pages") << "pdf_too_many_pages" << "This PDF has too many pages to convert"
                                        << "Este PDF tem páginas demais para ser convertido";
        QTest::newRow("too complex") << "pdf_too_complex" << "This PDF is too large or complex to convert"
                                     << "Este PDF é grande ou complexo demais para ser convertido";
        QTest::newRow("unknown code") << "pdf_damaged" << "The PDF could not be converted"
                                      << "Não foi possível converter o PDF";
        QTest::newRow("no code") << "" << "The PDF could not be converted" << "Não foi possível converter o PDF";
    }
    void conversionErrorSentences()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, portuguese);
        LocalArticle entry = article(ArticleStatus::error, false);
        // The "no code" row leaves meta.error unset instead of storing an empty string, so it
        // covers an article in error status for which no reason was given.
        if (!code.isEmpty())
            entry.meta.error = code;
        QCOMPARE(shelf::rowProgressText(entry, en()).value_or(QString()), english);
        QCOMPARE(shelf::rowProgressText(entry, pt()).value_or(QString()), portuguese);
        // For a failed article, conversionError and the row text have to agree, since both explain
        // the same failure.
        QCOMPARE(shelf::conversionError(entry, pt()).value_or(QString()), portuguese);
        // A code left over from an earlier attempt says nothing once the article converts again.
        entry.meta.status = ArticleStatus::converting;
        // The code is still stored in meta.error here and only the status has changed. The status
        // therefore has to be checked before the code, or the old failure would show beside a
        // running conversion.
        QVERIFY(!shelf::conversionError(entry, en()));
        QCOMPARE(*shelf::rowProgressText(entry, pt()), QStringLiteral("Convertendo…"));
    }

    // The journal comes first, and the separator appears only when both names exist. With neither,
    // the label is a text of the interface's language, which is why sourceLabel takes the
    // localizations.
    void sourceLabel_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QString>("label");
        QTest::newRow("both") << "Nature"
                              << "Springer"
                              << "Nature · Springer";
        QTest::newRow("journal") << "Nature"
                                 << ""
                                 << "Nature";
        QTest::newRow("publisher") << ""
                                   << "Springer"
                                   << "Springer";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "No journal";
    }
    void sourceLabel()
    {
        QFETCH(QString, journal);
        QFETCH(QString, publisher);
        QFETCH(QString, label);
        Article meta;
        // Empty columns leave the optional fields unset, so the rows test missing names, not empty
        // ones.
        if (!journal.isEmpty())
            meta.journal = journal;
        if (!publisher.isEmpty())
            meta.publisher = publisher;
        QCOMPARE(shelf::sourceLabel(meta, en()), label);
    }

    // A tile's name adds the first named author and the year of the record to the title.
    void tileName_data()
    {
        QTest::addColumn<QString>("csl");
        QTest::addColumn<QString>("name");
        QTest::newRow("no record") << "null"
                                   << "Deep nets";
        // Only the first author is named, without the given name, and the month after the year is
        // ignored.
        QTest::newRow("author and year")
            << R"({"author": [{"family": "Silva", "given": "Ana"}, {"family": "Souza"}],
                   "issued": {"date-parts": [[2021, 3]]}})"
            << "Deep nets — Silva, 2021";
        // An author with only a given name is passed over, and a literal name, as organisations
        // have, counts like a family name. With no year there is no trailing comma.
        QTest::newRow("first named author") << R"({"author": [{"given": "Ana"}, {"literal": "WHO"}]})"
                                            << "Deep nets — WHO";
        QTest::newRow("year only") << R"({"issued": {"date-parts": [[1999]]}})"
                                   << "Deep nets — 1999";
        QTest::newRow("year as text is not a year") << R"({"issued": {"date-parts": [["1999"]]}})"
                                                    << "Deep nets";
    }
    void tileName()
    {
        QFETCH(QString, csl);
        QFETCH(QString, name);
        Article meta;
        // No title is set, so the expected "Deep nets" comes from the file name without its
        // extension.
        meta.filename = QStringLiteral("Deep nets.pdf");
        meta.csl = SharedJson(Json::parse(csl.toStdString()));
        QCOMPARE(shelf::tileName(meta), name);
    }

    // The list row's line after the title: up to two family names, "et al." after the first of three
    // or more, then the year.
    void byline_data()
    {
        QTest::addColumn<QString>("csl");
        QTest::addColumn<QString>("line");
        QTest::newRow("no record") << "null" << "";
        QTest::newRow("one") << R"({"author": [{"family": "Silva"}], "issued": {"date-parts": [[2021]]}})"
                             << "Silva, 2021";
        // A literal name is joined to a family name just as two family names would be.
        QTest::newRow("two") << R"({"author": [{"family": "Silva"}, {"literal": "WHO"}]})" << "Silva & WHO";
        QTest::newRow("three")
            << R"({"author": [{"family": "Hothorn"}, {"family": "Bretz"}, {"family": "Westfall"}],
                   "issued": {"date-parts": [[2008]]}})"
            << "Hothorn et al., 2008";
        QTest::newRow("year only") << R"({"issued": {"date-parts": [[1999]]}})" << "1999";
    }
    void byline()
    {
        // The file name is set here too, yet a null record must give an empty line: unlike
        // tileName, the byline never falls back to the title.
        QFETCH(QString, csl);
        QFETCH(QString, line);
        Article meta;
        meta.filename = QStringLiteral("Deep nets.pdf");
        meta.csl = SharedJson(Json::parse(csl.toStdString()));
        QCOMPARE(shelf::byline(meta), line);
    }

    void columns_data()
    {
        // Each pair of rows stands on both sides of a limit, and the limit itself belongs to the
        // wider layout: 599 gives 3 columns and 600 gives 4. The same holds at 900, 1300 and 1700.
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("599") << 599.0 << 3;
        QTest::newRow("600") << 600.0 << 4;
        QTest::newRow("899") << 899.0 << 4;
        QTest::newRow("900") << 900.0 << 5;
        QTest::newRow("1299") << 1299.0 << 5;
        QTest::newRow("1300") << 1300.0 << 6;
        QTest::newRow("1699") << 1699.0 << 6;
        QTest::newRow("1700") << 1700.0 << 7;
    }
    void columns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(shelf::columnsFor(width), columns);
    }

    void tileSize()
    {
        // 600 wide: 4 columns, 3 gaps of 12: tiles 141 wide, 141 / 0.74 + 40 high.
        QCOMPARE(shelf::tileWidth(600), 141.0);
        // 0.74 is the cover's width divided by its height, so a 141 wide cover is about 190.5
        // high. The fixed 40 below it makes the tile about 230.5.
        QCOMPARE(shelf::tileHeight(600), 141.0 / 0.74 + 40);
        // The decode width is the tile width in device pixels: 141 at a ratio of 2.0 is 282. The
        // next two calls check its upper and lower limits.
        QCOMPARE(shelf::coverDecodeWidth(600, 2.0), 282);
        QCOMPARE(shelf::coverDecodeWidth(20000, 3.0), 1200); // never above 1200
        QCOMPARE(shelf::coverDecodeWidth(0, 1.0), 1); // never below 1
    }

    // Counts are padded with a zero to at least two digits. Longer numbers are shown whole, not
    // cut to fit.
    void summaryCount()
    {
        QCOMPARE(shelf::summaryCount(0), QStringLiteral("00"));
        QCOMPARE(shelf::summaryCount(7), QStringLiteral("07"));
        QCOMPARE(shelf::summaryCount(12), QStringLiteral("12"));
        QCOMPARE(shelf::summaryCount(123), QStringLiteral("123"));
    }
};

// The rules are plain functions, so a core application without a GUI is enough. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestShelfFormat)
#include "tst_shelf_format.moc"
