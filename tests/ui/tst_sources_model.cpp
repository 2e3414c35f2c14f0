// The sources screen's view model: the rows in canonical order with names and descriptions, the
// defaults on first use, the rule that the last enabled source cannot be switched off, and the
// width at which the screen opens as a dialog.

#include "profile_fixture.h"
#include "search/sources_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using velmo::SourcesModel;
using velmo::test::SettingsFixture;

namespace {

// Values come in row order, so comparing the list also checks the order of the sources.
QStringList column(const SourcesModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row), role).toString());
    return values;
}

// Reads the switches back from the model's rows rather than from the settings, so the tests see
// what the screen would show.
QStringList enabledKeys(const SourcesModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row), SourcesModel::ActiveRole).toBool())
            keys.append(model.data(model.index(row), SourcesModel::KeyRole).toString());
    return keys;
}

} // namespace

class TestSourcesModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing is stored yet, so the model shows its defaults: four rows, of which Semantic Scholar
    // is listed but off. An unknown key gives an empty description, not an error.
    void firstUse()
    {
        SettingsFixture f;
        SourcesModel model(*f.settings);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(column(model, SourcesModel::NameRole), (QStringList{"OpenAlex", "arXiv", "Crossref", "Semantic Scholar"}));
        QCOMPARE(enabledKeys(model), (QStringList{"openalex", "arxiv", "crossref"}));
        QCOMPARE(column(model, SourcesModel::DescriptionRole).at(1), QStringLiteral("Preprints in STEM and computing"));
        QCOMPARE(model.description(QStringLiteral("unknown")), QString());
    }

    void descriptionsFollowTheLanguage()
    {
        SettingsFixture f;
        // Set before the model is built, so this covers the language found at construction and not
        // a switch while the model is alive.
        f.settings->setAppLocale(QStringLiteral("pt"));
        SourcesModel model(*f.settings);
        QCOMPARE(model.description(QStringLiteral("openalex")), QStringLiteral("250 mi de trabalhos, todas as áreas"));
    }

    // With only arXiv on its switch does not react; another source on makes it switchable again.
    void lastSourceStaysOn()
    {
        SettingsFixture f;
        SourcesModel model(*f.settings);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy changed(&model, &SourcesModel::changed);
        // Three sources are on at first; these two calls leave arXiv alone.
        model.setEnabled(QStringLiteral("openalex"), false);
        model.setEnabled(QStringLiteral("crossref"), false);
        QCOMPARE(enabledKeys(model), QStringList{QStringLiteral("arxiv")});
        QVERIFY(!model.switchable(QStringLiteral("arxiv")));
        // A source that is off can be switched even now, since turning it on never leaves the list
        // without a source.
        QVERIFY(model.switchable(QStringLiteral("openalex")));
        // Taken as a baseline because the two calls above may already have emitted the signal. The
        // refused call must add nothing to it.
        const qsizetype before = changed.size();
        model.setEnabled(QStringLiteral("arxiv"), false);
        QCOMPARE(enabledKeys(model), QStringList{QStringLiteral("arxiv")});
        QCOMPARE(changed.size(), before);

        // With a second source on, arXiv is no longer the last one and may be switched off.
        model.setEnabled(QStringLiteral("semanticscholar"), true);
        QVERIFY(model.switchable(QStringLiteral("arxiv")));
        model.setEnabled(QStringLiteral("arxiv"), false);
        QCOMPARE(enabledKeys(model), QStringList{QStringLiteral("semanticscholar")});
        // The choice reaches the settings too, not just the rows of the model.
        QCOMPARE(f.settings->enabledSources(), QSet<QString>{QStringLiteral("semanticscholar")});
        QVERIFY(!model.switchable(QStringLiteral("unknown")));
        QCOMPARE(resets.size(), 0); // the switches change rows in place
    }

    // The limit is inclusive: 999 still opens as a page and 1000 is the first width that gives a
    // dialog.
    void dialogFromAThousandPixels()
    {
        QVERIFY(!SourcesModel::opensAsDialog(999));
        QVERIFY(SourcesModel::opensAsDialog(1000));
    }
};

QTEST_MAIN(TestSourcesModel)
#include "tst_sources_model.moc"
