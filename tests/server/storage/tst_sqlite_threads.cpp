// The store used from several threads at once: each has its own connection to the one database, and
// writers queue for the lock instead of failing.

#include "storage/sqlite_store.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace velmo;
using namespace velmo::server;

class TestSqliteThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Four threads each store 150 notes for one user, and the totals must come to exactly 600
    // changes.
    void threadsWriteAndReadAtOnce()
    {
        QTemporaryDir dir;
        SqliteStore store(dir.filePath(QStringLiteral("velmo.sqlite")));
        UserRecord user;
        user.id = QStringLiteral("u1");
        user.email = QStringLiteral("ana@example.org");
        user.name = QStringLiteral("Ana");
        user.storageQuotaBytes = 1 << 30;
        QVERIFY(store.createUser(user));

        constexpr int threads = 4;
        constexpr int writes = 150;
        std::atomic<int> failures = 0;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value because the loop variable changes while the
            // threads run.
            workers.emplace_back([&store, &failures, t] {
                // An exception leaving a std::thread would terminate the whole test program; here
                // it counts as one failure and ends that thread's remaining writes.
                try {
                    for (int i = 0; i < writes; ++i) {
                        const Json record{{"updated_at", 1000 + i}, {"text", "note"}};
                        // Ids run from t0-0 to t3-149, so no two threads write the same note.
                        store.putAnnotation(QStringLiteral("u1"), QStringLiteral("note"),
                                            QStringLiteral("t%1-%2").arg(t).arg(i), record);
                        // The thread has just stored a note itself, so the user's usage must
                        // already be above zero.
                        if (store.storageUsed(QStringLiteral("u1")) <= 0)
                            ++failures;
                    }
                } catch (const std::exception &e) {
                    qWarning("%s", e.what());
                    ++failures;
                }
            });
        }
        for (std::thread &w : workers)
            w.join();
        QCOMPARE(failures.load(), 0);
        // One connection for each worker plus that of the main thread, which created the user: 5.
        QCOMPARE(store.connections(), threads + 1);

        // Every write is one change with a revision of its own.
        const AnnotationChanges changes = store.annotationsSince(QStringLiteral("u1"), 0, threads * writes + 1);
        QCOMPARE(changes.items.size(), threads * writes);
        QCOMPARE(changes.rev, qint64(threads * writes));
        std::set<std::string> ids;
        for (const Json &item : changes.items)
            ids.insert(item["id"].get<std::string>());
        // The set drops repeated ids, so 600 entries mean that no note was listed twice.
        QCOMPARE(int(ids.size()), threads * writes);
    }
};

QTEST_GUILESS_MAIN(TestSqliteThreads)
#include "tst_sqlite_threads.moc"
