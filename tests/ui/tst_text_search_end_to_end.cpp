// The search of all text in the main window against the real local server: two articles are
// converted and synced; Ctrl+Shift+F and a phrase typed into the shelf's search box find only the
// second, by a passage of its body; a click on that passage opens the reader at its block.

#include "app/library_root_model.h"
#include "app/velmo_app.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "pdf_samples.h"
#include "profile_fixture.h"
#include "qml_harness.h"
#include "reader_model.h"
#include "server_fixture.h"
#include "state/library_controller.h"
#include "velmo_theme.h"

#include <QTest>

using namespace velmo;
using velmo::test::QmlHarness;
using velmo::test::ServerFixture;

// One long scenario in which each step feeds the next: the ids from the uploads name the rows to
// look for, and the block read from the clicked passage is the value the reader must reach.
class TestTextSearchEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VelmoTheme::loadFonts(); }

    void aPhraseOfTheBodyOpensTheReaderThere()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("searcher@example.org"));
        // Returns the article's id only after waiting for its conversion, so both articles are
        // converted before the app has a session.
        const auto upload = [&](const test::SamplePdf &sample) {
            const test::HttpResult uploaded = server.upload(account.access, test::makeArticlePdf(sample));
            const QString id = QString::fromStdString(uploaded.json()["id"].get<std::string>());
            server.waitForConversion(account.access, id);
            return id;
        };
        // Both mention salt and carbon; only the second has the phrase.
        const QString first = upload({.pages = 2,
            .figure = false,
            .title = QStringLiteral("Grassland soils"),
            .paragraphs = {QStringLiteral("Carbon in grassland soils depends on grazing and on salt in dry years."),
                QStringLiteral("Roots and fungi move carbon below the surface where it stays.")}});
        const QString second = upload({.pages = 2,
            .figure = false,
            .title = QStringLiteral("Coastal wetlands"),
            .paragraphs = {QStringLiteral("Tides flood the salt marsh twice a day and bring fine sediment."),
                QStringLiteral("The marsh buries blue carbon in its sediment for many centuries.")}});

        // Declaration order matters: locals are destroyed in reverse, so the QML goes before the
        // app, and the app before the settings it was built on.
        test::SettingsFixture fixture;
        auto store = std::make_shared<LocalStore>(fixture.dir.filePath(QStringLiteral("library")));
        VelmoApp app(*fixture.settings, store);
        QmlHarness harness;
        QObject *window = harness.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QQuickWindow *quickWindow = QmlHarness::windowOf(window);
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        velmo::waitFor(fixture.settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QQuickItem *shell = nullptr;
        // The macro evaluates its expression again on each try, so the assignment inside it keeps
        // the latest lookup and `shell` is set once the wait succeeds.
        QTRY_VERIFY((shell = QmlHarness::find(window, QStringLiteral("app-shell"))));
        auto *root = shell->property("root").value<LibraryRootModel *>();
        QTRY_VERIFY(root && root->library());
        LibraryController *library = root->library();
        // An article the library does not know yet gives null, so the first operand guards the
        // second; the result stays false until a download has been recorded.
        const auto downloaded = [&](const QString &id) { return library->byId(id) && library->byId(id)->downloadedConvertedAt; };
        QTRY_VERIFY_WITH_TIMEOUT(downloaded(first) && downloaded(second), 30000);

        // From another destination: Ctrl+Shift+F brings the library with the box on all text.
        QTest::keyClick(quickWindow, Qt::Key_5, Qt::ControlModifier);
        // The library must be gone first, otherwise finding it below would not prove that the
        // shortcut brought it back.
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("library-screen")));
        QTest::keyClick(quickWindow, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QQuickItem *field = nullptr;
        // `field` first holds the results view and then the search box inside it; if the view is
        // missing, && stops before the second lookup, and the next try starts from the window
        // again.
        QTRY_VERIFY((field = QmlHarness::find(window, QStringLiteral("text-results")))
            && (field = QmlHarness::find(field, QStringLiteral("search"))) && field->hasActiveFocus());
        // Keys go to the window and land in whichever item has the focus, which is why the focus
        // was awaited above.
        for (const QChar c : QStringLiteral("\"blue carbon\""))
            QTest::keyClick(quickWindow, c.toLatin1());
        QCOMPARE(field->property("text").toString(), QStringLiteral("\"blue carbon\""));

        QQuickItem *passage = nullptr;
        // The name is built from the article's id and the passage's position, here 0 for the
        // first. Waiting for it also gives meaning to the next check: the first article is absent
        // from an answer that has arrived.
        QTRY_VERIFY_WITH_TIMEOUT((passage = QmlHarness::find(window, QStringLiteral("snippet-") + second + QStringLiteral("-0"))), 10000);
        QVERIFY(!QmlHarness::find(window, QStringLiteral("text-result-") + first));
        QCOMPARE(QmlHarness::find(window, QStringLiteral("text-results-count"))->property("text").toString(),
            QStringLiteral("1 article"));
        const QVariantMap snippet = passage->property("modelData").toMap();
        // One pair of tags around both words shows a phrase match; words marked one by one would
        // fail here.
        QVERIFY2(snippet.value("text").toString().contains(QStringLiteral("<b>blue carbon</b>")),
            qPrintable(snippet.value("text").toString()));
        // toInt() gives 0 for a missing entry, so the check below rejects that too.
        const int block = snippet.value("block").toInt();
        QVERIFY(block > 0);

        // An item can be found before layout gives it a height, and the click needs a real area to
        // hit.
        QTRY_VERIFY(passage->isVisible() && passage->height() > 0);
        QmlHarness::click(passage);
        QQuickItem *reader = nullptr;
        QTRY_VERIFY((reader = QmlHarness::find(window, QStringLiteral("reader"))));
        auto *model = reader->property("model").value<ReaderModel *>();
        QCOMPARE(model->articleId(), second);
        // The start block is what the reader was asked to open; the current block is where it
        // stands, so that one is awaited after positioning.
        QCOMPARE(model->startBlock(), block);
        QTRY_VERIFY(reader->property("positioned").toBool());
        QTRY_COMPARE(model->currentBlock(), block);
        // The searched words are found in the reader, the match at the passage current.
        QObject *find = model->property("find").value<QObject *>();
        QVERIFY(find);
        QTRY_VERIFY(find->property("active").toBool());
        // The quotes typed in the box are not part of the reader's query.
        QCOMPARE(find->property("query").toString(), QStringLiteral("blue carbon"));
        QTRY_COMPARE(find->property("currentBlock").toInt(), block);
        VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestTextSearchEndToEnd)
#include "tst_text_search_end_to_end.moc"
