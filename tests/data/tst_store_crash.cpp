#include "data/local_store.h"
#include "sample_library.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

class TestStoreCrash : public QObject
{
    Q_OBJECT

private slots:
    // Kills a writer at random points of repeated saves: the library file always parses and equals
    // one of the libraries saved, never a mixture, and never one older than the last completed save.
    void killedWriterLeavesACompleteLibrary()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("library");
        auto *random = QRandomGenerator::global();
        int lastSeen = -1;
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(STORE_WRITER), {root});
            QVERIFY(writer.waitForStarted());
            QTest::qWait(int(random->bounded(30, 250)));
            writer.kill();
            QVERIFY(writer.waitForFinished());
            const QList<QByteArray> printed = writer.readAllStandardOutput().split('\n');
            int completed = -1;
            for (const QByteArray &line : printed) {
                if (!line.isEmpty())
                    completed = line.toInt();
            }

            QFile file(root + "/library.json");
            if (!file.exists()) {
                QCOMPARE(completed, -1); // killed before its first save finished
                continue;
            }
            QVERIFY(file.open(QIODevice::ReadOnly));
            const LocalLibrary onDisk = LocalLibrary::fromJson(json::parse(file.readAll()));
            const int generation = int(onDisk.annotationsRev);
            QVERIFY2(generation >= completed, "a completed save was lost");
            QCOMPARE_JSON(onDisk.toJson(), test::sampleLibrary(generation).toJson());
            lastSeen = generation;

            // The store itself loads it without setting anything aside.
            LocalStore store(root);
            QCOMPARE(velmo::waitFor(store.load()).annotationsRev, generation);
            QVERIFY(!QFile::exists(root + "/library.json.corrupt"));
        }
        QVERIFY2(lastSeen >= 0, "no save completed in any round");
    }
};

QTEST_GUILESS_MAIN(TestStoreCrash)
#include "tst_store_crash.moc"
