/*
 * Declares the command-line options for translation and turns their parsed values into a
 * TranslationConfig. Both functions share the same constant option objects: one registers them
 * with the parser, the other looks values up through them, so each name and default is written
 * once. The parser must have the options added and the command line parsed before values are read.
 * Reading stops at the first wrong value, and the configuration may then be partly filled, so it
 * should not be used after a failure.
 */
#include "translation/translation_options.h"

#include <QFile>

namespace velmo::server {

namespace {

const QCommandLineOption engineOption(QStringLiteral("translation"),
    QStringLiteral("Translation engine: apertium (default, offline), libretranslate "
                   "(a service at --libretranslate-url) or none."),
    QStringLiteral("engine"), QStringLiteral("apertium"));
// Has no default, so leaving it out reads as an empty address, which is refused when
// libretranslate is chosen.
const QCommandLineOption urlOption(QStringLiteral("libretranslate-url"),
    QStringLiteral("Address of a service that speaks the LibreTranslate API."), QStringLiteral("url"));
const QCommandLineOption keyOption(QStringLiteral("libretranslate-key-file"),
    QStringLiteral("File holding the API key of that service."), QStringLiteral("file"));
const QCommandLineOption quotaOption(QStringLiteral("translation-quota"),
    QStringLiteral("Characters each account may translate per month (default "
                   "5000000; 0: no limit)."),
    QStringLiteral("chars"), QStringLiteral("5000000"));
const QCommandLineOption maxOption(QStringLiteral("translation-max-chars"),
    QStringLiteral("Longest article translated, in characters (default 1000000)."), QStringLiteral("chars"),
    QStringLiteral("1000000"));

// The default is looked up like a typed value and for every engine, so it must stay a name that
// apertiumRoute() knows; otherwise a start without options would be refused.
const QCommandLineOption routeOption(QStringLiteral("apertium-route"),
    QStringLiteral("The language Apertium goes through from English into Portuguese: catalan "
                   "(default), spanish or galician."),
    QStringLiteral("route"), QStringLiteral("catalan"));

} // namespace

void addTranslationOptions(QCommandLineParser &parser)
{
    parser.addOptions({engineOption, urlOption, keyOption, quotaOption, maxOption, routeOption});
}

// `error` is written without a null test, so the caller must pass a valid pointer.
bool readTranslationOptions(const QCommandLineParser &parser, TranslationConfig &config, QString *error)
{
    // Trimming and lower case let " Apertium" match as well.
    const QString engine = parser.value(engineOption).trimmed().toLower();
    if (engine == QLatin1String("apertium")) {
        config.engine = TranslationEngineKind::apertium;
    } else if (engine == QLatin1String("libretranslate")) {
        config.engine = TranslationEngineKind::libreTranslate;
        config.libreTranslate.url = parser.value(urlOption).trimmed();
        if (config.libreTranslate.url.isEmpty()) {
            *error = QStringLiteral("--translation libretranslate wants --libretranslate-url");
            return false;
        }
    } else if (engine == QLatin1String("none")) {
        config.engine = TranslationEngineKind::none;
    } else {
        *error = QStringLiteral("--translation wants apertium, libretranslate or none");
        return false;
    }
    // Checked whatever the engine, so a misspelled route is reported even when Apertium is not in
    // use.
    const std::optional<ApertiumRoute> route = apertiumRoute(parser.value(routeOption).trimmed().toLower());
    if (!route) {
        *error = QStringLiteral("--apertium-route wants catalan, spanish or galician");
        return false;
    }
    config.apertium.route = *route;
    // The key is read from a file so that it never shows in the process list.
    if (parser.isSet(keyOption)) {
        QFile file(parser.value(keyOption));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the key file %1").arg(file.fileName());
            return false;
        }
        // Trimming drops the line break that editors leave at the end of a file, which would
        // otherwise become part of the key.
        config.libreTranslate.apiKey = QString::fromUtf8(file.readAll()).trimmed();
    }
    bool ok = false;
    // toLongLong() clears `ok` for empty text, for something like "5e6" and for numbers too large
    // for 64 bits. Zero passes, since it means no limit.
    config.monthlyQuotaChars = parser.value(quotaOption).toLongLong(&ok);
    if (!ok || config.monthlyQuotaChars < 0) {
        *error = QStringLiteral("--translation-quota wants a number of characters");
        return false;
    }
    config.maxArticleChars = parser.value(maxOption).toLongLong(&ok);
    // Unlike the quota, zero is refused here: the service compares lengths with this value
    // directly, so it would shut out every article with text.
    if (!ok || config.maxArticleChars <= 0) {
        *error = QStringLiteral("--translation-max-chars wants a positive number");
        return false;
    }
    return true;
}

} // namespace velmo::server
