// The references area's view models on real controllers (a scripted Velmo server underneath): rows
// updated by identity, the works' counts in both languages, the selection across layouts and
// deletions, excerpt citations and their order, the record dialog's save and error, the new-work
// dialog's defaults; and the export with its failures against the in-process server.

#include "biblio_dialog_model.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "l10n/app_localizations.h"
#include "messages.h"
#include "new_work_model.h"
#include "pdf_samples.h"
#include "references_model.h"
#include "references_rig.h"
#include "row_list_model.h"
#include "server_fixture.h"
#include "test_support.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "work_view_model.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::cslOf;
using velmo::test::FakeVelmo;
using velmo::test::ReferencesRig;
using velmo::test::Reply;
using namespace std::chrono_literals;

namespace {

// Reads one role from the rows top to bottom, so a single comparison checks both the values and
// their order. Every value goes through toString(): booleans come back as "true" or "false", and a
// role that a row lacks comes back as an empty string.
QStringList column(const RowListModel &model, const QString &role)
{
    QStringList out;
    for (const QVariantHash &row : model.rows())
        out.append(row.value(role).toString());
    return out;
}

// Builds a row for the first test. "key" is what setRows matches rows by, and "value" is the part
// that may change while the row stays the same row.
QVariantHash row(const QString &key, const QString &value)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

} // namespace

