// A contents page: its entries (dot leaders, page numbers) leave the reading flow, in one column
// or two, and the document's sections stay headings.

#include "conversion/pdf_converter.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::server;

// Draws pages whose lines end in dots and checks which of them the converter keeps in its text.
// One test sets real contents entries, which must vanish while the headings and prose around them
// stay; the other sets plain lines ending in an ellipsis, which must all survive. Both join the
// blocks' texts into one string, so it doesn't matter which block a line lands in.
class TestConversionContents : public QObject
{
    Q_OBJECT

private slots:
    void contentsEntriesLeaveTheFlow()
    {
        test::PdfBuilder pdf;
        const int body = pdf.addFont({u"CMR10"_qs});
        const int bold = pdf.addFont({u"CMBX12"_qs, true});
        pdf.newPage();
        pdf.text(bold, 14, 72, 90, u"Contents"_qs);
        const QStringList entries{u"1 Introduction"_qs, u"2 Methods"_qs, u"2.1 Data"_qs, u"3 Results"_qs};
        double y = 120;
        for (qsizetype i = 0; i < entries.size(); ++i, y += 14) {
            pdf.text(body, 10, 72, y, entries[i] + u" . . . . . . . . . . . . . . ."_qs);
            // The page number is a separate piece of text at the right edge, running from 2 to 5
            // as i does from 0 to 3.
            pdf.text(body, 10, 520, y, QString::number(i + 2));
        }
        pdf.paragraph(body, 10, 72, y + 30, 450, 12,
            u"The text of the article begins under its contents and runs on as a paragraph of several lines."_qs);
        pdf.newPage();
        pdf.text(bold, 14, 72, 90, u"1 Introduction"_qs);
        pdf.paragraph(body, 10, 72, 120, 450, 12,
            u"We introduce the subject of the article in a paragraph of plain words that runs over lines."_qs);
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
        QVERIFY(!out.error);
        QStringList headings;
        QString all;
        for (const auto &block : out.content["blocks"]) {
            // Reads the text without a null check, so every block here must carry a string.
            const QString text = QString::fromStdString(block["text"].get<std::string>());
            all += text + u" | "_qs;
            if (block["type"] == "heading")
                headings.append(text);
        }
        // "Methods" is drawn in an entry only, so finding it means an entry stayed. "Introduction"
        // couldn't serve, as page two has it as a heading.
        QVERIFY2(!all.contains(u". . ."_qs) && !all.contains(u"Methods"_qs), qPrintable(all));
        QVERIFY2(all.contains(u"The text of the article begins"_qs), qPrintable(all));
        // The exact list also shows that "1 Introduction" comes once, from its section and not
        // from the entry too.
        QCOMPARE(headings, (QStringList{u"Contents"_qs, u"1 Introduction"_qs}));
    }

    // Lines that end in an ellipsis (a program's progress) are no contents.
    void ellipsesAreNoLeaders()
    {
        test::PdfBuilder pdf;
        const int body = pdf.addFont({u"CMR10"_qs});
        pdf.newPage();
        // One closed group of three dots and no page number, unlike the spaced dots of the entries
        // above.
        const QStringList lines{u"Creating directories ..."_qs, u"Creating DESCRIPTION ..."_qs, u"Creating NAMESPACE ..."_qs,
            u"Creating Read-and-delete-me ..."_qs};
        double y = 100;
        for (const QString &l : lines) {
            pdf.text(body, 10, 72, y, l);
            y += 24;
        }
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
        QVERIFY(!out.error);
        QString all;
        for (const auto &block : out.content["blocks"])
            all += QString::fromStdString(block["text"].get<std::string>()) + u" | "_qs;
        // Each line must be found whole, its dots included, so a line that was dropped or trimmed
        // fails.
        for (const QString &l : lines)
            QVERIFY2(all.contains(l), qPrintable(all));
    }
};

QTEST_MAIN(TestConversionContents)
#include "tst_conversion_contents.moc"
