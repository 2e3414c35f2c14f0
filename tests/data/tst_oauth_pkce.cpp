// The PKCE triple, the pending-attempt record, the two link parsers and the completion guard.

#include "data/oauth_pkce.h"

#include <QHash>
#include <QTest>

using namespace velmo;

// A slot with a _data twin runs once for each row that the twin adds and picks up the row's
// columns by name with QFETCH; the others run once. Because the Q_OBJECT class lives in a source
// file, the generated moc file has to be included at the end.
class TestOAuthPkce : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void challengeIsS256();
    void generateDrawsFromTheAlphabet();
    void pendingRecordDecoding_data();
    void pendingRecordDecoding();
    void callbackLinks_data();
    void callbackLinks();
    void resetLinks_data();
    void resetLinks();
    void guardLetsOneCompletionRun();
};

// Checks the S256 transform, which is SHA-256 followed by base64url without padding, against a
// published pair. Comparing the code with its own output would miss an error made the same way
// twice.
void TestOAuthPkce::challengeIsS256()
{
    // RFC 7636, appendix B.
    QCOMPARE(OAuthPkce::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
             "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

void TestOAuthPkce::generateDrawsFromTheAlphabet()
{
    const QString alphabet = QString::fromLatin1(OAuthPkce::alphabet);
    // 66 is the size of the set that RFC 7636 permits in a verifier: 26 capitals, 26 small
    // letters, 10 digits and 4 marks.
    QCOMPARE(alphabet.size(), 66);
    QHash<QChar, int> counts;
    QSet<QString> states;
    constexpr int rounds = 2000;
    for (int i = 0; i < rounds; ++i) {
        const OAuthPkce pkce = OAuthPkce::generate();
        QCOMPARE(pkce.state.size(), 24);
        // 64 lies within the 43 to 128 characters the standard allows for a verifier. The
        // challenge is always 43 long: 32 hash bytes are 256 bits, and at 6 bits a character that
        // takes 43 once the padding is left out.
        QCOMPARE(pkce.verifier.size(), 64);
        QCOMPARE(pkce.challenge.size(), 43);
        QCOMPARE(pkce.challenge, OAuthPkce::challengeFor(pkce.verifier));
        // These characters belong to plain base64 and have a meaning of their own in links; the
        // URL form must not contain them.
        for (QChar c : {QLatin1Char('='), QLatin1Char('+'), QLatin1Char('/')})
            QVERIFY(!pkce.challenge.contains(c));
        for (QChar c : pkce.verifier + pkce.state) {
            QVERIFY2(alphabet.contains(c), qPrintable(pkce.verifier));
            ++counts[c];
        }
        states.insert(pkce.state);
    }
    // A set drops duplicates, so its size equals the number of rounds only if no state came up
    // twice.
    QCOMPARE(states.size(), rounds);
    // Every character is used about equally often: 176 000 draws, about 2667 each (sd ~51).
    QCOMPARE(counts.size(), 66);
    // The limits lie about ten standard deviations from the mean, so chance will not trip them.
    // They still catch a skewed draw: taking a random byte modulo 66 would give the last eight
    // characters 3 chances in 256, or about 2062 uses, which is below 2150.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        QVERIFY2(it.value() > 2150 && it.value() < 3200, qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value())));
}

void TestOAuthPkce::pendingRecordDecoding_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // Compact and in the order the encoder uses, because the test compares the encoded record with
    // this text byte for byte.
    QTest::newRow("complete")
        << QByteArray(R"({"provider":"orcid","state":"s","verifier":"v","challenge":"c","startedAt":1700000000123})") << true;
    QTest::newRow("startedAt real")
        << QByteArray(R"({"provider":"orcid","state":"s","verifier":"v","challenge":"c","startedAt":1.5})") << false;
    QTest::newRow("startedAt text")
        << QByteArray(R"({"provider":"orcid","state":"s","verifier":"v","challenge":"c","startedAt":"1"})") << false;
    QTest::newRow("provider missing") << QByteArray(R"({"state":"s","verifier":"v","challenge":"c","startedAt":1})") << false;
    // A null counts as missing; it does not turn into an empty state.
    QTest::newRow("state null")
        << QByteArray(R"({"provider":"g","state":null,"verifier":"v","challenge":"c","startedAt":1})") << false;
    QTest::newRow("a list") << QByteArray(R"(["provider"])") << false;
    QTest::newRow("a text") << QByteArray(R"("pending")") << false;
}

void TestOAuthPkce::pendingRecordDecoding()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // Bad records come back as an empty optional, not as an exception, and that includes JSON that
    // is not an object.
    const std::optional<PendingOAuth> pending = PendingOAuth::fromJson(json::parse(text));
    QCOMPARE(pending.has_value(), valid);
    // Only one row is valid, so its expected values can be written out here.
    if (valid) {
        QCOMPARE(pending->provider, "orcid");
        QCOMPARE(pending->pkce, (OAuthPkce{"s", "v", "c"}));
        QCOMPARE(pending->startedAt, 1700000000123);
        QCOMPARE(json::dump(pending->toJson()), text);
    }
}

