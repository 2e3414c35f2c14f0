// Annotating in the reader, on its view models: marks of bad or stale records, a selection turned
// into an anchor on the original (original shown, translation shown, whole sentences, ambiguous,
// blank), Highlight / Reference / Copy, quick save against the save sheet, the flash, the current
// work, the side panel and the save sheet.

#include "app/messages.h"
#include "reader_fixture.h"
#include "reader_marks.h"
#include "reader_model.h"
#include "reading/anchor.h"
#include "save_sheet_model.h"
#include "side_panel_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(velmo::Anchor)

using namespace velmo;
using velmo::test::ReaderRig;

namespace {

const QString article = QStringLiteral("a1");
const QString couldNotHighlight
    = QStringLiteral("Could not highlight this excerpt — try selecting a larger portion");

std::unique_ptr<ReaderModel> openReader(ReaderRig &rig)
{
    auto model = std::make_unique<ReaderModel>(rig.library, &rig.annotations, rig.settings(), article, 10);
    model->open();
    return model;
}

// Blocks 10 to 14 on screen, each a fifth of a 1000-high list at the window's top; the selection's
// bar points into block `hintBlock`.
void layOut(ReaderModel &model, qint64 hintBlock = 12)
{
    QList<VisibleItem> items;
    for (qint64 i = 10; i < 15; ++i)
        items.append(VisibleItem{i, (double(i) - 10) / 5, (double(i) - 9) / 5});
    model.onPositions(items);
    model.setListBox(QRectF(0, 0, 600, 1000));
    model.selection()->setPrimaryAnchor(QPointF(300, (double(hintBlock) - 10) * 200 + 100));
}

void select(ReaderModel &model, qint64 fromBlock, qint64 fromOffset, qint64 toBlock, qint64 toOffset)
{
    model.selection()->press(int(fromBlock), int(fromOffset), false);
    model.selection()->dragTo(int(toBlock), int(toOffset));
}

void addTranslation(ReaderRig &rig)
{
    const Json content = test::sampleContent(40);
    rig.add(article, json::dump(content), QStringLiteral("ready"));
    rig.writeTranslation(article, json::dump(test::upperCaseTranslation(content, ReaderRig::convertedAt)));
}

QString anchorText(const Anchor &a)
{
    return QStringLiteral("%1:%2-%3:%4").arg(a.startBlock).arg(a.startOffset).arg(a.endBlock).arg(a.endOffset);
}

} // namespace

