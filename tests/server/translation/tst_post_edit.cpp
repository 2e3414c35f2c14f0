// Pivot words that come through an Apertium route untranslated are put into Portuguese; Portuguese
// words, names and placeholders are left alone.

#include "translation/post_edit.h"

#include <QTest>

using velmo::server::PostEditor;

class TestPostEdit : public QObject
{
    Q_OBJECT

private slots:
    void putsPivotWordsIntoPortuguese_data()
    {
        QTest::addColumn<QString>("pivot");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("edited");
        QTest::newRow("catalan suffix") << u"catalan"_qs << u"A autocorrelació dos dados."_qs
                                        << u"A autocorrelação dos dados."_qs;
        QTest::newRow("catalan capital") << u"catalan"_qs << u"Covariància estimada"_qs << u"Covariância estimada"_qs;
        QTest::newRow("catalan table") << u"catalan"_qs << u"o modelo lineal"_qs << u"o modelo linear"_qs;
        QTest::newRow("catalan adjective, Portuguese plural") << u"catalan"_qs << u"Modelos Mistos Lineais"_qs
                                                              << u"Modelos Mistos Lineares"_qs;
        QTest::newRow("catalan gerund") << u"catalan"_qs << u"censurant os dados"_qs << u"censurando os dados"_qs;
        QTest::newRow("spanish suffix") << u"spanish"_qs << u"testes de permutación"_qs << u"testes de permutação"_qs;
        QTest::newRow("portuguese stays") << u"catalan"_qs << u"O modelo ajustado é linear."_qs
                                          << u"O modelo ajustado é linear."_qs;
        QTest::newRow("names and placeholders stay") << u"catalan"_qs << u"Rcpp e \u27E60\u27E7 com Zeileis"_qs
                                                     << u"Rcpp e \u27E60\u27E7 com Zeileis"_qs;
        QTest::newRow("catalan table plural") << u"catalan"_qs << u"os fitats"_qs << u"os ajustados"_qs;
        // A weak rule's word that is no Portuguese word is not taken.
        QTest::newRow("weak ending needs a word") << u"catalan"_qs << u"Zeileistat"_qs << u"Zeileistat"_qs;
    }
    void putsPivotWordsIntoPortuguese()
    {
        QFETCH(QString, pivot);
        QFETCH(QString, text);
        QFETCH(QString, edited);
        static const PostEditor catalan(u"catalan"_qs, PostEditor::systemWordLists());
        static const PostEditor spanish(u"spanish"_qs, PostEditor::systemWordLists());
        QVERIFY2(catalan.isPortuguese(u"modelo"_qs), "wbrazilian and wportuguese are installed by ./velmo");
        QCOMPARE((pivot == u"catalan"_qs ? catalan : spanish).edit(text), edited);
    }
};

QTEST_GUILESS_MAIN(TestPostEdit)
#include "tst_post_edit.moc"
