// Translation jobs of the local server over real HTTP: the offline Apertium engine on a converted
// PDF, the refusals (disabled, engine missing, quota, size, language), the LibreTranslate-API engine
// against a local fake of that service (answers, 429, 500, time-outs, bad bodies), quota
// accounting, and a job that survives a restart.

#include "data/wait.h"
#include "http_test_server.h"
#include "pdf_samples.h"
#include "reading/content.h"
#include "reading/translation.h"
#include "server_fixture.h"
#include "translation/translation_engine.h"

#include <QTest>

using namespace velmo;
using velmo::test::Account;
using velmo::test::HttpTestServer;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using velmo::test::ServerFixture;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<velmo::test::Reply>)

namespace {

const QStringList portugueseParagraphs = {QStringLiteral(
    "Os leitores que passam do papel para a tela dizem que os textos longos parecem diferentes quando são "
    "refluídos, e a diferença é maior nos artigos acadêmicos, cujos argumentos são construídos ao longo de "
    "muitas páginas. Este parágrafo existe para dar ao conversor várias linhas de texto comum.")};
const QStringList frenchParagraphs = {QStringLiteral(
    "Les lecteurs qui passent du papier à l'écran disent que les textes longs semblent différents quand ils "
    "sont recomposés, et la différence est plus grande pour les articles scientifiques, dont les arguments sont "
    "construits sur de nombreuses pages. Ce paragraphe donne au convertisseur plusieurs lignes de texte.")};

QString path(const QString &id, const char *tail = "")
{
    return QStringLiteral("/articles/") + id + QLatin1String(tail);
}

QString translationStatus(const Json &article)
{
    return QString::fromStdString(article["translation"].value("status", std::string("none")));
}

// Uploads a PDF and waits for its conversion; answers the article id.
QString convertedArticle(ServerFixture &server, const Account &account, const test::SamplePdf &sample = {})
{
    const test::HttpResult created = server.upload(account.access, test::makeArticlePdf(sample));
    if (created.status != 201)
        throw std::runtime_error("upload failed");
    const QString id = QString::fromStdString(created.json()["id"].get<std::string>());
    if (server.waitForConversion(account.access, id)["status"] != "ready")
        throw std::runtime_error("conversion failed");
    return id;
}

// A fake translation service that speaks the LibreTranslate API: each text comes back as "[pt] "
// and the text.
void answerLikeLibreTranslate(HttpTestServer &fake)
{
    fake.onRequest("POST", QStringLiteral("/translate"), [](const RecordedRequest &r) {
        Json out = Json::array();
        const Json body = r.json();
        for (const Json &q : body["q"])
            out.push_back("[pt] " + q.get<std::string>());
        return Reply::json(200, Json{{"translatedText", out}});
    });
}

// Signs in again (after a restart or a jump of the clock); answers the access token.
QString signIn(ServerFixture &server)
{
    const Json body{{"email", "ana@example.org"}, {"password", "correct horse"}};
    return QString::fromStdString(
        server.send("POST", QStringLiteral("/auth/login"), body).json()["access_token"].get<std::string>());
}

void useLibreTranslate(server::ServerConfig &config, const HttpTestServer &fake)
{
    config.translation.engine = server::TranslationEngineKind::libreTranslate;
    config.translation.libreTranslate.url = fake.url().toString();
    config.translation.libreTranslate.apiKey = QStringLiteral("secret-key");
    config.translation.libreTranslate.maxRequestChars = 400;
}

} // namespace

class TestServerTranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The default engine end to end on the server: queued, then ready with a file whose every block
    // is aligned; asking again changes nothing; a new conversion makes the translation stale.
    void apertiumTranslatesAConvertedArticle()
    {
        ServerFixture server;
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        const QString id = convertedArticle(server, account);

        const test::HttpResult requested = server.request("POST", path(id, "/translation"), {}, account.access);
        QCOMPARE(requested.status, 200);
        QVERIFY(QStringList({QStringLiteral("queued"), QStringLiteral("translating")})
                    .contains(translationStatus(requested.json())));
        const Json done = server.waitForTranslation(account.access, id);
        QCOMPARE(translationStatus(done), QStringLiteral("ready"));
        QVERIFY(done["translation"]["translated_at"].is_number_integer());

        const test::HttpResult file = server.get(path(id, "/translation"), account.access);
        QCOMPARE(file.status, 200);
        const ArticleTranslation translation = ArticleTranslation::parse(file.body);
        const ArticleContent content = ArticleContent::parse(server.get(path(id, "/content"), account.access).body);
        QCOMPARE(translation.convertedAt, std::optional<qint64>(done["converted_at"].get<qint64>()));
        QCOMPARE(translation.texts.size(), content.blocks.size());
        const ArticleContent shown = translation.apply(content);
        bool sawPortuguese = false;
        for (qsizetype i = 0; i < content.blocks.size(); ++i) {
            const Block &block = content.blocks[i];
            if (block.isMedia()) {
                QVERIFY(!translation.texts[i]);
                continue;
            }
            const QString original = block.textOrEmpty();
            const QString translated = shown.blocks[i].textOrEmpty();
            sawPortuguese = sawPortuguese || translated.contains(QStringLiteral("leitores"))
                || translated.contains(QStringLiteral(" que "));
            qint64 at = 0;
            qint64 translatedAt = 0;
            for (const AlignedSentence &s : translation.sentences[i]) {
                QCOMPARE(s.originalStart, at);
                QCOMPARE(s.translatedStart, translatedAt);
                at = s.originalEnd;
                translatedAt = s.translatedEnd;
            }
            if (translation.texts[i]) {
                QCOMPARE(at, original.size());
                QCOMPARE(translatedAt, translated.size());
            }
        }
        QVERIFY2(sawPortuguese, "no Portuguese in the translation");
        QVERIFY(translation.title.has_value());

        const qint64 used
            = server.get(QStringLiteral("/me"), account.access).json()["translation_used_chars"].get<qint64>();
        QVERIFY(used > 500);
        const test::HttpResult again = server.request("POST", path(id, "/translation"), {}, account.access);
        QCOMPARE(translationStatus(again.json()), QStringLiteral("ready"));
        QCOMPARE(
            server.get(QStringLiteral("/me"), account.access).json()["translation_used_chars"].get<qint64>(), used);

        // Another account sees neither the article's translation nor its usage.
        const Account other = server.signUp(QStringLiteral("bruno@example.org"));
        QCOMPARE(server.get(path(id, "/translation"), other.access).status, 404);
        QCOMPARE(server.get(QStringLiteral("/me"), other.access).json()["translation_used_chars"].get<qint64>(), 0);

        QCOMPARE(server.request("POST", path(id, "/reconvert"), {}, account.access).status, 200);
        const Json reconverted = server.waitForConversion(account.access, id);
        QCOMPARE(translationStatus(reconverted), QStringLiteral("none"));
        const test::HttpResult stale = server.get(path(id, "/translation"), account.access);
        QCOMPARE(stale.status, 404);
        QCOMPARE(stale.detail(), QStringLiteral("translation_not_found"));
    }

    // The engine alone: one answer per sentence, characters of Apertium's stream format kept as text,
    // no marks of words it could not handle, no doubled blanks.
    void apertiumEngineAnswersEverySentence()
    {
        // Through Spanish, which leaves the single letters in brackets alone (Catalan reads "i" as
        // "and"; in an article such code is protected before it reaches the engine).
        server::ApertiumSettings settings;
        settings.route = *server::apertiumRoute(QStringLiteral("spanish"));
        const auto engine = server::makeApertiumEngine(settings);
        QVERIFY2(engine->isAvailable(), "apertium with its English-Catalan, Portuguese-Catalan and Spanish-Portuguese data is installed by ./velmo");
        QVERIFY(engine->supports(QStringLiteral("en")) && engine->supports(QStringLiteral("es")));
        QVERIFY(!engine->supports(QStringLiteral("fr")));
        const QList<QStringList> batches = {
            {QStringLiteral("It is useful for different programs to use the same database."),
                QStringLiteral("The value of a[i] is <b> ^x$ or {y} @ home, see a/b ~ c\\d.")},
            {},
            {QStringLiteral("The readers were faster on paper"), QStringLiteral("\U0001F4D6 Books.")},
        };
        const QList<QStringList> out
            = velmo::waitFor(engine->translate(batches, QStringLiteral("en"), std::chrono::minutes(2)));
        QCOMPARE(out.size(), batches.size());
        for (qsizetype b = 0; b < batches.size(); ++b)
            QCOMPARE(out[b].size(), batches[b].size());
        QVERIFY2(out[0][0].contains(QStringLiteral("dados")), qPrintable(out[0][0]));
        for (const QString &kept : {QStringLiteral("[i]"), QStringLiteral("<b>"), QStringLiteral("^x$"),
                 QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("@"), QStringLiteral("/b"),
                 QStringLiteral("~"), QStringLiteral("c\\d")})
            QVERIFY2(out[0][1].contains(kept), qPrintable(out[0][1] + QStringLiteral(" lacks ") + kept));
        QVERIFY2(out[2][0].contains(QStringLiteral("leitores")), qPrintable(out[2][0]));
        QVERIFY(out[2][1].startsWith(QStringLiteral("\U0001F4D6")));
        for (const QStringList &batch : out) {
            for (const QString &t : batch) {
                QVERIFY2(!t.contains(u'#') && !t.contains(u'*') && !t.contains(QStringLiteral("  ")), qPrintable(t));
                QCOMPARE(t, t.trimmed());
            }
        }
    }

    // A pipeline that outlives its time limit is ended and reported as unavailable.
    void apertiumTimeLimitEndsTheJob()
    {
        const auto engine = server::makeApertiumEngine();
        QStringList many;
        for (int i = 0; i < 2000; ++i)
            many.append(
                QStringLiteral("Readers who move between paper and screen report that long texts feel different."));
        try {
            velmo::waitFor(engine->translate({many}, QStringLiteral("en"), std::chrono::milliseconds(50)));
            QFAIL("the translation finished within 50 ms");
        } catch (const server::TranslationFailure &e) {
            QCOMPARE(e.code(), QStringLiteral("translation_unavailable"));
        }
    }

    // Every refusal names its reason and leaves the article's translation as it was.
    void refusesWithTheContractsCodes()
    {
        ServerFixture server;
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        const QString english = convertedArticle(server, account);
        test::SamplePdf french;
        french.paragraphs = frenchParagraphs;
        const QString inFrench = convertedArticle(server, account, french);

        struct Case
        {
            const char *name;
            std::function<void(server::ServerConfig &)> configure;
            QString article;
            int status;
            QString detail;
        };
        const QList<Case> cases = {
            {"disabled", [](server::ServerConfig &c) { c.translation.engine = server::TranslationEngineKind::none; },
                english, 503, QStringLiteral("translation_not_configured")},
            {"engine missing",
                [](server::ServerConfig &c) {
                    c.translation.engine = server::TranslationEngineKind::apertium;
                    c.translation.apertium.program = QStringLiteral("/nonexistent/apertium");
                },
                english, 503, QStringLiteral("translation_unavailable")},
            {"mode missing",
                [](server::ServerConfig &c) {
                    c.translation.apertium = {};
                    c.translation.apertium.modesDir = QStringLiteral("/nonexistent");
                },
                english, 503, QStringLiteral("translation_unavailable")},
            {"quota",
                [](server::ServerConfig &c) {
                    c.translation.apertium = {};
                    c.translation.monthlyQuotaChars = 100;
                },
                english, 429, QStringLiteral("translation_quota_exceeded")},
            {"too large",
                [](server::ServerConfig &c) {
                    c.translation.monthlyQuotaChars = 0;
                    c.translation.maxArticleChars = 100;
                },
                english, 413, QStringLiteral("translation_article_too_large")},
            {"language", [](server::ServerConfig &c) { c.translation.maxArticleChars = 1'000'000; }, inFrench, 422,
                QStringLiteral("translation_not_configured")},
            {"unknown article", {}, QStringLiteral("nope"), 404, QStringLiteral("article_not_found")},
        };
        for (const Case &c : cases) {
            server.restart(c.configure);
            Account signedIn = account;
            signedIn.access = signIn(server);
            const test::HttpResult r = server.request("POST", path(c.article, "/translation"), {}, signedIn.access);
            QVERIFY2(r.status == c.status, c.name);
            QVERIFY2(
                r.detail() == c.detail, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), r.detail())));
            if (c.status != 404)
                QCOMPARE(
                    translationStatus(server.get(path(c.article), signedIn.access).json()), QStringLiteral("none"));
        }
    }

    // An article already in Portuguese needs no translation.
    void portugueseIsTheSameLanguage()
    {
        ServerFixture server;
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        test::SamplePdf sample;
        sample.paragraphs = portugueseParagraphs;
        const QString id = convertedArticle(server, account, sample);
        const test::HttpResult r = server.request("POST", path(id, "/translation"), {}, account.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(translationStatus(r.json()), QStringLiteral("same_language"));
        QCOMPARE(server.get(path(id, "/translation"), account.access).status, 404);
        QCOMPARE(server.get(QStringLiteral("/me"), account.access).json()["translation_used_chars"].get<qint64>(), 0);
    }

    // The LibreTranslate-API engine: what it sends, and each way the service can fail.
    void libreTranslateEngine_data()
    {
        QTest::addColumn<std::optional<Reply>>("failure");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("answers") << std::optional<Reply>() << QStringLiteral("ready") << QString();
        QTest::newRow("429") << std::optional<Reply>(Reply::json(429, Json{{"error", "Too many requests"}}))
                             << QStringLiteral("error") << QStringLiteral("translation_paused");
        QTest::newRow("500") << std::optional<Reply>(Reply::json(500, Json{{"error", "boom"}}))
                             << QStringLiteral("error") << QStringLiteral("translation_unavailable");
        QTest::newRow("403 bad key") << std::optional<Reply>(Reply::json(403, Json{{"error", "Invalid API key"}}))
                                     << QStringLiteral("error") << QStringLiteral("translation_unavailable");
        QTest::newRow("time-out") << std::optional<Reply>(Reply::json(200, Json::object()).withDelay(20s))
                                  << QStringLiteral("error") << QStringLiteral("translation_unavailable");
        QTest::newRow("wrong count") << std::optional<Reply>(Reply::json(200, Json{{"translatedText", {"one"}}}))
                                     << QStringLiteral("error") << QStringLiteral("translation_unavailable");
        QTest::newRow("not json") << std::optional<Reply>(Reply::text(200, "<html>")) << QStringLiteral("error")
                                  << QStringLiteral("translation_unavailable");
    }
    void libreTranslateEngine()
    {
        QFETCH(std::optional<Reply>, failure);
        QFETCH(QString, status);
        QFETCH(QString, error);
        HttpTestServer fake;
        if (failure)
            fake.on("POST", QStringLiteral("/translate"), *failure);
        else
            answerLikeLibreTranslate(fake);
        ServerFixture server([&fake](server::ServerConfig &c) {
            useLibreTranslate(c, fake);
            c.translation.jobTimeLimit = 3000ms;
        });
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        const QString id = convertedArticle(server, account);
        QCOMPARE(server.request("POST", path(id, "/translation"), {}, account.access).status, 200);
        const Json done = server.waitForTranslation(account.access, id);
        QCOMPARE(translationStatus(done), status);
        const Json &failed = done["translation"]["error"];
        QCOMPARE(failed.is_string() ? QString::fromStdString(failed.get<std::string>()) : QString(), error);

        const QList<RecordedRequest> sent = fake.requests("POST", QStringLiteral("/translate"));
        QVERIFY(!sent.isEmpty());
        const Json body = sent.first().json();
        QCOMPARE(QString::fromStdString(body["source"].get<std::string>()), QStringLiteral("en"));
        QCOMPARE(QString::fromStdString(body["target"].get<std::string>()), QStringLiteral("pt"));
        QCOMPARE(QString::fromStdString(body["format"].get<std::string>()), QStringLiteral("text"));
        QCOMPARE(QString::fromStdString(body["api_key"].get<std::string>()), QStringLiteral("secret-key"));
        QVERIFY(body["q"].is_array() && !body["q"].empty());
        if (failure) {
            QCOMPARE(server.get(path(id, "/translation"), account.access).status, 404);
            QCOMPARE(
                server.get(QStringLiteral("/me"), account.access).json()["translation_used_chars"].get<qint64>(), 0);
            return;
        }
        // Requests stay under the configured size, and the file holds what the service answered.
        QVERIFY(sent.size() > 3);
        for (const RecordedRequest &r : sent) {
            qsizetype chars = 0;
            const Json request = r.json();
            for (const Json &q : request["q"])
                chars += QString::fromStdString(q.get<std::string>()).size();
            QVERIFY(chars <= 400 || request["q"].size() == 1);
        }
        const ArticleTranslation translation
            = ArticleTranslation::parse(server.get(path(id, "/translation"), account.access).body);
        QVERIFY(translation.title && translation.title->startsWith(QStringLiteral("[pt] ")));
    }

    // Characters are counted per account when a job succeeds, and a request that would pass the
    // monthly quota is refused; a new month starts from zero.
    void countsCharactersAgainstTheQuota()
    {
        HttpTestServer fake;
        answerLikeLibreTranslate(fake);
        ServerFixture server([&fake](server::ServerConfig &c) { useLibreTranslate(c, fake); });
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        const QString first = convertedArticle(server, account);
        // Another title of the same length: other bytes (the same ones would answer the first
        // article), as many characters.
        const QString second = convertedArticle(server, account, {.title = QStringLiteral("Writing in the Age of Machines")});
        QCOMPARE(server.request("POST", path(first, "/translation"), {}, account.access).status, 200);
        QCOMPARE(translationStatus(server.waitForTranslation(account.access, first)), QStringLiteral("ready"));
        const Json me = server.get(QStringLiteral("/me"), account.access).json();
        const qint64 used = me["translation_used_chars"].get<qint64>();
        QVERIFY(used > 0);
        QCOMPARE(me["translation_quota_chars"].get<qint64>(), 5'000'000);

        // The same article again would need as many characters: one and a half articles' worth is not enough.
        server.restart([used](server::ServerConfig &c) { c.translation.monthlyQuotaChars = used + used / 2; });
        QString token = signIn(server);
        const test::HttpResult refused = server.request("POST", path(second, "/translation"), {}, token);
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.detail(), QStringLiteral("translation_quota_exceeded"));
        QCOMPARE(
            server.get(QStringLiteral("/me"), token).json()["translation_quota_chars"].get<qint64>(), used + used / 2);

        server.advance(32LL * 24 * 60 * 60 * 1000); // next month
        token = signIn(server);
        QCOMPARE(server.get(QStringLiteral("/me"), token).json()["translation_used_chars"].get<qint64>(), 0);
        QCOMPARE(server.request("POST", path(second, "/translation"), {}, token).status, 200);
        QCOMPARE(translationStatus(server.waitForTranslation(token, second)), QStringLiteral("ready"));
        QCOMPARE(server.get(QStringLiteral("/me"), token).json()["translation_used_chars"].get<qint64>(), used);
    }

    // A job interrupted by a stop runs again at the next start and finishes.
    void jobSurvivesARestart()
    {
        HttpTestServer fake;
        // The service hangs: the job stays "translating" until the server stops.
        fake.on("POST", QStringLiteral("/translate"), Reply::json(200, Json::object()).stallAfterBytes(0));
        ServerFixture server([&fake](server::ServerConfig &c) { useLibreTranslate(c, fake); });
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        const QString id = convertedArticle(server, account);
        QCOMPARE(server.request("POST", path(id, "/translation"), {}, account.access).status, 200);
        QVERIFY(fake.waitForRequests(1, 20s));
        QCOMPARE(translationStatus(server.get(path(id), account.access).json()), QStringLiteral("translating"));

        answerLikeLibreTranslate(fake);
        server.restart();
        QString token = signIn(server);
        const Json done = server.waitForTranslation(token, id);
        QCOMPARE(translationStatus(done), QStringLiteral("ready"));
        QCOMPARE(server.get(path(id, "/translation"), token).status, 200);
        QVERIFY(server.get(QStringLiteral("/me"), token).json()["translation_used_chars"].get<qint64>() > 0);
    }
};

QTEST_MAIN(TestServerTranslation)
#include "tst_server_translation.moc"
