// The QSettings preferences store on real files: values keep their meaning across a restart,
// writes reach the file in order, and a file that cannot be written is reported by flush().

#include "platform/qsettings_preferences_store.h"

#include "data/wait.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

// Every case but the blocked-folder one uses the same prefs.ini. What was stored is checked either
// through a second store opened on the file or through a plain QSettings, which shows what really
// reached the disk without the store's in-memory view.
class TestPreferencesStore : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the folder is shared by all cases and init() has to
    // clear the file between them.
    QTemporaryDir m_dir;
    [[nodiscard]] QString file() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private Q_SLOTS:
    // Runs before every data row too. A leftover file would add foreign keys to the keys() check
    // and break the case that expects no file at all.
    void init()
    {
        QFile::remove(file());
    }

    void valuesSurviveARestart_data()
    {
        QTest::addColumn<QVariant>("written");
        // Chooses the getter that check() calls, since the INI file holds text and the type asked
        // for decides how it is read.
        QTest::addColumn<QString>("type");

        QTest::newRow("text") << QVariant(QStringLiteral("https://velmo.example/api/")) << "string";
        QTest::newRow("text with comma") << QVariant(QStringLiteral("Smith, J.")) << "string";
        QTest::newRow("text with accents") << QVariant(QStringLiteral("Conceição — ação")) << "string";
        QTest::newRow("text that looks like a number") << QVariant(QStringLiteral("42")) << "string";
        // Beyond 32 bits (the largest signed value is 2,147,483,647), so any narrowing on the way
        // to the file or back would show.
        QTest::newRow("64-bit integer") << QVariant(qint64(5'000'000'000'000)) << "int";
        QTest::newRow("negative integer") << QVariant(qint64(-7)) << "int";
        QTest::newRow("real") << QVariant(18.5) << "double";
        // A real without a fraction can end up in the file looking like an integer, yet
        // getDouble() must still return it.
        QTest::newRow("whole real") << QVariant(18.0) << "double";
        QTest::newRow("true") << QVariant(true) << "bool";
        QTest::newRow("false") << QVariant(false) << "bool";
        // An empty list must come back as a present, empty list and not as an absent key.
        QTest::newRow("empty list") << QVariant(QStringList()) << "list";
        // QSettings writes a list of one just like a plain text, so the list must be recovered
        // when it is read.
        QTest::newRow("list of one") << QVariant(QStringList{QStringLiteral("arxiv")}) << "list";
        QTest::newRow("list of one with comma") << QVariant(QStringList{QStringLiteral("a, b")}) << "list";
        QTest::newRow("list of three") << QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y, z"), QStringLiteral("ü")})
                                       << "list";
    }

    void valuesSurviveARestart()
    {
        QFETCH(QVariant, written);
        QFETCH(QString, type);
        const QString key = QStringLiteral("some_key");

        // A failed check in here returns from the lambda only; the test is marked as failed but
        // its remaining lines still run.
        auto check = [&](const PreferencesStore &store, const char *when) {
            QVERIFY2(store.contains(key), when);
            if (type == QLatin1String("string"))
                QCOMPARE(store.getString(key), std::optional<QString>(written.toString()));
            else if (type == QLatin1String("int"))
                QCOMPARE(store.getInt(key), std::optional<qint64>(written.toLongLong()));
            else if (type == QLatin1String("double"))
                QCOMPARE(store.getDouble(key), std::optional<double>(written.toDouble()));
            else if (type == QLatin1String("bool"))
                QCOMPARE(store.getBool(key), std::optional<bool>(written.toBool()));
            else
                QCOMPARE(store.getStringList(key), std::optional<QStringList>(written.toStringList()));
        };

        {
            // The inner block destroys this store before the second one opens, so the values
            // checked afterwards can only come from the file.
            auto store = QSettingsPreferencesStore::openFile(file());
            store->setValue(key, written);
            check(*store, "in memory, at once");
            QVERIFY(velmo::waitFor(store->flush()));
        }
        auto reopened = QSettingsPreferencesStore::openFile(file());
        check(*reopened, "after reopening");
        // Exactly one key may be listed, so anything the store might write for its own use must
        // not show up here.
        QCOMPARE(reopened->keys(), QStringList{key});
    }

    void unusableValuesReadAsNone()
    {
        {
            // The block ends before the store opens because QSettings writes its changes out when
            // destroyed.
            QSettings raw(file(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("number"), QStringLiteral("eighteen"));
            raw.setValue(QStringLiteral("flag"), QStringLiteral("yes please"));
            // An integer read must give nothing here, not 2 by cutting off the fraction.
            raw.setValue(QStringLiteral("real_int"), 2.5);
        }
        auto store = QSettingsPreferencesStore::openFile(file());
        QCOMPARE(store->getInt(QStringLiteral("number")), std::nullopt);
        QCOMPARE(store->getDouble(QStringLiteral("number")), std::nullopt);
        QCOMPARE(store->getBool(QStringLiteral("flag")), std::nullopt);
        QCOMPARE(store->getInt(QStringLiteral("real_int")), std::nullopt);
        QCOMPARE(store->getString(QStringLiteral("absent")), std::nullopt);
        QCOMPARE(store->getStringList(QStringLiteral("absent")), std::nullopt);

        // In memory, a value of another type is no value of the asked type either.
        store->setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(store->getString(QStringLiteral("list")), std::nullopt);
        QCOMPARE(store->getInt(QStringLiteral("list")), std::nullopt);
    }

    // Mixes many writes to one key with a removal and a final write, so a wrong order changes the
    // result: a late removal would leave the key absent, and a late loop write would leave a
    // number such as 199 instead of "last".
    void writesReachTheFileInOrder()
    {
        auto store = QSettingsPreferencesStore::openFile(file());
        const QString key = QStringLiteral("k");
        for (int i = 0; i < 200; ++i)
            store->setInt(key, i);
        store->remove(key);
        store->setString(QStringLiteral("after"), QStringLiteral("removal"));
        store->setString(key, QStringLiteral("last"));
        // Read before flush(), so the newest value must be visible at once, whether or not the
        // file has it yet.
        QCOMPARE(store->getString(key), QStringLiteral("last"));
        // Waits for the queued writes; the QSettings below reads the file and could otherwise see
        // an older state.
        QVERIFY(velmo::waitFor(store->flush()));

        QSettings raw(file(), QSettings::IniFormat);
        QCOMPARE(raw.value(key).toString(), QStringLiteral("last"));
        QCOMPARE(raw.value(QStringLiteral("after")).toString(), QStringLiteral("removal"));
    }

    void removingAbsentKeyLeavesTheFileAlone()
    {
        auto store = QSettingsPreferencesStore::openFile(file());
        store->remove(QStringLiteral("never_written"));
        QVERIFY(velmo::waitFor(store->flush()));
        // init() deleted the file, so its absence proves that the removal caused no write at all.
        QVERIFY(!QFile::exists(file()));
    }

    void pendingWritesArePersistedWhenTheStoreCloses()
    {
        {
            // Leaving this block destroys the store, which must finish its pending writes before
            // the file is read below.
            auto store = QSettingsPreferencesStore::openFile(file());
            store->setString(QStringLiteral("server_url"), QStringLiteral("http://127.0.0.1:8000"));
            // No flush: closing the store must not lose the write.
        }
        QSettings raw(file(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("server_url")).toString(), QStringLiteral("http://127.0.0.1:8000"));
    }

    void flushReportsAFileThatCannotBeWritten()
    {
        // The settings file's folder is a regular file, so the file can never be created.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        {
            // Opening for writing creates an empty regular file, and the end of the block closes
            // it.
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto store = QSettingsPreferencesStore::openFile(blocker + QStringLiteral("/prefs.ini"));
        store->setString(QStringLiteral("k"), QStringLiteral("v"));
        // setString() gives no result to check here, so the failed write becomes known only
        // through the value flush() delivers.
        QVERIFY(!velmo::waitFor(store->flush()));
        // The in-memory view keeps the value for this run, and a later flush with nothing new
        // to write no longer reports the old failure.
        QCOMPARE(store->getString(QStringLiteral("k")), QStringLiteral("v"));
        QVERIFY(velmo::waitFor(store->flush()));
    }
};

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
