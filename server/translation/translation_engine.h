#pragma once

// Machine translation engines into Brazilian Portuguese, behind one interface. An engine works off
// the event loop (child processes or network requests) and keeps to the time limit it is given.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace velmo::server {

// A failed translation: `code` is the error code reported to the client ("translation_unavailable",
// "translation_paused"); what() tells the administrator what happened.
class TranslationFailure : public std::runtime_error
{
public:
    TranslationFailure(QString code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(std::move(code))
    { }
    [[nodiscard]] const QString &code() const { return m_code; }

private:
    QString m_code;
};

class TranslationEngine
{
public:
    virtual ~TranslationEngine() = default;

    [[nodiscard]] virtual QString name() const = 0;
    // Whether the engine can run at all (programs and language data installed, address set); when
    // not, `why` says what is missing.
    [[nodiscard]] virtual bool isAvailable(QString *why = nullptr) const = 0;
    // Whether text in `language` (a two-letter code) can be translated into Brazilian Portuguese.
    [[nodiscard]] virtual bool supports(const QString &language) const = 0;

    // Translates every piece of every batch (a batch is one block's sentences) from `language`;
    // answers the translations in the same shape. Throws TranslationFailure, also when `limit` passes.
    virtual QCoro::Task<QList<QStringList>> translate(
        QList<QStringList> batches, QString language, std::chrono::milliseconds limit)
        = 0;
};

// Apertium from the system's packages: English through a neighbouring language into Portuguese (the
// route), or Spanish directly. All sentences of a job go through one pipeline of child processes.
struct ApertiumRoute
{
    QString name;         // "spanish", "catalan", "galician"
    QStringList fromEnglish; // the modes English goes through, in order
};

// The routes Debian's Apertium packages offer from English into Portuguese; the first is the default.
[[nodiscard]] const QList<ApertiumRoute> &apertiumRoutes();
[[nodiscard]] std::optional<ApertiumRoute> apertiumRoute(const QString &name);

struct ApertiumSettings
{
    QString program = QStringLiteral("apertium");
    QString modesDir = QStringLiteral("/usr/share/apertium/modes");
    ApertiumRoute route = apertiumRoutes().front();
};

[[nodiscard]] std::unique_ptr<TranslationEngine> makeApertiumEngine(ApertiumSettings settings = {});

// Any service that speaks the LibreTranslate API ("POST /translate" with a list of texts).
struct LibreTranslateSettings
{
    QString url; // base address, such as http://127.0.0.1:5000
    QString apiKey; // sent as "api_key" when not empty
    QString target = QStringLiteral("pt"); // the service's code for (Brazilian) Portuguese
    QStringList sources = {
        QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("it")};
    qsizetype maxRequestChars = 5000; // texts are sent in requests of at most this many characters
};

[[nodiscard]] std::unique_ptr<TranslationEngine> makeLibreTranslateEngine(
    LibreTranslateSettings settings, QNetworkAccessManager *network);

} // namespace velmo::server
