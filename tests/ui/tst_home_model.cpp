// Home's sections under QAbstractItemModelTester: they follow the library's change sets (an article
// added, read, marked, deleted; highlights and excerpts made and removed) by row inserts, moves,
// removes and changes, never a reset; a library with nothing in it asks for the welcome.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "home_model.h"
#include "qml_harness.h"
#include "velmo_theme.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

// Two tests run a real LibraryController and AnnotationsController on a local store: one follows
// the rows of Home's four sections, the other drives the page that shows them. In the first, a
// change goes into a controller, settle() lets the event loop publish it, and the keys of the
// sections are compared in order. The second fills the library before the page gets its
// controllers, then clicks and types and reads the openAt signals. Both share the store and the
// clock m_now, which is moved on by hand so that ordering by time does not depend on the speed of
// the run.
QStringList keys(const RowListModel &model)
{
    QStringList out;
    // The keys are taken in row order, so comparing the list checks the order of a section as well
    // as its content.
    for (const QVariantHash &row : model.rows())
        out.append(row.value(QStringLiteral("key")).toString());
    return out;
}

} // namespace

class TestHomeModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The address is on this machine and the timeouts are 300 ms, so a request that gets no answer
    // ends soon.
    std::shared_ptr<ApiClient> m_api = std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")),
        QStringLiteral("tok"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{300ms, 300ms});
    // Members are initialised in the order of their declaration, so m_dir has to stay above this
    // line, which uses its path. The folder is also removed last, after the store is released.
    std::shared_ptr<LocalStore> m_store = std::make_shared<LocalStore>(m_dir.path() + QStringLiteral("/library"));
    // The time the controllers are given. A change made after raising it is later than the ones
    // before; without that, two changes could carry the same time and "newest first" would not fix
    // their order.
    qint64 m_now = 1000;

    // Each change publishes its change set at the end of the turn.
    static void settle() { QCoreApplication::processEvents(); }

