// The legal documents' addresses under the product web site, the support mail link, and what is
// handed to the URL launcher (only web and mail addresses, and only when a launcher is installed).

#include "legal/legal_links.h"
#include "recording_launcher.h"

#include <QTest>

using velmo::LegalDocKind;

using velmo::test::RecordingLauncher;

// Each case works on one process-wide launcher pointer, which velmo::setUrlLauncher() sets to an
// object on the test's own stack. Cases that need a launcher install their own, and the rest rely
// on the pointer being null when they start.
class TestLegalLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, even when a failed check has
    // returned early, so no later case can reach a launcher that has already been destroyed.
    void cleanup() { velmo::setUrlLauncher(nullptr); }

    void documentAddresses()
    {
        const QUrl site = velmo::productSiteUrl();
        QVERIFY(site.isValid());
        QCOMPARE(site.scheme(), QStringLiteral("https"));
        QVERIFY(!velmo::productSiteHost().isEmpty());
        const QUrl terms = velmo::legalDocUrl(LegalDocKind::terms);
        const QUrl privacy = velmo::legalDocUrl(LegalDocKind::privacy);
        QCOMPARE(terms.host(), site.host());
        QVERIFY2(terms.path().endsWith(QStringLiteral("/termos")), qPrintable(terms.toString()));
        QVERIFY2(privacy.path().endsWith(QStringLiteral("/privacidade")), qPrintable(privacy.toString()));
        // Guards the join of site address and document path: a base ending in "/" followed by
        // "/termos" would give "//termos", which still passes the endsWith check above.
        QVERIFY(!terms.path().contains(QStringLiteral("//")));
    }

    void supportMail()
    {
        const QUrl mail = velmo::supportMailUrl();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        // A mailto URL has no host, so QUrl keeps the whole address in its path.
        QCOMPARE(mail.path(), velmo::supportEmail());
        QVERIFY(velmo::supportEmail().contains(QLatin1Char('@')));
    }

    // The launcher's answer is the answer; without a launcher nothing opens.
    void openLegalDocUsesTheLauncher()
    {
        // Must come before a launcher is installed, since it checks the null case.
        QVERIFY(!velmo::openLegalDoc(LegalDocKind::terms));

        RecordingLauncher launcher;
        velmo::setUrlLauncher(&launcher);
        QVERIFY(velmo::openLegalDoc(LegalDocKind::privacy));
        launcher.works = false;
        QVERIFY(!velmo::openLegalDoc(LegalDocKind::terms));
        // Two entries are expected from three calls: the one without a launcher left no trace,
        // while the one answered with false was still handed over and recorded.
        QCOMPARE(launcher.opened,
            (QList<QUrl>{velmo::legalDocUrl(LegalDocKind::privacy), velmo::legalDocUrl(LegalDocKind::terms)}));
    }

    void onlyWebAndMailAddressesOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://velmo.app/termos") << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8765/") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:someone@example.org") << true;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("own scheme") << QStringLiteral("velmo://oauth/callback") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void onlyWebAndMailAddressesOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        RecordingLauncher launcher;
        velmo::setUrlLauncher(&launcher);
        QCOMPARE(velmo::openExternalUrl(QUrl(address)), opened);
        // The return value alone can't tell a refusal by the scheme check from a launcher that
        // failed; an empty list shows the address was never handed over.
        QCOMPARE(launcher.opened.size(), opened ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestLegalLinks)
#include "tst_legal_links.moc"
