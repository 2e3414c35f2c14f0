// Line-end hyphens rejoined by the document's own vocabulary: a word cut at the line's end is
// one word again, a compound the document writes with its hyphen keeps it.

#include "conversion/hyphenation.h"
#include "conversion/pdf_converter.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::server;
using namespace velmo::server::conversion;

// The rules for a hyphen at a line's end are checked twice: row by row on joinLines with a
// vocabulary built by hand, then on a page that goes through convertPdf, where the converter has
// to gather the words itself.
class TestConversionHyphenation : public QObject
{
    Q_OBJECT

private slots:
    void joinLines_data()
    {
        QTest::addColumn<QString>("elsewhere"); // the rest of the document
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("joined");

        const QString none;
        QTest::newRow("plain lines") << none << u"the first"_qs << u"line"_qs << u"the first line"_qs;
        QTest::newRow("word cut at the line end") << none << u"signal process-"_qs << u"ing is"_qs << u"signal processing is"_qs;
        QTest::newRow("the document writes the compound") << u"a time-dependent model"_qs << u"the time-"_qs
                                                          << u"dependent case"_qs << u"the time-dependent case"_qs;
        // The full stop stays on the joined word, though the vocabulary text has "cooperation"
        // without one.
        QTest::newRow("the document writes the joined word") << u"cooperation matters"_qs << u"co-"_qs
                                                             << u"operation."_qs << u"cooperation."_qs;
        // Both spellings occur, so the count decides: "email" twice against "e-mail" once.
        QTest::newRow("joined more often than hyphenated")
            << u"email and email, once e-mail"_qs << u"by e-"_qs << u"mail"_qs << u"by email"_qs;
        // Neither "state-space" nor "statespace" occurs elsewhere; "state" and "space" each
        // standing alone is what keeps the hyphen.
        QTest::newRow("both halves words of their own") << u"the state space and its model"_qs << u"a state-"_qs
                                                        << u"space model"_qs << u"a state-space model"_qs;
        QTest::newRow("a half of a compound already hyphenated")
            << u"state-of-the-art results"_qs << u"the state-of-the-"_qs << u"art"_qs << u"the state-of-the-art"_qs;
        // With no words elsewhere to go by, the capital that opens the next line is the only sign
        // that the hyphen belongs.
        QTest::newRow("a name goes on in capitals") << none << u"Hewlett-"_qs << u"Packard printers"_qs
                                                    << u"Hewlett-Packard printers"_qs;
        // Between digits the hyphen stays and the lines are joined with a space, as plain lines
        // are.
        QTest::newRow("a dash, not a cut word") << none << u"values 3-"_qs << u"5 apart"_qs << u"values 3- 5 apart"_qs;
        QTest::newRow("punctuation around the word")
            << u"(processing)"_qs << u"(process-"_qs << u"ing), then"_qs << u"(processing), then"_qs;
    }

    void joinLines()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, line);
        QFETCH(QString, next);
        QFETCH(QString, joined);
        // A new vocabulary for each row keeps one row's words from deciding another's.
        Vocabulary vocabulary;
        vocabulary.addText(elsewhere, false);
        vocabulary.addText(line, true);
        vocabulary.addText(next, false);
        // The slot of the same name hides the function inside this class, so the call needs its
        // namespace.
        QCOMPARE(conversion::joinLines(line, next, vocabulary), joined);
    }

    // Through the converter: the vocabulary is the whole document's.
    void paragraphsJoinByTheDocumentsWords()
    {
        test::PdfBuilder pdf;
        const int body = pdf.addFont({u"CMR10"_qs});
        pdf.newPage();
        // The first line holds "time-dependent" whole, the evidence for keeping the hyphen at the
        // third line's end; "processing" is nowhere whole.
        const QStringList lines{u"We study time-dependent signals with a model of the"_qs,
            u"kind used for process-"_qs, u"ing them and for other time-"_qs, u"dependent inputs as well."_qs};
        double y = 100;
        for (const QString &l : lines) {
            pdf.text(body, 10, 72, y, l);
            y += 12;
        }
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
        QVERIFY(!out.error);
        QString text;
        // Paragraphs are added up without a separator, so a wrong split after "of the" would give
        // "of thekind" and fail the comparison.
        for (const auto &block : out.content["blocks"])
            if (block["type"] == "paragraph")
                text += QString::fromStdString(block["text"].get<std::string>());
        QCOMPARE(text, u"We study time-dependent signals with a model of the kind used for processing them and for "
                       u"other time-dependent inputs as well."_qs);
    }
};

QTEST_MAIN(TestConversionHyphenation)
#include "tst_conversion_hyphenation.moc"
