/*
 * Supplies the interface texts in Portuguese or English and decides which of the two to use.
 * English is the source language, so it has no catalogue, and a text missing from the Portuguese
 * one also appears in English. A saved preference wins if its language is supported, otherwise the
 * system's languages are matched against the supported list. The lookup functions then hand out
 * one shared object per language, created on first use.
 */
#include "l10n/app_localizations.h"

#include "data/models.h"

#include <QTranslator>

#include <stdexcept>

namespace velmo {

namespace {

const QString catalogueFile = QStringLiteral(":/i18n/velmo_pt_BR.qm");

// Throws when the catalogue cannot be loaded; since translate falls back silently, Portuguese
// users would otherwise just see English.
std::unique_ptr<QTranslator> loadPortugueseCatalogue()
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(catalogueFile))
        throw std::runtime_error("the Portuguese catalogue " + catalogueFile.toStdString()
                                 + " is missing from the resources");
    return translator;
}

// Only the language counts, so pt_BR and pt_PT both give "pt". An empty result means unsupported,
// which isSupported relies on.
QString languageCodeOf(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Portuguese:
        return QStringLiteral("pt");
    case QLocale::English:
        return QStringLiteral("en");
    default:
        return {};
    }
}

} // namespace

// A null translator is valid and means that source texts are shown as they are.
AppLocalizations::AppLocalizations(QString localeName, std::unique_ptr<QTranslator> translator)
    : m_localeName(std::move(localeName))
    , m_translator(std::move(translator))
{
}

AppLocalizations::~AppLocalizations() = default;

QLocale AppLocalizations::locale() const
{
    return QLocale(m_localeName);
}

QString AppLocalizations::translate(const char *context, const char *sourceText, const char *disambiguation) const
{
    if (m_translator) {
        // QTranslator answers an empty string for a text it does not have, which leads to the
        // source text below.
        const QString text = m_translator->translate(context, sourceText, disambiguation);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(sourceText);
}

// Only the last form has its %1 filled in: 5 with "%1 articles" gives "5 articles", while the zero
// and one forms are returned untouched. Negative counts use the last form too.
QString AppLocalizations::plural(qint64 count, const QString &zero, const QString &one, const QString &other)
{
    if (count == 0)
        return zero;
    if (count == 1)
        return one;
    return QString(other).replace(QLatin1String("%1"), QString::number(count));
}

QString AppLocalizations::readingStateLabel(ReadingState state) const
{
    switch (state) {
    case ReadingState::notStarted:
        return translate("ReadingState", "Not started");
    case ReadingState::want:
        return translate("ReadingState", "Want to read");
    case ReadingState::reading:
        return translate("ReadingState", "Reading");
    case ReadingState::read:
        return translate("ReadingState", "Read");
    case ReadingState::abandoned:
        return translate("ReadingState", "Abandoned");
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new state lacks a label.
    return {};
}

QString AppLocalizations::noJournal() const
{
    return translate("SourceFilter", "No journal");
}

bool AppLocalizations::isSupported(const QLocale &locale)
{
    return !languageCodeOf(locale).isEmpty();
}

// The order is a priority when this list is given to resolveVelmoLocale: Portuguese comes before
// English.
QList<QLocale> AppLocalizations::supportedLocales()
{
    return {QLocale(QLocale::Portuguese), QLocale(QLocale::English)};
}

AppLocalizationsEn::AppLocalizationsEn()
    : AppLocalizations(QStringLiteral("en"), nullptr)
{
}

AppLocalizationsPt::AppLocalizationsPt()
    : AppLocalizations(QStringLiteral("pt"), loadPortugueseCatalogue())
{
}

// The objects live until the program ends, so callers may keep the reference. If loading the
// catalogue throws, the static stays uninitialised and the next call tries again.
const AppLocalizations &lookupAppLocalizations(const QLocale &locale)
{
    const QString code = languageCodeOf(locale);
    if (code == QLatin1String("pt")) {
        static const AppLocalizationsPt portuguese;
        return portuguese;
    }
    if (code == QLatin1String("en")) {
        static const AppLocalizationsEn english;
        return english;
    }
    throw std::invalid_argument("AppLocalizations has no catalogue for the locale \"" + locale.name().toStdString()
                                + "\"; the supported languages are \"en\" and \"pt\"");
}

const AppLocalizations &lookupAppLocalizations(const QString &languageCode)
{
    const QLocale locale(languageCode);
    // QLocale reads an unknown code as the C locale; name the code as given.
    if (!AppLocalizations::isSupported(locale) || languageCode.isEmpty())
        throw std::invalid_argument("AppLocalizations has no catalogue for the locale \"" + languageCode.toStdString()
                                    + "\"; the supported languages are \"en\" and \"pt\"");
    return lookupAppLocalizations(locale);
}

// An empty preference counts as none. The language is not checked here; interfaceLocale does that.
std::optional<QLocale> localeFromPreference(const std::optional<QString> &appLocale)
{
    if (!appLocale || appLocale->isEmpty())
        return std::nullopt;
    return QLocale(*appLocale);
}

// The supported list decides, not the user's order: with Portuguese listed first, a user
// preferring en_US and then pt_BR gets Portuguese. The result carries the language without the
// user's region, and English is used when nothing matches.
QLocale resolveVelmoLocale(const QList<QLocale> &preferred, const QList<QLocale> &supported)
{
    // Supported languages in their order of preference, each matched anywhere in the user's list.
    for (const QLocale &candidate : supported) {
        for (const QLocale &locale : preferred) {
            if (locale.language() == candidate.language())
                return QLocale(candidate.language());
        }
    }
    return QLocale(QLocale::English);
}

QList<QLocale> systemPreferredLocales()
{
    QList<QLocale> locales;
    for (const QString &name : QLocale::system().uiLanguages())
        locales.append(QLocale(name));
    return locales;
}

// A supported preference is returned with its region, so "pt_PT" stays pt_PT; an unsupported one
// is ignored in favour of the system's languages.
QLocale interfaceLocale(const std::optional<QString> &appLocale, const QList<QLocale> &systemPreferred)
{
    const std::optional<QLocale> chosen = localeFromPreference(appLocale);
    if (chosen && AppLocalizations::isSupported(*chosen))
        return *chosen;
    return resolveVelmoLocale(systemPreferred);
}

// Only the exact codes "pt" and "en" count as a preference here; with "pt_BR" the current locale
// decides. A current language other than Portuguese gives "en".
QString effectiveLanguageCode(const std::optional<QString> &appLocale, const QLocale &current)
{
    if (appLocale && (*appLocale == QLatin1String("pt") || *appLocale == QLatin1String("en")))
        return *appLocale;
    return current.language() == QLocale::Portuguese ? QStringLiteral("pt") : QStringLiteral("en");
}

// Loads a new translator on each call and gives it to the caller. Null means that the source texts
// need no translator.
std::unique_ptr<QTranslator> makeInterfaceTranslator(const QString &languageCode)
{
    if (languageCode == QLatin1String("pt"))
        return loadPortugueseCatalogue();
    return nullptr;
}

} // namespace velmo
