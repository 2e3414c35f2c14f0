/*
 * Runs LocalStore mostly against temporary folders and checks what ends up on disk. Saves, loads,
 * wipes and staged uploads return tasks, and waitFor waits for one to end, so a test can change
 * things between the call and the wait. A save goes through a .tmp path next to the library file.
 * clear() removes the root and closes the store, after which saves write nothing until load()
 * opens it again.
 */
#include "data/local_store.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::readText;
using velmo::test::writeBytes;

namespace {

// The work "w" carries the name that tests look for afterwards, and the article count sets how big
// the file is. A count of 3 gives ids a0, a1 and a2.
LocalLibrary libraryWith(const QString &workName, int articles = 1)
{
    LocalLibrary library;
    for (int i = 0; i < articles; ++i) {
        Article a;
        a.id = QStringLiteral("a%1").arg(i);
        a.filename = QStringLiteral("f%1.pdf").arg(i);
        a.createdAt = i;
        library.addArticle(std::make_shared<LocalArticle>(a));
    }
    library.works.insert("w", Work{"w", workName, CitationStyle::abnt, 1, false});
    return library;
}

// Reads the file directly instead of through load(), which would reopen a closed store and move an
// unreadable file aside. A missing file and a missing work both give an empty string.
QString workNameOnDisk(const LocalStore &store)
{
    QFile file(store.libraryFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const LocalLibrary library = LocalLibrary::fromJson(json::parse(file.readAll()));
    return library.works.find("w") ? library.works.find("w")->name : QString();
}

// Runs `task` and records `label` in `order` when it completes.
QCoro::Task<> tracked(QCoro::Task<> task, QStringList &order, QString label)
{
    // An exception from the task leaves at this co_await, so no label is added. `order` is held by
    // reference and must outlive the returned task.
    co_await std::move(task);
    order << label;
}

} // namespace

class TestLocalStore : public QObject
{
    Q_OBJECT

private slots:
    void saveThenLoad()
    {
        QTemporaryDir dir;
        LocalStore store(dir.filePath("library"));
        QVERIFY(velmo::waitFor(store.load()).articles.isEmpty()); // no file yet: empty, nothing created
        QVERIFY(!QFileInfo::exists(store.root()));

        LocalLibrary library = libraryWith("Thesis", 3);
        // This set lives in memory only: the JSON comparison below still holds, although the
        // loaded set is empty.
        library.deletedIds.insert("gone");
        velmo::waitFor(store.save(library));
        QVERIFY(!QFileInfo::exists(store.libraryFile() + ".tmp"));
        const LocalLibrary back = velmo::waitFor(store.load());
        QCOMPARE_JSON(back.toJson(), library.toJson());
        QVERIFY(back.deletedIds.isEmpty()); // not persisted
    }

    void saveTakesTheLibraryAsItWasAtTheCall()
    {
        QTemporaryDir dir;
        LocalStore store(dir.filePath("library"));
        LocalLibrary library = libraryWith("before");
        // The library is changed while this task is pending. The save has to capture its data
        // during the call itself, including the articles behind shared pointers, or "after" could
        // reach the disk.
        auto pending = store.save(library);
        library.works.insert("w", Work{"w", "after", CitationStyle::abnt, 2, false});
        (*library.articles.find("a0"))->progressDirty = true;
        velmo::waitFor(std::move(pending));
        QCOMPARE(workNameOnDisk(store), QStringLiteral("before"));
        QVERIFY(!(*velmo::waitFor(store.load()).articles.find("a0"))->progressDirty);
    }

    void backToBackSavesCompleteInOrder()
    {
        QTemporaryDir dir;
        LocalStore store(dir.filePath("library"));
        QStringList order;
        // The first save has 2000 articles and the second has one, so if they ran side by side the
        // second could finish first. Waiting on the second first keeps the test's own waits from
        // imposing the order.
        auto first = tracked(store.save(libraryWith("first", 2000)), order, "first");
        auto second = tracked(store.save(libraryWith("second", 1)), order, "second");
        velmo::waitFor(std::move(second));
        velmo::waitFor(std::move(first));
        QCOMPARE(order, QStringList({"first", "second"}));
        QCOMPARE(workNameOnDisk(store), QStringLiteral("second"));
    }

