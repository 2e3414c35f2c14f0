// The LibreTranslate-API engine: a block's sentences go as one list per request ("q"), split into
// requests of a bounded size, one request at a time.

#include "translation/translation_engine.h"

#include "data/json.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

namespace velmo::server {

namespace {

// Holds only its settings and a guarded pointer to a network manager that it does not own.
// translate() decides which sentences travel together and watches the time; request() makes one
// HTTP exchange and turns every bad outcome into a TranslationFailure.
class LibreTranslateEngine final : public TranslationEngine
{
public:
    LibreTranslateEngine(LibreTranslateSettings settings, QNetworkAccessManager *network)
        : m_settings(std::move(settings))
        , m_network(network)
    {
        while (m_settings.url.endsWith(u'/'))
            m_settings.url.chop(1);
    }

    QString name() const override { return QStringLiteral("libretranslate"); }

    // Judges only the form of the address and sends nothing, so a service that is down shows up
    // first in request(). A network manager that is null or already destroyed counts as
    // unavailable too.
    bool isAvailable(QString *why) const override
    {
        const QUrl url(m_settings.url);
        if (!m_network || !url.isValid() || url.host().isEmpty()
            || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            if (why)
                *why = QStringLiteral("no valid address is set for the translation service");
            return false;
        }
        return true;
    }

    bool supports(const QString &language) const override
    {
        // Portuguese is refused even if the configured sources list it.
        return language != QLatin1String("pt") && m_settings.sources.contains(language);
    }

    // The parameters are taken by value so that they live in the coroutine frame across the waits.
    // Each batch adds one entry to the result, so an empty batch yields an empty list and
    // positions still match.
    QCoro::Task<QList<QStringList>> translate(
        QList<QStringList> batches, QString language, std::chrono::milliseconds limit) override
    {
        // One clock covers the whole job: with a limit of 60 s and 50 s spent, the next request is
        // given 10 s.
        QElapsedTimer clock;
        clock.start();
        QList<QStringList> out;
        for (const QStringList &batch : std::as_const(batches)) {
            QStringList translated;
            qsizetype from = 0;
            while (from < batch.size()) {
                // As many sentences as fit in one request; a longer sentence goes alone.
                qsizetype to = from;
                qsizetype chars = 0;
                // With a maximum of 5000, sentences of 3000, 1500 and 1000 characters are sent as
                // 3000 + 1500, then 1000, because 5500 would be too many. The test `to == from`
                // admits the first sentence whatever its length; without it a sentence of 6000
                // would never be taken and the outer loop would not advance.
                while (to < batch.size() && (to == from || chars + batch[to].size() <= m_settings.maxRequestChars))
                    chars += batch[to++].size();
                const qint64 left = limit.count() - clock.elapsed();
                if (left <= 0)
                    throw TranslationFailure(QStringLiteral("translation_unavailable"),
                        QStringLiteral("the translation service took too long"));
                const QStringList part = batch.mid(from, to - from);
                // request() takes its arguments by reference, so `part` has to stay alive here
                // until the wait is over.
                QCoro::Task<QStringList> sending = request(part, language, left);
                const QStringList answer = co_await std::move(sending);
                // request() throws unless it has one translation per text, so appending keeps the
                // sentences aligned with the batch.
                translated += answer;
                from = to;
            }
            out.append(translated);
        }
        co_return out;
    }

private:
    QCoro::Task<QStringList> request(const QStringList &texts, const QString &language, qint64 timeoutMs)
    {
        Json body = Json::object();
        Json q = Json::array();
        for (const QString &t : texts)
            q.push_back(json::toStd(t));
        body["q"] = std::move(q);
        body["source"] = json::toStd(language);
        body["target"] = json::toStd(m_settings.target);
        body["format"] = "text";
        if (!m_settings.apiKey.isEmpty())
            body["api_key"] = json::toStd(m_settings.apiKey);

        QNetworkRequest req(QUrl(m_settings.url + QStringLiteral("/translate")));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        req.setRawHeader("Accept", "application/json");
        // Qt takes the timeout as an int and reads zero as no timeout; translate() passes only
        // positive values, and larger ones are capped.
        req.setTransferTimeout(int(std::min<qint64>(timeoutMs, std::numeric_limits<int>::max())));
        if (!m_network)
            throw TranslationFailure(QStringLiteral("translation_unavailable"), QStringLiteral("server stopping"));
        QNetworkReply *reply = m_network->post(req, json::dump(body));
        // The reply is a child of the network manager and can be destroyed with it during the
        // wait, so the guard is tested before `reply` is used again.
        const QPointer<QNetworkReply> alive(reply);
        co_await reply;
        if (!alive)
            throw TranslationFailure(QStringLiteral("translation_unavailable"), QStringLiteral("server stopping"));
        // Deletion happens only once control is back in the event loop, so the reply can still be
        // read below.
        reply->deleteLater();
        // Without any HTTP response the attribute is missing and toInt() gives 0, which is tested
        // further down.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        // Used for messages only, so a body that does not parse is no error here: its first 200
        // bytes are quoted instead.
        auto serviceError = [&answer]() -> QString {
            try {
                const Json j = json::parse(answer);
                if (j.is_object() && j.contains("error") && j["error"].is_string())
                    return json::toQString(j["error"].get<std::string>());
            } catch (const std::exception &) { }
            return QString::fromUtf8(answer.left(200));
        };
        // The status is tested before reply->error(), because Qt reports 4xx and 5xx answers as
        // errors as well and the service's own explanation would be lost. 429 comes first to keep
        // its separate code.
        if (status == 429)
            throw TranslationFailure(QStringLiteral("translation_paused"),
                QStringLiteral("the translation service refuses more requests for now: %1").arg(serviceError()));
        if (status >= 400)
            throw TranslationFailure(QStringLiteral("translation_unavailable"),
                QStringLiteral("the translation service answered %1: %2").arg(status).arg(serviceError()));
        if (reply->error() != QNetworkReply::NoError || status == 0)
            throw TranslationFailure(QStringLiteral("translation_unavailable"),
                QStringLiteral("the translation service cannot be reached: %1").arg(reply->errorString()));

        QStringList out;
        try {
            const Json j = json::parse(answer);
            const Json &list = j.at("translatedText");
            // A differing count would attach translations to the wrong sentences, so the whole
            // answer is rejected. This throw, a missing key and an element that is not a string
            // all end in the handler below.
            if (!list.is_array() || list.size() != size_t(texts.size()))
                throw std::invalid_argument("translatedText is not a list of the texts sent");
            for (const Json &t : list)
                out.append(json::toQString(t.get<std::string>()));
        } catch (const std::exception &e) {
            throw TranslationFailure(QStringLiteral("translation_unavailable"),
                QStringLiteral("the translation service answered an unexpected body: %1")
                    .arg(QString::fromUtf8(e.what())));
        }
        co_return out;
    }

    LibreTranslateSettings m_settings;
    QPointer<QNetworkAccessManager> m_network;
};

} // namespace

std::unique_ptr<TranslationEngine> makeLibreTranslateEngine(
    LibreTranslateSettings settings, QNetworkAccessManager *network)
{
    return std::make_unique<LibreTranslateEngine>(std::move(settings), network);
}

} // namespace velmo::server
