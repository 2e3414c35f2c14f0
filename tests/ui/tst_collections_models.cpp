// The collections' view models on real controllers over the scripted server: labels and the
// column rule, the cards and their counts, a collection's page (its progress, its filtered shelf,
// closing once), and the two sheets (what they write, and when).

#include "collection_format.h"
#include "collection_screen_model.h"
#include "collection_sheet_models.h"
#include "collections_rig.h"
#include "collections_view_model.h"
#include "l10n/app_localizations.h"
#include "shelf_model.h"
#include "velmo_palette.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using velmo::test::CollectionsRig;

namespace {

QStringList idsOf(const Collection &collection)
{
    return collection.articleIds;
}

Collection liveOne(const AnnotationsController &annotations, const QString &id)
{
    const std::optional<Collection> found = annotations.collection(id);
    return found ? *found : Collection();
}

QVariant cardValue(CollectionsViewModel &model, const QString &id, const char *role)
{
    return model.cards()->value(id, QString::fromLatin1(role));
}

} // namespace

class TestCollectionsModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected"); // collections, articles, read, chosen

        QTest::newRow("en 0") << "en" << 0 << QStringList{"0 collections", "0 articles", "0 read", "0 chosen"};
        QTest::newRow("en 1") << "en" << 1 << QStringList{"1 collection", "1 article", "1 read", "1 chosen"};
        QTest::newRow("en 2") << "en" << 2 << QStringList{"2 collections", "2 articles", "2 read", "2 chosen"};
        QTest::newRow("pt 0") << "pt" << 0 << QStringList{"0 coleções", "0 artigos", "0 lidos", "0 escolhidos"};
        QTest::newRow("pt 1") << "pt" << 1 << QStringList{"1 coleção", "1 artigo", "1 lido", "1 escolhido"};
        QTest::newRow("pt 12") << "pt" << 12 << QStringList{"12 coleções", "12 artigos", "12 lidos", "12 escolhidos"};
    }
    void labels()
    {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        const AppLocalizations &l10n = lookupAppLocalizations(language);
        QCOMPARE(collections::collectionsLabel(l10n, count), expected[0]);
        QCOMPARE(collections::articlesLabel(l10n, count), expected[1]);
        QCOMPARE(collections::readLabel(l10n, count), expected[2]);
        QCOMPARE(collections::chosenLabel(l10n, count), expected[3]);
    }

    void columnRule_data()
    {
        QTest::addColumn<double>("viewWidth");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 400.0 << 2;
        QTest::newRow("999") << 999.0 << 2;
        // 1000 wide: the shelf rule on the grid's own 968 pixels.
        QTest::newRow("1000") << 1000.0 << 5;
        QTest::newRow("1331: inner 1299") << 1331.0 << 5;
        QTest::newRow("1332: inner 1300") << 1332.0 << 6;
        QTest::newRow("1732: inner 1700") << 1732.0 << 7;
    }
    void columnRule()
    {
        QFETCH(double, viewWidth);
        QFETCH(int, columns);
        QCOMPARE(collections::columnsFor(viewWidth), columns);
        // Cards and gaps fill the grid's width exactly; a card is its square mosaic and 52 more.
        const double inner = viewWidth - 32;
        QCOMPARE(collections::cardWidth(viewWidth) * columns + 12 * (columns - 1), inner);
        QCOMPARE(collections::cardHeight(viewWidth), collections::cardWidth(viewWidth) + 52);
    }

    void checkMarkContrast()
    {
        // White on the dark teal of the light palette, near-black on a pale colour.
        QCOMPARE(collections::checkMarkColor(QColor(0x0F, 0x6E, 0x78)), QColor(Qt::white));
        QCOMPARE(collections::checkMarkColor(QColor(0xFF, 0xE0, 0x80)), QColor::fromRgba(0xFF121212));
        // Every colour of both palettes gets the mark that contrasts more.
        for (const VelmoPalette &palette : {VelmoPalette::light(), VelmoPalette::dark()})
            for (CollectionColor color : CollectionColors::all) {
                const QColor fill = palette.collectionColor(color);
                const QColor mark = collections::checkMarkColor(fill);
                const QColor other = mark == QColor(Qt::white) ? QColor::fromRgba(0xFF121212) : QColor(Qt::white);
                QVERIFY(VelmoPalette::contrastRatio(fill, mark) >= VelmoPalette::contrastRatio(fill, other));
            }
    }

    // Three collections share an article: 2, 2 and 1 articles, 3 distinct. Cards follow the
    // controller's order by name; a card shows one cover per article up to four.
    void cardsAndSummary()
    {
        CollectionsRig rig;
        CollectionsViewModel model(rig.fixture.settings.get());
        QAbstractItemModelTester tester(model.cards(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setControllers(&rig.library, &rig.annotations);
        QVERIFY(model.empty());
        QCOMPARE(model.summary(), QStringLiteral("0 collections · 0 articles"));

        const QString b = rig.annotations.createCollection(
            QStringLiteral("beta"), CollectionColor::pink, {QStringLiteral("a1"), QStringLiteral("a2")});
        const QString a = rig.annotations.createCollection(
            QStringLiteral("Alpha"), CollectionColor::blue, {QStringLiteral("a2"), QStringLiteral("a3")});
        const QString c
            = rig.annotations.createCollection(QStringLiteral("Ça va"), CollectionColor::green, {QStringLiteral("a3")});
        QTRY_COMPARE(model.cards()->rowCount(), 3);
        QCOMPARE(model.summary(), QStringLiteral("3 collections · 3 articles"));
        QCOMPARE(model.cards()->rows()[0].value("key").toString(), a);
        QCOMPARE(model.cards()->rows()[1].value("key").toString(), b);
        QCOMPARE(model.cards()->rows()[2].value("key").toString(), c);
        QCOMPARE(cardValue(model, b, "subtitle").toString(), QStringLiteral("2 articles · 1 read"));
        QCOMPARE(cardValue(model, c, "subtitle").toString(), QStringLiteral("1 article · 0 read"));
        QCOMPARE(cardValue(model, c, "covers").toList().size(), 1);
        QCOMPARE(cardValue(model, c, "covers").toList()[0].toMap().value("title").toString(),
            QStringLiteral("Ocean currents"));
        QCOMPARE(cardValue(model, a, "color").toString(), QStringLiteral("blue"));

        // A rename changes one card in place: no reset, the list keeps its rows.
        QSignalSpy resets(model.cards(), &QAbstractItemModel::modelReset);
        rig.annotations.renameCollection(c, QStringLiteral("Currents"));
        QTRY_COMPARE(cardValue(model, c, "name").toString(), QStringLiteral("Currents"));
        QCOMPARE(resets.count(), 0);
    }

    // What another device may send: ids no longer in the library, duplicates, an unknown colour.
    // Counts only count live articles, once each; the colour falls back to teal.
    void badCollectionsFromASync()
    {
        CollectionsRig rig;
        CollectionsViewModel model(rig.fixture.settings.get());
        model.setControllers(&rig.library, &rig.annotations);
        rig.putFromServer(QStringLiteral("odd"),
            Json{{"name", "Odd"}, {"color", "magenta"},
                {"article_ids", Json::array({"a1", "gone", "a1", "a4", "a4", "a2", "a3"})}});
        QTRY_COMPARE(model.cards()->rowCount(), 1);
        QCOMPARE(cardValue(model, "odd", "color").toString(), QStringLiteral("teal"));
        QCOMPARE(cardValue(model, "odd", "count").toInt(), 4);
        QCOMPARE(cardValue(model, "odd", "subtitle").toString(), QStringLiteral("4 articles · 1 read"));
        QCOMPARE(cardValue(model, "odd", "covers").toList().size(), 4);
        QCOMPARE(model.summary(), QStringLiteral("1 collection · 4 articles"));

        // All its articles deleted from the library: the badge says 0.
        rig.putFromServer(QStringLiteral("ghosts"), Json{{"name", "Ghosts"}, {"article_ids", Json::array({"x", "y"})}});
        QTRY_COMPARE(model.cards()->rowCount(), 2);
        QCOMPARE(cardValue(model, "ghosts", "count").toInt(), 0);
        QCOMPARE(cardValue(model, "ghosts", "subtitle").toString(), QStringLiteral("0 articles · 0 read"));
    }

    // The page: progress over the whole collection, its shelf limited to the collection (and to
    // the page's own filters), and the actions without selection.
    void collectionPage()
    {
        CollectionsRig rig;
        const QString id = rig.annotations.createCollection(QStringLiteral("Reading"), CollectionColor::orange,
            {QStringLiteral("a2"), QStringLiteral("a3")}, QStringLiteral("For the thesis"));
        CollectionScreenModel page(rig.fixture.settings.get());
        QAbstractItemModelTester tester(page.shelf(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        page.setControllers(&rig.library, &rig.annotations);
        page.setCollectionId(id);
        QVERIFY(page.exists());
        QCOMPARE(page.name(), QStringLiteral("Reading"));
        QCOMPARE(page.color(), QStringLiteral("orange"));
        QCOMPARE(page.description(), QStringLiteral("For the thesis"));
        QCOMPARE(page.readLine(), QStringLiteral("1 of 2 read"));
        QCOMPARE(page.readFraction(), 0.5);
        QCOMPARE(page.shelf()->shownIds(), (QStringList{"a2", "a3"}));

        // Filters narrow the shelf, not the progress; none passing is its own state.
        page.setQueryText(QStringLiteral("ocean"));
        QCOMPARE(page.shelf()->shownIds(), QStringList{"a3"});
        QCOMPARE(page.readLine(), QStringLiteral("1 of 2 read"));
        page.setQueryText(QStringLiteral("nothing like this"));
        QVERIFY(page.filteredEmpty());
        QVERIFY(!page.collectionEmpty());
        page.setQueryText(QString());

        // Adding an article elsewhere shows it here, in the library's order.
        rig.annotations.addToCollections(QStringLiteral("a1"), {id});
        QTRY_COMPARE(page.shelf()->shownIds(), (QStringList{"a1", "a2", "a3"}));
        QCOMPARE(page.readLine(), QStringLiteral("1 of 3 read"));

        // No selection on this shelf: a long press does nothing, Ctrl-click opens.
        QVERIFY(!page.actions()->hasSelect());
        QSignalSpy opened(&page, &LibraryScreenModel::openRequested);
        page.longPress(QStringLiteral("a3"));
        QVERIFY(!page.selecting());
        rig.library.library().articles.find(QStringLiteral("a3"))->get()->downloadedConvertedAt = 1;
        page.activate(QStringLiteral("a3"), Qt::ControlModifier);
        QVERIFY(!page.selecting());
        QCOMPARE(opened.count(), 1);
    }

    void pageOfAnEmptiedCollection()
    {
        CollectionsRig rig;
        rig.putFromServer(QStringLiteral("ghosts"), Json{{"name", "Ghosts"}, {"article_ids", Json::array({"x"})}});
        CollectionScreenModel page(rig.fixture.settings.get());
        page.setControllers(&rig.library, &rig.annotations);
        page.setCollectionId(QStringLiteral("ghosts"));
        QVERIFY(page.exists());
        QVERIFY(page.collectionEmpty());
        QVERIFY(!page.filteredEmpty());
        QCOMPARE(page.readLine(), QStringLiteral("0 of 0 read"));
        QCOMPARE(page.readFraction(), 0.0);
        QCOMPARE(page.shelf()->count(), 0);
    }

    // The page asks to close once: deleted here (and then any number of later changes), or
    // deleted by a sync from another device.
    void closesOnce()
    {
        CollectionsRig rig;
        const QString id = rig.annotations.createCollection(QStringLiteral("Soon gone"), CollectionColor::teal, {});
        CollectionScreenModel page(rig.fixture.settings.get());
        page.setControllers(&rig.library, &rig.annotations);
        page.setCollectionId(id);
        QSignalSpy closing(&page, &CollectionScreenModel::closeRequested);
        page.deleteConfirmed();
        QCOMPARE(closing.count(), 1);
        QVERIFY(!rig.annotations.collection(id));
        rig.annotations.createCollection(QStringLiteral("Another"), CollectionColor::teal, {});
        QTRY_VERIFY(rig.annotations.collections().size() == 1);
        QTest::qWait(0);
        page.deleteConfirmed();
        QCOMPARE(closing.count(), 1);

        CollectionScreenModel other(rig.fixture.settings.get());
        other.setControllers(&rig.library, &rig.annotations);
        rig.putFromServer(QStringLiteral("remote"), Json{{"name", "Remote"}});
        other.setCollectionId(QStringLiteral("remote"));
        QVERIFY(other.exists());
        QSignalSpy remoteClosing(&other, &CollectionScreenModel::closeRequested);
        rig.putFromServer(QStringLiteral("remote"), Json{{"name", "Remote"}, {"deleted", true}, {"updated_at", 9}});
        QTRY_COMPARE(remoteClosing.count(), 1);
        QVERIFY(!other.exists());
    }

    void deleteQuestion()
    {
        CollectionsRig rig;
        const QString id = rig.annotations.createCollection(QStringLiteral("Thesis"), CollectionColor::teal, {});
        CollectionScreenModel page(rig.fixture.settings.get());
        page.setControllers(&rig.library, &rig.annotations);
        page.setCollectionId(id);
        QCOMPARE(page.deleteTitle(), QStringLiteral("Delete collection?"));
        QCOMPARE(
            page.deleteExplanation(), QStringLiteral("\"Thesis\" will be deleted. Articles stay in your library."));
        page.rename(QStringLiteral("   "));
        QCOMPARE(liveOne(rig.annotations, id).name, QStringLiteral("Thesis"));
        page.rename(QStringLiteral("  Dissertation "));
        QCOMPARE(liveOne(rig.annotations, id).name, QStringLiteral("Dissertation"));
    }

    // Creating: a blank name cannot be saved, teal by default, the chosen ids in the order chosen.
    // Nothing is written before save().
    void newCollectionSheet()
    {
        CollectionsRig rig;
        NewCollectionSheetModel sheet(rig.fixture.settings.get());
        QAbstractItemModelTester tester(sheet.articles(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        sheet.setControllers(&rig.library, &rig.annotations);
        // Rows exist before the sheet is set up (a view may show them already): they follow it.
        QSignalSpy checks(sheet.articles(), &QAbstractItemModel::dataChanged);
        sheet.start(QString(), {QStringLiteral("a3")});
        QVERIFY(!checks.isEmpty());
        QCOMPARE(checks.last().at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(checks.last().at(1).value<QModelIndex>().row(), 3);
        QVERIFY(!sheet.editing());
        QCOMPARE(sheet.color(), QStringLiteral("teal"));
        QCOMPARE(sheet.articles()->rowCount(), 4);
        QCOMPARE(sheet.chosenLabel(), QStringLiteral("1 chosen"));
        QVERIFY(sheet.articles()->data(sheet.articles()->index(2), ArticleChecklistModel::CheckedRole).toBool());

        sheet.setName(QStringLiteral("   "));
        QVERIFY(!sheet.canSave());
        QCOMPARE(sheet.save(), QString());
        sheet.toggle(QStringLiteral("a1"));
        sheet.toggle(QStringLiteral("a4"));
        sheet.toggle(QStringLiteral("a3"));
        QCOMPARE(sheet.chosenLabel(), QStringLiteral("2 chosen"));
        QVERIFY(rig.annotations.collections().isEmpty());

        sheet.setName(QStringLiteral(" Soil "));
        sheet.setDescription(QStringLiteral("  "));
        QVERIFY(sheet.canSave());
        const QString id = sheet.save();
        const Collection made = liveOne(rig.annotations, id);
        QCOMPARE(made.name, QStringLiteral("Soil"));
        QCOMPARE(made.color, CollectionColor::teal);
        QCOMPARE(made.description, std::nullopt);
        QCOMPARE(idsOf(made), (QStringList{"a1", "a4"}));
    }

    // Editing keeps ids of articles no longer in the library (counted, saved back), clears a
    // blank description and keeps the old name when the new one is blank.
    void editCollectionSheet()
    {
        CollectionsRig rig;
        rig.putFromServer(QStringLiteral("c1"),
            Json{{"name", "Old"}, {"color", "purple"}, {"description", "About soil"},
                {"article_ids", Json::array({"gone", "a2"})}});
        NewCollectionSheetModel sheet(rig.fixture.settings.get());
        sheet.setControllers(&rig.library, &rig.annotations);
        sheet.start(QStringLiteral("c1"), liveOne(rig.annotations, QStringLiteral("c1")).articleIds);
        QVERIFY(sheet.editing());
        QCOMPARE(sheet.name(), QStringLiteral("Old"));
        QCOMPARE(sheet.color(), QStringLiteral("purple"));
        QCOMPARE(sheet.description(), QStringLiteral("About soil"));
        QCOMPARE(sheet.chosenLabel(), QStringLiteral("2 chosen"));
        QCOMPARE(sheet.articles()->rowOf(QStringLiteral("gone")), -1);

        sheet.toggle(QStringLiteral("a4"));
        sheet.setColor(QStringLiteral("green"));
        sheet.setDescription(QString());
        QCOMPARE(sheet.save(), QStringLiteral("c1"));
        Collection saved = liveOne(rig.annotations, QStringLiteral("c1"));
        QCOMPARE(idsOf(saved), (QStringList{"gone", "a2", "a4"}));
        QCOMPARE(saved.color, CollectionColor::green);
        QCOMPARE(saved.description, std::nullopt);
        QCOMPARE(saved.name, QStringLiteral("Old"));

        // A blank name cannot be saved; the controller keeps the old one anyway.
        rig.annotations.updateCollection(
            QStringLiteral("c1"), CollectionColor::green, std::nullopt, QStringLiteral(" "));
        QCOMPARE(liveOne(rig.annotations, QStringLiteral("c1")).name, QStringLiteral("Old"));
    }

    // The edited collection is deleted by a sync while the sheet is open: the edits stay, the sheet
    // says so, and saving makes a new collection with them.
    void editedCollectionDeletedBySync()
    {
        CollectionsRig rig;
        rig.putFromServer(QStringLiteral("c1"), Json{{"name", "Old"}, {"article_ids", Json::array({"a1"})}});
        NewCollectionSheetModel sheet(rig.fixture.settings.get());
        sheet.setControllers(&rig.library, &rig.annotations);
        sheet.start(QStringLiteral("c1"), {QStringLiteral("a1")});
        sheet.setName(QStringLiteral("Renamed"));
        sheet.toggle(QStringLiteral("a2"));
        rig.putFromServer(QStringLiteral("c1"), Json{{"name", "Old"}, {"deleted", true}, {"updated_at", 9}});
        QTRY_VERIFY(sheet.editingGone());
        QCOMPARE(sheet.name(), QStringLiteral("Renamed"));
        QCOMPARE(sheet.chosenCount(), 2);
        const QString id = sheet.save();
        QVERIFY(id != QStringLiteral("c1"));
        const Collection again = liveOne(rig.annotations, id);
        QCOMPARE(again.name, QStringLiteral("Renamed"));
        QCOMPARE(idsOf(again), (QStringList{"a1", "a2"}));
    }

    // The checklist follows the library by rows, never a reset.
    void checklistFollowsTheLibrary()
    {
        CollectionsRig rig;
        NewCollectionSheetModel sheet(rig.fixture.settings.get());
        QAbstractItemModelTester tester(sheet.articles(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        sheet.setControllers(&rig.library, &rig.annotations);
        sheet.start(QString(), {});
        QSignalSpy resets(sheet.articles(), &QAbstractItemModel::modelReset);
        rig.library.library().removeArticle(QStringLiteral("a2"));
        rig.addArticle(QStringLiteral("a0"), QStringLiteral("Newest"), 50);
        rig.library.notifyListeners();
        QTRY_COMPARE(sheet.articles()->rowOf(QStringLiteral("a0")), 0);
        QCOMPARE(sheet.articles()->rowCount(), 4);
        QCOMPARE(sheet.articles()->rowOf(QStringLiteral("a2")), -1);
        QCOMPARE(sheet.articles()->rowOf(QStringLiteral("a4")), 3);
        QCOMPARE(resets.count(), 0);
    }

    // Unchecking a collection that holds the article twice takes out every occurrence; checking
    // one appends it; others stay untouched.
    void addToCollection()
    {
        CollectionsRig rig;
        rig.putFromServer(
            QStringLiteral("twice"), Json{{"name", "Twice"}, {"article_ids", Json::array({"a1", "a3", "a1"})}});
        rig.putFromServer(QStringLiteral("other"), Json{{"name", "Other"}, {"article_ids", Json::array({"a2"})}});
        rig.putFromServer(QStringLiteral("third"), Json{{"name", "Third"}, {"article_ids", Json::array({"a4"})}});
        AddToCollectionModel sheet(rig.fixture.settings.get());
        sheet.setControllers(&rig.library, &rig.annotations);
        sheet.start(QStringLiteral("a1"));
        QCOMPARE(sheet.articleTitle(), QStringLiteral("Learning to read"));
        QCOMPARE(sheet.collections()->rowCount(), 3);
        QVERIFY(sheet.collections()->value(QStringLiteral("twice"), QStringLiteral("checked")).toBool());
        QVERIFY(!sheet.collections()->value(QStringLiteral("other"), QStringLiteral("checked")).toBool());

        sheet.toggle(QStringLiteral("twice"));
        sheet.toggle(QStringLiteral("other"));
        QVERIFY(sheet.collections()->value(QStringLiteral("other"), QStringLiteral("checked")).toBool());
        QCOMPARE(idsOf(liveOne(rig.annotations, QStringLiteral("twice"))), (QStringList{"a1", "a3", "a1"}));
        rig.library.library().dirtyAnnotations.clear();
        sheet.save();
        QCOMPARE(idsOf(liveOne(rig.annotations, QStringLiteral("twice"))), QStringList{"a3"});
        QCOMPARE(idsOf(liveOne(rig.annotations, QStringLiteral("other"))), (QStringList{"a2", "a1"}));
        QCOMPARE(idsOf(liveOne(rig.annotations, QStringLiteral("third"))), QStringList{"a4"});
        QVERIFY(!rig.library.library().dirtyAnnotations.contains(QStringLiteral("collection:third")));
    }

    // "+ New collection" from the add-to sheet: the new collection holds the article at once and
    // stays when the add-to sheet is then dismissed.
    void newCollectionFromAddTo()
    {
        CollectionsRig rig;
        AddToCollectionModel addTo(rig.fixture.settings.get());
        addTo.setControllers(&rig.library, &rig.annotations);
        addTo.start(QStringLiteral("a2"));
        NewCollectionSheetModel sheet(rig.fixture.settings.get());
        sheet.setControllers(&rig.library, &rig.annotations);
        sheet.start(QString(), {QStringLiteral("a2")});
        sheet.setName(QStringLiteral("Fresh"));
        const QString id = sheet.save();
        addTo.addCreated(id);
        QTRY_COMPARE(addTo.collections()->rowCount(), 1);
        QVERIFY(addTo.collections()->value(id, QStringLiteral("checked")).toBool());
        // Dismissed: nothing more is written, the new collection keeps the article.
        QCOMPARE(idsOf(liveOne(rig.annotations, id)), QStringList{"a2"});
    }
};

QTEST_GUILESS_MAIN(TestCollectionsModels)
#include "tst_collections_models.moc"