// Qt Test runs the private slots in turn. Each test builds its own rig or server and its own
// models, so no library state passes between them. Messages::instance() is shared by the whole
// process, which is why last() is read right after the step that should have set it.
class TestReferencesModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Removes, moves, inserts and changes by key; never a reset.
    void rowsChangeByIdentity()
    {
        RowListModel model({"key", "value"});
        model.setRows({row("a", "1"), row("b", "2"), row("c", "3")});
        // The spies are attached after the first fill, so they count just what the later setRows
        // calls do.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // One call that needs each kind of change once. From a, b, c to c, a, d: "b" goes away,
        // "c" moves ahead of "a", "d" is inserted, and "a" stays but its value turns from "1" to
        // "1*". One signal of each kind shows that untouched rows are not reported as changed.
        model.setRows({row("c", "3"), row("a", "1*"), row("d", "4")});
        QCOMPARE(column(model, QStringLiteral("key")), (QStringList{"c", "a", "d"}));
        QCOMPARE(column(model, QStringLiteral("value")), (QStringList{"3", "1*", "4"}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(changed.size(), 1);
        // Roles are numbered from Qt::UserRole in the order given to the constructor, so UserRole
        // + 1 is "value". Row 1 is "a" after the move.
        QCOMPARE(model.data(model.index(1), Qt::UserRole + 1).toString(), QStringLiteral("1*"));

        // The same rows again change nothing.
        model.setRows(model.rows());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(moved.size(), 1);
        // Emptying the list must also go through row removal; the reset count below is still zero.
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(resets.size(), 0);
    }

    // Follows one works list through creation, counting, renaming and deletion. The model is never
    // refilled by hand: each expected change has to reach it through the annotations controller.
    void worksListSortedWithCounts()
    {
        ReferencesRig rig;
        ReferencesModel model(*rig.fixture.settings);
        model.setAnnotations(&rig.annotations);
        RowListModel &works = *model.works();
        // Attached while the list is still empty, so it covers every later change to this model,
        // including the switch of language further down.
        QSignalSpy resets(&works, &QAbstractItemModel::modelReset);
        QCOMPARE(works.rowCount(), 0);

        // Created in the opposite order to the expected one, so the list has to be sorted by name
        // and not by time of creation.
        const Work beta = rig.annotations.createWork(QStringLiteral("beta"), CitationStyle::apa);
        const Work alpha = rig.annotations.createWork(QStringLiteral("Alpha"), CitationStyle::ieee);
        QCOMPARE(column(works, QStringLiteral("name")), (QStringList{"Alpha", "beta"}));
        QCOMPARE(column(works, QStringLiteral("styleLabel")), (QStringList{"IEEE", "APA"}));
        QCOMPARE(column(works, QStringLiteral("subtitle")),
            (QStringList{"0 excerpts · 0 articles", "0 excerpts · 0 articles"}));

        // A count of one takes the singular in both halves of the subtitle: "1 excerpt · 1
        // article".
        rig.excerpt(QStringLiteral("a1"), 1, 0, beta.id, QStringLiteral("one"));
        QCOMPARE(works.value(beta.id, QStringLiteral("subtitle")).toString(), QStringLiteral("1 excerpt · 1 article"));
        rig.excerpt(QStringLiteral("a1"), 2, 0, beta.id, QStringLiteral("two"));
        // Three excerpts now come from two articles: "a1" holds two of them but counts once, which
        // gives "3 excerpts · 2 articles".
        rig.excerpt(QStringLiteral("a2"), 0, 3, beta.id, QStringLiteral("three"));
        QCOMPARE(
            works.value(beta.id, QStringLiteral("subtitle")).toString(), QStringLiteral("3 excerpts · 2 articles"));

        // The locale is set before the second model is built, so its subtitles are made in
        // Portuguese from the same works. Zero takes the plural there too: "0 trechos · 0
        // artigos".
        rig.fixture.settings->setAppLocale(QStringLiteral("pt"));
        ReferencesModel portuguese(*rig.fixture.settings);
        portuguese.setAnnotations(&rig.annotations);
        QCOMPARE(portuguese.works()->value(beta.id, QStringLiteral("subtitle")).toString(),
            QStringLiteral("3 trechos · 2 artigos"));
        QCOMPARE(portuguese.works()->value(alpha.id, QStringLiteral("subtitle")).toString(),
            QStringLiteral("0 trechos · 0 artigos"));

        // Renaming moves the row; deleting removes it: never a reset.
        rig.annotations.renameWork(alpha.id, QStringLiteral("gamma"));
        // "Alpha" stood first; as "gamma" it sorts after "beta", so the rename has to move its row
        // as well as change its text.
        QCOMPARE(column(works, QStringLiteral("name")), (QStringList{"beta", "gamma"}));
        rig.annotations.deleteWork(beta.id);
        QCOMPARE(column(works, QStringLiteral("name")), QStringList{"gamma"});
        QCOMPARE(resets.size(), 0);
    }

    // activate() returns true when the work was selected in place beside the list, and false when
    // the caller has to open it on a page of its own. The available width decides which one
    // applies.
    void selectionFollowsLayoutAndDeletion()
    {
        ReferencesRig rig;
        ReferencesModel model(*rig.fixture.settings);
        model.setAnnotations(&rig.annotations);
        const Work work = rig.annotations.createWork(QStringLiteral("Thesis"), CitationStyle::abnt);

        // 999 and 1000 are the two sides of the limit: the layout becomes wide at exactly 1000.
        model.setAvailableWidth(999);
        QVERIFY(!model.wide());
        QVERIFY(!model.activate(work.id)); // narrow: the view opens a page
        QVERIFY(model.selectedWorkId().isEmpty());

        model.setAvailableWidth(1000);
        QVERIFY(model.wide());
        QVERIFY(model.activate(work.id));
        QCOMPARE(model.selectedWorkId(), work.id);
        QCOMPARE(model.works()->value(work.id, QStringLiteral("selected")).toBool(), true);
        // Narrowing clears the "selected" flag in the rows but not the selection itself: after
        // widening again, selectedWorkId() still names this work.
        model.setAvailableWidth(700); // tiles show no selection in the narrow list
        QCOMPARE(model.works()->value(work.id, QStringLiteral("selected")).toBool(), false);
        model.setAvailableWidth(1400);

        // Starts counting after the first selection. The unknown id must be ignored without a
        // signal, so the single signal expected at the end belongs to the deletion, which clears
        // the selection.
        QSignalSpy selection(&model, &ReferencesModel::selectionChanged);
        model.select(QStringLiteral("unknown"));
        QCOMPARE(model.selectedWorkId(), work.id);
        rig.annotations.deleteWork(work.id);
        QVERIFY(model.selectedWorkId().isEmpty());
        QCOMPARE(selection.size(), 1);
    }

    // Citations from the article's record, or the saved one when the article is gone; reading
    // order across articles; the incomplete flag; style changes update rows in place.
    void excerptsWithCitations()
    {
        ReferencesRig rig;
        const Work work = rig.annotations.createWork(QStringLiteral("Thesis"), CitationStyle::abnt);
        // Saved in the order late, gone, early, from three different articles. Reading order
        // compares the block first and the next number second: (1, 9), then (5, 1), then (5, 2).
        // The expected rows are therefore early, gone, late, whichever article each belongs to.
        const Excerpt late = rig.excerpt(QStringLiteral("a1"), 5, 2, work.id, QStringLiteral("late"));
        const Excerpt gone
            = rig.excerpt(QStringLiteral("gone"), 5, 1, work.id, QStringLiteral("from a deleted article"));
        const Excerpt early = rig.excerpt(QStringLiteral("a2"), 1, 9, work.id, QStringLiteral("early"));
        // An excerpt whose article left the library keeps the record it saved.
        Excerpt saved = rig.library.library().excerpts.value(gone.id);
        // The saved record has a null title, so the row has to fall back to "Deleted article",
        // while its citation still comes from the saved authors and year: "Costa, 2019".
        saved.source = SharedJson(Json{{"title", nullptr}, {"csl", cslOf({"Costa"}, 2019)}});
        // Written straight into the library's map under the same id, replacing the first version.
        // This happens before the view model exists, so the model reads the record on its first
        // fill and needs no change signal.
        rig.library.library().excerpts.insert(gone.id, saved);

        WorkViewModel model(*rig.fixture.settings);
        model.setLibrary(&rig.library);
        model.setAnnotations(&rig.annotations);
        model.setWorkId(work.id);
        QVERIFY(model.live());
        QCOMPARE(model.name(), QStringLiteral("Thesis"));
        QCOMPARE(model.styleLabel(), QStringLiteral("ABNT"));
        const RowListModel &rows = *model.excerpts();
        QCOMPARE(column(rows, QStringLiteral("key")), (QStringList{early.id, gone.id, late.id}));
        QCOMPARE(
            column(rows, QStringLiteral("citation")), (QStringList{"Lima, s.d.", "Costa, 2019", "Silva; Souza, 2021"}));
        QCOMPARE(
            column(rows, QStringLiteral("title")), (QStringList{"Machines", "Deleted article", "Learning to read"}));
        // The flags are booleans turned into text by column(). Only the Lima record, cited without
        // a year as "s.d.", counts as incomplete; the deleted article's record has its author and
        // year and does not.
        QCOMPARE(column(rows, QStringLiteral("incomplete")), (QStringList{"true", "false", "false"}));
        QCOMPARE(column(rows, QStringLiteral("inLibrary")), (QStringList{"true", "false", "true"}));
        QCOMPARE(rows.value(late.id, QStringLiteral("startBlock")).toInt(), 5);

        // Attached after the rows were first filled, so the counts below belong to the style
        // change.
        QSignalSpy resets(model.excerpts(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.excerpts(), &QAbstractItemModel::dataChanged);
        // The style is given by index, and 1 is APA. It joins two authors with "&" where ABNT used
        // ";", so "Silva; Souza, 2021" becomes "Silva & Souza, 2021".
        model.setStyle(1);
        QCOMPARE(model.styleLabel(), QStringLiteral("APA"));
        QCOMPARE(rows.value(late.id, QStringLiteral("citation")).toString(), QStringLiteral("Silva & Souza, 2021"));
        QCOMPARE(changed.size(), 1); // only the two-author citation reads differently
        QCOMPARE(resets.size(), 0);

        // Comments are trimmed before they are kept, so one made only of spaces counts as no
        // comment and turns hasComment off again.
        model.setComment(late.id, QStringLiteral("  a note "));
        QCOMPARE(model.commentOf(late.id), QStringLiteral("a note"));
        QCOMPARE(rows.value(late.id, QStringLiteral("hasComment")).toBool(), true);
        model.setComment(late.id, QStringLiteral("   "));
        QCOMPARE(rows.value(late.id, QStringLiteral("hasComment")).toBool(), false);

        // A blank name is ignored and the old one stays; any other name is trimmed first.
        model.rename(QStringLiteral("   "));
        QCOMPARE(model.name(), QStringLiteral("Thesis"));
        model.rename(QStringLiteral(" Chapter 2 "));
        QCOMPARE(model.name(), QStringLiteral("Chapter 2"));

        model.deleteExcerpt(gone.id);
        QCOMPARE(column(rows, QStringLiteral("key")), (QStringList{early.id, late.id}));
        // The model keeps its work id after the work is gone. It reports this by live() turning
        // false and by an empty excerpt list.
        model.deleteWork();
        QVERIFY(!model.live());
        QCOMPARE(rows.rowCount(), 0);
    }

    // The export against the in-process server and its real tools. The work is made on this device
    // only, so the server can export it only when it arrived before the export was asked for.
    void exportRequestsAndFailures()
    {
        // Word through pandoc; the PDF's renderer is a program that always fails.
        test::ServerFixture server([](server::ServerConfig &c) { c.exportTools.weasyprint = QStringLiteral("false"); });
        const test::Account account = server.signUp(QStringLiteral("refs@example.org"));
        const QString articleId = json::toQString(
            server.upload(account.access, test::makeArticlePdf({.pages = 1})).json().at("id").get<std::string>());
        // The conversion has to finish before the library syncs, so that the sync below brings in
        // an article that is ready.
        server.waitForConversion(account.access, articleId);
        test::SettingsFixture fixture;
        fixture.settings->setAppLocale(QStringLiteral("en"));
        QTemporaryDir dir;
        LibraryController library(std::make_shared<ApiClient>(QUrl(server.baseUrl()), account.access),
            std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library"))));
        AnnotationsController annotations(library);
        velmo::waitFor(library.init());
        velmo::waitFor(library.sync());
        QVERIFY(library.byId(articleId));
        // The slash is deliberate: the work's name may hold it, but a file name cannot, and both
        // uses are checked below.
        const Work work = annotations.createWork(QStringLiteral("Thesis/draft"), CitationStyle::apa);
        annotations.saveExcerpt(Anchor{1, 0, 1, 4}, articleId, QStringLiteral("A quoted passage."), work.id,
            QStringLiteral("My own note."));
        WorkViewModel model(*fixture.settings);
        model.setLibrary(&library);
        model.setAnnotations(&annotations);
        model.setWorkId(work.id);
        QSignalSpy ready(&model, &WorkViewModel::exportReady);
        QTemporaryDir out;

        // Word with comments.
        QVERIFY(velmo::waitFor(model.runExport(QStringLiteral("docx"))));
        // A successful run does not end the export. It announces the document's name through
        // exportReady and keeps exporting() true until saveExport() or discardExport() settles it.
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("Thesis/draft.docx"));
        QVERIFY(model.exporting());
        // The suggested file keeps the name, without characters a file name cannot hold.
        const QUrl suggested = model.suggestedFile(QStringLiteral("Thesis/draft.docx"));
        QCOMPARE(QFileInfo(suggested.toLocalFile()).fileName(), QStringLiteral("Thesis-draft.docx"));
        const QString withComments = out.filePath(QStringLiteral("Thesis.docx"));
        QVERIFY(model.saveExport(QUrl::fromLocalFile(withComments)));
        QVERIFY(!model.exporting());
        QCOMPARE(Messages::instance()->last(), QStringLiteral("Saved “Thesis.docx”"));
        // The next save dialog starts where this one was answered.
        QCOMPARE(model.saveFolder(), QUrl::fromLocalFile(out.path()));
        QCOMPARE(model.suggestedFile(QStringLiteral("Thesis.pdf")), QUrl::fromLocalFile(out.filePath("Thesis.pdf")));
        QString text = test::documentText(withComments);
        // Inside the document the title keeps its slash; only the suggested file name replaces it
        // with "-".
        QVERIFY2(text.startsWith(QLatin1String("Thesis/draft")) && text.contains(QLatin1String("A quoted passage.")),
            qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Comment: My own note.")), qPrintable(text));

        // Without comments; a cancelled save writes nothing.
        model.setIncludeComments(false);
        QVERIFY(velmo::waitFor(model.runExport(QStringLiteral("docx"))));
        const QString withoutComments = out.filePath(QStringLiteral("Plain.docx"));
        QVERIFY(model.saveExport(QUrl::fromLocalFile(withoutComments)));
        text = test::documentText(withoutComments);
        QVERIFY2(text.contains(QLatin1String("A quoted passage.")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("My own note.")), qPrintable(text));
        QVERIFY(velmo::waitFor(model.runExport(QStringLiteral("docx"))));
        model.discardExport();
        QVERIFY(!model.exporting());
        // Three documents were exported but one was discarded, so the folder holds just
        // Thesis.docx and Plain.docx.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);

        // Notes as Markdown come from this computer's library: the quote, its comment and a link back.
        QVERIFY(velmo::waitFor(model.runExport(QStringLiteral("md"))));
        QCOMPARE(ready.last().at(0).toString(), QStringLiteral("Thesis/draft.md"));
        // Chosen without an extension; saveExport() adds the format's own, so the file to read is
        // Notes.md.
        const QString notes = out.filePath(QStringLiteral("Notes"));
        QVERIFY(model.saveExport(QUrl::fromLocalFile(notes)));
        QFile markdown(notes + QStringLiteral(".md"));
        QVERIFY(markdown.open(QIODevice::ReadOnly));
        const QString md = QString::fromUtf8(markdown.readAll());
        QVERIFY2(md.startsWith(QLatin1String("# Thesis/draft\n")) && md.contains(QLatin1String("> A quoted passage.\n"))
                     && md.contains(QLatin1String("My own note.")) && md.contains(QLatin1String("velmo://article/") + articleId),
            qPrintable(md));

        // A tool that fails: the server's answer has its sentence, and the buttons come back.
        QVERIFY(!velmo::waitFor(model.runExport(QStringLiteral("pdf"))));
        // A failed run ends the export by itself: there is no document to save or discard.
        QVERIFY(!model.exporting());
        QCOMPARE(ready.size(), 4); // three documents and the notes
        QCOMPARE(Messages::instance()->last(), QStringLiteral("Could not create the document. Try again."));
        // Lets any sync still running finish before the offline part begins.
        QTRY_VERIFY(!library.syncing());

        // No connection.
        QTemporaryDir offlineDir;
        // Port 1 on the loopback address normally has no listener, so the connection is refused at
        // once. The two-second timeouts keep the test short if it is not.
        auto offline = std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("t"),
            ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 2000ms});
        LibraryController offlineLibrary(
            offline, std::make_shared<LocalStore>(offlineDir.filePath(QStringLiteral("library"))));
        AnnotationsController offlineAnnotations(offlineLibrary);
        // The work is placed directly in the offline library under the same id, so the model has
        // something to export without ever having reached a server.
        offlineLibrary.library().works.insert(work.id, work);
        WorkViewModel unreachable(*fixture.settings);
        unreachable.setLibrary(&offlineLibrary);
        unreachable.setAnnotations(&offlineAnnotations);
        unreachable.setWorkId(work.id);
        QVERIFY(!velmo::waitFor(unreachable.runExport(QStringLiteral("docx"))));
        QVERIFY(!unreachable.exporting());
        QCOMPARE(Messages::instance()->last(), QStringLiteral("Needs a connection"));
        // The offline controllers are local to this test, so a running sync must end before they
        // are destroyed.
        QTRY_VERIFY(!offlineLibrary.syncing());
    }

    // The exported document goes exactly to the chosen file (the format's extension added to a
    // bare name, also one answered without "file:"); a place that cannot take it says why and
    // holds nothing.
    void exportSavesExactlyWhereChosen()
    {
        ReferencesRig rig;
        const Work work = rig.annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        rig.excerpt(QStringLiteral("a1"), 1, 0, work.id, QStringLiteral("quote"));
        // Answers requests under /works/ with fixed bytes, so the saved file can be compared byte
        // for byte. Returning nullopt leaves other requests to the fake server's usual answers.
        rig.fake.hook = [](const test::RecordedRequest &request) -> std::optional<Reply> {
            if (!request.decodedPath().startsWith(QLatin1String("/works/")))
                return std::nullopt;
            return Reply::bytes(200, "PK-document");
        };
        WorkViewModel model(*rig.fixture.settings);
        model.setLibrary(&rig.library);
        model.setAnnotations(&rig.annotations);
        model.setWorkId(work.id);
        QTemporaryDir out;
        // A plain file standing where the later path needs a folder, which makes the second save
        // fail.
        velmo::test::writeBytes(out.filePath(QStringLiteral("not-a-folder")), "x");

        QVERIFY(velmo::waitFor(model.runExport(QStringLiteral("docx"))));
        // A bare path in a QUrl, with neither "file:" nor an extension. It must still be taken as
        // a local file and become Chapter.docx.
        QVERIFY(model.saveExport(QUrl(out.filePath(QStringLiteral("Chapter")))));
        QCOMPARE(Messages::instance()->last(), QStringLiteral("Saved “Chapter.docx”"));
        QFile written(out.filePath(QStringLiteral("Chapter.docx")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("PK-document"));

        QVERIFY(velmo::waitFor(model.runExport(QStringLiteral("pdf"))));
        QVERIFY(!model.saveExport(QUrl::fromLocalFile(out.filePath(QStringLiteral("not-a-folder/Thesis.pdf")))));
        // A save that fails ends the export just as a successful one does, so exporting() is false
        // and a new attempt starts with runExport().
        QVERIFY(!model.exporting());
        QCOMPARE(Messages::instance()->last(),
            QStringLiteral("Could not save “Thesis.pdf”: “%1” is not a folder.")
                .arg(out.filePath(QStringLiteral("not-a-folder"))));
        // Hidden entries are listed too, so a temporary file left behind by the failed save would
        // show up here.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{QStringLiteral("Chapter.docx"), QStringLiteral("not-a-folder")}));
    }

    // Each row gives a language, a status, the server's detail and the sentence expected. A status
    // of -1 stands for a request that got no HTTP answer. The "401 pt" row has a meaningless
    // detail on purpose: the status alone must be enough for "Token inválido".
    void exportErrorSentences_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("message");
        QTest::newRow("offline") << "en" << -1 << "server_offline"
                                 << "Needs a connection";
        QTest::newRow("offline pt") << "pt" << -1 << "server_offline"
                                    << "Precisa de conexão";
        QTest::newRow("401") << "en" << 401 << "invalid_token"
                             << "Invalid token";
        QTest::newRow("401 pt") << "pt" << 401 << "whatever"
                                << "Token inválido";
        QTest::newRow("other account") << "en" << 404 << "work_not_found"
                                       << "Project not found";
        QTest::newRow("timeout pt") << "pt" << 504 << "export_timeout"
                                    << "A criação do documento demorou demais. Tente de novo.";
    }

    void exportErrorSentences()
    {
        QFETCH(QString, locale);
        QFETCH(int, status);
        QFETCH(QString, detail);
        QFETCH(QString, message);
        const AppLocalizationsEn en;
        const AppLocalizationsPt pt;
        // Turns the table's -1 into an empty optional, the form in which ApiException carries a
        // missing status.
        const ApiException error(status < 0 ? std::nullopt : std::optional(status), detail);
        // The cast gives both branches of the conditional a common type, the base class reference;
        // two sibling classes would not convert to each other.
        QCOMPARE(WorkViewModel::exportErrorMessage(
                     locale == QLatin1String("pt") ? static_cast<const AppLocalizations &>(pt) : en, error),
            message);
    }

    // Runs the same dialog through a refused save and then an accepted one, with the fake server's
    // hook swapped in between. The second attempt builds on the fields that the first one left in
    // place.
    void biblioDialogSavesOrShowsTheError()
    {
        ReferencesRig rig;
        BiblioDialogModel model(*rig.fixture.settings);
        model.setLibrary(&rig.library);
        model.setArticleId(QStringLiteral("a1"));
        // Authors are edited as text with one author per line; this record has family names only.
        QCOMPARE(model.fields().authors, QStringLiteral("Silva\nSouza"));
        QCOMPARE(model.fields().year, QStringLiteral("2021"));
        QCOMPARE(model.fields().title, QStringLiteral("Learning to read"));

        rig.fake.hook = [](const test::RecordedRequest &request) -> std::optional<Reply> {
            if (request.method == "PUT" && request.decodedPath().endsWith(QLatin1String("/csl")))
                return Reply::json(404, Json{{"detail", "article_not_found"}});
            return std::nullopt;
        };
        QSignalSpy saved(&model, &BiblioDialogModel::saved);
        model.setProperty("authors", QStringLiteral("Silva, Ana\nSouza, Bruno"));
        QVERIFY(!velmo::waitFor(model.runSave()));
        QCOMPARE(model.error(), QStringLiteral("Article not found"));
        QVERIFY(!model.saving());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(model.fields().authors, QStringLiteral("Silva, Ana\nSouza, Bruno")); // kept for a retry

        // Now the server accepts the record and sends back the CSL it received. What the library
        // holds afterwards is therefore exactly what the dialog sent.
        rig.fake.hook = [](const test::RecordedRequest &request) -> std::optional<Reply> {
            if (request.method != "PUT" || !request.decodedPath().endsWith(QLatin1String("/csl")))
                return std::nullopt;
            Json a = FakeVelmo::article(QStringLiteral("a1"), 10);
            a["title"] = "Learning to read";
            a["csl"] = request.json();
            return Reply::json(200, a);
        };
        model.setProperty("year", QStringLiteral("2022"));
        model.setProperty("replace", true);
        QVERIFY(velmo::waitFor(model.runSave()));
        QCOMPARE(saved.size(), 1);
        QVERIFY(model.error().isEmpty());
        const Json csl = rig.library.byId(QStringLiteral("a1"))->meta.csl.get();
        // Each line is split at its comma into family and given name: "Silva, Ana" becomes family
        // "Silva" and given "Ana". The year text "2022" is sent as a number inside date-parts, and
        // the replace choice travels in the same object as "_replace".
        QCOMPARE(QString::fromUtf8(json::dump(csl["author"])),
            QStringLiteral(R"([{"family":"Silva","given":"Ana"},{"family":"Souza","given":"Bruno"}])"));
        QCOMPARE(QString::fromUtf8(json::dump(csl["issued"])), QStringLiteral(R"({"date-parts":[[2022]]})"));
        QCOMPARE(QString::fromUtf8(json::dump(csl["_replace"])), QStringLiteral("true"));
    }

    void newWorkNeedsANameAndStartsInTheLanguagesStyle()
    {
        ReferencesRig rig;
        NewWorkModel english(*rig.fixture.settings);
        // The preset style depends on the app's language: index 1, APA, in English and index 0 in
        // Portuguese. The second model is built after the locale changes, so it starts from the
        // new language.
        QCOMPARE(english.property("styleIndex").toInt(), 1);
        rig.fixture.settings->setAppLocale(QStringLiteral("pt"));
        NewWorkModel portuguese(*rig.fixture.settings);
        QCOMPARE(portuguese.property("styleIndex").toInt(), 0);

        portuguese.setProperty("annotations", QVariant::fromValue(&rig.annotations));
        // A name of spaces only is refused: create() returns an empty id and no work is added.
        portuguese.setProperty("name", QStringLiteral("   "));
        QVERIFY(portuguese.create().isEmpty());
        QVERIFY(rig.annotations.works().isEmpty());
        portuguese.setProperty("name", QStringLiteral("  Tese "));
        // An explicit choice replaces the language's preset; index 2 is stored as IEEE. The name
        // is trimmed to "Tese" on the way.
        portuguese.setProperty("styleIndex", 2);
        const QString id = portuguese.create();
        QCOMPARE(rig.annotations.work(id)->name, QStringLiteral("Tese"));
        QCOMPARE(rig.annotations.work(id)->style, CitationStyle::ieee);
    }
};

// Supplies main() with an application object, which the event loop behind the waits and requests
// needs. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestReferencesModels)
#include "tst_references_models.moc"
