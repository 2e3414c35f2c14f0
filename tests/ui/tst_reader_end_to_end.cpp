// The reader in the main window against the real local server: a generated PDF is uploaded,
// converted and synced; the shell opens it; the user scrolls, asks for a translation (which this
// server cannot make) and leaves; the position reaches the server.

#include "app/library_root_model.h"
#include "app/messages.h"
#include "app/velmo_app.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "pdf_samples.h"
#include "profile_fixture.h"
#include "qml_harness.h"
#include "reader_model.h"
#include "server_fixture.h"
#include "velmo_theme.h"

#include <QTest>

using namespace velmo;
using velmo::test::QmlHarness;
using velmo::test::ServerFixture;

class TestReaderEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VelmoTheme::loadFonts(); }

    void readAndLeave()
    {
        // A server without a translator: the translate request must show its error.
        ServerFixture server([](server::ServerConfig &config) { config.translation.engine = server::TranslationEngineKind::none; });
        const auto account = server.signUp(QStringLiteral("reader@example.org"));
        const test::HttpResult uploaded = server.upload(account.access, test::makeArticlePdf({.pages = 4}));
        QCOMPARE(uploaded.status, 201);
        const QString id = QString::fromStdString(uploaded.json()["id"].get<std::string>());
        QCOMPARE(QString::fromStdString(server.waitForConversion(account.access, id)["status"].get<std::string>()),
            QStringLiteral("ready"));

        test::SettingsFixture fixture;
        auto store = std::make_shared<LocalStore>(fixture.dir.filePath(QStringLiteral("library")));
        VelmoApp app(*fixture.settings, store);
        QmlHarness harness;
        QObject *window = harness.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        velmo::waitFor(fixture.settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QQuickItem *shell = nullptr;
        QTRY_VERIFY((shell = QmlHarness::find(window, QStringLiteral("app-shell"))));
        auto *root = shell->property("root").value<LibraryRootModel *>();
        QVERIFY(root);
        QTRY_VERIFY(root->library());
        LibraryController *library = root->library();
        QTRY_VERIFY_WITH_TIMEOUT(library->byId(id) && library->byId(id)->downloadedConvertedAt, 30000);

        QVERIFY(QMetaObject::invokeMethod(shell, "openAt", Q_ARG(QVariant, id), Q_ARG(QVariant, -1)));
        QQuickItem *reader = nullptr;
        QTRY_VERIFY((reader = QmlHarness::find(window, QStringLiteral("reader"))));
        auto *model = reader->property("model").value<ReaderModel *>();
        QCOMPARE(model->phase(), ReaderModel::Phase::Ready);
        QTRY_VERIFY(reader->property("positioned").toBool());
        QObject *navigator = shell->property("navigator").value<QObject *>();
        QTRY_VERIFY(!navigator->property("busy").toBool());
        QVERIFY(model->blocks()->rowCount() > 5);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("reader-title"))->property("text").toString(),
            QStringLiteral("Reading in the Age of Machines"));

        // This server has no translator: the request answers an error, shown as a message.
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("translation-request")));
        QTRY_COMPARE(Messages::instance()->last(), QStringLiteral("Translation is not configured on the server"));

        QQuickWindow *quickWindow = QmlHarness::windowOf(window);
        QTRY_VERIFY(reader->hasActiveFocus());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(quickWindow, Qt::Key_PageDown);
        QTRY_VERIFY(model->currentBlock() > 0);
        const int block = model->currentBlock();
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("reader-back")));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("reader")));

        // Closing saved the position at once and ended the reading, which synced it.
        QVERIFY(library->byId(id)->progress);
        QCOMPARE(library->byId(id)->progress->blockIndex, block);
        QCOMPARE(library->byId(id)->currentState(), ReadingState::reading);
        const auto progressOnServer = [&] {
            const Json article = server.get(QStringLiteral("/articles/") + id, account.access).json();
            return article.contains("progress") && article["progress"].is_object()
                ? int(article["progress"]["block_index"].get<qint64>())
                : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(progressOnServer(), block, 20000);
        VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestReaderEndToEnd)
#include "tst_reader_end_to_end.moc"