class TestReaderAnnotating : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Records that cannot be placed are not painted (and are kept); nothing paints outside a block.
    void badRecordsPaintNothingWrong_data()
    {
        QTest::addColumn<Anchor>("anchor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("excerptOfDeletedWork");
        QTest::addColumn<QString>("marks"); // block:start-end of each mark, or "" for none
        const QString at4 = test::sampleContent(40)["blocks"][4]["text"].get<std::string>().c_str();
        QTest::newRow("anchor outside the text, text gone") << Anchor{900, 0, 901, 5} << "not in the article" << false
                                                            << "";
        QTest::newRow("anchor outside the text, text found")
            << Anchor{900, 0, 900, 20} << at4.left(20) << false << "4:0-20";
        QTest::newRow("reversed range, found by its text") << Anchor{4, 30, 4, 0} << at4.left(30) << false
                                                           << "4:0-30";
        QTest::newRow("offsets past the block, blank text") << Anchor{4, 150, 4, 9999} << "" << false << "";
        QTest::newRow("text twice at the same distance")
            << Anchor{30, 0, 30, 17} << "lorem ipsum dolor" << false << "";
        QTest::newRow("excerpt of a deleted work") << Anchor{4, 0, 4, 20} << at4.left(20) << true << "";
    }
    void badRecordsPaintNothingWrong()
    {
        QFETCH(Anchor, anchor);
        QFETCH(QString, text);
        QFETCH(bool, excerptOfDeletedWork);
        QFETCH(QString, marks);
        ReaderRig rig;
        rig.addSample(article);
        auto model = openReader(rig);
        if (excerptOfDeletedWork) {
            const Work work = rig.annotations.createWork(QStringLiteral("Gone"), CitationStyle::apa);
            rig.annotations.saveExcerpt(anchor, article, text, work.id);
            rig.annotations.deleteWork(work.id);
        } else {
            rig.annotations.addHighlight(article, anchor, text);
            QCOMPARE(rig.annotations.highlightsOf(article).size(), 1); // the record stays
        }
        QStringList painted;
        for (auto it = model->marks().cbegin(); it != model->marks().cend(); ++it)
            for (const BlockMark &mark : it.value())
                painted.append(QStringLiteral("%1:%2-%3").arg(it.key()).arg(mark.start).arg(mark.end));
        QCOMPARE(painted.join(QLatin1Char(' ')), marks);
    }

    // Overlapping highlights both paint; a translation that maps a range to nothing paints nothing.
    void overlapsAndEmptyTranslations()
    {
        ReaderRig rig;
        const Json content = test::sampleContent(20);
        rig.add(article, json::dump(content));
        auto model = openReader(rig);
        const ArticleContent &original = *model->content();
        const QList<Highlight> highlights{rig.annotations.addHighlight(article, {4, 0, 4, 30}, textAt(original, {4, 0, 4, 30})),
            rig.annotations.addHighlight(article, {4, 20, 4, 50}, textAt(original, {4, 20, 4, 50}))};
        QCOMPARE(model->marks().value(4).size(), 2);
        QCOMPARE(model->marks().value(4).at(1).start, 20);

        // Block 4's sentence translates to an empty text: nothing of it is painted.
        Json translation = test::upperCaseTranslation(content, ReaderRig::convertedAt);
        translation["blocks"][4]["text"] = "";
        translation["blocks"][4]["sentences"] = Json::array({Json::array({0, 200, 0, 0})});
        const ArticleTranslation parsed = ArticleTranslation::fromJson(translation);
        const ArticleContent translated = parsed.apply(original);
        const BlockMarks marks = computeMarks(original, translated, &parsed, {}, highlights, ReaderTheme::light);
        QVERIFY(!marks.contains(4));
    }

    // The selection becomes an anchor on the original text: directly, or through the translation
    // (widened to whole sentences for Reference); ambiguous or blank selections save nothing.
    void selectionBecomesAnOriginalAnchor_data()
    {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("action"); // "highlight" or "reference"
        QTest::addColumn<Anchor>("selected"); // in the shown content
        QTest::addColumn<QString>("stored");  // the stored anchor, or "" for none
        QTest::newRow("original, one block") << false << "highlight" << Anchor{12, 0, 12, 20} << "12:0-12:20";
        QTest::newRow("original, across blocks") << false << "highlight" << Anchor{12, 146, 13, 30} << "12:146-13:30";
        QTest::newRow("original, reference keeps the words")
            << false << "reference" << Anchor{12, 0, 12, 20} << "12:0-12:20";
        QTest::newRow("translation, highlight") << true << "highlight" << Anchor{12, 3, 12, 23} << "12:0-12:27";
        QTest::newRow("translation, reference takes whole sentences")
            << true << "reference" << Anchor{12, 6, 12, 23} << "12:0-12:200";
        QTest::newRow("ambiguous") << false << "highlight" << Anchor{12, 10, 12, 21} << "";
        QTest::newRow("blank") << false << "reference" << Anchor{12, 36, 12, 37} << "";
    }
    void selectionBecomesAnOriginalAnchor()
    {
        QFETCH(bool, translated);
        QFETCH(QString, action);
        QFETCH(Anchor, selected);
        QFETCH(QString, stored);
        ReaderRig rig;
        addTranslation(rig);
        rig.settings().setReadTranslated(translated);
        rig.annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        auto model = openReader(rig);
        model->setWide(true);
        QCOMPARE(model->translationShown(), translated);
        layOut(*model);
        select(*model, selected.startBlock, selected.startOffset, selected.endBlock, selected.endOffset);
        if (selected == Anchor{12, 36, 12, 37})
            QCOMPARE(model->selection()->selectedText().trimmed(), QString());
        QSignalSpy messages(Messages::instance(), &Messages::shown);
        if (action == QLatin1String("highlight"))
            model->highlightSelection();
        else
            model->referenceSelection(false);
        QVERIFY(!model->selection()->hasSelection());
        const QList<Highlight> highlights = rig.annotations.highlightsOf(article);
        const QList<Excerpt> excerpts = rig.annotations.excerptsInArticle(article);
        if (stored.isEmpty()) {
            QVERIFY(highlights.isEmpty() && excerpts.isEmpty());
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), couldNotHighlight);
            return;
        }
        QCOMPARE(messages.count(), 0);
        const Anchor anchor = highlights.isEmpty() ? excerpts.at(0).anchor : highlights.at(0).anchor;
        const QString text = highlights.isEmpty() ? excerpts.at(0).text : highlights.at(0).text;
        QCOMPARE(anchorText(anchor), stored);
        QCOMPARE(normalize(text).text, normalize(textAt(*model->content(), anchor)).text);
        // Painted on the shown text, at the mapped place when the translation is shown.
        QVERIFY(model->marks().contains(selected.startBlock));
        if (translated)
            QVERIFY(model->marks().value(12).at(0).end > anchor.endOffset);
    }

    // A selection inside program code is stored on its exact UTF-16 offsets (the comment before it
    // holds a character of two code units), keeps the code's line break and tab in its text, and is
    // painted over those characters; a footnote is anchored like any text.
    void highlightOverCodeAndFootnote()
    {
        ReaderRig rig;
        rig.add(article, json::dump(test::codeContent()));
        auto model = std::make_unique<ReaderModel>(rig.library, &rig.annotations, rig.settings(), article, std::nullopt);
        model->open();
        QList<VisibleItem> items;
        for (qint64 i = 0; i < 6; ++i)
            items.append(VisibleItem{i, double(i) / 6, double(i + 1) / 6});
        model->onPositions(items);
        model->setListBox(QRectF(0, 0, 600, 600));
        model->selection()->setPrimaryAnchor(QPointF(300, 250)); // in block 2

        const QString code = test::sampleCode();
        const qsizetype start = code.indexOf(QStringLiteral("😀"));
        const qsizetype end = code.indexOf(QStringLiteral(" / len"));
        QCOMPARE(code.mid(start, 2), QStringLiteral("😀")); // two code units
        select(*model, 2, start, 2, end);
        QCOMPARE(model->selection()->selectedText(), QStringLiteral("😀\n\treturn sum(values)"));
        model->highlightSelection();
        QList<Highlight> highlights = rig.annotations.highlightsOf(article);
        QCOMPARE(highlights.size(), 1);
        QCOMPARE(highlights.at(0).anchor, (Anchor{2, start, 2, end}));
        QCOMPARE(textAt(*model->content(), highlights.at(0).anchor), QStringLiteral("😀\n\treturn sum(values)"));
        QCOMPARE(model->marks().value(2),
            (QList<BlockMark>{BlockMark{start, end, highlightMarkColor(ReaderTheme::light), highlights.at(0).id}}));

        // The footnote after the equation.
        model->selection()->setPrimaryAnchor(QPointF(300, 550));
        select(*model, 5, 0, 5, 14);
        model->highlightSelection();
        highlights = rig.annotations.highlightsOf(article);
        QCOMPARE(highlights.size(), 2);
        QCOMPARE(highlights.at(1).anchor, (Anchor{5, 0, 5, 14}));
        QCOMPARE(highlights.at(1).text, QStringLiteral("Floating-point"));
        QCOMPARE(model->marks().value(5).size(), 1);
    }

    // Quick save goes straight into the current work only on a wide window with the panel open,
    // a work to save into and Shift not held; otherwise the save sheet is asked for.
    void referenceSavesOrAsksForTheSheet_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("panelOpen");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("hasWork");
        QTest::addColumn<bool>("quick");
        QTest::newRow("wide, panel open") << true << true << false << true << true;
        QTest::newRow("wide, panel open, Shift") << true << true << true << true << false;
        QTest::newRow("wide, panel closed") << true << false << false << true << false;
        QTest::newRow("narrow") << false << true << false << true << false;
        QTest::newRow("no works") << true << true << false << false << false;
    }
    void referenceSavesOrAsksForTheSheet()
    {
        QFETCH(bool, wide);
        QFETCH(bool, panelOpen);
        QFETCH(bool, shift);
        QFETCH(bool, hasWork);
        QFETCH(bool, quick);
        ReaderRig rig;
        addTranslation(rig);
        if (hasWork) {
            rig.annotations.createWork(QStringLiteral("Zeta"), CitationStyle::apa);
            rig.annotations.createWork(QStringLiteral("Alpha"), CitationStyle::abnt);
        }
        auto model = openReader(rig);
        model->setWide(wide);
        model->setPanelOpen(panelOpen);
        layOut(*model);
        select(*model, 12, 0, 12, 20);
        QSignalSpy sheets(model.get(), &ReaderModel::saveSheetRequested);
        model->referenceSelection(shift);
        const QList<Excerpt> excerpts = rig.annotations.excerptsInArticle(article);
        QCOMPARE(excerpts.size(), quick ? 1 : 0);
        QCOMPARE(sheets.count(), quick ? 0 : 1);
        if (quick) {
            QCOMPARE(rig.annotations.work(excerpts.at(0).workId)->name, QStringLiteral("Alpha"));
            QCOMPARE(model->flashId(), excerpts.at(0).id);
            return;
        }
        const QVariantMap passage = sheets.at(0).at(0).toMap();
        QCOMPARE(passage.value(QStringLiteral("startBlock")).toInt(), 12);
        QCOMPARE(passage.value(QStringLiteral("endOffset")).toInt(), 20);
        QCOMPARE(passage.value(QStringLiteral("text")).toString(), QStringLiteral("Block 12: lorem ipsu"));
        QVERIFY(passage.value(QStringLiteral("translated")).toString().startsWith(QStringLiteral("PT BLOCK 12")));
    }

    // Copy puts the trimmed selection on the clipboard and keeps it, putting the bar away; a new
    // selection brings the bar back.
    void copyKeepsTheSelection()
    {
        ReaderRig rig;
        rig.addSample(article);
        auto model = openReader(rig);
        layOut(*model);
        select(*model, 12, 9, 13, 5);
        const QString selected = model->selection()->selectedText();
        QVERIFY(selected.startsWith(QLatin1Char(' ')) && selected.endsWith(QStringLiteral("\nBlock")));
        model->copySelection();
        QCOMPARE(QGuiApplication::clipboard()->text(), selected.trimmed());
        QVERIFY(model->selection()->hasSelection());
        QVERIFY(model->selection()->toolbarHidden());
        model->selection()->dragTo(13, 8);
        QVERIFY(!model->selection()->toolbarHidden());
    }

    // The saved card is emphasised for three seconds; a second save takes over the emphasis and
    // starts its time again. The durations are set per step, so that which one runs shows.
    void flashLastsItsDuration()
    {
        using namespace std::chrono_literals;
        ReaderRig rig;
        rig.addSample(article);
        auto model = openReader(rig);
        QCOMPARE(model->durations().flash, 3000ms);
        QSignalSpy changes(model.get(), &ReaderModel::flashIdChanged);
        model->setDurations({.flash = 1h});
        model->flashSaved(QStringLiteral("e1"));
        QCOMPARE(model->flashId(), QStringLiteral("e1"));
        QCoreApplication::processEvents();
        QCOMPARE(model->flashId(), QStringLiteral("e1"));
        // The second save's time is the one that runs: nothing is left of the hour.
        model->setDurations({.flash = 0ms});
        model->flashSaved(QStringLiteral("e2"));
        QCOMPARE(model->flashId(), QStringLiteral("e2"));
        QVERIFY(model->flashing());
        QTRY_COMPARE(model->flashId(), QString());
        QVERIFY(!model->flashing());
        QCOMPARE(changes.count(), 3);
        // Closing the screen cancels it.
        model->setDurations({.flash = 1h});
        model->flashSaved(QStringLiteral("e3"));
        model->close();
        QVERIFY(!model->flashing());
    }

    // The current work: the last one chosen while it lives, else the first by name, else none.
    void currentWorkFallsBackToTheFirstByName()
    {
        ReaderRig rig;
        QVERIFY(!SidePanelModel::currentWork(rig.annotations, rig.settings()));
        const Work zeta = rig.annotations.createWork(QStringLiteral("Zeta"), CitationStyle::apa);
        const Work beta = rig.annotations.createWork(QStringLiteral("beta"), CitationStyle::apa);
        rig.annotations.createWork(QStringLiteral("Gamma"), CitationStyle::apa);
        QCOMPARE(SidePanelModel::currentWork(rig.annotations, rig.settings())->id, beta.id);
        rig.settings().setLastWorkId(zeta.id);
        QCOMPARE(SidePanelModel::currentWork(rig.annotations, rig.settings())->id, zeta.id);
        rig.annotations.deleteWork(zeta.id);
        QCOMPARE(SidePanelModel::currentWork(rig.annotations, rig.settings())->id, beta.id);
        rig.settings().setLastWorkId(QStringLiteral("unknown"));
        QCOMPARE(SidePanelModel::currentWork(rig.annotations, rig.settings())->id, beta.id);
    }

    // The panel follows the current work: its excerpts newest first with citations (from the
    // excerpt's saved record once the article is gone), the count in each language, the choice.
    void sidePanelFollowsTheCurrentWork()
    {
        ReaderRig rig;
        const LocalArticlePtr entry = rig.addSample(article);
        entry->meta.csl = SharedJson(Json{{"author", Json::array({Json{{"family", "Costa"}, {"given", "Ana"}}})},
            {"issued", Json{{"date-parts", Json::array({Json::array({2019})})}}}});
        SidePanelModel panel(rig.settings());
        panel.setLibrary(&rig.library);
        panel.setAnnotations(&rig.annotations);
        QVERIFY(!panel.hasWork());
        const Work thesis = rig.annotations.createWork(QStringLiteral("Thesis"), CitationStyle::abnt);
        const Work article2 = rig.annotations.createWork(QStringLiteral("Article"), CitationStyle::ieee);
        QTRY_VERIFY(panel.hasWork());
        QCOMPARE(panel.workId(), article2.id);
        QCOMPARE(panel.countText(), QStringLiteral("0 excerpts"));
        panel.chooseWork(thesis.id);
        QCOMPARE(rig.settings().lastWorkId(), thesis.id);
        QCOMPARE(panel.workId(), thesis.id);
        QCOMPARE(panel.workIndex(), 1);
        QCOMPARE(panel.styleLabel(), QStringLiteral("ABNT"));
        rig.annotations.saveExcerpt({12, 0, 12, 10}, article, QStringLiteral("Block 12: "), thesis.id);
        QTRY_COMPARE(panel.countText(), QStringLiteral("1 excerpt"));
        rig.now += 10;
        const Excerpt earlier = rig.annotations.saveExcerpt({3, 0, 3, 8}, article, QStringLiteral("Block 3:"), thesis.id);
        QTRY_COMPARE(panel.countText(), QStringLiteral("2 excerpts"));
        // Newest first, though it comes first in reading order.
        QCOMPARE(panel.excerpts()->rows().at(0).value(QStringLiteral("key")).toString(), earlier.id);
        QCOMPARE(panel.excerpts()->rows().at(0).value(QStringLiteral("citation")).toString(), QStringLiteral("Costa, 2019"));
        rig.library.library().removeArticle(article);
        rig.library.notifyListeners();
        QTRY_COMPARE(panel.excerpts()->rows().at(1).value(QStringLiteral("citation")).toString(),
            QStringLiteral("Costa, 2019"));
        rig.settings().setAppLocale(QStringLiteral("pt"));
        QTRY_COMPARE(panel.countText(), QStringLiteral("2 trechos"));
    }

    // The sheet starts on the current work, saves into the chosen one with the comment trimmed and
    // remembers it; with no work it cannot save; its citation follows the work's style, or the
    // interface language's style without one.
    void saveSheetChoosesAndSaves()
    {
        ReaderRig rig;
        const LocalArticlePtr entry = rig.addSample(article);
        entry->meta.csl = SharedJson(Json{{"author", Json::array({Json{{"family", "Costa"}}, Json{{"family", "Lima"}}})},
            {"issued", Json{{"date-parts", Json::array({Json::array({2019})})}}}});
        const QVariantMap passage{{QStringLiteral("startBlock"), 12}, {QStringLiteral("startOffset"), 0},
            {QStringLiteral("endBlock"), 12}, {QStringLiteral("endOffset"), 8},
            {QStringLiteral("text"), QStringLiteral("Block 12")}, {QStringLiteral("translated"), QString()}};
        auto sheetFor = [&] {
            auto sheet = std::make_unique<SaveSheetModel>(rig.settings());
            sheet->setLibrary(&rig.library);
            sheet->setArticleId(article);
            sheet->setPassage(passage);
            sheet->setAnnotations(&rig.annotations);
            return sheet;
        };
        auto empty = sheetFor();
        QVERIFY(!empty->canSave());
        QCOMPARE(empty->save(QStringLiteral("x")), QString());
        QCOMPARE(empty->citation(), QStringLiteral("Costa & Lima, 2019")); // APA in English
        rig.settings().setAppLocale(QStringLiteral("pt"));
        QCOMPARE(empty->citation(), QStringLiteral("Costa; Lima, 2019")); // ABNT in Portuguese
        rig.settings().setAppLocale(std::nullopt);

        const Work created = rig.annotations.createWork(QStringLiteral("Made here"), CitationStyle::ieee);
        QCOMPARE(empty->works()->rowCount(), 1);
        empty->selectWork(created.id); // as after "New project"
        QVERIFY(empty->canSave());

        const Work alpha = rig.annotations.createWork(QStringLiteral("Alpha"), CitationStyle::abnt);
        rig.settings().setLastWorkId(created.id);
        auto sheet = sheetFor();
        QCOMPARE(sheet->selectedWorkId(), created.id);
        sheet->selectWork(alpha.id);
        QCOMPARE(sheet->citation(), QStringLiteral("Costa; Lima, 2019"));
        const QString id = sheet->save(QStringLiteral("  worth citing  "));
        QVERIFY(!id.isEmpty());
        const Excerpt saved = rig.annotations.excerptsOf(alpha.id).at(0);
        QCOMPARE(saved.id, id);
        QCOMPARE(saved.comment, QStringLiteral("worth citing"));
        QCOMPARE(anchorText(saved.anchor), QStringLiteral("12:0-12:8"));
        QCOMPARE(rig.settings().lastWorkId(), alpha.id);
        QVERIFY(!sheetFor()->save(QStringLiteral("   ")).isEmpty());
        QCOMPARE(rig.annotations.excerptsOf(alpha.id).size(), 2);
    }
};

QTEST_MAIN(TestReaderAnnotating)
#include "tst_reader_annotating.moc"
