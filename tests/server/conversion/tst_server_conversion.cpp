// Conversions in their child process, against hostile PDFs: one that crashes the converter, one whose
// drawing never ends, a page of absurd size, a document beyond the page limit. Sign-ins are answered
// throughout and every article ends in a true state; attempts are counted across restarts, and a
// store that fails at the start or the end of a conversion is tried again without a restart. The
// spare converter, started ahead of need, takes the next conversion; one that died or hangs before
// it took its job is replaced, and a stopped server leaves no child behind.

#include "pdf_samples.h"
#include "server_fixture.h"

#include "conversion/conversion_child.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

QString str(const Json &value)
{
    return value.is_string() ? json::toQString(value.get<std::string>()) : QString();
}

// A PDF from its objects (object 1 is the catalog), with a correct cross-reference table.
QByteArray buildPdf(const QList<QByteArray> &objects)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(offsets))
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray stream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

const QByteArray helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// One page with a line of text and a form that draws the next form twice, 40 deep: 2^40 fills,
// which poppler walks for the text as well as for every picture.
QByteArray endlessDrawingPdf()
{
    constexpr int depth = 40;
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> /XObject << /X 6 0 R >> >> >>",
        stream({}, "BT /F1 12 Tf 72 720 Td (A page whose drawing never ends.) Tj ET /X Do"),
        helvetica,
    };
    for (int i = 0; i < depth; ++i) {
        const int next = 6 + i + 1;
        const QByteArray resources
            = i + 1 < depth ? "/Resources << /XObject << /X " + QByteArray::number(next) + " 0 R >> >>" : QByteArray();
        objects.append(stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources,
            i + 1 < depth ? "/X Do /X Do" : "0 0 1 1 re f"));
    }
    return buildPdf(objects);
}

// Page 1 is 20 points wide and 2,000,000 points (about 700 m) tall: a cover 480 pixels wide
// would need 48 million rows.
QByteArray absurdPagePdf()
{
    return buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 2000000] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
        ">> >>",
        stream({}, "BT /F1 4 Tf 1 1999980 Td (Tall) Tj ET"),
        helvetica,
    });
}

// `pages` pages sharing one content stream.
QByteArray longPdf(int pages)
{
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(5 + i) + " 0 R ";
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
        helvetica,
        stream({}, "BT /F1 11 Tf 72 720 Td (One of very many pages of ordinary text.) Tj ET"),
    };
    for (int i = 0; i < pages; ++i)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                       "/Resources << /Font << /F1 3 0 R >> >> >>");
    return buildPdf(objects);
}

// In development mode the converter crashes on a PDF that carries this comment.
QByteArray crashingPdf()
{
    return makeArticlePdf({.pages = 1, .figure = false}) + "%velmo-convert:crash\n";
}

QString statusOf(ServerFixture &f, const Account &account, const QString &id)
{
    return str(f.get(QStringLiteral("/articles/") + id, account.access).json()["status"]);
}

// Runs SQL on the server's database through a connection of its own.
class Database
{
public:
    explicit Database(const QString &dataDir)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(dataDir + QStringLiteral("/velmo.sqlite"));
        m_db.open();
    }
    ~Database()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool run(const QString &sql)
    {
        QSqlQuery q(m_db);
        const bool ok = q.exec(sql);
        if (!ok)
            qWarning("%s", qPrintable(sql));
        return ok;
    }

private:
    QString m_name = QStringLiteral("test-side");
    QSqlDatabase m_db;
};

// Notes whether the server logged a warning containing a text.
class WarningWatch
{
public:
    explicit WarningWatch(QString text)
    {
        s_text = std::move(text);
        s_seen = false;
        s_previous = qInstallMessageHandler(&WarningWatch::handle);
    }
    ~WarningWatch() { qInstallMessageHandler(s_previous); }
    [[nodiscard]] bool seen() const { return s_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && message.contains(s_text))
            s_seen = true;
        s_previous(type, context, message);
    }
    static inline QString s_text;
    static inline bool s_seen = false;
    static inline QtMessageHandler s_previous = nullptr;
};

// The fields of /proc/<pid>/stat after the command's name: state, parent, ..., utime (11),
// stime (12), ..., nice (16); empty when there is no such process.
QList<QByteArray> procStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    return text.mid(text.lastIndexOf(')') + 2).trimmed().split(' ');
}

// Processes whose parent is this one, zombies included.
QList<qint64> childrenOfThisProcess()
{
    QList<qint64> children;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        const QList<QByteArray> stat = ok ? procStat(pid) : QList<QByteArray>();
        if (stat.size() > 1 && stat[1] == self)
            children.append(pid);
    }
    return children;
}

