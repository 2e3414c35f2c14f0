// The sources screen's view model: the rows in canonical order with names and descriptions, the
// defaults on first use, the rule that the last enabled source cannot be switched off, and the
// width at which the screen opens as a dialog.

#include "profile_fixture.h"
#include "search/sources_model.h"

#include <QSignalSpy>
#include <QTest>

using velmo::SourcesModel;
using velmo::test::SettingsFixture;

namespace {

QStringList enabledKeys(const SourcesModel &model)
{
    QStringList keys;
    for (const QVariant &row : model.sources())
        if (row.toMap().value(QStringLiteral("enabled")).toBool())
            keys.append(row.toMap().value(QStringLiteral("key")).toString());
    return keys;
}

} // namespace

class TestSourcesModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstUse()
    {
        SettingsFixture f;
        SourcesModel model(*f.settings);
        const QVariantList rows = model.sources();
        QCOMPARE(rows.size(), 4);
        QStringList names;
        for (const QVariant &row : rows)
            names.append(row.toMap().value(QStringLiteral("name")).toString());
        QCOMPARE(names, (QStringList{"OpenAlex", "arXiv", "Crossref", "Semantic Scholar"}));
        QCOMPARE(enabledKeys(model), (QStringList{"openalex", "arxiv", "crossref"}));
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("description")).toString(),
            QStringLiteral("Preprints in STEM and computing"));
        QCOMPARE(model.description(QStringLiteral("unknown")), QString());
    }

    void descriptionsFollowTheLanguage()
    {
        SettingsFixture f;
        f.settings->setAppLocale(QStringLiteral("pt"));
        SourcesModel model(*f.settings);
        QCOMPARE(model.description(QStringLiteral("openalex")), QStringLiteral("250 mi de trabalhos, todas as áreas"));
    }

    // With only arXiv on its switch does not react; another source on makes it switchable again.
    void lastSourceStaysOn()
    {
        SettingsFixture f;
        SourcesModel model(*f.settings);
        QSignalSpy changed(&model, &SourcesModel::changed);
        model.setEnabled(QStringLiteral("openalex"), false);
        model.setEnabled(QStringLiteral("crossref"), false);
        QCOMPARE(enabledKeys(model), QStringList{QStringLiteral("arxiv")});
        QVERIFY(!model.switchable(QStringLiteral("arxiv")));
        QVERIFY(model.switchable(QStringLiteral("openalex")));
        const qsizetype before = changed.size();
        model.setEnabled(QStringLiteral("arxiv"), false);
        QCOMPARE(enabledKeys(model), QStringList{QStringLiteral("arxiv")});
        QCOMPARE(changed.size(), before);

        model.setEnabled(QStringLiteral("semanticscholar"), true);
        QVERIFY(model.switchable(QStringLiteral("arxiv")));
        model.setEnabled(QStringLiteral("arxiv"), false);
        QCOMPARE(enabledKeys(model), QStringList{QStringLiteral("semanticscholar")});
        QCOMPARE(f.settings->enabledSources(), QSet<QString>{QStringLiteral("semanticscholar")});
        QVERIFY(!model.switchable(QStringLiteral("unknown")));
    }

    void dialogFromAThousandPixels()
    {
        QVERIFY(!SourcesModel::opensAsDialog(999));
        QVERIFY(SourcesModel::opensAsDialog(1000));
    }
};

QTEST_MAIN(TestSourcesModel)
#include "tst_sources_model.moc"
