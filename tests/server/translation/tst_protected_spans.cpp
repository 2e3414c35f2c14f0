// What translation keeps exactly as written: which spans are protected, that placeholders come back
// through the real Apertium engine, that a lost or doubled placeholder leaves the sentence as it was,
// and that an article's code, addresses, names, citations and reference list come out byte-identical.

#include "data/wait.h"
#include "reading/content.h"
#include "translation/protected_spans.h"
#include "translation/translation_engine.h"
#include "translation/translation_text.h"

#include <QTest>

using namespace velmo;
using namespace velmo::server;

namespace {

QStringList protectedTexts(const SpanProtector &protector, const QString &text)
{
    QStringList out;
    for (const TextRange &r : protector.spansOf(text))
        out.append(text.mid(r.start, r.end - r.start));
    return out;
}

Block textBlock(qint64 index, const QString &type, const QString &text)
{
    Block b;
    b.index = index;
    b.type = type;
    b.text = text;
    b.weight = text.size();
    return b;
}

} // namespace

class TestProtectedSpans : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatMustStay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("url") << u"The data are at https://example.org/data/set.csv."_qs
                             << QStringList{u"https://example.org/data/set.csv"_qs};
        QTest::newRow("doi") << u"See doi:10.18637/jss.v008.i06 for details."_qs
                             << QStringList{u"doi:10.18637/jss.v008.i06"_qs};
        QTest::newRow("e-mail") << u"Write to ana.silva@uni.example.br with questions."_qs
                                << QStringList{u"ana.silva@uni.example.br"_qs};
        QTest::newRow("numeric citation") << u"This was shown before [3, 5-7] and again [12]."_qs
                                          << QStringList{u"[3, 5-7]"_qs, u"[12]"_qs};
        QTest::newRow("author-year citation")
            << u"Models of this kind are common (Smith et al., 2020; Lee and Park 2019a) in ecology."_qs
            << QStringList{u"(Smith et al., 2020; Lee and Park 2019a)"_qs};
        QTest::newRow("citation with a serial comma")
            << u"The party package (Hothorn, Hornik, and Zeileis 2006) provides mob()."_qs
            << QStringList{u"(Hothorn, Hornik, and Zeileis 2006)"_qs, u"mob()"_qs};
        QTest::newRow("textual citation") << u"As Chambers and Hastie (1992) showed, it works."_qs
                                          << QStringList{u"Chambers and Hastie (1992)"_qs};
        QTest::newRow("function call") << u"Call plot(fit) to see the residuals of lm(y ~ x, data = d)."_qs
                                       << QStringList{u"plot(fit)"_qs, u"lm(y ~ x, data = d)"_qs};
        QTest::newRow("members and names of code")
            << u"The slot fit$coefficients holds them, and stats::median or na_rm or glmFit or data.frame or x[i] too."_qs
            << QStringList{u"fit$coefficients"_qs, u"stats::median"_qs, u"na_rm"_qs, u"glmFit"_qs, u"data.frame"_qs,
                   u"x[i]"_qs};
        QTest::newRow("formulas") << u"The effect was clear (p < 0.05) with n = 120 subjects."_qs
                                  << QStringList{u"p < 0.05"_qs, u"n = 120"_qs};
        QTest::newRow("units") << u"Samples of 5 mg were kept at 37 \u00B0C for 10 min, and 95% survived."_qs
                               << QStringList{u"5 mg"_qs, u"37 \u00B0C"_qs, u"10 min"_qs, u"95%"_qs};
        QTest::newRow("plain prose") << u"We read the papers in the morning and wrote in the evening."_qs
                                     << QStringList{};
        QTest::newRow("abbreviations are prose") << u"Some methods, e.g. the bootstrap, i.e. resampling, work."_qs
                                                 << QStringList{};
    }
    void findsWhatMustStay()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        QCOMPARE(protectedTexts(SpanProtector(), text), kept);
    }

    // The record's names are kept wherever they stand, as whole words only.
    void keepsTheRecordsNames()
    {
        Json csl = Json::object();
        csl["author"] = Json::array({Json{{"family", "Chambers"}, {"given", "John"}}, Json{{"family", "Ng"}}});
        csl["publisher"] = "Springer";
        const QStringList names = namesOfRecord(csl);
        QCOMPARE(names, (QStringList{u"Chambers"_qs, u"Ng"_qs, u"Springer"_qs}));
        const SpanProtector protector(names);
        QCOMPARE(protectedTexts(protector, u"Springer published the book by Chambers, not Springers."_qs),
            (QStringList{u"Springer"_qs, u"Chambers"_qs}));
    }

    // Names of several capitalised words that recur inside sentences are names; a sentence's first
    // words are not.
    void recurringNamesAreNames()
    {
        const QStringList texts{u"We ran a Monte Carlo study. Results follow."_qs,
            u"The Monte Carlo error was small, as in New Zealand."_qs, u"Great Results Came. Then more."_qs,
            u"Then Great Results came again."_qs};
        QCOMPARE(SpanProtector::recurringNames(texts), QStringList{u"Monte Carlo"_qs});
    }

    void placeholdersComeBackOrNothing_data()
    {
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QString>("restored"); // empty: not usable
        QTest::newRow("in order") << u"Chame \u27E60\u27E7 em \u27E61\u27E7."_qs << u"Chame plot(fit) em [12]."_qs;
        QTest::newRow("moved") << u"Em \u27E61\u27E7, chame \u27E60\u27E7."_qs << u"Em [12], chame plot(fit)."_qs;
        QTest::newRow("spaced") << u"Chame \u27E6 0 \u27E7 em \u27E61\u27E7."_qs << u"Chame plot(fit) em [12]."_qs;
        QTest::newRow("one lost") << u"Chame \u27E60\u27E7."_qs << QString();
        QTest::newRow("one doubled") << u"\u27E60\u27E7 \u27E60\u27E7 \u27E61\u27E7"_qs << QString();
        QTest::newRow("unknown number") << u"\u27E60\u27E7 \u27E62\u27E7 \u27E61\u27E7"_qs << QString();
        QTest::newRow("bracket left over") << u"\u27E60\u27E7 \u27E61\u27E7 \u27E6"_qs << QString();
    }
    void placeholdersComeBackOrNothing()
    {
        QFETCH(QString, translated);
        QFETCH(QString, restored);
        const QString piece = u"Call plot(fit) in [12]."_qs;
        const MaskedPiece masked = maskSpans(piece, SpanProtector().spansOf(piece));
        QCOMPARE(masked.text, u"Call \u27E60\u27E7 in \u27E61\u27E7."_qs);
        const std::optional<QString> out = unmaskSpans(translated, masked);
        QCOMPARE(out.value_or(QString()), restored);
    }

    // Through the real engine: every protected span comes back as it was written.
    void placeholdersSurviveApertium()
    {
        const auto engine = makeApertiumEngine();
        QVERIFY2(engine->isAvailable(), "apertium with its English-Catalan, Portuguese-Catalan and Spanish-Portuguese data is installed by ./velmo");
        const QStringList sentences{
            u"Springer published the book by Chambers and Hastie (1992) in New York."_qs,
            u"Call plot(fit) to see the residuals, as shown in [12]."_qs,
            u"The data are at https://example.org/data.csv and doi:10.18637/jss.v008.i06."_qs,
            u"Samples of 5 mg were kept at 37 \u00B0C until p < 0.05 held."_qs,
            u"See fit$coefficients and write to ana.silva@uni.example.br for the code."_qs,
        };
        const SpanProtector protector(QStringList{u"Springer"_qs, u"Chambers"_qs, u"Hastie"_qs});
        QList<MaskedPiece> masked;
        QStringList batch;
        for (const QString &s : sentences) {
            masked.append(maskSpans(s, protector.spansOf(s)));
            batch.append(masked.last().text);
        }
        const QList<QStringList> out = velmo::waitFor(engine->translate({batch}, u"en"_qs, std::chrono::minutes(2)));
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].size(), sentences.size());
        for (qsizetype i = 0; i < sentences.size(); ++i) {
            const std::optional<QString> restored = unmaskSpans(out[0][i], masked[i]);
            QVERIFY2(restored, qPrintable(out[0][i]));
            for (const QString &kept : masked[i].originals)
                QVERIFY2(restored->contains(kept), qPrintable(*restored + u" lacks "_qs + kept));
        }
    }

    // A whole article: code and reference entries are copied, never sent; protected spans and names
    // come back byte-identical; the alignment still covers every sentence.
    void articleKeepsCodeAddressesNamesAndReferences()
    {
        ArticleContent content;
        content.title = u"Fitting Models with Springer Data"_qs;
        content.blocks = {
            textBlock(0, u"heading"_qs, u"Introduction"_qs),
            textBlock(1, u"paragraph"_qs,
                u"Chambers and Hastie (1992) fit models in the Monte Carlo way. Call plot(fit) to see them, "
                "as in [3]. The Monte Carlo error is small; the code is at https://example.org/code and the data "
                "at doi:10.18637/jss.v008.i06."_qs),
            textBlock(2, u"code"_qs, u"fit <- lm(y ~ x, data = d)\nplot(fit)"_qs),
            textBlock(3, u"reference"_qs,
                u"Chambers, J. M. and Hastie, T. J. (1992). Statistical Models in S. Wadsworth & Brooks/Cole."_qs),
        };
        Json csl = Json::object();
        csl["author"] = Json::array({Json{{"family", "Chambers"}}});
        csl["publisher"] = "Springer";
        const PreparedArticle article = prepareArticle(content, namesOfRecord(csl));
        const QList<QStringList> batches = article.batches();
        QCOMPARE(batches.size(), 3); // the title, the heading, the paragraph; never the code or the reference
        for (const QStringList &batch : batches)
            for (const QString &piece : batch)
                QVERIFY2(!piece.contains(u"plot(fit)"_qs) && !piece.contains(u"Chambers"_qs), qPrintable(piece));

        const auto engine = makeApertiumEngine();
        QVERIFY(engine->isAvailable());
        const QList<QStringList> translated = velmo::waitFor(engine->translate(batches, u"en"_qs, std::chrono::minutes(2)));
        const Json file = translationJson(article, translated, std::nullopt);
        const QString title = json::toQString(file["title"].get<std::string>());
        QVERIFY2(title.contains(u"Springer"_qs), qPrintable(title));
        const QString paragraph = json::toQString(file["blocks"][1]["text"].get<std::string>());
        for (const QString &kept : {u"Chambers and Hastie (1992)"_qs, u"Monte Carlo"_qs, u"plot(fit)"_qs, u"[3]"_qs,
                 u"https://example.org/code"_qs, u"doi:10.18637/jss.v008.i06"_qs})
            QVERIFY2(paragraph.contains(kept), qPrintable(paragraph + u" lacks "_qs + kept));
        QVERIFY2(paragraph.contains(u"erro"_qs), qPrintable(paragraph)); // the prose itself is translated
        QCOMPARE(json::toQString(file["blocks"][2]["text"].get<std::string>()), content.blocks[2].textOrEmpty());
        QCOMPARE(json::toQString(file["blocks"][3]["text"].get<std::string>()), content.blocks[3].textOrEmpty());
        // The sentences of every text block are aligned end to end.
        for (const int b : {1, 2, 3}) {
            const Json &segments = file["blocks"][b]["sentences"];
            QVERIFY(!segments.empty());
            QCOMPARE(segments.back()[1].get<qint64>(), content.blocks[b].textOrEmpty().size());
        }
    }
};

QTEST_GUILESS_MAIN(TestProtectedSpans)
#include "tst_protected_spans.moc"