    void clearClosesAtOnce()
    {
        QTemporaryDir dir;
        LocalStore store(dir.filePath("library"));
        velmo::waitFor(store.save(libraryWith("kept")));
        writeBytes(store.contentFile("a0"), "{}");

        // Queued before clear: the second step cannot have started yet, and neither writes afterwards.
        auto a = store.save(libraryWith("one", 500));
        auto b = store.save(libraryWith("two"));
        auto cleared = store.clear();
        // The store is closed by the call itself, before the returned task has been waited for.
        QVERIFY(store.closed());
        velmo::waitFor(std::move(a));
        velmo::waitFor(std::move(b));
        velmo::waitFor(std::move(cleared));
        QVERIFY(!QFileInfo::exists(store.root()));

        velmo::waitFor(store.save(libraryWith("after clear")));
        QVERIFY(!QFileInfo::exists(store.root())); // a closed store does not recreate its root

        QVERIFY(velmo::waitFor(store.load()).articles.isEmpty()); // load reopens
        QVERIFY(!store.closed());
        velmo::waitFor(store.save(libraryWith("reopened")));
        QCOMPARE(workNameOnDisk(store), QStringLiteral("reopened"));
    }

    // Some rows fail as text, while others, such as [1,2] or the numeric id, parse as JSON but do
    // not decode. load() treats both alike: it returns an empty library and moves the file to
    // .corrupt with its bytes unchanged.
    void unreadableFilesAreSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("invalid JSON") << QByteArray("{not json");
        QTest::newRow("truncated") << json::dump(libraryWith("x", 3).toJson()).chopped(10);
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("record of the wrong type") << QByteArray(R"({"articles":[{"meta":{"id":5}}]})");
        // The byte 0xFF never occurs in valid UTF-8. The escaped quote after it also ends the hex
        // escape.
        QTest::newRow("not UTF-8") << QByteArray("{\"works\":[{\"id\":\"\xff\",\"updated_at\":1}]}");
        QTest::newRow("empty file") << QByteArray();
    }
    void unreadableFilesAreSetAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        LocalStore store(dir.filePath("library"));
        writeBytes(store.libraryFile(), content);
        QVERIFY(velmo::waitFor(store.load()).articles.isEmpty());
        QVERIFY(!QFileInfo::exists(store.libraryFile()));
        QFile aside(store.libraryFile() + ".corrupt");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);

        // A second corrupt file replaces the first one set aside.
        writeBytes(store.libraryFile(), "second");
        QVERIFY(velmo::waitFor(store.load()).works.isEmpty());
        QCOMPARE(readText(store.libraryFile() + ".corrupt"), QStringLiteral("second"));
    }

    void directoryInPlaceOfTheFile()
    {
        QTemporaryDir dir;
        LocalStore store(dir.filePath("library"));
        // The inner folder makes this a non-empty directory. It is moved aside like an unreadable
        // file, which frees the path for the next save.
        QVERIFY(QDir().mkpath(store.libraryFile() + "/inner"));
        QVERIFY(velmo::waitFor(store.load()).articles.isEmpty());
        QVERIFY(QFileInfo(store.libraryFile() + ".corrupt").isDir());
        velmo::waitFor(store.save(libraryWith("fresh")));
        QCOMPARE(workNameOnDisk(store), QStringLiteral("fresh"));
    }

    void failedWriteFailsOnlyItsCaller()
    {
        QTemporaryDir dir;
        writeBytes(dir.filePath("blocker"), "a file where the root's parent should be");
        LocalStore blocked(dir.filePath("blocker/library"));
        QVERIFY_THROWS_EXCEPTION(StoreError, velmo::waitFor(blocked.save(libraryWith("x"))));

        // The same store keeps working once the obstacle is gone.
        LocalStore store(dir.filePath("library"));
        // A directory at the .tmp path stops the save from writing its file there. The error goes
        // to that caller, and once the directory is removed the next save succeeds.
        QVERIFY(QDir().mkpath(store.libraryFile() + ".tmp/in-the-way"));
        auto failing = store.save(libraryWith("fails"));
        QVERIFY_THROWS_EXCEPTION(StoreError, velmo::waitFor(std::move(failing)));
        QVERIFY(QDir(store.libraryFile() + ".tmp").removeRecursively());
        velmo::waitFor(store.save(libraryWith("works")));
        QCOMPARE(workNameOnDisk(store), QStringLiteral("works"));
    }

    void stageUpload()
    {
        QTemporaryDir dir;
        // The function passed in supplies the number at the start of the staged name, which makes
        // that part predictable. The number after the dash is not fixed, so the checks below only
        // bound it: digits up to 0xFFFFFFFF, which is 4294967295.
        LocalStore store(dir.filePath("library"), [] { return qint64(1700000000123); });
        writeBytes(dir.filePath("paper.pdf"), "%PDF-1.7 body");
        const PendingUpload upload = velmo::waitFor(store.stageUpload(dir.filePath("paper.pdf"), "My paper.pdf"));
        QCOMPARE(upload.filename, QStringLiteral("My paper.pdf"));
        QVERIFY(!upload.error);
        const QFileInfo info(upload.path);
        QVERIFY(info.isAbsolute());
        QCOMPARE(info.absolutePath(), QDir(store.uploadsDir()).absolutePath());
        const auto match = QRegularExpression("^1700000000123-(\\d+)\\.pdf$").match(info.fileName());
        QVERIFY2(match.hasMatch(), qPrintable(info.fileName()));
        QVERIFY(match.captured(1).toULongLong() <= 0xFFFFFFFFull);
        QCOMPARE(readText(upload.path), QStringLiteral("%PDF-1.7 body"));

        QVERIFY_THROWS_EXCEPTION(StoreError, velmo::waitFor(store.stageUpload(dir.filePath("vanished.pdf"), "v.pdf")));
        QCOMPARE(QDir(store.uploadsDir()).entryList(QDir::Files).size(), 1); // nothing left behind
    }

    // Signing out while a PDF is being staged, or after: the user's file never stays behind in the
    // wiped library, and the caller learns the file was not staged.
    void stagingRacesTheWipe()
    {
        QTemporaryDir dir;
        LocalStore store(dir.filePath("library"));
        writeBytes(dir.filePath("paper.pdf"), "%PDF-1.4 paper");
        // This creates the root. Without it, the check that the wipe removed the root would pass
        // even if clear() did nothing.
        velmo::waitFor(store.save(LocalLibrary()));
        // The copy starts only once the wipe is done, so it makes the folders again.
        QSemaphore wiped;
        // The hook waits for a release that this thread gives later, so it has to run on another
        // thread; on this one it would block for ever.
        store.setBeforeStagingCopy([&wiped] { wiped.acquire(); });
        QCoro::Task<PendingUpload> staging = store.stageUpload(dir.filePath("paper.pdf"), "paper.pdf");
        velmo::waitFor(store.clear());
        // The result is kept and checked after the release. A failing QVERIFY returns from the
        // test at once, which would destroy the semaphore while the copy still waits on it.
        const bool wipedFirst = !QFileInfo::exists(store.root());
        wiped.release();
        QVERIFY(wipedFirst);
        QVERIFY_THROWS_EXCEPTION(StoreError, velmo::waitFor(std::move(staging)));
        // On a closed store a new staging request throws, unlike save(), which ends quietly
        // without writing.
        QVERIFY_THROWS_EXCEPTION(StoreError, velmo::waitFor(store.stageUpload(dir.filePath("paper.pdf"), "p.pdf")));
        QVERIFY(!QFileInfo::exists(store.uploadsDir()));
        QVERIFY(!QFileInfo::exists(store.root()));
    }

    void articlePaths()
    {
        LocalStore store("/data/library");
        QCOMPARE(store.articleDir("abc"), QStringLiteral("/data/library/articles/abc"));
        QCOMPARE(store.partialArticleDir("abc"), QStringLiteral("/data/library/articles/abc.partial"));
        QCOMPARE(store.contentFile("abc"), QStringLiteral("/data/library/articles/abc/content.json"));
        QCOMPARE(store.pdfFile("abc"), QStringLiteral("/data/library/articles/abc/original.pdf"));
        QCOMPARE(store.coverFile("abc"), QStringLiteral("/data/library/articles/abc/cover.jpg"));
        QCOMPARE(store.translationFile("abc"), QStringLiteral("/data/library/articles/abc/translation.json"));
        QCOMPARE(store.assetFile("abc", "fig-1.png"), QStringLiteral("/data/library/articles/abc/assets/fig-1.png"));
        // Names from the server never leave their folder.
        QCOMPARE(store.articleDir(".."), QStringLiteral("/data/library/articles/%2E%2E"));
        // Slashes become %2F, which turns the name into a single path component, so its dots can
        // stay. In the article id above the dots themselves are encoded, since ".." alone would
        // mean the parent folder.
        QCOMPARE(store.assetFile("abc", "../../library.json"),
                 QStringLiteral("/data/library/articles/abc/assets/..%2F..%2Flibrary.json"));
    }

    void deleteArticleFiles()
    {
        QTemporaryDir dir;
        LocalStore store(dir.filePath("library"));
        writeBytes(store.assetFile("a", "img.png"), "png");
        writeBytes(store.contentFile("b"), "{}");
        velmo::waitFor(store.deleteArticleFiles("a"));
        // Deleting an article that has no files succeeds rather than throwing.
        velmo::waitFor(store.deleteArticleFiles("never-downloaded"));
        QVERIFY(!QFileInfo::exists(store.articleDir("a")));
        QVERIFY(QFileInfo::exists(store.contentFile("b")));
    }
};

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_local_store.moc"
