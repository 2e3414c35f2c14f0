// The host side of received files and of later launches, on real files and real local sockets: the
// inbox (what it takes and refuses, pending once per run and again after a restart, the channel the
// library talks to), the arguments of a launch, and the one-instance socket (privacy, a socket left
// by a crashed instance, the message format).

#include "data/wait.h"
#include "platform/incoming_files.h"
#include "platform/incoming_host.h"
#include "platform/launch_arguments.h"
#include "platform/single_instance.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using velmo::IncomingFiles;
using velmo::IncomingHost;
using velmo::LaunchRequest;
using velmo::SingleInstance;

namespace {

const QByteArray pdfBytes = "%PDF-1.7\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";

} // namespace

class TestIncomingHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // What the host takes into its inbox and what it refuses (leaving everything as it was).
    void receive_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // "<dir>" makes a folder, "<none>" nothing
        QTest::addColumn<int>("refusal");
        QTest::newRow("pdf") << "Smith 2020 – análise.pdf" << pdfBytes << int(IncomingHost::Refusal::none);
        QTest::newRow("pdf without extension") << "scan" << pdfBytes << int(IncomingHost::Refusal::none);
        QTest::newRow("pdf after a preamble") << "junk-first.pdf" << QByteArray("\r\n\r\n" + pdfBytes)
                                              << int(IncomingHost::Refusal::none);
        QTest::newRow("text named .pdf") << "notes.pdf" << QByteArray("just notes") << int(IncomingHost::Refusal::notPdf);
        QTest::newRow("empty file") << "empty.pdf" << QByteArray() << int(IncomingHost::Refusal::notPdf);
        QTest::newRow("missing") << "gone.pdf" << QByteArray("<none>") << int(IncomingHost::Refusal::missing);
        QTest::newRow("folder") << "folder.pdf" << QByteArray("<dir>") << int(IncomingHost::Refusal::notAFile);
    }

    void receive()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, refusal);
        const QString source = m_dir->filePath(QStringLiteral("outside/") + name);
        QDir().mkpath(m_dir->filePath(QStringLiteral("outside")));
        if (bytes == "<dir>")
            QDir().mkpath(source);
        else if (bytes != "<none>")
            velmo::test::writeBytes(source, bytes);

        IncomingHost host(m_dir->filePath(QStringLiteral("inbox")));
        QSignalSpy received(&host, &IncomingHost::fileReceived);
        const IncomingHost::Received result = host.receive(source);
        QCOMPARE(int(result.refusal), refusal);
        if (refusal != int(IncomingHost::Refusal::none)) {
            QVERIFY(!result.error.isEmpty());
            QVERIFY(result.path.isEmpty());
            QCOMPARE(received.count(), 0);
            QVERIFY(host.pending().isEmpty());
            QCOMPARE(QFileInfo::exists(source), bytes != "<none>");
            return;
        }
        QCOMPARE(received.count(), 1);
        QCOMPARE(host.pending(), QStringList{result.path});
        QCOMPARE(QFileInfo(result.path).dir().absolutePath(), host.inboxDir());
        QCOMPARE(IncomingFiles::filenameFor(result.path), name);
        QCOMPARE(QFileInfo(result.path).fileName().indexOf(QLatin1String("__")),
                 QFileInfo(result.path).fileName().size() - name.size() - 2);
        QFile copy(result.path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
        // The user's own file is left where it was; the inbox is the user's alone.
        QVERIFY(QFileInfo::exists(source));
        QCOMPARE(QFileInfo(host.inboxDir()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // Each path is handed over once per run, oldest first; the inbox itself is the list, so a new
    // run offers again what is still there. Half-written copies are never offered.
    void pendingOncePerRunAndAfterRestart()
    {
        const QString inbox = m_dir->filePath(QStringLiteral("inbox"));
        const QString source = m_dir->filePath(QStringLiteral("paper.pdf"));
        velmo::test::writeBytes(source, pdfBytes);
        QStringList first;
        {
            IncomingHost host(inbox);
            first << host.receive(source).path << host.receive(source).path;
            QCOMPARE(first.size(), 2);
            QVERIFY(first.at(0) != first.at(1));
            QCOMPARE(host.takePending(), first);
            QCOMPARE(host.takePending(), QStringList());
            const QString third = host.receive(source).path;
            QCOMPARE(host.takePending(), QStringList{third});
            QFile::remove(third);
        }
        velmo::test::writeBytes(inbox + QStringLiteral("/.receiving-1-2__half.pdf"), "%PDF-1.7 cut");
        IncomingHost restarted(inbox);
        QCOMPARE(restarted.takePending(), first);
        QVERIFY(!QFileInfo::exists(inbox + QStringLiteral("/.receiving-1-2__half.pdf")));
    }

    // Very long names are shortened to fit file-name limits, keeping the extension and whole
    // characters.
    void longNames()
    {
        const QString prefix = QStringLiteral("1765000000000-0123abcd");
        const QString longName = QString(300, QChar(0x00E9)) + QStringLiteral(".pdf");
        const QString stored = IncomingHost::inboxName(prefix, longName);
        QVERIFY(stored.toUtf8().size() <= 240);
        QVERIFY(stored.startsWith(prefix + QLatin1String("__")));
        QVERIFY(stored.endsWith(QLatin1String(".pdf")));
        QCOMPARE(IncomingHost::inboxName(prefix, QStringLiteral("a__b.pdf")), prefix + QStringLiteral("__a__b.pdf"));
        QCOMPARE(IncomingHost::inboxName(prefix, QStringLiteral(".hidden.pdf")),
                 prefix + QStringLiteral("__file.hidden.pdf"));
    }

    // The library's side over the host's real channel: what waited before it started, then what
    // arrives while it runs.
    void channelToTheLibrary()
    {
        const QString source = m_dir->filePath(QStringLiteral("paper.pdf"));
        velmo::test::writeBytes(source, pdfBytes);
        IncomingHost host(m_dir->filePath(QStringLiteral("inbox")));
        QCOMPARE(IncomingHost::instance(), &host);
        const QString waiting = host.receive(source).path;

        QList<QList<IncomingFiles::FilePair>> batches;
        IncomingFiles incoming(
            [&](QList<IncomingFiles::FilePair> files) -> QCoro::Task<> {
                batches.append(files);
                co_return;
            },
            velmo::incomingChannel());
        velmo::waitFor(incoming.start());
        QCOMPARE(batches.size(), 1);
        QCOMPARE(batches.at(0), (QList<IncomingFiles::FilePair>{{waiting, QStringLiteral("paper.pdf")}}));

        const QString later = host.receive(source).path;
        QTRY_COMPARE(batches.size(), 2);
        QCOMPARE(batches.at(1), (QList<IncomingFiles::FilePair>{{later, QStringLiteral("paper.pdf")}}));
        QVERIFY(host.pending().isEmpty());
    }

    void launchArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("relative and absolute paths")
            << QStringList{"paper.pdf", "../other/b.pdf", "/abs/c.pdf"}
            << QStringList{"/work/dir/paper.pdf", "/work/other/b.pdf", "/abs/c.pdf"} << QStringList{};
        QTest::newRow("file URLs from the desktop file")
            << QStringList{"file:///home/ana/Caf%C3%A9%20paper.pdf"} << QStringList{"/home/ana/Café paper.pdf"}
            << QStringList{};
        QTest::newRow("links in order")
            << QStringList{"velmo://oauth/callback?code=c&state=s", "VELMO://auth/reset?token=t"} << QStringList{}
            << QStringList{"velmo://oauth/callback?code=c&state=s", "velmo://auth/reset?token=t"};
        QTest::newRow("options and web links skipped")
            << QStringList{"--verbose", "https://example.org/a.pdf", "", "x.pdf"} << QStringList{"/work/dir/x.pdf"}
            << QStringList{};
    }

    // Arguments become absolute files and links, and survive the trip to another instance.
    void launchArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(QStringList, links);
        const LaunchRequest request = velmo::parseLaunchArguments(arguments, QStringLiteral("/work/dir"));
        QCOMPARE(request.files, files);
        QStringList linkTexts;
        for (const QUrl &link : request.links)
            linkTexts << link.toString();
        QCOMPARE(linkTexts, links);

        QByteArray message = SingleInstance::encode(request.toArguments());
        const LaunchRequest forwarded =
            velmo::parseLaunchArguments(*SingleInstance::decode(message), QStringLiteral("/elsewhere"));
        QCOMPARE(forwarded.files, request.files);
        QCOMPARE(forwarded.links, request.links);
    }

    // Messages arrive in pieces; anything that is not a message is refused, whatever its length
    // claims.
    void messageFormat()
    {
        const QStringList arguments{QStringLiteral("/a/Café.pdf"), QString(), QStringLiteral("velmo://x")};
        const QByteArray whole = SingleInstance::encode(arguments);
        QByteArray buffer;
        for (qsizetype i = 0; i < whole.size() - 1; ++i) {
            buffer.append(whole.at(i));
            QCOMPARE(SingleInstance::decode(buffer), std::nullopt);
        }
        buffer.append(whole.back());
        QCOMPARE(SingleInstance::decode(buffer), std::optional<QStringList>(arguments));
        QVERIFY(buffer.isEmpty());

        QByteArray wrongMagic = "GET / HTTP/1.1\r\n";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)SingleInstance::decode(wrongMagic));
        QByteArray huge = QByteArray("VLMO") + QByteArray::fromHex("7fffffff");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)SingleInstance::decode(huge));
        QByteArray overrun = QByteArray("VLMO") + QByteArray::fromHex("00000008") + QByteArray::fromHex("0000ffff") + "abcd";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)SingleInstance::decode(overrun));
    }

    // The first launch listens on a socket only its user can use; a garbled message is dropped and
    // the next good one is taken and answered.
    void firstInstanceListens()
    {
        const QString name = m_dir->filePath(QStringLiteral("velmo-test"));
        SingleInstance first(name);
        QCOMPARE(first.claim({}), SingleInstance::Claim::primary);
        QVERIFY(first.isListening());
#ifdef Q_OS_UNIX
        QCOMPARE(QFileInfo(name).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                     | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::Permissions());
#endif
        QSignalSpy received(&first, &SingleInstance::received);

        QLocalSocket garbled;
        garbled.connectToServer(name);
        QVERIFY(garbled.waitForConnected(2000));
        garbled.write("hello there");
        QTRY_COMPARE(garbled.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);

        QLocalSocket launch;
        launch.connectToServer(name);
        QVERIFY(launch.waitForConnected(2000));
        launch.write(SingleInstance::encode({QStringLiteral("/x/paper.pdf")}));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("/x/paper.pdf")});
        QTRY_VERIFY(launch.bytesAvailable() > 0 || launch.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(launch.readAll(), QByteArray(1, 0x06));
    }

#ifdef Q_OS_UNIX
    // A crashed instance leaves its socket file behind with nobody listening: the next launch
    // becomes the instance instead of failing or handing over to nobody.
    void staleSocketIsReplaced()
    {
        const QString name = m_dir->filePath(QStringLiteral("velmo-stale"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(name));

        SingleInstance next(name);
        QCOMPARE(next.claim({QStringLiteral("/x/a.pdf")}, std::chrono::milliseconds(500)),
                 SingleInstance::Claim::primary);
        QVERIFY(next.isListening());
        QLocalSocket probe;
        probe.connectToServer(name);
        QVERIFY(probe.waitForConnected(2000));
    }
#endif

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestIncomingHost)
#include "tst_incoming_host.moc"
