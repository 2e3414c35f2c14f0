// The application's side of received files against a channel the test plays the host on: what one
// answer of "takePending" becomes (duplicates, the "__" prefix, bad answers), a host without the
// feature, and the host's "fileReceived" notice.

#include "data/wait.h"
#include "platform/incoming_files.h"
#include "platform/method_channel.h"

#include <QTest>

using velmo::ChannelError;
using velmo::IncomingFiles;
using velmo::MethodCall;
using velmo::MethodChannel;

using Pairs = QList<IncomingFiles::FilePair>;

namespace {

// The host as the test scripts it: answers "takePending" from a queue (or fails), and can call the
// application's handler like the host does.
class ScriptedHost final : public MethodChannel
{
public:
    QList<QVariant> answers;
    bool failing = false;
    QStringList calls;

    QString name() const override { return QString::fromLatin1(IncomingFiles::channelName); }

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant) override
    {
        calls.append(method);
        if (failing)
            throw ChannelError("the host broke");
        co_return answers.isEmpty() ? QVariant() : answers.takeFirst();
    }

    void setMethodCallHandler(Handler handler) override { m_handler = std::move(handler); }

    [[nodiscard]] bool hasHandler() const { return bool(m_handler); }

    // Calls the application as the host would, and waits for its handler.
    void call(const QString &method)
    {
        if (m_handler)
            velmo::waitFor(m_handler(MethodCall{method, QVariant()}));
    }

private:
    Handler m_handler;
};

QVariant paths(const QStringList &list)
{
    return QVariantList(list.begin(), list.end());
}

} // namespace

Q_DECLARE_METATYPE(Pairs)

class TestIncomingFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One answer of the host and the batch it becomes (no batch at all when it is empty).
    void takePending_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<Pairs>("batch");
        const QString a = QStringLiteral("/inbox/1765-9f__paper.pdf");
        const QString b = QStringLiteral("/inbox/1766-0a__Smith 2020.pdf");
        QTest::newRow("null: nothing pending") << QVariant() << Pairs{};
        QTest::newRow("empty list") << paths({}) << Pairs{};
        QTest::newRow("prefix and name") << paths({a}) << Pairs{{a, QStringLiteral("paper.pdf")}};
        QTest::newRow("two separators keep all after the first")
            << paths({QStringLiteral("/inbox/x1__a__b__c.pdf")})
            << Pairs{{QStringLiteral("/inbox/x1__a__b__c.pdf"), QStringLiteral("a__b__c.pdf")}};
        QTest::newRow("no separator: whole name")
            << paths({QStringLiteral("/home/ana/plain.pdf")})
            << Pairs{{QStringLiteral("/home/ana/plain.pdf"), QStringLiteral("plain.pdf")}};
        QTest::newRow("separator only in a folder name")
            << paths({QStringLiteral("/in__box/plain.pdf")})
            << Pairs{{QStringLiteral("/in__box/plain.pdf"), QStringLiteral("plain.pdf")}};
        QTest::newRow("same path twice: first occurrence kept in order")
            << paths({a, b, a}) << Pairs{{a, QStringLiteral("paper.pdf")}, {b, QStringLiteral("Smith 2020.pdf")}};
    }

    void takePending()
    {
        QFETCH(QVariant, answer);
        QFETCH(Pairs, batch);
        auto host = std::make_shared<ScriptedHost>();
        host->answers = {answer};
        QList<Pairs> batches;
        IncomingFiles incoming(
            [&](Pairs files) -> QCoro::Task<> {
                batches.append(files);
                co_return;
            },
            host);
        velmo::waitFor(incoming.start());
        QCOMPARE(host->calls, QStringList{QStringLiteral("takePending")});
        QCOMPARE(batches, batch.isEmpty() ? QList<Pairs>{} : QList<Pairs>{batch});
    }

    // Answers that are not a list of texts, and a host that fails, are errors; a host without the
    // feature is not.
    void failures_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("hostFails");
        QTest::newRow("element that is not a text")
            << QVariant(QVariantList{QStringLiteral("/inbox/a__b.pdf"), 7}) << false;
        QTest::newRow("a text, not a list") << QVariant(QStringLiteral("/inbox/a__b.pdf")) << false;
        QTest::newRow("host failure") << QVariant() << true;
    }

    void failures()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, hostFails);
        auto host = std::make_shared<ScriptedHost>();
        host->answers = {answer};
        host->failing = hostFails;
        int batches = 0;
        IncomingFiles incoming(
            [&](Pairs) -> QCoro::Task<> {
                ++batches;
                co_return;
            },
            host);
        QVERIFY_THROWS_EXCEPTION(std::exception, velmo::waitFor(incoming.takePending()));
        QCOMPARE(batches, 0);
    }

    void hostWithoutTheFeature()
    {
        int batches = 0;
        IncomingFiles incoming(
            [&](Pairs) -> QCoro::Task<> {
                ++batches;
                co_return;
            },
            velmo::makeUnhandledChannel(QString::fromLatin1(IncomingFiles::channelName)));
        velmo::waitFor(incoming.start());
        velmo::waitFor(incoming.takePending());
        QCOMPARE(batches, 0);
    }

    // "fileReceived" takes the new files; other methods are ignored; once the application side is
    // gone the host's notices reach nobody.
    void hostNotices()
    {
        auto host = std::make_shared<ScriptedHost>();
        QList<Pairs> batches;
        auto incoming = std::make_unique<IncomingFiles>(
            [&](Pairs files) -> QCoro::Task<> {
                batches.append(files);
                co_return;
            },
            host);
        velmo::waitFor(incoming->start());
        QVERIFY(batches.isEmpty());

        host->answers = {paths({QStringLiteral("/inbox/7__new.pdf")})};
        host->call(QStringLiteral("somethingElse"));
        QCOMPARE(host->calls.size(), 1);
        host->call(QStringLiteral("fileReceived"));
        QCOMPARE(host->calls.size(), 2);
        QCOMPARE(batches, (QList<Pairs>{Pairs{{QStringLiteral("/inbox/7__new.pdf"), QStringLiteral("new.pdf")}}}));

        incoming.reset();
        QVERIFY(!host->hasHandler());
    }
};

QTEST_GUILESS_MAIN(TestIncomingFiles)
#include "tst_incoming_files.moc"