void TestOAuthPkce::callbackLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("state");
    QTest::newRow("callback") << "velmo://oauth/callback?code=abc&state=xyz" << true << "abc" << "xyz";
    // The order of the parameters does not matter. Both %20 and a bare plus become spaces, so
    // "c%20d+e" reads "c d e", while %2B stays a real plus and "a%2Bb" reads "a+b".
    QTest::newRow("encoded values") << "velmo://oauth/callback?state=a%2Bb&code=c%20d+e" << true << "c d e" << "a+b";
    // QUrl lowers the case of scheme and host but not of the path, so only those two are in
    // capitals here.
    QTest::newRow("scheme in capitals") << "VELMO://OAUTH/callback?code=abc" << true << "abc" << "";
    // A missing state is accepted and comes back as empty text, whereas a missing or empty code
    // refuses the link.
    QTest::newRow("no state") << "velmo://oauth/callback?code=abc" << true << "abc" << "";
    // Only the first path segment has to match; further ones are ignored.
    QTest::newRow("more segments") << "velmo://oauth/callback/extra?code=abc&state=s" << true << "abc" << "s";
    QTest::newRow("empty code") << "velmo://oauth/callback?code=&state=xyz" << false << "" << "";
    QTest::newRow("no code") << "velmo://oauth/callback?state=xyz" << false << "" << "";
    QTest::newRow("other segment") << "velmo://oauth/done?code=abc" << false << "" << "";
    QTest::newRow("no path") << "velmo://oauth?code=abc" << false << "" << "";
    QTest::newRow("root path") << "velmo://oauth/?code=abc" << false << "" << "";
    QTest::newRow("other host") << "velmo://auth/callback?code=abc" << false << "" << "";
    QTest::newRow("web link") << "https://oauth/callback?code=abc" << false << "" << "";
    QTest::newRow("no link") << "" << false << "" << "";
}

void TestOAuthPkce::callbackLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, accepted);
    QFETCH(QString, code);
    QFETCH(QString, state);
    const std::optional<OAuthCallback> callback = oauthCallbackFromUri(QUrl(link));
    QCOMPARE(callback.has_value(), accepted);
    if (accepted)
        QCOMPARE(*callback, (OAuthCallback{code, state}));
    // The same links go to the other parser too, which must refuse them all, so that one link
    // never counts as both kinds.
    QCOMPARE(resetTokenFromUri(QUrl(link)), std::nullopt);
}

void TestOAuthPkce::resetLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<std::optional<QString>>("token");
    QTest::newRow("reset") << "velmo://auth/reset?token=t-123" << std::optional<QString>("t-123");
    // An empty token gives the same result as no token, so a caller that gets a value knows it has
    // text in it.
    QTest::newRow("empty token") << "velmo://auth/reset?token=" << std::optional<QString>();
    QTest::newRow("no token") << "velmo://auth/reset" << std::optional<QString>();
    QTest::newRow("other segment") << "velmo://auth/verify?token=t" << std::optional<QString>();
    QTest::newRow("other scheme") << "http://auth/reset?token=t" << std::optional<QString>();
}

void TestOAuthPkce::resetLinks()
{
    QFETCH(QString, link);
    QFETCH(std::optional<QString>, token);
    QCOMPARE(resetTokenFromUri(QUrl(link)), token);
    // The reverse of the check in the callback test: a reset link must not pass for a sign-in.
    QCOMPARE(oauthCallbackFromUri(QUrl(link)), std::nullopt);
}

void TestOAuthPkce::guardLetsOneCompletionRun()
{
    OAuthCompletionGuard guard;
    // A key can start only while it is not already running. The second "a" is turned away until
    // finish releases it, and "b" is unaffected.
    QVERIFY(guard.tryStart("a"));
    QVERIFY(!guard.tryStart("a"));
    QVERIFY(guard.tryStart("b"));
    guard.finish("a");
    QVERIFY(!guard.isRunning("a"));
    QVERIFY(guard.tryStart("a"));
    // "a" was started again after finishing and "b" never finished, so two are in flight.
    QCOMPARE(guard.inFlight().size(), 2);
}

QTEST_GUILESS_MAIN(TestOAuthPkce)
#include "tst_oauth_pkce.moc"
