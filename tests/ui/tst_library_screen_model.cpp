// The library screen's view model over a real controller and an HTTP fake of the server: selection
// rules (toggle, Shift ranges, select all under a filter, back), what a click does, the batch
// operations (concurrent, selection cleared first, only the first error shown), the counts and
// their plural forms in both languages, importing, and saving PDF copies safely.

#include "app/messages.h"
#include "article_actions.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "library_screen_model.h"
#include "picker_options_model.h"
#include "profile_fixture.h"
#include "shelf_model.h"
#include "state/library_controller.h"
#include "test_support.h"
#include "uploads_model.h"

#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmo;
using velmo::test::FakeVelmo;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using namespace std::chrono_literals;

namespace {

struct Rig
{
    // `shape` changes article N's record (a1..a5) before the server hands it out.
    explicit Rig(const std::function<void(int, Json &)> &shape = {})
        : api(std::make_shared<ApiClient>(
            fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms}))
        , controller(api, store, [] { return qint64(777); })
        , model(*settings.settings)
    {
        for (int i = 1; i <= 5; ++i) {
            Json a = FakeVelmo::article(QStringLiteral("a%1").arg(i), i);
            a["title"] = json::toStd(QStringLiteral("Title %1").arg(i));
            if (shape)
                shape(i, a);
            fake.putArticle(a);
        }
        velmo::waitFor(controller.sync());
        QCoreApplication::processEvents();
        model.setControllers(&controller, nullptr);
    }

    QStringList selected() const { return model.shelf()->selection().values(); }

    QTemporaryDir dir;
    FakeVelmo fake;
    velmo::test::SettingsFixture settings;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    LibraryController controller;
    LibraryScreenModel model;
};

} // namespace

class TestLibraryScreenModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Shown order is newest first: a5 a4 a3 a2 a1.
    void selectionRules()
    {
        Rig rig;
        QSignalSpy selecting(&rig.model, &LibraryScreenModel::selectingChanged);
        rig.model.longPress("a4"); // starts a selection
        QCOMPARE(rig.selected(), QStringList{"a4"});
        rig.model.activate("a2", Qt::ShiftModifier); // a4 .. a2
        QCOMPARE(rig.selected(), (QStringList{"a4", "a3", "a2"}));
        rig.model.activate("a3"); // while selecting, a click toggles
        QCOMPARE(rig.selected(), (QStringList{"a4", "a2"}));
        rig.model.longPress("a5");
        QCOMPARE(rig.selected(), (QStringList{"a4", "a2", "a5"}));
        QCOMPARE(rig.model.selectionTitle(), QStringLiteral("3 selected"));
        QVERIFY(rig.model.back()); // back clears the selection and keeps the screen
        QVERIFY(!rig.model.selecting());
        QVERIFY(!rig.model.back()); // a second back goes on
        QCOMPARE(selecting.size(), 2);
        QCOMPARE(selecting.at(0).at(0).toBool(), true);
        QCOMPARE(selecting.at(1).at(0).toBool(), false);

        rig.model.activate("a1", Qt::ControlModifier); // Ctrl-click selects without opening
        QCOMPARE(rig.model.selectionTitle(), QStringLiteral("1 selected"));
        rig.settings.settings->setAppLocale(QStringLiteral("pt"));
        QCOMPARE(rig.model.selectionTitle(), QStringLiteral("1 selecionado"));
        rig.model.toggle("a2");
        QCOMPARE(rig.model.selectionTitle(), QStringLiteral("2 selecionados"));
    }

    // Select all takes what the filter shows and keeps earlier choices that the filter hides.
    void selectAllUnderAFilter()
    {
        Rig rig;
        rig.model.toggle("a1");
        rig.model.setQueryText("Title 3");
        QCOMPARE(rig.model.shelf()->count(), 1);
        QCOMPARE(rig.model.summaryCount(), QStringLiteral("01"));
        rig.model.selectAll();
        QCOMPARE(rig.selected(), (QStringList{"a1", "a3"}));
        rig.model.setQueryText("nothing like this");
        QVERIFY(rig.model.noMatches());
        QCOMPARE(rig.model.summaryCount(), QStringLiteral("00"));
    }

    void stateDots()
    {
        Rig rig;
        QCOMPARE(rig.model.summaryLabel(), QStringLiteral("All"));
        rig.model.tapStateDot("read");
        QCOMPARE(rig.model.queryState(), QStringLiteral("read"));
        QCOMPARE(rig.model.summaryLabel(), QStringLiteral("Read"));
        rig.model.tapStateDot("read"); // the current state's dot goes back to all
        QCOMPARE(rig.model.queryState(), QString());
        rig.model.tapStateDot("notStarted");
        QCOMPARE(rig.model.shelf()->count(), 5);
        rig.model.tapStateDot("");
        QCOMPARE(rig.model.queryState(), QString());
    }

    // The source picker counts each article under what its row shows as its source, and each of
    // its entries shows exactly the rows that name it.
    void sourcePickerCountsWhatRowsShow()
    {
        // a1, a2: a journal only (as conversion reads it from a PDF's header); a3: journal and
        // publisher; a4: a publisher only; a5: neither.
        Rig rig([](int i, Json &a) {
            if (i <= 2)
                a["journal"] = "Journal of Reading Studies";
            if (i == 3)
                a["journal"] = "Nature";
            if (i == 3 || i == 4)
                a["publisher"] = "Springer";
        });
        ShelfModel *shelf = rig.model.shelf();
        PickerOptionsModel *picker = rig.model.pickerOptions();
        rig.model.loadSourceOptions();
        QStringList entries;
        for (int row = 0; row < picker->count(); ++row) {
            const QModelIndex at = picker->index(row);
            entries.append(QStringLiteral("%1:%2:%3").arg(at.data(PickerOptionsModel::KindRole).toString(),
                at.data(PickerOptionsModel::LabelRole).toString(), at.data(PickerOptionsModel::CountRole).toString()));
        }
        QCOMPARE(entries,
            (QStringList{"heading:Publisher:0", "publisher:Springer:2", "heading:Journal:0",
                "journal:Journal of Reading Studies:2", "journal:Nature:1", "noJournal:No journal:1"}));

        for (int row = 0; row < picker->count(); ++row) {
            const QModelIndex at = picker->index(row);
            const QString kind = at.data(PickerOptionsModel::KindRole).toString();
            if (kind == QLatin1String("heading"))
                continue;
            const QString label = at.data(PickerOptionsModel::LabelRole).toString();
            rig.model.chooseSource(kind, at.data(PickerOptionsModel::ValueRole).toString());
            QCOMPARE(rig.model.sourceLabel(), label);
            QCOMPARE(shelf->count(), at.data(PickerOptionsModel::CountRole).toInt());
            for (int shown = 0; shown < shelf->count(); ++shown) {
                const QString source = shelf->data(shelf->index(shown), ShelfModel::SourceLabelRole).toString();
                QVERIFY2(source.split(QStringLiteral(" · ")).contains(label), qPrintable(source + " / " + label));
            }
        }
        rig.model.clearSource();
        QCOMPARE(shelf->count(), 5);
    }

    // A click opens what is downloaded, asks to convert again what failed, and ignores the rest.
    void clickFollowsTapFor()
    {
        Rig rig;
        QSignalSpy opened(&rig.model, &LibraryScreenModel::openRequested);
        QSignalSpy asked(&rig.model, &LibraryScreenModel::confirmReconvertRequested);
        rig.controller.byId("a1")->downloadedConvertedAt = 3;
        rig.controller.byId("a2")->meta.status = ArticleStatus::error;
        rig.model.activate("a1");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("a1"));
        rig.model.activate("a3"); // queued: nothing
        QCOMPARE(opened.size(), 1);
        rig.model.activate("a2");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("a2"));
        QCOMPARE(rig.fake.server.count("POST", "/articles/a2/reconvert"), 0); // only once answered yes
        rig.model.reconvertConfirmed("a2");
        QTRY_VERIFY(rig.fake.server.requests().size() > 0
            && std::any_of(rig.fake.server.requests().cbegin(), rig.fake.server.requests().cend(),
                [](const RecordedRequest &r) { return r.decodedPath() == "/articles/a2/reconvert"; }));
        QVERIFY(!rig.model.selecting());
    }

    // All deletions start at once after the selection is cleared; of several failures only the
    // first, in selection order, is shown, even when a later one answers first.
    void batchDeleteShowsTheFirstError()
    {
        Rig rig;
        rig.fake.hook = [](const RecordedRequest &r) -> std::optional<Reply> {
            if (r.method == "DELETE" && r.decodedPath() == "/articles/a2")
                return Reply::json(409, Json{{"detail", "invalid_locale"}}).withDelay(300ms);
            if (r.method == "DELETE" && r.decodedPath() == "/articles/a4")
                return Reply::json(500, Json{{"detail", "name_required"}});
            return std::nullopt;
        };
        QSignalSpy shown(Messages::instance(), &Messages::shown);
        for (const char *id : {"a2", "a4", "a5"})
            rig.model.toggle(id);
        QCOMPARE(rig.model.deleteSelectedTitle(), QStringLiteral("Delete 3 articles?"));
        auto running = rig.model.runOnSelected([&](QString id) { return rig.controller.deleteArticle(id); });
        QVERIFY(!rig.model.selecting()); // cleared before the first answer
        velmo::waitFor(std::move(running));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Invalid locale"));
        QVERIFY(!rig.controller.byId("a5"));
        QVERIFY(rig.controller.byId("a2"));
        QVERIFY(rig.controller.byId("a4"));
    }

    // An article that left the library is skipped by batch operations and by the delete count.
    void goneArticlesAreSkipped()
    {
        Rig rig;
        rig.model.toggle("a1");
        rig.model.toggle("a2");
        rig.fake.articles.remove("a2");
        velmo::waitFor(rig.controller.sync());
        QCoreApplication::processEvents();
        QCOMPARE(rig.model.selectedIds(), QStringList{"a1"});
        QCOMPARE(rig.model.deleteSelectedTitle(), QStringLiteral("Delete 1 article?"));
        rig.model.changeSelectedState("abandoned");
        QTRY_COMPARE(rig.controller.byId("a1")->currentState(), ReadingState::abandoned);
        QVERIFY(!rig.model.selecting());
    }

    void deleteTexts()
    {
        Rig rig;
        QSignalSpy asked(&rig.model, &LibraryScreenModel::confirmDeleteRequested);
        rig.model.actions()->confirmDelete("a3");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(1).toString(), QStringLiteral("Delete article?"));
        QCOMPARE(asked.at(0).at(2).toString(), QStringLiteral("\"Title 3\" will be deleted from all devices."));
        rig.settings.settings->setAppLocale(QStringLiteral("pt"));
        QCOMPARE(rig.model.deleteExplanation("a3"), QStringLiteral("\"Title 3\" será apagado de todos os aparelhos."));
        rig.model.toggle("a3");
        QCOMPARE(rig.model.deleteSelectedTitle(), QStringLiteral("Apagar 1 artigo?"));
        rig.model.toggle("a4");
        QCOMPARE(rig.model.deleteSelectedTitle(), QStringLiteral("Apagar 2 artigos?"));
    }

    // Reconvert asks first, for one article from its menu and for the selection, in both languages.
    void reconvertTexts()
    {
        Rig rig;
        QSignalSpy asked(&rig.model, &LibraryScreenModel::confirmReconvertRequested);
        rig.model.actions()->reconvert("a3");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(1).toString(), QStringLiteral("Reconvert article?"));
        QCOMPARE(asked.at(0).at(2).toString(), QStringLiteral("\"Title 3\" will be converted again from its PDF."));
        QCOMPARE(rig.fake.server.count("POST", "/articles/a3/reconvert"), 0);
        rig.model.toggle("a3");
        QCOMPARE(rig.model.reconvertSelectedTitle(), QStringLiteral("Reconvert 1 article?"));
        rig.settings.settings->setAppLocale(QStringLiteral("pt"));
        rig.model.actions()->reconvert("a3");
        QCOMPARE(asked.at(1).at(1).toString(), QStringLiteral("Reconverter artigo?"));
        QCOMPARE(asked.at(1).at(2).toString(), QStringLiteral("\"Title 3\" será convertido de novo a partir do PDF."));
        QCOMPARE(rig.model.reconvertSelectedTitle(), QStringLiteral("Reconverter 1 artigo?"));
        rig.model.toggle("a4");
        QCOMPARE(rig.model.reconvertSelectedTitle(), QStringLiteral("Reconverter 2 artigos?"));
    }

    // The bundle of the library edits records and adds to collections, each asking its screen.
    void actionsBundle()
    {
        Rig rig;
        ArticleActions *actions = rig.model.actions();
        QVERIFY(actions->hasSelect());
        QVERIFY(actions->hasEditRecord());
        QVERIFY(actions->hasAddToCollection());
        QSignalSpy adding(&rig.model, &LibraryScreenModel::addToCollectionRequested);
        actions->addToCollection("a2");
        QCOMPARE(adding.size(), 1);
        QCOMPARE(adding.at(0).at(0).toString(), QStringLiteral("a2"));
        QSignalSpy editing(&rig.model, &LibraryScreenModel::editRecordRequested);
        actions->editRecord("a1");
        QCOMPARE(editing.size(), 1);
        QCOMPARE(editing.at(0).at(0).toString(), QStringLiteral("a1"));
        actions->setReadingState("a1", "want");
        QTRY_COMPARE(rig.controller.byId("a1")->currentState(), ReadingState::want);
        actions->setReadingState("a1", "no such state");
        QCOMPARE(rig.controller.byId("a1")->currentState(), ReadingState::want);
        actions->select("a5");
        QCOMPARE(rig.selected(), QStringList{"a5"});
        QSignalSpy opening(&rig.model, &LibraryScreenModel::openRequested);
        actions->openArticle("missing"); // an id that is gone does nothing
        QCOMPARE(opening.size(), 0);
        actions->openArticle("a3");
        QCOMPARE(opening.size(), 1);
        QCOMPARE(opening.at(0).at(0).toString(), QStringLiteral("a3"));
    }

    void importReportsWhatCouldNotBeStaged()
    {
        Rig rig;
        const QString good = rig.dir.filePath("good.pdf");
        velmo::test::writeBytes(good, "%PDF-1.4 good");
        QSignalSpy shown(Messages::instance(), &Messages::shown);
        velmo::waitFor(rig.model.importPaths({good, rig.dir.filePath("missing.pdf")}));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Could not import: missing.pdf"));
        QTRY_COMPARE(rig.model.uploads()->count() + int(rig.fake.uploads), 1);
    }

    // Saving a copy: the not-on-this-device message without a dialog; with the PDF here, the dialog
    // is asked for in the start folder with the article's file name.
    void savingPdfCopies()
    {
        Rig rig;
        QSignalSpy shown(Messages::instance(), &Messages::shown);
        QSignalSpy dialog(&rig.model, &LibraryScreenModel::savePdfRequested);
        rig.model.actions()->savePdf("a1");
        QCOMPARE(dialog.size(), 0);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("The original PDF is not on this device."));

        QDir().mkpath(rig.store->articleDir("a1"));
        velmo::test::writeBytes(rig.store->pdfFile("a1"), "%PDF-1.4 a1");
        QVERIFY(QDir().mkpath(rig.dir.filePath("papers")));
        rig.settings.settings->setLastFolder(rig.dir.filePath("papers"));
        rig.model.actions()->savePdf("a1");
        QCOMPARE(dialog.size(), 1);
        QCOMPARE(dialog.at(0).at(0).toString(), QStringLiteral("a1"));
        QCOMPARE(dialog.at(0).at(1).toUrl(), QUrl::fromLocalFile(rig.dir.filePath("papers")));
        QCOMPARE(dialog.at(0).at(2).toUrl(), QUrl::fromLocalFile(rig.dir.filePath("papers/a1.pdf")));
    }

    // What the save dialog answered, and what became of it: the copy exactly at the chosen file
    // (".pdf" added only to a bare name), or the reason in the message and nothing made anywhere.
    // Qt Quick's own dialog answered a typed name as a bare path without "file:", which was
    // dropped without a word.
    void saveAnswers_data()
    {
        QTest::addColumn<QString>("answer"); // "file:" + path, a bare path, or another address
        QTest::addColumn<QString>("written"); // relative to the test's folder; "" for none
        QTest::addColumn<QString>("message"); // "%1" is the test's folder; "" for none

        QTest::newRow("a bare name") << "file:%1/out/copy" << "out/copy.pdf" << "";
        QTest::newRow("a .pdf name") << "file:%1/out/copy.pdf" << "out/copy.pdf" << "";
        QTest::newRow("another extension") << "file:%1/out/copy.bin" << "out/copy.bin" << "";
        QTest::newRow("a bare path, as Qt Quick's dialog answered") << "%1/out/mine" << "out/mine.pdf" << "";
        QTest::newRow("its folder is a file")
            << "file:%1/not-a-folder/copy.pdf" << ""
            << "Could not save the PDF: “%1/not-a-folder” is not a folder.";
        QTest::newRow("its folder does not exist")
            << "file:%1/gone/copy.pdf" << "" << "Could not save the PDF: The folder “%1/gone” does not exist.";
        QTest::newRow("a folder") << "file:%1/out" << "" << "Could not save the PDF: “%1/out” is a folder.";
        QTest::newRow("a web address")
            << "https://example.org/copy.pdf" << ""
            << "Could not save the PDF: “https://example.org/copy.pdf” is not a file on this computer.";
        QTest::newRow("cancelled") << "" << "" << "";
    }

    void saveAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QString, message);
        Rig rig;
        const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(3 << 20, 'x');
        QDir().mkpath(rig.store->articleDir("a1"));
        velmo::test::writeBytes(rig.store->pdfFile("a1"), pdf);
        const QString root = rig.dir.filePath("place");
        QVERIFY(QDir().mkpath(root + "/out"));
        velmo::test::writeBytes(root + "/not-a-folder", "x");
        const QString remembered = rig.dir.filePath("library");
        rig.settings.settings->setLastFolder(remembered);

        QSignalSpy shown(Messages::instance(), &Messages::shown);
        rig.model.savePdfAnswered("a1", QUrl(answer.contains("%1") ? answer.arg(root) : answer));
        QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(shown.at(0).at(0).toString(), message.arg(root));
        QStringList expected{"not-a-folder", "out"};
        if (!written.isEmpty()) {
            expected.append(written);
            QFile copy(root + u'/' + written);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), pdf);
            // The next dialogs start where this one was answered.
            QCOMPARE(rig.settings.settings->lastFolder(), QFileInfo(copy).absolutePath());
        } else {
            QCOMPARE(rig.settings.settings->lastFolder(), remembered);
        }
        QStringList found;
        QDirIterator files(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext())
            found.append(QDir(root).relativeFilePath(files.next()));
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    // The dialogs start in the folder last answered while it exists, else Documents, else home:
    // no Documents folder is needed (saving a copy once failed without one), and none is made.
    void dialogsStartWhereTheUserWasLast()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        Rig rig;
        QDir().mkpath(rig.store->articleDir("a1"));
        velmo::test::writeBytes(rig.store->pdfFile("a1"), "%PDF-1.4 a1");
        QSignalSpy saving(&rig.model, &LibraryScreenModel::savePdfRequested);
        QSignalSpy importing(&rig.model, &LibraryScreenModel::importRequested);
        const auto startsIn = [&](const QString &folder) {
            rig.model.askImport();
            rig.model.actions()->savePdf("a1");
            return importing.takeLast().at(0).toUrl() == QUrl::fromLocalFile(folder)
                && saving.last().at(1).toUrl() == QUrl::fromLocalFile(folder)
                && saving.takeLast().at(2).toUrl() == QUrl::fromLocalFile(folder + "/a1.pdf");
        };

        QVERIFY(startsIn(home.path()));
        QVERIFY(!QFile::exists(home.filePath("Documents")));
        QVERIFY(QDir(home.path()).mkpath("Documents"));
        QVERIFY(startsIn(home.filePath("Documents")));

        // A save remembers its folder; so does an import, by the folder of its files.
        QVERIFY(QDir(home.path()).mkpath("Papers/2024"));
        rig.model.savePdfAnswered("a1", QUrl::fromLocalFile(home.filePath("Papers/2024/a1.pdf")));
        QVERIFY(startsIn(home.filePath("Papers/2024")));
        QVERIFY(QDir(home.path()).mkpath("Inbox"));
        velmo::test::writeBytes(home.filePath("Inbox/new.pdf"), "%PDF-1.4 new");
        rig.model.importFiles({QUrl::fromLocalFile(home.filePath("Inbox/new.pdf"))});
        QVERIFY(startsIn(home.filePath("Inbox")));
        QTRY_COMPARE(rig.model.uploads()->count() + int(rig.fake.uploads), 1);

        // Gone since: back to Documents.
        QVERIFY(QDir(home.filePath("Inbox")).removeRecursively());
        QVERIFY(startsIn(home.filePath("Documents")));
    }

    // Saving the selection asks for one place at a time, in selection order; a cancelled dialog
    // goes on with the next.
    void saveSelectedOneAtATime()
    {
        Rig rig;
        for (const char *id : {"a2", "a3"}) {
            QDir().mkpath(rig.store->articleDir(id));
            velmo::test::writeBytes(rig.store->pdfFile(id), QByteArray("%PDF ") + id);
        }
        QSignalSpy dialog(&rig.model, &LibraryScreenModel::savePdfRequested);
        rig.model.toggle("a3");
        rig.model.toggle("a1"); // no PDF here: a message, then the next
        rig.model.toggle("a2");
        rig.model.saveSelected();
        QVERIFY(!rig.model.selecting());
        QCOMPARE(dialog.size(), 1);
        QCOMPARE(dialog.at(0).at(0).toString(), QStringLiteral("a3"));
        rig.model.savePdfAnswered("a3", QUrl());
        QCOMPARE(dialog.size(), 2);
        QCOMPARE(dialog.at(1).at(0).toString(), QStringLiteral("a2"));
        rig.model.savePdfAnswered("a2", QUrl());
        QCOMPARE(dialog.size(), 2);
    }
};

QTEST_MAIN(TestLibraryScreenModel)
#include "tst_library_screen_model.moc"