// The soft limit of a process's resource, as /proc/<pid>/limits shows it.
QByteArray procLimit(qint64 pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).simplified().split(' ').value(0);
    return {};
}

} // namespace

class TestServerConversion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Hostile PDFs side by side with an ordinary one: the server keeps signing people in while one
    // child is stuck, and each article ends in the state that tells what happened to it.
    void hostilePdfsEndInTrueStates()
    {
        ServerFixture f([](server::ServerConfig &c) {
            c.conversionThreads = 2;
            c.conversion.timeoutMs = 3000;
            c.conversion.maxPages = 1000;
        });
        // Sign-ins hash passwords on Qt's global pool; as on a small machine, it has one thread here, which
        // a cover or figure stuck in poppler would hold for good if conversions used it.
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        auto upload = [&](const QByteArray &pdf) { return str(f.upload(ana.access, pdf).json()["id"]); };
        const QString endless = upload(endlessDrawingPdf());
        const QString crashing = upload(crashingPdf());
        const QString absurd = upload(absurdPagePdf());
        const QString tooLong = upload(longPdf(1500));
        const QString ordinary = upload(makeArticlePdf({.pages = 2}));

        // Sign-ins are answered while the endless page still converts.
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(f, ana, endless), QStringLiteral("converting"), 20000);
        int answeredMeanwhile = 0;
        for (int i = 0; i < 3; ++i) {
            const HttpResult login = f.send("POST", QStringLiteral("/auth/login"),
                Json{{"email", "ana@example.org"}, {"password", "correct horse"}});
            QCOMPARE(login.status, 200);
            if (statusOf(f, ana, endless) == QLatin1String("converting"))
                ++answeredMeanwhile;
        }
        QVERIFY(answeredMeanwhile > 0);

        struct Expected
        {
            QString id;
            const char *status;
            const char *error;
        };
        const QList<Expected> expected{
            {endless, "error", "pdf_too_complex"},
            {crashing, "error", "pdf_read_failed"},
            {absurd, "ready", nullptr},
            {tooLong, "error", "pdf_too_many_pages"},
            {ordinary, "ready", nullptr},
        };
        for (const Expected &e : expected) {
            const Json article = f.waitForConversion(ana.access, e.id, 60000);
            QCOMPARE(str(article["status"]), QString::fromLatin1(e.status));
            QCOMPARE(str(article["error"]), e.error ? QString::fromLatin1(e.error) : QString());
        }
        // The absurd page converts without a cover; the ordinary paper has one.
        const Json tall = f.get(QStringLiteral("/articles/") + absurd, ana.access).json();
        QVERIFY(!tall.contains("cover_at") || tall["cover_at"].is_null());
        QVERIFY(f.get(QStringLiteral("/articles/%1/content").arg(absurd), ana.access).body.contains("Tall"));
        QCOMPARE(f.get(QStringLiteral("/articles/%1/cover").arg(ordinary), ana.access).status, 200);
        // Nothing of the failed children is left behind.
        QTRY_VERIFY(QDir(f.dataDir() + QStringLiteral("/staging")).isEmpty());
        QCOMPARE(f.server().pendingConversions(), 0);
    }

    // The memory limit (address space) and the output limit end a conversion in "pdf_too_complex".
    void limitsEndInTooComplex_data()
    {
        QTest::addColumn<qint64>("memoryBytes");
        QTest::addColumn<qint64>("maxOutputBytes");
        QTest::addColumn<QByteArray>("pdf");
        const qint64 defaultOutput = server::ConversionLimits().maxOutputBytes;
        // In development mode the converter reserves memory without end on this comment.
        QTest::newRow("memory") << qint64(512) * 1024 * 1024 << defaultOutput
                                << makeArticlePdf({.pages = 1, .figure = false}) + "%velmo-convert:exhaust\n";
        QTest::newRow("output") << server::ConversionLimits().memoryBytes << qint64(4096)
                                << makeArticlePdf({.pages = 2});
    }
    void limitsEndInTooComplex()
    {
        QFETCH(qint64, memoryBytes);
        QFETCH(qint64, maxOutputBytes);
        QFETCH(QByteArray, pdf);
        ServerFixture f([&](server::ServerConfig &c) {
            c.conversion.memoryBytes = memoryBytes;
            c.conversion.maxOutputBytes = maxOutputBytes;
        });
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = str(f.upload(ana.access, pdf).json()["id"]);
        const Json article = f.waitForConversion(ana.access, id, 60000);
        QCOMPARE(str(article["status"]), QStringLiteral("error"));
        QCOMPARE(str(article["error"]), QStringLiteral("pdf_too_complex"));
        QCOMPARE(f.get(QStringLiteral("/articles/%1/content").arg(id), ana.access).status, 409);
    }

    // An article whose conversion never finished twice (the server died with it) is not queued
    // again at start; once is forgiven, a clean stop does not count, and a reconversion starts afresh.
    void attemptsAreCountedAcrossRestarts()
    {
        ServerFixture f([](server::ServerConfig &c) { c.conversion.timeoutMs = 60000; });
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        const QString twice = str(f.upload(ana.access, makeArticlePdf({.pages = 1, .title = "Twice"})).json()["id"]);
        const QString once = str(f.upload(ana.access, makeArticlePdf({.pages = 1, .title = "Once"})).json()["id"]);
        QCOMPARE(str(f.waitForConversion(ana.access, twice, 60000)["status"]), QStringLiteral("ready"));
        QCOMPARE(str(f.waitForConversion(ana.access, once, 60000)["status"]), QStringLiteral("ready"));
        const QString endless = str(f.upload(ana.access, endlessDrawingPdf()).json()["id"]);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(f, ana, endless), QStringLiteral("converting"), 20000);
        {
            // As a server killed in the middle leaves them.
            Database db(f.dataDir());
            QVERIFY(db.run(
                QStringLiteral("UPDATE articles SET status = 'converting', conversion_attempts = 2 WHERE id = '%1'")
                    .arg(twice)));
            QVERIFY(db.run(
                QStringLiteral("UPDATE articles SET status = 'converting', conversion_attempts = 1 WHERE id = '%1'")
                    .arg(once)));
        }
        // Two clean restarts while the endless page converts.
        f.restart();
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(f, ana, endless), QStringLiteral("converting"), 20000);
        QCOMPARE(str(f.get(QStringLiteral("/articles/") + twice, ana.access).json()["error"]),
            QStringLiteral("pdf_read_failed"));
        QCOMPARE(statusOf(f, ana, twice), QStringLiteral("error"));
        QCOMPARE(str(f.waitForConversion(ana.access, once, 60000)["status"]), QStringLiteral("ready"));
        f.restart();
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(f, ana, endless), QStringLiteral("converting"), 20000);

        QCOMPARE(f.request("POST", QStringLiteral("/articles/%1/reconvert").arg(twice), {}, ana.access).status, 200);
        QCOMPARE(str(f.waitForConversion(ana.access, twice, 60000)["status"]), QStringLiteral("ready"));
    }

    // Deleting an article ends its conversion at once: the next article does not wait for the time limit.
    void deletingEndsTheConversion()
    {
        ServerFixture f([](server::ServerConfig &c) {
            c.conversionThreads = 1;
            c.conversion.timeoutMs = 60000;
        });
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        const QString endless = str(f.upload(ana.access, endlessDrawingPdf()).json()["id"]);
        const QString next = str(f.upload(ana.access, makeArticlePdf({.pages = 1})).json()["id"]);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(f, ana, endless), QStringLiteral("converting"), 20000);
        QCOMPARE(f.request("DELETE", QStringLiteral("/articles/") + endless, {}, ana.access).status, 200);
        QCOMPARE(str(f.waitForConversion(ana.access, next, 20000)["status"]), QStringLiteral("ready"));
        QCOMPARE(f.server().pendingConversions(), 0);
        QVERIFY(QDir(f.dataDir() + QStringLiteral("/staging")).isEmpty());
        QVERIFY(!QDir(f.dataDir() + QStringLiteral("/articles/") + endless).exists());
    }

    // The store refuses the final update: the article stays converting (reconversion refused) and
    // becomes ready as soon as the store works again, without a restart.
    void failedFinalUpdateIsTriedAgain()
    {
        ServerFixture f;
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        Database db(f.dataDir());
        QVERIFY(db.run(QStringLiteral("CREATE TRIGGER refuse_ready BEFORE UPDATE ON articles WHEN NEW.status = 'ready' "
                                      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")));
        const WarningWatch watch(QStringLiteral("cannot record a conversion"));
        const QString id = str(f.upload(ana.access, makeArticlePdf({.pages = 1})).json()["id"]);
        QTRY_VERIFY_WITH_TIMEOUT(watch.seen(), 60000);
        QCOMPARE(statusOf(f, ana, id), QStringLiteral("converting"));
        QCOMPARE(f.request("POST", QStringLiteral("/articles/%1/reconvert").arg(id), {}, ana.access).status, 409);
        QVERIFY(db.run(QStringLiteral("DROP TRIGGER refuse_ready")));
        QCOMPARE(str(f.waitForConversion(ana.access, id, 60000)["status"]), QStringLiteral("ready"));
        QCOMPARE(f.get(QStringLiteral("/articles/%1/content").arg(id), ana.access).status, 200);
        QCOMPARE(f.server().pendingConversions(), 0);
    }

    // The store refuses to start a conversion: the article stays queued and converts once the
    // store works again, without a restart.
    void failedStartIsTriedAgain()
    {
        ServerFixture f;
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        Database db(f.dataDir());
        QVERIFY(db.run(QStringLiteral("CREATE TRIGGER refuse_start BEFORE UPDATE ON articles WHEN NEW.status = "
                                      "'converting' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")));
        const WarningWatch watch(QStringLiteral("cannot start a conversion"));
        const QString id = str(f.upload(ana.access, makeArticlePdf({.pages = 1})).json()["id"]);
        QTRY_VERIFY_WITH_TIMEOUT(watch.seen(), 20000);
        QCOMPARE(statusOf(f, ana, id), QStringLiteral("queued"));
        QVERIFY(db.run(QStringLiteral("DROP TRIGGER refuse_start")));
        QCOMPARE(str(f.waitForConversion(ana.access, id, 60000)["status"]), QStringLiteral("ready"));
    }

    // The spare waits past its start-up with the conversion's limits and priority and without using
    // the processor, takes the next upload (which ends ready), and a new spare replaces it.
    void spareTakesTheNextConversion()
    {
        ServerFixture f([](server::ServerConfig &c) { c.conversion.memoryBytes = 1536LL * 1024 * 1024; });
        QTRY_VERIFY_WITH_TIMEOUT(f.server().spareConverterPid() != 0, 20000);
        const qint64 spare = f.server().spareConverterPid();
        QCOMPARE(procLimit(spare, "Max address space"), QByteArray::number(1536LL * 1024 * 1024));
        QCOMPARE(procLimit(spare, "Max core file size"), QByteArray("0"));
        const int ourNice = getpriority(PRIO_PROCESS, 0);
        QCOMPARE(procStat(spare).value(16).toInt(), std::min(19, ourNice + 10));
        const QList<QByteArray> before = procStat(spare);
        QTest::qWait(300); // a window in which a waiting spare must not run
        const QList<QByteArray> after = procStat(spare);
        QCOMPARE(after.value(0), QByteArray("S"));
        QCOMPARE(after.value(11).toLongLong() + after.value(12).toLongLong(),
            before.value(11).toLongLong() + before.value(12).toLongLong());

        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = str(f.upload(ana.access, makeArticlePdf({.pages = 2})).json()["id"]);
        QTRY_VERIFY_WITH_TIMEOUT(f.server().spareConverterPid() != 0 && f.server().spareConverterPid() != spare, 20000);
        QCOMPARE(str(f.waitForConversion(ana.access, id, 60000)["status"]), QStringLiteral("ready"));
        QVERIFY(f.get(QStringLiteral("/articles/%1/content").arg(id), ana.access).body.contains("\"blocks\""));
        QCOMPARE(f.get(QStringLiteral("/articles/%1/cover").arg(id), ana.access).status, 200);
        QTRY_VERIFY(procStat(spare).isEmpty()); // it converted once, ended and was reaped
    }

    // A spare killed while it waits, or one that hangs when its job arrives and is killed then,
    // never fails the conversion: a child started for the job converts it.
    void deadSpareFallsBack_data()
    {
        QTest::addColumn<bool>("atHandOver");
        QTest::newRow("killed while waiting") << false;
        QTest::newRow("hung at hand-over, then killed") << true;
    }
    void deadSpareFallsBack()
    {
        QFETCH(bool, atHandOver);
        ServerFixture f;
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(f.server().spareConverterPid() != 0, 20000);
        const qint64 spare = f.server().spareConverterPid();
        const WarningWatch watch(QStringLiteral("ended before taking its job"));
        QString id;
        if (atHandOver) {
            QCOMPARE(::kill(pid_t(spare), SIGSTOP), 0);
            id = str(f.upload(ana.access, makeArticlePdf({.pages = 1})).json()["id"]);
            // Converting: the job was handed to the stopped spare, which cannot have read it.
            QTRY_COMPARE_WITH_TIMEOUT(statusOf(f, ana, id), QStringLiteral("converting"), 20000);
            QCOMPARE(::kill(pid_t(spare), SIGKILL), 0);
        } else {
            QCOMPARE(::kill(pid_t(spare), SIGKILL), 0);
            QTRY_VERIFY(procStat(spare).isEmpty()); // the server saw it end
            id = str(f.upload(ana.access, makeArticlePdf({.pages = 1})).json()["id"]);
        }
        QCOMPARE(str(f.waitForConversion(ana.access, id, 60000)["status"]), QStringLiteral("ready"));
        QCOMPARE(f.get(QStringLiteral("/articles/%1/content").arg(id), ana.access).status, 200);
        QCOMPARE(watch.seen(), atHandOver);
        QTRY_VERIFY_WITH_TIMEOUT(f.server().spareConverterPid() != 0, 20000);
    }

    // Stopping the server ends the spare and a running conversion, and reaps both.
    void stopLeavesNoChild()
    {
        ServerFixture f([](server::ServerConfig &c) { c.conversion.timeoutMs = 60000; });
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        const QString endless = str(f.upload(ana.access, endlessDrawingPdf()).json()["id"]);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(f, ana, endless), QStringLiteral("converting"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(f.server().spareConverterPid() != 0, 20000);
        QVERIFY(childrenOfThisProcess().size() >= 2);
        f.server().stop();
        QCOMPARE(childrenOfThisProcess(), QList<qint64>());
    }

    // A spare takes only a well-formed job: bounded, NUL-ended, absolute paths, known options with
    // positive numbers. A malformed one ends it with code 2 before it reads any PDF.
    void spareChecksItsJob_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1 is the PDF, %2 the staging folder
        QTest::addColumn<QByteArray>("tail"); // appended to the message
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("converted");
        const QString pdf = QStringLiteral("%1");
        const QString staging = QStringLiteral("%2");
        QTest::newRow("well formed") << QStringList{pdf, staging, QStringLiteral("--max-pages"), QStringLiteral("5")}
                                     << QByteArray() << 0 << true;
        QTest::newRow("no job") << QStringList() << QByteArray() << 0 << false;
        QTest::newRow("relative PDF") << QStringList{QStringLiteral("paper.pdf"), staging} << QByteArray() << 2 << false;
        QTest::newRow("relative staging") << QStringList{pdf, QStringLiteral("out")} << QByteArray() << 2 << false;
        QTest::newRow("unknown option") << QStringList{pdf, staging, QStringLiteral("--pages")} << QByteArray() << 2
                                        << false;
        QTest::newRow("negative number") << QStringList{pdf, staging, QStringLiteral("--max-pages"), QStringLiteral("-1")}
                                         << QByteArray() << 2 << false;
        QTest::newRow("option twice") << QStringList{pdf, staging, QStringLiteral("--dev"), QStringLiteral("--dev")}
                                      << QByteArray() << 2 << false;
        QTest::newRow("not NUL-ended") << QStringList{pdf, staging} << QByteArray("--dev") << 2 << false;
        QTest::newRow("too long") << QStringList{pdf, staging}
                                  << QByteArray(server::maxJobMessageBytes, 'x') + '\0' << 2 << false;
        QTest::newRow("not UTF-8") << QStringList{pdf, staging} << QByteArray("\xff\xfe\0") << 2 << false;
    }
    void spareChecksItsJob()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, tail);
        QFETCH(int, exitCode);
        QFETCH(bool, converted);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
        const QString staging = dir.filePath(QStringLiteral("staging"));
        QVERIFY(QDir().mkpath(staging));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(makeArticlePdf({.pages = 1})) > 0);
        file.close();
        for (QString &argument : arguments)
            argument = argument == QLatin1String("%1") ? pdf : argument == QLatin1String("%2") ? staging : argument;

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(server::findConverter({}), {QString::fromLatin1(server::spareOption)});
        QVERIFY(child.waitForStarted());
        child.write(server::jobMessage(arguments) + tail);
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        // A job done says so once its files are written, before the child ends.
        QCOMPARE(child.readAllStandardOutput(),
            QByteArray(server::spareReadyLine)
                + (converted ? QByteArray(server::spareTookJobLine) + server::spareDoneLine : QByteArray()));
        QCOMPARE(QFileInfo::exists(staging + QStringLiteral("/result.json")), converted);
        QCOMPARE(QFileInfo::exists(staging + QStringLiteral("/content.json")), converted);
    }
};

QTEST_MAIN(TestServerConversion)
#include "tst_server_conversion.moc"
