// The reader's view model: opening and its failures, the reading position (restore once, nothing
// saved before the user scrolls, the 800 ms flush, the last position saved on closing before the
// article stops being read), the translation (loading, discarding, offsets mapped both ways,
// toggling at the same block), the marks, and the PDF page.

#include "app/messages.h"
#include "reader_fixture.h"
#include "reader_model.h"
#include "reading/anchor.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace velmo;
using velmo::test::ReaderRig;

namespace {

// Hands back the model after open() has run, so a test can check the phase straight away. The
// model takes the rig's library, annotations and settings, so a test declares its rig first:
// locals are destroyed in reverse order, and the model goes before what it works on.
std::unique_ptr<ReaderModel> openReader(ReaderRig &rig, const QString &id, std::optional<qint64> start = std::nullopt)
{
    auto model = std::make_unique<ReaderModel>(rig.library, &rig.annotations, rig.settings(), id, start);
    model->open();
    return model;
}

// Block `index` laid out from `leading` to `trailing` (viewport fractions) with its neighbours.
QList<VisibleItem> around(qint64 index, double leading, double trailing)
{
    // The neighbours get the same height as the block itself: around(12, 0, 0.4) puts block 12 at
    // 0 to 0.4, block 13 at 0.4 to 0.8 and block 14 at 0.8 to 1.2, past the bottom edge. The
    // indices are not limited to the length of the article.
    const double h = trailing - leading;
    return {VisibleItem{index, leading, trailing}, VisibleItem{index + 1, trailing, trailing + h},
        VisibleItem{index + 2, trailing + h, trailing + 2 * h}};
}

} // namespace

class TestReaderModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An article without content leaves the model in the Downloading phase. It must not count as
    // open, and scrolling and reports must leave no position behind, since there is no text they
    // could refer to.
    void notDownloadedRegistersNothing()
    {
        ReaderRig rig;
        rig.add(QStringLiteral("a1"), std::nullopt);
        // The spy is set before the opening, so a change announced by open() itself would be
        // counted too.
        QSignalSpy changes(&rig.library, &LibraryController::changed);
        auto model = openReader(rig, QStringLiteral("a1"));
        QCOMPARE(model->phase(), ReaderModel::Phase::Downloading);
        QVERIFY(rig.library.library().openIds.isEmpty());
        model->noteUserScroll();
        model->onPositions(around(0, 0, 0.5));
        model.reset();
        // Lets anything queued by the destruction of the model run before the count is checked;
        // without it a late change would go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);
        QVERIFY(!rig.library.byId(QStringLiteral("a1"))->progress);
    }

    void badContentCannotBeOpened_data()
    {
        // The optional keeps a missing file apart from a file with bad bytes in it. The column
        // type has to match the one QFETCH names in the test.
        QTest::addColumn<std::optional<QByteArray>>("bytes");
        const QByteArray good = json::dump(test::sampleContent(5));
        QTest::newRow("missing") << std::optional<QByteArray>();
        QTest::newRow("truncated") << std::optional<QByteArray>(good.left(good.size() / 2));
        QTest::newRow("not JSON") << std::optional<QByteArray>("<html>oops</html>");
        // These last two rows are valid JSON, so they get past the parser and have to be refused
        // for their shape: here a total weight given as a string, below a block that lacks its
        // weight.
        QTest::newRow("wrong shape") << std::optional<QByteArray>(R"({"total_weight": "10", "blocks": []})");
        QTest::newRow("block without weight")
            << std::optional<QByteArray>(R"({"total_weight": 1, "blocks": [{"index": 0, "type": "x"}]})");
    }
    void badContentCannotBeOpened()
    {
        QFETCH(std::optional<QByteArray>, bytes);
        ReaderRig rig;
        // The article is added with content even for the missing file, and the file is removed
        // afterwards. Adding it with nullopt would make it an article still downloading, which is
        // another phase than Failed.
        rig.add(QStringLiteral("a1"), bytes.value_or(QByteArray()));
        if (!bytes)
            QFile::remove(rig.store->contentFile(QStringLiteral("a1")));
        auto model = openReader(rig, QStringLiteral("a1"));
        QCOMPARE(model->phase(), ReaderModel::Phase::Failed);
        QCOMPARE(model->blocks()->rowCount(), 0);
        // The failed article is registered as open all the same, so close() has something to end.
        QVERIFY(rig.library.library().openIds.contains(QStringLiteral("a1")));
        model->close();
        // A failed opening ends the reading too, so the sync may replace the broken file.
        QTRY_VERIFY(rig.library.library().openIds.isEmpty());
    }

    // Opening at a stored position shows its block and, at the first report, moves it up so the
    // stored line is at the top; nothing is saved until the user scrolls.
    void restoresTheStoredLineOnce()
    {
        ReaderRig rig;
        const LocalArticlePtr entry = rig.addSample(QStringLiteral("a1"));
        // Block 12, character 150, 30 percent, saved at time 1. It is set before the opening,
        // because the model picks its first block from it there.
        entry->progress = Progress{12, 150, 0.3, 1};
        auto model = openReader(rig, QStringLiteral("a1"));
        QCOMPARE(model->phase(), ReaderModel::Phase::Ready);
        QCOMPARE(model->initialIndex(), 12);
        QCOMPARE(model->currentBlock(), 12);
        QCOMPARE(model->percentText(), QStringLiteral("30%"));
        // Starts after the opening, so what it counts are the jumps asked for by the position
        // reports.
        QSignalSpy jumps(model.get(), &ReaderModel::jumpRequested);
        model->onPositions(around(12, 0, 0.4));
        QCOMPARE(jumps.count(), 1);
        QCOMPARE(jumps.at(0).at(0).toInt(), 12);
        QCOMPARE(jumps.at(0).at(1).toDouble(), -0.3); // 150 of 200 characters of a 0.4-high block
        // The offset is used up by the first report, which is why the next one cannot move the
        // list again.
        QCOMPARE(model->pendingOffset(), 0);
        // What the list reports once it has followed the jump: the same block, 0.4 high, now
        // starting 0.3 above the top. A second jump here would pull the reader back on every
        // report.
        model->onPositions(around(12, -0.3, 0.1));
        QCOMPARE(jumps.count(), 1);
        QVERIFY(!model->pendingProgress());
    }

    void startBlockIgnoresTheStoredOffset()
    {
        ReaderRig rig;
        const LocalArticlePtr entry = rig.addSample(QStringLiteral("a1"));
        entry->progress = Progress{12, 150, 0.3, 1};
        auto model = openReader(rig, QStringLiteral("a1"), 7);
        // The requested block wins over the stored block 12. The stored offset of 150 belongs to
        // that other block, so it is dropped and block 7 stays at its start without a jump.
        QCOMPARE(model->initialIndex(), 7);
        QCOMPARE(model->pendingOffset(), 0);
        QSignalSpy jumps(model.get(), &ReaderModel::jumpRequested);
        model->onPositions(around(7, 0, 0.4));
        QCOMPARE(jumps.count(), 0);
        auto far = openReader(rig, QStringLiteral("a1"), 9999);
        // A start block past the end is held to the last one: 9999 becomes 39 in an article of 40
        // blocks.
        QCOMPARE(far->initialIndex(), 39);
    }

    // After a user scroll every report becomes the pending position; it is saved the flush delay
    // (800 ms) after the last one, once, and the reading state follows. Each report starts the
    // delay again: an hour-long one set first never comes, the instant one set later saves.
    void savesAfterScrollingStops()
    {
        using namespace std::chrono_literals;
        ReaderRig rig;
        rig.addSample(QStringLiteral("a1"));
        auto model = openReader(rig, QStringLiteral("a1"));
        QCOMPARE(model->durations().flush, 800ms);
        QCOMPARE(model->durations().poll, 3000ms);
        model->setDurations({.flush = 1h});
        QSignalSpy saves(&rig.library, &LibraryController::changed);
        model->onPositions(around(3, -0.5, 0.5));
        QVERIFY(!model->pendingProgress());
        model->noteUserScroll();
        model->onPositions(around(3, -0.5, 0.5));
        QVERIFY(model->pendingProgress());
        QCOMPARE(model->pendingProgress()->blockIndex, 3);
        QCOMPARE(model->pendingProgress()->charOffset, 100);
        QCOMPARE(model->currentBlock(), 3);
        QCoreApplication::processEvents();
        const LocalArticlePtr entry = rig.library.byId(QStringLiteral("a1"));
        QVERIFY(!entry->progress);
        QCOMPARE(saves.count(), 0);

        model->setDurations({.flush = 0ms});
        model->onPositions(around(3, -0.4, 0.6));
        model->onPositions(around(4, -0.25, 0.75));
        QTRY_VERIFY(entry->progress.has_value());
        QCOMPARE(entry->progress->blockIndex, 4);
        QCOMPARE(entry->progress->charOffset, 50);
        QCOMPARE(entry->progress->updatedAt, rig.now);
        QVERIFY(entry->progressDirty);
        QCOMPARE(entry->currentState(), ReadingState::reading);
        QVERIFY(!model->pendingProgress());
        QCoreApplication::processEvents();
        QCOMPARE(saves.count(), 1);
    }

    void reachingTheEndIsAllRead()
    {
        ReaderRig rig;
        rig.addSample(QStringLiteral("a1"), 12);
        auto model = openReader(rig, QStringLiteral("a1"));
        model->noteUserScroll();
        // Written out by hand because around() would name a block 12, which an article of 12
        // blocks does not have. The last block ends exactly at the bottom edge, 1.0, and that
        // makes the position 100 percent although block 10 is still at the top.
        model->onPositions({VisibleItem{10, -0.2, 0.4}, VisibleItem{11, 0.4, 1.0}});
        QCOMPARE(model->pendingProgress()->percent, 1.0);
        QCOMPARE(model->percentText(), QStringLiteral("100%"));
        model->close();
        const LocalArticlePtr entry = rig.library.byId(QStringLiteral("a1"));
        QTRY_COMPARE(entry->currentState(), ReadingState::read);
    }

    // Closing within 800 ms of the last scroll still saves that position, before endReading.
    void closingSavesBeforeEndingTheReading()
    {
        ReaderRig rig;
        rig.addSample(QStringLiteral("a1"));
        auto model = openReader(rig, QStringLiteral("a1"));
        QVERIFY(rig.library.library().openIds.contains(QStringLiteral("a1")));
        model->noteUserScroll();
        model->onPositions(around(6, -0.5, 0.5));
        // Stays empty until a change arrives with the position in place, so the comparison at the
        // end also fails if no such change was announced.
        std::optional<bool> openWhenSaved;
        connect(&rig.library, &LibraryController::changed, this, [&] {
            // Notes the state at the first change that carries the position and ignores later
            // ones. If the reading were ended first, the article would already be missing from
            // openIds here and the value would be false.
            if (!openWhenSaved && rig.library.byId(QStringLiteral("a1"))->progress)
                openWhenSaved = rig.library.library().openIds.contains(QStringLiteral("a1"));
        });
        // Destroying the model stands for closing. No event loop has run since the report, so the
        // 800 ms timer cannot have fired and the save must come from the closing itself.
        model.reset();
        const LocalArticlePtr entry = rig.library.byId(QStringLiteral("a1"));
        QTRY_VERIFY(rig.library.library().openIds.isEmpty());
        QVERIFY(entry->progress);
        QCOMPARE(entry->progress->blockIndex, 6);
        QCOMPARE(openWhenSaved, std::optional<bool>(true));
    }

    // A translation for the downloaded conversion is loaded; with the translation shown, the stored
    // offset is mapped onto it for the restore and saved positions are mapped back.
    void translationOffsetsBothWays()
    {
        ReaderRig rig;
        const Json content = test::sampleContent(40);
        const LocalArticlePtr entry = rig.add(QStringLiteral("a1"), json::dump(content), QStringLiteral("ready"));
        entry->progress = Progress{12, 100, 0.3, 1};
        rig.writeTranslation(
            QStringLiteral("a1"), json::dump(test::upperCaseTranslation(content, ReaderRig::convertedAt)));
        // Set before the opening, so the model starts with the translation and the restore has to
        // work on the translated text from the first report on.
        rig.settings().setReadTranslated(true);
        auto model = openReader(rig, QStringLiteral("a1"));
        QVERIFY(model->loadedTranslation());
        QVERIFY(model->translationShown());
        QCOMPARE(model->title(), QStringLiteral("Amostra"));
        QCOMPARE(model->translateMode(), QStringLiteral("toggle"));
        // The translated text starts with "PT ", three characters more than the original. That
        // makes 203 out of 200 and lets the test tell the two scales apart.
        QVERIFY(model->blocks()
                    ->data(model->blocks()->index(12), BlockListModel::TextRole)
                    .toString()
                    .startsWith(QStringLiteral("PT BLOCK 12")));
        QSignalSpy jumps(model.get(), &ReaderModel::jumpRequested);
        model->onPositions(around(12, 0, 0.4));
        // Offset 100 of 200 original characters is 102 of 203 translated ones.
        QCOMPARE(jumps.count(), 1);
        // Half of 203 is 101.5, rounded to 102, so the block moves up by 102/203 of its height of
        // 0.4, a little over 0.2.
        QCOMPARE(jumps.at(0).at(1).toDouble(), -(102.0 / 203.0) * 0.4);
        model->noteUserScroll();
        model->onPositions(around(12, -0.2, 0.2)); // half of the translated block: offset 102
        // Back to the original: 102 × 200 / 203 is about 100.5, just under the half, and gives
        // 100. Positions are kept in characters of the original, so they stay valid whichever text
        // is shown.
        QCOMPARE(model->pendingProgress()->charOffset, 100);
    }

    void staleOrMalformedTranslationIsDiscarded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const Json content = test::sampleContent(40);
        // Well formed, but made for a conversion one unit later than the downloaded one. Its
        // blocks need not match the text on the device, so it is refused like the broken files.
        QTest::newRow("other conversion")
            << json::dump(test::upperCaseTranslation(content, ReaderRig::convertedAt + 1));
        QTest::newRow("not JSON") << QByteArray("{\"blocks\": [");
        QTest::newRow("wrong shape") << QByteArray(R"({"blocks": [{"text": "x"}]})");
    }
    void staleOrMalformedTranslationIsDiscarded()
    {
        QFETCH(QByteArray, bytes);
        ReaderRig rig;
        const LocalArticlePtr entry
            = rig.add(QStringLiteral("a1"), json::dump(test::sampleContent(40)), QStringLiteral("ready"));
        // Gives the entry a mark of a downloaded translation, so the test can see it being cleared
        // along with the file.
        entry->downloadedTranslatedAt = 55;
        rig.writeTranslation(QStringLiteral("a1"), bytes);
        // The wish to read translated is on, yet without a usable translation the original has to
        // be shown.
        rig.settings().setReadTranslated(true);
        auto model = openReader(rig, QStringLiteral("a1"));
        QVERIFY(!model->loadedTranslation());
        QVERIFY(!model->translationShown());
        QVERIFY(!QFile::exists(rig.store->translationFile(QStringLiteral("a1"))));
        QVERIFY(!entry->downloadedTranslatedAt);
        QCOMPARE(model->translateMode(), QStringLiteral("working")); // ready on the server, not here
    }

    // Toggling flips the preference, shows the other text in the same rows (no reset) and asks
    // the list to keep the block that was at the top.
    void togglingKeepsTheTopBlock()
    {
        ReaderRig rig;
        const Json content = test::sampleContent(40);
        rig.add(QStringLiteral("a1"), json::dump(content), QStringLiteral("ready"));
        rig.writeTranslation(
            QStringLiteral("a1"), json::dump(test::upperCaseTranslation(content, ReaderRig::convertedAt)));
        auto model = openReader(rig, QStringLiteral("a1"));
        // Watches the block model during the toggling and reports inconsistent rows, roles or
        // signals as failures of this test.
        QAbstractItemModelTester tester(model->blocks(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!model->translationShown());
        model->noteUserScroll();
        // Block 17 starts 0.1 above the top. After the toggle it is asked for at 0.0, its
        // beginning, because the same line sits at another height in the other text.
        model->onPositions(around(17, -0.1, 0.3));
        QSignalSpy resets(model->blocks(), &QAbstractItemModel::modelReset);
        QSignalSpy jumps(model.get(), &ReaderModel::jumpRequested);
        model->toggleTranslation();
        QVERIFY(rig.settings().readTranslated());
        QVERIFY(model->translationShown());
        // The jump may come only after toggleTranslation() has returned, so the test waits for it.
        QTRY_COMPARE(jumps.count(), 1);
        QCOMPARE(jumps.at(0).at(0).toInt(), 17);
        QCOMPARE(jumps.at(0).at(1).toDouble(), 0.0);
        QCOMPARE(resets.count(), 0);
        QVERIFY(model->blocks()
                    ->data(model->blocks()->index(17), BlockListModel::TextRole)
                    .toString()
                    .startsWith(QStringLiteral("PT ")));
        model->toggleTranslation();
        QVERIFY(!model->translationShown());
        QVERIFY(model->blocks()
                    ->data(model->blocks()->index(17), BlockListModel::TextRole)
                    .toString()
                    .startsWith(QStringLiteral("Block 17")));
    }

    void translateModeFollowsTheStatus_data()
    {
        // The text columns are declared as QString, so the literals in the rows are converted when
        // they are streamed in.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("polling");
        QTest::newRow("none") << "none"
                              << "request" << false;
        QTest::newRow("error") << "error"
                               << "request" << false;
        QTest::newRow("queued") << "queued"
                                << "working" << true;
        QTest::newRow("translating") << "translating"
                                     << "working" << true;
        // The server has finished and there is nothing left to poll for, but no translation file
        // is here yet, so the button still shows work in progress.
        QTest::newRow("ready, not downloaded") << "ready"
                                               << "working" << false;
        QTest::newRow("same language") << "same_language"
                                       << "same-language" << false;
        // A status the model does not know falls back to offering a request, without polling.
        QTest::newRow("unknown") << "paused"
                                 << "request" << false;
    }
    void translateModeFollowsTheStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, mode);
        QFETCH(bool, polling);
        ReaderRig rig;
        const LocalArticlePtr entry = rig.addSample(QStringLiteral("a1"), 10, status);
        auto model = openReader(rig, QStringLiteral("a1"));
        QCOMPARE(model->translateMode(), mode);
        QCOMPARE(model->polling(), polling);
        // The job ends in an error: its text is shown once, at the change into "error".
        QSignalSpy shown(Messages::instance(), &Messages::shown);
        // The entry is changed directly and the listeners are told by hand. The second call brings
        // no new status, so it must not show the text a second time.
        entry->meta.translation = TranslationInfo{QStringLiteral("error"), QStringLiteral("Quota exceeded"), {}};
        rig.library.notifyListeners();
        rig.library.notifyListeners();
        QVERIFY(!model->polling());
        // The row that starts in "error" sees no change into it, so its message is not shown at
        // all.
        QCOMPARE(shown.count(), status == QLatin1String("error") ? 0 : 1);
    }

    // A translation asked for arrives while the reader is open: the reader shows it at the same block
    // and says so. One that arrives unasked (made on another device) waits for the toggle.
    void askedForTranslationIsShownWhenItArrives_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("shown");
        QTest::newRow("being made when the reader opened") << "translating" << true;
        QTest::newRow("not asked for") << "none" << false;
    }
    void askedForTranslationIsShownWhenItArrives()
    {
        QFETCH(QString, status);
        QFETCH(bool, shown);
        ReaderRig rig;
        rig.settings().setReadTranslated(false);
        const Json content = test::sampleContent(20);
        const LocalArticlePtr entry = rig.add(QStringLiteral("a1"), json::dump(content), status);
        auto model = openReader(rig, QStringLiteral("a1"));
        QVERIFY(!model->translationShown());
        QSignalSpy jumps(model.get(), &ReaderModel::jumpRequested);
        QSignalSpy messages(Messages::instance(), &Messages::shown);
        rig.writeTranslation(
            QStringLiteral("a1"), json::dump(test::upperCaseTranslation(content, ReaderRig::convertedAt)));
        entry->meta.translation = TranslationInfo{QStringLiteral("ready"), std::nullopt, 77};
        rig.library.notifyListeners();
        QVERIFY(model->loadedTranslation());
        QCOMPARE(model->translationShown(), shown);
        QCOMPARE(messages.count(), shown ? 1 : 0);
        if (shown) {
            QCOMPARE(Messages::instance()->last(), QStringLiteral("Translation ready: now showing Portuguese."));
            QTRY_COMPARE(jumps.count(), 1);
            QCOMPARE(jumps.first().first().toInt(), int(model->currentBlock()));
        }
        // Later changes of the library do not switch or say it again.
        rig.library.notifyListeners();
        QCOMPARE(messages.count(), shown ? 1 : 0);
    }

    // The article's notes go to a Markdown file where the user chose: the quotes in reading order,
    // with a link back; a save that cannot be written says why and writes nothing.
    void notesAreSavedAsMarkdown()
    {
        ReaderRig rig;
        rig.addSample(QStringLiteral("a1"));
        auto model = openReader(rig, QStringLiteral("a1"));
        rig.annotations.addHighlight(QStringLiteral("a1"), Anchor{5, 0, 5, 7}, QStringLiteral("Block 5"));
        rig.annotations.addHighlight(QStringLiteral("a1"), Anchor{2, 0, 2, 7}, QStringLiteral("Block 2"));
        QTemporaryDir dir;
        QVERIFY(model->saveNotes(QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes")))));
        QCOMPARE(Messages::instance()->last(), QStringLiteral("Saved “notes.md”"));
        QFile file(dir.filePath(QStringLiteral("notes.md")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString md = QString::fromUtf8(file.readAll());
        QVERIFY2(md.startsWith(QLatin1String("---\ntitle: ")), qPrintable(md));
        QVERIFY(md.indexOf(QLatin1String("> Block 2")) < md.indexOf(QLatin1String("> Block 5")));
        QVERIFY(md.contains(QLatin1String("velmo://article/a1?block=5")));
        // The next dialog suggests the folder the notes went to.
        QCOMPARE(QFileInfo(model->suggestedNotesFile().toLocalFile()).absolutePath(), dir.path());
        QVERIFY(!model->saveNotes(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing/notes.md")))));
        QVERIFY(Messages::instance()->last().startsWith(QStringLiteral("Could not save “notes.md”")));
    }

    // Highlights and excerpts become marks of the blocks they cover (excerpts first), re-found by
    // their text when the stored anchor went stale, in the colours of the theme.
    void marksFollowAnnotationsAndTheme()
    {
        ReaderRig rig;
        const LocalArticlePtr entry = rig.addSample(QStringLiteral("a1"));
        const Work work = rig.annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        // Opened before any annotation exists, so the marks below have to arrive through the
        // changes and not through the opening.
        auto model = openReader(rig, QStringLiteral("a1"));
        QVERIFY(model->marks().isEmpty());
        // Runs over a block boundary, from character 10 of block 3 to character 9 of block 4. It
        // is split into one mark per block: 10 to 200, the end of the text, and 0 to 9. Both carry
        // the same id.
        const Highlight h = rig.annotations.addHighlight(
            QStringLiteral("a1"), Anchor{3, 10, 4, 9}, textAt(*model->content(), Anchor{3, 10, 4, 9}));
        rig.annotations.saveExcerpt(
            Anchor{4, 0, 4, 20}, QStringLiteral("a1"), textAt(*model->content(), Anchor{4, 0, 4, 20}), work.id);
        // Stored at the wrong place: found again by its text.
        rig.annotations.addHighlight(QStringLiteral("a1"), Anchor{30, 0, 30, 8}, QStringLiteral("Block 21"));
        QCOMPARE(model->marks().value(3), (QList<BlockMark>{BlockMark{10, 200, 0xFFFFE58A, h.id}}));
        QCOMPARE(model->marks().value(4).size(), 2);
        // The mark of an excerpt carries no highlight id.
        QCOMPARE(model->marks().value(4).at(0), (BlockMark{0, 20, 0xFFC7F5E8, std::nullopt}));
        QCOMPARE(model->marks().value(4).at(1), (BlockMark{0, 9, 0xFFFFE58A, h.id}));
        QCOMPARE(model->marks().value(21).size(), 1);
        QCOMPARE(model->marks().value(21).at(0).end, 8);
        QVERIFY(model->blocks()->data(model->blocks()->index(4), BlockListModel::HasMarksRole).toBool());
        rig.settings().setTheme(ReaderTheme::dark);
        // The dark theme swaps the opaque yellow for one with alpha 0x66, 40 percent. Marks
        // already there have to be rebuilt when the theme changes.
        QCOMPARE(model->marks().value(3).at(0).color, 0x66FFD54Au);
        QSignalSpy tapped(model.get(), &ReaderModel::highlightTapped);
        model->tapHighlight(h.id);
        QCOMPARE(tapped.count(), 1);
        rig.annotations.removeHighlight(h.id);
        // Once its last mark is gone the block has no entry in the map, not an empty list.
        QVERIFY(!model->marks().contains(3));
        Q_UNUSED(entry);
    }

    void pdfPageIsTheTopBlocksPage()
    {
        ReaderRig rig;
        rig.addSample(QStringLiteral("a1"));
        auto model = openReader(rig, QStringLiteral("a1"), 23);
        // Block 23 of the sample lies on page 3, counted from 1.
        QCOMPARE(model->pdfPage(), 3);
        QCOMPARE(model->pdfTitle(), QStringLiteral("A study of reading"));
        QVERIFY(!model->pdfExists());
        rig.add(QStringLiteral("empty"), QByteArray(R"({"total_weight": 0, "blocks": []})"));
        auto empty = openReader(rig, QStringLiteral("empty"));
        // An article without blocks is valid content and opens as Ready. With no top block to ask,
        // the page falls back to 1, as it does below for a block that names no page.
        QCOMPARE(empty->phase(), ReaderModel::Phase::Ready);
        QCOMPARE(empty->pdfPage(), 1);
        rig.add(QStringLiteral("nopage"),
            QByteArray(R"({"total_weight": 1, "blocks": [{"index": 0, "type": "p", "text": "x", "weight": 1}]})"));
        QCOMPARE(openReader(rig, QStringLiteral("nopage"))->pdfPage(), 1);
    }

    // What a block view is told for each kind of block: the kind it draws, its style relative to
    // the body text, and what it draws before the text (never part of it).
    void blockStyles_data()
    {
        QTest::addColumn<QByteArray>("keys"); // the block's keys besides index, text and weight
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("style"); // "scale lineHeight [bold] [italic] [×opacity] [code]"
        QTest::addColumn<QString>("lead");
        QTest::newRow("heading 1") << QByteArray(R"("type": "heading", "level": 1)") << "heading" << "1.5 1.3 bold" << "";
        QTest::newRow("heading 2") << QByteArray(R"("type": "heading", "level": 2)") << "heading" << "1.25 1.3 bold" << "";
        QTest::newRow("heading 3") << QByteArray(R"("type": "heading", "level": 3)") << "heading" << "1.1 1.3 bold" << "";
        QTest::newRow("heading without level") << QByteArray(R"("type": "heading")") << "heading" << "1.1 1.3 bold" << "";
        QTest::newRow("list item") << QByteArray(R"("type": "list_item")") << "list_item" << "1 1.6" << "• ";
        QTest::newRow("caption") << QByteArray(R"("type": "caption")") << "caption" << "0.85 1.6 italic ×0.75" << "";
        QTest::newRow("code") << QByteArray(R"("type": "code", "language": "c")") << "code" << "0.9 1.5 code" << "";
        QTest::newRow("footnote") << QByteArray(R"("type": "footnote", "marker": "12")") << "footnote" << "0.8 1.5 ×0.7"
                                  << "12 ";
        QTest::newRow("footnote, marker padded") << QByteArray(R"("type": "footnote", "marker": " * ")") << "footnote"
                                                 << "0.8 1.5 ×0.7" << "* ";
        QTest::newRow("footnote without marker") << QByteArray(R"("type": "footnote")") << "footnote" << "0.8 1.5 ×0.7"
                                                 << "";
        QTest::newRow("footnote, blank marker") << QByteArray(R"("type": "footnote", "marker": " ")") << "footnote"
                                                << "0.8 1.5 ×0.7" << "";
        QTest::newRow("paragraph with a marker") << QByteArray(R"("type": "paragraph", "marker": "1")") << "text"
                                                 << "1 1.6" << "";
        QTest::newRow("unknown type") << QByteArray(R"("type": "sidebar")") << "text" << "1 1.6" << "";
    }
    void blockStyles()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QString, kind);
        QFETCH(QString, style);
        QFETCH(QString, lead);
        ReaderRig rig;
        rig.add(QStringLiteral("a1"),
            R"({"total_weight": 4, "blocks": [{"index": 0, "text": "Some", "weight": 4, )" + keys + "}]}");
        auto model = openReader(rig, QStringLiteral("a1"));
        QCOMPARE(model->phase(), ReaderModel::Phase::Ready);
        const QModelIndex row = model->blocks()->index(0);
        QCOMPARE(row.data(BlockListModel::KindRole).toString(), kind);
        const auto shown = row.data(BlockListModel::StyleRole).value<BlockStyle>();
        QString described = QStringLiteral("%1 %2").arg(shown.fontScale).arg(shown.lineHeight);
        if (shown.bold)
            described += QStringLiteral(" bold");
        if (shown.italic)
            described += QStringLiteral(" italic");
        if (shown.opacity != 1.0)
            described += QStringLiteral(" ×%1").arg(shown.opacity);
        if (shown.code)
            described += QStringLiteral(" code");
        QCOMPARE(described, style);
        QCOMPARE(row.data(BlockListModel::LeadRole).toString(), lead);
        QCOMPARE(row.data(BlockListModel::TextRole).toString(), QStringLiteral("Some"));
    }

    // A code block's text reaches its view with every code unit in place, line breaks, tabs and
    // runs of spaces included, so that view positions stay the stored offsets; a Windows line end
    // keeps its two positions (a text document would fold "\r\n" into one paragraph break).
    void codeTextKeepsEveryCodeUnit()
    {
        ReaderRig rig;
        Json content = test::codeContent();
        const QString code = test::sampleCode() + QStringLiteral("\r\nexit()  \r\n");
        content["blocks"][2]["text"] = json::toStd(code);
        rig.add(QStringLiteral("a1"), json::dump(content));
        auto model = openReader(rig, QStringLiteral("a1"));
        QAbstractItemModelTester tester(model->blocks(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString shown = model->blocks()->index(2).data(BlockListModel::TextRole).toString();
        QCOMPARE(shown.size(), code.size());
        QString expected = code;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\u200B\n"));
        QCOMPARE(shown, expected);
        QCOMPARE(shown.count(QLatin1Char('\n')), code.count(QLatin1Char('\n')));
        QTextDocument document;
        document.setPlainText(shown);
        QCOMPARE(document.characterCount() - 1, code.size());
        QCOMPARE(document.blockCount(), int(code.count(QLatin1Char('\n'))) + 1);
        QCOMPARE(model->blocks()->index(2).data(BlockListModel::LanguageRole).toString(), QStringLiteral("python"));
    }

    void fontSizeStepsWithinTheRange()
    {
        ReaderRig rig;
        rig.addSample(QStringLiteral("a1"), 5);
        auto model = openReader(rig, QStringLiteral("a1"));
        QCOMPARE(model->fontSize(), 18.0);
        QCOMPARE(model->fontFamily(), QStringLiteral("Literata"));
        QCOMPARE(model->themeName(), QStringLiteral("light"));
        QSignalSpy appearance(model.get(), &ReaderModel::appearanceChanged);
        model->stepFontSize(1);
        QCOMPARE(rig.settings().fontSize(), 19.0);
        QCOMPARE(appearance.count(), 1);
        model->setFontSize(40);
        QCOMPARE(rig.settings().fontSize(), 28.0);
        model->stepFontSize(1);
        QCOMPARE(rig.settings().fontSize(), 28.0);
        model->setFontSize(14);
        model->stepFontSize(-1);
        QCOMPARE(rig.settings().fontSize(), 14.0);
        model->setTheme(QStringLiteral("sepia"));
        QCOMPARE(model->pageColor(), QColor(0xF4, 0xEC, 0xD8));
        QCOMPARE(model->textColor(), QColor(0x5B, 0x46, 0x36));
        QCOMPARE(model->codeColor(), QColor(0xEA, 0xDF, 0xC4));
    }
};

// Supplies main() with an application object, which the timers and queued calls of these tests
// need. The moc output is included after it because the class with Q_OBJECT is defined in this
// .cpp file.
QTEST_MAIN(TestReaderModel)
#include "tst_reader_model.moc"