private Q_SLOTS:
    void sectionsFollowTheLibrary()
    {
        // The lambda captures this and not the value, so each call sees the current m_now.
        LibraryController library(m_api, m_store, [this] { return m_now; });
        AnnotationsController annotations(library);
        velmo::waitFor(library.init());
        HomeModel home;
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        std::vector<std::unique_ptr<QSignalSpy>> resets;
        for (RowListModel *section : {home.continueReading(), home.recentlyAdded(), home.wantToRead(), home.recentNotes()}) {
            // The tester checks the model's signals and rows at each change and reports a broken
            // rule as a test failure. It is attached before setControllers, so it also sees the
            // first filling.
            testers.push_back(std::make_unique<QAbstractItemModelTester>(section, QAbstractItemModelTester::FailureReportingMode::QtTest));
            resets.push_back(std::make_unique<QSignalSpy>(section, &QAbstractItemModel::modelAboutToBeReset));
        }
        home.setControllers(&library, &annotations);
        QVERIFY(home.welcome());

        // Puts a ready article straight into the library, then publishes and delivers the change,
        // so the sections are up to date when add returns.
        const auto add = [&](const QString &id, qint64 createdAt) {
            Article a;
            a.id = id;
            a.filename = id + QStringLiteral(".pdf");
            a.title = QStringLiteral("Title ") + id;
            a.status = ArticleStatus::ready;
            a.createdAt = createdAt;
            library.library().addArticle(std::make_shared<LocalArticle>(a));
            library.notifyListeners();
            settle();
        };
        // Made after setControllers, so it counts only what the articles cause: one signal, as
        // welcome goes from true to false.
        QSignalSpy welcome(&home, &HomeModel::welcomeChanged);
        add(QStringLiteral("a1"), 1);
        QVERIFY(!home.welcome());
        QCOMPARE(welcome.size(), 1);
        add(QStringLiteral("a2"), 2);
        add(QStringLiteral("a3"), 3);
        QCOMPARE(keys(*home.recentlyAdded()), (QStringList{"a3", "a2", "a1"}));
        QVERIFY(keys(*home.continueReading()).isEmpty());

        // Reading two, the older one later: most recently read first, with its progress.
        const auto read = [&](const QString &id, double percent) {
            m_now += 1000;
            // The time in the progress is the one just raised by 1000, so each call makes its
            // article the most recently read.
            velmo::waitFor(library.saveProgress(id, Progress{4, 0, percent, m_now}));
            velmo::waitFor(library.setReadingState(id, ReadingState::reading));
            settle();
        };
        read(QStringLiteral("a3"), 0.25);
        read(QStringLiteral("a1"), 0.5);
        // a3 was read at 2000 and a1 at 3000, so a1 comes first although it was added earlier.
        QCOMPARE(keys(*home.continueReading()), (QStringList{"a1", "a3"}));
        // The progress is a fraction: 0.5 is shown as "50%".
        QCOMPARE(home.continueReading()->value(QStringLiteral("a1"), QStringLiteral("percentLabel")).toString(),
            QStringLiteral("50%"));
        QSignalSpy moved(home.continueReading(), &QAbstractItemModel::rowsMoved);
        read(QStringLiteral("a3"), 0.3);
        QCOMPARE(keys(*home.continueReading()), (QStringList{"a3", "a1"}));
        // a3 goes from row 1 to row 0 as a single move. Removing and inserting the row would give
        // the same keys but leave this count at 0.
        QCOMPARE(moved.size(), 1);

        velmo::waitFor(library.setReadingState(QStringLiteral("a2"), ReadingState::want));
        settle();
        QCOMPARE(keys(*home.wantToRead()), QStringList{"a2"});

        // Highlights and excerpts, newest first; a removed one leaves.
        m_now += 1000;
        const Highlight h = annotations.addHighlight(QStringLiteral("a1"), Anchor{2, 0, 2, 6}, QStringLiteral("marked words"));
        const Work work = annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        // The highlight was made at 5000 and the excerpt comes at 6000, so the excerpt has to be
        // listed first.
        m_now += 1000;
        const Excerpt e = annotations.saveExcerpt(Anchor{5, 1, 5, 9}, QStringLiteral("a3"), QStringLiteral("saved words"),
            work.id, QStringLiteral("for chapter one"));
        settle();
        QCOMPARE(keys(*home.recentNotes()),
            (QStringList{annotationKey(AnnotationKinds::excerpt, e.id), annotationKey(AnnotationKinds::highlight, h.id)}));
        const QString excerptKey = annotationKey(AnnotationKinds::excerpt, e.id);
        // The block is the first number of the excerpt's anchor, 5.
        QCOMPARE(home.recentNotes()->value(excerptKey, QStringLiteral("block")).toInt(), 5);
        QCOMPARE(home.recentNotes()->value(excerptKey, QStringLiteral("articleTitle")).toString(), QStringLiteral("Title a3"));
        QCOMPARE(home.recentNotes()->value(excerptKey, QStringLiteral("comment")).toString(), QStringLiteral("for chapter one"));
        annotations.removeHighlight(h.id);
        settle();
        QCOMPARE(keys(*home.recentNotes()), QStringList{excerptKey});

        // A deleted article leaves every section, with its excerpt.
        library.library().removeArticle(QStringLiteral("a3"));
        library.notifyListeners();
        settle();
        QCOMPARE(keys(*home.recentlyAdded()), (QStringList{"a2", "a1"}));
        QCOMPARE(keys(*home.continueReading()), QStringList{"a1"});
        // The highlight was removed before, so the excerpt from a3 was the last note, and it goes
        // with its article.
        QVERIFY(keys(*home.recentNotes()).isEmpty());
        // Checked at the end, so that it covers all the steps above in all four sections.
        for (const auto &spy : resets)
            QCOMPARE(spy->size(), 0);
        // Waits for the syncing to end while the controllers still exist: both go out of scope
        // right after this line.
        QTRY_VERIFY_WITH_TIMEOUT(!library.syncing(), 5000);
    }

    // The page with a reading article and an excerpt: Resume opens where the user left it (a click),
    // the excerpt opens at its block (Tab to it, then Enter).
    void pageOpensTheReader()
    {
        LibraryController library(m_api, m_store, [this] { return m_now; });
        AnnotationsController annotations(library);
        velmo::waitFor(library.init());
        Article a;
        a.id = QStringLiteral("r1");
        a.filename = QStringLiteral("r1.pdf");
        a.title = QStringLiteral("Reading one");
        a.status = ArticleStatus::ready;
        library.library().addArticle(std::make_shared<LocalArticle>(a));
        velmo::waitFor(library.saveProgress(a.id, Progress{2, 0, 0.3, ++m_now}));
        velmo::waitFor(library.setReadingState(a.id, ReadingState::reading));
        const Work work = annotations.createWork(QStringLiteral("Thesis"), CitationStyle::apa);
        const Excerpt e = annotations.saveExcerpt(Anchor{6, 0, 6, 4}, a.id, QStringLiteral("kept"), work.id);
        settle();

        VelmoTheme::loadFonts();
        test::QmlHarness harness;
        QObject *window = harness.loadSource("import QtQuick\nimport Velmo\n"
                                             "Window { width: 1100; height: 900; visible: true\n"
                                             "  HomePage { anchors.fill: parent }\n}\n");
        QVERIFY(window);
        QQuickWindow *quickWindow = test::QmlHarness::windowOf(window);
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        QQuickItem *page = test::QmlHarness::find(window, QStringLiteral("home-screen"));
        // The article, its progress and the excerpt are already there, so the sections are filled
        // from existing data and not by following changes.
        page->property("model").value<HomeModel *>()->setControllers(&library, &annotations);
        // The page is held as a QQuickItem, which has no openAt member, so the signal is named by
        // its text.
        QSignalSpy opened(page, SIGNAL(openAt(QString, int)));

        QQuickItem *resume = nullptr;
        QTRY_VERIFY((resume = test::QmlHarness::find(window, QStringLiteral("resume-r1"))) && resume->isVisible());
        test::QmlHarness::click(resume);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("r1"));
        // Resume names no block and sends -1, unlike the excerpt below, which sends its own.
        QCOMPARE(opened.at(0).at(1).toInt(), -1);

        const QString noteKey = QStringLiteral("note-") + annotationKey(AnnotationKinds::excerpt, e.id);
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = test::QmlHarness::find(window, noteKey)) && note->isVisible());
        // The test does not fix how many items take the focus before the excerpt: it presses Tab
        // until the excerpt has it, at most twelve times, and the check after the loop fails if it
        // was not reached.
        for (int i = 0; i < 12 && !note->hasActiveFocus(); ++i) {
            QTest::keyClick(quickWindow, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        QVERIFY2(note->hasActiveFocus(), "Tab reaches the excerpt");
        QTest::keyClick(quickWindow, Qt::Key_Return);
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("r1"));
        // The excerpt's anchor starts at block 6, and that number has to arrive with the signal.
        QCOMPARE(opened.at(1).at(1).toInt(), 6);
        VERIFY_NO_QML_WARNINGS(harness);
        // The window goes first, so the page and its model are destroyed while the controllers
        // they were given still exist.
        delete window;
        QTRY_VERIFY_WITH_TIMEOUT(!library.syncing(), 5000);
    }
};

// Creates the application object whose event loop settle and the QTRY macros rely on.
QTEST_MAIN(TestHomeModel)
#include "tst_home_model.moc"
